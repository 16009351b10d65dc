#pragma once

#include <QProcess>
#include <QString>

// A private Xvfb server for one test process. The server chooses a free
// display itself (-displayfd) and reports it once it accepts connections, so
// nothing waits a fixed time. It ends with the test: killed on destruction,
// and on its own when its last client disconnects (-terminate), which covers a
// test that crashes.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Starts the server and waits until it is ready; false with a reason on failure.
    bool start(QString *error = nullptr);
    // ":N" once started.
    const QString &display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};
