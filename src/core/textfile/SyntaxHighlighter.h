#pragma once

#include "core/textfile/EnvLineInfo.h"
#include "core/textfile/EnvMasking.h"
#include "core/textfile/SyntaxLanguage.h"
#include "core/textfile/SyntaxSpan.h"

#include <QList>
#include <QStringView>

#include <bitset>
#include <string_view>
#include <unordered_set>

// Lexical colouring of text files: a list of coloured ranges, found in one
// forward pass (line by line for .env, YAML and INI; as one stream for JSON
// and program text, whose comments and strings may span lines).
namespace SyntaxHighlighter {

// Texts of more UTF-8 bytes get no colours (the bound the .env masks name).
inline constexpr qsizetype maxBytes = EnvMasking::maxBytes;

// One family of program text.
struct CodeRules {
    std::u16string_view lineComment;    // runs to the end of the line
    bool blockComments = false;         // "/*" ... "*/", and backquoted strings
    bool commentAfterBlankOnly = false; // the marker counts at the start or after space, tab or LF
    std::bitset<128> punctuation;       // ASCII code units coloured as punctuation
    std::unordered_set<std::u16string_view> keywords;

    bool isPunctuation(char16_t c) const { return c < 128 && punctuation.test(c); }
    // The word, or the word in lower case, is a keyword.
    bool isKeyword(QStringView word) const;
};

const CodeRules &cLikeRules();
const CodeRules &hashRules();
const CodeRules &shellRules();

// Spans in the order they are found; none is empty. They overlap only in INI
// section headers such as [[a]].
QList<SyntaxSpan> spans(QStringView text, SyntaxLanguage language);

// True when the text has more than maxBytes UTF-8 bytes.
bool tooLarge(QStringView text);

// The spans of one parsed .env line, as spans() gives them for that line; an
// editor colouring line by line uses it with the quote an earlier line left
// open.
void appendEnvSpans(const EnvLineInfo &info, QList<SyntaxSpan> &out);

} // namespace SyntaxHighlighter
