// The usage text of the Help window; window-free, so that the web page shows the same text.
#pragma once

#include <string>

namespace quorvan::ui {

// The usage text, in the program's code page, with CR LF line ends.
std::string HelpText();

}  // namespace quorvan::ui
