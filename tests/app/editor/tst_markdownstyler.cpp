/*
 * Tests how the editor's text view styles its text. Each test loads text into a PlainTextView with
 * a chosen mode, language and settings, reads the format that formatAt reports at chosen
 * positions, and compares fonts, weights, families and palette colours with expected values.
 * Helpers count the layout format ranges, check that no style reaches the document's own character
 * formats, and detect masked characters by a pair of palette colours. A differential check applies
 * seeded random edits and compares every character's format with a fresh view of the same text.
 * Other tests count restyles and highlighted blocks after edits, reveal changes, scrolling and
 * paints.
 */
#include "app/editor/EditorFonts.h"
#include "app/editor/MarkdownStyler.h"
#include "app/editor/PlainTextView.h"
#include "app/editor/TextViewChecks.h"
#include "core/desktop/Theme.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <QPlainTextDocumentLayout>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using Role = EditorPalette::Role;
using TextViewChecks::formatAt;
// Registers Role so data columns can hold it and QFETCH can read it back; the background column
// stays an int so that -1 can stand for no background at all.
Q_DECLARE_METATYPE(Role)

namespace {

// The number of characters of each block that carry a format.
int formattedCharacters(const PlainTextView &view)
{
    // Sums the lengths of the layout's format ranges, so a character covered by two ranges counts
    // twice and a character no range covers counts zero.
    int total = 0;
    // Walks every block while it is valid; formats() are the ranges the styler lays over the text,
    // not the document's character formats, so only the styler's work is counted.
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            total += r.length;
    }
    // An empty document has a single empty block with no ranges, giving 0.
    return total;
}

// No fragment of the document carries a font or a colour of its own.
bool documentHasNoStyles(const PlainTextView &view)
{
    // Looks at the fragments' own character formats, which are part of the document content,
    // unlike layout ranges.
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // A foreground, pixel size or weight on a fragment means a style was written into the
            // text itself rather than kept in the layout.
            if (f.hasProperty(QTextFormat::ForegroundBrush) ||
                f.hasProperty(QTextFormat::FontPixelSize) || f.hasProperty(QTextFormat::FontWeight))
                return false;
        }
    }
    // Also true when no block has any fragment, as with an empty text.
    return true;
}

// The character at `position` is drawn as a mask.
bool maskedAt(const PlainTextView &view, int position)
{
    // A character counts as masked only when both colours match: foreground Role::clear and
    // background Role::mask; either one alone does not.
    const QTextCharFormat f = formatAt(view, position);
    const EditorPalette &palette = view.editorPalette();
    return f.foreground().color() == palette.color(Role::clear) &&
           f.background().color() == palette.color(Role::mask);
}

// `count` lines "KEY_<i>=value<i>", then `tail`.
QString envLines(int count, const QString &tail = QString())
{
    // Example: envLines(2, "T") gives "KEY_0=value0\nKEY_1=value1\nT"; each line ends with a
    // newline, so the tail starts a line of its own.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("KEY_%1=value%1\n").arg(i);
    // With the default empty tail the text ends with a newline, which leaves an empty last block.
    return text + tail;
}

// Paints the view at its current scroll position, as the screen would.
void paint(PlainTextView &view)
{
    // grab() renders the viewport into a pixmap and runs its paint, which the large-text tests
    // rely on to style the lines currently shown.
    view.viewport()->grab();
}

// A note-mode view by default, sized and loaded in the constructor, so each data row starts from a
// view that already holds and styles its text.
struct Load {
    explicit Load(const QString &text, PlainTextView::Mode mode = PlainTextView::Mode::note)
        : view(mode)
    {
        // A fixed size gives the viewport a height, so a definite range of lines is shown.
        view.resize(600, 400);
        // Each load uses a new random UUID.
        view.apply(QUuid::createUuid(), text);
    }
    PlainTextView view;
};

// Used as int in data rows through unary plus, since the columns are declared as int and QTest
// checks each value's type against its column.
enum Face { regular, bold, semibold };
// mono selects EditorFonts::codeFont as the expected family, sans the body font.
enum Family { sans, mono };

// How a view of the differential check is set up: its mode, language and
// settings.
struct Setup {
    // Defaults match a Load: note mode, plain language, Markdown and keywords on. Aggregate rows
    // override fields in declaration order, so Setup{M::note, plain, false} turns off only
    // Markdown.
    PlainTextView::Mode mode = PlainTextView::Mode::note;
    SyntaxLanguage language = SyntaxLanguage::plain;
    bool markdown = true;
    bool keywords = true;
};

// Every caller configures the view before its text is applied, so the first styling already sees
// these settings.
void configure(PlainTextView &view, const Setup &setup)
{
    view.setSyntaxLanguage(setup.language, false);
    view.setMarkdownEnabled(setup.markdown);
    view.setKeywordsEnabled(setup.keywords);
}

// Styles every block that waits to be shown, as a paint of the whole text
// would.
void styleAll(PlainTextView &view)
{
    // Calls styleIfStale on every block so that blocks a large text leaves unstyled until shown
    // have their ranges before they are read.
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        view.styler()->styleIfStale(b);
}

// The format of every character, in order; an invalid format where no range
// covers a character.
QList<QTextCharFormat> characterFormats(PlainTextView &view)
{
    // Styles first, so the list reflects the whole text and not only the painted part.
    styleAll(view);
    QList<QTextCharFormat> out;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
        // length() - 1 leaves out the block's separator; each entry starts as a default, invalid
        // QTextCharFormat.
        QList<QTextCharFormat> block(b.length() - 1);
        for (const QTextLayout::FormatRange &r : b.layout()->formats()) {
            // Clamps each range to the block, so a range starting before it or running past its
            // end writes only inside; where ranges overlap, the later one in the list wins.
            for (int i = std::max(r.start, 0); i < std::min(r.start + r.length, int(block.size()));
                 ++i)
                block[i] = r.format;
        }
        out += block;
        // One extra entry per block stands for its separator, so index i is position i in the
        // document; the last block adds one entry past the text's end.
        out.append(QTextCharFormat()); // the block's end
    }
    return out;
}

