// The memory that quorvan-convert can still get, which the engine asks before a long conversion.
#pragma once

#include <cstdint>

namespace quorvan::cli {

// The least of the system's available memory and what the process's own limits leave; the
// largest value when nothing is known.
std::uint64_t AvailableBytes();

}  // namespace quorvan::cli
