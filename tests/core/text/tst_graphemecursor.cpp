/*
 * Tests GraphemeCursor, which steps forward and back over grapheme cluster boundaries in UTF-16
 * text, together with the CharClass predicates for white space, trimming and code point decoding.
 * Each cluster row lists the offset after every cluster. The test walks forward with next and back
 * with previous, expects the same list both ways, and expects count to equal the number of
 * clusters.
 */
#include "core/text/CharClass.h"
#include "core/text/GraphemeCursor.h"

#include <QTest>

class TestGraphemeCursor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clusters_data()
    {
        QTest::addColumn<QString>("text");
        // Lists the end offset of each cluster, so the last entry is the text length.
        QTest::addColumn<QList<int>>("boundaries");
        QTest::newRow("ascii") << "ab" << QList<int>{1, 2};
        QTest::newRow("CR LF is one") << "a\r\nb" << QList<int>{1, 3, 4};
        QTest::newRow("combining mark joins ascii")
            << QString::fromUtf16(u"e\u0301x") << QList<int>{2, 3};
        QTest::newRow("mark after control stays apart")
            << QString::fromUtf16(u"\n\u0301") << QList<int>{1, 2};
        QTest::newRow("emoji pair") << QString::fromUtf16(u"a\U0001F600b") << QList<int>{1, 3, 4};
        QTest::newRow("ZWJ family")
            << QString::fromUtf16(u"\U0001F468\u200D\U0001F469x") << QList<int>{5, 6};
        QTest::newRow("flag") << QString::fromUtf16(u"\U0001F1EB\U0001F1F7") << QList<int>{4};
        QTest::newRow("skin tone") << QString::fromUtf16(u"\U0001F44D\U0001F3FD") << QList<int>{4};
    }
    void clusters()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, boundaries);
        GraphemeCursor cursor(text);
        QList<int> got;
        for (qsizetype i = 0; i < text.size();) {
            // next gives the boundary after the cluster that starts at i, and the loop stops at
            // the text length.
            i = cursor.next(i);
            got << int(i);
        }
        QCOMPARE(got, boundaries);
        // Walking back visits the same boundaries.
        QList<int> back;
        // Walks from the end, recording each position before stepping back; offset 0 is never
        // recorded, to match the forward list.
        for (qsizetype i = text.size(); i > 0;) {
            back.prepend(int(i));
            i = cursor.previous(i);
        }
        QCOMPARE(back, boundaries);
        QCOMPARE(GraphemeCursor::count(text), qsizetype(boundaries.size()));
    }

    void nestedCursors()
    {
        // Two cursors alive on one thread must not share an iterator.
        const QString a = QString::fromUtf16(u"e\u0301e\u0301");
        const QString b = QString::fromUtf16(u"\U0001F600\U0001F600");
        GraphemeCursor ca(a);
        GraphemeCursor cb(b);
        // The calls alternate between the two cursors, so if they shared an iterator one would
        // return the other text's boundaries.
        QCOMPARE(ca.next(0), 2);
        QCOMPARE(cb.next(0), 2);
        QCOMPARE(ca.next(2), 4);
        QCOMPARE(cb.next(2), 4);
    }

    void charClasses()
    {
        using namespace CharClass;
        QVERIFY(isWhiteSpace(0x0085) && isWhiteSpace(0x00A0) && isWhiteSpace(0x2028) &&
                isWhiteSpace(0x1680));
        QVERIFY(!isWhiteSpace(0x200B) && !isWhiteSpace(0x180E));
        QVERIFY(isHorizontalWhitespace(U'\t') && isHorizontalWhitespace(0x3000) &&
                isHorizontalWhitespace(0xA0));
        QVERIFY(!isHorizontalWhitespace(U'\n') && !isHorizontalWhitespace(0x2028));
        // isBlank accepts a space but not NBSP, which isHorizontalWhitespace does accept.
        QVERIFY(isBlank(U' ') && !isBlank(0xA0));
        QCOMPARE(trimmedWhitespace(u"\u2028 a b\u00A0\n").toString(), QStringLiteral("a b"));
        // Only the leading tab and space are removed; the result keeps the trailing space and
        // newline.
        QCOMPARE(trimmedBlanks(u"\t a \n").toString(), QStringLiteral("a \n"));
        QVERIFY(isAllWhiteSpace(u"") && isAllWhiteSpace(u" \t\u2029") &&
                !isAllWhiteSpace(u"\u200B"));
        int units = 0;
        // A surrogate pair decodes to one code point and reports two code units.
        QCOMPARE(codePointAt(u"\U0001F600", 0, &units), char32_t(0x1F600));
        QCOMPARE(units, 2);
        // A lone high surrogate decodes as its own value.
        QCOMPARE(codePointAt(QStringView(u"\xD83D"), 0, &units), char32_t(0xD83D));
    }
};

QTEST_APPLESS_MAIN(TestGraphemeCursor)
#include "tst_graphemecursor.moc"
