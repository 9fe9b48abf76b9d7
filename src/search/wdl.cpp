#include "search/wdl.h"

#include <algorithm>
#include <cmath>

#include "board/types.h"
#include "search/report.h"

namespace {

// Cubic polynomials in the material / 58 (clamped to 4..78) for the centre a and the width b,
// in printed centipawns, fitted by bench/wdl_fit.py on 2001 self-play games at 120000 nodes a
// move, weighted to the draw share of 300 games at 10+0.1 (bench/wdl_results.txt).
constexpr double CentreCoefficients[] = {299.0867, -331.3259, 97.7531, 33.1944};
constexpr double WidthCoefficients[] = {63.1017, 78.5635, -108.1161, 65.5717};
constexpr int MaterialLow = 4, MaterialHigh = 78;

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
    const double cp = printedCentipawns(score);  // the model was fitted on the printed scores
    int win = static_cast<int>(std::lround(1000 * logistic((cp - a) / b)));
    int loss = static_cast<int>(std::lround(1000 * logistic((-cp - a) / b)));
    // Rounding may push the two past the whole; the draw takes what is left.
    if (win + loss > 1000) loss = 1000 - win;
    return {win, 1000 - win - loss, loss};
}
