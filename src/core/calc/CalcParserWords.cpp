/*
 * Maps lower-cased French and English words to an Info that gathers every role the word can play
 * in the parser, along with the function, day offset or month number those roles need. The table
 * is built once, on first use, and find() looks words up in it. One word can carry several flags
 * at once: "to" is both a conversion marker and a range joiner, and "de" opens a range and also
 * marks a percent.
 */
#include "core/calc/CalcParserWords.h"

#include <QHash>

#include <initializer_list>

namespace CalcParserWords {

namespace {

const QHash<QString, Info> &table()
{
    // A function-local static, so the table is built exactly once, on first use, and C++11 makes
    // that initialisation thread-safe.
    static const QHash<QString, Info> words = [] {
        QHash<QString, Info> t;
        // operator[] creates a default Info for a new word, and flags are OR-ed, so a word listed
        // under several roles keeps all of them.
        const auto add = [&t](std::initializer_list<const char16_t *> list, unsigned flag) {
            for (const char16_t *w : list)
                t[QString::fromUtf16(w)].flags |= flag;
        };
        add({u"in", u"en", u"to", u"vers"}, Conversion);
        add({u"\u00E0", u"a", u"au", u"to", u"et", u"and", u"until", u"till", u"jusqu'\u00E0",
             u"jusqu'a", u"jusqu'au"},
            Range);
        add({u"jusqu'au", u"jusqu'\u00E0", u"jusqu'a", u"until", u"till"}, Until);
        add({u"depuis", u"since"}, Since);
        add({u"de", u"du", u"from", u"entre", u"between"}, Opener);
        add({u"total", u"somme", u"sum"}, Sum);
        add({u"moyenne", u"average", u"avg", u"mean"}, Average);
        add({u"of", u"de", u"du", u"des"}, Percent);

        // Each name carries one Function. A second entry for the same name would overwrite the
        // first.
        const std::pair<const char16_t *, Function> functions[] = {
            {u"sqrt", Function::sqrt},   {u"racine", Function::sqrt},   {u"abs", Function::abs},
            {u"round", Function::round}, {u"arrondi", Function::round}, {u"floor", Function::floor},
            {u"ceil", Function::ceil},   {u"ln", Function::ln},         {u"log", Function::log},
            {u"exp", Function::exp},     {u"sin", Function::sin},       {u"cos", Function::cos},
            {u"tan", Function::tan},     {u"min", Function::min},       {u"max", Function::max},
            {u"rgb", Function::rgb},     {u"rgba", Function::rgba},     {u"hsl", Function::hsl}};
        for (const auto &[name, function] : functions) {
            Info &info = t[QString::fromUtf16(name)];
            info.flags |= FunctionName;
            info.function = function;
        }

        // Offsets in days from today, used by relativeDay.
        const std::pair<const char16_t *, int> days[] = {{u"aujourd'hui", 0}, {u"today", 0},
                                                         {u"demain", 1},      {u"tomorrow", 1},
                                                         {u"hier", -1},       {u"yesterday", -1}};
        for (const auto &[word, n] : days) {
            Info &info = t[QString::fromUtf16(word)];
            info.flags |= RelativeDay;
            info.days = n;
        }
        add({u"maintenant", u"now"}, Now);

        const std::initializer_list<const char16_t *> months[] = {
            {u"janvier", u"janv", u"jan", u"january"},
            {u"f\u00E9vrier", u"fevrier", u"f\u00E9vr", u"fevr", u"fev", u"feb", u"february"},
            {u"mars", u"mar", u"march"},
            {u"avril", u"avr", u"apr", u"april"},
            {u"mai", u"may"},
            {u"juin", u"jun", u"june"},
            {u"juillet", u"juil", u"jul", u"july"},
            {u"ao\u00FBt", u"aout", u"aug", u"august"},
            {u"septembre", u"sept", u"sep", u"september"},
            {u"octobre", u"oct", u"october"},
            {u"novembre", u"nov", u"november"},
            {u"d\u00E9cembre", u"decembre", u"d\u00E9c", u"dec", u"december"}};
        for (int m = 0; m < 12; ++m) {
            for (const char16_t *name : months[m]) {
                Info &info = t[QString::fromUtf16(name)];
                info.flags |= Month;
                // The month index is 0-based in the list, so it is stored as 1 to 12, the form
                // makeDate checks.
                info.month = m + 1;
            }
        }
        return t;
    }();
    return words;
}

} // namespace

// The key must already be lower-cased. The returned pointer refers into the static table and stays
// valid for the life of the program; a word that is absent gives nullptr.
const Info *find(const QString &lowered)
{
    const auto &t = table();
    const auto it = t.constFind(lowered);
    return it == t.constEnd() ? nullptr : &*it;
}

} // namespace CalcParserWords
