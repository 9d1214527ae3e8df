// What 32-bit targets (the WebAssembly build) do their own way: sizes that a 32-bit size_t
// cannot hold are refused as memory that cannot be had, never wrapped round into short buffers;
// the high halves of 64-bit products are made of 32-bit ones.

#include "bignum/sizes.h"

#include <cstdint>
#include <new>

#include "bignum/ntt.h"
#include "bignum/wide_multiply.h"
#include "doctest.h"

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
    const std::size_t half =
        ntt::kMaxLength / 2 + 1;  // 3 * 2^25 in the lanes where size_t is 32-bit
    CHECK(ntt::TransformLength(half) >= half);
    CHECK(ntt::TransformLength(half) <= ntt::kMaxLength);
    CHECK_THROWS_AS(ntt::TransformLength(ntt::kMaxLength + 1), std::bad_alloc);
    ntt::Spectrum spectrum;
    CHECK_THROWS_AS(spectrum.Resize(ntt::kMaxLength * 2), std::bad_alloc);
}

TEST_CASE("high halves of 64-bit products, at the carries between their 32-bit pieces") {
    const std::uint64_t values[] = {0,
                                    1,
                                    0xFFFFFFFFu,
                                    0x100000000u,
                                    0x1FFFFFFFFu,
                                    0xFFFFFFFF00000000u,
                                    0xFFFFFFFFFFFFFFFFu,
                                    0xFFFFFFFFFFFFFFFEu,
                                    0x8000000000000001u,
                                    0x45ABCDEF01234567u,
                                    69ull * (std::uint64_t{1} << 55) + 1};
    for (const std::uint64_t a : values) {
        for (const std::uint64_t b : values) {
            CAPTURE(a);
            CAPTURE(b);
            const auto exact = static_cast<unsigned __int128>(a) * b;
            CHECK(quorvan::MulHigh(a, b) == static_cast<std::uint64_t>(exact >> 64));
        }
    }
}
