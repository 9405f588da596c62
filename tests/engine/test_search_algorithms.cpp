// Every algorithm variant fits a straight line and an exponential decay to a
// determination coefficient above 0.9999 with a fixed seed, a fixed seed
// gives the same result twice, a short run follows its recorded trace bit
// for bit, and members keep their bounds while the best never gets worse;
// each family reaches the certified fit of a NIST problem within a budget.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "NistData.h"
#include "RecordedTraces.h"
#include "SearchTestHost.h"

using namespace qv;
using namespace qv::test;

namespace {

// Both models bound every parameter, so the encode-decode mode can run them.
const char* kLinear = R"(title Line;
variables x, y;
parameters a [-10, 10], b [-10, 10];
function y = a*x + b;
data;
1 3.75
2 6.17
3 8.72
4 11.14
5 13.74
6 16.21
7 18.68
8 21.23
9 23.66
10 26.25
11 28.69
12 31.22
13 33.65
14 36.23
)";

const char* kDecay = R"(title Decay;
variables t, y;
parameters a [0, 20], k [0, 5];
function y = a*exp(-k*t);
data;
0 5.0001
0.5 4.3024
1 3.7039
1.5 3.1838
2 2.7446
2.5 2.3616
3 2.0299
3.5 1.7464
4 1.5061
4.5 1.2963
5 1.1157
5.5 0.9574
6 0.8256
6.5 0.7108
7 0.6118
7.5 0.5288
8 0.4532
8.5 0.3894
9 0.3355
)";

struct TVariant {
  std::string Name;
  std::map<std::string, std::string> Settings;
  // Pumps (iterations) allowed. Random selection on genes has no pull
  // towards the best member and needs a longer run.
  int Cap = 4000;
};

void PrintTo(const TVariant& v, std::ostream* os) { *os << v.Name; }

std::vector<TVariant> Variants() {
  std::vector<TVariant> v;
  for (int scheme = 0; scheme < 4; ++scheme)
    for (int option = 0; option < 2; ++option)
      v.push_back({"ZUD scheme " + std::to_string(scheme) + (option ? " local" : " global"),
                   {{"RadioGroup2", "0"},
                    {"ZUDSchemeBox", std::to_string(scheme)},
                    {"SearchOption", std::to_string(option)}}});
  for (int sel = 0; sel < 7; ++sel)
    v.push_back({"GA real selection " + std::to_string(sel),
                 {{"RadioGroup2", "1"}, {"STGroup2", std::to_string(sel)}}});
  for (int cross = 0; cross < 6; ++cross)
    v.push_back({"GA real crossover " + std::to_string(cross),
                 {{"RadioGroup2", "1"}, {"CTGroup2", std::to_string(cross)}}});
  for (int sel : {2, 3, 4})
    v.push_back({"GA real truncation selection " + std::to_string(sel),
                 {{"RadioGroup2", "1"},
                  {"STGroup2", std::to_string(sel)},
                  {"TSBox2", "True"},
                  {"TSEdit2", "0.6"}}});
  for (int sel = 0; sel < 7; ++sel)
    v.push_back({"GA encoded selection " + std::to_string(sel),
                 {{"RadioGroup2", "1"},
                  {"BinCheckBox", "1"},
                  {"PMBox2", "0.2"},
                  {"STGroup2", std::to_string(sel)}},
                 sel == 6 ? 30000 : 4000});
  for (int cross = 0; cross < 4; ++cross)
    v.push_back({"GA encoded crossover " + std::to_string(cross),
                 {{"RadioGroup2", "1"},
                  {"BinCheckBox", "1"},
                  {"PMBox2", "0.2"},
                  {"CTGroup3", std::to_string(cross)},
                  {"STGroup2", "0"},
                  {"BinBox", "0"}}});
  v.push_back(
      {"GA encoded truncation",
       {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}, {"PMBox2", "0.2"}, {"TSBox2", "True"}}});
  for (int formula = 0; formula < 6; ++formula)
    for (const char* hood : {"20", "4"})
      for (bool vmax : {false, true})
        v.push_back(
            {"PSO formula " + std::to_string(formula) + " hood " + hood + (vmax ? " vmax" : ""),
             {{"RadioGroup2", "2"},
              {"ComboBox3", std::to_string(formula)},
              {"NSizeBox", hood},
              {"VmaCheckBox", vmax ? "True" : "False"},
              {"ComboBox6", "5"}}});
  for (int scheme = 0; scheme < 10; ++scheme)
    for (int route = 0; route < 4; ++route)
      for (int option = 0; option < 2; ++option)
        v.push_back({"DE scheme " + std::to_string(scheme) + " route " + std::to_string(route) +
                         (option ? " advanced" : " standard"),
                     {{"RadioGroup2", "3"},
                      {"SchemeBox", std::to_string(scheme)},
                      {"DEGroup", std::to_string(route)},
                      {"DEOptionGroup", std::to_string(option)}}});
  return v;
}

