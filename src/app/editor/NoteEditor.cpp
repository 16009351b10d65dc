/*
 * Puts the text view in a vertical layout with the find bar under it and adds a Ctrl+F action that
 * opens the bar. The view's signals are passed on as the editor's own. update() hands the host's
 * settings to the view first, so that the text it then applies is styled with them.
 */
#include "app/editor/NoteEditor.h"

#include "app/editor/FileModeAids.h"
#include "app/editor/FindBar.h"

#include <QAction>
#include <QVBoxLayout>

NoteEditor::NoteEditor(PlainTextView::Mode mode, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("noteEditor"));
    // The actions and connections use the view and find bar, so the widgets must exist first.
    createWidgets(mode);
    createActions();
    connectSignals();
}

void NoteEditor::createWidgets(PlainTextView::Mode mode)
{
    m_view = new PlainTextView(mode, this);
    m_findBar = new FindBar(m_view, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_findBar);
    setFocusProxy(m_view);
}

void NoteEditor::createActions()
{
    m_findAction = new QAction(QStringLiteral("Rechercher…"), this);
    m_findAction->setObjectName(QStringLiteral("actionFind"));
    m_findAction->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F));
    // The shortcut fires only while the focus is inside this editor, so each open editor answers
    // Ctrl+F on its own.
    m_findAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(m_findAction);
}

void NoteEditor::connectSignals()
{
    connect(m_findAction, &QAction::triggered, this, &NoteEditor::showFindBar);
    connect(m_view, &PlainTextView::textEdited, this, &NoteEditor::textEdited);
    connect(m_view, &PlainTextView::commandRequested, this, &NoteEditor::commandRequested);
    connect(m_view, &PlainTextView::escapePressed, this, &NoteEditor::escapePressed);
    // Only file mode creates the aids; in note mode this returns null and no JSON signal is
    // connected.
    if (FileModeAids *aids = m_view->fileModeAids())
        connect(aids, &FileModeAids::jsonChecked, this, &NoteEditor::jsonChecked);
}

PlainTextView::ApplyOutcome NoteEditor::update(const State &state)
{
    m_view->setMarkdownEnabled(state.markdown);
    m_view->setKeywordsEnabled(state.keywords);
    m_view->setCalculationsEnabled(state.calculations);
    m_view->setSyntaxLanguage(state.syntaxLanguage, state.jsonc);
    // Only the first update forces a load, even when its note id matches; later ones let the view
    // skip or replace in place.
    const bool force = !m_loaded;
    m_loaded = true;
    return m_view->apply(state.noteId, state.text, force);
}

void NoteEditor::showFindBar()
{
    m_findBar->open();
}
