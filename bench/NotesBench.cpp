// The notes file and the notes controller at the size of a heavy user: 10,000
// notes, 20 MB on disk. Saving runs on the UI thread at every pause in typing.
#include "app/services/NoteController.h"
#include "core/notes/NoteRepository.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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
// slot following the stack as the panel does. The cost must not grow with
// the stack: no copy of the notes per keystroke.
void BM_NoteControllerUpdateText(benchmark::State &state)
{
    QTemporaryDir dir;
    const NoteRepository repo(dir.filePath(QStringLiteral("notes.json")));
    repo.save(state.range(0) == 1 ? bigStack(1) : heavyStack());
    NoteController controller(repo);
    qsizetype seen = 0;
    QObject::connect(&controller, &NoteController::stackChanged,
                     [&](const NoteStack &stack) { seen += stack.current().text.size(); });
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

} // namespace

BENCHMARK(BM_NotesEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotesLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteControllerUpdateText)->Arg(1)->Arg(10000)->Unit(benchmark::kMicrosecond);
