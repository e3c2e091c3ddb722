// Time stamps as a count of seconds.
#include "platform/platform.h"

namespace qs::platform {

int64_t secondsof(const Stamp& t) {
  // Days from civil (proleptic Gregorian).
  const int64_t y = t.year - (t.month <= 2);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe;
  return ((days * 24 + t.hour) * 60 + t.minute) * 60 + t.second;
}

}  // namespace qs::platform
