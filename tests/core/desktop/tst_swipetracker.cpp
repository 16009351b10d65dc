/*
 * Checks SwipeTracker by feeding it rows of scroll events, each a phase with a horizontal and
 * vertical delta, and comparing each answer with the expected consumed flag and optional swipe
 * direction. Across the rows, a gesture starts at began and none events are passed over. Travel on
 * both axes is summed until it reaches the lock distance, and the lock then chooses horizontal or
 * vertical. A horizontal gesture keeps consuming events through ended and fires when its summed
 * horizontal travel reaches the threshold: older when positive, newer when negative.
 */
#include "core/desktop/SwipeTracker.h"

#include <QTest>

namespace {

using Phase = SwipeTracker::Phase;

// One scroll event and what the tracker must answer. swipe: 0 none, 1 older,
// 2 newer.
struct Step {
    Phase phase;
    double dx;
    double dy;
    bool consumed;
    int swipe;
};

// Used only in the failure message, so a mismatch shows both answers side by side.
QString describe(const SwipeTracker::Output &out)
{
    const char *swipe = !out.swipe                            ? "none"
                        : *out.swipe == SwipeDirection::older ? "older"
                                                              : "newer";
    return QStringLiteral("consumed=%1 swipe=%2").arg(out.consumed).arg(swipe);
}

} // namespace

// QFETCH can only hand QList<Step> out of a data column once the type is registered with the
// meta-type system.
Q_DECLARE_METATYPE(QList<Step>)

class TestSwipeTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gesture_data()
    {
        QTest::addColumn<double>("threshold");
        QTest::addColumn<double>("lockDistance");
        QTest::addColumn<QList<Step>>("steps");

        const Phase b = Phase::began, c = Phase::changed, e = Phase::ended, n = Phase::none;
        // Travel counts both axes: 2+1, then 2, then 1 sums to 6, the lock distance, so only the
        // third event is consumed, and it locks horizontal because 5 is more than 1.5 times 1.
        QTest::newRow("locks once the travel reaches the distance")
            << 70.0 << 6.0
            << QList<Step>{{b, 2, 1, false, 0}, {c, 2, 0, false, 0}, {c, 1, 0, true, 0}};
        // Horizontal travel 4+4+30+32 reaches 70 on the fourth event, which fires older. The 50
        // and the ended stay consumed without firing again, and the changed after ended belongs to
        // no gesture.
        QTest::newRow("fires once, consumes to the end")
            << 70.0 << 6.0
            << QList<Step>{{b, 4, 0, false, 0},  {c, 4, 1, true, 0},  {c, 30, 0, true, 0},
                           {c, 32, 0, true, 1},  {c, 50, 0, true, 0}, {e, 0, 0, true, 0},
                           {c, 100, 0, false, 0}};
        QTest::newRow("negative travel is newer")
            << 70.0 << 6.0
            << QList<Step>{{b, -4, 0, false, 0}, {c, -4, -1, true, 0}, {c, -30, 0, true, 0},
                           {c, -32, 0, true, 2}, {c, -50, 0, true, 0}, {e, 0, 0, true, 0}};
        // 8+61.5 is 69.5, and the extra 0.5 makes exactly 70, so reaching the threshold is enough
        // to fire.
        QTest::newRow("one short of the threshold")
            << 70.0 << 6.0
            << QList<Step>{{b, 8, 0, true, 0}, {c, 61.5, 0, true, 0}, {c, 0.5, 0, true, 1}};
        // The sum runs 8, -32, -72, so the direction comes from the total, not from any single
        // event.
        QTest::newRow("travel turning back fires the other way")
            << 70.0 << 6.0
            << QList<Step>{{b, 8, 0, true, 0}, {c, -40, 0, true, 0}, {c, -40, 0, true, 2}};
        QTest::newRow("vertical lets everything through") << 70.0 << 6.0
                                                          << QList<Step>{{b, 2, 2, false, 0},
                                                                         {c, 1, 2, false, 0},
                                                                         {c, 200, 0, false, 0},
                                                                         {e, 0, 0, false, 0}};
        QTest::newRow("one event locks vertical")
            << 70.0 << 6.0 << QList<Step>{{b, 3, 3, false, 0}, {c, 100, 0, false, 0}};
        // 6 against 4 is exactly the 1.5 ratio and locks vertical; the next row's 6.5 against 4 is
        // strictly above it and locks horizontal.
        QTest::newRow("exactly one and a half is vertical")
            << 70.0 << 6.0 << QList<Step>{{b, 6, 4, false, 0}, {c, 100, 0, false, 0}};
        // After a horizontal lock the dy of 90 adds nothing: 6.5+63.5 is 70 and fires.
        QTest::newRow("just above one and a half is horizontal")
            << 70.0 << 6.0 << QList<Step>{{b, 6.5, 4, true, 0}, {c, 63.5, 90, true, 1}};
        QTest::newRow("signs do not matter for the lock")
            << 70.0 << 6.0 << QList<Step>{{b, -3, -3, false, 0}, {c, -100, 0, false, 0}};
        QTest::newRow("single large event fires at once")
            << 70.0 << 6.0 << QList<Step>{{b, 80, 0, true, 1}, {e, 0, 0, true, 0}};
        QTest::newRow("vertical travel after the lock is ignored")
            << 70.0 << 6.0 << QList<Step>{{b, 10, 0, true, 0}, {c, 0, 500, true, 0}};
        QTest::newRow("changes without began")
            << 70.0 << 6.0
            << QList<Step>{{c, 10, 0, false, 0}, {c, 100, 0, false, 0}, {e, 0, 0, false, 0}};
        // The none events carry large deltas yet change nothing. 4 and then 4 with a dy of 1 lock
        // at 9, and 4+4+62 reaches 70.
        QTest::newRow("none leaves the gesture untouched") << 70.0 << 6.0
                                                           << QList<Step>{{b, 4, 0, false, 0},
                                                                          {n, 100, 100, false, 0},
                                                                          {c, 4, 1, true, 0},
                                                                          {n, 100, 0, false, 0},
                                                                          {c, 62, 0, true, 1}};
        QTest::newRow("none outside a gesture")
            << 70.0 << 6.0 << QList<Step>{{n, 100, 0, false, 0}};
        // Each began discards the previous gesture: 80 fires again, 3 and 3 lock vertical, and -80
        // fires newer.
        QTest::newRow("began restarts a gesture") << 70.0 << 6.0
                                                  << QList<Step>{{b, 80, 0, true, 1},
                                                                 {b, 80, 0, true, 1},
                                                                 {b, 3, 3, false, 0},
                                                                 {b, -80, 0, true, 2}};
        QTest::newRow("ended before the lock")
            << 70.0 << 6.0
            << QList<Step>{{b, 2, 0, false, 0}, {e, 0, 0, false, 0}, {c, 80, 0, false, 0}};
        // A lock distance of 0 locks on the first event, and 1+19 reaches the threshold of 20.
        QTest::newRow("other settings")
            << 20.0 << 0.0 << QList<Step>{{b, 1, 0, true, 0}, {c, 19, 0, true, 1}};
    }
    void gesture()
    {
        QFETCH(double, threshold);
        QFETCH(double, lockDistance);
        QFETCH(QList<Step>, steps);
        // A new tracker for each row, so earlier rows cannot affect this one.
        SwipeTracker tracker(threshold, lockDistance);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const Step &s = steps[i];
            SwipeTracker::Output expected{s.consumed, std::nullopt};
            if (s.swipe)
                expected.swipe = s.swipe == 1 ? SwipeDirection::older : SwipeDirection::newer;
            // Every answer is checked, not just the last, so the failure names the first step that
            // differs.
            const SwipeTracker::Output got = tracker.feed(s.phase, s.dx, s.dy);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("step %1: got %2, expected %3")
                                                     .arg(i)
                                                     .arg(describe(got), describe(expected))));
        }
    }
};

QTEST_APPLESS_MAIN(TestSwipeTracker)
#include "tst_swipetracker.moc"
