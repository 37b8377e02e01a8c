#include "base/utc_date.h"

#include <cstdio>

#include "base/time_units.h"

namespace base {

// The proleptic Gregorian calendar by whole 400-year eras, in 64 bits, so
// that every instant a time window can give has a date.
std::string utc_date(int64_t ms) {
  int64_t days = day_of(ms);
  days += 719468;  // from 0000-03-01
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t day_of_era = days - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 +
                               day_of_era / 36524 - day_of_era / 146096) /
                              365;
  const int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;  // March is 0
  const int64_t day = day_of_year - (153 * shifted_month + 2) / 5 + 1;
  const int64_t month =
      shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%04lld-%02lld-%02lld", year < 0 ? "-" : "",
                static_cast<long long>(year < 0 ? -year : year),
                static_cast<long long>(month), static_cast<long long>(day));
  return buf;
}

}  // namespace base
