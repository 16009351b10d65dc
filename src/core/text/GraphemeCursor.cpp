/*
 * Finds grapheme cluster boundaries in a text view. Common ASCII cases are settled directly, and
 * an ICU character break iterator is asked otherwise. The iterator and a UText over the view's
 * units are set up on first need, so the text must stay alive while the cursor is used. Iterators
 * are clones of one root-locale prototype, kept in a per-thread pool and handed back when the
 * cursor is destroyed.
 */
#include "core/text/GraphemeCursor.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <vector>

namespace {

struct IteratorPool {
    std::unique_ptr<icu::BreakIterator> prototype;
    std::vector<icu::BreakIterator *> free;
    ~IteratorPool()
    {
        for (auto *it : free)
            delete it;
    }
    icu::BreakIterator *take()
    {
        if (!free.empty()) {
            auto *it = free.back();
            free.pop_back();
            return it;
        }
        UErrorCode status = U_ZERO_ERROR;
        if (!prototype) {
            prototype.reset(
                icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
            if (U_FAILURE(status) || !prototype)
                qFatal("grapheme break iterator: %s", u_errorName(status));
        }
        return prototype->clone();
    }
    void give(icu::BreakIterator *it) { free.push_back(it); }
};

IteratorPool &pool()
{
    // One pool per thread, so take and give need no locking.
    thread_local IteratorPool p;
    return p;
}

bool isAsciiControl(char16_t c)
{
    return c < 0x20 || c == 0x7f;
}

} // namespace

struct GraphemeCursor::UTextHolder {
    UText text = UTEXT_INITIALIZER;
    ~UTextHolder() { utext_close(&text); }
};

GraphemeCursor::GraphemeCursor(QStringView text) : m_text(text) {}

GraphemeCursor::~GraphemeCursor()
{
    if (m_iterator) pool().give(m_iterator);
}

icu::BreakIterator *GraphemeCursor::iterator()
{
    if (!m_iterator) {
        m_iterator = pool().take();
        m_utext = std::make_unique<UTextHolder>();
        UErrorCode status = U_ZERO_ERROR;
        utext_openUChars(&m_utext->text, reinterpret_cast<const UChar *>(m_text.data()),
                         m_text.size(), &status);
        // setText points a pooled iterator, which may have been used before, at this text.
        m_iterator->setText(&m_utext->text, status);
        if (U_FAILURE(status)) qFatal("grapheme break iterator: %s", u_errorName(status));
    }
    return m_iterator;
}

qsizetype GraphemeCursor::next(qsizetype pos)
{
    const qsizetype n = m_text.size();
    if (pos >= n) return n;
    if (pos < 0) pos = 0;
    const char16_t c = m_text[pos].unicode();
    if (c < 0x80) {
        // CR LF is one cluster: next(0) on CR, LF, x returns 2.
        if (c == u'\r') return (pos + 1 < n && m_text[pos + 1] == u'\n') ? pos + 2 : pos + 1;
        // Controls always end a cluster; other ASCII only when no mark follows.
        if (isAsciiControl(c) || pos + 1 == n || m_text[pos + 1].unicode() < 0x80) return pos + 1;
    }
    const int32_t r = iterator()->following(int32_t(pos));
    // DONE means there is no later boundary, so the end of the text is returned.
    return r == icu::BreakIterator::DONE ? n : qsizetype(r);
}

qsizetype GraphemeCursor::previous(qsizetype pos)
{
    if (pos <= 0) return 0;
    const qsizetype n = m_text.size();
    if (pos > n) pos = n;
    const char16_t c = m_text[pos - 1].unicode();
    if (c < 0x80) {
        // Mirrors next: previous(2) on CR LF returns 0.
        if (c == u'\n') return (pos >= 2 && m_text[pos - 2] == u'\r') ? pos - 2 : pos - 1;
        // An ASCII character preceded by ASCII (or nothing) is a cluster of its own.
        if (pos == 1 || m_text[pos - 2].unicode() < 0x80) return pos - 1;
    }
    const int32_t r = iterator()->preceding(int32_t(pos));
    return r == icu::BreakIterator::DONE ? 0 : qsizetype(r);
}

qsizetype GraphemeCursor::count(QStringView text)
{
    GraphemeCursor cursor(text);
    qsizetype clusters = 0;
    // Counts clusters by stepping with next from 0. An empty text gives 0, and e followed by
    // U+0301 and then x gives 2.
    for (qsizetype i = 0; i < text.size(); i = cursor.next(i))
        ++clusters;
    return clusters;
}
