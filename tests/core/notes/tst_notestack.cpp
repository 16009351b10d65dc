/*
 * Tests NoteStack, a list of notes ordered oldest to newest with one current note, along with
 * Note's blank check and constructors. Each note is written as a letter: the helpers build a stack
 * from a string of letters, run named operations on it, and render the result back into letters.
 * This lets each data row state the before and after as short strings. After every row, the
 * operations test checks two rules: the current index is in range, and only the current note may
 * be blank. Separate slots cover the default stack, the navigation flags, text updates,
 * delete-then-restore and copying.
 */
#include "core/notes/NoteStack.h"

#include <QTest>

namespace {

// t0 is the creation time of every built note.
const QDateTime t0(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
// later is passed as "now" to every call that takes a time, so a note stamped later was made or
// changed by the stack.
const QDateTime later = t0.addSecs(60);

// Notes are named by letters: "A" has text, "a" is blank. The id derives
// from the letter, so "a" and "A" are the same note with and without text.
QUuid idOf(QChar letter)
{
    // The upper-cased letter is written as two hex digits at the end of an otherwise zero UUID, so
    // 'c' and 'C' both give ...000000000043.
    return QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000%1")
                                 .arg(letter.toUpper().unicode(), 2, 16, QLatin1Char('0')));
}

Note noteOf(QChar letter)
{
    // Blank notes get whitespace rather than empty text, so the rows exercise isBlank rather than
    // an emptiness check.
    return Note(idOf(letter), letter.isUpper() ? QString(letter) : QStringLiteral(" \t\n"), t0);
}

// "A b [C]": the stack's notes, the current one in brackets; a note the
// stack made itself shows as "+".
QString render(const NoteStack &s)
{
    // Notes are read in stack order, oldest first.
    QStringList parts;
    for (qsizetype i = 0; i < s.count(); ++i) {
        const Note &n = s.notes().at(i);
        QString name = QStringLiteral("+");
        // Any note whose id matches none of the A to Z ids was created inside the stack, for
        // example by new or by goNewer at the newest note.
        for (char16_t c = u'A'; c <= u'Z'; ++c) {
            if (n.id == idOf(QChar(c))) name = n.isBlank() ? QChar(c).toLower() : QChar(c);
        }
        // A stack-made note that has text renders as "?", so it can never pass for the blank "+" a
        // row expects.
        if (name == u'+' && !n.isBlank()) name = QStringLiteral("?");
        parts << (i == s.currentIndex() ? u'[' + name + u']' : name);
    }
    return parts.join(u' ');
}

QString renderDeleted(const NoteStack &s)
{
    // Gives an empty string when nothing is remembered; otherwise text@index, so deleting C at
    // index 2 of ABCDE gives "C@2".
    if (!s.lastDeleted()) return QString();
    return s.lastDeleted()->note.text + u'@' + QString::number(s.lastDeleted()->index);
}

NoteStack build(const QString &letters, const QString &current)
{
    QList<Note> notes;
    for (QChar c : letters)
        notes.append(noteOf(c));
    // Only the first letter of current is used. An empty string passes no id, and a letter absent
    // from letters, such as "Z", passes an id the stack does not hold.
    return NoteStack(notes, current.isEmpty() ? std::nullopt : std::optional(idOf(current[0])));
}

void apply(NoteStack &s, const QString &op)
{
    // Each op name maps to one NoteStack call, and every call that takes a time gets later;
    // "clear" sets the current text to empty.
    if (op == u"older")
        s.goOlder();
    else if (op == u"newer")
        s.goNewer(later);
    else if (op == u"newest")
        s.jumpToNewest();
    else if (op == u"new")
        s.newNote(later);
    else if (op == u"delete")
        s.deleteCurrent();
    else if (op == u"restore")
        s.restoreLastDeleted();
    else if (op == u"clear")
        s.updateCurrentText(QString(), later);
    else if (op.startsWith(u"select:"))
        QCOMPARE(s.select(idOf(op.back())), op.size() == 8 && op.back().isUpper());
    else
        QFAIL(qPrintable(op));
}

} // namespace

