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

// A running sum kept as exactly as a double holds it (a compensated sum):
// the rounding of each addition, found exactly by Knuth's two-sum (without
// a branch that depends on the values), is gathered apart and added at the
// end. A plain running sum of many values that differ only in their last
// digits (a thousand times 1/3) drifts by more than their own spread, and
// a mean or a spread taken from it is made of rounding.
struct TCompensatedSum {
  double Sum = 0, Carry = 0;
  void Add(double v) {
    const double t = Sum + v;
    const double back = t - Sum;
    Carry += (Sum - (t - back)) + (v - back);
    Sum = t;
  }
  double Value() const { return Sum + Carry; }
};

// Two doubles in one vector register: the sums below run in two lanes side
// by side, the rows in turn, and are added at the end.
using TLanePair = double __attribute__((vector_size(16)));
inline double LaneTotal(TLanePair v) { return v[0] + v[1]; }
// TCompensatedSum in two lanes.
struct TCompensatedPair {
  TLanePair Sum = {0, 0}, Carry = {0, 0};
  void Add(TLanePair v) {
    const TLanePair t = Sum + v;
    const TLanePair back = t - Sum;
    Carry += (Sum - (t - back)) + (v - back);
    Sum = t;
  }
  double Value() const {
    TCompensatedSum s;
    s.Add(Sum[0]);
    s.Add(Sum[1]);
    s.Add(LaneTotal(Carry));
    return s.Value();
  }
};

// The mean of some values and whether they are all equal. Values all equal
// have that value as their mean, exactly: their sum divided by their count
// may round away from it (0.1 three times gives 0.10000000000000002), and
// leave deviations, and a spread, made of rounding alone. Other values have
// their compensated sum divided by their count; when that sum overflows
// though the values do not (twelve times 1e308), it is taken of the values
// scaled down by a power of two, which scales them exactly.
struct TValuesMean {
  double Mean = 0;
  int Count = 0;         // values taken
  bool AllEqual = true;  // also when no value was taken
};
// The mean of the values k < N of Values for which Take(k) holds.
template <class TTake>
TValuesMean MeanOfValues(const double* Values, int N, TTake Take) {
  TValuesMean m;
  int k = 0;
  while (k < N && !Take(k)) ++k;
  if (k == N) return m;
  const double first = Values[k];
  // Values not taken count as 0, which adds nothing.
  const auto value = [&](int i, bool take) { return take ? Values[i] : 0.0; };
  TCompensatedPair sum;
  sum.Add(TLanePair{first, 0});
  m.Count = 1;
  bool differ = false;
  for (++k; k < N; k += 2) {
    const bool take0 = Take(k), take1 = k + 1 < N && Take(k + 1);
    const TLanePair v = {value(k, take0), value(k + 1, take1)};
    differ = differ || (take0 && v[0] != first) || (take1 && v[1] != first);
    m.Count += take0 + take1;
    sum.Add(v);
  }
  if (!differ) {
    m.Mean = first;
    return m;
  }
  m.AllEqual = false;
  m.Mean = sum.Value() / m.Count;
  if (std::isfinite(m.Mean)) return m;
  // 2^-e with 2^e above the count: the scaled values sum to less than the
  // largest number.
  const int e = std::ilogb(static_cast<double>(m.Count)) + 1;
  TCompensatedSum scaled;
  for (int i = 0; i < N; ++i)
    if (Take(i)) scaled.Add(std::ldexp(Values[i], -e));
  m.Mean = std::ldexp(scaled.Value() / m.Count, e);
  return m;
}
inline TValuesMean MeanOfValues(const double* Values, int N) {
  return MeanOfValues(Values, N, [](int) { return true; });
}

