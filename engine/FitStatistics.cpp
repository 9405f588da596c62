#include "engine/FitStatistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/RandomValues.h"

namespace qv {

namespace {

// The fitness that ranks candidates keeps the DC unclamped, so that
// candidates far from the data stay comparable (a model whose every start
// lies below the clamp could otherwise never accept a step); a DC that is
// no number, or an overflowing sum, ranks below every other.
constexpr double kNoDC = -HUGE_VAL;

double Sqr(double x) { return x * x; }

// R = sqrt(Stc^2 / (Stt Scc)), taken as |Stc| / (sqrt(Stt) sqrt(Scc)): the
// same value without the products Stc^2 and Stt Scc, which overflow (or
// vanish) for sums that are finite. sqrt(Stt) and sqrt(Scc) are at most
// sqrt of the largest number, so their product is finite, and it is not 0
// for Stt, Scc > 0. R is not computable only when a sum is not finite.
double Correlation(double stc, double stt, double scc) {
  if (!std::isfinite(stc) || !std::isfinite(stt) || !std::isfinite(scc)) return kNotComputable;
  // |Stc| <= sqrt(Stt) sqrt(Scc); the roots' rounding may lift the quotient
  // a hair above 1 (a perfect fit with Stt = 6), which R never is.
  return std::min(1.0, std::fabs(stc) / (std::sqrt(stt) * std::sqrt(scc)));
}

// DC = (Stt - SSE) / Stt of finite sums, Stt > 0, as shown: never above 1,
// and below -100 (also where the quotient overflows, SSE far above a small
// Stt) it shows as -100. Not computable when a sum is not finite, or when
// Stt is 0 for observed values that differ (their deviations too small to
// square; such data are refused before a search).
double Determination(double stt, double sse) {
  if (!std::isfinite(stt) || !std::isfinite(sse) || !(stt > 0)) return kNotComputable;
  return std::max((stt - sse) / stt, kWorstDC);
}

}  // namespace

bool ObservedAllEqual(const TEngineModel& M, int f, int o) {
  if (f >= 0 && o >= 0 && f < static_cast<int>(M.TargetEqual.size()) &&
      o < static_cast<int>(M.TargetEqual[f].size()))
    return M.TargetEqual[f][o];
  if (f < 0 || o < 0 || f >= static_cast<int>(M.TargetData.size()) ||
      o >= static_cast<int>(M.TargetData[f].size()))
    return true;
  const TDataColumn& T = M.TargetData[f][o];
  int n = static_cast<int>(T.size());
  if (f < static_cast<int>(M.PointCount.size())) n = std::min(n, M.PointCount[f]);
  return MeanOfValues(T.data(), n).AllEqual;
}

double ObservedStt(const TEngineModel& M, int f, int o) {
  if (f >= 0 && o >= 0 && f < static_cast<int>(M.TargetStt.size()) &&
      o < static_cast<int>(M.TargetStt[f].size()))
    return M.TargetStt[f][o];
  if (f < 0 || o < 0 || f >= static_cast<int>(M.TargetData.size()) ||
      o >= static_cast<int>(M.TargetData[f].size()))
    return 0;
  const TDataColumn& T = M.TargetData[f][o];
  int n = static_cast<int>(T.size());
  if (f < static_cast<int>(M.PointCount.size())) n = std::min(n, M.PointCount[f]);
  const TValuesMean mean = MeanOfValues(T.data(), n);
  return mean.AllEqual ? 0 : SquaredDeviations(T.data(), n, mean.Mean);
}

void CalcStatistics(const TEngineState& S, int f, int o, const Double3Array& Calc, double& SSE,
                    double& RMSE, double& DC, double& R) {
  const Double1Array& T = S.Model.TargetData[f][o];
  const Double1Array& C = Calc[f][o];
  const int n = f < static_cast<int>(S.Model.PointCount.size()) ? S.Model.PointCount[f] : 0;
  const double mt = S.Model.TargetMean[f][o];
  const double mc = S.Pop.CalculatedMean[f][o];
  const bool observedEqual = ObservedAllEqual(S.Model, f, o);
  double sse = 0;
  bool computable = true, calculatedEqual = true;
  for (int k = 0; k < n; ++k) {
    computable = computable && std::isfinite(C[k]);
    calculatedEqual = calculatedEqual && C[k] == C[0];
    sse += Sqr(T[k] - C[k]);
  }
  const auto all = [](int) { return true; };
  TSpreadSums sums = SpreadSums(T.data(), C.data(), n, mt, mc, all);
  // A row that is not computable, or a sum that overflows, leaves the
  // statistics that need it uncomputed: never the figures of a value 0, nor
  // an infinity shown as if it were a value.
  SSE = computable ? ComputedStatistic(sse) : kNotComputable;
  RMSE = n > 0 ? std::sqrt(SSE / n) : 0;
  DC = observedEqual ? 0 : computable ? Determination(sums.Stt, sse) : kNotComputable;
  if (observedEqual || (computable && calculatedEqual)) {
    R = 0;
    return;
  }
  if (!computable) {
    R = kNotComputable;
    return;
  }
  // Calculated values that differ by so little that their squared
  // deviations leave the normal numbers: R does not depend on their scale,
  // so their deviations are taken relative to the largest (which is not 0:
  // two different numbers never subtract to 0).
  if (sums.Scc < std::numeric_limits<double>::min()) {
    double top = 0;
    for (int k = 0; k < n; ++k) top = std::max(top, std::fabs(C[k] - mc));
    sums = SpreadSums(T.data(), C.data(), n, mt, mc, all, top);
  }
  R = Correlation(sums.Stc, sums.Stt, sums.Scc);
}

double CalcDeterminationCoef(TEngineState& S, int o, const Double3Array& Calc, int Member) {
  const int f = S.Model.CurrentFile;
  const Double1Array& T = S.Model.TargetData[f][o];
  const Double1Array& C = Calc[f][o];
  const int n = S.Model.PointCount[f];
  // Only the squared errors depend on the member: Stt is the data's own.
  double sse = 0;
  for (int k = 0; k < n; ++k) sse += Sqr(T[k] - C[k]);
  const auto notComputable = [&] {
    if (Member >= 0) RandomizeMember(S, Member);
    return kNoDC;
  };
  // Observed values all equal have DC 0 whatever the member gives, also
  // when its squared errors overflow (values all 1e300); a member with a
  // calculated value that is not computable is drawn again all the same.
  if (ObservedAllEqual(S.Model, f, o)) {
    if (std::isfinite(sse)) return 0;
    for (int k = 0; k < n; ++k)
      if (!std::isfinite(C[k])) return notComputable();
    return 0;
  }
  const double stt = ObservedStt(S.Model, f, o);
  if (!std::isfinite(sse) || !std::isfinite(stt)) return notComputable();
  return RankingDC((stt - sse) / stt);
}

double RankingRootMeanSquareError(const TEngineState& S, int o, const Double3Array& Calc) {
  const int f = S.Model.CurrentFile;
  const Double1Array& T = S.Model.TargetData[f][o];
  const Double1Array& C = Calc[f][o];
  const int n = S.Model.PointCount[f];
  double sum = 0;
  for (int k = 0; k < n; ++k) sum += Sqr(T[k] - C[k]);
  if (!std::isfinite(sum)) return HUGE_VAL;
  return n > 0 ? std::sqrt(sum / n) : 0;
}

double ShownDC(double DC) {
  if (!std::isfinite(DC)) return kNotComputable;
  return DC < kWorstDC ? kWorstDC : DC;
}

}  // namespace qv
