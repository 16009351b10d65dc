#include "core/desktop/KeyLabel.h"

namespace KeyLabel {

QString keyName(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Escape:
        return QStringLiteral("Échap");
    // The main Return key is engraved "Entrée" on French keyboards; Qt's
    // "Entrée" with its keypad prefix is the keypad's own.
    case Qt::Key_Return:
        return QStringLiteral("Entrée");
    case Qt::Key_Enter:
        return QStringLiteral("Num+Entrée");
    // Shift+Tab arrives as Backtab; the label's "Maj+" says the rest.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    case Qt::Key_Space:
        return QStringLiteral("Espace");
    case Qt::Key_Backspace:
        return QStringLiteral("Effacement");
    case Qt::Key_Delete:
        return QStringLiteral("Suppr");
    case Qt::Key_Insert:
        return QStringLiteral("Inser");
    case Qt::Key_Home:
        return QStringLiteral("Début");
    case Qt::Key_End:
        return QStringLiteral("Fin");
    case Qt::Key_PageUp:
        return QStringLiteral("Page préc");
    case Qt::Key_PageDown:
        return QStringLiteral("Page suiv");
    case Qt::Key_Left:
        return QStringLiteral("←");
    case Qt::Key_Right:
        return QStringLiteral("→");
    case Qt::Key_Up:
        return QStringLiteral("↑");
    case Qt::Key_Down:
        return QStringLiteral("↓");
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return QStringLiteral("F%1").arg(int(key) - int(Qt::Key_F1) + 1);
    // Below the special keys, Qt's key is the character's code point (upper
    // case for letters).
    if (key > 0 && key < Qt::Key_Escape) {
        const char32_t character = char32_t(key);
        return QString::fromUcs4(&character, 1).toUpper();
    }
    return QString();
}

QString text(Qt::KeyboardModifiers modifiers, const QString &keyName)
{
    QString label;
    if (modifiers & Qt::ControlModifier) label += QLatin1StringView("Ctrl+");
    if (modifiers & Qt::AltModifier) label += QLatin1StringView("Alt+");
    if (modifiers & Qt::ShiftModifier) label += QLatin1StringView("Maj+");
    if (modifiers & Qt::MetaModifier) label += QLatin1StringView("Super+");
    return label + keyName;
}

QString text(QKeyCombination combination)
{
    return text(combination.keyboardModifiers(), keyName(combination.key()));
}

} // namespace KeyLabel
