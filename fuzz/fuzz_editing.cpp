// Editing commands on arbitrary text and selections: every edit returned must
// lie inside the text, keep surrogate pairs whole and leave a selection inside
// the new text; cleaning a paste twice changes nothing more.
#include "core/MarkdownEditing.h"
#include "core/PastedTextCleaner.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4) return 0;
    // Two bytes each: selection start and length (small, to land in the text).
    const qsizetype location = data[0] % 64;
    const qsizetype length = data[1] % 16;
    const qsizetype click = data[2] % 64;
    const bool outdent = data[3] & 1;
    data += 4;
    size -= 4;
    // The rest is UTF-16 as it stands, lone surrogates included.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);

    const TextRange selection{location, length};
    check(text, MarkdownEditing::newline(text, selection));
    check(text, MarkdownEditing::indent(text, selection, outdent));
    check(text, MarkdownEditing::toggleTask(text, click));

    const QString cleaned = PastedTextCleaner::clean(text);
    if (PastedTextCleaner::clean(cleaned) != cleaned) std::abort();
    return 0;
}
