// Markdown spans: a megabyte of ordinary notes, ten megabytes beside md4c (a
// general-purpose Markdown parser) on the same text, and single lines built
// to make a backtracking matcher quadratic.
#include "core/markdown/MarkdownParser.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>

#if defined(ONDREL_BENCH_MD4C)
#include <md4c.h>
#endif

namespace {

// At least `bytes` (UTF-8) of notes as people write them: headings, prose
// with emphasis and links, lists and tasks, quotes, rules and fenced code.
QString realisticNotes(qsizetype bytes)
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
    const qsizetype noteBytes = note.toUtf8().size();
    QString text;
    for (qsizetype size = 0; size < bytes; size += noteBytes)
        text += note;
    return text;
}

void BM_MarkdownSpans1MB(benchmark::State &state)
{
    const QString text = realisticNotes(1'000'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownParser::spans(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_MarkdownSpans1MB)->Unit(benchmark::kMillisecond);

const QString &notes10MB()
{
    static const QString text = realisticNotes(10'000'000);
    return text;
}

void BM_MarkdownSpans10MB(benchmark::State &state)
{
    const QString &text = notes10MB();
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownParser::spans(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_MarkdownSpans10MB)->Unit(benchmark::kMillisecond);

#if defined(ONDREL_BENCH_MD4C)
// md4c over the same notes in its own form (UTF-8), with the extensions that
// the spans know (strikethrough, task boxes) and callbacks that keep nothing:
// the least work it can be asked for.
int md4cParse(const QByteArray &utf8)
{
    MD_PARSER parser{};
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_TASKLISTS;
    parser.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
    parser.enter_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.leave_span = [](MD_SPANTYPE, void *, void *) { return 0; };
    parser.text = [](MD_TEXTTYPE, const MD_CHAR *, MD_SIZE, void *) { return 0; };
    return md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, nullptr);
}

void BM_Md4c10MB(benchmark::State &state)
{
    const QByteArray utf8 = notes10MB().toUtf8();
    for (auto _ : state)
        if (md4cParse(utf8) != 0) state.SkipWithError("md4c failed");
    state.SetBytesProcessed(state.iterations() * utf8.size());
}
BENCHMARK(BM_Md4c10MB)->Unit(benchmark::kMillisecond);

// Both on the same text in turn, so that a change of the machine's load
// weighs on each alike: "vs_md4c" is md4c's time over the spans' time
// (above 1: the spans are ahead).
void BM_MarkdownSpansVsMd4c10MB(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString &text = notes10MB();
    const QByteArray utf8 = text.toUtf8();
    double spansSeconds = 0, md4cSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(MarkdownParser::spans(text));
        const auto t1 = Clock::now();
        if (md4cParse(utf8) != 0) state.SkipWithError("md4c failed");
        const auto t2 = Clock::now();
        spansSeconds += std::chrono::duration<double>(t1 - t0).count();
        md4cSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["spans_ms"] = spansSeconds / n * 1e3;
    state.counters["md4c_ms"] = md4cSeconds / n * 1e3;
    state.counters["vs_md4c"] = md4cSeconds / spansSeconds;
}
BENCHMARK(BM_MarkdownSpansVsMd4c10MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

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
