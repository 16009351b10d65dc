#include "core/io/FileDescriptor.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

class TestFileDescriptor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Every byte goes where it was asked, at the descriptor's offset (which
    // moves past them) or from a given one (which leaves it); a file-size
    // limit cuts the write short after the bytes that fit, and the call that
    // fails reports why.
    void writeAll_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("at"); // -1: at the descriptor's offset, 4
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<int>("code");
        QTest::addColumn<qint64>("offsetAfter");
        QTest::addColumn<QByteArray>("file");
        // Distinct bytes, so that a misplaced piece shows.
        const QByteArray x("abcdefghij");
        // clang-format off
        QTest::newRow("at the offset")         << QByteArray("ab")   << qint64(-1) << qint64(1000) << 0     << qint64(6)  << QByteArray("0123ab6789");
        QTest::newRow("from an offset")        << QByteArray("abcd") << qint64(8)  << qint64(1000) << 0     << qint64(4)  << QByteArray("01234567abcd");
        QTest::newRow("nothing to write")      << QByteArray()       << qint64(2)  << qint64(1000) << 0     << qint64(4)  << QByteArray("0123456789");
        QTest::newRow("limit, at the offset")  << x                  << qint64(-1) << qint64(12)   << EFBIG << qint64(12) << QByteArray("0123abcdefgh");
        QTest::newRow("limit, from an offset") << x                  << qint64(8)  << qint64(12)   << EFBIG << qint64(4)  << QByteArray("01234567abcd");
        // clang-format on
    }
    void writeAll()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, at);
        QFETCH(qint64, limit);
        QFETCH(int, code);
        QFETCH(qint64, offsetAfter);
        QFETCH(QByteArray, file);
        const QString path = m_dir.filePath(QStringLiteral("file"));
        QVERIFY(TestSupport::writeFile(path, "0123456789"));
        // What the child saw: the call's result and the descriptor's offset.
        const auto run = TestSupport::runWithFileSizeLimit(limit, [&] {
            const FileDescriptor::Closer fd(::open(QFile::encodeName(path).constData(), O_WRONLY));
            if (fd.get() < 0 || ::lseek(fd.get(), 4, SEEK_SET) != 4) return QByteArray("no file");
            const int result = FileDescriptor::writeAll(fd.get(), bytes, off_t(at));
            return QByteArray::number(result) + ' ' +
                   QByteArray::number(qint64(::lseek(fd.get(), 0, SEEK_CUR)));
        });
        QVERIFY2(run.exited && run.exitCode == 0, run.output.constData());
        QCOMPARE(run.output, QByteArray::number(code) + ' ' + QByteArray::number(offsetAfter));
        QCOMPARE(TestSupport::readFile(path), file);
    }

    // A closed descriptor is reported; a pipe, which cannot be synced, is no
    // failure to sync; the closer closes its descriptor.
    void failuresSyncAndClose()
    {
        QCOMPARE(FileDescriptor::writeAll(-1, "a"), EBADF);
        QCOMPARE(FileDescriptor::writeAll(-1, "a", 0), EBADF);
        QCOMPARE(FileDescriptor::syncData(-1), EBADF);

        const QString path = m_dir.filePath(QStringLiteral("synced"));
        int fd = -1;
        {
            const FileDescriptor::Closer file(
                ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600));
            fd = file.get();
            QVERIFY(fd >= 0);
            QCOMPARE(FileDescriptor::writeAll(fd, "synced"), 0);
            QCOMPARE(FileDescriptor::syncData(fd), 0);
        }
        QCOMPARE(::fcntl(fd, F_GETFD), -1);
        QCOMPARE(errno, EBADF);
        QCOMPARE(TestSupport::readFile(path), QByteArray("synced"));

        int pipeFds[2];
        QCOMPARE(::pipe(pipeFds), 0);
        const FileDescriptor::Closer reader(pipeFds[0]), writer(pipeFds[1]);
        QCOMPARE(FileDescriptor::writeAll(writer.get(), "through"), 0);
        QCOMPARE(FileDescriptor::syncData(writer.get()), 0);
        char received[8] = {};
        QCOMPARE(::read(reader.get(), received, 7), ssize_t(7));
        QCOMPARE(QByteArray(received), QByteArray("through"));
    }
};

QTEST_GUILESS_MAIN(TestFileDescriptor)
#include "tst_filedescriptor.moc"
