/*
 * Tests NoteRepository's encoding, decoding, loading, saving and recovery against golden files,
 * hand-built JSON strings and real files in temporary folders. The helpers valid and note build
 * documents from pieces, so each rejection or acceptance row changes one thing in an otherwise
 * good document. Loading is checked in two forms. The writable load moves an unreadable file aside
 * under a backup name taken from the load time and starts a fresh stack. The read-only load throws
 * and leaves the file where it is. Saving is checked under file-size limits, a forced umask, paths
 * that are not regular files, and a file changed by another program. initTestCase must run first,
 * because backup names depend on the process's time zone.
 */
#include "core/notes/NoteRepository.h"
#include "core/text/Utf8.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <numeric>
#include <sys/stat.h>

namespace {

// Builds times in UTC so expected values compare with what the decoder returns without any zone
// conversion.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// idA is given in lower case and idB in upper case; QUuid::fromString accepts both, and A and B
// below hold the same ids as upper-case text.
const QUuid idA = QUuid::fromString(QStringLiteral("6f1c2a9e-0b3d-4e5f-8a7b-1c2d3e4f5a6b"));
const QUuid idB = QUuid::fromString(QStringLiteral("A0B1C2D3-E4F5-4617-8899-AABBCCDDEEFF"));

// A note text with everything the writer must escape or keep raw.
QString trickyText()
{
    // The C escapes give JSON-sensitive characters and every short escape the writer may emit,
    // followed by raw control characters that have no short form.
    QString s = QStringLiteral("a/b \"q\" \\ tab\t nl\n cr\r bs\b ff\f ");
    s += QChar(0x01);
    s += QChar(0x1F);
    s += QStringLiteral(" del");
    s += QChar(0x7F);
    // Adds an accented letter, the two Unicode line and paragraph separators and an astral emoji,
    // which is a surrogate pair in UTF-16.
    s += QString::fromUtf16(u" é ls\u2028 ps\u2029 \U0001F600 lone");
    // A lone high surrogate cannot be encoded in UTF-8, so it comes back from the golden file as
    // U+FFFD.
    s += QChar(0xD800);
    return s;
}

NoteStack goldenStack()
{
    // Times with milliseconds and a non-UTC zone: written in UTC, whole seconds.
    const QDateTime created(QDate(2024, 3, 5), QTime(15, 7, 9, 750), QTimeZone("Europe/Paris"));
    // The current id is idA, so decoding this stack gives currentIndex 0; the first note has a
    // non-UTC, millisecond creation time to test normalisation.
    return NoteStack({Note(idA, trickyText(), created, utc(2024, 3, 6, 8, 0, 0)),
                      Note(idB, QStringLiteral("Deuxieme note"), utc(2024, 3, 7, 9, 30, 5))},
                     idA);
}

QString valid(const QString &notes, const QString &extra = QString())
{
    // extra goes in before "notes" and must end with a comma, e.g. valid(n, "\"currentID\":null,")
    // gives {"version":1,"currentID":null,"notes":[n]}.
    return QStringLiteral("{\"version\":1,%1\"notes\":[%2]}").arg(extra, notes);
}

QString note(const QString &id, const QString &text,
             const QString &created = "2024-03-05T14:07:09Z",
             const QString &modified = "2024-03-05T14:07:09Z")
{
    // The text is pasted in raw, so callers pass JSON-escaped text: "\\t" decodes to a tab, while
    // "a\tb" puts a raw tab into the JSON.
    return QStringLiteral(
               "{\"id\":\"%1\",\"text\":\"%2\",\"createdAt\":\"%3\",\"modifiedAt\":\"%4\"}")
        .arg(id, text, created, modified);
}

// The upper-case text of idA and idB, the form the writer emits for ids.
const QString A = QStringLiteral("6F1C2A9E-0B3D-4E5F-8A7B-1C2D3E4F5A6B");
const QString B = QStringLiteral("A0B1C2D3-E4F5-4617-8899-AABBCCDDEEFF");

// The local time 2024-03-05 14:07:09 in the zone the tests run in.
const QDateTime loadTime(QDate(2024, 3, 5), QTime(14, 7, 9), QTimeZone("Europe/Paris"));
// The local time of loadTime as yyyyMMdd-HHmmss; it matches only because initTestCase sets the
// process zone to the zone loadTime is given in.
const QString backupName = QStringLiteral("notes.unreadable-20240305-140709.json");

} // namespace

