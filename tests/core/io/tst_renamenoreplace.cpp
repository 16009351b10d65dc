/*
 * Checks renameNoReplace on three cases: moving to a free name, refusing a taken name, and failing
 * when the source is missing. Each case sets up files in a fresh temporary folder, calls the
 * function on encoded names, and then checks the result, errno on failure, and what each name
 * holds afterwards, so a refused move must leave both files as they were.
 */
#include "core/io/RenameNoReplace.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

class TestRenameNoReplace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What moves and what each name holds afterwards.
    void rename_data()
    {
        QTest::addColumn<bool>("sourceExists");
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("error");
        QTest::newRow("free name")       << true  << false << true  << 0;
        QTest::newRow("taken name")      << true  << true  << false << EEXIST;
        QTest::newRow("missing source")  << false << false << false << ENOENT;
    }
    void rename()
    {
        QFETCH(bool, sourceExists);
        QFETCH(bool, targetExists);
        QFETCH(bool, moved);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString from = dir.filePath(QStringLiteral("notes.json"));
        const QString to = dir.filePath(QStringLiteral("notes.unreadable.json"));
        if (sourceExists) TestSupport::writeFile(from, "source");
        if (targetExists) TestSupport::writeFile(to, "target");

        // errno is cleared first so that a failure has to set the expected code itself instead of
        // leaving an earlier value behind.
        errno = 0;
        QCOMPARE(renameNoReplace(QFile::encodeName(from), QFile::encodeName(to)), moved);
        if (!moved) QCOMPARE(errno, error);
        // The source name is gone only after a move; in the taken-name case it exists and did not
        // move, so it must still be there.
        QCOMPARE(QFile::exists(from), sourceExists && !moved);
        if (moved) QCOMPARE(TestSupport::readFile(to), QByteArray("source"));
        if (targetExists) QCOMPARE(TestSupport::readFile(to), QByteArray("target"));
        if (sourceExists && !moved) QCOMPARE(TestSupport::readFile(from), QByteArray("source"));
    }
};

QTEST_GUILESS_MAIN(TestRenameNoReplace)
#include "tst_renamenoreplace.moc"
