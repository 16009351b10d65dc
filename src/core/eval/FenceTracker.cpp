/*
 * Tracks one open-fence state across calls: a fence line opens a block, closes a block opened by
 * the same character, or otherwise counts as fenced text.
 */
#include "core/eval/FenceTracker.h"

bool FenceTracker::isContent(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    char16_t fence = 0;
    if (i + 3 <= line.size()) {
        const char16_t c = line[i].unicode();
        if ((c == u'`' || c == u'~') && line[i + 1] == c && line[i + 2] == c) fence = c;
    }
    if (fence == 0) return !openFence.has_value();
    if (!openFence)
        openFence = fence;
    else if (*openFence == fence)
        openFence.reset();
    return false;
}
