// Editing commands on arbitrary text and selections: every edit returned must
// lie inside the text, keep surrogate pairs whole and leave a selection inside
// the new text; cleaning a paste twice changes nothing more; the task
// reordering agrees with a plain version that walks a list of lines.
#include "core/eval/KeywordCalculator.h"
#include "core/eval/KeywordEditing.h"
#include "core/markdown/MarkdownEditing.h"
#include "core/markdown/PastedTextCleaner.h"
#include "core/text/TextLines.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

bool cuts(QStringView text, qsizetype pos)
{
    return pos > 0 && pos < text.size() && text[pos].isLowSurrogate() &&
           text[pos - 1].isHighSurrogate();
}

void check(QStringView text, const std::optional<TextEdit> &edit)
{
    if (!edit) return;
    const TextRange r = edit->range;
    if (r.location < 0 || r.length < 0 || r.end() > text.size() || cuts(text, r.location) ||
        cuts(text, r.end()))
        std::abort();
    const QString after = edit->appliedTo(text);
    if (edit->selection) {
        const TextRange s = *edit->selection;
        if (s.location < 0 || s.length < 0 || s.end() > after.size() || cuts(after, s.location) ||
            cuts(after, s.end()))
            std::abort();
    }
}

bool topLevelTask(QStringView line)
{
    return !line.isEmpty() && line[0] != u' ' && line[0] != u'\t' && line[0] != u'>' &&
           KeywordCalculator::strip(line).task.has_value();
}

bool inBlock(QStringView line)
{
    if (topLevelTask(line)) return true;
    if (line.isEmpty() || (line[0] != u' ' && line[0] != u'\t')) return false;
    for (QChar c : line)
        if (c != u' ' && c != u'\t') return true;
    return false;
}

// The reordering step by step on a copy with the box flipped.
std::optional<TextEdit> plainToggle(QStringView text, qsizetype location)
{
    const auto edit = MarkdownEditing::toggleTask(text, location);
    if (!edit || NoteKeyword::detect(text) != NoteKeyword::list) return edit;
    const QString copy = edit->appliedTo(text);
    const QList<TextLines::Line> lines = TextLines::split(copy);
    const auto at = [&](qsizetype i) { return lines[i].content(copy); };
    qsizetype j = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].start <= edit->range.location && edit->range.location < lines[i].contentEnd)
            j = i;
    if (j <= 0 || !topLevelTask(at(j))) return edit;
    qsizetype c = j;
    while (c - 1 >= 1 && inBlock(at(c - 1)))
        --c;
    qsizetype k = c;
    while (!topLevelTask(at(k)))
        ++k;
    qsizetype e = j;
    while (e + 1 < lines.size() && inBlock(at(e + 1)))
        ++e;
    QList<std::pair<bool, QStringList>> groups;
    for (qsizetype i = k; i <= e; ++i) {
        if (topLevelTask(at(i)))
            groups.append(std::make_pair(*KeywordCalculator::strip(at(i)).task, QStringList()));
        groups.last().second.append(at(i).toString());
    }
    QStringList out;
    for (const bool checked : {false, true})
        for (const auto &g : groups)
            if (g.first == checked) out += g.second;
    return TextEdit{
        {lines[k].start, lines[e].contentEnd - lines[k].start}, out.join(u'\n'), std::nullopt};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    // Two bytes each: selection start and length (small, to land in the text).
    const qsizetype location = data[0] % 64;
    const qsizetype length = data[1] % 16;
    const qsizetype click = data[2] % 64;
    const bool outdent = data[3] & 1;
    const NoteKeyword keyword = NoteKeyword::allCases()[(data[3] >> 6) & 3];
    data += 4;
    size -= 4;
    // The rest is UTF-16 as it stands, lone surrogates included.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);

    const TextRange selection{location, length};
    check(text, MarkdownEditing::newline(text, selection));
    check(text, MarkdownEditing::indent(text, selection, outdent));
    check(text, MarkdownEditing::toggleTask(text, click));

    check(text, KeywordEditing::newline(text, selection));
    const auto toggled = KeywordEditing::toggleTask(text, click);
    check(text, toggled);
    if (toggled != plainToggle(text, click)) std::abort();
    check(text, KeywordEditing::palette(text, click, keyword));

    const QString cleaned = PastedTextCleaner::clean(text);
    if (PastedTextCleaner::clean(cleaned) != cleaned) std::abort();
    return 0;
}
