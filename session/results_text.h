// What the results file holds: a header with the clock text, then the conversion log. The window
// writes it to a file in text mode and the web page hands it to the browser; both turn every line
// feed into CR LF.
#pragma once

#include <string>
#include <string_view>

namespace quorvan {

std::string ResultsFileHeader(std::string_view clockText);

}  // namespace quorvan
