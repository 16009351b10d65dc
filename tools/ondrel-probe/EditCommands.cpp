// edit: the editing commands of a note (Return, Tab, Shift-Tab, a task-box
// click, a paste). search: the note search over a notes file.
#include "ProbeInvocation.h"

#include "core/eval/KeywordEditing.h"
#include "core/markdown/MarkdownEditing.h"
#include "core/markdown/PastedTextCleaner.h"
#include "core/markdown/TextEdit.h"
#include "core/notes/NoteFoldCache.h"
#include "core/notes/NoteRepository.h"
#include "core/notes/NoteSearch.h"

#include <QRegularExpression>

#include <optional>

namespace {

// The largest offset or length taken from the command line is the int maximum, 2147483647, even
// though the values are held in qint64.
constexpr qint64 maxOffset = std::numeric_limits<int>::max();

// --caret N (that is N,0) or --selection LOC,LEN; nullopt when neither.
std::optional<TextRange> selectionOption(ProbeInvocation &probe)
{
    // intOption removes --caret from the arguments, so this must run before finish(); a value
    // outside 0..maxOffset is already a usage error there.
    const auto caret = probe.intOption(QStringLiteral("--caret"), 0, maxOffset);
    const auto selection = probe.option(QStringLiteral("--selection"));
    if (caret && selection)
        ProbeInvocation::usage(QStringLiteral("give --caret or --selection, not both"));
    if (caret) return TextRange{*caret, 0};
    if (!selection) return std::nullopt;
    // At most ten digits on each side, so toLongLong cannot overflow; 9999999999 still matches and
    // is caught by the maxOffset check below.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,10}),([0-9]{1,10})$"));
    const auto match = form.match(*selection);
    // A value that does not match, such as "4, 2" or "-1,3", turns both parts into -1, so it fails
    // the single range check below instead of needing its own branch.
    const qint64 location = match.hasMatch() ? match.captured(1).toLongLong() : -1;
    const qint64 length = match.hasMatch() ? match.captured(2).toLongLong() : -1;
    if (location < 0 || length < 0 || location > maxOffset || length > maxOffset)
        ProbeInvocation::usage(QStringLiteral("--selection must be LOC,LEN"));
    return TextRange{location, length};
}

// usage() throws, so the dereference below runs only when a caret or selection was given; the
// error names the op, e.g. "indent needs --caret or --selection".
TextRange requiredSelection(const std::optional<TextRange> &selection, const QString &op)
{
    if (!selection) ProbeInvocation::usage(op + QStringLiteral(" needs --caret or --selection"));
    return *selection;
}

// The toggles and the palette take one offset: a caret, or an empty selection.
qsizetype requiredOffset(const std::optional<TextRange> &selection, const QString &op)
{
    const TextRange range = requiredSelection(selection, op);
    // --selection 4,2 is refused here, while --selection 4,0 is accepted exactly like --caret 4.
    if (range.length != 0)
        ProbeInvocation::usage(op + QStringLiteral(" takes an offset: --caret N"));
    return range.location;
}

// The key is always written: as a range, or as JSON null when the range is absent.
void writeRange(JsonWriter &out, const std::optional<TextRange> &range)
{
    if (range)
        out.range(range->location, range->length);
    else
        out.null();
}

// When the engine returns no edit, nothing is printed, so the command's output is empty.
void writeEdit(ProbeInvocation &probe, const std::optional<TextEdit> &edit)
{
    if (!edit) return;
    JsonWriter out;
    out.beginObject();
    out.key("range").range(edit->range.location, edit->range.length);
    out.key("text").value(edit->replacement);
    out.key("selection");
    // The edit's selection may be absent, in which case "selection" is null rather than left out.
    writeRange(out, edit->selection);
    out.endObject();
    probe.writeLine(out);
}

int editCommand(ProbeInvocation &probe)
{
    // All options are read before probe.finish(), because finish rejects whatever is still left;
    // stdin is read later, inside the chosen branch, after that branch's own checks.
    const auto op = probe.option(QStringLiteral("--op"));
    if (!op) ProbeInvocation::usage(QStringLiteral("--op is required"));
    const auto selection = selectionOption(probe);
    const auto keywordName = probe.option(QStringLiteral("--keyword"));
    // --keyword is refused for every op but palette even when it would be ignored, so a stray
    // option cannot go unnoticed.
    if (keywordName && *op != u"palette")
        ProbeInvocation::usage(QStringLiteral("--keyword goes with --op palette only"));
    probe.finish();

    if (*op == u"clean-paste") {
        if (selection)
            ProbeInvocation::usage(QStringLiteral("clean-paste takes no caret or selection"));
        const QString pasted = probe.readText();
        // stdin is read once, outside the lambda, because readBytes throws on a second read;
        // repeated() runs only the cleaner --repeat times and keeps its last result.
        const QString cleaned = probe.repeated([&] { return PastedTextCleaner::clean(pasted); });
        JsonWriter out;
        out.beginObject().key("text").value(cleaned).endObject();
        probe.writeLine(out);
        return 0;
    }

    std::optional<TextEdit> edit;
    if (*op == u"newline") {
        const TextRange range = requiredSelection(selection, *op);
        const QString text = probe.readText();
        edit = probe.repeated([&] { return MarkdownEditing::newline(text, range); });
    } else if (*op == u"indent" || *op == u"outdent") {
        const TextRange range = requiredSelection(selection, *op);
        // Indent and outdent share one engine; the op name only picks the direction flag.
        const bool outdent = *op == u"outdent";
        const QString text = probe.readText();
        edit = probe.repeated([&] { return MarkdownEditing::indent(text, range, outdent); });
    } else if (*op == u"toggle-task") {
        const qsizetype offset = requiredOffset(selection, *op);
        const QString text = probe.readText();
        edit = probe.repeated([&] { return MarkdownEditing::toggleTask(text, offset); });
    } else if (*op == u"keyword-newline") {
        const TextRange range = requiredSelection(selection, *op);
        const QString text = probe.readText();
        edit = probe.repeated([&] { return KeywordEditing::newline(text, range); });
    } else if (*op == u"keyword-toggle") {
        const qsizetype offset = requiredOffset(selection, *op);
        const QString text = probe.readText();
        edit = probe.repeated([&] { return KeywordEditing::toggleTask(text, offset); });
    } else if (*op == u"palette") {
        const qsizetype slashAt = requiredOffset(selection, *op);
        if (!keywordName)
            ProbeInvocation::usage(QStringLiteral("palette needs --keyword list|sum|avg|count"));
        // An empty result from fromRawValue means the name is not a known keyword, which is
        // reported as a usage error before stdin is read.
        const auto keyword = NoteKeyword::fromRawValue(*keywordName);
        if (!keyword)
            ProbeInvocation::usage(QStringLiteral("unknown --keyword: %1").arg(*keywordName));
        const QString text = probe.readText();
        edit = probe.repeated([&] { return KeywordEditing::palette(text, slashAt, *keyword); });
    } else {
        // usage() throws, so writeEdit is never reached with an op that was not recognised.
        ProbeInvocation::usage(QStringLiteral("unknown --op: %1").arg(*op));
    }
    writeEdit(probe, edit);
    return 0;
}

int searchCommand(ProbeInvocation &probe)
{
    const auto query = probe.option(QStringLiteral("--query"));
    if (!query) ProbeInvocation::usage(QStringLiteral("--query is required"));
    // --limit must be from 1 to maxOffset; when it is not given, up to 50 results are asked for.
    const qint64 limit = probe.intOption(QStringLiteral("--limit"), 1, maxOffset).value_or(50);
    probe.finish();

    // The notes file as the repository reads it: blank notes other than the
    // current one are dropped before the indexes are counted.
    QString error;
    const auto stack = NoteRepository::decode(probe.readBytes(), &error);
    // A decode failure becomes a usage error that carries the repository's own message.
    if (!stack) ProbeInvocation::usage(QStringLiteral("stdin is not a notes file: %1").arg(error));

    NoteFoldCache folds; // kept across --repeat, as across keystrokes
    const auto results =
        probe.repeated([&] { return NoteSearch::search(*query, stack->notes(), limit, folds); });
    // Each result is printed as its own JSON line, so a query with no matches prints nothing.
    for (const NoteSearchResult &result : results) {
        JsonWriter out;
        out.beginObject();
        // The id is printed in upper case and without braces, in the same form notes-load uses.
        out.key("id").value(result.noteId.toString(QUuid::WithoutBraces).toUpper());
        out.key("index").value(qint64(result.noteIndex));
        out.key("match").range(result.match.location, result.match.length);
        out.key("snippet").value(result.snippet);
        out.key("snippetMatch");
        // snippetMatch is written as null when the result has no match inside its snippet.
        writeRange(out, result.snippetMatch);
        out.endObject();
        probe.writeLine(out);
    }
    return 0;
}

} // namespace

ONDREL_PROBE_COMMAND("search", "--query Q [--limit N] < notes.json", searchCommand);
ONDREL_PROBE_COMMAND("edit",
                     "--op newline|indent|outdent|toggle-task|clean-paste|keyword-newline|"
                     "keyword-toggle|palette [--caret N] [--selection LOC,LEN] "
                     "[--keyword list|sum|avg|count] < text",
                     editCommand);