// The sums of the deviations of observed values T and calculated values C
// from the centres MT and MC (their means as a double holds them):
//   Stt = sum (T - MT)^2, Stc = sum (T - MT)(C - MC), Scc = sum (C - MC)^2,
// each corrected for the rounding of its centres, so that it is the sum
// about the exact means: sum (T - MT)^2 - (sum (T - MT))^2 / n, and alike
// for Stc and Scc, with the sums of the deviations compensated. A centre a
// rounding away from the exact mean would otherwise add n times that
// rounding squared, which for values that differ only in their last digits
// is more than their spread. The deviations of C are divided by CUnit (1:
// as they are), which spares deviations too small to square. Overflowing
// sums are not finite.
struct TSpreadSums {
  double Stt = 0, Stc = 0, Scc = 0;
  int Count = 0;  // rows taken
};
// The sums over the rows k < N for which Take(k) holds; C may be null (Stt
// alone).
template <class TTake>
TSpreadSums SpreadSums(const double* T, const double* C, int N, double MT, double MC, TTake Take,
                       double CUnit = 1) {
  TSpreadSums s;
  // The deviations of row i, 0 for a row not taken (which adds nothing).
  const auto deviation = [&](int i, bool take) { return take ? T[i] - MT : 0.0; };
  const auto calculated = [&](int i, bool take) {
    if (!take || !C) return 0.0;
    const double d = C[i] - MC;
    return CUnit == 1 ? d : d / CUnit;
  };
  TCompensatedPair st, sc;
  TLanePair stt = {0, 0}, scc = {0, 0}, stc = {0, 0};
  for (int k = 0; k < N; k += 2) {
    const bool take0 = Take(k), take1 = k + 1 < N && Take(k + 1);
    const TLanePair dt = {deviation(k, take0), deviation(k + 1, take1)};
    const TLanePair dc = {calculated(k, take0), calculated(k + 1, take1)};
    st.Add(dt);
    sc.Add(dc);
    stt += dt * dt;
    scc += dc * dc;
    stc += dt * dc;
    s.Count += take0 + take1;
  }
  if (s.Count == 0) return s;
  // (sum d)^2 / n is taken as sum d x (sum d / n), which cannot overflow
  // where the sum of squares does not: (sum d)^2 is at most n sum d^2. A sum
  // of squares that the correction takes a rounding below 0 is 0 (one that
  // is no number stays so).
  const auto squares = [](double v) { return v < 0 ? 0 : v; };
  const double n = s.Count, dt = st.Value(), dc = sc.Value();
  s.Stt = squares(LaneTotal(stt) - dt * (dt / n));
  if (C) {
    s.Scc = squares(LaneTotal(scc) - dc * (dc / n));
    s.Stc = LaneTotal(stc) - dt * (dc / n);
  }
  return s;
}
// Stt alone, of the first N values of T about MT.
inline double SquaredDeviations(const double* T, int N, double MT) {
  return SpreadSums(T, nullptr, N, MT, 0, [](int) { return true; }).Stt;
}

// Whether the observed values of output o of data file f are all equal:
// TargetEqual as decided when they were loaded, or, where that was not
// decided, by the values themselves.
bool ObservedAllEqual(const TEngineModel& M, int f, int o);
// Stt of the observed values of output o of data file f, the sum of their
// squared deviations from their mean (SpreadSums): TargetStt as computed
// when they were loaded, or, where it was not, from the values themselves.
// A constant of the data, which every fitness by DC reads.
double ObservedStt(const TEngineModel& M, int f, int o);

// Statistics of output o of data file f, T the observed values
// (Targets[f][o]), C the calculated ones (Calc[f][o]):
//   Stt = sum (T - mean T)^2, SSE = sum (T - C)^2,
//   Stc = sum (T - mean T)(C - mean C), Scc = sum (C - mean C)^2,
//   DC = (Stt - SSE) / Stt (below -100 gives -100),
//   R = sqrt(Stc^2 / (Stt Scc)), RMSE = sqrt(SSE / N).
// Observed values all equal (ObservedAllEqual) have DC 0 and R 0, and
// calculated values all equal R 0: decided by comparing the values, never
// by Stt or Scc being 0, which depends on the rounding of a mean.
// mean T comes from TargetMean, mean C from CalculatedMean; Stt, Stc and
// Scc are the sums about the exact means (SpreadSums). R is taken as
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
// candidates (a DC that is no number ranks lowest), Stt taken from
// ObservedStt. Observed values all equal give 0, asked first: whatever the
// squared errors are, also when they overflow. Otherwise an overflow gives
// -infinity and draws member Member again (no member for Member < 0), and
// so does a calculated value that is not finite in either case.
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
