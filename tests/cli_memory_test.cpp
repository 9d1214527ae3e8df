// quorvan-convert and memory. Out of memory anywhere on a number's road: reading its line,
// checking it, converting it (limb and fast routines), grouping it. operator new is replaced in
// this test program so that the n-th allocation fails, for every n in turn: the number that met
// the failure is reported, the other numbers are converted, and the exit status tells. And the
// memory that the probe finds left, read from a directory of fake system files: the system's,
// and that of the control groups the process is in.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bignum/parallel.h"
#include "bignum/radix_conversion.h"
#include "cli/convert_run.h"
#include "doctest.h"
#include "system_memory/available_memory.h"
#include "tests/failing_allocations.h"
#include "tests/random_digits.h"

using quorvan::test::g_allocationsLeft;

namespace {

// Returns the whole file whatever its position was. The rewind comes first because the output file
// is written through its descriptor, which leaves the offset at the end, and the error file
// through its stream, which must be repositioned between writing and reading. The file stays open;
// the caller closes it.
std::string Contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file)) > 0;) text.append(buf, n);
    return text;
}

// Counts only what a line feed ends: "a\n\nb" gives "a" and an empty line, and the unfinished "b"
// is dropped. Empty text gives no lines, so a size check on the result also notices output that
// was cut short before its line feed.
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
    // Kept apart from `status` because the two can differ: a failed allocation that the run found
    // a way round still ends with status 0.
    bool allocationFailed;
};

// quorvan-convert's run on `input` as standard input, with the n-th allocation failing.
RunResult RunFailing(const quorvan::cli::Options& options, const std::string& input, long n) {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // The inner parentheses are needed: doctest takes the expression apart to print its operands
    // and does not accept a bare && in it.
    REQUIRE((in && out && err));
    std::fwrite(input.data(), 1, input.size(), in);
    // Run reads through the descriptor, not the stream. The rewind writes out what fwrite still
    // buffers and sets the shared offset back to 0; without it the run could find no input.
    std::rewind(in);
    quorvan::big::ReleaseKeptTables();  // every run makes its tables anew, and may fail there
    // Armed only now, so that the preparation above does not use up the countdown, while the
    // construction of `output` below counts as part of the run. With n = -1 no failure is asked
    // for, which is how the reference runs are made.
    g_allocationsLeft = n;
    quorvan::cli::ResultOutput output(fileno(out), false);
    const int status = quorvan::cli::Run(options, fileno(in), output, err);
    // The countdown stands at -1 once the chosen allocation has failed. A run that ends before
    // reaching it leaves the counter at 0 or above, and the test on n keeps a reference run, which
    // starts at -1, from being taken for a failed one.
    const bool failed = n >= 0 && g_allocationsLeft == -1;
    // Disarmed before the results are gathered: when the run made fewer than n allocations the
    // countdown is still going, and the strings that Contents builds could otherwise meet the
    // failure in the test's own code.
    g_allocationsLeft = -1;
    RunResult result{status, Contents(out), Contents(err), failed};
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    return result;
}

}  // namespace

