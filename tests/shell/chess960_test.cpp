// UCI_Chess960: castling read and written as the king taking its own rook, castling fields read
// as X-FEN or Shredder-FEN and written as Shredder-FEN; without it, chess's notation and rights.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "protocol_helpers.h"

namespace {

// One position command and what "d" shows after it: its Fen line and the "info string" lines
// the command printed.
struct Case {
    std::string setup;
    std::string fen;
    Lines messages;
};

// Every case in one engine run, the option set once before the first.
void expectShown(bool chess960, const std::vector<Case>& cases) {
    std::string input = std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false") + "\n";
    for (const Case& c : cases) input += c.setup + "\nd\n";
    std::vector<Case> shown(1);
    for (const std::string& line : engineOutput(input)) {
        if (startsWith(line, "info string ")) shown.back().messages.push_back(line);
        if (startsWith(line, "Fen: ")) {
            shown.back().fen = line.substr(5);
            shown.emplace_back();
        }
    }
    shown.pop_back();
    ASSERT_EQ(shown.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(shown[i].fen, cases[i].fen) << cases[i].setup;
        EXPECT_EQ(shown[i].messages, cases[i].messages) << cases[i].setup;
    }
}

// The position before White castles in the Italian game.
const std::string Italian = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6";

TEST(Chess960, CastlingIsTheKingTakingItsOwnRook) {
    expectShown(true, {
        // Line 1 of openings960.epd: Black's king and rook change places at once; White
        // castles once g1 is clear. Castling spends both of that side's rights.
        {"position fen bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR w HAgd - 0 1 moves g1f3 f8g8",
         "bbnrqrkn/pppppppp/8/8/8/5N2/PPPPPPPP/RBQNBK1R w HA - 2 2", {}},
        {"position fen bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR w HAgd - 0 1 moves g1f3 f8g8 f1h1",
         "bbnrqrkn/pppppppp/8/8/8/5N2/PPPPPPPP/RBQNBRK1 b - - 3 2", {}},
        // The other side's rights stay, by their rook's file.
        {"position fen rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1 moves b1a1",
         "rk4r1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 b ga - 1 1", {}},
        {"position fen rk4r1/pppppppp/8/8/8/8/PPPPPPPP/RK4R1 w GAga - 0 1 moves b1a1 b8g8",
         "r4rk1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 w - - 2 2", {}},
        // The king already on its square, the rook already on its own, both swapped.
        {"position fen 4k3/8/8/8/8/8/8/R5KR w HA - 0 1 moves g1h1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1", {}},
        {"position fen 4k3/8/8/8/8/8/8/R1K4R w HA - 0 1 moves c1a1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1", {}},
        {"position fen 4k3/8/8/8/8/8/8/R3KR2 w FA - 0 1 moves e1f1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1", {}},
        {"position fen 4k3/8/8/8/8/8/8/R4KR1 w GA - 0 1 moves f1g1", "4k3/8/8/8/8/8/8/R4RK1 b - - 1 1", {}},
        {"position fen 4k3/8/8/8/8/8/8/2RK3R w HC - 0 1 moves d1c1", "4k3/8/8/8/8/8/8/2KR3R b - - 1 1", {}},
        // The king's step to the square it would castle to is a plain king move.
        {"position fen 4k3/8/8/8/8/8/8/R4K1R w HA - 0 1 moves f1g1", "4k3/8/8/8/8/8/8/R5KR b - - 1 1", {}},
        // Only the king's squares must be safe: the rook may start and land attacked.
        {"position fen 3k3r/8/8/8/8/8/8/R4K1R w HA - 0 1 moves f1h1", "3k3r/8/8/8/8/8/8/R4RK1 b - - 1 1", {}},
        {"position fen 3r3k/8/8/8/8/8/8/RK6 w A - 0 1 moves b1a1", "3r3k/8/8/8/8/8/8/2KR4 b - - 1 1", {}},
        // Chess's own arrangement, in the same notation.
        {Italian + " e1h1", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b ha - 5 4", {}},
        {"position fen r3kbnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/R3KBNR w KQkq - 0 1 moves e1a1 e8a8",
         "2kr1bnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/2KR1BNR w - - 2 2", {}},
    });
}

TEST(Chess960, CastlingFieldsAreReadAsXFenOrShredderFen) {
    expectShown(true, {
        {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", {}},
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
         "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", {}},
        {"position fen nbnrkrbq/pppppppp/8/8/8/8/PPPPPPPP/NBNRKRBQ w KQkq - 0 1",
         "nbnrkrbq/pppppppp/8/8/8/8/PPPPPPPP/NBNRKRBQ w FDfd - 0 1", {}},
        // Two rooks on one side: K is the outer one, a file letter names the inner one.
        {"position fen 4k3/8/8/8/8/8/8/1K3R1R w K - 0 1", "4k3/8/8/8/8/8/8/1K3R1R w H - 0 1", {}},
        {"position fen 4k3/8/8/8/8/8/8/1K3R1R w F - 0 1", "4k3/8/8/8/8/8/8/1K3R1R w F - 0 1", {}},
        {"position fen 1r2k1rr/8/8/8/8/8/8/4K3 b kq - 0 1", "1r2k1rr/8/8/8/8/8/8/4K3 b hb - 0 1", {}},
        // A letter with no rook of that colour on its square grants nothing.
        {"position fen 4k3/8/8/8/8/8/8/R3K3 w HAa - 0 1", "4k3/8/8/8/8/8/8/R3K3 w A - 0 1", {}},
    });
}

// Each refusal names the move, and the legal White move after it is not played either.
TEST(Chess960, IllegalCastlingIsRefusedAndEndsTheList) {
    auto refused = [](const std::string& fen, const std::string& castle, const std::string& next) {
        return Case{"position fen " + fen + " moves " + castle + " " + next, fen, {"info string illegal move: " + castle}};
    };
    expectShown(true, {
        refused("3kr3/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", "h1h2"),      // through an attacked square
        refused("6r1/3k4/8/8/8/8/8/R4K1R w HA - 0 1", "f1h1", "a1a2"),   // onto one
        refused("3k4/8/8/8/8/8/5r2/R4K1R w HA - 0 1", "f1a1", "f1e1"),   // out of check
        refused("3k4/8/8/8/8/8/8/rR2K3 w B - 0 1", "e1b1", "e1e2"),      // the rook uncovers c1
        refused("3k4/8/8/8/8/8/8/1K1N3R w H - 0 1", "b1h1", "d1c3"),     // a man on the king's path
        refused("3k4/8/8/8/8/8/8/RN3K2 w A - 0 1", "f1a1", "b1c3"),      // on the rook's path only
        refused("3k4/8/8/8/8/8/8/5BKR w H - 0 1", "g1h1", "f1e2"),       // on the rook's square
        refused("3k4/8/8/8/8/8/8/R4K1R w A - 0 1", "f1h1", "h1h2"),      // no right for that rook
        // The king's two-square move is no castling text here.
        {Italian + " e1g1 d2d3", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w HAha - 4 4",
         {"info string illegal move: e1g1"}},
    });
}

TEST(Chess960, WithoutTheOptionCastlingIsTheKingsTwoSquareMove) {
    const Lines dropped4 = {"info string castling rights dropped: 4 of them need UCI_Chess960"};
    const Lines dropped1 = {"info string castling rights dropped: 1 of them need UCI_Chess960"};
    expectShown(false, {
        {Italian + " e1h1 d2d3", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
         {"info string illegal move: e1h1"}},
        {Italian + " e1g1", "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 5 4", {}},
        {"position startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {}},
        // Rights only Chess960 could carry out are dropped and counted, once per position.
        {"position fen bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR w HAgd - 0 1",
         "bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR w - - 0 1", dropped4},
        {"position fen r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1", dropped1},
        // A letter that names no rook is no Chess960 right.
        {"position fen r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "r3k3/8/8/8/8/8/8/R3K2R w KQq - 0 1", {}},
        {"position fen r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {}},
        // Switched off with a Chess960 position set: its rights go as a FEN would lose them, so
        // no castling and king step share a text; chess's rights stay.
        {"setoption name UCI_Chess960 value true\nposition fen 4k3/8/8/8/8/8/8/R4K1R w HA - 0 1\n"
         "setoption name UCI_Chess960 value false",
         "4k3/8/8/8/8/8/8/R4K1R w - - 0 1", {"info string castling rights dropped: 2 of them need UCI_Chess960"}},
        {"setoption name UCI_Chess960 value true\nposition fen r3k1r1/8/8/8/8/8/8/R3K2R w KQkq - 0 1\n"
         "setoption name UCI_Chess960 value false",
         "r3k1r1/8/8/8/8/8/8/R3K2R w KQq - 0 1", dropped1},
    });
}

// The "move: leaves" lines of "perft 1", as move -> leaves.
std::map<std::string, std::string> perftMoves(bool chess960, const std::string& fen) {
    const Lines out = engineOutput(std::string("setoption name UCI_Chess960 value ") + (chess960 ? "true" : "false") +
                                   "\nposition fen " + fen + "\nperft 1\n");
    static const std::regex moveLine("([a-h][1-8][a-h][1-8][qrbn]?): ([0-9]+)");
    std::map<std::string, std::string> moves;
    std::smatch m;
    for (const std::string& line : out)
        if (std::regex_match(line, m, moveLine)) moves[m[1]] = m[2];
    return moves;
}

// The same moves both ways but for castling's text; a castling with no counterpart in chess
// leaves its text out of the chess list.
TEST(Chess960, PerftNamesCastlingInTheGamesNotation) {
    struct PerftCase {
        const char* fen;
        std::map<std::string, std::string> castling;  // Chess960 text -> chess text, "" for none
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", {{"e1h1", "e1g1"}, {"e1a1", "e1c1"}}},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", {{"e8h8", "e8g8"}, {"e8a8", "e8c8"}}},
        {"bbnrqkrn/pppppppp/8/8/8/8/PPPPPPPP/RBQNBKNR b HAgd - 0 1", {{"f8g8", ""}}},
    };
    for (const PerftCase& c : cases) {
        const auto chess = perftMoves(false, c.fen);
        auto renamed = perftMoves(true, c.fen);
        ASSERT_FALSE(renamed.empty()) << c.fen;
        for (const auto& [text, chessText] : c.castling) {
            ASSERT_EQ(renamed.count(text), 1u) << c.fen << ": no " << text;
            const std::string leaves = renamed[text];
            renamed.erase(text);
            if (!chessText.empty()) renamed[chessText] = leaves;
        }
        EXPECT_EQ(renamed, chess) << c.fen;
    }
}

}  // namespace
