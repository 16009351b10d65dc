/*
 * Computes the syntax styles of a whole text once and keeps them as sorted, disjoint runs of style
 * ids that stop at every line break. compute() fills the runs from a sweep of the style layers.
 * pieces() cuts them to one block and fills the gaps with style 0, and signature() hashes a
 * block's runs relative to its start. While edits are pending, pieces() maps run positions through
 * them and returns 0 instead of a signature.
 */
#include "app/editor/WholeTextStyling.h"

#include "app/editor/StyleEffects.h"
#include "app/editor/StyleTable.h"
#include "core/textfile/SyntaxHighlighter.h"

#include <algorithm>

void WholeTextStyling::clear()
{
    m_runs.clear();
    m_pendingEdits.clear();
}

void WholeTextStyling::compute(const QString &text, SyntaxLanguage language, StyleTable &styles)
{
    m_runs.clear();
    m_pendingEdits.clear();
    if (text.isEmpty()) return;

    StyleLayers layers;
    StyleEffects::addSyntaxSpans(layers, SyntaxHighlighter::spans(text, language));

    // Split at line breaks, which belong to no run; join equal neighbours.
    // The base style needs no run.
    qsizetype nextBreak = -1;
    layers.sweep(text.size(), [&](qsizetype start, qsizetype end, const StyleTable::Style &style) {
        const int id = styles.id(style);
        // Id 0 is the base style, so its spans make no run; pieces() fills those gaps back in.
        if (id == 0) return;
        while (start < end) {
            // The next break is searched for again only once start has passed it. Take the text
            // ab, a line break, cd, with one span [0,5): the piece is [0,2), the break at 2 is
            // skipped, the next search finds none and gives 5, and the piece is [3,5).
            if (nextBreak < start) {
                nextBreak = text.indexOf(u'\n', start);
                if (nextBreak < 0) nextBreak = text.size();
            }
            const qsizetype pieceEnd = std::min(end, nextBreak);
            if (pieceEnd > start) {
                if (!m_runs.isEmpty() && m_runs.last().style == id &&
                    m_runs.last().start + m_runs.last().length == start)
                    m_runs.last().length += pieceEnd - start;
                else
                    m_runs.append({start, pieceEnd - start, id});
            }
            start = pieceEnd;
            if (start == nextBreak && start < end) ++start;
        }
    });
}

quint64 WholeTextStyling::signature(qsizetype blockStart, qsizetype blockEnd, quint64 salt,
                                    qsizetype &runIndex) const
{
    quint64 h = qHash(salt);
    while (runIndex < m_runs.size() && m_runs[runIndex].start < blockEnd) {
        const Run &r = m_runs[runIndex++];
        // Runs ending before the block are skipped but still consumed, so the walk never revisits
        // them.
        if (r.start + r.length <= blockStart) continue;
        h = qHashMulti(h, r.start - blockStart, r.length, r.style);
    }
    return h;
}

qsizetype WholeTextStyling::mapThroughPendingEdits(qsizetype position) const
{
    for (const EditorText::Edit &e : m_pendingEdits) {
        // An edit with from 10, removed 2 and added 5 moves 12 to 15, pulls 11 back to 10 and
        // leaves 10 where it is.
        if (position >= e.from + e.removed)
            position += e.added - e.removed;
        else if (position > e.from)
            position = e.from;
    }
    return position;
}

quint64 WholeTextStyling::pieces(qsizetype blockStart, qsizetype blockEnd, quint64 salt,
                                 QList<StyledPiece> &out) const
{
    const bool mapped = !m_pendingEdits.isEmpty();
    auto start = [&](const Run &r) { return mapped ? mapThroughPendingEdits(r.start) : r.start; };
    auto end = [&](const Run &r) {
        return mapped ? mapThroughPendingEdits(r.start + r.length) : r.start + r.length;
    };

    // First run that ends after the block's start; the mapping keeps order.
    auto it = std::partition_point(m_runs.cbegin(), m_runs.cend(),
                                   [&](const Run &r) { return end(r) <= blockStart; });
    const qsizetype first = it - m_runs.cbegin();
    qsizetype covered = blockStart;
    for (; it != m_runs.cend(); ++it) {
        const qsizetype s = std::max(start(*it), blockStart);
        const qsizetype e = std::min(end(*it), blockEnd);
        if (s >= blockEnd) break;
        if (e <= s) continue;
        if (s > covered) out.append({covered - blockStart, s - covered, 0});
        out.append({s - blockStart, e - s, it->style});
        covered = e;
    }
    if (covered < blockEnd) out.append({covered - blockStart, blockEnd - covered, 0});

    qsizetype index = first;
    return mapped ? 0 : signature(blockStart, blockEnd, salt, index);
}
