/*
 * Tests that horizontal wheel events with no scroll phase are turned into older or newer swipes,
 * once per gesture, and that a plain text view acts on them only in note mode. The wheel helper
 * builds each event, and a touchpad or the primary pointing device picks which kind of source the
 * event seems to come from. Gestures are separated only by their timestamps, so each test sets the
 * times itself. The quiet-time test also waits for the real timer to end the gesture.
 */
#include "app/editor/PlainTextView.h"
#include "app/editor/SwipeSynthesizer.h"

#include <QPointingDevice>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

enum class Device { touchpad, mouse };

const QPointingDevice *touchpad()
{
    // Static, so the device outlives every event that points to it; a finger touchpad with
    // position capability and two touch points.
    static const QPointingDevice device(
        QStringLiteral("test touchpad"), 4242, QInputDevice::DeviceType::TouchPad,
        QPointingDevice::PointerType::Finger, QInputDevice::Capability::Position, 2, 0);
    return &device;
}

// As xcb delivers them: no scroll phase.
std::unique_ptr<QWheelEvent> wheel(Device device, QPoint pixel, QPoint angle, bool inverted,
                                   quint64 timestamp)
{
    // Local and global positions are the same; only the pixel and angle deltas, the inverted flag
    // and the device change from row to row.
    auto event = std::make_unique<QWheelEvent>(
        QPointF(10, 10), QPointF(10, 10), pixel, angle, Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, inverted, Qt::MouseEventNotSynthesized,
        device == Device::touchpad ? touchpad() : QPointingDevice::primaryPointingDevice());
    event->setTimestamp(timestamp);
    return event;
}

} // namespace

Q_DECLARE_METATYPE(Device)

class TestSwipeSynthesizer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Gestures are told apart by the events' timestamps: each gesture is
    // `events` events 10 ms apart, gestures 300 ms apart.
    void gestures_data()
    {
        QTest::addColumn<Device>("device");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("inverted");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("gestures");
        QTest::addColumn<QList<int>>("swipes"); // SwipeDirection values
        QTest::addColumn<bool>("consumed");
        // Stored as ints because the column is a QList<int>.
        const int older = int(SwipeDirection::older);
        const int newer = int(SwipeDirection::newer);
        const QPoint none;
        // clang-format off
        QTest::newRow("pixel deltas")            << Device::mouse    << QPoint(-10, 0) << QPoint(-80, 0)  << false << 10 << 1 << QList<int>{older}        << true;
        QTest::newRow("touchpad angle deltas")   << Device::touchpad << none           << QPoint(-80, 0)  << false << 10 << 1 << QList<int>{older}        << true;
        QTest::newRow("fingers the other way")   << Device::touchpad << none           << QPoint(80, 0)   << false << 10 << 1 << QList<int>{newer}        << true;
        QTest::newRow("inverted direction")      << Device::touchpad << none           << QPoint(-80, 0)  << true  << 10 << 1 << QList<int>{newer}        << true;
        QTest::newRow("two gestures")            << Device::touchpad << none           << QPoint(-80, 0)  << false << 10 << 2 << QList<int>{older, older} << true;
        // Forty events of pixel deltas still give one swipe: a gesture fires at most once.
        QTest::newRow("long gesture fires once") << Device::mouse    << QPoint(-10, 0) << none            << false << 40 << 1 << QList<int>{older}        << true;
        // Six events are consumed, yet the gesture ends before it reaches the threshold.
        QTest::newRow("too short")               << Device::touchpad << none           << QPoint(-80, 0)  << false << 6  << 1 << QList<int>{}             << true;
        // A vertical gesture is neither swiped nor consumed, so it is left to scroll.
        QTest::newRow("vertical")                << Device::touchpad << none           << QPoint(0, -80)  << false << 10 << 1 << QList<int>{}             << false;
        // A mouse with angle deltas only and no pixel deltas counts as a wheel: nothing swiped or
        // consumed, even across two gestures.
        QTest::newRow("wheel mouse")             << Device::mouse    << none           << QPoint(-120, 0) << false << 10 << 2 << QList<int>{}             << false;
        // clang-format on
    }
    void gestures()
    {
        QFETCH(Device, device);
        QFETCH(QPoint, pixel);
        QFETCH(QPoint, angle);
        QFETCH(bool, inverted);
        QFETCH(int, events);
        QFETCH(int, gestures);
        QFETCH(QList<int>, swipes);
        QFETCH(bool, consumed);
        SwipeSynthesizer synthesizer;
        QList<int> seen;
        bool anyConsumed = false;
        // Each event adds 10 ms and each gesture adds 300 ms more, so gesture one runs 100000 to
        // 100090 and gesture two starts at 100400.
        quint64 time = 100'000;
        for (int g = 0; g < gestures; ++g) {
            for (int e = 0; e < events; ++e, time += 10) {
                const SwipeTracker::Output out =
                    synthesizer.feed(*wheel(device, pixel, angle, inverted, time));
                if (out.swipe) seen.append(int(*out.swipe));
                anyConsumed |= out.consumed;
            }
            time += 300;
        }
        QCOMPARE(seen, swipes);
        QCOMPARE(anyConsumed, consumed);
    }

    // The quiet timer ends the gesture; a gap shorter than the quiet time
    // continues it.
    void quietTimeEndsGesture()
    {
        SwipeSynthesizer synthesizer;
        int fired = 0;
        // Four events at 1000 to 1030 stay under the threshold; the next batch starts 160 ms after
        // the last one and still counts toward it.
        for (quint64 t = 1000; t < 1040; t += 10)
            fired +=
                synthesizer.feed(*wheel(Device::touchpad, {}, {-80, 0}, false, t)).swipe ? 1 : 0;
        // 150 ms later: still the same gesture, which now reaches the threshold.
        for (quint64 t = 1190; t < 1230; t += 10)
            fired +=
                synthesizer.feed(*wheel(Device::touchpad, {}, {-80, 0}, false, t)).swipe ? 1 : 0;
        QCOMPARE(fired, 1);
        // Right after the last event the gesture is still open; QTRY then waits until the quiet
        // timer closes it.
        QVERIFY(synthesizer.isInGesture());
        QTRY_VERIFY(!synthesizer.isInGesture());
    }

    // In the panel a swipe runs a note command and does not scroll; a file
    // window never swipes.
    void viewSwipes_data()
    {
        QTest::addColumn<bool>("fileMode");
        QTest::addColumn<int>("commands");
        QTest::newRow("note") << false << 1;
        QTest::newRow("file") << true << 0;
    }
    void viewSwipes()
    {
        QFETCH(bool, fileMode);
        QFETCH(int, commands);
        PlainTextView view(fileMode ? PlainTextView::Mode::file : PlainTextView::Mode::note);
        view.resize(300, 200);
        view.show();
        QSignalSpy spy(&view, &PlainTextView::commandRequested);
        // Ten events 10 ms apart make one gesture, with enough delta to fire a swipe in note mode.
        for (quint64 t = 5000; t < 5100; t += 10) {
            const auto event = wheel(Device::touchpad, {}, {-80, 0}, false, t);
            QApplication::sendEvent(view.viewport(), event.get());
        }
        QCOMPARE(spy.count(), commands);
        if (commands)
            QCOMPARE(static_cast<const NoteCommand *>(spy.at(0).at(0).constData())->kind(),
                     NoteCommand::Older);
    }
};

QTEST_MAIN(TestSwipeSynthesizer)
#include "tst_swipesynthesizer.moc"
