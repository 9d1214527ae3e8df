// WebAssembly SIMD's extended products of 32-bit lanes into 64-bit ones (extmul), as the
// instructions themselves. The compiler writes the intrinsics as widening both operands and then
// multiplying all 64 bits, and finds the extended product again only where both widenings are
// in the same block as the product: a factor's widening that it hoists out of a loop leaves a
// full 64-bit product (i64x2.mul, which the engines make of several instructions) in the loop.
#pragma once

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

namespace quorvan::wasm {

// Lanes 0 and 1 of a times lanes 0 and 1 of b, as two 64-bit lanes.
static inline v128_t ExtendedProductLow(v128_t a, v128_t b) {
    v128_t product;
    __asm__("local.get %1\n\tlocal.get %2\n\ti64x2.extmul_low_i32x4_u\n\tlocal.set %0"
            : "=r"(product)
            : "r"(a), "r"(b));
    return product;
}

// Lanes 2 and 3 of a times lanes 2 and 3 of b, as two 64-bit lanes.
static inline v128_t ExtendedProductHigh(v128_t a, v128_t b) {
    v128_t product;
    __asm__("local.get %1\n\tlocal.get %2\n\ti64x2.extmul_high_i32x4_u\n\tlocal.set %0"
            : "=r"(product)
            : "r"(a), "r"(b));
    return product;
}

}  // namespace quorvan::wasm

#endif
