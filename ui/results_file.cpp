#include "ui/results_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "session/results_text.h"
#include "texts/texts.h"

namespace quorvan::ui {

namespace {
std::string ReasonFor(int error) {
    switch (error) {
        case ENOSPC:
            return texts::kSaveNoSpace;
        case EACCES:
        case EPERM:
            return texts::kSaveNoPermission;
        case EROFS:
            return texts::kSaveReadOnlyDisk;
        case ENOENT:
            return texts::kSaveNoFolder;
        case EINVAL:
            return texts::kSaveBadName;
        case EIO:
            return texts::kSaveDeviceError;
        case EMFILE:
            return texts::kSaveTooManyFiles;
        case 0:
            return texts::kSaveIncomplete;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, texts::kSaveSystemErrorFormat, error);
            return text;
        }
    }
}
}  // namespace

SaveOutcome WriteResultsFile(const std::wstring& path, std::string_view clockText,
                             std::string_view log) {
    const std::string header = ResultsFileHeader(clockText);
    errno = 0;
    // Text mode: every line feed becomes CR LF in the file.
    std::FILE* file = _wfopen(path.c_str(), L"wt");
    if (!file) return {false, ReasonFor(errno)};
    // The header, then the log. The stream is buffered: a failed write (a full disk) may show in
    // any of the calls that write or in fclose, so each is checked and the first failure's errno
    // gives the reason.
    bool written = std::fprintf(file, "%s", header.c_str()) >= 0;
    if (written && !log.empty())
        written = std::fwrite(log.data(), 1, log.size(), file) == log.size();
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return {true, {}};
    return {false, ReasonFor(written ? errno : writeError)};
}

}  // namespace quorvan::ui
