// The statistics of a fit, R, DC, SSE and RMSE of one output of one data
// set, and the rules that rank candidates by them: the fitness of every
// fitting model (expressions or a program) is formed from these.
//
// A calculated value that is not finite is a row not computable
// (kNotComputable); a candidate with such a row, or whose squared errors
// overflow, has the worst fitness there is (NotComputableFitness).
#pragma once

#include <cmath>
#include <limits>

#include "engine/CommonUnit.h"
#include "engine/SearchState.h"

namespace qv {

// The calculated value of a row that is not computable, and a statistic
// that could not be computed.
inline constexpr double kNotComputable = std::numeric_limits<double>::quiet_NaN();

// The lowest DC shown: a DC below it shows as it.
inline constexpr double kWorstDC = -100;

// Statistics of output o of data file f, T the observed values
// (Targets[f][o]), C the calculated ones (Calc[f][o]):
//   Stt = sum (T - mean T)^2, SSE = sum (T - C)^2,
//   Stc = sum (T - mean T)(C - mean C), Scc = sum (C - mean C)^2,
//   DC = (Stt - SSE) / Stt (0 when Stt = 0; below -100 gives -100),
//   R = sqrt(Stc^2 / (Stt Scc)) (0 when Stt or Scc is 0), RMSE = sqrt(SSE / N).
// mean T comes from TargetMean, mean C from CalculatedMean. R is taken as
// |Stc| / (sqrt(Stt) sqrt(Scc)), so that it is computed whenever its sums
// are finite, though Stc^2 or Stt Scc would overflow. A statistic that
// cannot be computed is kNotComputable, never a number that stands in for
// it: SSE and RMSE when a row is not computable (a calculated value that is
// not finite) or the squared errors overflow, and then DC too (unless
// Stt = 0); R when a row is not computable or one of its sums overflows.
void CalcStatistics(const TEngineState& S, int f, int o, const Double3Array& Calc, double& SSE,
                    double& RMSE, double& DC, double& R);
// A statistic as kept: a value that is not finite (an overflow) was never
// computed and becomes kNotComputable.
inline double ComputedStatistic(double Value) {
  return std::isfinite(Value) ? Value : kNotComputable;
}
// DC of output o of the current file against Calc, unclamped: it ranks
// candidates (a DC that is no number ranks lowest). An overflow gives
// -infinity and draws member Member again (no member for Member < 0).
double CalcDeterminationCoef(TEngineState& S, int o, const Double3Array& Calc, int Member = -1);
// RMSE of output o of the current file against Calc as a fitness: an
// overflowing sum of squares gives +infinity, worse than every RMSE of
// finite squares (no stand-in sum that a search could be drawn towards).
double RankingRootMeanSquareError(const TEngineState& S, int o, const Double3Array& Calc);
// The fitness of a candidate that leaves some row not computable, or whose
// squares overflow: worse than that of any candidate that computes each
// row (DC -infinity, RMSE +infinity).
inline double NotComputableFitness(int Criterion) {
  return Criterion == crRMSE ? HUGE_VAL : -HUGE_VAL;
}
// A DC as shown: below -100 it shows as -100; a DC that is no number, or
// infinite (its squares overflow), is not computable (kNotComputable).
double ShownDC(double DC);
// The best's DC as the search steps read it (TPopulation::SearchDC): a DC
// that is not computable counts as the lowest shown, -100.
inline double SearchDC(double DC) { return std::isnan(DC) ? kWorstDC : DC; }

// A DC as it ranks candidates: unclamped, so that candidates far from the
// data stay comparable; a DC that is no number ranks below every other.
inline double RankingDC(double DC) { return std::isnan(DC) ? -HUGE_VAL : DC; }

}  // namespace qv
