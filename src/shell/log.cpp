#include "shell/log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "shell/io.h"

std::FILE* debugLog = nullptr;

void setDebugLog(std::string_view path) {
    if (debugLog) std::fclose(debugLog);
    debugLog = nullptr;
    if (path.empty() || path == "<empty>") return;
    const std::string name(path);  // the view is not terminated
    debugLog = std::fopen(name.c_str(), "a");
    if (!debugLog) printLine("info string Debug Log File: cannot open %s (%s); no log", name.c_str(), std::strerror(errno));
}

void writeDebugLog(const char* direction, const char* line, int length) {
    using namespace std::chrono;
    const auto now = floor<milliseconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const auto ms = (now - day).count();
    std::fprintf(debugLog, "%04d-%02u-%02u %02d:%02d:%02d.%03d %s ", static_cast<int>(date.year()),
                 static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<int>(ms / 3600000),
                 static_cast<int>(ms / 60000 % 60), static_cast<int>(ms / 1000 % 60), static_cast<int>(ms % 1000),
                 direction);
    std::fwrite(line, 1, static_cast<size_t>(length), debugLog);  // every byte, a NUL too
    std::fputc('\n', debugLog);
    std::fflush(debugLog);
}
