/*
 * Holds the user's preferences in memory over a QSettings store. The constructor reads each stored
 * key once through the stored* helpers, which accept both a typed QVariant set in this process and
 * the plain text an INI file gives back, and falls back to a fixed default for anything missing or
 * malformed. Each setter goes through assign, which emits willChange and the property's signal
 * before storing the field; assignStored then writes the key and emits defaultsChanged.
 * effectiveHotKey derives a fallback shortcut from the keyboard layout at each call.
 */
#include "app/services/AppSettings.h"

#include "core/desktop/ClipboardHistory.h"
#include "core/desktop/Theme.h"
#include "core/io/PrivateFiles.h"
#include "platform/KeyboardLayout.h"

#include <QSettings>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

namespace Key {
// Each key equals its property's name. It serves the start-up read, the write in assignStored and
// the argument of defaultsChanged.
constexpr QLatin1StringView showInDock{"showInDock"};
constexpr QLatin1StringView pinOnTop{"pinOnTop"};
constexpr QLatin1StringView markdown{"markdown"};
constexpr QLatin1StringView keywords{"keywords"};
constexpr QLatin1StringView calculations{"calculations"};
constexpr QLatin1StringView currencyRates{"currencyRates"};
constexpr QLatin1StringView hotKey{"hotKey"};
constexpr QLatin1StringView captureHotKey{"captureHotKey"};
constexpr QLatin1StringView themeID{"themeID"};
constexpr QLatin1StringView opacity{"opacity"};
constexpr QLatin1StringView blur{"blur"};
constexpr QLatin1StringView clipboardHistory{"clipboardHistory"};
constexpr QLatin1StringView clipboardLimit{"clipboardLimit"};
constexpr QLatin1StringView maskEnvValues{"maskEnvValues"};
} // namespace Key

// These bounds are applied only by readOpacity at start-up; setOpacity stores any value.
constexpr double minOpacity = 0.35;
constexpr double maxOpacity = 1.0;

// Bool and character types are left out, so a stored Boolean is never taken as a number:
// storedDouble(QVariant(true)) gives nullopt.
bool isIntegral(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// An INI file gives every value back as text after a restart, while values
// written in this process keep their type; both forms are read. Text must be
// exactly what QSettings writes: QVariant("no").toBool() is true, so only
// "true" and "false" are Booleans, and numbers must parse completely.
std::optional<bool> storedBool(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text == QLatin1StringView("true")) return true;
        if (text == QLatin1StringView("false")) return false;
    }
    return std::nullopt;
}

// std::from_chars ignores the locale and neither skips spaces nor accepts a leading plus. So "0.5"
// gives 0.5, while " 0.5", "+0.5" and "0.5x" give nullopt, as does a value beyond the double
// range. It does accept "nan" and "inf", which readOpacity handles.
std::optional<double> storedDouble(const QVariant &v)
{
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegral(v))
        return v.toDouble();
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    const QByteArray text = v.toString().toLatin1();
    double value = 0;
    const char *end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

