// Editing and search: a paste cleaned, search keystrokes over many notes, and
// task reordering in a long list note.
#include "core/PastedTextCleaner.h"

#include <benchmark/benchmark.h>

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

} // namespace
