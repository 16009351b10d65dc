/*
 * Builds the search overlay, whose widgets are made only when it first shows. It keeps search
 * results cached per query, mode and revision, and feeds them to a SearchResultsModel drawn by a
 * SearchResultDelegate. Signals from the search model, the note controller, the clipboard monitor
 * and the settings all end in rebuild(), which reads the cached rows through count() and then
 * fills the list or shows the placeholder page. Key presses in the field are filtered to move the
 * model's selection, choose a row or ask to close. A timer that fires when the event loop is idle
 * folds the notes ahead of the first search.
 */
#include "app/panel/SearchView.h"

#include "app/panel/SearchModel.h"
#include "app/panel/SearchResultDelegate.h"
#include "app/panel/SearchResultsModel.h"
#include "app/services/AppSettings.h"
#include "app/services/ClipboardMonitor.h"
#include "app/services/NoteController.h"
#include "app/shared/EditorPalette.h"
#include "app/shared/SymbolIcons.h"
#include "core/desktop/KeyLabel.h"
#include "core/notes/NoteSearch.h"

#include <QButtonGroup>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a plain-text label in the placeholder colour, so result text shows as written. When
// caption is set it reads parent->font(), so parent must not be null there.
QLabel *secondaryLabel(const QString &text, QWidget *parent, bool caption)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    if (caption) label->setFont(SearchResultDelegate::captionFont(parent->font()));
    return label;
}

} // namespace

// connectSignals runs before any widget exists. Its handlers either check m_field or go through
// rebuild() and focusField(), which do nothing until ensureWidgets has run.
SearchView::SearchView(SearchModel &model, NoteController &notes, ClipboardMonitor &clipboard,
                       AppSettings &settings, QWidget *parent)
    : QWidget(parent), m_model(model), m_notes(notes), m_clipboard(clipboard), m_settings(settings)
{
    setObjectName(QStringLiteral("searchView"));
    setAutoFillBackground(false);
    connectSignals();
    // With an interval of 0, each timeout runs when the event loop has nothing else to do. Each
    // run folds for warmSliceMilliseconds, and the timer stops once warmFolds reports every note
    // done. The single shot starts it after warmDelayMilliseconds and is tied to m_warmTimer as
    // its context.
    m_warmTimer.setInterval(0);
    connect(&m_warmTimer, &QTimer::timeout, this, [this] {
        if (warmFolds(warmSliceMilliseconds)) m_warmTimer.stop();
    });
    QTimer::singleShot(warmDelayMilliseconds, &m_warmTimer, qOverload<>(&QTimer::start));
}

void SearchView::ensureWidgets()
{
    // m_field stands for all the widgets, since they are made together; one null check guards both
    // creation and every later use.
    if (m_field) return;
    createWidgets();
    connectWidgets();
    // tintGlass and stylePicker style widgets that must already exist, so they run after
    // createWidgets.
    tintGlass();
    stylePicker();
}

