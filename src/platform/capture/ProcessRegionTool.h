#pragma once

#include "platform/RegionTool.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>

// Runs the first screenshot tool found on PATH in its interactive area mode:
// maim, scrot, gnome-screenshot, spectacle; on a Wayland session slurp then
// grim come first when both are installed. The tools are started with an
// argument list, never through a shell. Their exit status is not examined:
// Escape makes maim and scrot exit 1 without writing, and whether an area was
// taken is the caller's to read from the file.
class ProcessRegionTool final : public QObject, public RegionTool {
    Q_OBJECT
public:
    // A program and its arguments. For slurp, `then` is grim's command with
    // the geometry slurp prints still to be inserted after "-g".
    struct Command {
        QString program;
        QStringList arguments;
        QString then;
        QStringList thenArguments;
    };

    // Finds the tools on the process's PATH and runs them in its environment.
    explicit ProcessRegionTool(QObject *parent = nullptr);
    // Finds the tools on `environment`'s PATH, reads its session type and
    // runs the tools with it.
    explicit ProcessRegionTool(const QProcessEnvironment &environment, QObject *parent = nullptr);

    void selectArea(const QString &imagePath, Done done) override;

    // How long one tool may run before it is killed and the selection fails.
    // The user takes their time choosing, but nobody holds a selection for
    // minutes (the tools grab the pointer and the keyboard meanwhile): a tool
    // still running by then hangs, and keeps every later capture out.
    static constexpr std::chrono::milliseconds defaultDeadline = std::chrono::minutes(5);
    void setDeadline(std::chrono::milliseconds deadline) { m_deadline = deadline; }

    // The command selectArea() would run for `imagePath`; none when no tool
    // is installed.
    std::optional<Command> findCommand(const QString &imagePath) const;

private:
    using Ended =
        std::function<void(const std::optional<QString> &failure, const QByteArray &output)>;

    void run(const QString &program, const QStringList &arguments, bool readOutput, Ended ended);
    void finish(const std::optional<QString> &failure);

    QProcessEnvironment m_environment;
    Done m_done;
    std::chrono::milliseconds m_deadline = defaultDeadline;
};
