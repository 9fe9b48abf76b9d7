// The options: their registry, the "uci" reply that announces them, and "setoption".
#include "shell/options.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "board/notation.h"
#include "search/shared.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/trans.h"
#include "search/worker.h"
#include "shell/engine.h"
#include "shell/io.h"
#include "shell/log.h"

// The seed of a game's weakened choices: the option's, or the clock's when it is 0, so that
// game after game differs unless a fixed seed asks for repeats.
void newGameSeed(Engine& e) {
    const int fixed = e.shared.options.strength.seed;
    e.shared.gameSeed = fixed != 0 ? static_cast<uint64_t>(fixed)
                                   : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

void reportChess960Rights(int dropped) {
    if (dropped) printLine("info string castling rights dropped: %d of them need UCI_Chess960", dropped);
}

namespace {

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Option names are matched without regard to case, as the protocol asks.
int namesEqual(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return 0;
    return *a == *b;
}

enum class OptionType { Spin, Check, Button, String };

struct Option {
    const char* name;
    OptionType type;
    int defaultValue;
    int min;
    int max;
    void (*apply)(Engine& e, int value);  // spin, check, button
    // A string option takes the value's text as it stands (the view lasts only for the call).
    void (*applyText)(Engine& e, std::string_view text) = nullptr;
    const char* defaultText = "";
    bool needsTables = false;  // announced and set only in a build that can load tables
    int (*machineMax)() = nullptr;  // a maximum the machine sets, asked for when it is needed
};

int maxOf(const Option& o) { return o.machineMax ? o.machineMax() : o.max; }

void setThreads(Engine& e, int n) {
    const int made = setThreadCount(e.pool, e.shared, n);
    if (made < n) printLine("info string only %d of %d threads could be made", made, n);
}


// Castling's notation in FENs and move texts; the game position carries it, so every position
// set up afterwards and every search copied from it reads and writes that way. Rights that
// only Chess960 notation names go when it is switched off, as a FEN read without it drops them.
void setChess960(Engine& e, int on) {
    e.game.chess960 = on != 0;
    if (!on) reportChess960Rights(dropChess960Rights(e.game));
}

// The folders of SyzygyPath loaded at once, or none: a bad folder or file loads nothing and
// the engine plays on without tables.
void loadTablePath(Engine& e) {
    TablebaseOptions& tb = e.shared.options.tb;
    const TbLoadResult r = loadTablebases(e.tablePath, e.verifyTables);
    tb.largest = r.code == TbLoadCode::Loaded ? r.largest : 0;
    tb.probeMen = std::min(tb.largest, tb.probeLimit);
    if (r.code == TbLoadCode::Loaded)
        printLine("info string found %d tablebases up to %d men%s", r.tables, r.largest, r.detail);
    else if (r.code != TbLoadCode::Unloaded)
        printLine("info string %s; no tablebases loaded", r.detail);
}

void setSyzygyPath(Engine& e, std::string_view text) {
    const bool none = text.empty() || text == "<empty>";
    e.tablePath = none ? std::string_view{} : text;
    loadTablePath(e);
}

// The folders' own sum lists read too: every file they name is read whole, so only when asked.
void setSyzygyVerify(Engine& e, int on) {
    if (e.verifyTables == (on != 0)) return;
    e.verifyTables = on != 0;
    if (!e.tablePath.empty()) loadTablePath(e);
}

void setSyzygyProbeLimit(Engine& e, int men) {
    TablebaseOptions& tb = e.shared.options.tb;
    tb.probeLimit = men;
    tb.probeMen = std::min(tb.largest, men);
}

// Announced by "uci" in this order, with their defaults (the values a GUI resets to).
const Option options[] = {
    {"Hash", OptionType::Spin, DefaultHashMB, MinHashMB, std::min(HashLimitMB, MaxHashMB),
     [](Engine& e, int mb) { resizeTable(e, clamp(mb, MinHashMB, e.limits.hashMB)); }},
    {"Moves", OptionType::Spin, DefaultMoves, 20, 30, [](Engine& e, int moves) { e.shared.options.moves = moves; }},
    {"Clear Hash", OptionType::Button, 0, 0, 0, [](Engine& e, int) { transClear(e.table); }},
    // Announced so that GUIs let the engine ponder; the search needs nothing of it.
    {"Ponder", OptionType::Check, 0, 0, 1, [](Engine&, int) {}},
    {"Move Overhead", OptionType::Spin, DefaultMoveOverhead, 0, 5000,
     [](Engine& e, int ms) { e.shared.options.moveOverhead = ms; }},
    {"Threads", OptionType::Spin, 1, 1, 0, setThreads, nullptr, "", false, threadLimit},
    {"MultiPV", OptionType::Spin, 1, 1, MaxMoves, [](Engine& e, int lines) { e.shared.options.multiPV = lines; }},
    {"UCI_Chess960", OptionType::Check, 0, 0, 1, setChess960},
    {"SyzygyPath", OptionType::String, 0, 0, 0, nullptr, setSyzygyPath, "", true},
    {"SyzygyVerify", OptionType::Check, 0, 0, 1, setSyzygyVerify, nullptr, "", true},
    {"SyzygyProbeDepth", OptionType::Spin, 1, 1, 100, [](Engine& e, int plies) { e.shared.options.tb.probeDepth = plies; },
     nullptr, "", true},
    {"Syzygy50MoveRule", OptionType::Check, 1, 0, 1, [](Engine& e, int on) { e.shared.options.tb.rule50 = on != 0; },
     nullptr, "", true},
    {"SyzygyProbeLimit", OptionType::Spin, 7, 0, 7, setSyzygyProbeLimit, nullptr, "", true},
    {"UCI_LimitStrength", OptionType::Check, 0, 0, 1, [](Engine& e, int on) { e.shared.options.strength.limit = on != 0; }},
    {"UCI_Elo", OptionType::Spin, DefaultElo, MinElo, TopElo, [](Engine& e, int elo) { e.shared.options.strength.elo = elo; }},
    {"Skill Level", OptionType::Spin, FullSkill, 0, FullSkill,
     [](Engine& e, int skill) { e.shared.options.strength.skill = skill; }},
    // Takes effect at once, as a new game would.
    {"Strength Seed", OptionType::Spin, 0, 0, 1000000000,
     [](Engine& e, int seed) {
         e.shared.options.strength.seed = seed;
         newGameSeed(e);
     }},
    {"UCI_ShowWDL", OptionType::Check, 0, 0, 1, [](Engine& e, int on) { e.shared.options.showWdl = on != 0; }},
#ifndef __EMSCRIPTEN__  // a wasm engine has no file of the user's to write to
    {"Debug Log File", OptionType::String, 0, 0, 0, nullptr, [](Engine& e, std::string_view path) {
         if (e.limits.debugLog) setDebugLog(path);
     }},
#endif
};

bool offered(const Option& o) { return !o.needsTables || tablebasesBuiltIn(); }

}  // namespace

void uciCommand(Engine& e) {
    e.shared.options.uciMode = true;
    printLine("id name %s", EngineName);
    printLine("id author %s", EngineAuthor);
    for (const Option& o : options) {
        if (!offered(o)) continue;
        switch (o.type) {
        case OptionType::Spin:
            printLine("option name %s type spin default %d min %d max %d", o.name, o.defaultValue, o.min, maxOf(o));
            break;
        case OptionType::Check:
            printLine("option name %s type check default %s", o.name, o.defaultValue ? "true" : "false");
            break;
        case OptionType::Button: printLine("option name %s type button", o.name); break;
        case OptionType::String:
            printLine("option name %s type string default %s", o.name, *o.defaultText ? o.defaultText : "<empty>");
            break;
        }
    }
    printLine("uciok");
}

// "setoption name N... [value V]": the name is every token up to "value", the value the text
// after it.
int readOptionSetting(int n, const char (*tokens)[TokenSize], const char* line, OptionSetting& setting) {
    if (n < 3 || !tokenEquals(tokens[1], "name")) return 0;
    int valueSlot = 2;
    while (valueSlot < n && !tokenEquals(tokens[valueSlot], "value")) ++valueSlot;
    if (valueSlot == 2) return 0;
    setting.name[0] = '\0';
    for (int i = 2; i < valueSlot; ++i) {
        if (std::strlen(setting.name) + std::strlen(tokens[i]) + 2 > sizeof setting.name) return 0;  // no option is this long
        if (i > 2) std::strcat(setting.name, " ");
        std::strcat(setting.name, tokens[i]);
    }
    setting.hasValue = valueSlot < n;
    setting.valueTokens = setting.hasValue ? n - valueSlot - 1 : 0;
    setting.value = textAfterToken(line, valueSlot);
    return 1;
}

// A value other than one token does nothing to an option that is not a string: a spin reads
// one number, a check one word.
void setOptionCommand(Engine& e, int n, Tokens tokens, const char* line) {
    OptionSetting setting;
    if (!readOptionSetting(n, tokens, line, setting)) return;
    for (const Option& o : options) {
        if (!offered(o) || !namesEqual(setting.name, o.name)) continue;
        if (o.type != OptionType::String && setting.hasValue && setting.valueTokens != 1) return;
        const char* word = tokens[n - 1];  // with a value of one token, that token
        switch (o.type) {
        case OptionType::Button: o.apply(e, 0); break;
        case OptionType::Check:
            if (setting.hasValue) o.apply(e, namesEqual(word, "true") ? 1 : 0);
            break;
        case OptionType::Spin:
            if (setting.hasValue) o.apply(e, clamp(tokenValue(word), o.min, maxOf(o)));
            break;
        case OptionType::String:
            if (setting.hasValue) o.applyText(e, setting.value);
            break;
        }
        return;
    }
    printLine("info string unknown option: %s", setting.name);
}
