/*
 * Maps a shortcut's virtual key code and modifier mask to labels and validation, and stores it as
 * JSON. Labels go through KeyLabel: the mask becomes Qt modifiers, and the key name comes from the
 * F-key table, then the special-key table, then the caller's layout name, then "#" and the code.
 * problem() and both lookup tables read the code alone. fromJson accepts only exact unsigned
 * 32-bit integers for both members.
 */
#include "core/desktop/KeyShortcut.h"

#include "core/desktop/KeyLabel.h"
#include "core/json/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <utility>

// Each mask constant is a single bit, so contains() tests one bit and unknown bits are left out.
// Example: 0x900 gives Ctrl and Alt.
Qt::KeyboardModifiers KeyShortcut::Modifiers::keyboardModifiers() const
{
    Qt::KeyboardModifiers m;
    if (contains(command)) m |= Qt::ControlModifier;
    if (contains(option)) m |= Qt::AltModifier;
    if (contains(shift)) m |= Qt::ShiftModifier;
    if (contains(control)) m |= Qt::MetaModifier;
    return m;
}

QString KeyShortcut::Modifiers::symbols() const
{
    // An empty key name leaves only the prefix, e.g. "Ctrl+Maj+" for 0x300.
    return KeyLabel::text(keyboardModifiers(), QString());
}

QString KeyShortcut::message(Problem problem)
{
    switch (problem) {
    case Problem::needsModifier:
        return QStringLiteral("Combinez la touche avec Ctrl, Alt ou Super.");
    case Problem::reserved:
        return QStringLiteral("Ce raccourci est réservé par le système.");
    }
    // Reached only for a value outside the two enumerators.
    return {};
}

const QHash<quint32, int> &KeyShortcut::functionKeys()
{
    static const QHash<quint32, int> table{
        {122, 1},  {120, 2},  {99, 3},   {118, 4},  {96, 5},   {97, 6},   {98, 7},
        {100, 8},  {101, 9},  {109, 10}, {103, 11}, {111, 12}, {105, 13}, {107, 14},
        {113, 15}, {106, 16}, {64, 17},  {79, 18},  {80, 19},  {90, 20},
    };
    return table;
}

const QHash<quint32, QString> &KeyShortcut::specialKeyNames()
{
    // Named as every other label names these keys.
    static const QHash<quint32, QString> table = [] {
        // Built once, on first call. Each name comes from KeyLabel::keyName, so these keys read
        // the same here as in menus and settings.
        const std::pair<quint32, Qt::Key> keys[] = {
            {49, Qt::Key_Space},  {36, Qt::Key_Return},    {76, Qt::Key_Enter},
            {48, Qt::Key_Tab},    {51, Qt::Key_Backspace}, {117, Qt::Key_Delete},
            {53, Qt::Key_Escape}, {123, Qt::Key_Left},     {124, Qt::Key_Right},
            {125, Qt::Key_Down},  {126, Qt::Key_Up},       {115, Qt::Key_Home},
            {119, Qt::Key_End},   {116, Qt::Key_PageUp},   {121, Qt::Key_PageDown},
        };
        QHash<quint32, QString> names;
        for (const auto &[code, key] : keys)
            names.insert(code, KeyLabel::keyName(key));
        return names;
    }();
    return table;
}

bool KeyShortcut::isFunctionKey() const
{
    return functionKeys().contains(keyCode);
}

std::optional<QString> KeyShortcut::fixedKeyName() const
{
    // The two tables share no code, so at most one of them names a key.
    if (const auto f = functionKeys().constFind(keyCode); f != functionKeys().cend())
        return QStringLiteral("F%1").arg(*f);
    if (const auto s = specialKeyNames().constFind(keyCode); s != specialKeyNames().cend())
        return *s;
    return std::nullopt;
}

std::optional<KeyShortcut::Problem> KeyShortcut::problem() const
{
    // Shift and unknown bits never make a combination acceptable or reserved.
    const quint32 m =
        modifiers.rawValue & (Modifiers::command | Modifiers::option | Modifiers::control);
    // needsModifier is checked before the reserved keys, so plain Escape reports needsModifier,
    // not reserved. A function key with no modifier falls through and is accepted unless it is
    // listed below; Shift+F5 has m = 0 and passes.
    if (m == 0 && !isFunctionKey()) return Problem::needsModifier;
    switch (keyCode) {
    case 48: // Tab: Alt+Tab switches windows
        // Only exactly Alt: Ctrl+Alt+Tab has m = 0x900 and passes.
        return m == Modifiers::option ? std::optional(Problem::reserved) : std::nullopt;
    case 53: // Escape
        // Reserved with any modifier.
        return Problem::reserved;
    case 49: // Space: Ctrl+Space and Super+Space switch input methods
        return m == Modifiers::command || m == Modifiers::control ? std::optional(Problem::reserved)
                                                                  : std::nullopt;
    default:
        return std::nullopt;
    }
}

QString KeyShortcut::label(const std::optional<QString> &keyName) const
{
    QString key;
    // A fixed name wins over the layout's name. Example: code 999, no keyName and Ctrl give
    // "Ctrl+#999".
    if (auto fixed = fixedKeyName())
        key = *fixed;
    else if (keyName)
        key = keyName->toUpper();
    else
        key = QLatin1Char('#') + QString::number(keyCode);
    return KeyLabel::text(modifiers.keyboardModifiers(), key);
}

QByteArray KeyShortcut::toJson() const
{
    JsonWriter w;
    w.beginObject();
    w.key("keyCode").value(qint64(keyCode));
    w.key("modifiers").value(qint64(modifiers.rawValue));
    w.endObject();
    return w.take();
}

namespace {

std::optional<quint32> exactUInt32(const QJsonValue &v)
{
    // A string such as "12" is not a number here and is refused.
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The negated range test also rejects NaN. -1, 3.5 and 4294967296 fail; 4294967295 passes.
    if (!(d >= 0 && d <= 4294967295.0) || std::floor(d) != d) return std::nullopt;
    return quint32(d);
}

} // namespace

std::optional<KeyShortcut> KeyShortcut::fromJson(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const auto keyCode = exactUInt32(o.value(QLatin1StringView("keyCode")));
    const auto modifiers = exactUInt32(o.value(QLatin1StringView("modifiers")));
    if (!keyCode || !modifiers) return std::nullopt;
    // Unknown modifier bits are kept as read.
    return KeyShortcut{*keyCode, Modifiers(*modifiers)};
}
