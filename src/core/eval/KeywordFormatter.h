#pragma once

#include <QString>

// The number texts of the results column, the keyword footer and the
// calculator's plain copy texts: the locale's decimal format, rounded half to
// even, at most two decimals from 1 up, four below 1, and scientific notation
// with at most three decimals from 1e15 up and below 1e-4.
namespace KeywordFormatter {

// `locale` is an ICU locale id ("fr_FR", "en_US"); grouping switches the
// locale's digit grouping on or off.
QString format(double value, const QString &locale, bool grouping);

namespace Detail {
// The same text always through ICU, which format() bypasses for the plain
// styles in locales where a direct writer gives the same texts; the
// reference of the tests.
QString formatWithIcu(double value, const QString &locale, bool grouping);
} // namespace Detail

} // namespace KeywordFormatter