// A ULongLong above the qint64 maximum, such as 2^63, gives nullopt rather than wrapping to a
// negative number. Text must be a whole base-10 integer: "25" gives 25, but "25.0" stops at the
// dot and gives nullopt, as does a number too large for qint64.
std::optional<qint64> storedInteger(const QVariant &v)
{
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong() <= quint64(std::numeric_limits<qint64>::max())
                   ? std::optional(v.toLongLong())
                   : std::nullopt;
    if (isIntegral(v)) return v.toLongLong();
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    const QByteArray text = v.toString().toLatin1();
    qint64 value = 0;
    const char *end = text.constData() + text.size();
    const auto result = std::from_chars(text.constData(), end, value);
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

std::optional<KeyShortcut> storedShortcut(const QVariant &v)
{
    // Written as JSON text; bytes are read too.
    if (v.typeId() == QMetaType::QString) return KeyShortcut::fromJson(v.toString().toUtf8());
    // Any other type, such as a number, counts as missing.
    if (v.typeId() == QMetaType::QByteArray) return KeyShortcut::fromJson(v.toByteArray());
    return std::nullopt;
}

// Booleans fall back to their registered default, or false when the key has
// none. Registering writes nothing.
bool readBool(const QSettings &s, QLatin1StringView key, bool registered)
{
    return storedBool(s.value(key)).value_or(registered);
}

std::optional<KeyShortcut> readShortcut(const QSettings &s, QLatin1StringView key)
{
    // A key that does not decode is left in the store as it is.
    return storedShortcut(s.value(key));
}

// Any stored string is kept as it is, an empty one included; a missing key or a value of another
// type gives Theme::systemId.
QString readThemeID(const QSettings &s)
{
    const QVariant v = s.value(Key::themeID);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return Theme::systemId;
}

double readOpacity(const QSettings &s)
{
    // Out-of-range values are corrected in memory only; text that is not a
    // number (or "nan") counts as missing.
    const auto v = storedDouble(s.value(Key::opacity));
    // std::clamp would pass NaN through unchanged, since every comparison with it is false.
    if (!v || std::isnan(*v)) return maxOpacity;
    // For example 0.2 reads as 0.35, "1.5" as 1.0, "inf" as 1.0 and "-inf" as 0.35.
    return std::clamp(*v, minOpacity, maxOpacity);
}

// Only a value equal to one of ClipboardHistory::limits is kept. Any other number, even one
// between two allowed limits, and any non-integer text give ClipboardHistory::defaultLimit, not
// the nearest limit.
qint64 readClipboardLimit(const QSettings &s)
{
    const auto v = storedInteger(s.value(Key::clipboardLimit));
    if (v && std::find(ClipboardHistory::limits.begin(), ClipboardHistory::limits.end(), *v) !=
                 ClipboardHistory::limits.end())
        return *v;
    return ClipboardHistory::defaultLimit;
}

// Opens the platform's native store in the user scope with `parent` as owner, so when the
// constructor passes this, the store is deleted with the settings object.
QSettings *userStore(QObject *parent)
{
    auto *store = new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                QStringLiteral("Ondrel"), QStringLiteral("Ondrel"), parent);
    // Private from the start: QSettings replaces its file keeping the mode.
    PrivateFiles::createFile(store->fileName());
    return store;
}

} // namespace

// m_defaults is declared first, so it is set before the initializers below dereference it. When a
// key is missing or malformed, showInDock, markdown, keywords, calculations and maskEnvValues
// start on, the other Booleans off, and both shortcuts unset.
AppSettings::AppSettings(QSettings *defaults, const KeyboardLayout &layout, QObject *parent)
    : QObject(parent), m_defaults(defaults ? defaults : userStore(this)), m_layout(layout),
      m_showInDock(readBool(*m_defaults, Key::showInDock, true)),
      m_pinOnTop(readBool(*m_defaults, Key::pinOnTop, false)),
      m_markdown(readBool(*m_defaults, Key::markdown, true)),
      m_keywords(readBool(*m_defaults, Key::keywords, true)),
      m_calculations(readBool(*m_defaults, Key::calculations, true)),
      m_currencyRates(readBool(*m_defaults, Key::currencyRates, false)),
      m_hotKey(readShortcut(*m_defaults, Key::hotKey)),
      m_captureHotKey(readShortcut(*m_defaults, Key::captureHotKey)),
      m_themeID(readThemeID(*m_defaults)), m_opacity(readOpacity(*m_defaults)),
      m_blur(readBool(*m_defaults, Key::blur, false)),
      m_clipboardHistory(readBool(*m_defaults, Key::clipboardHistory, false)),
      m_clipboardLimit(readClipboardLimit(*m_defaults)),
      m_maskEnvValues(readBool(*m_defaults, Key::maskEnvValues, true))
{}

AppSettings::~AppSettings() = default;

// Takes `value` by copy so that it can first be passed to the signal and then be moved into the
// field.
template <class T, class Signal> void AppSettings::assign(T &field, T value, Signal changed)
{
    // Announced before it is held: see the class comment.
    Q_EMIT willChange();
    Q_EMIT(this->*changed)(value);
    field = std::move(value);
}

// T selects the write overload (bool, double, qint64, QString or optional shortcut), and the store
// receives the field just assigned.
template <class T, class Signal>
void AppSettings::assignStored(T &field, T value, Signal changed, QLatin1StringView key)
{
    assign(field, std::move(value), changed);
    // Every assignment writes, also of an equal value, and only then tells
    // the store's readers.
    write(key, field);
    Q_EMIT defaultsChanged(key);
}

void AppSettings::setShowInDock(bool value)
{
    assignStored(m_showInDock, value, &AppSettings::showInDockChanged, Key::showInDock);
}

