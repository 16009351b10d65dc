#pragma once

#include "support/TestProcess.h"

#include <QSize>
#include <QString>

// A private Xvfb server for one test process. The server chooses a free
// display itself (-displayfd) and reports it once it accepts connections, so
// nothing waits a fixed time. It ends with the test: killed on destruction,
// and by the kernel when the test process dies (see TestProcess). It does
// not end, nor reset its keymap and properties, when its last client
// disconnects (-noreset): on a shared machine a stray client of another
// test, reaching this display first and leaving, would take it down.
class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() = default;
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    static constexpr QSize defaultScreenSize{640, 480};

    // Starts the server with one screen of `screenSize` (24-bit colour) and
    // waits until it is ready; false with a reason on failure.
    bool start(QString *error = nullptr, QSize screenSize = defaultScreenSize);
    // ":N" once started.
    const QString &display() const { return m_display; }

private:
    TestProcess m_process;
    QString m_display;
};
