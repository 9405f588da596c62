// Fitting and optimisation runs: the stop criteria, the user stop, resume,
// the report and progress texts, and the fitness rules behind them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SearchTestHost.h"
#include "engine/EvaluationThreads.h"
#include "engine/Fitness.h"
#include "engine/OptimizeLoop.h"
#include "engine/SearchReport.h"
#include "tests/main/TextPattern.h"

using namespace qv;
using namespace qv::test;

namespace {

// A model whose best can never change: every parameter is fixed.
const char* kFixed = R"(variables x, y;
parameters a [2, 2];
function y = a*x;
data;
1 2.1
2 3.9
3 6.2
)";

std::vector<std::string> Head(const std::vector<std::string>& lines, size_t n) {
  return std::vector<std::string>(lines.begin(), lines.begin() + std::min(n, lines.size()));
}

TEST(FitStop, MaximumIterationsCountsFinishedPasses) {
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "100"}, {"CBB2", "1000"}});
  ASSERT_TRUE(run.Run(kStraightLine));
  // 102 generation steps; the pump follows all but the last.
  EXPECT_EQ(run.Host.Pumps, 101);
  EXPECT_EQ(run.State.Run.StopCode, scMaxIterations);
  const auto& r = run.Host.Result;
  ASSERT_GE(r.size(), 12u);
  EXPECT_EQ(r[0], "Test");
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "Iterations: 101");
  EXPECT_TRUE(WholeMatch(
      r[3], R"(Elapsed Time \(Hr:Min:Sec:Msec\): [0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9]+)"))
      << r[3];
  EXPECT_EQ(r[4], "Algorithms: Differential Evoluation(Scheme 1)");
  EXPECT_EQ(r[5], "Stop Reason: maximum iterations reached");
  EXPECT_TRUE(WholeMatch(r[6], R"(Root of Mean Square Error \(RMSE\): [0-9.e+-]+)")) << r[6];
  EXPECT_EQ(r[7].rfind("Sum of Square Error (SSE): ", 0), 0u);
  EXPECT_EQ(r[8].rfind("Correlation Coef. (R): ", 0), 0u);
  EXPECT_EQ(r[9].rfind("Determination Coef. (DC): ", 0), 0u);
  EXPECT_EQ(r[10].rfind("a: ", 0), 0u);
  EXPECT_EQ(r[11].rfind("b: ", 0), 0u);
  const std::vector<std::string> table{"", "====== Output Results =====", "",
                                       "No\tObserved y\tCalculated y"};
  EXPECT_EQ(std::vector<std::string>(r.begin() + 12, r.begin() + 16), table);
  EXPECT_EQ(r[16].substr(0, 6), "1\t3.1\t");
  EXPECT_TRUE(WholeMatch(r[16], "1\t3\\.1\t[0-9]+\\.[0-9]{7}")) << r[16];
  EXPECT_EQ(r.size(), 21u);
  EXPECT_EQ(run.CallCount("WriteResultSummary true"), 1);
}

TEST(FitStop, TargetsAndAutoDetection) {
  {
    // A fixed parameter: every member's DC (0.993) is above the target.
    TSearchRun run({{"RB4", "True"}, {"REdit", "0.5"}});
    ASSERT_TRUE(run.Run(kFixed));
    EXPECT_EQ(run.State.Run.StopCode, scDCReached);
    EXPECT_EQ(run.Host.Pumps, 0);
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: determination coef. DC reached");
    EXPECT_EQ(run.Line("Iterations: "), "Iterations: 0");
  }
  {
    TSearchRun run({{"RB3", "True"}, {"SSEEdit", "0.2"}, {"RadioGroup2", "0"}});
    ASSERT_TRUE(run.Run(kStraightLine));
    EXPECT_EQ(run.State.Run.StopCode, scRMSEReached);
    EXPECT_LT(run.State.Pop.BestFitnessRMSE, 0.2);
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: minimum square error reached");
    EXPECT_EQ(run.Line("Algorithms: "), "Algorithms: Zedovev Avedezo Rezividorodo (Scheme 3)");
  }
  {
    // Update rate 1 and a best that never changes: the 22nd display stops.
    TSearchRun run({{"RB1", "True"}, {"CBB2", "1"}});
    ASSERT_TRUE(run.Run(kFixed));
    EXPECT_EQ(run.State.Run.StopCode, scAutoDetect);
    EXPECT_EQ(run.Line("Iterations: "), "Iterations: 22");
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: auto-detected");
    EXPECT_EQ(run.Host.Progress.size(), 21u);
  }
}

TEST(FitStop, ProgressSummaryUsesShortLabels) {
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "30"}, {"CBB2", "10"}});
  ASSERT_TRUE(run.Run(kStraightLine));
  ASSERT_EQ(run.Host.Progress.size(), 4u);  // after iterations 1, 11, 21, 31
  const auto& p = run.Host.Progress[0];
  EXPECT_EQ(p[0], "Iterations: 1");
  EXPECT_EQ(p[1].rfind("Elapsed Time: ", 0), 0u);
  for (size_t k = 2; k < 6; ++k)
    EXPECT_TRUE(WholeMatch(p[k], R"((RMSE|SSE|R|DC): -?[0-9.]+(e[+-][0-9]+)?)")) << p[k];
  EXPECT_EQ(p[6].rfind("a: ", 0), 0u);
  // Seven significant digits during the run, ten at the end.
  const std::string dc = run.Host.Progress.back()[5];
  EXPECT_LE(dc.size(), std::string("DC: 0.9999999").size());
  EXPECT_EQ(ResultSummaryLines(run.State, true)[5].rfind("Determination Coef. (DC): ", 0), 0u);
}

TEST(FitStop, UserStopIsReportedOnceAfterThePump) {
  TSearchRun run({{"RB4", "True"}, {"REdit", "0.9999"}});  // beyond the line's best DC
  run.Host.StopAfterPumps = 5;
  ASSERT_TRUE(run.Run(kStraightLine));
  EXPECT_EQ(run.State.Run.StopCode, scUserStop);
  EXPECT_FALSE(run.State.Run.SearchRunning);
  EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: stoped by user");
  EXPECT_EQ(run.Line("Iterations: "), "Iterations: 4");
  EXPECT_EQ(run.CallCount("WriteResultSummary true"), 1);
  EXPECT_EQ(run.CallCount("SearchEnded Report"), 1);

  // Resume keeps the population and its best.
  const double before = run.State.Pop.BestFitnessDC;
  const auto kept = run.State.Pop.Population;
  run.Host.StopAfterPumps = run.Host.Pumps + 3;
  ASSERT_TRUE(run.Resume());
  EXPECT_GE(run.State.Pop.BestFitnessDC, before);
  EXPECT_EQ(run.Line("Iterations: "), "Iterations: 2");
  EXPECT_EQ(run.CallCount("SetupResultChart"), 1);
  EXPECT_NE(run.State.Pop.Population, kept);
}

// A model of so many variables that reading it takes far longer than the
// read's pace of pumps; it has no data, so a read to its end is refused.
std::string ManyVariables(int Count) {
  std::string text = "variables x0";
  for (int i = 1; i < Count; ++i) text += ",x" + std::to_string(i);
  return text + ",y;\nparameters a [0, 1];\nfunction y = a*x0;\n";
}

