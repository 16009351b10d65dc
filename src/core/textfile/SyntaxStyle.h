/*
 * Lists the kinds of coloured range a span can carry and gives each a fixed ASCII name spelled
 * exactly as its enumerator.
 */
#pragma once

#include <QLatin1StringView>

// The kind of a coloured range of a text file.
enum class SyntaxStyle : quint8 {
    key,
    string,
    number,
    comment,
    keyword,
    punctuation,
    section,
    // Used for the value part of a .env line.
    envValue
};

inline QLatin1StringView syntaxStyleName(SyntaxStyle style)
{
    switch (style) {
    case SyntaxStyle::key:
        return QLatin1StringView("key");
    case SyntaxStyle::string:
        return QLatin1StringView("string");
    case SyntaxStyle::number:
        return QLatin1StringView("number");
    case SyntaxStyle::comment:
        return QLatin1StringView("comment");
    case SyntaxStyle::keyword:
        return QLatin1StringView("keyword");
    case SyntaxStyle::punctuation:
        return QLatin1StringView("punctuation");
    case SyntaxStyle::section:
        return QLatin1StringView("section");
    case SyntaxStyle::envValue:
        return QLatin1StringView("envValue");
    }
    // Reached only for a value outside the enumeration, which then gets an empty name.
    return {};
}
