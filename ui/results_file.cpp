#include "ui/results_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ui/results_format.h"

namespace quorvan::ui {

namespace {
std::string ReasonFor(int error) {
    switch (error) {
        case ENOSPC:
            return "磁盘空间不足。";
        case EACCES:
        case EPERM:
            return "没有写入该文件的权限，或文件为只读。";
        case EROFS:
            return "磁盘是只读的。";
        case ENOENT:
            return "找不到文件夹。";
        case EINVAL:
            return "文件名无效。";
        case EIO:
            return "读写设备出错。";
        case EMFILE:
            return "打开的文件过多。";
        case 0:
            return "写入未能完成。";
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "系统错误代码 %d。", error);
            return text;
        }
    }
}
}  // namespace

SaveOutcome WriteResultsFile(const std::wstring& path, std::string_view clockText,
                             std::string_view log) {
    errno = 0;
    // Text mode: every line feed becomes CR LF in the file.
    std::FILE* file = _wfopen(path.c_str(), L"wt");
    if (!file) return {false, ReasonFor(errno)};
    bool written = std::fprintf(file, kResultsHeaderFormat, std::string(clockText).c_str()) >= 0;
    if (written && !log.empty())
        written = std::fwrite(log.data(), 1, log.size(), file) == log.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return {true, {}};
    return {false, ReasonFor(written ? errno : writeError)};
}

}  // namespace quorvan::ui
