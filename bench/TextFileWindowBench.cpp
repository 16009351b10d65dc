// Text-file windows with real widgets: opening a large file until its window
// has painted (and closing it), and one keystroke in it (the key event, the restyle, the
// change report to the document, and a paint of the viewport), for 10 MB of
// ordinary lines, 10 MB of .env lines (masked) and 2 MB of minified JSON on
// one line.
#include "app/editor/FileModeAids.h"
#include "app/editor/NoteEditor.h"
#include "app/files/OndrelDocumentController.h"
#include "app/files/TextFileDocument.h"
#include "app/files/TextFileView.h"
#include "app/files/TextFileWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

constexpr qsizetype megabyte = 1000 * 1000;

// Lines of prose of varied lengths, ASCII, about `bytes` bytes.
QByteArray plainLines(qsizetype bytes)
{
    static const char *const words[] = {"le",    "chat",    "dort", "sur",   "la",
                                        "table", "pendant", "que",  "nous",  "parlons",
                                        "de",    "choses",  "et",   "autres"};
    QByteArray out;
    out.reserve(bytes + 200);
    for (int line = 0; out.size() < bytes; ++line) {
        const int count = 4 + line % 13;
        for (int w = 0; w < count; ++w) {
            if (w) out += ' ';
            out += words[(line * 7 + w * 3) % 14];
        }
        out += ' ';
        out += QByteArray::number(line);
        out += '\n';
    }
    return out;
}

// Assignments with comments and quoted values, about `bytes` bytes.
QByteArray envLines(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes + 200);
    for (int i = 0; out.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        out += "# service " + n + "\nSERVICE_" + n + "_URL=\"https://exemple.fr/api/" + n +
               "\"\nSERVICE_" + n + "_TOKEN=abcdef" + n + "ghijkl # secret\n";
    }
    return out;
}

// A minified JSON array of records on one line, about `bytes` bytes.
QByteArray minifiedJson(qsizetype bytes)
{
    QByteArray out = "[";
    out.reserve(bytes + 200);
    for (int i = 0; out.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        if (i) out += ',';
        out += "{\"id\":" + n + ",\"name\":\"Elodie Dupont " + n + "\",\"email\":\"elodie" + n +
               "@example.org\",\"tags\":[\"notes\",\"cafe\"]," + "\"score\":-" + n +
               ".25e-3,\"active\":true,\"manager\":null}";
    }
    out += "]";
    return out;
}

// A controller whose prompts never block, over a file in a temporary folder.
struct Fixture {
    QTemporaryDir dir;
    OndrelDocumentController controller;
    QString path;

    Fixture(const char *name, const QByteArray &bytes)
    {
        DocumentPrompts prompts;
        prompts.alert = [](QWidget *, const QString &, const QString &) {};
        prompts.reviewChanges = [](QWidget *, const QString &) {
            return DocumentPrompts::ReviewAnswer::discard;
        };
        prompts.confirm = [](QWidget *, const QString &, const QString &, const QString &) {
            return true;
        };
        prompts.chooseFiles = [](QWidget *) { return QStringList(); };
        controller.setPrompts(prompts);
        path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) path.clear();
    }

    // Opens the file and paints its window; the window.
    TextFileWindow *open()
    {
        TextFileDocument *document = controller.openFile(path);
        if (!document) return nullptr;
        TextFileWindow *window = controller.windowFor(document);
        QCoreApplication::processEvents();
        window->repaint();
        return window;
    }
};

void sendKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

