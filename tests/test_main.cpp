// The engine's tests as the programs run it: threads as QUORVAN_THREADS asks (the machine's
// processors without it), the transform's lanes as QUORVAN_LANES asks (the widest the processor
// has without it), routines chosen by length; a test that wants other settings sets them for its
// own run.
#define DOCTEST_CONFIG_IMPLEMENT
#include <cstdlib>

#include "doctest.h"
#include "engine/settings.h"

int main(int argc, char** argv) {
    quorvan::ConfigureEngine(quorvan::EngineSettings()
                                 .Threads(quorvan::ThreadCount(std::getenv("QUORVAN_THREADS")))
                                 .LaneBits(quorvan::LaneWidth(std::getenv("QUORVAN_LANES"))));
    doctest::Context context(argc, argv);
    return context.run();
}
