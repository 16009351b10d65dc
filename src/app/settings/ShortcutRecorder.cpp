/*
 * A button that shows one of the two global shortcuts held by AppSettings and, when clicked,
 * listens for a key press to store as that shortcut. The constructor builds the widgets, the
 * actions and their connections, then watchShortcut shows the current value and follows its change
 * signal into m_shown. start installs an application-wide event filter and raises the settings'
 * recording flag. eventFilter sends each key press to handle, whose outcome decides whether
 * listening ends, and stop removes the filter and lowers the flag. refresh keeps the button's
 * text, width and tooltip, and the reset button, in step with m_shown and m_recording.
 */
#include "app/settings/ShortcutRecorder.h"

#include "app/services/AppSettings.h"
#include "app/settings/PaddedButton.h"
#include "app/shared/EditorPalette.h"
#include "app/shared/SymbolIcons.h"
#include "core/desktop/KeyLabel.h"
#include "platform/KeyboardLayout.h"
#include "platform/VirtualKeyTable.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The narrowest the main button gets.
constexpr int minimumButtonWidth = 110;

// These are the codes VirtualKeyTable returns, compared with its result in handle; each acts as a
// command only when pressed with no modifier.
constexpr quint32 escapeKey = 53;
constexpr quint32 backspaceKey = 51;
constexpr quint32 forwardDeleteKey = 117;

// Presses of a modifier or lock key alone are ignored, so listening goes on while the user holds,
// say, Ctrl+Shift before the final key.
bool isModifierOnly(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// The physical position of the key: the native scan code is the X key code
// (evdev + 8) on X11 and on Wayland alike.
std::optional<quint32> virtualKey(const QKeyEvent &event)
{
    const quint32 scanCode = event.nativeScanCode();
    // A scan code at or below the offset has no evdev code to look up, so the key counts as
    // unknown and handle ignores the press.
    if (scanCode <= VirtualKeyTable::xkbOffset) return std::nullopt;
    return VirtualKeyTable::virtualKey(scanCode - VirtualKeyTable::xkbOffset);
}

// Qt's ControlModifier becomes command, MetaModifier becomes control, AltModifier becomes option
// and ShiftModifier becomes shift; the bits combine, so Ctrl+Shift yields command|shift.
KeyShortcut::Modifiers shortcutModifiers(Qt::KeyboardModifiers m)
{
    quint32 raw = 0;
    if (m & Qt::ControlModifier) raw |= KeyShortcut::Modifiers::command;
    if (m & Qt::AltModifier) raw |= KeyShortcut::Modifiers::option;
    if (m & Qt::MetaModifier) raw |= KeyShortcut::Modifiers::control;
    if (m & Qt::ShiftModifier) raw |= KeyShortcut::Modifiers::shift;
    return raw;
}

} // namespace

