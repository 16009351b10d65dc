// The monitor on a real X server (a private Xvfb), with another program as
// the clipboard's owner: the application's own copies, a password manager's
// copy, an image, a mouse selection.
#include "app/services/ClipboardMonitor.h"

#include "platform/x11/X11ClipboardSource.h"
#include "support/ClipboardChecks.h"
#include "support/DesktopSession.h"
#include "support/TestProcess.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

using ClipboardChecks::texts;

namespace {

// Another application owning a selection with the given formats until the
// end of the test function.
class ForeignOwner {
public:
    // FORMAT=VALUE arguments, "--primary" first for the mouse selection.
    bool start(const QStringList &args)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(TestSupport::binPath(u"ondrel-clipboard-owner"_s), args);
        return m_process.waitForStarted(10000) && m_process.waitForLine(10000) == "owned";
    }

private:
    TestProcess m_process;
};

} // namespace

class TestClipboardMonitorX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<X11ClipboardSource> m_source;
    std::unique_ptr<ClipboardMonitor> m_monitor;

    // Waits until the application has seen the clipboard change hands since
    // `count`, then checks it now, so that a refusal is a refusal and not a
    // check that has not happened yet. The previous test's owner quitting is
    // a change too, which the server may announce late: the new owner's
    // formats must be readable as well.
    void checkAfterChange(qint64 count)
    {
        QTRY_VERIFY(m_source->changeCount() > count &&
                    !QGuiApplication::clipboard()->mimeData()->formats().isEmpty());
        m_monitor->poll();
    }

private Q_SLOTS:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }
    void init()
    {
        m_source = std::make_unique<X11ClipboardSource>();
        m_monitor = std::make_unique<ClipboardMonitor>(*m_source);
        m_monitor->setEnabled(true);
    }
    void cleanup()
    {
        m_monitor.reset();
        m_source.reset();
    }

    void plainCopyIsRecorded()
    {
        ForeignOwner owner;
        QVERIFY(owner.start({u"text/plain=copie ordinaire"_s}));
        QElapsedTimer delay;
        delay.start();
        QTRY_VERIFY_WITH_TIMEOUT(texts(m_monitor->history()) == QStringList{u"copie ordinaire"_s},
                                 5000);
        qInfo("recorded %lld ms after the copy", qint64(delay.elapsed()));
    }

    // The same text is recorded without the hint and never with it, whatever
    // its value.
    void passwordManagerCopyIsNotRecorded_data()
    {
        QTest::addColumn<QStringList>("formats");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("with the hint")
            << QStringList{u"text/plain=hunter2"_s, u"x-kde-passwordManagerHint=secret"_s} << false;
        QTest::newRow("with an empty hint")
            << QStringList{u"text/plain=hunter2"_s, u"x-kde-passwordManagerHint="_s} << false;
        QTest::newRow("concealed marker")
            << QStringList{u"text/plain=hunter2"_s, u"org.nspasteboard.ConcealedType="_s} << false;
        QTest::newRow("without the hint") << QStringList{u"text/plain=hunter2"_s} << true;
        QTest::newRow("image only") << QStringList{u"image/png=\x89PNG"_s} << false;
    }
    void passwordManagerCopyIsNotRecorded()
    {
        QFETCH(QStringList, formats);
        QFETCH(bool, recorded);
        ForeignOwner owner;
        const qint64 count = m_source->changeCount();
        QVERIFY(owner.start(formats));
        checkAfterChange(count);
        if (recorded)
            QCOMPARE(texts(m_monitor->history()), QStringList{u"hunter2"_s});
        else
            QVERIFY(m_monitor->history().entries().isEmpty());
    }

    void sameTextTwiceIsOneEntry()
    {
        for (int i = 0; i < 2; ++i) {
            ForeignOwner owner;
            const qint64 count = m_source->changeCount();
            QVERIFY(owner.start({u"text/plain=deux fois"_s}));
            checkAfterChange(count);
            QCOMPARE(texts(m_monitor->history()), QStringList{u"deux fois"_s});
        }
    }

    // A text-file window's copy, then at once another window active (here a
    // window of the application itself): the copy stays out; a later copy
    // from elsewhere comes in.
    void fileWindowCopyIsNotRecorded()
    {
        QWindow other;
        other.resize(100, 100);
        auto *copy = new QMimeData;
        copy->setText(u"API_KEY=s3cr3t"_s);
        ClipboardMonitor::markFileWindowCopy(*copy);
        const qint64 count = m_source->changeCount();
        QGuiApplication::clipboard()->setMimeData(copy);
        other.show();
        other.requestActivate();
        QTRY_VERIFY(other.isActive());
        checkAfterChange(count);
        QVERIFY(m_monitor->history().entries().isEmpty());

        ForeignOwner owner;
        QVERIFY(owner.start({u"text/plain=ailleurs"_s}));
        QTRY_COMPARE(texts(m_monitor->history()), QStringList{u"ailleurs"_s});
    }

    // Selecting text with the mouse is no copy: it is not counted, not read.
    void primarySelectionIsNotRecorded()
    {
        // A copy first: once it is recorded, every earlier change of owner
        // (a previous test's owner quitting) has been counted.
        ForeignOwner owner;
        QVERIFY(owner.start({u"text/plain=copie"_s}));
        QTRY_COMPARE(texts(m_monitor->history()), QStringList{u"copie"_s});
        const qint64 count = m_source->changeCount();

        ForeignOwner selection;
        QVERIFY(selection.start({u"--primary"_s, u"text/plain=selection souris"_s}));
        // The application has heard of the new selection once it can read it.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(QClipboard::Selection),
                     u"selection souris"_s);
        QCOMPARE(m_source->changeCount(), count);
        m_monitor->poll();
        QCOMPARE(texts(m_monitor->history()), QStringList{u"copie"_s});
    }
};

int main(int argc, char **argv)
{
    return DesktopSession::exec<QGuiApplication, TestClipboardMonitorX11>(
        argc, argv, DesktopSession::WindowManager::none);
}

#include "tst_clipboardmonitorx11.moc"
