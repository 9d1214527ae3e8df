#include "ui/results_file.h"

#include <windows.h>

#include <cstdio>
#include <vector>

#include "session/results_text.h"
#include "texts/texts.h"

namespace quorvan::ui {

namespace {
std::string ReasonFor(DWORD error) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return texts::kSaveNoSpace;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return texts::kSaveNoPermission;
        case ERROR_WRITE_PROTECT:
            return texts::kSaveReadOnlyDisk;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return texts::kSaveNoFolder;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return texts::kSaveBadName;
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
        case ERROR_CRC:
        case ERROR_NOT_READY:
            return texts::kSaveDeviceError;
        case ERROR_TOO_MANY_OPEN_FILES:
            return texts::kSaveTooManyFiles;
        case ERROR_SUCCESS:
            return texts::kSaveIncomplete;
        default: {
            char text[64];
            std::snprintf(text, sizeof text, texts::kSaveSystemErrorFormat,
                          static_cast<int>(error));
            return text;
        }
    }
}

// Writes texts to an open file with every line feed as CR LF, through a buffer whose memory is
// taken before the file is opened. The system may write fewer bytes than asked (a disk that
// fills takes what it has room for, and Wine says nothing then): the rest is written again, and
// the call that fails says why.
class TextFileWriter {
  public:
    TextFileWriter(HANDLE file, std::vector<char>& buffer) : file_(file), buffer_(buffer) {}

    bool Write(std::string_view text) {
        for (const char c : text) {
            if (buffer_.size() + 2 > buffer_.capacity() && !Flush()) return false;
            if (c == '\n') buffer_.push_back('\r');
            buffer_.push_back(c);
        }
        return true;
    }

    bool Flush() {
        const char* data = buffer_.data();
        std::size_t left = buffer_.size();
        while (left > 0) {
            DWORD written = 0;
            if (!WriteFile(file_, data, static_cast<DWORD>(left), &written, nullptr)) return false;
            if (written == 0) {
                SetLastError(ERROR_SUCCESS);  // nothing taken and nothing said: incomplete
                return false;
            }
            data += written;
            left -= written;
        }
        buffer_.clear();
        return true;
    }

  private:
    HANDLE file_;
    std::vector<char>& buffer_;
};

constexpr std::size_t kBufferBytes = std::size_t{1} << 16;
}  // namespace

SaveOutcome WriteResultsFile(const std::wstring& path, std::string_view clockText,
                             std::string_view log) {
    const std::string header = ResultsFileHeader(clockText);
    std::vector<char> buffer;
    buffer.reserve(kBufferBytes);
    // Created, or emptied when it exists.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {false, ReasonFor(GetLastError())};
    TextFileWriter writer(file, buffer);
    bool written = writer.Write(header) && writer.Write(log) && writer.Flush();
    DWORD error = written ? ERROR_SUCCESS : GetLastError();
    if (!CloseHandle(file) && written) {
        written = false;
        error = GetLastError();
    }
    if (written) return {true, {}};
    return {false, ReasonFor(error)};
}

}  // namespace quorvan::ui
