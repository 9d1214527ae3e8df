// Writes a reference for the window's test of a long number under Wine, where GMP cannot be
// linked: DIR/decimal.txt holds a random decimal integer of DIGITS digits (fixed seed) and
// DIR/hex.txt the same number in base 16 as GMP writes it (capital letters).
//
//   gmp_reference DIR DIGITS

#include <gmp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/random_digits.h"

namespace {
bool WriteFile(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gmp_reference DIR DIGITS\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t digits = std::strtoull(argv[2], nullptr, 10);
    const std::string decimal = quorvan::test::RandomDigitTexts(20260608).Number(10, digits);

    mpz_t value;
    mpz_init(value);
    if (mpz_set_str(value, decimal.c_str(), 10) != 0) return 1;
    std::string hex(mpz_sizeinbase(value, 16) + 2, '\0');
    mpz_get_str(hex.data(), -16, value);  // a negative base: capital letters
    hex.resize(hex.find('\0'));
    mpz_clear(value);

    if (!WriteFile(folder + "/decimal.txt", decimal) || !WriteFile(folder + "/hex.txt", hex)) {
        std::fprintf(stderr, "gmp_reference: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%zu decimal digits, %zu hexadecimal digits written to %s\n", decimal.size(),
                hex.size(), folder.c_str());
    return 0;
}
