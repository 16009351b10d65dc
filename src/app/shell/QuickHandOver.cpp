/*
 * Passes a launch's file arguments to the running instance without Qt. handOver finds the
 * instance's socket under XDG_RUNTIME_DIR and has message() build the request in QDataStream's
 * layout, the layout SingleInstance reads. Paths are made absolute, cleaned, link-resolved and
 * turned into UTF-16 here, as Qt would. send() then delivers the request and waits for the
 * one-byte reply. Any step that cannot be done as Qt would do it gives up, and handOver returns a
 * default Result. A request still unanswered at the deadline comes back with its socket left open.
 */
#include "app/shell/QuickHandOver.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// As in SingleInstance.
constexpr std::uint32_t magic = 0x4f4e4452; // "ONDR"
constexpr std::uint32_t protocolVersion = 1;
// The only reply byte that counts as acceptance; any other byte ends the exchange as closed.
constexpr char ack = 'k';
// QDataStream's mark of a null QByteArray or QString.
constexpr std::uint32_t nullMark = 0xffffffff;

// QDataStream's numbers are big-endian.
void put32(std::string &out, std::uint32_t value)
{
    // Example: 0x00000010 becomes the bytes 00 00 00 10, most significant first.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xff);
}

// The UTF-16 units of strict UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF), or none.
std::optional<std::u16string> utf16(const std::string &text)
{
    std::u16string out;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        char32_t c;
        int more;
        char32_t least;
        // Example: "é" is C3 A9. The lead C3 leaves c = 0x03 with one byte to follow, and (0x03 <<
        // 6) | 0x29 = 0xE9, which is at least 0x80, so the result is the single unit U+00E9.
        if (lead < 0x80) {
            out += char16_t(lead);
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            c = lead & 0x1f, more = 1, least = 0x80;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            c = lead & 0x0f, more = 2, least = 0x800;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            c = lead & 0x07, more = 3, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut off by the end of the text is rejected before anything past the end is
        // read.
        if (end - p < more) return std::nullopt;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80) return std::nullopt;
            c = (c << 6) | (*p & 0x3f);
        }
        // The minimum per length rejects overlong forms: E0 80 80 decodes to 0, while three bytes
        // need at least 0x800. F4 followed by 90 or above exceeds 0x10FFFF.
        if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return std::nullopt;
        if (c < 0x10000) {
            out += char16_t(c);
        } else {
            // Above U+FFFF the result is a surrogate pair. For U+1F600, less 0x10000 gives 0xF600;
            // its top ten bits 0x3D give D83D and its bottom ten bits 0x200 give DE00.
            out += char16_t(0xd800 + ((c - 0x10000) >> 10));
            out += char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
        }
    }
    return out;
}

// QDir::cleanPath() of an absolute path: no empty, "." or ".." parts.
std::string cleanAbsolute(const std::string &path)
{
    std::vector<std::string> parts;
    std::size_t from = 0;
    // The <= lets the part after the last slash, possibly empty, be read as well.
    while (from <= path.size()) {
        std::size_t to = path.find('/', from);
        if (to == std::string::npos) to = path.size();
        const std::string part = path.substr(from, to - from);
        // ".." at the root is dropped, as cleanPath does: /../x becomes /x, and /a/./b/../c//
        // becomes /a/c.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = to + 1;
    }
    std::string clean;
    for (const std::string &part : parts)
        clean += '/' + part;
    return clean.empty() ? "/" : clean;
}

// SingleInstance::absolutePaths() of one file argument when the file exists;
// the path with links resolved, in UTF-16.
std::optional<std::u16string> resolvedPath(const std::string &argument,
                                           const std::string &workingDirectory)
{
    // Qt reads the arguments as UTF-8 and drops a leading byte-order mark.
    if (!utf16(argument) || argument.rfind("\xef\xbb\xbf", 0) == 0) return std::nullopt;
    // The caller passes no empty argument, so front() has a character; a relative argument is
    // joined to the working directory first.
    const std::string absolute =
        cleanAbsolute(argument.front() == '/' ? argument : workingDirectory + '/' + argument);
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(absolute.c_str(), nullptr), &std::free);
    // A missing file is sent as it is named: left to SingleInstance.
    if (!resolved) return std::nullopt;
    // realpath's result is checked again, since resolving links can give a name that is not strict
    // UTF-8.
    return utf16(resolved.get());
}

std::int64_t nowMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // A monotonic clock, so a change of the wall clock neither shortens nor extends a deadline.
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for `events` on `fd` until `deadline` (monotonic ms).
bool waitFor(int fd, short events, std::int64_t deadline)
{
    for (;;) {
        // The time left is computed again on each pass, so retries after EINTR never wait past the
        // deadline; poll's int timeout is capped at INT_MAX.
        const std::int64_t left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(std::min<std::int64_t>(left, INT_MAX)));
        // Readiness includes errors and hang-ups; the following send or recv reports them.
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

} // namespace

