// Text-file engines: the JSON check (50 MB, 2 MB and 1 MB documents), syntax spans
// and .env masks over 512 KiB files, typical and adversarial.
#include "core/text/Utf8.h"
#include "core/textfile/EnvMasking.h"
#include "core/textfile/JsonValidator.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype fileBytes = 512 * 1024;

// `sample` repeated up to exactly `bytes` UTF-8 bytes (padded with spaces).
QString fill(const QString &sample, qsizetype bytes)
{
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
    text += QString(bytes - size, u' ');
    return text;
}

// A pretty-printed JSON array of records, about `bytes` UTF-8 bytes.
QString jsonDocument(qsizetype bytes)
{
    QString doc = QStringLiteral("[\n");
    qsizetype size = 2;
    for (int i = 0; size < bytes; ++i) {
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
    const double bytes = double(Utf8::byteLength(doc));
    for (auto _ : state) {
        auto issue = JsonValidator::validate(doc, false);
        benchmark::DoNotOptimize(issue);
        if (issue) state.SkipWithError("document is invalid");
    }
    state.counters["MB/s"] =
        benchmark::Counter(bytes / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = bytes;
}

void BM_JsonValidate50MB(benchmark::State &state)
{
    static const QString doc = jsonDocument(50'000'000);
    validateJson(state, doc);
}
BENCHMARK(BM_JsonValidate50MB)->Unit(benchmark::kMillisecond);

void BM_JsonValidate1MB(benchmark::State &state)
{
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

const int registered = [] {
    using L = SyntaxLanguage;
    const std::pair<const char *, L::Value> languages[] = {
        {"env", L::env},     {"json", L::json},   {"yaml", L::yaml}, {"ini", L::ini},
        {"shell", L::shell}, {"cLike", L::cLike}, {"hash", L::hash}};
    for (const auto &[name, language] : languages) {
        const QString typical = fill(typicalSamples().at(QString::fromLatin1(name)), fileBytes);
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
    return 0;
}();

} // namespace
