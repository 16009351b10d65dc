// The editor's text view with its live styling: one keystroke (a character
// inserted, the restyle, the relayout of the changed blocks, in a note the
// evaluation and the results column, and a paint of the viewport and the
// column) in large notes, in very long lines and in a large .env file.
#include "BenchNotes.h"

#include "app/editor/PlainTextView.h"
#include "app/editor/ResultsColumn.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

// One line of `length` characters made of a repeated piece.
QString longLine(QStringView piece, int length)
{
    QString line;
    line.reserve(length + piece.size());
    while (line.size() < length)
        line += piece;
    line.truncate(length);
    return line;
}

// About 512 KiB of .env lines with comments and quoted values.
QString envFile()
{
    QString text;
    for (int i = 0; text.size() < 512 * 1024; ++i)
        text += QStringLiteral("# service %1\nSERVICE_%1_URL=\"https://exemple.fr/api/%1\"\n"
                               "SERVICE_%1_TOKEN=abcdef%1ghijkl # secret\n")
                    .arg(i);
    return text;
}

// Processes events until a note's results column has refreshed after the
// last edit (the refresh waits for the next event loop turn).
void settle(PlainTextView &view)
{
    QCoreApplication::processEvents();
    if (ResultsColumn *column = view.resultsColumn())
        while (column->refreshPending())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Types one character at `position` per iteration and paints, then (not
// timed) takes it back so that every iteration sees the same text.
void keystroke(benchmark::State &state, const QString &text, qsizetype position,
               PlainTextView::Mode mode = PlainTextView::Mode::note,
               SyntaxLanguage language = SyntaxLanguage::plain)
{
    PlainTextView view(mode);
    view.setSyntaxLanguage(language, false);
    view.resize(480, 800);
    view.show();
    view.apply(QUuid::createUuid(), text);
    QTextCursor cursor(view.document());
    cursor.setPosition(int(position));
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    settle(view);
    view.viewport()->repaint();
    ResultsColumn *column = view.resultsColumn();
    int refreshes = 0;
    if (column) QObject::connect(column, &ResultsColumn::refreshed, [&refreshes] { ++refreshes; });

    for (auto _ : state) {
        view.textCursor().insertText(QStringLiteral("e"));
        settle(view);
        view.viewport()->repaint();
        if (column) column->repaint();
        state.PauseTiming();
        view.textCursor().deletePreviousChar();
        settle(view);
        state.ResumeTiming();
    }
    if (column) {
        // One evaluation per edit: the typed character and its removal.
        state.counters["refreshes/edit"] =
            double(refreshes) /
            double(std::max<benchmark::IterationCount>(1, 2 * state.iterations()));
        state.counters["results"] = double(column->results().size());
    }
}

void BM_KeystrokeMixedNote(benchmark::State &state)
{
    const QString text = BenchNotes::mixedSumNote(int(state.range(0)));
    // At the end of a prose line in the middle of the note.
    const qsizetype middle = text.indexOf(u'\n', text.size() / 2);
    keystroke(state, text, middle);
}
BENCHMARK(BM_KeystrokeMixedNote)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_KeystrokeLongLine(benchmark::State &state, const char16_t *piece)
{
    const QString line = longLine(QStringView(piece), 100'000);
    keystroke(state, line, 50'000);
}
// Prose with a styled word every hundred characters or so.
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, prose,
                  u"Une phrase ordinaire qui parle de choses et d'autres, sans hate, puis "
                  u"un mot **gras** et la suite. ")
    ->Unit(benchmark::kMillisecond);
// The lines that would make a backtracking span parser quadratic.
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, star_a, u"*a ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, backticks, u"`")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, backtick_pairs, u"`a``b")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, underscore_a, u"_a ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, double_star, u"**a ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, brackets, u"[")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, links, u"[a](b c")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeystrokeLongLine, rule, u"- ")->Unit(benchmark::kMillisecond);

// Masked values, the caret's line revealed: each keystroke also recomputes
// the revealed lines.
void BM_KeystrokeEnvFile(benchmark::State &state)
{
    const QString text = envFile();
    keystroke(state, text, text.indexOf(u'\n', text.size() / 2), PlainTextView::Mode::file,
              SyntaxLanguage::env);
}
BENCHMARK(BM_KeystrokeEnvFile)->Unit(benchmark::kMillisecond);

} // namespace
