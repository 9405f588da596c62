#include "engine/FitStatistics.h"

#include <cmath>

#include "engine/RandomValues.h"

namespace qv {

namespace {

// The lowest DC shown: statistics clamp a DC below it (or NaN) to it. The
// fitness that ranks candidates keeps the DC unclamped, so that candidates
// far from the data stay comparable (a model whose every start lies below
// the clamp could otherwise never accept a step); a DC that is no number,
// or an overflowing sum, ranks below every other.
constexpr double kWorstDC = -100;
constexpr double kNoDC = -HUGE_VAL;

double Sqr(double x) { return x * x; }

}  // namespace

void CalcStatistics(const TEngineState& S, int f, int o, const Double3Array& Calc, double& SSE,
                    double& RMSE, double& DC, double& R) {
  const Double1Array& T = S.Model.TargetData[f][o];
  const Double1Array& C = Calc[f][o];
  const int n = f < static_cast<int>(S.Model.PointCount.size()) ? S.Model.PointCount[f] : 0;
  const double mt = S.Model.TargetMean[f][o];
  const double mc = S.Pop.CalculatedMean[f][o];
  double stt = 0, sse = 0, stc = 0, scc = 0;
  bool computable = true;
  for (int k = 0; k < n; ++k) {
    const double dt = T[k] - mt, dc = C[k] - mc;
    computable = computable && std::isfinite(C[k]);
    stt += dt * dt;
    sse += Sqr(T[k] - C[k]);
    stc += dt * dc;
    scc += dc * dc;
  }
  // A row that is not computable leaves an error without bound: the
  // statistics are those of an overflow, never those of a value 0.
  if (!computable) sse = HUGE_VAL;
  SSE = sse;
  RMSE = n > 0 ? std::sqrt(sse / n) : 0;
  DC = ShownDC(stt == 0 ? 0 : (stt - sse) / stt);
  R = (!computable || stt == 0 || scc == 0) ? 0 : std::sqrt(Sqr(stc) / (stt * scc));
  if (!std::isfinite(R)) R = 0;
}

double CalcDeterminationCoef(TEngineState& S, int o, const Double3Array& Calc, int Member) {
  const int f = S.Model.CurrentFile;
  const Double1Array& T = S.Model.TargetData[f][o];
  const Double1Array& C = Calc[f][o];
  const int n = S.Model.PointCount[f];
  const double mt = S.Model.TargetMean[f][o];
  double stt = 0, sse = 0;
  for (int k = 0; k < n; ++k) {
    stt += Sqr(T[k] - mt);
    sse += Sqr(T[k] - C[k]);
  }
  if (!std::isfinite(sse) || !std::isfinite(stt)) {
    if (Member >= 0) RandomizeMember(S, Member);
    return kNoDC;
  }
  if (stt == 0) return 0;
  return RankingDC((stt - sse) / stt);
}

double CalcRootMeanSquareError(const TEngineState& S, int o, const Double3Array& Calc) {
  const int f = S.Model.CurrentFile;
  const Double1Array& T = S.Model.TargetData[f][o];
  const Double1Array& C = Calc[f][o];
  const int n = S.Model.PointCount[f];
  double sum = 0;
  int k = 0;
  for (; k < n; ++k) {
    const double sq = Sqr(T[k] - C[k]);
    if (!std::isfinite(sq) || !std::isfinite(sum + sq)) break;
    sum += sq;
  }
  if (k < n)  // overflow: the observed values stand in for the whole sum
    for (int j = 0; j < n; ++j) sum += Sqr(T[j]);
  return n > 0 ? std::sqrt(sum / n) : 0;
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

double ShownDC(double DC) { return std::isnan(DC) || DC < kWorstDC ? kWorstDC : DC; }

double CalcDeterminationCoef(TEngineState& S, int o) {
  return ShownDC(CalcDeterminationCoef(S, o, S.Model.Calculated, -1));
}
double CalcRootMeanSquareError(const TEngineState& S, int o) {
  return CalcRootMeanSquareError(S, o, S.Model.Calculated);
}

}  // namespace qv
