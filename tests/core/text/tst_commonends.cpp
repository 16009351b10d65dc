#include "core/text/CommonEnds.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// One code unit at a time, as the definition reads.
CommonEnds slowly(QStringView before, QStringView after)
{
    const qsizetype shorter = std::min(before.size(), after.size());
    CommonEnds ends;
    while (ends.prefix < shorter && before[ends.prefix] == after[ends.prefix])
        ++ends.prefix;
    while (ends.suffix < shorter - ends.prefix &&
           before[before.size() - 1 - ends.suffix] == after[after.size() - 1 - ends.suffix])
        ++ends.suffix;
    return ends;
}

} // namespace

class TestCommonEnds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ends_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("prefix");
        QTest::addColumn<int>("suffix");
        // clang-format off
        QTest::newRow("equal")              << "abc"  << "abc"  << 3 << 0;
        QTest::newRow("both empty")         << ""     << ""     << 0 << 0;
        QTest::newRow("typed in the middle")<< "abcd" << "abXcd"<< 2 << 2;
        QTest::newRow("erased at the end")  << "abcd" << "abc"  << 3 << 0;
        QTest::newRow("erased at the start")<< "abcd" << "bcd"  << 0 << 3;
        // The suffix stops where the prefix ends: "aa" + "a" is not "a" + "aa".
        QTest::newRow("repeated letter")    << "aa"   << "aaa"  << 2 << 0;
        QTest::newRow("replaced")           << "abc"  << "aXc"  << 1 << 1;
        // clang-format on
    }
    void ends()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const CommonEnds ends = CommonEnds::of(before, after);
        QTEST(int(ends.prefix), "prefix");
        QTEST(int(ends.suffix), "suffix");
    }

    // Long texts are compared by blocks first: edits on each side of a
    // block's edge, and texts shorter and longer than a block, give what a
    // comparison of one code unit at a time gives.
    void blocksAgreeWithUnits()
    {
        QRandomGenerator random(11);
        for (int round = 0; round < 2000; ++round) {
            const int length = random.bounded(1200);
            QString before;
            for (int i = 0; i < length; ++i)
                before += QChar(u'a' + random.bounded(2)); // repeats make suffixes ambiguous
            QString after = before;
            const int at = random.bounded(length + 1);
            const int removed = random.bounded(std::min(length - at, 4) + 1);
            after.replace(at, removed, QString(random.bounded(4), u'b'));
            const CommonEnds fast = CommonEnds::of(before, after);
            const CommonEnds slow = slowly(before, after);
            QVERIFY2(fast.prefix == slow.prefix && fast.suffix == slow.suffix,
                     qPrintable(QStringLiteral("round %1: %2/%3 against %4/%5")
                                    .arg(round)
                                    .arg(fast.prefix)
                                    .arg(fast.suffix)
                                    .arg(slow.prefix)
                                    .arg(slow.suffix)));
        }
    }
};

QTEST_APPLESS_MAIN(TestCommonEnds)
#include "tst_commonends.moc"
