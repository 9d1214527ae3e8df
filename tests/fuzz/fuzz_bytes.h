// The fuzz input read a byte at a time by the targets that take it as a sequence of actions;
// bytes past its end read as 0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvan::test {

class FuzzBytes {
  public:
    FuzzBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    // A signed value: the next byte as -128 to 127.
    int NextSigned() { return static_cast<std::int8_t>(Next()); }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace quorvan::test
