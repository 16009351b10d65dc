/*
 * Maps the errno values a user can act on to French texts. known gives a null string for any other
 * code, and describe then falls back to qt_error_string.
 */
#include "core/io/FileErrorText.h"

#include <cerrno>

namespace FileErrorText {

QString known(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("plus d’espace sur le disque");
    case EDQUOT:
        return QStringLiteral("quota de disque dépassé");
    case EFBIG:
        return QStringLiteral("fichier trop volumineux");
    case EROFS:
        return QStringLiteral("disque en lecture seule");
    case EACCES:
        return QStringLiteral("accès refusé");
    case EISDIR:
        return QStringLiteral("c’est un dossier");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n’est pas un dossier");
    case EIO:
        return QStringLiteral("erreur d’entrée-sortie sur le disque");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long");
    case ELOOP:
        return QStringLiteral("trop de liens symboliques dans le chemin");
    default:
        // Null rather than empty, so callers test isNull to tell that no French text exists.
        return QString();
    }
}

QString describe(int code)
{
    const QString text = known(code);
    // ENOSPC gives its French text; an unlisted code such as EPERM gives Qt's text.
    return text.isNull() ? qt_error_string(code) : text;
}

} // namespace FileErrorText
