/*
 * Exercises the probe's notes-save and notes-load subcommands against a JSON notes file.
 * notes-save reads a document on stdin and prints the normalised file bytes. notes-load reads a
 * path, given a fixed --now instant, and reports whether the notes were fresh, loaded or
 * recovered. Every run goes through probe(), which sets TZ so the local-time backup names are
 * predictable. load() reuses one temporary folder through several steps in order, so each step
 * depends on the files the previous one left.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Run = TestSupport::ProbeRun;

namespace {

// The backup's time stamp follows the process's zone.
Run probe(const QStringList &args, const QByteArray &input = QByteArray())
{
    // Starts from an empty QProcessEnvironment and adds only TZ.
    QProcessEnvironment env;
    env.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Paris"));
    return TestSupport::runProbe(args, input, env);
}

// The backup name 20240305-140709 in load() comes from this instant shifted one hour to Paris
// time.
const char *now = "2024-03-05T13:07:09Z"; // 14:07:09 in Paris

} // namespace

class TestNotesProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives stdin and the exact stdout of notes-save.
    void saveWritesTheFileBytes_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        const QByteArray golden =
            TestSupport::readFile(TestSupport::dataPath(QStringLiteral("notes/format.json")));
        // The golden file must round-trip byte for byte.
        QTest::newRow("golden file unchanged") << golden << golden;
        // The lowercase id is upper-cased and copied into currentID. modifiedAt 15:07:09.9+01:00
        // becomes 14:07:09Z, converted to UTC with the fraction dropped rather than rounded. The
        // unknown "x" member is removed, version 0 becomes 1, keys are sorted, "/" is escaped and
        // the output has no trailing newline.
        QTest::newRow("normalised")
            << QByteArray("{\"notes\":[{\"text\":\"a/b\",\"id\":\"a0b1c2d3-e4f5-4617-8899-"
                          "aabbccddeeff\",\"modifiedAt\":\"2024-03-05T15:07:09.9+01:00\","
                          "\"createdAt\":\"2024-03-05T14:07:09Z\",\"x\":1}],\"version\":0}")
            << QByteArray("{\n  \"currentID\" : \"A0B1C2D3-E4F5-4617-8899-AABBCCDDEEFF\",\n"
                          "  \"notes\" : [\n    {\n"
                          "      \"createdAt\" : \"2024-03-05T14:07:09Z\",\n"
                          "      \"id\" : \"A0B1C2D3-E4F5-4617-8899-AABBCCDDEEFF\",\n"
                          "      \"modifiedAt\" : \"2024-03-05T14:07:09Z\",\n"
                          "      \"text\" : \"a\\/b\"\n    }\n  ],\n  \"version\" : 1\n}");
        // An unsupported version is reported on stdout with exit code 0, not as a usage error.
        QTest::newRow("unusable") << QByteArray("{\"version\":2,\"notes\":[]}")
                                  << QByteArray("{\"error\":\"version 2 non prise en charge\"}\n");
    }
    void saveWritesTheFileBytes()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        // Each input runs once plainly and once with --repeat 3, and both runs must print the same
        // bytes.
        for (const QStringList &args :
             {QStringList{"notes-save"}, QStringList{"notes-save", "--repeat", "3"}}) {
            const Run r = probe(args, input);
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.out, output);
        }
    }

    void load()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.json"));

        // No file.
        Run r = probe({"notes-load", "--now", now, path});
        QCOMPARE(r.exitCode, 0);
        QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // QJsonObject returns keys sorted, so this checks only the set of keys. The startsWith
        // below checks their order in the raw output.
        QCOMPARE(o.keys(), QStringList({"backup", "current", "notes", "result"}));
        QVERIFY(r.out.startsWith(
            "{\"result\":\"fresh\",\"backup\":null,\"current\":0,\"notes\":[{\"id\":"));
        QCOMPARE(o.value(u"notes").toArray().size(), 1);
        // Loading with no file yields one fresh note but must not create the file.
        QVERIFY(!QFileInfo::exists(path));

        // A file.
        QVERIFY(TestSupport::writeFile(path, TestSupport::readFile(TestSupport::dataPath(
                                                 QStringLiteral("notes/format.json")))));
        r = probe({"notes-load", "--now", now, path});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(
            "{\"result\":\"loaded\",\"backup\":null,\"current\":0,\"notes\":[{\"id\":\"6F1C2A9E-"
            "0B3D-4E5F-8A7B-1C2D3E4F5A6B\",\"text\":\"a/b \\\"q\\\" \\\\ tab\\t nl\\n"));
        // The raw output must end with the last note of the golden file in its original order,
        // with timestamps written in UTC.
        QVERIFY(r.out.endsWith(
            "{\"id\":\"A0B1C2D3-E4F5-4617-8899-AABBCCDDEEFF\",\"text\":\"Deuxieme note\","
            "\"createdAt\":\"2024-03-07T09:30:05Z\",\"modifiedAt\":\"2024-03-07T09:30:05Z\"}]}\n"));

        // Unusable: moved aside, named after the local time.
        QVERIFY(TestSupport::writeFile(path, "{\"version\":"));
        r = probe({"notes-load", "--now", now, path});
        QCOMPARE(r.exitCode, 0);
        // Truncated JSON is moved aside under a name built from --now in local time, and a fresh
        // note list is returned.
        QVERIFY(r.out.startsWith("{\"result\":\"recovered\",\"backup\":\"notes.unreadable-20240305-"
                                 "140709.json\",\"current\":0,\"notes\":[{"));
        // The moved-aside file keeps the unreadable bytes exactly.
        QCOMPARE(TestSupport::readFile(
                     dir.filePath(QStringLiteral("notes.unreadable-20240305-140709.json"))),
                 QByteArray("{\"version\":"));

        // Again within the same second: the load fails, the file stays.
        QVERIFY(TestSupport::writeFile(path, "[]"));
        // 14:07:09.5+01:00 falls in the same second as the earlier backup, so the backup name
        // collides. "[]" is also unusable, so a move is attempted.
        r = probe({"notes-load", "--now", "2024-03-05T14:07:09.5+01:00", path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("{\"error\":\"impossible de mettre %1 de côté : "
                                       "notes.unreadable-20240305-140709.json existe déjà\"}\n")
                            .arg(path)
                            .toUtf8());
        // When the move fails the original file is left in place, and the error still comes with
        // exit code 0.
        QCOMPARE(TestSupport::readFile(path), QByteArray("[]"));

        // A folder at the path.
        const QString folder = dir.filePath(QStringLiteral("folder.json"));
        QVERIFY(QDir().mkpath(folder));
        r = probe({"notes-load", "--now", now, folder});
        QCOMPARE(r.out,
                 QString::fromUtf16(u"{\"error\":\"%1 n\u2019est pas un fichier ordinaire\"}\n")
                     .arg(folder)
                     .toUtf8());
        // A directory at the path is reported as not a regular file and left as it is.
        QVERIFY(QFileInfo(folder).isDir());
    }

    // Each row must fail as a usage error: exit code 2, empty stdout and a single
    // newline-terminated line on stderr.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        // --now needs an explicit zone, and the time without one is rejected.
        QTest::newRow("now without zone")
            << QStringList{"notes-load", "--now", "2024-03-05T13:07:09", "x.json"} << QByteArray();
        QTest::newRow("missing path") << QStringList{"notes-load", "--now", now} << QByteArray();
        QTest::newRow("extra argument")
            << QStringList{"notes-load", "a.json", "b.json"} << QByteArray();
        // Unlike notes-save, notes-load does not accept --repeat.
        QTest::newRow("load refuses repeat")
            << QStringList{"notes-load", "--repeat", "2", "--now", now, "x.json"} << QByteArray();
        QTest::newRow("save invalid UTF-8")
            << QStringList{"notes-save"} << QByteArray("{\"\xFF\"}");
        QTest::newRow("save takes no argument")
            << QStringList{"notes-save", "x"} << QByteArray("{}");
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        const Run r = probe(args, input);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.endsWith('\n'));
        QCOMPARE(r.err.count('\n'), 1);
    }
};

QTEST_GUILESS_MAIN(TestNotesProbe)
#include "tst_notesprobe.moc"
