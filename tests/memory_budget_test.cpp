// The memory estimate against the peaks measured on quorvan-convert (tests/data/memory_peaks.tsv,
// which bench/memory_peaks.py writes and docs/memory-peaks.md shows): for every row, the process
// before the number (the row `base` of the same threads), the number's text and the estimate
// together lie at or above the measured peak, address space and resident memory alike, and at
// most kMostAbove times it. The peak per
// bit of a number wanders by up to a third from one length to the next (the transforms come in
// powers of two, engine/memory_budget.cpp), more than the estimate follows; after a change that
// moves the peaks, the table is measured again, and kMargin in memory_budget.cpp (kGapsShare for
// the address space) is set from the lowest ratio that this test prints.

#include "engine/memory_budget.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bignum/parallel.h"
#include "doctest.h"

namespace {

struct Row {
    int from = 0;
    int to = 0;
    std::string part;
    std::uint64_t digits = 0;
    int threads = 0;
    std::uint64_t addressSpace = 0;
    std::uint64_t resident = 0;
};

// The rows of the data file: after "#" lines and the header, seven tab-separated columns a line
// (from, to, part, digits, threads, address space, resident). A line of any other shape throws:
// a file that reads as fewer rows must not pass.
std::vector<Row> ReadPeaks(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::vector<Row> rows;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] == '#') continue;
        if (line == "from\tto\tpart\tdigits\tthreads\taddress_space\tresident") continue;
        std::vector<std::string> cells;
        std::istringstream split(line);
        for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
        if (cells.size() != 7) throw std::runtime_error("not a row of seven columns: " + line);
        const auto number = [&](std::size_t i) {
            std::size_t end = 0;
            const std::uint64_t value = std::stoull(cells[i], &end);
            if (end != cells[i].size()) throw std::runtime_error("not a number: " + line);
            return value;
        };
        Row row;
        row.from = static_cast<int>(number(0));
        row.to = static_cast<int>(number(1));
        row.part = cells[2];
        row.digits = number(3);
        row.threads = static_cast<int>(number(4));
        row.addressSpace = number(5);
        row.resident = number(6);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

constexpr double kMostAbove = 1.9;

TEST_CASE("the memory estimate lies at or above every measured peak, and not far above") {
    const std::vector<Row> rows = ReadPeaks(QUORVAN_SOURCE_DIR "/tests/data/memory_peaks.tsv");
    std::map<int, Row> base;
    for (const Row& row : rows) {
        if (row.part == "base") base[row.threads] = row;
    }
    REQUIRE(base.size() == 2);
    REQUIRE(rows.size() > 100);

    std::ostringstream report;
    int outside = 0;
    double lowest = 1e9;
    double highest = 0;
    for (const Row& row : rows) {
        if (row.part == "base") continue;
        REQUIRE(base.count(row.threads) == 1);
        quorvan::memory::NumberShape shape;
        std::uint64_t text = row.digits + 1;  // the line read, with its line feed
        if (row.part == "fraction") {
            shape.integerDigits = 0;
            shape.fractionDigits = row.digits;
            text += 2;  // "0."
        } else {
            shape.integerDigits = row.digits;
        }
        // Every row is a fresh process: with two threads, the pool's worker starts with it.
        const quorvan::memory::Need need = quorvan::memory::ConversionNeed(
            shape, row.from, row.to, false, static_cast<std::size_t>(row.threads - 1));
        const Row& before = base[row.threads];
        const double space = static_cast<double>(before.addressSpace + text + need.addressSpace) /
                             static_cast<double>(row.addressSpace);
        const double memory = static_cast<double>(before.resident + text + need.memory) /
                              static_cast<double>(row.resident);
        const bool within =
            space >= 1 && space <= kMostAbove && memory >= 1 && memory <= kMostAbove;
        outside += within ? 0 : 1;
        lowest = std::min({lowest, space, memory});
        highest = std::max({highest, space, memory});
        report << (within ? "   " : "!! ") << row.from << "->" << row.to << " " << row.part << " "
               << row.digits << " digits, " << row.threads << " threads: estimate / peak " << space
               << " (address space), " << memory << " (resident)\n";
    }
    MESSAGE("estimate / peak from " << lowest << " to " << highest);
    INFO(report.str());
    CHECK(outside == 0);
}

namespace {
quorvan::memory::Room g_room;
quorvan::memory::Room GivenRoom() { return g_room; }
}  // namespace

TEST_CASE("a number that fits on one thread but not with the pool's converts on one") {
    namespace memory = quorvan::memory;
    namespace parallel = quorvan::parallel;
    parallel::SetThreads(2);  // counts where the pool has not started in this process
    const std::string text(std::size_t{1} << 20, '7');
    const std::size_t threads = parallel::ThreadsWanted();
    const std::size_t workers = parallel::PoolStarted() ? 0 : threads - 1;
    const memory::Need alone = memory::ConversionNeed(memory::ShapeOf(text), 10, 2, false, 0);
    const memory::Need shared =
        memory::ConversionNeed(memory::ShapeOf(text), 10, 2, false, workers);
    memory::SetMemoryProbe(GivenRoom);

    g_room = {shared.addressSpace, shared.memory};
    CHECK(memory::PrepareConversion(text, 10, 2, false) == threads);
    g_room = {alone.addressSpace, alone.memory};
    CHECK(memory::PrepareConversion(text, 10, 2, false) == (workers > 0 ? 1 : threads));
    g_room = {alone.addressSpace, alone.memory - 1};  // the system's memory short by a byte
    CHECK_THROWS_AS(memory::PrepareConversion(text, 10, 2, false), memory::NotEnoughMemory);
    g_room = {alone.addressSpace - 1, UINT64_MAX};  // the address space short by a byte
    try {
        memory::PrepareConversion(text, 10, 2, false);
        FAIL("not refused");
    } catch (const memory::NotEnoughMemory& refusal) {
        CHECK(refusal.needed() == alone.addressSpace);
        CHECK(refusal.available() == alone.addressSpace - 1);
    }
    memory::SetMemoryProbe(nullptr);
}

TEST_CASE("a number's shape: its digits before and after the point, without leading zeros") {
    struct Case {
        std::string text;
        std::uint64_t integer;
        std::uint64_t fraction;
    };
    const std::vector<Case> cases = {
        {"", 0, 0},
        {"000", 0, 0},
        {"0 0 12 3", 3, 0},  // leading zeros and the spaces
                             // among them
        {"10 0", 3, 0},      // zeros after the first other digit count
        {"12 345.6", 5, 1},
        {".5", 0, 1},
        {"0.0", 0, 1},
        {"1.", 1, 0},
        {"007.00 1", 1, 3},
        {" Az0 ", 3, 0},
    };
    for (const Case& c : cases) {
        CAPTURE(c.text);
        const quorvan::memory::NumberShape shape = quorvan::memory::ShapeOf(c.text);
        CHECK(shape.integerDigits == c.integer);
        CHECK(shape.fractionDigits == c.fraction);
    }
}