// Each case is run once without a failure to get the expected lines, then again with n = 0, 1, 2
// and so on, until a run ends without having reached its n-th allocation. By then each earlier
// allocation has had its turn at failing.
TEST_CASE(
    "out of memory at any allocation of a number: that number is reported, the others go on") {
    quorvan::test::RandomDigitTexts draw(9);
    struct Case {
        int from;
        int to;
        bool group;
        std::string number;  // long enough for the fast routines where it says so
    };
    // The fixed first digit of the second and third numbers keeps a drawn zero from leading, so
    // their length does not depend on the draw.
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
        // One output line for each input line: an index into `expected` is therefore the input's
        // line number less one, which the removal of the failed line below relies on.
        REQUIRE(expected.size() == 3);

        int failures = 0;
        bool completed = false;
        // The upper bound only stops a loop that would never complete; reaching it leaves
        // `completed` false, and the check after the loop fails.
        for (long n = 0; n < 100000 && !completed; ++n) {
            CAPTURE(n);
            const RunResult run = RunFailing(options, input, n);
            // A run that met no failure enters here whatever its status, so a nonzero status
            // without a failed allocation is caught by the first check instead of being counted as
            // a failure.
            if (!run.allocationFailed || run.status == 0) {
                // Every allocation succeeded, or the one that failed had a way round it (the
                // buffers of the input and the output, the pool of threads).
                CHECK(run.status == 0);
                CHECK(run.out == reference.out);
                CHECK(run.err.empty());
                // A failure that was worked round does not end the loop, since later allocations
                // are still to be tried; only a run that never reached its n-th allocation does.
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
        // Guards against a test that passes without testing: if failures were no longer injected,
        // or were all worked round, the loop would complete with nothing reported.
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
    // The counter runs on across runs, so the reference run's share is the difference. It is taken
    // around the whole call, with what RunFailing does besides the conversion included.
    const long before = quorvan::test::g_allocationsMade;
    const RunResult reference = RunFailing(options, input, -1);
    const long allocations = quorvan::test::g_allocationsMade - before;
    REQUIRE(reference.status == 0);
    const std::vector<std::string> expected = Lines(reference.out);
    REQUIRE(expected.size() == 2);
    bool onWorker = false;
    constexpr long kPoints = 64;
    for (long point = 0; point < kPoints; ++point) {
        // Multiplying before dividing spreads the points evenly: 6400 allocations give 0, 100, 200
        // up to 6300. The last point is always below the count. Trying each allocation in turn, as
        // the test above does, would repeat this long conversion far too often.
        const long n = allocations * point / kPoints;
        CAPTURE(n);
        // Cleared before each run, so that the flag read afterwards speaks of this run's failure
        // alone.
        quorvan::test::g_failedOffFirstThread = false;
        const RunResult run = RunFailing(options, input, n);
        // Either the failure was worked round or this run did not get as far as its n-th
        // allocation; in both cases the output must be complete.
        if (run.status == 0) {
            CHECK(run.out == reference.out);
            continue;
        }
        REQUIRE(run.allocationFailed);
        // Gathered over all points, because which thread meets a given allocation can vary with
        // scheduling: one reported failure off the first thread is enough.
        onWorker = onWorker || quorvan::test::g_failedOffFirstThread;
        const std::vector<std::string> messages = Lines(run.err);
        REQUIRE(messages.size() == 1);
        CHECK(messages[0].find("line 1: not enough memory for this number") != std::string::npos);
        CHECK(Lines(run.out) == std::vector<std::string>{expected[1]});
    }
    // With a single thread there is no worker to fail on, so the check would be meaningless there.
    if (quorvan::parallel::Threads() > 1) CHECK(onWorker);
    // After all those failures a plain run must still give the reference output, which shows that
    // none of them left the pool or other state kept between runs damaged.
    CHECK(RunFailing(options, input, -1).out == reference.out);
}

#if defined(__linux__)

namespace {

// 64 bits wide, so that products such as 8192 * kMiB, which is 2^33, do not overflow.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// A directory that stands for "/", with the files of a case; removed with it.
class FakeRoot {
  public:
    // The names in `files` must be relative, without a leading slash: joining an absolute path to
    // `path_` would replace it, and the file would be written to the real system.
    explicit FakeRoot(const std::vector<std::pair<std::string, std::string>>& files) {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvan-root-XXXXXX");
        // mkdtemp writes the name it chose over the X's in `pattern`, hence the writable string.
        // If it fails, REQUIRE leaves the constructor by an exception and the destructor does not
        // run, so nothing is removed.
        REQUIRE(mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
        for (const auto& [name, text] : files) {
            const std::filesystem::path file = path_ / name;
            std::filesystem::create_directories(file.parent_path());
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before the probe opens the file.
            std::ofstream(file) << text;
        }
    }
    ~FakeRoot() { std::filesystem::remove_all(path_); }
    // A copy would remove the directory while the other object still uses it.
    FakeRoot(const FakeRoot&) = delete;
    FakeRoot& operator=(const FakeRoot&) = delete;
    // Has no slash at its end, which suits the probe: it appends names that begin with one, such
    // as "/proc/meminfo".
    std::string path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// /proc/meminfo with 8 GB available, no swap.
const std::pair<std::string, std::string> kMeminfo = {
    "proc/meminfo",
    "MemTotal:       16777216 kB\nMemFree:         1048576 kB\n"
    "MemAvailable:    8388608 kB\nSwapTotal:              0 kB\n"
    "SwapFree:               0 kB\n"};
// Mounts as systems of either version, or both, have them.
const std::string kVersion2Mount =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
// Only the last of these lines may be picked: the first is a tmpfs, and the second is a cgroup
// mount whose options do not list "memory".
const std::string kVersion1Mounts =
    "25 24 0:22 / /sys/fs/cgroup ro,nosuid shared:9 - tmpfs tmpfs ro,mode=755\n"
    "33 25 0:29 / /sys/fs/cgroup/cpu,cpuacct rw shared:13 - cgroup cgroup rw,cpu,cpuacct\n"
    "35 25 0:31 / /sys/fs/cgroup/memory rw shared:15 - cgroup cgroup rw,memory\n";
const std::string kHybridMounts =
    "25 24 0:22 / /sys/fs/cgroup ro shared:9 - tmpfs tmpfs ro,mode=755\n"
    "26 25 0:23 / /sys/fs/cgroup/unified rw shared:10 - cgroup2 cgroup2 rw\n"
    "35 25 0:31 / /sys/fs/cgroup/memory rw shared:15 - cgroup cgroup rw,memory\n";

// The line feed is there as in the system's own files, so the probe's trimming is exercised too.
std::string Bytes(std::uint64_t value) { return std::to_string(value) + "\n"; }

}  // namespace

TEST_CASE("the memory left: the tightest of the system's and of every control group's above") {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::uint64_t memory;  // what is left
    };
    const std::string v2 = "sys/fs/cgroup";
    const std::string v1 = "sys/fs/cgroup/memory";
    // The first version 2 case: 64 MiB of the 256 held are inactive file pages, so 192 count and
    // 1024 - 192 = 832 MiB are left. With swap in version 2, 1024 - 1000 = 24 MiB of memory and
    // 512 - 448 = 64 of swap make 88, below the 24 + 256 that the system's free swap would allow.
    // In version 1, memsw leaves 1280 - 1024 = 256 MiB, below the 512 + 1024 from the memory limit
    // and the free swap.
    const std::vector<Case> cases = {
        {"no control groups: the system's", {kMeminfo}, 8192 * kMiB},
        {"version 2: the limit less what the group holds, but its file pages not used lately",
         {kMeminfo,
          {"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/box/memory.max", Bytes(1024 * kMiB)},
          {v2 + "/box/memory.current", Bytes(256 * kMiB)},
          {v2 + "/box/memory.stat",
           "anon 134217728\nfile 134217728\ninactive_file 67108864\n"
           "active_file 67108864\n"}},
         (1024 - 192) * kMiB},
        {"version 2: \"max\" is no limit, and a group above bounds",
         {kMeminfo,
          {"proc/self/cgroup", "0::/service/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/service/box/memory.max", "max\n"},
          {v2 + "/service/box/memory.current", Bytes(100 * kMiB)},
          {v2 + "/service/memory.max", Bytes(512 * kMiB)},
          {v2 + "/service/memory.current", Bytes(300 * kMiB)}},
         212 * kMiB},
        {"version 2, nested: the process's own group is the tighter",
         {kMeminfo,
          {"proc/self/cgroup", "0::/a/b/c\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/a/b/c/memory.max", Bytes(300 * kMiB)},
          {v2 + "/a/b/c/memory.current", Bytes(100 * kMiB)},
          {v2 + "/a/memory.max", Bytes(4096 * kMiB)},
          {v2 + "/a/memory.current", Bytes(1000 * kMiB)}},
         200 * kMiB},
        {"version 2: a group of the container's own namespace is the top, at the mount",
         {kMeminfo,
          {"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/memory.max", Bytes(2048 * kMiB)},
          {v2 + "/memory.current", Bytes(48 * kMiB)}},
         2000 * kMiB},
        {"version 2: a group that holds more than its limit leaves nothing",
         {kMeminfo,
          {"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/box/memory.max", Bytes(64 * kMiB)},
          {v2 + "/box/memory.current", Bytes(65 * kMiB)}},
         0},
        {"the system has less left than the group",
         {{"proc/meminfo", "MemAvailable:     102400 kB\nSwapFree:      0 kB\n"},
          {"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/box/memory.max", Bytes(1024 * kMiB)},
          {v2 + "/box/memory.current", Bytes(10 * kMiB)}},
         100 * kMiB},
        {"version 1: the memory controller's hierarchy, total_inactive_file left out",
         {kMeminfo,
          {"proc/self/cgroup", "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n0::/\n"},
          {"proc/self/mountinfo", kVersion1Mounts},
          {v1 + "/docker/abc/memory.limit_in_bytes", Bytes(2048 * kMiB)},
          {v1 + "/docker/abc/memory.usage_in_bytes", Bytes(1024 * kMiB)},
          {v1 + "/docker/abc/memory.stat",
           "cache 536870912\ninactive_file 1048576\n"
           "total_inactive_file 536870912\n"},
          {v1 + "/docker/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/docker/memory.usage_in_bytes", Bytes(5000 * kMiB)},
          {v1 + "/memory.limit_in_bytes", "9223372036854771712\n"}},
         1536 * kMiB},
        {"version 1 without a limit: its largest count of pages",
         {kMeminfo,
          {"proc/self/cgroup", "4:memory:/user.slice\n"},
          {"proc/self/mountinfo", kVersion1Mounts},
          {v1 + "/user.slice/memory.limit_in_bytes", "9223372036854771712\n"},
          {v1 + "/user.slice/memory.usage_in_bytes", Bytes(9000 * kMiB)}},
         8192 * kMiB},
        {"version 1 mounted from the container's own group: the mount is its top",
         {kMeminfo,
          {"proc/self/cgroup", "4:memory:/docker/abc\n"},
          {"proc/self/mountinfo",
           "35 25 0:31 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {v1 + "/memory.limit_in_bytes", Bytes(512 * kMiB)},
          {v1 + "/memory.usage_in_bytes", Bytes(12 * kMiB)}},
         500 * kMiB},
        {"a group outside the mount's is not in view",
         {kMeminfo,
          {"proc/self/cgroup", "4:memory:/other\n"},
          {"proc/self/mountinfo",
           "35 25 0:31 /docker/abc /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n"},
          {v1 + "/memory.limit_in_bytes", Bytes(512 * kMiB)}},
         8192 * kMiB},
        {"both versions mounted: version 2 without the memory controller, version 1's limit",
         {kMeminfo,
          {"proc/self/cgroup", "4:memory:/box\n0::/box\n"},
          {"proc/self/mountinfo", kHybridMounts},
          {v1 + "/box/memory.limit_in_bytes", Bytes(700 * kMiB)},
          {v1 + "/box/memory.usage_in_bytes", Bytes(200 * kMiB)}},
         500 * kMiB},
        {"a mount point with a space in it",
         {kMeminfo,
          {"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", "30 23 0:26 / /sys/fs/my\\040groups rw - cgroup2 none rw\n"},
          {"sys/fs/my groups/box/memory.max", Bytes(300 * kMiB)}},
         300 * kMiB},
        {"version 2 with swap: the memory left, and of the swap what the group and the system "
         "leave",
         {{"proc/meminfo", "MemAvailable:  8388608 kB\nSwapFree:  262144 kB\n"},
          {"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {v2 + "/box/memory.max", Bytes(1024 * kMiB)},
          {v2 + "/box/memory.current", Bytes(1000 * kMiB)},
          {v2 + "/box/memory.swap.max", Bytes(512 * kMiB)},
          {v2 + "/box/memory.swap.current", Bytes(448 * kMiB)}},
         (24 + 64) * kMiB},
        {"version 1 with swap: memsw bounds the memory and the swap together",
         {{"proc/meminfo", "MemAvailable:  8388608 kB\nSwapFree:  1048576 kB\n"},
          {"proc/self/cgroup", "4:memory:/box\n"},
          {"proc/self/mountinfo", kVersion1Mounts},
          {v1 + "/box/memory.limit_in_bytes", Bytes(1024 * kMiB)},
          {v1 + "/box/memory.usage_in_bytes", Bytes(512 * kMiB)},
          {v1 + "/box/memory.memsw.limit_in_bytes", Bytes(1280 * kMiB)},
          {v1 + "/box/memory.memsw.usage_in_bytes", Bytes(1024 * kMiB)}},
         256 * kMiB},
        {"the groups' files missing: no bound of theirs",
         {kMeminfo,
          {"proc/self/cgroup", "0::/box\n4:memory:/box\n"},
          {"proc/self/mountinfo", kHybridMounts}},
         8192 * kMiB},
        {"no /proc/self/cgroup, nor mountinfo", {kMeminfo}, 8192 * kMiB},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const FakeRoot root(c.files);
        const quorvan::system_memory::MemoryReading reading =
            quorvan::system_memory::ReadAvailableMemory(root.path());
        // Only `memory` is compared: `addressSpace` comes from the limits of the test process
        // itself, which a fake root cannot set.
        CHECK(reading.room.memory == c.memory);
        // Absent control group files are not reported. This expects a test process without ulimit
        // -v or -d: under either, the probe also opens proc/self/statm, which these roots do not
        // have, and would name it here.
        CHECK(reading.unread.empty());
    }
}

TEST_CASE("the memory left: a file that cannot be read is named, and its bound left out") {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* unread;
        int error;
        std::uint64_t memory;
    };
    // In the first case neither the system's memory nor its swap is known, so the group's 300 MiB
    // stand alone. /proc/meminfo is reported when absent, unlike the group files. In the second,
    // "a lot" counts as no limit, and the system's 8192 MiB remain.
    const std::vector<Case> cases = {
        {"no /proc/meminfo: the group's limit still counts",
         {{"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {"sys/fs/cgroup/box/memory.max", Bytes(300 * kMiB)}},
         "/proc/meminfo",
         ENOENT,
         300 * kMiB},
        {"a limit that is not a number",
         {kMeminfo,
          {"proc/self/cgroup", "0::/box\n"},
          {"proc/self/mountinfo", kVersion2Mount},
          {"sys/fs/cgroup/box/memory.max", "a lot\n"}},
         "/sys/fs/cgroup/box/memory.max",
         EINVAL,
         8192 * kMiB},
    };
    for (const Case& c : cases) {
        CAPTURE(c.what);
        const FakeRoot root(c.files);
        const quorvan::system_memory::MemoryReading reading =
            quorvan::system_memory::ReadAvailableMemory(root.path());
        CHECK(reading.room.memory == c.memory);
        // The probe names the file with the root in front, as it opened it, so the expected name
        // is built the same way.
        CHECK(reading.unread == root.path() + c.unread);
        CHECK(reading.error == c.error);
    }
}

#endif
