#include "core/notes/NoteRepository.h"

#include "core/io/AtomicFileWriter.h"
#include "core/io/ContentHash.h"
#include "core/io/FileDescriptor.h"
#include "core/io/FileErrorText.h"
#include "core/io/PrivateFiles.h"
#include "core/io/RegularFile.h"
#include "core/io/RenameNoReplace.h"
#include "core/json/IsoDateTime.h"
#include "core/json/JsonReader.h"
#include "core/json/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return qt_error_string(code);
}

NoteFileError notRegularFile(const QString &path)
{
    return NoteFileError(QStringLiteral("%1 n’est pas un fichier ordinaire").arg(path),
                         QStringLiteral("%1 exists but is not a regular file").arg(path));
}

// The canonical 36-character form, either case. QUuid::fromString alone also
// takes braces and other lengths.
std::optional<QUuid> parseId(QStringView s)
{
    if (s.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = s[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-') return std::nullopt;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                     (c >= u'A' && c <= u'F'))) {
            return std::nullopt;
        }
    }
    return QUuid::fromString(s);
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A time the writer can write back: its UTC year must keep four digits, or
// the next load would reject the file that this one accepted.
std::optional<QDateTime> parseTime(QStringView s)
{
    auto t = IsoDateTime::parse(s);
    if (!t) return std::nullopt;
    const int year = t->toUTC().date().year();
    if (year < 1 || year > 9999) return std::nullopt;
    return t;
}

// An integral number within qint64.
std::optional<qint64> integer(double d)
{
    if (std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(d);
}

// A member read as a string: absent, present with another type, or its text.
// A later duplicate replaces an earlier one.
struct StringMember {
    enum State { Absent, WrongType, Present } state = Absent;
    QString text;

    void read(JsonReader &reader)
    {
        if (reader.peek() == JsonReader::Kind::String) {
            state = reader.readString(text) ? Present : WrongType;
        } else {
            reader.skipValue();
            state = WrongType;
        }
    }
};

// One element of "notes". On a decoding error, *error is set and the rest of
// the element is still read, so that the reader stays in step.
std::optional<Note> readNote(JsonReader &reader, qsizetype index, QString &key, QString *error)
{
    auto fail = [&](const char *what) -> std::optional<Note> {
        if (error) *error = QStringLiteral("note %1 : %2").arg(index).arg(QLatin1StringView(what));
        return std::nullopt;
    };
    if (reader.peek() != JsonReader::Kind::Object) {
        reader.skipValue();
        return fail("pas un objet");
    }
    StringMember id, text, createdAt, modifiedAt;
    reader.beginObject();
    while (reader.nextKey(key)) {
        if (key == u"id")
            id.read(reader);
        else if (key == u"text")
            text.read(reader);
        else if (key == u"createdAt")
            createdAt.read(reader);
        else if (key == u"modifiedAt")
            modifiedAt.read(reader);
        else
            reader.skipValue();
    }
    if (reader.failed()) return std::nullopt;
    if (id.state != StringMember::Present) return fail("\"id\" absent ou pas un texte");
    if (text.state != StringMember::Present) return fail("\"text\" absent ou pas un texte");
    if (createdAt.state != StringMember::Present)
        return fail("\"createdAt\" absent ou pas un texte");
    if (modifiedAt.state != StringMember::Present)
        return fail("\"modifiedAt\" absent ou pas un texte");
    const auto parsedId = parseId(id.text);
    if (!parsedId) return fail("\"id\" n’est pas un UUID");
    const auto created = parseTime(createdAt.text);
    if (!created) return fail("\"createdAt\" n’est pas une date ISO 8601");
    const auto modified = parseTime(modifiedAt.text);
    if (!modified) return fail("\"modifiedAt\" n’est pas une date ISO 8601");
    return Note(*parsedId, std::move(text.text), *created, *modified);
}

} // namespace

NoteRepository::NoteRepository(QString filePath) : m_filePath(std::move(filePath)) {}

QString NoteRepository::defaultFilePath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Ondrel/notes.json");
}

QString NoteRepository::filePathFromEnvironment()
{
    // An empty value would name the working folder itself: treat it as unset.
    const QString value = qEnvironmentVariable("ONDREL_NOTES_FILE");
    if (value.isEmpty()) return defaultFilePath();
    return QFileInfo(value).absoluteFilePath();
}

