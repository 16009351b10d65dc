/*
 * Tests NoteSearch::search with rows of note texts, a query and a limit. describe renders each
 * result as "index [location,length] snippet [location,length]", so one string checks which notes
 * match, their order and where the match falls in both the full text and the snippet. Notes get
 * rising modification times, so the expected order, newest first, is descending index. The rows
 * cover folding of case and accents (widths and sharp s are not folded), trimming of snippets,
 * ellipses, surrogate pairs and limits. Every search is run again with a NoteFoldCache, and
 * cacheFollowsTheNotes checks that the cache tracks changed text and removed notes.
 */
#include "core/notes/Note.h"
#include "core/notes/NoteFoldCache.h"
#include "core/notes/NoteSearch.h"

#include <QTest>
#include <QTimeZone>

namespace {

QUuid idFor(qsizetype index)
{
    // Index 0 gets 1 in the first field, so every id is distinct and none is null.
    return QUuid(uint(index + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

QList<Note> notesFrom(const QStringList &texts)
{
    QList<Note> notes;
    const QDateTime base(QDate(2024, 3, 5), QTime(14, 0), Qt::UTC);
    for (qsizetype i = 0; i < texts.size(); ++i)
        notes.append(Note(idFor(i), texts[i], base, base.addSecs(i)));
    return notes;
}

// "index [loc,len] snippet [loc,len]" with "-" for no snippet match.
QString describe(const NoteSearchResult &r)
{
    QString s = QStringLiteral("%1 [%2,%3] %4 ")
                    .arg(r.noteIndex)
                    .arg(r.match.location)
                    .arg(r.match.length)
                    .arg(r.snippet);
    if (r.snippetMatch)
        s += QStringLiteral("[%1,%2]").arg(r.snippetMatch->location).arg(r.snippetMatch->length);
    else
        s += u'-';
    return s;
}

QStringList describe(const QList<NoteSearchResult> &results)
{
    QStringList out;
    for (const auto &r : results)
        out << describe(r);
    return out;
}

QString u16(const char16_t *s)
{
    return QString::fromUtf16(s);
}
QString times(const char *unit, int n)
{
    // Repeats a UTF-8 unit n times, e.g. times("a", 3) is "aaa".
    return QString::fromUtf8(unit).repeated(n);
}

} // namespace

class TestNoteSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void search_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");

        const QStringList browse{"a", " \n\t", "\n\n  second line\nthird", "x"};
        // Note 1 is blank and left out; note 2 shows its first non-blank line, whose start is at
        // location 2, after the two newlines.
        QTest::newRow("empty query lists non-blank notes, newest first")
            << browse << "" << 50
            << QStringList{"3 [0,0] x -", "2 [2,0] second line -", "0 [0,0] a -"};
        QTest::newRow("query of blanks is empty")
            << browse << u16(u" \t\u00A0\n") << 2
            << QStringList{"3 [0,0] x -", "2 [2,0] second line -"};
        QTest::newRow("first line trimmed of horizontal whitespace only")
            << QStringList{u16(u"\u2003\t title \u00A0\nrest")} << "" << 50
            << QStringList{"0 [0,0] title -"};
        QTest::newRow("a line of a lone combining mark after a blank holds no content")
            << QStringList{u16(u" \u0301\nreal")} << "" << 50 << QStringList{"0 [3,0] real -"};
        QTest::newRow("80 characters shown whole")
            << QStringList{times("e\xcc\x81", 80)} << "" << 50
            << QStringList{"0 [0,0] " + times("e\xcc\x81", 80) + " -"};
        QTest::newRow("81 characters cut to 80 and an ellipsis")
            << QStringList{times("\xf0\x9f\x98\x80", 81)} << "" << 50
            << QStringList{"0 [0,0] " + times("\xf0\x9f\x98\x80", 80) + u16(u"\u2026 -")};

        QTest::newRow("accents and case ignored")
            << QStringList{"Un Café noir", "rien", u16(u"CAFE\u0301")} << "cafe" << 50
            << QStringList{u16(u"2 [0,5] CAFE\u0301 [0,5]"),
                           u16(u"0 [3,4] Un Caf\u00E9 noir [3,4]")};
        QTest::newRow("accented query finds plain text")
            << QStringList{"le cafe"} << u16(u"CAF\u00C9") << 50
            << QStringList{"0 [3,4] le cafe [3,4]"};
        QTest::newRow("every word, in any order; match at the first")
            << QStringList{u16(u"caf\u00E9 au lait"), "lait seul", u16(u"du lait\net un caf\u00E9")}
            << u16(u"lait caf\u00E9") << 50
            << QStringList{"2 [3,4] du lait [3,4]", "0 [8,4] caf\u00E9 au lait [8,4]"};
        QTest::newRow("widths are not folded")
            << QStringList{"abc"} << u16(u"\uFF41bc") << 50 << QStringList{};
        QTest::newRow("sharp s is not expanded")
            << QStringList{u16(u"stra\u00DFe")} << "strasse" << 50 << QStringList{};
        QTest::newRow("match on a later line shows only that line")
            << QStringList{"first\n\t  le mot ici  \nlast"} << "MOT" << 50
            << QStringList{"0 [12,3] le mot ici [3,3]"};

        QTest::newRow("middle of a long line: 40 units each side")
            << QStringList{times("a", 60) + "mot" + times("b", 60)} << "mot" << 50
            << QStringList{"0 [60,3] " + u16(u"\u2026") + times("a", 40) + "mot" + times("b", 40) +
                           u16(u"\u2026 [41,3]")};
        QTest::newRow("near the line start: no leading ellipsis")
            << QStringList{times("a", 10) + "mot" + times("b", 60)} << "mot" << 50
            << QStringList{"0 [10,3] " + times("a", 10) + "mot" + times("b", 40) +
                           u16(u"\u2026 [10,3]")};
        QTest::newRow("blanks at the cut are trimmed")
            << QStringList{times("a", 10) + times(" ", 40) + "mot"} << "mot" << 50
            << QStringList{u16(u"0 [50,3] \u2026mot [1,3]")};
        QTest::newRow("an emoji at the start of the context stays whole")
            << QStringList{u16(u"aaaaa\U0001F600") + times("b", 39) + "mot"} << "mot" << 50
            << QStringList{u16(u"0 [46,3] \u2026\U0001F600") + times("b", 39) + "mot [42,3]"};
        QTest::newRow("an emoji at the end of the context stays whole")
            << QStringList{"mot" + times("c", 39) + u16(u"\U0001F600zz")} << "mot" << 50
            << QStringList{"0 [0,3] mot" + times("c", 39) + u16(u"\U0001F600\u2026 [0,3]")};
        QTest::newRow("emoji query")
            << QStringList{u16(u"f\u00EAte \U0001F389 ce soir")} << u16(u"\U0001F389 FETE") << 50
            << QStringList{u16(u"0 [5,2] f\u00EAte \U0001F389 ce soir [5,2]")};
        QTest::newRow("combining marks after the match are part of it")
            << QStringList{u16(u"x cafe\u0301\u0327 y")} << "cafe" << 50
            << QStringList{u16(u"0 [2,6] x cafe\u0301\u0327 y [2,6]")};
        QTest::newRow("a word missing from a note drops it")
            << QStringList{"alpha beta", "alpha"} << "beta alpha" << 50
            << QStringList{"0 [6,4] alpha beta [6,4]"};
        QTest::newRow("index counts blank notes passed in")
            << QStringList{"mot", "", "mot"} << "mot" << 50
            << QStringList{"2 [0,3] mot [0,3]", "0 [0,3] mot [0,3]"};
        QTest::newRow("a limit of 1 stops at the newest")
            << QStringList{"mot a", "mot b"} << "mot" << 1 << QStringList{"1 [0,3] mot b [0,3]"};
        QTest::newRow("limit 0 finds nothing") << QStringList{"mot"} << "" << 0 << QStringList{};
    }
    void search()
    {
        QFETCH(QStringList, texts);
        QFETCH(QString, query);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        const QList<Note> notes = notesFrom(texts);
        const auto results = NoteSearch::search(query, notes, limit);
        QCOMPARE(describe(results), expected);
        for (const auto &r : results) {
            const Note &note = notes[r.noteIndex];
            QCOMPARE(r.noteId, note.id);
            QCOMPARE(r.modifiedAt, note.modifiedAt);
            // For each result, the text under the snippet match must equal the text under the
            // full-text match.
            if (r.snippetMatch && !query.trimmed().isEmpty())
                QVERIFY(r.snippet.mid(r.snippetMatch->location, r.snippetMatch->length) ==
                        note.text.mid(r.match.location, r.match.length));
        }
        // The first call fills the cache and the second reads from it; both must equal the
        // uncached results.
        NoteFoldCache folds;
        QCOMPARE(NoteSearch::search(query, notes, limit, folds), results);
        QCOMPARE(NoteSearch::search(query, notes, limit, folds), results);
    }

    void limitKeepsTheNewest()
    {
        QStringList texts;
        for (int i = 0; i < 130; ++i)
            texts << (i % 13 == 0 ? QStringLiteral("autre") : QStringLiteral("note %1").arg(i));
        const QList<Note> notes = notesFrom(texts);
        const auto results = NoteSearch::search(u"NOTE", notes, 50);
        QCOMPARE(results.size(), 50);
        QCOMPARE(results.first().noteIndex, 129);
        // From 129 down to 76 is 54 notes; taking out the four "autre" notes leaves 50.
        QCOMPARE(results.last().noteIndex, 76); // 78, 91, 104 and 117 are "autre"
    }

    // The cache answers for the note's current text, even when an edit kept
    // the note's modification time, and forgets notes that are gone.
    void cacheFollowsTheNotes()
    {
        QList<Note> notes = notesFrom({"pomme", "poire", "prune"});
        NoteFoldCache folds;
        QCOMPARE(NoteSearch::search(u"poire", notes, 50, folds).size(), 1);
        // The cache holds one entry for each note searched, matching or not.
        QCOMPARE(folds.size(), 3);

        // The text changes while its length and modification time stay the same, so the cache must
        // check the text itself.
        notes[1].text = QStringLiteral("melon"); // same length, same modification time
        QVERIFY(NoteSearch::search(u"poire", notes, 50, folds).isEmpty());
        QCOMPARE(NoteSearch::search(u"melon", notes, 50, folds).size(), 1);

        // An equal text held in another string answers the same.
        notes[1].text = QString::fromUtf16(u"melon");
        QCOMPARE(NoteSearch::search(u"melon", notes, 50, folds).size(), 1);

        notes.removeAt(0);
        QCOMPARE(NoteSearch::search(u"prune", notes, 50, folds).size(), 1);
        // Searching after a removal drops the removed note from the cache.
        QCOMPARE(folds.size(), 2);
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestNoteSearch)
#include "tst_notesearch.moc"