// A stop that arrives while the model is read (the read pumps the host)
// ends the read there: no message, no search, the outcome roStopped. The
// stop is that run's own: the next run reads the whole model.
TEST(FitStop, StopWhileTheModelIsReadEndsTheRead) {
  const int count = 300000;
  const std::string model = ManyVariables(count);
  TSearchRun run;
  int readVariables = -1;
  run.Host.OnPump = [&](int) {
    readVariables = run.State.Model.VariableCount;
    if (!run.State.Run.SearchRunning) run.Controller->Stop();
  };
  EXPECT_FALSE(run.Run(model));
  EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roStopped);
  EXPECT_GE(run.Host.Pumps, 1);
  EXPECT_LT(readVariables, count);
  EXPECT_TRUE(run.Messages().empty()) << run.Messages().front();
  EXPECT_EQ(run.CallCount("SearchStarted"), 0);

  // The whole model is read (its lack of data is only seen at its end).
  run.Host.OnPump = nullptr;
  EXPECT_FALSE(run.Run(model));
  EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roModelRefused);
  EXPECT_EQ(run.Messages(), std::vector<std::string>{"There are no enougth data for processing!"});
}

TEST(FitModel, OutputSlotHoldsTheObservedValue) {
  // The output is the first variable and the function is an implicit
  // equation: each input goes to its own slot, the output's slot holds the
  // observed value, so the residual is the function's value.
  const char* model = R"(variables y [output], x;
parameters a, b;
function a*x + b - y;
data;
3.1 1
4.9 2
7.2 3
8.8 4
11.1 5
)";
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "2000"}}, 3);
  ASSERT_TRUE(run.Run(model)) << (run.Messages().empty() ? "" : run.Messages()[0]);
  EXPECT_NEAR(run.Value("a"), 1.99, 1e-6);
  EXPECT_NEAR(run.Value("b"), 1.05, 1e-6);
  EXPECT_GT(run.State.Pop.BestDC, 0.99);
}

TEST(FitnessRules, StatisticsAndEdgeValues) {
  TEngineState S;
  S.Model.PointCount = {4};
  S.Model.TargetData = {{{1, 2, 3, 4}}};
  S.Model.TargetMean = {{2.5}};
  S.Pop.CalculatedMean = {{0}};
  double sse, rmse, dc, r;
  // Perfectly anti-correlated: R is 1 (never negative).
  Double3Array calc = {{{4, 3, 2, 1}}};
  S.Pop.CalculatedMean[0][0] = 2.5;
  CalcStatistics(S, 0, 0, calc, sse, rmse, dc, r);
  EXPECT_DOUBLE_EQ(r, 1);
  EXPECT_DOUBLE_EQ(sse, 20);
  EXPECT_DOUBLE_EQ(rmse, std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(dc, -3);
  // A DC of -500 is reported as -100.
  calc = {{{51, 2, 3, 4}}};
  S.Pop.CalculatedMean[0][0] = 15;
  CalcStatistics(S, 0, 0, calc, sse, rmse, dc, r);
  EXPECT_EQ(dc, -100);
  // Observed values all equal: DC and R are 0.
  S.Model.TargetData = {{{2, 2, 2, 2}}};
  S.Model.TargetMean = {{2}};
  CalcStatistics(S, 0, 0, calc, sse, rmse, dc, r);
  EXPECT_EQ(dc, 0);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(CalcDeterminationCoef(S, 0, calc), 0);
  // A row not computable: the statistics are not computable either, never
  // those of a 0, nor an infinity or -100 standing in for them.
  S.Model.TargetData = {{{1, 2, 3, 4}}};
  S.Model.TargetMean = {{2.5}};
  calc = {{{1, 2, kNotComputable, 4}}};
  S.Pop.CalculatedMean[0][0] = 7.0 / 3;
  CalcStatistics(S, 0, 0, calc, sse, rmse, dc, r);
  EXPECT_TRUE(std::isnan(sse));
  EXPECT_TRUE(std::isnan(rmse));
  EXPECT_TRUE(std::isnan(dc));
  EXPECT_TRUE(std::isnan(r));
  // Every row computes, but the squares and the calculated values' sums
  // overflow: the four are not computable (R was shown as 0, DC as -100).
  calc = {{{1, 2, 1e200, 3}}};
  S.Pop.CalculatedMean[0][0] = 2.5e199;
  CalcStatistics(S, 0, 0, calc, sse, rmse, dc, r);
  EXPECT_TRUE(std::isnan(sse));
  EXPECT_TRUE(std::isnan(rmse));
  EXPECT_TRUE(std::isnan(dc));
  EXPECT_TRUE(std::isnan(r));
}

// Observed values all equal are decided by the values, once, when they are
// loaded: their mean is the value itself, and their DC and R are 0 whatever
// the model gives, however their sum rounds (three times 0.1 sum to
// 0.30000000000000004) or overflows (twelve times 1e308); they are never
// refused as too large or too small. Values that differ, if only in the
// last bit, are not all equal, and their spread is theirs, never one made
// of the rounding of a running sum: a thousand values that differ only in
// their last digits have the R and DC of exact arithmetic (Python's
// fractions.Fraction of the same doubles), where a plain running sum gave a
// mean off by a hundred steps and R 0.9999993, DC 0.9999986 (1/3), and DC
// 0.99995 (0.1). Calculated values all equal have R 0. The fitness by DC
// follows the same rules on each of its ways: outside a search, inside one
// (the kept sums, then the short way of a small data set) and on the
// evaluation threads (a large data set).
TEST(FitnessRules, ObservedValuesAllEqualAreDecidedByTheirValues) {
  const double u = std::numeric_limits<double>::epsilon();
  // About 9.6e-300: the sum of three of them, divided by 3, rounds away from it.
  const double tiny = std::ldexp(0.1, -990);
  // A thousand times Value, the rows k with Up(k) one step above it and
  // those with Down(k) one step below.
  const auto steps = [](double value, auto up, auto down) {
    Double1Array v(1000, value);
    for (int k = 0; k < 1000; ++k) {
      if (up(k)) v[k] = std::nextafter(value, 1.0);
      if (down(k)) v[k] = std::nextafter(value, 0.0);
    }
    return v;
  };
  const auto none = [](int) { return false; };
  const auto first = [](int k) { return k == 0; };
  const auto second = [](int k) { return k == 1; };
  const auto every7th = [](int k) { return k % 7 == 0; };
  const auto every3rd = [](int k) { return k % 3 == 0; };
  const double third = 1.0 / 3;
  struct TCase {
    const char* Name;
    Double1Array T;  // the observed values
    double A, B;     // the values of y = a + b*x whose figures are checked
    bool Equal;
    double DC, R;
    double SSE;  // below 0: not checked
    // x of each row; none: 1, 2, ...
    Double1Array X = {};
  };
  const TCase cases[] = {
      {"0.1 three times, a line", {0.1, 0.1, 0.1}, 0, 0.1, true, 0, 0, 0.05},
      {"0.1 three times, their value", {0.1, 0.1, 0.1}, 0.1, 0, true, 0, 0, 0},
      {"0.5 three times", {0.5, 0.5, 0.5}, 0, 0.5, true, 0, 0, 1.25},
      {"1e200 twelve times", Double1Array(12, 1e200), 1e200, 0, true, 0, 0, 0},
      {"1e308 twelve times", Double1Array(12, 1e308), 1e308, 0, true, 0, 0, 0},
      // No line but y = 1e300 computes their squared errors: DC 0 all the same.
      {"1e300 twelve times, a line: the squared errors overflow", Double1Array(12, 1e300), 0, 0.5,
       true, 0, 0, -1},
      // The squared errors underflow: SSE 0.
      {"about 1e-300 three times", Double1Array(3, tiny), 0, tiny, true, 0, 0, 0},
      {"0.1 in every row of a large data set", Double1Array(kParallelRows + 3, 0.1), 0, 0.1, true,
       0, 0, -1},
      {"1 and the two next numbers, fitted", {1, 1 + u, 1 + 2 * u}, 1 - u, u, false, 1, 1, 0},
      // Stt = 0.14/3, SSE = 0.1: DC = 1 - 0.3/0.14.
      {"calculated values all equal", {0.1, 0.2, 0.4}, 0.1, 0, false, -8.0 / 7, 0, 0.1},
      // a = 0 and b = 1 give y = x, which holds the calculated values.
      {"1/3, the first row a step above; calculated: the second a step below",
       steps(third, first, none), 0, 1, false, -0.001001001001001001, 0.7074605999633482, -1,
       steps(third, first, second)},
      {"0.1, every 7th row a step above; calculated: every 3rd a step below",
       steps(0.1, every7th, none), 0, 1, false, -2.9004169692617769, 0.38025395555050345, -1,
       steps(0.1, every7th, every3rd)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::ostringstream model;
    model.imbue(std::locale::classic());
    model.precision(17);
    model << "variables x, y;\nparameters a [-1, 1], b [-1, 1];\nfunction y = a + b*x;\ndata;\n";
    for (size_t k = 0; k < c.T.size(); ++k)
      model << (c.X.empty() ? static_cast<double>(k + 1) : c.X[k]) << " " << c.T[k] << "\n";
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "2"}}, 3);
    ASSERT_TRUE(run.Run(model.str()));
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
    for (const std::string& m : run.Messages())
      EXPECT_NE(m.rfind("The observed values", 0), 0u) << m;
    TEngineState& S = run.State;
    EXPECT_EQ(S.Model.TargetEqual[0][0], c.Equal);
    if (c.Equal) {
      EXPECT_EQ(S.Model.TargetMean[0][0], c.T[0]);
    }
    const Double1Array values{c.A, c.B};
    const double fitness = ParameterFitnessByExpression(S, crDC, values);
    EXPECT_NEAR(fitness, c.DC, 1e-12);
    {
      TFitnessRunScope scope(S);
      EXPECT_EQ(ParameterFitnessByExpression(S, crDC, values), fitness);
      EXPECT_EQ(ParameterFitnessByExpression(S, crDC, values), fitness);
    }
    S.Pop.BestPosition = values;
    CalculateBest(S);
    EXPECT_NEAR(S.Pop.BestDC, c.DC, 1e-12);
    EXPECT_NEAR(S.Pop.BestR, c.R, 1e-12);
    if (c.SSE >= 0) {
      EXPECT_NEAR(S.Pop.BestSSE, c.SSE, 1e-15);
    }
  }
}

