/*
 * Tests JsonValidator, which returns the first issue in a JSON or JSONC text, with its offset,
 * line, column and message, or nothing when the text is valid. Fixed rows pin the offset and
 * message of each kind of error, the position rows pin line and column counting, and the nesting
 * rows pin the depth limit. Random documents, built from randomValue and then edited and
 * optionally given comments, must get the same first issue as the JsonDescent reference in both
 * modes. A seeded corpus must get the same valid or invalid verdict as Python's json module, run
 * as a subprocess that reads hex-encoded documents on standard input.
 */
#include "core/text/CharClass.h"
#include "core/textfile/JsonValidator.h"
#include "reference/JsonDescent.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace {

// Python's json module, with NaN and Infinity refused, as the reference
// verdict. Each document travels as hex of UTF-16LE so that lone surrogates
// arrive intact.
const char *const pythonVerdicts = R"py(
import sys, json
if hasattr(sys, "set_int_max_str_digits"):
    sys.set_int_max_str_digits(0)
def refuse(name):
    raise ValueError(name)
out = []
for line in sys.stdin:
    doc = bytes.fromhex(line.strip()).decode("utf-16-le", "surrogatepass")
    try:
        json.loads(doc, parse_constant=refuse)
        out.append("1")
    except ValueError:
        out.append("0")
sys.stdout.write("".join(out))
)py";

// How long the random strings and runs of white space may be.
struct Lengths {
    // An exclusive bound for bounded, so by default a string has 0 to 4 pieces.
    int stringPieces = 5;
    // With 1, bounded returns 0 and every run is one piece. With 12, a run has 1 to 12 pieces.
    int spaceRuns = 1;
};

// The default argument lives on this declaration, so the definition below must not repeat it.
QString randomValue(QRandomGenerator &rng, int depth, Lengths lengths = {});

QString randomSpace(QRandomGenerator &rng, Lengths lengths = {})
{
    // Three of the eight entries are empty, so most pieces add nothing; "\r\n" adds two units.
    static const char *const spaces[] = {"", "", "", " ", "\n", "\t", "\r\n", "  "};
    QString space;
    // The count runs down from bounded(spaceRuns) to 0 inclusive, which is one piece more than the
    // bound drawn.
    for (int run = int(rng.bounded(lengths.spaceRuns)); run >= 0; --run)
        space += QString::fromLatin1(spaces[rng.bounded(8)]);
    return space;
}

QString randomString(QRandomGenerator &rng, Lengths lengths = {})
{
    // The pieces mix simple escapes, a surrogate pair escape, a lone surrogate escape, raw
    // non-ASCII, LS, DEL and comment-like text. None of them may end the string early.
    static const QStringList pieces{"a",
                                    "Zz",
                                    " ",
                                    "\\n",
                                    "\\\"",
                                    "\\\\",
                                    "\\/",
                                    "\\u00e9",
                                    "\\uD83D\\uDE00",
                                    "\\ud800",
                                    QString::fromUtf16(u"\u00e9"),
                                    QString::fromUtf16(u"\U0001F600"),
                                    QString::fromUtf16(u"\u2028"),
                                    QString(QChar(0x7F)),
                                    "\\b\\f\\r\\t",
                                    "#//*"};
    QString s = QStringLiteral("\"");
    // A draw of 0 gives the empty string "\"\"".
    const int n = int(rng.bounded(lengths.stringPieces));
    for (int i = 0; i < n; ++i)
        s += pieces[rng.bounded(pieces.size())];
    return s + u'"';
}

