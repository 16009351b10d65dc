/*
 * Keeps the current currency rates. It reads the cache file at construction and, while enabled,
 * runs a loop on a single-shot timer that downloads the rates document whenever
 * EcbRates::needsRefresh says so. Each download is tracked in m_downloads by its reply, with the
 * body read so far, whether the loop started it and the first abort reason. finished() turns the
 * outcome into succeed, which writes the cache and applies the rates, or into fail, which sets the
 * error sentence and keeps any earlier rates. Switching off cancels downloads and forgets the
 * rates, cache file included.
 */
#include "app/services/CurrencyRatesService.h"

#include "app/services/LogCategories.h"
#include "core/calc/CurrencyRateStore.h"
#include "core/calc/EcbRates.h"
#include "core/io/AtomicFileWriter.h"
#include "core/io/PrivateFiles.h"
#include "core/io/RegularFile.h"
#include "core/notes/NoteRepository.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The default jar would send back whatever cookie the server sets.
class RefusingCookieJar final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // Neither sends nor stores cookies: every lookup is empty and every offer is refused.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// A cache file larger than this is not ours; reading it would only waste memory.
constexpr qint64 maxCacheBytes = 16 * 1024 * 1024;

// Descriptions of each class of failure, shown inside the error sentence.
QString describeTimeout()
{
    return QStringLiteral("délai d’attente dépassé");
}
QString describeConnection()
{
    return QStringLiteral("serveur injoignable ou connexion interrompue");
}
QString describeTls()
{
    return QStringLiteral("connexion sécurisée refusée");
}
QString describeStatus(int code)
{
    return QStringLiteral("réponse HTTP %1 du serveur").arg(code);
}
QString describeUnreadable()
{
    return QStringLiteral("document des taux illisible");
}
QString describeTooLarge()
{
    return QStringLiteral("document des taux trop volumineux");
}

// Any error not listed, such as a refused connection, is reported as a connection problem.
QString describe(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::TimeoutError:
        return describeTimeout();
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError:
        return describeTls();
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return describeUnreadable();
    default:
        return describeConnection();
    }
}

} // namespace

CurrencyRatesService::CurrencyRatesService(QString cacheFile, QObject *parent)
    : CurrencyRatesService(std::move(cacheFile), Options{}, parent)
{}

CurrencyRatesService::CurrencyRatesService(QString cacheFile, Options options, QObject *parent)
    : QObject(parent), m_cacheFile(std::move(cacheFile)), m_options(std::move(options)),
      m_network(new QNetworkAccessManager(this))
{
    // The default base keeps only the scheme and host of EcbRates::url(); refresh sets the
    // document path on it.
    if (m_options.baseUrl.isEmpty()) m_options.baseUrl = EcbRates::url().adjusted(QUrl::RemovePath);
    // Every time reading goes through now(), so a supplied clock governs both the freshness check
    // and parsing.
    if (!m_options.clock) m_options.clock = [] { return QDateTime::currentDateTimeUtc(); };
    m_network->setCookieJar(new RefusingCookieJar(m_network));
    // No HTTP cache here, matching the per-request cache attributes set in refresh.
    m_network->setCache(nullptr);
    m_wakeTimer.setSingleShot(true);
    connect(&m_wakeTimer, &QTimer::timeout, this, &CurrencyRatesService::wake);
    // Nothing can be connected yet, so ratesChanged reaches no receiver here, but
    // CurrencyRateStore is already filled from the cache.
    loadCache();
}

CurrencyRatesService::~CurrencyRatesService()
{
    // Replies die with the network manager; none may report back.
    for (auto it = m_downloads.begin(); it != m_downloads.end(); ++it)
        it.key()->disconnect(this);
}

QString CurrencyRatesService::defaultCacheFile()
{
    return QFileInfo(NoteRepository::defaultFilePath()).absolutePath() +
           QStringLiteral("/rates.json");
}

QDateTime CurrencyRatesService::now() const
{
    return m_options.clock();
}

