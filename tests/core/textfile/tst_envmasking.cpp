#include "core/textfile/EnvLineInfo.h"
#include "core/textfile/EnvMasking.h"

#include <QTest>

namespace {

// "LOC:covered text", or "-" when the part is absent.
QString part(QStringView text, const std::optional<TextRange> &r)
{
    if (!r) return QStringLiteral("-");
    return QString::number(r->location) + u':' + text.sliced(r->location, r->length).toString();
}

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
        QTest::addColumn<bool>("continuation");
        // export, key, equals, value, inner, comment, mask: "LOC:text" or "-"
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<bool>("continues");

        QTest::newRow("plain assignment")
            << "KEY=value" << false
            << QStringList{"-", "0:KEY", "3:=", "4:value", "-", "-", "4:value"} << false << false;
        QTest::newRow("export, escaped quote, comment")
            << "  export  API_KEY = \"a\\\"b\" # note" << false
            << QStringList{"2:export",  "10:API_KEY", "18:=",       "20:\"a\\\"b\"",
                           "21:a\\\"b", "27:# note",  "21:a\\\"b\""}
            << true << false;
        QTest::newRow("single quotes have no escape")
            << "KEY='a\\'b'" << false
            << QStringList{"-", "0:KEY", "3:=", "4:'a\\'b'", "5:a\\", "-", "5:a\\'b'"} << true
            << false;
        QTest::newRow("hash without blank is value")
            << "KEY=abc#def" << false
            << QStringList{"-", "0:KEY", "3:=", "4:abc#def", "-", "-", "4:abc#def"} << false
            << false;
        QTest::newRow("hash after blank is comment")
            << "KEY=abc #def" << false
            << QStringList{"-", "0:KEY", "3:=", "4:abc", "-", "8:#def", "4:abc"} << false << false;
        QTest::newRow("tabs are blanks")
            << "\tKEY\t=\tv w\t#c" << false
            << QStringList{"-", "1:KEY", "5:=", "7:v w", "-", "11:#c", "7:v w"} << false << false;
        QTest::newRow("comment line")
            << "  # KEY=value" << false
            << QStringList{"-", "-", "-", "-", "-", "2:# KEY=value", "-"} << false << false;
        QTest::newRow("blank line")
            << " \t " << false << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << false;
        QTest::newRow("no equals sign")
            << "KEY" << false << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << false;
        QTest::newRow("hash before equals")
            << "A#B=1" << false << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false << false;
        QTest::newRow("comment before equals")
            << "A #B=1" << false << QStringList{"-", "-", "-", "-", "-", "2:#B=1", "-"} << false
            << false;
        QTest::newRow("no key") << "=value" << false
                                << QStringList{"-", "-", "0:=", "1:value", "-", "-", "1:value"}
                                << false << false;
        QTest::newRow("no value") << "KEY=" << false
                                  << QStringList{"-", "0:KEY", "3:=", "-", "-", "-", "-"} << false
                                  << false;
        QTest::newRow("no value, comment")
            << "KEY=  # c" << false << QStringList{"-", "0:KEY", "3:=", "-", "-", "6:# c", "-"}
            << false << false;
        QTest::newRow("export alone is a key region")
            << "export" << false << QStringList{"-", "-", "-", "-", "-", "-", "-"} << false
            << false;
        QTest::newRow("export=1 is a key")
            << "export=1" << false << QStringList{"-", "0:export", "6:=", "7:1", "-", "-", "7:1"}
            << false << false;
        QTest::newRow("exportX=1 is a key")
            << "exportX=1" << false << QStringList{"-", "0:exportX", "7:=", "8:1", "-", "-", "8:1"}
            << false << false;
        QTest::newRow("export keyword")
            << "export K=1" << false
            << QStringList{"0:export", "7:K", "8:=", "9:1", "-", "-", "9:1"} << false << false;

