#include "app/services/CurrencyRatesService.h"
#include "core/calc/CalcContext.h"
#include "core/calc/CalcLexer.h"
#include "core/calc/CalcParser.h"
#include "core/calc/CurrencyRateStore.h"
#include "core/calc/EcbRates.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Reads the rates fixture from the test data on every call; nothing here can run without it, hence
// qFatal.
QByteArray fixture()
{
    QFile file(TestSupport::dataPath(QStringLiteral("rates/eurofxref-daily.xml")));
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing rate fixture");
    return file.readAll();
}

// A small HTTP/1.1 server on 127.0.0.1 (plain, or TLS through QSslServer)
// that answers every request the same way and records each request head.
class LocalServer : public QObject {
public:
    // Chooses how respond() answers; setMode can change it between requests.
    enum class Mode {
        Document,        // 200 with the fixture
        Held,            // the same, once release() is called
        Cookie,          // the same, setting a cookie
        NotFound,        // 404 with an HTML body
        Html,            // 200 with an HTML page
        CutBody,         // announces the whole fixture, sends half of it, closes
        UnsizedCutBody,  // no length, half of the fixture, closes
        TooLarge,        // 200 announcing and sending 1 MiB + 1
        UnsizedTooLarge, // 200 sending 1 MiB + 1 without a length
        Silent,          // reads the request, never answers
        StalledNotFound, // 404 head announcing a body that never comes
    };

    // With a TLS configuration the server is a QSslServer, which hands out sockets only after the
    // handshake, and base() then reports https; otherwise it is plain TCP.
    explicit LocalServer(Mode mode, const QSslConfiguration *tls = nullptr) : m_mode(mode)
    {
        if (tls) {
            auto *server = new QSslServer(this);
            server->setSslConfiguration(*tls);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        // The loop drains every pending connection, since one signal can stand for several.
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                accept(socket);
        });
        // No port is given, so the system picks a free one, and base() reads it back.
        if (!m_server->listen(QHostAddress::LocalHost)) qFatal("cannot listen on 127.0.0.1");
    }

    QUrl base() const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2")
                        .arg(qobject_cast<QSslServer *>(m_server) ? "https" : "http")
                        .arg(m_server->serverPort()));
    }

    // Each entry is one request head, up to and including the CRLF of its last header line.
    const QList<QByteArray> &requests() const { return m_requests; }
    // Answers the requests held so far with the document.
    void release()
    {
        const QByteArray document = fixture();
        // std::exchange empties m_held before the loop, so a second release answers nothing twice.
        // A QPointer that went null means the socket was deleted while it waited.
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {})) {
            if (socket) {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                              QByteArray::number(document.size()) +
                              "\r\nConnection: close\r\n\r\n" + document);
                socket->disconnectFromHost();
            }
        }
    }
    void setMode(Mode mode) { m_mode = mode; }
    void setDocument(QByteArray document) { m_document = std::move(document); }

private:
    // A request head can arrive over several readyRead calls, so its bytes gather in a buffer
    // shared by this socket's handler until a blank line ends the head. Any body is never read.
    void accept(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            // end + 2 keeps the CRLF of the last header line and drops the blank line after it.
            m_requests.append(buffer->left(end + 2));
            buffer->clear();
            respond(socket);
        });
    }

    void respond(QTcpSocket *socket)
    {
        // A null m_document means no document was set, so the fixture is used.
        const QByteArray document = m_document.isNull() ? fixture() : m_document;
        // Every reply asks for the connection to close and then closes after the write, so a
        // client reading without a length stops at the close.
        const auto send = [socket](const QByteArray &head, const QByteArray &body) {
            socket->write(head + "Connection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        };
        // The usual 200 head for an XML body of the given length, with the headers left open so
        // send or the Cookie case can finish them.
        const auto ok = [](qsizetype length) {
            return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: ") +
                   QByteArray::number(length) + "\r\n";
        };
        switch (m_mode) {
        case Mode::Document:
            return send(ok(document.size()), document);
        case Mode::Held:
            m_held.append(socket);
            return;
        case Mode::Cookie:
            return send(ok(document.size()) + "Set-Cookie: session=abc123; Path=/\r\n", document);
        case Mode::NotFound: {
            const QByteArray page("<html><body>Not Found</body></html>");
            return send("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                            QByteArray::number(page.size()) + "\r\n",
                        page);
        }
        case Mode::Html: {
            const QByteArray page("<!DOCTYPE html><html><head><title>Maintenance</title></head>"
                                  "<body><p>Revenez plus tard.</p></body></html>");
            return send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                            QByteArray::number(page.size()) + "\r\n",
                        page);
        }
        // CutBody announces the full length and closes early, so the client sees a broken
        // transfer. UnsizedCutBody gives no length, so the close looks like a normal end of the
        // document.
        case Mode::CutBody:
            return send(ok(document.size()), document.left(document.size() / 2));
        case Mode::UnsizedCutBody:
            return send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n",
                        document.left(document.size() / 2));
        // TooLarge exceeds the limit in its Content-Length alone. The unsized case does so only
        // once the client has counted the bytes: the fixture followed by maxDocumentBytes spaces.
        case Mode::TooLarge:
            return send(ok(CurrencyRatesService::maxDocumentBytes + 1),
                        QByteArray(CurrencyRatesService::maxDocumentBytes + 1, ' '));
        case Mode::UnsizedTooLarge:
            return send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n",
                        document + QByteArray(CurrencyRatesService::maxDocumentBytes, ' '));
        // Silent keeps the socket open without a reply, so only the service's request timeout ends
        // the download.
        case Mode::Silent:
            return;
        // The head is complete and announces a 100-byte body, but only six bytes are sent and the
        // socket stays open: the status is readable while the transfer never finishes.
        case Mode::StalledNotFound:
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n"
                          "Content-Length: 100\r\n\r\n<html>");
            return;
        }
    }

    Mode m_mode;
    // Owned through the parent given at creation; it is a QSslServer when TLS was asked for.
    QTcpServer *m_server = nullptr;
    QByteArray m_document;
    QList<QByteArray> m_requests;
    // Sockets waiting in Held mode, guarded so that release skips any that were deleted.
    QList<QPointer<QTcpSocket>> m_held;
};

