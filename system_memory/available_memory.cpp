#include "system_memory/available_memory.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten/heap.h>
#include <malloc.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#endif

namespace quorvan::system_memory {

#ifdef _WIN32

MemoryReading ReadAvailableMemory(const std::string&) {
    MemoryReading reading;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        reading.room.addressSpace = status.ullAvailVirtual;
        reading.room.memory = status.ullAvailPageFile;
    }
    return reading;
}

#elif defined(__EMSCRIPTEN__)

// A WebAssembly module's memory grows on demand up to its maximum (4 GB, all that 32-bit
// addresses reach): what it may still grow by, and what its heap holds free. A host that refuses
// to grow it sooner makes an allocation fail, and the number is reported as not fitting.
MemoryReading ReadAvailableMemory(const std::string&) {
    const std::uint64_t unclaimed = emscripten_get_heap_max() - emscripten_get_heap_size();
    // mallinfo counts in ints: free bytes past 2 GB come back as unsigned.
    const std::uint64_t freeInHeap = static_cast<std::uint32_t>(mallinfo().fordblks);
    MemoryReading reading;
    reading.room.addressSpace = reading.room.memory = unclaimed + freeInHeap;
    return reading;
}

#elif defined(__linux__)

// Besides what the system has free and the process's own limits, the memory of a control group
// bounds a process in it (a container's limit, a service's): when what the group holds reaches
// its limit, the system ends a process of the group, however much the machine has free. Every
// group from the process's own up to the top of its hierarchy can have a limit (a container's
// group and the service around it), so each of them is read, and the tightest counts. The
// groups' directories are where /proc/self/mountinfo says their hierarchy is mounted, at the
// paths in /proc/self/cgroup: version 2 (one hierarchy; memory.max, memory.current) and the
// memory controller's hierarchy of version 1 (memory.limit_in_bytes, memory.usage_in_bytes), or
// both where a system mounts both. What a group holds counts the file pages that it has not used
// lately (inactive_file in memory.stat), which the system drops before it ends anyone: they are
// left out. A group's memory may go to swap, up to a limit of its own where it has one, as far
// as the system has swap free.

namespace {

constexpr std::uint64_t kNone = UINT64_MAX;
constexpr std::size_t kNowhere = std::string_view::npos;

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > kNone - b ? kNone : a + b;
}

// Keeps the first file that could not be read, for the message.
void NoteUnread(MemoryReading& reading, const std::string& path, int error) {
    if (!reading.unread.empty()) return;
    reading.unread = path;
    reading.error = error;
}

// The text of the file at `path` (those read here hold a few kilobytes); none when it cannot be
// read, which is noted in `reading` unless the file is absent and `mayBeAbsent` (a file that
// this system or this control group does not have).
std::optional<std::string> ReadText(const std::string& path, bool mayBeAbsent,
                                    MemoryReading& reading) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        if (!mayBeAbsent || (errno != ENOENT && errno != ENOTDIR)) {
            NoteUnread(reading, path, errno);
        }
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, n);
    }
    const int error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    if (error != 0) {
        NoteUnread(reading, path, error);
        return std::nullopt;
    }
    return text;
}

// Calls `take` with each line of `text`, without its line feed.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        take(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
}

// The words of `text` between `separator`s.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find(separator), text.size());
        if (end > 0) words.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return words;
}

bool Lists(std::string_view commaSeparated, std::string_view item) {
    for (const std::string_view listed : Split(commaSeparated, ',')) {
        if (listed == item) return true;
    }
    return false;
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\n");
    if (first == kNowhere) return {};
    return text.substr(first, text.find_last_not_of(" \t\n") + 1 - first);
}

// A decimal number that is the whole of `text`.
std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, value);
    if (text.empty() || fault != std::errc() || stop != end) return std::nullopt;
    return value;
}

// The value of `key` in lines of "key value" (memory.stat) or "key: value kB" (/proc/meminfo).
std::optional<std::uint64_t> KeyValue(std::string_view text, std::string_view key) {
    std::optional<std::uint64_t> value;
    ForEachLine(text, [&](std::string_view line) {
        if (value || line.substr(0, key.size()) != key) return;
        std::string_view rest = line.substr(key.size());
        if (rest.empty() || (rest[0] != ' ' && rest[0] != ':')) return;
        rest = Trimmed(rest.substr(1));
        if (rest.size() > 3 && rest.substr(rest.size() - 3) == " kB") {
            const std::optional<std::uint64_t> kilobytes =
                ParseNumber(Trimmed(rest.substr(0, rest.size() - 3)));
            if (kilobytes) value = *kilobytes << 10;
        } else {
            value = ParseNumber(rest);
        }
    });
    return value;
}

