/*
 * Tests IcuRegex, a wrapper over ICU regular expressions. The rows pin ICU's Unicode meanings for
 * \w, \d, \s, dot and $. The other slots cover a Matcher limited to a range of the text, capture
 * groups, forEachMatch, and reusing one Matcher through reset and findFrom.
 */
#include "core/text/IcuRegex.h"

#include <QTest>

// The engines' patterns follow ICU semantics; these pin the differences that
// matter from other engines.
class TestIcuRegex : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void semantics_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::newRow("\\w includes marks") << "^\\w+$" << QString::fromUtf16(u"e\u0301") << true;
        QTest::newRow("\\w excludes superscript")
            << "^\\w$" << QString::fromUtf16(u"\u00B2") << false;
        QTest::newRow("\\d is any Nd") << "^\\d$" << QString::fromUtf16(u"\u0663") << true;
        QTest::newRow("dot refuses CR") << "^a.b$"
                                        << "a\rb" << false;
        QTest::newRow("dot refuses LS") << "^a.b$" << QString::fromUtf16(u"a\u2028b") << false;
        QTest::newRow("$ before final CR") << "a$"
                                           << "a\r" << true;
        QTest::newRow("\\s is White_Space") << "^\\s$" << QString::fromUtf16(u"\u0085") << true;
    }
    void semantics()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, found);
        // The pattern's UTF-16 buffer is passed as char16_t.
        const IcuRegex re(reinterpret_cast<const char16_t *>(pattern.utf16()));
        QCOMPARE(re.contains(text), found);
    }

    void rangeActsAsWholeText()
    {
        static const IcuRegex lookBehind(u"(?<=a)b");
        const QString text = QStringLiteral("abab");
        // The range starts at 1 and spans 3 units. Look-behind cannot see the 'a' at 0, so only
        // the b at 3 matches.
        IcuRegex::Matcher m(lookBehind, text, 1,
                            3); // "bab": the first b has no a before it in range
        auto match = m.findNext();
        QVERIFY(match);
        QCOMPARE(match->start(), 3);
        QVERIFY(!m.findNext());

        static const IcuRegex anchored(u"^b$");
        // The range is the single "b" at 1, and ^ and $ match at its edges.
        IcuRegex::Matcher whole(anchored, text, 1, 1);
        QVERIFY(whole.findNext());
        QCOMPARE(whole.lookingAt()->start(), 1);
    }

    void groups()
    {
        static const IcuRegex re(u"(a)(x)?(b)");
        const QString text = QStringLiteral("--ab");
        auto m = re.firstMatch(text);
        QVERIFY(m);
        QCOMPARE(m->start(), 2);
        QCOMPARE(m->captured(text, 1).toString(), QStringLiteral("a"));
        // The optional group 2 did not take part in the match, yet group 3 still reports its own
        // start.
        QVERIFY(!m->hasGroup(2));
        QCOMPARE(m->start(3), 3);
        QCOMPARE(re.groupCount(), 3);
    }

    void forEachAndReset()
    {
        static const IcuRegex re(u"\\d+");
        QList<int> starts;
        // Every match is visited in order: "1", "22" and "333".
        re.forEachMatch(u"a1 22 333", [&](const IcuRegex::Match &m) { starts << int(m.start()); });
        QCOMPARE(starts, (QList<int>{1, 3, 6}));
        IcuRegex::Matcher m(re, u"x9");
        QCOMPARE(m.findNext()->start(), 1);
        const QString other = QStringLiteral("77y");
        // After the reset, the same pattern searches the new text, so findNext finds "77", ending
        // at 2.
        m.reset(other);
        QCOMPARE(m.findNext()->end(), 2);
        // findFrom(1) starts the search at 1, giving the single "7" there.
        QCOMPARE(m.findFrom(1)->start(), 1);
    }
};

QTEST_APPLESS_MAIN(TestIcuRegex)
#include "tst_icuregex.moc"