void AppSettings::setPinOnTop(bool value)
{
    assignStored(m_pinOnTop, value, &AppSettings::pinOnTopChanged, Key::pinOnTop);
}

void AppSettings::setMarkdown(bool value)
{
    assignStored(m_markdown, value, &AppSettings::markdownChanged, Key::markdown);
}

void AppSettings::setKeywords(bool value)
{
    assignStored(m_keywords, value, &AppSettings::keywordsChanged, Key::keywords);
}

void AppSettings::setCalculations(bool value)
{
    assignStored(m_calculations, value, &AppSettings::calculationsChanged, Key::calculations);
}

void AppSettings::setCurrencyRates(bool value)
{
    assignStored(m_currencyRates, value, &AppSettings::currencyRatesChanged, Key::currencyRates);
}

void AppSettings::setHotKey(const std::optional<KeyShortcut> &value)
{
    assignStored(m_hotKey, value, &AppSettings::hotKeyChanged, Key::hotKey);
}

void AppSettings::setCaptureHotKey(const std::optional<KeyShortcut> &value)
{
    assignStored(m_captureHotKey, value, &AppSettings::captureHotKeyChanged, Key::captureHotKey);
}

void AppSettings::setThemeID(const QString &value)
{
    assignStored(m_themeID, value, &AppSettings::themeIDChanged, Key::themeID);
}

void AppSettings::setOpacity(double value)
{
    // No clamping: setOpacity(0.1) holds and writes 0.1, and only the next start-up read turns it
    // into 0.35.
    assignStored(m_opacity, value, &AppSettings::opacityChanged, Key::opacity);
}

void AppSettings::setBlur(bool value)
{
    assignStored(m_blur, value, &AppSettings::blurChanged, Key::blur);
}

void AppSettings::setClipboardHistory(bool value)
{
    assignStored(m_clipboardHistory, value, &AppSettings::clipboardHistoryChanged,
                 Key::clipboardHistory);
}

void AppSettings::setClipboardLimit(qint64 value)
{
    // A value outside ClipboardHistory::limits is held and written as given; the next start-up
    // reads it back as ClipboardHistory::defaultLimit.
    assignStored(m_clipboardLimit, value, &AppSettings::clipboardLimitChanged, Key::clipboardLimit);
}

void AppSettings::setMaskEnvValues(bool value)
{
    assignStored(m_maskEnvValues, value, &AppSettings::maskEnvValuesChanged, Key::maskEnvValues);
}

void AppSettings::setHotKeyError(const std::optional<QString> &value)
{
    // The three transient setters use assign only: nothing is written and defaultsChanged is not
    // emitted.
    assign(m_hotKeyError, value, &AppSettings::hotKeyErrorChanged);
}

void AppSettings::setCaptureHotKeyError(const std::optional<QString> &value)
{
    assign(m_captureHotKeyError, value, &AppSettings::captureHotKeyErrorChanged);
}

void AppSettings::setIsRecordingShortcut(bool value)
{
    assign(m_isRecordingShortcut, value, &AppSettings::isRecordingShortcutChanged);
}

// Stored as a typed QVariant; an INI store returns it as text after a restart, which is why
// storedBool also accepts "true" and "false".
void AppSettings::write(const QString &key, bool value)
{
    m_defaults->setValue(key, value);
}

void AppSettings::write(const QString &key, double value)
{
    m_defaults->setValue(key, value);
}

void AppSettings::write(const QString &key, qint64 value)
{
    m_defaults->setValue(key, value);
}

void AppSettings::write(const QString &key, const QString &value)
{
    m_defaults->setValue(key, value);
}

// An unset shortcut removes the key, so the next read gives nullopt instead of an old shortcut. A
// set one is stored as JSON text, which storedShortcut reads back as a string.
void AppSettings::write(const QString &key, const std::optional<KeyShortcut> &value)
{
    if (value)
        m_defaults->setValue(key, QString::fromUtf8(value->toJson()));
    else
        m_defaults->remove(key);
}

KeyShortcut AppSettings::effectiveHotKey() const
{
    if (m_hotKey) return *m_hotKey;
    const quint32 code = m_layout.keyCode(QStringLiteral("a")).value_or(0);
    return KeyShortcut{code, KeyShortcut::Modifiers::option};
}
