/*
 * Moves text between the module's UTF-8 strings and JavaScript values, and converts between UTF-8
 * and UTF-16 inside the module. Short texts cross through embind's own string conversion, while
 * long ones go through a typed view of the module's memory, read or filled in bulk by the
 * browser's objects. The two converters at the end take a leading run of ASCII in blocks where
 * SIMD is compiled in, then finish one character at a time, putting U+FFFD where a surrogate has
 * no partner or a byte sequence is broken.
 */
#include "web/module/js_text.h"

#include <cstddef>

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace quorvan::web {

using emscripten::val;

namespace {
// Counted in bytes on the way out and in UTF-16 units on the way in; a text of exactly this length
// already takes the bulk path.
constexpr std::size_t kLongText = 1024;
constexpr char32_t kReplacement = 0xFFFD;

void AppendCodePoint(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Above U+FFFF the value is split into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
// upper bits 0x3D give D83D and whose low ten bits 0x200 give DE00.
void AppendUtf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}
}  // namespace

val Utf8ToJs(std::string_view text) {
    if (text.size() < kLongText) return val(std::string(text));
    static const val decoder = val::global("TextDecoder").new_();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    return decoder.call<val>("decode", val(emscripten::typed_memory_view(text.size(), bytes)));
}

std::string Utf8FromJs(const val& text) {
    const auto units = text["length"].as<std::size_t>();
    if (units < kLongText) return text.as<std::string>();
    static const val encoder = val::global("TextEncoder").new_();
    std::string out;
    std::size_t read = 0;
    std::size_t written = 0;
    // One byte for each UTF-16 unit first (a number is ASCII); then up to three for each unit
    // that is left.
    for (std::size_t room = units; read < units; room = 3 * (units - read)) {
        // Must precede the taking of the pointer and view, since resizing can move the string or
        // grow the module's memory, which detaches existing views.
        out.resize(written + room);
        auto* free = reinterpret_cast<unsigned char*>(out.data() + written);
        const val rest = read == 0 ? text : text.call<val>("substring", read);
        const val result =
            encoder.call<val>("encodeInto", rest, val(emscripten::typed_memory_view(room, free)));
        // encodeInto stops before a character that does not fit and counts `read` in UTF-16 units,
        // so the next substring starts on a whole character. For 2000 Chinese characters of three
        // bytes, the first pass reads 666 and writes 1998 bytes; the second has room for 3 * 1334
        // = 4002 and finishes.
        read += result["read"].as<std::size_t>();
        written += result["written"].as<std::size_t>();
    }
    out.resize(written);
    return out;
}

val PortableToJs(std::string_view text) {
    if (text.size() < kLongText) return val(std::string(text));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // A copy out of the module's memory, which can move when it grows.
    return val::global("Uint8Array").new_(val(emscripten::typed_memory_view(text.size(), bytes)));
}

// Accepts both forms that PortableToJs returns: a string, or an array of bytes copied into a
// string already sized to hold them.
std::string PortableFromJs(const val& text) {
    if (text.isString()) return Utf8FromJs(text);
    std::string bytes(text["length"].as<std::size_t>(), '\0');
    auto* into = reinterpret_cast<unsigned char*>(bytes.data());
    val(emscripten::typed_memory_view(bytes.size(), into)).call<void>("set", text);
    return bytes;
}

void AppendUtf8(std::u16string_view text, std::string& out) {
    const std::size_t size = text.size();
    const std::size_t start = out.size();
    std::size_t i = 0;
    out.reserve(start + size);
#ifdef __wasm_simd128__
    // The ASCII characters at the start (a number is all ASCII), 64 a step.
    for (; i + 64 <= size; i += 64) {
        v128_t bytes[4];
        v128_t bits = wasm_i16x8_splat(0);
        for (int k = 0; k < 4; ++k) {
            const v128_t low = wasm_v128_load(text.data() + i + 16 * k);
            const v128_t high = wasm_v128_load(text.data() + i + 16 * k + 8);
            bits = wasm_v128_or(bits, wasm_v128_or(low, high));
            bytes[k] = wasm_u8x16_narrow_i16x8(low, high);
        }
        // A bit at 7 or above in any of the 64 units means a non-ASCII character. The block is
        // then dropped before anything is appended, and the loop below resumes at the same `i`.
        if (wasm_v128_any_true(wasm_v128_and(bits, wasm_i16x8_splat(-0x80)))) break;
        out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
#endif
    for (; i < size; ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; the extra increment skips
            // the second half.
            AppendCodePoint(0x10000 + ((char32_t{unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00),
                            out);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendCodePoint(kReplacement, out);
        } else {
            AppendCodePoint(unit, out);
        }
    }
}

std::u16string Utf16Of(std::string_view text) {
    const std::size_t size = text.size();
    std::u16string out;
    std::size_t i = 0;
    out.reserve(size);
#ifdef __wasm_simd128__
    // The ASCII bytes at the start, 32 a step, as in AppendUtf8.
    for (; i + 32 <= size; i += 32) {
        const v128_t first = wasm_v128_load(text.data() + i);
        const v128_t second = wasm_v128_load(text.data() + i + 16);
        if (wasm_i8x16_bitmask(wasm_v128_or(first, second)) != 0) break;
        const v128_t units[4] = {
            wasm_u16x8_extend_low_u8x16(first), wasm_u16x8_extend_high_u8x16(first),
            wasm_u16x8_extend_low_u8x16(second), wasm_u16x8_extend_high_u8x16(second)};
        out.append(reinterpret_cast<const char16_t*>(units), 32);
    }
#endif
    while (i < size) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // A continuation byte (0x80 to 0xBF) cannot lead, so it gets length 0 and is replaced.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        char32_t c = length == 4 ? lead & 0x07 : length == 3 ? lead & 0x0F : lead & 0x1F;
        bool whole = length > 0 && i + length <= size;
        for (int k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!whole || c > 0x10FFFF) {
            AppendUtf16(kReplacement, out);
            // Only one byte is skipped, so a valid character right after a broken sequence
            // survives: E4 B8 41 gives two U+FFFD and then 'A'.
            ++i;
        } else {
            AppendUtf16(c, out);
            i += length;
        }
    }
    return out;
}

}  // namespace quorvan::web
