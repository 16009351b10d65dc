#include "core/calc/CalcContext.h"

#include "core/calc/CurrencyRateStore.h"

CalcContext::CalcContext(QDateTime now_, CalcCalendar calendar_, QString locale_,
                         std::optional<CurrencyRates> rates_)
    : now(std::move(now_)), calendar(std::move(calendar_)), locale(std::move(locale_)),
      rates(std::move(rates_))
{}

CalcContext CalcContext::live(const QString &locale)
{
    return CalcContext(QDateTime::currentDateTimeUtc(), CalcCalendar::system(), locale,
                       CurrencyRateStore::current());
}

bool CalcContext::isFrench() const
{
    // The language subtag of an ICU id or a BCP 47 tag: everything before the
    // first "_", "-", "@" or ".". A locale without one ("", "_FR") is not French.
    qsizetype end = 0;
    while (end < locale.size() && locale[end] != u'_' && locale[end] != u'-' &&
           locale[end] != u'@' && locale[end] != u'.')
        ++end;
    return end == 2 && (locale[0] == u'f' || locale[0] == u'F') &&
           (locale[1] == u'r' || locale[1] == u'R');
}
