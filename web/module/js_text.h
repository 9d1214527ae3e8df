// Texts between the module and JavaScript. A long text (a number, the log) crosses through the
// browser's own UTF-8 encoder and decoder, straight from and into the module's memory: one native
// pass, where embind's std::string takes several loops of JavaScript. A short one takes embind's
// way, which costs fewer calls between the two.
#pragma once

#include <emscripten/val.h>

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvan::web {

emscripten::val Utf8ToJs(std::string_view text);
std::string Utf8FromJs(const emscripten::val& text);

// A text that goes to the other thread: a long one as its UTF-8 bytes in a Uint8Array of its own,
// which the message can hand over without a copy and without the browser's encoders (slow on a
// text with characters beyond Latin-1, as the log has); a short one as a string.
emscripten::val PortableToJs(std::string_view text);
// Either form back.
std::string PortableFromJs(const emscripten::val& text);

// UTF-16 as the number field holds it, to and from UTF-8. A lone surrogate becomes U+FFFD, as the
// browser's encoder makes it; bytes that are not UTF-8 become U+FFFD each.
void AppendUtf8(std::u16string_view text, std::string& out);
std::u16string Utf16Of(std::string_view text);

}  // namespace quorvan::web

namespace quorvan::web {

// Runs `work`, which copies texts in or out of the module. Running out of memory there becomes a
// JavaScript RangeError that says so: the page and the worker take it as the failure of their
// action for lack of memory, as they take any error of JavaScript's.
template <typename Work>
auto MemoryChecked(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {  // a text longer than a 32-bit size holds
    }
    emscripten::val::global("RangeError")
        .new_(emscripten::val(std::string("out of memory")))
        .throw_();
}

}  // namespace quorvan::web
