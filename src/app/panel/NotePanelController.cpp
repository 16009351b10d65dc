#include "app/panel/NotePanelController.h"

#include "app/editor/NoteEditor.h"
#include "app/editor/PlainTextView.h"
#include "app/panel/NotePanel.h"
#include "app/panel/NoteView.h"
#include "app/panel/PanelTintView.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"
#include "app/services/AppSettings.h"
#include "app/services/LogCategories.h"
#include "app/services/NoteController.h"
#include "app/services/SystemAppearance.h"
#include "app/services/ThemeStore.h"
#include "app/shared/EditorPalette.h"
#include "app/shared/SymbolIcons.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QScreen>
#include <QSettings>
#include <QStackedLayout>
#include <QTextBlock>
#include <QWindow>

#include <chrono>

namespace {

// The panel's palette for a theme's appearance: the application's for the
// system appearance (it follows the desktop, see SystemAppearance).
QPalette paletteFor(Theme::Appearance appearance)
{
    if (appearance == Theme::Appearance::system) return QApplication::palette();
    return SystemAppearance::palette(appearance == Theme::Appearance::dark);
}

// A range of a stored note (within it) in the editor: an offset there is the
// length of the text before it as the editor shows it, each CR LF one line
// feed, so the pairs before the range move it and those inside shorten it.
// Converting the text before each end costs little for the one search
// result opened.
TextRange editorRange(QStringView stored, TextRange range)
{
    auto editorOffset = [stored](qsizetype offset) {
        return PlainTextView::withLineFeeds(stored.first(offset)).size();
    };
    const qsizetype start = editorOffset(range.location);
    return {start, editorOffset(range.end()) - start};
}

// The panel's palette with the editor's readable colours: its text, the
// secondary text of captions and placeholders, the accent, the links; a
// disabled control keeps a faint form of the text, as a disabled icon does.
QPalette withColors(QPalette palette, const EditorPalette &colors)
{
    const QColor text = colors.text();
    QColor faint = text;
    faint.setAlphaF(float(SymbolIcons::disabledOpacity));
    const QColor accent = colors.accent();
    const QColor onAccent = EditorPalette::blackOrWhiteOn(accent);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::PlaceholderText,
                         colors.color(EditorPalette::Role::secondary));
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, onAccent);
        palette.setColor(group, QPalette::Link, colors.color(EditorPalette::Role::link));
        palette.setColor(group, QPalette::Window, colors.background());
    }
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, faint);
    return palette;
}

} // namespace

NotePanelController::NotePanelController(NoteController &notes, AppSettings &settings,
                                         ClipboardMonitor &clipboard, ThemeStore &themes,
                                         WindowSystem &windows, QObject *parent)
    : QObject(parent), m_notes(notes), m_settings(settings), m_themes(themes), m_windows(windows)
{
    m_search = new SearchModel(this);
    createWidgets(clipboard);
    connectSignals();
    setPinnedOnTop(m_settings.pinOnTop());
    m_showInDock = m_settings.showInDock();
    applyTheme();
}

NotePanelController::~NotePanelController()
{
    // The panel goes first, while the timers and views it reaches are
    // whole: its frame is saved as its hiding would, then its last events
    // (that hide, in QWidget's destructor) are no longer watched.
    if (m_panel->isVisible()) saveFrame();
    m_panel->removeEventFilter(this);
    if (QWindow *window = m_panel->windowHandle()) window->removeEventFilter(this);
    m_panel.reset();
}

PlainTextView *NotePanelController::textView() const
{
    return m_noteView->editor()->textView();
}

void NotePanelController::createWidgets(ClipboardMonitor &clipboard)
{
    m_panel = std::make_unique<NotePanel>();
    // Translucency is chosen before the native window exists.
    if (m_windows.isCompositing()) m_panel->setAttribute(Qt::WA_TranslucentBackground);
    auto *layers = new QStackedLayout(m_panel.get());
    layers->setStackingMode(QStackedLayout::StackAll);
    layers->setContentsMargins(0, 0, 0, 0);
    m_tintView = new PanelTintView(m_panel.get());
    m_noteView = new NoteView(m_notes, m_settings, *m_search, clipboard, m_panel.get());
    layers->addWidget(m_noteView);
    layers->addWidget(m_tintView);
    m_tintView->lower();
    layers->setCurrentWidget(m_noteView);

    m_panel->installEventFilter(this);
}

