#include "support/engine_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Moves whatever output is available into pending; waits at most timeoutMs for some.
void collect(EngineProcess& e, int timeoutMs) {
    if (e.outputClosed || e.fromChild < 0) return;
    pollfd p{e.fromChild, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) return;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(e.fromChild, chunk, sizeof chunk);
        if (n > 0) {
            e.pending.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) e.outputClosed = true;
        else if (errno == EINTR) continue;
        else if (errno != EAGAIN && errno != EWOULDBLOCK) e.outputClosed = true;
        return;
    }
}

bool takeLine(EngineProcess& e, std::string& line) {
    size_t newline = e.pending.find('\n');
    if (newline == std::string::npos) return false;
    line.assign(e.pending, 0, newline);
    e.pending.erase(0, newline + 1);
    return true;
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

EngineProcess::~EngineProcess() {
    closeInput(*this);
    if (pid > 0 && exitCode < 0) {
        if (waitExit(*this, 0) < 0) {
            kill(pid, SIGKILL);
            waitExit(*this, 5000);
        }
    }
    if (fromChild >= 0) close(fromChild);
}

bool startEngine(EngineProcess& e, const char* path, const std::vector<std::string>& args) {
#ifdef KESTRIN_BINARY
    if (!path) path = KESTRIN_BINARY;
#endif
    if (!path) return false;
    // A child that has gone must fail a write, not kill the test program.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(in[0]), close(in[1]), close(out[0]), close(out[1]);
        return false;
    }
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        execv(path, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    e.pid = pid;
    e.toChild = in[1];
    e.fromChild = out[0];
    e.pending.clear();
    e.outputClosed = false;
    e.exitCode = -1;
    setNonBlocking(e.toChild);
    setNonBlocking(e.fromChild);
    return true;
}

bool sendRaw(EngineProcess& e, std::string_view bytes) {
    // A child that stops reading must not hang the test.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!bytes.empty()) {
        if (remainingMs(deadline) == 0) return false;
        if (e.toChild < 0) return false;
        ssize_t n = write(e.toChild, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The pipe is full: drain the child's output while it reads, so neither side blocks.
        pollfd p[2] = {{e.toChild, POLLOUT, 0}, {e.fromChild, POLLIN, 0}};
        int count = e.outputClosed ? 1 : 2;
        if (poll(p, count, 1000) < 0 && errno != EINTR) return false;
        if (count == 2 && p[1].revents) collect(e, 0);
        if (p[0].revents & (POLLERR | POLLHUP)) return false;
    }
    return true;
}

bool sendLine(EngineProcess& e, std::string_view line) {
    std::string text(line);
    text += '\n';
    return sendRaw(e, text);
}

bool readLine(EngineProcess& e, std::string& line, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (takeLine(e, line)) return true;
        if (e.outputClosed) {
            if (e.pending.empty()) return false;
            line = std::move(e.pending);
            e.pending.clear();
            return true;
        }
        int left = remainingMs(deadline);
        collect(e, left);
        if (left == 0 && e.pending.find('\n') == std::string::npos && !e.outputClosed) return false;
    }
}

std::vector<std::string> waitFor(EngineProcess& e, std::string_view prefix, int timeoutMs, bool* found) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    if (found) *found = false;
    std::string line;
    while (readLine(e, line, remainingMs(deadline))) {
        lines.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            if (found) *found = true;
            break;
        }
    }
    return lines;
}

std::vector<std::string> readAll(EngineProcess& e, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<std::string> lines;
    std::string line;
    while (readLine(e, line, remainingMs(deadline))) lines.push_back(line);
    return lines;
}

void closeInput(EngineProcess& e) {
    if (e.toChild >= 0) close(e.toChild);
    e.toChild = -1;
}

int waitExit(EngineProcess& e, int timeoutMs) {
    if (e.pid <= 0) return -1;
    if (e.exitCode >= 0) return e.exitCode;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        pid_t r = waitpid(e.pid, &status, WNOHANG);
        if (r == e.pid) {
            e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return e.exitCode;
        }
        if (r < 0 && errno != EINTR) return -1;
        if (remainingMs(deadline) == 0) return -1;
        // Keep the child's output flowing so it cannot block on a full pipe while ending.
        if (e.outputClosed) usleep(2000);
        else collect(e, 5);
    }
}

EngineRun runEngine(std::string_view input, int timeoutMs) {
    EngineRun run{{}, -1};
    EngineProcess e;
    if (!startEngine(e)) return run;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    sendRaw(e, input);
    closeInput(e);
    run.lines = readAll(e, remainingMs(deadline));
    run.exitCode = waitExit(e, remainingMs(deadline));
    return run;
}

bool startPastBanner(EngineProcess& e, int timeoutMs) {
    if (!startEngine(e)) return false;
    bool found = false;
    waitFor(e, "Kestrin", timeoutMs, &found);
    std::string empty;
    return found && readLine(e, empty, timeoutMs);
}
