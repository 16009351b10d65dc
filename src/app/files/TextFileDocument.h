#pragma once

#include "app/files/TextFileWriter.h"
#include "core/io/FileStamp.h"
#include "core/textfile/SyntaxLanguage.h"
#include "core/textfile/TextFileFormat.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// One text file being edited: its text, how it was stored, whether it has
// unsaved changes, and what the file on disk looked like when it was last
// read or written, so that another program's change is never overwritten
// unnoticed.
//
// Only regular UTF-8 text files are read. Saving keeps the byte-order mark,
// the permission bits, the owner and group and the hard links (see
// TextFileWriter); an unedited text is written back byte for byte. The text
// is the file's own characters, each line end (LF, CR LF, a lone CR, U+2029)
// as it was: the editor keeps the line end of every line it does not touch,
// and a line break typed there takes the one most lines have
// (newLineEnding()).
class TextFileDocument : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool modified READ isModified NOTIFY modifiedChanged)

public:
    // A file larger than this is refused: a QTextDocument takes many times
    // the file's size.
    static constexpr qint64 maxFileSize = 64 * 1024 * 1024;

    // A failure in the words of the alert: its text and its cause.
    struct Failure {
        QString text;
        QString reason;
    };

    explicit TextFileDocument(QObject *parent = nullptr);

    // Fixed for the document's life; the editor's id of the text.
    const QUuid &id() const { return m_id; }
    // The text as read or last saved until the first change, then the
    // editor's text when an editor is its source.
    QString text() const { return m_modified ? editedText() : m_text; }
    // The line end that the file's lines have most (CR LF in a tie with LF,
    // LF without any): a line break typed in the editor takes it.
    TextFileFormat::LineEnding newLineEnding() const { return m_newLineEnding; }
    // The editor that shows the document: its text, the file's characters,
    // is the document's once changed, so that a change costs no copy of a
    // large text. Empty to detach.
    void setTextSource(std::function<QString()> source) { m_source = std::move(source); }
    // The file's absolute path with links resolved; empty before a read.
    const QString &filePath() const { return m_filePath; }
    QString fileName() const;
    bool isModified() const { return m_modified; }

    // Language and JSONC flag from the file's name and the current text.
    SyntaxLanguage syntaxLanguage() const;
    bool allowsJsonComments() const;

    // Reads `path` (links followed). On failure nothing of the document
    // changes and the failure says why, in French.
    std::optional<Failure> read(const QString &path);
    // Reads the file again, replacing text and format; clears the mark.
    std::optional<Failure> revert();
    // Writes the text to the file. On failure the text and the mark stay.
    std::optional<Failure> save();

    // The editor's change report: a text other than the saved one marks the
    // document modified. Without a source `text` is the file's characters;
    // with one, the source is read at the first change only: the editor
    // holds the text.
    void textDidChange(const QString &text);
    // The editor undid its edits back to the saved text: the document is
    // no longer modified, and a save writes the bytes as they were.
    void editsUndone();

    // The file on disk is not what was read or last saved (another
    // program wrote, replaced or truncated it). False when it is gone.
    bool changedOnDisk() const;
    // Another program deleted the file since it was read or last saved.
    bool deletedOnDisk() const;

    // Failure texts.
    static QString openFailureText();
    static QString saveFailureText();
    static QString binaryReason();
    static QString notUtf8Reason();
    static QString tooLargeReason();
    static QString notRegularReason();
    static QString missingReason();

Q_SIGNALS:
    // The text was replaced by a read or a revert (not by an edit).
    void textChanged();
    void modifiedChanged(bool modified);
    void filePathChanged();

private:
    void setModified(bool modified);
    QString editedText() const { return m_source ? m_source() : m_editedText; }

    QUuid m_id;
    // The file's characters as read or last saved: the bytes after the
    // byte-order mark, decoded.
    QString m_text;
    // The last text reported without a source.
    QString m_editedText;
    std::function<QString()> m_source;
    bool m_hasBom = false;
    TextFileFormat::LineEnding m_newLineEnding = TextFileFormat::LineEnding::lf;
    QString m_filePath;
    bool m_modified = false;
    // What the file on disk was at the last read or save (no hash); not
    // `exists` before a read or when it could not be looked at.
    FileStamp m_stamp;
    // Mode, owner and group at the last read or save, for a file another
    // program deleted meanwhile.
    std::optional<TextFileWriter::Attributes> m_attributes;
};
