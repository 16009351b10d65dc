/*
 * Turns one block's text into styled pieces and returns the state the block ends in. For .env text
 * the open quote is carried line by line through EnvLineInfo, which gives syntax spans and the
 * value masks. For other non-code text, Markdown spans follow the open fence, and the note's first
 * line can take a keyword style. Other code languages add no layers. The layers are swept into
 * pieces whose styles StyleTable turns into ids; endState() computes the same state without any
 * pieces.
 */
#include "app/editor/LineStyling.h"

#include "app/editor/StyleEffects.h"
#include "app/editor/StyleTable.h"
#include "core/eval/NoteKeyword.h"
#include "core/markdown/MarkdownParser.h"
#include "core/text/TextLines.h"
#include "core/textfile/EnvLineInfo.h"
#include "core/textfile/SyntaxHighlighter.h"

namespace LineStyling {

int style(qsizetype blockStart, QStringView text, int previousState, const Settings &settings,
          StyleTable &styles, QList<StyledPiece> &pieces)
{
    int state = -1;
    StyleLayers layers;
    if (settings.language == SyntaxLanguage::env) {
        // A positive state is the quote character itself, and -1 or any value up to 0 means none;
        // e.g. state 34 resumes inside a double-quoted value.
        char16_t quote = previousState > 0 ? char16_t(previousState) : 0;
        QList<SyntaxSpan> spans;
        QList<TextRange> masks;
        TextLines::forEach(text, [&](const TextLines::Line &line) {
            const EnvLineInfo info =
                EnvLineInfo::parse(text, TextRange{line.start, line.contentLength()}, quote);
            quote = info.openQuote();
            if (settings.colours) SyntaxHighlighter::appendEnvSpans(info, spans);
            // A value stays unmasked when the line's absolute start (block start plus line start)
            // is in `revealed`.
            if (settings.masking &&
                !(settings.revealed && settings.revealed->contains(blockStart + line.start))) {
                if (const auto mask = info.maskRange()) masks.append(*mask);
            }
        });
        // The quote still open after the last line becomes the state, so the next block resumes
        // inside it.
        state = quote ? int(quote) : -1;
        StyleEffects::addSyntaxSpans(layers, spans);
        for (const TextRange &mask : std::as_const(masks))
            layers.add(mask.location, mask.end(), StyleEffects::mask());
    } else if (!settings.language.isCode()) {
        if (settings.markdown) {
            char16_t fence = previousState > 0 ? char16_t(previousState) : 0;
            StyleEffects::addMarkdownSpans(layers, MarkdownParser::spans(text, fence));
            state = fence ? int(fence) : -1;
        }
        // The keyword alone on the note's first line.
        if (settings.keywords && blockStart == 0 && NoteKeyword::detect(text))
            layers.add(0, TextLines::lineStartingAt(text, 0).contentEnd,
                       StyleEffects::keywordLine());
    }
    layers.sweep(text.size(), [&](qsizetype start, qsizetype end, const StyleTable::Style &s) {
        pieces.append({start, end - start, styles.id(s)});
    });
    return state;
}

int endState(QStringView blockText, int state, SyntaxLanguage language)
{
    // Non-code languages always carry the Markdown fence here, even with Markdown styling off;
    // every code language carries the .env quote.
    if (!language.isCode()) {
        const char16_t fence =
            MarkdownParser::fenceAfter(blockText, state > 0 ? char16_t(state) : 0);
        return fence ? int(fence) : -1;
    }
    char16_t quote = state > 0 ? char16_t(state) : 0;
    TextLines::forEach(blockText, [&](const TextLines::Line &line) {
        quote = EnvLineInfo::parse(blockText, TextRange{line.start, line.contentLength()}, quote)
                    .openQuote();
    });
    return quote ? int(quote) : -1;
}

} // namespace LineStyling