// R, DC, SSE and RMSE of data sets whose figures were computed apart, with
// NumPy (observed T, calculated C):
//   R = |numpy.corrcoef(T, C)[0, 1]|,
//   SSE = numpy.sum((T - C)**2), Stt = numpy.sum((T - T.mean())**2),
//   DC = 1 - SSE / Stt, RMSE = numpy.sqrt(numpy.mean((T - C)**2)).
// A constant model leaves R undefined there (no spread of C); R is then 0.
// The cases of very large and very small values were computed with exact
// fractions (Python's fractions.Fraction of the same doubles): their sums
// are finite and normal, while Stc^2 or Stt Scc overflows or underflows.
TEST(FitnessRules, StatisticsOfDataSetsComputedApart) {
  struct TCase {
    const char* Name;
    Double1Array T, C;
    double R, DC, SSE, RMSE;
  };
  const TCase cases[] = {
      {"a line through noisy points, C = 2.5x + 1.2",
       {3.75, 6.17, 8.72, 11.14, 13.74, 16.21, 18.68, 21.23},
       {3.7, 6.2, 8.7, 11.2, 13.7, 16.2, 18.7, 21.2},
       0.99998057282951114,
       0.99996037494446777,
       0.010400000000000055,
       0.036055512754639987},
      {"a poor fit, DC below 0",
       {1, 2, 3, 4, 5},
       {3, 1, 4, 1, 5},
       0.35355339059327379,
       -0.5,
       15,
       1.7320508075688772},
      {"anti-correlated",
       {1, 2, 3, 4, 5},
       {5.5, 4.1, 2.8, 2.2, 0.9},
       0.99281418200990645,
       -3.4749999999999996,
       44.749999999999993,
       2.9916550603303182},
      {"a constant model",
       {1, 2, 3, 4},
       {3, 3, 3, 3},
       0,
       -0.19999999999999996,
       6,
       1.2247448713915889},
      {"observed about 1e77: Stt Scc overflows",
       {1.3e77, -1.3e77, 0},
       {6.5e76, 0, -6.5e76},
       0.5,
       0.25,
       2.5350000000000003e+154,
       9.192388155425119e+76},
      {"about 1e150: Stc^2 and Stt Scc overflow",
       {1e150, 2e150, 3.1e150, 3.9e150},
       {1.1e150, 2e150, 3e150, 4e150},
       0.997183138062402,
       0.9937759336099585,
       3.000000000000001e+298,
       8.660254037844388e+148},
      {"about 1e-150: Stc^2 and Stt Scc underflow to 0",
       {1e-150, 2e-150, 3.1e-150, 3.9e-150},
       {1.1e-150, 2e-150, 3e-150, 4e-150},
       0.997183138062402,
       0.9937759336099585,
       2.999999999999992e-302,
       8.660254037844375e-152},
      // Stt = Scc = Stc = 6, and sqrt(6) * sqrt(6) rounds below 6.
      {"a perfect fit: R is 1, never a rounding above it", {0, 0, 3}, {0, 0, 3}, 1, 1, 0, 0},
      {"SSE / Stt overflows: DC shows as -100",
       {1e-150, 2e-150, 3e-150},
       {1e5, 0, 0},
       0.8660254037844386,
       -100,
       1e10,
       57735.026918962576},
      // y = a*x for a of at most 1e-170 on a line with one point off: the
      // calculated values' squared deviations are below the smallest normal
      // number (Scc underflows), and R is that of T against x.
      {"calculated values about 1e-170: Scc underflows",
       {1, 2, 3, 5},
       {1e-170, 2e-170, 3e-170, 4e-170},
       0.98270762982399085,
       -3.4571428571428573,
       39,
       3.1224989991991992},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int n = static_cast<int>(c.T.size());
    TEngineState S;
    S.Model.PointCount = {n};
    S.Model.TargetData = {{c.T}};
    double mt = 0, mc = 0;
    for (int k = 0; k < n; ++k) mt += c.T[k] / n, mc += c.C[k] / n;
    S.Model.TargetMean = {{mt}};
    S.Pop.CalculatedMean = {{mc}};
    double sse, rmse, dc, r;
    CalcStatistics(S, 0, 0, {{c.C}}, sse, rmse, dc, r);
    EXPECT_NEAR(r, c.R, 1e-12);
    EXPECT_LE(r, 1.0) << "R above 1";
    EXPECT_NEAR(dc, c.DC, 1e-12);
    EXPECT_NEAR(sse, c.SSE, 1e-12 * c.SSE);
    EXPECT_NEAR(rmse, c.RMSE, 1e-12 * c.RMSE);
  }
}

