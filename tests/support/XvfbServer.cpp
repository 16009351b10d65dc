/*
 * Starts Xvfb through a TestProcess and learns its display from the number the server writes on
 * standard output. Each failure becomes a reason for the caller, and once the process has started
 * it is stopped on failure.
 */
#include "support/XvfbServer.h"

bool XvfbServer::start(QString *error, QSize screenSize)
{
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // Only standard error is forwarded, because standard output must stay readable for the display
    // number.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                     QStringLiteral("0"),
                     QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()),
                     QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                     QStringLiteral("-noreset")});
    if (!m_process.waitForStarted(10000))
        return fail(QStringLiteral("Xvfb did not start: ") + m_process.errorString());
    // The display number arrives on stdout, ending with a newline, when the
    // server is ready.
    const std::optional<QByteArray> line = m_process.waitForLine(30000);
    if (!line) {
        // This is read before stop(), since after stop() every case would look ended.
        const bool ended = m_process.state() == QProcess::NotRunning;
        m_process.stop();
        return fail(ended ? QStringLiteral("Xvfb exited before it was ready")
                          : QStringLiteral("Xvfb did not report its display"));
    }
    bool ok = false;
    // With -displayfd 1 the server writes a line such as "1\n", which becomes ":1" below.
    const int number = line->trimmed().toInt(&ok);
    if (!ok) {
        m_process.stop();
        return fail(QStringLiteral("Xvfb reported %1").arg(QString::fromLatin1(*line)));
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}
