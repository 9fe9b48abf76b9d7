#include "search/wdl.h"

#include <algorithm>
#include <cmath>

#include "board/types.h"

namespace {

// Cubic polynomials in the material / 58 (clamped to 10..78) for the centre a and the width b,
// in printed centipawns, fitted by bench/wdl_fit.py (bench/wdl_results.txt).
constexpr double CentreCoefficients[] = {65.0631, 11.2440, 24.5599, 4.2000};
constexpr double WidthCoefficients[] = {179.8439, -7.1874, -36.6394, 11.0142};
constexpr int MaterialLow = 10, MaterialHigh = 78;

double cubic(const double (&c)[4], double x) { return ((c[3] * x + c[2]) * x + c[1]) * x + c[0]; }

double logistic(double x) { return 1 / (1 + std::exp(-x)); }

}  // namespace

int wdlMaterial(const Position& pos) {
    int total = 0;
    for (const Colour c : {White, Black}) {
        const PieceList& l = listOf(pos, c);
        total += l.list[Pawn].count + 3 * (l.list[Knight].count + l.list[Bishop].count) + 5 * l.list[Rook].count +
                 9 * l.list[Queen].count;
    }
    return total;
}

Wdl wdlOf(int score, int material) {
    if (isDecided(score)) return score > 0 ? Wdl{1000, 0, 0} : Wdl{0, 0, 1000};
    const double x = std::clamp(material, MaterialLow, MaterialHigh) / 58.0;
    const double a = cubic(CentreCoefficients, x);
    const double b = std::max(1.0, cubic(WidthCoefficients, x));
    const double cp = score * 130 / 100;
    int win = static_cast<int>(std::lround(1000 * logistic((cp - a) / b)));
    int loss = static_cast<int>(std::lround(1000 * logistic((-cp - a) / b)));
    // Rounding may push the two past the whole; the draw takes what is left.
    if (win + loss > 1000) loss = 1000 - win;
    return {win, 1000 - win - loss, loss};
}
