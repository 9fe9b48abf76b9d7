#!/usr/bin/env python3
# The engine under wine with a terminal for its input and output, as a user at a console
# has it: lines typed into the terminal, answers read from what the console draws there.
# Checks the times of "go movetime 500" and of "stop" and "isready" typed in one burst, with
# slack for a loaded machine.   tests/windows/console_pty.py ENGINE.exe   (WINEPREFIX set up)
import os, pty, re, select, sys, time

engine = sys.argv[1]
pid, fd = pty.fork()
if pid == 0:
    os.execvp("wine", ["wine", engine])

seen = b""
# The console draws with terminal control codes around every character it updates.
codes = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def wait_for(word, timeout):
    global seen
    end = time.time() + timeout
    while time.time() < end:
        if word in codes.sub(b"", seen):
            seen = b""
            return True
        ready, _, _ = select.select([fd], [], [], 0.005)
        if ready:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                return False
    return False


def send(text):
    os.write(fd, text.encode())


failed = 0


def report(what, ok, detail=""):
    global failed
    failed += not ok
    print(("PASS " if ok else "FAIL ") + what + (": " + detail if detail else ""))


report("terminal: the banner is drawn", wait_for(b"Kestrin", 60))
# What is typed while wine sets the console up may be lost: ask until the engine answers.
answered = False
for _ in range(10):
    send("isready\r")
    if wait_for(b"readyok", 2):
        answered = True
        break
report("terminal: isready answers readyok", answered)
for _ in range(2):
    send("position startpos\r")
    send("isready\r")
    wait_for(b"readyok", 10)
    start = time.time()
    send("go movetime 500\r")
    ok = wait_for(b"bestmove", 10)
    took = (time.time() - start) * 1000
    report("terminal: go movetime 500 answers in 450..700 ms", ok and 450 <= took <= 700, "took %.0f ms" % took)
send("go infinite\r")
time.sleep(0.5)
seen = b""
start = time.time()
send("stop\risready\r")
stopped = wait_for(b"bestmove", 10)
took = (time.time() - start) * 1000
ready = wait_for(b"readyok", 10)
report("terminal: stop and isready in one burst answer within 200 ms", stopped and ready and took <= 200,
       "bestmove after %.0f ms" % took)
send("quit\r")
_, status = os.waitpid(pid, 0)
report("terminal: quit exits with code 0", os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0)
sys.exit(1 if failed else 0)