// A control group's file of one number, or "max": none where the group lacks it (the top group
// has no limits) or it holds something else (noted). Version 1 writes the largest count of pages
// it keeps, in bytes, for no limit: from 2^62 on a value reads as no limit.
std::optional<std::uint64_t> ReadGroupNumber(const std::string& path, MemoryReading& reading) {
    const std::optional<std::string> text = ReadText(path, true, reading);
    if (!text) return std::nullopt;
    const std::string_view value = Trimmed(*text);
    if (value == "max") return kNone;
    const std::optional<std::uint64_t> number = ParseNumber(value);
    if (!number) {
        NoteUnread(reading, path, EINVAL);
        return std::nullopt;
    }
    return *number >= std::uint64_t{1} << 62 ? kNone : *number;
}

// What the control groups leave: memory, and memory and swap together.
struct GroupRoom {
    std::uint64_t memory = kNone;
    std::uint64_t memoryAndSwap = kNone;
};

// Counts the limits of the group whose directory is `group` into `room`.
void ReadGroup(const std::string& group, bool version2, GroupRoom& room, MemoryReading& reading) {
    const std::optional<std::uint64_t> limit =
        ReadGroupNumber(group + (version2 ? "/memory.max" : "/memory.limit_in_bytes"), reading);
    const std::optional<std::uint64_t> swapLimit = ReadGroupNumber(
        group + (version2 ? "/memory.swap.max" : "/memory.memsw.limit_in_bytes"), reading);
    if (limit.value_or(kNone) == kNone && swapLimit.value_or(kNone) == kNone) return;
    std::uint64_t droppable = 0;
    if (const std::optional<std::string> stat = ReadText(group + "/memory.stat", true, reading)) {
        droppable = KeyValue(*stat, version2 ? "inactive_file" : "total_inactive_file").value_or(0);
    }
    const auto held = [&](const char* file) {
        const std::uint64_t used = ReadGroupNumber(group + file, reading).value_or(0);
        return used - std::min(used, droppable);
    };
    const auto left = [](std::uint64_t bound, std::uint64_t used) {
        return bound - std::min(bound, used);
    };
    std::uint64_t memoryLeft = kNone;
    if (limit.value_or(kNone) != kNone) {
        memoryLeft = left(*limit, held(version2 ? "/memory.current" : "/memory.usage_in_bytes"));
        room.memory = std::min(room.memory, memoryLeft);
    }
    if (swapLimit.value_or(kNone) == kNone) return;
    if (version2) {  // memory.swap.max bounds the swap alone
        const std::uint64_t swapUsed =
            ReadGroupNumber(group + "/memory.swap.current", reading).value_or(0);
        room.memoryAndSwap =
            std::min(room.memoryAndSwap, SaturatingAdd(memoryLeft, left(*swapLimit, swapUsed)));
    } else {  // memory.memsw.limit_in_bytes bounds the memory and the swap together
        room.memoryAndSwap =
            std::min(room.memoryAndSwap, left(*swapLimit, held("/memory.memsw.usage_in_bytes")));
    }
}

// A path as /proc/self/mountinfo writes it: a space, a tab, a line feed or a backslash as an
// octal escape (\040).
std::string Unescaped(std::string_view text) {
    std::string path;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            path += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                      (text[i + 3] - '0'));
            i += 3;
        } else {
            path += text[i];
        }
    }
    return path;
}

struct Mount {
    std::string root;   // the group of the hierarchy that is its top
    std::string point;  // where it is
};

// Where the hierarchy of version 2, or the one of version 1 with the memory controller, is
// mounted, from /proc/self/mountinfo: "36 25 0:31 / /sys/fs/cgroup/memory rw - cgroup cgroup
// rw,memory" (its ID, its parent's, the device, the root, the mount point, options, optional
// fields, "-", the file system, the source, the file system's options).
std::optional<Mount> FindMount(std::string_view mountinfo, bool version2) {
    std::optional<Mount> found;
    ForEachLine(mountinfo, [&](std::string_view line) {
        const std::size_t separator = line.find(" - ");
        if (found || separator == kNowhere) return;
        const std::vector<std::string_view> fields = Split(line.substr(0, separator), ' ');
        const std::vector<std::string_view> system = Split(line.substr(separator + 3), ' ');
        if (fields.size() < 5 || system.size() < 3) return;
        const bool wanted =
            version2 ? system[0] == "cgroup2" : system[0] == "cgroup" && Lists(system[2], "memory");
        if (wanted) found = Mount{Unescaped(fields[3]), Unescaped(fields[4])};
    });
    return found;
}

// A hierarchy of control groups that may bound the process's memory: the directories of the
// process's group and of the top group in view.
struct Hierarchy {
    std::string group;
    std::string top;
    bool version2;
};

