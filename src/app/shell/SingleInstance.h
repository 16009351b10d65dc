#pragma once

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One running application per user. The first launch listens on a local
// socket in a private folder ($XDG_RUNTIME_DIR/ondrel, mode 0700); a later
// launch hands its files (or, without files, a request to show the panel)
// to it and ends. Connect-or-listen runs under a lock file in the same
// folder, so two launches at the same moment make one instance.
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

    enum class Role { First, HandedOver, Failed };

    // $XDG_RUNTIME_DIR/ondrel when the runtime folder is usable; otherwise
    // "ondrel-<uid>" in the temporary folder.
    static QString defaultDirectory();
    // The launch's file arguments as absolute paths with links resolved
    // against `workingDirectory`; missing files are kept (their opener
    // reports them). Arguments after "--" are all files; before it, options
    // ("-…") are skipped.
    static QStringList absolutePaths(const QStringList &arguments, const QString &workingDirectory);

    explicit SingleInstance(QString directory = defaultDirectory(), QObject *parent = nullptr);
    ~SingleInstance() override;

    const QString &socketPath() const { return m_socketPath; }

    // Hands `request` to a running instance (HandedOver, once it confirmed
    // receipt) or makes this process the first (First; the lock stays held
    // until listen()). Failed when the folder cannot be made private or the
    // lock cannot be had in time: the caller then runs on alone.
    Role claim(const Request &request, int timeoutMs = 5000);
    // Serves later launches; false (with a warning) when the socket cannot
    // be made. Releases the lock taken by claim().
    bool listen();

    // Encodes and decodes the hand-over message: decode() takes the payload
    // that encode() framed, and gives none for anything not one of ours.
    static QByteArray encode(const Request &request);
    static std::optional<Request> decode(const QByteArray &payload);

Q_SIGNALS:
    // A later launch's request, in arrival order.
    void requested(const SingleInstance::Request &request);

private:
    void serve(QLocalSocket *socket);

    QString m_directory;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

Q_DECLARE_METATYPE(SingleInstance::Request)
