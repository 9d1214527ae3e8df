// The lane transform's passes for 128-bit vectors: SSE4.1 on x86-64 (chosen at run time, see
// ntt_lanes.cpp), WebAssembly SIMD in the WebAssembly build.
#define QUORVAN_LANE_BITS 128
#include "bignum/ntt_lanes_kernel.h"

namespace quorvan::ntt::lanes {

const Kernel kKernel128 = {128,         TransformForward, TransformInverse, Shape, ForwardPass,
                           InversePass, Residues,         Multiply,         Scale, Combine};

}  // namespace quorvan::ntt::lanes
