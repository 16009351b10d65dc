/*
 * Checks the updater's feed reading and its schedule against a local HTTPS server. Each test
 * builds Updater::Options through options(): the server's client TLS settings, version 1.4.0 as
 * the current one, and a clock that returns the fixed m_now. Each test also gets a fresh INI
 * store, because init() replaces the folder, the store, the clock and the server's canned answer
 * before every test, so no saved switch or last-check time leaks from one test to the next. The
 * check() helper starts a check the user asked for and returns the Result that checkFinished
 * carries.
 */
#include "app/services/Updater.h"
#include "support/LocalHttpsServer.h"

#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using Result = Updater::Result;

namespace {

// The help text expected whenever the feed address is unusable; the settings window test expects
// the same wording.
constexpr char noFeedHelp[] = "Les mises à jour viennent du gestionnaire de paquets.";

// Builds the smallest feed body with the two fields parseFeed reads; feed("2.1") gives a version
// of "2.1" and the default https page.
QByteArray feed(const char *version, const char *url = "https://ondrel.example/v")
{
    // Both strings are pasted in unescaped, so callers pass only text without quotes or
    // backslashes.
    return QByteArray("{\"version\":\"") + version + "\",\"url\":\"" + url + "\"}";
}

} // namespace

class TestUpdater : public QObject {
    Q_OBJECT

    LocalHttpsServer m_server;
    // Held by pointer so that init() can swap in a new folder, and with it a new store, before
    // each test.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QSettings> m_state;
    // The only time the updater's clock ever returns, so lastCheck and the timer delays can be
    // compared with exact values.
    QDateTime m_now;

    // The options most tests start from; tests change single fields before constructing the
    // Updater. Feed versions are compared with the current version 1.4.0 set here.
    Updater::Options options(const QUrl &feed)
    {
        Updater::Options o;
        o.feed = feed;
        o.currentVersion = QVersionNumber(1, 4, 0);
        o.requestTimeout = 5s;
        o.tls = m_server.clientTls();
        // The clock reads m_now at each call instead of keeping a copy.
        o.clock = [this] { return m_now; };
        return o;
    }

    // The result of one check the user asked for.
    static Result check(Updater &updater)
    {
        // The spy is attached before the call so that no emission is missed.
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        // QVERIFY can only return from a void function, so this helper, which returns a Result,
        // aborts the whole run with qFatal instead.
        if (!finished.wait(10000)) qFatal("no result");
        // The first emission, first argument, read back as a Result.
        return finished.first().first().value<Result>();
    }

private Q_SLOTS:
    // Runs once: the single server serves every test, and a start failure reports the server's own
    // error text.
    void initTestCase()
    {
        // Only 127.0.0.1 is ever reached, never through a proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QString error;
        QVERIFY2(m_server.start(&error), qPrintable(error));
    }

