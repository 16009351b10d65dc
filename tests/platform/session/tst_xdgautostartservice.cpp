/*
 * Tests XdgAutostartService, which writes a desktop entry under a config folder's autostart
 * subfolder so a program starts with the session. Table-driven cases check two things: how one
 * program argument is quoted for the Exec key, and whether an entry's text reads as active or
 * switched off. The other cases use real files in temporary folders. They register, unregister and
 * read the status back, and check that an obstacle at the folder or file path makes setRegistered
 * fail with a non-empty error.
 */
#include "platform/session/XdgAutostartService.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using Status = AutostartService::Status;

class TestXdgAutostartService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a raw argument with the exact Exec text expected. The "plain", "equals" and
    // "accents" rows come back unquoted. A space, quote, backtick, dollar, backslash, control
    // character, semicolon, tilde or single quote makes the whole argument quoted. A percent sign
    // is doubled whether or not quotes are added, as "percent" and "quoted %" show.
    void execArgument_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("exec");
        // The expected texts are the file's bytes (a backslash in the file is
        // two in these literals). The quoting's backslash is itself escaped
        // as a string value's, so a literal `$` reads \\$ and `\` four.
        // clang-format off
        QTest::newRow("plain")       << "/usr/bin/ondrel"        << "/usr/bin/ondrel";
        QTest::newRow("space")       << "/opt/my apps/ondrel"    << "\"/opt/my apps/ondrel\"";
        QTest::newRow("double quote")<< "/a\"b"                  << "\"/a\\\\\"b\"";
        QTest::newRow("backtick")    << "/a`b"                   << "\"/a\\\\`b\"";
        QTest::newRow("dollar")      << "/a$HOME"                << "\"/a\\\\$HOME\"";
        QTest::newRow("backslash")   << "/a\\b"                  << "\"/a\\\\\\\\b\"";
        QTest::newRow("percent")     << "/a%f"                   << "/a%%f";
        QTest::newRow("quoted %")    << "/a b%"                  << "\"/a b%%\"";
        QTest::newRow("single quote")<< "/l'app"                 << "\"/l'app\"";
        // Newline and tab are written as the two-character escapes backslash-n and backslash-t
        // inside the quotes, not as raw control bytes.
        QTest::newRow("newline")     << "/a\nb"                  << "\"/a\\nb\"";
        QTest::newRow("tab")         << "/a\tb"                  << "\"/a\\tb\"";
        QTest::newRow("semicolon")   << "/a;b"                   << "\"/a;b\"";
        // A leading tilde is quoted too, so it is kept as written rather than left bare.
        QTest::newRow("tilde")       << "~/ondrel"               << "\"~/ondrel\"";
        QTest::newRow("equals")      << "/a=b"                   << "/a=b";
        QTest::newRow("accents")     << "/home/zoé/ondrel"       << "/home/zoé/ondrel";
        // An empty argument yields a pair of quotes, so the Exec value is not left empty.
        QTest::newRow("empty")       << ""                       << "\"\"";
        // clang-format on
    }
    void execArgument()
    {
        QFETCH(QString, argument);
        QFETCH(QString, exec);
        QCOMPARE(XdgAutostartService::execArgument(argument), exec);
    }

    // filePath joins the config folder, "autostart" and the id plus ".desktop". The entry text is
    // fixed: Name is Ondrel, Icon is the whole id, Exec is execArgument's quoting of the single
    // argument, and the GNOME enabled key is written as true.
    void entryText()
    {
        const XdgAutostartService service(QStringLiteral("org.example.Ondrel"),
                                          {QStringLiteral("/opt/my apps/ondrel")},
                                          QStringLiteral("/cfg"));
        QCOMPARE(service.filePath(), QStringLiteral("/cfg/autostart/org.example.Ondrel.desktop"));
        QCOMPARE(service.entryText(), QByteArray("[Desktop Entry]\n"
                                                 "Type=Application\n"
                                                 "Name=Ondrel\n"
                                                 "Exec=\"/opt/my apps/ondrel\"\n"
                                                 "Icon=org.example.Ondrel\n"
                                                 "Terminal=false\n"
                                                 "X-GNOME-Autostart-enabled=true\n"));
    }

    // Each row appends one line to a minimal entry. Hidden=true and
    // X-GNOME-Autostart-enabled=false switch the entry off, while their opposite values leave it
    // active. Spaces around = are accepted, lines starting with # are ignored, a key under another
    // group such as a desktop action does not count, and CRLF line ends are read like LF.
    void isActiveEntry_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("active");
        const QByteArray head("[Desktop Entry]\nType=Application\nExec=ondrel\n");
        // clang-format off
        QTest::newRow("plain")             << head                                        << true;
        QTest::newRow("hidden")            << head + "Hidden=true\n"                      << false;
        QTest::newRow("hidden false")      << head + "Hidden=false\n"                     << true;
        QTest::newRow("gnome off")         << head + "X-GNOME-Autostart-enabled=false\n"  << false;
        QTest::newRow("gnome on")          << head + "X-GNOME-Autostart-enabled=true\n"   << true;
        QTest::newRow("spaces around =")   << head + "Hidden = true\n"                    << false;
        QTest::newRow("commented out")     << head + "#Hidden=true\n"                     << true;
        QTest::newRow("in another group")  << head + "[Desktop Action x]\nHidden=true\n"  << true;
        QTest::newRow("CRLF")              << QByteArray("[Desktop Entry]\r\nHidden=true\r\n") << false;
        // clang-format on
    }
    void isActiveEntry()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, active);
        QCOMPARE(XdgAutostartService::isActiveEntry(text), active);
    }

    // Registering writes the entry (making the folder), unregistering
    // removes it, and an entry the user switched off in the session's
    // settings reads as off until it is registered again.
    void registerAndUnregister()
    {
        // The service points at an empty temporary folder, so status starts as notRegistered and
        // setRegistered must create the autostart subfolder itself.
        QTemporaryDir home;
        XdgAutostartService service(QStringLiteral("org.example.Ondrel"),
                                    {QStringLiteral("/usr/bin/ondrel")}, home.path());
        QCOMPARE(service.status(), Status::notRegistered);
        QString error;
        QVERIFY(service.setRegistered(true, &error));
        QCOMPARE(TestSupport::readFile(service.filePath()), service.entryText());
        QCOMPARE(service.status(), Status::enabled);

        // Appending Hidden=true mimics the session switching the entry off, and status then
        // reports notRegistered. Registering again rewrites the file, so it reads enabled once
        // more.
        QVERIFY(TestSupport::writeFile(service.filePath(), service.entryText() + "Hidden=true\n"));
        QCOMPARE(service.status(), Status::notRegistered);
        QVERIFY(service.setRegistered(true, &error));
        QCOMPARE(service.status(), Status::enabled);

        QVERIFY(service.setRegistered(false, &error));
        QVERIFY(!QFileInfo::exists(service.filePath()));
        QCOMPARE(service.status(), Status::notRegistered);
        QVERIFY2(service.setRegistered(false, &error), "removing a missing entry is no failure");
    }

    // Things in the way give a failure with a cause, and nothing else moves.
    void failures()
    {
        QTemporaryDir home;
        // A plain file named autostart sits where the folder must go. setRegistered(true) fails
        // with an error and status stays notRegistered.
        XdgAutostartService blocked(QStringLiteral("id"), {QStringLiteral("ondrel")}, home.path());
        QVERIFY(TestSupport::writeFile(home.filePath(QStringLiteral("autostart")), "a file"));
        QString error;
        QVERIFY(!blocked.setRegistered(true, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(blocked.status(), Status::notRegistered);

        QTemporaryDir home2;
        XdgAutostartService dir(QStringLiteral("id"), {QStringLiteral("ondrel")}, home2.path());
        // mkpath puts a folder where the entry file belongs. status reads it as not registered,
        // yet both writing and removing the entry fail with a non-empty error.
        QVERIFY(QDir().mkpath(dir.filePath()));
        QCOMPARE(dir.status(), Status::notRegistered);
        error.clear();
        QVERIFY(!dir.setRegistered(true, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!dir.setRegistered(false, &error));
        QVERIFY(!error.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the test under a QCoreApplication, with no GUI platform.
QTEST_GUILESS_MAIN(TestXdgAutostartService)
#include "tst_xdgautostartservice.moc"
