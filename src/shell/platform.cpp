#include "shell/platform.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cinttypes>
#include <thread>

#include "search/worker.h"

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

// Linux's MemAvailable counts the caches it would drop; sysconf's free pages do not, so they
// are only the fallback of a kernel without it.
bool availableMemory(uint64_t& bytes) {
#if defined(__EMSCRIPTEN__)
    // The wasm memory is fixed: a table that does not fit fails its malloc and is halved.
    (void)bytes;
    return false;
#elif defined(_WIN32)
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return false;
    bytes = status.ullAvailPhys;
    return true;
#else
    if (std::FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        uint64_t kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, info))
            found = std::sscanf(line, "MemAvailable: %" SCNu64 " kB", &kib) == 1;
        std::fclose(info);
        if (found) {
            bytes = kib * 1024;
            return true;
        }
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return false;
    bytes = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
    return true;
#endif
}

int threadLimit() {
#ifdef __EMSCRIPTEN__
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores < 1 ? 1 : cores < MaxThreads ? cores : MaxThreads;
#else
    return MaxThreads;
#endif
}
