// Sizes that a 32-bit size_t cannot hold (the WebAssembly build): refused as memory that cannot
// be had, never wrapped round into short buffers or zero bounds.

#include "engine/sizes.h"

#include <cstdint>
#include <new>

#include "doctest.h"
#include "engine/ntt.h"

namespace ntt = quorvan::ntt;
using quorvan::CheckedSize;

TEST_CASE("sizes past size_t are refused as memory that cannot be had") {
    CHECK(CheckedSize(7, 5, 3) == 38);
    CHECK(CheckedSize(0, UINT64_MAX, 4) == 4);
    CHECK_THROWS_AS(CheckedSize(std::uint64_t{1} << 40, std::uint64_t{1} << 30), std::bad_alloc);
    CHECK_THROWS_AS(CheckedSize(1, 1, UINT64_MAX), std::bad_alloc);
    if (sizeof(std::size_t) < sizeof(std::uint64_t)) {
        CHECK_THROWS_AS(CheckedSize(std::uint64_t{1} << 32), std::bad_alloc);
        CHECK(CheckedSize(0xFFFFFFFFu) == 0xFFFFFFFFu);
    }
    // A spectrum of the longest transform fits the address space; a longer one is not tried.
    CHECK(ntt::kMaxLength * 2 * sizeof(std::uint64_t) / 2 / sizeof(std::uint64_t) ==
          ntt::kMaxLength);
    CHECK(ntt::TransformLength(ntt::kMaxLength) == ntt::kMaxLength);
    CHECK(ntt::TransformLength(ntt::kMaxLength / 2 + 1) == ntt::kMaxLength);
    CHECK_THROWS_AS(ntt::TransformLength(ntt::kMaxLength + 1), std::bad_alloc);
    ntt::Spectrum spectrum;
    CHECK_THROWS_AS(spectrum.Resize(ntt::kMaxLength * 2), std::bad_alloc);
}