QString NoteRepository::backupFileName(const QDateTime &now, int number)
{
    QString name =
        QStringLiteral("notes.unreadable-") + now.toLocalTime().toString(u"yyyyMMdd-HHmmss");
    if (number > 1) name += u'-' + QString::number(number);
    return name + QStringLiteral(".json");
}

namespace {

// The notes file read and decoded: Loaded, or Fresh when there is none.
// Nullopt, with the reason in *why, for a file that cannot be read or
// decoded, or of a newer version. Throws NoteFileError when whether a file
// is there is unknown, and when the path holds something other than a
// regular file.
std::optional<NoteRepository::LoadResult> readFile(const QString &path, QString *why)
{
    // No size limit: any notes file that fits in memory is the user's.
    const RegularFile::Result file =
        RegularFile::readNative(QFile::encodeName(path), RegularFile::noLimit);
    switch (file.status) {
    case RegularFile::Status::Read:
        if (auto stack = NoteRepository::decode(file.data, why)) {
            FileStamp stamp = file.stamp;
            stamp.contentHash = ContentHash::of(file.data);
            return NoteRepository::LoadResult::loaded(std::move(*stack), stamp);
        }
        return std::nullopt;
    case RegularFile::Status::Missing:
        return NoteRepository::LoadResult::fresh(NoteStack());
    case RegularFile::Status::Inaccessible:
        // Whether a file is there is unknown: starting fresh could later
        // overwrite it.
        throw NoteFileError(
            QStringLiteral("impossible d’accéder à %1 : %2").arg(path, systemError(file.error)),
            QStringLiteral("stat %1: %2 (errno %3)")
                .arg(path, systemError(file.error))
                .arg(file.error));
    case RegularFile::Status::NotRegular:
        // A folder, FIFO, device or socket is never read nor moved aside (it
        // is not a damaged notes file).
        throw notRegularFile(path);
    case RegularFile::Status::TooLarge:
    case RegularFile::Status::Unreadable:
        break;
    }
    if (why) *why = FileErrorText::describe(file.error);
    return std::nullopt;
}

} // namespace

NoteRepository::LoadResult NoteRepository::load(const QDateTime &now) const
{
    if (std::optional<LoadResult> result = readFile(m_filePath, nullptr)) return std::move(*result);

    const QByteArray name = QFile::encodeName(m_filePath);
    const QString backupName = backupFileName(now);
    const QString backupPath = QFileInfo(m_filePath).absolutePath() + u'/' + backupName;
    if (!renameNoReplace(name, QFile::encodeName(backupPath))) {
        const int code = errno;
        const QString reason =
            code == EEXIST ? QStringLiteral("%1 existe déjà").arg(backupName) : systemError(code);
        throw NoteFileError(
            QStringLiteral("impossible de mettre %1 de côté : %2").arg(m_filePath, reason),
            QStringLiteral("rename %1 -> %2: %3 (errno %4)")
                .arg(m_filePath, backupPath, systemError(code))
                .arg(code));
    }
    // The notes it holds are the user's alone, whatever the file's mode was.
    ::chmod(QFile::encodeName(backupPath).constData(), mode_t(PrivateFiles::fileMode));
    return LoadResult::recovered(NoteStack(), backupPath);
}

NoteRepository::LoadResult NoteRepository::loadReadOnly() const
{
    QString why;
    if (std::optional<LoadResult> result = readFile(m_filePath, &why)) return std::move(*result);
    throw NoteFileError(QStringLiteral("%1 illisible : %2").arg(m_filePath, why),
                        QStringLiteral("read %1: %2").arg(m_filePath, why));
}

void NoteRepository::save(const NoteStack &stack) const
{
    write(stack, QDateTime(), nullptr, nullptr);
}

void NoteRepository::save(const NoteStack &stack, const QDateTime &now, FileStamp &known,
                          QString *kept) const
{
    write(stack, now, &known, kept);
}

