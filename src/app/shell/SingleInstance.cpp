#include "app/shell/SingleInstance.h"

#include "app/services/LogCategories.h"
#include "app/shell/QuickHandOver.h"
#include "core/io/FileErrorText.h"
#include "core/io/PrivateFiles.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <climits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr quint32 magic = 0x4f4e4452; // "ONDR"
constexpr quint32 protocolVersion = 1;
// A request is a few paths; anything bigger is not one of ours.
constexpr quint32 maxRequestBytes = 4 * 1024 * 1024;
// What the requests coming in may hold at once, and how many connections
// are served at once: a launch refused for either tries again shortly.
constexpr qint64 maxReservedBytes = 2 * qint64(maxRequestBytes);
constexpr qsizetype maxConnections = 16;
// A launch sends its request whole as it connects: a connection that has
// not, after this, is no launch of ours (or one stopped, which tries again).
constexpr int requestMs = 5000;
// Qt's own buffer of a connection, emptied at each read.
constexpr qint64 readBufferBytes = 64 * 1024;
// Requests above this leave memory to give back to the system.
constexpr quint32 trimBytes = 256 * 1024;
constexpr char ack = 'k';
// The pause between two connections to an instance that is not listening
// yet, or that ended a connection without a receipt.
constexpr int retryMs = 50;
// How long a listening socket found beside a lock this process took may
// take to confirm: only an instance of an older version, which held its lock
// only while starting, can be there.
constexpr int unlockedInstanceMs = 5000;

// Why `path` cannot be this user's private folder; empty once it is one:
// made with mode 0700, or an existing folder owned by the user whose mode is
// tightened to 0700. A link is never followed.
QString makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return FileErrorText::describe(errno);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return FileErrorText::describe(errno);
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("ce n’est pas un dossier");
    if (st.st_uid != ::getuid()) return QStringLiteral("il appartient à un autre utilisateur");
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return FileErrorText::describe(errno);
    return {};
}

bool usableRuntimeDir(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0077) == 0;
}

// A socket's path must fit in sockaddr_un.
bool fitsSocketPath(const QString &folder)
{
    return QFile::encodeName(folder + QStringLiteral("/instance")).size() <
           qsizetype(sizeof(sockaddr_un::sun_path));
}

} // namespace

QString SingleInstance::privateDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (usableRuntimeDir(runtime)) {
        const QString folder = runtime + QStringLiteral("/ondrel");
        const QString why = makePrivateFolder(folder);
        if (why.isEmpty()) return folder;
        qCWarning(lcInstance, "Dossier d’instance inutilisable (%s) : %s", qUtf8Printable(why),
                  qUtf8Printable(folder));
    }
    // Anyone may take a name in the temporary folder first; the user's cache
    // is the user's alone, but may be shared by several machines.
    const QString temporary =
        QDir::tempPath() + QStringLiteral("/ondrel-") + QString::number(::getuid());
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    QString host = QSysInfo::machineHostName();
    host.replace(u'/', u'_');
    if (host.isEmpty() || host.startsWith(u'.')) host.prepend(QStringLiteral("host"));
    const QString perHost = cache + QStringLiteral("/ondrel/") + host;
    auto tryFolder = [](const QString &folder) {
        const QString why =
            fitsSocketPath(folder) ? makePrivateFolder(folder) : QStringLiteral("chemin trop long");
        if (!why.isEmpty())
            qCWarning(lcInstance, "Dossier d’instance inutilisable (%s) : %s", qUtf8Printable(why),
                      qUtf8Printable(folder));
        return why.isEmpty();
    };
    if (tryFolder(temporary)) return temporary;
    // The folders on the way are private, like every folder the program makes.
    PrivateFiles::makePath(QFileInfo(perHost).path());
    if (!tryFolder(perHost)) return {};
    qCWarning(lcInstance, "Dossier d’instance de remplacement : %s", qUtf8Printable(perHost));
    return perHost;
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
    // The connections go with the server, and tell nothing as they go.
    if (m_server)
        for (QLocalSocket *socket : m_server->findChildren<QLocalSocket *>())
            socket->disconnect(this);
    // QLocalServer removes its socket file when it closes, before the lock
    // goes: a launch that takes the lock next finds no socket of ours.
    delete m_server;
    closeConnection();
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

void SingleInstance::adoptConnection(int socket, std::size_t sent)
{
    closeConnection();
    m_connection = socket;
    m_answerDue.setRemainingTime(answerMs);
    m_sent = sent;
}

