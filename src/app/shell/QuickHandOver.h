#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A later launch's hand-over without Qt, for the program's entry: it runs
// before the application's libraries are loaded, which take most of a
// launch's time. It sends the message SingleInstance sends, to the socket
// SingleInstance listens on, and declines whatever it cannot do exactly as
// SingleInstance would: a runtime folder that is not private, a file that
// does not exist, a name that is not UTF-8, no instance. An instance that
// does not confirm at once is left to the application, which keeps waiting
// on the same connection (SingleInstance::adoptConnection). SingleInstance
// uses the same client for its own waits.
class QuickHandOver {
public:
    // What became of a hand-over.
    struct Result {
        enum class Status {
            declined,   // nothing sent: the application claims the instance itself
            handedOver, // the instance confirmed receipt
            unanswered, // sent, in whole or in part, and not confirmed yet
        };
        Status status = Status::declined;
        // When unanswered: the open connection, and how many bytes of the
        // message went through it.
        int socket = -1;
        std::size_t sent = 0;
    };

    // How far an exchange got.
    enum class Exchange { confirmed, waiting, closed };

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

    // A connected, non-blocking socket to the instance at `socketPath`; -1
    // when nothing listens there.
    static int connect(const std::string &socketPath);
    // Sends what is left of `message` after `sent` bytes (advancing `sent`)
    // and waits for the receipt, at most `timeoutMs` (0: no wait, negative:
    // no limit). `closed`: the instance ended the connection unconfirmed.
    static Exchange exchange(int socket, const std::string &message, std::size_t &sent,
                             int timeoutMs);
    // Connects, sends `message` and waits for the receipt up to `timeoutMs`.
    static Result send(const std::string &socketPath, const std::string &message,
                       int timeoutMs = 1000);

    // The whole hand-over of a launch with these arguments, from the
    // process's environment and working folder.
    static Result handOver(int argc, char **argv);
};