QString randomValue(QRandomGenerator &rng, int depth, Lengths lengths)
{
    // Some numbers lie outside the double range, such as 1E400 and the 30-digit integer; the
    // grammar still accepts them.
    static const char *const numbers[] = {
        "0",    "-0",      "12",    "-3.25", "1e5",
        "2E-3", "0.5e+10", "1E400", "-0.0",  "123456789012345678901234567890"};
    static const char *const literals[] = {"true", "false", "null"};
    // Beyond depth 5 only scalars (kinds 0 to 2) are drawn, which bounds the recursion; kinds 3
    // and 4 are containers.
    const quint32 kind = rng.bounded(depth > 5 ? 3u : 5u);
    switch (kind) {
    case 0:
        return QString::fromLatin1(numbers[rng.bounded(10)]);
    case 1:
        return randomString(rng, lengths);
    case 2:
        return QString::fromLatin1(literals[rng.bounded(3)]);
    case 3: {
        QString s = QStringLiteral("[") + randomSpace(rng, lengths);
        // 0 to 3 members, so empty containers occur too.
        const int n = int(rng.bounded(4));
        for (int i = 0; i < n; ++i) {
            // A comma goes only before the members after the first, so unedited output stays
            // valid.
            if (i) s += u',' + randomSpace(rng, lengths);
            s += randomValue(rng, depth + 1, lengths) + randomSpace(rng, lengths);
        }
        return s + u']';
    }
    default: {
        QString s = QStringLiteral("{") + randomSpace(rng, lengths);
        const int n = int(rng.bounded(4));
        for (int i = 0; i < n; ++i) {
            if (i) s += u',' + randomSpace(rng, lengths);
            // Names are always strings, with blanks around the colon.
            s += randomString(rng, lengths) + randomSpace(rng, lengths) + u':' +
                 randomSpace(rng, lengths) + randomValue(rng, depth + 1, lengths) +
                 randomSpace(rng, lengths);
        }
        return s + u'}';
    }
    }
}

// A valid document, then a few edits with characters that matter to JSON.
QString randomDocument(QRandomGenerator &rng, Lengths lengths = {})
{
    // The characters whose place decides validity: structural marks, number and literal letters,
    // blanks, control units, no-break space, BOM, LS and lone surrogates.
    static const QString pool =
        QString::fromUtf16(
            u"[]{}\",:0123456789-+.eEtrufalsnNI \t\n\r\\/x\u0001\u001f\u00a0\ufeff\u2028") +
        QChar(0xD800) + QChar(0xDC00);
    QString doc =
        randomSpace(rng, lengths) + randomValue(rng, 0, lengths) + randomSpace(rng, lengths);
    const int edits = int(rng.bounded(4));
    // The loop stops once the text is empty, as no position is left to pick.
    for (int i = 0; i < edits && !doc.isEmpty(); ++i) {
        const qsizetype at = rng.bounded(doc.size());
        const QChar c = pool[rng.bounded(pool.size())];
        switch (rng.bounded(4)) {
        case 0:
            doc.remove(at, 1);
            break;
        case 1:
            doc.insert(at, c);
            break;
        case 2:
            doc[at] = c;
            break;
        default:
            // Truncating leaves texts that end inside a token or container.
            doc.truncate(at);
            break;
        }
    }
    return doc;
}

// Comments, whole or cut, put between the tokens of a document (and now
// and then inside one).
QString withComments(QRandomGenerator &rng, QString doc)
{
    // Whole, cut and malformed comments, a lone slash, and a line comment holding a quote and a
    // bracket.
    static const char *const comments[] = {"// c\n", "//",         "/* c */", "/**/",
                                           "/*",     "/* * /\n*/", "/",       " // \"x\" [\n"};
    for (int i = int(rng.bounded(4)); i > 0; --i)
        doc.insert(rng.bounded(doc.size() + 1), QString::fromLatin1(comments[rng.bounded(8)]));
    return doc;
}

// Writes UTF-16LE, low byte first, so 'é' (U+00E9) becomes "e900". Each unit is encoded alone, so
// lone surrogates survive, matching the surrogatepass decoding in the Python script.
QString hexUtf16(const QString &s)
{
    QByteArray bytes;
    for (QChar c : s) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return QString::fromLatin1(bytes.toHex());
}

struct Expected {
    int offset; // -1: valid
    const char *message;
};

} // namespace