void CurrencyRatesService::loadCache()
{
    // Only a regular file: a FIFO would block the start-up forever.
    const RegularFile::Result file = RegularFile::read(m_cacheFile, maxCacheBytes);
    // A missing, irregular or oversized file and an undecodable document are ignored silently: no
    // error is set and the service starts without rates.
    if (!file.ok()) return;
    const auto rates = EcbRates::decode(file.data);
    if (rates) apply(*rates);
}

void CurrencyRatesService::setEnabled(bool on)
{
    if (m_enabled == on) return;
    m_enabled = on;
    Q_EMIT enabledChanged(m_enabled);
    if (on)
        startLoop();
    else
        clear();
}

void CurrencyRatesService::refreshNow()
{
    // Not from the loop, so its end schedules no wake-up; it does nothing while disabled.
    refresh(false);
}

void CurrencyRatesService::startLoop()
{
    stopLoop();
    m_loopRunning = true;
    // The first check runs at once, on the next pass of the event loop.
    m_wakeTimer.start(0);
}

void CurrencyRatesService::stopLoop()
{
    m_loopRunning = false;
    m_wakeTimer.stop();
}

// Fresh rates or a refused refresh put the loop straight back to sleep for wakeInterval.
void CurrencyRatesService::wake()
{
    if (!m_loopRunning) return;
    // The loop sleeps once its download has ended.
    if (!EcbRates::needsRefresh(m_rates, now()) || !refresh(true)) sleep();
}

void CurrencyRatesService::sleep()
{
    if (m_loopRunning) m_wakeTimer.start(m_options.wakeInterval);
}

bool CurrencyRatesService::refresh(bool fromLoop)
{
    // Returns false only when disabled. Otherwise a new download starts even if another is in
    // flight, for instance a refreshNow during a loop download.
    if (m_enabled != true) return false;

    QUrl url = m_options.baseUrl;
    url.setPath(QLatin1StringView(EcbRates::documentPath));
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    if (m_options.tls) request.setSslConfiguration(*m_options.tls);

    QNetworkReply *reply = m_network->get(request);
    // The entry starts with an empty body, the loop flag and no abort reason.
    m_downloads.insert(reply, Download{{}, fromLoop, Abort::None});

    // Qt's own transfer time-out only measures inactivity: this one bounds
    // the whole request. It dies with the reply.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this,
            [this, reply] { abortDownload(reply, Abort::Timeout); });
    deadline->start(m_options.requestTimeout);

    // A declared Content-Length above maxDocumentBytes aborts before any body arrives; without
    // that header, readBody enforces the limit.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxDocumentBytes)
            abortDownload(reply, Abort::TooLarge);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { readBody(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    return true;
}

void CurrencyRatesService::abortDownload(QNetworkReply *reply, Abort why)
{
    const auto it = m_downloads.find(reply);
    // Only the first reason counts: a later time-out on an aborted or finished download is
    // ignored.
    if (it == m_downloads.end() || it->abort != Abort::None) return;
    it->abort = why;
    reply->abort(); // reports finished() before returning
}

void CurrencyRatesService::readBody(QNetworkReply *reply)
{
    const auto it = m_downloads.find(reply);
    if (it == m_downloads.end() || it->abort != Abort::None) return;
    const qint64 room = maxDocumentBytes - it->body.size();
    // Reading one byte more than there is room for reveals an overflow. With room 10, eleven bytes
    // read means too large, while exactly ten fit.
    const QByteArray chunk = reply->read(room + 1);
    if (chunk.size() > room) {
        abortDownload(reply, Abort::TooLarge);
        return;
    }
    it->body.append(chunk);
    // Bytes still waiting after a full read also mean the document exceeds the limit.
    if (reply->bytesAvailable() > 0) abortDownload(reply, Abort::TooLarge);
}

void CurrencyRatesService::finished(QNetworkReply *reply)
{
    // Drains what arrived since the last readyRead before the entry is taken; an aborted entry
    // reads nothing.
    readBody(reply);
    const auto it = m_downloads.find(reply);
    if (it == m_downloads.end()) return;
    const Download download = std::move(*it);
    // Removed before any outcome is reported, so later signals from this reply find nothing to act
    // on.
    m_downloads.erase(it);
    // Deferred, because this runs inside the reply's own finished signal.
    reply->deleteLater();

    // Switched off meanwhile: nothing of this download may reach the cache,
    // the rates or the error.
    if (download.abort == Abort::SwitchedOff || m_enabled != true) return;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A refusing status says more than whatever happened to its body.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        fail(describeStatus(status.toInt()));
    } else if (download.abort == Abort::Timeout) {
        fail(describeTimeout());
    } else if (download.abort == Abort::TooLarge) {
        fail(describeTooLarge());
    } else if (reply->error() != QNetworkReply::NoError) {
        fail(describe(reply->error()));
    } else if (const auto rates = EcbRates::parse(download.body, now())) {
        succeed(*rates);
    } else {
        fail(describeUnreadable());
    }
    // Loop downloads schedule the next wake-up only here, after success and failure alike. The
    // early return above needs none, because switching off runs clear, which stops the loop.
    if (download.fromLoop) sleep();
}

