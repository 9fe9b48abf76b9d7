// Drives kestrin.exe on Windows (or under wine) through anonymous pipes, or with standard
// input left on the console, and checks the answers and their timing.
//   kestrin_driver ENGINE NODES      pipe cases; NODES: "go depth 10" nodes of the Linux build
//   kestrin_driver ENGINE console    console cases (needs a console, e.g. wine under a pty)
// Prints one PASS or FAIL line per case and "N passed, M failed"; exits 1 if any failed.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point t) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

struct Line {
    std::string text;
    Clock::time_point at;
};

class Engine {
public:
    // console: the engine reads the console this driver has; otherwise a pipe.
    bool start(const std::string& exe, const std::string& dir, bool console) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE childIn = nullptr;
        HANDLE childOut = nullptr;
        if (!CreatePipe(&outRead, &childOut, &sa, 0)) return false;
        SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
        if (console) {
            childIn = GetStdHandle(STD_INPUT_HANDLE);
            SetHandleInformation(childIn, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        } else {
            if (!CreatePipe(&childIn, &inWrite, &sa, 0)) return false;
            SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
        }
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = childIn;
        si.hStdOutput = childOut;
        si.hStdError = childOut;
        std::string command = "\"" + exe + "\"";
        std::vector<char> line(command.begin(), command.end());
        line.push_back('\0');
        PROCESS_INFORMATION pi{};
        BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 dir.empty() ? nullptr : dir.c_str(), &si, &pi);
        CloseHandle(childOut);
        if (!console) CloseHandle(childIn);
        if (!ok) return false;
        CloseHandle(pi.hThread);
        process = pi.hProcess;
        reader = std::thread([this] { readLoop(); });
        return true;
    }

    ~Engine() {
        if (process) {
            if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0) TerminateProcess(process, 1);
            WaitForSingleObject(process, 5000);
        }
        closeInput();
        if (reader.joinable()) reader.join();
        if (outRead) CloseHandle(outRead);
        if (process) CloseHandle(process);
    }

    bool send(const std::string& text) {
        DWORD written = 0;
        return WriteFile(inWrite, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }

    void closeInput() {
        if (inWrite) CloseHandle(inWrite);
        inWrite = nullptr;
    }

    // The next line starting with prefix within timeoutMs; lines before it are dropped.
    bool waitFor(const std::string& prefix, int timeoutMs, Line* found = nullptr) {
        std::unique_lock<std::mutex> lock(mutex);
        auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            while (!lines.empty()) {
                Line l = lines.front();
                lines.pop_front();
                if (l.text.compare(0, prefix.size(), prefix) == 0) {
                    if (found) *found = l;
                    return true;
                }
                seen.push_back(l.text);
            }
            if (closed) return false;
            if (arrived.wait_until(lock, deadline) == std::cv_status::timeout && lines.empty()) return false;
        }
    }

    // Lines dropped so far by waitFor, then forgets them.
    std::vector<std::string> dropped() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> d;
        d.swap(seen);
        return d;
    }

    // Whether a line starting with prefix is already in, without taking it.
    bool holds(const std::string& prefix) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const Line& l : lines)
            if (l.text.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }

    // Exit code, or -1 if the engine still runs after timeoutMs.
    int waitExit(int timeoutMs) {
        if (WaitForSingleObject(process, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return -1;
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        return static_cast<int>(code);
    }

private:
    void readLoop() {
        std::string partial;
        char chunk[4096];
        DWORD n = 0;
        while (ReadFile(outRead, chunk, sizeof chunk, &n, nullptr) && n > 0) {
            Clock::time_point now = Clock::now();
            std::lock_guard<std::mutex> lock(mutex);
            for (DWORD i = 0; i < n; ++i) {
                if (chunk[i] == '\n') {
                    if (!partial.empty() && partial.back() == '\r') partial.pop_back();
                    lines.push_back({partial, now});
                    partial.clear();
                } else {
                    partial += chunk[i];
                }
            }
            arrived.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
        arrived.notify_all();
    }

    HANDLE process = nullptr;
    HANDLE inWrite = nullptr;
    HANDLE outRead = nullptr;
    std::thread reader;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Line> lines;
    std::vector<std::string> seen;
    bool closed = false;
};

int passed = 0;
int failed = 0;

void report(const char* name, bool ok, const std::string& detail = "") {
    (ok ? passed : failed)++;
    std::printf("%s %s%s%s\n", ok ? "PASS" : "FAIL", name, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string exePath;

bool startPiped(Engine& e, const std::string& dir = "") {
    if (e.start(exePath, dir, false)) return true;
    report("engine starts", false, "CreateProcess failed");
    return false;
}

bool anyStarts(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// Nodes of the last "info depth 10 score" line, or -1. The "currmove" lines of a long
// iteration come by the clock, so only the iteration's result line can be compared.
long long depthTenNodes(const std::vector<std::string>& lines) {
    long long nodes = -1;
    for (const std::string& l : lines) {
        if (l.compare(0, 20, "info depth 10 score ") != 0) continue;
        size_t at = l.find(" nodes ");
        if (at != std::string::npos) nodes = std::atoll(l.c_str() + at + 7);
    }
    return nodes;
}

std::string tempDir() {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string dir = std::string(base) + "kestrin_driver_" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

void pipeCases(long long expectedNodes) {
    {
        Engine e;
        if (!startPiped(e)) return;
        e.send("uci\n");
        report("uci answers uciok", e.waitFor("uciok", 5000));
        e.send("isready\n");
        report("isready answers readyok", e.waitFor("readyok", 2000));

        e.send("go infinite\n");
        pause(300);
        e.send("isready\n");
        Line ready;
        bool answered = e.waitFor("readyok", 500, &ready);
        report("isready is answered during go infinite", answered && !e.holds("bestmove"));
        auto sent = Clock::now();
        e.send("stop\n");
        Line best;
        bool stopped = e.waitFor("bestmove", 1000, &best);
        int took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
        report("stop answers bestmove within 200 ms", stopped && took <= 200, "took " + std::to_string(took) + " ms");

        sent = Clock::now();
        e.send("go movetime 500\n");
        stopped = e.waitFor("bestmove", 3000, &best);
        took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
        report("go movetime 500 answers in 450..700 ms", stopped && took >= 450 && took <= 700,
               "took " + std::to_string(took) + " ms");

        // A line that comes too early is dropped while waiting for the other one.
        e.send("go infinite\n");
        pause(200);
        e.send("stop\nisready\n");
        bool first = e.waitFor("bestmove", 1000);
        report("stop+isready in one write: bestmove, then readyok",
               first && !anyStarts(e.dropped(), "readyok") && e.waitFor("readyok", 1000));

        e.send("go infinite\n");
        pause(200);
        e.send("isready\nstop\n");
        first = e.waitFor("readyok", 1000);
        report("isready+stop in one write: readyok, then bestmove",
               first && !anyStarts(e.dropped(), "bestmove") && e.waitFor("bestmove", 1000));

        sent = Clock::now();
        e.send("go movetime 500\n");
        pause(100);
        e.send("isre");
        stopped = e.waitFor("bestmove", 3000, &best);
        took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
        report("half a line pending: go movetime 500 still answers in 450..700 ms",
               stopped && took >= 450 && took <= 700, "took " + std::to_string(took) + " ms");
        e.dropped();
        e.send("ady\n");
        report("the completed half line is answered", e.waitFor("readyok", 1000) && e.dropped().empty());

        e.send("quit\n");
        int code = e.waitExit(2000);
        report("quit exits with code 0", code == 0, "exit code " + std::to_string(code));
    }
    {
        // A fresh engine, as the Linux count was taken: the table and the history start empty.
        Engine e;
        if (!startPiped(e)) return;
        e.send("uci\nposition startpos\ngo depth 10\n");
        bool done = e.waitFor("bestmove", 60000);
        long long nodes = depthTenNodes(e.dropped());
        report("go depth 10 from the start position: the Linux node count", done && nodes == expectedNodes,
               std::to_string(nodes) + " nodes, Linux " + std::to_string(expectedNodes));
        e.send("quit\n");
    }
    {
        // Four threads: all of them search, all of them stop for the bestmove.
        Engine e;
        if (!startPiped(e)) return;
        e.send("setoption name Threads value 4\nposition startpos\ngo infinite\n");
        pause(500);
        auto sent = Clock::now();
        e.send("stop\n");
        Line best;
        bool stopped = e.waitFor("bestmove", 2000, &best);
        int took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
        report("Threads 4: go infinite, stop answers bestmove within 200 ms", stopped && took <= 200,
               "took " + std::to_string(took) + " ms");
        e.send("quit\n");
        int code = e.waitExit(2000);
        report("Threads 4: quit exits with code 0", code == 0, "exit code " + std::to_string(code));
    }
    {
        Engine e;
        if (!startPiped(e)) return;
        e.send("go infinite\n");
        pause(300);
        auto closedAt = Clock::now();
        e.closeInput();
        int code = e.waitExit(1000);
        int took = msSince(closedAt);
        report("standard input closed during go infinite: exit 0 within a second", code == 0,
               "exit code " + std::to_string(code) + " after " + std::to_string(took) + " ms");
    }
    {
        // outer runs inner in place; inside, outer is refused, and so is inner itself.
        std::string dir = tempDir();
        std::ofstream(dir + "\\outer") << "isready\npgo inner\nposition startpos moves e2e4\nboard\n";
        std::ofstream(dir + "\\inner")
            << "position startpos moves d2d4 d7d5\nboard\npgo outer\npgo inner\nisready\n";
        Engine e;
        if (!startPiped(e, dir)) return;
        e.send("pgo outer\nquit\n");
        int code = e.waitExit(5000);
        e.waitFor("no such line", 1000);
        std::vector<std::string> out = e.dropped();
        std::string got;
        for (const std::string& l : out) {
            std::string item = l == "readyok" ? l : l.compare(0, 5, "keys.") == 0 ? "keys " + l.substr(l.find_last_of(' ') + 1) : "";
            if (!item.empty()) got += (got.empty() ? "" : ", ") + item;
        }
        std::string want = "readyok, keys 2, readyok, keys 1";
        report("pgo: a command file runs a second one, neither is entered again", code == 0 && got == want,
               "got [" + got + "]");
        DeleteFileA((dir + "\\outer").c_str());
        DeleteFileA((dir + "\\inner").c_str());
        RemoveDirectoryA(dir.c_str());
    }
}

// Key events for text, down and up per character; '\r' is Enter. With enterUp false the
// last Enter's key-up is left out.
std::vector<INPUT_RECORD> keys(const std::string& text, bool enterUp = true) {
    std::vector<INPUT_RECORD> records;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        for (int down = 1; down >= 0; --down) {
            if (!down && c == '\r' && i + 1 == text.size() && !enterUp) continue;
            INPUT_RECORD r{};
            r.EventType = KEY_EVENT;
            r.Event.KeyEvent.bKeyDown = down;
            r.Event.KeyEvent.wRepeatCount = 1;
            r.Event.KeyEvent.wVirtualKeyCode = c == '\r' ? VK_RETURN : static_cast<WORD>(VkKeyScanA(c) & 0xff);
            r.Event.KeyEvent.uChar.UnicodeChar = static_cast<WCHAR>(c);
            records.push_back(r);
        }
    }
    return records;
}

bool type(HANDLE console, const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    return WriteConsoleInputW(console, records.data(), static_cast<DWORD>(records.size()), &written) &&
           written == records.size();
}

void consoleCases() {
    HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode)) {
        report("standard input is a console", false, "GetConsoleMode failed");
        return;
    }
    // No echo, so the typed commands do not run into this driver's report lines.
    SetConsoleMode(console, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    FlushConsoleInputBuffer(console);
    Engine e;
    if (!e.start(exePath, "", true)) {
        report("engine starts on the console", false, "CreateProcess failed");
        return;
    }
    type(console, keys("uci\r"));
    report("console: uci answers uciok", e.waitFor("uciok", 5000));

    // The first poll sets the console up; after that, typed lines reach the search.
    type(console, keys("go infinite\r", false));
    pause(300);
    type(console, keys("isready\r", false));
    report("console: isready is answered during go infinite", e.waitFor("readyok", 1000) && !e.holds("bestmove"));
    auto sent = Clock::now();
    type(console, keys("stop\r", false));
    Line best;
    bool stopped = e.waitFor("bestmove", 1000, &best);
    int took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
    report("console: stop answers bestmove within 200 ms", stopped && took <= 200, "took " + std::to_string(took) + " ms");

    // One pending event (the Enter's key-up after the line was read) must not make the poll
    // read: that read would wait for a whole line and hold the search past its time.
    sent = Clock::now();
    type(console, keys("go movetime 500\r", false));
    pause(100);
    std::vector<INPUT_RECORD> up = keys("\r");
    up.erase(up.begin());
    type(console, up);
    stopped = e.waitFor("bestmove", 3000, &best);
    took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
    report("console: a single pending event does not block go movetime 500 (450..700 ms)",
           stopped && took >= 450 && took <= 700, "took " + std::to_string(took) + " ms");

    // Two pending events do: the poll reads and waits for the line, so the search answers
    // only once the line is complete, late.
    sent = Clock::now();
    type(console, keys("go movetime 300\r", false));
    pause(100);
    type(console, keys("is"));
    pause(700);
    bool early = e.holds("bestmove");
    type(console, keys("ready\r"));
    bool ready = e.waitFor("readyok", 1000);
    stopped = e.waitFor("bestmove", 1000, &best);
    took = stopped ? static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(best.at - sent).count()) : -1;
    report("console: two pending events make the poll read the line", !early && ready && stopped && took >= 800,
           "bestmove after " + std::to_string(took) + " ms");

    type(console, keys("quit\r"));
    int code = e.waitExit(2000);
    report("console: quit exits with code 0", code == 0, "exit code " + std::to_string(code));
    SetConsoleMode(console, mode);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ENGINE NODES | %s ENGINE console\n", argv[0], argv[0]);
        return 2;
    }
    exePath = argv[1];
    if (std::string(argv[2]) == "console") consoleCases();
    else pipeCases(std::atoll(argv[2]));
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
