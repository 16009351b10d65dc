/*
 * Tests FoldedText, which searches text without regard to case and accents and maps each match
 * back to a range of the original UTF-16 text. findAll returns location and length ranges, while a
 * FoldedText object exposes the folded string, a find on it and a map from original offsets to
 * folded ones. The rows pin what folding ignores: case, combining marks, the Kelvin sign and the
 * Greek tonos. They also pin what it keeps apart: full-width letters and sharp s. Finally, they
 * show that ranges widen to cover trailing marks and whole Hangul syllables.
 */
#include "core/text/FoldedText.h"

#include <QTest>

class TestFoldedText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void find_data()
    {
        QTest::addColumn<QString>("haystack");
        QTest::addColumn<QString>("needle");
        // Pairs are flattened so one list holds several matches; {0, 4, 5, 4} is two four-unit
        // matches.
        QTest::addColumn<QList<int>>("ranges"); // location, length pairs
        QTest::newRow("plain ascii") << "Café cafe"
                                     << "cafe" << QList<int>{0, 4, 5, 4};
        QTest::newRow("upper accented needle")
            << "Café" << QString::fromUtf16(u"CAFÉ") << QList<int>{0, 4};
        // The match widens from 4 to 5 to take in the trailing U+0301.
        QTest::newRow("covers combining mark")
            << QString::fromUtf16(u"cafe\u0301!") << "cafe" << QList<int>{0, 5};
        QTest::newRow("decomposed needle")
            << "Café" << QString::fromUtf16(u"cafe\u0301") << QList<int>{0, 4};
        QTest::newRow("no width folding") << "a" << QString::fromUtf16(u"ａ") << QList<int>{};
        QTest::newRow("sharp s stays")
            << "strasse" << QString::fromUtf16(u"straße") << QList<int>{};
        QTest::newRow("kelvin sign") << QString::fromUtf16(u"5\u212A") << "k" << QList<int>{1, 1};
        // Each emoji is a surrogate pair, so é sits at 2 and E at 5.
        QTest::newRow("around emoji")
            << QString::fromUtf16(u"\U0001F600é\U0001F600E") << "e" << QList<int>{2, 1, 5, 1};
        QTest::newRow("emoji needle") << QString::fromUtf16(u"x\U0001F600")
                                      << QString::fromUtf16(u"\U0001F600") << QList<int>{1, 2};
        QTest::newRow("after decomposed text")
            << QString::fromUtf16(u"e\u0301e\u0301 ab") << "ab" << QList<int>{5, 2};
        QTest::newRow("hangul syllable")
            << QString::fromUtf16(u"\uD55Cx") << "x" << QList<int>{1, 1};
        // An empty needle and a needle made only of a mark both give no match.
        QTest::newRow("empty needle") << "abc"
                                      << "" << QList<int>{};
        QTest::newRow("mark-only needle") << "abc" << QString::fromUtf16(u"\u0301") << QList<int>{};
        QTest::newRow("greek tonos")
            << QString::fromUtf16(u"Ά") << QString::fromUtf16(u"α") << QList<int>{0, 1};
    }
    void find()
    {
        QFETCH(QString, haystack);
        QFETCH(QString, needle);
        QFETCH(QList<int>, ranges);
        QList<int> got;
        for (const TextRange &r : FoldedText::findAll(haystack, needle))
            got << int(r.location) << int(r.length);
        QCOMPARE(got, ranges);
    }

    void hangulMapsToWholeSyllable()
    {
        // A syllable decomposes into jamo; a match inside maps to the syllable.
        const QString hay = QString::fromUtf16(u"a\uD55C");
        const FoldedText folded(hay);
        // The syllable decomposes into three jamo, which with "a" makes four folded units.
        QCOMPARE(folded.folded().size(), 4);
        // Searching for only the middle jamo still maps back to the whole syllable, at offset 1
        // with length 1.
        const auto hit = folded.find(hay, folded.folded().sliced(2, 1));
        QVERIFY(hit);
        QCOMPARE(hit->range, (TextRange{1, 1}));
    }

    void foldedOffset()
    {
        const QString hay = QString::fromUtf16(u"e\u0301xyz");
        const FoldedText folded(hay);
        QCOMPARE(folded.folded(), QStringLiteral("exyz"));
        QCOMPARE(folded.foldedOffset(0), 0);
        // The mark at offset 1 folds away, so original offsets from 2 up map one lower, and the
        // text end 5 maps to the folded end 4.
        QCOMPARE(folded.foldedOffset(2), 1);
        QCOMPARE(folded.foldedOffset(4), 3);
        QCOMPARE(folded.foldedOffset(5), 4);
    }
};

QTEST_APPLESS_MAIN(TestFoldedText)
#include "tst_foldedtext.moc"
