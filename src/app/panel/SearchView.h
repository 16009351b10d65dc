#pragma once

#include "core/desktop/ClipboardEntry.h"
#include "core/notes/NoteFoldCache.h"
#include "core/notes/NoteSearchResult.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class AppSettings;
class ClipboardMonitor;
class NoteController;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SearchModel;
class SearchResultDelegate;
class SearchResultsModel;

// The overlay over the note panel that finds a note, or an earlier copy in
// the clipboard history, as the user types. It never closes itself: the host
// closes it after one of its three signals.
//
// The rows are kept per query, mode and revision of the notes and of the
// history, so that redraws and arrow keys do not search again; relative dates
// are written for the rows on screen after each rebuild, since they are
// relative to that moment. The list draws its rows; a copy's two buttons are
// widgets, made for the rows on screen only.
//
// The notes are folded for the search ahead of the first query, a few
// milliseconds at a time while the application is idle after start-up:
// folding a large stack at the first keystroke would take a noticeable pause.
// The widgets, on the other hand, are made when the overlay first shows: the
// panel's first paint does not need them, and many sessions never search.
class SearchView : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype noteLimit = 50;
    // When the folding ahead starts, and how long one pass of it may take.
    static constexpr int warmDelayMilliseconds = 1000;
    static constexpr int warmSliceMilliseconds = 4;

    SearchView(SearchModel &model, NoteController &notes, ClipboardMonitor &clipboard,
               AppSettings &settings, QWidget *parent = nullptr);

    // The moment relative dates are counted from; tests fix it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // The rows of the current query and mode.
    qsizetype count();
    const QList<NoteSearchResult> &noteRows();
    const QList<ClipboardEntry> &clipboardRows();
    // Chooses a row; nothing when the index is out of range.
    void activate(int index);

    void setVisible(bool visible) override;

    // The overlay's widgets are made when it first shows, or when one of
    // them is asked for.
    QLineEdit *field() const
    {
        const_cast<SearchView *>(this)->ensureWidgets();
        return m_field;
    }
    QListView *list() const
    {
        const_cast<SearchView *>(this)->ensureWidgets();
        return m_list;
    }
    // How many searches ran (the cache's misses).
    int searchCount() const { return m_searches; }
    // What the overlay paints over the note: the panel's tint at its opacity
    // (opaque without a compositor). Invalid: the palette's window colour.
    void setBackground(const QColor &color);
    QColor background() const { return m_background; }

    // Folds the notes not folded yet, newest first (the search's order),
    // for about `milliseconds` (at least one note); true once every note
    // has been. Runs by itself after start-up.
    bool warmFolds(int milliseconds);
    const NoteFoldCache &folds() const { return m_folds; }

public Q_SLOTS:
    // Lays out the results again from the (cached) rows.
    void rebuild();

Q_SIGNALS:
    void openNoteRequested(const NoteSearchResult &result);
    // The entry's text, untrimmed.
    void insertRequested(const QString &text);
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Makes the widgets, the first time.
    void ensureWidgets();
    void createWidgets();
    void connectWidgets();
    void connectSignals();
    void ensureRows();
    void moveSelection(int delta);
    void showSelection();
    // Gives the copies on screen their buttons (rows scrolled away keep
    // theirs until the rows change).
    void openButtonsOnScreen();
    void focusField();
    void copyEntry(int row);
    void removeEntry(int row);
    // The glass in the palette's secondary colour.
    void tintGlass();
    // The mode picker's segments in the palette's colours, over the
    // background.
    void stylePicker();

    SearchModel &m_model;
    NoteController &m_notes;
    ClipboardMonitor &m_clipboard;
    AppSettings &m_settings;

    QLineEdit *m_field = nullptr;
    QToolButton *m_closeButton = nullptr;
    QToolButton *m_notesMode = nullptr;
    QToolButton *m_clipboardMode = nullptr;
    QButtonGroup *m_modeGroup = nullptr;
    QStackedWidget *m_results = nullptr;
    QListView *m_list = nullptr;
    SearchResultsModel *m_rows = nullptr;
    SearchResultDelegate *m_delegate = nullptr;
    QLabel *m_placeholderTitle = nullptr;
    QLabel *m_placeholderDetail = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_clearButton = nullptr;
    QLabel *m_glass = nullptr;
    QColor m_background;
    // The list's width as last laid out: a copy's height depends on it.
    int m_laidOutWidth = -1;

    // The cache of rows and what they were computed for.
    struct Key {
        QString query;
        int mode = -1;
        quint64 stackRevision = 0;
        quint64 historyRevision = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };
    std::optional<Key> m_key;
    QList<NoteSearchResult> m_noteRows;
    QList<ClipboardEntry> m_clipboardRows;
    quint64 m_stackRevision = 0;
    quint64 m_historyRevision = 0;
    NoteFoldCache m_folds;
    int m_searches = 0;
    QTimer m_warmTimer;
    qsizetype m_warmNext = -1; // the next note to fold ahead, from the newest
    bool m_warmStarted = false;
};
