// The results file: the conversion log under a date line, in GBK with CR LF line ends.
#pragma once

#include <string>
#include <string_view>

namespace quorvan::ui {

struct SaveOutcome {
    bool saved = false;
    std::string reason;  // why not, in the interface's language (GBK); empty when saved
};

// Writes the header from `clockText` and then `log` to `path` (UTF-16, as the save dialog gives
// it), replacing the file, every line feed as CR LF. Every write and the close are checked: a
// file that could not be written completely (a disk that fills on the way) is reported as not
// saved, with the reason that the system gave.
SaveOutcome WriteResultsFile(const std::wstring& path, std::string_view clockText,
                             std::string_view log);

}  // namespace quorvan::ui
