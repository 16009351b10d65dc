#pragma once

#include "core/textfile/JSONValidationIssue.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

class JSONStatusBar;
class NoteEditor;
class TextFileDocument;

// One file's content in its window: the editor in file mode and, for JSON,
// the status bar. The language and the JSONC flag are read once, when the
// view is built. The view owns its document.
class TextFileView : public QWidget {
    Q_OBJECT

public:
    // The pause after the last change before the JSON check runs.
    static constexpr std::chrono::milliseconds jsonCheckDelay{300};

    explicit TextFileView(TextFileDocument *document, QWidget *parent = nullptr);

    TextFileDocument *document() const { return m_document; }
    NoteEditor *editor() const { return m_editor; }
    // None unless the language is JSON.
    JSONStatusBar *jsonStatusBar() const { return m_jsonBar; }
    SyntaxLanguage syntaxLanguage() const { return m_language; }
    bool jsonc() const { return m_jsonc; }

public Q_SLOTS:
    // Selects the character at the JSON issue (clamped to the text), scrolls
    // to it and gives the editor the keyboard focus.
    void revealJSONIssue();

private:
    void createWidgets();
    void connectSignals();
    void loadText();
    void checkJSON();
    void setJSONIssue(const std::optional<JSONValidationIssue> &issue);

    TextFileDocument *m_document;
    const SyntaxLanguage m_language;
    const bool m_jsonc;
    NoteEditor *m_editor = nullptr;
    JSONStatusBar *m_jsonBar = nullptr;
    QTimer m_jsonTimer;
};
