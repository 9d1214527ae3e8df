/*
 * Holds text as one byte a unit while every unit is below 256 and as two bytes otherwise, and lets
 * both forms be read and compared alike. The constructor picks the form by scanning the units, and
 * Replace keeps it narrow for as long as the inserted text allows. Widening goes one way: deleting
 * the last wide unit leaves the text wide. Spans only point into the text, so an edit can leave
 * earlier ones dangling.
 */
#include "field/field_text.h"

#include <algorithm>

namespace quorvan::field {

namespace {
// Whether every unit of `units` is below `bound`, in blocks without branches.
template <class Chars>
bool AllBelow(const Chars& units, unsigned bound) {
    constexpr std::size_t kBlock = 64;
    const std::size_t size = units.size();
    std::size_t i = 0;
    // The early exit comes only between blocks; 150 units take two blocks, then 22 single steps
    // below.
    for (; i + kBlock <= size; i += kBlock) {
        bool outside = false;
        for (std::size_t k = 0; k < kBlock; ++k) outside |= units[i + k] >= bound;
        if (outside) return false;
    }
    for (; i < size; ++i) {
        if (units[i] >= bound) return false;
    }
    return true;
}

// Wide units below 256 as bytes.
std::string NarrowOf(TextView wide) {
    std::string bytes(wide.size(), '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) bytes[i] = static_cast<char>(wide[i]);
    return bytes;
}
}  // namespace

bool FitsNarrow(TextView text) { return AllBelow(Units<char16_t>{text.data(), text.size()}, 256); }

TextSpan TextSpan::substr(std::size_t from, std::size_t count) const {
    // Clamping `from` first keeps `size_ - from` from wrapping around; with size 5, from 3 and
    // count npos, two units remain.
    from = std::min(from, size_);
    count = std::min(count, size_ - from);
    TextSpan span;
    if (narrow_) span.narrow_ = narrow_ + from;
    if (wide_) span.wide_ = wide_ + from;
    span.size_ = count;
    return span;
}

Text TextSpan::Wide() const {
    if (narrow_) return Text(narrow_, narrow_ + size_);
    return Text(WideUnits());
}

bool TextSpan::IsAscii() const {
    return Visit([](const auto& units) { return AllBelow(units, 128); });
}

bool operator==(TextSpan a, TextSpan b) {
    if (a.size() != b.size()) return false;
    // Texts in different forms can still be equal, so a mixed pair is compared by value below.
    if (a.narrow() && b.narrow()) return a.NarrowBytes() == b.NarrowBytes();
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

FieldText::FieldText(TextSpan text, std::size_t capacity) {
    capacity = std::max(capacity, text.size());
    if (text.narrow()) {
        narrowUnits_.reserve(capacity);
        narrowUnits_.assign(text.NarrowBytes());
    } else if (FitsNarrow(text.WideUnits())) {
        narrowUnits_.reserve(capacity);
        narrowUnits_.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            narrowUnits_[i] = static_cast<char>(text.WideUnits()[i]);
        }
    } else {
        wide_ = true;
        wideUnits_.reserve(capacity);
        wideUnits_.assign(text.WideUnits());
    }
}

void FieldText::Widen() {
    Text wide;
    wide.reserve(narrowUnits_.capacity());
    // Where char is signed, byte 0xE9 arrives here as 0xFFE9 until the mask makes it 0x00E9.
    wide.assign(narrowUnits_.begin(), narrowUnits_.end());
    for (char16_t& c : wide) c &= 0xFF;  // the bytes' values, not their signed ones
    wideUnits_ = std::move(wide);
    // Swapping with a temporary releases the buffer, which clear() need not do.
    std::string().swap(narrowUnits_);
    wide_ = true;
}

void FieldText::Replace(std::size_t from, std::size_t count, TextSpan insert) {
    if (!wide_ && insert.narrow()) {
        const std::string_view bytes = insert.NarrowBytes();
        narrowUnits_.replace(from, count, bytes.data(), bytes.size());
    } else if (!wide_ && FitsNarrow(insert.WideUnits())) {
        // Wide input that fits, such as u"12", is narrowed rather than widening the whole text.
        narrowUnits_.replace(from, count, NarrowOf(insert.WideUnits()));
    } else if (insert.narrow()) {
        wideUnits_.replace(from, count, insert.Wide());
    } else {
        if (!wide_) Widen();
        const TextView units = insert.WideUnits();
        wideUnits_.replace(from, count, units.data(), units.size());
    }
}

void FieldText::CopyTo(std::size_t from, std::size_t count, char16_t* out) const {
    if (wide_) {
        std::copy_n(wideUnits_.data() + from, count, out);
    } else {
        // Reading through unsigned char keeps bytes from 128 up positive; the caller ensures the
        // range and the room in `out`.
        std::copy_n(reinterpret_cast<const unsigned char*>(narrowUnits_.data()) + from, count, out);
    }
}

}  // namespace quorvan::field
