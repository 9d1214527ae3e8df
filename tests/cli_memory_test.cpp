// Out of memory anywhere on a number's road through quorvan-convert: reading its line, checking
// it, converting it (limb and fast routines), grouping it. operator new is replaced in this test
// program so that the n-th allocation fails, for every n in turn: the number that met the
// failure is reported, the other numbers are converted, and the exit status tells.

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bignum/radix_conversion.h"
#include "bignum/parallel.h"
#include "cli/convert_run.h"
#include "doctest.h"
#include "tests/failing_allocations.h"
#include "tests/random_digits.h"

using quorvan::test::g_allocationsLeft;

namespace {

std::string Contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

struct RunResult {
    int status;
    std::string out;
    std::string err;
    bool allocationFailed;
};

// quorvan-convert's run on `input` as standard input, with the n-th allocation failing.
RunResult RunFailing(const quorvan::cli::Options& options, const std::string& input, long n) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    REQUIRE((in && out && err));
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    quorvan::big::ReleaseKeptTables();  // every run makes its tables anew, and may fail there
    g_allocationsLeft = n;
    quorvan::cli::ResultOutput output(fileno(out), false);
    const int status = quorvan::cli::Run(options, fileno(in), output, err);
    const bool failed = n >= 0 && g_allocationsLeft == -1;
    g_allocationsLeft = -1;
    RunResult result{status, Contents(out), Contents(err), failed};
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return result;
}

}  // namespace

TEST_CASE(
    "out of memory at any allocation of a number: that number is reported, the others go on") {
    quorvan::test::RandomDigitTexts draw(9);
    struct Case {
        int from;
        int to;
        bool group;
        std::string number;  // long enough for the fast routines where it says so
    };
    const std::vector<Case> cases = {
        {7, 3, true, draw.Digits(7, 450) + "." + draw.Digits(7, 420)},  // two legs, both fast
        {10, 2, false, "9" + draw.Digits(10, 3000)},                    // fast integer, shifts
        {2, 10, true, "1." + draw.Digits(2, 600)},                      // fast fraction
        {62, 36, false, "zZ.Az"},                                       // limb routines
    };
    for (const Case& c : cases) {
        CAPTURE(c.from);
        CAPTURE(c.to);
        quorvan::cli::Options options;
        options.from = c.from;
        options.to = c.to;
        options.group = c.group;
        const std::string input = "1\n" + c.number + "\n" + "10\n";
        const RunResult reference = RunFailing(options, input, -1);
        REQUIRE(reference.status == 0);
        const std::vector<std::string> expected = Lines(reference.out);
        REQUIRE(expected.size() == 3);

        int failures = 0;
        bool completed = false;
        for (long n = 0; n < 100000 && !completed; ++n) {
            CAPTURE(n);
            const RunResult run = RunFailing(options, input, n);
            if (!run.allocationFailed || run.status == 0) {
                // Every allocation succeeded, or the one that failed had a way round it (the
                // buffers of the input and the output, the pool of threads).
                CHECK(run.status == 0);
                CHECK(run.out == reference.out);
                CHECK(run.err.empty());
                completed = !run.allocationFailed;
                continue;
            }
            ++failures;
            REQUIRE(run.status == 1);
            // One line says which number did not fit; the others are printed as without failure.
            const std::vector<std::string> messages = Lines(run.err);
            REQUIRE(messages.size() == 1);
            const std::string prefix = "quorvan-convert: line ";
            REQUIRE(messages[0].rfind(prefix, 0) == 0);
            const std::size_t failed = std::stoul(messages[0].substr(prefix.size())) - 1;
            REQUIRE(failed < expected.size());
            CHECK(messages[0].find(": not enough memory for this number") != std::string::npos);
            std::vector<std::string> rest = expected;
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(failed));
            CHECK(Lines(run.out) == rest);
        }
        CHECK(completed);
        CHECK(failures > 10);
    }
}

TEST_CASE("out of memory on a worker of the pool, in the middle of a parallel level") {
    // A number long enough for the pool: the parts of its radix change and its transforms run on
    // every thread, and allocations fail at points spread over the whole conversion. The run
    // that meets the failure reports the number; the pool goes on with the next runs.
    quorvan::test::RandomDigitTexts draw(26);
    quorvan::cli::Options options;
    options.from = 10;
    options.to = 2;
    const std::string input = "1" + draw.Digits(10, 400000) + "\n7\n";
    const long before = quorvan::test::g_allocationsMade;
    const RunResult reference = RunFailing(options, input, -1);
    const long allocations = quorvan::test::g_allocationsMade - before;
    REQUIRE(reference.status == 0);
    const std::vector<std::string> expected = Lines(reference.out);
    REQUIRE(expected.size() == 2);
    bool onWorker = false;
    constexpr long kPoints = 64;
    for (long point = 0; point < kPoints; ++point) {
        const long n = allocations * point / kPoints;
        CAPTURE(n);
        quorvan::test::g_failedOffFirstThread = false;
        const RunResult run = RunFailing(options, input, n);
        if (run.status == 0) {
            CHECK(run.out == reference.out);
            continue;
        }
        REQUIRE(run.allocationFailed);
        onWorker = onWorker || quorvan::test::g_failedOffFirstThread;
        const std::vector<std::string> messages = Lines(run.err);
        REQUIRE(messages.size() == 1);
        CHECK(messages[0].find("line 1: not enough memory for this number") != std::string::npos);
        CHECK(Lines(run.out) == std::vector<std::string>{expected[1]});
    }
    if (quorvan::parallel::Threads() > 1) CHECK(onWorker);
    CHECK(RunFailing(options, input, -1).out == reference.out);
}
