#include "app/files/TextFileDocument.h"

#include "core/io/FileErrorText.h"
#include "core/io/RegularFile.h"
#include "core/text/TextLines.h"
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
    return SyntaxLanguage::detect(fileName(), QStringView(m_fileText));
}

bool TextFileDocument::allowsJsonComments() const
{
    return SyntaxLanguage::allowsJsonComments(fileName());
}

namespace {

// The characters the editor takes for line breaks besides CR and LF.
constexpr char16_t separators[] = {u'\u2029', u'\uFDD0', u'\uFDD1'};
// Noncharacters that can stand in for them: no text means them.
constexpr char16_t firstStandIn = u'\uFDD2';
constexpr char16_t lastStandIn = u'\uFDEF';

// Which of the three `c` is; -1 for any other character.
int separatorIndex(QChar c)
{
    for (int i = 0; i < 3; ++i)
        if (c == separators[i]) return i;
    return -1;
}

bool holdsSeparator(QStringView text)
{
    for (const QChar c : text)
        if (separatorIndex(c) >= 0) return true;
    return false;
}

} // namespace

std::optional<TextFileDocument::Failure> TextFileDocument::read(const QString &path)
{
    const QFileInfo info(path);
    const RegularFile::Result file = RegularFile::read(info.absoluteFilePath(), maxFileSize);
    auto failure = [](const QString &reason) {
        return std::optional<Failure>(Failure{openFailureText(), reason});
    };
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
        return failure(FileErrorText::describe(file.error));
    }
    const TextFileCodec::DecodeResult decoded = TextFileCodec::decode(file.data);
    if (!decoded.ok()) {
        return failure(*decoded.error == TextFileCodec::DecodeError::binary ? binaryReason()
                                                                            : notUtf8Reason());
    }

    // The registry and the title name the link's target.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) canonical = info.absoluteFilePath();
    const bool pathChanged = canonical != m_filePath;
    m_filePath = canonical;
    m_format = decoded.format;
    m_editedEnding = decoded.commonEnding;
    m_mixedEndings = decoded.mixedEndings;
    chooseStandIns(decoded.text);
    setSavedText(decoded.text, toEditorText(decoded.text));
    // The stamp of the bytes read, taken on the opened file.
    m_stamp = file.stamp;
    m_attributes = TextFileWriter::attributesOf(m_filePath);
    if (pathChanged) Q_EMIT filePathChanged();
    // Unmarked first: the text read is the document's, not the editor's.
    setModified(false);
    Q_EMIT textChanged();
    return std::nullopt;
}

void TextFileDocument::chooseStandIns(QStringView text)
{
    m_standIns.clear();
    m_standInsMissing = false;
    if (!holdsSeparator(text)) return;
    for (char16_t c = firstStandIn; c <= lastStandIn && m_standIns.size() < 3; ++c)
        if (!text.contains(QChar(c))) m_standIns.append(QChar(c));
    if (m_standIns.size() < 3) {
        m_standIns.clear();
        m_standInsMissing = true;
    }
}

QString TextFileDocument::toEditorText(const QString &fileText) const
{
    if (!fileText.contains(u'\r') && m_standIns.isEmpty()) return fileText;
    return TextLines::crToLineFeed(fileText, [this](QChar c) {
        const int separator = m_standIns.isEmpty() ? -1 : separatorIndex(c);
        return separator < 0 ? c : m_standIns[separator];
    });
}

QString TextFileDocument::toFileText(const QString &editorText) const
{
    if (m_standIns.isEmpty()) return editorText;
    QString out = editorText;
    for (QChar &c : out) {
        const qsizetype standIn = m_standIns.indexOf(c);
        if (standIn >= 0) c = separators[standIn];
    }
    return out;
}

void TextFileDocument::setSavedText(const QString &fileText, const QString &editorText)
{
    m_fileText = fileText;
    m_editorText = editorText;
    m_editedText.clear();
}

std::optional<TextFileDocument::Failure> TextFileDocument::revert()
{
    return read(m_filePath);
}

std::optional<TextFileDocument::Failure> TextFileDocument::save()
{
    if (m_filePath.isEmpty()) return Failure{saveFailureText(), missingReason()};
    const bool edited = m_modified;
    if (edited && m_standInsMissing) return Failure{saveFailureText(), separatorsReason()};

    // An unedited text is written as it was read; an edited one with the
    // file's line ending and its separators back in place.
    TextFileFormat format = m_format;
    QString fileText = m_fileText;
    if (edited) {
        fileText = toFileText(editedText());
        format.lineEnding = m_editedEnding;
    }
    const QString error =
        TextFileWriter::write(m_filePath, TextFileCodec::encode(fileText, format), m_attributes);
    if (!error.isNull()) return Failure{saveFailureText(), error};

    if (edited) {
        m_format = format;
        // The file has one line ending now.
        m_mixedEndings = false;
        setSavedText(fileText, editedText());
    }
    struct stat st;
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
    if (m_source) {
        if (!m_modified && text != m_editorText) setModified(true);
        return;
    }
    if (!m_modified && text == m_editorText) return;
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
    return !FileStamp::fromStatus(st).sameAttributes(m_stamp);
}

bool TextFileDocument::deletedOnDisk() const
{
    if (m_filePath.isEmpty() || !m_stamp.exists) return false;
    struct stat st;
    if (::stat(QFile::encodeName(m_filePath).constData(), &st) == 0 || errno != ENOENT)
        return false;
    // A folder that went with it cannot take the file back.
    return QFileInfo(QFileInfo(m_filePath).absolutePath()).isDir();
}

QString TextFileDocument::lineEndingNotice() const
{
    return m_mixedEndings ? mixedEndingsNotice(m_editedEnding) : QString();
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

QString TextFileDocument::separatorsReason()
{
    return QStringLiteral("Ce fichier contient des caractères U+2029, U+FDD0 ou U+FDD1 que "
                          "l’éditeur ne peut pas conserver : Ondrel n’enregistre pas ses "
                          "modifications pour ne pas les changer.");
}

QString TextFileDocument::mixedEndingsNotice(TextFileFormat::LineEnding written)
{
    using LineEnding = TextFileFormat::LineEnding;
    const QString name = written == LineEnding::crlf ? QStringLiteral("CR LF")
                         : written == LineEnding::cr ? QStringLiteral("CR")
                                                     : QStringLiteral("LF");
    return QStringLiteral("Fins de ligne mixtes : le fichier sera enregistré avec des fins de "
                          "ligne %1.")
        .arg(name);
}
