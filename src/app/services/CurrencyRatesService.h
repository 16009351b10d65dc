#pragma once

#include "core/calc/CurrencyRates.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Keeps the calculator's exchange rates current while the feature is on: loads
// the cached rates, downloads the central bank's daily document when there are
// none or they are 12 hours old (looking every 6 hours), writes the cache,
// publishes the rates and the last error, sets the process-wide snapshot and
// announces each change of rates. Switched off, it stops, deletes the cache
// and forgets the rates. Lives on the main thread; only transfers run off it.
class CurrencyRatesService final : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<CurrencyRates> rates READ rates NOTIFY ratesChanged)
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(std::optional<bool> enabled READ enabled NOTIFY enabledChanged)

public:
    static constexpr char userAgent[] = "Ondrel/0.1 (taux de reference BCE)";
    // Bodies above this size are refused: the real document is a few KiB.
    static constexpr qint64 maxDocumentBytes = 1024 * 1024;

    // What tests replace: where the document lives, how long a request may
    // take, how long the loop sleeps, and what time it is.
    struct Options {
        QUrl baseUrl; // scheme, host and port; default: the bank's
        std::chrono::milliseconds requestTimeout{15000};
        std::chrono::milliseconds wakeInterval{std::chrono::hours(6)};
        std::function<QDateTime()> clock; // default: the system clock
        // Default: the system's, looked up at the first request (the TLS
        // library stays out of start-up).
        std::optional<QSslConfiguration> tls;
    };

    // Loads the cache file at once (whatever the setting); a missing or
    // unreadable cache starts without rates.
    explicit CurrencyRatesService(QString cacheFile, QObject *parent = nullptr);
    CurrencyRatesService(QString cacheFile, Options options, QObject *parent = nullptr);
    ~CurrencyRatesService() override;

    // "rates.json" beside the default notes file, whatever notes file is used.
    static QString defaultCacheFile();

    const std::optional<CurrencyRates> &rates() const { return m_rates; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The last state given to setEnabled; none before the first call.
    std::optional<bool> enabled() const { return m_enabled; }
    const QString &cacheFile() const { return m_cacheFile; }

    // On starts the refresh loop; off stops it, cancels downloads, deletes the
    // cache and clears the rates. Repeating the current state does nothing.
    void setEnabled(bool on);
    // One more download now; nothing when the feature is off.
    void refreshNow();

Q_SIGNALS:
    // Every assignment, also of an equal value, once it is held.
    void ratesChanged(const std::optional<CurrencyRates> &rates);
    void lastErrorChanged(const std::optional<QString> &lastError);
    void enabledChanged(std::optional<bool> enabled);
    // "OndrelCurrencyRatesDidChange": the applied rates differ from the
    // previous ones, or were cleared. Whoever shows calculator results
    // receives the service and listens here.
    void currencyRatesDidChange(CurrencyRatesService *service);

private:
    enum class Abort { None, Timeout, TooLarge, SwitchedOff };
    struct Download {
        QByteArray body;
        bool fromLoop = false;
        Abort abort = Abort::None;
    };

    QDateTime now() const;
    void loadCache();
    void startLoop();
    void stopLoop();
    void wake();
    void sleep();
    bool refresh(bool fromLoop); // false when nothing was started
    void abortDownload(QNetworkReply *reply, Abort why);
    void readBody(QNetworkReply *reply);
    void finished(QNetworkReply *reply);
    void succeed(const CurrencyRates &rates);
    void fail(const QString &description);
    void apply(const CurrencyRates &rates);
    void writeCache(const CurrencyRates &rates);
    void clear();
    void setLastError(std::optional<QString> error);
    void postDidChange();

    std::optional<CurrencyRates> m_rates;
    std::optional<QString> m_lastError;
    const QString m_cacheFile;
    Options m_options;
    QNetworkAccessManager *m_network;
    std::optional<bool> m_enabled;
    bool m_loopRunning = false;
    QTimer m_wakeTimer;
    QHash<QNetworkReply *, Download> m_downloads;
};
