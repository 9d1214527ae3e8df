// The lane transform's passes for 256-bit vectors (AVX2), chosen at run time where the processor
// has them (ntt_lanes.cpp).
#define QUORVAN_LANE_BITS 256
#include "bignum/ntt_lanes_kernel.h"

namespace quorvan::ntt::lanes {

const Kernel kKernel256 = {256,         TransformForward, TransformInverse, Shape, ForwardPass,
                           InversePass, Residues,         Multiply,         Scale, Combine};

}  // namespace quorvan::ntt::lanes
