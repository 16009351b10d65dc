#pragma once

#include <QHashFunctions>
#include <QLatin1StringView>

#include <cstdint>
#include <functional>

// The kind of a Markdown span. Headings carry their level (1 to 6) and task
// boxes whether they are checked; the other kinds carry nothing.
class MarkdownStyle {
public:
    enum class Kind : std::uint8_t {
        heading,
        task,
        bold,
        italic,
        strikethrough,
        inlineCode,
        codeBlock,
        quote,
        listMarker,
        completedTask,
        linkText,
        linkUrl,
        horizontalRule,
        syntax,
    };

    constexpr MarkdownStyle(Kind kind = Kind::syntax) : m_kind(kind) {}

    static constexpr MarkdownStyle heading(int level)
    {
        MarkdownStyle s(Kind::heading);
        s.m_payload = std::uint8_t(level);
        return s;
    }
    static constexpr MarkdownStyle task(bool checked)
    {
        MarkdownStyle s(Kind::task);
        s.m_payload = checked ? 1 : 0;
        return s;
    }

    constexpr Kind kind() const { return m_kind; }
    // Level of a heading; 0 for every other kind.
    constexpr int level() const { return m_kind == Kind::heading ? m_payload : 0; }
    // Whether a task box is checked; false for every other kind.
    constexpr bool checked() const { return m_kind == Kind::task && m_payload != 0; }

    // The case name: "heading", "task", "bold", ..., "syntax".
    QLatin1StringView name() const;

    friend constexpr bool operator==(MarkdownStyle a, MarkdownStyle b)
    {
        return a.m_kind == b.m_kind && a.m_payload == b.m_payload;
    }
    friend size_t qHash(MarkdownStyle s, size_t seed = 0)
    {
        return qHash((unsigned(s.m_kind) << 8) | s.m_payload, seed);
    }

private:
    Kind m_kind;
    std::uint8_t m_payload = 0;
};

template <> struct std::hash<MarkdownStyle> {
    size_t operator()(MarkdownStyle s) const noexcept { return qHash(s); }
};