// watchShortcut runs last because it calls refresh, which needs the buttons from createWidgets.
// m_layout is a reference, so the layout must outlive the recorder.
ShortcutRecorder::ShortcutRecorder(AppSettings *settings, Setting setting,
                                   const QString &placeholder, bool allowsClear,
                                   const KeyboardLayout &layout, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_setting(setting), m_placeholder(placeholder),
      m_allowsClear(allowsClear), m_layout(layout)
{
    setObjectName(QStringLiteral("shortcutRecorder"));
    createWidgets();
    createActions();
    connectSignals();
    watchShortcut();
}

// Destroying the recorder mid-session removes the filter and lowers the settings' recording flag,
// so neither is left behind.
ShortcutRecorder::~ShortcutRecorder()
{
    stop();
}

void ShortcutRecorder::createWidgets()
{
    m_recordButton = new PaddedButton(QString(), this);
    m_recordButton->setObjectName(QStringLiteral("recordButton"));

    m_resetButton = new QToolButton(this);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setAutoRaise(true);

    m_messageLabel = new QLabel(this);
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    QFont caption = m_messageLabel->font();
    // The message is a caption at 85 % of the widget's font, so 12 pt becomes 10.2 pt.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_messageLabel->setFont(caption);
    // The label is coloured again after each palette change, so the message stays readable in the
    // error colour.
    EditorPalette::followErrorColor(m_messageLabel);
    m_messageLabel->hide();

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(m_recordButton, 0, Qt::AlignVCenter);
    row->addWidget(m_resetButton, 0, Qt::AlignVCenter);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    column->addWidget(m_messageLabel);
}

void ShortcutRecorder::createActions()
{
    m_recordAction = new QAction(this);
    m_recordAction->setObjectName(QStringLiteral("recordShortcutAction"));
    m_resetAction = new QAction(this);
    m_resetAction->setObjectName(QStringLiteral("resetShortcutAction"));
    // The tooltip matches what the reset button does: it deletes the shortcut, or it restores the
    // default that the placeholder names.
    m_resetAction->setToolTip(m_allowsClear ? QStringLiteral("Supprimer le raccourci")
                                            : QStringLiteral("Rétablir ") + m_placeholder);
    m_resetButton->setDefaultAction(m_resetAction);
    // The panel's monochrome set, in the window's secondary text colour.
    SymbolIcons::apply(m_resetButton,
                       m_allowsClear ? QStringLiteral("xmark.circle.fill")
                                     : QStringLiteral("arrow.uturn.backward.circle.fill"),
                       QPalette::PlaceholderText);
}

void ShortcutRecorder::connectSignals()
{
    // The button only triggers the action, so the toggle between start and stop sits in one place.
    connect(m_recordButton, &QPushButton::clicked, m_recordAction, &QAction::trigger);
    connect(m_recordAction, &QAction::triggered, this, [this] {
        // A second click cancels.
        if (m_recording)
            stop();
        else
            start();
    });
    // Clearing falls back to the default where there is one.
    connect(m_resetAction, &QAction::triggered, this, [this] { setShortcut(std::nullopt); });
}

void ShortcutRecorder::setShortcut(const std::optional<KeyShortcut> &shortcut)
{
    // m_settings is a QPointer, so once the settings object is destroyed, writes are dropped.
    if (!m_settings) return;
    if (m_setting == Setting::hotKey)
        m_settings->setHotKey(shortcut);
    else
        m_settings->setCaptureHotKey(shortcut);
}

void ShortcutRecorder::setRecordingFlag(bool on)
{
    if (m_settings) m_settings->setIsRecordingShortcut(on);
}

void ShortcutRecorder::watchShortcut()
{
    if (!m_settings) return;
    const auto show = [this](const std::optional<KeyShortcut> &value) {
        // The value is taken from the signal's argument, not read back from the settings.
        m_shown = value;
        refresh();
    };
    if (m_setting == Setting::hotKey) {
        show(m_settings->hotKey());
        connect(m_settings, &AppSettings::hotKeyChanged, this, show);
    } else {
        show(m_settings->captureHotKey());
        connect(m_settings, &AppSettings::captureHotKeyChanged, this, show);
    }
}

void ShortcutRecorder::start()
{
    // Starting while already listening ends that session first, so the recording flag is lowered
    // before it is raised again.
    stop();
    setMessage(std::nullopt);
    m_recording = true;
    setRecordingFlag(true);
    // A filter on the application sees key events for every object before the focused widget gets
    // them.
    qApp->installEventFilter(this);
    refresh();
}

void ShortcutRecorder::stop()
{
    // The filter is removed even when not recording. qApp is checked because the destructor may
    // run after the application object is gone.
    if (qApp) qApp->removeEventFilter(this);
    // Only a live session lowers the flag and refreshes, so repeated calls from hiding and from
    // destruction do nothing more.
    if (!m_recording) return;
    m_recording = false;
    setRecordingFlag(false);
    refresh();
}

void ShortcutRecorder::hideEvent(QHideEvent *event)
{
    // Hiding ends listening, so a control that cannot be seen never captures key presses.
    stop();
    QWidget::hideEvent(event);
}

// The button's width is measured in the font and style it is shown with.
void ShortcutRecorder::showEvent(QShowEvent *event)
{
    refresh();
    QWidget::showEvent(event);
}

void ShortcutRecorder::changeEvent(QEvent *event)
{
    // Font and style changes alter the text's measured width, so the button's minimum width is
    // computed again.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refresh();
    QWidget::changeEvent(event);
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    // Outside a session, the filter passes every event through.
    if (!m_recording) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted, the press goes on as a key press instead of firing an
        // action, a mnemonic or a dialog's Escape.
        event->accept();
        return true;
    case QEvent::KeyPress:
        // Consumed whatever it was, so that nothing else sees it.
        if (handle(*static_cast<QKeyEvent *>(event)) == Outcome::stop) {
            // A stored or cancelled shortcut clears any earlier rejection message. A rejected
            // press keeps listening with its message shown, and an ignored press changes nothing.
            setMessage(std::nullopt);
            stop();
        }
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

ShortcutRecorder::Outcome ShortcutRecorder::handle(const QKeyEvent &event)
{
    // An ignored press keeps listening and shows no message.
    if (isModifierOnly(event.key())) return Outcome::ignore;
    const std::optional<quint32> key = virtualKey(event);
    if (!key) return Outcome::ignore;
    const KeyShortcut::Modifiers modifiers = shortcutModifiers(event.modifiers());
    const bool plain = modifiers.rawValue == 0;
    // Only plain Escape cancels without writing; Ctrl+Escape goes on to be checked like any other
    // candidate.
    if (*key == escapeKey && plain) return Outcome::stop;
    // Unmodified Backspace or Delete clears the shortcut only for a clearable recorder; otherwise
    // they are candidates like any other key.
    if (m_allowsClear && plain && (*key == backspaceKey || *key == forwardDeleteKey)) {
        setShortcut(std::nullopt);
        return Outcome::stop;
    }
    const KeyShortcut candidate{*key, modifiers};
    // KeyShortcut decides what is unacceptable. Its message is shown and listening continues, so
    // the user can try another chord.
    if (const auto problem = candidate.problem()) {
        setMessage(KeyShortcut::message(*problem));
        return Outcome::reject;
    }
    // The shortcut is written to the settings, not to m_shown; the display follows through the
    // change signal connected in watchShortcut.
    setShortcut(candidate);
    return Outcome::stop;
}

void ShortcutRecorder::setMessage(const std::optional<QString> &message)
{
    m_message = message;
    m_messageLabel->setText(message.value_or(QString()));
    // An absent message hides the label, so it takes no room in the column.
    m_messageLabel->setVisible(message.has_value());
}

void ShortcutRecorder::refresh()
{
    const QString prompt = QStringLiteral("Tapez le raccourci\u2026");
    // A set shortcut is labelled with the character the current layout gives its key code, so the
    // same physical key reads differently under another layout. With no shortcut, the placeholder
    // is shown.
    const QString value =
        m_shown ? m_shown->label(m_layout.character(m_shown->keyCode)) : m_placeholder;
    // As wide for the prompt as for the value, so that listening moves
    // nothing in the row.
    int width = minimumButtonWidth;
    // The button takes each text in turn only to measure it; the setText after the loop picks the
    // text to show.
    for (const QString &text : {prompt, value}) {
        m_recordButton->setText(text);
        // What a layout gives the button for this text.
        width = std::max(
            {width, m_recordButton->sizeHint().width(), m_recordButton->minimumSizeHint().width()});
    }
    // The width is never below 110 pixels. It is computed afresh on each refresh, so a shorter new
    // value can shrink the button again.
    m_recordButton->setMinimumWidth(width);
    m_recordButton->setText(m_recording ? prompt : value);
    m_recordButton->setToolTip(m_recording ? KeyLabel::keyName(Qt::Key_Escape) +
                                                 QStringLiteral(" pour annuler")
                                           : QStringLiteral("Cliquer pour changer"));
    // The reset button is hidden while listening and when no shortcut is set.
    m_resetButton->setVisible(m_shown.has_value() && !m_recording);
}