// The test binary started with this option is the child of
// cacheWriteUnderFileSizeLimit: it downloads once into the cache and prints
// its log on standard output.
constexpr char cacheChildOption[] = "--download-into-cache";

// Runs in the child process. The options hold no clock, so the service dates the rates by the
// system time. The log is static because a message handler is a plain function pointer, and a
// captureless lambda can reach only static storage. The event loop returns 0 when the rates change
// or an error is set, and 2 after 30 s.
int downloadIntoCache(const QString &cache, const QUrl &base)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    static QByteArray log;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        log += (type == QtWarningMsg || type == QtCriticalMsg ? "problem: " : "other: ") +
               text.toUtf8() + '\n';
    });
    CurrencyRatesService::Options options;
    options.baseUrl = base;
    CurrencyRatesService service(cache, options);
    QEventLoop loop;
    QObject::connect(&service, &CurrencyRatesService::ratesChanged, &loop, &QEventLoop::quit);
    QObject::connect(&service, &CurrencyRatesService::lastErrorChanged, &loop, [&] {
        if (service.lastError()) loop.quit();
    });
    QTimer::singleShot(30s, &loop, [&] { loop.exit(2); });
    // Enabling starts the download at once, because the parent wrote a cache that is 13 h old by
    // the system clock.
    service.setEnabled(true);
    const int code = loop.exec();
    // The log goes to standard output, where the parent reads it after the child exits.
    std::fwrite(log.constData(), 1, size_t(log.size()), stdout);
    return code;
}

// The error text expected when a download fails while earlier rates exist;
// failedDownloadTriedAgainAtTheWakeUp shows the other ending, used when no rates exist yet.
QString fail(const char *description)
{
    return QStringLiteral("Téléchargement impossible (") + QString::fromUtf8(description) +
           QStringLiteral("). Les derniers taux restent utilisés.");
}

} // namespace

// Lets the failure rows use the mode as a data column.
Q_DECLARE_METATYPE(LocalServer::Mode)

class TestCurrencyRatesService : public QObject {
    Q_OBJECT

    QDateTime m_now;
    // Replaced in init, so each test function gets its own empty cache folder; resetting the
    // unique_ptr deletes the previous one.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Holds the openssl-made keys and certificates for the whole run.
    QTemporaryDir m_pki;
    QSslConfiguration m_serverTls;
    QSslCertificate m_ca;

    // The cache sits in a subfolder that does not exist yet, so the service must create it; the
    // mode check and the blocker test rely on this.
    QString cachePath() const { return m_dir->filePath(QStringLiteral("Ondrel/rates.json")); }
    // Wires the service to the local server and to m_now. The clock lambda reads m_now on each
    // call, so moving m_now ages the rates without any waiting.
    CurrencyRatesService::Options options(const QUrl &base, std::chrono::milliseconds timeout = 5s,
                                          std::chrono::milliseconds interval = 1h)
    {
        CurrencyRatesService::Options o;
        o.baseUrl = base;
        o.requestTimeout = timeout;
        o.wakeInterval = interval;
        o.clock = [this] { return m_now; };
        return o;
    }

