#include "input/text_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/digits.h"

namespace quorvan {

bool IsNumberTextChar(char c, int base) {
    if (c == '.' || c == ' ') return true;
    const int v = DigitValue(c);
    return v >= 0 && v < base;
}

TextCheck CheckNumberText(std::string_view text, int base) {
    // A long number is checked a block at a time: whether every byte of the block is a digit of
    // the base or a space is a test without branches, which the compiler makes vector
    // instructions of. A block that holds anything else (the point, a fault) and the text's end
    // are scanned byte by byte, with a table so that each byte is one predicted branch.
    const auto decimals = static_cast<std::uint8_t>(std::min(base, 10));
    const auto capitals = static_cast<std::uint8_t>(std::clamp(base - 10, 0, 26));
    const auto smalls = static_cast<std::uint8_t>(std::clamp(base - 36, 0, 26));
    const auto plain = [=](std::uint8_t c) {
        return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c - '0') < decimals) |
               static_cast<std::uint8_t>(static_cast<std::uint8_t>(c - 'A') < capitals) |
               static_cast<std::uint8_t>(static_cast<std::uint8_t>(c - 'a') < smalls) |
               static_cast<std::uint8_t>(c == ' ');
    };
    std::array<bool, 256> allowed{};
    for (int c = 0; c < 256; ++c) {
        allowed[static_cast<std::size_t>(c)] =
            c != '.' && IsNumberTextChar(static_cast<char>(c), base);
    }
    constexpr std::size_t kBlock = 64;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    int points = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = std::min(text.size(), i + kBlock);
        if (end - i == kBlock) {
            std::uint8_t all = 1;
            for (std::size_t k = i; k < end; ++k) all &= plain(bytes[k]);
            if (all != 0) {
                i = end;
                continue;
            }
        }
        for (; i < end; ++i) {
            const std::uint8_t byte = bytes[i];
            if (allowed[byte]) continue;
            if (byte != '.') return {TextFault::RefusedCharacter, i};
            if (++points > 1) return {TextFault::SecondPoint, i};
        }
    }
    return {};
}

}  // namespace quorvan
