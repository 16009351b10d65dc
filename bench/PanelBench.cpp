// The note panel at a heavy user's size: the search overlay over 10,000 notes
// (20 MB), the clipboard picker over 50 copies, a keystroke in sum notes of
// 1,000 to 50,000 lines with the footer, and the same notes left idle with
// the caret blinking.
#include "BenchNotes.h"
#include "BenchStubs.h"

#include "app/editor/NoteEditor.h"
#include "app/panel/NoteView.h"
#include "app/panel/SearchModel.h"
#include "app/panel/SearchView.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

const QDateTime benchNow(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);

// About 2,000 bytes of text per note, with accents and varied words; one
// note in 180 ends with "mandarine", so that a query can have 50 hits spread
// over the whole stack.
QString noteText(int seed)
{
    QString text = QStringLiteral("# Note %1\n\n").arg(seed);
    int line = 0;
    while (text.size() < 1540) {
        text += QString::fromUtf16(u"- [ ] ligne %1 : café à 3,50 € pour l’équipe %2\n")
                    .arg(line++)
                    .arg(seed % 977);
        text += QStringLiteral("Total = %1 * 12 / 7 + 0.5\n").arg(seed + line);
    }
    if (seed % 180 == 0) text += QStringLiteral("et une mandarine");
    return text;
}

Services &heavy()
{
    static Services *services = [] {
        QList<Note> notes;
        for (int i = 0; i < 10000; ++i)
            notes.append(Note(QUuid::createUuid(), noteText(i), benchNow.addSecs(i)));
        return new Services(notes);
    }();
    return *services;
}

struct Overlay {
    explicit Overlay(Services &s) : view(model, *s.controller, *s.clipboard, *s.settings)
    {
        view.resize(420, 460);
    }
    // Folds every note, as the view does by itself a second after start-up;
    // otherwise its passes would run inside the timed event loop turns.
    void foldAhead()
    {
        while (!view.warmFolds(1000)) {
        }
    }
    SearchModel model;
    SearchView view;
};

// What the event loop does before the next keystroke: the delayed layout of
// the list, then the paint of what changed, and the deletion of what was
// let go (processEvents() alone leaves that to an event loop).
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Types the last character of `query` when `erase` is false, else erases it,
// as key events to the field.
void typeKey(SearchView &view, const QString &query, bool erase)
{
    QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_unknown, Qt::NoModifier,
                    erase ? QString() : query.right(1));
    QApplication::sendEvent(view.field(), &press);
}

// Opens the overlay in `mode` and times keystrokes in its field, each up to
// the paint: the query and the same without its last character, in turn.
void keystrokes(benchmark::State &state, Overlay &o, SearchModel::Mode mode, const QString &query)
{
    o.model.open(mode);
    o.view.show();
    o.model.setQuery(query.chopped(1));
    settle();
    int i = 0;
    for (auto _ : state) {
        typeKey(o.view, query, i++ % 2);
        settle();
    }
    benchmark::DoNotOptimize(o.view.count());
}

// Keystrokes in the notes search once the folds are cached. "equipe 12" and
// "equipe 123" find 50 notes within the newest 50 and 2,900; "mandarin" and
// "mandarine" find 50 notes after a scan of 9,000.
void BM_SearchKeystroke(benchmark::State &state, const char *shorter)
{
    Overlay o(heavy());
    o.foldAhead();
    keystrokes(state, o, SearchModel::Mode::notes, QString::fromUtf8(shorter));
}
BENCHMARK_CAPTURE(BM_SearchKeystroke, shallow, "equipe 123")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystroke, deep, "mandarine")->Unit(benchmark::kMillisecond);

// The same searches without showing rows (the overlay hidden): the search's
// share of a keystroke.
void BM_SearchKeystrokeRowsOnly(benchmark::State &state, const char *longer)
{
    Overlay o(heavy());
    o.foldAhead();
    o.model.open(SearchModel::Mode::notes);
    const QString texts[] = {QString::fromUtf8(longer).chopped(1), QString::fromUtf8(longer)};
    o.model.setQuery(texts[0]);
    o.view.count();
    int i = 0;
    for (auto _ : state) {
        o.model.setQuery(texts[++i % 2]);
        benchmark::DoNotOptimize(o.view.count());
    }
}
BENCHMARK_CAPTURE(BM_SearchKeystrokeRowsOnly, shallow, "equipe 123")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokeRowsOnly, deep, "mandarine")->Unit(benchmark::kMillisecond);

