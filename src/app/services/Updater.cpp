/*
 * Runs one notify-only update check at a time. start() stores the check time, sends a hardened GET
 * to the feed and limits both the body size and the total duration. finish() turns the reply into
 * a Result, and report() emits it through checkFinished. A single-shot timer calls start(false),
 * and scheduleAutomaticCheck() re-arms it from the stored last-check time after construction,
 * after every finished check and on every switch change. m_reply is the shared "a check is
 * running" marker: start() refuses while it is set, checkForUpdates() only marks the running check
 * as the user's, and canCheckForUpdates follows it.
 */
#include "app/services/Updater.h"

#include "core/io/PrivateFiles.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Keys in the state store. The last check is kept as ISO text with milliseconds, and lastCheck()
// parses it back.
constexpr char automaticKey[] = "automaticChecks";
constexpr char lastCheckKey[] = "lastCheck";

// The default jar would send back whatever cookie the server sets.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Gives no cookie for any address and reports every received cookie as not stored, so the jar
    // stays empty.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool isHttps(const QUrl &url)
{
    // Used both for the configured feed and for the page a feed names. An address without a host
    // is refused as well as a non-https one.
    return url.isValid() && url.scheme() == QLatin1StringView("https") && !url.host().isEmpty();
}

// INI stores give bools back as text after a restart; only a real "true"
// counts (QVariant reads "no" as true).
bool readBool(const QVariant &value)
{
    // A value set during this run comes back as a real bool. Only the stored text needs the
    // comparison, so "false", "1" or "yes" all read as false.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return value.toString() == QLatin1StringView("true");
}

QString describe(QNetworkReply::NetworkError error)
{
    // finish() calls this only after time-out, oversize and HTTP status have been ruled out. Only
    // TLS and redirect refusals get their own wording.
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("connexion sécurisée refusée");
    default:
        return QStringLiteral("serveur injoignable ou connexion interrompue");
    }
}

} // namespace

