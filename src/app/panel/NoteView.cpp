/*
 * Builds the panel's content: an error caption, the note editor, and a footer with the note
 * counter, the keyword summary and the action buttons, plus a search overlay that floats over all
 * of them. The constructor creates the widgets before the actions, because the actions' buttons go
 * into the footer's layout and palette code touches the summary button. It then connects the
 * signals and fills everything once. Footer buttons either change the note stack through
 * NoteController or emit commandRequested. The editor's and search view's signals are passed on
 * unchanged. Changes to the notes, the persistence error and the settings all lead back to
 * refresh. The summary is filled only when the editor's results column reports a pass.
 */
#include "app/panel/NoteView.h"

#include "app/editor/NoteEditor.h"
#include "app/editor/ResultsColumn.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"
#include "app/services/AppSettings.h"
#include "app/services/NoteController.h"
#include "app/shared/EditorPalette.h"
#include "app/shared/SymbolIcons.h"
#include "core/desktop/KeyLabel.h"
#include "core/eval/KeywordFormatter.h"
#include "core/eval/NoteKeyword.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "Ctrl+Alt+←": a command's keys as every label writes them.
QString keyLabel(NoteCommand::Kind command)
{
    // A NoteCommand of the given kind is built only to read its shortcut, so each tooltip shows
    // the same keys that the command answers to.
    return KeyLabel::text(NoteCommand(command).shortcut());
}

QString withKey(const QString &help, const QString &label)
{
    // For example, "Note précédente" with label L gives "Note précédente (L)".
    return help + QStringLiteral(" (") + label + QStringLiteral(")");
}

const QString &olderHelp()
{
    // This is built once, on the first call, because this help never changes. The newer help is
    // rebuilt each time, since it depends on the stack position.
    static const QString text =
        withKey(QStringLiteral("Note précédente"), keyLabel(NoteCommand::Older));
    return text;
}

QFont captionFont(const QWidget *widget)
{
    QFont font = widget->font();
    // Gives captions 85% of the widget's size; for example, 10 pt becomes 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

} // namespace

NoteView::NoteView(NoteController &notes, AppSettings &settings, SearchModel &search,
                   ClipboardMonitor &clipboard, QWidget *parent)
    : QWidget(parent), m_notes(notes), m_settings(settings), m_search(search),
      m_clipboard(clipboard)
{
    setObjectName(QStringLiteral("noteView"));
    setMinimumSize(260, 200);
    // Order matters here: createActions adds buttons to the footer row made in createWidgets, and
    // connectSignals needs both the actions and the child widgets to exist.
    createWidgets();
    createActions();
    connectSignals();
    refresh();
}

// Builds the footer text for one keyword. With 3 of 5 list items checked, it gives "3 / 5
// cochées". With 1 checked, it gives "1 / 5 cochée", because the plural s is added only from 2.
// Sum without a result shows 0, and an average without one shows an em dash.
QString NoteView::summaryText(const KeywordSummary::Totals &summary, const QString &locale)
{
    const std::optional<double> &result = summary.result;
    switch (summary.keyword) {
    case NoteKeyword::list:
        return QString::number(summary.checkedCount) + QStringLiteral(" / ") +
               QString::number(summary.itemCount) + QStringLiteral(" cochée") +
               (summary.checkedCount >= 2 ? QStringLiteral("s") : QString());
    case NoteKeyword::sum:
        return QStringLiteral("Somme  ") +
               (result ? KeywordFormatter::format(*result, locale, true) : QStringLiteral("0"));
    case NoteKeyword::avg:
        return QStringLiteral("Moyenne  ") +
               (result ? KeywordFormatter::format(*result, locale, true) : QString(QChar(0x2014)));
    case NoteKeyword::count:
        return QString::number(summary.itemCount) + QStringLiteral(" élément") +
               (summary.itemCount >= 2 ? QStringLiteral("s") : QString());
    }
    // Reached only for a keyword value that the switch does not name.
    return QString();
}

QString NoteView::newerHelp(bool atNewest)
{
    // At the newest note the label reads "Nouvelle note"; anywhere else it reads "Note suivante".
    // Both carry the Newer command's keys.
    return withKey(atNewest ? QStringLiteral("Nouvelle note") : QStringLiteral("Note suivante"),
                   keyLabel(NoteCommand::Newer));
}

