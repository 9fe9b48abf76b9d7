// printLine: whole lines of up to the 4095 characters its buffer holds.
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

TEST(PrintLine, LinesUpToTheBufferAreWhole) {
    for (size_t length : {4094u, 4095u}) {
        const std::string text(length, 'a');
        const std::string out = captured([&] { printLine("%s", text.c_str()); });
        EXPECT_EQ(out.size(), length + 1);
        EXPECT_TRUE(out.compare(0, length, text) == 0 && out.back() == '\n') << length;
    }
}

TEST(PrintLine, LongerLinesAreCutToTheBuffer) {
    const std::string text(5000, 'b');
    // 4095 characters of text plus the newline; the other 905 are dropped.
    std::string expected(4096, 'b');
    expected.back() = '\n';
    const std::string out = captured([&] { printLine("%s", text.c_str()); });
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
}

}  // namespace
