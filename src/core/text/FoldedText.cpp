/*
 * Builds the folded form of a text in one pass, together with a sparse list of anchors that map
 * folded offsets back to original ones, and searches it. ASCII is lowercased in place. Other code
 * points are decomposed, stripped of non-spacing marks and case folded. The number of units each
 * code point produces decides whether the current anchor run stays one-to-one, is closed, or gets
 * a collapsed anchor. Lookups binary-search the anchors, and find uses them to turn a folded hit
 * into an original range.
 */
#include "core/text/FoldedText.h"

#include "core/text/CharClass.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include <algorithm>

namespace {

const icu::Normalizer2 *nfd()
{
    // Built once, on first use, as a function-local static; without the normalizer the process
    // stops.
    static const icu::Normalizer2 *n = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2 *inst = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status)) qFatal("NFD normalizer: %s", u_errorName(status));
        return inst;
    }();
    return n;
}

bool isNonSpacingMark(UChar32 c)
{
    return u_charType(c) == U_NON_SPACING_MARK;
}

// A code point that folds to nothing (dropped by the folding).
bool foldsToNothing(char32_t c)
{
    // Matches the constructor's rule. ASCII always produces a unit; other code points are dropped
    // when their decomposition holds only non-spacing marks, or when they have none and are such a
    // mark themselves.
    if (c < 0x80) return false;
    icu::UnicodeString decomposition;
    if (!nfd()->getDecomposition(UChar32(c), decomposition)) return isNonSpacingMark(UChar32(c));
    for (int32_t i = 0; i < decomposition.length();) {
        const UChar32 d = decomposition.char32At(i);
        if (!isNonSpacingMark(d)) return false;
        i += U16_LENGTH(d);
    }
    return true;
}

} // namespace

