#include "support/LocalHttpsServer.h"

#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <memory>

namespace {

bool runOpenssl(const QStringList &args, const QString &dir, QString *error)
{
    QProcess openssl;
    openssl.setWorkingDirectory(dir);
    openssl.start(QStringLiteral("openssl"), args);
    const bool ok = openssl.waitForFinished(60000) &&
                    openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    if (!ok && error)
        *error = QStringLiteral("openssl %1: %2")
                     .arg(args.join(u' '), QString::fromLocal8Bit(openssl.readAllStandardError()));
    return ok;
}

} // namespace

LocalHttpsServer::LocalHttpsServer() = default;

LocalHttpsServer::~LocalHttpsServer()
{
    delete m_server;
}

bool LocalHttpsServer::start(QString *error)
{
    const QString dir = m_pki.path();
    QFile ext(m_pki.filePath(QStringLiteral("ext.cnf")));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return false;
    ext.close();
    // Three steps: a self-signed authority, a key and request for the server, then the authority
    // signs the request with the extension. -nodes leaves the keys unencrypted, so Qt reads them
    // without a pass phrase.
    if (!runOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca-key.pem",
                     "-out", "ca.pem", "-days", "1", "-subj", "/CN=Ondrel test CA"},
                    dir, error) ||
        !runOpenssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                     "server.csr", "-subj", "/CN=127.0.0.1"},
                    dir, error) ||
        !runOpenssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca-key.pem",
                     "-CAcreateserial", "-out", "cert.pem", "-days", "1", "-extfile", "ext.cnf"},
                    dir, error))
        return false;

    const auto cas = QSslCertificate::fromPath(m_pki.filePath(QStringLiteral("ca.pem")));
    const auto certs = QSslCertificate::fromPath(m_pki.filePath(QStringLiteral("cert.pem")));
    QFile keyFile(m_pki.filePath(QStringLiteral("key.pem")));
    // Each file must hold exactly one certificate.
    if (cas.size() != 1 || certs.size() != 1 || !keyFile.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("unreadable certificates");
        return false;
    }
    m_ca = cas.first();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certs.first());
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    // The server asks no certificate of its clients.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);

    m_server = new QSslServer;
    m_server->setSslConfiguration(tls);
    QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
        // Drains every pending connection, since one signal may stand for several.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Shared with the socket's handler, so data arriving in several chunks accumulates
            // across calls.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                // For "GET /a HTTP/1.1\r\nHost: x\r\n\r\n", end is the index of the blank line, so
                // the record keeps the last header's CRLF and drops the blank line; any body is
                // not recorded.
                m_requests.append(buffer->left(end + 2));
                buffer->clear();
                // The socket stays open unanswered, so the client waits until its own timeout.
                if (m_silent) return;
                socket->write(m_response);
                socket->disconnectFromHost();
            });
        }
    });
    if (!m_server->listen(QHostAddress::LocalHost)) {
        if (error) *error = QStringLiteral("cannot listen on 127.0.0.1");
        return false;
    }
    return true;
}

QUrl LocalHttpsServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server->serverPort()).arg(path));
}

QSslConfiguration LocalHttpsServer::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Added to the default authorities, which stay trusted as well.
    tls.addCaCertificate(m_ca);
    return tls;
}

QByteArray LocalHttpsServer::ok(const QByteArray &body, const QByteArray &type)
{
    // Content-Length counts the body's bytes; "Connection: close" matches the disconnect after
    // each answer.
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type +
           "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}
