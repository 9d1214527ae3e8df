// Which vector instruction sets the processor runs (and the system has turned on): the
// transform's lanes and the schoolbook's leaves choose their code by it at run time. x86-64 only.
#pragma once

namespace quorvan {

enum class VectorSet { kSse41, kAvx2, kAvx512f };

bool ProcessorRuns(VectorSet set);

}  // namespace quorvan
