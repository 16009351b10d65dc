/*
 * Holds one file's text and what is needed to write it back the same way: canonical path, byte
 * order mark, line ending, attributes and a stamp of the file as last read or written. read()
 * checks and decodes the file, replaces all of that and clears the edit state. textDidChange() and
 * editsUndone() track whether the editor differs from the saved text. save() writes and refreshes
 * the stamp, which changedOnDisk() and deletedOnDisk() compare against.
 */
#include "app/files/TextFileDocument.h"

#include "core/io/FileErrorText.h"
#include "core/io/RegularFile.h"
#include "core/textfile/TextFileCodec.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

TextFileDocument::TextFileDocument(QObject *parent) : QObject(parent), m_id(QUuid::createUuid()) {}

QString TextFileDocument::fileName() const
{
    return QFileInfo(m_filePath).fileName();
}

SyntaxLanguage TextFileDocument::syntaxLanguage() const
{
    return SyntaxLanguage::detect(fileName(), QStringView(m_text));
}

bool TextFileDocument::allowsJsonComments() const
{
    return SyntaxLanguage::allowsJsonComments(fileName());
}

std::optional<TextFileDocument::Failure> TextFileDocument::read(const QString &path)
{
    const QFileInfo info(path);
    const RegularFile::Result file = RegularFile::read(info.absoluteFilePath(), maxFileSize);
    auto failure = [](const QString &reason) {
        return std::optional<Failure>(Failure{openFailureText(), reason});
    };
    // Each status other than Read returns a failure; Read goes on to decoding.
    switch (file.status) {
    case RegularFile::Status::Read:
        break;
    case RegularFile::Status::Missing:
        return failure(missingReason());
    case RegularFile::Status::NotRegular:
        return failure(notRegularReason());
    case RegularFile::Status::TooLarge:
        return failure(tooLargeReason());
    case RegularFile::Status::Inaccessible:
    case RegularFile::Status::Unreadable:
        // Both statuses carry the system error, which describe() turns into text.
        return failure(FileErrorText::describe(file.error));
    }
    // The editor keeps every line's own ending.
    const TextFileCodec::DecodeResult decoded =
        TextFileCodec::decode(file.data, TextFileCodec::CrLf::kept);
    if (!decoded.ok()) {
        // Binary data gets its own reason; any other decode error is reported as not UTF-8.
        return failure(*decoded.error == TextFileCodec::DecodeError::binary ? binaryReason()
                                                                            : notUtf8Reason());
    }

    // The registry and the title name the link's target.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) canonical = info.absoluteFilePath();
    // Compared before the overwrite, so filePathChanged() fires only when the canonical path
    // differs, as on the first read from an empty path.
    const bool pathChanged = canonical != m_filePath;
    m_filePath = canonical;
    m_hasBom = decoded.format.hasBom;
    m_newLineEnding = decoded.commonEnding;
    m_text = decoded.text;
    // Dropping the edited copy means a revert discards the editor's changes.
    m_editedText.clear();
    // The stamp of the bytes read, taken on the opened file.
    m_stamp = file.stamp;
    m_attributes = TextFileWriter::attributesOf(m_filePath);
    if (pathChanged) Q_EMIT filePathChanged();
    // Unmarked first: the text read is the document's, not the editor's.
    setModified(false);
    Q_EMIT textChanged();
    return std::nullopt;
}

std::optional<TextFileDocument::Failure> TextFileDocument::revert()
{
    return read(m_filePath);
}

std::optional<TextFileDocument::Failure> TextFileDocument::save()
{
    // A document never read has no path, and saving it reports the file as missing.
    if (m_filePath.isEmpty()) return Failure{saveFailureText(), missingReason()};
    // Sampled before writing, so a failed write leaves the text, the edited copy and the flag as
    // they were.
    const bool edited = m_modified;
    // The text holds its line ends as they are written.
    const QString text = edited ? editedText() : m_text;
    const QString error = TextFileWriter::write(
        m_filePath,
        TextFileCodec::encode(text, TextFileFormat{TextFileFormat::LineEnding::lf, m_hasBom}),
        m_attributes);
    // A null error string means success; any other, even an empty one, is a failure.
    if (!error.isNull()) return Failure{saveFailureText(), error};

    if (edited) {
        m_text = text;
        m_editedText.clear();
    }
    struct stat st;
    // Reset first, so a failed stat leaves an empty stamp rather than the previous one.
    m_stamp = {};
    if (::stat(QFile::encodeName(m_filePath).constData(), &st) == 0) {
        m_stamp = FileStamp::fromStatus(st);
        if (auto attributes = TextFileWriter::attributesOf(st)) m_attributes = attributes;
    }
    setModified(false);
    return std::nullopt;
}

void TextFileDocument::textDidChange(const QString &text)
{
    // With a source set, the argument is ignored: the live text is pulled from the source and
    // compared only while the document is unmodified.
    if (m_source) {
        if (!m_modified && m_source() != m_text) setModified(true);
        return;
    }
    // Once modified, every new text is stored and the flag stays set, even when the text matches
    // the saved one again; only editsUndone(), save() or read() clear it.
    if (!m_modified && text == m_text) return;
    m_editedText = text;
    setModified(true);
}

void TextFileDocument::editsUndone()
{
    m_editedText.clear();
    setModified(false);
}

bool TextFileDocument::changedOnDisk() const
{
    if (m_filePath.isEmpty()) return false;
    struct stat st;
    // A file that is gone is deletedOnDisk().
    if (::stat(QFile::encodeName(m_filePath).constData(), &st) != 0) return false;
    // Any attribute difference from the stamp counts; a file that cannot be stat'ed reports no
    // change.
    return !FileStamp::fromStatus(st).sameAttributes(m_stamp);
}

bool TextFileDocument::deletedOnDisk() const
{
    if (m_filePath.isEmpty() || !m_stamp.exists) return false;
    struct stat st;
    // Only ENOENT counts; other stat failures, such as a permission error, do not report deletion.
    if (::stat(QFile::encodeName(m_filePath).constData(), &st) == 0 || errno != ENOENT)
        return false;
    // A folder that went with it cannot take the file back.
    return QFileInfo(QFileInfo(m_filePath).absolutePath()).isDir();
}

void TextFileDocument::setModified(bool modified)
{
    if (modified == m_modified) return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

QString TextFileDocument::openFailureText()
{
    return QStringLiteral("Impossible d’ouvrir ce fichier.");
}

QString TextFileDocument::saveFailureText()
{
    return QStringLiteral("Impossible d’enregistrer ce fichier.");
}

QString TextFileDocument::binaryReason()
{
    return QStringLiteral(
        "Ce fichier contient des données binaires : Ondrel n’ouvre que du texte.");
}

QString TextFileDocument::notUtf8Reason()
{
    return QStringLiteral("Ce fichier n’est pas encodé en UTF-8 : Ondrel ne l’ouvre pas pour ne "
                          "pas l’abîmer.");
}

QString TextFileDocument::tooLargeReason()
{
    return QStringLiteral("Ce fichier est trop volumineux : Ondrel n’ouvre que les fichiers de "
                          "64 Mo au plus.");
}

QString TextFileDocument::notRegularReason()
{
    return QStringLiteral("Ce n’est pas un fichier ordinaire : Ondrel n’ouvre ni les dossiers, ni "
                          "les tubes, ni les périphériques.");
}

QString TextFileDocument::missingReason()
{
    return QStringLiteral("Ce fichier n’existe pas.");
}
