#pragma once

#include <QDateTime>
#include <QString>

// How long ago something happened, in French words ("maintenant", "il y a
// 5 secondes", "hier", "il y a 3 jours"), in the largest unit that is not
// zero: seconds, minutes and hours within the same day, then calendar days,
// weeks, months and years in the local time zone. A moment after `now`
// (a clock set back) reads "maintenant".
namespace RelativeDate {

QString format(const QDateTime &then, const QDateTime &now);

} // namespace RelativeDate
