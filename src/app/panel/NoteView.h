#pragma once

#include "app/services/NoteCommand.h"
#include "core/eval/KeywordSummary.h"
#include "core/notes/NoteSearchResult.h"

#include <QWidget>

#include <optional>

class AppSettings;
class ClipboardMonitor;
class NoteController;
class NoteEditor;
class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class SearchModel;
class SearchView;

// The panel's content: the persistence error line (only while there is a
// message), the editor on the current note, and the footer with the
// navigation buttons, the counter, the keyword summary and the tools. The
// search overlay covers all of it while the search model is active. It keeps
// no state of its own: every refresh reads the notes, the settings and the
// search model again.
class NoteView : public QWidget {
    Q_OBJECT

public:
    NoteView(NoteController &notes, AppSettings &settings, SearchModel &search,
             ClipboardMonitor &clipboard, QWidget *parent = nullptr);

    NoteEditor *editor() const { return m_editor; }
    SearchView *searchView() const { return m_searchView; }

    // The footer's text for a keyword summary, numbers in `locale` (an ICU
    // id) with grouping.
    static QString summaryText(const KeywordSummary::Totals &summary, const QString &locale);
    // The tooltip of the newer button.
    static QString newerHelp(bool atNewest);

public Q_SLOTS:
    // Reads everything again and gives the editor the current note; runs
    // after a new stack, message or setting. An edit of the note, which the
    // editor made, refreshes the footer alone.
    void refresh();

Q_SIGNALS:
    // Escape in the editor.
    void escapePressed();
    // Commands from the editor's keys and from the search and capture buttons.
    void commandRequested(NoteCommand command);
    // The overlay's choices and its wish to close.
    void openNoteRequested(const NoteSearchResult &result);
    void insertRequested(const QString &text);
    void closeSearchRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createWidgets();
    void createActions();
    void connectSignals();
    // A footer button on `action`, showing `symbol` in the text colour.
    QToolButton *iconButton(QAction *action, const QString &objectName, const QString &symbol);
    // The counter, the buttons' states and the summary of a note without one.
    void refreshFooter();
    // The footer's summary from the editor's last pass.
    void refreshSummary();
    void refreshOverlay();
    void copySummaryResult();
    // The summary in the accent (the footer's icons follow the palette by
    // themselves).
    void applyPalette();

    NoteController &m_notes;
    AppSettings &m_settings;
    SearchModel &m_search;
    ClipboardMonitor &m_clipboard;

    QLabel *m_errorLabel = nullptr;
    NoteEditor *m_editor = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QPushButton *m_summaryButton = nullptr;
    QToolButton *m_olderButton = nullptr;
    QToolButton *m_newerButton = nullptr;
    QToolButton *m_restoreButton = nullptr;
    QToolButton *m_searchButton = nullptr;
    QToolButton *m_captureButton = nullptr;
    QToolButton *m_pinButton = nullptr;
    QToolButton *m_deleteButton = nullptr;
    SearchView *m_searchView = nullptr;

    QAction *m_olderAction = nullptr;
    QAction *m_newerAction = nullptr;
    QAction *m_restoreAction = nullptr;
    QAction *m_searchAction = nullptr;
    QAction *m_captureAction = nullptr;
    QAction *m_pinAction = nullptr;
    QAction *m_deleteAction = nullptr;

    std::optional<double> m_summaryResult;
};