void NotePanelController::connectSignals()
{
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setInterval(frameSaveDelayMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &NotePanelController::saveFrame);
    m_themeTimer.setSingleShot(true);
    m_themeTimer.setInterval(0);
    connect(&m_themeTimer, &QTimer::timeout, this, &NotePanelController::applyTheme);
    m_flashTimer.setSingleShot(true);
    m_flashTimer.setInterval(matchFlashMs);
    connect(&m_flashTimer, &QTimer::timeout, this, [this] { textView()->setExtraSelections({}); });

    connect(m_noteView, &NoteView::escapePressed, this, &NotePanelController::hide);
    connect(m_noteView, &NoteView::commandRequested, this, &NotePanelController::handleCommand);
    connect(m_noteView, &NoteView::openNoteRequested, this, &NotePanelController::openNote);
    connect(m_noteView, &NoteView::insertRequested, this, &NotePanelController::insertAtCaret);
    connect(m_noteView, &NoteView::closeSearchRequested, this, &NotePanelController::closeSearch);
    connect(m_panel.get(), &NotePanel::closed, this, [this] {
        saveFrame();
        m_notes.startSave();
    });
    connect(m_panel.get(), &NotePanel::frameChanged, this, [this] {
        if (m_frameRestored && m_panel->isVisible()) m_frameTimer.start();
    });

    // The settings announce a change before their getters hold it: the theme
    // is applied on the next pass, reading everything again.
    auto later = [this] { m_themeTimer.start(); };
    connect(&m_settings, &AppSettings::themeIDChanged, this, later);
    connect(&m_settings, &AppSettings::opacityChanged, this, later);
    connect(&m_settings, &AppSettings::blurChanged, this, later);
    connect(&m_themes, &ThemeStore::themesChanged, this, later);
    connect(&m_settings, &AppSettings::pinOnTopChanged, this, &NotePanelController::setPinnedOnTop);
    // The taskbar entry follows the announced value; a repeated one changes
    // nothing.
    connect(&m_settings, &AppSettings::showInDockChanged, this, [this](bool shown) {
        if (shown == m_showInDock) return;
        m_showInDock = shown;
        applyWindowState();
    });
}

void NotePanelController::applyTheme()
{
    const Theme theme = m_themes.theme(m_settings.themeID());
    const QPalette base = paletteFor(theme.appearance);
    const EditorPalette colors = EditorPalette::forTheme(theme, base);
    const QPalette palette = withColors(base, colors);
    const QColor tint = EditorPalette::themeColor(theme.backgroundColor());
    // The tint paints the background; the note view's own fills stay clear.
    QPalette content = palette;
    content.setColor(QPalette::Base, Qt::transparent);
    m_panel->setPalette(palette);
    m_noteView->setPalette(content);
    m_tintView->setColor(tint);
    m_tintView->setOpacity(m_settings.opacity());
    m_tintView->setOpaque(!m_windows.isCompositing());
    // The overlay hides the note behind the same tint.
    m_noteView->searchView()->setBackground(m_tintView->paintedColor());
    textView()->setEditorPalette(colors);
    if (m_panel->isVisible()) applyWindowState();
}

void NotePanelController::show(quint32 timestamp)
{
    if (!m_frameRestored) restoreFrame();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    applyWindowState();
    if (QWindow *window = m_panel->windowHandle()) m_windows.activate(*window, timestamp);
    if (!m_search->isActive()) focusEditor();
}

void NotePanelController::hide()
{
    if (m_panel->isVisible()) saveFrame();
    m_panel->hide();
    m_notes.startSave();
}

void NotePanelController::toggle(std::optional<bool> wasActive, quint32 timestamp)
{
    const bool active = wasActive.value_or(hasKeyboardFocus());
    if (m_panel->isVisible() && active)
        hide();
    else
        show(timestamp);
}

bool NotePanelController::hasKeyboardFocus() const
{
    if (!m_panel->isVisible()) return false;
    if (QWindow *window = m_panel->windowHandle())
        if (const std::optional<bool> focused = m_windows.hasInputFocus(*window)) return *focused;
    return m_panel->isActiveWindow();
}

void NotePanelController::restoreFrame()
{
    m_frameRestored = true;
    QSettings *store = m_settings.defaults();
    const QByteArray saved = store ? store->value(frameKey).toByteArray() : QByteArray();
    if (!saved.isEmpty() && m_panel->restoreGeometry(saved)) return;
    m_panel->resize(NotePanel::defaultSize);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), NotePanel::defaultSize);
        frame.moveCenter(screen->availableGeometry().center());
        m_panel->move(frame.topLeft());
    }
}

