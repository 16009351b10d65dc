#pragma once

#include "core/text/TextRange.h"

#include <QString>

#include <optional>
#include <vector>

// Case- and diacritic-insensitive search: each code point is decomposed
// canonically (NFD), its non-spacing marks are dropped and the rest is case
// folded (simple folding, so "ß" stays). No locale, no width folding:
// "ａ" does not find "a". Matches map back to ranges of the original text and
// extend over the marks that follow them.
class FoldedText {
public:
    FoldedText() = default;
    explicit FoldedText(QStringView original);

    const QString &folded() const { return m_folded; }
    qsizetype originalLength() const { return m_originalLength; }
    bool isEmpty() const { return m_folded.isEmpty(); }

    struct Hit {
        TextRange range;     // in the original text
        qsizetype foldedEnd; // where to continue for the next hit
    };

    // First occurrence of `needle` (a folded text) at or after folded offset
    // `foldedFrom`. An empty needle finds nothing. The original text must be
    // passed again to extend the match over following marks.
    std::optional<Hit> find(QStringView original, QStringView foldedNeedle,
                            qsizetype foldedFrom = 0) const;

    // Folded offset corresponding to an original offset (rounded down to the
    // start of the folded run of the code point there).
    qsizetype foldedOffset(qsizetype originalPos) const;

    // Convenience: every match of `needle` in `haystack`.
    static std::vector<TextRange> findAll(QStringView haystack, QStringView needle);

private:
    struct Anchor {
        qsizetype folded;   // first folded unit of the run
        qsizetype original; // original offset of that unit
        bool collapsed;     // the run's units all come from one code point
    };
    qsizetype originalStart(qsizetype foldedPos) const;
    qsizetype originalEnd(qsizetype foldedEnd) const;
    std::size_t anchorFor(qsizetype foldedPos) const;

    QString m_folded;
    qsizetype m_originalLength = 0;
    // Sparse map from folded to original offsets: between anchors the two
    // advance together, which is the case for ASCII and precomposed letters.
    std::vector<Anchor> m_anchors;
};
