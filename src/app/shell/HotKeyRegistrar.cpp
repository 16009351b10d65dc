#include "app/shell/HotKeyRegistrar.h"

#include "app/services/AppSettings.h"
#include "app/services/LogCategories.h"
#include "platform/HotKeyService.h"
#include "platform/KeyboardLayout.h"

HotKeyRegistrar::HotKeyRegistrar(HotKeyService *service, AppSettings *settings,
                                 const KeyboardLayout &layout, QObject *parent)
    : QObject(parent), m_service(service), m_settings(settings), m_layout(layout)
{
    watchSettings();
    connect(m_service, &HotKeyService::keyboardLayoutChanged, this,
            &HotKeyRegistrar::keyboardLayoutChanged);
}

HotKeyRegistrar::~HotKeyRegistrar() = default;

void HotKeyRegistrar::watchSettings()
{
    // Each change is announced before the new value is held: registration
    // runs on a later pass of the event loop, when it reads the new value.
    connect(m_settings, &AppSettings::hotKeyChanged, this, &HotKeyRegistrar::scheduleRegistration);
    connect(m_settings, &AppSettings::captureHotKeyChanged, this,
            &HotKeyRegistrar::scheduleRegistration);
    connect(m_settings, &AppSettings::isRecordingShortcutChanged, this,
            &HotKeyRegistrar::scheduleRegistration);
}

void HotKeyRegistrar::scheduleRegistration()
{
    QMetaObject::invokeMethod(this, &HotKeyRegistrar::registerHotKeys, Qt::QueuedConnection);
}

void HotKeyRegistrar::keyboardLayoutChanged()
{
    // A chosen key is a physical position, which no layout moves; the
    // default one follows the key that types "a".
    if (!m_settings->hotKey()) registerHotKeys();
}

QString HotKeyRegistrar::label(const KeyShortcut &shortcut) const
{
    return shortcut.label(m_layout.character(shortcut.keyCode));
}

QString HotKeyRegistrar::failureText(const KeyShortcut &shortcut,
                                     const std::optional<HotKeyError> &error) const
{
    // Without a session that grabs keys no key is named: none could be
    // taken, and no keymap may be there to name it.
    if (error && error->concernsEveryKey())
        return QStringLiteral("Raccourci indisponible : ") + error->reason() + u'.';
    return label(shortcut) + QStringLiteral(" est indisponible") +
           (error ? QStringLiteral(" : ") + error->reason() : QString()) + u'.';
}

void HotKeyRegistrar::registerHotKeys()
{
    // Both go first, so that a combination being moved is free to take again.
    m_hotKey.reset();
    m_captureHotKey.reset();
    if (m_settings->isRecordingShortcut()) return;

    const KeyShortcut showHide = m_settings->effectiveHotKey();
    auto shown = m_service->registerHotKey(
        showHide, showHideId, [this](quint32 time) { Q_EMIT showHideRequested(time); });
    if (shown.hotKey) {
        m_hotKey = std::move(shown.hotKey);
        m_settings->setHotKeyError(std::nullopt);
        qCInfo(lcHotKeys, "Raccourci global enregistré : %s", qUtf8Printable(label(showHide)));
    } else {
        // The log says what the settings window shows.
        const QString text = failureText(showHide, shown.error);
        m_settings->setHotKeyError(text);
        qCCritical(lcHotKeys, "%s", qUtf8Printable(text));
    }

    m_settings->setCaptureHotKeyError(std::nullopt);
    const std::optional<KeyShortcut> capture = m_settings->captureHotKey();
    if (!capture) return;
    if (*capture == showHide) {
        m_settings->setCaptureHotKeyError(
            QStringLiteral("Identique au raccourci d\u2019affichage."));
        return;
    }
    auto captured = m_service->registerHotKey(
        *capture, captureId, [this](quint32 time) { Q_EMIT captureRequested(time); });
    if (captured.hotKey)
        m_captureHotKey = std::move(captured.hotKey);
    else
        m_settings->setCaptureHotKeyError(failureText(*capture, captured.error));
}
