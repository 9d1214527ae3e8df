// The lane transform's passes for 512-bit vectors (AVX-512F), chosen at run time where the
// processor has them (ntt_lanes.cpp).
#define QUORVAN_LANE_BITS 512
#include "bignum/ntt_lanes_kernel.h"

namespace quorvan::ntt::lanes {

const Kernel kKernel512 = {512,         TransformForward, TransformInverse, Shape, ForwardPass,
                           InversePass, Residues,         Multiply,         Scale, Combine};

}  // namespace quorvan::ntt::lanes