void NoteRepository::write(const NoteStack &stack, const QDateTime &now, FileStamp *known,
                           QString *kept) const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!PrivateFiles::makePath(folder))
        throw NoteFileError(QStringLiteral("impossible de créer le dossier %1").arg(folder),
                            QStringLiteral("mkpath %1 failed").arg(folder));
    // The atomic replace would put a file where a folder, FIFO or device is.
    struct stat st;
    const bool exists = ::stat(QFile::encodeName(m_filePath).constData(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) throw notRegularFile(m_filePath);

    AtomicFileWriter file(m_filePath);
    // The replacement keeps the mode of the file it replaces; a new one is private.
    if (file.open() && (exists || file.setPermissions(PrivateFiles::fileMode))) {
        ContentHash hash;
        // After a failure the remaining pieces are still encoded, but written nowhere.
        encode(stack.notes(), stack.current().id, [&](QByteArrayView bytes) {
            if (known) hash.add(bytes);
            file.write(bytes);
        });
        // The last look at the disk comes once the long part, writing, is
        // over, so that a change made meanwhile is seen too.
        if (known && file.sync()) {
            const QString backup = keepOtherVersion(now, *known);
            if (kept && !backup.isEmpty()) *kept = backup;
        }
        const std::optional<FileStamp> written = known ? file.stamp() : std::nullopt;
        if (file.commit()) {
            if (known) {
                // The move keeps the attributes; should they be unknown, the
                // next save reads the file and compares the bytes.
                *known = written.value_or(FileStamp{true, 0, 0, -1, 0, 0});
                known->contentHash = hash.result();
            }
            return;
        }
    }
    const QString reason = file.errorString();
    throw NoteFileError(
        QStringLiteral("impossible d’écrire %1 : %2").arg(m_filePath, reason),
        QStringLiteral("write %1: %2 (errno %3)").arg(m_filePath, reason).arg(file.errorCode()));
}

QString NoteRepository::keepOtherVersion(const QDateTime &now, FileStamp &known) const
{
    const QByteArray name = QFile::encodeName(m_filePath);
    auto cannot = [&](const QString &what, int code) {
        return NoteFileError(QStringLiteral("impossible de garder la version de %1 modifiée par un "
                                            "autre programme (%2 : %3)")
                                 .arg(m_filePath, what, FileErrorText::describe(code)),
                             QStringLiteral("keep other version of %1: %2: %3 (errno %4)")
                                 .arg(m_filePath, what, systemError(code))
                                 .arg(code));
    };
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        // Removed by someone else: nothing to keep, ours takes its place.
        if (errno == ENOENT) return QString();
        throw cannot(QStringLiteral("accès"), errno);
    }
    if (!S_ISREG(st.st_mode)) throw notRegularFile(m_filePath);

    // The bytes are compared every time: a rewrite in place that keeps the
    // size and puts the time back (or lands within a coarse time stamp)
    // leaves every attribute as it was.
    const RegularFile::Result other = RegularFile::readNative(name, RegularFile::noLimit);
    if (other.status == RegularFile::Status::Missing) return QString();
    if (!other.ok()) throw cannot(QStringLiteral("lecture"), other.error ? other.error : EIO);
    FileStamp seen = other.stamp;
    seen.contentHash = ContentHash::of(other.data);
    if (known.exists && seen.size == known.size && seen.contentHash == known.contentHash) {
        // Ours, touched, or the same bytes written back: nothing of theirs
        // to lose.
        known = seen;
        return QString();
    }

    // A name of its own, never one taken: O_EXCL.
    const QString folder = QFileInfo(m_filePath).absolutePath();
    for (int number = 1; number <= 100; ++number) {
        const QString path = folder + u'/' + backupFileName(now, number);
        const QByteArray backupName = QFile::encodeName(path);
        const int fd = ::open(backupName.constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                              mode_t(PrivateFiles::fileMode));
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw cannot(path, errno);
        }
        int code = FileDescriptor::writeAll(fd, other.data);
        if (code == 0) code = FileDescriptor::syncData(fd);
        if (::close(fd) != 0 && code == 0 && errno != EINTR) code = errno;
        if (code != 0) {
            ::unlink(backupName.constData());
            throw cannot(path, code);
        }
        // Kept: a write that fails after this will not keep it a second time.
        known = seen;
        return path;
    }
    throw cannot(folder, EEXIST);
}