// Runs until DC exceeds 0.99995 or the pump count reaches the cap.
double FitDC(const TVariant& variant, const char* model, uint32_t seed, int cap,
             std::vector<double>* best = nullptr) {
  auto settings = variant.Settings;
  settings["RB4"] = "True";
  settings["REdit"] = "0.99995";
  settings["CBB2"] = "1000";
  TSearchRun run(settings, seed);
  run.Host.StopAfterPumps = cap;
  EXPECT_TRUE(run.Run(model)) << variant.Name;
  EXPECT_TRUE(run.Host.Messages.empty())
      << variant.Name << ": " << (run.Host.Messages.empty() ? "" : run.Host.Messages[0].Text);
  if (best) *best = run.State.Pop.BestPosition;
  return run.State.Pop.BestDC;
}

class AlgorithmVariant : public ::testing::TestWithParam<TVariant> {};

TEST_P(AlgorithmVariant, FitsLineAndDecay) {
  const int cap = GetParam().Cap;
  EXPECT_GT(FitDC(GetParam(), kLinear, 7, cap), 0.9999) << "line";
  EXPECT_GT(FitDC(GetParam(), kDecay, 7, cap), 0.9999) << "decay";
}

// Every variant: the same seed gives the same best member bit for bit, and
// another seed another path (a variant that ignored its generator would
// give the same member twice).
TEST_P(AlgorithmVariant, SameSeedSameResultOtherSeedOtherPath) {
  std::vector<double> first, second, other;
  FitDC(GetParam(), kDecay, 42, 60, &first);
  FitDC(GetParam(), kDecay, 42, 60, &second);
  FitDC(GetParam(), kDecay, 43, 60, &other);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, other);
}

// A short run of the decay model with seed 42, as hexadecimal bit patterns:
// members 0 and 1 after the first and the fourth iteration, then the best
// member's values and its DC at the end.
std::string DecayTrace(const TVariant& variant) {
  auto settings = variant.Settings;
  settings["RB2"] = "True";  // a fixed number of iterations
  settings["ComboBox1"] = "10";
  TSearchRun run(settings, 42);
  std::string trace;
  auto add = [&](double v) {
    char text[20];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    if (!trace.empty()) trace += ' ';
    trace += text;
  };
  run.Host.StopAfterPumps = 4;
  run.Host.OnPump = [&](int pump) {
    if (pump != 1 && pump != 4) return;
    for (int m = 0; m < 2; ++m)
      for (double v : run.State.Pop.Population[m]) add(v);
  };
  EXPECT_TRUE(run.Run(kDecay));
  for (double v : run.State.Pop.BestPosition) add(v);
  add(run.State.Pop.BestDC);
  return trace;
}

