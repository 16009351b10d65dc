#include "app/files/TextFileDocument.h"

#include "core/io/AtomicFileWriter.h"
#include "core/io/FileErrorText.h"
#include "core/io/RegularFile.h"
#include "core/textfile/TextFileCodec.h"

#include <QFile>
#include <QFileInfo>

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

bool TextFileDocument::allowsJSONComments() const
{
    return SyntaxLanguage::allowsJSONComments(fileName());
}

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
                                                                            : notUTF8Reason());
    }

    // The registry and the title name the link's target.
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty()) canonical = info.absoluteFilePath();
    const bool pathChanged = canonical != m_filePath;
    m_filePath = canonical;
    m_format = decoded.format;
    m_text = decoded.text;
    m_stamp = stampOf(m_filePath);
    m_readTextHasCR = m_text.contains(u'\r');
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
    if (m_filePath.isEmpty()) return Failure{saveFailureText(), missingReason()};
    const QByteArray path = QFile::encodeName(m_filePath);
    struct stat old;
    const bool keepMode = ::stat(path.constData(), &old) == 0 && S_ISREG(old.st_mode);

    // An unedited text that still holds CRs is written as it was read.
    const QString written = text();
    const QByteArray bytes = TextFileCodec::encode(written, m_format);
    AtomicFileWriter writer(m_filePath);
    const bool ok = writer.open() && writer.write(bytes) &&
                    (!keepMode || writer.setPermissions(old.st_mode & 07777)) && writer.commit();
    if (!ok) return Failure{saveFailureText(), writer.errorString()};

    m_stamp = stampOf(m_filePath);
    m_text = written;
    if (m_readTextHasCR && !m_text.contains(u'\r') && !m_noticeGiven) {
        m_noticeGiven = true;
        m_noticePending = true;
    }
    m_readTextHasCR = m_text.contains(u'\r');
    setModified(false);
    return std::nullopt;
}

void TextFileDocument::textDidChange(const QString &text)
{
    if (m_source) {
        if (!m_modified && text != m_text) setModified(true);
        return;
    }
    if (text == m_text) return;
    m_text = text;
    if (!m_modified) setModified(true);
}

bool TextFileDocument::changedOnDisk() const
{
    if (m_filePath.isEmpty()) return false;
    const std::optional<DiskStamp> now = stampOf(m_filePath);
    // A file that is gone loses nothing by being written again.
    if (!now) return false;
    return !m_stamp || *now != *m_stamp;
}

bool TextFileDocument::takeLineEndingNotice()
{
    const bool pending = m_noticePending;
    m_noticePending = false;
    return pending;
}

void TextFileDocument::setModified(bool modified)
{
    if (modified == m_modified) return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

std::optional<TextFileDocument::DiskStamp> TextFileDocument::stampOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
    return DiskStamp{qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec), qint64(st.st_size),
                     quint64(st.st_ino), quint64(st.st_dev)};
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

QString TextFileDocument::notUTF8Reason()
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

QString TextFileDocument::lineEndingNotice()
{
    return QStringLiteral("Les fins de ligne CR de ce fichier ont été enregistrées en LF.");
}
