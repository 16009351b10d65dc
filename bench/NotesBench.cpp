// The notes file and the notes controller at the size of a heavy user: 10,000
// notes, 20 MB on disk. Saving runs on a thread of its own at every pause in
// typing; a keystroke in the panel while it runs.
#include "BenchStubs.h"

#include "app/editor/NoteEditor.h"
#include "app/editor/PlainTextView.h"
#include "app/panel/NoteView.h"
#include "app/panel/SearchModel.h"
#include "app/services/NoteController.h"
#include "core/io/ContentHash.h"
#include "core/io/RegularFile.h"
#include "core/notes/NoteRepository.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const QDateTime benchNow(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);

// About 2,000 bytes in the file of Markdown with the characters the writer escapes or
// encodes: quotes, slashes, tabs, line breaks, accents, an emoji.
QString noteText(int seed)
{
    QString text = QStringLiteral("# Note %1\n\n").arg(seed);
    int line = 0;
    while (text.size() < 1540) {
        text += QString::fromUtf16(u"- [ ] ligne %1 : café à 3,50 € \"à emporter\" "
                                   u"voir https://example.org/a/b?x=%2\t→ ok 😀\n")
                    .arg(line++)
                    .arg(seed);
        text += QStringLiteral("Total = %1 * 12 / 7 + 0.5\n").arg(seed + line);
    }
    return text;
}

NoteStack bigStack(int count)
{
    QList<Note> notes;
    notes.reserve(count);
    for (int i = 0; i < count; ++i)
        notes.append(
            Note(QUuid::createUuid(), noteText(i), benchNow.addSecs(i), benchNow.addSecs(i + 60)));
    return NoteStack(std::move(notes));
}

const NoteStack &heavyStack()
{
    static const NoteStack stack = bigStack(10000);
    return stack;
}

// Encoding alone, the bytes handed to a sink in pieces as a save does.
void BM_NotesEncode(benchmark::State &state)
{
    const NoteStack &stack = heavyStack();
    qsizetype bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        NoteRepository::encode(stack.notes(), stack.current().id,
                               [&](QByteArrayView piece) { bytes += piece.size(); });
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_NotesSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const NoteRepository repo(dir.filePath(QStringLiteral("notes.json")));
    const NoteStack &stack = heavyStack();
    for (auto _ : state)
        repo.save(stack);
}

// The save the program makes, on its saving thread: the same, plus the hash of
// the bytes written and the file on disk read back and compared before the
// replace.
void BM_NotesSaveChecked(benchmark::State &state)
{
    QTemporaryDir dir;
    const NoteRepository repo(dir.filePath(QStringLiteral("notes.json")));
    const NoteStack &stack = heavyStack();
    FileStamp known;
    QString kept;
    for (auto _ : state)
        repo.save(stack, benchNow, known, &kept);
    if (!kept.isEmpty()) state.SkipWithError("a version was kept");
}

// The part of that save which compares the file on disk with the bytes last
// written, before every replace: the whole file read back and hashed.
void BM_NotesCompareWithDisk(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.json"));
    NoteRepository(path).save(heavyStack());
    qsizetype bytes = 0;
    for (auto _ : state) {
        const RegularFile::Result file = RegularFile::read(path, RegularFile::noLimit);
        bytes = file.data.size();
        benchmark::DoNotOptimize(ContentHash::of(file.data));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_NotesLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const NoteRepository repo(dir.filePath(QStringLiteral("notes.json")));
    repo.save(heavyStack());
    for (auto _ : state) {
        const auto result = repo.load(benchNow);
        if (result.kind() != NoteRepository::LoadResult::Loaded)
            state.SkipWithError("the file did not load");
        benchmark::DoNotOptimize(result.stack().count());
    }
}

// One keystroke in the editor, on a stack of state.range(0) notes, with a
// slot following the edits as the panel does. The cost must not grow with
// the stack: no copy of the notes per keystroke.
void BM_NoteControllerUpdateText(benchmark::State &state)
{
    QTemporaryDir dir;
    const NoteRepository repo(dir.filePath(QStringLiteral("notes.json")));
    repo.save(state.range(0) == 1 ? bigStack(1) : heavyStack());
    NoteController controller(repo);
    qsizetype seen = 0;
    QObject::connect(&controller, &NoteController::currentTextChanged,
                     [&](const QString &text) { seen += text.size(); });
    // Two texts of the same length that differ at the end: the unchanged-text
    // check compares all of it, as when typing at the end of a note.
    const QString base = controller.stack().current().text;
    const QString texts[2] = {base + u'a', base + u'b'};
    int i = 0;
    for (auto _ : state)
        controller.updateText(texts[i++ & 1]);
    benchmark::DoNotOptimize(seen);
    state.counters["notes"] = double(controller.stack().count());
}

// One key typed in the panel's editor (real widgets, offscreen) up to the
// paint, in the newest note of the 20 MB stack, while a save of the whole
// stack is being written (1) or while none is (0). A save takes a few hundred
// milliseconds: keys come during it and must not wait for it. The editor's
// keystroke bar is a key on screen within 50 ms under load (95th
// percentile); the counters give the median, the 95th percentile and the
// slowest key in ms, and the share of keys that came during a save.
void BM_KeystrokeWhileSaving(benchmark::State &state)
{
    const bool saving = state.range(0) != 0;
    Services s(heavyStack().notes());
    NoteController &controller = *s.controller;
    SearchModel search;
    NoteView view(controller, *s.settings, search, *s.clipboard);
    view.resize(420, 700);
    view.show();
    PlainTextView *editor = view.editor()->textView();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();

    std::vector<double> keys;
    int during = 0;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (saving && !controller.isSaving())
            controller.modifyStack([](NoteStack &, const QDateTime &) {});
        // Idle: any write that typing started (after a pause, or 3 s into
        // steady typing) ends before the key.
        while (!saving && controller.isSaving())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const bool savingBefore = controller.isSaving();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const bool erase = i++ % 2;
        QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : Qt::Key_7, Qt::NoModifier,
                        erase ? QString() : QStringLiteral("7"));
        QApplication::sendEvent(editor, &press);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;

        state.PauseTiming();
        keys.push_back(took.count());
        if (savingBefore && controller.isSaving()) ++during;
        state.ResumeTiming();
    }
    controller.saveNow();
    std::sort(keys.begin(), keys.end());
    const auto at = [&](double share) {
        return keys.empty() ? 0.0 : keys[std::min(keys.size() - 1, size_t(share * keys.size()))];
    };
    state.counters["p50_ms"] = at(0.5);
    state.counters["p95_ms"] = at(0.95);
    state.counters["max_ms"] = keys.empty() ? 0.0 : keys.back();
    state.counters["during_save"] = keys.empty() ? 0.0 : double(during) / double(keys.size());
}

} // namespace

BENCHMARK(BM_NotesEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSaveChecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesCompareWithDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteControllerUpdateText)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWhileSaving)->Arg(0)->Arg(1)->Iterations(300)->Unit(benchmark::kMillisecond);
