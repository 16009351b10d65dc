#pragma once

#include <QDateTime>
#include <QStringView>

#include <optional>

// ISO 8601 internet date-times ("2024-03-05T14:07:09Z"), checked strictly:
// Qt's own ISO parser accepts a missing zone (read as local time), a bare date
// and a space instead of "T".
namespace IsoDateTime {

// Accepts yyyy-MM-ddTHH:mm:ss with an optional fraction of a second, then "Z"
// or a numeric offset (+hh:mm). Anything else, or an invalid date, fails.
std::optional<QDateTime> parse(QStringView text);

// The written form: UTC, whole seconds, "Z".
QString format(const QDateTime &dateTime);

} // namespace IsoDateTime
