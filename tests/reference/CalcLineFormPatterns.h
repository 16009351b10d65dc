#pragma once

#include "core/text/IcuRegex.h"

// The patterns of the two line forms that CalcLineForms matches by hand.
// Groups as CalcLineForms::Match: 1 is the name or label, 2 the expression.
namespace CalcLineFormPatterns {

// ^\s*([\p{L}_][\p{L}\p{N}_]*)\s*=(?!=)\s*(.+?)\s*$
const IcuRegex &assignment();
// ^([^:=]{1,40}):\s*(.+?)\s*$
const IcuRegex &label();

} // namespace CalcLineFormPatterns
