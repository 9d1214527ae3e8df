// Fuzz target: arbitrary bytes as a number text in an arbitrary base pair. Every text goes
// through the engine, checked or not (refused bytes must never reach undefined behaviour); texts
// that pass the check must come out as a valid number of the target base, and integers must
// come back unchanged from a round trip. Every text also converts once on the limb routines and
// once on the fast routines: the two must give the same text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/conversion_paths.h"
#include "engine/converter.h"
#include "engine/digits.h"
#include "input/text_check.h"

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

std::string Canonical(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ' && (c != '0' || !digits.empty())) digits.push_back(c);
    }
    return digits.empty() ? "0" : digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int from = 2 + data[0] % 61;
    const int to = 2 + data[1] % 61;
    const bool grouped = data[2] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    // Whatever the bytes, no undefined behaviour, and both kinds of routine agree.
    std::string byLimbs;
    {
        const quorvan::paths::ScopedChoice choice(quorvan::paths::Choice::kLimbRoutines);
        byLimbs = quorvan::ConvertNumber(text, from, to, grouped);
    }
    {
        const quorvan::paths::ScopedChoice choice(quorvan::paths::Choice::kFastRoutines);
        Require(quorvan::ConvertNumber(text, from, to, grouped) == byLimbs);
    }

    if (!quorvan::CheckNumberText(text, from).ok() || from == to) return 0;
    if (text.find_first_not_of(' ') == std::string::npos) return 0;

    const std::string result = quorvan::ConvertNumber(text, from, to, grouped);
    Require(quorvan::CheckNumberText(result, to).ok());
    Require(
        result.find_first_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
        std::string::npos);
    Require(result.front() != ' ' && result.back() != ' ');

    if (text.find('.') == std::string::npos) {
        const std::string plain = grouped ? quorvan::ConvertNumber(text, from, to, false) : result;
        Require(quorvan::ConvertNumber(plain, to, from, false) == Canonical(text));
    }
    return 0;
}
