#include "XvfbServer.h"

#include <QDeadlineTimer>

XvfbServer::~XvfbServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool XvfbServer::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"), QStringLiteral("640x480x24"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-terminate")});
    if (!m_process.waitForStarted(10000))
        return fail(QStringLiteral("Xvfb did not start: ") + m_process.errorString());
    // The display number arrives on stdout, ending with a newline, when the
    // server is ready.
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (!out.contains('\n')) {
        if (m_process.state() == QProcess::NotRunning)
            return fail(QStringLiteral("Xvfb exited before it was ready"));
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())) && deadline.hasExpired())
            return fail(QStringLiteral("Xvfb did not report its display"));
        out += m_process.readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (!ok) return fail(QStringLiteral("Xvfb reported %1").arg(QString::fromLatin1(out)));
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}
