/*
 * Checks that PrivateFiles makes folders 0700 and files 0600 under a common umask of 022, and that
 * things which already exist keep their mode and content. The umask is set once before all test
 * functions and restored after them. Entries made another way under that umask come out 0755 or
 * 0644, which sets what already exists apart from what PrivateFiles made.
 */
#include "core/io/PrivateFiles.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

class TestPrivateFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The umask in force before initTestCase, given back by cleanupTestCase.
    mode_t m_umask = 0;

    unsigned mode(const QString &name) const { return TestSupport::fileMode(m_dir.filePath(name)); }

private Q_SLOTS:
    // The most common umask, which would give 0755 and 0644.
    void initTestCase() { m_umask = ::umask(022); }
    void cleanupTestCase() { ::umask(m_umask); }

    // Every folder made on the way is 0700; those that exist keep theirs.
    void makePath()
    {
        // Made through the umask, so 0755: a folder that exists beforehand and must keep its mode.
        QVERIFY(QDir().mkdir(m_dir.filePath(QStringLiteral("open"))));
        QCOMPARE(mode(QStringLiteral("open")), 0755u);
        QVERIFY(PrivateFiles::makePath(m_dir.filePath(QStringLiteral("open/a/b/"))));
        QCOMPARE(mode(QStringLiteral("open")), 0755u);
        QCOMPARE(mode(QStringLiteral("open/a")), 0700u);
        QCOMPARE(mode(QStringLiteral("open/a/b")), 0700u);
        // A path that already exists all the way down still succeeds.
        QVERIFY(PrivateFiles::makePath(m_dir.filePath(QStringLiteral("open/a/b"))));

        // A file in the way.
        QVERIFY(TestSupport::writeFile(m_dir.filePath(QStringLiteral("file")), "x"));
        // Cleared, so that the ENOTDIR checked next comes from this failed call.
        errno = 0;
        QVERIFY(!PrivateFiles::makePath(m_dir.filePath(QStringLiteral("file"))));
        QCOMPARE(errno, ENOTDIR);
        QVERIFY(!PrivateFiles::makePath(m_dir.filePath(QStringLiteral("file/below"))));
        QCOMPARE(TestSupport::readFile(m_dir.filePath(QStringLiteral("file"))), QByteArray("x"));
    }

    // A new file is empty and 0600; one that exists is left as it is.
    void createFile()
    {
        QVERIFY(PrivateFiles::createFile(m_dir.filePath(QStringLiteral("conf/Ondrel.conf"))));
        QCOMPARE(mode(QStringLiteral("conf")), 0700u);
        QCOMPARE(mode(QStringLiteral("conf/Ondrel.conf")), 0600u);
        QCOMPARE(TestSupport::readFile(m_dir.filePath(QStringLiteral("conf/Ondrel.conf"))),
                 QByteArray());

        const QString kept = m_dir.filePath(QStringLiteral("conf/kept.conf"));
        QVERIFY(TestSupport::writeFile(kept, "a=1"));
        QCOMPARE(mode(QStringLiteral("conf/kept.conf")), 0644u);
        // Succeeds on an existing file without truncating it or narrowing its 0644 mode.
        QVERIFY(PrivateFiles::createFile(kept));
        QCOMPARE(mode(QStringLiteral("conf/kept.conf")), 0644u);
        QCOMPARE(TestSupport::readFile(kept), QByteArray("a=1"));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
