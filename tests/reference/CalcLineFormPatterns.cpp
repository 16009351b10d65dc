/*
 * Compiles the assignment and label line patterns once, each on first use, and hands out the
 * shared instances.
 */
#include "reference/CalcLineFormPatterns.h"

namespace CalcLineFormPatterns {

const IcuRegex &assignment()
{
    static const IcuRegex re(u"^\\s*([\\p{L}_][\\p{L}\\p{N}_]*)\\s*=(?!=)\\s*(.+?)\\s*$");
    return re;
}

const IcuRegex &label()
{
    static const IcuRegex re(u"^([^:=]{1,40}):\\s*(.+?)\\s*$");
    return re;
}

} // namespace CalcLineFormPatterns
