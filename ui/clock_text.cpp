/*
 * Formats a local time as the clock line, passing the weekday through the caller's buffer.
 */
#include "ui/clock_text.h"

#include <cstdio>
#include <cstring>

namespace quorvan::ui {

namespace {
constexpr const char* kWeekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};
constexpr char kClockFormat[] = "☆ %d年%02d月%02d日 %02d:%02d:%02d 星期%s ☆";
}  // namespace

std::string FormatClockLine(const std::tm& local, char (&weekday)[4]) {
    // An out-of-range tm_wday keeps the buffer's earlier text, which must therefore already be
    // terminated.
    if (local.tm_wday >= 0 && local.tm_wday <= 6) {
        std::strncpy(weekday, kWeekdays[local.tm_wday], sizeof weekday - 1);
        weekday[sizeof weekday - 1] = '\0';
    }
    char text[96];
    // tm_year 125 and tm_mon 0 print as 2025 and 01.
    std::snprintf(text, sizeof text, kClockFormat, local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, weekday);
    return text;
}

}  // namespace quorvan::ui