FoldedText::FoldedText(QStringView original) : m_originalLength(original.size())
{
    const qsizetype n = original.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(original.data());
    // Written through a raw pointer: appending unit by unit costs more than
    // the folding itself on large texts. The folded text is rarely longer
    // than the original (Hangul syllables decompose into two or three jamo).
    m_folded.resize(n);
    char16_t *out = reinterpret_cast<char16_t *>(m_folded.data());
    qsizetype w = 0;
    // Grows the buffer at least twofold and refreshes `out`, since the resize may move the buffer.
    const auto reserve = [&](qsizetype more) {
        if (w + more > m_folded.size()) {
            m_folded.resize(std::max(m_folded.size() * 2, w + more));
            out = reinterpret_cast<char16_t *>(m_folded.data());
        }
    };
    const auto put = [&](UChar32 c) {
        if (c > 0xFFFF) {
            out[w++] = QChar::highSurrogate(char32_t(c));
            out[w++] = QChar::lowSurrogate(char32_t(c));
        } else {
            out[w++] = char16_t(c);
        }
    };
    // The first anchor, at (0, 0), gives every lookup an anchor at or before its offset; the loop
    // pushes a new one only when the mapping stops being one-to-one.
    m_anchors.push_back({0, 0, false});
    bool linear = true; // whether the last anchor's run is still linear
    icu::UnicodeString decomposition;
    for (qsizetype i = 0; i < n;) {
        char16_t unit = in[i];
        if (unit < 0x80) {
            // ASCII maps unit for unit, so a new linear anchor is needed only after a dropped or
            // collapsed code point.
            if (!linear || m_anchors.back().collapsed) m_anchors.push_back({w, i, false});
            linear = true;
            // Makes room for the rest of the text in case it is all ASCII.
            reserve(n - i);
            do {
                out[w++] = unit >= 'A' && unit <= 'Z' ? char16_t(unit + 32) : unit;
                ++i;
            } while (i < n && (unit = in[i]) < 0x80);
            continue;
        }
        int units = 1;
        const char32_t c = CharClass::codePointAt(original, i, &units);
        const qsizetype foldedBefore = w;
        if (nfd()->getDecomposition(UChar32(c), decomposition)) {
            // Each decomposed code point puts at most two units, so twice the decomposition's
            // length is enough.
            reserve(2 * qsizetype(decomposition.length()));
            for (int32_t k = 0; k < decomposition.length();) {
                const UChar32 d = decomposition.char32At(k);
                if (!isNonSpacingMark(d)) put(u_foldCase(d, U_FOLD_CASE_DEFAULT));
                k += U16_LENGTH(d);
            }
        } else if (!isNonSpacingMark(UChar32(c))) {
            reserve(2);
            put(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
        }
        // Trace of A, e, U+0301, b: A and e keep anchor (0,0); the mark produces nothing and
        // clears `linear`; b then gets anchor (2,3), giving folded "aeb". A code point that yields
        // a different nonzero count gets a collapsed anchor, and all of its units map to its
        // start.
        const qsizetype produced = w - foldedBefore;
        if (produced == units) {
            // Same length: the run stays linear (precomposed letters, emoji).
            if (!linear || m_anchors.back().collapsed)
                m_anchors.push_back({foldedBefore, i, false});
            linear = true;
        } else if (produced == 0) {
            linear = false; // the next unit needs a fresh anchor
        } else {
            m_anchors.push_back({foldedBefore, i, true});
            linear = false;
        }
        i += units;
    }
    m_folded.truncate(w);
    // Closing anchor: folded end maps to original end.
    m_anchors.push_back({w, n, false});
}

std::size_t FoldedText::anchorFor(qsizetype foldedPos) const
{
    // Last anchor whose folded start is <= foldedPos; among equal starts
    // (runs that produced nothing) the last one holds.
    auto it = std::upper_bound(m_anchors.begin(), m_anchors.end(), foldedPos,
                               [](qsizetype pos, const Anchor &a) { return pos < a.folded; });
    return std::size_t(it - m_anchors.begin()) - 1;
}

qsizetype FoldedText::originalStart(qsizetype foldedPos) const
{
    const std::size_t k = anchorFor(foldedPos);
    const Anchor &a = m_anchors[k];
    // In a collapsed run, every unit maps to the start of its code point.
    return a.collapsed ? a.original : a.original + (foldedPos - a.folded);
}

qsizetype FoldedText::originalEnd(qsizetype foldedEnd) const
{
    // End of the unit foldedEnd - 1.
    const qsizetype unit = foldedEnd - 1;
    const std::size_t k = anchorFor(unit);
    const Anchor &a = m_anchors[k];
    // A collapsed run ends where the next anchor starts in the original, which is the end of its
    // code point and of any dropped marks after it.
    if (a.collapsed) return m_anchors[k + 1].original;
    return a.original + (unit - a.folded) + 1;
}

qsizetype FoldedText::foldedOffset(qsizetype originalPos) const
{
    auto it = std::upper_bound(m_anchors.begin(), m_anchors.end(), originalPos,
                               [](qsizetype pos, const Anchor &a) { return pos < a.original; });
    const Anchor &a = *(it - 1);
    if (a.collapsed) return a.folded;
    const qsizetype next = (it == m_anchors.end()) ? m_folded.size() : it->folded;
    // Capped at the next anchor, so an offset inside dropped code points maps to where the folded
    // text resumes.
    return std::min(a.folded + (originalPos - a.original), next);
}

std::optional<FoldedText::Hit> FoldedText::find(QStringView original, QStringView foldedNeedle,
                                                qsizetype foldedFrom) const
{
    if (foldedNeedle.isEmpty()) return std::nullopt;
    QStringView hay(m_folded);
    qsizetype from = std::max<qsizetype>(foldedFrom, 0);
    for (;;) {
        const qsizetype at = hay.indexOf(foldedNeedle, from);
        if (at < 0) return std::nullopt;
        const qsizetype end = at + foldedNeedle.size();
        // Never split a surrogate pair of the folded text.
        const bool splitsStart =
            at > 0 && hay[at].isLowSurrogate() && hay[at - 1].isHighSurrogate();
        const bool splitsEnd =
            end < hay.size() && hay[end].isLowSurrogate() && hay[end - 1].isHighSurrogate();
        // A hit that cuts a surrogate pair is skipped by retrying one unit later.
        if (splitsStart || splitsEnd) {
            from = at + 1;
            continue;
        }
        const qsizetype start = originalStart(at);
        qsizetype stop = originalEnd(end);
        // Cover the marks that follow the match in the original text.
        while (stop < original.size()) {
            int units = 1;
            const char32_t c = CharClass::codePointAt(original, stop, &units);
            if (!foldsToNothing(c)) break;
            stop += units;
        }
        return Hit{TextRange{start, stop - start}, end};
    }
}

std::vector<TextRange> FoldedText::findAll(QStringView haystack, QStringView needle)
{
    const FoldedText hay(haystack);
    const FoldedText pin(needle);
    std::vector<TextRange> out;
    qsizetype from = 0;
    while (auto hit = hay.find(haystack, pin.folded(), from)) {
        out.push_back(hit->range);
        // Continuing from the hit's folded end gives matches that never overlap.
        from = hit->foldedEnd;
    }
    return out;
}
