// Markdown spans: a megabyte of ordinary notes, and single lines built to
// make a backtracking matcher quadratic.
#include "core/markdown/MarkdownParser.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

// About 1 MB (UTF-8) of notes as people write them: headings, prose with
// emphasis and links, lists and tasks, quotes, rules and fenced code.
QString realisticNotes()
{
    const QString note = QString::fromUtf16(
        u"# Courses de la semaine\n"
        u"\n"
        u"- [ ] pain complet\n"
        u"- [x] lait **bio** et beurre\n"
        u"- [ ] fromages : comt\u00e9, ch\u00e8vre\n"
        u"* [X] caf\u00e9 en grains\n"
        u"\n"
        u"## R\u00e9union du 12 mars\n"
        u"\n"
        u"Pr\u00e9sents : Alice, Bob et _Claire_. On a parl\u00e9 du budget et de la "
        u"[feuille de route](https://exemple.fr/roadmap \"roadmap\").\n"
        u"1. valider le **devis** avant vendredi\n"
        u"2. relancer le fournisseur (voir `ticket-4312`)\n"
        u"3) pr\u00e9parer la d\u00e9mo ~~jeudi~~ lundi\n"
        u"\n"
        u"> Ce qui compte, c'est *la* r\u00e9gularit\u00e9, pas l'intensit\u00e9.\n"
        u"> \u2014 quelqu'un\n"
        u"\n"
        u"---\n"
        u"\n"
        u"```sh\n"
        u"cmake -S . -B build -G Ninja\n"
        u"cmake --build build -j4 # **pas** de gras ici\n"
        u"```\n"
        u"\n"
        u"Notes en vrac : snake_case_name, 2*3*4, un lien [nu](x) et du `code **inerte**`.\n"
        u"Une longue ligne de prose sans rien de sp\u00e9cial, qui continue encore un peu pour "
        u"ressembler \u00e0 un vrai paragraphe \u00e9crit d'une traite dans une note.\n"
        u"\n");
    QString text;
    while (text.toUtf8().size() < 1'000'000)
        text += note;
    return text;
}

void BM_MarkdownSpans1MB(benchmark::State &state)
{
    const QString text = realisticNotes();
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownParser::spans(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_MarkdownSpans1MB)->Unit(benchmark::kMillisecond);

// One 100,000-character line of a repeated piece.
void BM_MarkdownLongLine(benchmark::State &state, const char *piece)
{
    QString line;
    while (line.size() < 100'000)
        line += QLatin1StringView(piece);
    line.truncate(100'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownParser::spans(line));
}
BENCHMARK_CAPTURE(BM_MarkdownLongLine, star_a, "*a ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, backticks, "`")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, backtick_pairs, "`a``b")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, underscore_a, "_a ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, double_star, "**a ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, brackets, "[")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, links, "[a](b c")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MarkdownLongLine, rule, "- ")->Unit(benchmark::kMillisecond);

} // namespace
