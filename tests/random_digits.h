// Random numbers and digit texts for the differential tests. Each test file keeps its own seeded
// source, so its inputs do not depend on what other files draw.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "engine/digits.h"

namespace quorvan::test {

class RandomDigitTexts {
  public:
    explicit RandomDigitTexts(std::uint64_t seed) : engine_(seed) {}

    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

    std::string Digits(int base, int length) {
        std::string digits;
        for (int i = 0; i < length; ++i) digits.push_back(DigitChar(Int(0, base - 1)));
        return digits;
    }

    std::mt19937_64& engine() { return engine_; }

  private:
    std::mt19937_64 engine_;
};

}  // namespace quorvan::test
