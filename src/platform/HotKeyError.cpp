/*
 * Turns a hot key failure into a French phrase for the user: a session problem first, then two
 * known X statuses, otherwise the raw code.
 */
#include "platform/HotKeyError.h"

QString HotKeyError::reason() const
{
    if (kind == Kind::installHandler)
        return QStringLiteral("les raccourcis globaux demandent une session X11 ou XWayland");
    switch (status) {
    case badAccess:
        return QStringLiteral("un autre programme l\u2019utilise déjà");
    case badValue:
        return QStringLiteral("cette touche n\u2019existe pas sur ce clavier");
    default:
        return QStringLiteral("le serveur X l\u2019a refusé (erreur %1)").arg(status);
    }
}