QString describe(const QTextCharFormat &f)
{
    // An invalid format means no range covered the character.
    if (!f.isValid()) return QStringLiteral("none");
    // Prints the unset background as "-" so an unset brush is told apart from a set one whose
    // colour happens to match.
    return QStringLiteral("fg %1 bg %2 px %3 w %4 i %5 s %6")
        .arg(f.foreground().color().name(QColor::HexArgb),
             f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name()
                                                         : QStringLiteral("-"))
        .arg(f.intProperty(QTextFormat::FontPixelSize))
        .arg(f.fontWeight())
        .arg(f.fontItalic())
        .arg(f.fontStrikeOut());
}

// Where the edited view's styling differs from a fresh load of its text with
// the same settings and revealed lines; empty when every character agrees.
QString differenceFromFreshLoad(PlainTextView &edited, const Setup &setup)
{
    // The fresh view gets the same mode, settings, size and text, so styling that depends on what
    // is shown starts from the same viewport.
    PlainTextView fresh(setup.mode);
    configure(fresh, setup);
    fresh.resize(edited.size());
    fresh.apply(QUuid::createUuid(), edited.text());
    // Copies the edited view's revealed lines, since revealing a line changes its masks; without
    // this an edit near the caret would show up as a difference.
    fresh.setRevealedLineStarts(edited.styler()->revealedLineStarts());
    // characterFormats styles every block of both views, so lines not yet painted are compared as
    // well.
    const QList<QTextCharFormat> got = characterFormats(edited);
    const QList<QTextCharFormat> want = characterFormats(fresh);
    // Both hold the same text, so their lengths match unless their block structure differs.
    if (got.size() != want.size()) return QStringLiteral("different lengths");
    for (qsizetype i = 0; i < got.size(); ++i) {
        // QTextCharFormat equality compares every property, so a property present in only one
        // format counts as a difference. Only the first differing character is reported, with its
        // index, its character and both formats.
        if (!(got[i] == want[i]))
            return QStringLiteral("character %1 (%2): %3, fresh load: %4")
                .arg(i)
                .arg(i < edited.text().size() ? QString(edited.text()[i]) : QStringLiteral("end"),
                     describe(got[i]), describe(want[i]));
    }
    return QString();
}

// Lines and typed pieces from which the random edits are made, per language.
struct Vocabulary {
    // Whole lines, used both for the starting text and for multi-line pastes.
    QStringList lines;
    // Short pieces typed at one position, chosen to open or close quotes, fences, comments and
    // markers.
    QStringList typed;
};

Vocabulary vocabulary(const Setup &setup)
{
    // Holds unclosed quotes, a backslash before a quote, a backtick, comments, export and a quoted
    // value spread over three lines, so edits can open and close values that run over lines.
    if (setup.language == SyntaxLanguage::env)
        return {{"A='abc", "KEY='-----BEGIN-----", "MIIsecretpart", "-----END-----'", "OTHER=1",
                 "B=\"x", "y\"", "# c 'q", "export C=3", "D=`cmd", "E=a\\'b", "", "F=\"multi",
                 "G= 'v' # x"},
                {"'", "\"", "=", "\n", "a", "#", " ", "\\", "`", "K=", "'\n", "\n'"}};
    // Holds comments opened on one line and closed on another, and strings with an escaped quote.
    if (setup.language == SyntaxLanguage::json)
        return {{"{", "\"a\": 1,", "\"s\": \"x\\\"y\",", "[1, 2]", "}", "// c", "/* c", "*/",
                 "\"k\": true"},
                {"\"", "\n", "{", "/", "*", "1", "\\", " ", ":"}};
    // For notes, plain and Markdown files: fences of both kinds, tasks, headings, emphasis,
    // quotes, rules, code spans and the keyword line "sum", with pieces that break or complete
    // them.
    return {{"sum", "# Titre", "```", "code", "~~~", "- [ ] t", "- [x] f", "**gras**", "*it*",
             "> q", "2 + 3", "`x`", "---", "liste", "a ~~b~~"},
            {"`", "*", "\n", "#", "~", " ", "s", "um", "```", "\n```\n", "- ", "> ", "_"}};
}

