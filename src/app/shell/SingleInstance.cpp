#include "app/shell/SingleInstance.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(instanceLog, "app")

constexpr quint32 magic = 0x4f4e4452; // "ONDR"
constexpr quint32 protocolVersion = 1;
// A request is a few paths; anything bigger is not one of ours.
constexpr qint64 maxRequestBytes = 4 * 1024 * 1024;
constexpr char ack = 'k';

// A folder only this user can enter: made with mode 0700, or an existing one
// owned by the user whose mode is tightened to 0700.
bool makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0) return false;
    return true;
}

bool usableRuntimeDir(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0077) == 0;
}

} // namespace

QString SingleInstance::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (usableRuntimeDir(runtime)) return runtime + QStringLiteral("/ondrel");
    return QDir::tempPath() + QStringLiteral("/ondrel-") + QString::number(::getuid());
}

QStringList SingleInstance::absolutePaths(const QStringList &arguments,
                                          const QString &workingDirectory)
{
    QStringList paths;
    bool onlyFiles = false;
    const QDir base(workingDirectory);
    for (const QString &argument : arguments) {
        if (!onlyFiles && argument == QLatin1StringView("--")) {
            onlyFiles = true;
            continue;
        }
        if (argument.isEmpty() || (!onlyFiles && argument.startsWith(u'-'))) continue;
        const QString absolute = QDir::cleanPath(base.absoluteFilePath(argument));
        const QString canonical = QFileInfo(absolute).canonicalFilePath();
        paths << (canonical.isEmpty() ? absolute : canonical);
    }
    return paths;
}

SingleInstance::SingleInstance(QString directory, QObject *parent)
    : QObject(parent), m_directory(std::move(directory)),
      m_socketPath(m_directory + QStringLiteral("/instance"))
{
    qRegisterMetaType<SingleInstance::Request>();
}

SingleInstance::~SingleInstance()
{
    // QLocalServer removes its socket file when it closes.
    delete m_server;
}

QByteArray SingleInstance::encode(const Request &request)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << magic << protocolVersion << request.paths << request.startupId;
    }
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << payload;
    return message;
}

std::optional<SingleInstance::Request> SingleInstance::decode(const QByteArray &payload)
{
    QDataStream fields(payload);
    fields.setVersion(QDataStream::Qt_6_4);
    quint32 m = 0, version = 0, count = 0;
    fields >> m >> version >> count;
    // The paths one by one, as QDataStream writes a QStringList: its own
    // reading reserves room for the announced count, which twelve bytes from
    // any program of the user can set to four billion. Each path takes at
    // least its four-byte length.
    if (fields.status() != QDataStream::Ok || m != magic || version != protocolVersion ||
        count > quint64(payload.size()) / 4)
        return std::nullopt;
    Request request;
    for (quint32 i = 0; i < count && fields.status() == QDataStream::Ok; ++i) {
        QString path;
        fields >> path;
        request.paths << path;
    }
    fields >> request.startupId;
    if (fields.status() != QDataStream::Ok) return std::nullopt;
    return request;
}

SingleInstance::Role SingleInstance::claim(const Request &request, int timeoutMs)
{
    if (!makePrivateFolder(m_directory)) {
        qCWarning(instanceLog, "Dossier d’instance inutilisable : %s", qUtf8Printable(m_directory));
        return Role::Failed;
    }
    m_lock = std::make_unique<QLockFile>(m_directory + QStringLiteral("/instance.lock"));
    if (!m_lock->tryLock(timeoutMs)) {
        m_lock.reset();
        return Role::Failed;
    }

    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (socket.waitForConnected(timeoutMs)) {
        socket.write(encode(request));
        if (socket.bytesToWrite()) socket.waitForBytesWritten(timeoutMs);
        const QByteArray reply = socket.bytesAvailable() || socket.waitForReadyRead(timeoutMs)
                                     ? socket.read(1)
                                     : QByteArray();
        if (reply == QByteArray(1, ack)) {
            m_lock->unlock();
            m_lock.reset();
            return Role::HandedOver;
        }
    }
    // Nobody answers: whatever socket file is left belongs to a dead
    // instance (we hold the lock, so no live first instance is starting).
    QLocalServer::removeServer(m_socketPath);
    return Role::First;
}

bool SingleInstance::listen()
{
    if (!m_server) {
        m_server = new QLocalServer;
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    QLocalServer::removeServer(m_socketPath);
    const bool ok = m_server->listen(m_socketPath);
    if (!ok)
        qCWarning(instanceLog, "Instance unique indisponible : %s",
                  qUtf8Printable(m_server->errorString()));
    if (m_lock) m_lock->unlock();
    m_lock.reset();
    return ok;
}

void SingleInstance::serve(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto read = [this, socket] {
        if (socket->bytesAvailable() > maxRequestBytes + 8) {
            socket->abort();
            return;
        }
        QDataStream in(socket);
        in.setVersion(QDataStream::Qt_6_4);
        in.startTransaction();
        QByteArray payload;
        in >> payload;
        if (!in.commitTransaction()) return; // more to come
        const std::optional<Request> request = decode(payload);
        if (!request) {
            socket->abort();
            return;
        }
        socket->write(QByteArray(1, ack));
        socket->flush();
        socket->disconnectFromServer();
        Q_EMIT requested(*request);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable()) read();
}
