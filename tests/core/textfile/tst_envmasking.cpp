/*
 * Tests the reading of dotenv-style lines and the masking of their values. EnvLineInfo::parse cuts
 * one line into export keyword, key, equals sign, value, inner quoted value, comment and mask
 * range. It starts from the quote an earlier line left open and reports the quote it leaves open
 * in turn. EnvMasking::masks walks a whole text, carries that open quote from line to line and
 * yields one EnvMaskSpan per line with something to hide, pairing the value range with the line
 * range. Expected parts are written as "offset:text" strings, so a row shows both position and
 * covered text. Further slots check that masking ignores the size limit and where
 * EnvMaskSpan::lineContains starts and stops.
 */
#include "core/textfile/EnvLineInfo.h"
#include "core/textfile/EnvMasking.h"

#include <QTest>

namespace {

// "LOC:covered text", or "-" when the part is absent.
QString part(QStringView text, const std::optional<TextRange> &r)
{
    // Writes "-" for an absent range, so an absent part never reads like an empty one.
    if (!r) return QStringLiteral("-");
    // The location is absolute in the text, so a value range {2, 1} in "A=1" prints as "2:1".
    return QString::number(r->location) + u':' + text.sliced(r->location, r->length).toString();
}

// One string per span, kept in the order masks returns them, so the comparison checks order too.
QStringList describe(const QString &text, const QList<EnvMaskSpan> &masks)
{
    QStringList out;
    for (const EnvMaskSpan &m : masks)
        out << part(text, m.valueRange) + QStringLiteral(" in ") + part(text, m.lineRange);
    return out;
}

} // namespace