void NoteView::createWidgets()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("persistenceErrorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setContentsMargins(12, 4, 12, 4);
    m_errorLabel->setFont(captionFont(this));
    // Plain text, so that an error message is never read as markup.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // In a red readable on the panel's background.
    EditorPalette::followErrorColor(m_errorLabel);
    // Stays hidden until refresh finds a non-empty persistence error.
    m_errorLabel->hide();
    column->addWidget(m_errorLabel);

    m_editor = new NoteEditor(PlainTextView::Mode::note, this);
    // Stretch 1 gives the editor all the spare height; the error label and the footer keep their
    // natural heights.
    column->addWidget(m_editor, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    auto *row = new QHBoxLayout(m_footer);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    column->addWidget(m_footer);

    m_counter = new QLabel(m_footer);
    m_counter->setObjectName(QStringLiteral("counterLabel"));
    m_counter->setFont(captionFont(this));
    // Drawn in the palette's placeholder colour, which the panel's palette sets to the secondary
    // text colour.
    m_counter->setForegroundRole(QPalette::PlaceholderText);

    m_summaryLabel = new QLabel(m_footer);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setFont(captionFont(this));
    m_summaryLabel->setForegroundRole(QPalette::PlaceholderText);
    m_summaryLabel->setTextFormat(Qt::PlainText);
    // Both wait for the editor's first pass over a keyword note.
    m_summaryLabel->hide();

    // Takes the label's place when the totals carry a numeric result; clicking it copies that
    // result.
    m_summaryButton = new QPushButton(m_footer);
    m_summaryButton->setObjectName(QStringLiteral("summaryButton"));
    m_summaryButton->setFlat(true);
    QFont semibold = captionFont(this);
    semibold.setWeight(QFont::DemiBold);
    m_summaryButton->setFont(semibold);
    m_summaryButton->setToolTip(QStringLiteral("Copier le résultat"));
    m_summaryButton->setAccessibleName(QStringLiteral("Copier le résultat"));
    m_summaryButton->setCursor(Qt::PointingHandCursor);
    m_summaryButton->hide();

    // A child of this view but left out of the column layout, so it can cover the whole view.
    // refreshOverlay and resizeEvent size it.
    m_searchView = new SearchView(m_search, m_notes, m_clipboard, m_settings, this);
    m_searchView->hide();
}

// The button is parented to the footer but not added to its row; the caller places it. The default
// action supplies the click, the enabled state and the tooltip. With NoFocus, a click leaves the
// keyboard focus in the editor.
QToolButton *NoteView::iconButton(QAction *action, const QString &objectName, const QString &symbol)
{
    auto *button = new QToolButton(m_footer);
    button->setObjectName(objectName);
    button->setDefaultAction(action);
    SymbolIcons::apply(button, symbol);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(22, 22);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void NoteView::createActions()
{
    auto make = [this](const QString &name, const QString &help) {
        auto *action = new QAction(help, this);
        action->setObjectName(name);
        // The tooltip is reused later by refreshFooter as the button's accessible name.
        action->setToolTip(help);
        return action;
    };
    m_olderAction = make(QStringLiteral("actionOlderNote"), olderHelp());
    m_newerAction = make(QStringLiteral("actionNewerNote"), newerHelp(false));
    m_restoreAction = make(
        QStringLiteral("actionRestoreNote"),
        withKey(QStringLiteral("Restaurer la note supprimée"), keyLabel(NoteCommand::Restore)));
    m_searchAction =
        make(QStringLiteral("actionSearchNotes"),
             withKey(QStringLiteral("Rechercher dans les notes"), keyLabel(NoteCommand::Search)));
    m_captureAction = make(
        QStringLiteral("actionCaptureText"),
        withKey(QStringLiteral("Capturer du texte à l’écran"), keyLabel(NoteCommand::CaptureText)));
    // No command key goes with this action, so its help has no key label.
    m_pinAction = make(QStringLiteral("actionPinOnTop"), QStringLiteral("Garder au premier plan"));
    m_deleteAction =
        make(QStringLiteral("actionDeleteNote"),
             withKey(QStringLiteral("Supprimer la note"), keyLabel(NoteCommand::Delete)));

    // This is the QHBoxLayout that createWidgets made for the footer.
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    m_olderButton =
        iconButton(m_olderAction, QStringLiteral("olderButton"), QStringLiteral("chevron.left"));
    m_newerButton =
        iconButton(m_newerAction, QStringLiteral("newerButton"), QStringLiteral("chevron.right"));
    m_restoreButton = iconButton(m_restoreAction, QStringLiteral("restoreButton"),
                                 QStringLiteral("arrow.uturn.backward"));
    m_searchButton = iconButton(m_searchAction, QStringLiteral("searchButton"),
                                QStringLiteral("magnifyingglass"));
    m_captureButton = iconButton(m_captureAction, QStringLiteral("captureButton"),
                                 QStringLiteral("text.viewfinder"));
    m_pinButton = iconButton(m_pinAction, QStringLiteral("pinButton"), QStringLiteral("pin"));
    m_deleteButton =
        iconButton(m_deleteAction, QStringLiteral("deleteButton"), QStringLiteral("trash"));
    row->addWidget(m_olderButton);
    row->addWidget(m_counter);
    row->addWidget(m_newerButton);
    // The stretch keeps the older button, counter and newer button on the left, and pushes the
    // summary and the other buttons to the right.
    row->addStretch(1);
    row->addWidget(m_summaryLabel);
    row->addWidget(m_summaryButton);
    row->addWidget(m_restoreButton);
    row->addWidget(m_searchButton);
    row->addWidget(m_captureButton);
    row->addWidget(m_pinButton);
    row->addWidget(m_deleteButton);
    // Run once here, because the summary button now exists; later palette changes reach it through
    // changeEvent.
    applyPalette();
}

void NoteView::applyPalette()
{
    // The summary that copies its result is drawn in the tint colour.
    QPalette summary = m_summaryButton->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive})
        summary.setColor(group, QPalette::ButtonText, palette().color(group, QPalette::Highlight));
    m_summaryButton->setPalette(summary);
}

