#include "support/DesktopSession.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <optional>

// Text-file windows of the program as a user drives them, on a private X
// display: typing and saving, the .env masks on screen, the JSON check.
class TestFileWindows : public QObject {
    Q_OBJECT

    // The id of the visible window whose title is exactly `title`, or 0.
    static quint64 windowTitled(DesktopSession &session, const QString &title)
    {
        const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + u'$';
        const QByteArray found = session.run(
            QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), pattern});
        return found.split('\n').value(0).trimmed().toULongLong();
    }

    static quint64 activeWindow(DesktopSession &session)
    {
        const QByteArray root =
            session.run(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("# 0x([0-9a-f]+)")).match(QString::fromLatin1(root));
        return match.hasMatch() ? match.captured(1).toULongLong(nullptr, 16) : 0;
    }

    static void xdotool(DesktopSession &session, const QStringList &arguments)
    {
        session.run(QStringLiteral("xdotool"), arguments);
    }

    static QImage capture(DesktopSession &session, quint64 window)
    {
        return QImage::fromData(
            session.run(QStringLiteral("maim"),
                        {QStringLiteral("-u"), QStringLiteral("-i"), QString::number(window)}),
            "PNG");
    }

    // The area holds a mask: a band of one colour other than the
    // background's (the colour at the area's bottom right, clear of the
    // text), at least `length` pixels long and `height` rows high. Text
    // never draws one; frame lines are one row high.
    static bool holdsMask(const QImage &image, const QRect &area, int length = 150, int height = 8)
    {
        if (image.isNull() || !image.rect().contains(area)) return false;
        const QRgb background = image.pixel(area.bottomRight());
        std::optional<QRgb> previous;
        int rows = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            std::optional<QRgb> band;
            int run = 0;
            for (int x = area.left() + 1; x <= area.right() && !band; ++x) {
                const QRgb colour = image.pixel(x, y);
                run = colour != background && colour == image.pixel(x - 1, y) ? run + 1 : 0;
                if (run >= length) band = colour;
            }
            rows = band && band == previous ? rows + 1 : (band ? 1 : 0);
            if (rows >= height) return true;
            previous = band;
        }
        return false;
    }

    // The first and last rows of the area where two captures differ; -1
    // when they do not.
    static QPair<int, int> changedRows(const QImage &a, const QImage &b, const QRect &area)
    {
        int first = -1;
        int last = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (a.pixel(x, y) == b.pixel(x, y)) continue;
                if (first < 0) first = y;
                last = y;
                break;
            }
        }
        return {first, last};
    }

private Q_SLOTS:
    // A file given at launch opens in a window; typing and Ctrl+S write it.
    // A second launch with a .env file opens it as a tab: with the pointer
    // away and the caret on another line its value is masked on screen, and
    // Ctrl+Shift+M shows it and masks it again. A third with package.json:
    // its check reports "JSON valide".
    void fileWindows()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        session.run(QStringLiteral("setxkbmap"), {QStringLiteral("fr")});
        const QDir home(session.home());
        const QString notes = home.filePath(QStringLiteral("notes.txt"));
        const QString env = home.filePath(QStringLiteral(".env"));
        const QString json = home.filePath(QStringLiteral("package.json"));
        QVERIFY(TestSupport::writeFile(notes, "un\n"));
        QVERIFY(TestSupport::writeFile(
            env, "# configuration de test\nAPI_KEY=tres-secret-valeur-longue-0123456789\n"));
        QVERIFY(TestSupport::writeFile(json, "{\"name\": \"ondrel\", \"private\": true}\n"));

        // The JSON check's line, off by default, tells what the bar shows.
        session.setEnvironmentVariable(QStringLiteral("QT_LOGGING_RULES"),
                                       QStringLiteral("ondrel.files.info=true"));
        QProcess *app = session.launch({notes});
        quint64 window = 0;
        QVERIFY(DesktopSession::waitFor(
            [&] { return (window = windowTitled(session, QStringLiteral("notes.txt"))) != 0; }));
        // At the left edge, clear of the note panel in the middle of the screen.
        const QString id = QString::number(window);
        xdotool(session, {QStringLiteral("windowmove"), QStringLiteral("--sync"), id,
                          QStringLiteral("0"), QStringLiteral("0")});
        xdotool(session, {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id});
        QVERIFY(DesktopSession::waitFor([&] { return activeWindow(session) == window; }));

        xdotool(session, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                          QStringLiteral("bonjour ")});
        xdotool(session, {QStringLiteral("key"), QStringLiteral("ctrl+s")});
        QVERIFY(DesktopSession::waitFor(
            [&] { return TestSupport::readFile(notes) == QByteArray("bonjour un\n"); }));

        QProcess *second = session.launch({env});
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(DesktopSession::waitFor(
            [&] { return windowTitled(session, QStringLiteral(".env")) == window; }));
        xdotool(session,
                {QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790")});
        // The value starts after "API_KEY=", on the line under the caret's;
        // the caret, at the start of the first line, stays out of the area.
        const QRect valueArea(100, 0, 200, 400);
        QImage masked;
        QVERIFY(DesktopSession::waitFor([&] {
            masked = capture(session, window);
            return holdsMask(masked, valueArea);
        }));

        xdotool(session, {QStringLiteral("key"), QStringLiteral("ctrl+shift+m")});
        QImage shown;
        QVERIFY(DesktopSession::waitFor([&] {
            shown = capture(session, window);
            return shown.size() == masked.size() && !holdsMask(shown, valueArea);
        }));
        // One line changed: the value's.
        const auto [first, last] = changedRows(masked, shown, valueArea);
        QVERIFY(first >= 0);
        QVERIFY2(last - first < 30,
                 qPrintable(QStringLiteral("rows %1 to %2 changed").arg(first).arg(last)));

        xdotool(session, {QStringLiteral("key"), QStringLiteral("ctrl+shift+m")});
        QVERIFY(DesktopSession::waitFor(
            [&] { return holdsMask(capture(session, window), valueArea); }));
        QCOMPARE(
            TestSupport::readFile(env),
            QByteArray("# configuration de test\nAPI_KEY=tres-secret-valeur-longue-0123456789\n"));

        QProcess *third = session.launch({json});
        QVERIFY(third->waitForFinished(10000));
        QCOMPARE(third->exitCode(), 0);
        QByteArray log;
        QVERIFY2(DesktopSession::waitFor([&] {
                     log += app->readAllStandardError();
                     return log.contains("package.json : JSON valide");
                 }),
                 log.constData());
    }
};

QTEST_GUILESS_MAIN(TestFileWindows)
#include "tst_filewindows.moc"
