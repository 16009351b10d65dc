#pragma once

#include "app/services/LifelongLock.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;

// One running application per user. The instance holds a lock file in a
// private folder for its whole life (LifelongLock: a crashed instance's is
// taken over) and listens on a local socket beside it; a later launch that
// cannot take the lock knows a live instance exists and hands its files
// (or, without files, a request to show the panel) to it, however long that
// instance takes to answer. Only the lock's holder ever removes a socket
// file. A launch sends its request as it connects: the instance serves a
// few connections at once, holding a bounded number of bytes for them, and
// closes any that has not sent its whole request after a few seconds.
//
// claim() needs no application object and runs before QApplication is
// built; listen() runs once the event loop can serve the socket.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // What a later launch asks for: the files to open, absolute and with
    // links resolved (empty: show the panel), and the launch's startup id.
    struct Request {
        QStringList paths;
        QByteArray startupId;
        friend bool operator==(const Request &, const Request &) = default;
    };

    enum class Role {
        First,      // this process is the instance, for its whole life
        HandedOver, // the instance confirmed receipt of the request
        Waiting,    // a live instance holds the lock and has not confirmed yet
        Failed,     // no lock can be made: the folder is unusable
    };

    // The folder of the lock and the socket, made private to the user (mode
    // 0700) as it is chosen: $XDG_RUNTIME_DIR/ondrel when the runtime
    // folder is usable; else "ondrel-<uid>" in the temporary folder; else,
    // when that name is another user's or cannot be made private, the
    // host's folder in the user's cache ("ondrel/<host>"). Empty when none
    // can be made.
    static QString privateDirectory();
    // The launch's file arguments as absolute paths with links resolved
    // against `workingDirectory`; missing files are kept (their opener
    // reports them). Arguments after "--" are all files; before it, options
    // ("-…") are skipped.
    static QStringList absolutePaths(const QStringList &arguments, const QString &workingDirectory);

    explicit SingleInstance(QString directory = privateDirectory(), QObject *parent = nullptr);
    ~SingleInstance() override;

    const QString &socketPath() const { return m_socketPath; }
    // Why the last claim() failed, in French; empty otherwise.
    const QString &failure() const { return m_failure; }

    // Continues the hand-over the program's entry began on `socket`, which
    // carried the first `sent` bytes of the request (QuickHandOver).
    void adoptConnection(int socket, std::size_t sent);
    // Makes this process the instance (First, the lock then held until
    // destruction) or hands `request` to the live one (HandedOver, once it
    // confirmed receipt). Gives up waiting after `timeoutMs` (0: one look,
    // negative: no limit) with Waiting; a later call goes on from there,
    // without sending the request again.
    Role claim(const Request &request, int timeoutMs = -1);
    // While claim() waits: whether the instance really does not answer. It
    // is stopped, or it listens and has not confirmed the request after
    // `answerMs`. An instance that holds the lock and does not listen yet
    // is starting: it listens once it can serve.
    bool isUnresponsive() const;
    static constexpr int answerMs = 2000;
    // Serves later launches; false (with a warning) when the socket cannot
    // be made. Called once the event loop is about to run.
    bool listen();

    // Encodes and decodes the hand-over message: decode() takes the payload
    // that encode() framed, and gives none for anything not one of ours.
    static QByteArray encode(const Request &request);
    static std::optional<Request> decode(const QByteArray &payload);

Q_SIGNALS:
    // A later launch's request, in arrival order.
    void requested(const SingleInstance::Request &request);

private:
    // A later launch's connection while its request comes in.
    struct Incoming {
        bool announced = false;
        quint32 length = 0; // the payload's, once announced
        QByteArray payload;
    };

    Role becomeFirst();
    void closeConnection();
    void serve(QLocalSocket *socket);
    void receive(QLocalSocket *socket);
    // Lets go of a connection's request coming in and of the bytes it
    // announced; false when none was coming in on it.
    bool forget(QLocalSocket *socket);
    // Ends a connection whose request did not come (whole, or at all).
    void drop(QLocalSocket *socket);

    QString m_directory;
    QString m_socketPath;
    QString m_failure;
    std::unique_ptr<LifelongLock> m_lock;
    // The hand-over under way: its connection (-1: none), when a prompt
    // instance has confirmed it, the message and how much of it went
    // through.
    int m_connection = -1;
    QDeadlineTimer m_answerDue;
    std::string m_message;
    std::size_t m_sent = 0;
    // No new connection before this: an instance that refused a request is
    // not flooded with it.
    QDeadlineTimer m_nextAttempt{0};
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, Incoming> m_incoming;
    // The announced bytes of the requests coming in.
    qint64 m_reserved = 0;
    // Memory to hand back to the system once no request comes in.
    bool m_trimDue = false;
};

Q_DECLARE_METATYPE(SingleInstance::Request)
