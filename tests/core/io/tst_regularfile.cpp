/*
 * Checks RegularFile's bounded read of a path against a table of cases. Each row names a builder
 * that puts a file, folder, FIFO, device or link in a fresh temporary folder, a size limit,
 * optional changes to run through the beforeOpen and beforeRead hooks, and the expected status and
 * bytes. read() builds the path, wires the changes into RegularFile::Hooks so they run at those
 * two moments inside readNative, and compares status and data. readByName checks that the QString
 * overload reaches a file whose name is not ASCII.
 */
#include "core/io/RegularFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Status = RegularFile::Status;
// Puts something at `path` (in an empty temporary folder) and returns the
// path to read.
using Build = QString (*)(const QString &path);
// Changes the file at `path` while it is being read.
using Change = void (*)(const QString &path);

// The ten bytes most rows expect back; the limits 9, 10, 11 and 16 in the table are chosen around
// this length of 10.
const QByteArray digits = "0123456789";

// Every helper stops the whole run with qFatal on failure, so a broken setup never shows up as a
// wrong status from the code under test.
void write(const QString &path, const QByteArray &bytes)
{
    if (!TestSupport::writeFile(path, bytes)) qFatal("cannot write %s", qPrintable(path));
}

void append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Fails unless the file opens for appending and every byte is written; a short write counts as
    // failure.
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot append to %s", qPrintable(path));
}

void makeFifo(const QString &path)
{
    // Mode 0600 gives the owner read and write; nothing ever writes to these FIFOs.
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make a FIFO at %s", qPrintable(path));
}

void makeFolder(const QString &path)
{
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(path)) qFatal("cannot make %s", qPrintable(path));
}

// A link at `path` to `target` beside it.
QString linkTo(const QString &path, const QString &target)
{
    // QFile::link takes the target first and the new link's path second.
    if (!QFile::link(target, path)) qFatal("cannot link %s", qPrintable(path));
    return path;
}

QString sibling(const QString &path, const char *name)
{
    // Keeps everything up to and including the last slash and appends `name`: "/tmp/d/file" with
    // "target" gives "/tmp/d/target". With no slash, lastIndexOf gives -1, first(0) is empty and
    // only the name remains.
    return path.first(path.lastIndexOf(u'/') + 1) + QLatin1StringView(name);
}

QString digitsFile(const QString &path)
{
    write(path, digits);
    return path;
}
QString emptyFile(const QString &path)
{
    write(path, {});
    return path;
}
QString folder(const QString &path)
{
    makeFolder(path);
    return path;
}
QString fifo(const QString &path)
{
    makeFifo(path);
    return path;
}
// Ignores the given path, so the temporary folder stays empty and the read goes to the system
// device.
QString device(const QString &)
{
    // Reading it would never end but for the limit.
    return QStringLiteral("/dev/zero");
}
// The link points at a folder named "target" beside it, so the read has to look through the link
// and still refuse.
QString linkToFolder(const QString &path)
{
    return linkTo(path, folder(sibling(path, "target")));
}
QString linkToFifo(const QString &path)
{
    return linkTo(path, fifo(sibling(path, "target")));
}
QString linkToFile(const QString &path)
{
    return linkTo(path, digitsFile(sibling(path, "target")));
}
// "nowhere" is never created, so the link exists but resolves to nothing; the table expects
// Missing for it, the same as no entry at all.
QString danglingLink(const QString &path)
{
    return linkTo(path, sibling(path, "nowhere"));
}
// Creates nothing, so the read meets a name that does not exist.
QString missing(const QString &path)
{
    return path;
}
// Treats the digits file as if it were a folder; nothing can exist below it, and the table expects
// Missing rather than NotRegular.
QString belowAFile(const QString &path)
{
    return digitsFile(path) + QStringLiteral("/inside");
}

// Adds two bytes, so the ten digits become twelve: within a limit of 16, over a limit of 11.
void grow(const QString &path)
{
    append(path, "ab");
}
void shrink(const QString &path)
{
    // Cuts the file to its first four bytes, "0123", which the shrinking row expects.
    if (::truncate(QFile::encodeName(path).constData(), 4) != 0) qFatal("cannot truncate");
}
void becomeFifo(const QString &path)
{
    // The same name now names a FIFO, so a check made before this change would no longer hold at
    // the open.
    QFile::remove(path);
    makeFifo(path);
}
void becomeFolder(const QString &path)
{
    QFile::remove(path);
    makeFolder(path);
}
// Another file renamed over the path.
void replace(const QString &path)
{
    // The replacement is written beside the file first and then renamed over it, so the name
    // switches to the new file in one step.
    const QString other = sibling(path, "other");
    write(other, "replacement");
    if (::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("cannot rename");
}

} // namespace

// Registers the function pointer types and Status so QTest can hold them in table columns and
// QFETCH can read them back.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(RegularFile::Status)

class TestRegularFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<Change>("beforeOpen");
        QTest::addColumn<Change>("beforeRead");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QByteArray>("data");

        // Typed as Change so each row streams a null pointer of the exact column type; a null
        // Change leaves its hook unset in read().
        const Change none = nullptr;
        // clang-format off
        QTest::newRow("plain file")              << &digitsFile   << 16LL << none          << none     << Status::Read       << digits;
        QTest::newRow("empty file")              << &emptyFile    << 16LL << none          << none     << Status::Read       << QByteArray();
        QTest::newRow("exactly the limit")       << &digitsFile   << 10LL << none          << none     << Status::Read       << digits;
        // Nine is below the file's ten bytes: the row expects TooLarge and no data at all, not the
        // first nine bytes.
        QTest::newRow("over the limit")          << &digitsFile   << 9LL  << none          << none     << Status::TooLarge   << QByteArray();
        QTest::newRow("folder")                  << &folder       << 16LL << none          << none     << Status::NotRegular << QByteArray();
        QTest::newRow("FIFO")                    << &fifo         << 16LL << none          << none     << Status::NotRegular << QByteArray();
        QTest::newRow("device")                  << &device       << 16LL << none          << none     << Status::NotRegular << QByteArray();
        QTest::newRow("link to a folder")        << &linkToFolder << 16LL << none          << none     << Status::NotRegular << QByteArray();
        QTest::newRow("link to a FIFO")          << &linkToFifo   << 16LL << none          << none     << Status::NotRegular << QByteArray();
        QTest::newRow("link to a file")          << &linkToFile   << 16LL << none          << none     << Status::Read       << digits;
        QTest::newRow("dangling link")           << &danglingLink << 16LL << none          << none     << Status::Missing    << QByteArray();
        QTest::newRow("missing")                 << &missing      << 16LL << none          << none     << Status::Missing    << QByteArray();
        QTest::newRow("below a file")            << &belowAFile   << 16LL << none          << none     << Status::Missing    << QByteArray();
        QTest::newRow("grows during the read")   << &digitsFile   << 16LL << none          << &grow    << Status::Read       << digits + "ab";
        // The size at the open is 10, within 11, but the read sees 12 bytes after the hook and
        // must still give TooLarge.
        QTest::newRow("grows past the limit")    << &digitsFile   << 11LL << none          << &grow    << Status::TooLarge   << QByteArray();
        QTest::newRow("shrinks during the read") << &digitsFile   << 16LL << none          << &shrink  << Status::Read       << digits.first(4);
        // The reader already holds the original file when the rename lands, so the expected data
        // are the digits, not "replacement".
        QTest::newRow("replaced after the open") << &digitsFile   << 16LL << none          << &replace << Status::Read       << digits;
        // Here the two bytes are added before the open, so 12 bytes meet the limit of 11.
        QTest::newRow("grows before the open")   << &digitsFile   << 11LL << &grow         << none     << Status::TooLarge   << QByteArray();
        QTest::newRow("FIFO before the open")    << &digitsFile   << 16LL << &becomeFifo   << none     << Status::NotRegular << QByteArray();
        QTest::newRow("folder before the open")  << &digitsFile   << 16LL << &becomeFolder << none     << Status::NotRegular << QByteArray();
        // clang-format on
    }
    void read()
    {
        QFETCH(Build, build);
        QFETCH(qint64, limit);
        QFETCH(Change, beforeOpen);
        QFETCH(Change, beforeRead);
        QFETCH(Status, status);
        QFETCH(QByteArray, data);

        QTemporaryDir dir;
        // The builder gets "<dir>/file" and may return another path, as device and belowAFile do.
        const QString path = build(dir.filePath(QStringLiteral("file")));
        RegularFile::Hooks hooks;
        // The lambdas capture path and the function pointers by reference; they stay valid because
        // readNative returns before this function does.
        if (beforeOpen) hooks.beforeOpen = [&] { beforeOpen(path); };
        if (beforeRead) hooks.beforeRead = [&] { beforeRead(path); };
        // A FIFO that blocked the read would hang the test: end it instead.
        ::alarm(30);
        const RegularFile::Result result =
            RegularFile::readNative(QFile::encodeName(path), limit, hooks);
        ::alarm(0);
        QCOMPARE(result.status, status);
        QCOMPARE(result.data, data);
    }

    void readByName()
    {
        // Names outside ASCII go through the file system's encoding.
        QTemporaryDir dir;
        // The name mixes an accented letter, a space and a character outside the Basic
        // Multilingual Plane, which UTF-16 stores as a surrogate pair.
        const QString path = dir.filePath(QString::fromUtf16(u"th\u00e8me \U0001F600.json"));
        write(path, digits);
        // A limit of 10 equals the file's size, which the table shows is still accepted.
        const RegularFile::Result result = RegularFile::read(path, 10);
        QCOMPARE(result.status, Status::Read);
        QCOMPARE(result.data, digits);
    }
};

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