class TestJsonValidator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("jsonc");
        QTest::addColumn<int>("offset"); // -1: no issue
        QTest::addColumn<QString>("message");
        // Passes the expected offset and message of an Expected into the rows.
        auto row = [](const char *name, const QString &text, bool jsonc, Expected e) {
            QTest::newRow(name) << text << jsonc << e.offset << QString::fromUtf8(e.message);
        };
        const char *valueExpected = "Valeur attendue";
        const char *trailing = "Virgule finale interdite";
        const char *commaBracket = "Virgule ou ] attendue";
        const char *commaBrace = "Virgule ou } attendue";
        const char *after = "Contenu après la fin du JSON";
        const char *badNumber = "Nombre invalide";
        const char *badEscape = "Échappement invalide";
        const char *unclosed = "Chaîne non fermée";

        // Empty or blank text has no issue.
        row("empty", "", false, {-1, ""});
        row("blanks and breaks", " \n\t\r\n ", false, {-1, ""});
        // Unicode blanks alone also count as blank, although no-break space inside an array is not
        // trivia.
        row("Unicode white space only", QString::fromUtf16(u"\u00a0\u2028\u3000"), false, {-1, ""});
        // In JSONC the comment is skipped and the missing value is reported at the end, 4, so a
        // comment-only text is not blank.
        row("comment only, jsonc", "// c", true, {4, valueExpected});
        // Strict mode does not skip comments, so the error is at 0.
        row("comment, strict", "// c\n1", false, {0, valueExpected});
        row("comments around the value, jsonc", "/* a */ [1] // b", true, {-1, ""});
        row("comments between elements, jsonc", "[1, // c\n 2 /* d */ ,\n]", true, {-1, ""});
        // An unclosed block comment after the value runs to the end and is accepted.
        row("unclosed block comment is trivia, jsonc", "[1] /* x", true, {-1, ""});
        // The search for the closing star-slash starts at 2, after the opening star, so the slash
        // at 2 does not close the comment. It runs to the end and the value is missing at 5.
        row("comment search starts after its star, jsonc", "/*/ 1", true, {5, valueExpected});
        // The comment swallows the rest, so the error is at the end, 14.
        row("unclosed comment inside an array, jsonc", "[1 /* unclosed", true, {14, commaBracket});
        // A lone slash starts no comment and is content after the value, at 2.
        row("lone slash, jsonc", "1 /", true, {2, after});
        // A trailing comma is reported at the closer, 7, in strict mode; JSONC accepts it.
        row("object trailing comma, strict", "{\"a\":1,}", false, {7, trailing});
        row("object trailing comma, jsonc", "{\"a\":1,}", true, {-1, ""});
        row("array trailing comma, strict", "[1,]", false, {3, trailing});
        row("array trailing comma, jsonc", "[1,]", true, {-1, ""});
        // JSONC allows a trailing comma but not a comma with no member before it.
        row("comma alone in array, jsonc", "[,]", true, {1, valueExpected});
        row("comma alone in object, jsonc", "{,}", true, {1, "Nom de propriété attendu"});
        row("double comma", "[1,,2]", false, {3, valueExpected});
        row("missing comma", "[1 2]", false, {3, commaBracket});
        row("number as name", "{1:2}", false, {1, "Nom de propriété attendu"});
        row("missing colon", "{\"a\" 1}", false, {5, "Deux-points attendue"});
        // The offset is the end of the text, 6, after the blanks.
        row("text ends after a name", "{\"a\"  ", false, {6, "Deux-points attendue"});
        row("object stops after a value", "{\"a\":1", false, {6, commaBrace});
        // After a comma in an object, the end of the text gets its own message, while an array
        // reports valueExpected (two rows below).
        row("object stops after a comma", "{\"a\":1,", false, {7, "Fin du fichier inattendue"});
        row("object stops after its brace", "{ ", false, {2, "Fin du fichier inattendue"});
        row("missing comma in object", "{\"a\":1 \"b\":2}", false, {7, commaBrace});
        row("array stops after a value", "[1", false, {2, commaBracket});
        row("array stops after a comma", "[1,", false, {3, valueExpected});
        row("array stops after its bracket", "[", false, {1, valueExpected});
        row("closing bracket alone", "]", false, {0, valueExpected});
        // A wrong closer is reported at its offset, with the message of the container still open.
        row("object closes an array", "{\"a\":[1}", false, {7, commaBracket});
        row("array closes an object", "[{\"a\":1]", false, {7, commaBrace});
        // After the inner object closes, the outer array needs a comma or ] at 11.
        row("after an inner object, the array's closer", "[{\"a\":[1]} }", false,
            {11, commaBracket});
        row("after an inner array, the object's closer", "{\"a\":[{}] ]", false, {10, commaBrace});
        // "0" is a whole number, so the "1" at 1 is content after it.
        row("leading zero", "01", false, {1, after});
        row("minus without digit", "-x", false, {0, badNumber});
        row("minus alone", "-", false, {0, badNumber});
        // Number errors point at the start of the number, not at the bad character.
        row("dot without digit", "1.e5", false, {0, badNumber});
        row("exponent without digit", "1e+", false, {0, badNumber});
        row("number error at its start", "[1, -2.]", false, {4, badNumber});
        // A huge exponent such as 1e999 is valid; there is no range check.
        row("numbers", "[0, -0.0e-0, 1E+2, 12.5, 1e999]", false, {-1, ""});
        row("NaN", "NaN", false, {0, valueExpected});
        // The minus sign starts a number, so this is a bad number, while NaN is no value at all.
        row("-Infinity", "-Infinity", false, {0, badNumber});
        // An unclosed string is reported at its opening quote.
        row("unclosed string", "[\"abc", false, {1, unclosed});
        row("string ends in a backslash", "\"a\\", false, {0, unclosed});
        // A control character is reported at its own offset.
        row("tab in a string", "\"a\tb\"", false, {2, "Caractère de contrôle dans la chaîne"});
        row("DEL and surrogates are fine in strings",
            QStringLiteral("\"\x7f") + QChar(0xD800) + QStringLiteral("\\uDC00\""), false,
            {-1, ""});
        // A bad escape is reported at the unit after the backslash, 2.
        row("bad escape", "\"\\x\"", false, {2, badEscape});
        row("bad hex digit", "\"\\u12G4\"", false, {5, badEscape});
        row("short unicode escape at the end", "\"\\u12", false, {5, badEscape});
        row("unicode escape at the end", "\"\\u", false, {3, badEscape});
        row("every escape", "\"\\\"\\/\\\\\\b\\f\\n\\r\\t\\u00aF\"", false, {-1, ""});
        row("tru", "tru", false, {0, valueExpected});
        // The literal matches without a delimiter, so "x" at 4 is content after the value.
        row("truex", "truex", false, {4, after});
        row("nulls", "nulls", false, {4, after});
        row("literals", "[true,false,null]", false, {-1, ""});
        row("capital literal", "True", false, {0, valueExpected});
        // The BOM is not skipped.
        row("byte-order mark", QString(QChar(0xFEFF)) + QStringLiteral("{}"), false,
            {0, valueExpected});
        row("two values", "1 2", false, {2, after});
        row("scalar document", " \"x\" ", false, {-1, ""});
        // Inside the array, the no-break space at 3 is not trivia but a missing value.
        row("non-breaking space is not trivia", QString::fromUtf16(u"[1,\u00a02]"), false,
            {3, valueExpected});
        row("duplicate names are fine", "{\"a\":1,\"a\":2}", false, {-1, ""});
    }
    void validate()
    {
        QFETCH(QString, text);
        QFETCH(bool, jsonc);
        QFETCH(int, offset);
        QFETCH(QString, message);
        const auto issue = JsonValidator::validate(text, jsonc);
        if (offset < 0) {
            // On failure, the message shows the issue that was reported.
            QVERIFY2(!issue, issue ? qPrintable(issue->display()) : "");
            return;
        }
        QVERIFY(issue);
        QCOMPARE(issue->message, message);
        QCOMPARE(issue->offset, offset);
    }

    void position_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("display");
        QTest::newRow("third line")
            << "[1,\n2,\n     x]" << 12 << 3 << 6 << "Ligne 3, colonne 6 : Valeur attendue";
        QTest::newRow("CR is no line break")
            << "[1,\r\r x]" << 6 << 1 << 7 << "Ligne 1, colonne 7 : Valeur attendue";
        QTest::newRow("columns in UTF-16 units")
            << QString::fromUtf16(u"[\"\U0001F600\" x]") << 6 << 1 << 7
            << "Ligne 1, colonne 7 : Virgule ou ] attendue";
        QTest::newRow("error at the end after a line feed")
            << "{\"a\":\n"
            << 6 << 2 << 1 << "Ligne 2, colonne 1 : Valeur attendue";
        QTest::newRow("error on a line feed")
            << "[1\n\n"
            << 4 << 3 << 1 << "Ligne 3, colonne 1 : Virgule ou ] attendue";
    }
    void position()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, line);
        QFETCH(int, column);
        QFETCH(QString, display);
        const auto issue = JsonValidator::validate(text, false);
        QVERIFY(issue);
        QCOMPARE(issue->offset, offset);
        QCOMPARE(issue->line, line);
        QCOMPARE(issue->column, column);
        QCOMPARE(issue->display(), display);
    }

    void nesting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset"); // -1: valid
        const QString open512 = QString(512, u'[');
        QTest::newRow("512 arrays") << open512 + QString(512, u']') << -1;
        // maxDepth is 512, so the 513th bracket, at offset 512, is the one reported.
        QTest::newRow("513 arrays") << open512 + u'[' + QString(513, u']') << 512;
        QTest::newRow("512 objects")
            << QStringLiteral("{\"a\":").repeated(512) + u'1' + QString(512, u'}') << -1;
        // An object opening counts towards the depth like an array.
        QTest::newRow("513th is an object") << open512 + u'{' << 512;
        // The scan stops at the first bracket too deep and never reaches the end.
        QTest::newRow("a million brackets") << QString(1000000, u'[') << 512;
        QTest::newRow("depth falls back after closing")
            << QString(511, u'[') + QStringLiteral("[],[") + QString(512, u']') << -1;
        QTest::newRow("then goes beyond")
            << QString(511, u'[') + QStringLiteral("[],[[") + QString(513, u']') << 515;
    }
    void nesting()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        const auto issue = JsonValidator::validate(text, false);
        if (offset < 0) {
            QVERIFY(!issue);
            return;
        }
        QVERIFY(issue);
        QCOMPARE(issue->message, QStringLiteral("Imbrication trop profonde"));
        QCOMPARE(issue->offset, offset);
    }

    // The same first issue, offset and message, as a recursive descent that
    // reads one unit at a time: over random documents, with comments, and
    // with strings and runs of white space long enough for the scans that
    // read eight units at once.
    void agreesWithDescent_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("stringPieces");
        QTest::addColumn<int>("spaceRuns");
        QTest::addColumn<bool>("comments");
        QTest::newRow("short strings") << quint32(1) << 5 << 1 << false;
        QTest::newRow("comments") << quint32(2) << 5 << 1 << true;
        QTest::newRow("long strings and blanks") << quint32(3) << 40 << 12 << false;
        QTest::newRow("long, with comments") << quint32(4) << 40 << 12 << true;
    }
    void agreesWithDescent()
    {
        QFETCH(quint32, seed);
        QFETCH(int, stringPieces);
        QFETCH(int, spaceRuns);
        QFETCH(bool, comments);
        QRandomGenerator rng(seed);
        // 5000 documents per row, each checked in strict and JSONC mode.
        for (int i = 0; i < 5000; ++i) {
            QString doc = randomDocument(rng, {stringPieces, spaceRuns});
            if (comments) doc = withComments(rng, doc);
            for (const bool jsonc : {false, true}) {
                const auto fast = JsonValidator::validate(doc, jsonc);
                const auto reference = JsonDescent::validate(doc, jsonc);
                // Compares the optional issues with == on offset and message; the failure text
                // gives the document in hex so it can be replayed.
                QVERIFY2(fast == reference,
                         qPrintable(
                             QStringLiteral("%1 (%2): fast %3, reference %4")
                                 .arg(hexUtf16(doc), jsonc ? "jsonc" : "strict",
                                      fast ? fast->display() : QStringLiteral("valid"),
                                      reference ? reference->display() : QStringLiteral("valid"))));
            }
        }
    }

    // Valid or not, as Python's json module says.
    void sameVerdictAsPython()
    {
        // python3 must be found on PATH.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        QVERIFY2(!python.isEmpty(), "python3 is needed (scripts/install-deps)");

        QStringList corpus;
        // A fixed seed gives the same corpus on every run.
        QRandomGenerator rng(20240611);
        for (int i = 0; i < 6000; ++i)
            corpus << randomDocument(rng);
        // Hand-picked edge cases where strict JSON and lenient readers often differ.
        for (const char *doc : {"[1,]", "{\"a\":1,}", "01", "-01", "1.", ".5", "+1", "1e5",
                                "Infinity", "-Infinity", "NaN", "[NaN]", "nul", "\"\\u00\"",
                                "\"\\ud800\"", "[] []", "\"\t\"", "1 // c", "{\"a\" : }"})
            corpus << QString::fromUtf8(doc);
        // The seed files are read as UTF-8.
        const QDir seeds(QStringLiteral(ONDREL_SOURCE_DIR "/fuzz/corpus/json"));
        for (const QString &name : seeds.entryList(QDir::Files)) {
            QFile f(seeds.filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            corpus << QString::fromUtf8(f.readAll());
        }
        // Out of the comparison: texts the validator accepts as blank, and
        // nesting beyond the validator's limit (where Python goes on).
        corpus.removeIf([](const QString &doc) {
            return CharClass::isAllWhiteSpace(doc) ||
                   doc.count(u'[') + doc.count(u'{') > JsonValidator::maxDepth;
        });

        QStringList lines;
        for (const QString &doc : corpus)
            lines << hexUtf16(doc);
        QProcess py;
        py.start(python, {QStringLiteral("-c"), QString::fromUtf8(pythonVerdicts)});
        QVERIFY(py.waitForStarted());
        // Hex is ASCII, so toLatin1 loses nothing. The final LF ends the last line for the script.
        py.write(lines.join(u'\n').toLatin1() + '\n');
        py.closeWriteChannel();
        // The script gets at most 120000 ms.
        QVERIFY(py.waitForFinished(120000));
        QCOMPARE(py.exitCode(), 0);
        const QByteArray verdicts = py.readAllStandardOutput();
        // The script writes one character per document, in corpus order.
        QCOMPARE(verdicts.size(), corpus.size());

        int valid = 0;
        for (qsizetype i = 0; i < corpus.size(); ++i) {
            const bool pythonValid = verdicts[i] == '1';
            // Strict mode, since Python's json module refuses comments and trailing commas.
            const auto issue = JsonValidator::validate(corpus[i], false);
            valid += pythonValid;
            QVERIFY2(pythonValid == !issue,
                     qPrintable(QStringLiteral("%1: python %2, ours %3")
                                    .arg(hexUtf16(corpus[i]), pythonValid ? "valid" : "invalid",
                                         issue ? issue->display() : QStringLiteral("valid"))));
        }
        // Both verdicts must be well represented for the comparison to mean much.
        QVERIFY(valid > corpus.size() / 5);
        // For example, with 1000 documents between 201 and 799 must be valid.
        QVERIFY(valid < corpus.size() * 4 / 5);
    }
};

QTEST_APPLESS_MAIN(TestJsonValidator)
#include "tst_jsonvalidator.moc"
