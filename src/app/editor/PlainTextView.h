#pragma once

#include "app/editor/EditingCommands.h"
#include "app/editor/EditorText.h"
#include "app/editor/MarkdownStyler.h"
#include "app/services/NoteCommand.h"
#include "app/shared/EditorPalette.h"
#include "core/text/TextRange.h"
#include "core/textfile/SyntaxLanguage.h"
#include "core/textfile/TextFileFormat.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QUuid>

#include <optional>

class FileModeAids;
class ResultsColumn;
class SwipeSynthesizer;

// The one text view of the application, in note mode (the panel's current
// note) or file mode (a text file's window). It owns its text (EditorText):
// the document's raw text with paragraph separators as "\n", so no-break
// spaces and line separators survive; styles live in the layout, never in
// the document.
//
// In file mode the host hands it a file's own characters and gets them back
// (fileText()): each line keeps its line end (LF, CR LF, a lone CR, U+2029),
// U+FDD0 and U+FDD1 stay as they were, and a copy or a drag carries them
// (FileText); its text() has one "\n" per line end.
//
// Every change of the text, by the user or by the host, goes through the
// document's contentsChange: the text takes it first, the styler restyles
// once, a user change is reported once with the edited note's id
// (textEdited), and the results are refreshed (refreshKeywordsRequested; in
// note mode the results column refreshes once after the edit is painted,
// however many requests it gets).
class PlainTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    enum class Mode { note, file };
    // What an update from the host did.
    enum class ApplyOutcome { loaded, unchanged, replaced, deferred };

    explicit PlainTextView(Mode mode = Mode::note, QWidget *parent = nullptr);
    ~PlainTextView() override;

    Mode mode() const { return m_mode; }
    bool isFileMode() const { return m_mode == Mode::file; }
    MarkdownStyler *styler() const { return m_styler; }
    SwipeSynthesizer *swipeSynthesizer() const { return m_swipe; }
    // The results column at the right of a note; none in file mode.
    ResultsColumn *resultsColumn() const { return m_results; }
    // The .env reveal, masking toggle and JSON check of a file; none in notes.
    FileModeAids *fileModeAids() const { return m_aids; }

    // What the editing commands do here: Markdown keys with the "markdown"
    // setting in notes and in Markdown files, keywords in notes only.
    EditingCommands::Mode editingMode() const;
    // How the keyword palette is shown; empty: as a pop-up menu. Tests pass
    // one that chooses without a popup.
    void setPalettePresenter(KeywordPalette::Presenter presenter);

    // The editor's text (never toPlainText(), which loses U+00A0 and U+2028).
    const QString &text() const { return m_text.text(); }
    const EditorText &editorText() const { return m_text; }
    // The id of the loaded text; none before the first load.
    std::optional<QUuid> noteId() const { return m_noteId; }

    // An update from the host. Another id (or `force`) loads the text: caret
    // at the end in note mode, at the start in file mode, empty undo history,
    // nothing reported. The same id with the same text (in notes line breaks
    // compared as "\n", so a text stored with CR LF is not replaced again)
    // does nothing. Otherwise the text is replaced in place as one undoable
    // edit, the caret staying where it was when the text still reaches it;
    // while an input method composes, the text is left alone. In file mode
    // the text is the file's characters.
    ApplyOutcome apply(const QUuid &noteId, const QString &text, bool force = false);
    // True while apply() changes the text.
    bool isApplying() const { return m_applying; }
    // Lines wrap at word boundaries, and anywhere inside a word too long for
    // a line; a text holding a run of this many characters without a space
    // wraps anywhere, since Qt's word wrapping takes time quadratic in the
    // length of a word that does not fit.
    static constexpr qsizetype longestWrappedWord = 4000;

    // File mode: the file's characters, and the line end a line break typed
    // takes (the one most of the file's lines have).
    QString fileText() const;
    TextFileFormat::LineEnding newLineEnding() const { return m_newLineEnding; }
    void setNewLineEnding(TextFileFormat::LineEnding ending) { m_newLineEnding = ending; }

    // True while an input method shows a preedit.
    bool isComposing() const { return m_composing; }
    // CR LF, a lone CR and U+2029 as "\n": what the document makes of a text.
    static QString withLineFeeds(QStringView text);

    // Settings from the host; each restyles or refreshes only when it changes.
    bool markdownEnabled() const;
    void setMarkdownEnabled(bool enabled);
    bool keywordsEnabled() const;
    void setKeywordsEnabled(bool enabled);
    bool calculationsEnabled() const { return m_calculations; }
    void setCalculationsEnabled(bool enabled);
    SyntaxLanguage syntaxLanguage() const;
    bool jsonc() const { return m_jsonc; }
    void setSyntaxLanguage(SyntaxLanguage language, bool jsonc);

    // Inserts text at the caret, replacing the selection, after a line feed
    // unless the selection starts the text or a line; one undoable edit,
    // reported like typing.
    void insertAtCaret(const QString &text);

    // Colours; the caret takes the accent colour.
    const EditorPalette &editorPalette() const;
    void setEditorPalette(const EditorPalette &palette);

    // The results column's room at the right of the text, in pixels; the
    // viewport margin changes only when the width does.
    int resultsColumnWidth() const { return m_resultsColumnWidth; }
    void setResultsColumnWidth(int px);
    using QPlainTextEdit::viewportMargins;

    // File-mode aids: value masks of .env files, the lines whose values stay
    // visible, and the JSON issue's underline.
    bool envMaskingEnabled() const;
    void setEnvMaskingEnabled(bool enabled);
    void setRevealedLineStarts(const QSet<qsizetype> &starts);
    // A range underlined in red, at once; the next text change clears it. It
    // is drawn over the text, so that showing it lays nothing out again.
    std::optional<TextRange> issueUnderline() const { return m_issueUnderline; }
    void setIssueUnderline(std::optional<TextRange> range);