// 50 copies in the clipboard history, of the kinds a user keeps: links,
// two-line notes and paragraphs that wrap; copy N starts with "copie N".
void copyFifty(Services &s)
{
    s.settings->setClipboardHistory(true);
    s.clipboard->setLimit(50);
    s.clipboard->setEnabled(true);
    for (int i = 0; i < 50; ++i) {
        QString text = QStringLiteral("copie %1 ").arg(i);
        if (i % 3 == 0)
            text += QStringLiteral("https://example.org/ondrel/page/%1?ref=panneau").arg(i);
        else if (i % 3 == 1)
            text += QString::fromUtf16(u"R\u00e9union jeudi 14 h\nsalle B, apporter le rapport "
                                       u"trimestriel et les chiffres de mars");
        else
            text += QString::fromUtf16(u"une phrase assez longue pour passer \u00e0 la ligne ")
                        .repeated(4);
        s.source.copy(text);
        s.clipboard->poll();
    }
}

// A keystroke in the clipboard picker's field over 50 copies, up to the
// paint: the query and the same without its last character, in turn.
// "copie" and "copi" both keep every row; "copie " keeps every row and
// "copie 4" eleven.
void BM_ClipboardFilterKeystroke(benchmark::State &state, const char *query)
{
    Services s({Note(QUuid::createUuid(), QStringLiteral("note"), benchNow)});
    copyFifty(s);
    Overlay o(s);
    keystrokes(state, o, SearchModel::Mode::clipboard, QString::fromUtf8(query));
    state.counters["entries"] = double(s.clipboard->history().entries().size());
}
BENCHMARK_CAPTURE(BM_ClipboardFilterKeystroke, every_row, "copie")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ClipboardFilterKeystroke, narrowing, "copie 4")->Unit(benchmark::kMillisecond);