        // Quoted values: the mask runs from after the opening quote to the
        // end of the value, so no part of a secret ever shows.
        QTest::newRow("empty quotes mask the closing quote")
            << "KEY=\"\"" << false << QStringList{"-", "0:KEY", "3:=", "4:\"\"", "-", "-", "5:\""}
            << true << false;
        QTest::newRow("hash inside quotes is value")
            << "KEY=\"a #b\"" << false
            << QStringList{"-", "0:KEY", "3:=", "4:\"a #b\"", "5:a #b", "-", "5:a #b\""} << true
            << false;
        QTest::newRow("hash inside single quotes is value")
            << "KEY='x #y' # c" << false
            << QStringList{"-", "0:KEY", "3:=", "4:'x #y'", "5:x #y", "11:# c", "5:x #y'"} << true
            << false;
        QTest::newRow("text after the closing quote is masked")
            << "KEY=\"a\" trailing # c" << false
            << QStringList{"-",   "0:KEY",  "3:=",           "4:\"a\" trailing",
                           "5:a", "17:# c", "5:a\" trailing"}
            << true << false;
        QTest::newRow("hash right after closing quote is value")
            << "KEY=\"a\"#x" << false
            << QStringList{"-", "0:KEY", "3:=", "4:\"a\"#x", "5:a", "-", "5:a\"#x"} << true
            << false;
        QTest::newRow("unclosed double quote continues")
            << "KEY=\"abc # not a comment" << false << QStringList{"-",
                                                                   "0:KEY",
                                                                   "3:=",
                                                                   "4:\"abc # not a comment",
                                                                   "-",
                                                                   "-",
                                                                   "5:abc # not a comment"}
            << true << true;
        QTest::newRow("bare opening double quote")
            << "KEY=\"" << false << QStringList{"-", "0:KEY", "3:=", "4:\"", "-", "-", "-"} << true
            << true;
        QTest::newRow("escaped closing quote keeps it open")
            << "KEY=\"abc\\\"" << false
            << QStringList{"-", "0:KEY", "3:=", "4:\"abc\\\"", "-", "-", "5:abc\\\""} << true
            << true;
        QTest::newRow("unclosed single quote masked to the end")
            << "KEY='abc #x  " << false
            << QStringList{"-", "0:KEY", "3:=", "4:'abc #x", "-", "-", "5:abc #x"} << true << false;

        // Lines inside a double-quoted value that opened on an earlier line.
        QTest::newRow("continuation line is value whole")
            << "  export A=b # c" << true
            << QStringList{"-", "-", "-", "0:  export A=b # c", "-", "-", "0:  export A=b # c"}
            << true << true;
        QTest::newRow("continuation line with escaped quote")
            << "a\\\"b" << true << QStringList{"-", "-", "-", "0:a\\\"b", "-", "-", "0:a\\\"b"}
            << true << true;
        QTest::newRow("closing continuation line")
            << "-----END KEY----- \"  # done" << true << QStringList{"-",
                                                                     "-",
                                                                     "-",
                                                                     "0:-----END KEY----- \"",
                                                                     "-",
                                                                     "21:# done",
                                                                     "0:-----END KEY----- \""}
            << true << false;
        QTest::newRow("empty continuation line")
            << "" << true << QStringList{"-", "-", "-", "-", "-", "-", "-"} << true << true;
    }
    void parse()
    {
        QFETCH(QString, line);
        QFETCH(bool, continuation);
        QFETCH(QStringList, parts);
        QFETCH(bool, quoted);
        QFETCH(bool, continues);
        // Embed the line in a text so that nothing outside its range is read.
        const QString text = QStringLiteral("X=\"\n") + line + QStringLiteral("\nY=1");
        const EnvLineInfo info = EnvLineInfo::parse(text, TextRange{4, line.size()}, continuation);
        auto at = [&](const std::optional<TextRange> &r) {
            if (!r) return QStringLiteral("-");
            return QString::number(r->location - 4) + u':' + text.sliced(r->location, r->length);
        };
        const QStringList got{at(info.exportRange()),     at(info.keyRange()),
                              at(info.equalsRange()),     at(info.valueRange()),
                              at(info.innerValueRange()), at(info.commentRange()),
                              at(info.maskRange())};
        QCOMPARE(got, parts);
        QCOMPARE(info.isQuoted(), quoted);
        QCOMPARE(info.continuesValue(), continues);
    }

    void masks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("masks");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("one per line, every terminator")
            << QString::fromUtf16(u"A=1\r\nB=22\rC=3\u2028D=4\u0085E=5\u2029F=6\n")
            << QStringList{"2:1 in 0:A=1",   "7:22 in 5:B=22", "12:3 in 10:C=3",
                           "16:4 in 14:D=4", "20:5 in 18:E=5", "24:6 in 22:F=6"};
        QTest::newRow("comments, keys without value and empty quotes")
            << "# A=1\nB=\nC\nD=\"\"\nE='' # c"
            << QStringList{"14:\" in 11:D=\"\"", "19:' in 16:E='' # c"};
        QTest::newRow("PEM key over several lines")
            << "KEY=\"-----BEGIN KEY-----\nMIIB#x\n\n=abc\n-----END KEY-----\" # c\nNEXT=1"
            << QStringList{"5:-----BEGIN KEY----- in 0:KEY=\"-----BEGIN KEY-----",
                           "25:MIIB#x in 25:MIIB#x", "33:=abc in 33:=abc",
                           "38:-----END KEY-----\" in 38:-----END KEY-----\" # c",
                           "66:1 in 61:NEXT=1"};
        QTest::newRow("value left open to the end of the text")
            << "A=\"x\nB=secret\n"
            << QStringList{"3:x in 0:A=\"x", "5:B=secret in 5:B=secret"};
        QTest::newRow("single quote does not continue")
            << "A='x\nB=2" << QStringList{"3:x in 0:A='x", "7:2 in 5:B=2"};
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
        const EnvMaskSpan span{TextRange{11, 2}, TextRange{10, 5}};
        QCOMPARE(span.lineContains(position), contains);
    }
};

QTEST_APPLESS_MAIN(TestEnvMasking)
#include "tst_envmasking.moc"
