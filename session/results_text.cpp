/*
 * Formats the header in two passes, the first only measuring, so that no fixed buffer limits the
 * clock text.
 */
#include "session/results_text.h"

#include <cstdio>

#include "texts/texts.h"

namespace quorvan {

std::string ResultsFileHeader(std::string_view clockText) {
    const std::string clock(clockText);
    const int length = std::snprintf(nullptr, 0, texts::kResultsHeaderFormat, clock.c_str());
    // The extra byte takes snprintf's terminating null.
    std::string header(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(header.data(), header.size(), texts::kResultsHeaderFormat, clock.c_str());
    header.pop_back();
    return header;
}

}  // namespace quorvan