    // Earlier rates in the cache file, fetched `age` before the test's now.
    CurrencyRates writeCache(std::chrono::seconds age)
    {
        // The cached date 2025-01-14 differs from the fixture's 2025-01-15, so ratesDate tells
        // cached rates from downloaded ones. A negative age puts fetchedAt in the future.
        const CurrencyRates rates(QStringLiteral("2025-01-14"), m_now.addSecs(-age.count()),
                                  {{QStringLiteral("USD"), 1.1}, {QStringLiteral("JPY"), 160}});
        QDir().mkpath(QFileInfo(cachePath()).absolutePath());
        QFile file(cachePath());
        // A cache that cannot be written would make every later check meaningless, hence qFatal.
        if (!file.open(QIODevice::WriteOnly) || file.write(EcbRates::encode(rates)) < 0)
            qFatal("cannot write the cache fixture");
        return rates;
    }

    // The date of the service's rates; empty without rates.
    static QString ratesDate(const CurrencyRatesService &service)
    {
        return service.rates() ? service.rates()->date : QString();
    }

    QByteArray cacheBytes() const
    {
        QFile file(cachePath());
        // An absent or unreadable cache reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Runs openssl in dir and allows it 60 s to finish; on any failure or nonzero exit it prints
    // openssl's standard error and returns false.
    static bool run(const QStringList &args, const QString &dir)
    {
        QProcess openssl;
        openssl.setWorkingDirectory(dir);
        openssl.start(QStringLiteral("openssl"), args);
        const bool ok = openssl.waitForFinished(60000) &&
                        openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
        if (!ok)
            qWarning("openssl %s: %s", qUtf8Printable(args.join(u' ')),
                     openssl.readAllStandardError().constData());
        return ok;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Only 127.0.0.1 is ever reached, never through a proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // The service's informational lines, off by default, are checked here.
        QLoggingCategory::setFilterRules(QStringLiteral("ondrel.rates.info=true"));
        // QSslServer and the https test both need a TLS backend.
        QVERIFY(QSslSocket::supportsSsl());

        // A certificate authority of our own and a server certificate for
        // 127.0.0.1 signed by it.
        const QString dir = m_pki.path();
        // Creates a self-signed authority valid for one day; -nodes leaves the key unencrypted, so
        // nothing prompts for a pass phrase.
        QVERIFY(run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca-key.pem",
                     "-out", "ca.pem", "-days", "1", "-subj", "/CN=Ondrel test CA"},
                    dir));
        QVERIFY(run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                     "server.csr", "-subj", "/CN=127.0.0.1"},
                    dir));
        QFile ext(m_pki.filePath(QStringLiteral("ext.cnf")));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        QVERIFY(run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem",
                     "-CAcreateserial", "-out", "cert.pem", "-days", "1", "-extfile", "ext.cnf"},
                    dir));

        const auto cas = QSslCertificate::fromPath(m_pki.filePath(QStringLiteral("ca.pem")));
        QCOMPARE(cas.size(), 1);
        m_ca = cas.first();
        const auto certs = QSslCertificate::fromPath(m_pki.filePath(QStringLiteral("cert.pem")));
        QCOMPARE(certs.size(), 1);
        QFile keyFile(m_pki.filePath(QStringLiteral("key.pem")));
        QVERIFY(keyFile.open(QIODevice::ReadOnly));
        // A null key means the file was not a readable, unencrypted RSA key.
        const QSslKey key(keyFile.readAll(), QSsl::Rsa);
        QVERIFY(!key.isNull());
        m_serverTls = QSslConfiguration::defaultConfiguration();
        m_serverTls.setLocalCertificate(certs.first());
        m_serverTls.setPrivateKey(key);
        // VerifyNone: the server asks the client for no certificate.
        m_serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
    }

    void init()
    {
        // A fixed instant on the fixture's date, so every test starts from the same clock.
        m_now = QDateTime(QDate(2025, 1, 15), QTime(16, 2, 11, 250), Qt::UTC);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // CurrencyRateStore is one snapshot for the whole process; clearing it keeps one test's
        // rates from showing in the next.
        CurrencyRateStore::set(std::nullopt);
    }

    void successWritesCacheSetsSnapshotAndPostsOnce()
    {
        // The usual umask: the folder and the cache are private all the same.
        const mode_t umaskBefore = ::umask(022);
        const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
        LocalServer server(LocalServer::Mode::Document);
        CurrencyRatesService service(cachePath(), options(server.base()));
        QVERIFY(!service.rates());
        QSignalSpy didChange(&service, &CurrencyRatesService::currencyRatesDidChange);
        QSignalSpy lastErrorChanged(&service, &CurrencyRatesService::lastErrorChanged);

        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        service.setEnabled(true);
        QTRY_VERIFY(service.rates());

        // Exactly one request: a GET for the daily file path, with the service's User-Agent and no
        // Cookie header.
        QCOMPARE(server.requests().size(), 1);
        const QByteArray request = server.requests().first();
        QVERIFY2(request.startsWith("GET /stats/eurofxref/eurofxref-daily.xml HTTP/1.1\r\n"),
                 request.constData());
        QVERIFY(request.contains("\r\nUser-Agent: Ondrel/0.1 (taux de reference BCE)\r\n"));
        QVERIFY(!request.toLower().contains("\r\ncookie:"));

        const CurrencyRates rates = *service.rates();
        QCOMPARE(rates.date, QStringLiteral("2025-01-15"));
        QCOMPARE(rates.fetchedAt, m_now);
        QCOMPARE(rates.perEuro.size(), 31);
        QCOMPARE(EcbRates::decode(cacheBytes()), rates);
        QCOMPARE(TestSupport::fileMode(m_dir->filePath(QStringLiteral("Ondrel"))), 0700u);
        QCOMPARE(TestSupport::fileMode(cachePath()), 0600u);
        QCOMPARE(CurrencyRateStore::current(), rates);
        QCOMPARE(service.lastError(), std::nullopt);
        // A success still emits lastErrorChanged once, even though the error stays nullopt.
        QCOMPARE(lastErrorChanged.size(), 1);
        QCOMPARE(didChange.size(), 1);
        // currencyRatesDidChange carries the service itself.
        QCOMPARE(didChange.first().first().value<CurrencyRatesService *>(), &service);

        // The same document a minute later: a new fetch time is a change.
        m_now = m_now.addSecs(60);
        QSignalSpy ratesChanged(&service, &CurrencyRatesService::ratesChanged);
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        service.refreshNow();
        QTRY_COMPARE(ratesChanged.size(), 1);
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(service.rates()->fetchedAt, m_now);
        QCOMPARE(didChange.size(), 2);
        QCOMPARE(EcbRates::decode(cacheBytes())->fetchedAt, m_now);
        QCOMPARE(CurrencyRateStore::current()->fetchedAt, m_now);
    }

    void cachedRatesLoadedAtStart()
    {
        // The port is never reached: the service is never enabled, and its rates come from the
        // cache at construction.
        const CurrencyRates cached = writeCache(1h);
        CurrencyRatesService service(cachePath(), options(QUrl("http://127.0.0.1:9")));
        QCOMPARE(service.rates(), cached);
        QCOMPARE(service.rates()->perEuro.size(), 3); // "EUR" as stored
        QCOMPARE(CurrencyRateStore::current(), cached);
        // enabled() stays nullopt until the first setEnabled, which tells a service never switched
        // apart from one switched off.
        QCOMPARE(service.enabled(), std::nullopt);
    }

    void unreadableCacheStartsWithoutRates_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("taux");
        // Each of these must be rejected whole: plain text, a record whose fetchedAt uses a space
        // instead of the T separator, and an empty file.
        QTest::newRow("lax date") << QByteArray(
            R"({"date":"d","fetchedAt":"2025-01-15 16:02:11","perEuro":{"USD":1}})");
        QTest::newRow("empty") << QByteArray();
    }

    void unreadableCacheStartsWithoutRates()
    {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(cachePath()).absolutePath());
        QFile file(cachePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        CurrencyRatesService service(cachePath(), options(QUrl("http://127.0.0.1:9")));
        QVERIFY(!service.rates());
        QCOMPARE(CurrencyRateStore::current(), std::nullopt);
    }

    void cacheThatIsNotAFileStartsWithoutRates_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("folder") << false;
        QTest::newRow("FIFO") << true;
    }
    void cacheThatIsNotAFileStartsWithoutRates()
    {
        QFETCH(bool, fifo);
        if (fifo) {
            QVERIFY(QDir().mkpath(QFileInfo(cachePath()).absolutePath()));
            // Under POSIX, opening a FIFO for reading waits for a writer, which is what the
            // service must avoid.
            QCOMPARE(::mkfifo(QFile::encodeName(cachePath()).constData(), 0600), 0);
        } else {
            // mkpath on the cache path itself puts a folder where the file should be.
            QVERIFY(QDir().mkpath(cachePath()));
        }
        // Never waits for a writer on the FIFO.
        CurrencyRatesService service(cachePath(), options(QUrl("http://127.0.0.1:9")));
        QVERIFY(!service.rates());
    }

    void recentCacheWaitsForTheWakeUp()
    {
        LocalServer server(LocalServer::Mode::Document);
        writeCache(11h);
        // Rates 11 h old count as recent, and the 400 ms wake interval lets the loop run several
        // times within the test.
        CurrencyRatesService service(cachePath(), options(server.base(), 5s, 400ms));
        QSignalSpy ratesChanged(&service, &CurrencyRatesService::ratesChanged);
        service.setEnabled(true);
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 0);

        // Six hours pass before the loop wakes: the rates are now 17 h old.
        m_now = m_now.addSecs(6 * 3600);
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        // At +6 h the rates are 17 h old, so the next wake-up downloads them;
        // staleOrFutureCacheDownloadsAtOnce shows that 12 h already counts as stale.
        QTRY_COMPARE(server.requests().size(), 1);
        QTRY_COMPARE(ratesChanged.size(), 1);
        QCOMPARE(service.rates()->fetchedAt, m_now);

        // Fresh rates: the next wake-ups download nothing.
        QTest::qWait(1000);
        // About two wake-ups fit in that second, and there is still only one request.
        QCOMPARE(server.requests().size(), 1);
    }

    void staleOrFutureCacheDownloadsAtOnce_data()
    {
        // A negative age puts fetchedAt after now. Even one second ahead makes the cache count for
        // a download at once, the same as 12 h old rates.
        QTest::addColumn<qint64>("ageSeconds");
        QTest::newRow("12 h old") << qint64(12 * 3600);
        QTest::newRow("fetched 2 h in the future") << qint64(-2 * 3600);
        QTest::newRow("fetched 1 s in the future") << qint64(-1);
    }

    void staleOrFutureCacheDownloadsAtOnce()
    {
        QFETCH(qint64, ageSeconds);
        LocalServer server(LocalServer::Mode::Document);
        writeCache(std::chrono::seconds(ageSeconds));
        CurrencyRatesService service(cachePath(), options(server.base()));
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        service.setEnabled(true);
        QTRY_COMPARE(ratesDate(service), QStringLiteral("2025-01-15"));
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(service.rates()->fetchedAt, m_now);
    }

    void cookieNeverSentBack()
    {
        LocalServer server(LocalServer::Mode::Cookie);
        CurrencyRatesService service(cachePath(), options(server.base()));
        QSignalSpy ratesChanged(&service, &CurrencyRatesService::ratesChanged);
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        // Two downloads each log the same line, so the message is ignored twice.
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        service.setEnabled(true);
        QTRY_COMPARE(ratesChanged.size(), 1);
        service.refreshNow();
        QTRY_COMPARE(ratesChanged.size(), 2);
        QCOMPARE(server.requests().size(), 2);
        // The cookie set by the first answer must be absent from both requests.
        for (const QByteArray &request : server.requests())
            QVERIFY2(!request.toLower().contains("\r\ncookie:"), request.constData());
    }

    void failureKeepsEarlierRates_data()
    {
        QTest::addColumn<LocalServer::Mode>("mode");
        QTest::addColumn<QString>("description");
        QTest::newRow("404") << LocalServer::Mode::NotFound << "réponse HTTP 404 du serveur";
        // The 404 in the head is reported as such, although its body never completes.
        QTest::newRow("404 whose body never ends")
            << LocalServer::Mode::StalledNotFound << "réponse HTTP 404 du serveur";
        QTest::newRow("HTML page") << LocalServer::Mode::Html << "document des taux illisible";
        QTest::newRow("body cut in the middle")
            << LocalServer::Mode::CutBody << "serveur injoignable ou connexion interrompue";
        QTest::newRow("server never answers")
            << LocalServer::Mode::Silent << QString::fromUtf8("délai d’attente dépassé");
        QTest::newRow("announced too large")
            << LocalServer::Mode::TooLarge << "document des taux trop volumineux";
        QTest::newRow("too large without length")
            << LocalServer::Mode::UnsizedTooLarge << "document des taux trop volumineux";
    }

    void failureKeepsEarlierRates()
    {
        QFETCH(LocalServer::Mode, mode);
        QFETCH(QString, description);
        LocalServer server(mode);
        // The cache is 13 h old, so enabling the service downloads at once.
        const CurrencyRates cached = writeCache(13h);
        const QByteArray cachedBytes = cacheBytes();
        // The stalling modes get a 300 ms timeout so the test does not wait the full 5 s.
        const bool stalls =
            mode == LocalServer::Mode::Silent || mode == LocalServer::Mode::StalledNotFound;
        CurrencyRatesService service(cachePath(), options(server.base(), stalls ? 300ms : 5s));
        QSignalSpy didChange(&service, &CurrencyRatesService::currencyRatesDidChange);
        QSignalSpy ratesChanged(&service, &CurrencyRatesService::ratesChanged);

        // The log line and the error share the description; the error adds that the earlier rates
        // stay in use.
        QTest::ignoreMessage(QtInfoMsg,
                             qUtf8Printable("Téléchargement des taux impossible : " + description));
        service.setEnabled(true);
        QTRY_COMPARE(service.lastError(),
                     std::optional("Téléchargement impossible (" + description +
                                   "). Les derniers taux restent utilisés."));
        // One attempt, then nothing changes: the rates, the snapshot, the cache bytes and both
        // change signals stay as before.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(service.rates(), cached);
        QCOMPARE(CurrencyRateStore::current(), cached);
        QCOMPARE(cacheBytes(), cachedBytes);
        QCOMPARE(didChange.size(), 0);
        QCOMPARE(ratesChanged.size(), 0);
    }

    void failedDownloadTriedAgainAtTheWakeUp()
    {
        LocalServer server(LocalServer::Mode::NotFound);
        // No cache and a 400 ms wake interval: a failed first download is retried at the next
        // wake-up, even though the clock never moves.
        CurrencyRatesService service(cachePath(), options(server.base(), 5s, 400ms));
        QTest::ignoreMessage(QtInfoMsg,
                             "Téléchargement des taux impossible : réponse HTTP 404 du serveur");
        service.setEnabled(true);
        // Nothing was ever downloaded: there are no last rates to keep.
        QTRY_COMPARE(service.lastError(), std::optional(QStringLiteral(
                                              "Téléchargement impossible (réponse HTTP 404 du "
                                              "serveur). Aucun taux n’est encore disponible.")));
        QCOMPARE(server.requests().size(), 1);
        // 100 ms is less than one wake interval, so there is still only one request.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);

        // The next wake-up finds the document, and the success clears the error.
        server.setMode(LocalServer::Mode::Document);
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        QTRY_VERIFY(service.rates());
        QCOMPARE(server.requests().size(), 2);
        QCOMPARE(service.lastError(), std::nullopt);
    }

    void truncatedDocumentGivesTheRatesRead()
    {
        // Without a Content-Length, the close looks like the end of the document. The rates read
        // before the cut are kept, more than 5 and fewer than 31 of them, and no error is set. The
        // count depends on where the cut falls, hence the pattern in the expected message.
        LocalServer server(LocalServer::Mode::UnsizedCutBody);
        CurrencyRatesService service(cachePath(), options(server.base()));
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression("^Taux BCE récupérés : \\d+ devises, 2025-01-15$"));
        service.setEnabled(true);
        QTRY_VERIFY(service.rates());
        QVERIFY(service.rates()->perEuro.size() > 5);
        QVERIFY(service.rates()->perEuro.size() < 31);
        QCOMPARE(service.lastError(), std::nullopt);
    }

    void switchingOffDuringADownload_data()
    {
        QTest::addColumn<bool>("fromLoop");
        QTest::newRow("loop download") << true;
        QTest::newRow("download asked for") << false;
    }

    void switchingOffDuringADownload()
    {
        QFETCH(bool, fromLoop);
        LocalServer server(LocalServer::Mode::Held);
        // A 13 h old cache makes the loop download on its own; at 1 h the cache is recent, so only
        // refreshNow asks for a download.
        writeCache(fromLoop ? 13h : 1h);
        CurrencyRatesService service(cachePath(), options(server.base()));
        QSignalSpy didChange(&service, &CurrencyRatesService::currencyRatesDidChange);
        QSignalSpy lastErrorChanged(&service, &CurrencyRatesService::lastErrorChanged);
        service.setEnabled(true);
        if (!fromLoop) service.refreshNow();
        // The server holds the request, so the download is still in flight when the service is
        // switched off.
        QTRY_COMPARE(server.requests().size(), 1);

        // Switching off at once clears the rates, the error, the cache file and the shared
        // snapshot, emitting one lastErrorChanged and one currencyRatesDidChange.
        service.setEnabled(false);
        QCOMPARE(service.rates(), std::nullopt);
        QCOMPARE(service.lastError(), std::nullopt);
        QCOMPARE(lastErrorChanged.size(), 1);
        QCOMPARE(didChange.size(), 1);
        QVERIFY(!QFile::exists(cachePath()));
        QCOMPARE(CurrencyRateStore::current(), std::nullopt);

        // The server's answer comes after the switch: it changes nothing.
        server.release();
        // 300 ms for the late answer to arrive and be ignored.
        QTest::qWait(300);
        QCOMPARE(service.rates(), std::nullopt);
        QCOMPARE(service.lastError(), std::nullopt);
        QCOMPARE(lastErrorChanged.size(), 1);
        QCOMPARE(didChange.size(), 1);
        QVERIFY(!QFile::exists(cachePath()));
        QCOMPARE(CurrencyRateStore::current(), std::nullopt);
        QCOMPARE(server.requests().size(), 1);
    }

    void unwritableCacheStillAppliesRates()
    {
        // CI runs as root, so permissions block nothing: a regular file
        // stands where the cache folder should be.
        const QString blocker = m_dir->filePath(QStringLiteral("Ondrel"));
        // An empty regular file with the cache folder's name makes that folder impossible to
        // create.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        LocalServer server(LocalServer::Mode::Document);
        CurrencyRatesService service(cachePath(), options(server.base()));
        QSignalSpy didChange(&service, &CurrencyRatesService::currencyRatesDidChange);
        // The failed write only logs a warning that names the blocker; the downloaded rates are
        // still applied and announced once.
        QTest::ignoreMessage(QtWarningMsg, qUtf8Printable("Cache des taux non écrit : dossier " +
                                                          blocker + " impossible à créer"));
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        service.setEnabled(true);
        QTRY_VERIFY(service.rates());
        QCOMPARE(service.rates()->perEuro.size(), 31);
        QCOMPARE(service.lastError(), std::nullopt);
        QCOMPARE(CurrencyRateStore::current(), service.rates());
        QCOMPARE(didChange.size(), 1);
        // The blocker is left as it was, not replaced by a folder.
        QVERIFY(QFileInfo(blocker).isFile());
    }

    // The cache write fails in its first byte, in the middle, or in the last
    // bytes (which QSaveFile held until the flush inside commit(), whose
    // failure went unreported): the log names the cause, the earlier cache
    // stays byte for byte, the downloaded rates still apply.
    void cacheWriteUnderFileSizeLimit_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("first write") << "first";
        QTest::newRow("middle") << "middle";
        QTest::newRow("old final flush") << "flush";
        QTest::newRow("fits") << "fit";
    }
    void cacheWriteUnderFileSizeLimit()
    {
        QFETCH(QString, where);
        LocalServer server(LocalServer::Mode::Document);
        // 13 hours old by the child's clock, the system's.
        m_now = QDateTime::currentDateTimeUtc();
        writeCache(13h);
        const QByteArray old = cacheBytes();
        // size is the length of the cache the fixture would produce, which is larger than the old
        // cache, and each limit is placed relative to it. A limit of 0 fails the first write, half
        // the size fails in the middle, size minus 16 fails in the last bytes, and twice the size
        // fits.
        const qint64 size = EcbRates::encode(*EcbRates::parse(fixture(), m_now)).size();
        QVERIFY(size > old.size());
        const qint64 limit = where == u"first"    ? 0
                             : where == u"middle" ? size / 2
                             : where == u"flush"  ? size - 16
                                                  : size * 2;

        QProcess child;
        // Runs in the child between fork and exec. SIGXFSZ is ignored so that writing past the
        // limit makes the write fail instead of killing the child; then the limit is set.
        child.setChildProcessModifier([limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            TestSupport::setFileSizeLimit(limit);
        });
        QSignalSpy finished(&child, &QProcess::finished);
        // Starts the test binary itself in child mode, with the cache path and the server's
        // address; main recognises the option.
        child.start(QCoreApplication::applicationFilePath(),
                    {cacheChildOption, cachePath(), server.base().toString()});
        // The server answers while the spy waits.
        QVERIFY(finished.wait(60000));
        const QString log = QString::fromUtf8(child.readAllStandardOutput());
        // A child that timed out exits with 2 and fails here, with its log as the message. The
        // listing that follows must then hold only rates.json, hidden files included, so a failed
        // write leaves no temporary file behind.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(log));

        // A download logs nothing unless asked to: the program stays quiet.
        QCOMPARE(QDir(QFileInfo(cachePath()).absolutePath())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"rates.json"});
        if (where == u"fit") {
            // When the cache fits, the child logs nothing at all, and the cache holds the
            // downloaded date.
            QVERIFY2(log.isEmpty(), qPrintable(log));
            QCOMPARE(EcbRates::decode(cacheBytes())->date, QStringLiteral("2025-01-15"));
            return;
        }
        // Every failing limit must log the same warning, with the problem: prefix added by the
        // child's handler, and must leave the old cache unchanged byte for byte.
        const QString line = QStringLiteral("problem: Cache des taux non écrit : écriture de %1 "
                                            "impossible : fichier trop volumineux\n")
                                 .arg(cachePath());
        QVERIFY2(log.contains(line), qPrintable(log));
        QCOMPARE(cacheBytes(), old);
    }

    void switching()
    {
        LocalServer server(LocalServer::Mode::Document);
        writeCache(1h);
        CurrencyRatesService service(cachePath(), options(server.base()));
        QSignalSpy didChange(&service, &CurrencyRatesService::currencyRatesDidChange);
        QSignalSpy enabledChanged(&service, &CurrencyRatesService::enabledChanged);

        // Off first, from the initial state: clears even what only the cache gave.
        service.setEnabled(false);
        QCOMPARE(service.enabled(), false);
        QVERIFY(!QFile::exists(cachePath()));
        QCOMPARE(service.rates(), std::nullopt);
        QCOMPARE(didChange.size(), 1);
        // Off again: nothing changes and no second signal is sent.
        service.setEnabled(false);
        QCOMPARE(didChange.size(), 1);
        QCOMPARE(enabledChanged.size(), 1);

        // Off: asking for a refresh does nothing.
        service.refreshNow();
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(service.lastError(), std::nullopt);

        // On twice: one loop, one download.
        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
        service.setEnabled(true);
        // The second true emits nothing and starts no second loop; the count of 2 comes from the
        // first off and the first on.
        service.setEnabled(true);
        QCOMPARE(enabledChanged.size(), 2);
        QTRY_VERIFY(service.rates());
        // A pause to catch any second download.
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(didChange.size(), 2);
    }

    void refreshNowBeforeAnySwitchDoesNothing()
    {
        LocalServer server(LocalServer::Mode::Document);
        CurrencyRatesService service(cachePath(), options(server.base()));
        service.refreshNow();
        QTest::qWait(100);
        QCOMPARE(server.requests().size(), 0);
        QCOMPARE(service.lastError(), std::nullopt);
    }

    void calculatorConvertsWithTheAppliedRates()
    {
        LocalServer server(LocalServer::Mode::Document);
        // A document with only two currencies, which the log counts as three with EUR.
        server.setDocument("<Cube><Cube time='2025-01-15'><Cube currency='USD' rate='1.1'/>"
                           "<Cube currency='JPY' rate='160'/></Cube></Cube>");
        CurrencyRatesService service(cachePath(), options(server.base()));

        // Parses one conversion in a fr_FR live context, whose rates here follow the service's
        // snapshot; leftover tokens or a parser failure give nullopt.
        const auto convert = [](const QString &line) -> std::optional<CalcValue> {
            const auto tokens = CalcLexer::tokenize(line);
            if (!tokens) return std::nullopt;
            CalcParser parser(*tokens, {}, {}, CalcContext::live(QStringLiteral("fr_FR")));
            try {
                const CalcValue value = parser.conversion();
                if (parser.position() != tokens->size()) return std::nullopt;
                return value;
            } catch (const CalcParser::Failure &) {
                return std::nullopt;
            }
        };
        // There are no rates yet, so the conversion fails.
        QCOMPARE(convert(QStringLiteral("11 USD en EUR")), std::nullopt);

        QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 3 devises, 2025-01-15");
        service.setEnabled(true);
        QTRY_VERIFY(service.rates());
        const auto euros = convert(QStringLiteral("11 USD en EUR"));
        QVERIFY(euros);
        // 11 USD at 1.1 per euro is 10 EUR, and 10 EUR at 160 per euro is 1600 JPY.
        QCOMPARE(euros->number, 10.0);
        QVERIFY(euros->unit);
        QCOMPARE(euros->unit->code(), QStringLiteral("EUR"));
        const auto yen = convert(QStringLiteral("11 USD en JPY"));
        QVERIFY(yen);
        QCOMPARE(yen->number, 1600.0);

        // Switched off: the snapshot is cleared and conversions stop.
        service.setEnabled(false);
        QCOMPARE(convert(QStringLiteral("11 USD en EUR")), std::nullopt);
    }

    void https_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted authority") << true;
        QTest::newRow("unknown authority") << false;
    }

    void https()
    {
        QFETCH(bool, trusted);
        LocalServer server(LocalServer::Mode::Document, &m_serverTls);
        QCOMPARE(server.base().scheme(), QStringLiteral("https"));
        const CurrencyRates cached = writeCache(13h);
        auto o = options(server.base());
        // When trusted, the service gets a copy of the default configuration with the test
        // authority added. Otherwise no tls option is set, so the authority is unknown and the
        // handshake is refused.
        if (trusted) {
            o.tls = QSslConfiguration::defaultConfiguration();
            o.tls->addCaCertificate(m_ca);
        }
        CurrencyRatesService service(cachePath(), o);
        if (trusted) {
            QTest::ignoreMessage(QtInfoMsg, "Taux BCE récupérés : 31 devises, 2025-01-15");
            service.setEnabled(true);
            QTRY_COMPARE(ratesDate(service), QStringLiteral("2025-01-15"));
            QCOMPARE(server.requests().size(), 1);
            QCOMPARE(service.lastError(), std::nullopt);
        } else {
            QTest::ignoreMessage(
                QtInfoMsg, "Téléchargement des taux impossible : connexion sécurisée refusée");
            service.setEnabled(true);
            QTRY_COMPARE(service.lastError(), std::optional(fail("connexion sécurisée refusée")));
            // The handshake fails before any request head is sent, so the server records none, and
            // the 13 h old cached rates stay.
            QCOMPARE(server.requests().size(), 0);
            QCOMPARE(service.rates(), cached);
        }
    }
};

int main(int argc, char *argv[])
{
    // The application object comes first. A run with exactly the child option, a cache path and a
    // URL becomes the download child and never runs the tests.
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], cacheChildOption) == 0)
        return downloadIntoCache(QString::fromLocal8Bit(argv[2]),
                                 QUrl(QString::fromLocal8Bit(argv[3])));
    TestCurrencyRatesService test;
    // Sets the source path QTest uses to find test data, as QTEST_MAIN would, since this main is
    // written by hand.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_currencyratesservice.moc"
