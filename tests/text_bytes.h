// The converter's texts as bytes, written out so that a wrong execution charset shows: GBK, to
// which GCC compiles the narrow literals (-fexec-charset=GBK). Clang, which builds the WebAssembly
// edition, keeps them UTF-8, the charset the web page reads.
#pragma once

namespace quorvan::test {

#if defined(__EMSCRIPTEN__)
inline constexpr char kEnterValidDataBytes[] =
    "\xE8\xAF\xB7\xE8\xBE\x93\xE5\x85\xA5\xE6\x9C\x89\xE6\x95\x88\xE6\x95\xB0\xE6\x8D\xAE";
inline constexpr char kGroupedOnBytes[] =
    "\xE6\x95\xB0\xE5\xAD\x97\xE5\x88\x86\xE7\xBB\x84\xE6\x98\xBE\xE7\xA4\xBA";
inline constexpr char kGroupedOffBytes[] =
    "\xE6\x95\xB0\xE5\xAD\x97\xE4\xB8\x8D\xE5\x88\x86\xE7\xBB\x84\xE6\x98\xBE\xE7\xA4\xBA";
inline constexpr char kBaseNumberBytes[] = "\xE8\xBF\x9B\xE5\x88\xB6\xE6\x95\xB0";  // 进制数
inline constexpr char kToBytes[] = "\xE8\xBD\xAC";                                  // 转
#else
inline constexpr char kEnterValidDataBytes[] =
    "\xC7\xEB\xCA\xE4\xC8\xEB\xD3\xD0\xD0\xA7\xCA\xFD\xBE\xDD";
inline constexpr char kGroupedOnBytes[] = "\xCA\xFD\xD7\xD6\xB7\xD6\xD7\xE9\xCF\xD4\xCA\xBE";
inline constexpr char kGroupedOffBytes[] =
    "\xCA\xFD\xD7\xD6\xB2\xBB\xB7\xD6\xD7\xE9\xCF\xD4\xCA\xBE";
inline constexpr char kBaseNumberBytes[] = "\xBD\xF8\xD6\xC6\xCA\xFD";  // 进制数
inline constexpr char kToBytes[] = "\xD7\xAA";                          // 转
#endif

}  // namespace quorvan::test
