/*
 * Moves text to and from the clipboard, with one template each for reading and writing that the
 * byte and UTF-16 functions share. Each operation opens its own ClipboardSession, whose destructor
 * closes the clipboard on every return path and when an exception passes.
 */
#include "ui/clipboard.h"

#include <algorithm>
#include <cstring>

namespace quorvan::ui {

ClipboardSession::ClipboardSession(HWND owner) {
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts && !open_; ++attempt) {
        // Five attempts have four pauses of 10 ms between them, so a clipboard that stays busy
        // costs about 40 ms before open_ is left false.
        if (attempt > 0) Sleep(10);
        open_ = OpenClipboard(owner) != FALSE;
    }
}

ClipboardSession::~ClipboardSession() {
    if (open_) CloseClipboard();
}

namespace {
// The clipboard's text in `format` up to its first zero character.
template <class Char>
std::optional<std::basic_string<Char>> ReadClipboard(HWND owner, UINT format) {
    ClipboardSession clipboard(owner);
    if (!clipboard.open()) return std::nullopt;
    HANDLE data = GetClipboardData(format);
    if (!data) return std::nullopt;
    const Char* chars = static_cast<const Char*>(GlobalLock(data));
    if (!chars) return std::nullopt;
    // The block may lack a terminating zero; never read past its end.
    const std::size_t size = GlobalSize(data) / sizeof(Char);
    // Without a zero in the block, find returns the end and the whole block is the text.
    const Char* end = std::find(chars, chars + size, Char{0});
    std::optional<std::basic_string<Char>> text;
    // Copying the text can throw for lack of memory; the block must be unlocked even then, before
    // the session closes the clipboard.
    try {
        text.emplace(chars, end);
    } catch (...) {
        GlobalUnlock(data);
        throw;
    }
    GlobalUnlock(data);
    return text;
}

template <class Char>
bool WriteClipboard(HWND owner, UINT format, std::basic_string_view<Char> text) {
    ClipboardSession clipboard(owner);
    if (!clipboard.open()) return false;
    EmptyClipboard();
    // The clipboard needs a movable block; the extra character holds the terminating zero.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, (text.size() + 1) * sizeof(Char));
    if (!block) return false;
    Char* chars = static_cast<Char*>(GlobalLock(block));
    if (!chars) {
        GlobalFree(block);
        return false;
    }
    std::memcpy(chars, text.data(), text.size() * sizeof(Char));
    chars[text.size()] = Char{0};
    GlobalUnlock(block);
    if (!SetClipboardData(format, block)) {
        // Ownership passes only when SetClipboardData succeeds, so after a failure the block is
        // still ours to free.
        GlobalFree(block);
        return false;
    }
    return true;  // the clipboard owns the block now
}
}  // namespace

std::optional<std::string> ReadClipboardText(HWND owner) {
    return ReadClipboard<char>(owner, CF_TEXT);
}

bool WriteClipboardText(HWND owner, std::string_view text) {
    return WriteClipboard<char>(owner, CF_TEXT, text);
}

std::optional<std::wstring> ReadClipboardUnicode(HWND owner) {
    return ReadClipboard<wchar_t>(owner, CF_UNICODETEXT);
}

bool WriteClipboardUnicode(HWND owner, std::wstring_view text) {
    return WriteClipboard<wchar_t>(owner, CF_UNICODETEXT, text);
}

bool EmptyClipboardOf(HWND owner) {
    ClipboardSession clipboard(owner);
    return clipboard.open() && EmptyClipboard();
}

}  // namespace quorvan::ui
