#pragma once

#include <QDateTime>
#include <QObject>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QVersionNumber>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QSettings;

// A notify-only update check: the number of the latest version is read from
// a small JSON feed ({"version": "…", "url": "https://…"}) and, when it is
// newer than the running one, the user is offered its page. Nothing is ever
// downloaded or run: packages come from the distribution. Without a feed
// address (the default build) no check can start.
//
// Automatic checks are off by default and run at most once a day; their
// switch and the time of the last check live in their own store, apart from
// the user's preferences. Main thread only.
class Updater final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    static constexpr qint64 maxFeedBytes = 64 * 1024;
    static constexpr std::chrono::hours checkInterval{24};

    struct Options {
        // Only an https address counts; anything else means no feed.
        QUrl feed;
        QVersionNumber currentVersion;
        std::chrono::milliseconds requestTimeout{15000};
        std::function<QDateTime()> clock; // default: the system clock
        // Default: the system's, looked up at the first request (the TLS
        // library stays out of start-up).
        std::optional<QSslConfiguration> tls;
    };

    // What the feed says.
    struct Release {
        QVersionNumber version;
        QUrl page;
    };

    struct Result {
        enum Kind { NoFeed, UpToDate, Available, Failed };
        Kind kind = NoFeed;
        bool userInitiated = false;
        Release release; // UpToDate and Available
        QString error;   // Failed: a French description
    };

    // `state` (not owned) keeps the automatic-check switch and the last check
    // time; null uses the file "Ondrel/Updates.conf" in the config folder.
    explicit Updater(Options options, QSettings *state = nullptr, QObject *parent = nullptr);
    ~Updater() override;

    bool hasFeed() const { return !m_options.feed.isEmpty(); }
    // The feed's host; empty without a feed.
    QString feedHost() const { return m_options.feed.host(); }
    // The settings window's line under the automatic-check switch.
    QString helpText() const;

    // A check may start now: there is a feed and no check runs.
    bool canCheckForUpdates() const { return m_canCheck; }
    bool automaticallyChecksForUpdates() const { return m_automatic; }
    void setAutomaticallyChecksForUpdates(bool on);
    // The last check started, automatic or not; invalid when none ever was.
    QDateTime lastCheck() const;

    // A check the user asked for: its result is always reported. Without a
    // feed it reports NoFeed at once; while an automatic check runs, that
    // check's result is reported as the user's.
    void checkForUpdates();

    // The feed's contents when it holds a version and an https page; none
    // otherwise.
    static std::optional<Release> parseFeed(const QByteArray &json);

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheckForUpdates);
    void automaticallyChecksForUpdatesChanged(bool automaticallyChecksForUpdates);
    // After every check; an automatic check that finds nothing new or fails
    // reports too, with userInitiated false, and callers stay silent then.
    void checkFinished(const Updater::Result &result);

private:
    QDateTime now() const;
    void scheduleAutomaticCheck();
    void start(bool userInitiated);
    void finish(QNetworkReply *reply);
    void report(Result result);
    void setCanCheck(bool can);

    Options m_options;
    QSettings *m_state;
    bool m_ownsState = false;
    QNetworkAccessManager *m_network;
    QTimer *m_automaticTimer; // "automaticCheckTimer"
    QNetworkReply *m_reply = nullptr;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_timedOut = false;
    bool m_userInitiated = false;
    bool m_automatic = false;
    bool m_canCheck = false;
};

Q_DECLARE_METATYPE(Updater::Result)
