// Adversarial inputs for every engine that runs on a keystroke or a file
// open, at sizes where a linear engine takes under 0.2 s and a quadratic one
// minutes: a regression to quadratic time fails here, not only in a
// benchmark.
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordEditing.h"
#include "core/markdown/MarkdownEditing.h"
#include "core/markdown/MarkdownParser.h"
#include "core/markdown/PastedTextCleaner.h"
#include "core/notes/Note.h"
#include "core/notes/NoteRepository.h"
#include "core/notes/NoteSearch.h"
#include "core/text/Utf8.h"
#include "core/textfile/EnvMasking.h"
#include "core/textfile/JsonValidator.h"
#include "core/textfile/SyntaxHighlighter.h"
#include "core/textfile/TextFileCodec.h"

#include "support/CalcTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <functional>

#include <unistd.h>

namespace {

// One run of an engine over an input built beforehand. True when the
// engine's answer has the expected shape, so that an input the engine
// stopped looking at cannot pass unnoticed.
using Run = std::function<bool()>;
// Builds the input (not timed) and returns the run (timed).
using Build = Run (*)();

// Each row's budget, for a run that takes well under 0.2 s in a
// RelWithDebInfo build.
constexpr qint64 budgetMs = 5000;

// `piece` repeated up to exactly `size` UTF-16 units.
QString repeated(QStringView piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

// `piece` repeated `count` times.
QString times(QStringView piece, qsizetype count)
{
    return repeated(piece, count * piece.size());
}

// `line` repeated `count` times, each ended by a line feed.
QString lines(QStringView line, qsizetype count)
{
    return times(line.toString() + u'\n', count);
}

const CalcContext &context()
{
    static const CalcContext c = [] {
        CalcContext c = CalcTestSupport::context(QDate(2025, 3, 12), QTime(10, 0));
        c.rates = CurrencyRates(QStringLiteral("2025-03-11"),
                                QDateTime(QDate(2025, 3, 11), QTime(16, 0), Qt::UTC),
                                {{QStringLiteral("USD"), 1.09}});
        return c;
    }();
    return c;
}

// --- Markdown spans: one line of a million units, every span kind opened
// and never closed, or closed far away.

// The adversarial line, then a bold word on the next line: its span shows
// that the parser went through to the end.
Run markdownSpans(const QString &line)
{
    return [text = line + QStringLiteral("\n**fin**")] {
        const QList<MarkdownSpan> spans = MarkdownParser::spans(text);
        return std::any_of(spans.begin(), spans.end(), [&](const MarkdownSpan &span) {
            return span.style.kind() == MarkdownStyle::Kind::bold &&
                   span.range.location >= text.size() - 7;
        });
    };
}

Run markdownBrackets()
{
    return markdownSpans(QString(1'000'000, u'['));
}
// Not at the start of the line, where it would open a fenced block.
Run markdownBacktickRun()
{
    return markdownSpans(u'a' + QString(1'000'000, u'`'));
}
// Runs of 1, 2, 3... backticks: none closes another.
Run markdownBacktickRuns()
{
    QString text;
    for (qsizetype n = 1; text.size() < 1'000'000; ++n)
        text += QString(n, u'`') + u'a';
    return markdownSpans(text);
}
Run markdownBacktickPairs()
{
    return markdownSpans(repeated(u"`a``b", 300'000));
}
Run markdownNestedEmphasis()
{
    return markdownSpans(repeated(u"**_*~~a ", 300'000));
}
Run markdownStars()
{
    return markdownSpans(repeated(u"*a ", 1'000'000));
}
Run markdownUnclosedLinks()
{
    return markdownSpans(repeated(u"[a](b c", 1'000'000));
}
// One line of 100,000 units per piece of the benchmarks.
Run markdownLongLines()
{
    QString text;
    for (const char16_t *piece : {u"*a ", u"_a ", u"**a ", u"`", u"[", u"[a](b c", u"- ", u"~~a "})
        text += u'x' + repeated(piece, 100'000) + u'\n';
    return markdownSpans(text);
}
Run markdownManyLines()
{
    return [text = lines(u"- [x] **gras** _et_ `code` [lien](u) ~~barre~~", 10'000)] {
        return MarkdownParser::spans(text).size() >= 10'000 * 5;
    };
}

// --- Editing: one keystroke or click over a huge note.

// Tab on the last item of a list of 200,000 lines.
Run markdownTabLastItem()
{
    return [text = lines(u"- [ ] item", 200'000) + QStringLiteral("- [ ] last")] {
        return MarkdownEditing::indent(text, TextRange{text.size(), 0}, false).has_value();
    };
}
// Return at the end of a list item of a million units.
Run markdownNewlineLongItem()
{
    return [text = QStringLiteral("- ") + QString(1'000'000, u'a')] {
        return MarkdownEditing::newline(text, TextRange{text.size(), 0}).has_value();
    };
}
// A click in the middle of a "list" note of 200,000 tasks reorders them all.
Run keywordToggleTask()
{
    const QString text = QStringLiteral("list\n") + lines(u"- [ ] tâche", 200'000);
    constexpr qsizetype click = 5 + 100'000 * 12 + 3;
    return [text] { return KeywordEditing::toggleTask(text, click).has_value(); };
}
Run pasteCleaning()
{
    return [text = repeated(u"\u2022 item\u00A0text \r\n  \u25E6 caf\u00E9\t\r\n\u2028 plain  \r\n",
                            2'000'000)] { return !PastedTextCleaner::clean(text).isEmpty(); };
}

// --- Evaluation of a whole note.

Run evaluate(const QString &text, qsizetype results)
{
    return [text, results] { return CalcEngine::evaluate(text, {}, context()).size() == results; };
}
// Deeper than the parser accepts: no result.
Run evalDeepParentheses()
{
    return evaluate(QString(25'000, u'(') + u'1' + QString(25'000, u')'), 0);
}
Run evalLongSum()
{
    QString sum = repeated(u"1 km + 2 m + ", 100'000);
    sum.truncate(sum.lastIndexOf(u'+'));
    return evaluate(sum, 1);
}
// Date words that never make a range: no result.
Run evalLongWords()
{
    return evaluate(repeated(u"du 1/2 au ", 100'000), 0);
}
Run evalSpacedAssignment()
{
    const QString spaces(250'000, u' ');
    return evaluate(u'x' + spaces + u'=' + spaces + QStringLiteral("1 +") + spaces + u'2' + spaces,
                    1);
}
// 20,000 lines of assignments, references to earlier lines and blocks.
Run evalManyLines()
{
    const QString block = QStringLiteral("a = 2\nb = a * 3 + 1\nligne 2 + b\n5 km en m\n"
                                         "14h30 + 2h15\ntexte sans calcul\ntotal\n\n");
    QString text = times(block, 20'000 / 8);
    return [text] { return CalcEngine::evaluate(text, {}, context()).size() >= 10'000; };
}
// The summary of a "sum" note of 50,000 priced tasks.
Run keywordSummary()
{
    const QString text = QStringLiteral("somme\n") + lines(u"- [x] pain 12,50 \u20AC", 50'000);
    return [text] {
        const auto summary = KeywordCalculator::summarize(text, true, context());
        return summary && summary->values.size() == 50'000;
    };
}

// --- Search over the notes.

QList<Note> notesOf(const QStringList &texts)
{
    const QDateTime at(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC);
    QList<Note> notes;
    for (qsizetype i = 0; i < texts.size(); ++i)
        notes.append(Note(QUuid(uint(i + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), texts[i], at));
    return notes;
}
// The first word everywhere in a note of a million units, the second nowhere.
Run searchSecondWordMissing()
{
    return [notes = notesOf({repeated(u"caf\u00E9 ", 1'000'000)})] {
        return NoteSearch::search(u"CAFE zzz", notes, 50).isEmpty();
    };
}
// A query that almost matches at every offset.
Run searchNearMatches()
{
    return [notes = notesOf({QString(1'000'000, u'a')})] {
        return NoteSearch::search(QString(200, u'a') + u'b', notes, 50).isEmpty();
    };
}
// A million combining marks on one letter fold into one cluster.
Run searchCombiningMarks()
{
    return [notes = notesOf({u'e' + QString(1'000'000, QChar(0x0301)) + QStringLiteral(" fin")})] {
        return NoteSearch::search(u"FIN", notes, 50).size() == 1;
    };
}
// 100,000 notes that all hold the first word, none the second.
Run searchManyNotes()
{
    QStringList texts;
    for (int i = 0; i < 100'000; ++i)
        texts << QStringLiteral("Budget %1\nloyer et courses").arg(i);
    return
        [notes = notesOf(texts)] { return NoteSearch::search(u"budget zzz", notes, 50).isEmpty(); };
}

// --- Text files: the JSON check, syntax colours, .env masks, decoding.

Run jsonDocument()
{
    QString doc = QStringLiteral("[");
    for (int i = 0; doc.size() < 5'000'000; ++i)
        doc += QStringLiteral("{\"id\": %1, \"name\": \"caf\\u00e9 %1\", \"tags\": [\"a\\nb\", "
                              "null, true], \"score\": -%1.25e-3},\n")
                   .arg(i);
    doc += QStringLiteral("{}]");
    return [doc] { return !JsonValidator::validate(doc).has_value(); };
}
Run jsonDeepBrackets()
{
    return [doc = QString(1'000'000, u'[')] { return JsonValidator::validate(doc).has_value(); };
}
Run jsonLongString()
{
    return [doc = u'"' + times(u"\\\\\\\"\\u00e9x", 100'000) + u'"'] {
        return !JsonValidator::validate(doc).has_value();
    };
}

// `sample` repeated to the largest text that still gets colours.
QString syntaxFile(QStringView sample)
{
    QString text = repeated(sample, SyntaxHighlighter::maxBytes);
    while (Utf8::byteLength(text) > SyntaxHighlighter::maxBytes)
        text.chop(Utf8::byteLength(text) - SyntaxHighlighter::maxBytes);
    if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
    return text;
}
// Every adversarial sample of the benchmarks, one file each.
Run syntaxSpans(SyntaxLanguage language)
{
    static const char16_t *const samples[] = {
        u"\"'\\\"`'\\\\\"#'",
        u"a: b # c: d = [x] ; \"e\" 'f' /* g */ // h ",
        u"/*****************************************************************",
        u"[[[{{{(((",
        u"1.1e1.1e-9-0.",
        u"if for true null None export ",
        u" \t \t:\t#= ",
        u"\u00e9\u0663\U0001F600 = \u00bd: \u3000#",
        u"a=\"x\\\n# [k]: v\n\n- 'y\n[a]]\n",
    };
    QStringList files;
    for (const char16_t *sample : samples)
        files << syntaxFile(sample);
    return [files, language] {
        qsizetype spans = 0;
        for (const QString &file : files)
            spans += SyntaxHighlighter::spans(file, language).size();
        return spans > 0;
    };
}
Run syntaxEnv()
{
    return syntaxSpans(SyntaxLanguage::env);
}
Run syntaxJson()
{
    return syntaxSpans(SyntaxLanguage::json);
}
Run syntaxYaml()
{
    return syntaxSpans(SyntaxLanguage::yaml);
}
Run syntaxIni()
{
    return syntaxSpans(SyntaxLanguage::ini);
}
Run syntaxShell()
{
    return syntaxSpans(SyntaxLanguage::shell);
}
Run syntaxCLike()
{
    return syntaxSpans(SyntaxLanguage::cLike);
}
Run syntaxHash()
{
    return syntaxSpans(SyntaxLanguage::hash);
}

// Masks are computed at any size.
Run envHugeFile()
{
    return [text = lines(u"export API_KEY=\"sk_live_1234567890abcdef\" # main", 200'000)] {
        return EnvMasking::masks(text).size() == 200'000;
    };
}
Run envOpenQuotes()
{
    return [text = lines(QStringLiteral("K=\"") + QString(200, u'x'), 50'000)] {
        return !EnvMasking::masks(text).isEmpty();
    };
}
Run envLongLine()
{
    return [text = QStringLiteral("KEY=") + repeated(u"a\\\"'# ", 10'000'000)] {
        return EnvMasking::masks(text).size() == 1;
    };
}

Run codecDecode()
{
    const QByteArray bytes = times(u"caf\u00E9 cr\u00E8me \U0001F600 ligne\r\n", 200'000).toUtf8();
    return [bytes] { return TextFileCodec::decode(bytes).ok(); };
}

// The notes file: one note of a million units that all need escaping.
Run notesFile()
{
    const QDateTime at(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC);
    const NoteStack stack({Note(QUuid(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                                times(u"\"\\/\n\t\u0001\U0001F600", 150'000), at)});
    return [stack] {
        const auto back = NoteRepository::decode(NoteRepository::encode(stack));
        return back && back->count() == 1;
    };
}

} // namespace

Q_DECLARE_METATYPE(Build)

class TestPathological : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Warm-up: ICU data, the calculator's tables and the time zone load
        // once, outside any row's time.
        CalcEngine::evaluate(u"1 + 1\n5 km en m\n14h30 + 2h15", {}, context());
        KeywordCalculator::summarize(u"somme\n1", true, context());
    }

    void linearTime_data()
    {
        QTest::addColumn<Build>("build");
        // clang-format off
        QTest::newRow("markdown: a million [")               << &markdownBrackets;
        QTest::newRow("markdown: a backtick run")            << &markdownBacktickRun;
        QTest::newRow("markdown: growing backtick runs")     << &markdownBacktickRuns;
        QTest::newRow("markdown: backtick pairs")            << &markdownBacktickPairs;
        QTest::newRow("markdown: nested emphasis")           << &markdownNestedEmphasis;
        QTest::newRow("markdown: stars")                     << &markdownStars;
        QTest::newRow("markdown: unclosed links")            << &markdownUnclosedLinks;
        QTest::newRow("markdown: 100,000-unit lines")        << &markdownLongLines;
        QTest::newRow("markdown: 10,000 lines")              << &markdownManyLines;
        QTest::newRow("markdown editing: Tab")               << &markdownTabLastItem;
        QTest::newRow("markdown editing: return")            << &markdownNewlineLongItem;
        QTest::newRow("keyword editing: task reorder")       << &keywordToggleTask;
        QTest::newRow("paste cleaning")                      << &pasteCleaning;
        QTest::newRow("evaluation: deep parentheses")        << &evalDeepParentheses;
        QTest::newRow("evaluation: long sum")                << &evalLongSum;
        QTest::newRow("evaluation: long date words")         << &evalLongWords;
        QTest::newRow("evaluation: spaced assignment")       << &evalSpacedAssignment;
        QTest::newRow("evaluation: 20,000 lines")            << &evalManyLines;
        QTest::newRow("keyword summary")                     << &keywordSummary;
        QTest::newRow("search: second word missing")         << &searchSecondWordMissing;
        QTest::newRow("search: near matches")                << &searchNearMatches;
        QTest::newRow("search: combining marks")             << &searchCombiningMarks;
        QTest::newRow("search: 100,000 notes")               << &searchManyNotes;
        QTest::newRow("JSON: 5 MB document")                 << &jsonDocument;
        QTest::newRow("JSON: a million [")                   << &jsonDeepBrackets;
        QTest::newRow("JSON: long string")                   << &jsonLongString;
        QTest::newRow("syntax: env")                         << &syntaxEnv;
        QTest::newRow("syntax: json")                        << &syntaxJson;
        QTest::newRow("syntax: yaml")                        << &syntaxYaml;
        QTest::newRow("syntax: ini")                         << &syntaxIni;
        QTest::newRow("syntax: shell")                       << &syntaxShell;
        QTest::newRow("syntax: C-like")                      << &syntaxCLike;
        QTest::newRow("syntax: hash comments")               << &syntaxHash;
        QTest::newRow(".env masks: huge file")               << &envHugeFile;
        QTest::newRow(".env masks: open quotes")             << &envOpenQuotes;
        QTest::newRow(".env masks: one long line")           << &envLongLine;
        QTest::newRow("codec: CR LF lines")                  << &codecDecode;
        QTest::newRow("notes file: escapes")                 << &notesFile;
        // clang-format on
    }
    void linearTime()
    {
        QFETCH(Build, build);
        const Run run = build();
        // A quadratic engine would run for minutes or hours at these sizes:
        // end the process after a minute rather than at the ctest time-out.
        ::alarm(60);
        QElapsedTimer timer;
        timer.start();
        const bool answered = run();
        const qint64 ms = timer.elapsed();
        ::alarm(0);
        qInfo("%lld ms", ms);
        QVERIFY2(ms < budgetMs, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QVERIFY(answered);
    }
};

QTEST_GUILESS_MAIN(TestPathological)
#include "tst_pathological.moc"
