/*
 * Checks JsonWriter's string and number encoding, its chained building of objects and arrays in
 * compact and indented form, and Utf8's encoder, strict decoder and byte count. referenceString
 * spells out the escaping rule one UTF-16 unit at a time. longStringsMatchReference compares
 * appendString against it for each special character at many positions in texts of lengths around
 * 8, 16 and 4096, with and without escaping the solidus.
 */
#include "core/json/JsonWriter.h"
#include "core/text/Utf8.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The plain definition of the escaping, one unit at a time.
QByteArray referenceString(const QString &s, bool escapeSolidus)
{
    QByteArray out = "\"";
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c == u'"' || c == u'\\' || (escapeSolidus && c == u'/'))
            out += '\\' + QByteArray(1, char(c));
        else if (c == u'\n')
            out += "\\n";
        else if (c == u'\t')
            out += "\\t";
        else if (c == u'\r')
            out += "\\r";
        else if (c == u'\b')
            out += "\\b";
        else if (c == u'\f')
            out += "\\f";
        else if (c < 0x20)
            out += QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0');
        else if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            out += QStringView(s).sliced(i++, 2).toUtf8();
        else if (QChar::isSurrogate(c))
            out += "\xEF\xBF\xBD";
        else
            out += QString(QChar(c)).toUtf8();
    }
    return out + '"';
}

} // namespace

class TestJsonWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strings_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("escapeSolidus");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("quote backslash") << "a\"b\\" << false << QByteArray("\"a\\\"b\\\\\"");
        QTest::newRow("short escapes")
            << "\b\f\n\r\t" << false << QByteArray("\"\\b\\f\\n\\r\\t\"");
        QTest::newRow("other controls lower hex")
            << QString(QChar(0x1f)) + QChar(0) << false << QByteArray("\"\\u001f\\u0000\"");
        QTest::newRow("solidus raw") << "a/b" << false << QByteArray("\"a/b\"");
        QTest::newRow("solidus escaped") << "a/b" << true << QByteArray("\"a\\/b\"");
        // The line and paragraph separators are written as plain UTF-8, not escaped.
        QTest::newRow("LS PS raw") << QString::fromUtf16(u"\u2028\u2029") << false
                                   << QByteArray("\"\xE2\x80\xA8\xE2\x80\xA9\"");
        QTest::newRow("DEL raw") << "\x7f" << false << QByteArray("\"\x7f\"");
        QTest::newRow("emoji raw")
            << QString::fromUtf16(u"\U0001F600") << false << QByteArray("\"\xF0\x9F\x98\x80\"");
        QTest::newRow("lone surrogate")
            << QString(QChar(0xD800)) << false << QByteArray("\"\xEF\xBF\xBD\"");
    }
    void strings()
    {
        QFETCH(QString, input);
        QFETCH(bool, escapeSolidus);
        QFETCH(QByteArray, json);
        QByteArray out;
        JsonWriter::appendString(out, input, escapeSolidus);
        QCOMPARE(out, json);
    }

    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("integer") << 42.0 << QByteArray("42");
        QTest::newRow("shortest") << 0.1 << QByteArray("0.1");
        // The expected texts are the shortest digits that read back as the same double, so 0.1
        // stays 0.1 and one third gets 16 digits.
        QTest::newRow("third") << 1.0 / 3 << QByteArray("0.3333333333333333");
        // Large values use exponent form with an explicit plus sign.
        QTest::newRow("large") << 1e21 << QByteArray("1e+21");
        // NaN and infinity have no JSON form and are written as null.
        QTest::newRow("nan") << std::nan("") << QByteArray("null");
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << QByteArray("null");
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, json);
        QByteArray out;
        JsonWriter::appendNumber(out, value);
        QCOMPARE(out, json);
    }

    void structure()
    {
        JsonWriter w;
        // Every call returns the writer, so calls chain; range(1, 2) writes a two-element array in
        // one call, as the expected [1,2] shows.
        w.beginObject().key("range").range(1, 2).key("list").beginArray().endArray();
        w.key("o").beginObject().endObject().key("b").value(true).key("n").null().endObject();
        QCOMPARE(w.bytes(),
                 QByteArray("{\"range\":[1,2],\"list\":[],\"o\":{},\"b\":true,\"n\":null}"));

        // With these options the expected text has two-space indentation, " : " between key and
        // value, an escaped solidus, and an empty array kept as [] on one line.
        JsonWriter pretty(JsonWriter::Options{2, true, true});
        pretty.beginObject()
            .key("a")
            .beginArray()
            .value(1)
            .value("x/y")
            .endArray()
            .key("e")
            .beginArray()
            .endArray()
            .endObject();
        QCOMPARE(pretty.bytes(),
                 QByteArray("{\n  \"a\" : [\n    1,\n    \"x\\/y\"\n  ],\n  \"e\" : []\n}"));
    }

    // Long texts go through chunks and an eight-unit fast path: every unit
    // kind at every offset, across chunk boundaries, must come out as the
    // plain definition says.
    void longStringsMatchReference()
    {
        const QStringList specials = {"\"",
                                      "\\",
                                      "/",
                                      "\n",
                                      QString(QChar(1)),
                                      "\x7f",
                                      QString::fromUtf16(u"\u00e9"),
                                      QString::fromUtf16(u"\u20ac"),
                                      QString::fromUtf16(u"\U0001F600"),
                                      QString(QChar(0xD800)),
                                      QString(QChar(0xDC00))};
        for (const qsizetype length : {7, 8, 9, 16, 17, 4095, 4096, 4097, 9000}) {
            // Short lengths are probed at every position; above 40 units the step is 997, so 9000
            // is probed at 0, 997, 1994 and so on. The last two units are never overwritten by the
            // replace.
            for (qsizetype pos = 0; pos + 2 <= length; pos += length > 40 ? 997 : 1) {
                for (const QString &special : specials) {
                    QString s(length, u'a');
                    // replace overwrites special.size() units starting at pos, two for the emoji
                    // and one for every other entry.
                    s.replace(pos, special.size(), special);
                    // A high surrogate last stays alone.
                    s.back() = special.front();
                    for (const bool solidus : {false, true}) {
                        QByteArray out = "x";
                        JsonWriter::appendString(out, s, solidus);
                        QCOMPARE(out, "x" + referenceString(s, solidus));
                    }
                    // Exactly these texts hold no surrogate, since the last unit repeats the same
                    // character, so Utf8::encode can be held to Qt's toUtf8.
                    if (special.size() == 1 && !special.front().isSurrogate())
                        QCOMPARE(Utf8::encode(s), s.toUtf8());
                }
            }
        }
        QString pairAcrossChunks(8192, u'a');
        // The emoji's two units sit at 4095 and 4096, so the pair straddles the boundary between
        // those positions.
        pairAcrossChunks.replace(4095, 2, QString::fromUtf16(u"\U0001F600"));
        QCOMPARE(Utf8::encode(pairAcrossChunks), pairAcrossChunks.toUtf8());
        QByteArray out;
        JsonWriter::appendString(out, pairAcrossChunks);
        QCOMPARE(out, referenceString(pairAcrossChunks, false));
    }

    void utf8()
    {
        QVERIFY(!Utf8::decodeStrict("\xC0\x80"));     // overlong
        QVERIFY(!Utf8::decodeStrict("\xED\xA0\x80")); // surrogate
        QVERIFY(!Utf8::decodeStrict("\xE2\x82"));     // truncated
        // The BOM is decoded as U+FEFF and kept at the front of the text, not stripped.
        QCOMPARE(*Utf8::decodeStrict("\xEF\xBB\xBFx\n"),
                 QString(QChar(0xFEFF)) + QStringLiteral("x\n"));
        // One byte for a, two for the accented e, three for the euro sign and four for the emoji.
        QCOMPARE(Utf8::byteLength(QString::fromUtf16(u"aé€\U0001F600")), 1 + 2 + 3 + 4);
    }
};

QTEST_APPLESS_MAIN(TestJsonWriter)
#include "tst_jsonwriter.moc"
