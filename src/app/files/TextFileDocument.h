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
// TextFileWriter); an unedited text is written back byte for byte. The
// editor shows every line break as one line feed and takes U+2029, U+FDD0
// and U+FDD1 for line breaks too, so the document hands it a text of its
// own (editorText()): those three characters stand in it as noncharacters
// the file does not hold, and an edited text is written back with them
// restored and with the file's line ending; a file whose endings are mixed
// is written with the one most of its lines have.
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
    const QString &text() const { return m_modified ? editedText() : m_fileText; }
    // The text as read or last saved in the editor's form: one line feed
    // per line break, and the stand-ins for U+2029, U+FDD0 and U+FDD1.
    const QString &editorText() const { return m_editorText; }
    // The editor that shows the document: its text is the document's once
    // changed, so that a change costs no copy of a large text. Empty to
    // detach.
    void setTextSource(std::function<const QString &()> source) { m_source = std::move(source); }
    const TextFileFormat &format() const { return m_format; }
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
    // document modified. With a source only the first change is looked at:
    // the editor holds the text.
    void textDidChange(const QString &text);
    // The editor undid its edits back to the saved text: the document is
    // no longer modified, and a save writes the bytes as they were.
    void editsUndone();

    // The file on disk is not what was read or last saved (another
    // program wrote, replaced or truncated it). False when it is gone.
    bool changedOnDisk() const;
    // Another program deleted the file since it was read or last saved.
    bool deletedOnDisk() const;

    // What an edited save will change that the user did not type: empty,
    // or the line about mixed line endings.
    QString lineEndingNotice() const;

    // Failure texts.
    static QString openFailureText();
    static QString saveFailureText();
    static QString binaryReason();
    static QString notUtf8Reason();
    static QString tooLargeReason();
    static QString notRegularReason();
    static QString missingReason();
    static QString separatorsReason();
    static QString mixedEndingsNotice(TextFileFormat::LineEnding written);

Q_SIGNALS:
    // The text was replaced by a read or a revert (not by an edit).
    void textChanged();
    void modifiedChanged(bool modified);
    void filePathChanged();

private:
    void setModified(bool modified);
    const QString &editedText() const { return m_source ? m_source() : m_editedText; }
    // The saved text becomes `fileText`, as the file now holds it.
    void setSavedText(const QString &fileText, const QString &editorText);
    void chooseStandIns(QStringView text);
    QString toEditorText(const QString &fileText) const;
    QString toFileText(const QString &editorText) const;

    QUuid m_id;
    // The text that m_format encodes to the file's bytes: as decoded (its
    // CRs kept unless the whole file is CR LF), or as last saved edited; and
    // the same in the editor's form.
    QString m_fileText;
    QString m_editorText;
    // The last text reported without a source.
    QString m_editedText;
    std::function<const QString &()> m_source;
    TextFileFormat m_format;
    // The line ending an edited text is written with.
    TextFileFormat::LineEnding m_editedEnding = TextFileFormat::LineEnding::lf;
    bool m_mixedEndings = false;
    // The stand-ins for U+2029, U+FDD0 and U+FDD1 in the editor's text;
    // empty when the file holds none of those, or every candidate.
    QString m_standIns;
    // The file holds some of those and every candidate stand-in: an edited
    // save is refused rather than changing them.
    bool m_standInsMissing = false;
    QString m_filePath;
    bool m_modified = false;
    // What the file on disk was at the last read or save (no hash); not
    // `exists` before a read or when it could not be looked at.
    FileStamp m_stamp;
    // Mode, owner and group at the last read or save, for a file another
    // program deleted meanwhile.
    std::optional<TextFileWriter::Attributes> m_attributes;
};