TEST(FitnessRules, ObservedAgainstCalculatedLine) {
  struct TCase {
    Double1Array T, C;
    int n;
    TLineEnds Want;
  };
  const TCase cases[] = {
      // An exact line y = 2x + 1 over unordered points: its ends at the
      // smallest and largest observed value.
      {{3, 1, 2}, {7, 3, 5}, 3, {1, 3, 3, 7}},
      // Least squares through scattered points: slope 0.25, through the means
      // (1, 0.75).
      {{0, 2, 0, 2}, {0, 0, 1, 2}, 4, {0, 0.5, 2, 1}},
      // Every observed value the same: flat at the mean calculated value.
      {{2, 2, 2}, {1, 2, 6}, 3, {2, 3, 2, 3}},
      // Also when the sum of the observed values overflows.
      {{1e308, 1e308, 1e308}, {1, 2, 6}, 3, {1e308, 3, 1e308, 3}},
      // No points; n beyond the shorter array.
      {{}, {}, 0, {0, 0, 0, 0}},
      {{1, 2, 3}, {1, 2}, 5, {1, 1, 2, 2}},
      // A point not computable is left out: y = 2x + 1 through the others.
      {{1, 2, 3, 4}, {3, 5, kNotComputable, 9}, 4, {1, 3, 4, 9}},
      {{1, 2}, {kNotComputable, kNotComputable}, 2, {0, 0, 0, 0}},
      // Calculated values near the largest number, whose sum overflows:
      // slope 0.2e308 through their mean 1.2e308.
      {{1, 2, 3}, {1e308, 1.2e308, 1.4e308}, 3, {1, 1e308, 3, 1.4e308}},
  };
  for (const TCase& c : cases) {
    const TLineEnds l = ObservedCalculatedLine(c.T, c.C, c.n);
    EXPECT_DOUBLE_EQ(l.X1, c.Want.X1);
    EXPECT_DOUBLE_EQ(l.Y1, c.Want.Y1);
    EXPECT_DOUBLE_EQ(l.X2, c.Want.X2);
    EXPECT_DOUBLE_EQ(l.Y2, c.Want.Y2);
  }
}

TEST(FitnessRules, RelativeFitnessGivesPerfectMembersTheTopShare) {
  TEngineState S;
  S.Pop.PopSize = 3;
  S.Pop.Fitness = {0, 0.5, 1};
  S.Pop.RelativeFitness.assign(3, 0);
  ComputeRelativeFitness(S.Pop, crRMSE, true);
  EXPECT_EQ(S.Pop.RelativeFitness[0], 1);  // RMSE 0 is the best there is
  EXPECT_NEAR(S.Pop.RelativeFitness[1], 2.0 / 3, 1e-12);
  EXPECT_NEAR(S.Pop.RelativeFitness[2], 1.0 / 3, 1e-12);
  S.Pop.Fitness = {1, 0.5, 0};
  ComputeRelativeFitness(S.Pop, crDC, true);  // DC 1 sets the sum to 1, later members add
  EXPECT_EQ(S.Pop.RelativeFitness[0], 1);
  EXPECT_NEAR(S.Pop.RelativeFitness[1], 2.0 / 4, 1e-12);
  EXPECT_NEAR(S.Pop.RelativeFitness[2], 1.0 / 4, 1e-12);
}

// y = 2.5x + 1 on rows 1 to 13, and an outlier 0 at x = 14. The term
// 0*sqrt(c - x) changes no value but raises at every row beyond c: with c
// below 14 the outlier's row is not computable, and the other rows fit
// exactly. Counting that row as 0 (which is its observed value) made those
// parameters the best there was.
const char* kTempting = R"(title Tempting;
variables x, y;
parameters a [0, 5], b [0, 5], c [10, 20];
function y = a*x + b + 0*sqrt(c - x);
data;
1 3.5
2 6
3 8.5
4 11
5 13.5
6 16
7 18.5
8 21
9 23.5
10 26
11 28.5
12 31
13 33.5
14 0
)";

// The fitness of a candidate by a row that is not computable (it raises, or
// its value or squared error overflows): worse than every candidate that
// computes each row, whatever the criterion; its member is drawn again, and
// a trial gives back its member's fitness. Values that are no member's (the
// chart analysis window's) score by the same rule.
TEST(FitnessRules, ARowNotComputableRanksBelowEveryCandidateThatComputesEachRow) {
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "1"}});
  ASSERT_TRUE(run.Run(kTempting));
  TEngineState& S = run.State;
  struct TCase {
    const char* Name;
    Double1Array Values;
    bool Computable;
    int NotComputableRow;  // -1: none
  };
  const TCase cases[] = {
      {"every row, a poor fit", {0.5, 0, 20}, true, -1},
      {"every row, the least squares fit", {1.589655, 5, 14}, true, -1},
      {"the last row raises", {2.5, 1, 13.5}, false, 13},
      {"the first rows raise", {2.5, 1, 10}, false, 10},
      {"the squares overflow", {1e300, 0, 20}, false, -1},
      {"every row raises", {2.5, 1, 0}, false, 0},
      {"a value overflows", {1.5e308, 0, 20}, false, 1},
  };
  for (int criterion : {crDC, crRMSE}) {
    const bool rmse = criterion == crRMSE;
    double worstComputed = rmse ? 0 : HUGE_VAL;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (rmse ? " RMSE" : " DC"));
      S.Pop.Population[0] = c.Values;
      // Values that are no member's score alike and draw nothing.
      const double byValues = ParameterFitnessByExpression(S, criterion, c.Values);
      EXPECT_EQ(S.Pop.Population[0], c.Values);
      const double fit = MemberFitnessByExpression(S, criterion, 0);
      EXPECT_EQ(byValues, fit);
      if (c.Computable) {
        EXPECT_TRUE(std::isfinite(fit));
        worstComputed = rmse ? std::max(worstComputed, fit) : std::min(worstComputed, fit);
        EXPECT_EQ(S.Pop.Population[0], c.Values);
        continue;
      }
      EXPECT_EQ(fit, rmse ? HUGE_VAL : -HUGE_VAL);
      if (c.NotComputableRow >= 0) {
        EXPECT_TRUE(std::isnan(S.Model.Calculated[0][0][c.NotComputableRow]));
        EXPECT_NE(S.Pop.Population[0], c.Values);  // drawn again
      }
      // A trial by these values cannot win: it gives back the member's
      // fitness at the first row that raises.
      S.Pop.Fitness[1] = 0.25;
      S.Pop.TrialPopulation[1] = c.Values;
      if (c.NotComputableRow >= 0) {
        EXPECT_EQ(FitnessByExpression(S, criterion, 1), 0.25);
      }
    }
    EXPECT_TRUE(std::isfinite(worstComputed));
  }
  // A model that raises whatever its slots hold is refused before a search:
  // the test evaluation finds no slot values that work.
  const char* always = R"(variables x, y;
