#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>

class QSslServer;

// An HTTPS server on 127.0.0.1 with a certificate from a private authority
// made for the test, answering every request with the same raw response.
// Clients trust it only through clientTls(), so a client with the system's
// authorities sees a refused handshake.
class LocalHttpsServer {
public:
    LocalHttpsServer();
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer &) = delete;
    LocalHttpsServer &operator=(const LocalHttpsServer &) = delete;

    // Makes the authority and the certificate (openssl) and listens; false
    // with a reason on failure.
    bool start(QString *error = nullptr);

    // "https://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path) const;
    // A client configuration that trusts the private authority.
    QSslConfiguration clientTls() const;

    // The whole response: status line, headers, blank line and body.
    void setResponse(QByteArray response) { m_response = std::move(response); }
    // A 200 response with `body` and its length.
    static QByteArray ok(const QByteArray &body, const QByteArray &type = "application/json");
    // Requests are read but never answered.
    void setSilent(bool silent) { m_silent = silent; }

    const QList<QByteArray> &requests() const { return m_requests; }

private:
    QTemporaryDir m_pki;
    QSslCertificate m_ca;
    QSslServer *m_server = nullptr;
    QByteArray m_response;
    bool m_silent = false;
    QList<QByteArray> m_requests;
};
