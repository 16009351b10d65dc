/*
 * Drives ClipboardHistory through QtTest data-driven slots: each *_data slot builds a table of
 * rows, and the matching slot fetches one row, builds a fresh history, records the copies and
 * compares the results. Copies go through recordAll, which stamps them one second apart from a
 * fixed UTC instant so that times are predictable. ClipboardChecks::texts turns results into plain
 * text lists, newest first. The tests pin the rules for refusing blank or overlong text, moving
 * repeats to the front, trimming to the limit, removal, searching with accent and case folding,
 * and which clipboard type names mark a copy to skip.
 */
#include "core/desktop/ClipboardHistory.h"
#include "support/ClipboardChecks.h"

#include <QTest>
#include <QTimeZone>

using ClipboardChecks::texts;

namespace {

// Gives the time for a copy as the fixed UTC instant plus the given seconds, so copiedAt can be
// compared exactly; at(9), for example, is nine seconds after at(0).
QDateTime at(int seconds)
{
    return QDateTime(QDate(2025, 3, 12), QTime(14, 0), QTimeZone::utc()).addSecs(seconds);
}

// Records `copies` in order, one second apart; returns what record() said.
QList<bool> recordAll(ClipboardHistory &history, const QStringList &copies)
{
    QList<bool> out;
    // t starts at zero and rises by one per copy, so the n-th copy (counting from zero) is stamped
    // at(n); later records at larger offsets such as at(9) or at(50) therefore come after every
    // copy made here.
    int t = 0;
    // The result holds one bool per record() call, in the same order as copies.
    for (const QString &text : copies)
        out << history.record(text, at(t++));
    return out;
}

// A single emoji outside the Basic Multilingual Plane, held as a surrogate pair, so its QString
// length is 2; the length and search rows rely on that.
const QString emoji = QString::fromUtf16(u"\U0001F600");

} // namespace

class TestClipboardHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialLimit_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("limit");
        // Requested limits below one are raised to one, and other values are kept.
        QTest::newRow("zero") << 0 << 1;
        QTest::newRow("negative") << -5 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("twenty") << 20 << 20;
    }
    void initialLimit()
    {
        QFETCH(int, wanted);
        QFETCH(int, limit);
        // A fresh history holds no entries, whatever its limit.
        const ClipboardHistory history(wanted);
        QCOMPARE(history.limit(), limit);
        QVERIFY(history.entries().isEmpty());
    }

    void choices()
    {
        // ClipboardHistory::limits is the set of limit choices, checked in this order; a
        // default-built history uses the middle one, 20.
        QCOMPARE(std::vector<int>(ClipboardHistory::limits.begin(), ClipboardHistory::limits.end()),
                 (std::vector<int>{10, 20, 50}));
        QCOMPARE(ClipboardHistory().limit(), 20);
    }

    void record_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("copies");
        QTest::addColumn<QList<bool>>("recorded");
        QTest::addColumn<QStringList>("expected"); // newest first

        // record() returns false for refused text and leaves the entries unchanged; empty text and
        // text made only of whitespace are refused, and Unicode line separators, U+0085 and
        // no-break spaces all count as whitespace here.
        QTest::newRow("empty") << 20 << QStringList{""} << QList<bool>{false} << QStringList{};
        QTest::newRow("blanks") << 20 << QStringList{"   ", "\t"} << QList<bool>{false, false}
                                << QStringList{};
        QTest::newRow("line breaks only")
            << 20 << QStringList{"\n\r\n", QString::fromUtf16(u"\u2028\u0085")}
            << QList<bool>{false, false} << QStringList{};
        QTest::newRow("no-break space only")
            << 20 << QStringList{QString::fromUtf16(u"\u00A0\u3000")} << QList<bool>{false}
            << QStringList{};
        // U+200B is not whitespace to the blank check, so a copy holding only it is kept.
        QTest::newRow("zero-width space is not whitespace")
            << 20 << QStringList{QString::fromUtf16(u"\u200B")} << QList<bool>{true}
            << QStringList{QString::fromUtf16(u"\u200B")};
        // The blank check only decides acceptance; the stored text is not trimmed.
        QTest::newRow("blanks around text kept as copied")
            << 20 << QStringList{"  a \n"} << QList<bool>{true} << QStringList{"  a \n"};
        // The length cap counts UTF-16 code units: 100000 fits and 100001 is refused. Because the
        // emoji counts as two units, 99999 x's plus it make 100001 and are refused, while 99998
        // plus it make exactly 100000 and fit.
        QTest::newRow("exactly the longest")
            << 20 << QStringList{QString(100000, u'x')} << QList<bool>{true}
            << QStringList{QString(100000, u'x')};
        QTest::newRow("one unit too long")
            << 20 << QStringList{QString(100001, u'x')} << QList<bool>{false} << QStringList{};
        QTest::newRow("emoji counts two units, too long")
            << 20 << QStringList{QString(99999, u'x') + emoji} << QList<bool>{false}
            << QStringList{};
        QTest::newRow("emoji counts two units, fits")
            << 20 << QStringList{QString(99998, u'x') + emoji} << QList<bool>{true}
            << QStringList{QString(99998, u'x') + emoji};
        // A copy equal to the newest entry is refused with false and changes nothing, while one
        // equal to an older entry returns true and moves that text to the front instead of adding
        // a second entry.
        QTest::newRow("same text twice in a row")
            << 20 << QStringList{"a", "a"} << QList<bool>{true, false} << QStringList{"a"};
        QTest::newRow("older duplicate moves to front")
            << 20 << QStringList{"a", "b", "a"} << QList<bool>{true, true, true}
            << QStringList{"a", "b"};
        // After a..d the list is d, c, b, a; copying b again pulls it out of the middle, giving b,
        // d, c, a.
        QTest::newRow("duplicate deep in the list")
            << 20 << QStringList{"a", "b", "c", "d", "b"}
            << QList<bool>{true, true, true, true, true} << QStringList{"b", "d", "c", "a"};
        // Duplicate detection is case-sensitive, unlike search.
        QTest::newRow("texts differing in case are distinct")
            << 20 << QStringList{"a", "A"} << QList<bool>{true, true} << QStringList{"A", "a"};
        // At the limit the oldest entry is dropped: with limit 2, copying a, b, c leaves c, b.
        QTest::newRow("limit two") << 2 << QStringList{"a", "b", "c"}
                                   << QList<bool>{true, true, true} << QStringList{"c", "b"};
        QTest::newRow("limit one")
            << 1 << QStringList{"a", "b"} << QList<bool>{true, true} << QStringList{"b"};
        // A refused copy, whether blank or a repeat of the newest, must not evict the oldest
        // entry, so a survives.
        QTest::newRow("refused copy drops nothing at the limit")
            << 2 << QStringList{"a", "b", " ", "b"} << QList<bool>{true, true, false, false}
            << QStringList{"b", "a"};
        // A repeat at the limit moves the old entry instead of adding one, so nothing is evicted:
        // a, b, a gives a, b rather than a alone.
        QTest::newRow("duplicate at the limit keeps the others")
            << 2 << QStringList{"a", "b", "a"} << QList<bool>{true, true, true}
            << QStringList{"a", "b"};
    }
    void record()
    {
        QFETCH(int, limit);
        QFETCH(QStringList, copies);
        QFETCH(QList<bool>, recorded);
        QFETCH(QStringList, expected);
        // Each row gets its own history with the row's limit, so rows never share state.
        ClipboardHistory history(limit);
        QCOMPARE(recordAll(history, copies), recorded);
        QCOMPARE(texts(history.entries()), expected);
    }

    // A refused repeat of the newest text leaves that entry untouched: it keeps the same id and
    // the first time, not the later at(5).
    void repeatKeepsIdAndTime()
    {
        ClipboardHistory history;
        QVERIFY(history.record("a", at(0)));
        const ClipboardEntry first = history.entries().first();
        // record() gives each new entry an id that is not null.
        QVERIFY(!first.id.isNull());
        QCOMPARE(first.copiedAt, at(0));
        QVERIFY(!history.record("a", at(5)));
        QCOMPARE(history.entries(), QList<ClipboardEntry>{first});
    }

    // Moving an older duplicate to the front makes a new entry, with a fresh id that differs from
    // the old one and from b's, and with the newer timestamp.
    void olderDuplicateGetsNewIdAndTime()
    {
        ClipboardHistory history;
        recordAll(history, {"a", "b"});
        // entries() is newest first, so index 1 is the first 'a' here.
        const QUuid oldA = history.entries().at(1).id;
        QVERIFY(history.record("a", at(9)));
        const ClipboardEntry &a = history.entries().first();
        QVERIFY(a.id != oldA);
        QVERIFY(a.id != history.entries().at(1).id);
        QCOMPARE(a.copiedAt, at(9));
    }

    // Lowering the limit trims from the oldest end, and raising it later does not bring dropped
    // entries back.
    void changeLimit()
    {
        ClipboardHistory history;
        QStringList copies;
        for (int i = 0; i < 20; ++i)
            copies << QString::number(i);
        recordAll(history, copies);
        QCOMPARE(history.entries().size(), 20);

        // Copies 0..19 were recorded in order, so after setting the limit to 10 the newest ten, 19
        // down to 10, remain.
        history.setLimit(10);
        QCOMPARE(history.limit(), 10);
        QCOMPARE(texts(history.entries()),
                 (QStringList{"19", "18", "17", "16", "15", "14", "13", "12", "11", "10"}));
        history.setLimit(20);
        QCOMPARE(history.entries().size(), 10);
        // The folds kept for searching follow the entries that remain.
        QCOMPARE(texts(history.search(u"1")),
                 (QStringList{"19", "18", "17", "16", "15", "14", "13", "12", "11", "10"}));

        // setLimit clamps to at least one, like the constructor, and trimming to one keeps only
        // the newest entry, 19.
        history.setLimit(0);
        QCOMPARE(history.limit(), 1);
        QCOMPARE(texts(history.entries()), QStringList{"19"});
        history.setLimit(-3);
        QCOMPARE(history.limit(), 1);
    }

    void removeAndClear()
    {
        ClipboardHistory history(10);
        recordAll(history, {"alpha", "beta", "gamma"});
        // Removing an id that is not in the history changes nothing.
        history.remove(QUuid::createUuid());
        QCOMPARE(history.entries().size(), 3);
        // Index 1 is beta, the middle entry; search must stop finding it too, so the search data
        // has to follow removal.
        history.remove(history.entries().at(1).id);
        QCOMPARE(texts(history.entries()), (QStringList{"gamma", "alpha"}));
        QCOMPARE(texts(history.search(u"a")), (QStringList{"gamma", "alpha"}));
        QCOMPARE(texts(history.search(u"alp")), QStringList{"alpha"});
        // clear() empties the entries but keeps the limit; afterwards even an empty query, which
        // otherwise lists everything, finds nothing.
        history.clear();
        QVERIFY(history.entries().isEmpty());
        QCOMPARE(history.limit(), 10);
        QVERIFY(history.search(u"").isEmpty());
    }

    void copiesAreIndependent()
    {
        ClipboardHistory history;
        recordAll(history, {"one", "two"});
        // A copy compares equal to the original until it records something new; the original's
        // search must then not see the copy's new entry, so as these checks require, recording in
        // one must never show up in the other.
        ClipboardHistory copy = history;
        QVERIFY(copy == history);
        copy.record("three", at(50));
        QVERIFY(!(copy == history));
        QCOMPARE(texts(history.search(u"three")), QStringList{});
        QCOMPARE(texts(copy.search(u"three")), QStringList{"three"});
    }

    void shouldIgnore_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("ignore");
        // shouldIgnore returns true when any one of the type names is a marker type. Matching is
        // exact and case-sensitive; the password manager hint counts both bare and with a text/
        // prefix, while other kde types do not count.
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("plain text") << QStringList{"text/plain", "public.utf8-plain-text"} << false;
        QTest::newRow("transient among others")
            << QStringList{"text/plain", "org.nspasteboard.TransientType", "text/html"} << true;
        QTest::newRow("concealed") << QStringList{"org.nspasteboard.ConcealedType"} << true;
        QTest::newRow("generated") << QStringList{"org.nspasteboard.AutoGeneratedType"} << true;
        QTest::newRow("case matters") << QStringList{"org.nspasteboard.transienttype"} << false;
        QTest::newRow("password manager's copy")
            << QStringList{"TARGETS", "text/plain", "UTF8_STRING", "x-kde-passwordManagerHint"}
            << true;
        QTest::newRow("password manager's hint, text/ form")
            << QStringList{"text/plain", "text/x-kde-passwordManagerHint"} << true;
        QTest::newRow("other kde hint")
            << QStringList{"text/plain", "application/x-kde-cutselection"} << false;
    }
    void shouldIgnore()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, ignore);
        QCOMPARE(ClipboardHistory::shouldIgnore(types), ignore);
    }

    void search_data()
    {
        QTest::addColumn<QStringList>("copies"); // oldest first
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected"); // newest first

        // The fixture mixes accents, capitals, and accented and plain spellings, recorded oldest
        // first; results come newest first, so the unfiltered answer is the list reversed.
        const QStringList drinks{QString::fromUtf16(u"Café crème"), "the vert", "cafe noir",
                                 QString::fromUtf16(u"thé et café")};
        const QStringList newestFirst(drinks.rbegin(), drinks.rend());
        // An empty or all-whitespace query has no terms and returns every entry.
        QTest::newRow("empty query") << drinks << "" << newestFirst;
        QTest::newRow("blanks only") << drinks << " \t\n " << newestFirst;
        // Matching folds case and strips accents on both sides: 'cafe' finds both spellings of
        // café, and upper-case 'CAFÉ CRÈME' finds 'Café crème'.
        QTest::newRow("without accent")
            << drinks << "cafe"
            << QStringList{QString::fromUtf16(u"thé et café"), "cafe noir",
                           QString::fromUtf16(u"Café crème")};
        QTest::newRow("capitals with accents") << drinks << QString::fromUtf16(u"CAFÉ CRÈME")
                                               << QStringList{QString::fromUtf16(u"Café crème")};
        // A query is split into terms, and each term must appear somewhere in the entry, in any
        // order; 'café thé' matches only the entry that holds both.
        QTest::newRow("every term, any order") << drinks << QString::fromUtf16(u"café thé")
                                               << QStringList{QString::fromUtf16(u"thé et café")};
        // Splitting uses Unicode whitespace, here a no-break space and a line separator, and
        // ignores leading and trailing blanks.
        QTest::newRow("terms split at any whitespace")
            << drinks << QString::fromUtf16(u"\u00A0noir\u2028cafe ") << QStringList{"cafe noir"};
        QTest::newRow("no match") << drinks << "lait" << QStringList{};
        // An entry spelled with a combining grave accent folds the same as the precomposed form,
        // so 'crème' matches both spellings.
        QTest::newRow("decomposed entry")
            << QStringList{QString::fromUtf16(u"cre\u0300me"), "creme"}
            << QString::fromUtf16(u"crème")
            << QStringList{"creme", QString::fromUtf16(u"cre\u0300me")};
        // Full-width letters are not folded to ASCII, so they find nothing.
        QTest::newRow("no width folding")
            << QStringList{"abc"} << QString::fromUtf16(u"ａｂｃ") << QStringList{};
        QTest::newRow("emoji term")
            << QStringList{"x" + emoji, "y"} << emoji << QStringList{"x" + emoji};
        // A lone low surrogate finds nothing, even though the entry's emoji contains that code
        // unit.
        QTest::newRow("low surrogate alone does not split an emoji")
            << QStringList{"x" + emoji} << QString(emoji.at(1)) << QStringList{};
    }
    void search()
    {
        QFETCH(QStringList, copies);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // The default limit of 20 holds every fixture, so no row loses entries to trimming.
        ClipboardHistory history;
        recordAll(history, copies);
        QCOMPARE(texts(history.search(query)), expected);
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating an application object, so nothing tested here
// may need one.
QTEST_APPLESS_MAIN(TestClipboardHistory)
#include "tst_clipboardhistory.moc"
