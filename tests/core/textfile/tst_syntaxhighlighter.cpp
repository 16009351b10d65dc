/*
 * Data-driven Qt tests for the syntax highlighter and for language detection. Each spans row pairs
 * a language and a text with the spans expected from SyntaxHighlighter::spans. describe turns
 * those spans into "style@offset:text" strings, so a failing comparison shows which characters got
 * which style. Other slots check the byte size past which no spans come back, the language chosen
 * from a file name and optional content, which .jsonc names allow JSON comments, which languages
 * count as code, and the built-in keyword lists. Each test slot reads its rows with QFETCH from
 * the matching _data slot, so column names and types must agree in both.
 */
#include "core/textfile/SyntaxHighlighter.h"
#include "core/textfile/SyntaxLanguage.h"

#include <QTest>

namespace {

// "style@LOC:covered text" per span, in the order found.
QStringList describe(const QString &text, const QList<SyntaxSpan> &spans)
{
    QStringList out;
    for (const SyntaxSpan &s : spans) {
        // Offsets are UTF-16 code units, as QString::sliced counts them, and sliced requires the
        // range to lie inside text, so a span reaching past the end breaks its precondition
        // instead of giving a readable mismatch.
        out << QString(syntaxStyleName(s.style)) + u'@' + QString::number(s.range.location) + u':' +
                   text.sliced(s.range.location, s.range.length);
    }
    return out;
}

} // namespace

// Registers the enum with Qt's meta-type system so addColumn and QFETCH can store it in test rows
// and read it back.
Q_DECLARE_METATYPE(SyntaxLanguage::Value)