void SingleInstance::closeConnection()
{
    if (m_connection >= 0) ::close(m_connection);
    m_connection = -1;
    m_sent = 0;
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
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(timeoutMs));
    m_failure.clear();
    if (!m_lock) {
        // privateDirectory() said why each folder it tried was unusable.
        if (m_directory.isEmpty()) {
            m_failure = QStringLiteral("Aucun dossier privé utilisable pour l’instance");
            return Role::Failed;
        }
        if (const QString why = makePrivateFolder(m_directory); !why.isEmpty()) {
            m_failure =
                QStringLiteral("Dossier d’instance inutilisable (%1) : %2").arg(why, m_directory);
            qCWarning(lcInstance, "%s", qUtf8Printable(m_failure));
            return Role::Failed;
        }
        m_lock = std::make_unique<LifelongLock>(m_directory + QStringLiteral("/instance.lock"));
    }
    if (m_message.empty()) m_message = encode(request).toStdString();

    for (;;) {
        if (m_connection < 0) {
            const LifelongLock::Outcome lock = m_lock->tryTake();
            if (lock == LifelongLock::Outcome::taken) return becomeFirst();
            if (lock == LifelongLock::Outcome::failed) {
                m_failure =
                    QStringLiteral("Verrou d’instance impossible à créer dans %1").arg(m_directory);
                qCWarning(lcInstance, "%s", qUtf8Printable(m_failure));
                return Role::Failed;
            }
            // A live instance: it listens, or soon will.
            if (m_nextAttempt.hasExpired()) {
                const int connection =
                    QuickHandOver::connect(QFile::encodeName(m_socketPath).toStdString());
                if (connection < 0)
                    m_nextAttempt.setRemainingTime(retryMs);
                else
                    adoptConnection(connection, 0);
            }
        }
        const qint64 left = deadline.remainingTime(); // -1: no limit
        if (m_connection >= 0) {
            // A stopped or busy instance answers when it resumes, however
            // late; a dead one closes the connection.
            switch (QuickHandOver::exchange(m_connection, m_message, m_sent,
                                            int(std::min<qint64>(left, INT_MAX)))) {
            case QuickHandOver::Exchange::confirmed:
                closeConnection();
                return Role::HandedOver;
            case QuickHandOver::Exchange::closed:
                closeConnection();
                m_nextAttempt.setRemainingTime(retryMs);
                break;
            case QuickHandOver::Exchange::waiting:
                break;
            }
        } else if (left != 0) {
            QThread::msleep(ulong(left < 0 ? retryMs : std::min<qint64>(left, retryMs)));
        }
        if (deadline.hasExpired()) return Role::Waiting;
    }
}

bool SingleInstance::isUnresponsive() const
{
    if (m_connection >= 0 && m_answerDue.hasExpired()) return true;
    // The holder as the lock file names it, when a process of this machine.
    if (!m_lock || m_lock->holder().pid <= 0 ||
        m_lock->holder().host != QSysInfo::machineHostName())
        return false;
    // /proc/PID/stat: "PID (NAME) STATE …", the name possibly holding ")".
    QFile file(QStringLiteral("/proc/%1/stat").arg(m_lock->holder().pid));
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = file.read(4096);
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0 || nameEnd + 2 >= stat.size()) return false;
    // Stopped by a signal (kill -STOP, Ctrl+Z) or by a debugger.
    const char state = stat.at(nameEnd + 2);
    return state == 'T' || state == 't';
}

SingleInstance::Role SingleInstance::becomeFirst()
{
    closeConnection();
    // A socket that still answers belongs to an instance that does not hold
    // the lock (an older version's): it gets the request, as before.
    const std::string socketPath = QFile::encodeName(m_socketPath).toStdString();
    if (const int socket = QuickHandOver::connect(socketPath); socket >= 0) {
        std::size_t sent = 0;
        const auto outcome = QuickHandOver::exchange(socket, m_message, sent, unlockedInstanceMs);
        ::close(socket);
        if (outcome == QuickHandOver::Exchange::confirmed) {
            m_lock.reset();
            return Role::HandedOver;
        }
    }
    // What is left is a dead instance's.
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
    // Only the lock's holder may replace a socket file.
    if (!m_lock || !m_lock->isHeld()) return false;
    QLocalServer::removeServer(m_socketPath);
    const bool ok = m_server->listen(m_socketPath);
    if (!ok)
        qCWarning(lcInstance, "Instance unique indisponible : %s",
                  qUtf8Printable(m_server->errorString()));
    return ok;
}

void SingleInstance::serve(QLocalSocket *socket)
{
    if (m_incoming.size() >= maxConnections) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    m_incoming.insert(socket, {});
    socket->setReadBufferSize(readBufferBytes);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { receive(socket); });
    QTimer::singleShot(requestMs, socket, [this, socket] {
        // What came while the instance was busy counts.
        socket->waitForReadyRead(0);
        drop(socket);
    });
    if (socket->bytesAvailable()) receive(socket);
}

void SingleInstance::receive(QLocalSocket *socket)
{
    const auto found = m_incoming.find(socket);
    if (found == m_incoming.end()) return;
    Incoming &incoming = *found;
    if (!incoming.announced) {
        // The payload's length, as QDataStream writes a QByteArray; a null
        // one (0xffffffff) is not one of ours either.
        uchar length[4];
        if (socket->bytesAvailable() < qint64(sizeof length)) return;
        socket->read(reinterpret_cast<char *>(length), sizeof length);
        incoming.length = qFromBigEndian<quint32>(length);
        if (incoming.length > maxRequestBytes || m_reserved + incoming.length > maxReservedBytes) {
            drop(socket);
            return;
        }
        incoming.announced = true;
        m_reserved += incoming.length;
        if (incoming.length > trimBytes) m_trimDue = true;
        incoming.payload.reserve(incoming.length);
    }
    incoming.payload += socket->read(incoming.length - incoming.payload.size());
    if (incoming.payload.size() < qsizetype(incoming.length)) return; // more to come
    const std::optional<Request> request = decode(incoming.payload);
    if (!request) {
        drop(socket);
        return;
    }
    forget(socket);
    socket->write(QByteArray(1, ack));
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT requested(*request);
}

bool SingleInstance::forget(QLocalSocket *socket)
{
    const auto found = m_incoming.constFind(socket);
    if (found == m_incoming.cend()) return false;
    if (found->announced) m_reserved -= found->length;
    m_incoming.erase(found);
    return true;
}

void SingleInstance::drop(QLocalSocket *socket)
{
    if (forget(socket)) socket->abort();
    socket->deleteLater();
    if (m_incoming.isEmpty() && m_trimDue) {
        m_trimDue = false;
#ifdef __GLIBC__
        // The large blocks freed stay in the heap otherwise.
        ::malloc_trim(0);
#endif
    }
}
