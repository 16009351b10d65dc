#pragma once

#include <optional>
#include <string>
#include <vector>

// A later launch's hand-over without Qt, for the program's entry: it runs
// before the application's libraries are loaded, which take most of a
// launch's time. It sends the message SingleInstance sends, to the socket
// SingleInstance listens on, and declines (nullopt, false) whatever it
// cannot do exactly as SingleInstance would: a runtime folder that is not
// private, a file that does not exist, a name that is not UTF-8, no
// instance, no receipt. The program then runs SingleInstance's own claim.
class QuickHandOver {
public:
    // SingleInstance::encode() of the request these arguments make, with
    // SingleInstance::absolutePaths() against `workingDirectory` and the
    // given startup id (null: none).
    static std::optional<std::string> message(const std::vector<std::string> &arguments,
                                              const std::string &workingDirectory,
                                              const char *startupId);
    // "ondrel/instance" in the runtime folder `runtimeDirectory` (the value
    // of XDG_RUNTIME_DIR) when that folder is usable as SingleInstance
    // requires: absolute, a folder, the user's and closed to others.
    static std::optional<std::string> socketPath(const char *runtimeDirectory);
    // Sends `message` to the instance at `socketPath` and waits for its
    // receipt; true once it confirmed.
    static bool send(const std::string &socketPath, const std::string &message,
                     int timeoutMs = 5000);

    // The whole hand-over of a launch with these arguments, from the
    // process's environment and working folder.
    static bool handOver(int argc, char **argv);
};
