#pragma once

#include "app/services/NoteCommand.h"
#include "core/notes/NoteSearchResult.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class ClipboardMonitor;
class NoteController;
class NotePanel;
class NoteView;
class PanelTintView;
class PlainTextView;
class SearchModel;
class ThemeStore;
class WindowSystem;

// Builds the note panel and its layers (the tint, the note view), applies the
// theme, opacity and blur, shows and hides the panel, and turns the note
// view's signals into actions. Created once at start-up and kept for the
// life of the process. Main thread only.
class NotePanelController : public QObject {
    Q_OBJECT

public:
    // The name of the saved frame in the settings store.
    static constexpr QLatin1StringView frameKey{"OndrelNotePanel"};
    // How long a move or resize waits before the frame is saved.
    static constexpr int frameSaveDelayMs = 400;
    // How long an opened search match stays highlighted.
    static constexpr int matchFlashMs = 600;
    // How many later passes of the event loop an opened match waits for the
    // editor to show its note.
    static constexpr int revealAttempts = 10;

    // The clipboard monitor goes to the overlay and is not kept.
    NotePanelController(NoteController &notes, AppSettings &settings, ClipboardMonitor &clipboard,
                        ThemeStore &themes, WindowSystem &windows, QObject *parent = nullptr);
    ~NotePanelController() override;

    NotePanel *panel() const { return m_panel.get(); }
    NoteView *noteView() const { return m_noteView; }
    PanelTintView *tintView() const { return m_tintView; }
    SearchModel *search() const { return m_search; }
    PlainTextView *textView() const;

    // Brings the panel up over the other windows and activates it; the editor
    // gets the focus unless the overlay is open. `timestamp` is the
    // triggering event's server time (0: none known).
    void show(quint32 timestamp = 0);
    // Hides the panel, saving its frame, and starts saving the notes at once
    // (without waiting for the disk).
    void hide();
    // Hidden: shown. Shown and active: hidden and saved. Shown but not
    // active: made active. `wasActive` overrides hasKeyboardFocus().
    void toggle(std::optional<bool> wasActive = std::nullopt, quint32 timestamp = 0);
    // Whether the panel is shown and holds the keyboard focus. The display
    // server answers when it can: Qt applies a focus change only after the
    // batch of events that brought it, so a key press read in the same
    // batch (the program was busy meanwhile) would find Qt's state stale.
    bool hasKeyboardFocus() const;

    // Closes the search overlay, gives the editor the focus and inserts
    // `text` at its caret as an edit of the note (a chosen copy, a capture).
    void insertAtCaret(const QString &text);

    // Clipboard and text capture go to the application; it sets this.
    std::function<void(NoteCommand)> onPanelCommand = [](NoteCommand) {};

    // Applies the theme, opacity and blur now (changes are applied on the
    // next pass of the event loop).
    void applyTheme();

private:
    void createWidgets(ClipboardMonitor &clipboard);
    void connectSignals();
    void restoreFrame();
    void saveFrame();
    void applyWindowState();
    void setPinnedOnTop(bool on);
    void handleCommand(NoteCommand command);
    void openNote(const NoteSearchResult &result);
    void reveal(TextRange match, const QUuid &noteId, int attempts);
    void closeSearch();
    void focusEditor();
    bool eventFilter(QObject *watched, QEvent *event) override;

    NoteController &m_notes;
    AppSettings &m_settings;
    ThemeStore &m_themes;
    WindowSystem &m_windows;
    SearchModel *m_search = nullptr;
    std::unique_ptr<NotePanel> m_panel;
    PanelTintView *m_tintView = nullptr;
    NoteView *m_noteView = nullptr;
    QTimer m_frameTimer;
    QTimer m_themeTimer;
    QTimer m_flashTimer;
    bool m_frameRestored = false;
    // The taskbar setting as last announced.
    bool m_showInDock = true;
    bool m_mapPending = false;
};
