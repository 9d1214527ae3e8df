#include "ui/win_text.h"

#include <limits>
#include <new>

namespace quorvan::ui {

namespace {
int CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw std::bad_alloc();
    return static_cast<int>(size);
}
}  // namespace

std::wstring WidenGbk(std::string_view gbk) {
    if (gbk.empty()) return {};
    const int length = CheckedLength(gbk.size());
    const int needed = MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(kGbkCodePage, 0, gbk.data(), length, out.data(), needed);
    return out;
}

std::string NarrowGbk(std::wstring_view utf16) {
    if (utf16.empty()) return {};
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

void SetWindowTextGbk(HWND window, std::string_view gbk) {
    SetWindowTextW(window, WidenGbk(gbk).c_str());
}

}  // namespace quorvan::ui