// One random sequence of edits on a random text: typing, deletions,
// multi-line pastes, Return, undo and redo. Returns what it did.
// The edits stay after `head`.
QString randomEdits(PlainTextView &view, const Vocabulary &words, QRandomGenerator &random,
                    const QString &head)
{
    // random.bounded(n) returns a value in [0, n); every list here is non-empty, so pick always
    // has something to return.
    auto pick = [&](const QStringList &list) { return list[random.bounded(int(list.size()))]; };
    QStringList lines;
    // One to eight lines.
    const int count = 1 + random.bounded(8);
    for (int i = 0; i < count; ++i)
        lines << pick(words.lines);
    // The head is joined without a separator; fillerLines ends each line with a newline, so the
    // first picked line starts a line of its own.
    view.apply(QUuid::createUuid(), head + lines.join(u'\n'));
    QString log = QStringLiteral("load ") + lines.join(QStringLiteral("\\n"));
    // One to twelve edits per sequence.
    const int edits = 1 + random.bounded(12);
    for (int e = 0; e < edits; ++e) {
        // Re-read at each step, since each edit changes the length.
        const int length = int(view.text().size());
        QTextCursor cursor(view.document());
        // A position from head.size() to the end, inclusive. Example: a 10-character text with no
        // head gives 0 to 10, so text can also be added at the very end.
        const int at = int(head.size()) + random.bounded(length - int(head.size()) + 1);
        cursor.setPosition(at);
        QString step;
        // Seven outcomes: 0 and 1 type a piece (twice as often as the rest), 2 deletes, 3 pastes,
        // 4 presses Return, 5 undoes and 6 redoes.
        switch (random.bounded(7)) {
        case 0:
        case 1: {
            const QString typed = pick(words.typed);
            cursor.insertText(typed);
            step = QStringLiteral("type '%1' at %2").arg(typed, QString::number(at));
            break;
        }
        case 2: {
            // Deletes one to six characters, cut short at the end; at the end itself the selection
            // is empty and nothing is removed.
            const int end = std::min(length, at + 1 + random.bounded(6));
            cursor.setPosition(end, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            step = QStringLiteral("delete %1-%2").arg(at).arg(end);
            break;
        }
        case 3: {
            QStringList pasted;
            // Two to four lines inserted by a single insertText, so a multi-line change arrives as
            // one edit.
            for (int i = 0, n = 2 + random.bounded(3); i < n; ++i)
                pasted << pick(words.lines);
            cursor.insertText(pasted.join(u'\n'));
            step = QStringLiteral("paste '%1' at %2")
                       .arg(pasted.join(QStringLiteral("\\n")), QString::number(at));
            break;
        }
        case 4:
            cursor.insertText(QStringLiteral("\n"));
            step = QStringLiteral("Return at %1").arg(at);
            break;
        case 5:
            // Undo and redo act on the document's own stack; the step is logged whether or not
            // there was anything to take back or bring back.
            view.document()->undo();
            step = QStringLiteral("undo");
            break;
        default:
            view.document()->redo();
            step = QStringLiteral("redo");
            break;
        }
        // The log, printed with the seed on failure, is enough to replay the sequence by hand.
        log += QStringLiteral("; ") + step;
    }
    return log;
}

// Lines that no edit touches, so that the text is long enough to be styled
// as it is shown.
QString fillerLines(const Setup &setup, int count)
{
    // One neutral line per language: an assignment for .env, a list item for JSON, a plain word
    // otherwise.
    const QString line = setup.language == SyntaxLanguage::env    ? QStringLiteral("FILL=1")
                         : setup.language == SyntaxLanguage::json ? QStringLiteral("1,")
                                                                  : QStringLiteral("texte");
    QString text;
    // Each filler line ends with a newline, so the edited text begins on a line of its own.
    for (int i = 0; i < count; ++i)
        text += line + u'\n';
    return text;
}

} // namespace

// Lets Setup be a data column and be read back by QFETCH in editsStyleAsFreshLoad.
Q_DECLARE_METATYPE(Setup)

namespace {} // namespace

