#include "app/files/TextFileView.h"

#include "app/editor/FileModeAids.h"
#include "app/editor/NoteEditor.h"
#include "app/files/JsonStatusBar.h"
#include "app/files/TextFileDocument.h"
#include "app/services/LogCategories.h"
#include "app/services/SystemAppearance.h"
#include "app/shared/EditorPalette.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QVBoxLayout>

TextFileView::TextFileView(TextFileDocument *document, const AppSettings *settings, QWidget *parent)
    : QWidget(parent), m_document(document), m_language(document->syntaxLanguage()),
      m_jsonc(document->allowsJsonComments())
{
    setObjectName(QStringLiteral("textFileView"));
    m_document->setParent(this);
    setMinimumSize(320, 200);
    createWidgets();
    connectSignals();
    // Before the text, so that a large file is styled once.
    m_editor->textView()->fileModeAids()->followMaskPreference(settings);
}

void TextFileView::ensureLoaded()
{
    if (m_loaded) return;
    // The editor takes its size first: a text loaded before would be laid
    // out again, line by line, when the editor first takes its width.
    if (isVisible()) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    loadText();
}

void TextFileView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's layout settles after its children are shown.
    QMetaObject::invokeMethod(this, &TextFileView::ensureLoaded, Qt::QueuedConnection);
}

void TextFileView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::PaletteChange || !m_editor) return;
    const QPalette &shown = palette();
    m_editor->textView()->setEditorPalette(
        EditorPalette(SystemAppearance::isDarkPalette(shown), shown));
}

TextFileView::~TextFileView()
{
    m_document->setTextSource({});
}

void TextFileView::createWidgets()
{
    m_editor = new NoteEditor(PlainTextView::Mode::file, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_editor, 1);
    if (m_language == SyntaxLanguage::json) {
        m_jsonBar = new JsonStatusBar(this);
        layout->addWidget(m_jsonBar);
    }
    setFocusProxy(m_editor);
}

void TextFileView::connectSignals()
{
    PlainTextView *textView = m_editor->textView();
    m_document->setTextSource([textView] { return textView->fileText(); });
    connect(m_editor, &NoteEditor::textEdited, this,
            [this](const QUuid &, const QString &text) { m_document->textDidChange(text); });
    connect(m_editor, &NoteEditor::jsonChecked, this,
            [this](const std::optional<JsonValidationIssue> &issue) {
                if (!m_jsonBar) return;
                m_jsonBar->setIssue(issue);
                // What the bar says goes to the log when it changes.
                const QString shown = issue ? issue->display() : JsonStatusBar::validText();
                if (shown == m_loggedJsonStatus) return;
                m_loggedJsonStatus = shown;
                qCInfo(lcFiles, "%s : %s", qUtf8Printable(m_document->fileName()),
                       qUtf8Printable(shown));
            });
    connect(m_document, &TextFileDocument::textChanged, this, &TextFileView::loadText);
    // The editor's undo history knows when its text is the saved one again;
    // the document tells it when the saved text changes.
    QTextDocument *edited = textView->document();
    connect(edited, &QTextDocument::modificationChanged, this, [this](bool changed) {
        if (!changed) m_document->editsUndone();
    });
    connect(m_document, &TextFileDocument::modifiedChanged, edited, [edited](bool modified) {
        if (!modified) edited->setModified(false);
    });
    if (m_jsonBar)
        connect(m_jsonBar, &JsonStatusBar::revealRequested, this, &TextFileView::revealJsonIssue);
}

void TextFileView::loadText()
{
    m_loaded = true;
    NoteEditor::State state;
    state.noteId = m_document->id();
    state.text = m_document->text();
    state.markdown = m_language == SyntaxLanguage::markdown;
    state.keywords = false;
    state.calculations = false;
    state.syntaxLanguage = m_language;
    state.jsonc = m_jsonc;
    m_editor->textView()->setNewLineEnding(m_document->newLineEnding());
    m_editor->update(state);
    // The text shown is the saved one.
    m_editor->textView()->document()->setModified(false);
}

void TextFileView::revealJsonIssue()
{
    m_editor->textView()->revealJsonIssue();
}
