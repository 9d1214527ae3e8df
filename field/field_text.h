// The number field's text in UTF-16 code units, kept at one byte a unit while every unit is below
// 256 (a number is ASCII) and at two once a wider one enters: TextSpan views either form,
// FieldText owns one.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace quorvan::field {

using Text = std::u16string;
using TextView = std::u16string_view;

// The code units of a span in one form, for loops that the compiler makes vector instructions of.
template <class Unit>
struct Units {
    const Unit* data;
    std::size_t count;
    std::size_t size() const { return count; }
    char16_t operator[](std::size_t i) const { return data[i]; }
};

// Whether every unit of `text` is below 256.
bool FitsNarrow(TextView text);

// A view of code units, narrow (each byte one unit below 256) or wide.
class TextSpan {
  public:
    TextSpan() = default;
    TextSpan(TextView wide) : wide_(wide.data()), size_(wide.size()) {}
    TextSpan(const Text& wide) : TextSpan(TextView(wide)) {}
    TextSpan(const char16_t* wide) : TextSpan(TextView(wide)) {}
    // Bytes as code units (Latin-1, not UTF-8).
    static TextSpan Narrow(std::string_view units) {
        TextSpan span;
        span.narrow_ = reinterpret_cast<const unsigned char*>(units.data());
        span.size_ = units.size();
        return span;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char16_t operator[](std::size_t i) const { return narrow_ ? narrow_[i] : wide_[i]; }
    bool narrow() const { return narrow_ != nullptr || wide_ == nullptr; }
    TextSpan substr(std::size_t from, std::size_t count = std::string_view::npos) const;
    Text Wide() const;
    // Every unit below 128.
    bool IsAscii() const;
    // The units as bytes; only for a narrow span.
    std::string_view NarrowBytes() const {
        return {reinterpret_cast<const char*>(narrow_), narrow_ ? size_ : 0};
    }
    // The units; only for a wide span.
    TextView WideUnits() const { return {wide_, wide_ ? size_ : 0}; }
    // Calls f with the units as Units<unsigned char> or Units<char16_t>.
    template <class F>
    decltype(auto) Visit(F&& f) const {
        if (narrow_ || !wide_) return f(Units<unsigned char>{narrow_, size_});
        return f(Units<char16_t>{wide_, size_});
    }

  private:
    const unsigned char* narrow_ = nullptr;
    const char16_t* wide_ = nullptr;
    std::size_t size_ = 0;
};

bool operator==(TextSpan a, TextSpan b);
inline bool operator!=(TextSpan a, TextSpan b) { return !(a == b); }

// An owned text, narrow until a unit of 256 or above enters.
class FieldText {
  public:
    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = char16_t;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = char16_t;
        const_iterator(const FieldText* text, std::size_t i) : text_(text), i_(i) {}
        char16_t operator*() const { return (*text_)[i_]; }
        const_iterator& operator++() { return ++i_, *this; }
        const_iterator operator++(int) { return {text_, i_++}; }
        difference_type operator-(const const_iterator& other) const {
            return static_cast<difference_type>(i_) - static_cast<difference_type>(other.i_);
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }
        bool operator!=(const const_iterator& other) const { return i_ != other.i_; }

      private:
        const FieldText* text_;
        std::size_t i_;
    };

    FieldText() = default;
    // A copy of `text`, with room for `capacity` units.
    FieldText(TextSpan text, std::size_t capacity = 0);
    FieldText(const Text& text) : FieldText(TextSpan(text)) {}
    FieldText(const char16_t* text) : FieldText(TextSpan(text)) {}

    std::size_t size() const { return wide_ ? wideUnits_.size() : narrowUnits_.size(); }
    bool empty() const { return size() == 0; }
    char16_t operator[](std::size_t i) const {
        return wide_ ? wideUnits_[i] : static_cast<unsigned char>(narrowUnits_[i]);
    }
    bool wide() const { return wide_; }
    operator TextSpan() const { return span(); }
    TextSpan span() const {
        return wide_ ? TextSpan(TextView(wideUnits_)) : TextSpan::Narrow(narrowUnits_);
    }
    TextSpan substr(std::size_t from, std::size_t count = std::string_view::npos) const {
        return span().substr(from, count);
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // [from, from + count) replaced by `insert`. A wide unit in `insert` widens the text first.
    void Replace(std::size_t from, std::size_t count, TextSpan insert);
    // Copies [from, from + count) into out.
    void CopyTo(std::size_t from, std::size_t count, char16_t* out) const;

  private:
    void Widen();

    bool wide_ = false;
    std::string narrowUnits_;
    Text wideUnits_;
};

}  // namespace quorvan::field
