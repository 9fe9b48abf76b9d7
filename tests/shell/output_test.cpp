// printLine: whole lines, however long.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "shell/io.h"

namespace {

// Everything printLine writes to standard output while the call runs.
template <typename Call> std::string captured(Call call) {
    // Text already buffered has to leave first, or the flush after the call would push it into the
    // sink.
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    if (!sink) return "<no temporary file>";
    int saved = dup(1);
    dup2(fileno(sink), 1);
    call();
    // Text still in the stdio buffer must go out while descriptor 1 is the sink, before dup2
    // brings back the real output.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    // Writes through descriptor 1 moved the offset it shares with the sink to the end.
    std::rewind(sink);
    for (int c; (c = std::fgetc(sink)) != EOF;) text += static_cast<char>(c);
    std::fclose(sink);
    return text;
}

TEST(PrintLine, FormatsAndEndsTheLine) {
    EXPECT_EQ(captured([] { printLine("id name %s", "Kestrin 10.32f"); }), "id name Kestrin 10.32f\n");
    // The newline is added even when the text already ends in one.
    EXPECT_EQ(captured([] { printLine("\n%s\n", "Kestrin 10.32f"); }), "\nKestrin 10.32f\n\n");
}

TEST(PrintLine, LongLinesAreWrittenWhole) {
    // Around the size the line is first made in, and far beyond it.
    for (size_t size : {4095, 4096, 4097, 70000}) {
        const std::string text(size, 'b');
        const std::string out = captured([&] { printLine("info string %s; end", text.c_str()); });
        EXPECT_EQ(out.size(), size + 18) << size;
        EXPECT_TRUE(out == "info string " + text + "; end\n") << size;
    }
}

}  // namespace