class TestEnvMasking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QString>("line");
        // The quote an earlier line left open, "" for none.
        QTest::addColumn<QString>("openBefore");
        // export, key, equals, value, inner, comment, mask: "LOC:text" or "-"
        QTest::addColumn<QStringList>("parts");
        // Quoted is true for any value that uses a quote, closed or not, and for continuation
        // lines.
        QTest::addColumn<bool>("quoted");
        // The quote this line leaves open, "" for none.
        QTest::addColumn<QString>("openAfter");

        // Without quotes the value and the mask cover the same text.
        QTest::newRow("plain assignment")
            << "KEY=value"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:value", "-", "-", "4:value"} << false
            << "";
        // The value range takes the quotes, the inner range starts after the opening quote, and an
        // escaped quote does not close the value. The mask runs to the end of the value, closing
        // quote included, and the comment starts at the hash that follows a blank.
        QTest::newRow("export, escaped quote, comment")
            << "  export  API_KEY = \"a\\\"b\" # note"
            << "" << QStringList{"2:export",  "10:API_KEY", "18:=",       "20:\"a\\\"b\"",
                                 "21:a\\\"b", "27:# note",  "21:a\\\"b\""}
            << true << "";
        // In single quotes a backslash escapes nothing, so the inner value ends at the second
        // quote. What follows, the last quote too, stays in the value and the mask without opening
        // a new quote.
        QTest::newRow("single quotes have no escape")
            << "KEY='a\\'b'"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:'a\\'b'", "5:a\\", "-", "5:a\\'b'"} << true
            << "";
        // A hash counts as a comment only after a blank, so here it belongs to the value.
        QTest::newRow("hash without blank is value")
            << "KEY=abc#def"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:abc#def", "-", "-", "4:abc#def"} << false
            << "";
        // The blank before the hash is trimmed off the value, which becomes "abc" at 4.
        QTest::newRow("hash after blank is comment")
            << "KEY=abc #def"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:abc", "-", "8:#def", "4:abc"} << false
            << "";
        // Tabs count as blanks: the blank inside "v w" is kept and the tab after it is dropped.
        QTest::newRow("tabs are blanks")
            << "\tKEY\t=\tv w\t#c"
            << "" << QStringList{"-", "1:KEY", "5:=", "7:v w", "-", "11:#c", "7:v w"} << false
            << "";
        // A line whose first non-blank is a hash is a comment only and has no other part.
        QTest::newRow("comment line")
            << "  # KEY=value"
            << "" << QStringList{"-", "-", "-", "-", "-", "2:# KEY=value", "-"} << false << "";
        QTest::newRow("blank line")
            << " \t "
            << "" << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << "";
        // Without an equals sign the line yields nothing, not even a mask.
        QTest::newRow("no equals sign")
            << "KEY"
            << "" << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << "";
        // The hash has no blank before it, so it is no comment; the line then has no usable equals
        // sign and yields nothing.
        QTest::newRow("hash before equals")
            << "A#B=1"
            << "" << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << "";
        // With a blank before the hash, the comment starts at 2 and swallows the equals sign.
        QTest::newRow("comment before equals")
            << "A #B=1"
            << "" << QStringList{"-", "-", "-", "-", "-", "2:#B=1", "-"} << false << "";
        // An equals sign without a key still gives a value and a mask.
        QTest::newRow("no key") << "=value"
                                << ""
                                << QStringList{"-", "-", "0:=", "1:value", "-", "-", "1:value"}
                                << false << "";
        // An empty value gives no value range and so no mask.
        QTest::newRow("no value") << "KEY="
                                  << "" << QStringList{"-", "0:KEY", "3:=", "-", "-", "-", "-"}
                                  << false << "";
        QTest::newRow("no value, comment")
            << "KEY=  # c"
            << "" << QStringList{"-", "0:KEY", "3:=", "-", "-", "6:# c", "-"} << false << "";
        // "export" alone has no equals sign and yields nothing.
        QTest::newRow("export alone is a key region")
            << "export"
            << "" << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << "";
        // "export" is taken as the keyword only when a blank follows it; otherwise it is part of
        // the key.
        QTest::newRow("export=1 is a key")
            << "export=1"
            << "" << QStringList{"-", "0:export", "6:=", "7:1", "-", "-", "7:1"} << false << "";
        QTest::newRow("exportX=1 is a key")
            << "exportX=1"
            << "" << QStringList{"-", "0:exportX", "7:=", "8:1", "-", "-", "8:1"} << false << "";
        QTest::newRow("export keyword")
            << "export K=1"
            << "" << QStringList{"0:export", "7:K", "8:=", "9:1", "-", "-", "9:1"} << false << "";

        // Quoted values: the mask runs from after the opening quote to the
        // end of the value, so no part of a secret ever shows.
        QTest::newRow("empty quotes mask the closing quote")
            << "KEY=\"\""
            << "" << QStringList{"-", "0:KEY", "3:=", "4:\"\"", "-", "-", "5:\""} << true << "";
        QTest::newRow("hash inside quotes is value")
            << "KEY=\"a #b\""
            << "" << QStringList{"-", "0:KEY", "3:=", "4:\"a #b\"", "5:a #b", "-", "5:a #b\""}
            << true << "";
        QTest::newRow("hash inside single quotes is value")
            << "KEY='x #y' # c"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:'x #y'", "5:x #y", "11:# c", "5:x #y'"}
            << true << "";
        // Text after the closing quote stays in the value up to the blank before the hash. The
        // mask starts at 5 and takes the closing quote and " trailing".
        QTest::newRow("text after the closing quote is masked")
            << "KEY=\"a\" trailing # c"
            << "" << QStringList{"-",   "0:KEY",  "3:=",           "4:\"a\" trailing",
                                 "5:a", "17:# c", "5:a\" trailing"}
            << true << "";
        // With no blank between the closing quote and the hash, "#x" is still value.
        QTest::newRow("hash right after closing quote is value")
            << "KEY=\"a\"#x"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:\"a\"#x", "5:a", "-", "5:a\"#x"} << true
            << "";
        // Inside an open quote a hash is not a comment. No inner range exists, the mask runs to
        // the end of the line and the quote stays open.
        QTest::newRow("unclosed double quote continues")
            << "KEY=\"abc # not a comment"
            << "" << QStringList{"-",
                                 "0:KEY",
                                 "3:=",
                                 "4:\"abc # not a comment",
                                 "-",
                                 "-",
                                 "5:abc # not a comment"}
            << true << "\"";
        // A bare opening quote leaves nothing to mask but still opens the value for the next line.
        QTest::newRow("bare opening double quote")
            << "KEY=\""
            << "" << QStringList{"-", "0:KEY", "3:=", "4:\"", "-", "-", "-"} << true << "\"";
        // An escaped quote does not close a double-quoted value, so it stays open.
        QTest::newRow("escaped closing quote keeps it open")
            << "KEY=\"abc\\\""
            << "" << QStringList{"-", "0:KEY", "3:=", "4:\"abc\\\"", "-", "-", "5:abc\\\""} << true
            << "\"";
        // Trailing blanks are trimmed from the value and the mask even while the quote stays open.
        QTest::newRow("unclosed single quote continues")
            << "KEY='abc #x  "
            << "" << QStringList{"-", "0:KEY", "3:=", "4:'abc #x", "-", "-", "5:abc #x"} << true
            << "'";
        // The backslash escapes nothing in single quotes, so the final quote closes the value.
        QTest::newRow("single quote: backslash does not escape")
            << "KEY='abc\\'"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:'abc\\'", "5:abc\\", "-", "5:abc\\'"}
            << true << "";
        // Backquotes work like double quotes: they close the value, and backslash escapes apply
        // (next row).
        QTest::newRow("backquotes are quotes")
            << "KEY=`a #b` # c"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:`a #b`", "5:a #b", "11:# c", "5:a #b`"}
            << true << "";
        QTest::newRow("escaped backquote keeps it open")
            << "KEY=`abc\\`"
            << "" << QStringList{"-", "0:KEY", "3:=", "4:`abc\\`", "-", "-", "5:abc\\`"} << true
            << "`";
        // The first line of a multi-line key after the export keyword.
        QTest::newRow("unclosed backquote continues")
            << "export KEY=`-----BEGIN"
            << ""
            << QStringList{"0:export", "7:KEY", "10:=", "11:`-----BEGIN", "-", "-", "12:-----BEGIN"}
            << true << "`";

        // Lines inside a quoted value that opened on an earlier line.
        QTest::newRow("continuation line is value whole")
            << "  export A=b # c"
            << "\""
            << QStringList{"-", "-", "-", "0:  export A=b # c", "-", "-", "0:  export A=b # c"}
            << true << "\"";
        QTest::newRow("continuation line with escaped quote")
            << "a\\\"b"
            << "\"" << QStringList{"-", "-", "-", "0:a\\\"b", "-", "-", "0:a\\\"b"} << true << "\"";
        // The value ends at the closing quote and the blank after it is dropped. The comment at 21
        // follows a blank, and the quote is closed afterwards.
        QTest::newRow("closing continuation line") << "-----END KEY----- \"  # done"
                                                   << "\"" << QStringList{"-",
                                                                          "-",
                                                                          "-",
                                                                          "0:-----END KEY----- \"",
                                                                          "-",
                                                                          "21:# done",
                                                                          "0:-----END KEY----- \""}
                                                   << true << "";
        // An empty continuation line has no ranges but stays quoted and open.
        QTest::newRow("empty continuation line")
            << ""
            << "\"" << QStringList{"-", "-", "-", "-", "-", "-", "-"} << true << "\"";
        // Only the quote that opened the value closes it.
        QTest::newRow("single-quoted continuation ignores double quotes")
            << "a\"b # c"
            << "'" << QStringList{"-", "-", "-", "0:a\"b # c", "-", "-", "0:a\"b # c"} << true
            << "'";
        // The backslash escapes nothing in single quotes, so the quote at 2 closes the value, and
        // the comment at 4 follows a blank.
        QTest::newRow("closing single-quoted continuation")
            << "x\\' # c"
            << "'" << QStringList{"-", "-", "-", "0:x\\'", "-", "4:# c", "0:x\\'"} << true << "";
        QTest::newRow("backquoted continuation ignores single quotes")
            << "it's"
            << "`" << QStringList{"-", "-", "-", "0:it's", "-", "-", "0:it's"} << true << "`";
        // The escaped backquote at 2 is skipped, the backquote at 4 closes, and "#x" right after
        // it is still value.
        QTest::newRow("backquoted continuation: escaped backquote")
            << "a\\`b`#x"
            << "`" << QStringList{"-", "-", "-", "0:a\\`b`#x", "-", "-", "0:a\\`b`#x"} << true
            << "";
        // The closing backquote at 3 ends the value, and the hash at 5 after a blank starts the
        // comment.
        QTest::newRow("closing backquoted continuation")
            << "END` # c"
            << "`" << QStringList{"-", "-", "-", "0:END`", "-", "5:# c", "0:END`"} << true << "";
    }
    void parse()
    {
        QFETCH(QString, line);
        QFETCH(QString, openBefore);
        QFETCH(QStringList, parts);
        QFETCH(bool, quoted);
        QFETCH(QString, openAfter);
        // Embed the line in a text so that nothing outside its range is read.
        const QString text = QStringLiteral("X=\"\n") + line + QStringLiteral("\nY=1");
        const EnvLineInfo info = EnvLineInfo::parse(
            text, TextRange{4, line.size()}, openBefore.isEmpty() ? 0 : openBefore[0].unicode());
        auto at = [&](const std::optional<TextRange> &r) {
            if (!r) return QStringLiteral("-");
            // Subtracting 4 turns an absolute location into one relative to the line, matching the
            // rows.
            return QString::number(r->location - 4) + u':' + text.sliced(r->location, r->length);
        };
        const QStringList got{at(info.exportRange()),     at(info.keyRange()),
                              at(info.equalsRange()),     at(info.valueRange()),
                              at(info.innerValueRange()), at(info.commentRange()),
                              at(info.maskRange())};
        QCOMPARE(got, parts);
        QCOMPARE(info.isQuoted(), quoted);
        // openQuote() returns 0 when no quote is left open.
        QCOMPARE(info.openQuote() ? QString(QChar(info.openQuote())) : QString(), openAfter);
        // continuesValue() must be true exactly when a quote is left open.
        QCOMPARE(info.continuesValue(), !openAfter.isEmpty());
    }

    void masks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("masks");
        QTest::newRow("empty") << "" << QStringList{};
        // The line ranges exclude the terminators CR LF, CR, LS, NEL, PS and LF. For example B=22
        // starts at 5, after the two units of CR LF, and its value is at 7.
        QTest::newRow("one per line, every terminator")
            << QString::fromUtf16(u"A=1\r\nB=22\rC=3\u2028D=4\u0085E=5\u2029F=6\n")
            << QStringList{"2:1 in 0:A=1",   "7:22 in 5:B=22", "12:3 in 10:C=3",
                           "16:4 in 14:D=4", "20:5 in 18:E=5", "24:6 in 22:F=6"};
        // The comment line, "B=" and "C" give no span. Each empty quote still gives a one-unit
        // mask, and the line range of E keeps its comment.
        QTest::newRow("comments, keys without value and empty quotes")
            << "# A=1\nB=\nC\nD=\"\"\nE='' # c"
            << QStringList{"14:\" in 11:D=\"\"", "19:' in 16:E='' # c"};
        // Lines inside the quote are masked whole. "MIIB#x" is not a comment, the empty line gives
        // no span and "=abc" is not an assignment. The last line masks up to the closing quote,
        // the comment stays outside the mask, and NEXT=1 at 61 is read normally again.
        QTest::newRow("PEM key over several lines")
            << "KEY=\"-----BEGIN KEY-----\nMIIB#x\n\n=abc\n-----END KEY-----\" # c\nNEXT=1"
            << QStringList{"5:-----BEGIN KEY----- in 0:KEY=\"-----BEGIN KEY-----",
                           "25:MIIB#x in 25:MIIB#x", "33:=abc in 33:=abc",
                           "38:-----END KEY-----\" in 38:-----END KEY-----\" # c",
                           "66:1 in 61:NEXT=1"};
        // The quote left open reaches the end, so "B=secret" is masked whole, and the final LF
        // adds no line and no span.
        QTest::newRow("value left open to the end of the text")
            << "A=\"x\nB=secret\n"
            << QStringList{"3:x in 0:A=\"x", "5:B=secret in 5:B=secret"};
        // Every quote dotenv readers accept over several lines hides the lines
        // it spans, up to the closing quote of the same kind.
        QTest::newRow("single-quoted key over several lines")
            << "A='x\nMIIB\"y\nz' # c\nB=2"
            << QStringList{"3:x in 0:A='x", "5:MIIB\"y in 5:MIIB\"y", "12:z' in 12:z' # c",
                           "21:2 in 19:B=2"};
        // The escaped backquote in "#y'\`" does not close the value; the backquote on the next
        // line does.
        QTest::newRow("backquoted key over several lines")
            << "A=`x\n#y'\\`\nz` #c\nB=2"
            << QStringList{"3:x in 0:A=`x", "5:#y'\\` in 5:#y'\\`", "11:z` in 11:z` #c",
                           "19:2 in 17:B=2"};
        QTest::newRow("single quote left open to the end of the text")
            << "A='x\nB=2" << QStringList{"3:x in 0:A='x", "5:B=2 in 5:B=2"};
        // CR LF is one terminator inside a continued value too, so "y\"" starts at 6.
        QTest::newRow("CR LF inside a continued value")
            << "A=\"x\r\ny\"\r\n"
            << QStringList{"3:x in 0:A=\"x", "6:y\" in 6:y\""};
    }
    void masks()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, masks);
        QCOMPARE(describe(text, EnvMasking::masks(text)), masks);
    }

    // Masks do not stop at the size limit of the colours: a big file still
    // hides its values.
    void masksAtAnySize_data()
    {
        QTest::addColumn<int>("bytes");
        // maxBytes counts bytes of UTF-8, as the check on the built text shows.
        QTest::newRow("at the limit") << int(EnvMasking::maxBytes);
        QTest::newRow("one byte over") << int(EnvMasking::maxBytes) + 1;
        QTest::newRow("two MiB") << 2 * 1024 * 1024;
    }
    void masksAtAnySize()
    {
        QFETCH(int, bytes);
        // "K=" + "é" ... padded to the byte count with "x".
        QString text = QStringLiteral("K=");
        text += QString(200, QChar(0xE9));
        text += QString(bytes - 2 - 400, u'x');
        QCOMPARE(text.toUtf8().size(), bytes);
        const auto masks = EnvMasking::masks(text);
        // A single line gives one span whose value is everything after "K=", size - 2 units, at
        // any size.
        QCOMPARE(masks.size(), 1);
        QCOMPARE(masks.first().valueRange, (TextRange{2, text.size() - 2}));
    }

    void lineContains_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("contains");
        QTest::newRow("before") << 9 << false;
        QTest::newRow("start") << 10 << true;
        QTest::newRow("inside") << 12 << true;
        QTest::newRow("end, before the terminator") << 15 << true;
        QTest::newRow("after") << 16 << false;
    }
    void lineContains()
    {
        QFETCH(int, position);
        QFETCH(bool, contains);
        // The line range here is 10 to 15. Positions 10 through 15 count, so the position just
        // past the last unit, before the terminator, is inside and 16 is not.
        const EnvMaskSpan span{TextRange{11, 2}, TextRange{10, 5}};
        QCOMPARE(span.lineContains(position), contains);
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestEnvMasking)
#include "tst_envmasking.moc"
