#include "support/TestSupport.h"

#include <QProcess>
#include <QTest>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
};

Run probe(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(TestSupport::binPath(QStringLiteral("ondrel-probe")), args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) return {};
    return {p.exitCode(), p.readAllStandardOutput()};
}

} // namespace

class TestEvalCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void spans()
    {
        const Run r = probe({"spans"}, "# T\n- [x] a `b`");
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("{\"style\":\"heading\",\"range\":[0,3],\"level\":1}\n"
                                   "{\"style\":\"syntax\",\"range\":[0,2]}\n"
                                   "{\"style\":\"listMarker\",\"range\":[4,1]}\n"
                                   "{\"style\":\"task\",\"range\":[6,3],\"checked\":true}\n"
                                   "{\"style\":\"completedTask\",\"range\":[9,6]}\n"
                                   "{\"style\":\"inlineCode\",\"range\":[12,3]}\n"
                                   "{\"style\":\"syntax\",\"range\":[12,1]}\n"
                                   "{\"style\":\"syntax\",\"range\":[14,1]}\n"));
        QCOMPARE(probe({"spans", "--repeat", "3"}, "plain").out, QByteArray());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("spans: stray argument") << QStringList{"spans", "x"} << QByteArray("a");
        QTest::newRow("spans: invalid UTF-8") << QStringList{"spans"} << QByteArray("\xff");
        QTest::newRow("spans: bad repeat") << QStringList{"spans", "--repeat", "0"} << QByteArray();
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QCOMPARE(probe(args, input).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(TestEvalCommands)
#include "tst_evalcommands.moc"
