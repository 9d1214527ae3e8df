// The transforms' front: which implementation a spectrum takes (the lanes where the processor
// has them and the length is theirs, else the scalar transform), and its memory.

#include "bignum/ntt.h"

#include <new>
#include <stdexcept>

#include "bignum/ntt_lanes.h"
#include "bignum/ntt_scalar.h"
#include "bignum/parallel.h"

namespace quorvan::ntt {
namespace {

// Vector loads want their points aligned to this many bytes.
constexpr std::size_t kAlignment = 64;

// The bit test rejects 12, as 12 & 11 = 8, and accepts 8, as 8 & 7 = 0; zero needs its own test
// because it would pass as a power of two.
void CheckScalarLength(std::size_t length) {
    if (length > kMaxLength) throw std::bad_array_new_length();
    if (length == 0 || (length & (length - 1)) != 0) throw std::length_error("transform length");
}

// `memory` aligned: it holds kAlignment bytes more than asked.
std::uint64_t* Aligned(std::uint64_t* memory) {
    const auto address = reinterpret_cast<std::uintptr_t>(memory);
    // With an address 16 bytes past a boundary, (64 - 16) % 64 = 48 bytes, so 6 words are skipped.
    // The outer remainder turns a full 64 into 0 for memory already aligned.
    return memory + (kAlignment - address % kAlignment) % kAlignment / sizeof(std::uint64_t);
}

constexpr std::size_t kSlack = kAlignment / sizeof(std::uint64_t);

}  // namespace

int LaneBits() {
    const lanes::Kernel* kernel = lanes::Active();
    return kernel == nullptr ? 0 : kernel->laneBits;
}

// Zero is answered here because lanes::Available knows only real vector widths and returns false
// for it.
bool LaneBitsAvailable(int bits) { return bits == 0 || lanes::Available(bits); }

bool SetLaneBits(int bits) { return lanes::Use(bits); }

std::size_t TransformLength(std::size_t terms) {
    if (lanes::Active() != nullptr) {
        // LengthFor gives 0 when the terms exceed the lanes' longest length, and the power of two
        // below is taken instead. For 1,500,000 terms it gives 3 * 2^19 = 1,572,864, where the
        // scalar transform needs 2^21.
        if (const std::size_t length = lanes::LengthFor(terms)) return length;
    }
    // Bounds the loop below, whose doubling could otherwise wrap to 0 and never end.
    if (terms > kMaxLength) throw std::bad_array_new_length();
    std::size_t length = 1;
    while (length < terms) length *= 2;
    return length;
}

std::size_t LongestTransform() {
    return lanes::Active() != nullptr ? std::size_t{3} << lanes::kMaxLengthLog : kMaxLength;
}

int Spectrum::laneBits() const { return kernel_ == nullptr ? 0 : kernel_->laneBits; }

void Spectrum::Allocate(std::size_t length, const lanes::Kernel* kernel) {
    if (kernel == nullptr) CheckScalarLength(length);
    if (capacity_ < length) {
        // The old memory goes first, so that both are never held at once, and the fields are
        // zeroed so that a throwing new leaves an empty spectrum.
        memory_.reset();
        data_ = nullptr;
        capacity_ = length_ = 0;
        memory_.reset(new std::uint64_t[2 * length + kSlack]);
        data_ = Aligned(memory_.get());
        capacity_ = length;
    }
    kernel_ = kernel;
    length_ = length;
}

void Spectrum::Resize(std::size_t length) {
    const lanes::Kernel* kernel = lanes::Active();
    // The kernel is fixed here, so a later SetLaneBits does not change how this spectrum's points
    // are read.
    Allocate(length, kernel != nullptr && lanes::IsLength(length) ? kernel : nullptr);
}

void Spectrum::SetDigits(const std::uint32_t* digits, std::size_t count, std::uint32_t radix) {
    if (kernel_ != nullptr)
        return lanes::SetDigits(*kernel_, Lanes(), length_, digits, count, radix);
    scalar::SetDigits(data_, length_, digits, count, radix);
}

void Spectrum::Forward() {
    if (kernel_ != nullptr) {
        lanes::Forward(*kernel_, Lanes(), length_);
    } else {
        scalar::Forward(data_, length_);
    }
    prepared_ = false;
    preparedOperands_ = 0;
}

void Spectrum::ForwardTimes(const Spectrum& factor) {
    // A mismatched factor also comes this way, so that SetProduct's check throws for it.
    if (kernel_ == nullptr || factor.kernel_ != kernel_ || factor.length_ != length_) {
        Forward();
        return MultiplyBy(factor);
    }
    lanes::ForwardTimes(*kernel_, Lanes(), length_, factor.Lanes());
    prepared_ = false;
    preparedOperands_ = factor.prepared_ ? 1 : 0;
}

// Run this once after each Forward: a second call would scale the points again, yet the flag would
// still count one scaling.
void Spectrum::PrepareAsFactor() {
    if (kernel_ != nullptr) {
        lanes::PrepareAsFactor(*kernel_, Lanes(), length_);
    } else {
        scalar::PrepareAsFactor(data_, length_);
    }
    prepared_ = true;
}

void Spectrum::MultiplyBy(const Spectrum& other) { SetProduct(*this, other); }

void Spectrum::SetProduct(const Spectrum& a, const Spectrum& b) {
    if (a.length_ != b.length_ || a.kernel_ != b.kernel_) {
        throw std::invalid_argument("spectra of different lengths or lanes");
    }
    const std::size_t n = a.length_;
    if (this != &a && this != &b) Allocate(n, a.kernel_);
    // Counted before prepared_ is cleared, as this may be `a` or `b`. Squaring a prepared spectrum
    // gives 2, and ToCoefficients must then take one scaling back out.
    const int preparedOperands = (a.prepared_ ? 1 : 0) + (b.prepared_ ? 1 : 0);
    if (kernel_ != nullptr) {
        lanes::Multiply(*kernel_, Lanes(), a.Lanes(), b.Lanes(), n);
    } else {
        scalar::Multiply(data_, a.data_, b.data_, n);
    }
    prepared_ = false;
    preparedOperands_ = preparedOperands;
}

void Spectrum::MultiplyByTransformOf(const std::uint32_t* digits, std::size_t count,
                                     std::uint32_t radix, std::vector<std::uint64_t>& workspace) {
    const std::size_t n = length_;
    if (kernel_ == nullptr) {
        if (workspace.size() < n + kSlack) workspace.resize(n + kSlack);
        scalar::MultiplyByTransformOf(data_, n, digits, count, radix, Aligned(workspace.data()));
    } else {
        // As many primes at once as there are threads to transform them.
        int primesAtOnce = 1;
        if (n >= kParallelPoints) {
            const std::size_t threads = parallel::Threads();
            // The count must divide the four primes, since the lanes step through them by it;
            // three threads therefore take two.
            primesAtOnce = threads >= 4 ? 4 : threads >= 2 ? 2 : 1;
        }
        // A prime's residues are n 32-bit lanes, or n / 2 words: two primes of 8192 points take
        // 8192 words and the slack.
        const std::size_t words = static_cast<std::size_t>(primesAtOnce) * n / 2 + kSlack;
        if (workspace.size() < words) workspace.resize(words);
        lanes::MultiplyByTransformOf(*kernel_, Lanes(), n, digits, count, radix,
                                     reinterpret_cast<std::uint32_t*>(Aligned(workspace.data())),
                                     primesAtOnce);
    }
    // The digits' transform is never prepared, so only this spectrum's own flag counts, read
    // before it is cleared.
    preparedOperands_ = prepared_ ? 1 : 0;
    prepared_ = false;
}

void Spectrum::ToCoefficients() {
    if (kernel_ != nullptr) {
        lanes::ToCoefficients(*kernel_, Lanes(), length_, preparedOperands_);
    } else {
        scalar::ToCoefficients(data_, length_, preparedOperands_);
    }
}

// The result points into this spectrum's memory, so it must not outlive it or a Resize that grows
// it.
Spectrum::Coefficients Spectrum::coefficients() const {
    if (kernel_ != nullptr) return Coefficients{nullptr, Lanes(), length_, lanes::HighWeight()};
    return Coefficients{data_, nullptr, length_, scalar::kHighWeight};
}

}  // namespace quorvan::ntt
