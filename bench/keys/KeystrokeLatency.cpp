// End-to-end keystroke latency: the real program on a private Xvfb display,
// a key pressed with XTest, the time until the window's first paint after
// it, read with XDamage. Each note is measured in the program's panel and,
// in the same run, in a bare Qt window holding one QPlainTextEdit with the
// same text, so that the two figures share the machine's state.
//
//     build/bin/ondrel-keybench [--keys N] [--load N] [--cases 0,1000,10000,50000]
//                               [--idle SECONDS]
//
// prints one table: medians and 95th percentiles in milliseconds, and the
// ratio of the medians. --load N keeps N busy processes running while it
// measures (the figures "under load"). With --idle, it types nothing: each
// window is given the keyboard, left alone for SECONDS while its caret
// blinks, and the table gives the CPU time the process used per second
// (all its threads, from /proc/PID/task/*/schedstat) and how many times per
// second the window was painted. Every process it starts (Xvfb, the
// program, the bare window, the busy loops) ends with it.
#include "../BenchNotes.h"

#include "core/notes/Note.h"
#include "core/notes/NoteRepository.h"
#include "core/notes/NoteStack.h"
#include "support/DesktopSession.h"
#include "support/TestProcess.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QThread>
#include <QUuid>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <poll.h>

namespace {

constexpr int windowWidth = 420;
constexpr int windowHeight = 460;
// A paint counts as the key's when it comes within this time; later, the
// key is counted as lost.
constexpr int keyTimeoutMs = 2000;
// Between two keys the window stays unpainted this long, so that the work a
// key leaves for later (results, summary) is over before the next one.
constexpr int quietMs = 150;

// A sum note of `lines` lines (none: the empty note).
QString noteOf(int lines)
{
    return lines > 0 ? BenchNotes::mixedSumNote(lines) : QString();
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty()) return 0;
    std::sort(values.begin(), values.end());
    const qsizetype index =
        std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[index];
}

// The bare window: one QPlainTextEdit with the text of `file`, the caret at
// the end.
int runBareWindow(int argc, char **argv, const QString &file)
{
    QApplication app(argc, argv);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return 2;
    QPlainTextEdit edit;
    edit.setWindowTitle(QStringLiteral("bare"));
    edit.resize(windowWidth, windowHeight);
    edit.setPlainText(QString::fromUtf8(in.readAll()));
    edit.moveCursor(QTextCursor::End);
    edit.show();
    edit.ensureCursorVisible();
    edit.activateWindow();
    edit.setFocus();
    return app.exec();
}

// A client of the test display that finds a process's window, presses keys
// in it and waits for its paints.
class Display {
public:
    explicit Display(const QString &name)
    {
        m_connection = xcb_connect(name.toLatin1().constData(), &m_screenNumber);
        if (xcb_connection_has_error(m_connection)) return;
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < m_screenNumber; ++i)
            xcb_screen_next(&it);
        m_root = it.data->root;
        const xcb_query_extension_reply_t *damage =
            xcb_get_extension_data(m_connection, &xcb_damage_id);
        const xcb_query_extension_reply_t *xtest =
            xcb_get_extension_data(m_connection, &xcb_test_id);
        if (!damage || !damage->present || !xtest || !xtest->present) return;
        m_damageEvent = damage->first_event;
        free(xcb_xfixes_query_version_reply(m_connection,
                                            xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        free(xcb_damage_query_version_reply(m_connection,
                                            xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_pid = intern("_NET_WM_PID");
        m_ok = true;
    }
    ~Display()
    {
        if (m_connection) xcb_disconnect(m_connection);
    }
    bool isOk() const { return m_ok; }

    // The largest viewable top-level window of process `pid`.
    xcb_window_t windowOf(qint64 pid)
    {
        xcb_window_t best = XCB_NONE;
        int bestArea = 0;
        auto *tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
        if (!tree) return best;
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            const xcb_window_t w = children[i];
            auto *attributes = xcb_get_window_attributes_reply(
                m_connection, xcb_get_window_attributes(m_connection, w), nullptr);
            const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            free(attributes);
            if (!viewable) continue;
            auto *property = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, w, m_pid, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            const bool ours =
                property && xcb_get_property_value_length(property) == 4 &&
                *static_cast<const quint32 *>(xcb_get_property_value(property)) == quint32(pid);
            free(property);
            if (!ours) continue;
            auto *geometry =
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, w), nullptr);
            const int area = geometry ? geometry->width * geometry->height : 0;
            free(geometry);
            if (area > bestArea) {
                bestArea = area;
                best = w;
            }
        }
        free(tree);
        return best;
    }

