/*
 * Turns Markdown and syntax span kinds into StyleEffect values and adds the spans to a StyleLayers
 * in passes. A span added later overrides earlier ones where they overlap when the layers are
 * swept. Markdown spans go in four layers and syntax spans in three ranks. Within one pass, spans
 * keep their input order.
 */
#include "app/editor/StyleEffects.h"

#include <algorithm>

namespace StyleEffects {
namespace {

using Role = EditorPalette::Role;

StyleEffect markdownEffect(MarkdownStyle style)
{
    using Kind = MarkdownStyle::Kind;
    StyleEffect e;
    switch (style.kind()) {
    case Kind::heading:
        // Levels outside 1 to 6 are clamped, so the font index always names a heading font, never
        // the base (0), code (7) or keyword (8) font.
        e.font = qint8(std::clamp(style.level(), 1, 6));
        break;
    case Kind::task:
    case Kind::listMarker:
        e = foreground(Role::accent);
        break;
    case Kind::bold:
        e.bold = true;
        break;
    case Kind::italic:
        e.italic = true;
        break;
    case Kind::strikethrough:
        e = foreground(Role::secondary);
        // Set after the assignment, because foreground() returns a fresh effect that would clear
        // it.
        e.strike = true;
        break;
    case Kind::inlineCode:
    case Kind::codeBlock:
        // A font index also clears any bold or italic from lower layers when applied, so code
        // inside a bold heading is not bold unless a later span adds it.
        e.font = qint8(StyleTable::codeFont);
        e.background = qint8(Role::quaternary);
        break;
    case Kind::quote:
        e = foreground(Role::secondary);
        break;
    case Kind::completedTask:
        e = foreground(Role::tertiary);
        e.strike = true;
        break;
    case Kind::linkText:
        e = foreground(Role::link);
        break;
    case Kind::linkUrl:
    case Kind::horizontalRule:
    case Kind::syntax:
        e = foreground(Role::tertiary);
        break;
    }
    return e;
}

// The pass a span is added in. A heading's font at layer 0 still takes bold from a layer 2 span,
// and markers at layer 3 recolour everything below.
int markdownLayer(MarkdownStyle style)
{
    using Kind = MarkdownStyle::Kind;
    switch (style.kind()) {
    case Kind::heading:
    case Kind::codeBlock:
    case Kind::quote:
    case Kind::horizontalRule:
        return 0;
    case Kind::inlineCode:
        return 1;
    case Kind::syntax:
        return 3;
    default:
        return 2;
    }
}

// Rank 0 goes on first and loses to every other span; a comment at rank 2 recolours keys or
// strings inside it.
int syntaxRank(SyntaxStyle style)
{
    switch (style) {
    case SyntaxStyle::punctuation:
    case SyntaxStyle::envValue:
        return 0;
    case SyntaxStyle::comment:
        return 2;
    default:
        return 1;
    }
}

Role syntaxColor(SyntaxStyle style)
{
    switch (style) {
    case SyntaxStyle::key:
        return Role::indigo;
    case SyntaxStyle::string:
        return Role::green;
    case SyntaxStyle::number:
        return Role::orange;
    case SyntaxStyle::comment:
        return Role::secondary;
    case SyntaxStyle::keyword:
        return Role::purple;
    case SyntaxStyle::punctuation:
        return Role::tertiary;
    case SyntaxStyle::section:
        return Role::teal;
    case SyntaxStyle::envValue:
        return Role::label;
    }
    // Reached only for a value outside the listed enumerators.
    return Role::label;
}

} // namespace

StyleEffect foreground(Role role)
{
    StyleEffect e;
    e.foreground = qint8(role);
    return e;
}

StyleEffect mask()
{
    StyleEffect mask = foreground(Role::clear);
    mask.background = qint8(Role::mask);
    return mask;
}

StyleEffect keywordLine()
{
    StyleEffect keyword = foreground(Role::accent);
    keyword.font = qint8(StyleTable::keywordFont);
    return keyword;
}

void addMarkdownSpans(StyleLayers &layers, const QList<MarkdownSpan> &spans)
{
    // One scan of the list per layer, so layers stack from 0 to 3 whatever order the spans arrive
    // in.
    for (int layer = 0; layer <= 3; ++layer) {
        for (const MarkdownSpan &span : spans) {
            if (markdownLayer(span.style) == layer)
                layers.add(span.range.location, span.range.end(), markdownEffect(span.style));
        }
    }
}

void addSyntaxSpans(StyleLayers &layers, const QList<SyntaxSpan> &spans)
{
    // As with the Markdown layers: one scan per rank, lowest rank first.
    for (int rank = 0; rank <= 2; ++rank) {
        for (const SyntaxSpan &span : spans) {
            if (syntaxRank(span.style) == rank)
                layers.add(span.range.location, span.range.end(),
                           foreground(syntaxColor(span.style)));
        }
    }
}

} // namespace StyleEffects
