// Screen text capture in the program as a user runs it, on a private X
// display: a stand-in maim first on PATH "selects" a rendered image, the
// ondrel-ocr helper reads it, and the text lands in the panel's note.
#include "support/CaptureTestSupport.h"
#include "support/DesktopSession.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

// The text of the note the panel shows, from the notes file.
QString currentNote(const DesktopSession &session)
{
    const QJsonObject root =
        QJsonDocument::fromJson(TestSupport::readFile(session.notesFile())).object();
    const QString current = root.value(u"currentID"_s).toString();
    for (const QJsonValue &note : root.value(u"notes"_s).toArray())
        if (note[u"id"_s].toString() == current) return note[u"text"_s].toString();
    return {};
}

// The resident set of process `pid`, in kB.
qint64 residentKb(qint64 pid)
{
    const QByteArray status = TestSupport::readFile(u"/proc/%1/status"_s.arg(pid));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Whether a window of process `pid` is mapped.
bool panelShown(DesktopSession &session, qint64 pid)
{
    return !session
                .run(u"xdotool"_s,
                     {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)})
                .trimmed()
                .isEmpty();
}

void key(DesktopSession &session, const QString &keys)
{
    session.run(u"xdotool"_s, {u"key"_s, keys});
}

void type(DesktopSession &session, const QString &text)
{
    session.run(u"xdotool"_s, {u"type"_s, u"--delay"_s, u"40"_s, text});
}

} // namespace

class TestCapture : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QString m_image;

    // Installs the build under a temporary prefix, as a package would; the
    // installed program, or empty on failure.
    QString install(const QString &prefix)
    {
        QProcess cmake;
        cmake.start(QStringLiteral(ONDREL_CMAKE_COMMAND),
                    {u"--install"_s, QStringLiteral(ONDREL_BUILD_DIR), u"--prefix"_s, prefix});
        if (!cmake.waitForFinished(60000) || cmake.exitCode() != 0) {
            qWarning("%s", cmake.readAllStandardError().constData());
            return {};
        }
        return prefix + u"/bin/ondrel"_s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_data.isValid());
        m_image = m_data.filePath(u"price.png"_s);
        QVERIFY(CaptureTestSupport::renderText({u"Café crème à 3,50 €"_s}, QSize(480, 80))
                    .save(m_image, "PNG"));
        QVERIFY(QFile::exists(TestSupport::binPath(u"ondrel-ocr"_s)));
    }

    void capture_data()
    {
        QTest::addColumn<bool>("installed"); // the program under a temporary prefix
        QTest::addColumn<bool>("hidden");    // the panel hidden before the capture
        QTest::addColumn<QString>("keys");

        // Ctrl+Shift+T is the panel's own key for the capture; Super+F5 the
        // capture hot key of the settings file below.
        QTest::newRow("panel key") << false << false << u"ctrl+shift+t"_s;
        QTest::newRow("hot key, panel hidden") << false << true << u"super+F5"_s;
        QTest::newRow("installed program") << true << false << u"ctrl+shift+t"_s;
    }

    // The text arrives at the caret after a line break, the panel comes back
    // active with the editor focused, and the notes file holds the text.
    void capture()
    {
        QFETCH(bool, installed);
        QFETCH(bool, hidden);
        QFETCH(QString, keys);

        QTemporaryDir prefix;
        QString program = TestSupport::binPath(u"ondrel"_s);
        if (installed) {
            program = install(prefix.path());
            QVERIFY(!program.isEmpty());
            // Only where the installed program must find it.
            QVERIFY(!QFile::exists(prefix.filePath(u"bin/ondrel-ocr"_s)));
        }

        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        const QString bin = session.home() + u"/bin"_s;
        const QString tmp = session.home() + u"/tmp"_s;
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(tmp));
        QVERIFY(!CaptureTestSupport::writeScript(bin, u"maim"_s,
                                                 CaptureTestSupport::copyToLastArgument(m_image))
                     .isEmpty());
        session.setEnvironmentVariable(u"PATH"_s,
                                       bin + u':' + session.environment().value(u"PATH"_s));
        session.setEnvironmentVariable(u"TMPDIR"_s, tmp);
        {
            QSettings settings(session.home() + u"/.config/Ondrel/Ondrel.conf"_s,
                               QSettings::IniFormat);
            settings.setValue(u"captureHotKey"_s, u"{\"keyCode\":96,\"modifiers\":4096}"_s);
        }

        QProcess *app = session.launchProgram(program);
        const qint64 pid = app->processId();
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));
        type(session, u"Courses"_s);
        QVERIFY(DesktopSession::waitFor([&] { return currentNote(session) == u"Courses"_s; }));
        if (hidden) {
            key(session, u"Escape"_s);
            // The window manager keeps calling the hidden panel active.
            QVERIFY(DesktopSession::waitFor([&] { return !panelShown(session, pid); }));
        }

        const qint64 before = residentKb(pid);
        key(session, keys);
        QVERIFY2(DesktopSession::waitFor(
                     [&] { return currentNote(session) == u"Courses\nCafé crème à 3,50 €"_s; }),
                 qPrintable(currentNote(session)));
        const qint64 after = residentKb(pid);
        qInfo("resident memory of the program: %lld kB before the capture, %lld kB after", before,
              after);
        // The recogniser's memory stays in its helper.
        QVERIFY(before > 0 && after - before < 12 * 1024);
        QVERIFY(panelShown(session, pid));
        QVERIFY(DesktopSession::waitFor([&] { return session.activeWindowPid() == pid; }));
        // Typing goes on at the caret, after the text.
        type(session, u" ok"_s);
        QVERIFY(DesktopSession::waitFor(
            [&] { return currentNote(session) == u"Courses\nCafé crème à 3,50 € ok"_s; }));
        QCOMPARE(CaptureTestSupport::leftoverImages(tmp), QStringList{});

        ::kill(pid_t(pid), SIGTERM);
        QVERIFY(app->waitForFinished(10000));
        QCOMPARE(app->exitCode(), 0);
    }
};

QTEST_MAIN(TestCapture)
#include "tst_capture.moc"
