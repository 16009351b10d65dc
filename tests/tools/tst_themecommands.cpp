/*
 * Checks the probe's theme and themes subcommands, which read one theme JSON file or every theme
 * in a folder and print the result as a JSON line. initTestCase builds a temporary folder of
 * fixtures once, and every run row reads it, so the rows depend on those files being present. Rows
 * write "@" for that folder, and run substitutes the real path before calling
 * TestSupport::checkProbe. Problems with a theme file come back as error text with exit code 0.
 * Bad arguments give exit code 2.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestThemeCommands : public QObject {
    Q_OBJECT
private:
    // Lives for the whole test object, so the fixtures persist across all rows and are removed
    // when it is destroyed.
    QTemporaryDir m_tmp;

    void put(const QString &relative, const QByteArray &bytes)
    {
        // QFile does not create folders, so the folder holding relative must already exist.
        QFile f(m_tmp.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A failed check here returns only from put, but QTest still records the failure for the
        // calling test function.
        QCOMPARE(f.write(bytes), bytes.size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        // Creates "themes" and a folder named sub.json inside it, so a .json name is not a
        // readable file.
        QVERIFY(QDir(m_tmp.path()).mkpath("themes/sub.json"));
        QVERIFY(QDir(m_tmp.path()).mkpath("empty"));
        put("themes/Bleu.json", "{\"name\":\"Bleu\",\"appearance\":\"dark\",\"accent\":\"#00f\"}");
        put("themes/a.json", "{\"id\":\"bleu\",\"name\":\"Autre\"}");
        put("themes/c.json", "{\"name\":\"C\",\"background\":\"bleu\",\"text\":\"#12\"}");
        put("themes/notes.txt", "x");
    }

    void run_data()
    {
        QTest::addColumn<QStringList>("args"); // "@" stands for the temporary folder
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");

        // The id comes from the name, "Bleu" giving custom.bleu. Missing colours are null.
        QTest::newRow("theme")
            << QStringList{"theme", "@/themes/Bleu.json"} << 0
            << QByteArray("{\"id\":\"custom.bleu\",\"name\":\"Bleu\",\"appearance\":\"dark\","
                          "\"background\":null,\"text\":null,\"accent\":\"#00f\"}\n");
        // An explicit id "bleu" gives the same custom.bleu, and appearance defaults to system.
        QTest::newRow("theme repeated")
            << QStringList{"theme", "--repeat", "3", "@/themes/a.json"} << 0
            << QByteArray("{\"id\":\"custom.bleu\",\"name\":\"Autre\",\"appearance\":\"system\","
                          "\"background\":null,\"text\":null,\"accent\":null}\n");
        // Every invalid colour is named in one error, here both "bleu" and "#12".
        QTest::newRow("theme bad colours")
            << QStringList{"theme", "@/themes/c.json"} << 0
            << QByteArray("{\"error\":\"c.json : couleur invalide (background, text)\"}\n");
        QTest::newRow("theme folder") << QStringList{"theme", "@/themes/sub.json"} << 0
                                      << QByteArray("{\"error\":\"sub.json : JSON illisible\"}\n");
        // A missing file gives the same "JSON illisible" error as the folder named sub.json.
        QTest::newRow("theme missing file")
            << QStringList{"theme", "@/none.json"} << 0
            << QByteArray("{\"error\":\"none.json : JSON illisible\"}\n");
        // Bleu.json is accepted first, so a.json, with the same custom.bleu id, is reported as a
        // duplicate. notes.txt appears in neither list.
        QTest::newRow("themes")
            << QStringList{"themes", "@/themes", "--repeat", "2"} << 0
            << QByteArray("{\"themes\":[{\"id\":\"custom.bleu\",\"name\":\"Bleu\",\"appearance\":"
                          "\"dark\",\"background\":null,\"text\":null,\"accent\":\"#00f\"}],"
                          "\"errors\":[\"a.json : identifiant déjà utilisé\","
                          "\"c.json : couleur invalide (background, text)\","
                          "\"sub.json : JSON illisible\"]}\n");
        QTest::newRow("themes empty folder") << QStringList{"themes", "@/empty"} << 0
                                             << QByteArray("{\"themes\":[],\"errors\":[]}\n");
        // A missing folder gives empty lists with exit code 0, just like an empty one.
        QTest::newRow("themes missing folder") << QStringList{"themes", "@/nowhere"} << 0
                                               << QByteArray("{\"themes\":[],\"errors\":[]}\n");
        QTest::newRow("theme without file") << QStringList{"theme"} << 2 << QByteArray();
        QTest::newRow("theme two files") << QStringList{"theme", "@/a", "@/b"} << 2 << QByteArray();
        QTest::newRow("themes without folder") << QStringList{"themes"} << 2 << QByteArray();
        // A repeat count of 0 is rejected with exit code 2.
        QTest::newRow("themes bad repeat")
            << QStringList{"themes", "@/themes", "--repeat", "0"} << 2 << QByteArray();
    }
    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        // Replaces every "@" in each argument with the temporary folder's path.
        for (QString &a : args)
            a.replace(u'@', m_tmp.path());
        TestSupport::checkProbe(args, {}, exitCode, output);
    }
};

QTEST_GUILESS_MAIN(TestThemeCommands)
#include "tst_themecommands.moc"
