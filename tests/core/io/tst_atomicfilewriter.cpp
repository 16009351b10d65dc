#include "core/io/AtomicFileWriter.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

namespace {

// Every name in a folder, hidden ones included: a temporary file left behind
// shows here.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Distinct bytes per piece, so that a misplaced or repeated piece shows.
QList<QByteArray> makePieces(const QList<qsizetype> &sizes)
{
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < sizes.size(); ++i)
        pieces.append(QByteArray(sizes[i], char('a' + i)));
    return pieces;
}

} // namespace

class TestAtomicFileWriter : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("target"));
    }

    void streamedPiecesReplaceTheFile()
    {
        QVERIFY(TestSupport::writeFile(m_path, QByteArray(40000, 'o')));
        QCOMPARE(::chmod(QFile::encodeName(m_path).constData(), 0640), 0);
        const QList<QByteArray> pieces = makePieces({300000, 0, 1, 70000});
        AtomicFileWriter writer(m_path);
        QVERIFY(writer.open());
        for (const QByteArray &piece : pieces)
            QVERIFY(writer.write(piece));
        QVERIFY(writer.sync());
        const std::optional<FileStamp> written = writer.stamp();
        QVERIFY(writer.commit());
        QVERIFY(!writer.failed());
        QVERIFY(writer.errorString().isNull());
        QCOMPARE(TestSupport::readFile(m_path), pieces.join());
        // The target's mode carries over; the stamp taken before the move is
        // the target's.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0640u);
        QCOMPARE(written, FileStamp::fromStatus(st));
        QCOMPARE(entries(m_dir->path()), QStringList{"target"});

        // A new file; and the one-call form, with the usual umask and without
        // or with a mode.
        const mode_t umaskBefore = ::umask(022);
        const QString other = m_dir->filePath(QStringLiteral("other"));
        QString error = QStringLiteral("untouched");
        QVERIFY(AtomicFileWriter::writeFile(other, "abc", &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(TestSupport::readFile(other), QByteArray("abc"));
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0644u);
        QVERIFY(AtomicFileWriter::writeFile(other, "def", &error, 0600));
        QCOMPARE(::stat(QFile::encodeName(other).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(TestSupport::readFile(other), QByteArray("def"));
        ::umask(umaskBefore);
    }

    void cancelledOrAbandonedWriteKeepsTheFile_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancel()") << true;
        QTest::newRow("destroyed without commit") << false;
    }
    void cancelledOrAbandonedWriteKeepsTheFile()
    {
        QFETCH(bool, cancel);
        QVERIFY(TestSupport::writeFile(m_path, "old"));
        {
            AtomicFileWriter writer(m_path);
            QVERIFY(writer.open());
            QVERIFY(writer.write("new bytes"));
            if (cancel) {
                writer.cancel();
                QCOMPARE(entries(m_dir->path()), QStringList{"target"});
                QVERIFY(!writer.write("more"));
                QVERIFY(!writer.commit());
            }
        }
        QCOMPARE(TestSupport::readFile(m_path), QByteArray("old"));
        QCOMPARE(entries(m_dir->path()), QStringList{"target"});
    }

    // The failure falls in the first write, in a middle piece, in what
    // QSaveFile's buffer would have held until its final flush (the bytes lost
    // while commit() reported success), on the last byte; the exact size fits.
    void fileSizeLimit_data()
    {
        QTest::addColumn<QList<qsizetype>>("sizes");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("fits");
        using Sizes = QList<qsizetype>;
        QTest::newRow("first write, nothing fits") << Sizes{12000} << qint64(0) << false;
        QTest::newRow("first write, a short write") << Sizes{12000} << qint64(4096) << false;
        QTest::newRow("middle piece") << Sizes{100000, 100000, 100000} << qint64(150000) << false;
        QTest::newRow("old final flush") << Sizes{100000, 100000, 10000} << qint64(205000) << false;
        QTest::newRow("last byte") << Sizes{100000, 10000} << qint64(109999) << false;
        QTest::newRow("exact fit") << Sizes{100000, 10000} << qint64(110000) << true;
    }
    void fileSizeLimit()
    {
        QFETCH(QList<qsizetype>, sizes);
        QFETCH(qint64, limit);
        QFETCH(bool, fits);
        const QByteArray old(40000, 'o');
        QVERIFY(TestSupport::writeFile(m_path, old));
        const QList<QByteArray> pieces = makePieces(sizes);

        // What the child saw: each call's result, then the error.
        const auto run = TestSupport::runWithFileSizeLimit(limit, [&] {
            AtomicFileWriter writer(m_path);
            QByteArray calls = writer.open() ? "o" : "-";
            for (const QByteArray &piece : pieces)
                calls += writer.write(piece) ? "w" : "-";
            calls += writer.commit() ? "c" : "-";
            return calls + ' ' + QByteArray::number(writer.errorCode()) + ' ' +
                   writer.errorString().toUtf8();
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        QCOMPARE(entries(m_dir->path()), QStringList{"target"});
        if (fits) {
            QCOMPARE(run.output, QByteArray("o" + QByteArray(pieces.size(), 'w') + "c 0 "));
            QCOMPARE(TestSupport::readFile(m_path), pieces.join());
            return;
        }
        // The piece that crosses the limit fails; nothing after it is tried.
        qsizetype written = 0, failing = 0;
        while (written + pieces[failing].size() <= limit)
            written += pieces[failing++].size();
        const QByteArray calls =
            "o" + QByteArray(failing, 'w') + QByteArray(pieces.size() - failing + 1, '-');
        QCOMPARE(QString::fromUtf8(run.output),
                 QString::fromUtf8(calls) +
                     QStringLiteral(" %1 fichier trop volumineux").arg(EFBIG));
        QCOMPARE(TestSupport::readFile(m_path), old);
    }

    // Targets refused before or after the bytes are written (a name too long
    // for the folder passes open(), as the temporary file has no name yet):
    // the first failure names the cause, and the folder stays as it was.
    void refusedTargets_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("target is a folder") << "folder" << EISDIR << "c’est un dossier";
        QTest::newRow("parent is a file")
            << "file parent" << ENOTDIR << "un élément du chemin n’est pas un dossier";
        QTest::newRow("name too long") << "long name" << ENAMETOOLONG << "nom de fichier trop long";
        QTest::newRow("link loop")
            << "link loop" << ELOOP << "trop de liens symboliques dans le chemin";
        // Not one of ours: Qt's own text.
        QTest::newRow("missing folder") << "missing folder" << ENOENT << qt_error_string(ENOENT);
    }
    void refusedTargets()
    {
        QFETCH(QString, setup);
        QFETCH(int, code);
        QFETCH(QString, text);
        QString path = m_path;
        if (setup == u"folder") {
            QVERIFY(QDir().mkpath(m_path + QStringLiteral("/inside")));
        } else if (setup == u"file parent") {
            QVERIFY(TestSupport::writeFile(m_path, "x"));
            path = m_path + QStringLiteral("/notes.json");
        } else if (setup == u"long name") {
            path = m_dir->filePath(QString(300, u'n'));
        } else if (setup == u"link loop") {
            QVERIFY(QFile::link(m_path, m_path));
            path = m_path + QStringLiteral("/notes.json");
        } else {
            path = m_path + QStringLiteral("/notes.json");
        }
        const QStringList before = entries(m_dir->path());

        AtomicFileWriter writer(path);
        const bool opened = writer.open();
        QVERIFY(!(opened && writer.write("x") && writer.commit()));
        QVERIFY(writer.failed());
        QCOMPARE(writer.errorCode(), code);
        QCOMPARE(writer.errorString(), text);
        QVERIFY(!writer.write("x"));
        QVERIFY(!writer.commit());
        QString error;
        QVERIFY(!AtomicFileWriter::writeFile(path, "x", &error));
        QCOMPARE(error, text);
        QCOMPARE(entries(m_dir->path()), before);
        if (setup == u"folder") QVERIFY(QFileInfo(m_path + QStringLiteral("/inside")).isDir());
        if (setup == u"file parent") QCOMPARE(TestSupport::readFile(m_path), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFileWriter)
#include "tst_atomicfilewriter.moc"
