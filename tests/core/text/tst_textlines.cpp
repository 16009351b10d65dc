/*
 * Checks the TextLines helpers with Qt's data-driven tests. The split rows fix where each line
 * starts and ends, with ends counting the terminator. The lineAt rows fix the start, content end
 * and end of the line that holds a position. crToLineFeed must turn CR and CR LF into one LF and
 * pass every other unit through a caller's mapping, and forEach must stop as soon as its callback
 * returns false. Each *_data slot fills columns that the matching slot reads back with QFETCH.
 */
#include "core/text/TextLines.h"

#include <QTest>

using TextLines::Line;

class TestTextLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void split_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("contents");
        QTest::addColumn<QList<int>>("ends");
        // An empty text still yields one empty line ending at 0, so a caller always gets at least
        // one line.
        QTest::newRow("empty") << "" << QStringList{""} << QList<int>{0};
        QTest::newRow("one line") << "abc" << QStringList{"abc"} << QList<int>{3};
        // The end includes the terminator, so "a" ends at 2. A final LF opens no empty trailing
        // line, yet "\n\n" below still gives two lines.
        QTest::newRow("final LF adds no line") << "a\n" << QStringList{"a"} << QList<int>{2};
        QTest::newRow("only a break") << "\n" << QStringList{""} << QList<int>{1};
        QTest::newRow("two breaks") << "\n\n" << QStringList{"", ""} << QList<int>{1, 2};
        // CR LF is one terminator: "a" ends at 3, after both units, and "b" ends at 4.
        QTest::newRow("CR LF is one break")
            << "a\r\nb" << QStringList{"a", "b"} << QList<int>{3, 4};
        // LF then CR is two breaks with an empty line between them, so the ends are 2, 3 and 4.
        QTest::newRow("LF CR is two")
            << "a\n\rb" << QStringList{"a", "", "b"} << QList<int>{2, 3, 4};
        QTest::newRow("lone CR") << "a\rb" << QStringList{"a", "b"} << QList<int>{2, 3};
        // NEL, LS and PS are one unit each, giving ends 2, 4 and 6; "d" has no terminator and ends
        // at 7.
        QTest::newRow("NEL LS PS") << QString::fromUtf16(u"a\u0085b\u2028c\u2029d")
                                   << QStringList{"a", "b", "c", "d"} << QList<int>{2, 4, 6, 7};
        // VT and FF stay inside the content of a single line.
        QTest::newRow("VT and FF are not breaks")
            << "a\vb\fc" << QStringList{"a\vb\fc"} << QList<int>{5};
    }
    void split()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, contents);
        QFETCH(QList<int>, ends);
        const auto lines = TextLines::split(text);
        QStringList got;
        QList<int> gotEnds;
        // The lines must tile the text: the first starts at 0 and each later one starts where the
        // previous ended, so there is no gap or overlap.
        qsizetype expectedStart = 0;
        for (const Line &l : lines) {
            QCOMPARE(l.start, expectedStart);
            // content() leaves out the terminator, while end includes it.
            got << l.content(text).toString();
            gotEnds << int(l.end);
            expectedStart = l.end;
        }
        QCOMPARE(got, contents);
        QCOMPARE(gotEnds, ends);
    }

    void lineAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("contentEnd");
        QTest::addColumn<int>("end");
        QTest::newRow("empty") << "" << 0 << 0 << 0 << 0;
        QTest::newRow("middle of first") << "ab\ncd" << 1 << 0 << 2 << 3;
        // A position on a terminator belongs to the line that terminator ends.
        QTest::newRow("at terminator") << "ab\ncd" << 2 << 0 << 2 << 3;
        QTest::newRow("start of second") << "ab\ncd" << 3 << 3 << 5 << 5;
        QTest::newRow("end without break") << "ab\ncd" << 5 << 3 << 5 << 5;
        // After a final break, lineAt returns an empty line {3, 3, 3}, although split adds no such
        // line.
        QTest::newRow("after final break") << "ab\n" << 3 << 3 << 3 << 3;
        // Position 3 is the LF of a CR LF pair; it still falls in the first line, whose end 4
        // covers both units.
        QTest::newRow("between CR and LF") << "ab\r\ncd" << 3 << 0 << 2 << 4;
        // "a\n\nb" at 2 is the empty middle line: start and content end 2, end 3.
        QTest::newRow("empty middle line") << "a\n\nb" << 2 << 2 << 2 << 3;
    }
    void lineAt()
    {
        QFETCH(QString, text);
        QFETCH(int, pos);
        QFETCH(int, start);
        QFETCH(int, contentEnd);
        QFETCH(int, end);
        // The parentheses keep the commas of the brace list from being taken as macro arguments;
        // the comparison needs Line to support ==.
        QCOMPARE(TextLines::lineAt(text, pos), (Line{start, contentEnd, end}));
    }

    // CR LF and a lone CR become one LF, at the end too; every other code
    // unit, LF and the other breaks included, goes through the mapping.
    void crToLineFeed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("empty")           << ""                    << "";
        QTest::newRow("CR LF")           << "a\r\nb\r\n"          << "A\nB\n";
        QTest::newRow("lone CR")         << "a\rb"                << "A\nB";
        QTest::newRow("final CR")        << "a\r"                 << "A\n";
        // The first CR is alone and becomes LF, then CR LF becomes a single LF.
        QTest::newRow("CR CR LF")        << "\r\r\n"              << "\n\n";
        // The LF goes through the mapping and becomes '|', and the trailing lone CR becomes LF.
        // The LF made from a CR is not mapped, otherwise it would show as '|'.
        QTest::newRow("LF CR")           << "\n\r"                << "|\n";
        QTest::newRow("LF mapped")       << "\n"                  << "|";
        QTest::newRow("other breaks mapped")
            << QString::fromUtf16(u"\u0085\u2028\u2029\r\n") << QString::fromUtf16(u"\u0085\u2028|\n");
        // clang-format on
    }
    void crToLineFeed()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Upper case, and LF and U+2029 as '|', so that what went through
        // the mapping shows.
        const QString out = TextLines::crToLineFeed(
            text, [](QChar c) { return c == u'\n' || c == u'\u2029' ? QChar(u'|') : c.toUpper(); });
        QCOMPARE(out, expected);
    }

    void forEachStops()
    {
        int seen = 0;
        // The callback returns true after the first line and false after the second, so "c" is
        // never visited and seen stays at 2.
        TextLines::forEach(u"a\nb\nc", [&](const Line &) { return ++seen < 2; });
        QCOMPARE(seen, 2);
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestTextLines)
#include "tst_textlines.moc"
