/*
 * Formats a local time as the clock line and updates the caller's weekday text.
 */
#include "session/clock_line.h"

#include <cstdio>
#include <cstring>

#include "texts/texts.h"

namespace quorvan {

std::string FormatClockLine(const std::tm& local, char (&weekday)[4]) {
    if (local.tm_wday >= 0 && local.tm_wday <= 6) {
        // strncpy writes no terminator when the source fills all three bytes.
        std::strncpy(weekday, texts::kWeekdays[local.tm_wday], sizeof weekday - 1);
        weekday[sizeof weekday - 1] = '\0';
    }
    char text[96];
    // tm counts years from 1900 and months from 0.
    std::snprintf(text, sizeof text, texts::kClockFormat, local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, weekday);
    return text;
}

}  // namespace quorvan