class TestNoteStack : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows treat Unicode white space as blank, including NBSP, NEL, the ideographic space and
    // the line and paragraph separators, but not the zero-width space, emoji or a lone surrogate.
    void isBlank_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("space tab newline CR") << "  \t\n\r" << true;
        QTest::newRow("CR LF cluster") << "\r\n" << true;
        QTest::newRow("NBSP NEL ideographic") << QString::fromUtf16(u"\u00A0\u0085\u3000") << true;
        QTest::newRow("line and paragraph separators")
            << QString::fromUtf16(u"\u2028\u2029") << true;
        // A cluster counts by its first code point.
        QTest::newRow("space with combining acute") << QString::fromUtf16(u" \u0301") << true;
        QTest::newRow("zero-width space") << QString::fromUtf16(u"\u200B") << false;
        QTest::newRow("letter after spaces") << "   x" << false;
        QTest::newRow("emoji") << QString::fromUtf16(u"\U0001F600") << false;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << false;
    }
    void isBlank()
    {
        QFETCH(QString, text);
        QFETCH(bool, blank);
        // Each row gets a random id because only the text decides blankness.
        QCOMPARE(Note(QUuid::createUuid(), text, t0).isBlank(), blank);
    }

    // The three-argument constructor sets modifiedAt to the creation time. A fourth argument
    // overrides it and affects equality. fresh(now) gives a non-null id, empty text and both times
    // equal to now.
    void noteDefaults()
    {
        const Note n(idOf(u'A'), QStringLiteral("x"), t0);
        QCOMPARE(n.modifiedAt, t0);
        QVERIFY(n != Note(idOf(u'A'), QStringLiteral("x"), t0, later));
        const Note f = Note::fresh(later);
        QVERIFY(!f.id.isNull());
        QVERIFY(f.text.isEmpty());
        QCOMPARE(f.createdAt, later);
        QCOMPARE(f.modifiedAt, later);
    }

    // notes lists the letters oldest first, current is the id chosen at build time, ops run in
    // order, expected is the render, and deleted is the remembered note.
    void operations_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("deleted");

        // Building.
        QTest::newRow("blank others dropped") << "AbCd"
                                              << "b" << QStringList() << "A [b] C"
                                              << "";
        // An unknown id falls back to the newest note, and that note is kept even though it is
        // blank, because it becomes current.
        QTest::newRow("unknown id: newest blank kept") << "Ab"
                                                       << "Z" << QStringList() << "A [b]"
                                                       << "";
        QTest::newRow("no id: newest blank kept") << "Ab"
                                                  << "" << QStringList() << "A [b]"
                                                  << "";
        // With no id the newest note, B, is current, so the older blank a is dropped.
        QTest::newRow("no id: older blank dropped") << "aB"
                                                    << "" << QStringList() << "[B]"
                                                    << "";
        // Moving away from a blank note drops it.
        QTest::newRow("older from blank newest") << "ABc"
                                                 << "c" << QStringList{"older"} << "A [B]"
                                                 << "";
        QTest::newRow("newer from blank middle") << "AbC"
                                                 << "b" << QStringList{"newer"} << "A [C]"
                                                 << "";
        // Dropping b does not move A: it stays at index 0 and becomes current.
        QTest::newRow("older from blank middle") << "AbC"
                                                 << "b" << QStringList{"older"} << "[A] C"
                                                 << "";
        // At the oldest note, older changes nothing.
        QTest::newRow("older at oldest") << "AB"
                                         << "A" << QStringList{"older"} << "[A] B"
                                         << "";
        // The first newer appends a fresh note after B because B has text; the second does nothing
        // because the fresh note is blank.
        QTest::newRow("newer at newest appends once")
            << "AB"
            << "" << QStringList{"newer", "newer"} << "A B [+]"
            << "";
        QTest::newRow("newest from blank middle") << "AbC"
                                                  << "b" << QStringList{"newest"} << "A [C]"
                                                  << "";
        // New note.
        QTest::newRow("new reuses blank newest") << "Ab"
                                                 << "b" << QStringList{"new"} << "A [b]"
                                                 << "";
        // From an older note, new appends at the end rather than inserting after A.
        QTest::newRow("new from older note appends") << "ABC"
                                                     << "A" << QStringList{"new"} << "A B C [+]"
                                                     << "";
        QTest::newRow("new appends") << "AB"
                                     << "A" << QStringList{"new"} << "A B [+]"
                                     << "";
        // The blank current a is removed before the fresh note is appended.
        QTest::newRow("new drops blank current") << "aB"
                                                 << "a" << QStringList{"new"} << "B [+]"
                                                 << "";
        // Deleting and restoring.
        QTest::newRow("delete middle of five selects next")
            << "ABCDE"
            << "C" << QStringList{"delete"} << "A B [D] E"
            << "C@2";
        // After the newest note is deleted, the new newest, D, becomes current.
        QTest::newRow("delete newest of five") << "ABCDE"
                                               << "" << QStringList{"delete"} << "A B C [D]"
                                               << "E@4";
        // Deleting the last note leaves a fresh blank note, so the stack never becomes empty.
        QTest::newRow("delete only note") << "A"
                                          << "" << QStringList{"delete"} << "[+]"
                                          << "A@0";
        // Deleting the blank "+" returns to B but keeps C@2 remembered; a blank note does not
        // replace the remembered one.
        QTest::newRow("delete blank keeps remembered")
            << "ABC"
            << "" << QStringList{"delete", "new", "delete"} << "A [B]"
            << "C@2";
        // Only the latest delete is remembered, so B@1 replaces C@2.
        QTest::newRow("second delete replaces remembered")
            << "ABC"
            << "" << QStringList{"delete", "delete"} << "[A]"
            << "B@1";
        // Restore puts B back at index 1 as current and clears the memory, so the second restore
        // has no effect.
        QTest::newRow("restore then nothing")
            << "ABC"
            << "" << QStringList{"delete", "delete", "restore", "restore"} << "A [B]"
            << "";
        // Clearing B's text makes it blank, so restore removes it first. C, remembered at index 2,
        // then lands at index 1, the end of the one-note stack.
        QTest::newRow("restore drops blank current first")
            << "ABC"
            << "" << QStringList{"delete", "clear", "restore"} << "A [C]"
            << "";
        // The fresh blank note left by the delete is replaced by A rather than kept next to it.
        QTest::newRow("restore replaces only blank note")
            << "A"
            << "" << QStringList{"delete", "restore"} << "[A]"
            << "";
        // Selecting.
        QTest::newRow("select unknown keeps blank current")
            << "Ab"
            << "b" << QStringList{"select:z"} << "A [b]"
            << "";
        // Selecting the current note succeeds and changes nothing.
        QTest::newRow("select current") << "AB"
                                        << "B" << QStringList{"select:B"} << "A [B]"
                                        << "";
        // Dropping the blank a moves C from index 2 to index 1, and the current index follows it.
        QTest::newRow("select from blank shifts index") << "aBC"
                                                        << "a" << QStringList{"select:C"} << "B [C]"
                                                        << "";
    }
    void operations()
    {
        QFETCH(QString, notes);
        QFETCH(QString, current);
        QFETCH(QStringList, ops);
        QFETCH(QString, expected);
        QFETCH(QString, deleted);
        NoteStack s = build(notes, current);
        for (const QString &op : ops)
            apply(s, op);
        QCOMPARE(render(s), expected);
        QCOMPARE(renderDeleted(s), deleted);
        // Invariants.
        QVERIFY(s.currentIndex() >= 0 && s.currentIndex() < s.count());
        for (qsizetype i = 0; i < s.count(); ++i)
            QVERIFY(i == s.currentIndex() || !s.notes().at(i).isBlank());
    }

    // A default stack holds one blank note stamped with the current time, so neither direction is
    // open.
    void emptyStack()
    {
        // The time is taken before construction so that createdAt >= before must hold.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const NoteStack s;
        QCOMPARE(s.count(), 1);
        QCOMPARE(s.currentIndex(), 0);
        QVERIFY(s.current().isBlank());
        QVERIFY(!s.canGoOlder());
        QVERIFY(!s.canGoNewer());
        QVERIFY(s.current().createdAt >= before);
        QCOMPARE(s.current().modifiedAt, s.current().createdAt);
    }

    void navigationFlags()
    {
        NoteStack s = build(QStringLiteral("AB"), QStringLiteral("A"));
        QVERIFY(!s.canGoOlder());
        QVERIFY(s.canGoNewer());
        QVERIFY(!s.isAtNewest());
        s.goNewer(later);
        QVERIFY(s.isAtNewest());
        // The newest note with text still allows newer, because goNewer would start a fresh note
        // there.
        QVERIFY(s.canGoNewer()); // newest with text: a fresh note would start
        s.goNewer(later);
        // The fresh note takes both of its times from the time passed to goNewer.
        QCOMPARE(s.current().createdAt, later);
        QCOMPARE(s.current().modifiedAt, later);
        // Once the blank fresh note is current and newest, newer is closed.
        QVERIFY(!s.canGoNewer());
    }

    void updateCurrentText()
    {
        NoteStack s = build(QStringLiteral("AB"), QString());
        // B already holds "B", so this call leaves modifiedAt at t0; only a real change moves it
        // to later.
        s.updateCurrentText(QStringLiteral("B"), later);
        QCOMPARE(s.current().modifiedAt, t0);
        s.updateCurrentText(QStringLiteral("B2"), later);
        QCOMPARE(s.current().modifiedAt, later);
        QCOMPARE(s.current().text, QStringLiteral("B2"));
        // A note made blank stays current.
        s.updateCurrentText(QString(), later);
        // The update does not drop the now-blank note, so both notes remain.
        QCOMPARE(s.count(), 2);
        QVERIFY(s.current().isBlank());
    }

    void restoreKeepsNote()
    {
        NoteStack s = build(QStringLiteral("ABC"), QStringLiteral("B"));
        const Note b = s.current();
        s.deleteCurrent();
        s.restoreLastDeleted();
        // The restored note equals the deleted one in id, text and times, and it returns to its
        // old index.
        QCOMPARE(s.current(), b);
        QCOMPARE(s.currentIndex(), 1);
        // The whole stack also compares equal to a stack built fresh with B current.
        QCOMPARE(s, build(QStringLiteral("ABC"), QStringLiteral("B")));
    }

    void editDoesNotTouchCopies()
    {
        // The stack is a value: a copy handed out keeps the old text.
        NoteStack s = build(QStringLiteral("AB"), QString());
        const NoteStack copy = s;
        s.updateCurrentText(QStringLiteral("changed"), later);
        QCOMPARE(copy.current().text, QStringLiteral("B"));
        QCOMPARE(s.current().text, QStringLiteral("changed"));
    }
};

// Runs the test with a non-GUI application object.
QTEST_GUILESS_MAIN(TestNoteStack)
#include "tst_notestack.moc"
