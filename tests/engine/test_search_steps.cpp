// One step of each of the four search families on a small population with a
// fixed seed, for every scheme, formula, route and option: the new values
// follow the trace recorded from the engine bit for bit, and they keep what
// each step promises (finite values, undrawn dimensions left alone, limits
// on velocities, refused trials leaving the members). Then the random member
// values, the bound repair and the base-N genes. Dimensions without bounds
// keep the repair out of the way (a finite value inside no bounds is kept
// and draws nothing). Cases whose rules ignore a setting (the random start
// of every scheme, for one) share a trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RecordedTraces.h"
#include "engine/CommonUnit.h"
#include "engine/GeneEncoding.h"
#include "engine/RandomValues.h"
#include "engine/SearchState.h"
#include "engine/SearchSteps.h"
#include "platform/core/Random.h"

using namespace qv;

namespace {

using Rows = std::vector<std::vector<double>>;

// A population of Members x Dims, no bounds, the first RandomDims drawn.
struct TFixture {
  TEngineState S;
  TSearchSettings Set;
  // Builds a population of the given size and dimension count with values set by formula, so every
  // run from the same seed starts from the same numbers. Seeding comes last, after every array is
  // sized.
  TFixture(int members, int dims, int randomDims, int mode, uint32_t seed) {
    S.Model.ModelMode = static_cast<TModelMode>(mode);
    S.Model.ParameterCount = dims;
    for (int d = 0; d < dims; ++d) {
      S.Model.ParameterNames.push_back("p" + std::to_string(d));
      // Every flag is cleared, so each dimension has no bounds, range, initial value or integer
      // rule, and the bound repair keeps any finite value it is given.
      S.Model.HasLower.push_back(false), S.Model.HasUpper.push_back(false),
          S.Model.HasBound.push_back(false);
      S.Model.HasInitial.push_back(false), S.Model.HasRange.push_back(false),
          S.Model.IsInteger.push_back(false);
      S.Model.LowerBound.push_back(0), S.Model.UpperBound.push_back(0),
          S.Model.InitialValue.push_back(0);
      S.Model.RangeLow.push_back(0), S.Model.RangeHigh.push_back(0),
          S.Model.ParameterDigits.push_back(-1);
      S.Model.ParameterValues.push_back(0);
    }
    S.Model.DimCount = dims;
    S.Pop.RandomDimCount = randomDims;
    // The neighbourhood starts as the whole population. The local cases shrink it below the member
    // count.
    S.Pop.PopSize = S.Pop.NeighbourSize = members;
    // Each row is sized to the dimension count here, before the loop below writes into it.
    S.Pop.Population.assign(members, Double1Array(dims));
    for (int m = 0; m < members; ++m)
      for (int d = 0; d < dims; ++d)
        S.Pop.Population[m][d] = 0.3 + 1.7 * m - 0.9 * d + 0.25 * m * d;
    // The trial rows start as an exact copy of the members.
    S.Pop.TrialPopulation = S.Pop.Population;
    S.Pop.Velocity.assign(members, Double1Array(dims, 0));
    for (int m = 0; m < members; ++m)
      for (int d = 0; d < dims; ++d) S.Pop.Velocity[m][d] = 0.2 * (m + 1) - 0.1 * d;
    S.Pop.PersonalBestPosition = S.Pop.Population;
    for (auto& row : S.Pop.PersonalBestPosition)
      for (double& x : row) x += 0.4;
    S.Pop.PersonalBestFitness.assign(members, 0.5);
    S.Pop.NeighbourBestPosition = S.Pop.Population;
    for (auto& row : S.Pop.NeighbourBestPosition)
      for (double& x : row) x -= 0.7;
    S.Pop.BestPosition.assign(dims, 0);
    // The global best is 1.1 + 0.6d, giving 1.1, 1.7 and 2.3 for three dimensions.
    for (int d = 0; d < dims; ++d) S.Pop.BestPosition[d] = 1.1 + 0.6 * d;
    S.Pop.RelativeFitness.assign(members, 0);
    S.Pop.ObjectiveValues.assign(members, 0);
    S.Pop.ObjectiveFeasible.assign(members, 1);
    S.Pop.ObjectiveViolation.assign(members, 0);
    S.Pop.Fitness.assign(members, 0);
    SeedEngineRandom(S, seed);
  }
  // Copies the rows into plain vectors, so a snapshot taken before a step is not changed by the
  // step.
  Rows Pop() const { return Rows(S.Pop.Population.begin(), S.Pop.Population.end()); }
};

// The tolerance is relative, 1e-9 times (1 + |want|). The size check is an ASSERT, so a size
// mismatch stops this function before any row is indexed.
void ExpectRows(const Rows& got, const Rows& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t m = 0; m < got.size(); ++m)
    for (size_t d = 0; d < got[m].size(); ++d)
      EXPECT_NEAR(got[m][d], want[m][d], 1e-9 * (1 + std::fabs(want[m][d])))
          << what << " member " << m << " dim " << d;
}

