/*
 * Checks JsonReader, a pull reader over a byte array. Whole-document validity is tested against a
 * table, with Qt's own parser run on the same input beside it. Other tests cover decoding of
 * strings and numbers, a step-by-step walk through nested objects and arrays, failure that sticks
 * once a call goes wrong, the byte offset reported for an error, and a limit on nesting depth.
 * validDocument is the pattern for validating: skip one value, then require that only the end
 * remains.
 */
#include "core/json/JsonReader.h"

#include <QJsonDocument>
#include <QTest>

namespace {

bool validDocument(const QByteArray &json)
{
    JsonReader r(json);
    // skipValue alone would accept "{}{}" or "[1] x"; atEnd is what rejects anything left after
    // the first value.
    return r.skipValue() && r.atEnd();
}

} // namespace

class TestJsonReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Validity of whole documents, with what Qt's parser says beside it: it
    // is the reference wherever it follows the grammar.
    void validity_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("qtAccepts");
        // Each row carries two verdicts, one for JsonReader and one for QJsonDocument::fromJson,
        // so the two can differ where the table says so.
        auto row = [](const char *name, const QByteArray &json, bool valid, bool qt) {
            QTest::newRow(name) << json << valid << qt;
        };
        row("empty object", "{}", true, true);
        row("nested", "{\"a\":[1,-2.5e+3,true,false,null,{\"b\":\"c\"}],\"d\":{}}", true, true);
        row("whitespace everywhere", " \t\r\n{ \"a\" : [ 1 , 2 ] } \n", true, true);
        row("leading BOM", "\xEF\xBB\xBF[1]", true, true);
        // Repeated keys are valid grammar and are accepted.
        row("duplicate keys", "{\"a\":1,\"a\":2}", true, true);
        // An escaped lone surrogate is accepted as valid grammar, while a surrogate written as raw
        // UTF-8 is rejected (the encoded surrogate row).
        row("lone surrogate escape", "[\"\\ud800\"]", true, true);
        row("escaped solidus", "[\"a\\/b\"]", true, true);
        row("exponent forms", "[0,-0,1E5,1e-5,0.5e+1]", true, true);
        row("empty input", "", false, false);
        row("only BOM", "\xEF\xBB\xBF", false, false);
        row("truncated object", "{\"a\":1", false, false);
        row("truncated string", "[\"abc", false, false);
        row("trailing comma in array", "[1,]", false, false);
        row("trailing comma in object", "{\"a\":1,}", false, false);
        row("missing comma", "[1 2]", false, false);
        row("missing colon", "{\"a\" 1}", false, false);
        row("key not a string", "{a:1}", false, false);
        row("trailing garbage", "[1] x", false, false);
        // Built with an explicit length of 4 so the NUL byte is part of the input; the plain
        // literal would end before it.
        row("trailing NUL", QByteArray("[1]\0", 4), false, false);
        row("two documents", "{}{}", false, false);
        row("leading zero", "[01]", false, false);
        row("plus sign", "[+1]", false, false);
        row("bare exponent", "[1e]", false, false);
        // Numbers beyond the range of a double, in either direction, make the document invalid
        // instead of becoming infinity or zero.
        row("out of range", "[1e400]", false, false);
        row("underflow", "[1e-400]", false, false);
        row("invalid UTF-8", "[\"\xC3\x28\"]", false, false);
        row("overlong UTF-8", "[\"\xC0\x80\"]", false, false);
        row("encoded surrogate", "[\"\xED\xA0\x80\"]", false, false);
        row("above U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false, false);
        row("truncated UTF-8", "[\"\xE2\x82\"]", false, false);
        row("non-ASCII outside strings", "[1]\xC2\xA0", false, false);
        row("short \\u escape", "[\"\\u12\"]", false, false);
        row("bad literal", "[tru]", false, false);
        // Only space, tab, CR and LF count as whitespace, so a form feed is an error.
        row("form feed as whitespace", "[\f1]", false, false);
        // Qt's parser is laxer than the grammar here.
        row("raw tab in string", "[\"\t\"]", false, true);
        row("raw newline in string", "[\"\n\"]", false, true);
        row("unknown escape", "[\"\\x\"]", false, true);
        row("fraction without digits", "[1.]", false, true);
        row("fraction without integer", "[.5]", false, true);
    }
    void validity()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(bool, qtAccepts);
        QCOMPARE(validDocument(json), valid);
        QJsonParseError error;
        QJsonDocument::fromJson(json, &error);
        // Only the error code matters here; the parsed document is thrown away.
        QCOMPARE(error.error == QJsonParseError::NoError, qtAccepts);
    }

    void strings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("\"abc\"") << "abc";
        QTest::newRow("empty") << QByteArray("\"\"") << "";
        QTest::newRow("short escapes")
            << QByteArray("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"") << "\"\\/\b\f\n\r\t";
        QTest::newRow("unicode escapes") << QByteArray("\"\\u00e9\\u00C9\\u0000\"")
                                         << QString::fromUtf16(u"\u00e9\u00c9") + QChar(0);
        QTest::newRow("escaped pair")
            << QByteArray("\"\\ud83d\\ude00\"") << QString::fromUtf16(u"\U0001F600");
        // A lone low surrogate from an escape is kept as that unit, not replaced.
        QTest::newRow("lone surrogate kept")
            << QByteArray("\"\\udc00x\"") << QString(QChar(0xDC00)) + u'x';
        QTest::newRow("UTF-8 of every length")
            << QByteArray("\"a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"")
            << QString::fromUtf16(u"a\u00e9\u20ac\U0001F600\u007f");
        QTest::newRow("escaped backslash before quote") << QByteArray("\"a\\\\\"") << "a\\";
        QTest::newRow("escaped quote inside") << QByteArray("\"\\\"\\\\\\\"\"") << "\"\\\"";
    }
    void strings()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        JsonReader r(json);
        // out starts longer than any expected text, so readString has to replace its content
        // instead of appending to it or overwriting only a prefix.
        QString out = QStringLiteral("previous content, longer than the result");
        QVERIFY(r.readString(out));
        QCOMPARE(out, text);
        QVERIFY(r.atEnd());
    }

    void numbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << QByteArray("42") << 42.0;
        QTest::newRow("negative fraction") << QByteArray("-0.25") << -0.25;
        QTest::newRow("exponent") << QByteArray("15e-1") << 1.5;
        // 9007199254740993 is 2^53 + 1 and has no exact double; the tie between 2^53 and 2^53 + 2
        // goes to the even one, 2^53 = 9007199254740992.
        QTest::newRow("large integer") << QByteArray("9007199254740993") << 9007199254740992.0;
    }
    void numbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, value);
        JsonReader r(json);
        double d = 0;
        QVERIFY(r.readNumber(d));
        QCOMPARE(d, value);
        QVERIFY(r.atEnd());
    }

    void pull()
    {
        // Each call below moves one step through the document; a key is read before its value, and
        // a value must be consumed before the next nextKey or nextElement.
        JsonReader r("{\"a\":[1,\"x\"],\"b\":{\"c\":null},\"d\":true}");
        QString key, s;
        double d = 0;
        bool b = false;
        QVERIFY(r.beginObject());
        QVERIFY(r.nextKey(key));
        QCOMPARE(key, QStringLiteral("a"));
        QCOMPARE(r.peek(), JsonReader::Kind::Array);
        QVERIFY(r.beginArray());
        QVERIFY(r.nextElement());
        QVERIFY(r.readNumber(d));
        QVERIFY(r.nextElement());
        QVERIFY(r.readString(s));
        QCOMPARE(s, QStringLiteral("x"));
        // nextElement returns false at the closing bracket and leaves the array, so the next call
        // continues in the enclosing object.
        QVERIFY(!r.nextElement());
        QVERIFY(r.nextKey(key));
        QCOMPARE(key, QStringLiteral("b"));
        // Skips the whole nested object {"c":null} in one call.
        QVERIFY(r.skipValue());
        QVERIFY(r.nextKey(key));
        QVERIFY(r.readBool(b));
        QVERIFY(b);
        // False at the final closing brace, which ends the object without setting the failure
        // flag.
        QVERIFY(!r.nextKey(key));
        QVERIFY(!r.failed());
        QVERIFY(r.atEnd());
    }

    void wrongKindFails()
    {
        JsonReader r("[\"1\"]");
        double d = 0;
        QVERIFY(r.beginArray());
        QVERIFY(r.nextElement());
        // The element is the string "1", so asking for a number fails instead of converting it.
        QVERIFY(!r.readNumber(d));
        QVERIFY(r.failed());
        // Offset 1 is the opening quote of "1", just after the [ at offset 0: the error points at
        // the value of the wrong kind.
        QCOMPARE(r.errorOffset(), 1);
        // Every later call fails too.
        QVERIFY(!r.nextElement());
        QVERIFY(!r.atEnd());
    }

    void errorOffset()
    {
        JsonReader r("{\"a\":[1,]}");
        QVERIFY(!r.skipValue());
        // In {"a":[1,]} the bytes from offset 0 are { " a " : [ 1 , ], so offset 8 is the ] right
        // after the trailing comma.
        QCOMPARE(r.errorOffset(), 8);
    }

    void nesting()
    {
        // 1024 nested arrays are the deepest accepted; 1025 already fail.
        QVERIFY(validDocument(QByteArray(1024, '[') + QByteArray(1024, ']')));
        QVERIFY(!validDocument(QByteArray(1025, '[') + QByteArray(1025, ']')));
        // Far deeper input fails without exhausting the stack.
        QVERIFY(!validDocument(QByteArray(1000000, '[')));
        QVERIFY(!validDocument(QByteArray(1000000, '{')));
    }
};

QTEST_APPLESS_MAIN(TestJsonReader)
#include "tst_jsonreader.moc"
