/*
 * Builds the find bar's field, its previous and next buttons and its actions, then sends typing,
 * clicks and keys to one search routine that selects the match in the target editor. Construction
 * runs widgets, then actions, then signals, because the actions become the buttons' default
 * actions and the connections use the field. The event filter catches Return, Shift+Return and
 * Escape on the field and maps them to the next, previous and close actions. Every search starts
 * from the editor's current selection, which is the only state the searches share, and wraps
 * around once.
 */
#include "app/editor/FindBar.h"

#include "app/shared/SymbolIcons.h"
#include "core/desktop/KeyLabel.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QToolButton>

FindBar::FindBar(QPlainTextEdit *target, QWidget *parent) : QWidget(parent), m_target(target)
{
    setObjectName(QStringLiteral("findBar"));
    // Widgets first: createActions() sets the buttons' default actions and connectSignals()
    // filters the field, so both need the widgets to exist.
    createWidgets();
    createActions();
    connectSignals();
    // The bar stays hidden until open(), which also adds the icons the first time.
    hide();
}

void FindBar::createWidgets()
{
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("findField"));
    m_field->setPlaceholderText(QStringLiteral("Rechercher"));
    m_previousButton = new QToolButton(this);
    m_previousButton->setObjectName(QStringLiteral("findPreviousButton"));
    m_previousButton->setAutoRaise(true);
    m_nextButton = new QToolButton(this);
    m_nextButton->setObjectName(QStringLiteral("findNextButton"));
    m_nextButton->setAutoRaise(true);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(m_field, 1);
    layout->addWidget(m_previousButton);
    layout->addWidget(m_nextButton);
}

void FindBar::createActions()
{
    // The keys are taken by the field itself (eventFilter), so that window
    // shortcuts on Return or Escape never compete with them.
    auto make = [this](const char *name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1StringView(name));
        addAction(action);
        return action;
    };
    m_next = make("actionFindNext", QStringLiteral("Suivant"));
    m_previous = make("actionFindPrevious", QStringLiteral("Précédent"));
    m_close = make("actionCloseFind", QStringLiteral("Fermer"));
    // The tooltip names the key that the event filter maps to this action, as KeyLabel writes it,
    // e.g. "Suivant (" plus the Return key's label plus ")".
    m_next->setToolTip(QStringLiteral("Suivant (") + KeyLabel::keyName(Qt::Key_Return) +
                       QStringLiteral(")"));
    m_previous->setToolTip(QStringLiteral("Précédent (") +
                           KeyLabel::text(QKeyCombination(Qt::ShiftModifier, Qt::Key_Return)) +
                           QStringLiteral(")"));
    m_clear = new QAction(QStringLiteral("Effacer"), this);
    m_clear->setObjectName(QStringLiteral("actionClearFind"));
    // Shown only while the field holds text, through the textChanged connection below.
    m_clear->setVisible(false);
    m_nextButton->setDefaultAction(m_next);
    m_previousButton->setDefaultAction(m_previous);
}

void FindBar::connectSignals()
{
    // The filter sees the field's key events before the field handles them.
    m_field->installEventFilter(this);
    connect(m_next, &QAction::triggered, this, &FindBar::findNext);
    connect(m_previous, &QAction::triggered, this, &FindBar::findPrevious);
    connect(m_close, &QAction::triggered, this, &FindBar::close);
    // As the user types, the match grows from where it started.
    connect(m_field, &QLineEdit::textEdited, this,
            [this] { findFrom(m_target->textCursor().selectionStart(), false); });
    connect(m_field, &QLineEdit::textChanged, m_clear,
            [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    connect(m_clear, &QAction::triggered, this, [this] {
        m_field->clear();
        // clear() emits only textChanged, so textEdited is emitted here to run the search, which
        // collapses the selection on the empty text.
        Q_EMIT m_field->textEdited(QString());
    });
}

// At the first opening rather than with every editor: the icons are drawn
// for the bar's colours, and follow them from then on.
void FindBar::addIcons()
{
    m_iconsAdded = true;
    m_field->addAction(m_clear, QLineEdit::TrailingPosition);
    SymbolIcons::apply(m_nextButton, QStringLiteral("chevron.down"));
    SymbolIcons::apply(m_previousButton, QStringLiteral("chevron.up"));
    // The field shows its action on a tool button of its own.
    for (QObject *shown : m_clear->associatedObjects())
        if (auto *button = qobject_cast<QToolButton *>(shown))
            SymbolIcons::apply(button, QStringLiteral("xmark.circle.fill"),
                               QPalette::PlaceholderText);
}

QAction *FindBar::actionForKey(const QKeyEvent *event) const
{
    // Keypad Enter carries KeypadModifier; masking it makes keypad Enter count as a plain Return.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        return modifiers == Qt::NoModifier ? m_close : nullptr;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Any other modifier, such as Ctrl or Alt, gives no action, so those keys go on to the
        // field or to shortcuts.
        return modifiers == Qt::NoModifier      ? m_next
               : modifiers == Qt::ShiftModifier ? m_previous
                                                : nullptr;
    default:
        return nullptr;
    }
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        if (QAction *action = actionForKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            if (event->type() == QEvent::KeyPress) action->trigger();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::open()
{
    if (!m_iconsAdded) addIcons();
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    // With the text selected, typing replaces the last search.
    m_field->selectAll();
}

void FindBar::close()
{
    hide();
    m_target->setFocus(Qt::OtherFocusReason);
}

bool FindBar::findNext()
{
    // Starting at the selection's end skips the current match.
    return findFrom(m_target->textCursor().selectionEnd(), false);
}

bool FindBar::findPrevious()
{
    // A backward search from the selection's start only finds text before it, so it skips the
    // current match.
    return findFrom(m_target->textCursor().selectionStart(), true);
}

bool FindBar::findFrom(int position, bool backward)
{
    const QString needle = m_field->text();
    QTextDocument *document = m_target->document();
    // An empty needle collapses the selection to its start, so the next character typed searches
    // from there; it returns false.
    if (needle.isEmpty()) {
        QTextCursor caret = m_target->textCursor();
        caret.setPosition(caret.selectionStart());
        m_target->setTextCursor(caret);
        return false;
    }
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor from(document);
    from.setPosition(position);
    QTextCursor match = document->find(needle, from, flags);
    // Nothing past the position: one more search from the document's far end (the start going
    // forward, the end going backward) wraps around; if that also fails, the text holds no match.
    if (match.isNull()) {
        from.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        match = document->find(needle, from, flags);
    }
    if (match.isNull()) return false;
    m_target->setTextCursor(match);
    m_target->ensureCursorVisible();
    return true;
}
