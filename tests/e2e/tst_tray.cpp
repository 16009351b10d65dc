#include "core/notes/NoteRepository.h"
#include "support/DesktopSession.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

// The tray icon of the program as a user meets it: docked in trayer (an
// XEmbed tray) on a private X display, its menu opened with a click.
class TestTray : public QObject {
    Q_OBJECT

    struct Rect {
        QString window;
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Rect &) const = default;
    };

    // The program's window inside trayer's panel: its id and its place on
    // the screen; an empty id while none is docked.
    static Rect dockedIcon(DesktopSession &session)
    {
        const QStringList lines =
            QString::fromLocal8Bit(session.run(QStringLiteral("xwininfo"),
                                               {QStringLiteral("-root"), QStringLiteral("-tree")}))
                .split(u'\n');
        static const QRegularExpression ondrel(QStringLiteral(
            "^\\s*(0x[0-9a-f]+) \"[^\"]*\": \\(\"ondrel\" \"Ondrel\"\\)\\s+(\\d+)x(\\d+)\\S*\\s+"
            "\\+(-?\\d+)\\+(-?\\d+)"));
        qsizetype trayIndent = -1;
        for (const QString &line : lines) {
            const qsizetype indent = line.size() - line.trimmed().size();
            if (line.contains(QLatin1StringView("(\"panel\" \"trayer\")"))) {
                trayIndent = indent;
                continue;
            }
            if (trayIndent < 0 || line.trimmed().isEmpty()) continue;
            if (indent <= trayIndent) break;
            const QRegularExpressionMatch m = ondrel.match(line);
            if (m.hasMatch())
                return {m.captured(1), m.captured(4).toInt(), m.captured(5).toInt(),
                        m.captured(2).toInt(), m.captured(3).toInt()};
        }
        return {};
    }

    static QSet<QString> visibleWindows(DesktopSession &session)
    {
        QSet<QString> ids;
        const QByteArray out = session.run(
            QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--classname"), QStringLiteral("ondrel")});
        for (const QByteArray &id : out.split('\n'))
            if (!id.isEmpty()) ids.insert(QString::fromLatin1(id));
        return ids;
    }

    // A shown window of the program, not seen before, that the window
    // manager leaves alone: a pop-up menu.
    static QString openMenu(DesktopSession &session, const QSet<QString> &before)
    {
        for (const QString &id : visibleWindows(session)) {
            if (before.contains(id)) continue;
            const QByteArray info =
                session.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            if (info.contains("Override Redirect State: yes")) return id;
        }
        return {};
    }

    static qsizetype noteCount(const DesktopSession &session)
    {
        const std::optional<NoteStack> stack =
            NoteRepository::decode(TestSupport::readFile(session.notesFile()));
        return stack ? stack->count() : 0;
    }

private Q_SLOTS:
    // The application runs without a tray, and its icon docks in one that
    // starts later; a left click opens the menu, and "Nouvelle note" writes
    // a new note to the notes file at once.
    void menuMakesANote()
    {
        DesktopSession session;
        QString error;
        QVERIFY2(session.start(&error), qPrintable(error));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Note first(QUuid::createUuid(), QStringLiteral("première note"), now);
        QVERIFY(
            TestSupport::writeFile(session.notesFile(), NoteRepository::encode({first}, first.id)));
        QCOMPARE(noteCount(session), 1);

        // Up without a tray, to the last start-up step; the tray comes later.
        // The hot keys' line, off by default, tells that start-up is done.
        session.setEnvironmentVariable(QStringLiteral("QT_LOGGING_RULES"),
                                       QStringLiteral("ondrel.hotkeys.info=true"));
        QProcess *app = session.launch();
        QByteArray log;
        QVERIFY2(DesktopSession::waitFor([&] {
                     log += app->readAllStandardError();
                     return log.contains("Raccourci global enregistré");
                 }),
                 log.constData());
        QElapsedTimer clock;
        clock.start();
        session.launchProgram(
            QStringLiteral("trayer"),
            {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
        const QByteArray root = session.run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
        const auto rootSize = [&root](const char *name) {
            const QRegularExpressionMatch m =
                QRegularExpression(QLatin1StringView(name) + QStringLiteral(": (\\d+)"))
                    .match(QString::fromLatin1(root));
            return m.captured(1).toInt();
        };
        const QRect screen(0, 0, rootSize("Width"), rootSize("Height"));
        // Docked, then trayer grows and moves its panel: the icon counts
        // once it is on the screen and stays put between two looks.
        Rect icon, seen;
        QVERIFY2(DesktopSession::waitFor([&] {
                     seen = std::exchange(icon, dockedIcon(session));
                     return !icon.window.isEmpty() && icon == seen &&
                            screen.contains(QRect(icon.x, icon.y, icon.width, icon.height));
                 }),
                 "the icon never docked in trayer");
        qInfo("icon docked %lld ms after trayer started (%dx%d at %d,%d)", clock.elapsed(),
              icon.width, icon.height, icon.x, icon.y);
        QVERIFY(icon.width > 0 && icon.height > 0);

        // xdotool's first key switches the server to its virtual keyboard,
        // which announces a new keyboard, and that key never reaches the
        // application: spend it on Shift before the menu opens.
        session.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("shift")});
        const QSet<QString> before = visibleWindows(session);
        clock.restart();
        session.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                     QString::number(icon.x + icon.width / 2),
                     QString::number(icon.y + icon.height / 2), QStringLiteral("click"),
                     QStringLiteral("1")});
        QString menu;
        QVERIFY2(
            DesktopSession::waitFor([&] { return !(menu = openMenu(session, before)).isEmpty(); }),
            "no menu after a click on the icon");
        qInfo("menu shown %lld ms after the click", clock.elapsed());

        // Away from the menu, so that no entry is under the pointer; the
        // keys then go to the menu's grab: the second entry.
        session.run(QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("5"),
                     QString::number(screen.height() - 5)});
        clock.restart();
        session.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Down"),
                                                QStringLiteral("Down"), QStringLiteral("Return")});
        QVERIFY2(DesktopSession::waitFor([&] { return noteCount(session) == 2; }),
                 TestSupport::readFile(session.notesFile()).constData());
        qInfo("new note written %lld ms after the keys", clock.elapsed());
        const std::optional<NoteStack> stack =
            NoteRepository::decode(TestSupport::readFile(session.notesFile()));
        QVERIFY(stack);
        QCOMPARE(stack->notes().first().text, first.text);
        QVERIFY(stack->current().isBlank());
        QVERIFY(!visibleWindows(session).contains(menu));
    }
};

QTEST_GUILESS_MAIN(TestTray)
#include "tst_tray.moc"
