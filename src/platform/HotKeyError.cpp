#include "platform/HotKeyError.h"

QString HotKeyError::description() const
{
    switch (kind) {
    case Kind::installHandler:
        return QStringLiteral("InstallEventHandler %1").arg(status);
    case Kind::register_:
        return QStringLiteral("RegisterEventHotKey %1").arg(status);
    }
    return {};
}
