/*
 * Tests KeyRepeatFilter, which tells real key presses from server autorepeats. Each data row is a
 * string of press and release steps, parsed by steps(). Presses go to isRepeat and releases to
 * keyReleased in order, and the resulting pattern of kept and dropped presses is compared.
 */
#include "platform/x11/KeyRepeatFilter.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A key event as "P38@100" (press of key 38 at time 100) or "R38@100".
struct KeyStep {
    bool press;
    quint32 key;
    quint32 time;
};

namespace {

// Splits on spaces and reads each step: a leading P means press, anything else a release. The
// digits before @ are the key and those after it are the time, so "R38@150" becomes {false, 38,
// 150}.
QList<KeyStep> steps(const QString &text)
{
    QList<KeyStep> out;
    for (const QString &s : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype at = s.indexOf(u'@');
        out.append({s.front() == u'P', s.mid(1, at - 1).toUInt(), s.mid(at + 1).toUInt()});
    }
    return out;
}

} // namespace

class TestKeyRepeatFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressesKept_data()
    {
        QTest::addColumn<QString>("events");
        // Which presses count as real ones, "1" kept, "0" dropped, in order.
        QTest::addColumn<QString>("kept");
        // clang-format off
        QTest::newRow("single press")           << u"P38@100"_s                                 << u"1"_s;
        // Traced: P38@100 is kept. R38@760 followed by P38@760 at the same time reads as a repeat,
        // and so does the pair at 800, giving "100".
        QTest::newRow("held key repeats")       << u"P38@100 R38@760 P38@760 R38@800 P38@800"_s << u"100"_s;
        QTest::newRow("release then new press") << u"P38@100 R38@150 P38@400"_s                 << u"11"_s;
        QTest::newRow("other key's release")    << u"P38@100 R24@150 P38@150"_s                 << u"11"_s;
        // A release pairs with only one press. The first P38@150 is taken as the repeat of
        // R38@150, and the second finds no release left, so it is kept.
        QTest::newRow("release used up once")   << u"R38@150 P38@150 P38@150"_s                 << u"01"_s;
        QTest::newRow("two keys held")          << u"P38@1 P24@2 R38@9 P38@9 R24@9 P24@9"_s     << u"1100"_s;
        // clang-format on
    }
    void pressesKept()
    {
        QFETCH(QString, events);
        QFETCH(QString, kept);
        KeyRepeatFilter filter;
        QString actual;
        for (const KeyStep &s : steps(events)) {
            if (s.press)
                actual += filter.isRepeat(s.key, s.time) ? u'0' : u'1';
            else
                filter.keyReleased(s.key, s.time);
        }
        QCOMPARE(actual, kept);
    }
};

QTEST_APPLESS_MAIN(TestKeyRepeatFilter)
#include "tst_keyrepeatfilter.moc"
