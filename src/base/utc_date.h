// Calendar dates of instants.

#ifndef SRC_BASE_UTC_DATE_H_
#define SRC_BASE_UTC_DATE_H_

#include <cstdint>
#include <string>

namespace base {

// The UTC date of the instant `ms` milliseconds after the Unix epoch, as
// "2026-11-16"; years before 1 and after 9999 are written with as many
// digits as they take ("-0001-12-31", "10000-01-01").
std::string utc_date(int64_t ms);

}  // namespace base

#endif  // SRC_BASE_UTC_DATE_H_
