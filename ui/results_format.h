// What the results file holds, window-free: the window writes it to a file in text mode, the web
// page hands it to the browser as a download.
#pragma once

namespace quorvan::ui {

// The header above the conversion log, filled with the clock text. Every line feed of the header
// and of the log becomes CR LF in the file.
inline constexpr char kResultsHeaderFormat[] = " 转换日期:\t %s\n 转换结果:\n\n";

}  // namespace quorvan::ui
