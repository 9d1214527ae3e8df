// Window tests run as a console program under Wine; doctest's exit status is 0 or 1.
#define DOCTEST_CONFIG_IMPLEMENT
#include "doctest.h"
#include "engine/settings.h"

int main(int argc, char** argv) {
    quorvan::ConfigureEngine(quorvan::EngineSettings().Threads(quorvan::ProcessorsAvailable()));
    doctest::Context context(argc, argv);
    return context.run() != 0 ? 1 : 0;
}