// QtTest runs each private slot as a test, and each slot ending in _data supplies the rows for the
// slot of the same name.
class TestNoteRepository : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Backup names follow the process's zone.
        qputenv("TZ", "Europe/Paris");
        // tzset makes the C library re-read TZ, so local-time conversions in this running process
        // follow the new zone.
        tzset();
    }

    void golden_data()
    {
        QTest::addColumn<QByteArray>("encoded");
        QTest::addColumn<QString>("file");
        // The bytes are encoded in the data function, so each row carries the encoder's output to
        // compare with its golden file.
        QTest::newRow("notes") << NoteRepository::encode(goldenStack()) << "notes/format.json";
        QTest::newRow("empty notes, no current id")
            << NoteRepository::encode({}, std::nullopt) << "notes/format-empty.json";
    }
    void golden()
    {
        QFETCH(QByteArray, encoded);
        QFETCH(QString, file);
        const QByteArray expected = TestSupport::readFile(TestSupport::dataPath(file));
        QCOMPARE(encoded, expected);
        // The encoder writes no trailing newline, so the golden files must not end with one
        // either.
        QVERIFY(!encoded.endsWith('\n'));
    }

    // Decoding the golden file and encoding it again must give back the same bytes, so the format
    // is a fixed point of decode and encode.
    void goldenReadsBack()
    {
        const QByteArray bytes =
            TestSupport::readFile(TestSupport::dataPath(QStringLiteral("notes/format.json")));
        const auto stack = NoteRepository::decode(bytes);
        QVERIFY(stack);
        QCOMPARE(stack->currentIndex(), 0);
        QString expectedText = trickyText();
        // The lone surrogate at the end of trickyText was stored as the replacement character.
        expectedText.back() = QChar(0xFFFD);
        QCOMPARE(stack->notes().at(0).text, expectedText);
        // Created was 15:07:09.750 in Paris at UTC+1, so it reads back as 14:07:09 UTC with the
        // milliseconds dropped.
        QCOMPARE(stack->notes().at(0).createdAt, utc(2024, 3, 5, 14, 7, 9));
        // Re-encoding the decoded stack gives the same bytes, because the replacement character
        // and the whole-second time encode as they were read.
        QCOMPARE(NoteRepository::encode(*stack), bytes);
    }

    // Each row breaks one rule in a document that otherwise decodes.
    void decodeRejects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString good = valid(note(A, "x"));
        auto row = [](const char *name, const QString &s) { QTest::newRow(name) << s.toUtf8(); };
        QTest::newRow("empty") << QByteArray();
        row("truncated", good.left(good.size() / 2));
        QTest::newRow("invalid UTF-8")
            << valid(note(A, "x")).toUtf8().replace("\"x\"", "\"\xC3\x28\"");
        row("trailing garbage", good + " x");
        // The note helper puts a raw tab into the JSON string, which JSON forbids inside strings.
        row("raw tab in a text", valid(note(A, "a\tb")));
        row("unknown escape in a text", valid(note(A, "a\\qb")));
        row("top-level array", "[" + good + "]");
        row("top-level string", "\"notes\"");
        row("version missing", "{\"notes\":[]}");
        row("version string", "{\"version\":\"1\",\"notes\":[]}");
        row("version bool", "{\"version\":true,\"notes\":[]}");
        row("version fraction", "{\"version\":1.5,\"notes\":[]}");
        row("version 2", "{\"version\":2,\"notes\":[]}");
        // 2^63 is one past the largest int64, so the version cannot be read as an integer.
        row("version beyond int64", "{\"version\":9223372036854775808,\"notes\":[]}");
        row("notes missing", "{\"version\":1}");
        row("notes object", "{\"version\":1,\"notes\":{}}");
        row("notes null", "{\"version\":1,\"notes\":null}");
        row("note not object", valid("1"));
        row("text missing", valid("{\"id\":\"" + A +
                                  "\",\"createdAt\":\"2024-03-05T14:07:09Z\",\"modifiedAt\":"
                                  "\"2024-03-05T14:07:09Z\"}"));
        row("text number", valid(note(A, "x").replace("\"x\"", "5")));
        row("text null", valid(note(A, "x").replace("\"x\"", "null")));
        // Ids must be the 36-character hyphenated form without braces; the next three rows each
        // break one part of that form.
        row("id with braces", valid(note("{" + A + "}", "x")));
        row("id without hyphens", valid(note(QString(A).remove(u'-'), "x")));
        row("id not hex", valid(note(QString(A).replace(0, 1, "G"), "x")));
        row("id hyphen misplaced", valid(note("6F1C2A9E0-B3D-4E5F-8A7B-1C2D3E4F5A6B", "x")));
        row("createdAt without zone", valid(note(A, "x", "2024-03-05T14:07:09")));
        row("createdAt date only", valid(note(A, "x", "2024-03-05")));
        row("modifiedAt with space",
            valid(note(A, "x", "2024-03-05T14:07:09Z", "2024-03-05 14:07:09Z")));
        row("modifiedAt invalid day",
            valid(note(A, "x", "2024-03-05T14:07:09Z", "2023-02-29T14:07:09Z")));
        // Year 10000 in UTC could not be written back in four digits.
        row("time beyond year 9999 in UTC", valid(note(A, "x", "9999-12-31T23:30:00-01:00")));
        // currentID must be a UUID string; null is accepted (see decodeAccepts).
        row("currentID number", valid(note(A, "x"), "\"currentID\":3,"));
        row("currentID not a UUID", valid(note(A, "x"), "\"currentID\":\"x\","));
    }
    void decodeRejects()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        // A rejection returns an empty optional and must also fill in the error text.
        QVERIFY(!NoteRepository::decode(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    // Without a usable currentID the current index falls back to the last note, which is 1 for two
    // notes.
    void decodeAccepts_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("current");
        auto row = [](const char *name, const QString &s, const QStringList &texts, int current) {
            QTest::newRow(name) << s.toUtf8() << texts << current;
        };
        const QString two = note(A, "a") + "," + note(B, "b");
        // Versions 0, negative and 1.0 decode, while 1.5, 2 and strings are rejected: the version
        // must be an integral number no greater than 1.
        row("version 0", valid(two).replace("\"version\":1", "\"version\":0"), {"a", "b"}, 1);
        row("version negative", valid(two).replace("\"version\":1", "\"version\":-7"), {"a", "b"},
            1);
        row("version 1.0", valid(two).replace("\"version\":1", "\"version\":1.0"), {"a", "b"}, 1);
        row("currentID upper case", valid(two, "\"currentID\":\"" + A + "\","), {"a", "b"}, 0);
        row("ids in lower case",
            valid(note(A.toLower(), "a") + "," + note(B.toLower(), "b"),
                  "\"currentID\":\"" + A.toLower() + "\","),
            {"a", "b"}, 0);
        row("currentID null", valid(two, "\"currentID\":null,"), {"a", "b"}, 1);
        row("currentID unknown",
            valid(two, "\"currentID\":\"00000000-0000-0000-0000-000000000000\","), {"a", "b"}, 1);
        row("unknown keys ignored",
            valid(note(A, "a").replace("{", "{\"tags\":[1],") + "," + note(B, "b"),
                  "\"extra\":{\"x\":1},"),
            {"a", "b"}, 1);
        // The space note is blank and dropped; the "\\t" note decodes to a tab and is blank too,
        // but it is kept because it is current. With "c" left after it, the current index becomes
        // 0.
        row("blank current kept, other blanks dropped",
            valid(note(A, " ") + "," + note(B, "\\t") + "," +
                      note("11111111-2222-3333-4444-555555555555", "c"),
                  "\"currentID\":\"" + B + "\","),
            {"\t", "c"}, 0);
        // An empty notes array decodes to a stack of one blank note.
        row("empty notes", valid(""), {""}, 0);
        // With repeated members the last one wins, so the invalid earlier values of version, notes
        // and text are ignored.
        row("duplicate members: the last counts",
            "{\"version\":\"x\",\"notes\":5,\"version\":1,\"notes\":[" +
                note(A, "a").replace("\"text\":\"a\"", "\"text\":1,\"text\":\"a\"") + "]}",
            {"a"}, 0);
        row("fraction and offset",
            valid(note(A, "a", "2024-03-05T15:07:09.123+01:00", "2024-03-05T14:07:09.5Z")), {"a"},
            0);
        // A leading UTF-8 byte order mark is skipped before the JSON is parsed.
        QTest::newRow("leading BOM")
            << QByteArray("\xEF\xBB\xBF") + valid(note(A, "a")).toUtf8() << QStringList{"a"} << 0;
    }
    void decodeAccepts()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        QFETCH(int, current);
        QString error;
        const auto stack = NoteRepository::decode(bytes, &error);
        // On failure the decoder's error text is shown as the test message.
        QVERIFY2(stack, qPrintable(error));
        QStringList actual;
        for (const Note &n : stack->notes())
            actual << n.text;
        QCOMPARE(actual, texts);
        QCOMPARE(stack->currentIndex(), current);
    }

    // The decoder keeps milliseconds and converts offsets: 15:07:09.123+01:00 becomes 14:07:09.123
    // UTC. Only the writer drops the milliseconds.
    void decodedTimes()
    {
        const auto stack = NoteRepository::decode(
            valid(note(A, "a", "2024-03-05T15:07:09.123+01:00", "2024-03-05T14:07:09.5Z"))
                .toUtf8());
        QVERIFY(stack);
        QCOMPARE(stack->current().createdAt, utc(2024, 3, 5, 14, 7, 9, 123));
        QCOMPARE(stack->current().modifiedAt, utc(2024, 3, 5, 14, 7, 9, 500));
        // The note's id is written as upper-case text, yet it equals idA, which was parsed from
        // lower case.
        QCOMPARE(stack->current().id, idA);
    }

    void loadMissingFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sub/notes.json"));
        // A missing file gives a Fresh result with one blank note.
        const auto result = NoteRepository(path).load(loadTime);
        QCOMPARE(result.kind(), NoteRepository::LoadResult::Fresh);
        QCOMPARE(result.stack().count(), 1);
        QVERIFY(result.stack().current().isBlank());
        QCOMPARE(NoteRepository(path).loadReadOnly().kind(), NoteRepository::LoadResult::Fresh);
        // Neither form of load creates the missing parent folder.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("sub"))));
    }

    void saveAndLoad()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/c/notes.json"));
        const NoteRepository repo(path);
        NoteStack stack = goldenStack();
        // An edit, a move and a deletion make the saved stack differ from goldenStack and set
        // lastDeleted.
        stack.goNewer(utc(2024, 4, 1, 0, 0, 0));
        stack.updateCurrentText(QStringLiteral("chemin /tmp/x \"cite\" \\ \t ete"),
                                utc(2024, 4, 1, 0, 0, 1, 999));
        stack.goOlder();
        stack.deleteCurrent();
        QVERIFY(stack.lastDeleted());
        // Saving creates all the missing folders in a/b/c.
        repo.save(stack);

        const QByteArray bytes = TestSupport::readFile(path);
        QCOMPARE(bytes, NoteRepository::encode(stack));
        // The file starts with currentID as the first key, using a two-space indent, " : " between
        // key and value, and an upper-case id without braces.
        QVERIFY(
            bytes.startsWith("{\n  \"currentID\" : \"" +
                             stack.current().id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

        const auto result = repo.load(loadTime);
        QCOMPARE(result.kind(), NoteRepository::LoadResult::Loaded);
        // A process that may not write the file reads the same.
        QCOMPARE(repo.loadReadOnly(), result);
        QCOMPARE(result.stack().currentIndex(), stack.currentIndex());
        // lastDeleted is not stored in the file, so the reloaded stack has none.
        QCOMPARE(result.stack().lastDeleted(), std::nullopt);
        QCOMPARE(result.stack().count(), stack.count());
        for (qsizetype i = 0; i < stack.count(); ++i) {
            const Note &a = stack.notes().at(i), &b = result.stack().notes().at(i);
            QCOMPARE(b.id, a.id);
            // Only the tricky text holds a lone surrogate, which reads back as U+FFFD.
            QCOMPARE(b.text, a.text == trickyText()
                                 ? QString(a.text).replace(QChar(0xD800), QChar(0xFFFD))
                                 : a.text);
            // Saved times are cut to whole seconds, e.g. 00:00:01.999 reads back as 00:00:01.
            QCOMPARE(b.createdAt, a.createdAt.addMSecs(-a.createdAt.time().msec()));
            QCOMPARE(b.modifiedAt, a.modifiedAt.addMSecs(-a.modifiedAt.time().msec()));
        }
        // Saving replaces the file.
        stack.updateCurrentText(QStringLiteral("v2"), utc(2024, 4, 2, 0, 0, 0));
        repo.save(stack);
        QCOMPARE(TestSupport::readFile(path), NoteRepository::encode(stack));
        // Listing hidden files too shows that no temporary or leftover file stays beside the
        // replaced notes file.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b/c"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("notes.json")});
    }

    void recovers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileName");
        // Each row is file content that load cannot decode; the file name varies only in the last
        // row.
        QTest::newRow("truncated") << valid(note(A, "a")).toUtf8().left(30) << "notes.json";
        QTest::newRow("invalid UTF-8")
            << QByteArray("{\"version\":1,\"notes\":[],\"x\":\"\xFF\"}") << "notes.json";
        QTest::newRow("wrong types")
            << QByteArray("{\"version\":\"1\",\"notes\":{}}") << "notes.json";
        QTest::newRow("newer version")
            << QByteArray("{\"version\":2,\"notes\":[]}") << "notes.json";
        QTest::newRow("empty file") << QByteArray() << "notes.json";
        QTest::newRow("not JSON") << QByteArray("{ pas du JSON") << "notes.json";
        // Whatever the notes file is called, backups start with "notes.".
        QTest::newRow("other file name") << QByteArray("garbage") << "work.json";
    }
    void recovers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        QVERIFY(TestSupport::writeFile(path, bytes));
        // A process that may not write the file refuses it and leaves it
        // where it is.
        try {
            NoteRepository(path).loadReadOnly();
            QFAIL("loadReadOnly should throw");
        } catch (const NoteFileError &e) {
            // The read-only error names the path followed by " illisible : " and the reason.
            QVERIFY2(e.message().startsWith(path + QStringLiteral(" illisible : ")),
                     qPrintable(e.message()));
        }
        QCOMPARE(TestSupport::readFile(path), bytes);
        // The read-only load made no backup in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{fileName});

        const auto result = NoteRepository(path).load(loadTime);
        QCOMPARE(result.kind(), NoteRepository::LoadResult::Recovered);
        // The backup is placed in the notes file's folder and named from loadTime.
        QCOMPARE(result.backupPath(), dir.filePath(backupName));
        QCOMPARE(result.stack().count(), 1);
        QVERIFY(result.stack().current().isBlank());
        // The unreadable file is moved, not copied: the original path is gone and the backup holds
        // its bytes.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(TestSupport::readFile(result.backupPath()), bytes);
    }

    void backupNameTakenWithinSameSecond()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        const NoteRepository repo(path);
        QVERIFY(TestSupport::writeFile(path, "first"));
        QCOMPARE(repo.load(loadTime).kind(), NoteRepository::LoadResult::Recovered);
        QVERIFY(TestSupport::writeFile(path, "second"));
        try {
            // 900 ms later is still 14:07:09, so the backup name is the same as the first one and
            // load throws instead of overwriting it.
            repo.load(loadTime.addMSecs(900));
            QFAIL("load should throw");
        } catch (const NoteFileError &e) {
            QVERIFY2(e.message().contains(backupName + QStringLiteral(" existe déjà")),
                     qPrintable(e.message()));
        }
        // After the failed load, the new file and the first backup are both untouched.
        QCOMPARE(TestSupport::readFile(path), QByteArray("second"));
        QCOMPARE(TestSupport::readFile(dir.filePath(backupName)), QByteArray("first"));
    }

    void notRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << "folder";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to folder") << "link";
    }
    // A folder, a FIFO or a link to a folder sits at the notes path; load, read-only load and save
    // must all throw.
    void notRegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("target"))));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), path));
        }
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const NoteRepository repo(path);
        QVERIFY_THROWS_EXCEPTION(NoteFileError, repo.load(loadTime));
        QVERIFY_THROWS_EXCEPTION(NoteFileError, repo.loadReadOnly());
        QVERIFY_THROWS_EXCEPTION(NoteFileError, repo.save(NoteStack()));
        // Nothing moved, nothing replaced.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                 before);
        // The path is still not a regular file, so save did not replace it.
        QVERIFY(!QFileInfo(path).isFile());
        if (kind == u"folder") QVERIFY(QFileInfo(path + QStringLiteral("/inside")).isDir());
    }

    void saveFailures()
    {
        QTemporaryDir dir;
        // A regular file where the folder should be.
        QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("blocker")), "x"));
        // The notes folder would have to be created where a regular file already exists, so
        // creating the folder fails.
        const NoteRepository repo(dir.filePath(QStringLiteral("blocker/notes.json")));
        try {
            repo.save(NoteStack());
            QFAIL("save should throw");
        } catch (const NoteFileError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("impossible de créer le dossier")),
                     qPrintable(e.message()));
        }
        // The blocking file keeps its content.
        QCOMPARE(TestSupport::readFile(dir.filePath(QStringLiteral("blocker"))), QByteArray("x"));
    }

    // A save that does not fit under the file-size limit. A small file is
    // written in one piece, which QSaveFile held in its 16 KiB buffer until the
    // flush inside commit(), whose failure went unreported while a truncated
    // file replaced the notes. A large one is streamed: notes of 330 KB each
    // end a piece, and the last piece, the closing brackets, is what that
    // buffer used to hold.
    void saveUnderFileSizeLimit_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<QString>("where");
        QTest::newRow("small, first bytes") << false << "first";
        QTest::newRow("small, last bytes") << false << "last";
        QTest::newRow("large, first piece") << true << "first";
        QTest::newRow("large, middle piece") << true << "middle";
        QTest::newRow("large, last piece") << true << "last";
        QTest::newRow("large, exact fit") << true << "fit";
    }
    void saveUnderFileSizeLimit()
    {
        QFETCH(bool, large);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        const NoteRepository repo(path);
        // Saves a first version so that old holds what a failed save must leave in place.
        repo.save(goldenStack());
        const QByteArray old = TestSupport::readFile(path);

        QList<Note> notes;
        // Large gives three notes of 30000 repetitions each; small gives one note of 1000
        // repetitions, which is written in one piece.
        for (int i = 0; i < (large ? 3 : 1); ++i)
            notes.append(Note(QUuid::createUuid(),
                              QStringLiteral("note \"/\n").repeated(large ? 30000 : 1000),
                              utc(2024, 3, 5, 14, 7, 9)));
        const NoteStack stack(notes);
        QList<qsizetype> pieces;
        // The streaming encode hands each piece to the callback; only the sizes are recorded.
        NoteRepository::encode(stack.notes(), stack.current().id,
                               [&](QByteArrayView bytes) { pieces.append(bytes.size()); });
        // Three notes give four pieces: one ends at each note, and the last one holds the closing
        // brackets.
        QCOMPARE(pieces.size(), large ? 4 : 1);
        QVERIFY(pieces.last() < 16384);
        const qsizetype total = std::accumulate(pieces.begin(), pieces.end(), qsizetype(0));
        qint64 limit = total;
        // first stops inside the first piece, middle halfway through the second, and last a few
        // bytes short of the total: half the last piece, at most 10. fit allows exactly the total.
        if (where == u"first")
            limit = 4096;
        else if (where == u"middle")
            limit = pieces[0] + pieces[1] / 2;
        else if (where == u"last")
            limit = total - qMin(pieces.last() / 2, 10);

        // The lambda's returned bytes come back as run.output: "saved" or the error message.
        const auto run = TestSupport::runWithFileSizeLimit(limit, [&] {
            try {
                repo.save(stack);
                return QByteArray("saved");
            } catch (const NoteFileError &error) {
                return error.message().toUtf8();
            }
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        // Hidden entries are listed too, so a leftover temporary file would fail the check.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"notes.json"});
        if (where == u"fit") {
            QCOMPARE(run.output, QByteArray("saved"));
            QCOMPARE(TestSupport::readFile(path), NoteRepository::encode(stack));
            return;
        }
        QCOMPARE(QString::fromUtf8(run.output),
                 QStringLiteral("impossible d’écrire %1 : fichier trop volumineux").arg(path));
        // A failed save leaves the earlier file byte for byte.
        QCOMPARE(TestSupport::readFile(path), old);
    }

    // What the program creates for the notes is the user's alone, whatever
    // the umask: folders 0700, files 0600. What exists keeps its mode.
    void privateModes()
    {
        // Under umask 022, new folders would be 0755 and files 0644; the expected 0700 and 0600
        // show the modes are set explicitly.
        const mode_t umaskBefore = ::umask(022);
        const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
        QTemporaryDir dir;
        const auto mode = [&](const QString &name) {
            return TestSupport::fileMode(dir.filePath(name));
        };
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))));
        // home exists beforehand with mode 0705 and must keep it.
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("home")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther));

        // A first save makes the missing folders and the file.
        const NoteRepository fresh(dir.filePath(QStringLiteral("home/data/Ondrel/notes.json")));
        fresh.save(goldenStack());
        QCOMPARE(mode(QStringLiteral("home")), 0705u);
        QCOMPARE(mode(QStringLiteral("home/data")), 0700u);
        QCOMPARE(mode(QStringLiteral("home/data/Ondrel")), 0700u);
        QCOMPARE(mode(QStringLiteral("home/data/Ondrel/notes.json")), 0600u);

        // The user opened it to the group: saves keep that.
        QVERIFY(QFile::setPermissions(fresh.filePath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        fresh.save(NoteStack());
        // The group-read mode set on the existing file survives the save: 0640.
        QCOMPARE(mode(QStringLiteral("home/data/Ondrel/notes.json")), 0640u);

        // An unreadable file moved aside is private, whatever its mode was.
        const QString shared = dir.filePath(QStringLiteral("home/notes.json"));
        QVERIFY(TestSupport::writeFile(shared, "garbage"));
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner |
                                                  QFile::ReadGroup | QFile::ReadOther));
        // The unreadable file was 0644, but its backup must be 0600.
        const auto result = NoteRepository(shared).load(loadTime);
        QCOMPARE(result.kind(), NoteRepository::LoadResult::Recovered);
        QCOMPARE(mode(QStringLiteral("home/") + backupName), 0600u);
    }

    // A checked save keeps another program's version under a name of its
    // own, never replacing an earlier backup. When the disk takes no more,
    // nothing is lost: a write that fails leaves their file in place (and is
    // tried again later), and so does a backup that does not fit.
    void checkedSaveKeepsTheOtherVersion_data()
    {
        QTest::addColumn<bool>("theirsLarge");
        QTest::addColumn<QStringList>("outcomes");
        QTest::newRow("our write fails, then fits")
            << false
            << QStringList{"impossible d’écrire %1 : fichier trop volumineux", "", "saved",
                           "notes.unreadable-20240305-140709-2.json"};
        QTest::newRow("their version does not fit")
            << true
            << QStringList{"impossible d’écrire %1 : fichier trop volumineux", "",
                           "impossible de garder la version de %1 modifiée par un autre "
                           "programme (%2/notes.unreadable-20240305-140709-2.json : "
                           "fichier trop volumineux)",
                           ""};
    }
    void checkedSaveKeepsTheOtherVersion()
    {
        QFETCH(bool, theirsLarge);
        QFETCH(QStringList, outcomes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));
        const NoteRepository repo(path);
        repo.save(goldenStack());
        // The stamp records the file as this process last loaded it; writing theirs afterwards
        // makes the file differ from it, so the next save sees another program's change.
        FileStamp known = repo.load(loadTime).stamp();
        QVERIFY(known.exists);
        // Taking backupName forces the kept copy to the "-2" name.
        QVERIFY(TestSupport::writeFile(dir.filePath(backupName), "older backup"));
        const auto stackOf = [](qsizetype size) {
            return NoteStack({Note(idA, QString(size, u'x'), utc(2024, 3, 5, 14, 7, 9))});
        };
        // Ten characters keep their version under the 16384-byte limit; 20000 put it over the
        // limit, so it cannot be copied into a backup.
        const QByteArray theirs = NoteRepository::encode(stackOf(theirsLarge ? 20000 : 10));
        QVERIFY(TestSupport::writeFile(path, theirs));

        // Ours too large, then small enough.
        const auto run = TestSupport::runWithFileSizeLimit(16384, [&] {
            QStringList seen;
            for (const qsizetype size : {20000, 20}) {
                QString kept;
                try {
                    // loadTime names any backup, known is the expected state of the file, and kept
                    // receives the path of their kept version, if any.
                    repo.save(stackOf(size), loadTime, known, &kept);
                    seen << QStringLiteral("saved");
                } catch (const NoteFileError &error) {
                    seen << error.message();
                }
                // Each attempt adds the outcome and then the kept file name, which is empty when
                // nothing was kept.
                seen << QFileInfo(kept).fileName();
            }
            return seen.join(u'|').toUtf8();
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        for (QString &outcome : outcomes)
            outcome = outcome.arg(path, dir.path());
        QCOMPARE(QString::fromUtf8(run.output).split(u'|'), outcomes);
        // The earlier backup is never overwritten.
        QCOMPARE(TestSupport::readFile(dir.filePath(backupName)), QByteArray("older backup"));
        const QString second =
            dir.filePath(QStringLiteral("notes.unreadable-20240305-140709-2.json"));
        QCOMPARE(TestSupport::readFile(path),
                 theirsLarge ? theirs : NoteRepository::encode(stackOf(20)));
        if (!theirsLarge) QCOMPARE(TestSupport::readFile(second), theirs);
        // notes.json and the older backup always remain; the "-2" copy is added only when their
        // version fit.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
                 theirsLarge ? 2 : 3);
    }

    void backupFileName()
    {
        QCOMPARE(NoteRepository::backupFileName(loadTime), backupName);
        // The process's zone, not the zone the time was given in.
        QCOMPARE(NoteRepository::backupFileName(utc(2024, 12, 31, 23, 30, 0)),
                 QStringLiteral("notes.unreadable-20250101-003000.json"));
    }

    void filePaths_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("expected");
        const QString def = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Ondrel/notes.json");
        QTest::newRow("unset") << QByteArray() << false << def;
        // An empty variable is treated as unset and gives the default path.
        QTest::newRow("empty counts as unset") << QByteArray() << true << def;
        QTest::newRow("absolute") << QByteArray("/srv/n/work.json") << true << "/srv/n/work.json";
        // A relative value is resolved against the current working directory.
        QTest::newRow("relative") << QByteArray("sub/work.json") << true
                                  << QDir::currentPath() + "/sub/work.json";
    }
    void filePaths()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, set);
        QFETCH(QString, expected);
        if (set)
            qputenv("ONDREL_NOTES_FILE", value);
        else
            qunsetenv("ONDREL_NOTES_FILE");
        QCOMPARE(NoteRepository::filePathFromEnvironment(), expected);
        // Unset again so the default path below and later tests do not see the variable.
        qunsetenv("ONDREL_NOTES_FILE");
        QVERIFY(NoteRepository::defaultFilePath().endsWith(QStringLiteral("/Ondrel/notes.json")));
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestNoteRepository)
#include "tst_noterepository.moc"
