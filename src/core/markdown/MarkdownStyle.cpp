/*
 * Maps each style kind to a fixed Latin-1 case name. The payload plays no part, so every heading
 * level gives "heading" and both task states give "task".
 */
#include "core/markdown/MarkdownStyle.h"

QLatin1StringView MarkdownStyle::name() const
{
    switch (m_kind) {
    case Kind::heading:
        return QLatin1StringView("heading");
    case Kind::task:
        return QLatin1StringView("task");
    case Kind::bold:
        return QLatin1StringView("bold");
    case Kind::italic:
        return QLatin1StringView("italic");
    case Kind::strikethrough:
        return QLatin1StringView("strikethrough");
    case Kind::inlineCode:
        return QLatin1StringView("inlineCode");
    case Kind::codeBlock:
        return QLatin1StringView("codeBlock");
    case Kind::quote:
        return QLatin1StringView("quote");
    case Kind::listMarker:
        return QLatin1StringView("listMarker");
    case Kind::completedTask:
        return QLatin1StringView("completedTask");
    case Kind::linkText:
        return QLatin1StringView("linkText");
    case Kind::linkUrl:
        // This name spells URL in capitals, unlike the enumerator.
        return QLatin1StringView("linkURL");
    case Kind::horizontalRule:
        return QLatin1StringView("horizontalRule");
    case Kind::syntax:
        return QLatin1StringView("syntax");
    }
    // Reached only when m_kind holds a value outside the listed enumerators, such as one cast from
    // a raw byte; it then falls back to "syntax".
    return QLatin1StringView("syntax");
}
