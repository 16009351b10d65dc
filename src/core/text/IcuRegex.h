#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexPattern;
class RegexMatcher;
U_NAMESPACE_END

// A regular expression in ICU's dialect, compiled once from a constant pattern.
// Declare instances as function-local statics:
//     static const IcuRegex heading(u"^#{1,6}[ \t]");
// A pattern that fails to compile stops the program.
class IcuRegex {
public:
    enum Flag : uint32_t {
        NoFlags = 0,
        CaseInsensitive = 2,  // UREGEX_CASE_INSENSITIVE
        Comments = 4,         // UREGEX_COMMENTS
        DotAll = 32,          // UREGEX_DOTALL
        Multiline = 8,        // UREGEX_MULTILINE
        UnixLines = 1,        // UREGEX_UNIX_LINES
        UWordBoundaries = 256 // UREGEX_UWORD
    };

    explicit IcuRegex(const char16_t *pattern, uint32_t flags = NoFlags);
    ~IcuRegex();
    IcuRegex(const IcuRegex &) = delete;
    IcuRegex &operator=(const IcuRegex &) = delete;

    int groupCount() const { return m_groups; }

    // One match: offsets are indexes of the text given to the matcher (the
    // whole QStringView, even when the search was limited to a range).
    class Match {
    public:
        qsizetype start(int group = 0) const { return m_bounds[2 * group]; }
        qsizetype end(int group = 0) const { return m_bounds[2 * group + 1]; }
        qsizetype length(int group = 0) const { return end(group) - start(group); }
        // False when the group did not take part in the match.
        bool hasGroup(int group) const { return group <= m_count && m_bounds[2 * group] >= 0; }
        QStringView captured(QStringView text, int group = 0) const
        {
            return hasGroup(group) ? text.sliced(start(group), length(group)) : QStringView();
        }

    private:
        friend class IcuRegex;
        static constexpr int MaxGroups = 15;
        qsizetype m_bounds[2 * (MaxGroups + 1)];
        int m_count = 0;
    };

    // A matcher over one text. The range given to the constructor (or to
    // reset) acts as the whole text: anchors, word boundaries and look-behind
    // stop at its bounds, yet offsets stay those of `text`.
    class Matcher {
    public:
        Matcher(const IcuRegex &regex, QStringView text);
        Matcher(const IcuRegex &regex, QStringView text, qsizetype start, qsizetype length);
        ~Matcher();
        Matcher(const Matcher &) = delete;
        Matcher &operator=(const Matcher &) = delete;

        void reset(QStringView text);
        void reset(QStringView text, qsizetype start, qsizetype length);

        // Next match after the previous one (or from the range start).
        std::optional<Match> findNext();
        // First match at or after `from` (an index of the text, inside the range).
        std::optional<Match> findFrom(qsizetype from);
        // Match anchored at the range start (not necessarily to its end).
        std::optional<Match> lookingAt();
        // Match of the whole range.
        std::optional<Match> matchesWhole();

    private:
        std::optional<Match> current(bool found);

        const IcuRegex &m_regex;
        std::unique_ptr<icu::RegexMatcher> m_matcher;
        struct UTextHolder;
        std::unique_ptr<UTextHolder> m_utext;
        qsizetype m_offset = 0;
    };

    // Conveniences for a single question.
    std::optional<Match> firstMatch(QStringView text) const;
    bool matchesWhole(QStringView text) const;
    bool contains(QStringView text) const { return firstMatch(text).has_value(); }
    // Calls f(const Match &) for every match in order; f may return false to stop.
    template <class F> void forEachMatch(QStringView text, F &&f) const
    {
        Matcher m(*this, text);
        while (auto match = m.findNext()) {
            if constexpr (std::is_same_v<decltype(f(*match)), bool>) {
                if (!f(*match)) return;
            } else {
                f(*match);
            }
        }
    }

private:
    icu::RegexPattern *m_pattern = nullptr;
    int m_groups = 0;
};
