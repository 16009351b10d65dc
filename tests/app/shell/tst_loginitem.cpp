/*
 * Tests LoginItem against a fake autostart service. The item reports the fake's status. Both
 * enabled and requires-approval count as on. After each change the item reads the status afresh
 * and emits statusChanged once, even when the change fails. A failure message stays until a later
 * change clears it, and refresh is what picks up a status changed behind the item's back.
 */
#include "app/shell/LoginItem.h"
#include "fakes/FakeAutostartService.h"

#include <QSignalSpy>
#include <QTest>

using Status = AutostartService::Status;
// QTest columns and QFETCH can only hold std::optional<Status> once it is declared as a metatype.
Q_DECLARE_METATYPE(std::optional<Status>)

class TestLoginItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void isEnabled_data()
    {
        QTest::addColumn<Status>("status");
        QTest::addColumn<bool>("enabled");
        // clang-format off
        QTest::newRow("not registered")    << Status::notRegistered    << false;
        QTest::newRow("enabled")           << Status::enabled          << true;
        // A status waiting for approval still counts as enabled, as does a plain enabled one.
        QTest::newRow("requires approval") << Status::requiresApproval << true;
        QTest::newRow("not found")         << Status::notFound         << false;
        // clang-format on
    }
    void isEnabled()
    {
        QFETCH(Status, status);
        QFETCH(bool, enabled);
        FakeAutostartService service;
        service.current = status;
        // The item takes the fake's current status when it is built, so setting current first is
        // what status() reports.
        const LoginItem item(service);
        QCOMPARE(item.status(), status);
        QCOMPARE(item.isEnabled(), enabled);
        // Reading a status alone leaves no error.
        QVERIFY(!item.error());
    }

    // The status after a change is the service's, read afresh; a failure
    // keeps its message until the next change clears it.
    void setEnabled_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<std::optional<Status>>("reported");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<Status>("status");
        QTest::addColumn<QString>("error");
        // clang-format off
        const std::optional<Status> asked;
        const std::optional<Status> approval = Status::requiresApproval;
        QTest::newRow("on")             << true  << asked    << ""             << Status::enabled          << "";
        QTest::newRow("off")            << false << asked    << ""             << Status::notRegistered    << "";
        QTest::newRow("needs approval") << true  << approval << ""             << Status::requiresApproval << "";
        // The failed request leaves the status at notRegistered, and the error wraps the failure
        // text, e.g. "Disque plein" becomes "Modification impossible : Disque plein".
        QTest::newRow("refused")        << true  << asked    << "Disque plein" << Status::notRegistered    << "Modification impossible : Disque plein";
        // clang-format on
    }
    void setEnabled()
    {
        QFETCH(bool, on);
        QFETCH(std::optional<Status>, reported);
        QFETCH(QString, failure);
        QFETCH(Status, status);
        QFETCH(QString, error);
        FakeAutostartService service;
        service.nextStatus = reported;
        service.failure = failure;
        LoginItem item(service);
        QSignalSpy statusChanged(&item, &LoginItem::statusChanged);
        item.setEnabled(on);
        // The fake records each request, so this proves exactly one call with the asked value.
        QCOMPARE(service.calls, QList<bool>{on});
        QCOMPARE(item.status(), status);
        // One statusChanged on every row, the refused one included.
        QCOMPARE(statusChanged.size(), 1);
        // value_or turns no error into the empty string that the rows use for none.
        QCOMPARE(item.error().value_or(QString()), error);
    }

    void nextChangeClearsError()
    {
        FakeAutostartService service;
        service.failure = QStringLiteral("Acces refuse");
        LoginItem item(service);
        item.setEnabled(true);
        QVERIFY(item.error());
        // With the failure gone, the next change succeeds and must drop the old message.
        service.failure.clear();
        QSignalSpy errorChanged(&item, &LoginItem::errorChanged);
        item.setEnabled(false);
        QVERIFY(!item.error());
        // errorChanged carries the new optional, which is empty here.
        QCOMPARE(errorChanged.first().first().value<std::optional<QString>>(), std::nullopt);
    }

    void refreshReadsTheSession()
    {
        FakeAutostartService service;
        LoginItem item(service);
        // The status is changed after the item was built, so the item keeps the old one until
        // refresh.
        service.current = Status::enabled;
        QVERIFY(!item.isEnabled());
        item.refresh();
        QVERIFY(item.isEnabled());
    }
};

QTEST_GUILESS_MAIN(TestLoginItem)
#include "tst_loginitem.moc"
