// The file-manager revealer against a private session bus: a fake file
// manager answers on it, or nothing does and the folder opens through the
// desktop's URL handler (replaced here, so no application starts).
#include "platform/session/DBusFileRevealer.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// The well-known name the fake file manager claims and the revealer calls.
const QString fileManagerService = u"org.freedesktop.FileManager1"_s;

} // namespace

// Its class info sets the D-Bus interface name; with ExportAllSlots, ShowItems becomes the method
// callers reach, and each call is recorded.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> shownItems;
    QStringList startupIds;

public Q_SLOTS:
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shownItems << uris;
        startupIds << startupId;
    }
};

// Installed as the handler for file URLs, so opening a folder through QDesktopServices lands in
// `opened` and no application starts.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

class TestDBusFileRevealer : public QObject {
    Q_OBJECT

    PrivateSessionBus m_bus;
    std::unique_ptr<QTemporaryDir> m_tmp;
    UrlSink m_sink;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_bus.start(&error), qPrintable(error));
        // Slot given by name; it must match the slot declared in UrlSink.
        QDesktopServices::setUrlHandler(u"file"_s, &m_sink, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"file"_s); }
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        // The sink is shared by all tests, so it is emptied before each one.
        m_sink.opened.clear();
    }

    void showsTheItemThroughTheFileManager()
    {
        // The file manager gets its own connection, separate from the revealer's "app" connection.
        QDBusConnection fileManagerBus = m_bus.connect(u"file-manager"_s);
        QVERIFY(fileManagerBus.isConnected());
        FakeFileManager fileManager;
        QVERIFY(fileManagerBus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                              QDBusConnection::ExportAllSlots));
        QVERIFY(fileManagerBus.registerService(fileManagerService));

        DBusFileRevealer revealer(m_bus.connect(u"app"_s));
        const QString folder = m_tmp->filePath(u"Mes thèmes"_s);
        int failures = 0;
        revealer.reveal(folder, [&] { ++failures; });
        QTRY_COMPARE(fileManager.shownItems.size(), 1);
        // A space becomes %20 and è becomes its UTF-8 bytes, %C3%A8.
        const QString uri = fileManager.shownItems.first().value(0);
        QVERIFY2(uri.startsWith(u"file:///"_s) && uri.endsWith(u"/Mes%20th%C3%A8mes"_s),
                 qPrintable(uri));
        QCOMPARE(QUrl(uri).toLocalFile(), folder);
        QCOMPARE(fileManager.startupIds, QStringList{QString()});
        QVERIFY(m_sink.opened.isEmpty());
        QCOMPARE(failures, 0);

        // Frees the name so that later tests find no file manager on the bus.
        fileManagerBus.unregisterService(fileManagerService);
    }

    // No file manager answers: the folder itself opens, or the folder that
    // holds a file (opening the file would start its application).
    void opensTheFolderWithoutFileManager_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("isFile");
        QTest::newRow("nothing on the bus, folder") << true << false;
        QTest::newRow("nothing on the bus, file") << true << true;
        QTest::newRow("no bus, folder") << false << false;
    }
    void opensTheFolderWithoutFileManager()
    {
        QFETCH(bool, connected);
        QFETCH(bool, isFile);
        const QString folder = m_tmp->filePath(u"Themes"_s);
        QVERIFY(QDir().mkpath(folder));
        // For a file, the folder that holds it is expected to open, not the file.
        const QString item = isFile ? folder + u"/a.json"_s : folder;
        if (isFile) {
            QFile file(item);
            // Opening for writing creates the empty file; it is closed when `file` goes out of
            // scope.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        DBusFileRevealer revealer(connected ? m_bus.connect(u"app"_s)
                                            : QDBusConnection(u"not connected"_s));
        int failures = 0;
        revealer.reveal(item, [&] { ++failures; });
        QTRY_COMPARE(m_sink.opened.size(), 1);
        QCOMPARE(m_sink.opened.first(), QUrl::fromLocalFile(folder));
        // Gives a late failure callback a chance to arrive before the count is checked.
        QTest::qWait(20);
        QCOMPARE(failures, 0);
    }

    // Nothing answers on the bus and no program opens folders: the caller
    // hears of it (its window says so), and Qt's English warning about a
    // missing launcher never reaches the terminal.
    void reportsThatNothingCanShowTheItem_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::newRow("nothing on the bus") << true;
        QTest::newRow("no bus") << false;
    }
    void reportsThatNothingCanShowTheItem()
    {
        QFETCH(bool, connected);
        // No URL handler, a PATH with only the empty temporary folder, and no current desktop, so
        // nothing can open a folder.
        QDesktopServices::unsetUrlHandler(u"file"_s);
        const QByteArray path = qgetenv("PATH");
        const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
        qputenv("PATH", m_tmp->path().toLocal8Bit());
        qunsetenv("XDG_CURRENT_DESKTOP");
        // Static because a lambda used as a message handler cannot capture; it is cleared for each
        // row.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg) warnings << text;
            });
        DBusFileRevealer revealer(connected ? m_bus.connect(u"app"_s)
                                            : QDBusConnection(u"not connected"_s));
        int failures = 0;
        revealer.reveal(m_tmp->path(), [&] { ++failures; });
        const bool reported = QTest::qWaitFor([&] { return failures > 0; }, 5000);
        // Everything is restored before the first check, because a failing QVERIFY returns at once
        // and would leave the process changed.
        qInstallMessageHandler(previous);
        qputenv("PATH", path);
        // A variable that was unset before is left unset.
        if (!desktop.isNull()) qputenv("XDG_CURRENT_DESKTOP", desktop);
        QDesktopServices::setUrlHandler(u"file"_s, &m_sink, "open");
        QVERIFY(reported);
        QCOMPARE(failures, 1);
        QVERIFY(m_sink.opened.isEmpty());
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(u'\n')));
    }
};

QTEST_MAIN(TestDBusFileRevealer)
#include "tst_dbusfilerevealer.moc"
