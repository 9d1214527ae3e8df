// Texts cross the Windows API as UTF-16 and live in the program as GBK bytes (code page 936),
// whatever the system's own code page: the W functions with these conversions make the Chinese
// interface show correctly on a Windows or Wine of any language.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace quorvan::ui {

inline constexpr UINT kGbkCodePage = 936;

std::wstring WidenGbk(std::string_view gbk);
// A character that GBK lacks becomes '?', which no number text accepts.
std::string NarrowGbk(std::wstring_view utf16);

std::string GetWindowTextGbk(HWND window);
// The same into `text`, reusing its memory: a long text read after every keystroke must not cost
// fresh memory each time (under Wine, first touching a fresh megabyte costs more than copying it).
void ReadWindowTextGbk(HWND window, std::string& text);
void SetWindowTextGbk(HWND window, std::string_view gbk);

}  // namespace quorvan::ui