// The first keystroke of a new overlay, up to the paint. Cold (before the
// folding ahead ran, the user typing within a second of start-up), every
// note it scans is folded; "x" is in no note, so it folds them all. Warm, it
// is any keystroke.
void BM_SearchFirstKeystroke(benchmark::State &state, const char *query, bool warm)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto o = std::make_unique<Overlay>(heavy());
        if (warm) o->foldAhead();
        o->view.show();
        settle();
        state.ResumeTiming();
        o->model.setQuery(QString::fromUtf8(query));
        settle();
        benchmark::DoNotOptimize(o->view.count());
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] =
        double(QFileInfo(heavy().dir.filePath(QStringLiteral("notes.json"))).size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_SearchFirstKeystroke, cold_no_hit, "x", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SearchFirstKeystroke, cold_deep, "mandarine", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SearchFirstKeystroke, warm_no_hit, "x", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The folding ahead of the whole stack, in passes of the length the view
// uses; the longest pass is what the user could notice.
void BM_FoldAhead(benchmark::State &state)
{
    qint64 longest = 0;
    int passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto o = std::make_unique<Overlay>(heavy());
        state.ResumeTiming();
        QElapsedTimer pass;
        passes = 0;
        for (bool done = false; !done; ++passes) {
            pass.start();
            done = o->view.warmFolds(SearchView::warmSliceMilliseconds);
            longest = std::max(longest, pass.nsecsElapsed());
        }
        state.PauseTiming();
        o.reset();
        state.ResumeTiming();
    }
    state.counters["passes"] = passes;
    state.counters["longest_pass_ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_FoldAhead)->Unit(benchmark::kMillisecond)->Iterations(5);

// Opening the overlay (empty query: the newest 50 notes) on a warm stack.
void BM_OpenOverlay(benchmark::State &state)
{
    Overlay o(heavy());
    o.foldAhead();
    o.model.setQuery(QStringLiteral("equipe 12"));
    o.view.count();
    for (auto _ : state) {
        state.PauseTiming();
        o.model.setActive(false);
        o.view.hide();
        o.model.open(SearchModel::Mode::clipboard);
        state.ResumeTiming();
        o.model.open(SearchModel::Mode::notes);
        o.view.show();
        settle();
        benchmark::DoNotOptimize(o.view.count());
    }
}
BENCHMARK(BM_OpenOverlay)->Unit(benchmark::kMillisecond);

// A keystroke in a 1,000-line sum note: the editor, its results and the
// footer's summary.
void BM_SumNoteKeystroke(benchmark::State &state)
{
    QString text = QStringLiteral("somme\n");
    for (int i = 0; i < 1000; ++i)
        text += QStringLiteral("poste %1 : %2,50 €\n").arg(i).arg(i * 3);
    Services s({Note(QUuid::createUuid(), text, benchNow)});
    SearchModel search;
    NoteView view(*s.controller, *s.settings, search, *s.clipboard);
    view.resize(420, 700);
    view.show();
    PlainTextView *editor = view.editor()->textView();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    int i = 0;
    for (auto _ : state) {
        const bool erase = i++ % 2;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_7, Qt::NoModifier,
                        erase ? QString() : QStringLiteral("7"));
        QApplication::sendEvent(editor, &press);
        settle();
        benchmark::DoNotOptimize(
            view.findChild<QPushButton *>(QStringLiteral("summaryButton"))->text());
    }
}
BENCHMARK(BM_SumNoteKeystroke)->Unit(benchmark::kMillisecond);

// A keystroke at the end of a sum note of mixed lines in the panel's
// content, from the key event to the paint of the editor (timed), then the
// work left for after the paint (the results and the footer; not timed,
// reported as after_paint_ms).
void BM_PanelKeystrokeToPaint(benchmark::State &state)
{
    Services s(
        {Note(QUuid::createUuid(), BenchNotes::mixedSumNote(int(state.range(0))), benchNow)});
    SearchModel search;
    NoteView view(*s.controller, *s.settings, search, *s.clipboard);
    view.resize(420, 460);
    view.show();
    PlainTextView *editor = view.editor()->textView();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    settle();
    double after = 0;
    int i = 0;
    for (auto _ : state) {
        const bool erase = i++ % 2;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_E, Qt::NoModifier,
                        erase ? QString() : QStringLiteral("e"));
        QApplication::sendEvent(editor, &press);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        state.PauseTiming();
        QElapsedTimer rest;
        rest.start();
        settle();
        after += double(rest.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    state.counters["after_paint_ms"] =
        after / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_PanelKeystrokeToPaint)
    ->Arg(0)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond);

// The panel's content left alone with the caret blinking at the end of a
// sum note of mixed lines, loaded (/0) or pasted into an empty note (/1):
// the CPU time the process spends per second of idling (cpu_ms_per_s), and
// how many times the editor's viewport and its results column were painted
// per second.
void BM_PanelIdle(benchmark::State &state)
{
    const QString text = BenchNotes::mixedSumNote(int(state.range(0)));
    const bool pasted = state.range(1) != 0;
    Services s({Note(QUuid::createUuid(), pasted ? QString() : text, benchNow)});
    SearchModel search;
    NoteView view(*s.controller, *s.settings, search, *s.clipboard);
    view.resize(420, 460);
    view.show();
    QApplication::setActiveWindow(&view);
    PlainTextView *editor = view.editor()->textView();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    if (pasted) {
        auto *data = new QMimeData;
        data->setText(text);
        QApplication::clipboard()->setMimeData(data);
        editor->paste();
    }
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } viewportPaints, columnPaints;
    editor->viewport()->installEventFilter(&viewportPaints);
    if (QWidget *column = view.findChild<QWidget *>(QStringLiteral("resultsColumn")))
        column->installEventFilter(&columnPaints);
    // Start-up work is over (passes, paints, the search's folding ahead a
    // second after start-up).
    {
        QEventLoop loop;
        QTimer::singleShot(2500, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    constexpr int idleMs = 2000;
    double cpu = 0;
    viewportPaints.count = columnPaints.count = 0;
    for (auto _ : state) {
        const double before = cpuMs();
        QEventLoop loop;
        QTimer::singleShot(idleMs, &loop, &QEventLoop::quit);
        loop.exec();
        cpu += cpuMs() - before;
    }
    const double seconds =
        double(idleMs) / 1e3 * double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["cpu_ms_per_s"] = cpu / seconds;
    state.counters["viewport_paints_per_s"] = double(viewportPaints.count) / seconds;
    state.counters["column_paints_per_s"] = double(columnPaints.count) / seconds;
}
BENCHMARK(BM_PanelIdle)
    ->Args({1'000, 0})
    ->Args({50'000, 0})
    ->Args({43'000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