void SearchView::createWidgets()
{
    // Top to bottom: a header with the field and the mode picker, a divider, the stacked results,
    // another divider, then the hint row.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(8);
    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(6);
    m_glass = new QLabel(this);
    m_glass->setObjectName(QStringLiteral("searchGlass"));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    QFont big = m_field->font();
    big.setPixelSize(15);
    m_field->setFont(big);
    // The filter sees the field's arrow, Escape and Return keys before the line edit does (see
    // eventFilter).
    m_field->installEventFilter(this);
    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeSearchButton"));
    m_closeButton->setAutoRaise(true);
    // In the secondary style, as the glass.
    SymbolIcons::apply(m_closeButton, QStringLiteral("xmark.circle.fill"),
                       QPalette::PlaceholderText);
    const QString closeHelp =
        QStringLiteral("Fermer (") + KeyLabel::keyName(Qt::Key_Escape) + QStringLiteral(")");
    m_closeButton->setToolTip(closeHelp);
    m_closeButton->setAccessibleName(closeHelp);
    // Buttons take no focus, so keyboard focus stays in the field, where the filter handles the
    // keys.
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    fieldRow->addWidget(m_glass);
    fieldRow->addWidget(m_field, 1);
    fieldRow->addWidget(m_closeButton);
    header->addLayout(fieldRow);

    auto *picker = new QHBoxLayout;
    picker->setSpacing(0);
    m_notesMode = new QToolButton(this);
    m_notesMode->setObjectName(QStringLiteral("notesModeButton"));
    m_notesMode->setText(QStringLiteral("Notes"));
    m_clipboardMode = new QToolButton(this);
    m_clipboardMode->setObjectName(QStringLiteral("clipboardModeButton"));
    m_clipboardMode->setText(QStringLiteral("Presse-papiers"));
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    for (QToolButton *b : {m_notesMode, m_clipboardMode}) {
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        picker->addWidget(b);
    }
    // Button ids are the SearchModel::Mode values, so the id from idClicked converts straight back
    // to a mode.
    m_modeGroup->addButton(m_notesMode, int(SearchModel::Mode::notes));
    m_modeGroup->addButton(m_clipboardMode, int(SearchModel::Mode::clipboard));
    header->addLayout(picker);
    column->addLayout(header);

    auto divider = [this] {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        line->setForegroundRole(QPalette::Mid);
        return line;
    };
    column->addWidget(divider());

    m_results = new QStackedWidget(this);
    m_list = new QListView(m_results);
    m_list->setObjectName(QStringLiteral("resultsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The highlighted row is the model's selection, set by the view alone:
    // a click chooses a row, it does not select it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Editors only come from openPersistentEditor in openButtonsOnScreen, never from user actions.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setSpacing(1);
    // Viewport resizes are watched so copy rows are laid out again and newly shown rows get their
    // buttons.
    m_list->viewport()->installEventFilter(this);
    m_rows = new SearchResultsModel(this);
    m_delegate = new SearchResultDelegate(this);
    m_list->setModel(m_rows);
    m_list->setItemDelegate(m_delegate);
    auto *placeholder = new QWidget(m_results);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    auto *placeholderColumn = new QVBoxLayout(placeholder);
    placeholderColumn->setContentsMargins(16, 16, 16, 16);
    placeholderColumn->setSpacing(6);
    m_placeholderTitle = secondaryLabel(QString(), placeholder, false);
    m_placeholderTitle->setObjectName(QStringLiteral("placeholderTitle"));
    m_placeholderTitle->setAlignment(Qt::AlignCenter);
    m_placeholderDetail = secondaryLabel(QString(), placeholder, true);
    m_placeholderDetail->setObjectName(QStringLiteral("placeholderDetail"));
    m_placeholderDetail->setAlignment(Qt::AlignCenter);
    m_placeholderDetail->setWordWrap(true);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(m_placeholderTitle);
    placeholderColumn->addWidget(m_placeholderDetail);
    placeholderColumn->addStretch(1);
    // Page 0 is the list and page 1 the placeholder; rebuild switches between them by these
    // indexes.
    m_results->addWidget(m_list);
    m_results->addWidget(placeholder);
    column->addWidget(m_results, 1);

    column->addWidget(divider());
    auto *hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(12, 6, 12, 6);
    m_hint = secondaryLabel(QString(), this, true);
    m_hint->setObjectName(QStringLiteral("hintLabel"));
    m_clearButton = new QPushButton(QStringLiteral("Tout effacer"), this);
    m_clearButton->setObjectName(QStringLiteral("clearHistoryButton"));
    m_clearButton->setFlat(true);
    m_clearButton->setFont(SearchResultDelegate::captionFont(font()));
    m_clearButton->setFocusPolicy(Qt::NoFocus);
    auto *keys = secondaryLabel(KeyLabel::keyName(Qt::Key_Up) + KeyLabel::keyName(Qt::Key_Down) +
                                    QStringLiteral(" : choisir  ") +
                                    KeyLabel::keyName(Qt::Key_Escape) + QStringLiteral(" : fermer"),
                                this, true);
    keys->setObjectName(QStringLiteral("keysLabel"));
    hintRow->addWidget(m_hint);
    hintRow->addStretch(1);
    hintRow->addWidget(m_clearButton);
    hintRow->addWidget(keys);
    column->addLayout(hintRow);
}

void SearchView::connectWidgets()
{
    // textEdited fires only for user edits, not for setText, so writing the model's query back
    // into the field does not call setQuery again.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_model.setQuery(text); });
    connect(m_closeButton, &QToolButton::clicked, this, &SearchView::closeRequested);
    connect(m_modeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { m_model.setMode(SearchModel::Mode(id)); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { m_clipboard.clear(); });
    // A click chooses the row right away, since the list has no selection of its own.
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex &index) { activate(index.row()); });
    connect(m_delegate, &SearchResultDelegate::copyClicked, this, &SearchView::copyEntry);
    connect(m_delegate, &SearchResultDelegate::removeClicked, this, &SearchView::removeEntry);
    // Scrolling brings new rows on screen, and they need their buttons.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &SearchView::openButtonsOnScreen);
}

void SearchView::connectSignals()
{
    // A new query moves the highlight back to the first row. The field is only written when its
    // text differs, so an echo of the user's own typing does not rewrite it.
    connect(&m_model, &SearchModel::queryChanged, this, [this](const QString &query) {
        if (m_field && m_field->text() != query) m_field->setText(query);
        m_model.setSelection(0);
        rebuild();
    });
    connect(&m_model, &SearchModel::modeChanged, this, [this] {
        m_model.setSelection(0);
        rebuild();
        focusField();
    });
    connect(&m_model, &SearchModel::selectionChanged, this, &SearchView::showSelection);
    connect(&m_model, &SearchModel::focusRequestChanged, this, &SearchView::focusField);
    // Typing changes the notes searched as much as a new stack does.
    auto notesChanged = [this] {
        // A new revision makes the next Key differ, so the next ensureRows searches again instead
        // of reusing the rows it has.
        ++m_stackRevision;
        rebuild();
    };
    connect(&m_notes, &NoteController::stackChanged, this, notesChanged);
    connect(&m_notes, &NoteController::currentTextChanged, this, notesChanged);
    connect(&m_clipboard, &ClipboardMonitor::historyChanged, this, [this] {
        ++m_historyRevision;
        rebuild();
    });
    connect(&m_settings, &AppSettings::defaultsChanged, this, [this](const QString &key) {
        // Only the history setting changes what the overlay shows; other settings keys are
        // ignored.
        if (key == QLatin1String("clipboardHistory")) rebuild();
    });
}

void SearchView::ensureRows()
{
    // The Key holds everything the rows depend on, and an equal key reuses the cached rows.
    // Example: Down calls count() again, but with the same query, mode and revisions no search
    // runs.
    const Key key{m_model.query(), int(m_model.mode()), m_stackRevision, m_historyRevision};
    if (m_key == key) return;
    m_key = key;
    // m_searches counts cache misses, read through searchCount().
    ++m_searches;
    if (m_model.mode() == SearchModel::Mode::clipboard) {
        m_clipboardRows = m_clipboard.history().search(m_model.query());
        m_noteRows.clear();
    } else {
        // Passing m_folds lets the search reuse the notes that warmFolds folded ahead.
        m_noteRows =
            NoteSearch::search(m_model.query(), m_notes.stack().notes(), noteLimit, m_folds);
        m_clipboardRows.clear();
    }
}

bool SearchView::warmFolds(int milliseconds)
{
    const QList<Note> &notes = m_notes.stack().notes();
    // The first call starts at the last note and walks toward index 0.
    if (!m_warmStarted) {
        m_warmStarted = true;
        m_warmNext = notes.size() - 1;
    }
    // Notes added meanwhile are folded by the search itself, which folds
    // what is missing.
    m_warmNext = std::min(m_warmNext, notes.size() - 1);
    QElapsedTimer clock;
    clock.start();
    // The do-while folds at least one note, even when milliseconds is 0. Blank notes are skipped
    // and not folded.
    do {
        if (m_warmNext < 0) return true;
        const Note &note = notes.at(m_warmNext--);
        if (!note.isBlank()) m_folds.fold(note);
    } while (clock.elapsed() < milliseconds);
    // True once the cursor has passed index 0. An empty stack gives -1 at once, so the first call
    // returns true.
    return m_warmNext < 0;
}

qsizetype SearchView::count()
{
    // Each accessor runs ensureRows first, so callers always see the rows for the current key.
    ensureRows();
    return m_model.mode() == SearchModel::Mode::clipboard ? m_clipboardRows.size()
                                                          : m_noteRows.size();
}

const QList<NoteSearchResult> &SearchView::noteRows()
{
    ensureRows();
    return m_noteRows;
}

const QList<ClipboardEntry> &SearchView::clipboardRows()
{
    ensureRows();
    return m_clipboardRows;
}

void SearchView::activate(int index)
{
    // count() refreshes the cache, so the row read below is the one for the current query and
    // mode.
    if (index < 0 || index >= count()) return;
    if (m_model.mode() == SearchModel::Mode::clipboard) {
        // The text is copied into a local, so the value sent with the signal stays valid even if a
        // handler changes m_clipboardRows.
        const QString text = m_clipboardRows.at(index).text;
        Q_EMIT insertRequested(text);
    } else {
        const NoteSearchResult result = m_noteRows.at(index);
        Q_EMIT openNoteRequested(result);
    }
}

void SearchView::rebuild()
{
    // A hidden overlay is laid out when it shows: opening it changes the
    // query, the selection, the mode and the state one after another.
    if (isHidden() || !m_field) return;
    const bool clipboardMode = m_model.mode() == SearchModel::Mode::clipboard;
    // The picker, the placeholder text and the hint follow the mode on every rebuild.
    m_notesMode->setChecked(!clipboardMode);
    m_clipboardMode->setChecked(clipboardMode);
    m_field->setPlaceholderText(clipboardMode ? QStringLiteral("Rechercher dans les copies")
                                              : QStringLiteral("Rechercher dans les notes"));
    if (m_field->text() != m_model.query()) m_field->setText(m_model.query());
    m_hint->setText(
        KeyLabel::keyName(Qt::Key_Return) +
        (clipboardMode ? QStringLiteral(" : insérer dans la note") : QStringLiteral(" : ouvrir")));
    // "Tout effacer" shows only in clipboard mode, with history on and at least one entry.
    m_clearButton->setVisible(clipboardMode && m_settings.clipboardHistory() &&
                              !m_clipboard.history().entries().isEmpty());

    // With history off, the placeholder explains why, and count() is never reached, so no search
    // runs.
    if (clipboardMode && !m_settings.clipboardHistory()) {
        m_rows->clear();
        m_placeholderTitle->setText(QStringLiteral("Historique désactivé"));
        m_placeholderDetail->setText(
            QStringLiteral("Activez-le dans les Réglages (Presse-papiers). Les copies restent "
                           "en mémoire et ne sont jamais enregistrées."));
        m_placeholderDetail->show();
        m_results->setCurrentIndex(1);
        return;
    }
    const qsizetype rows = count();
    // No rows: the title depends first on whether a query was typed, then on the mode, and the
    // detail line is hidden.
    if (rows == 0) {
        m_rows->clear();
        m_placeholderTitle->setText(!m_model.query().isEmpty() ? QStringLiteral("Aucun résultat")
                                    : clipboardMode ? QStringLiteral("Aucune copie pour l’instant")
                                                    : QStringLiteral("Aucune note"));
        m_placeholderDetail->clear();
        m_placeholderDetail->hide();
        m_results->setCurrentIndex(1);
        return;
    }
    // One moment for all rows, so the relative dates of one rebuild agree; the model writes them
    // against it as rows are drawn.
    const QDateTime now = clock();
    m_results->setCurrentIndex(0);
    // Note rows are all one height: the list then measures one row, not 50.
    if (m_list->uniformItemSizes() == clipboardMode) m_list->setUniformItemSizes(!clipboardMode);
    if (clipboardMode)
        m_rows->showEntries(m_clipboardRows, now);
    else
        m_rows->showNotes(m_noteRows, now);
    // Records the width the copy rows were laid out for; eventFilter compares the new width
    // against it on resize.
    m_laidOutWidth = m_list->viewport()->width();
    // Selection comes first: scrollTo may move the list, and the buttons then go to the rows that
    // end up on screen.
    showSelection();
    openButtonsOnScreen();
}

void SearchView::openButtonsOnScreen()
{
    // Note rows have no buttons.
    if (m_model.mode() != SearchModel::Mode::clipboard) return;
    const int rows = m_rows->rowCount();
    const QRect screen = m_list->viewport()->rect();
    auto rect = [this](int row) { return m_list->visualRect(m_rows->index(row)); };
    // Rows lie from top to bottom: the first one on screen is the first
    // that ends below its top.
    int first = 0;
    // A binary search over row bottoms, which grow from row to row. It ends with first at the
    // lowest row whose bottom reaches the viewport top, or at rows when none does. Example: 8 rows
    // 40 px apart, scrolled by 100 px, give bottoms of -61 for row 0, -21 for row 1 and 19 for row
    // 2, so first is 2.
    for (int count = rows; count > 0;) {
        const int half = count / 2;
        if (rect(first + half).bottom() < screen.top()) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // Walks down until a row starts below the viewport. Opening only where no editor is open keeps
    // each row's buttons as they are.
    for (int row = first; row < rows && rect(row).top() <= screen.bottom(); ++row) {
        const QModelIndex index = m_rows->index(row);
        if (!m_list->isPersistentEditorOpen(index)) m_list->openPersistentEditor(index);
    }
}

void SearchView::copyEntry(int row)
{
    // The row comes from a button's signal; rows outside the cached list are ignored.
    if (row < 0 || row >= m_clipboardRows.size()) return;
    QGuiApplication::clipboard()->setText(m_clipboardRows.at(row).text);
    // The monitor is polled right after the new text is set.
    m_clipboard.poll();
}

void SearchView::removeEntry(int row)
{
    if (row < 0 || row >= m_clipboardRows.size()) return;
    // Removes by the entry's id, not by its row position.
    m_clipboard.remove(m_clipboardRows.at(row).id);
}

void SearchView::showSelection()
{
    // Can run through selectionChanged before the widgets exist.
    if (!m_list) return;
    const QModelIndex index = m_rows->index(m_model.selection());
    // A selection out of range, for example with no rows, gives an invalid index and clears the
    // highlight.
    if (!index.isValid()) {
        m_list->selectionModel()->clearSelection();
        return;
    }
    // The list's selection is set only here and shows the model's choice, since the list itself
    // selects nothing.
    m_list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void SearchView::moveSelection(int delta)
{
    const qsizetype rows = count();
    if (rows == 0) return;
    // Clamped to 0..rows-1. Example: with 5 rows and selection 4, Down gives min(4, 5) = 4; Up on
    // row 0 gives max(0, -1) = 0.
    m_model.setSelection(
        int(std::min<qsizetype>(rows - 1, std::max(0, m_model.selection() + delta))));
}

void SearchView::focusField()
{
    if (!isHidden() && m_field) m_field->setFocus(Qt::OtherFocusReason);
}

bool SearchView::eventFilter(QObject *watched, QEvent *event)
{
    // Only resizes of the list's viewport are handled here; every other viewport event passes on.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::Resize) {
        // A hidden overlay is laid out when it shows.
        if (isHidden()) return QWidget::eventFilter(watched, event);
        // A copy's rows are as tall as its wrapped text: a new width (the
        // scroll bar came or went, the panel was resized) lays them out
        // again, which the list does not do by itself.
        if (m_model.mode() == SearchModel::Mode::clipboard && m_rows->rowCount() > 0 &&
            m_list->viewport()->width() != m_laidOutWidth) {
            // Stored before doItemsLayout, so a later resize to this same width lays nothing out
            // again.
            m_laidOutWidth = m_list->viewport()->width();
            m_list->doItemsLayout();
        }
        // Buttons are checked on every shown resize, since a taller viewport shows more rows.
        openButtonsOnScreen();
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_field &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Bare keys only, or with the keypad modifier so keypad Enter and arrows count too. A key
        // with any other modifier goes on to the field.
        const bool ours = key->key() == Qt::Key_Down || key->key() == Qt::Key_Up ||
                          key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return ||
                          key->key() == Qt::Key_Enter;
        if (!ours || (key->modifiers() & ~Qt::KeypadModifier))
            return QWidget::eventFilter(watched, event);
        // Window shortcuts must not take these keys from the field.
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting the ShortcutOverride makes Qt deliver the key to the field as a KeyPress,
            // which the switch below then handles.
            event->accept();
            return true;
        }
        switch (key->key()) {
        case Qt::Key_Down:
            moveSelection(1);
            break;
        case Qt::Key_Up:
            moveSelection(-1);
            break;
        case Qt::Key_Escape:
            Q_EMIT closeRequested();
            break;
        default:
            // Return and Enter both choose the highlighted row.
            activate(m_model.selection());
            break;
        }
        // Handled keys are used up here, so the line edit never sees them.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SearchView::setVisible(bool visible)
{
    // Before the view is visible: children made after it would stay hidden.
    if (visible) ensureWidgets();
    QWidget::setVisible(visible);
}

void SearchView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once shown, rebuild no longer returns early. Focus is set on a later pass of the event loop,
    // not inside this event.
    rebuild();
    QTimer::singleShot(0, this, &SearchView::focusField);
}

void SearchView::setBackground(const QColor &color)
{
    // An equal colour does nothing, not even a repaint.
    if (color == m_background) return;
    const QColor before = m_background;
    m_background = color;
    // The picker reads the background as opaque: a change of the panel's
    // opacity, which is one of alpha only, leaves it as it is.
    if (m_field && (color.isValid() != before.isValid() || color.rgb() != before.rgb()))
        stylePicker();
    update();
}

void SearchView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change tints the glass and the picker again; before the widgets exist there is
    // nothing to restyle.
    if (event->type() == QEvent::PaletteChange && m_field) {
        tintGlass();
        stylePicker();
    }
}

void SearchView::tintGlass()
{
    m_glass->setPixmap(SymbolIcons::icon(QStringLiteral("magnifyingglass"),
                                         palette().color(QPalette::PlaceholderText))
                           .pixmap(16, 16));
}

void SearchView::stylePicker()
{
    const QPalette p = palette();
    const QColor text = p.color(QPalette::WindowText);
    // A segmented picker: the chosen segment filled with the accent, the
    // other one clear, both framed; each text readable on its own fill.
    const QColor under = m_background.isValid() ? m_background : p.color(QPalette::Window);
    QColor frame = text;
    // The frame and the chosen fill are see-through forms of the text and highlight colours.
    frame.setAlphaF(0.35f);
    QColor chosen = p.color(QPalette::Highlight);
    chosen.setAlphaF(0.45f);
    // The text readable on the chosen fill as it shows over the background
    // (`readable` at a ratio of 1 only lays one colour on the other).
    const QColor chosenText =
        EditorPalette::readable(text, EditorPalette::readable(chosen, under, 1.0), 4.5);
    auto rgba = [](const QColor &c) {
        // Each channel, alpha included, is written as an integer from 0 to 255.
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(c.red())
            .arg(c.green())
            .arg(c.blue())
            .arg(c.alpha());
    };
    const QString common = QStringLiteral("QToolButton { border: 1px solid %1; padding: 3px 10px; "
                                          "background: transparent; color: %2; }"
                                          "QToolButton:checked { background: %3; color: %4; "
                                          "font-weight: 600; }")
                               .arg(rgba(frame), rgba(text), rgba(chosen), rgba(chosenText));
    // Shared rules plus each segment's corners: the left segment rounds its left corners, and the
    // right one drops its left border, so the two share a single 1 px line, and rounds its right
    // corners.
    m_notesMode->setStyleSheet(common + QStringLiteral("QToolButton { border-top-left-radius: 6px; "
                                                       "border-bottom-left-radius: 6px; }"));
    m_clipboardMode->setStyleSheet(common + QStringLiteral("QToolButton { border-left: none; "
                                                           "border-top-right-radius: 6px; "
                                                           "border-bottom-right-radius: 6px; }"));
}

void SearchView::paintEvent(QPaintEvent *)
{
    // Over the note, the panel's tint at its opacity replaces what is below:
    // the note does not show through, the desktop does as it does around it.
    QPainter painter(this);
    // The Source mode writes the colour, alpha included, instead of blending it with what lies
    // beneath.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(),
                     m_background.isValid() ? m_background : palette().color(QPalette::Window));
}