    // Runs before every test.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = std::make_unique<QSettings>(m_dir->filePath(QStringLiteral("u.conf")),
                                              QSettings::IniFormat);
        // A fixed UTC moment; every hour offset in automaticChecks is counted back from it.
        m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
        // Undoes deadline(), which leaves the server silent.
        m_server.setSilent(false);
        // By default the server offers 1.4.0, the same as currentVersion.
        m_server.setResponse(LocalHttpsServer::ok(feed("1.4.0")));
    }

    // Without an https feed address nothing can be checked, and asking
    // reports at once that updates come from the package manager.
    void noFeed_data()
    {
        // Rows: no address, a plain http address and a local file. None of them is an https feed.
        QTest::addColumn<QUrl>("feed");
        QTest::newRow("empty") << QUrl();
        QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1/feed.json"));
        QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/feed.json"));
    }
    void noFeed()
    {
        QFETCH(QUrl, feed);
        // The request count from before, used to prove that nothing reached the server.
        const qsizetype before = m_server.requests().size();
        Updater updater(options(feed), m_state.get());
        QVERIFY(!updater.hasFeed());
        QVERIFY(!updater.canCheckForUpdates());
        QCOMPARE(updater.helpText(), QString::fromUtf8(noFeedHelp));
        // Even with automatic checks on, no request may start.
        updater.setAutomaticallyChecksForUpdates(true);
        QSignalSpy finished(&updater, &Updater::checkFinished);
        updater.checkForUpdates();
        // The result is emitted inside checkForUpdates itself, so the spy already holds it without
        // waiting.
        QCOMPARE(finished.size(), 1);
        const auto result = finished.first().first().value<Result>();
        QCOMPARE(result.kind, Result::NoFeed);
        // The result still counts as user-initiated, though nothing was sent.
        QVERIFY(result.userInitiated);
        QCOMPARE(m_server.requests().size(), before);
    }

    void parseFeed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("version"); // empty: refused
        // clang-format off
        QTest::newRow("valid")           << feed("2.0.1")                               << "2.0.1";
        // A version with two parts is accepted and printed back as given.
        QTest::newRow("two parts")       << feed("2.1")                                 << "2.1";
        // From here on every row must be refused: a page that isn't https, a page with no host, a
        // suffix after the numbers, text that is no version, a number instead of a string, a
        // missing url, an array and a body that isn't JSON.
        QTest::newRow("http page")       << feed("2.0", "http://ondrel.example/v")      << "";
        QTest::newRow("javascript page") << feed("2.0", "javascript:alert(1)")          << "";
        QTest::newRow("no host")         << feed("2.0", "https:///v")                   << "";
        QTest::newRow("suffix")          << feed("2.0beta")                             << "";
        QTest::newRow("not a version")   << feed("latest")                              << "";
        QTest::newRow("number")          << QByteArray("{\"version\":2,\"url\":\"https://a.b/\"}") << "";
        QTest::newRow("no url")          << QByteArray("{\"version\":\"2.0\"}")          << "";
        QTest::newRow("array")           << QByteArray("[\"2.0\",\"https://a.b/\"]")     << "";
        QTest::newRow("not JSON")        << QByteArray("<html></html>")                 << "";
        // clang-format on
    }
    void parseFeed()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, version);
        const auto release = Updater::parseFeed(json);
        // A refused feed yields no release; mapping that to an empty string lets it match the
        // rows' empty version.
        QCOMPARE(release ? release->version.toString() : QString(), version);
    }

    // A check against the local feed, from the answer to the result.
    void check_data()
    {
        // The kind is stored as an int, so the table needs no enum column type.
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("error");
        // Wraps the server's builder for a 200 answer.
        const auto ok = [](const QByteArray &body) { return LocalHttpsServer::ok(body); };
        // clang-format off
        QTest::newRow("newer")        << ok(feed("1.10.0"))                           << true  << int(Result::Available) << "";
        QTest::newRow("same")         << ok(feed("1.4"))                              << true  << int(Result::UpToDate)  << "";
        // An equal or older version both count as up to date.
        QTest::newRow("older")        << ok(feed("1.3.9"))                            << true  << int(Result::UpToDate)  << "";
        // A newer version on a non-https page fails the whole check instead of being offered.
        QTest::newRow("http page")    << ok(feed("9.0", "http://ondrel.example/v"))   << true  << int(Result::Failed)    << "réponse illisible";
        QTest::newRow("garbage")      << ok("<html>")                                 << true  << int(Result::Failed)    << "réponse illisible";
        // A body one byte over maxFeedBytes is refused.
        QTest::newRow("too large")    << ok(QByteArray(Updater::maxFeedBytes + 1, ' ')) << true << int(Result::Failed)   << "réponse trop volumineuse";
        // A hand-written answer with no Content-Length that ends when the connection closes, so
        // the limit has to hold while the body is read, not only against a declared length.
        QTest::newRow("unsized large")<< QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n") + QByteArray(Updater::maxFeedBytes + 1, ' ')
                                                                                      << true  << int(Result::Failed)    << "réponse trop volumineuse";
        // An error status with an empty body; the error text names the code.
        QTest::newRow("404")          << QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                                                                                      << true  << int(Result::Failed)    << "réponse HTTP 404 du serveur";
        // With trusted false, check() swaps in the default TLS configuration, and the local
        // server's certificate is expected to be refused.
        QTest::newRow("untrusted")    << ok(feed("9.0"))                              << false << int(Result::Failed)    << "connexion sécurisée refusée";
        // clang-format on
    }
    void check()
    {
        QFETCH(QByteArray, response);
        QFETCH(bool, trusted);
        QFETCH(int, kind);
        QFETCH(QString, error);
        m_server.setResponse(response);
        Updater::Options o = options(m_server.url(QStringLiteral("/feed.json")));
        // Replaces the server's client TLS settings from options().
        if (!trusted) o.tls = QSslConfiguration::defaultConfiguration();
        Updater updater(o, m_state.get());
        QVERIFY(updater.canCheckForUpdates());
        // Attached after construction, so it counts only the changes made during the check.
        QSignalSpy canCheck(&updater, &Updater::canCheckForUpdatesChanged);
        const Result result = check(updater);
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.error, error);
        QVERIFY(result.userInitiated);
        if (kind == Result::Available) {
            QCOMPARE(result.release.version, QVersionNumber(1, 10, 0));
            QCOMPARE(result.release.page, QUrl(QStringLiteral("https://ondrel.example/v")));
        }
        // Off while the check ran, on again after.
        QCOMPARE(canCheck.size(), 2);
        QVERIFY(updater.canCheckForUpdates());
        // The server keeps requests across tests, so last() picks this test's request, a plain GET
        // on the feed path.
        QVERIFY(m_server.requests().last().startsWith("GET /feed.json HTTP/1.1\r\n"));
    }

    // The server never answers, and the 200 ms deadline must end the check long before check()
    // gives up after 10 s.
    void deadline()
    {
        m_server.setSilent(true);
        Updater::Options o = options(m_server.url(QStringLiteral("/feed.json")));
        o.requestTimeout = 200ms;
        Updater updater(o, m_state.get());
        const Result result = check(updater);
        QCOMPARE(result.kind, Result::Failed);
        QCOMPARE(result.error, QStringLiteral("délai d’attente dépassé"));
    }

    // The help text names the feed's host.
    void helpTextNamesTheHost()
    {
        const Updater updater(options(QUrl(QStringLiteral("https://maj.ondrel.example/f.json"))),
                              m_state.get());
        QCOMPARE(updater.helpText(),
                 QStringLiteral("Désactivé par défaut. Activé : une fois par jour, Ondrel lit le "
                                "numéro de la dernière version sur maj.ondrel.example (aucune "
                                "donnée personnelle envoyée) et propose d’ouvrir sa page ; rien "
                                "n’est téléchargé ni installé."));
    }

    // Automatic checks: off by default, kept in their own store, due once a
    // day after the last check of any kind.
    void automaticChecks_data()
    {
        QTest::addColumn<QString>("stored");     // the switch as the store holds it
        QTest::addColumn<int>("hoursSinceLast"); // -1: never checked
        QTest::addColumn<bool>("checksNow");
        QTest::addColumn<int>("hoursToWait"); // when not now; -1: no check planned
        // clang-format off
        QTest::newRow("default off")     << ""      << -1 << false << -1;
        // Text other than "true", here "yes", leaves automatic checks off.
        QTest::newRow("text other")      << "yes"   << -1 << false << -1;
        // Never checked: a check is due now, so the timer runs with nothing left to wait.
        QTest::newRow("on, never")       << "true"  << -1 << true  << 0;
        // Last check 25 h ago, more than a day: due now.
        QTest::newRow("on, 25 h ago")    << "true"  << 25 << true  << 0;
        // Last check 1 h ago: 24 − 1 = 23 h still to wait, and no check now.
        QTest::newRow("on, 1 h ago")     << "true"  << 1  << false << 23;
        // -5 puts the last check 5 h in the future; this counts as due now, not as a 29 h wait.
        QTest::newRow("on, in future")   << "true"  << -5 << true  << 0;
        // clang-format on
    }
    void automaticChecks()
    {
        QFETCH(QString, stored);
        QFETCH(int, hoursSinceLast);
        QFETCH(bool, checksNow);
        QFETCH(int, hoursToWait);
        if (!stored.isEmpty()) m_state->setValue(QStringLiteral("automaticChecks"), stored);
        // -1 means no stored time. Otherwise the time is stored as ISO text with milliseconds; for
        // -5, addSecs(18000) yields a future time.
        if (hoursSinceLast != -1)
            m_state->setValue(QStringLiteral("lastCheck"),
                              m_now.addSecs(-3600 * hoursSinceLast).toString(Qt::ISODateWithMs));
        m_server.setResponse(LocalHttpsServer::ok(feed("1.5")));
        Updater updater(options(m_server.url(QStringLiteral("/auto.json"))), m_state.get());
        // The test finds the timer by its object name, so renaming it breaks this test.
        auto *timer = updater.findChild<QTimer *>(QStringLiteral("automaticCheckTimer"));
        QVERIFY(timer);
        // The timer runs exactly when a check is planned, whether due now or later.
        QCOMPARE(timer->isActive(), hoursToWait >= 0);
        // Allows one minute around the expected delay; 23 h is 82,800,000 ms.
        if (hoursToWait > 0) QVERIFY(qAbs(timer->remainingTime() - hoursToWait * 3600000) < 60000);
        // Rows with no check due stop here, without waiting for a request.
        if (!checksNow) return;
        QSignalSpy finished(&updater, &Updater::checkFinished);
        // The automatic check goes to the server; its answer 1.5 is newer than 1.4.0, hence
        // Available.
        QVERIFY(finished.wait(10000));
        const auto result = finished.first().first().value<Result>();
        QCOMPARE(result.kind, Result::Available);
        QVERIFY(!result.userInitiated);
        // The stored time comes from Options.clock, so it equals m_now exactly.
        QCOMPARE(updater.lastCheck(), m_now);
        // The next one a day later.
        QVERIFY(qAbs(timer->remainingTime() - 24 * 3600000) < 60000);
    }

    void switchIsStored()
    {
        // An empty feed still lets the switch be read and written.
        Updater updater(options(QUrl()), m_state.get());
        QVERIFY(!updater.automaticallyChecksForUpdates());
        updater.setAutomaticallyChecksForUpdates(true);
        // A second QSettings over the same file, to see what was written: the text "true", the
        // form automaticChecks reads as on.
        QSettings reread(m_state->fileName(), QSettings::IniFormat);
        QCOMPARE(reread.value(QStringLiteral("automaticChecks")).toString(),
                 QStringLiteral("true"));
        // A new updater over the reread store starts with checks on.
        Updater again(options(QUrl()), &reread);
        QVERIFY(again.automaticallyChecksForUpdates());
    }
};

// Runs without a GUI application; this test needs no widgets.
QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
