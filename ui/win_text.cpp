#include "ui/win_text.h"

#include <algorithm>
#include <limits>
#include <new>

namespace quorvan::ui {

namespace {
int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
    return static_cast<int>(size);
}
}  // namespace

namespace {
// GBK's single bytes below 0x80 are ASCII, as UTF-16's first 128 code units are: a number's text
// crosses without the code page's tables, which cost several times the copy for a long one.
bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
bool IsAscii(std::wstring_view text) {
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
}
}  // namespace

std::wstring WidenGbk(std::string_view gbk) {
    if (gbk.empty()) return {};
    if (IsAscii(gbk)) return std::wstring(gbk.begin(), gbk.end());
    const int length = CheckedLength(gbk.size());
    const int needed = MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), length, out.data(), needed);
    return out;
}

std::string NarrowGbk(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    if (IsAscii(utf16)) {
        std::string out(utf16.size(), '\0');
        std::transform(utf16.begin(), utf16.end(), out.begin(),
                       [](wchar_t c) { return static_cast<char>(c); });
        return out;
    }
    const int length = CheckedLength(utf16.size());
    const int needed =
        WideCharToMultiByte(kGbkCodePage, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(kGbkCodePage, 0, utf16.data(), length, out.data(), needed, nullptr,
                        nullptr);
    return out;
}

std::string GetWindowTextGbk(HWND window) {
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return NarrowGbk(text);
}

void ReadWindowTextGbk(HWND window, std::string& text) {
    // The UTF-16 copy goes through a buffer kept between reads, up to this many characters.
    constexpr std::size_t kKeptBuffer = std::size_t{4} << 20;
    thread_local std::wstring buffer;
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) {
        text.clear();
        return;
    }
    const auto size = static_cast<std::size_t>(length) + 1;
    if (buffer.capacity() < size) buffer.reserve(size + size / 8);  // room for typing
    buffer.resize(size);
    const int copied = std::max(0, GetWindowTextW(window, buffer.data(), length + 1));
    const std::wstring_view read(buffer.data(), static_cast<std::size_t>(copied));
    if (IsAscii(read)) {
        // Some room for typing, so that the next keystroke's read does not copy the text anew.
        if (text.capacity() < read.size()) text.reserve(read.size() + read.size() / 8);
        text.resize(read.size());
        std::transform(read.begin(), read.end(), text.begin(),
                       [](wchar_t c) { return static_cast<char>(c); });
    } else {
        text = NarrowGbk(read);
    }
    if (buffer.capacity() > kKeptBuffer) std::wstring().swap(buffer);
}

void SetWindowTextGbk(HWND window, std::string_view gbk) {
    SetWindowTextW(window, WidenGbk(gbk).c_str());
}

}  // namespace quorvan::ui