void CurrencyRatesService::succeed(const CurrencyRates &rates)
{
    // The cache is written before the rates are applied; a failed write is only logged, and the
    // rates still apply.
    writeCache(rates);
    setLastError(std::nullopt);
    apply(rates);
    qCInfo(lcRates, "Taux BCE récupérés : %lld devises, %s", qlonglong(rates.perEuro.size()),
           qUtf8Printable(rates.date));
}

void CurrencyRatesService::fail(const QString &description)
{
    // Without a cache or an earlier download there are no last rates to keep.
    setLastError(QStringLiteral("Téléchargement impossible (") + description +
                 (m_rates ? QStringLiteral("). Les derniers taux restent utilisés.")
                          : QStringLiteral("). Aucun taux n’est encore disponible.")));
    // Being offline is no fault of the program: the settings window shows it.
    qCInfo(lcRates, "Téléchargement des taux impossible : %s", qUtf8Printable(description));
}

void CurrencyRatesService::apply(const CurrencyRates &rates)
{
    const bool differs = !m_rates || !(*m_rates == rates);
    m_rates = rates;
    Q_EMIT ratesChanged(m_rates);
    CurrencyRateStore::set(rates);
    // ratesChanged and the store update run on every apply, but the change notice only when the
    // rates differ: downloading the same rates twice posts it once.
    if (differs) postDidChange();
}

void CurrencyRatesService::writeCache(const CurrencyRates &rates)
{
    // Every failure below only logs a warning and returns; m_rates and the error are left as they
    // were.
    const auto failed = [](const QString &why) {
        qCWarning(lcRates, "Cache des taux non écrit : %s", qUtf8Printable(why));
    };
    const QFileInfo info(m_cacheFile);
    if (!PrivateFiles::makePath(info.absolutePath()))
        return failed(QStringLiteral("dossier %1 impossible à créer").arg(info.absolutePath()));
    QByteArray bytes;
    try {
        bytes = EcbRates::encode(rates);
    } catch (const EcbRates::EncodeError &) {
        return failed(QStringLiteral("taux impossibles à encoder"));
    }
    QString why;
    if (!AtomicFileWriter::writeFile(m_cacheFile, bytes, &why, PrivateFiles::fileMode))
        return failed(QStringLiteral("écriture de %1 impossible : %2").arg(m_cacheFile, why));
}

void CurrencyRatesService::clear()
{
    stopLoop();
    // Cancelled by the user's choice, not failed: these set no error.
    const QList<QNetworkReply *> replies = m_downloads.keys();
    for (QNetworkReply *reply : replies)
        abortDownload(reply, Abort::SwitchedOff);
    // The cache file is deleted, so the next start has no rates either.
    QFile::remove(m_cacheFile);
    m_rates.reset();
    Q_EMIT ratesChanged(m_rates);
    setLastError(std::nullopt);
    CurrencyRateStore::set(std::nullopt);
    postDidChange();
}

void CurrencyRatesService::setLastError(std::optional<QString> error)
{
    // Emitted on every call, even when the error is unchanged.
    m_lastError = std::move(error);
    Q_EMIT lastErrorChanged(m_lastError);
}

void CurrencyRatesService::postDidChange()
{
    Q_EMIT currencyRatesDidChange(this);
}