parameters a [1, 2];
function y = ln(-1 - a^2) + x;
data;
1 1
2 2
3 3
)";
  for (const char* rb : {"RB4", "RB3"}) {
    TSearchRun none({{rb, "True"}}, 5);
    EXPECT_FALSE(none.Run(always));
    ASSERT_EQ(none.Messages(),
              std::vector<std::string>{"Function string \"y = ln(-1 - a^2) + x\" is not correct!"});
  }
}

// Searches end at parameters that compute every row, with each family and
// under both measures, where counting the raising row as 0 ended at
// parameters that leave it not computable.
TEST(FitnessRules, SearchesEndAtParametersThatComputeEveryRow) {
  for (int algorithm = 0; algorithm < 4; ++algorithm) {
    for (const auto& criterion : std::vector<std::map<std::string, std::string>>{
             {{"RB2", "True"}, {"ComboBox1", "500"}}, {{"RB3", "True"}, {"SSEEdit", "8.4"}}}) {
      std::map<std::string, std::string> settings = criterion;
      settings["RadioGroup2"] = std::to_string(algorithm);
      TSearchRun run(settings, 3);
      ASSERT_TRUE(run.Run(kTempting));
      SCOPED_TRACE(std::to_string(algorithm) + " " + criterion.begin()->first);
      EXPECT_GE(run.Value("c"), 14);
      EXPECT_LT(run.Value("Root of Mean Square Error (RMSE)"), 8.4);
      EXPECT_EQ(run.Line("Rows not computable"), "");
      EXPECT_TRUE(run.Messages().empty());
      ASSERT_FALSE(run.Host.Result.empty());
      EXPECT_EQ(run.Host.Result.back().rfind("14\t0\t2", 0), 0u) << run.Host.Result.back();
    }
  }
}

// Every member overflows at the first row (a*1e308 for a of at least 2):
// the report shows that row as not computable, with statistics that say
// so, tells the user, and the automatic stop ends the run.
TEST(FitnessRules, ABestThatLeavesARowNotComputableIsReportedAsSuch) {
  std::string model = R"(title Overflow;
variables x, y;
parameters a [2, 3], b;
function y = a*x + b;
data;
1e308 3.75
)";
  for (int x = 2; x <= 14; ++x)
    model += std::to_string(x) + " " + std::to_string(2.5 * x + 1) + "\n";
  for (int algorithm = 0; algorithm < 4; ++algorithm) {
    SCOPED_TRACE(algorithm);
    TSearchRun run({{"RB1", "True"}, {"RadioGroup2", std::to_string(algorithm)}}, 3);
    ASSERT_TRUE(run.Run(model));
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: auto-detected");
    EXPECT_EQ(run.Line("Root of Mean Square Error (RMSE): "),
              "Root of Mean Square Error (RMSE): not computable");
    EXPECT_EQ(run.Line("Sum of Square Error (SSE): "), "Sum of Square Error (SSE): not computable");
    EXPECT_EQ(run.Line("Correlation Coef. (R): "), "Correlation Coef. (R): not computable");
    EXPECT_EQ(run.Line("Determination Coef. (DC): "), "Determination Coef. (DC): not computable");
    EXPECT_EQ(run.Line("Rows not computable: "), "Rows not computable: 1 of 14");
    EXPECT_EQ(run.Line("1\t"), "1\t3.75\tnot computable");
    EXPECT_TRUE(std::isnan(run.State.Pop.BestCalculated[0][0][0]));
    ASSERT_EQ(run.Host.Messages.size(), 1u);
    EXPECT_EQ(run.Host.Messages[0].Kind, mtWarning);
    EXPECT_EQ(run.Host.Messages[0].Text,
              "No parameters were found that compute every row: with the values shown, 1 of 14 "
              "rows of y are not computable.");
  }
}

// y = a*x through rows whose squared error overflows at x = 1e200 for any a
// a search draws, though every row computes: the report (and the summary
// during the run) shows the statistics as not computable, never R 0, DC -100
// or SSE INF, and the user is told, with every family.
TEST(FitnessRules, StatisticsThatOverflowAreReportedNotComputable) {
  const char* model = R"(title Overflow;
variables x, y;
parameters a;
function y = a*x;
data;
1 1
2 2
1e200 1
3 3
)";
  for (int algorithm = 0; algorithm < 4; ++algorithm) {
    SCOPED_TRACE(algorithm);
    TSearchRun run({{"RB2", "True"},
                    {"ComboBox1", "20"},
                    {"CBB2", "5"},
                    {"RadioGroup2", std::to_string(algorithm)}},
                   3);
    ASSERT_TRUE(run.Run(model));
    EXPECT_EQ(run.Line("Root of Mean Square Error (RMSE): "),
              "Root of Mean Square Error (RMSE): not computable");
    EXPECT_EQ(run.Line("Sum of Square Error (SSE): "), "Sum of Square Error (SSE): not computable");
    EXPECT_EQ(run.Line("Correlation Coef. (R): "), "Correlation Coef. (R): not computable");
    EXPECT_EQ(run.Line("Determination Coef. (DC): "), "Determination Coef. (DC): not computable");
    // The rows compute: no row is reported as not computable.
    EXPECT_EQ(run.Line("Rows not computable"), "");
    EXPECT_EQ(run.Line("3\t1\t").find(kNotComputableText), std::string::npos);
    EXPECT_FALSE(run.Line("3\t1\t").empty());
    // The summary the window shows during the run says so too.
    ASSERT_FALSE(run.Host.Progress.empty());
    const std::vector<std::string> expect = {"RMSE: not computable", "SSE: not computable",
                                             "R: not computable", "DC: not computable"};
    EXPECT_EQ(std::vector<std::string>(run.Host.Progress.back().begin() + 2,
                                       run.Host.Progress.back().begin() + 6),
              expect);
    ASSERT_EQ(run.Host.Messages.size(), 1u);
    EXPECT_EQ(run.Host.Messages[0].Kind, mtWarning);
    EXPECT_EQ(run.Host.Messages[0].Text,
              "With the values shown, R, DC, SSE and RMSE of y could not be computed: their sums "
              "exceed the range of numbers.");
  }
  // A fit whose statistics compute reports numbers and tells nothing.
  TSearchRun fine({{"RB2", "True"}, {"ComboBox1", "20"}});
  ASSERT_TRUE(fine.Run(kStraightLine));
  EXPECT_TRUE(std::isfinite(fine.Value("Correlation Coef. (R)")));
  EXPECT_TRUE(fine.Messages().empty());
}