void NoteView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The null check skips palette changes that arrive before createWidgets has made the button.
    if (event->type() == QEvent::PaletteChange && m_summaryButton) applyPalette();
}

void NoteView::connectSignals()
{
    connect(m_olderAction, &QAction::triggered, this, [this] {
        // Each stack change goes through modifyStack with a callback that receives the stack and
        // the current time; only goNewer uses the time.
        m_notes.modifyStack([](NoteStack &stack, const QDateTime &) { stack.goOlder(); });
    });
    connect(m_newerAction, &QAction::triggered, this, [this] {
        m_notes.modifyStack([](NoteStack &stack, const QDateTime &now) { stack.goNewer(now); });
    });
    connect(m_restoreAction, &QAction::triggered, this, [this] {
        m_notes.modifyStack(
            [](NoteStack &stack, const QDateTime &) { stack.restoreLastDeleted(); });
    });
    connect(m_deleteAction, &QAction::triggered, this, [this] {
        m_notes.modifyStack([](NoteStack &stack, const QDateTime &) { stack.deleteCurrent(); });
    });
    connect(m_searchAction, &QAction::triggered, this,
            [this] { Q_EMIT commandRequested(NoteCommand::Search); });
    connect(m_captureAction, &QAction::triggered, this,
            [this] { Q_EMIT commandRequested(NoteCommand::CaptureText); });
    connect(m_pinAction, &QAction::triggered, this,
            [this] { m_settings.setPinOnTop(!m_settings.pinOnTop()); });
    connect(m_summaryButton, &QPushButton::clicked, this, &NoteView::copySummaryResult);

    connect(m_editor, &NoteEditor::textEdited, this, [this](const QUuid &id, const QString &text) {
        // An edit that belongs to a note no longer on show is not applied to
        // the current one.
        if (id == m_notes.stack().current().id) m_notes.updateText(text);
    });
    connect(m_editor, &NoteEditor::commandRequested, this, &NoteView::commandRequested);
    connect(m_editor, &NoteEditor::escapePressed, this, &NoteView::escapePressed);
    connect(m_searchView, &SearchView::openNoteRequested, this, &NoteView::openNoteRequested);
    connect(m_searchView, &SearchView::insertRequested, this, &NoteView::insertRequested);
    connect(m_searchView, &SearchView::closeRequested, this, &NoteView::closeSearchRequested);

    connect(&m_notes, &NoteController::stackChanged, this, &NoteView::refresh);
    connect(&m_notes, &NoteController::currentTextChanged, this, [this](const QString &text) {
        // The editor's own edit comes back as the very string it reported:
        // it shows it already, and only the footer depends on the text. A
        // text from anywhere else goes to the editor.
        const QString &shown = m_editor->textView()->text();
        // The data pointer and the size are compared instead of the characters. Only the very
        // string the editor reported, which shares its buffer, counts as the editor's own edit. An
        // equal text held in another buffer still goes through refresh.
        if (text.constData() == shown.constData() && text.size() == shown.size())
            refreshFooter();
        else
            refresh();
    });
    connect(&m_notes, &NoteController::persistenceErrorChanged, this, &NoteView::refresh);
    // Settings announce a change before their getters hold it; this one
    // comes after.
    connect(&m_settings, &AppSettings::defaultsChanged, this, &NoteView::refresh);
    // Showing or hiding the search follows the model's active flag, so this view does not open or
    // close the overlay on its own.
    connect(&m_search, &SearchModel::isActiveChanged, this, &NoteView::refreshOverlay);
    // The summary is updated only after the results column has evaluated the note.
    connect(m_editor->resultsColumn(), &ResultsColumn::refreshed, this, &NoteView::refreshSummary);
}