void open(benchmark::State &state, const char *name, const QByteArray &bytes)
{
    Fixture fixture(name, bytes);
    if (fixture.path.isEmpty()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    double closeMs = 0;
    for (auto _ : state) {
        TextFileWindow *window = fixture.open();
        if (!window) {
            state.SkipWithError("cannot open the file");
            return;
        }
        state.PauseTiming();
        QElapsedTimer closing;
        closing.start();
        delete window;
        QCoreApplication::processEvents();
        closeMs += double(closing.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes.size()) / double(megabyte);
    // Closing the window, not timed above.
    state.counters["closeMs"] =
        closeMs / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Types `typed` at `position` (the middle of the file by default) per
// iteration and paints, then (not timed) takes it back.
void keystroke(benchmark::State &state, const char *name, const QByteArray &bytes,
               Qt::Key key = Qt::Key_E, const QString &typed = QStringLiteral("e"),
               qsizetype position = -1)
{
    Fixture fixture(name, bytes);
    TextFileWindow *window = fixture.path.isEmpty() ? nullptr : fixture.open();
    if (!window) {
        state.SkipWithError("cannot open the file");
        return;
    }
    PlainTextView *view = window->currentView()->editor()->textView();
    QTextCursor cursor = view->textCursor();
    if (position < 0) {
        const qsizetype middle = view->text().indexOf(u'\n', view->text().size() / 2);
        position = middle < 0 ? view->text().size() / 2 : middle;
    }
    cursor.setPosition(int(position));
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    QCoreApplication::processEvents();
    view->viewport()->repaint();

    for (auto _ : state) {
        sendKey(view, key, typed);
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        state.PauseTiming();
        sendKey(view, Qt::Key_Backspace, QString());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_OpenTextFile(benchmark::State &state)
{
    open(state, "lignes.txt", plainLines(10 * megabyte));
}
BENCHMARK(BM_OpenTextFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenEnvFile(benchmark::State &state)
{
    open(state, "grand.env", envLines(10 * megabyte));
}
BENCHMARK(BM_OpenEnvFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenMinifiedJson(benchmark::State &state)
{
    open(state, "grand.json", minifiedJson(2 * megabyte));
}
BENCHMARK(BM_OpenMinifiedJson)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeystrokeTextFile(benchmark::State &state)
{
    keystroke(state, "lignes.txt", plainLines(10 * megabyte));
}
BENCHMARK(BM_KeystrokeTextFile)->Unit(benchmark::kMillisecond);

void BM_KeystrokeEnvFile10MB(benchmark::State &state)
{
    keystroke(state, "grand.env", envLines(10 * megabyte));
}
BENCHMARK(BM_KeystrokeEnvFile10MB)->Unit(benchmark::kMillisecond);

// A quote that no later line closes: every line after it becomes value.
void BM_KeystrokeEnvQuote10MB(benchmark::State &state)
{
    const QByteArray bytes = envLines(10 * megabyte);
    const qsizetype token = bytes.indexOf("_TOKEN=", bytes.size() / 2) + 7;
    keystroke(state, "grand.env", bytes, Qt::Key_Apostrophe, QStringLiteral("'"), token);
}
BENCHMARK(BM_KeystrokeEnvQuote10MB)->Unit(benchmark::kMillisecond);

// Besides the key (timed): its JSON check 300 ms later, underline included
// (check_ms), and the BackSpace that takes the key back with its repaint
// (backspace_ms).
void BM_KeystrokeMinifiedJson(benchmark::State &state)
{
    Fixture fixture("grand.json", minifiedJson(2 * megabyte));
    TextFileWindow *window = fixture.path.isEmpty() ? nullptr : fixture.open();
    if (!window) {
        state.SkipWithError("cannot open the file");
        return;
    }
    PlainTextView *view = window->currentView()->editor()->textView();
    const QTimer &check = view->fileModeAids()->jsonCheckTimer();
    auto waitForCheck = [&] {
        while (check.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    };
    auto timed = [&](auto &&step) {
        QElapsedTimer timer;
        timer.start();
        step();
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(view->text().indexOf(u'{', view->text().size() / 2)) + 1);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    waitForCheck();
    double checks = 0, backspaces = 0;
    for (auto _ : state) {
        sendKey(view, Qt::Key_E, QStringLiteral("e"));
        QCoreApplication::processEvents();
        view->viewport()->repaint();
        state.PauseTiming();
        // Once due, the check runs on its timer in the timed turn.
        if (const int due = check.remainingTime(); due >= 0) QThread::msleep(ulong(due) + 1);
        checks += timed([] {});
        backspaces += timed([&] { sendKey(view, Qt::Key_Backspace, QString()); });
        waitForCheck();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["check_ms"] = checks / runs;
    state.counters["backspace_ms"] = backspaces / runs;
}
// Each keystroke takes long enough for one run to be noise.
BENCHMARK(BM_KeystrokeMinifiedJson)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
