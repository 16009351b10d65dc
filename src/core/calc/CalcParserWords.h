#pragma once

#include <QString>

// The parser's word tables (lower-case words), merged into one map built
// once, so that each word of a line costs one hash probe.
namespace CalcParserWords {

enum Flag : unsigned {
    Conversion = 1u << 0,   // in, en, to, vers
    Range = 1u << 1,        // à, a, au, to, et, and, until, till, jusqu'à, jusqu'a, jusqu'au
    Until = 1u << 2,        // jusqu'au, jusqu'à, jusqu'a, until, till
    Since = 1u << 3,        // depuis, since
    Opener = 1u << 4,       // de, du, from, entre, between
    Sum = 1u << 5,          // total, somme, sum
    Average = 1u << 6,      // moyenne, average, avg, mean
    FunctionName = 1u << 7, // the eighteen function names
    Percent = 1u << 8,      // of, de, du, des
    RelativeDay = 1u << 9,  // aujourd'hui, today, demain, tomorrow, hier, yesterday
    Now = 1u << 10,         // maintenant, now
    Month = 1u << 11,       // month names
};

enum class Function : unsigned char {
    none,
    sqrt,
    abs,
    round,
    floor,
    ceil,
    ln,
    log,
    exp,
    sin,
    cos,
    tan,
    min,
    max,
    rgb,
    rgba,
    hsl
};

struct Info {
    unsigned flags = 0;
    int month = 0; // Month: 1 to 12
    int days = 0;  // RelativeDay: -1, 0 or 1
    Function function = Function::none;
};

// The entry of a lower-cased NFC word, or null.
const Info *find(const QString &lowered);

} // namespace CalcParserWords
