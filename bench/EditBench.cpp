// Editing and search: a paste cleaned, search keystrokes over many notes, and
// task reordering in a long list note.
#include "core/eval/KeywordEditing.h"
#include "core/markdown/PastedTextCleaner.h"
#include "core/notes/Note.h"
#include "core/notes/NoteFoldCache.h"
#include "core/notes/NoteSearch.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QString>

namespace {

// About 10 MB of pasted text: bulleted and plain lines, CR LF breaks,
// trailing blanks, some accents.
QString largePaste()
{
    QString text;
    text.reserve(10'500'000);
    const QString lines[] = {
        QString::fromUtf16(u"\u2022 item with a few words of text \r\n"),
        QString::fromUtf16(u"  \u25E6 nested point, caf\u00E9 cr\u00E8me\t\r\n"),
        QStringLiteral("A plain line of prose that runs for a while before it ends.  \r\n"),
        QString::fromUtf16(u"\u2014 dash item\u2028"),
        QStringLiteral("\r\n"),
    };
    for (qsizetype i = 0; text.size() < 10'000'000; ++i)
        text += lines[i % 5];
    return text;
}

void BM_PastedTextCleaner10MB(benchmark::State &state)
{
    const QString paste = largePaste();
    for (auto _ : state) {
        QString cleaned = PastedTextCleaner::clean(paste);
        benchmark::DoNotOptimize(cleaned);
    }
    state.SetBytesProcessed(state.iterations() * paste.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_PastedTextCleaner10MB)->Unit(benchmark::kMillisecond);

// 10,000 notes of about 2,000 characters each (20 MB of UTF-8 in all), prose
// with accents and the odd emoji, in lines of about 60 characters.
const QList<Note> &manyNotes()
{
    static const QList<Note> notes = [] {
        const QStringList words =
            QString::fromUtf16(
                u"le la les un une des caf\u00E9 lait pain beurre r\u00E9union projet "
                u"t\u00E2che \u00E9t\u00E9 hiver courses rendez-vous m\u00E9decin budget "
                u"facture loyer voyage Gen\u00E8ve No\u00EBl \u00E9cole devoirs "
                u"r\u00E9vision id\u00E9e note liste \U0001F600 2024 42,50 total")
                .split(u' ');
        QRandomGenerator random(20240305);
        const QDateTime base(QDate(2024, 3, 5), QTime(14, 0), Qt::UTC);
        QList<Note> out;
        qsizetype bytes = 0;
        for (int i = 0; i < 10'000; ++i) {
            QString text;
            text.reserve(2100);
            qsizetype lineLength = 0;
            while (text.size() < 1950) {
                const QString &word = words[random.bounded(int(words.size()))];
                text += word;
                lineLength += word.size();
                if (lineLength > 60) {
                    text += u'\n';
                    lineLength = 0;
                } else {
                    text += u' ';
                }
            }
            bytes += text.toUtf8().size();
            out.append(Note(QUuid::createUuid(), text, base, base.addSecs(i)));
        }
        if (bytes < 19'000'000 || bytes > 21'000'000)
            qFatal("search corpus of %lld bytes", qint64(bytes));
        return out;
    }();
    return notes;
}

// A keystroke once every note's fold is cached. "introuvable" is in no note,
// so every note is scanned; "caf\u00E9 zzz" finds its first word everywhere
// and then scans for the second; "budget" fills the 50 results early.
void BM_SearchKeystrokeCached(benchmark::State &state, const char16_t *query)
{
    const QList<Note> &notes = manyNotes();
    NoteFoldCache folds;
    NoteSearch::search(query, notes, 50, folds);
    for (auto _ : state) {
        auto results = NoteSearch::search(query, notes, 50, folds);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK_CAPTURE(BM_SearchKeystrokeCached, no_hit, u"introuvable")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokeCached, second_word_missing, u"CAFE zzz")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokeCached, common_word, u"budget")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokeCached, empty_query, u"")->Unit(benchmark::kMillisecond);

// The first query of a session: every note is folded (about 40 MB of folds).
// Tuning malloc here would change the heap of every later benchmark in the
// process, so this measures the allocator as the application has it.
void BM_SearchFirstQueryUncached(benchmark::State &state)
{
    const QList<Note> &notes = manyNotes();
    for (auto _ : state) {
        NoteFoldCache folds;
        auto results = NoteSearch::search(u"introuvable", notes, 50, folds);
        benchmark::DoNotOptimize(results);
    }
}
BENCHMARK(BM_SearchFirstQueryUncached)->Unit(benchmark::kMillisecond);

// A "list" note of 5,000 lines in one block: tasks, a third of them checked,
// every fifth followed by an indented line. A click in the middle reorders
// the whole block.
void BM_KeywordTaskReorder5000Lines(benchmark::State &state)
{
    QString text = QStringLiteral("list");
    qsizetype click = -1;
    for (int i = 1; i < 5000; ++i) {
        if (i % 5 == 0) {
            text += QStringLiteral("\n  d\u00E9tail de la t\u00E2che %1").arg(i - 1);
            continue;
        }
        text += i % 3 == 0 ? QStringLiteral("\n- [x] ") : QStringLiteral("\n- [ ] ");
        if (i == 2501) click = text.size() - 3; // the box's mark
        text += QStringLiteral("t\u00E2che num\u00E9ro %1").arg(i);
    }
    if (!KeywordEditing::toggleTask(text, click)) qFatal("the click hits no task box");
    for (auto _ : state) {
        auto edit = KeywordEditing::toggleTask(text, click);
        benchmark::DoNotOptimize(edit);
    }
}
BENCHMARK(BM_KeywordTaskReorder5000Lines)->Unit(benchmark::kMillisecond);

} // namespace