std::optional<std::string> QuickHandOver::message(const std::vector<std::string> &arguments,
                                                  const std::string &workingDirectory,
                                                  const char *startupId)
{
    // Relative arguments are joined to the working directory, so it must be absolute and strict
    // UTF-8.
    if (workingDirectory.empty() || workingDirectory.front() != '/' || !utf16(workingDirectory))
        return std::nullopt;
    std::vector<std::u16string> paths;
    bool onlyFiles = false;
    for (const std::string &argument : arguments) {
        // Arguments starting with '-' are options and are skipped until the first "--". After it,
        // every non-empty argument is a file, a second "--" included.
        if (!onlyFiles && argument == "--") {
            onlyFiles = true;
            continue;
        }
        if (argument.empty() || (!onlyFiles && argument.front() == '-')) continue;
        std::optional<std::u16string> path = resolvedPath(argument, workingDirectory);
        // One argument that cannot be resolved drops the whole message.
        if (!path) return std::nullopt;
        paths.push_back(std::move(*path));
    }

    std::string payload;
    put32(payload, magic);
    put32(payload, protocolVersion);
    put32(payload, std::uint32_t(paths.size()));
    for (const std::u16string &path : paths) {
        // Each path is written as QDataStream writes a QString: its length in bytes, two per
        // UTF-16 unit, then the units big-endian.
        put32(payload, std::uint32_t(path.size() * 2));
        for (const char16_t unit : path) {
            payload += char(unit >> 8);
            payload += char(unit & 0xff);
        }
    }
    // The startup id goes as a QByteArray: its length and bytes, or the null mark when the
    // variable is unset.
    if (startupId) {
        put32(payload, std::uint32_t(std::strlen(startupId)));
        payload += startupId;
    } else {
        put32(payload, nullMark);
    }

    std::string message;
    // The payload is framed by its own length. With no files and no startup id it holds four
    // numbers, 16 bytes, so the message is 20 bytes starting 00 00 00 10.
    put32(message, std::uint32_t(payload.size()));
    return message + payload;
}

std::optional<std::string> QuickHandOver::socketPath(const char *runtimeDirectory)
{
    if (!runtimeDirectory || runtimeDirectory[0] != '/' || !utf16(runtimeDirectory))
        return std::nullopt;
    struct stat st {};
    // The directory must be a directory owned by the user, with no permission bits for group or
    // others (mask 0077).
    if (::stat(runtimeDirectory, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0077) != 0)
        return std::nullopt;
    return std::string(runtimeDirectory) + "/ondrel/instance";
}

int QuickHandOver::connect(const std::string &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The >= keeps room for the terminating NUL, which the memcpy copies with the path.
    if (socketPath.size() >= sizeof(address.sun_path)) return -1;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    // A local connect either succeeds or fails at once; EAGAIN means a full
    // backlog, which the caller's next attempt waits out.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

QuickHandOver::Exchange QuickHandOver::exchange(int socket, const std::string &message,
                                                std::size_t &sent, int timeoutMs)
{
    // A negative timeout means no deadline.
    const std::int64_t deadline = timeoutMs < 0 ? INT64_MAX : nowMs() + timeoutMs;
    // `sent` is kept across calls, so a later exchange on the same socket resumes after the bytes
    // already written.
    while (sent < message.size()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error, which ends as closed, rather than
        // a SIGPIPE.
        const ssize_t n =
            ::send(socket, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(socket, POLLOUT, deadline)) return Exchange::waiting;
        } else {
            return Exchange::closed;
        }
    }
    char reply = 0;
    for (;;) {
        const ssize_t n = ::recv(socket, &reply, 1, 0);
        if (n == 1) return reply == ack ? Exchange::confirmed : Exchange::closed;
        // End of stream or any error other than EINTR or EAGAIN means the instance will not
        // answer.
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return Exchange::closed;
        if (n < 0 && errno == EAGAIN && !waitFor(socket, POLLIN, deadline))
            return Exchange::waiting;
    }
}

QuickHandOver::Result QuickHandOver::send(const std::string &socketPath, const std::string &message,
                                          int timeoutMs)
{
    Result result;
    const int socket = connect(socketPath);
    if (socket < 0) return result;
    switch (exchange(socket, message, result.sent, timeoutMs)) {
    case Exchange::confirmed:
        result.status = Result::Status::handedOver;
        break;
    case Exchange::waiting:
        // Left open: the application keeps waiting on this connection, so
        // the instance never gets the request twice.
        result.status = Result::Status::unanswered;
        result.socket = socket;
        return result;
    case Exchange::closed:
        // A closed exchange reports nothing sent, whatever reached the socket.
        result.sent = 0;
        break;
    }
    ::close(socket);
    return result;
}

QuickHandOver::Result QuickHandOver::handOver(int argc, char **argv)
{
    // Each failure before sending returns a default Result.
    const std::optional<std::string> socket = socketPath(std::getenv("XDG_RUNTIME_DIR"));
    if (!socket) return {};
    const std::unique_ptr<char, decltype(&std::free)> workingDirectory(::getcwd(nullptr, 0),
                                                                       &std::free);
    if (!workingDirectory) return {};
    const std::optional<std::string> request =
        message(std::vector<std::string>(argv + 1, argv + argc), workingDirectory.get(),
                std::getenv("DESKTOP_STARTUP_ID"));
    if (!request) return {};
    return send(*socket, *request);
}
