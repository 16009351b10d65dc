/*
 * Picks an interactive screenshot command from the environment's PATH and runs it as child
 * processes. selectArea() stores the callback, asks findCommand() for a command, then runs one
 * program, or runs slurp and feeds its geometry to grim. run() turns a failed start, a finish or a
 * deadline kill into one Ended call and deletes the process later. finish() hands the result to
 * the stored callback.
 */
#include "platform/capture/ProcessRegionTool.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

ProcessRegionTool::ProcessRegionTool(QObject *parent)
    : ProcessRegionTool(QProcessEnvironment::systemEnvironment(), parent)
{}

ProcessRegionTool::ProcessRegionTool(const QProcessEnvironment &environment, QObject *parent)
    : QObject(parent), m_environment(environment)
{}

std::optional<ProcessRegionTool::Command>
ProcessRegionTool::findCommand(const QString &imagePath) const
{
    // An unset or empty PATH gives an empty list, and find() then returns an empty string instead
    // of letting findExecutable search the system PATH.
    const QStringList path = m_environment.value(u"PATH"_s).split(u':', Qt::SkipEmptyParts);
    const auto find = [&path](const QString &name) {
        return path.isEmpty() ? QString() : QStandardPaths::findExecutable(name, path);
    };

    // Either variable marks Wayland; if only one of slurp and grim is installed, the X11 tools
    // below are tried instead.
    const bool wayland = !m_environment.value(u"WAYLAND_DISPLAY"_s).isEmpty() ||
                         m_environment.value(u"XDG_SESSION_TYPE"_s) == u"wayland";
    if (wayland) {
        const QString slurp = find(u"slurp"_s);
        const QString grim = find(u"grim"_s);
        if (!slurp.isEmpty() && !grim.isEmpty())
            return Command{slurp, {}, grim, {u"-g"_s, imagePath}};
    }
    if (const QString maim = find(u"maim"_s); !maim.isEmpty())
        return Command{maim, {u"-s"_s, u"-u"_s, u"-f"_s, u"png"_s, imagePath}, {}, {}};
    // scrot expands "%" (strftime) and "$" in its file name.
    if (const QString scrot = find(u"scrot"_s);
        !scrot.isEmpty() && !imagePath.contains(u'%') && !imagePath.contains(u'$'))
        return Command{scrot, {u"-s"_s, u"-z"_s, imagePath}, {}, {}};
    if (const QString gnome = find(u"gnome-screenshot"_s); !gnome.isEmpty())
        return Command{gnome, {u"-a"_s, u"-f"_s, imagePath}, {}, {}};
    if (const QString spectacle = find(u"spectacle"_s); !spectacle.isEmpty())
        return Command{spectacle, {u"-r"_s, u"-b"_s, u"-n"_s, u"-o"_s, imagePath}, {}, {}};
    return std::nullopt;
}

void ProcessRegionTool::selectArea(const QString &imagePath, Done done)
{
    // Stored first, since every path, including the one where no tool is found, ends in finish().
    m_done = std::move(done);
    const std::optional<Command> command = findCommand(imagePath);
    if (!command) {
        // Later, as promised, so that the caller's state is settled first.
        QTimer::singleShot(0, this, [this] {
            finish(u"aucun outil de capture d’écran n’est installé "
                   "(maim, scrot, gnome-screenshot ou spectacle)"_s);
        });
        return;
    }
    // An empty `then` means one program both selects and writes the file.
    if (command->then.isEmpty()) {
        run(command->program, command->arguments, false,
            [this](const std::optional<QString> &failure, const QByteArray &) { finish(failure); });
        return;
    }
    // slurp prints the selected geometry ("X,Y WxH"); nothing when cancelled.
    run(command->program, command->arguments, true,
        [this, command](const std::optional<QString> &failure, const QByteArray &output) {
            const QString geometry = QString::fromUtf8(output).trimmed();
            // A failure or an empty geometry (cancelled) ends the selection without running grim;
            // a cancel reports no failure, and the caller finds no file.
            if (failure || geometry.isEmpty()) return finish(failure);
            QStringList arguments = command->thenArguments;
            // Example: slurp prints "10,20 300x200\n"; trimmed and put right after "-g", it gives
            // grim -g "10,20 300x200" imagePath.
            arguments.insert(arguments.indexOf(u"-g"_s) + 1, geometry);
            run(command->then, arguments, false,
                [this](const std::optional<QString> &grimFailure, const QByteArray &) {
                    finish(grimFailure);
                });
        });
}

void ProcessRegionTool::run(const QString &program, const QStringList &arguments, bool readOutput,
                            Ended ended)
{
    auto *process = new QProcess(this);
    process->setProcessEnvironment(m_environment);
    // Input, unread output and errors go to the null device, so no pipe fills and blocks the tool.
    process->setStandardInputFile(QProcess::nullDevice());
    if (!readOutput) process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // A program that cannot start emits errorOccurred(FailedToStart) and never
    // finished; a crash emits errorOccurred(Crashed) and then finished. Either
    // way the run ends exactly once.
    auto end = std::make_shared<Ended>(std::move(ended));
    // Copies of this lambda share `end`; exchanging it to null makes every later call return at
    // once. Output is read before the process is disconnected and deleted.
    const auto endOnce = [process, end, readOutput](const std::optional<QString> &failure) {
        if (!*end) return;
        const Ended call = std::exchange(*end, nullptr);
        const QByteArray output =
            readOutput && !failure ? process->readAllStandardOutput() : QByteArray();
        process->disconnect();
        process->deleteLater();
        call(failure, output);
    };
    connect(process, &QProcess::errorOccurred, this,
            [this, process, program, endOnce](QProcess::ProcessError error) {
                // Crashes and other errors are left to finished(), which follows them.
                if (error != QProcess::FailedToStart) return;
                const QString failure = u"impossible de lancer %1 (%2)"_s.arg(
                    QFileInfo(program).fileName(), process->errorString());
                // Qt may report this from within start().
                QTimer::singleShot(0, this, [endOnce, failure] { endOnce(failure); });
            });
    auto timedOut = std::make_shared<bool>(false);
    // Without the deadline flag, finished() counts as success whatever the exit code.
    connect(process, &QProcess::finished, this, [endOnce, timedOut, program] {
        if (*timedOut)
            endOnce(u"%1 ne s’est pas terminé à temps"_s.arg(QFileInfo(program).fileName()));
        else
            endOnce(std::nullopt);
    });
    // Tied to the process, which goes away once the run ended.
    QTimer::singleShot(m_deadline, process, [process, timedOut] {
        *timedOut = true;
        // finished() follows and ends the run.
        process->kill();
    });
    process->start(program, arguments, QIODevice::ReadOnly);
}

void ProcessRegionTool::finish(const std::optional<QString> &failure)
{
    // Clearing m_done before the call makes a repeated finish do nothing, and keeps a callback
    // stored by a selectArea() made inside `done`.
    if (Done done = std::exchange(m_done, nullptr)) done(failure);
}
