#pragma once

#include <QStringView>

#include <memory>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

// Walks the extended grapheme clusters of a text. ASCII text is handled
// without ICU; the first non-ASCII cluster borrows a break iterator from a
// per-thread pool, so a cursor per line costs no allocation in steady state.
class GraphemeCursor {
public:
    explicit GraphemeCursor(QStringView text);
    ~GraphemeCursor();
    GraphemeCursor(const GraphemeCursor &) = delete;
    GraphemeCursor &operator=(const GraphemeCursor &) = delete;

    // End of the cluster that starts at pos (pos < size); size when pos >= size.
    qsizetype next(qsizetype pos);
    // Start of the cluster that ends at pos (pos > 0); 0 when pos <= 0.
    qsizetype previous(qsizetype pos);

    // Number of clusters of a whole text.
    static qsizetype count(QStringView text);

private:
    icu::BreakIterator *iterator();

    QStringView m_text;
    icu::BreakIterator *m_iterator = nullptr;
    struct UTextHolder;
    std::unique_ptr<UTextHolder> m_utext;
};