// Observed values whose squared deviations leave the range of normal
// numbers are refused before the first search, in every data set and
// output of either kind of fitting model and of every function: too large,
// they overflow (the statistics would be INF); differing by less than the
// square root of the smallest normal number, they underflow (the
// statistics would be 0, or digits lost, and a fit perfect whatever the
// parameters). Values all equal, and values whose squares are small but
// normal, are fitted.
TEST(FitnessRules, ObservedValuesWhoseSquaresLeaveTheNormalRangeAreRefused) {
  const std::string line = "variables x, y;\nparameters a [0, 10];\nfunction y = a*x;\n";
  const std::string program =
      "variables x, y [output], z [output];\nparameters a [0, 5];\nstartprogram;\nvar i: "
      "integer;\nbegin\n  for i := 0 to DataLength - 1 do\n  begin\n    y[i] := a*x[i];\n    "
      "z[i] := a*x[i];\n  end;\nend;\nendprogram;\n";
  const auto refusal = [](const std::string& output, const char* size, const char* bound) {
    return "The observed values of \"" + output + "\" are too " + size +
           ": the sum of their squared deviations " + bound +
           " number, so RMSE, SSE and DC cannot be computed. Scale the data.";
  };
  const std::string large = refusal("y", "large", "exceeds the largest");
  const std::string small = refusal("y", "small", "falls below the smallest normal");
  struct TCase {
    const char* Name;
    std::string Model, Refusal;  // no refusal: the fit runs, and R and DC are shown
    const char* R = nullptr;     // the R and DC expected, when given
    const char* DC = nullptr;
  };
  const TCase cases[] = {
      {"about 1e308: the squares overflow", line + "data;\n1 1e308\n2 -1e308\n3 5e307\n", large},
      {"about 1e-200: the squares underflow to 0",
       line + "data;\n1e-200 2e-200\n2e-200 4.1e-200\n3e-200 6e-200\n4e-200 8.2e-200\n", small},
      {"squares in the subnormal range", line + "data;\n1 1e-160\n2 2e-160\n3 3e-160\n", small},
      {"+-1e-154: the squares sum to 2e-308, below the smallest normal",
       line + "data;\n-1 -1e-154\n0 0\n1 1e-154\n", small},
      {"+-1.1e-154: the squares sum to 2.42e-308, normal",
       line + "data;\n-1 -1.1e-154\n0 0\n1 1.1e-154\n", ""},
      {"about 1e-150: the squares about 1e-300", line + "data;\n1 1e-150\n2 2.1e-150\n3 2.9e-150\n",
       ""},
      {"tiny values all equal", line + "data;\n1 1e-200\n2 1e-200\n3 1e-200\n", "", "0", "0"},
      {"zeros", line + "data;\n1 0\n2 0\n3 0\n", "", "0", "0"},
      {"the second function's output, before the first is fitted",
       "variables x, y, z;\nparameters a [0, 10];\nfunction y = a*x;\nfunction z = a*x;\n"
       "data;\n1 1 1e-200\n2 2 2e-200\n3 3 3e-200\n",
       refusal("z", "small", "falls below the smallest normal")},
      {"a program's second output in its second data set",
       program + "data;\n1 2 2\n2 4 4\n3 6 6\ndata;\n1 2 1e-200\n2 4 2e-200\n3 6 3e-200\n",
       refusal("z", "small", "falls below the smallest normal")},
      {"a program's first output", program + "data;\n1 1e308 2\n2 -1e308 4\n3 0 6\n", large},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "5"}}, 3);
    if (!c.Refusal.empty()) {
      EXPECT_FALSE(run.Run(c.Model));
      EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roModelRefused);
      EXPECT_EQ(run.Messages(), std::vector<std::string>{c.Refusal});
      for (const auto& m : run.Host.Messages) EXPECT_EQ(m.Kind, mtWarning);
      EXPECT_EQ(run.CallCount("SearchStarted"), 0);
      continue;
    }
    EXPECT_TRUE(run.Run(c.Model));
    EXPECT_EQ(run.Messages(), std::vector<std::string>{});
    EXPECT_TRUE(std::isfinite(run.Value("Correlation Coef. (R)")));
    EXPECT_TRUE(std::isfinite(run.Value("Determination Coef. (DC)")));
    if (c.R) {
      EXPECT_EQ(run.Line("Correlation Coef. (R): "), std::string("Correlation Coef. (R): ") + c.R);
      EXPECT_EQ(run.Line("Determination Coef. (DC): "),
                std::string("Determination Coef. (DC): ") + c.DC);
    }
  }
}

const char* kConstant = R"(title Constant;
parameters x [2, 2];
functions;
x^2 - 4;
)";

TEST(OptimiseStop, ReportTextsAndStopReasons) {
  {
    TSearchRun run({{"RB1", "True"}, {"CBB2", "100000"}});
    ASSERT_TRUE(run.Run(kConstant));
    EXPECT_EQ(run.State.Run.Iteration, 2001);
    const std::vector<std::string> expect{"Constant", "", "====== Results ======", "",
                                          "Iterations: 1"};
    EXPECT_EQ(Head(run.Host.Result, 5), expect);
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: Auto-detected");
    EXPECT_EQ(run.Line("x: "), "x: 2");
    EXPECT_EQ(run.Line("Min. Error: "), "Min. Error: 0");
    EXPECT_EQ(run.Host.Result.back(), "====== Finished ======");
  }
  {
    // An objective that stays at 5, above the target.
    TSearchRun run({{"RB3", "True"}, {"SSEEdit", "0.5"}, {"SchemeBox", "2"}});
    run.Host.StopAfterPumps = 3;
    ASSERT_TRUE(run.Run("title Constant;\nparameters x [3, 3];\nfunctions;\nx^2 - 4;\n"));
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: Stoped by user");  // never "RMSE reached"
    EXPECT_EQ(run.Line("Algorithms: "), "Algorithms: Differential Evoluation(Scheme 3, Route 1)");
    EXPECT_EQ(run.CallCount("SearchEnded Report"), 1);
  }
  {
    TSearchRun run(
        {{"RB3", "True"}, {"SSEEdit", "0.001"}, {"RadioGroup2", "2"}, {"ComboBox3", "4"}});
    ASSERT_TRUE(run.Run(kConstant));
    EXPECT_EQ(run.Line("Stop Reason: "), "Stop Reason: RMSE reached");
    EXPECT_EQ(run.Line("Algorithms: "), "Algorithms: Parcticle Swarm Optimization CFPSO");
  }
}

TEST(OptimiseStop, ProgressUsesEightDecimalsAndMaximaShowTheirValue) {
  const char* model = R"(parameters x [-10, 10], n [0, 10, 0];
maximum = true;
functions;
7 - (x-1)^2 - (n-3)^2;
)";
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "300"}, {"CBB2", "100"}, {"RadioGroup2", "1"}},
                 11);
  ASSERT_TRUE(run.Run(model));
  ASSERT_GE(run.Host.History.size(), 3u);
  const auto& progress = run.Host.History[0];  // the first pass's display
  EXPECT_EQ(progress[0], "Iterations: 0");
  EXPECT_EQ(progress[1].rfind("Elapsed Time: ", 0), 0u);
  EXPECT_EQ(progress[2], "Algorithms: Genetic Algorithms");
  EXPECT_TRUE(WholeMatch(progress[3], R"(x: -?[0-9]+\.[0-9]{8})")) << progress[3];
  EXPECT_TRUE(WholeMatch(progress[4], R"(n: -?[0-9]+)")) << progress[4];
  EXPECT_TRUE(WholeMatch(progress[5], R"(Max\. Value: -?[0-9]+\.[0-9]{8})")) << progress[5];
  EXPECT_EQ(run.Host.History.size(), 5u);  // first pass, after 101, 201 and 301, the report
  EXPECT_NEAR(run.Value("Max. Value"), 7, 1e-3);
  EXPECT_NEAR(run.Value("x"), 1, 1e-2);
  EXPECT_EQ(run.Value("n"), 3);
  EXPECT_GT(run.State.Pop.BestObjective, -7.001);  // the engine keeps the negated value
  EXPECT_LT(run.State.Pop.BestObjective, -6.999);
}