class TestSyntaxHighlighter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spans_data()
    {
        QTest::addColumn<SyntaxLanguage::Value>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("spans");
        using L = SyntaxLanguage;

        // Program text.
        QTest::newRow("shell: # inside a word")
            << L::shell << "echo a#b" << QStringList{"keyword@0:echo"};
        // A shell # starts a comment only at the start or after a blank: in the row above it stays
        // inside the word, here it follows the space at 6 and opens a comment at 7.
        QTest::newRow("shell: # after a blank")
            << L::shell << "echo a #b" << QStringList{"keyword@0:echo", "comment@7:#b"};
        // Offsets count the LF: "#!/bin/sh\n" is 10 units, x is at 10 and the tab at 11, so the
        // comment opens at 12; the lone CR does not end it, and it runs on through "#z".
        QTest::newRow("shell: # at start, after LF and tab")
            << L::shell << "#!/bin/sh\nx\t#y\r#z"
            << QStringList{"comment@0:#!/bin/sh", "comment@12:#y\r#z"};
        // Each punctuation character is its own span, so && yields two spans at 13 and 14; the
        // names x, ls, wc, y, z and w get no span, and the 1 inside the brackets is a number.
        QTest::newRow("shell: punctuation")
            << L::shell << "x=$(ls | wc) && y[1]>z<w;"
            << QStringList{"punctuation@1:=",  "punctuation@2:$",  "punctuation@3:(",
                           "punctuation@7:|",  "punctuation@11:)", "punctuation@13:&",
                           "punctuation@14:&", "punctuation@17:[", "number@18:1",
                           "punctuation@19:]", "punctuation@20:>", "punctuation@22:<",
                           "punctuation@24:;"};
        // Backquotes in shell yield neither a string nor punctuation.
        QTest::newRow("shell: backquote is no string") << L::shell << "`ls`" << QStringList{};
        // In hash languages # opens a comment anywhere, even in the middle of a word.
        QTest::newRow("hash: # anywhere") << L::hash << "a#b" << QStringList{"comment@1:#b"};
        // Keyword lookup here matches exact spelling only: None at 5 and NOT at 20 match, while
        // NONE, none and TRUE get nothing.
        QTest::newRow("hash: keywords are case-sensitive upwards")
            << L::hash << "NONE None none TRUE NOT"
            << QStringList{"keyword@5:None", "keyword@20:NOT"};
        // A single-quoted 'a' is one three-unit string at 5, and the colon after it is separate
        // punctuation at 8.
        QTest::newRow("hash: punctuation")
            << L::hash << "d = {'a': [1, 2]}"
            << QStringList{"punctuation@2:=",  "punctuation@4:{",  "string@5:'a'",
                           "punctuation@8::",  "punctuation@10:[", "number@11:1",
                           "punctuation@12:,", "number@14:2",      "punctuation@15:]",
                           "punctuation@16:}"};
        QTest::newRow("cLike: unterminated block comment")
            << L::cLike << "x /* never\nclosed" << QStringList{"comment@2:/* never\nclosed"};
        QTest::newRow("cLike: block comment closes at the first */")
            << L::cLike << "/*/ a */ b */" << QStringList{"comment@0:/*/ a */"};
        // A // inside a double-quoted string belongs to the string; the real comment starts at 14,
        // after the semicolon at 12.
        QTest::newRow("cLike: // inside a string")
            << L::cLike << "s = \"a // b\"; // c"
            << QStringList{"string@4:\"a // b\"", "punctuation@12:;", "comment@14:// c"};
        // Unlike hash, TRUE and Return match here whatever their case, but returned does not,
        // because whole words are compared.
        QTest::newRow("cLike: TRUE matches in lower case")
            << L::cLike << "TRUE Return returned"
            << QStringList{"keyword@0:TRUE", "keyword@5:Return"};
        // Hex is not read, so 0x1F yields only the 0. An exponent needs digits after e, with an
        // optional sign, so 1e at 16 and 1e+ at 22 give just the 1, while 3. at 19 keeps its dot.
        QTest::newRow("cLike: numbers")
            << L::cLike << "0x1F 1e5 2.5E-3 1e 3. 1e+"
            << QStringList{"number@0:0",  "number@5:1e5", "number@9:2.5E-3",
                           "number@16:1", "number@19:3.", "number@22:1"};
        // A leading minus is neither punctuation nor part of the number in cLike, unlike in JSON
        // below.
        QTest::newRow("cLike: minus is not part of a number")
            << L::cLike << "-1" << QStringList{"number@1:1"};
        // Words are runs of letters, digits and underscores, so _if, if2 and for_ are not
        // keywords; only the bare for at 13 is one.
        QTest::newRow("cLike: words hold digits and _")
            << L::cLike << "_if if2 for_ for" << QStringList{"keyword@13:for"};
        // é is not a word character and does not join the letters after it, so for at 1 is still a
        // keyword and the 1 after é at 6 is a number.
        QTest::newRow("cLike: non-ASCII letters start no word")
            << L::cLike << QString::fromUtf16(u"\u00e9for \u00e91")
            << QStringList{"keyword@1:for", "number@6:1"};
        // A plain LF ends a quoted string without closing it: 'a stops at the LF at 2, then the '
        // at 4 opens a new string that runs to the next LF.
        QTest::newRow("cLike: line feed ends quoted strings")
            << L::cLike << "'a\nb' \"c\nd" << QStringList{"string@0:'a", "string@4:' \"c"};
        // A backslash just before the LF keeps the string open onto the next line.
        QTest::newRow("cLike: backslash continues a string")
            << L::cLike << "\"a\\\nb\" x" << QStringList{"string@0:\"a\\\nb\""};
        // Backquoted strings are not ended by a line feed; the ; after the closing backquote is at
        // 6.
        QTest::newRow("cLike: backquote spans lines")
            << L::cLike << "`a\nb` ;" << QStringList{"string@0:`a\nb`", "punctuation@6:;"};
        // \' escapes the quote, so the first string runs to the third ' at 3; a backslash as the
        // last character leaves an unterminated two-unit string at 5.
        QTest::newRow("cLike: escaped quote and final backslash")
            << L::cLike << "'\\'' \"\\" << QStringList{"string@0:'\\''", "string@5:\"\\"};

        // JSON.
        QTest::newRow("json: key after blanks and a line break")
            << L::json << "{\"k\" \t\r\n :1}"
            << QStringList{"punctuation@0:{", "key@1:\"k\"", "punctuation@9::", "number@10:1",
                           "punctuation@11:}"};
        // A string is a key only when a colon follows, after any blanks or line breaks, as the row
        // above shows with the colon at 9; at the end of the text it stays a plain string.
        QTest::newRow("json: string at the very end")
            << L::json << "\"k\"  " << QStringList{"string@0:\"k\""};
        // In JSON a minus joins a number only when a digit follows; before a letter it is
        // punctuation, and a gets nothing.
        QTest::newRow("json: minus before a letter")
            << L::json << "-a" << QStringList{"punctuation@0:-"};
        // JSON numbers take a leading minus and accept 1.e5; a bare 1e still stops at 1, 2. keeps
        // its dot, and -3E+2 is one span.
        QTest::newRow("json: numbers")
            << L::json << "[1.e5, -0, 1e, 2., -3E+2]"
            << QStringList{"punctuation@0:[",  "number@1:1.e5",   "punctuation@5:,",
                           "number@7:-0",      "punctuation@9:,", "number@11:1",
                           "punctuation@13:,", "number@15:2.",    "punctuation@17:,",
                           "number@19:-3E+2",  "punctuation@24:]"};
        // true, false and null are keywords only as whole words: truex and true_ get nothing, and
        // true1 is no keyword, though its 1 at 16 is read as a number.
        QTest::newRow("json: literals stand alone")
            << L::json << "truex true_ true1 [null,false]"
            << QStringList{"number@16:1",      "punctuation@18:[", "keyword@19:null",
                           "punctuation@23:,", "keyword@24:false", "punctuation@29:]"};
        QTest::newRow("json: comments in any JSON file")
            << L::json << "// a\n/* b\n*/ 1 /* c"
            << QStringList{"comment@0:// a", "comment@5:/* b\n*/", "number@13:1",
                           "comment@15:/* c"};
        // An escaped quote does not end the string, and an unterminated string runs to the end of
        // the text.
        QTest::newRow("json: escapes and unterminated string")
            << L::json << "\"a\\\"b\" \"c" << QStringList{"string@0:\"a\\\"b\"", "string@7:\"c"};

        // YAML.
        QTest::newRow("yaml: key, value, comment")
            << L::yaml << "key: value # c"
            << QStringList{"key@0:key", "punctuation@3::", "string@5:value", "comment@11:# c"};
        // Only the first colon on a line separates key from value; later colons stay in the value
        // string, and offsets run on across the LF, with time at 19.
        QTest::newRow("yaml: colons inside the value")
            << L::yaml << "url: http://x.y:80\ntime: 12:30"
            << QStringList{"key@0:url",   "punctuation@3::",  "string@5:http://x.y:80",
                           "key@19:time", "punctuation@23::", "string@25:12:30"};
        // A - followed by a blank is list punctuation, and the rest of the line is read again, so
        // "a: 1" gives key, colon and number; a lone - is punctuation too, but -x with no blank is
        // part of the key.
        QTest::newRow("yaml: list items")
            << L::yaml << "- item\n- a: 1\n-\n-x: y"
            << QStringList{"punctuation@0:-",  "punctuation@7:-",  "key@9:a",
                           "punctuation@10::", "number@12:1",      "punctuation@14:-",
                           "key@16:-x",        "punctuation@18::", "string@20:y"};
        // --- and ... are section markers even with blanks around them, as ... at 5 shows, but
        // ---- is not.
        QTest::newRow("yaml: document markers")
            << L::yaml << "---\n ... \n----" << QStringList{"section@0:---", "section@5:..."};
        // # opens a YAML comment at the start of a line, or after a blank as in the first YAML
        // row; without a blank before it, a#b is a key and v#w a value.
        QTest::newRow("yaml: comment rules")
            << L::yaml << "#c\na#b: c\nk: v#w"
            << QStringList{"comment@0:#c", "key@3:a#b",        "punctuation@6::", "string@8:c",
                           "key@10:k",     "punctuation@11::", "string@13:v#w"};
        // A key may have no value, and a quoted key may have blanks before its colon at 11; the
        // blanks around 'q' fall outside its string span at 14.
        QTest::newRow("yaml: key alone and quoted key")
            << L::yaml << "key:\n\"a b\" :  'q' "
            << QStringList{"key@0:key", "punctuation@3::", "key@5:\"a b\"",
                           "punctuation@11::", "string@14:'q'"};

        // INI.
        QTest::newRow("ini: section header")
            << L::ini << "[core]"
            << QStringList{"punctuation@0:[", "punctuation@5:]", "section@1:core"};
        // Brackets are listed before the section name, so span order does not follow offsets. With
        // doubled brackets, both pairs are punctuation and the section [a] at 2 overlaps them,
        // while text after the header gets nothing.
        QTest::newRow("ini: doubled header overlaps")
            << L::ini << " [[a]] tail"
            << QStringList{"punctuation@1:[", "punctuation@2:[", "punctuation@4:]",
                           "punctuation@5:]", "section@2:[a]"};
        // A [ with no ] on its line makes no header and colours nothing on that line; on the next
        // line the header ends at the first ] at 8, and the second ] gets no span.
        QTest::newRow("ini: unclosed header")
            << L::ini << "[core\n[a]]"
            << QStringList{"punctuation@6:[", "punctuation@8:]", "section@7:a"};
        // Empty brackets still give both punctuation spans but no section span.
        QTest::newRow("ini: empty header")
            << L::ini << "[]" << QStringList{"punctuation@0:[", "punctuation@1:]"};
        // ; after a blank starts a comment, and the value span b ends before that blank.
        QTest::newRow("ini: value and ; comment")
            << L::ini << "a = b ; c"
            << QStringList{"key@0:a", "punctuation@2:=", "string@4:b", "comment@6:; c"};
        // With no blank before it, ; stays in the value, while # ends the value even when it is
        // not spaced off.
        QTest::newRow("ini: # wins over an earlier ;")
            << L::ini << "a=1;2#3"
            << QStringList{"key@0:a", "punctuation@1:=", "string@2:1;2", "comment@5:#3"};
        // A colon also separates key from value, but x:y, with no blank after the colon, gets no
        // span at all; k: with nothing after it still gets key and colon, and an = inside a colon
        // value stays text.
        QTest::newRow("ini: colon separator")
            << L::ini << "url: http://a\nx:y\nk:\nq : a=b"
            << QStringList{"key@0:url",        "punctuation@3::",  "string@5:http://a",
                           "key@18:k",         "punctuation@19::", "key@21:q",
                           "punctuation@23::", "string@25:a=b"};
        // When = comes before any colon, = is the separator and the colon stays in the value.
        QTest::newRow("ini: equals comes first")
            << L::ini << "a=b: c" << QStringList{"key@0:a", "punctuation@1:=", "string@2:b: c"};

        // Scalar values of YAML and INI.
        QTest::newRow("scalars: keywords")
            << L::yaml << "a: yes\nb: Off\nc: NULL\nd: nil\ne: True"
            << QStringList{"key@0:a",  "punctuation@1::",  "keyword@3:yes",
                           "key@7:b",  "punctuation@8::",  "keyword@10:Off",
                           "key@14:c", "punctuation@15::", "keyword@17:NULL",
                           "key@22:d", "punctuation@23::", "keyword@25:nil",
                           "key@29:e", "punctuation@30::", "keyword@32:True"};
        // Scalar numbers are looser than code numbers: underscores, a sign, a leading dot and
        // several dots are accepted, and the whole value is one number span.
        QTest::newRow("scalars: numbers")
            << L::ini << "a=1_000\nb=-2.5\nc=1e3\nd=1.2.3\ne=+.5"
            << QStringList{"key@0:a",  "punctuation@1:=",  "number@2:1_000",
                           "key@8:b",  "punctuation@9:=",  "number@10:-2.5",
                           "key@15:c", "punctuation@16:=", "number@17:1e3",
                           "key@21:d", "punctuation@22:=", "number@23:1.2.3",
                           "key@29:e", "punctuation@30:=", "number@31:+.5"};
        // A lone e, a value with a blank inside, a value with no digit, and hex all stay strings.
        QTest::newRow("scalars: not numbers")
            << L::ini << "a=e\nb=1 2\nc=--\nd=0x10"
            << QStringList{"key@0:a",  "punctuation@1:=",  "string@2:e",
                           "key@4:b",  "punctuation@5:=",  "string@6:1 2",
                           "key@10:c", "punctuation@11:=", "string@12:--",
                           "key@15:d", "punctuation@16:=", "string@17:0x10"};
        // Numerals are judged by Unicode: Arabic-Indic digits, the fraction ½ and fullwidth digits
        // all count, and a combining mark after a digit stays in the number, but a dot followed
        // only by a combining mark is a string.
        QTest::newRow("scalars: Unicode numerals")
            << L::yaml
            << QString::fromUtf16(
                   u"a: \u0663\u0664\nb: \u00bd\nc: \uff11.\uff15\nd: 1\u0301\ne: .\u0301")
            << QStringList{
                   "key@0:a",  "punctuation@1::",  QString::fromUtf16(u"number@3:\u0663\u0664"),
                   "key@6:b",  "punctuation@7::",  QString::fromUtf16(u"number@9:\u00bd"),
                   "key@11:c", "punctuation@12::", QString::fromUtf16(u"number@14:\uff11.\uff15"),
                   "key@18:d", "punctuation@19::", QString::fromUtf16(u"number@21:1\u0301"),
                   "key@24:e", "punctuation@25::", QString::fromUtf16(u"string@27:.\u0301")};
        // Quoted scalars stay strings even when their content would otherwise be a number or a
        // keyword.
        QTest::newRow("scalars: quoted")
            << L::yaml << "a: '1'\nb: \"yes\""
            << QStringList{"key@0:a", "punctuation@1::", "string@3:'1'",
                           "key@7:b", "punctuation@8::", "string@10:\"yes\""};

        // .env files share the masks' line grammar.
        QTest::newRow("env: every part")
            << L::env << "export KEY=\"v\" # c\nB=x\n#only"
            << QStringList{"keyword@0:export", "key@7:KEY",      "punctuation@10:=",
                           "string@11:\"v\"",  "comment@15:# c", "key@19:B",
                           "punctuation@20:=", "envValue@21:x",  "comment@23:#only"};
        // An open quote carries the value onto later lines, each line becoming its own string
        // span, and # inside it is no comment; after the closing quote, a blank and # at 12 start
        // a real comment. Unquoted values, as in the row above, use the envValue style.
        QTest::newRow("env: value continued over lines")
            << L::env << "K=\"a\n# b\nc\" #d\nX=1"
            << QStringList{"key@0:K",      "punctuation@1:=",  "string@2:\"a",
                           "string@5:# b", "string@9:c\"",     "comment@12:#d",
                           "key@15:X",     "punctuation@16:=", "envValue@17:1"};
        // Single quotes and backquotes carry values across lines in the same way.
        QTest::newRow("env: single quotes and backquotes continue too")
            << L::env << "A='x\n#b\nc' #d\nB=`y\nz`"
            << QStringList{"key@0:A",      "punctuation@1:=", "string@2:'x", "string@5:#b",
                           "string@8:c'",  "comment@11:#d",   "key@14:B",    "punctuation@15:=",
                           "string@16:`y", "string@19:z`"};

        // Markdown and plain text get no spans at all, even where the text looks like code.
        QTest::newRow("markdown gets no spans") << L::markdown << "# Title\n`x`" << QStringList{};
        QTest::newRow("plain gets no spans") << L::plain << "if x = 1" << QStringList{};
    }
    void spans()
    {
        QFETCH(SyntaxLanguage::Value, language);
        QFETCH(QString, text);
        QFETCH(QStringList, spans);
        // Both sides go through describe, so a mismatch prints readable strings rather than raw
        // span structs.
        QCOMPARE(describe(text, SyntaxHighlighter::spans(text, language)), spans);
    }

    void sizeLimit_data()
    {
        QTest::addColumn<SyntaxLanguage::Value>("language");
        using L = SyntaxLanguage;
        // Only the languages that colour text are listed; markdown and plain are left out because
        // they give no spans anyway.
        for (L::Value l : {L::env, L::json, L::yaml, L::ini, L::shell, L::cLike, L::hash})
            QTest::newRow(qPrintable(SyntaxLanguage(l).name())) << l;
    }
    void sizeLimit()
    {
        QFETCH(SyntaxLanguage::Value, language);
        // A line every language colours, padded with two-byte characters so
        // that UTF-8 bytes and UTF-16 units differ.
        const QString head = QStringLiteral("k: 1 # 1\n");
        // head is all ASCII, so its 9 UTF-16 units are also 9 UTF-8 bytes.
        const qsizetype pad = SyntaxHighlighter::maxBytes - head.size();
        // Each U+00E9 takes two UTF-8 bytes but one UTF-16 unit, so pad/2 of them plus pad%2 x's
        // fill exactly pad bytes; for a pad of 11, five é give 10 bytes and one x the 11th.
        QString atLimit = head + QString(pad / 2, QChar(0xE9)) + QString(pad % 2, u'x');
        // Because the text is shorter in UTF-16 units than in bytes, passing both of these checks
        // shows that the limit is counted in UTF-8 bytes.
        QCOMPARE(atLimit.toUtf8().size(), SyntaxHighlighter::maxBytes);
        QVERIFY(!SyntaxHighlighter::spans(atLimit, language).isEmpty());
        const QString over = atLimit + u'x';
        // One byte over the limit must yield no spans at all, not a shortened list.
        QVERIFY(SyntaxHighlighter::spans(over, language).isEmpty());
    }

    void detect_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("hasContent");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("language");
        QTest::newRow(".env") << ".env" << false << ""
                              << "env";
        QTest::newRow(".env.local") << "/srv/app/.env.local" << false << ""
                                    << "env";
        // Extension matching ignores case.
        QTest::newRow("prod.ENV") << "prod.ENV" << false << ""
                                  << "env";
        // The name decides before the content: .envrc is env even though it starts with a shell
        // shebang.
        QTest::newRow(".envrc") << ".envrc" << true << "#!/bin/sh"
                                << "env";
        // .environment does not match env, so a name that merely begins with .env is not enough.
        QTest::newRow(".environment is not env") << ".environment" << false << ""
                                                 << "plain";
        QTest::newRow(".gitconfig") << "/home/u/.GitConfig" << false << ""
                                    << "ini";
        QTest::newRow("json") << "a.json" << false << ""
                              << "json";
        QTest::newRow("jsonc upper case") << "A.JSONC" << false << ""
                                          << "json";
        QTest::newRow("geojson") << "map.geojson" << false << ""
                                 << "json";
        QTest::newRow("webmanifest") << "site.webmanifest" << false << ""
                                     << "json";
        // A name that is only a dot and an extension counts as having no extension, and {} content
        // does not make it JSON.
        QTest::newRow(".json has no extension") << ".json" << true << "{}"
                                                << "plain";
        QTest::newRow("yml") << "ci.yml" << false << ""
                             << "yaml";
        QTest::newRow("yaml") << "x.YAML" << false << ""
                              << "yaml";
        QTest::newRow("toml") << "Cargo.toml" << false << ""
                              << "ini";
        QTest::newRow("properties") << "a.properties" << false << ""
                                    << "ini";
        QTest::newRow("conf") << "nginx.conf" << false << ""
                              << "ini";
        QTest::newRow("zsh") << "x.zsh" << false << ""
                             << "shell";
        QTest::newRow("cpp") << "main.cpp" << false << ""
                             << "cLike";
        QTest::newRow("m") << "x.m" << false << ""
                           << "cLike";
        QTest::newRow("scss") << "s.scss" << false << ""
                              << "cLike";
        QTest::newRow("R") << "stats.R" << false << ""
                           << "hash";
        QTest::newRow("pl") << "x.pl" << false << ""
                            << "hash";
        QTest::newRow("markdown") << "README.md" << false << ""
                                  << "markdown";
        QTest::newRow("mkd") << "n.mkd" << false << ""
                             << "markdown";
        // A known extension beats a shebang in the content.
        QTest::newRow("txt ignores a shebang") << "notes.txt" << true << "#!/bin/sh"
                                               << "plain";
        // Only the last extension counts; gz is not known, so the file is plain.
        QTest::newRow("last extension") << "archive.tar.gz" << false << ""
                                        << "plain";
        // With no extension, content beginning with #! selects shell.
        QTest::newRow("shebang without extension") << "/usr/bin/run" << true << "#!/bin/sh"
                                                   << "shell";
        QTest::newRow("no content") << "run" << false << ""
                                    << "plain";
        // The #! must be at the very start; a leading blank gives plain.
        QTest::newRow("other content") << "run" << true << " #!"
                                       << "plain";
        // A leading-dot name such as .bashrc has no extension, so its shebang decides.
        QTest::newRow("dot file with shebang") << ".bashrc" << true << "#!/bin/bash"
                                               << "shell";
        // An empty extension after a trailing dot also lets the shebang decide.
        QTest::newRow("trailing dot") << "x." << true << "#!"
                                      << "shell";
        // A dot in a folder name is not an extension of the file.
        QTest::newRow("dot in a folder only") << "conf.d/run" << false << ""
                                              << "plain";
        // A trailing slash is ignored, so a.yml is still read as YAML.
        QTest::newRow("trailing slash") << "dir/a.yml/" << false << ""
                                        << "yaml";
    }
    void detect()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, hasContent);
        QFETCH(QString, content);
        QFETCH(QString, language);
        // Rows without content use the name-only overload, so they test the name rules alone.
        const auto got = hasContent ? SyntaxLanguage::detect(fileName, QStringView(content))
                                    : SyntaxLanguage::detect(fileName);
        QCOMPARE(QString(got.name()), language);
    }

    void allowsJsonComments_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("allows");
        QTest::newRow("jsonc") << "tsconfig.jsonc" << true;
        QTest::newRow("upper case") << "/a/B.JSONC" << true;
        QTest::newRow("json") << "a.json" << false;
        // .jsonc alone has no extension, which matches how detect treats .json.
        QTest::newRow("leading dot") << ".jsonc" << false;
        // Only the last path component is checked; a .jsonc folder does not count.
        QTest::newRow("folder") << "x.jsonc/a" << false;
    }
    void allowsJsonComments()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, allows);
        QCOMPARE(SyntaxLanguage::allowsJsonComments(fileName), allows);
    }

    void isCode()
    {
        using L = SyntaxLanguage;
        // Every language that produces spans counts as code, and the two that produce none do not.
        for (L::Value l : {L::env, L::json, L::yaml, L::ini, L::shell, L::cLike, L::hash})
            QVERIFY(SyntaxLanguage(l).isCode());
        QVERIFY(!SyntaxLanguage(L::markdown).isCode());
        QVERIFY(!SyntaxLanguage(L::plain).isCode());
    }

    // The keyword lists are long hand-typed lists: check their sizes and
    // one word from each end.
    void keywordLists_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("cLike") << 0 << 91 << "func"
                               << "any";
        QTest::newRow("hash") << 1 << 59 << "def"
                              << "when";
        QTest::newRow("shell") << 2 << 35 << "if"
                               << "false";
    }
    void keywordLists()
    {
        QFETCH(int, which);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // which picks the rule set: 0 is cLike, 1 is hash, and any other value is shell.
        const SyntaxHighlighter::CodeRules &rules =
            which == 0
                ? SyntaxHighlighter::cLikeRules()
                : (which == 1 ? SyntaxHighlighter::hashRules() : SyntaxHighlighter::shellRules());
        QCOMPARE(int(rules.keywords.size()), count);
        // The two end words are checked through isKeyword rather than by indexing keywords, so the
        // check holds however the list is stored.
        QVERIFY(rules.isKeyword(first));
        QVERIFY(rules.isKeyword(last));
    }
};

// Runs the tests without creating any application object, so nothing tested here may need one.
QTEST_APPLESS_MAIN(TestSyntaxHighlighter)
#include "tst_syntaxhighlighter.moc"