void NoteView::refresh()
{
    const Note &note = m_notes.stack().current();

    const QString &error = m_notes.persistenceError();
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());

    // The editor receives the note's id with its text, and textEdited later reports that id back,
    // which the check on the current note relies on.
    m_editor->update({note.id, note.text, m_settings.markdown(), m_settings.keywords(),
                      m_settings.calculations(), SyntaxLanguage::plain, false});
    refreshFooter();
    refreshOverlay();
}

void NoteView::refreshFooter()
{
    const NoteStack &stack = m_notes.stack();
    // The counter is 1-based: index 0 of 3 notes reads "1 / 3".
    m_counter->setText(QString::number(stack.currentIndex() + 1) + QStringLiteral(" / ") +
                       QString::number(stack.count()));
    m_olderAction->setEnabled(stack.canGoOlder());
    m_newerAction->setEnabled(stack.canGoNewer());
    const QString newer = newerHelp(stack.isAtNewest());
    m_newerAction->setText(newer);
    m_newerAction->setToolTip(newer);
    // Restore is offered only while a deleted note can be brought back.
    m_restoreButton->setVisible(stack.lastDeleted().has_value());
    const QString pin = m_settings.pinOnTop() ? QStringLiteral("pin.fill") : QStringLiteral("pin");
    // The symbol is re-applied only when it differs from the one stored on the button.
    if (m_pinButton->property(SymbolIcons::symbolProperty).toString() != pin)
        SymbolIcons::apply(m_pinButton, pin);
    for (QToolButton *button : {m_olderButton, m_newerButton, m_restoreButton, m_searchButton,
                                m_captureButton, m_pinButton, m_deleteButton})
        button->setAccessibleName(button->defaultAction()->toolTip());
    // A note without keyword, or keywords off, has no summary to wait for.
    if (!m_settings.keywords() || !NoteKeyword::detect(stack.current().text)) refreshSummary();
}

void NoteView::refreshSummary()
{
    // The editor's results column evaluates the note after each change, once
    // the change is painted; the footer shows what that pass found.
    const ResultsColumn *column = m_editor->resultsColumn();
    const std::optional<KeywordSummary::Totals> summary =
        m_settings.keywords() && column ? column->totals() : std::nullopt;
    m_summaryResult = summary ? summary->result : std::nullopt;
    const QString shown = summary ? summaryText(*summary, QLocale().name()) : QString();
    m_summaryLabel->setText(shown);
    m_summaryButton->setText(shown);
    // Totals without a result show as the plain label, totals with one as the copy button, and at
    // most one of the two is visible.
    m_summaryLabel->setVisible(summary && !m_summaryResult);
    m_summaryButton->setVisible(summary && m_summaryResult);
}

void NoteView::copySummaryResult()
{
    if (!m_summaryResult) return;
    // Formats with the last argument false, whereas the shown text passes true.
    QGuiApplication::clipboard()->setText(
        KeywordFormatter::format(*m_summaryResult, QLocale().name(), false));
}

void NoteView::refreshOverlay()
{
    const bool active = m_search.isActive();
    // Returns early when the overlay's visibility already matches. isHidden reads the widget's own
    // flag, so this also works while the panel itself is hidden.
    if (active == !m_searchView->isHidden()) return;
    if (active) {
        m_searchView->setGeometry(rect());
        m_searchView->show();
        // Raised above the editor and the footer, which were added earlier.
        m_searchView->raise();
    } else {
        m_searchView->hide();
    }
}

void NoteView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay the same size as the view on every resize, even while it is hidden, so it
    // already fits when shown.
    m_searchView->setGeometry(rect());
}
