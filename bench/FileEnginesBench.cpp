// Text-file engines: the JSON check (50 MB, 2 MB and 1 MB documents, and the
// 50 MB one beside RapidJSON, a general-purpose parser), syntax spans and
// .env masks over 512 KiB files, typical and adversarial.
#include "core/text/Utf8.h"
#include "core/textfile/EnvMasking.h"
#include "core/textfile/JsonValidator.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <chrono>
#include <map>
#include <utility>
#include <vector>

#if defined(ONDREL_BENCH_RAPIDJSON)
#if defined(__SSE2__)
#define RAPIDJSON_SSE2 // its vector skipping of white space
#endif
#include <rapidjson/reader.h>
#endif

namespace {

// Size of every syntax-span and .env-mask input in UTF-8 bytes; fill pads each sample to exactly
// this many.
constexpr qsizetype fileBytes = 512 * 1024;

// `sample` repeated up to exactly `bytes` UTF-8 bytes (padded with spaces).
QString fill(const QString &sample, qsizetype bytes)
{
    // Whole copies go in while they fit. Then a prefix of one more copy goes in, each QChar
    // counted as 1, 2 or 3 bytes, until a surrogate (so no pair is split) or a character that
    // would pass the limit; spaces fill the rest. Example: a 10-byte ASCII sample and 25 bytes
    // give two copies, five more characters and no spaces.
    const qsizetype sampleBytes = Utf8::byteLength(sample);
    QString text;
    qsizetype size = 0;
    while (size + sampleBytes <= bytes) {
        text += sample;
        size += sampleBytes;
    }
    for (QChar c : sample) {
        const qsizetype b = c.unicode() < 0x80 ? 1 : (c.unicode() < 0x800 ? 2 : 3);
        if (c.isSurrogate() || size + b > bytes) break;
        text += c;
        size += b;
    }
    // Never negative, because every addition above first checks that size stays within bytes.
    text += QString(bytes - size, u' ');
    return text;
}

// A pretty-printed JSON array of records, about `bytes` UTF-8 bytes.
QString jsonDocument(qsizetype bytes)
{
    // size starts at 2 for the opening bracket and newline. Each record adds its UTF-8 length plus
    // 2 for the separator, counted even for the first record, which has none. Records go on until
    // size reaches bytes, so the document ends slightly past it.
    QString doc = QStringLiteral("[\n");
    qsizetype size = 2;
    for (int i = 0; size < bytes; ++i) {
        // Every %1 takes the index, so records differ in id, name, email, score and street; the
        // tags carry JSON escapes and the name a non-ASCII letter.
        const QString record =
            QStringLiteral("  {\n    \"id\": %1,\n    \"name\": \"\u00c9lodie Dupont %1\",\n"
                           "    \"email\": \"elodie.dupont%1@example.org\",\n"
                           "    \"tags\": [\"notes\", \"caf\\u00e9\", \"line\\nbreak\"],\n"
                           "    \"score\": -%1.25e-3,\n    \"active\": true,\n"
                           "    \"manager\": null,\n"
                           "    \"address\": {\"street\": \"%1 rue de la Paix\", \"zip\": "
                           "\"75002\", \"geo\": [48.8698, 2.3311]}\n  }")
                .arg(i);
        if (i) doc += QStringLiteral(",\n");
        doc += record;
        size += Utf8::byteLength(record) + 2;
    }
    doc += QStringLiteral("\n]\n");
    return doc;
}

void validateJson(benchmark::State &state, const QString &doc)
{
    // The byte count is taken once, outside the timed loop. A truthy result from validate means
    // the document failed the check, and the run is skipped with an error.
    const double bytes = double(Utf8::byteLength(doc));
    for (auto _ : state) {
        auto issue = JsonValidator::validate(doc, false);
        benchmark::DoNotOptimize(issue);
        if (issue) state.SkipWithError("document is invalid");
    }
    // kIsRate makes the library divide the megabytes of all iterations by the elapsed time, giving
    // throughput.
    state.counters["MB/s"] =
        benchmark::Counter(bytes / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = bytes;
}

const QString &json50MB()
{
    // Built once on first use and shared by every 50 MB benchmark, so they all read the same text
    // and the build falls outside their timed loops.
    static const QString doc = jsonDocument(50'000'000);
    return doc;
}

void BM_JsonValidate50MB(benchmark::State &state)
{
    validateJson(state, json50MB());
}
BENCHMARK(BM_JsonValidate50MB)->Unit(benchmark::kMillisecond);

#if defined(ONDREL_BENCH_RAPIDJSON)
// RapidJSON's event reader over the same document with a handler that keeps
// nothing (no tree is built), in UTF-8, its own form, or in UTF-16 as the
// editor holds the text. Whether the text is valid.
// Both read up to the terminating null (a QByteArray and a QString have one):
// RapidJSON's fastest streams, with vector skipping of white space in UTF-8.
bool rapidJsonUtf8(const QByteArray &utf8)
{
    rapidjson::Reader reader;
    rapidjson::StringStream stream(utf8.constData());
    rapidjson::BaseReaderHandler<> handler;
    // BaseReaderHandler accepts every event by default, so only the text's syntax decides whether
    // Parse reports an error.
    return !reader.Parse(stream, handler).IsError();
}

bool rapidJsonUtf16(const QString &text)
{
    using Utf16 = rapidjson::UTF16<char16_t>;
    rapidjson::GenericReader<Utf16, Utf16> reader;
    // The cast lets RapidJSON's char16_t stream walk the QString's own buffer, with no copy.
    rapidjson::GenericStringStream<Utf16> stream(reinterpret_cast<const char16_t *>(text.utf16()));
    rapidjson::BaseReaderHandler<Utf16> handler;
    return !reader.Parse(stream, handler).IsError();
}

void BM_RapidJson50MB_utf8(benchmark::State &state)
{
    // Converted once before the loop, so the UTF-8 conversion is not timed.
    const QByteArray utf8 = json50MB().toUtf8();
    for (auto _ : state)
        if (!rapidJsonUtf8(utf8)) state.SkipWithError("document is invalid");
    state.counters["MB/s"] = benchmark::Counter(
        double(utf8.size()) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RapidJson50MB_utf8)->Unit(benchmark::kMillisecond);

void BM_RapidJson50MB_utf16(benchmark::State &state)
{
    const QString &doc = json50MB();
    for (auto _ : state)
        if (!rapidJsonUtf16(doc)) state.SkipWithError("document is invalid");
    // The rate counts the document's UTF-8 bytes, not UTF-16 units, so it lines up with the other
    // 50 MB rates.
    state.counters["MB/s"] =
        benchmark::Counter(double(Utf8::byteLength(doc)) / 1e6 * double(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RapidJson50MB_utf16)->Unit(benchmark::kMillisecond);

// The check and RapidJSON (both forms) on the same document in turn, so that
// a change of the machine's load weighs on each alike: "vs_rapidjson_utf8"
// and "vs_rapidjson_utf16" are RapidJSON's times over the check's (above 1:
// the check is ahead).
void BM_JsonValidateVsRapidJson50MB(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const QString &doc = json50MB();
    const QByteArray utf8 = doc.toUtf8();
    double check = 0, rapid8 = 0, rapid16 = 0;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    // The library's own time per iteration covers all three passes; only these counters split
    // them. Each pass's seconds are summed and then divided by the iteration count. Example: 4
    // iterations with 2.0 s of checks and 3.0 s of UTF-8 parsing give check_ms 500 and
    // vs_rapidjson_utf8 1.5.
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (JsonValidator::validate(doc, false)) state.SkipWithError("document is invalid");
        const auto t1 = Clock::now();
        if (!rapidJsonUtf8(utf8)) state.SkipWithError("document is invalid");
        const auto t2 = Clock::now();
        if (!rapidJsonUtf16(doc)) state.SkipWithError("document is invalid");
        const auto t3 = Clock::now();
        check += seconds(t0, t1);
        rapid8 += seconds(t1, t2);
        rapid16 += seconds(t2, t3);
    }
    const double n = double(state.iterations());
    state.counters["check_ms"] = check / n * 1e3;
    state.counters["rapidjson_utf8_ms"] = rapid8 / n * 1e3;
    state.counters["rapidjson_utf16_ms"] = rapid16 / n * 1e3;
    state.counters["vs_rapidjson_utf8"] = rapid8 / check;
    state.counters["vs_rapidjson_utf16"] = rapid16 / check;
}
// MinTime asks the library to keep iterating for at least two seconds, so the ratios average over
// more rounds when each round is short.
BENCHMARK(BM_JsonValidateVsRapidJson50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

void BM_JsonValidate1MB(benchmark::State &state)
{
    // Built on this benchmark's first run and kept for the rest of the process; the same holds for
    // the 2 MB document.
    static const QString doc = jsonDocument(1'000'000);
    validateJson(state, doc);
}
BENCHMARK(BM_JsonValidate1MB)->Unit(benchmark::kMillisecond);

// A file window's check after each burst of typing.
void BM_JsonValidate2MB(benchmark::State &state)
{
    static const QString doc = jsonDocument(2'000'000);
    validateJson(state, doc);
}
BENCHMARK(BM_JsonValidate2MB)->Unit(benchmark::kMillisecond);

// Typical files of each language.
const std::map<QString, QString> &typicalSamples()
{
    // Keys must match the names in the registration table, since at() throws std::out_of_range for
    // a missing one. The json entry is a generated document of about 4,000 bytes that fill
    // repeats.
    static const std::map<QString, QString> samples{
        {"env", QStringLiteral("# Database\nexport DB_URL=\"postgres://u:p#w@h:5432/db\" # main\n"
                               "API_KEY=sk_live_1234567890abcdef\nEMPTY=\nQUOTED='single # q'\n"
                               "PEM=\"-----BEGIN KEY-----\nMIIBOgIBAAJBAKj34GkxFhD90vcNLYLInFEX\n"
                               "-----END KEY-----\"\n  SPACED = value with spaces  # c\n")},
        {"json", jsonDocument(4000)},
        {"yaml", QStringLiteral("version: 2\nservices:\n  web:\n    image: \"nginx:1.25\"\n"
                                "    ports:\n      - \"80:80\"\n    enabled: yes # on\n"
                                "    url: http://example.org:8080/path\n    ratio: 1.5e3\n"
                                "---\n- item\n- key: value\n...\n")},
        {"ini", QStringLiteral("[core]\n\teditor = vim\n\tautocrlf = false ; no\n[remote "
                               "\"origin\"]\nurl: https://example.org/r.git\n[[bin]]\nname = "
                               "\"x\"\npath=1.2.3 # version\n")},
        {"shell", QStringLiteral("#!/bin/sh\nset -eu\nfor f in \"$@\"; do\n  if [ -f \"$f\" ]; "
                                 "then\n    echo \"file: $f\" # note\n    cat $f | wc -l > "
                                 "/tmp/out.$$\n  fi\ndone\nexport PATH=$HOME/bin:$PATH\n")},
        {"cLike", QStringLiteral("/* Header\n * comment */\n#include <stdio.h>\nstatic int "
                                 "count = 0x1F; // hex\nint main(int argc, char **argv) {\n"
                                 "    const char *s = \"a // b \\\" c\";\n    for (int i = 0; i < "
                                 "argc; ++i) { count += 2.5e-3 * i; }\n    return `tpl\n"
                                 "line` ? 1 : 0;\n}\n")},
        {"hash", QStringLiteral("import os\n\nclass Note(object):\n    def __init__(self, "
                                "text='', n=3.14):\n        self.text = text  # keep\n"
                                "        return None if not text else {'a': [1, 2]}\n")},
    };
    return samples;
}

// Inputs built to stress the scanners: long lines, unterminated constructs,
// runs of quotes, escapes, brackets and comment markers.
const std::vector<std::pair<QString, QString>> &adversarialSamples()
{
    // fill repeats each short piece to 512 KiB, so its construct recurs thousands of times in one
    // file; the first string names the benchmark.
    static const std::vector<std::pair<QString, QString>> samples{
        {"quotes", QStringLiteral("\"'\\\"`'\\\\\"#'")},
        {"oneLine", QStringLiteral("a: b # c: d = [x] ; \"e\" 'f' /* g */ // h ")},
        {"openComment", QStringLiteral("/*") + QString(64, u'*')},
        {"brackets", QStringLiteral("[[[{{{(((")},
        {"numbers", QStringLiteral("1.1e1.1e-9-0.")},
        {"keywords", QStringLiteral("if for true null None export ")},
        {"blanks", QStringLiteral(" \t \t:\t#= ")},
        {"unicode", QString::fromUtf16(u"\u00e9\u0663\U0001F600 = \u00bd: \u3000#")},
        {"shortLines", QStringLiteral("a=\"x\\\n# [k]: v\n\n- 'y\n[a]]\n")},
    };
    return samples;
}

void spansBenchmark(benchmark::State &state, SyntaxLanguage language, const QString &text)
{
    // Keeps the span count of the last pass, reported as the spans counter.
    qsizetype count = 0;
    for (auto _ : state) {
        auto spans = SyntaxHighlighter::spans(text, language);
        count = spans.size();
        benchmark::DoNotOptimize(spans);
    }
    state.counters["spans"] = double(count);
}

void envBenchmark(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        auto masks = EnvMasking::masks(text);
        benchmark::DoNotOptimize(masks);
    }
}

// Registers the benchmarks from a namespace-scope initializer, as the BENCHMARK macros do. Seven
// languages each get the typical sample and the nine adversarial pieces, 70 span benchmarks in
// all, and .env masking gets 12 inputs.
const int registered = [] {
    using L = SyntaxLanguage;
    const std::pair<const char *, L::Value> languages[] = {
        {"env", L::env},     {"json", L::json},   {"yaml", L::yaml}, {"ini", L::ini},
        {"shell", L::shell}, {"cLike", L::cLike}, {"hash", L::hash}};
    for (const auto &[name, language] : languages) {
        // Each text is filled before registration, so the padding work never falls inside a timed
        // loop.
        const QString typical = fill(typicalSamples().at(QString::fromLatin1(name)), fileBytes);
        // The lambda holds its own copy of the filled text, so the text outlives this loop.
        // language is bound again because a structured binding cannot be captured before C++20.
        benchmark::RegisterBenchmark(
            (std::string("BM_SyntaxSpans512K/") + name + "/typical").c_str(),
            [typical, language = language](benchmark::State &s) {
                spansBenchmark(s, language, typical);
            })
            ->Unit(benchmark::kMillisecond);
        for (const auto &[kind, sample] : adversarialSamples()) {
            const QString text = fill(sample, fileBytes);
            benchmark::RegisterBenchmark(
                (std::string("BM_SyntaxSpans512K/") + name + "/" + kind.toStdString()).c_str(),
                [text, language = language](benchmark::State &s) {
                    spansBenchmark(s, language, text);
                })
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Masking gets the typical .env sample, every adversarial piece and two more: many tiny
    // assignments, and a value whose opening quote is never closed before the newline.
    std::vector<std::pair<QString, QString>> envInputs{{"typical", typicalSamples().at("env")}};
    for (const auto &entry : adversarialSamples())
        envInputs.push_back(entry);
    envInputs.push_back({"tinyLines", QStringLiteral("a=b\n")});
    envInputs.push_back({"openQuote", QStringLiteral("K=\"") + QString(200, u'x') + u'\n'});
    for (const auto &[kind, sample] : envInputs) {
        const QString text = fill(sample, fileBytes);
        benchmark::RegisterBenchmark(("BM_EnvMasks512K/" + kind.toStdString()).c_str(),
                                     [text](benchmark::State &s) { envBenchmark(s, text); })
            ->Unit(benchmark::kMillisecond);
    }
    // The value only gives the initializer something to hold.
    return 0;
}();

} // namespace
