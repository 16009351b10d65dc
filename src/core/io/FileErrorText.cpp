#include "core/io/FileErrorText.h"

#include <cerrno>

namespace FileErrorText {

QString known(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("plus d’espace sur le disque");
    case EDQUOT:
        return QStringLiteral("quota de disque depasse");
    case EFBIG:
        return QStringLiteral("fichier trop volumineux");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EACCES:
        return QStringLiteral("acces refuse");
    case EISDIR:
        return QStringLiteral("c’est un dossier");
    case ENOTDIR:
        return QStringLiteral("un element du chemin n’est pas un dossier");
    case EIO:
        return QStringLiteral("erreur d’entree-sortie sur le disque");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques dans le chemin");
    default:
        return QString();
    }
}

QString describe(int code)
{
    const QString text = known(code);
    return text.isNull() ? qt_error_string(code) : text;
}

} // namespace FileErrorText
