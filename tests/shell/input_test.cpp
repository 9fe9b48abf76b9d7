// The engine's own buffer on descriptor 0, tested by pointing descriptor 0 at a pipe or a
// file inside this process.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "shell/input.h"
#include "shell/uci.h"

namespace {

class StandardInput : public ::testing::Test {
protected:
    void SetUp() override {
        saved = dup(0);
        ASSERT_GE(saved, 0);
    }
    void TearDown() override {
        if (writer >= 0) close(writer);
        dup2(saved, 0);
        close(saved);
        resetInput();
    }
    // Descriptor 0 becomes the read end of a new pipe; writer is its write end.
    void usePipe() {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        dup2(p[0], 0);
        close(p[0]);
        writer = p[1];
        resetInput();
    }
    // Descriptor 0 reads the given bytes from a file.
    void useFile(const std::string& bytes) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fflush(f);
        std::rewind(f);
        dup2(fileno(f), 0);
        std::fclose(f);
        resetInput();
    }
    void put(const std::string& bytes) {
        ASSERT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::string next() {
        int n = readInputLine(line);
        return n < 0 ? std::string("<end>") : std::string(line, n);
    }

    int saved = -1;
    int writer = -1;
    char line[LineChars + 1];
};

TEST_F(StandardInput, EmptyPipeIsNotWaiting) {
    usePipe();
    EXPECT_EQ(inputWaiting(), 0);
    EXPECT_EQ(inputWaiting(), 0);
}

TEST_F(StandardInput, LineInThePipeIsWaiting) {
    usePipe();
    put("isready\n");
    EXPECT_EQ(inputWaiting(), 1);
    EXPECT_EQ(next(), "isready");
    EXPECT_EQ(inputWaiting(), 0);
}

TEST_F(StandardInput, LineAlreadyInTheOwnBufferIsWaiting) {
    usePipe();
    put("stop\nisready\n");
    EXPECT_EQ(next(), "stop");
    // The second line came in with the first read; the pipe itself is empty now.
    EXPECT_EQ(inputWaiting(), 1);
    EXPECT_EQ(next(), "isready");
    EXPECT_EQ(inputWaiting(), 0);
}

TEST_F(StandardInput, PartOfALineIsNotWaitingUntilItsEnd) {
    usePipe();
    put("pondo");
    EXPECT_EQ(inputWaiting(), 0);
    put("nhit\r\n");
    EXPECT_EQ(inputWaiting(), 1);
    EXPECT_EQ(next(), "pondonhit");
}

TEST_F(StandardInput, ClosedPipeIsWaitingAndReadsEndOfInput) {
    usePipe();
    put("quit");  // last line without a newline
    close(writer);
    writer = -1;
    EXPECT_EQ(inputWaiting(), 1);
    EXPECT_EQ(next(), "quit");
    EXPECT_EQ(inputWaiting(), 1);
    EXPECT_EQ(next(), "<end>");
    EXPECT_EQ(next(), "<end>");
}

TEST_F(StandardInput, CarriageReturnEndingALineIsDropped) {
    useFile("uci\r\n\r\na\rb\r\n\r\r\n");
    EXPECT_EQ(next(), "uci");
    EXPECT_EQ(next(), "");
    EXPECT_EQ(next(), "a\rb");
    EXPECT_EQ(next(), "\r");
    EXPECT_EQ(next(), "<end>");
}

TEST_F(StandardInput, LongLineIsReadInPieces) {
    useFile(std::string(70000, 'a') + "\nisready\n" + std::string(LineChars, 'b') + "\n" +
            std::string(LineChars + 1, 'c') + "\n");
    EXPECT_EQ(next(), std::string(LineChars, 'a'));
    EXPECT_EQ(next(), std::string(70000 - LineChars, 'a'));
    EXPECT_EQ(next(), "isready");
    // Exactly a piece, then its newline: one line, no empty one after it.
    EXPECT_EQ(next(), std::string(LineChars, 'b'));
    EXPECT_EQ(next(), std::string(LineChars, 'c'));
    EXPECT_EQ(next(), "c");
    EXPECT_EQ(next(), "<end>");
}

TEST_F(StandardInput, ReadLineTokenizesEachPieceAsItsOwnLine) {
    char tokens[MaxTokens][TokenSize];
    static char line[LineChars + 1];
    // The first piece is separators only; the command after them is a line of its own.
    useFile(std::string(LineChars, ' ') + "isready now\n");
    EXPECT_EQ(readLine(nullptr, line, tokens), 0);
    EXPECT_EQ(readLine(nullptr, line, tokens), 2);
    EXPECT_STREQ(tokens[0], "isready");
    EXPECT_STREQ(line, "isready now");  // the text stays beside the tokens
    EXPECT_EQ(readLine(nullptr, line, tokens), -1);
    EXPECT_STREQ(tokens[0], "");
    EXPECT_STREQ(line, "");
}

TEST(FileLines, SameRulesAsStandardInput) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::string text = "board\r\n" + std::string(LineChars, 'x') + "\n" + std::string(LineChars + 2, 'y') + "\nend";
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    static char line[LineChars + 1];
    EXPECT_EQ(readFileLine(f, line), 5);
    EXPECT_STREQ(line, "board");
    EXPECT_EQ(readFileLine(f, line), LineChars);
    EXPECT_EQ(readFileLine(f, line), LineChars);
    EXPECT_EQ(readFileLine(f, line), 2);
    EXPECT_EQ(readFileLine(f, line), 3);
    EXPECT_STREQ(line, "end");
    EXPECT_EQ(readFileLine(f, line), -1);
    std::fclose(f);
}

}  // namespace