// The process's groups, from /proc/self/cgroup ("0::/path" in version 2, "4:memory:/path" in
// version 1), where their hierarchies are mounted. A mount may show its hierarchy from a group
// below the top on (a container's own group): the path is then taken below that group, and a
// group outside it is not in view.
std::vector<Hierarchy> GroupHierarchies(const std::string& root, MemoryReading& reading) {
    std::vector<Hierarchy> found;
    const std::optional<std::string> groups = ReadText(root + "/proc/self/cgroup", true, reading);
    if (!groups) return found;
    const std::optional<std::string> mounts =
        ReadText(root + "/proc/self/mountinfo", true, reading);
    if (!mounts) return found;
    ForEachLine(*groups, [&](std::string_view line) {
        const std::size_t first = line.find(':');
        const std::size_t second = first == kNowhere ? kNowhere : line.find(':', first + 1);
        if (second == kNowhere) return;
        const std::string_view controllers = line.substr(first + 1, second - first - 1);
        const bool version2 = line.substr(0, first) == "0" && controllers.empty();
        if (!version2 && !Lists(controllers, "memory")) return;
        const std::optional<Mount> mount = FindMount(*mounts, version2);
        if (!mount) return;
        std::string_view mountRoot = mount->root;
        if (mountRoot == "/") mountRoot = {};
        std::string_view path = line.substr(second + 1);
        if (path.substr(0, mountRoot.size()) != mountRoot) return;
        path.remove_prefix(mountRoot.size());
        if (!path.empty() && path[0] != '/') return;
        while (!path.empty() && path.back() == '/') path.remove_suffix(1);
        const std::string top = root + (mount->point == "/" ? "" : mount->point);
        found.push_back({top + std::string(path), top, version2});
    });
    return found;
}

// What the groups of every hierarchy leave, from the process's own up to the top in view.
GroupRoom ReadGroups(const std::string& root, MemoryReading& reading) {
    GroupRoom room;
    for (const Hierarchy& hierarchy : GroupHierarchies(root, reading)) {
        for (std::string group = hierarchy.group;; group.erase(group.rfind('/'))) {
            ReadGroup(group, hierarchy.version2, room, reading);
            if (group.size() <= hierarchy.top.size()) break;
        }
    }
    return room;
}

// Bytes free in malloc's heap: counted in what the process holds, yet to be had without growing
// it (a line read through a pipe leaves the blocks it grew through).
std::uint64_t FreeInHeap() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return mallinfo2().fordblks;
#else
    return 0;
#endif
}

// The soft limit of `resource`, or UINT64_MAX.
std::uint64_t Limit(int resource) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return limit.rlim_cur;
}

}  // namespace

MemoryReading ReadAvailableMemory(const std::string& root) {
    MemoryReading reading;
    // MemAvailable and SwapFree from /proc/meminfo: what can be had without ending other
    // programs. The system lends more than that (it overcommits) and ends a process that then
    // touches it.
    std::uint64_t systemAvailable = kNone;
    std::uint64_t swapFree = 0;
    if (const std::optional<std::string> meminfo =
            ReadText(root + "/proc/meminfo", false, reading)) {
        swapFree = KeyValue(*meminfo, "SwapFree").value_or(0);
        if (const std::optional<std::uint64_t> available = KeyValue(*meminfo, "MemAvailable")) {
            systemAvailable = SaturatingAdd(*available, swapFree);
        }
    }
    const GroupRoom groups = ReadGroups(root, reading);
    reading.room.memory =
        std::min({systemAvailable, SaturatingAdd(groups.memory, swapFree), groups.memoryAndSwap});

    // ulimit -v bounds the address space, ulimit -d the data (the heap and the blocks mapped
    // for it); what they leave depends on what the process holds already.
    const std::uint64_t spaceLimit = Limit(RLIMIT_AS);
    const std::uint64_t dataLimit = Limit(RLIMIT_DATA);
    if (spaceLimit == UINT64_MAX && dataLimit == UINT64_MAX) return reading;
    unsigned long long pages[6] = {};  // size, resident, shared, text, library, data
    const std::string statmPath = root + "/proc/self/statm";
    std::FILE* statm = std::fopen(statmPath.c_str(), "r");
    if (statm == nullptr ||
        std::fscanf(statm, "%llu %llu %llu %llu %llu %llu", &pages[0], &pages[1], &pages[2],
                    &pages[3], &pages[4], &pages[5]) != 6) {
        NoteUnread(reading, statmPath, statm == nullptr ? errno : EIO);
        if (statm != nullptr) std::fclose(statm);
        return reading;
    }
    std::fclose(statm);
    const auto page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t reusable = FreeInHeap();
    const auto left = [page, reusable](std::uint64_t limit, unsigned long long used) {
        if (limit == UINT64_MAX) return limit;
        return limit - std::min<std::uint64_t>(limit, used * page) + reusable;
    };
    reading.room.addressSpace = std::min(left(spaceLimit, pages[0]), left(dataLimit, pages[5]));
    return reading;
}

#else

MemoryReading ReadAvailableMemory(const std::string&) { return {}; }

#endif

memory::Room AvailableMemory() { return ReadAvailableMemory().room; }

}  // namespace quorvan::system_memory