public Q_SLOTS:
    // File mode: masking of this window's .env values (Ctrl+Shift+M), and
    // the selection of the JSON issue's character.
    void toggleEnvMasking();
    void revealJsonIssue();
    // Asks the results column to recompute (after each change, a change of
    // the keyword or calculation setting).
    void refreshKeywords();

Q_SIGNALS:
    // A change of the text by the user (typing, undo, paste, insertAtCaret),
    // once per edit, with the id of the text it belongs to.
    void textEdited(const QUuid &noteId, const QString &text);
    void commandRequested(NoteCommand command);
    void escapePressed();
    void refreshKeywordsRequested();
    void editorPaletteChanged();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    // In file mode, copies (and drags) carry the file's characters, tagged
    // so that the clipboard history skips them.
    QMimeData *createMimeDataFromSelection() const override;

private:
    void configureForNotes();
    void configureForFiles();
    void documentChanging(int position, int removed, int added);
    void documentChanged();
    void replaceInPlace(const QString &text);
    // The start of a run of longestWrappedWord characters without a space in
    // [from, to), or -1.
    static qsizetype findLongWord(QStringView text, qsizetype from, qsizetype to);
    void updateWrapMode(const EditorText::Edit &edit);
    void keepPreeditInTextColor();
    // Where the issue underline is drawn, in viewport coordinates; empty
    // while its line is not laid out (nothing shows it then).
    QRectF issueUnderlineRect() const;
    void updateIssueUnderline();
    void updateCaretColor();
    void styleAroundCaret();
    void createResultsColumn();

    // The editing commands' entry points. Keys reach them only outside a
    // composition; the text that a key or an input method inserted follows
    // its insertion.
    bool handleEditingKey(QKeyEvent *event);
    void handleTypedText(const QString &text);
    bool handleViewportPress(QMouseEvent *event);
    void pasteFromMimeData(const QMimeData *source);

    const Mode m_mode;
    EditorText m_text;
    MarkdownStyler *m_styler;
    SwipeSynthesizer *m_swipe;
    ResultsColumn *m_results = nullptr;
    FileModeAids *m_aids = nullptr;
    KeywordPalette::Presenter m_presentPalette;
    std::optional<QUuid> m_noteId;
    bool m_applying = false;
    bool m_composing = false;
    bool m_textChanged = false;
    bool m_lineEndsChanged = false;
    bool m_calculations = true;
    bool m_jsonc = false;
    int m_resultsColumnWidth = 0;
    TextFileFormat::LineEnding m_newLineEnding = TextFileFormat::LineEnding::lf;
    std::optional<TextRange> m_issueUnderline;
    // Where a word too long for word wrapping starts, or -1.
    qsizetype m_longWordAt = -1;
};