// Each private slot is a test; a slot ending in _data supplies the rows QTest runs the slot of the
// same name with.
class TestMarkdownStyler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void markdownFormats_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("pixels");
        QTest::addColumn<int>("face");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<int>("family");
        QTest::addColumn<Role>("foreground");
        QTest::addColumn<int>("background"); // a Role, or -1
        QTest::addColumn<bool>("strike");

        // -1 marks rows that expect no background brush at all.
        const int none = -1;
        // Stored as an int so it fits the int background column next to none.
        const int quaternary = int(Role::quaternary);
        // clang-format off
        QTest::newRow("plain text")         << "texte"            << 1 << 15.0 << +regular  << false << +sans   << Role::label     << none       << false;
        // In "# Titre" position 3 is the 'i' of the title; position 0, the marker row below, keeps
        // the heading's 24 px but takes the tertiary colour.
        QTest::newRow("heading 1")          << "# Titre"          << 3 << 24.0 << +bold     << false << +sans   << Role::label     << none       << false;
        QTest::newRow("heading 2")          << "## Titre"         << 4 << 20.0 << +bold     << false << +sans   << Role::label     << none       << false;
        QTest::newRow("heading 3")          << "### Titre"        << 5 << 17.0 << +semibold << false << +sans   << Role::label     << none       << false;
        QTest::newRow("heading 4")          << "#### Titre"       << 6 << 15.0 << +semibold << false << +sans   << Role::label     << none       << false;
        QTest::newRow("heading 6")          << "###### Titre"     << 8 << 15.0 << +semibold << false << +sans   << Role::label     << none       << false;
        QTest::newRow("heading marker")     << "# Titre"          << 0 << 24.0 << +bold     << false << +sans   << Role::tertiary  << none       << false;
        QTest::newRow("bold")               << "**gras**"         << 3 << 15.0 << +bold     << false << +sans   << Role::label     << none       << false;
        QTest::newRow("bold marker")        << "**gras**"         << 0 << 15.0 << +regular  << false << +sans   << Role::tertiary  << none       << false;
        QTest::newRow("bold in heading 1")  << "# **gras**"       << 5 << 24.0 << +bold     << false << +sans   << Role::label     << none       << false;
        QTest::newRow("bold in heading 3")  << "### **gras**"     << 7 << 17.0 << +bold     << false << +sans   << Role::label     << none       << false;
        QTest::newRow("italic")             << "*ital*"           << 2 << 15.0 << +regular  << true  << +sans   << Role::label     << none       << false;
        // Code is 13.5 px monospaced on the quaternary background, even inside a heading or bold
        // text, where its size stays 13.5 rather than the heading's.
        QTest::newRow("inline code")        << "`code`"           << 2 << 13.5 << +regular  << false << +mono   << Role::label     << quaternary << false;
        QTest::newRow("code in heading")    << "# `x`"            << 3 << 13.5 << +regular  << false << +mono   << Role::label     << quaternary << false;
        QTest::newRow("bold code")          << "**`x`**"          << 3 << 13.5 << +bold     << false << +mono   << Role::label     << quaternary << false;
        QTest::newRow("code block")         << "```\ncode\n```"   << 5 << 13.5 << +regular  << false << +mono   << Role::label     << quaternary << false;
        QTest::newRow("strikethrough")      << "~~barre~~"        << 3 << 15.0 << +regular  << false << +sans   << Role::secondary << none       << true;
        QTest::newRow("task box")           << "- [ ] tache"      << 3 << 15.0 << +regular  << false << +sans   << Role::accent    << none       << false;
        QTest::newRow("list marker")        << "- [ ] tache"      << 0 << 15.0 << +regular  << false << +sans   << Role::accent    << none       << false;
        QTest::newRow("open task text")     << "- [ ] tache"      << 7 << 15.0 << +regular  << false << +sans   << Role::label     << none       << false;
        // Position 7 is inside the task text; a checked box turns that text tertiary and struck
        // out.
        QTest::newRow("completed task")     << "- [x] fait"       << 7 << 15.0 << +regular  << false << +sans   << Role::tertiary  << none       << true;
        QTest::newRow("link text")          << "[lien](http://x)" << 2 << 15.0 << +regular  << false << +sans   << Role::link      << none       << false;
        QTest::newRow("link URL")           << "[lien](http://x)" << 9 << 15.0 << +regular  << false << +sans   << Role::tertiary  << none       << false;
        QTest::newRow("quote")              << "> cite"           << 3 << 15.0 << +regular  << false << +sans   << Role::secondary << none       << false;
        QTest::newRow("rule")               << "---"              << 1 << 15.0 << +regular  << false << +sans   << Role::tertiary  << none       << false;
        QTest::newRow("no-break space kept")<< "a\u00a0**b**"     << 4 << 15.0 << +bold     << false << +sans   << Role::label     << none       << false;
        // clang-format on
    }
    void markdownFormats()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(double, pixels);
        QFETCH(int, face);
        QFETCH(bool, italic);
        QFETCH(int, family);
        QFETCH(Role, foreground);
        QFETCH(int, background);
        QFETCH(bool, strike);

        Load load(text);
        const QTextCharFormat format = formatAt(load.view, position);
        // Checked first: a character that no range covers has no foreground, and the checks below
        // would fail with a less clear message.
        QVERIFY2(format.hasProperty(QTextFormat::ForegroundBrush), "no format on the character");
        const QFont font = format.font();
        QCOMPARE(EditorFonts::pixelSize(font), pixels);
        // Maps the row's face to a QFont weight: bold to Bold, semibold to DemiBold, regular to
        // Normal.
        const int weight = face == bold       ? QFont::Bold
                           : face == semibold ? QFont::DemiBold
                                              : QFont::Normal;
        QCOMPARE(font.weight(), weight);
        QCOMPARE(font.italic(), italic);
        const QFont expectedFamily =
            family == mono ? EditorFonts::codeFont() : EditorFonts::bodyFont();
        // Takes the first listed family, or family() when the list is empty, so fonts set either
        // way compare alike.
        QCOMPARE(font.families().value(0, font.family()),
                 expectedFamily.families().value(0, expectedFamily.family()));
        const EditorPalette &palette = load.view.editorPalette();
        QCOMPARE(format.foreground().color(), palette.color(foreground));
        // A negative background means the property must be absent, not merely equal to some
        // colour.
        if (background < 0)
            QVERIFY(!format.hasProperty(QTextFormat::BackgroundBrush));
        else
            QCOMPARE(format.background().color(), palette.color(Role(background)));
        QCOMPARE(format.fontStrikeOut(), strike);
        // Each row also checks that the styles stayed in the layout and out of the document.
        QVERIFY(documentHasNoStyles(load.view));
    }

    // Every character gets the base attributes at least; an empty text none.
    void baseCoversTheText()
    {
        Load empty(QString{});
        // An empty text has no character to cover, so no range has any length.
        QCOMPARE(formattedCharacters(empty.view), 0);
        Load text(QStringLiteral("un\n\ndeux **trois**\n"));
        // Blocks "un", "", "deux **trois**" and the empty one after the last newline: 2 + 0 + 14 +
        // 0 = 16.
        QCOMPARE(formattedCharacters(text.view), 2 + 0 + 14);
    }

    void keywordLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markdown");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("keywordStyle");
        // clang-format off
        QTest::newRow("somme, markdown off")  << "somme\n12"      << false << 2 << true;
        QTest::newRow("sum, markdown on")     << "sum\n**12**"    << true  << 1 << true;
        QTest::newRow("list with blanks")     << "  list  \n- a"  << true  << 3 << true;
        // Position 6 is in "12", the second line, which keeps the plain style.
        QTest::newRow("second line untouched")<< "somme\n12"      << false << 6 << false;
        QTest::newRow("Sommes")               << "Sommes\n12"     << true  << 2 << false;
        QTest::newRow("# list")               << "# list\n12"     << true  << 3 << false;
        QTest::newRow("keyword on line 2")    << "x\nsum"         << true  << 3 << false;
        // clang-format on
    }
    void keywordLine()
    {
        QFETCH(QString, text);
        QFETCH(bool, markdown);
        QFETCH(int, position);
        QFETCH(bool, keywordStyle);
        PlainTextView view;
        view.setMarkdownEnabled(markdown);
        view.apply(QUuid::createUuid(), text);
        const QTextCharFormat format = formatAt(view, position);
        // The keyword style is recognised by all three together: 13 px, DemiBold and the accent
        // colour.
        const bool isKeyword = EditorFonts::pixelSize(format.font()) == 13 &&
                               format.font().weight() == QFont::DemiBold &&
                               format.foreground().color() == view.editorPalette().accent();
        QCOMPARE(isKeyword, keywordStyle);
    }

    // With Markdown off nothing but the keyword line is styled.
    void markdownOffLeavesBase()
    {
        PlainTextView view;
        view.setMarkdownEnabled(false);
        view.apply(QUuid::createUuid(), QStringLiteral("# Titre **gras**"));
        // Position 10 is the 'g' of "gras"; with Markdown off it keeps the base size, weight and
        // text colour.
        const QTextCharFormat format = formatAt(view, 10);
        QCOMPARE(EditorFonts::pixelSize(format.font()), 15.0);
        QCOMPARE(format.font().weight(), int(QFont::Normal));
        QCOMPARE(format.foreground().color(), view.editorPalette().text());
    }

    void keywordsOff()
    {
        PlainTextView view;
        view.setKeywordsEnabled(false);
        view.apply(QUuid::createUuid(), QStringLiteral("sum\n1"));
        // With keywords off "sum" is plain, 15 px.
        QCOMPARE(EditorFonts::pixelSize(formatAt(view, 0).font()), 15.0);
        view.setKeywordsEnabled(true);
        // Turning keywords on restyles the loaded text without another apply: the first line drops
        // to 13 px.
        QCOMPARE(EditorFonts::pixelSize(formatAt(view, 0).font()), 13.0);
    }

    // Typing restyles once per keystroke and styles what was typed; undo
    // takes back the typed text and nothing else.
    void typingStylesAndUndoKeepsFormatsOut()
    {
        PlainTextView view;
        view.resize(600, 400);
        view.show();
        view.apply(QUuid::createUuid(), QString{});
        view.setFocus();
        // restyleCount is compared before and after, so styling done by apply is not counted.
        const int before = view.styler()->restyleCount();
        QTest::keyClicks(&view, QStringLiteral("# Titre"));
        // "# Titre" is seven keystrokes, one restyle each.
        QCOMPARE(view.styler()->restyleCount() - before, 7);
        // Position 3 is the 'i' of the heading text, at heading 1 size.
        QCOMPARE(EditorFonts::pixelSize(formatAt(view, 3).font()), 24.0);

        // A single Ctrl+Z must empty the text, so the typed characters form one undo step.
        QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(view.text(), QString());
        // An empty undo stack afterwards shows the styling added no undo step of its own.
        QVERIFY(!view.document()->isUndoAvailable());
        QCOMPARE(formattedCharacters(view), 0);
    }

    // After an edit only the edited block and the blocks whose styles
    // changed are laid out again.
    void onlyChangedBlocksRestyled_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("blocks");
        // clang-format off
        QTest::newRow("plain line")        << "a\nb\nc\nd\ne" << 2  << "x"  << 1;
        QTest::newRow("opening a fence")   << "a\nb\nc\nd\ne" << 0  << "```" << 5;
        // Position 2 is the end of "su"; typing "m" makes the keyword line "sum", which still
        // restyles only that block.
        QTest::newRow("keyword line")      << "su\nb\nc"      << 2  << "m"  << 1;
        // Position 2 is the start of "b"; "# " makes it a heading, one block.
        QTest::newRow("heading")           << "a\nb\nc"       << 2  << "# " << 1;
        // clang-format on
    }
    void onlyChangedBlocksRestyled()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(QString, typed);
        QFETCH(int, blocks);
        PlainTextView view;
        view.apply(QUuid::createUuid(), text);
        QTextCursor cursor(view.document());
        cursor.setPosition(position);
        // Compared before and after, so apply's own styling is not counted.
        const int before = view.styler()->highlightedBlockCount();
        cursor.insertText(typed);
        QCOMPARE(view.styler()->highlightedBlockCount() - before, blocks);
    }

    void syntaxColors_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::addColumn<Role>("foreground");
        // clang-format off
        QTest::newRow("json key")           << int(SyntaxLanguage::json)  << "{\"a\": 1}"        << 2  << Role::indigo;
        QTest::newRow("json number")        << int(SyntaxLanguage::json)  << "{\"a\": 1}"        << 6  << Role::orange;
        QTest::newRow("json punctuation")   << int(SyntaxLanguage::json)  << "{\"a\": 1}"        << 0  << Role::tertiary;
        // Position 9 is the closing quote inside the comment; it takes the comment's colour, not a
        // string's.
        QTest::newRow("yaml comment wins")  << int(SyntaxLanguage::yaml)  << "a: 1 # \"x\" 2"   << 9  << Role::secondary;
        QTest::newRow("c keyword")          << int(SyntaxLanguage::cLike) << "return 1;"        << 2  << Role::purple;
        QTest::newRow("string in c")        << int(SyntaxLanguage::cLike) << "x = \"s\";"       << 5  << Role::green;
        QTest::newRow("ini section")        << int(SyntaxLanguage::ini)   << "[s]\nk=v"         << 1  << Role::teal;
        // A Markdown file styles Markdown: the heading text keeps the label colour.
        QTest::newRow("markdown in file")   << int(SyntaxLanguage::markdown) << "# T"           << 2  << Role::label;
        QTest::newRow("env key")            << int(SyntaxLanguage::env)   << "KEY=v # c"        << 1  << Role::indigo;
        QTest::newRow("env comment")        << int(SyntaxLanguage::env)   << "KEY=v # c"        << 7  << Role::secondary;
        QTest::newRow("env export")         << int(SyntaxLanguage::env)   << "export A=1"       << 2  << Role::purple;
        // Position 8 is the key B, after a quoted value spread over two lines.
        QTest::newRow("env key after lines")<< int(SyntaxLanguage::env)   << "A=\"x\ny\"\nB=1"    << 8  << Role::indigo;
        // clang-format on
    }
    void syntaxColors()
    {
        QFETCH(int, language);
        QFETCH(QString, text);
        QFETCH(int, position);
        QFETCH(Role, foreground);
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::Value(language), false);
        view.apply(QUuid::createUuid(), text);
        const QTextCharFormat format = formatAt(view, position);
        QCOMPARE(format.foreground().color(), view.editorPalette().color(foreground));
        // For code languages the whole font must equal fileFont, not just the family.
        if (SyntaxLanguage(SyntaxLanguage::Value(language)).isCode())
            QCOMPARE(format.font(), EditorFonts::fileFont());
    }

    // In a Markdown file, whose text is monospaced already, code is drawn
    // at the text's own size, never larger than the words around it.
    void codeInMarkdownFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("inline code") << "Le `code` ici" << 5;
        QTest::newRow("bold inline code") << "Le **`code`** ici" << 7;
        QTest::newRow("code block") << "avant\n```\ncode\n```" << 11;
    }
    void codeInMarkdownFiles()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::markdown, false);
        view.apply(QUuid::createUuid(), text);
        // Position 1 is in the word before the code ("Le" or "avant"), used as the size of the
        // text around it.
        const QFont around = formatAt(view, 1).font();
        const QTextCharFormat code = formatAt(view, position);
        QCOMPARE(code.background().color(), view.editorPalette().color(Role::quaternary));
        QCOMPARE(EditorFonts::pixelSize(code.font()), EditorFonts::pixelSize(around));
        // The file's text is 13 px, so code stays at 13 px instead of its 13.5 px in notes.
        QCOMPARE(EditorFonts::pixelSize(around), 13.0);
        QCOMPARE(code.font().families().value(0),
                 EditorFonts::fileFont().families().value(0, EditorFonts::fileFont().family()));
    }

    void envMasks_data()
    {
        QTest::addColumn<bool>("masking");
        QTest::addColumn<bool>("revealFirstLine");
        QTest::addColumn<bool>("firstMasked");
        QTest::addColumn<bool>("secondMasked");
        // clang-format off
        QTest::newRow("masked")              << true  << false << true  << true;
        QTest::newRow("first line revealed") << true  << true  << false << true;
        QTest::newRow("masking off")         << false << false << false << false;
        // clang-format on
    }
    void envMasks()
    {
        QFETCH(bool, masking);
        QFETCH(bool, revealFirstLine);
        QFETCH(bool, firstMasked);
        QFETCH(bool, secondMasked);
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::env, false);
        view.setEnvMaskingEnabled(masking);
        // Position 9 is the 'b' of "abc", position 15 the 'e' of "secret", position 2 the 'I' of
        // the key.
        const QString text = QStringLiteral("API_KEY=abc\nB=secret");
        view.apply(QUuid::createUuid(), text);
        // The view reveals the caret's line by itself; set the lines by hand.
        view.setRevealedLineStarts(revealFirstLine ? QSet<qsizetype>{0} : QSet<qsizetype>{});
        const EditorPalette &palette = view.editorPalette();
        auto masked = [&](int position) {
            const QTextCharFormat f = formatAt(view, position);
            return f.foreground().color() == palette.color(Role::clear) &&
                   f.background().color() == palette.color(Role::mask);
        };
        QCOMPARE(masked(9), firstMasked);
        QCOMPARE(masked(15), secondMasked);
        QVERIFY(!masked(2));         // the key is never masked
        // Masking changes only colours; the text keeps every character.
        QCOMPARE(view.text(), text); // the value keeps its characters
    }

    // A value in quotes goes on over the following lines: they are masked
    // whole, up to the closing quote; edits that open or close the quote
    // restyle the lines after it.
    void envValueOverLines()
    {
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::env, false);
        // The double quote after "PEM=" runs the value over the next two lines until the quote
        // after END.
        const QString text = QStringLiteral("PEM=\"-----BEGIN\nabcdef\n-----END\"\nNEXT=1\n");
        view.apply(QUuid::createUuid(), text);
        // Clears the line the view reveals for its caret, so every line is judged masked or not.
        view.setRevealedLineStarts({});
        const int inside = int(text.indexOf(u"abcdef"));
        const int next = int(text.indexOf(u"NEXT"));
        QVERIFY(maskedAt(view, inside));
        QVERIFY(!maskedAt(view, next));
        // next + 5 is the '1' of "NEXT=1": the key after the closed value is not masked, its value
        // is.
        QVERIFY(maskedAt(view, next + 5));

        // Without its opening quote the value ends with its line.
        QTextCursor cursor(view.document());
        // Position 4 is the opening quote.
        cursor.setPosition(4);
        cursor.deleteChar();
        // Cleared again after each edit, since an edit can bring back a revealed line.
        view.setRevealedLineStarts({});
        // After the deletion everything has moved back by one: inside - 1 is now the start of
        // "abcdef", next - 1 the start of NEXT.
        QVERIFY(!maskedAt(view, inside - 1));
        QVERIFY(!maskedAt(view, next - 1));
        // The cursor still stands at 4, so the single quote takes the place of the double one; the
        // double quote after END cannot close it.
        cursor.insertText(QStringLiteral("'"));
        view.setRevealedLineStarts({});
        QVERIFY(maskedAt(view, inside));
        // next + 2 is in the key NEXT, which is now inside the open value and so masked.
        QVERIFY(maskedAt(view, next + 2)); // the quote stays open to the end
    }

    // Styling line by line, a keystroke lays out its own line only, and a
    // change of the revealed lines the lines that change.
    void lineByLineRestylesLittle_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("lines");
        // clang-format off
        QTest::newRow("plain")            << int(SyntaxLanguage::plain) << 2000;
        QTest::newRow("env")              << int(SyntaxLanguage::env)   << 2000;
        QTest::newRow("env, no colours")  << int(SyntaxLanguage::env)   << 40000;
        QTest::newRow("json, too large")  << int(SyntaxLanguage::json)  << 40000;
        // clang-format on
    }
    void lineByLineRestylesLittle()
    {
        QFETCH(int, language);
        QFETCH(int, lines);
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::Value(language), false);
        view.resize(500, 300);
        view.show();
        const QString text = envLines(lines);
        view.apply(QUuid::createUuid(), text);
        paint(view);
        // middle is the first newline at or past half the text; lineStart is the start of the line
        // it ends.
        const int middle = int(text.indexOf(u'\n', text.size() / 2));
        const int lineStart = int(text.lastIndexOf(u'\n', middle - 1)) + 1;

        int before = view.styler()->highlightedBlockCount();
        // Typing at position 0 shifts all positions after it by one.
        QTextCursor(view.document()).insertText(QStringLiteral("x"));
        QTextCursor at(view.document());
        // Because of that shift, middle + 1 is the end of the middle line, so "y" lands before its
        // newline, as the last comparison shows.
        at.setPosition(middle + 1);
        at.insertText(QStringLiteral("y"));
        // Two keystrokes on two lines lay out two blocks, whatever the size or language.
        QCOMPARE(view.styler()->highlightedBlockCount() - before, 2);

        before = view.styler()->highlightedBlockCount();
        view.setRevealedLineStarts({0, lineStart + 1}); // the caret's line and another
        view.setRevealedLineStarts({lineStart + 1});
        // Only .env has masks, so only there do revealed lines change any style.
        const int expected = language == SyntaxLanguage::env ? 2 : 0;
        QCOMPARE(view.styler()->highlightedBlockCount() - before, expected);
        QCOMPARE(view.text(), u'x' + text.left(middle) + u'y' + text.mid(middle));
    }

    // A large text is styled as it is shown, not all at once; its masks are
    // there wherever the view goes, also on the lines of a value in quotes
    // that starts far from what was shown.
    void largeTextStyledWhenShown()
    {
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::env, false);
        view.resize(500, 300);
        view.show();
        const int lines = 12000;
        const QString text =
            envLines(lines, QStringLiteral("PEM=\"-----BEGIN\nabcdef\n-----END\"\nLAST=1\n"));
        // 12000 lines exceed eagerStyleBlocks, so the text is styled as it is shown.
        QVERIFY(lines > MarkdownStyler::eagerStyleBlocks);
        const int before = view.styler()->highlightedBlockCount();
        view.apply(QUuid::createUuid(), text);
        paint(view);
        // The first paint styles fewer than 200 blocks, far below the 12001 the text holds.
        QVERIFY(view.styler()->highlightedBlockCount() - before < 200);
        QVERIFY(maskedAt(view, 20)); // KEY_1's value; the caret reveals line 0
        QVERIFY(!maskedAt(view, 16));

        view.moveCursor(QTextCursor::End);
        view.ensureCursorVisible();
        paint(view);
        QVERIFY(maskedAt(view, int(text.indexOf(u"abcdef"))));
        // The value's middle and closing lines are masked, though the opening quote lies above
        // what was shown.
        QVERIFY(maskedAt(view, int(text.indexOf(u"-----END"))));
        QVERIFY(!maskedAt(view, int(text.indexOf(u"LAST"))));
        // LAST's key is not masked, while position + 5, its '1', is.
        QVERIFY(maskedAt(view, int(text.indexOf(u"LAST")) + 5));

        // A quote that no line closes, far above, makes value of every line
        // after it: the lines shown are styled, the others when shown.
        const int styled = view.styler()->highlightedBlockCount();
        QTextCursor quote(view.document());
        // KEY_100= is 8 characters, so the quote goes in front of the value; no later line closes
        // a single quote.
        quote.setPosition(int(text.indexOf(u"KEY_100=")) + 8);
        quote.insertText(QStringLiteral("'"));
        paint(view);
        // Only the shown lines are styled after the edit, fewer than 200 blocks.
        QVERIFY(view.styler()->highlightedBlockCount() - styled < 200);
        const int lastKey = int(text.indexOf(u"LAST")) + 1;
        // lastKey is the 'A' of LAST, inside the open value near the end.
        QVERIFY(maskedAt(view, lastKey));
        // Removing the quote closes nothing any more, so LAST is a key again and the PEM value is
        // masked as before.
        quote.deletePreviousChar();
        paint(view);
        QVERIFY(!maskedAt(view, lastKey));
        QVERIFY(maskedAt(view, int(text.indexOf(u"abcdef")) + 1));

        // Toggling the masks restyles the shown lines at once, the others
        // when shown.
        view.setEnvMaskingEnabled(false);
        paint(view);
        QVERIFY(!maskedAt(view, int(text.indexOf(u"abcdef"))));
        view.moveCursor(QTextCursor::Start);
        view.ensureCursorVisible();
        paint(view);
        QVERIFY(!maskedAt(view, 20));
    }

    // Past the size bound an .env file loses its colours, never its masks;
    // a JSON file gets its colours back when an edit brings it under.
    void sizeBound()
    {
        PlainTextView env(PlainTextView::Mode::file);
        env.setSyntaxLanguage(SyntaxLanguage::env, false);
        const QString large = envLines(40000);
        // 40000 lines exceed SyntaxHighlighter::maxBytes.
        QVERIFY(large.size() > SyntaxHighlighter::maxBytes);
        env.apply(QUuid::createUuid(), large);
        env.setRevealedLineStarts({});
        paint(env);
        // Position 1 is inside KEY_0, which past the bound takes the label colour, not a key
        // colour.
        QCOMPARE(formatAt(env, 1).foreground().color(), env.editorPalette().color(Role::label));
        // Position 10 is the 'e' of value0, still masked past the bound.
        QVERIFY(maskedAt(env, 10));

        PlainTextView json(PlainTextView::Mode::file);
        json.setSyntaxLanguage(SyntaxLanguage::json, false);
        // "[1", maxBytes - 3 spaces and "]" make exactly maxBytes ASCII characters, still within
        // the bound: the number at 1 is orange.
        QString bounded = QStringLiteral("[1") + QString(SyntaxHighlighter::maxBytes - 3, u' ');
        bounded += u']';
        json.apply(QUuid::createUuid(), bounded);
        paint(json);
        QCOMPARE(formatAt(json, 1).foreground().color(), json.editorPalette().color(Role::orange));
        QTextCursor cursor(json.document());
        // One more space at the start goes past the bound and moves the number to position 2,
        // which loses its colour.
        cursor.insertText(QStringLiteral(" "));
        paint(json);
        QCOMPARE(formatAt(json, 2).foreground().color(), json.editorPalette().color(Role::label));
        // Deleting it brings the text back to the bound, and the colour returns.
        cursor.deletePreviousChar();
        paint(json);
        QCOMPARE(formatAt(json, 1).foreground().color(), json.editorPalette().color(Role::orange));
    }

    // The language change forgets the revealed lines.
    void languageChangeForgetsRevealedLines()
    {
        PlainTextView view(PlainTextView::Mode::file);
        view.setSyntaxLanguage(SyntaxLanguage::env, false);
        view.setRevealedLineStarts({0});
        view.setSyntaxLanguage(SyntaxLanguage::yaml, false);
        // Switching from env to yaml clears the revealed lines.
        QVERIFY(view.styler()->revealedLineStarts().isEmpty());
    }

    // A Return that splits the line opening a quote: the next lines' states
    // change, and a fresh load masks both lines of the secret.
    void envSplitKeepsMasks()
    {
        // Fields not given keep their defaults: Markdown and keywords on.
        const Setup env{PlainTextView::Mode::file, SyntaxLanguage::env};
        PlainTextView view(env.mode);
        configure(view, env);
        view.resize(600, 400);
        const QString text =
            QStringLiteral("A='abc\nKEY='-----BEGIN-----\nMIIsecretpart\n-----END-----'\nOTHER=1");
        view.apply(QUuid::createUuid(), text);
        QTextCursor cursor(view.document());
        // Position 2 is after "A=", so the Return puts the first line's quote at the start of a
        // new line and changes the states of the lines below.
        cursor.setPosition(2);
        cursor.insertText(QStringLiteral("\n"));
        view.setRevealedLineStarts({});
        const QString edited = view.text();
        QVERIFY(maskedAt(view, int(edited.indexOf(u"MIIsecret"))));
        QVERIFY(maskedAt(view, int(edited.indexOf(u"-----END"))));
        QVERIFY(!maskedAt(view, int(edited.indexOf(u"KEY"))));
        const QString difference = differenceFromFreshLoad(view, env);
        // Also compares every character with a fresh load of the edited text, which must match.
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // After any sequence of edits every character is styled as a fresh load
    // of the same text styles it.
    void editsStyleAsFreshLoad_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<int>("filler");
        QTest::addColumn<int>("sequences");
        using M = PlainTextView::Mode;
        // Puts eagerStyleBlocks + 50 filler lines before the edits, so the edited lines lie beyond
        // what is styled at once and are styled only on demand.
        const int large = MarkdownStyler::eagerStyleBlocks + 50;
        // clang-format off
        QTest::newRow(".env")                << Setup{M::file, SyntaxLanguage::env}          << 0     << 300;
        QTest::newRow(".env, large")         << Setup{M::file, SyntaxLanguage::env}          << large << 40;
        QTest::newRow("json")                << Setup{M::file, SyntaxLanguage::json}         << 0     << 200;
        QTest::newRow("plain file")          << Setup{M::file, SyntaxLanguage::plain}        << 0     << 100;
        QTest::newRow("markdown file")       << Setup{M::file, SyntaxLanguage::markdown}     << 0     << 100;
        QTest::newRow("note")                << Setup{M::note, SyntaxLanguage::plain}        << 0     << 300;
        QTest::newRow("note, large")         << Setup{M::note, SyntaxLanguage::plain}        << large << 40;
        // The seven-field rows turn off Markdown, then also keywords, in Setup's field order.
        QTest::newRow("note, keywords only") << Setup{M::note, SyntaxLanguage::plain, false} << 0     << 100;
        QTest::newRow("note, plain")         << Setup{M::note, SyntaxLanguage::plain, false, false} << 0 << 100;
        // clang-format on
    }
    void editsStyleAsFreshLoad()
    {
        QFETCH(Setup, setup);
        QFETCH(int, filler);
        QFETCH(int, sequences);
        const Vocabulary words = vocabulary(setup);
        const QString head = fillerLines(setup, filler);
        for (int seed = 1; seed <= sequences; ++seed) {
            // Seeds 1 to sequences make every run repeat the same edits, so a failure can be
            // replayed from its seed and log.
            QRandomGenerator random{quint32(seed)};
            // A new view per sequence, so one sequence's state does not reach the next.
            PlainTextView view(setup.mode);
            configure(view, setup);
            view.resize(600, 400);
            // randomEdits loads the text itself, head first.
            const QString log = randomEdits(view, words, random, head);
            const QString difference = differenceFromFreshLoad(view, setup);
            QVERIFY2(
                difference.isEmpty(),
                qPrintable(
                    QStringLiteral("seed %1: %2\n  after: %3").arg(seed).arg(difference, log)));
        }
    }

    // The styler styles each change once, itself: the base class's own
    // reaction to the document's changes is off.
    void stylesEachChangeOnce()
    {
        QTextDocument document;
        // A document without a layout announces no change.
        document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        // The styler is attached to the document together with an EditorText attached to it.
        EditorText text;
        text.attach(&document);
        MarkdownStyler styler;
        styler.attach(&document, &text);
        const int before = styler.highlightedBlockCount();
        // Without a view nothing asks the styler to style, so an unchanged count shows the
        // document's change alone highlights no block.
        QTextCursor(&document).insertText(QStringLiteral("# Titre\n**gras**\n"));
        QCOMPARE(styler.highlightedBlockCount(), before);
    }

    // A theme's colours restyle every character.
    void colorsRestyle()
    {
        // "texte\n- a": position 1 is in the plain word, position 6 is the list marker.
        Load load(QStringLiteral("texte\n- a"));
        // A theme with two colours of its own; the test reads both through
        // EditorPalette::forTheme.
        const Theme theme(QStringLiteral("t"), QStringLiteral("T"), Theme::Appearance::system,
                          std::nullopt, QStringLiteral("#0A141E"), QStringLiteral("#C80000"));
        load.view.setEditorPalette(EditorPalette::forTheme(theme, QGuiApplication::palette()));
        // Setting the palette restyles already loaded text: the plain word takes the colour 10,
        // 20, 30.
        QCOMPARE(formatAt(load.view, 1).foreground().color(), QColor(10, 20, 30));
        QCOMPARE(formatAt(load.view, 6).foreground().color(), QColor(200, 0, 0));
        // The list marker and the widget's own Text colour both take 200, 0, 0.
        QCOMPARE(load.view.palette().color(QPalette::Text), QColor(200, 0, 0));
    }
};

// Creates the application and runs every test slot; the moc include is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_MAIN(TestMarkdownStyler)
#include "tst_markdownstyler.moc"