    // Watches the window's paints and gives it the keyboard.
    void watch(xcb_window_t window)
    {
        if (m_damage) xcb_damage_destroy(m_connection, m_damage);
        m_damage = xcb_generate_id(m_connection);
        xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

    // Waits until the window has not been painted for `ms`, at most `limitMs`.
    void waitQuiet(int ms, int limitMs)
    {
        QElapsedTimer total;
        total.start();
        clearDamage();
        while (total.elapsed() < limitMs) {
            if (!waitDamage(ms)) return;
            clearDamage();
        }
    }

    // Presses and releases the key that types `keysym`; the time in ms until
    // the next paint, or none when none came in time.
    std::optional<double> press(quint32 keysym)
    {
        const xcb_keycode_t code = keycodeOf(keysym);
        if (!code) return std::nullopt;
        clearDamage();
        xcb_flush(m_connection);
        QElapsedTimer timer;
        timer.start();
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
        xcb_flush(m_connection);
        if (!waitDamage(keyTimeoutMs)) return std::nullopt;
        return double(timer.nsecsElapsed()) / 1e6;
    }

private:
    xcb_atom_t intern(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }

    xcb_keycode_t keycodeOf(quint32 keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto *map = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count),
            nullptr);
        if (!map) return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
        xcb_keycode_t found = 0;
        for (int i = 0; i < count && !found; ++i) {
            if (syms[i * map->keysyms_per_keycode] == keysym)
                found = xcb_keycode_t(setup->min_keycode + i);
        }
        free(map);
        return found;
    }

    void clearDamage()
    {
        if (!m_damage) return;
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        xcb_flush(m_connection);
        // Notifications already queued belong to earlier paints.
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            free(event);
    }

public:
    // Counts the window's paints during `ms`.
    int countPaints(int ms)
    {
        clearDamage();
        QElapsedTimer timer;
        timer.start();
        int paints = 0;
        while (timer.elapsed() < ms) {
            if (!waitDamage(int(ms - timer.elapsed()))) break;
            ++paints;
            // The damage stays reported until it is taken away.
            xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
            xcb_flush(m_connection);
        }
        return paints;
    }

private:
    bool waitDamage(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const bool damaged =
                    (event->response_type & 0x7f) == m_damageEvent + XCB_DAMAGE_NOTIFY;
                free(event);
                if (damaged) return true;
            }
            const qint64 left = timeoutMs - timer.elapsed();
            if (left <= 0) return false;
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, int(left));
            if (xcb_connection_has_error(m_connection)) return false;
        }
    }

    xcb_connection_t *m_connection = nullptr;
    int m_screenNumber = 0;
    xcb_window_t m_root = XCB_NONE;
    xcb_atom_t m_pid = XCB_NONE;
    xcb_damage_damage_t m_damage = 0;
    uint8_t m_damageEvent = 0;
    bool m_ok = false;
};

struct Figures {
    QList<double> ms;
    int lost = 0;
};

// The CPU time all threads of process `pid` have used, in ms; none when the
// kernel does not tell.
std::optional<double> cpuMs(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty()) return std::nullopt;
    double ns = 0;
    for (const QString &thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        if (!stat.open(QIODevice::ReadOnly)) continue; // a thread that just ended
        ns += stat.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e6;
}

// What an idle window costs: CPU ms per second and paints per second.
struct Idle {
    double cpuMsPerSecond = 0;
    double paintsPerSecond = 0;
};

// Starts `program`, finds its window, watches its paints and gives it the
// keyboard; false when no window came.
bool startWatched(Display &display, TestProcess &process, const QString &program,
                  const QStringList &arguments)
{
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return false;
    xcb_window_t window = XCB_NONE;
    QElapsedTimer waiting;
    waiting.start();
    while (!window && waiting.elapsed() < 60000 && process.state() == QProcess::Running) {
        QThread::msleep(50);
        window = display.windowOf(process.processId());
    }
    if (!window) return false;
    display.watch(window);
    return true;
}