// The bit patterns of a step's results, folded: the first three values in
// full and an FNV-1a digest of all of them, so that one table line holds a
// whole case and a change of any bit shows.
struct TTrace {
  std::vector<double> Head;
  // This is the 64-bit FNV-1a offset basis. The multiplier below is the FNV prime.
  uint64_t Digest = 14695981039346656037ull;
  void Add(double v) {
    if (Head.size() < 3) Head.push_back(v);
    // Hashing the raw bits rather than the value makes -0.0 and 0.0 give different digests.
    uint64_t bits = std::bit_cast<uint64_t>(v);
    // The eight bytes are folded in starting from the lowest, each XORed in and then multiplied.
    for (int k = 0; k < 8; ++k, bits >>= 8) Digest = (Digest ^ (bits & 0xff)) * 1099511628211ull;
  }
  // Values are added row by row, member after member, so the digest also depends on order.
  void Add(const Double2Array& rows) {
    for (const auto& row : rows)
      for (double v : row) Add(v);
  }
  // Each head value is printed as 16 hex digits and a space, then '#' and the digest. The 24-byte
  // buffer holds 16 digits, a space or '#', and the terminator. For example, 1.0 prints as
  // 3ff0000000000000.
  std::string Text() const {
    std::string text;
    char part[24];
    for (double v : Head) {
      std::snprintf(part, sizeof part, "%016llx ",
                    static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
      text += part;
    }
    std::snprintf(part, sizeof part, "#%016llx", static_cast<unsigned long long>(Digest));
    return text + part;
  }
};

// Each case's trace is compared with the one recorded from the engine as
// it stands, known good (tests/engine/data/traces).
void ExpectTrace(test::TRecordedTraces& golden, const std::string& name, const TTrace& trace) {
  // The name is the key under which the recorded text is looked up. It must be spelled exactly as
  // recorded.
  golden.Expect(name, trace.Text());
}

void ExpectFinite(const Double2Array& rows) {
  for (const auto& row : rows)
    for (double v : row) EXPECT_TRUE(std::isfinite(v)) << v;
}

// ---------------------------------------------------------------------------
// Zedovev Avedezo Rezividorodo, fitting variant: every scheme, global and
// local, from the random start (DC near 0) to the fine steps (DC near 1),
// four steps from three seeds.

TEST(ZedovevStep, FittingStepFollowsItsRecordedTrace) {
  // The loops run 4 schemes, global and local, over five DC values and two population sizes.
  test::TRecordedTraces golden("zedovev_fit.txt");
  for (int scheme = 0; scheme < 4; ++scheme)
    for (bool local : {false, true})
      for (double dc : {-0.3, 0.00001, 0.5, 0.85, 0.9995})
        for (int members : {3, 1}) {
          // With one member, only two global cases run: scheme 0 at DC 0.5 and scheme 2 at DC
          // 0.85. Every local one-member case is skipped.
          if (members == 1 &&
              (local || !((scheme == 0 && dc == 0.5) || (scheme == 2 && dc == 0.85))))
            continue;
          // One trace collects three seeds times four steps, so one recorded line covers 36 values
          // per member.
          TTrace trace;
          for (uint32_t seed : {1u, 77u, 4242u}) {
            // Three dimensions, the first two drawn, in fitting mode 0.
            TFixture f(members, 3, 2, 0, seed);
            f.S.Pop.SearchDC = dc;
            f.S.Pop.Population[0][1] = f.S.Pop.BestPosition[1];  // on the best: a random start
            // With three members, the local neighbourhood is two.
            if (local) f.S.Pop.NeighbourSize = members - 1;
            f.Set.ZudScheme = scheme;
            const Rows before = f.Pop();
            // The steps run one after another on the same state, so each step starts from the
            // previous result.
            for (int step = 0; step < 4; ++step) {
              StepZedovevFit(f.S.Model, f.S.Pop, f.S.Run, f.Set);
              trace.Add(f.S.Pop.Population);
              ExpectFinite(f.S.Pop.Population);
            }
            // The dimension that is not drawn stays where it was.
            for (int m = 0; m < members; ++m) EXPECT_EQ(f.S.Pop.Population[m][2], before[m][2]);
          }
          // std::to_string prints six decimals, so 0.00001 becomes "0.000010" and -0.3 becomes
          // "-0.300000" in the recorded name.
          ExpectTrace(golden,
                      "scheme " + std::to_string(scheme) + (local ? " local" : " global") + " DC " +
                          std::to_string(dc) + " members " + std::to_string(members),
                      trace);
        }
}

TEST(ZedovevStep, FittingStepKeepsPersonalBestsOfLargerShares) {
  // Three members and two dimensions, both drawn, in fitting mode.
  TFixture f(3, 2, 2, 0, 5);
  f.S.Pop.SearchDC = 0.5;
  f.S.Pop.RelativeFitness = {0.2, 0.5, 0.7};  // only the last is strictly larger than 0.5
  const Rows before = f.Pop();
  const Rows personal(f.S.Pop.PersonalBestPosition.begin(), f.S.Pop.PersonalBestPosition.end());
  StepZedovevFit(f.S.Model, f.S.Pop, f.S.Run, f.Set);
  // All personal-best fitnesses start at 0.5. Only member 2, whose 0.7 is strictly above 0.5, is
  // replaced. Member 1's equal 0.5 keeps its old best.
  EXPECT_EQ(f.S.Pop.PersonalBestFitness, (Double1Array{0.5, 0.5, 0.7}));
  EXPECT_EQ(f.S.Pop.PersonalBestPosition[0], personal[0]);
  EXPECT_EQ(f.S.Pop.PersonalBestPosition[1], personal[1]);
  // The new personal best is the member's position from before the step, not after it.
  EXPECT_EQ(f.S.Pop.PersonalBestPosition[2], before[2]);
}

// Optimisation: every dimension moves, drawn or not, on every step.
TEST(ZedovevStep, OptimisationStepFollowsItsRecordedTrace) {
  test::TRecordedTraces golden("zedovev_opt.txt");
  for (int scheme = 0; scheme < 4; ++scheme)
    for (bool local : {false, true}) {
      TTrace trace;
      for (uint32_t seed : {3u, 91u, 2024u}) {
        // Optimisation mode 1 with three members and three dimensions.
        TFixture f(3, 3, 1, 1, seed);  // RandomDimCount 1: the step still moves all three
        if (local) f.S.Pop.NeighbourSize = 2;
        f.Set.ZudScheme = scheme;
        // Member 1's last dimension sits on the best, and it still has to move.
        f.S.Pop.Population[1][2] = f.S.Pop.BestPosition[2];
        for (int step = 0; step < 3; ++step) {
          // The snapshot is retaken each step, so the inequality below compares consecutive steps.
          const Rows before = f.Pop();
          StepZedovevOpt(f.S.Model, f.S.Pop, f.S.Run, f.Set);
          trace.Add(f.S.Pop.Population);
          ExpectFinite(f.S.Pop.Population);
          // Each value must change on each step. A draw that left any dimension unchanged would
          // fail here.
          for (int m = 0; m < 3; ++m)
            for (int d = 0; d < 3; ++d) EXPECT_NE(f.S.Pop.Population[m][d], before[m][d]);
        }
      }
      ExpectTrace(golden, "scheme " + std::to_string(scheme) + (local ? " local" : " global"),
                  trace);
    }
}

// ---------------------------------------------------------------------------
// Particle swarm.

TEST(SwarmStep, VelocityFormulasFollowTheirRecordedTraceWithinTheLimits) {
  test::TRecordedTraces golden("swarm.txt");
  struct Case {
    int Formula;
    bool Local;
    bool UseVmax;
    double Vmax;
    double Scale;
  };
  std::vector<Case> cases;
  // 6 formulas times 2 neighbourhoods times 3 settings gives 36 cases, each from a seed that
  // depends only on the formula.
  for (int formula = 0; formula < 6; ++formula)
    for (bool local : {false, true}) {
      cases.push_back({formula, local, false, 2, 1});
      cases.push_back({formula, local, true, 1.5, 1});
      cases.push_back({formula, local, false, 2, 3000});  // velocities beyond +-10000
    }
  for (const Case& c : cases) {
    // Four members and three dimensions, two of them drawn, in fitting mode.
    TFixture f(4, 3, 2, 0, 31 + c.Formula);
    for (int m = 0; m < 4; ++m)
      for (double& x : f.S.Pop.Population[m]) x *= m % 2 ? -c.Scale : c.Scale;
    // The best is negated and scaled too, so for each member the best sits away from it.
    for (double& b : f.S.Pop.BestPosition) b = -b * c.Scale;
    if (c.Local) f.S.Pop.NeighbourSize = 2;
    f.Set.VelocityFormula = c.Formula;
    f.Set.UseVmax = c.UseVmax;
    f.Set.Vmax = c.Vmax;
    f.Set.InertiaWeight = 0.7;
    f.Set.C1 = 2.05, f.Set.C2 = 2.1;
    f.Set.ConstrictionK = 0.73;
    // Every personal-best fitness starts at 0.5, so 0.9 and 0.6 replace it and 0.1 and 0.2 do not.
    f.S.Pop.RelativeFitness = {0.1, 0.9, 0.2, 0.6};  // members 1 and 3 improve their personal best
    const Rows X = f.Pop();
    StepParticleSwarm(f.S.Model, f.S.Pop, f.S.Run, f.Set);
    const std::string what = "formula " + std::to_string(c.Formula) +
                             (c.Local ? " local" : " global") + (c.UseVmax ? " vmax" : "") +
                             " scale " + std::to_string(c.Scale);
    TTrace trace;
    // The trace holds all positions first, then all velocities.
    trace.Add(f.S.Pop.Population);
    trace.Add(f.S.Pop.Velocity);
    ExpectTrace(golden, what, trace);
    // Each member moves by its new velocity; a velocity beyond the limit is
    // set to 0 (only the upper one without vmax).
    for (int i = 0; i < 4; ++i)
      for (int d = 0; d < 2; ++d) {
        const double v = f.S.Pop.Velocity[i][d];
        // The check is exact equality: the new position is the old one plus the stored velocity,
        // with no rounding step in between.
        EXPECT_EQ(f.S.Pop.Population[i][d], X[i][d] + v) << what;
        if (c.UseVmax)
          EXPECT_LE(std::fabs(v), c.Vmax) << what;
        else
          EXPECT_LE(v, 10000) << what;
      }
    EXPECT_EQ(f.S.Pop.Population[0][2], X[0][2]) << what;  // not drawn, not moved
    // Members 0 and 2 keep 0.5 because 0.1 and 0.2 are below it. Members 1 and 3 take their
    // shares.
    EXPECT_EQ(f.S.Pop.PersonalBestFitness, (Double1Array{0.5, 0.9, 0.5, 0.6})) << what;
  }
}

// ---------------------------------------------------------------------------
// Differential evolution. In the optimisation mode a model with neither
// objectives nor constraints refuses every trial, so each generation leaves
// the population as it is and the trials stay in TrialPopulation.

TEST(DifferentialStep, TenSchemesFourRoutesTwoOptionsFollowTheirRecordedTrace) {
  test::TRecordedTraces golden("differential.txt");
  // 10 schemes times 2 options times 4 routes gives 80 cases.
  for (int scheme = 0; scheme < 10; ++scheme)
    for (int option = 0; option < 2; ++option)
      for (int route = 0; route < 4; ++route) {
        // Each case gets its own seed, since 5·option + route stays below 37. For example, scheme
        // 2, option 1, route 3 gives 1000 + 74 + 5 + 3 = 1082.
        const uint32_t seed = 1000 + 37 * scheme + 5 * option + route;
        // Six members, three dimensions, all drawn, in optimisation mode 1.
        TFixture f(6, 3, 3, 1, seed);
        // Member 2 starts with its first dimension on the best.
        f.S.Pop.Population[2][0] = f.S.Pop.BestPosition[0];
        f.Set.DeScheme = scheme, f.Set.DeMutationOption = option, f.Set.DeRoute = route;
        f.Set.CrossoverRate = 0.5;
        f.Set.MutationRate = 0.6;  // the factor F
        const Rows X = f.Pop();
        StepDifferentialEvolution(f.S, f.Set);
        const std::string what = "scheme " + std::to_string(scheme) + " option " +
                                 std::to_string(option) + " route " + std::to_string(route);
        TTrace trace;
        // The trace is taken from the trial rows, because the refused trials leave the members
        // unchanged.
        trace.Add(f.S.Pop.TrialPopulation);
        ExpectTrace(golden, what, trace);
        ExpectFinite(f.S.Pop.TrialPopulation);
        // Route 0 keeps a member's own value where it does not cross over.
        if (route == 0) {
          // This counts trial values exactly equal to the member's own, across all 18 values. At
          // least one must be kept.
          int kept = 0;
          for (int i = 0; i < 6; ++i)
            for (int d = 0; d < 3; ++d) kept += f.S.Pop.TrialPopulation[i][d] == X[i][d];
          EXPECT_GT(kept, 0) << what;
        }
        // The refusal is checked against the snapshot within the relative tolerance, not bit for
        // bit.
        ExpectRows(f.Pop(), X, what + " (refused trials leave the members)");
      }
}

// ---------------------------------------------------------------------------
// Genetic algorithm, real-value mode.

TEST(GeneticStep, SelectionCrossoverAndMutationFollowTheirRecordedTrace) {
  test::TRecordedTraces golden("genetic.txt");
  struct Case {
    int Selection;
    int Crossover;
    int Mode;
    bool Truncation;
  };
  std::vector<Case> cases;
  // 36 real-mode cases, covering selections 0 to 4 and 6 with all six crossovers. Selection 5 is
  // not run.
  for (int selection : {0, 1, 2, 3, 4, 6})
    for (int crossover = 0; crossover < 6; ++crossover)
      cases.push_back({selection, crossover, 0, false});
  // Five truncated cases in mode 1 with crossover 2, plus one untruncated mode 1 case below.
  for (int selection : {0, 2, 3, 4, 6}) cases.push_back({selection, 2, 1, true});
  cases.push_back({1, 3, 1, false});
  for (const Case& c : cases) {
    // For example, selection 3, crossover 2, truncated gives 500 + 33 + 2 + 100 = 635. Crossover
    // stays below 11, so the seeds do not collide.
    const uint32_t seed = 500 + 11 * c.Selection + c.Crossover + 100 * c.Truncation;
    const int n = 5, dims = 3;
    TFixture f(n, dims + 1, dims, c.Mode, seed);  // the last dimension is not drawn
    f.S.Pop.SearchDC = 0.6;
    // The shares sum to 1 and are deliberately unsorted.
    const Double1Array share{0.25, 0.05, 0.4, 0.1, 0.2};
    f.S.Pop.RelativeFitness = share;
    f.Set.SelectionType = static_cast<TSelectionType>(c.Selection);
    f.Set.CrossoverType = static_cast<TCrossoverType>(c.Crossover);
    f.Set.CrossoverRate = 0.7;
    f.Set.MutationRate = 0.3;
    f.Set.Truncation = c.Truncation;
    // One member is truncated without truncation and two with it, so 4 or 3 members are kept.
    f.Set.TruncatedCount = c.Truncation ? 2 : 1;
    f.Set.KeptCount = n - f.Set.TruncatedCount;
    // 1 + 2 + 3 + 4 + 5 = 15 for five members.
    const int rankSum = n * (n + 1) / 2;
    const Rows X = f.Pop();
    f.Set.RankSum = rankSum;
    StepGeneticReal(f.S.Model, f.S.Pop, f.S.Run, f.Set);
    const std::string what = "selection " + std::to_string(c.Selection) + " crossover " +
                             std::to_string(c.Crossover) + " mode " + std::to_string(c.Mode) +
                             (c.Truncation ? " truncated" : "");
    TTrace trace;
    trace.Add(f.S.Pop.Population);
    ExpectTrace(golden, what, trace);
    ExpectFinite(f.S.Pop.Population);
    EXPECT_EQ(f.S.Pop.Population[4], X[4]) << what;  // odd population: the last keeps its values
    for (int m = 0; m < n; ++m) EXPECT_EQ(f.S.Pop.Population[m][dims], X[m][dims]) << what;
    // The relative fitness is left sorted (rank selection: the rank shares).
    Double1Array sorted = share;
    std::sort(sorted.begin(), sorted.end());
    // For rank selection the k-th share becomes (k + 1)/15, that is 1/15 up to 5/15.
    if (c.Selection == 4)
      for (int k = 0; k < n; ++k) sorted[k] = double(k + 1) / rankSum;
    // The comparison is within a few units in the last place, by position after sorting.
    for (int k = 0; k < n; ++k) EXPECT_DOUBLE_EQ(f.S.Pop.RelativeFitness[k], sorted[k]) << what;
  }
}

// Rank shares with rank sum 10 = 1 + 2 + 3 + 4 give 1/10 up to 4/10, regardless of the starting
// order.
TEST(GeneticStep, RankSharesOfFourMembers) {
  TFixture f(4, 1, 1, 0, 8);
  f.S.Pop.RelativeFitness = {0.4, 0.1, 0.3, 0.2};
  f.Set.SelectionType = TSelectionType::Rank;
  f.Set.RankSum = 10;
  StepGeneticReal(f.S.Model, f.S.Pop, f.S.Run, f.Set);
  // Exact equality holds because each quotient such as 3.0/10 rounds to the same double as the
  // literal 0.3.
  EXPECT_EQ(f.S.Pop.RelativeFitness, (Double1Array{0.1, 0.2, 0.3, 0.4}));
}

// ---------------------------------------------------------------------------
// Random member values and bound repair.

struct TDim {
  // The member order matters for the brace tables below: Range, RangeLow, RangeHigh, Init,
  // Initial, Lower, Low, Upper, Up.
  bool Range = false;
  double RangeLow = 0, RangeHigh = 0;
  bool Init = false;
  double Initial = 0;
  bool Lower = false;
  double Low = 0;
  bool Upper = false;
  double Up = 0;
};

// Only dimension 0 is set. HasBound is true when either bound is present.
void SetDimension(TFixture& f, const TDim& dim) {
  f.S.Model.HasRange[0] = dim.Range, f.S.Model.RangeLow[0] = dim.RangeLow,
  f.S.Model.RangeHigh[0] = dim.RangeHigh;
  f.S.Model.HasInitial[0] = dim.Init, f.S.Model.InitialValue[0] = dim.Initial;
  f.S.Model.HasLower[0] = dim.Lower, f.S.Model.LowerBound[0] = dim.Low;
  f.S.Model.HasUpper[0] = dim.Upper, f.S.Model.UpperBound[0] = dim.Up;
  f.S.Model.HasBound[0] = dim.Lower || dim.Upper;
}

TEST(RandomValueDraws, OrderOfEveryDefinition) {
  using Rule = double (*)(TRandomGenerator&);
  struct Case {
    const char* Name;
    TDim Dim;
    int Mode;
    Rule Expected;
  };
  const Case cases[] = {
      {"range", {true, -2, 6}, 0, [](TRandomGenerator& g) { return -2 + 8 * g.Random(); }},
      {"range and initial",
       {true, -2, 6, true, 1},
       0,
       [](TRandomGenerator& g) {
         // The condition's draw is made before the branch's draw, as the conditional operator
         // requires. Above 0.5 the value spans initial 1 to range top 6; otherwise range bottom -2
         // to initial 1.
         return g.Random() >= 0.5 ? 1 + 5 * g.Random() : -2 + 3 * g.Random();
       }},
      {"free, fitting", {}, 0, [](TRandomGenerator& g) { return g.Random() + 0.5; }},
      {"free, optimisation", {}, 1, [](TRandomGenerator& g) { return 1 - 2 * g.Random(); }},
      {"both bounds",
       {false, 0, 0, false, 0, true, -3, true, 5},
       1,
       [](TRandomGenerator& g) { return -3 + 8 * g.Random(); }},
      {"upper 0",
       {false, 0, 0, false, 0, false, 0, true, 0},
       0,
       [](TRandomGenerator& g) { return -5 * g.Random(); }},
      {"upper -4",
       {false, 0, 0, false, 0, false, 0, true, -4},
       0,
       [](TRandomGenerator& g) { return (g.Random() + 1) * -4; }},
      {"upper 4",
       {false, 0, 0, false, 0, false, 0, true, 4},
       0,
       [](TRandomGenerator& g) { return (1 - g.Random()) * 4; }},
      {"lower 0",
       {false, 0, 0, false, 0, true, 0},
       0,
       [](TRandomGenerator& g) { return 5 * g.Random(); }},
      {"lower -4",
       {false, 0, 0, false, 0, true, -4},
       0,
       [](TRandomGenerator& g) { return (1 - g.Random()) * -4; }},
      {"lower 4",
       {false, 0, 0, false, 0, true, 4},
       0,
       [](TRandomGenerator& g) { return (g.Random() + 1) * 4; }},
      {"initial 0",
       {false, 0, 0, true, 0},
       0,
       [](TRandomGenerator& g) { return g.Random() - 0.5; }},
      {"initial 3",
       {false, 0, 0, true, 3},
       0,
       [](TRandomGenerator& g) { return (g.Random() + 0.5) * 3; }},
      {"initial, upper above 0",
       {false, 0, 0, true, 3, false, 0, true, 8},
       0,
       [](TRandomGenerator& g) {
         // A single draw both picks the side and scales the value. For example, r = 0.8 gives (1 -
         // 0.8)·3 = 0.6, and r = 0.2 gives 3 + 1 = 4.
         const double r = g.Random();
         return r >= 0.7 ? (1 - r) * 3 : 3 + 5 * r;
       }},
      {"initial, upper below 0",
       {false, 0, 0, true, -3, false, 0, true, -1},
       0,
       [](TRandomGenerator& g) {
         // For example, r = 0.8 gives 1.8·-3 = -5.4, and r = 0.5 gives -3 + 1 = -2, between the
         // initial value and the upper bound.
         const double r = g.Random();
         return r >= 0.7 ? (r + 1) * -3 : -3 + 2 * r;
       }},
      {"initial, lower above 0",
       {false, 0, 0, true, 3, true, 1},
       0,
       [](TRandomGenerator& g) {
         // For example, r = 0.9 gives 1.9·3 = 5.7, and r = 0.1 gives 1 + 0.2 = 1.2.
         const double r = g.Random();
         return r >= 0.7 ? (r + 1) * 3 : 1 + 2 * r;
       }},
      {"initial, lower below 0",
       {false, 0, 0, true, 3, true, -1},
       0,
       [](TRandomGenerator& g) {
         // For example, r = 0.9 gives 0.1·3 = 0.3, and r = 0.5 gives -1 + 2 = 1.
         const double r = g.Random();
         return r >= 0.7 ? (1 - r) * 3 : -1 + 4 * r;
       }},
  };
  for (const Case& c : cases)
    for (uint32_t seed : {2u, 13u, 555u, 9001u}) {
      // Three members and one dimension. Mode 0 or 1 chooses between the two free cases.
      TFixture f(3, 1, 1, c.Mode, seed);
      SetDimension(f, c.Dim);
      TRandomGenerator g(seed);
      // The fourth argument alternates between 1 and 2 over six calls, and both give the same
      // rule.
      for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(RandomValue(f.S.Model, f.S.Pop, f.S.Run, 1 + k % 2, 0), c.Expected(g))
            << c.Name;
      // Matching Seed() on both generators after the calls shows the engine made the same number
      // of draws as the rule.
      EXPECT_EQ(f.S.Run.Random.Seed(), g.Seed()) << c.Name << ": number of draws";
      if (c.Dim.Init) {
        // With 0 as the fourth argument and an initial value, the result is that initial value
        // exactly. This call comes after the draw-count check.
        EXPECT_EQ(RandomValue(f.S.Model, f.S.Pop, f.S.Run, 0, 0), c.Dim.Initial) << c.Name;
      }
    }
}

TEST(RepairValueDraws, OrderOfEveryReplacement) {
  using Rule = double (*)(TRandomGenerator&);
  struct Case {
    const char* Name;
    TDim Dim;
    double Value;
    Rule Expected;
  };
  const Case cases[] = {
      {"both",
       {false, 0, 0, false, 0, true, -1, true, 3},
       7,
       [](TRandomGenerator& g) { return -1 + 4 * g.Random(); }},
      {"both, range",
       {true, 0, 2, false, 0, true, -1, true, 3},
       -7,
       [](TRandomGenerator& g) { return 0 + 2 * g.Random(); }},
      {"both, initial",
       {false, 0, 0, true, 1, true, -1, true, 3},
       7,
       [](TRandomGenerator& g) {
         // For example, r = 0.75 gives 2.5, toward the upper bound 3, and r = 0.25 gives 0.5,
         // below initial 1.
         const double r = g.Random();
         return r >= 0.5 ? 1 + 2 * r : 1 - 2 * r;
       }},
      {"both, range and initial",
       {true, 0, 2, true, 1, true, -1, true, 3},
       7,
       [](TRandomGenerator& g) {
         // The range 0 to 2 leaves a width of 1 on each side of initial 1. For example, r = 0.6
         // gives 1.6.
         const double r = g.Random();
         return r >= 0.5 ? 1 + 1 * r : 1 - 1 * r;
       }},
      {"upper 10",
       {false, 0, 0, false, 0, false, 0, true, 10},
       11,
       [](TRandomGenerator& g) { return 10 - g.Random() * 10; }},
      {"upper 0",
       {false, 0, 0, false, 0, false, 0, true, 0},
       1,
       [](TRandomGenerator& g) { return -g.Random(); }},
      {"upper -2",
       {false, 0, 0, false, 0, false, 0, true, -2},
       1,
       [](TRandomGenerator& g) { return -2 + g.Random() * -2; }},
      {"upper, range",
       {true, -4, 1, false, 0, false, 0, true, 2},
       3,
       [](TRandomGenerator& g) { return -4 + 5 * g.Random(); }},
      {"upper, initial",
       {false, 0, 0, true, 4, false, 0, true, 6},
       9,
       [](TRandomGenerator& g) {
         // Two draws: the first picks the side, the second scales. A first draw of 0.5 or more
         // gives 4 - 4r, anywhere from 0 to 4; below 0.5 gives 4 + 2r, toward upper 6.
         const bool hi = g.Random() >= 0.5;
         const double r = g.Random();
         return hi ? 4 - r * 4 : 4 + 2 * r;
       }},
      {"upper, range and initial",
       {true, 1, 5, true, 4, false, 0, true, 6},
       9,
       [](TRandomGenerator& g) {
         // Side first, then scale: 4 + r runs toward range top 5, and 1 + 3r runs from range
         // bottom 1 to initial 4.
         const bool hi = g.Random() >= 0.5;
         const double r = g.Random();
         return hi ? 4 + 1 * r : 1 + 3 * r;
       }},
      {"lower 3",
       {false, 0, 0, false, 0, true, 3},
       1,
       [](TRandomGenerator& g) { return 3 + g.Random() * 3; }},
      {"lower 0",
       {false, 0, 0, false, 0, true, 0},
       -1,
       [](TRandomGenerator& g) { return g.Random(); }},
      {"lower -2",
       {false, 0, 0, false, 0, true, -2},
       -5,
       [](TRandomGenerator& g) { return -2 - g.Random() * -2; }},
      {"lower, initial",
       {false, 0, 0, true, 4, true, 2},
       1,
       [](TRandomGenerator& g) {
         // For example, r = 0.5 gives 6 on one side and 3 on the other, which stays above lower 2.
         const bool hi = g.Random() >= 0.5;
         const double r = g.Random();
         return hi ? 4 + r * 4 : 4 - 2 * r;
       }},
      {"lower, range and initial",
       {true, 3, 6, true, 4, true, 2},
       1,
       [](TRandomGenerator& g) {
         // One side runs from initial 4 to range top 6. The other runs from range bottom 3 to 4.
         const bool hi = g.Random() >= 0.5;
         const double r = g.Random();
         return hi ? 4 + 2 * r : 3 + 1 * r;
       }},
  };
  for (const Case& c : cases)
    for (uint32_t seed : {4u, 17u, 808u, 31337u}) {
      // Fitting mode, and the fourth argument to the repair is always 1.
      TFixture f(3, 1, 1, 0, seed);
      SetDimension(f, c.Dim);
      TRandomGenerator g(seed);
      for (int k = 0; k < 6; ++k)
        EXPECT_DOUBLE_EQ(RepairValue(f.S.Model, f.S.Pop, f.S.Run, 1, 0, c.Value), c.Expected(g))
            << c.Name;
      EXPECT_EQ(f.S.Run.Random.Seed(), g.Seed()) << c.Name << ": number of draws";
      // A value inside its bounds is kept and draws nothing.
      const double inside = c.Dim.Lower ? c.Dim.Low : c.Dim.Up;
      EXPECT_EQ(RepairValue(f.S.Model, f.S.Pop, f.S.Run, 1, 0, inside), inside) << c.Name;
      // The seeds still match, so keeping the value made no draw.
      EXPECT_EQ(f.S.Run.Random.Seed(), g.Seed()) << c.Name;
    }
}

// ---------------------------------------------------------------------------
// Base-N genes.

TEST(GeneStep, MutationDrawsPositionThenDigit) {
  struct Case {
    TGeneLayout Layout;
    const char* Gene;
  };
  const Case cases[] = {
      {{3, 3, 2, 1, false}, "1012.21"},  // the sign stays; "." (position 5) is drawn again
      {{3, 3, 2, 1, true}, "0012.21"},
      {{2, 4, 0, 0, true}, "01011"},  // base 2 flips
      {{7, 2, 0, 0, false}, "166"},
  };
  for (const Case& c : cases)
    for (uint32_t seed = 1; seed < 60; ++seed) {
      TRandomGenerator mine(seed), g(seed);
      const std::string got = MutateGene(c.Layout, c.Gene, mine);
      std::string want = c.Gene;
      // For a gene with fractions, the length counts the sign, the integer digits, the point and
      // the fraction; otherwise it is the sign and the integer digits. "01011" gives 4 + 1 = 5.
      const int W = c.Layout.IntDigits, F = c.Layout.FracDigits;
      const int L = F > 0 ? W + F + 2 : W + 1;
      // Positions are 1-based, with position 1 as the sign. The sign may be drawn only when
      // SignFree is set.
      const int first = c.Layout.SignFree ? 1 : 2;
      int p;
      // The position is redrawn while it lands on the point, at W + 2. For "1012.21" that is
      // position 5.
      do p = first + g.Random(L - first + 1);
      while (F > 0 && p == W + 2);
      // Converts the 1-based position to a string index.
      char& ch = want[p - 1];
      // In base 2, and at the sign, the character is flipped between '0' and '1' without any
      // further draw.
      if (c.Layout.Base == 2 || p == 1) {
        ch = ch == '1' ? '0' : '1';
      } else {
        const char old = ch;
        // Digits are redrawn until one differs from the old digit, so each redraw is counted in
        // the draw check below.
        do ch = static_cast<char>('0' + g.Random(c.Layout.Base));
        while (ch == old);
      }
      EXPECT_EQ(got, want) << c.Gene << " seed " << seed;
      EXPECT_EQ(mine.Seed(), g.Seed()) << c.Gene << " seed " << seed;
    }
}

TEST(GeneStep, RepairedGeneIsCutToItsDecimals) {
  for (uint32_t seed : {6u, 60u, 600u}) {
    // Two members and one dimension in optimisation mode 1, with genes in base 4 and two decimals.
    TFixture f(2, 1, 1, 1, seed);
    f.S.Model.EncodeDecode = true;
    f.S.Model.GeneBase = 4, f.S.Model.GeneDecimals = 2;
    f.S.Model.HasLower[0] = f.S.Model.HasUpper[0] = f.S.Model.HasBound[0] = true;
    f.S.Model.LowerBound[0] = -1, f.S.Model.UpperBound[0] = 3;
    const TGeneLayout layout = DimensionGeneLayout(f.S.Model, 0);
    // The starting value 7 lies above the upper bound 3, so the repair must replace it.
    std::string gene = EncodeGene(layout, 7);
    double value = 7;
    RepairGene(f.S.Model, f.S.Run, 0, gene, value);
    TRandomGenerator g(seed);
    // One draw spans -1 to 3 and is rounded to two decimals. For example, r = 0.123 gives -0.508,
    // which rounds to -0.51.
    const double want = std::round((-1 + 4 * g.Random()) * 100) / 100;
    EXPECT_NEAR(value, want, 1e-12);
    // The gene is rebuilt from the rounded value, so the gene and the value agree.
    EXPECT_EQ(gene, EncodeGene(layout, want));
    EXPECT_NEAR(DecodeGene(layout, gene), want, 1e-12);
  }
}

TEST(GeneStep, UniformGeneCrossoverTakesParentsCharactersAtAQuarter) {
  for (uint32_t seed : {21u, 210u, 2100u}) {
    TFixture f(2, 1, 1, 1, seed);
    f.S.Model.EncodeDecode = true;
    f.S.Model.GeneBase = 2, f.S.Model.GeneDecimals = 0;
    f.S.Model.HasLower[0] = f.S.Model.HasUpper[0] = f.S.Model.HasBound[0] = true;
    // Four-character genes, a sign and three bits, always lie within -7 to 7.
    f.S.Model.LowerBound[0] = -7,
    f.S.Model.UpperBound[0] = 7;  // every 3-bit gene with either sign is inside
    SetupGeneLayouts(f.S.Model, f.S.Pop);
    f.S.Pop.GeneStrings = {{"1101"}, {"0010"}};
    f.S.Pop.Population = {{5}, {-2}};
    f.S.Pop.BestGeneStrings = {"1110"};
    f.S.Pop.RelativeFitness = {0.3, 0.7};
    f.Set.SelectionType = TSelectionType::AbsoluteTopMate;  // the best and one random member
    f.Set.GeneCrossoverType = TGeneCrossoverType::Uniform;
    // A crossover rate of 1 always crosses and a mutation rate of 0 never mutates, so only
    // crossover shapes the children.
    f.Set.CrossoverRate = 1;
    f.Set.MutationRate = 0;
    // A copy of the starting genes, since the step overwrites GeneStrings.
    const std::vector<std::string> genes{"1101", "0010"};
    // 3 = 1 + 2 for two members.
    f.Set.RankSum = 3;
    StepGeneticEncoded(f.S.Model, f.S.Pop, f.S.Run, f.Set);
    TRandomGenerator g(seed);
    // The expected draw order is the mate index, then the crossover-rate draw, then one draw per
    // character.
    const std::string a = "1110", b = genes[g.Random(2)];
    g.Random();  // the crossover-rate draw
    std::string k1 = a, k2 = b;
    for (size_t pos = 0; pos < a.size(); ++pos)
      if (!(g.Random() < 0.25)) std::swap(k1[pos], k2[pos]);
    const TGeneLayout layout = DimensionGeneLayout(f.S.Model, 0);
    // Member 0 receives the child built from the best gene, and member 1 the other child.
    EXPECT_EQ(f.S.Pop.GeneStrings[0][0], k1);
    EXPECT_EQ(f.S.Pop.GeneStrings[1][0], k2);
    // Member values are exactly the decoded children, with no repair in between.
    EXPECT_EQ(f.S.Pop.Population[0][0], DecodeGene(layout, k1));
    EXPECT_EQ(f.S.Pop.Population[1][0], DecodeGene(layout, k2));
  }
}

}  // namespace