void NoteRepository::encode(const QList<Note> &notes, const std::optional<QUuid> &currentId,
                            const Sink &sink)
{
    // A save runs at every pause in typing: stream through one small buffer
    // rather than building the whole file in memory.
    constexpr qsizetype piece = 256 * 1024;
    JsonWriter w(JsonWriter::Options{2, true, true});
    w.beginObject();
    if (currentId) w.key(u"currentID").value(idText(*currentId));
    w.key(u"notes").beginArray();
    for (const Note &note : notes) {
        w.beginObject();
        w.key(u"createdAt").value(IsoDateTime::format(note.createdAt));
        w.key(u"id").value(idText(note.id));
        w.key(u"modifiedAt").value(IsoDateTime::format(note.modifiedAt));
        w.key(u"text").value(note.text);
        w.endObject();
        if (w.bytes().size() >= piece) w.drain(sink);
    }
    w.endArray();
    w.key(u"version").value(currentVersion);
    w.endObject();
    w.drain(sink);
}

QByteArray NoteRepository::encode(const QList<Note> &notes, const std::optional<QUuid> &currentId)
{
    QByteArray out;
    encode(notes, currentId, [&](QByteArrayView bytes) { out.append(bytes); });
    return out;
}

QByteArray NoteRepository::encode(const NoteStack &stack)
{
    return encode(stack.notes(), stack.current().id);
}

std::optional<NoteStack> NoteRepository::decode(QByteArrayView bytes, QString *error)
{
    auto fail = [&](const QString &why) -> std::optional<NoteStack> {
        if (error) *error = why;
        return std::nullopt;
    };
    // QJsonDocument is not used: its parser slows down on escapes (every
    // line break and every "/" in a note) and accepts raw control characters.
    JsonReader reader(bytes);
    if (reader.peek() != JsonReader::Kind::Object) {
        reader.skipValue();
        if (!reader.atEnd())
            return fail(QStringLiteral("JSON invalide à l’octet %1").arg(reader.errorOffset()));
        return fail(QStringLiteral("le document n’est pas un objet"));
    }

    // Members are checked once the whole document has been read: a
    // duplicate key replaces the earlier member.
    enum State { Absent, WrongType, Present };
    State versionState = Absent;
    double version = 0;
    State notesState = Absent;
    QList<Note> notes;
    QString notesError;
    State currentState = Absent;
    QString currentText;

    QString key;
    reader.beginObject();
    while (reader.nextKey(key)) {
        if (key == u"version") {
            versionState = reader.peek() == JsonReader::Kind::Number && reader.readNumber(version)
                               ? Present
                               : WrongType;
            if (versionState == WrongType) reader.skipValue();
        } else if (key == u"notes") {
            notes.clear();
            notesError.clear();
            if (reader.peek() != JsonReader::Kind::Array) {
                reader.skipValue();
                notesState = WrongType;
                continue;
            }
            notesState = Present;
            reader.beginArray();
            for (qsizetype i = 0; reader.nextElement(); ++i) {
                if (!notesError.isEmpty()) {
                    reader.skipValue();
                    continue;
                }
                if (auto note = readNote(reader, i, key, &notesError))
                    notes.append(std::move(*note));
            }
        } else if (key == u"currentID") {
            const JsonReader::Kind kind = reader.peek();
            if (kind == JsonReader::Kind::Null) {
                reader.readNull();
                currentState = Absent;
            } else if (kind == JsonReader::Kind::String) {
                reader.readString(currentText);
                currentState = Present;
            } else {
                reader.skipValue();
                currentState = WrongType;
            }
        } else {
            reader.skipValue();
        }
    }
    if (!reader.atEnd())
        return fail(QStringLiteral("JSON invalide à l’octet %1").arg(reader.errorOffset()));

    const auto versionNumber = versionState == Present ? integer(version) : std::nullopt;
    if (!versionNumber) return fail(QStringLiteral("\"version\" absent ou pas un entier"));
    if (*versionNumber > currentVersion)
        return fail(QStringLiteral("version %1 non prise en charge").arg(*versionNumber));
    if (notesState != Present) return fail(QStringLiteral("\"notes\" absent ou pas un tableau"));
    if (!notesError.isEmpty()) return fail(notesError);
    std::optional<QUuid> currentId;
    if (currentState == WrongType ||
        (currentState == Present && !(currentId = parseId(currentText))))
        return fail(QStringLiteral("\"currentID\" n’est pas un UUID"));
    return NoteStack(std::move(notes), currentId);
}