Updater::Updater(Options options, QSettings *state, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_state(state),
      m_network(new QNetworkAccessManager(this)), m_automaticTimer(new QTimer(this))
{
    m_automaticTimer->setObjectName(QStringLiteral("automaticCheckTimer"));
    qRegisterMetaType<Updater::Result>();
    // Clearing a non-https feed makes hasFeed() false, and every check path stops at that test.
    if (!isHttps(m_options.feed)) m_options.feed = QUrl();
    // Filled so that now() can always call the clock without testing it first.
    if (!m_options.clock) m_options.clock = [] { return QDateTime::currentDateTimeUtc(); };
    if (!m_state) {
        const QString file =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Ondrel/Updates.conf");
        // Private from the start: QSettings replaces its file keeping the mode.
        PrivateFiles::createFile(file);
        m_state = new QSettings(file, QSettings::IniFormat);
        // Only a store created here is deleted by the destructor; a store passed in stays the
        // caller's.
        m_ownsState = true;
    }
    m_network->setCookieJar(new RefusingCookieJar(m_network));
    // With no cache set, no feed response is kept between checks.
    m_network->setCache(nullptr);
    // Read before the schedule at the end of the constructor, which depends on it. A key never
    // written reads as false.
    m_automatic = readBool(m_state->value(QLatin1StringView(automaticKey), false));
    // The first value needs no signal, since nothing can be connected yet.
    m_canCheck = hasFeed();
    m_automaticTimer->setSingleShot(true);
    // Timer-fired checks are automatic, so their results carry userInitiated false.
    connect(m_automaticTimer, &QTimer::timeout, this, [this] { start(false); });
    scheduleAutomaticCheck();
}

Updater::~Updater()
{
    // Cuts the running reply's connections first, so nothing it emits while child objects are
    // destroyed later can reach finish().
    if (m_reply) m_reply->disconnect(this);
    if (m_ownsState) delete m_state;
}

QString Updater::helpText() const
{
    // Without a feed, the line points to the package manager instead of describing the check.
    if (!hasFeed()) return QStringLiteral("Les mises à jour viennent du gestionnaire de paquets.");
    return QStringLiteral("Désactivé par défaut. Activé : une fois par jour, Ondrel lit le numéro "
                          "de la dernière version sur %1 (aucune donnée personnelle envoyée) et "
                          "propose d’ouvrir sa page ; rien n’est téléchargé ni installé.")
        .arg(feedHost());
}

QDateTime Updater::now() const
{
    return m_options.clock();
}

QDateTime Updater::lastCheck() const
{
    // An absent or malformed value gives an invalid QDateTime, which scheduleAutomaticCheck()
    // treats as "never checked" and so due at once.
    return QDateTime::fromString(m_state->value(QLatin1StringView(lastCheckKey)).toString(),
                                 Qt::ISODateWithMs);
}

void Updater::setAutomaticallyChecksForUpdates(bool on)
{
    m_automatic = on;
    m_state->setValue(QLatin1StringView(automaticKey), on);
    // sync() writes the switch to the file now rather than at some later point.
    m_state->sync();
    Q_EMIT automaticallyChecksForUpdatesChanged(on);
    // Turning the switch off only stops the timer. Turning it on schedules from the last stored
    // check.
    scheduleAutomaticCheck();
}

void Updater::scheduleAutomaticCheck()
{
    // Stopped first, so each early return leaves no check pending.
    m_automaticTimer->stop();
    if (!m_automatic || !hasFeed()) return;
    const QDateTime last = lastCheck();
    qint64 wait = 0;
    // A last check in the future (a clock set back) counts as due.
    if (last.isValid() && last <= now())
        wait = qMax<qint64>(
            0, now().msecsTo(last.addSecs(
                   std::chrono::duration_cast<std::chrono::seconds>(checkInterval).count())));
    // A zero wait still passes through the event loop, so start() never runs inside its caller.
    m_automaticTimer->start(std::chrono::milliseconds(wait));
}

void Updater::checkForUpdates()
{
    if (!hasFeed()) {
        // Answered at once with userInitiated true, without touching the network.
        report(Result{Result::NoFeed, true, {}, {}});
        return;
    }
    if (m_reply) {
        // Joins the running check: only the flag changes, so one reply answers both the timer and
        // the user.
        m_userInitiated = true;
        return;
    }
    start(true);
}

void Updater::start(bool userInitiated)
{
    // Guards the timer path too, which does not go through checkForUpdates().
    if (m_reply || !hasFeed()) return;
    m_userInitiated = userInitiated;
    m_body.clear();
    m_tooLarge = false;
    m_timedOut = false;
    m_automaticTimer->stop();
    // Stored when the check starts, not when it ends, so a failing feed is also retried only after
    // checkInterval.
    m_state->setValue(QLatin1StringView(lastCheckKey), now().toString(Qt::ISODateWithMs));
    m_state->sync();

    QNetworkRequest request(m_options.feed);
    // Only the running version goes out; version 1.2 sends an agent string ending in "/1.2".
    request.setRawHeader("User-Agent", "Ondrel/" + m_options.currentVersion.toString().toLatin1());
    // Manual cookie control keeps the manager's jar out of this request on top of the refusing
    // jar.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Always fetched from the network and never saved, so each check sees the feed as it is now.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects may only stay on https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    if (m_options.tls) request.setSslConfiguration(*m_options.tls);
    QNetworkReply *reply = m_network->get(request);
    m_reply = reply;
    // Greys out the check button until finish() enables it again.
    setCanCheck(false);

    // Qt's transfer time-out only measures inactivity: this bounds the whole check.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this, reply] {
        m_timedOut = true;
        // The abort ends the reply with an error, but finish() tests m_timedOut first and reports
        // the time-out instead.
        reply->abort();
    });
    deadline->start(m_options.requestTimeout);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        // Rejects a declared oversize body before any byte is read. A missing header gives an
        // invalid variant and leaves the readyRead limit in charge.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxFeedBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] {
        if (m_tooLarge) return;
        // Reads at most one byte past the limit, which is enough to detect an oversize body. With
        // 65 530 bytes held, it asks for 65 536 + 1 − 65 530 = 7 bytes.
        m_body += reply->read(maxFeedBytes + 1 - m_body.size());
        // Bytes left unread also mean the read stopped at the limit.
        if (m_body.size() > maxFeedBytes || reply->bytesAvailable() > 0) {
            m_tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void Updater::finish(QNetworkReply *reply)
{
    // Collects bytes still buffered when finished arrives without a last readyRead. An aborted,
    // closed reply is skipped by isOpen().
    if (!m_tooLarge && reply->isOpen()) {
        m_body += reply->read(maxFeedBytes + 1 - m_body.size());
        m_tooLarge = m_body.size() > maxFeedBytes;
    }
    // Cleared before reporting, so a checkFinished handler can start a new check at once.
    m_reply = nullptr;
    // deleteLater because the reply is still emitting finished; it stays readable for the status
    // tests below.
    reply->deleteLater();

    Result result;
    result.userInitiated = m_userInitiated;
    result.kind = Result::Failed;
    // Causes are tested in a fixed order: time-out, size, HTTP status, network error, then
    // content. A 404 therefore reads "réponse HTTP 404 du serveur" rather than the generic network
    // text.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (m_timedOut) {
        result.error = QStringLiteral("délai d’attente dépassé");
    } else if (m_tooLarge) {
        result.error = QStringLiteral("réponse trop volumineuse");
    } else if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        result.error = QStringLiteral("réponse HTTP %1 du serveur").arg(status.toInt());
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = describe(reply->error());
    } else if (const auto release = parseFeed(m_body)) {
        result.release = *release;
        // Only a strictly greater number is Available. QVersionNumber compares segment by segment,
        // so feed 1.10 against running 1.9 is Available, and equal versions are UpToDate.
        result.kind =
            release->version > m_options.currentVersion ? Result::Available : Result::UpToDate;
    } else {
        result.error = QStringLiteral("réponse illisible");
    }
    m_body.clear();
    setCanCheck(true);
    // Re-arms the timer from the start time stored in start().
    scheduleAutomaticCheck();
    report(result);
}

void Updater::report(Result result)
{
    Q_EMIT checkFinished(result);
}

void Updater::setCanCheck(bool can)
{
    // Emits only on a real change.
    if (m_canCheck == can) return;
    m_canCheck = can;
    Q_EMIT canCheckForUpdatesChanged(can);
}

std::optional<Updater::Release> Updater::parseFeed(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Anything but a JSON object is refused, such as an array or truncated text.
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1StringView("version"));
    const QJsonValue url = object.value(QLatin1StringView("url"));
    // Other keys are ignored. Both values must be strings, so a numeric version such as 2 is
    // refused.
    if (!version.isString() || !url.isString()) return std::nullopt;
    qsizetype suffix = 0;
    const QString versionText = version.toString().trimmed();
    const QVersionNumber number = QVersionNumber::fromString(versionText, &suffix);
    // suffix is where parsing stopped and must reach the end. After trimming, "1.4.2" passes,
    // while "1.4.2-beta" stops at 5 and is refused.
    if (number.isNull() || suffix != versionText.size()) return std::nullopt;
    // StrictMode refuses a malformed address instead of repairing it. isHttps() then requires
    // https and a host.
    const QUrl page(url.toString(), QUrl::StrictMode);
    if (!isHttps(page)) return std::nullopt;
    return Release{number, page};
}
