#pragma once

#include "core/textfile/SyntaxLanguage.h"

#include <QString>
#include <QWidget>

class AppSettings;
class JsonStatusBar;
class NoteEditor;
class TextFileDocument;

// One file's content in its window: the editor in file mode and, for JSON,
// the status bar, which shows the editor's own delayed checks. The language
// and the JSONC flag are read once, when the view is built; the text is
// loaded once the view is shown and sized (ensureLoaded()). The view owns its
// document and is the source of its text while it exists. The .env masking
// follows the "maskEnvValues" preference of `settings` (masked without
// settings).
class TextFileView : public QWidget {
    Q_OBJECT

public:
    explicit TextFileView(TextFileDocument *document, const AppSettings *settings = nullptr,
                          QWidget *parent = nullptr);
    ~TextFileView() override;

    TextFileDocument *document() const { return m_document; }
    NoteEditor *editor() const { return m_editor; }
    // None unless the language is JSON.
    JsonStatusBar *jsonStatusBar() const { return m_jsonBar; }
    SyntaxLanguage syntaxLanguage() const { return m_language; }
    bool jsonc() const { return m_jsonc; }

    // Loads the document's text into the editor, the first time only.
    void ensureLoaded();

public Q_SLOTS:
    // Selects the character at the JSON issue (clamped to the text), scrolls
    // to it and gives the editor the keyboard focus.
    void revealJsonIssue();

protected:
    void showEvent(QShowEvent *event) override;
    // The editor's colours follow the window's palette, which follows the
    // desktop's light or dark appearance.
    void changeEvent(QEvent *event) override;

private:
    void createWidgets();
    void connectSignals();
    void loadText();

    TextFileDocument *m_document;
    const SyntaxLanguage m_language;
    const bool m_jsonc;
    NoteEditor *m_editor = nullptr;
    JsonStatusBar *m_jsonBar = nullptr;
    QString m_loggedJsonStatus;
    bool m_loaded = false;
};
