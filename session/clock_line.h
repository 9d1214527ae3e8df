// The clock line: local date, time to the second and the weekday in Chinese.
#pragma once

#include <ctime>
#include <string>

namespace quorvan {

// Stores the weekday character of `local.tm_wday` in `weekday` (left as it was for a day outside
// 0 to 6) and returns the clock text, e.g. "☆ 2011年03月05日 09:07:02 星期六 ☆".
std::string FormatClockLine(const std::tm& local, char (&weekday)[4]);

}  // namespace quorvan
