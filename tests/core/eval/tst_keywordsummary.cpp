/*
 * Tests KeywordCalculator::summarize, which reads a note's keyword first line and reports item
 * counts, per-line values and the keyword's result. Each row is rendered to one string by render.
 * The row's string must come out the same whether summarize evaluates the note itself with a fixed
 * Paris context, or is handed the CalcEngine results of the same note. Further slots check
 * KeywordSummary::result for each keyword and the overload that takes a time zone and locale.
 */
#include "core/eval/CalcEngine.h"
#include "core/eval/KeywordCalculator.h"

#include <QTest>

namespace {

CalcContext parisContext()
{
    // The fixed instant, Paris calendar and fr_FR locale keep the dates, clock times and decimal
    // commas in the rows independent of the machine running the test.
    return CalcContext(QDateTime(QDate(2025, 3, 12), QTime(10, 0), Qt::UTC),
                       CalcCalendar(QTimeZone("Europe/Paris")), QStringLiteral("fr_FR"));
}

// "sum items=0 checked=0 result=60 values=4+2:10 7+2:20 10+5:30"
QString render(const std::optional<KeywordSummary> &s)
{
    if (!s) return QStringLiteral("none");
    const auto result = s->result();
    QStringList values;
    // Each value is written as start+length:value. For example, 4+2:10 is the line "10" that
    // follows "sum\n".
    for (const LineValue &v : s->values)
        values << QStringLiteral("%1+%2:%3").arg(v.line.location).arg(v.line.length).arg(v.value);
    return QStringLiteral("%1 items=%2 checked=%3 result=%4 values=%5")
        .arg(s->keyword.rawValue())
        .arg(s->itemCount)
        .arg(s->checkedCount)
        .arg(result ? QString::number(*result) : QStringLiteral("none"))
        .arg(values.join(QLatin1Char(' ')));
}

} // namespace

class TestKeywordSummary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summaries_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("calculations");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no keyword") << "total\n1" << true << "none";
        // An empty sum gives 0, while an empty average (next row) gives no result.
        QTest::newRow("empty sum") << "somme" << true << "sum items=0 checked=0 result=0 values=";
        QTest::newRow("empty average")
            << "moyenne" << true << "avg items=0 checked=0 result=none values=";
        // The second "count" line is an item, but the first line, the keyword itself, is not.
        QTest::newRow("keyword line never counts")
            << "count\ncount" << true << "count items=1 checked=0 result=1 values=";
        // The three items are the lines with a box, "[X]" included. "- d" and "plain" are not
        // items.
        QTest::newRow("tasks") << "list\n- [ ] a\n- [x] b\n* [X] c\n- d\nplain" << true
                               << "list items=3 checked=2 result=none values=";
        QTest::newRow("quoted task counts")
            << "Liste\n> - [x] e\n- [ ] f" << true << "list items=2 checked=1 result=none values=";
        QTest::newRow("tasks in a fence do not count")
            << "list\n```\n- [x] a\n```\n- [x] b" << true
            << "list items=1 checked=1 result=none values=";
        QTest::newRow("count: structure, fences and quotes")
            << "compte\n\n# Titre\n#Titre\n---\n* * *\n```\nx\n```\n> quote\nplain" << true
            << "count items=3 checked=0 result=3 values=";
        // With calculations off, each line gives its last number: 12 + 1234.5 + 7 + 3 = 1256.5.
        // The colour, rgb, date and version lines add nothing. In a sum note, the task is a value,
        // not an item.
        QTest::newRow("sum, calculations off")
            << "sum\n12 €\ntotal 1 234,5\n#ff0000\nrgb(1, 2, 3)\n12/03/2024\nv1.2\n- [x] 7\n2*3"
            << false
            << "sum items=0 checked=0 result=1256.5 values=4+4:12 9+13:1234.5 60+7:7 68+3:3";
        // With calculations on, "2*3" contributes 6 instead of 3, so the sum rises to 1259.5.
        QTest::newRow("sum, calculations on")
            << "sum\n12 €\ntotal 1 234,5\n#ff0000\nrgb(1, 2, 3)\n12/03/2024\nv1.2\n- [x] 7\n2*3"
            << true
            << "sum items=0 checked=0 result=1259.5 values=4+4:12 9+13:1234.5 60+7:7 68+3:6";
        // A value shown as a colour or a unix date adds nothing; a date or a
        // clock time reads the line's last number instead.
        QTest::newRow("presentations and temporal values")
            << "sum\n#ff0000 en rgb\n1700000000 en date\n12/03/2024 + 1 jour\n9:00 + 2 h\n0x10"
            << true << "sum items=0 checked=0 result=19 values=38+19:1 58+10:2 69+4:16";
        // The aggregate line's own value counts too.
        QTest::newRow("aggregate counted again")
            << "sum\n10\n20\ntotal" << true
            << "sum items=0 checked=0 result=60 values=4+2:10 7+2:20 10+5:30";
        QTest::newRow("aggregate word, calculations off")
            << "sum\n10\n20\ntotal" << false
            << "sum items=0 checked=0 result=30 values=4+2:10 7+2:20";
        QTest::newRow("average") << "avg\n10\n20\n\n30 kg" << true
                                 << "avg items=0 checked=0 result=20 values=4+2:10 7+2:20 11+5:30";
        QTest::newRow("units are ignored")
            << "Somme\r\n5 km en m\r\n1 h" << true
            << "sum items=0 checked=0 result=5001 values=7+9:5000 18+3:1";
        QTest::newRow("line ends of every kind")
            << QString::fromUtf16(u"sum\u20281\u00852\u20293") << true
            << "sum items=0 checked=0 result=6 values=4+1:1 6+1:2 8+1:3";
    }
    void summaries()
    {
        QFETCH(QString, note);
        QFETCH(bool, calculations);
        QFETCH(QString, expected);
        QCOMPARE(render(KeywordCalculator::summarize(note, calculations, parisContext())),
                 expected);
        // The same from an evaluation the caller already made (the results
        // column's), with display texts.
        const QList<CalcResult> evaluated =
            calculations ? CalcEngine::evaluate(note, QString(), parisContext())
                         : QList<CalcResult>();
        QCOMPARE(render(KeywordCalculator::summarize(note, evaluated)), expected);
    }

    void resultOfEachKeyword()
    {
        KeywordSummary s;
        // count reports itemCount (5), not the number of values, while sum gives 2 + 4 = 6 and avg
        // gives 3.
        s.values = {LineValue{{0, 1}, 2}, LineValue{{2, 1}, 4}};
        s.itemCount = 5;
        s.keyword = NoteKeyword::list;
        QCOMPARE(s.result(), std::nullopt);
        s.keyword = NoteKeyword::sum;
        QCOMPARE(s.result(), std::optional<double>(6));
        s.keyword = NoteKeyword::avg;
        QCOMPARE(s.result(), std::optional<double>(3));
        s.keyword = NoteKeyword::count;
        QCOMPARE(s.result(), std::optional<double>(5));
    }

    void liveContextInAZone()
    {
        // No fixed instant is passed here, so the row uses an expression whose value does not
        // depend on the clock.
        const auto s = KeywordCalculator::summarize(u"sum\n2 * 3", true, QTimeZone("Asia/Tokyo"),
                                                    QStringLiteral("en_US"));
        QVERIFY(s);
        QCOMPARE(s->result(), std::optional<double>(6));
    }
};

QTEST_APPLESS_MAIN(TestKeywordSummary)
#include "tst_keywordsummary.moc"
