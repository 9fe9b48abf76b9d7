#include "shell/platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

// Windows' C library gives every file inode 0, so there the file index of the handle
// names the file.
bool fileKeyOf(std::FILE* file, FileKey& key) {
#ifdef _WIN32
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION info;
    if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) return false;
    key.volume = info.dwVolumeSerialNumber;
    key.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    key.volume = static_cast<uint64_t>(info.st_dev);
    key.index = static_cast<uint64_t>(info.st_ino);
#endif
    return true;
}