// Starts `program`, types `keys` keys into its window ("e" and BackSpace in
// turn, after a few unmeasured ones) and stops it.
std::optional<Figures> measure(Display &display, TestProcess &process, const QString &program,
                               const QStringList &arguments, int keys)
{
    if (!startWatched(display, process, program, arguments)) return std::nullopt;
    display.waitQuiet(1000, 20000);

    constexpr quint32 keyE = 0x65;
    constexpr quint32 keyBackSpace = 0xff08;
    constexpr int warmUp = 6;
    Figures figures;
    for (int i = 0; i < warmUp + keys; ++i) {
        const std::optional<double> ms = display.press(i % 2 ? keyBackSpace : keyE);
        if (i >= warmUp) {
            if (ms)
                figures.ms.append(*ms);
            else
                ++figures.lost;
        }
        display.waitQuiet(quietMs, 5000);
    }
    process.stop();
    return figures;
}

// Starts `program`, lets its start-up work end, then measures its window
// idle with the keyboard for `seconds`, and stops it.
std::optional<Idle> measureIdle(Display &display, TestProcess &process, const QString &program,
                                const QStringList &arguments, int seconds)
{
    if (!startWatched(display, process, program, arguments)) return std::nullopt;
    // The caret blinks from now on; the start-up's work (the note's first
    // evaluation, the layout) is over by then.
    QThread::msleep(4000);
    const std::optional<double> before = cpuMs(process.processId());
    const int paints = display.countPaints(seconds * 1000);
    const std::optional<double> after = cpuMs(process.processId());
    process.stop();
    if (!before || !after) return std::nullopt;
    return Idle{(*after - *before) / seconds, double(paints) / seconds};
}

QString idleRow(const QString &name, const Idle &ondrel, const Idle &bare)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6x")
        .arg(name, -14)
        .arg(ondrel.cpuMsPerSecond, 13, 'f', 2)
        .arg(ondrel.paintsPerSecond, 10, 'f', 1)
        .arg(bare.cpuMsPerSecond, 13, 'f', 2)
        .arg(bare.paintsPerSecond, 10, 'f', 1)
        .arg(bare.cpuMsPerSecond > 0 ? ondrel.cpuMsPerSecond / bare.cpuMsPerSecond : 0, 8, 'f', 2);
}

QString row(const QString &name, const Figures &ondrel, const Figures &bare)
{
    const double om = percentile(ondrel.ms, 0.5), op = percentile(ondrel.ms, 0.95);
    const double bm = percentile(bare.ms, 0.5), bp = percentile(bare.ms, 0.95);
    QString lost;
    if (ondrel.lost || bare.lost)
        lost = QStringLiteral("  (no paint within %1 ms: %2 / %3 keys)")
                   .arg(keyTimeoutMs)
                   .arg(ondrel.lost)
                   .arg(bare.lost);
    return QStringLiteral("%1 %2 %3 %4 %5 %6x%7")
        .arg(name, -14)
        .arg(om, 13, 'f', 1)
        .arg(op, 10, 'f', 1)
        .arg(bm, 13, 'f', 1)
        .arg(bp, 10, 'f', 1)
        .arg(bm > 0 ? om / bm : 0, 8, 'f', 2)
        .arg(lost);
}