TEST(OptimiseModel, ExclusiveWithoutEnoughValuesIsRefused) {
  const char* model = R"(parameters p(1:3) [0, 1];
exclusive = true;
functions;
p1 + p2 + p3;
)";
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "5"}, {"ComboBox2", "0"}});
  EXPECT_FALSE(run.Run(model));
  EXPECT_EQ(run.Messages(),
            std::vector<std::string>{
                "Exclusive mode needs at least as many different parameter values as parameters!"});
  EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roModelRefused);
}

// Exclusive models end: bounded ones with pairwise different values, the
// others refused with a message (an unbounded model spun for half a minute
// and came back with 0, 0, 0).
TEST(OptimiseModel, ExclusiveModelsEndQuicklyWithDifferentValuesOrAMessage) {
  struct TCase {
    const char* Model;
    std::vector<double> Best;  // empty: refused
    std::string Message;       // the refusal's text
  };
  const std::string rule =
      "The model's rule \"exclusive\" (every parameter a different value) cannot be met: no "
      "member with pairwise different values was found between the parameters' bounds and "
      "initial values!";
  auto tooLarge = [](const std::string& name) {
    return "Bound values of \"" + name +
           "\" are too large!\r(bound values must lie between -9007199254740992 and "
           "9007199254740992 in encode/decode mode of GA)";
  };
  const std::vector<TCase> cases{
      {"parameters p(1:4) [1, 4];\nexclusive = true;\nminimum = true;\nfunctions;\n"
       "(p1-3)^2 + (p2-1)^2 + (p3-4)^2 + (p4-2)^2;\n",
       {3, 1, 4, 2},
       ""},
      // Drawn one after another, a and b often leave c nothing: a member
      // starts again, and a mutation's repair keeps the rule.
      {"parameters a [1, 3], b [1, 2], c [1, 2];\nexclusive = true;\nminimum = true;\n"
       "functions;\na + 2*b + 3*c;\n",
       {3, 2, 1},
       ""},
      {"parameters a, b, c;\nexclusive = true;\nminimum = true;\nfunctions;\n"
       "(a-1)^2 + (b-2)^2 + (c-3)^2;\n",
       {},
       "Wrong defination for a, no range values defined!\r(you have to specify bound values for "
       "all parameter in encode/decode mode of GA)"},
      // Enough values in all, yet a and b can only be 1.
      {"parameters a [1, 1], b [1, 1], c [1, 5];\nexclusive = true;\nfunctions;\na+b+c;\n",
       {},
       rule},
      {"parameters a = 4 [0, 9], b = 4 [0, 9];\nexclusive = true;\nfunctions;\na+b;\n", {}, rule},
      // Ranges reaching beyond 2^53, where whole-number genes are no longer
      // exact: refused, naming the parameter. The first two looped for ever
      // counting the range's values; the third gave p1 = p2 = 2^63 - 1.
      {"parameters p(1:2) [-1e20, 5];\nexclusive = true;\nminimum = true;\nfunctions;\np1+p2;\n",
       {},
       tooLarge("p1")},
      {"parameters p(1:2) [1e16, 1e17];\nexclusive = true;\nminimum = true;\nfunctions;\n"
       "p1+p2;\n",
       {},
       tooLarge("p1")},
      {"parameters a [1, 5], p(1:2) [1, 1e20];\nexclusive = true;\nmaximum = true;\n"
       "functions;\na+p1+p2;\n",
       {},
       tooLarge("p1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Model);
    TSearchRun run({{"RB2", "True"}, {"ComboBox1", "200"}}, 5);
    // A model that spins never returns: the test's own time limit ends it.
    const bool ran = run.Run(c.Model);
    if (c.Best.empty()) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(run.Messages(), std::vector<std::string>{c.Message});
      EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roModelRefused);
      continue;
    }
    ASSERT_TRUE(ran);
    EXPECT_TRUE(run.Messages().empty());
    EXPECT_EQ(run.State.Pop.BestPosition, c.Best);
    for (const auto& member : run.State.Pop.Population)
      EXPECT_EQ(std::set<double>(member.begin(), member.end()).size(), member.size());
  }
}

TEST(RunRoad, StopBetweenTwoFunctionsEndsTheRun) {
  const char* model = R"(title Two;
variables x, y, z;
parameters a [0, 10], b [0, 10];
function y = a*x;
function z = b*x;
data;
1 2 3
2 4 6
3 6 9
4 8 12
)";
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "20"}, {"CBB2", "1000"}});
  // The Stop command arrives in the pump that follows the first function's
  // report: the second function must not start.
  run.Host.OnPump = [&](int) {
    if (run.CallCount("WriteResultSummary true") == 1 && run.Controller) run.Controller->Stop();
  };
  ASSERT_TRUE(run.Run(model));
  EXPECT_EQ(run.Controller->FunctionResults().size(), 1u);
  EXPECT_EQ(run.State.Run.StopCode, scUserStop);
  // The first function's report kept the window running; the stop ends it.
  EXPECT_EQ(run.CallCount("SearchEnded FunctionDone"), 1);
  ASSERT_FALSE(run.Host.Calls.empty());
  EXPECT_EQ(run.Host.Calls.back(), "SearchEnded Report");
}

