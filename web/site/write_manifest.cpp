// Writes the web app's manifest: the template with @caption@ and @description@ replaced by the
// program's texts as JSON strings. A build step runs it (under node), so that the manifest takes
// the texts from the compiled texts/, never from their source.
//   write_manifest TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "texts/texts.h"

namespace {

// The inside of a JSON string holding `text` (UTF-8).
std::string JsonEscaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
            escaped += code;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// Replaces every `placeholder` in `text`; false when there is none.
bool Replace(std::string& text, std::string_view placeholder, const std::string& value) {
    bool found = false;
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
        found = true;
    }
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: write_manifest TEMPLATE OUTPUT\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "write_manifest: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string manifest{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!Replace(manifest, "@caption@", JsonEscaped(quorvan::texts::kCaption)) ||
        !Replace(manifest, "@description@", JsonEscaped(quorvan::texts::kWebDescription))) {
        std::fprintf(stderr, "write_manifest: %s lacks @caption@ or @description@\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << manifest;
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_manifest: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