int runBenchmark(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("keys"), QStringLiteral("Measured keys per note."),
                      QStringLiteral("n"), QStringLiteral("60")});
    parser.addOption({QStringLiteral("load"), QStringLiteral("Busy processes while measuring."),
                      QStringLiteral("n"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("cases"), QStringLiteral("Note sizes in lines (0: empty)."),
                      QStringLiteral("list"), QStringLiteral("0,1000,10000,50000")});
    parser.addOption({QStringLiteral("idle"),
                      QStringLiteral("Measure each window idle for this many seconds instead."),
                      QStringLiteral("seconds"), QStringLiteral("0")});
    parser.addHelpOption();
    parser.process(arguments);
    const int keys = std::max(2, parser.value(QStringLiteral("keys")).toInt());

    const QString self = QCoreApplication::applicationFilePath();
    const QString ondrel = QCoreApplication::applicationDirPath() + QStringLiteral("/ondrel");
    if (!QFile::exists(ondrel)) {
        std::fprintf(stderr, "ondrel-keybench: %s is missing; build the ondrel target\n",
                     qPrintable(ondrel));
        return 1;
    }

    // No window manager: measure() hands each window the keyboard itself.
    DesktopSession session(DesktopSession::WindowManager::none, QSize(1280, 1024));
    QString error;
    if (!session.start(&error)) {
        std::fprintf(stderr, "ondrel-keybench: %s\n", qPrintable(error));
        return 1;
    }
    Display display(session.display());
    if (!display.isOk()) {
        std::fprintf(stderr, "ondrel-keybench: the display lacks XDamage or XTest\n");
        return 1;
    }

    std::vector<std::unique_ptr<TestProcess>> busy;
    for (int i = 0; i < parser.value(QStringLiteral("load")).toInt(); ++i) {
        busy.push_back(std::make_unique<TestProcess>());
        busy.back()->start(QStringLiteral("sh"),
                           {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }

    const int idleSeconds = parser.value(QStringLiteral("idle")).toInt();
    QTextStream out(stdout);
    QStringList columns;
    if (idleSeconds > 0) {
        out << "Idle with the caret blinking, " << idleSeconds << " s per window, ";
        columns = {QStringLiteral("ondrel CPU/s"), QStringLiteral("paints/s"),
                   QStringLiteral("bare CPU/s"), QStringLiteral("paints/s")};
    } else {
        out << "Keystroke to paint, ms (XTest press to XDamage), " << keys << " keys per note, ";
        columns = {QStringLiteral("ondrel median"), QStringLiteral("p95"),
                   QStringLiteral("bare median"), QStringLiteral("p95")};
    }
    out << parser.value(QStringLiteral("load")) << " busy processes\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6\n")
               .arg(QStringLiteral("note"), -14)
               .arg(columns[0], 13)
               .arg(columns[1], 10)
               .arg(columns[2], 13)
               .arg(columns[3], 10)
               .arg(QStringLiteral("ratio"), 9);
    out.flush();

    const QStringList cases = parser.value(QStringLiteral("cases")).split(u',');
    for (const QString &size : cases) {
        const int lines = size.toInt();
        const QString text = noteOf(lines);
        const QString notes = session.home() + QStringLiteral("/notes-%1.json").arg(lines);
        NoteRepository(notes).save(
            NoteStack({Note(QUuid::createUuid(), text, QDateTime::currentDateTimeUtc())}));
        const QString plain = session.home() + QStringLiteral("/note-%1.txt").arg(lines);
        QFile file(plain);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return 1;
        file.close();

        TestProcess program;
        QProcessEnvironment env = session.environment();
        env.insert(QStringLiteral("ONDREL_NOTES_FILE"), notes);
        program.setProcessEnvironment(env);
        const QString name =
            lines ? QStringLiteral("%L1 lines").arg(lines) : QStringLiteral("empty");
        if (idleSeconds > 0) {
            const std::optional<Idle> ours = measureIdle(display, program, ondrel, {}, idleSeconds);
            TestProcess bare;
            bare.setProcessEnvironment(session.environment());
            const std::optional<Idle> theirs = measureIdle(
                display, bare, self, {QStringLiteral("--bare-window"), plain}, idleSeconds);
            if (!ours || !theirs) {
                std::fprintf(stderr, "ondrel-keybench: no window for the %d-line note\n", lines);
                return 1;
            }
            out << idleRow(name, *ours, *theirs) << '\n';
            out.flush();
            continue;
        }
        const std::optional<Figures> ours = measure(display, program, ondrel, {}, keys);
        TestProcess bare;
        bare.setProcessEnvironment(session.environment());
        const std::optional<Figures> theirs =
            measure(display, bare, self, {QStringLiteral("--bare-window"), plain}, keys);
        if (!ours || !theirs) {
            std::fprintf(stderr, "ondrel-keybench: no window for the %d-line note\n", lines);
            return 1;
        }
        out << row(name, *ours, *theirs) << '\n';
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--bare-window") == 0)
            return runBareWindow(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    }
    QCoreApplication app(argc, argv);
    return runBenchmark(app.arguments());
}
