#include "ui/clipboard.h"

#include <cstring>

namespace quorvan::ui {

ClipboardSession::ClipboardSession(HWND owner) {
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts && !open_; ++attempt) {
        if (attempt > 0) Sleep(10);
        open_ = OpenClipboard(owner) != FALSE;
    }
}

ClipboardSession::~ClipboardSession() {
    if (open_) CloseClipboard();
}

std::optional<std::string> ReadClipboardText(HWND owner) {
    ClipboardSession clipboard(owner);
    if (!clipboard.open()) return std::nullopt;
    HANDLE data = GetClipboardData(CF_TEXT);
    if (!data) return std::nullopt;
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) return std::nullopt;
    // The block may lack a terminating zero; never read past its end.
    const std::size_t size = GlobalSize(data);
    const void* zero = std::memchr(bytes, '\0', size);
    const std::size_t length = zero ? static_cast<const char*>(zero) - bytes : size;
    std::optional<std::string> text;
    try {
        text.emplace(bytes, length);
    } catch (...) {
        GlobalUnlock(data);
        throw;
    }
    GlobalUnlock(data);
    return text;
}

bool WriteClipboardText(HWND owner, std::string_view text) {
    ClipboardSession clipboard(owner);
    if (!clipboard.open()) return false;
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1);
    if (!block) return false;
    char* bytes = static_cast<char*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = '\0';
    GlobalUnlock(block);
    if (!SetClipboardData(CF_TEXT, block)) {
        GlobalFree(block);
        return false;
    }
    return true;  // the clipboard owns the block now
}

bool EmptyClipboardOf(HWND owner) {
    ClipboardSession clipboard(owner);
    return clipboard.open() && EmptyClipboard();
}

}  // namespace quorvan::ui
