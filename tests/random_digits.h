// Random numbers and digit texts for the differential tests. Each test file keeps its own seeded
// source, so its inputs do not depend on what other files draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "engine/digits.h"

namespace quorvan::test {

class RandomDigitTexts {
  public:
    explicit RandomDigitTexts(std::uint64_t seed) : engine_(seed) {}

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

    std::string Digits(int base, std::size_t length) {
        std::string digits(length, '0');
        for (char& c : digits) c = DigitChar(Int(0, base - 1));
        return digits;
    }

    // Digits of a number of exactly `length` digits: the first one is not 0.
    std::string Number(int base, std::size_t length) {
        std::string digits = Digits(base, length);
        if (!digits.empty()) digits[0] = DigitChar(Int(1, base - 1));
        return digits;
    }

    std::mt19937_64& engine() { return engine_; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace quorvan::test