void NotePanelController::saveFrame()
{
    m_frameTimer.stop();
    if (!m_frameRestored) return;
    if (QSettings *store = m_settings.defaults()) {
        store->setValue(frameKey, m_panel->saveGeometry());
        store->sync();
    }
}

void NotePanelController::applyWindowState()
{
    QWindow *window = m_panel->windowHandle();
    if (!window || !m_panel->isVisible()) return;
    m_windows.applyPanelState(*window, !m_showInDock,
                              m_settings.blur() && m_windows.isCompositing());
}

void NotePanelController::setPinnedOnTop(bool on)
{
    // On a shown window setWindowFlags() would hide it; the window's own flag
    // keeps it up.
    if (QWindow *window = m_panel->windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, on);
    else
        m_panel->setWindowFlag(Qt::WindowStaysOnTopHint, on);
}

bool NotePanelController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel.get()) {
        if (event->type() == QEvent::Show) {
            m_mapPending = true;
            if (QWindow *window = m_panel->windowHandle()) window->installEventFilter(this);
        } else if (event->type() == QEvent::Hide) {
            if (m_frameRestored) saveFrame();
        } else if (event->type() == QEvent::WindowActivate) {
            // The user is back: a save that failed is tried again now.
            m_notes.retryFailedSave();
        }
    } else if (event->type() == QEvent::Expose && m_mapPending) {
        // The window manager forgets the desktop and the state at every
        // unmap, and Qt may have made a new native window: send them again
        // once the window is on screen.
        auto *window = static_cast<QWindow *>(watched);
        if (window->isExposed()) {
            m_mapPending = false;
            // On the clock a launcher can read too (scripts/measure-startup).
            qCDebug(lcStartup, "Panneau à l’écran, horloge monotone %lld ns",
                    qlonglong(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count()));
            QTimer::singleShot(0, this, [this] { applyWindowState(); });
        }
    }
    return QObject::eventFilter(watched, event);
}

void NotePanelController::handleCommand(NoteCommand command)
{
    switch (command.kind()) {
    case NoteCommand::CaptureText:
    case NoteCommand::Clipboard:
        onPanelCommand(command);
        break;
    case NoteCommand::Search:
        show();
        if (QWidget *focused = m_panel->focusWidget()) focused->clearFocus();
        m_search->open(SearchModel::Mode::notes);
        break;
    default:
        m_notes.perform(command);
        break;
    }
}

void NotePanelController::openNote(const NoteSearchResult &result)
{
    m_search->setActive(false);
    if (m_notes.select(result.noteId)) reveal(result.match, result.noteId, revealAttempts);
}

void NotePanelController::reveal(TextRange match, const QUuid &noteId, int attempts)
{
    QPointer<NotePanelController> self(this);
    QTimer::singleShot(0, this, [self, match, noteId, attempts] {
        if (!self) return;
        PlainTextView *view = self->textView();
        const Note &current = self->m_notes.stack().current();
        if (current.id != noteId || view->noteId() != noteId ||
            view->text() != PlainTextView::withLineFeeds(current.text)) {
            if (attempts > 0) self->reveal(match, noteId, attempts - 1);
            return;
        }
        view->setFocus(Qt::OtherFocusReason);
        if (match.location < 0 || match.length < 0 || match.end() > current.text.size()) return;
        const TextRange range = editorRange(current.text, match);
        QTextCursor cursor(view->document());
        cursor.setPosition(int(range.location));
        cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
        if (range.length > 0) {
            // A brief highlight over the match, as a find indicator.
            QTextEdit::ExtraSelection flash;
            flash.cursor = cursor;
            QColor color = view->palette().color(QPalette::Highlight);
            color.setAlphaF(0.45f);
            flash.format.setBackground(color);
            view->setExtraSelections({flash});
            self->m_flashTimer.start();
        }
    });
}

void NotePanelController::insertAtCaret(const QString &text)
{
    m_search->setActive(false);
    focusEditor();
    // Notes that another process writes are shown, not edited.
    if (!textView()->isReadOnly()) textView()->insertAtCaret(text);
}

void NotePanelController::closeSearch()
{
    m_search->setActive(false);
    focusEditor();
}

void NotePanelController::focusEditor()
{
    textView()->setFocus(Qt::OtherFocusReason);
}