// Each function of a multi-function fit keeps its statistics, its data and
// calculated values and its line once its search ended; they agree with one
// another and with the text of its report.
TEST(RunRoad, EachFunctionKeepsItsStatisticsAndLine) {
  const char* model = kTwoFunctions;
  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "200"}, {"CBB2", "1000"}});
  ASSERT_TRUE(run.Run(model)) << (run.Messages().empty() ? "" : run.Messages()[0]);
  const auto& results = run.Controller->FunctionResults();
  ASSERT_EQ(results.size(), 2u);
  const std::vector<std::vector<double>> observed = {{2.1, 3.9, 6.2, 7.9}, {2.9, 12.2, 26.8, 48.5}};
  for (size_t k = 0; k < 2; ++k) {
    const TFunctionResult& r = results[k];
    EXPECT_EQ(r.Output, k == 0 ? "y" : "z");
    EXPECT_EQ(r.Observed, observed[k]);
    ASSERT_EQ(r.Calculated.size(), 4u);
    // The statistics are those of the kept values.
    TEngineState S;
    S.Model.PointCount = {4};
    S.Model.TargetData = {{r.Observed}};
    S.Model.TargetMean = {{(r.Observed[0] + r.Observed[1] + r.Observed[2] + r.Observed[3]) / 4}};
    S.Pop.CalculatedMean = {
        {(r.Calculated[0] + r.Calculated[1] + r.Calculated[2] + r.Calculated[3]) / 4}};
    double sse, rmse, dc, rr;
    CalcStatistics(S, 0, 0, {{r.Calculated}}, sse, rmse, dc, rr);
    EXPECT_DOUBLE_EQ(r.Statistics.SSE, sse);
    EXPECT_DOUBLE_EQ(r.Statistics.RMSE, rmse);
    EXPECT_DOUBLE_EQ(r.Statistics.DC, dc);
    EXPECT_DOUBLE_EQ(r.Statistics.R, rr);
    EXPECT_GT(r.Statistics.DC, 0.9);
    const TLineEnds want = ObservedCalculatedLine(r.Observed, r.Calculated, 4);
    EXPECT_DOUBLE_EQ(r.Line.Y1, want.Y1);
    EXPECT_DOUBLE_EQ(r.Line.Y2, want.Y2);
    EXPECT_EQ(r.Line.X1, observed[k][0]);
    EXPECT_EQ(r.Line.X2, observed[k][3]);
    // The report's own figures.
    EXPECT_NE(std::find(r.Text.Lines.begin(), r.Text.Lines.end(),
                        "Determination Coef. (DC): " + Format("%0.10g", r.Statistics.DC)),
              r.Text.Lines.end());
  }
  // The second function's functions differ: its results are its own.
  EXPECT_NE(results[0].Statistics.SSE, results[1].Statistics.SSE);
  EXPECT_EQ(run.CallCount("SearchEnded FunctionDone"), 1);
  EXPECT_EQ(run.CallCount("SearchEnded Report"), 1);
}

// The controller refuses Run and Resume from inside its own pump
// (a second click on Run while a search runs): the running search goes on
// undisturbed, and once it has ended the controller runs again.
TEST(RunRoad, RunAndResumeFromInsideThePumpAreRefused) {
  TSearchRun alone({{"RB2", "True"}, {"ComboBox1", "30"}}, 7);
  ASSERT_TRUE(alone.Run(kStraightLine));

  TSearchRun run({{"RB2", "True"}, {"ComboBox1", "30"}}, 7);
  int refused = 0;
  run.Host.OnPump = [&](int pump) {
    if (pump != 10) return;
    EXPECT_TRUE(run.Controller->Busy());
    refused += !run.Controller->Run(ModelLines(kStraightLine), run.Host.Options);
    refused += !run.Resume();
  };
  ASSERT_TRUE(run.Run(kStraightLine));
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(run.Controller->Busy());
  EXPECT_EQ(run.State.Run.Iteration, alone.State.Run.Iteration);
  EXPECT_EQ(run.State.Pop.BestPosition, alone.State.Pop.BestPosition);
  EXPECT_EQ(run.CallCount("SearchStarted"), 1);
  EXPECT_EQ(run.CallCount("SearchEnded Report"), 1);
  // Free again: a resume runs.
  run.Host.OnPump = nullptr;
  EXPECT_TRUE(run.Resume());
  EXPECT_EQ(run.CallCount("SearchStarted"), 2);
}

// Nothing of a run lives outside its engine state: a second engine that
// runs a whole search inside a pump of the first (its random words, its
// caches, its controller coming and going) leaves the first one's search
// exactly as it would have been alone.
TEST(RunRoad, TwoEnginesInOneThreadShareNothing) {
  const char* noisy = R"(variables x, y;
parameters a, b;
function y = a*x + b + 0.001*random;
data;
1 3.1
2 4.9
3 7.2
4 8.8
5 11.1
)";
  const std::map<std::string, std::string> settings{
      {"RB2", "True"}, {"ComboBox1", "40"}, {"CBB2", "1000"}, {"RadioGroup2", "1"}};
  TSearchRun alone(settings, 11);
  ASSERT_TRUE(alone.Run(noisy));

  TSearchRun first(settings, 11);
  int inner = 0;
  first.Host.OnPump = [&](int pump) {
    if (pump % 10 != 0) return;
    TSearchRun other({{"RB2", "True"}, {"ComboBox1", "15"}, {"RadioGroup2", "2"}}, 99 + pump);
    ASSERT_TRUE(other.Run(noisy));
    ++inner;
  };
  ASSERT_TRUE(first.Run(noisy));
  EXPECT_EQ(inner, 4);
  EXPECT_EQ(first.State.Pop.BestPosition, alone.State.Pop.BestPosition);
  EXPECT_EQ(first.State.Pop.BestFitnessDC, alone.State.Pop.BestFitnessDC);
  EXPECT_EQ(first.Line("a: "), alone.Line("a: "));
}

TEST(RunRoad, ProgramModelThatNeverAssignsItsOutputIsRefused) {
  const char* model = R"(variables x, y [output];
parameters a;
startprogram;
y = a*x;
endprogram;
data;
1 2
2 4
3 6
)";
  TSearchRun run;
  EXPECT_FALSE(run.Run(model));
  EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roModelRefused);
  EXPECT_EQ(run.Messages(),
            std::vector<std::string>{
                "Not find output item \"y\" in the left side of any program line code!"});
}

}  // namespace

namespace {

TEST(GeneticRules, SharesArePositiveAndFavourSmallerValues) {
  TEngineState S;
  S.Pop.PopSize = 4;
  S.Pop.RelativeFitness.assign(4, 0);
  S.Pop.ObjectiveValues = {-12.5, -3, 0, 40};  // maximising keeps negated objectives
  GeneticShares(S.Pop);
  double sum = 0;
  for (int m = 0; m < 4; ++m) {
    EXPECT_GT(S.Pop.RelativeFitness[m], 0);
    sum += S.Pop.RelativeFitness[m];
  }
  EXPECT_NEAR(sum, 1, 1e-12);
  EXPECT_GT(S.Pop.RelativeFitness[0], S.Pop.RelativeFitness[1]);
  EXPECT_GT(S.Pop.RelativeFitness[1], S.Pop.RelativeFitness[2]);
  EXPECT_GT(S.Pop.RelativeFitness[2], S.Pop.RelativeFitness[3]);
  S.Pop.ObjectiveValues = {-0.001, -0.001, 5, 6};  // 0.001 + v would be zero here
  GeneticShares(S.Pop);
  for (double share : S.Pop.RelativeFitness) EXPECT_TRUE(std::isfinite(share));
}

TEST(GeneticRules, TruncationKeepsAPool) {
  for (const char* threshold : {"0", "0.01"}) {
    for (const char* selection : {"0", "2", "3", "6"}) {
      TSearchRun run({{"RadioGroup2", "1"},
                      {"TSBox2", "True"},
                      {"TSEdit2", threshold},
                      {"STGroup2", selection},
                      {"RB2", "True"},
                      {"ComboBox1", "200"}});
      ASSERT_TRUE(run.Run(kStraightLine));
      EXPECT_EQ(run.Settings().TruncatedCount, 0);
      EXPECT_GT(run.State.Pop.BestDC, 0.9) << threshold << " " << selection;
    }
  }
}

}  // namespace
