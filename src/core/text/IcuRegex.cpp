/*
 * Compiles a pattern once into an ICU RegexPattern and runs it through Matcher objects that read a
 * range of a UTF-16 view through a UText, shifting ICU's range-relative offsets back to indexes of
 * the whole text. Construction stops the program on a pattern that fails to compile or has more
 * groups than Match can hold. Each Matcher owns its ICU matcher and UText; reset points both at
 * new text, and every search hands its success to current(), which copies the group bounds into a
 * fixed-size Match.
 */
#include "core/text/IcuRegex.h"

#include <QtGlobal>

#include <unicode/regex.h>
#include <unicode/utext.h>

IcuRegex::IcuRegex(const char16_t *pattern, uint32_t flags)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    m_pattern = icu::RegexPattern::compile(icu::UnicodeString(pattern), flags, parseError, status);
    if (U_FAILURE(status) || !m_pattern)
        qFatal("regular expression does not compile (%s at offset %d): %s", u_errorName(status),
               parseError.offset, qPrintable(QString::fromUtf16(pattern)));
    // A throwaway matcher is used only to read the group count; a count above Match::MaxGroups
    // would overrun Match's fixed bounds array in current().
    UErrorCode groupStatus = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> probe(m_pattern->matcher(groupStatus));
    m_groups = probe ? probe->groupCount() : 0;
    if (m_groups > Match::MaxGroups)
        qFatal("regular expression has too many groups: %s",
               qPrintable(QString::fromUtf16(pattern)));
}

IcuRegex::~IcuRegex()
{
    delete m_pattern;
}

struct IcuRegex::Matcher::UTextHolder {
    UText text = UTEXT_INITIALIZER;
    ~UTextHolder() { utext_close(&text); }
};

IcuRegex::Matcher::Matcher(const IcuRegex &regex, QStringView text)
    : Matcher(regex, text, 0, text.size())
{}

IcuRegex::Matcher::Matcher(const IcuRegex &regex, QStringView text, qsizetype start,
                           qsizetype length)
    : m_regex(regex), m_utext(std::make_unique<UTextHolder>())
{
    UErrorCode status = U_ZERO_ERROR;
    // The ICU matcher is created once per Matcher; reset only re-points it, so a Matcher can be
    // reused over many texts.
    m_matcher.reset(regex.m_pattern->matcher(status));
    if (U_FAILURE(status)) qFatal("regex matcher: %s", u_errorName(status));
    reset(text, start, length);
}

IcuRegex::Matcher::~Matcher() = default;

void IcuRegex::Matcher::reset(QStringView text)
{
    reset(text, 0, text.size());
}

void IcuRegex::Matcher::reset(QStringView text, qsizetype start, qsizetype length)
{
    Q_ASSERT(start >= 0 && length >= 0 && start + length <= text.size());
    // Only the range is aliased, so that look-behind cannot see before it;
    // offsets are shifted back to the text's indexes.
    m_offset = start;
    UErrorCode status = U_ZERO_ERROR;
    utext_openUChars(&m_utext->text, reinterpret_cast<const UChar *>(text.data() + start),
                     int64_t(length), &status);
    m_matcher->reset(&m_utext->text);
    if (U_FAILURE(status)) qFatal("regex text: %s", u_errorName(status));
}

std::optional<IcuRegex::Match> IcuRegex::Matcher::current(bool found)
{
    if (!found) return std::nullopt;
    Match match;
    match.m_count = m_regex.m_groups;
    UErrorCode status = U_ZERO_ERROR;
    // Group 0 is the whole match, so the loop runs m_groups + 1 times, filling the pair at 2g and
    // 2g + 1. A group that took no part reports -1 and keeps it, which hasGroup relies on; others
    // shift by m_offset, e.g. range start 10 and ICU start 3 give 13.
    for (int g = 0; g <= m_regex.m_groups; ++g) {
        const int64_t s = m_matcher->start64(g, status);
        const int64_t e = m_matcher->end64(g, status);
        match.m_bounds[2 * g] = s < 0 ? -1 : qsizetype(s) + m_offset;
        match.m_bounds[2 * g + 1] = e < 0 ? -1 : qsizetype(e) + m_offset;
    }
    return match;
}

std::optional<IcuRegex::Match> IcuRegex::Matcher::findNext()
{
    // ICU's find() without an index resumes after the previous match, or at the range start after
    // a reset.
    return current(m_matcher->find());
}

std::optional<IcuRegex::Match> IcuRegex::Matcher::findFrom(qsizetype from)
{
    UErrorCode status = U_ZERO_ERROR;
    // `from` is a text index and ICU wants one relative to the range: with range start 10, from 15
    // searches from 5. An error status, such as an index outside the range, is reported as no
    // match.
    const bool found = m_matcher->find(int64_t(from - m_offset), status);
    return current(U_SUCCESS(status) && found);
}

std::optional<IcuRegex::Match> IcuRegex::Matcher::lookingAt()
{
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m_matcher->lookingAt(status);
    return current(U_SUCCESS(status) && found);
}

std::optional<IcuRegex::Match> IcuRegex::Matcher::matchesWhole()
{
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m_matcher->matches(status);
    return current(U_SUCCESS(status) && found);
}

std::optional<IcuRegex::Match> IcuRegex::firstMatch(QStringView text) const
{
    // Each convenience call builds a fresh Matcher, so a const IcuRegex can serve several callers
    // without sharing matcher state.
    Matcher m(*this, text);
    return m.findNext();
}

bool IcuRegex::matchesWhole(QStringView text) const
{
    Matcher m(*this, text);
    return m.matchesWhole().has_value();
}
