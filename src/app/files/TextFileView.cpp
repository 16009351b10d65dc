#include "app/files/TextFileView.h"

#include "app/editor/NoteEditor.h"
#include "app/files/JSONStatusBar.h"
#include "app/files/TextFileDocument.h"
#include "core/textfile/JSONValidator.h"

#include <QTextCursor>
#include <QVBoxLayout>

TextFileView::TextFileView(TextFileDocument *document, QWidget *parent)
    : QWidget(parent), m_document(document), m_language(document->syntaxLanguage()),
      m_jsonc(document->allowsJSONComments())
{
    setObjectName(QStringLiteral("textFileView"));
    m_document->setParent(this);
    setMinimumSize(320, 200);
    createWidgets();
    connectSignals();
    loadText();
}

void TextFileView::createWidgets()
{
    m_editor = new NoteEditor(PlainTextView::Mode::file, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_editor, 1);
    if (m_language == SyntaxLanguage::json) {
        m_jsonBar = new JSONStatusBar(this);
        layout->addWidget(m_jsonBar);
    }
    setFocusProxy(m_editor);

    m_jsonTimer.setSingleShot(true);
    m_jsonTimer.setInterval(jsonCheckDelay);
}

void TextFileView::connectSignals()
{
    m_editor->onChange = [this](const QUuid &, const QString &text) {
        m_document->textDidChange(text);
        if (m_jsonBar) m_jsonTimer.start();
    };
    m_editor->onCommand = [](NoteCommand) {};
    m_editor->onEscape = [] {};
    m_editor->onJSONIssue = [this](const std::optional<JSONValidationIssue> &issue) {
        setJSONIssue(issue);
    };
    connect(m_document, &TextFileDocument::textChanged, this, &TextFileView::loadText);
    connect(&m_jsonTimer, &QTimer::timeout, this, &TextFileView::checkJSON);
    if (m_jsonBar)
        connect(m_jsonBar, &JSONStatusBar::revealRequested, this, &TextFileView::revealJSONIssue);
}

void TextFileView::loadText()
{
    NoteEditor::State state;
    state.noteID = m_document->id();
    state.text = m_document->text();
    state.markdown = m_language == SyntaxLanguage::markdown;
    state.keywords = false;
    state.calculations = false;
    state.syntaxLanguage = m_language;
    state.jsonc = m_jsonc;
    m_editor->update(state);
    if (m_jsonBar) m_jsonTimer.start();
}

void TextFileView::checkJSON()
{
    if (!m_jsonBar) return;
    setJSONIssue(JSONValidator::validate(m_editor->textView()->text(), m_jsonc));
}

void TextFileView::setJSONIssue(const std::optional<JSONValidationIssue> &issue)
{
    if (m_jsonBar) m_jsonBar->setIssue(issue);
}

void TextFileView::revealJSONIssue()
{
    if (!m_jsonBar || !m_jsonBar->issue()) return;
    PlainTextView *view = m_editor->textView();
    const qsizetype length = view->text().size();
    const qsizetype at = std::clamp<qsizetype>(m_jsonBar->issue()->offset, 0, length);
    QTextCursor cursor(view->document());
    cursor.setPosition(int(at));
    if (at < length) cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    view->setFocus(Qt::OtherFocusReason);
}
