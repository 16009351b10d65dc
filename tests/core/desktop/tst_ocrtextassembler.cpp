/*
 * Checks OcrTextAssembler::assemble, which turns recognised text fragments with boxes in
 * normalised coordinates into one string. The rows pin which fragments are skipped before anything
 * else, how the rest are grouped into lines, and how lines are ordered top to bottom and fragments
 * left to right. They also pin when the median fragment height turns a gap between lines into a
 * paragraph break.
 */
#include "core/desktop/OcrTextAssembler.h"

#include <QTest>

#include <limits>

// QtTest needs the list type registered to hold it in a data column.
Q_DECLARE_METATYPE(QList<OcrFragment>)

namespace {

// y is the bottom edge; the origin is the lower-left corner.
OcrFragment frag(const QString &text, double x, double y, double w, double h)
{
    return OcrFragment{text, QRectF(x, y, w, h)};
}

// Used to check that boxes with non-finite values are dropped.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

class TestOcrTextAssembler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assemble_data()
    {
        QTest::addColumn<QList<OcrFragment>>("fragments");
        QTest::addColumn<QString>("text");

        QTest::newRow("nothing") << QList<OcrFragment>{} << "";
        QTest::newRow("blank texts")
            << QList<OcrFragment>{frag(" ", 0, 0.5, 0.1, 0.05), frag("\t\n", 0, 0.4, 0.1, 0.05),
                                  frag(QString::fromUtf16(u"\u00A0\u2028"), 0, 0.3, 0.1, 0.05),
                                  frag("", 0, 0.2, 0.1, 0.05)}
            << "";
        // Fragments of zero height, negative zero included, are dropped.
        QTest::newRow("zero heights")
            << QList<OcrFragment>{frag("a", 0, 0.5, 0.1, 0), frag("b", 0, 0.4, 0.1, -0.0)} << "";
        QTest::newRow("one fragment")
            << QList<OcrFragment>{frag("Bonjour", 0.1, 0.5, 0.3, 0.05)} << "Bonjour";
        // Within a line, fragments are ordered by x and joined by one space.
        QTest::newRow("right one given first")
            << QList<OcrFragment>{frag("monde", 0.5, 0.5, 0.2, 0.05),
                                  frag("bonjour", 0.1, 0.5, 0.3, 0.05)}
            << "bonjour monde";
        // Lines are ordered by descending y, since y grows upward.
        QTest::newRow("lines from top to bottom")
            << QList<OcrFragment>{frag("deux", 0, 0.44, 0.2, 0.05), frag("un", 0, 0.5, 0.2, 0.05),
                                  frag("trois", 0, 0.38, 0.2, 0.05)}
            << "un\ndeux\ntrois";
        // Reference 0.5..0.75 (middle 0.625).
        QTest::newRow("middle on the reference's lower edge")
            << QList<OcrFragment>{frag("a", 0, 0.5, 0.1, 0.25), frag("b", 0.2, 0.25, 0.1, 0.5)}
            << "a b";
        // A fragment joins a line if its middle lies within the reference's extent, edges included
        // as the previous row shows, or if its own extent contains the reference's middle: b spans
        // 0.125..0.625, so it reaches 0.625.
        QTest::newRow("own extent holds the reference's middle")
            << QList<OcrFragment>{frag("a", 0, 0.5, 0.1, 0.25), frag("b", 0.2, 0.125, 0.1, 0.5)}
            << "a b";
        // b spans 0..0.49 with its middle at 0.245, which is outside 0.5..0.75, and its extent
        // stops below 0.625, so it starts a new line.
        QTest::newRow("neither test holds")
            << QList<OcrFragment>{frag("a", 0, 0.5, 0.1, 0.25), frag("b", 0.2, 0.0, 0.1, 0.49)}
            << "a\nb";
        // un spans 0.5..0.7 with its middle at 0.6; deux spans 0.35..0.61, holds 0.6 and joins;
        // trois spans 0.25..0.5 with its middle at 0.375, which passes neither test against un, so
        // it starts a new line even though it would pass against deux.
        QTest::newRow("compared with the line's first fragment only")
            << QList<OcrFragment>{frag("un", 0.1, 0.5, 0.1, 0.2),
                                  frag("deux", 0.3, 0.35, 0.1, 0.26),
                                  frag("trois", 0.5, 0.25, 0.1, 0.25)}
            << "un deux\ntrois";
        // With every height at 0.05 the threshold is 0.06, and the gap from b's bottom at 0.84 to
        // c's top at 0.76 is 0.08, so a blank line goes between them.
        QTest::newRow("paragraph gap")
            << QList<OcrFragment>{frag("a", 0, 0.9, 0.1, 0.05), frag("b", 0, 0.84, 0.1, 0.05),
                                  frag("c", 0, 0.71, 0.1, 0.05)}
            << "a\nb\n\nc";
        QTest::newRow("gap just below the threshold")
            << QList<OcrFragment>{frag("a", 0, 0.9, 0.1, 0.05), frag("b", 0, 0.79, 0.1, 0.05)}
            << "a\nb";
        // Here the gap from a's bottom at 0.9 to b's top at 0.83 is about 0.07, which exceeds the
        // threshold, while the previous row's gap of about 0.06 does not.
        QTest::newRow("gap just above the threshold")
            << QList<OcrFragment>{frag("a", 0, 0.9, 0.1, 0.05), frag("b", 0, 0.78, 0.1, 0.05)}
            << "a\n\nb";
        // Heights 0.02, 0.04, 0.05, 0.30: the median is 0.05, the threshold 0.06.
        QTest::newRow("upper middle height of an even count")
            << QList<OcrFragment>{frag("h30", 0, 0.6, 0.1, 0.3), frag("h05", 0, 0.495, 0.1, 0.05),
                                  frag("h04", 0, 0.39, 0.1, 0.04), frag("h02", 0, 0.315, 0.1, 0.02)}
            << "h30\nh05\n\nh04\nh02";
        // A line's bottom is its lowest fragment's: a and b share a line whose bottom is b's 0.7,
        // so the gap to c's top at 0.6 is 0.1 and gives no blank line.
        QTest::newRow("line bottom from its lowest fragment")
            << QList<OcrFragment>{frag("a", 0, 0.8, 0.1, 0.1), frag("b", 0.2, 0.7, 0.1, 0.25),
                                  frag("c", 0, 0.5, 0.1, 0.1)}
            << "a b\nc";
        // Fragments with equal middles keep their input order, and with equal x that order also
        // decides their order within the line.
        QTest::newRow("equal middles keep input order")
            << QList<OcrFragment>{frag("b", 0, 0.5, 0.1, 0.1), frag("a", 0, 0.5, 0.1, 0.1)}
            << "b a";
        // Each fragment loses leading and trailing spaces and tabs but keeps line breaks, so the
        // fragments join as 'un', a space, then '\ndeux\n'.
        QTest::newRow("blanks trimmed, line breaks kept")
            << QList<OcrFragment>{frag(" \tun  ", 0, 0.5, 0.1, 0.1),
                                  frag("\ndeux\n", 0.2, 0.5, 0.1, 0.1)}
            << "un \ndeux\n";
        // A negative width or height is flipped before use: haut becomes 0.1..0.3 across and
        // 0.8..0.9 up, so it sits above bas, and the gap of 0.2 gives a blank line.
        QTest::newRow("negative sizes are standardised")
            << QList<OcrFragment>{frag("haut", 0.3, 0.9, -0.2, -0.1),
                                  frag("bas", 0.1, 0.5, 0.2, 0.1)}
            << "haut\n\nbas";
        // Blank and zero-height fragments are dropped before the median is taken, so the tall
        // blank box does not raise the threshold and the gap of 0.07 still breaks the paragraph.
        QTest::newRow("blank and flat fragments ignored in the median")
            << QList<OcrFragment>{frag("a", 0, 0.9, 0.1, 0.05), frag(" ", 0, 0.5, 0.1, 0.9),
                                  frag("x", 0, 0.5, 0.1, 0), frag("b", 0, 0.78, 0.1, 0.05)}
            << "a\n\nb";
        // Fragments with a NaN or infinite coordinate or size are dropped; a and b remain at the
        // same height and form one line.
        QTest::newRow("non-finite boxes ignored")
            << QList<OcrFragment>{frag("a", 0, 0.9, 0.1, 0.05), frag("nan", 0, kNaN, 0.1, 0.05),
                                  frag("inf", kInf, 0.5, 0.1, 0.05),
                                  frag("tall", 0, 0.1, 0.1, kInf), frag("b", 0.2, 0.9, 0.1, 0.05)}
            << "a b";
        // Fragment text passes through unchanged, including the accent and the surrogate pair.
        QTest::newRow("emoji and accents")
            << QList<OcrFragment>{frag(QString::fromUtf16(u"caf\u00e9 \U0001F600"), 0, 0.5, 0.1,
                                       0.1)}
            << QString::fromUtf16(u"caf\u00e9 \U0001F600");
    }
    void assemble()
    {
        QFETCH(QList<OcrFragment>, fragments);
        QFETCH(QString, text);
        QCOMPARE(OcrTextAssembler::assemble(fragments), text);
    }
};

QTEST_APPLESS_MAIN(TestOcrTextAssembler)
#include "tst_ocrtextassembler.moc"
