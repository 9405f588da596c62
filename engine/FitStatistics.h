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

// The mean of some values and whether they are all equal. Values all equal
// have that value as their mean, exactly: their sum divided by their count
// may round away from it (0.1 three times gives 0.10000000000000002), and
// leave deviations, and a spread, made of rounding alone. Other values have
// their sum divided by their count, each value divided by the count first
// when the sum overflows though the values do not (twelve times 1e308).
struct TValuesMean {
  double Mean = 0;
  int Count = 0;         // values taken
  bool AllEqual = true;  // also when no value was taken
};
// The mean of the values k < N of Values for which Take(k) holds.
template <class TTake>
TValuesMean MeanOfValues(const double* Values, int N, TTake Take) {
  TValuesMean m;
  double sum = 0, first = 0;
  for (int k = 0; k < N; ++k) {
    if (!Take(k)) continue;
    const double v = Values[k];
    if (m.Count == 0)
      first = v;
    else if (v != first)
      m.AllEqual = false;
    sum += v;
    ++m.Count;
  }
  if (m.Count == 0) return m;
  if (m.AllEqual) {
    m.Mean = first;
    return m;
  }
  m.Mean = sum / m.Count;
  if (std::isfinite(m.Mean)) return m;
  double scaled = 0;
  for (int k = 0; k < N; ++k)
    if (Take(k)) scaled += Values[k] / m.Count;
  m.Mean = scaled;
  return m;
}
inline TValuesMean MeanOfValues(const double* Values, int N) {
  return MeanOfValues(Values, N, [](int) { return true; });
}

// Whether the observed values of output o of data file f are all equal:
// TargetEqual as decided when they were loaded, or, where that was not
// decided, by the values themselves.
bool ObservedAllEqual(const TEngineModel& M, int f, int o);

// Statistics of output o of data file f, T the observed values
// (Targets[f][o]), C the calculated ones (Calc[f][o]):
//   Stt = sum (T - mean T)^2, SSE = sum (T - C)^2,
//   Stc = sum (T - mean T)(C - mean C), Scc = sum (C - mean C)^2,
//   DC = (Stt - SSE) / Stt (below -100 gives -100),
//   R = sqrt(Stc^2 / (Stt Scc)), RMSE = sqrt(SSE / N).
// Observed values all equal (ObservedAllEqual) have DC 0 and R 0, and
// calculated values all equal R 0: decided by comparing the values, never
// by Stt or Scc being 0, which depends on the rounding of a mean.
// mean T comes from TargetMean, mean C from CalculatedMean. R is taken as
// |Stc| / (sqrt(Stt) sqrt(Scc)), so that it is computed whenever its sums
// are finite, though Stc^2 or Stt Scc would overflow; calculated values
// whose spread is too small to square (Scc below the smallest normal
// number) are scaled first. A statistic that cannot be computed is
// kNotComputable, never a number that stands in for it: SSE and RMSE when
// a row is not computable (a calculated value that is not finite) or the
// squared errors overflow, and then DC too (unless the observed values are
// all equal); R when a row is not computable or one of its sums overflows.
void CalcStatistics(const TEngineState& S, int f, int o, const Double3Array& Calc, double& SSE,
                    double& RMSE, double& DC, double& R);
// A statistic as kept: a value that is not finite (an overflow) was never
// computed and becomes kNotComputable.
inline double ComputedStatistic(double Value) {
  return std::isfinite(Value) ? Value : kNotComputable;
}
// DC of output o of the current file against Calc, unclamped: it ranks
// candidates (a DC that is no number ranks lowest); 0 when the observed
// values are all equal. An overflow gives -infinity and draws member Member
// again (no member for Member < 0).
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