// The traces recorded from the engine as it stands, known good
// (tests/engine/data/traces): any change to an update rule, a draw or the
// order of the draws shows here.
TEST_P(AlgorithmVariant, ShortRunFollowsItsGoldenTrace) {
  static test::TRecordedTraces golden("algorithm_decay.txt");
  golden.Expect(GetParam().Name, DecayTrace(GetParam()));
}

// Every variant, on every iteration: each member stays within its bounds
// and the best member's DC never falls.
TEST_P(AlgorithmVariant, MembersStayInBoundsAndTheBestNeverGetsWorse) {
  auto settings = GetParam().Settings;
  settings["RB2"] = "True";
  settings["ComboBox1"] = "100";
  TSearchRun run(settings, 9);
  run.Host.StopAfterPumps = 60;
  double best = -INFINITY;
  int checked = 0;
  run.Host.OnPump = [&](int) {
    for (const auto& member : run.State.Pop.Population) {
      EXPECT_TRUE(member[0] >= 0 && member[0] <= 20) << member[0];
      EXPECT_TRUE(member[1] >= 0 && member[1] <= 5) << member[1];
    }
    EXPECT_GE(run.State.Pop.BestDC, best) << "iteration " << run.State.Run.Iteration;
    best = run.State.Pop.BestDC;
    ++checked;
  };
  ASSERT_TRUE(run.Run(kDecay));
  EXPECT_EQ(checked, 60);
}

// Each family, with its default settings, from the boxes built from the
// published starts only (NistBox), reaches NIST's certified least-squares
// fit of Misra1a (y = b1 (1 - exp(-b2 x)), lower difficulty) within a
// small iteration budget and a fixed seed: the residual sum of squares and
// both parameters agree with the certified values to the bounds below.
// The bound comes from the problem, not from a recording of the code, so a
// wrong term in an update rule that slows the search (a swapped sign, a
// term of the wrong member) fails it even where the traces were recorded
// anew. The budgets leave little room: a change of the draws that takes
// another path may need a new budget, never a wider bound.
struct TFamily {
  const char* Name;
  int Algorithm;   // RadioGroup2
  int Iterations;  // some 1.2 to 1.4 times what the family needs here
};

void PrintTo(const TFamily& f, std::ostream* os) { *os << f.Name; }

class FamilyReachesCertifiedFit : public ::testing::TestWithParam<TFamily> {};

TEST_P(FamilyReachesCertifiedFit, Misra1a) {
  TNistProblem p;
  std::string error;
  ASSERT_TRUE(LoadNistProblem("Misra1a", p, &error)) << error;
  TSearchRun run({{"RadioGroup2", std::to_string(GetParam().Algorithm)},
                  {"RB2", "True"},
                  {"ComboBox1", std::to_string(GetParam().Iterations)},
                  {"CBB2", "100000"}},
                 1);
  ASSERT_TRUE(run.Run(p.ModelText)) << (run.Messages().empty() ? "" : run.Messages()[0]);
  const double rss = run.State.Pop.BestSSE;
  EXPECT_NEAR(rss, p.CertifiedRss, 1e-6 * p.CertifiedRss) << "RSS " << rss;
  ASSERT_EQ(run.State.Pop.BestPosition.size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(run.State.Pop.BestPosition[i], p.Certified[i], 1e-4 * p.Certified[i])
        << "b" << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Nist, FamilyReachesCertifiedFit,
                         ::testing::Values(TFamily{"ZUD", 0, 2000}, TFamily{"GA", 1, 3500},
                                           TFamily{"PSO", 2, 3200}, TFamily{"DE", 3, 160}),
                         [](const ::testing::TestParamInfo<TFamily>& param) {
                           return std::string(param.param.Name);
                         });

INSTANTIATE_TEST_SUITE_P(All, AlgorithmVariant, ::testing::ValuesIn(Variants()),
                         [](const ::testing::TestParamInfo<TVariant>& param) {
                           std::string n;
                           for (char c : param.param.Name)
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

}  // namespace
