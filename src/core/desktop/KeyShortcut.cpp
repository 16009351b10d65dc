#include "core/desktop/KeyShortcut.h"

#include "core/json/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

QString KeyShortcut::Modifiers::symbols() const
{
    // Linux order: Ctrl, Alt, Shift, Super.
    QString s;
    if (contains(command)) s += QLatin1StringView("Ctrl+");
    if (contains(option)) s += QLatin1StringView("Alt+");
    if (contains(shift)) s += QLatin1StringView("Shift+");
    if (contains(control)) s += QLatin1StringView("Super+");
    return s;
}

QString KeyShortcut::message(Problem problem)
{
    switch (problem) {
    case Problem::needsModifier:
        return QStringLiteral("Combinez la touche avec Ctrl, Alt ou Super.");
    case Problem::reserved:
        return QStringLiteral("Ce raccourci est réservé par le système.");
    }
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
    static const QHash<quint32, QString> table{
        {49, QStringLiteral("Espace")}, {36, QString(QChar(0x21A9))}, // Return
        {76, QString(QChar(0x2324))},                                 // keypad Enter
        {48, QString(QChar(0x21E5))},                                 // Tab
        {51, QString(QChar(0x232B))},                                 // Backspace
        {117, QString(QChar(0x2326))},                                // forward Delete
        {53, QString(QChar(0x238B))},                                 // Escape
        {123, QString(QChar(0x2190))},                                // left
        {124, QString(QChar(0x2192))},                                // right
        {125, QString(QChar(0x2193))},                                // down
        {126, QString(QChar(0x2191))},                                // up
        {115, QString(QChar(0x2196))},                                // Home
        {119, QString(QChar(0x2198))},                                // End
        {116, QString(QChar(0x21DE))},                                // Page Up
        {121, QString(QChar(0x21DF))},                                // Page Down
    };
    return table;
}

bool KeyShortcut::isFunctionKey() const
{
    return functionKeys().contains(keyCode);
}

std::optional<QString> KeyShortcut::fixedKeyName() const
{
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
    if (m == 0 && !isFunctionKey()) return Problem::needsModifier;
    switch (keyCode) {
    case 48: // Tab: Alt+Tab switches windows
        return m == Modifiers::option ? std::optional(Problem::reserved) : std::nullopt;
    case 53: // Escape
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
    if (auto fixed = fixedKeyName())
        key = *fixed;
    else if (keyName)
        key = keyName->toUpper();
    else
        key = QLatin1Char('#') + QString::number(keyCode);
    return modifiers.symbols() + key;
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
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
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
    return KeyShortcut{*keyCode, Modifiers(*modifiers)};
}
