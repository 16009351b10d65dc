/*
 * Splits pasted text at line feeds, carriage returns and U+2028, and rebuilds it with one line
 * feed between lines. LineCleaner handles each line: a leading typographic bullet and the blanks
 * after it become "- ", the indentation before the bullet is kept, and trailing whitespace is
 * trimmed. It holds one regex matcher, built for the first bulleted line and reset for each later
 * one.
 */
#include "core/markdown/PastedTextCleaner.h"

#include "core/text/CharClass.h"
#include "core/text/IcuRegex.h"

#include <optional>

namespace PastedTextCleaner {
namespace {

// Group 1: the indentation before the bullet.
const IcuRegex &typographicBullet()
{
    static const IcuRegex re(
        u"^([ \\t]*)[\u2022\u25E6\u25AA\u2023\u00B7\u2013\u2014][ \\t\u00A0]+");
    return re;
}

// Must list the same characters as the pattern's bullet class, because a character left out here
// never reaches the regex.
bool isBullet(char16_t c)
{
    switch (c) {
    case 0x2022:
    case 0x25E6:
    case 0x25AA:
    case 0x2023:
    case 0x00B7:
    case 0x2013:
    case 0x2014:
        return true;
    default:
        return false;
    }
}

bool isPastedBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028;
}

class LineCleaner {
public:
    explicit LineCleaner(QStringView text) : m_text(text) {}

    // Appends the cleaned line text[start, end) to out.
    void append(QString &out, qsizetype start, qsizetype end)
    {
        const qsizetype outStart = out.size();
        qsizetype from = start;
        qsizetype k = start;
        while (k < end && CharClass::isBlank(m_text[k].unicode()))
            ++k;
        // Most lines hold no bullet: only those that do meet the pattern.
        if (k < end && isBullet(m_text[k].unicode())) {
            if (!m_matcher)
                m_matcher.emplace(typographicBullet(), m_text, start, end - start);
            else
                m_matcher->reset(m_text, start, end - start);
            // The match is anchored at the line's start. A bullet with no space, tab or no-break
            // space after it fails, and the line is copied unchanged.
            if (const auto match = m_matcher->lookingAt()) {
                out.append(match->captured(m_text, 1));
                out.append(u"- ");
                from = match->end();
            }
        }
        out.append(m_text.sliced(from, end - from));

        qsizetype cut = out.size();
        // Only this call's output is trimmed, because outStart stops the walk before earlier
        // lines. The units count removes a surrogate pair whole.
        while (cut > outStart) {
            int units = 1;
            if (!CharClass::isWhiteSpace(CharClass::codePointBefore(out, cut, &units))) break;
            cut -= units;
        }
        out.truncate(cut);
    }

private:
    QStringView m_text;
    std::optional<IcuRegex::Matcher> m_matcher;
};

} // namespace

QString clean(QStringView pasted)
{
    QString out;
    out.reserve(pasted.size());
    LineCleaner cleaner(pasted);
    const qsizetype n = pasted.size();
    const char16_t *units = reinterpret_cast<const char16_t *>(pasted.data());
    qsizetype start = 0;
    for (;;) {
        qsizetype end = start;
        while (end < n && !isPastedBreak(units[end]))
            ++end;
        cleaner.append(out, start, end);
        // A trailing break still yields an empty last line: "a\n" appends "a", then "\n", then an
        // empty line, and gives "a\n".
        if (end >= n) break;
        out.append(u'\n');
        // CR LF, a lone CR and U+2028 all become one line feed.
        start = end + ((units[end] == u'\r' && end + 1 < n && units[end + 1] == u'\n') ? 2 : 1);
    }
    return out;
}

} // namespace PastedTextCleaner
