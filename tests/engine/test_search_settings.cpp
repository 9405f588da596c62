// The search set-up: the checks of every algorithm's settings with their
// exact messages and the control that receives the focus, the settings read
// for a run, and the two log files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SearchTestHost.h"
#include "engine/SearchSettings.h"

using namespace qv;
using namespace qv::test;

namespace {

// Four data points that lie exactly on y = 2x + 1, so a perfect fit has a = 2, b = 1 and zero
// error, which is what the log test reads back as the last parameter and result records.
const char* kLine = R"(title Line;
variables x, y;
parameters a, b;
function y = a*x + b;
data;
1 3
2 5
3 7
4 9
)";

// A single-parameter maximisation of 5 - (x-1)^2, whose peak is 5 at x = 1; "maximum = true" gives
// the run a direction, which the auto-detection tests rely on.
const char* kMaximum = R"(parameters x [-10, 10];
maximum = true;
functions;
5 - (x-1)^2;
)";

// A line whose parameters have both bounds, as the encode-decode mode needs.
const char* kBounded = R"(variables x, y;
parameters a [0, 5], b [0, 5];
function y = a*x + b;
data;
1 3
2 5
3 7
4 9
)";

// An equation without a direction: its error (|x^2 - 4|) can reach 0.
const char* kEquation = R"(parameters x [0, 4];
functions;
x^2 - 4;
)";

// Checks each family's pre-run validation on its own: one bad box per case, with every other box
// left at the value TSearchRun gives it, so the named box is the only cause of the refusal.
TEST(CheckAlgorithmSettings, RefusesEmptyAndSmallEntries) {
  // Algorithm is cast to TAlgorithm as given, so 7 is checked as a number beside the four families
  // 0 to 3; Control is the box expected to receive the focus, and Message is compared character
  // for character.
  struct Case {
    int Algorithm;
    std::map<std::string, std::string> Set;
    const char* Control;
    const char* Message;
  };
  // The expected messages are exact texts, spacing and spelling included, so any change to a
  // message must be made here too.
  const Case cases[] = {
      {1, {{"PopulationBox2", ""}}, "PopulationBox2", "No value for \"Population Size\"!"},
      {1, {{"PopulationBox2", "1"}}, "PopulationBox2", "\"Population Size\"must be bigger than 2!"},
      {1, {{"PCBox2", ""}}, "PCBox2", "No value for \"Crossover Rate\"!"},
      {1, {{"PMBox2", ""}}, "PMBox2", "No value for \"Mutation Rate\"!"},
      {2, {{"SizeBox", ""}}, "SizeBox", "No value for \"Population Size\"!"},
      {2, {{"SizeBox", "0"}}, "SizeBox", "\"Population Size\"must be bigger than 0!"},
      {2, {{"C1Box", ""}}, "C1Box", "No value for \"Learning Factor C1\"!"},
      {2, {{"C2Box", ""}}, "C2Box", "No value for \"Learning Factor C2\"!"},
      {2, {{"VmaCheckBox", "True"}, {"ComboBox6", ""}}, "ComboBox6", "No value for \"Vax\"!"},
      {3, {{"DESizeBox", ""}}, "DESizeBox", "No value for \"Population Size\"!"},
      {3, {{"DESizeBox", "0"}}, "DESizeBox", "\"Population Size\"must be bigger than 0!"},
      {3, {{"PMBox3", ""}}, "PMBox3", "No value for \"Mutatuin Rate\"!"},
      {3, {{"PCBox3", ""}}, "PCBox3", "No value for \"Crossover Rate\"!"},
      {0, {{"SizeBox1", ""}}, "SizeBox1", "No value for \"Population Size\"!"},
      {0, {{"SizeBox1", "0"}}, "SizeBox1", "\"Population Size\"must be bigger than 0!"},
      {0, {{"SizeBox1", "-3"}}, "SizeBox1", "\"Population Size\"must be bigger than 0!"},
      {7, {{"SizeBox1", ""}}, "SizeBox1", "No value for \"Population Size\"!"},
      // Blanks alone are no value; a text that is no whole number is named.
      {0, {{"SizeBox1", "  "}}, "SizeBox1", "No value for \"Population Size\"!"},
      {0,
       {{"SizeBox1", "0x10"}},
       "SizeBox1",
       "Wrong value for \"Population Size\": \"0x10\" is not a whole number!"},
      {3,
       {{"DESizeBox", "2.5"}},
       "DESizeBox",
       "Wrong value for \"Population Size\": \"2.5\" is not a whole number!"},
      // Its schemes draw four members besides the one they change.
      {3, {{"DESizeBox", "4"}}, "DESizeBox", "Population size must be bigger than 5!"},
  };
  // A fresh TSearchRun per case keeps the messages and calls of one case out of the next.
  for (const Case& c : cases) {
    // Only the boxes in the case's map differ from the run's starting values.
    TSearchRun run(c.Set);
    // The streamed message labels a failing case in the test output, since the table has no other
    // name for it.
    EXPECT_FALSE(
        CheckAlgorithmSettings(run.Host.Options, run.Host, static_cast<TAlgorithm>(c.Algorithm)))
        << c.Message;
    // ASSERT stops at the first mismatch, so Messages[0] below is never read from an empty list.
    ASSERT_EQ(run.Messages(), std::vector<std::string>{c.Message});
    // Settings refusals are reported as information; the log-file name clash further down is a
    // warning.
    EXPECT_EQ(run.Host.Messages[0].Kind, mtInformation);
    // The focus call is the host's last call, so no other window call follows the refusal.
    EXPECT_EQ(run.Host.Calls.back(), std::string("FocusSetting ") + c.Control);
  }
  // The first failing test ends the check; a genetic population of 2 passes.
  TSearchRun first({{"PCBox2", ""}, {"PMBox2", ""}, {"PopulationBox2", "2"}});
  // Crossover and mutation are both empty, yet only one message appears.
  EXPECT_FALSE(CheckAlgorithmSettings(first.Host.Options, first.Host, TAlgorithm::Genetic));
  // The mutation check was never reached, and the population of 2 raised nothing.
  EXPECT_EQ(first.Messages(), std::vector<std::string>{"No value for \"Crossover Rate\"!"});
  // With no overrides every family from 0 to 3 passes, which is why each case above needs to set
  // only its one bad box.
  TSearchRun defaults;
  for (int a = 0; a < 4; ++a)
    EXPECT_TRUE(
        CheckAlgorithmSettings(defaults.Host.Options, defaults.Host, static_cast<TAlgorithm>(a)));
  EXPECT_TRUE(defaults.Messages().empty());
}

// A population whose arrays would not fit in memory is refused before
// anything is allocated, naming the size and the box of the chosen family;
// nothing of the model was searched.
TEST(CheckAlgorithmSettings, RefusesAPopulationThatDoesNotFitInMemory) {
  // Each family's number as RadioGroup2 takes it, paired with the box that holds that family's
  // population size.
  const struct {
    const char* Algorithm;
    const char* Box;
  } cases[] = {{"0", "SizeBox1"}, {"1", "PopulationBox2"}, {"2", "SizeBox"}, {"3", "DESizeBox"}};
  for (const auto& c : cases) {
    // Two billion members is a whole number and above every lower bound, so only the memory check
    // can refuse it.
    TSearchRun run({{"RadioGroup2", c.Algorithm}, {c.Box, "2000000000"}});
    EXPECT_FALSE(run.Run(kLine));
    // The refusal is recorded as the run's outcome, not just as a message.
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSettingsRefused);
    ASSERT_EQ(run.Messages().size(), 1u) << c.Box;
    // rfind at position 0 is a starts-with test: the memory figure that follows in the message is
    // not compared.
    EXPECT_EQ(run.Messages()[0].rfind("\"Population Size\" 2000000000 is too large: the "
                                      "population would need ",
                                      0),
              0u)
        << run.Messages()[0];
    EXPECT_EQ(run.Host.Calls.back(), std::string("FocusSetting ") + c.Box);
    // An empty population shows the refusal came before any member was drawn.
    EXPECT_TRUE(run.State.Pop.Population.empty());
  }
  // A differential-evolution run of 1000 members with a two-iteration limit passes the same check
  // and draws exactly that many members.
  TSearchRun fits(
      {{"RadioGroup2", "3"}, {"DESizeBox", "1000"}, {"RB2", "True"}, {"ComboBox1", "2"}});
  EXPECT_TRUE(fits.Run(kLine));
  EXPECT_EQ(fits.State.Pop.Population.size(), 1000u);
}

// Every value a run reads is refused before the run starts when it is
// outside its meaning: the message names the box, the box gets the focus,
// nothing is searched and no setting is written back. (Each of these ran
// before, most of them for ever or not at all; the pump limit ends such a
// run.)
TEST(ReadSearchSettings, RefusesValuesOutsideTheirMeaning) {
  // Shared message tails: "number" is the wording for real-valued boxes, "whole number" for counts
  // and rates, and the digits tail for the encode-decode precision list.
  const std::string kNoNumber = " is not a number!";
  const std::string kNoWhole = " is not a whole number!";
  // The same message covers both ends of the open interval, so 0, 1, 2 and -0.5 all expect it.
  const std::string kDc = "\"Determination Coef. (DC)\" must be bigger than 0 and smaller than 1!";
  const std::string kDigits = " is not a whole number from 0 to 10!";
  // Builds the [0, 1] message for a probability or share box named by its label.
  auto Probability = [](const std::string& box) { return "\"" + box + "\" must be from 0 to 1!"; };
  auto Negative = [](const std::string& box) { return "\"" + box + "\" must not be below 0!"; };
  // The save-rate cases use this path as a log name; the check after the loop shows that no
  // refused case created the file.
  const std::string log = std::string(QV_BINARY_DIR) + "/search-logs/refused.csv";
  // Model is needed because the RMSE bound depends on it: for kLine an RMSE of 0 is refused as
  // "bigger than 0", while for kEquation 0 is allowed and only values below 0 are refused, under
  // RB4 too.
  const struct {
    const char* Model;
    std::map<std::string, std::string> Set;
    const char* Box;
    std::string Message;
  } cases[] = {
      // Iterations below 1, or no whole number.
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", "0"}},
       "ComboBox1",
       "\"Max. Iterations\" must be bigger than 0!"},
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", "-3"}},
       "ComboBox1",
       "\"Max. Iterations\" must be bigger than 0!"},
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", "4.5"}},
       "ComboBox1",
       "Wrong value for \"Max. Iterations\": \"4.5\"" + kNoWhole},
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", "1e3"}},
       "ComboBox1",
       "Wrong value for \"Max. Iterations\": \"1e3\"" + kNoWhole},
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", "99999999999"}},
       "ComboBox1",
       "Wrong value for \"Max. Iterations\": \"99999999999\"" + kNoWhole},
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", ""}},
       "ComboBox1",
       "No value for \"Max. Iterations\"!"},
      // A determination coefficient outside (0, 1): 1 is never exceeded.
      {kLine, {{"RB4", "True"}, {"REdit", "2"}}, "REdit", kDc},
      {kLine, {{"RB4", "True"}, {"REdit", "1"}}, "REdit", kDc},
      {kLine, {{"RB4", "True"}, {"REdit", "0"}}, "REdit", kDc},
      {kLine, {{"RB4", "True"}, {"REdit", "-0.5"}}, "REdit", kDc},
      {kLine,
       {{"RB4", "True"}, {"REdit", "0,9"}},
       "REdit",
       "Wrong value for \"Determination Coef. (DC)\": \"0,9\"" + kNoNumber},
      // An RMSE not above 0 (an equation's error: below 0), or no number.
      {kLine, {{"RB3", "True"}, {"SSEEdit", "0"}}, "SSEEdit", "\"RMSE\" must be bigger than 0!"},
      {kLine, {{"RB3", "True"}, {"SSEEdit", "-1"}}, "SSEEdit", "\"RMSE\" must be bigger than 0!"},
      {kEquation, {{"RB3", "True"}, {"SSEEdit", "-1"}}, "SSEEdit", "\"RMSE\" must not be below 0!"},
      {kEquation,
       {{"RB4", "True"}, {"SSEEdit", "-0.5"}},
       "SSEEdit",
       "\"RMSE\" must not be below 0!"},
      {kLine,
       {{"RB3", "True"}, {"SSEEdit", "abc"}},
       "SSEEdit",
       "Wrong value for \"RMSE\": \"abc\"" + kNoNumber},
      {kLine,
       {{"RB3", "True"}, {"SSEEdit", "inf"}},
       "SSEEdit",
       "Wrong value for \"RMSE\": \"inf\"" + kNoNumber},
      {kLine,
       {{"RB3", "True"}, {"SSEEdit", "nan"}},
       "SSEEdit",
       "Wrong value for \"RMSE\": \"nan\"" + kNoNumber},
      {kLine,
       {{"RB3", "True"}, {"SSEEdit", "1e999"}},
       "SSEEdit",
       "Wrong value for \"RMSE\": \"1e999\"" + kNoNumber},
      // Update and save rates below 1.
      {kLine, {{"CBB2", "0"}}, "CBB2", "\"Update Rate\" must be bigger than 0!"},
      {kLine, {{"CBB2", "ten"}}, "CBB2", "Wrong value for \"Update Rate\": \"ten\"" + kNoWhole},
      {kLine,
       {{"FileEdit", log}, {"SREdit", "0"}},
       "SREdit",
       "\"Results Save Rate\" must be bigger than 0!"},
      {kLine,
       {{"FileEdit1", log}, {"SREdit1", "-2"}},
       "SREdit1",
       "\"Parameters Save Rate\" must be bigger than 0!"},
      // Decimal digits: a whole number of the box's list, 0 to 10.
      {kBounded,
       {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}, {"ComboBox2", "abc"}},
       "ComboBox2",
       "Wrong value for \"Decimal No\": \"abc\"" + kDigits},
      {kBounded,
       {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}, {"ComboBox2", "-1"}},
       "ComboBox2",
       "Wrong value for \"Decimal No\": \"-1\"" + kDigits},
      {kBounded,
       {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}, {"ComboBox2", "4.5"}},
       "ComboBox2",
       "Wrong value for \"Decimal No\": \"4.5\"" + kDigits},
      {kBounded,
       {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}, {"ComboBox2", "1e3"}},
       "ComboBox2",
       "Wrong value for \"Decimal No\": \"1e3\"" + kDigits},
      {kBounded,
       {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}, {"ComboBox2", "11"}},
       "ComboBox2",
       "Wrong value for \"Decimal No\": \"11\"" + kDigits},
      // The chosen family's numbers.
      {kLine,
       {{"RadioGroup2", "1"}, {"PCBox2", "abc"}},
       "PCBox2",
       "Wrong value for \"Crossover Rate\": \"abc\"" + kNoNumber},
      {kLine,
       {{"RadioGroup2", "1"}, {"TSEdit2", "0.2.1"}},
       "TSEdit2",
       "Wrong value for \"Truncation Threshold\": \"0.2.1\"" + kNoNumber},
      {kLine,
       {{"RadioGroup2", "2"}, {"C1Box", "2,05"}},
       "C1Box",
       "Wrong value for \"Learning Factor C1\": \"2,05\"" + kNoNumber},
      {kLine,
       {{"RadioGroup2", "2"}, {"InterBox", "w"}},
       "InterBox",
       "Wrong value for \"Inertia Weight W\": \"w\"" + kNoNumber},
      {kLine,
       {{"RadioGroup2", "2"}, {"VmaCheckBox", "True"}, {"ComboBox6", "$2"}},
       "ComboBox6",
       "Wrong value for \"Vmax\": \"$2\"" + kNoNumber},
      {kLine,
       {{"RadioGroup2", "2"}, {"NSizeBox", "2.5"}},
       "NSizeBox",
       "Wrong value for \"Neighbourhood Size\": \"2.5\"" + kNoWhole},
      {kLine,
       {{"PMBox3", "0x1"}},
       "PMBox3",
       "Wrong value for \"Mutation Rate F\": \"0x1\"" + kNoNumber},
      // Rates outside their meaning, before the population is drawn: a
      // probability or a share outside [0, 1], a negative weight or factor,
      // a Vmax not above 0.
      {kLine, {{"RadioGroup2", "1"}, {"PCBox2", "5"}}, "PCBox2", Probability("Crossover Rate")},
      {kLine, {{"RadioGroup2", "1"}, {"PCBox2", "-0.1"}}, "PCBox2", Probability("Crossover Rate")},
      {kLine, {{"RadioGroup2", "1"}, {"PMBox2", "9"}}, "PMBox2", Probability("Mutation Rate")},
      {kLine,
       {{"RadioGroup2", "1"}, {"TSBox2", "True"}, {"TSEdit2", "1.01"}},
       "TSEdit2",
       Probability("Truncation Threshold")},
      {kLine,
       {{"RadioGroup2", "1"}, {"TSBox2", "True"}, {"TSEdit2", "-0.2"}},
       "TSEdit2",
       Probability("Truncation Threshold")},
      {kLine,
       {{"RadioGroup2", "2"}, {"C1Box", "-2"}, {"C2Box", "7"}},
       "C1Box",
       Negative("Learning Factor C1")},
      {kLine,
       {{"RadioGroup2", "2"}, {"C2Box", "-0.5"}, {"C1Box", "7"}},
       "C2Box",
       Negative("Learning Factor C2")},
      {kLine,
       {{"RadioGroup2", "2"}, {"InterBox", "-0.1"}},
       "InterBox",
       Negative("Inertia Weight W")},
      {kLine,
       {{"RadioGroup2", "2"}, {"VmaCheckBox", "True"}, {"ComboBox6", "0"}},
       "ComboBox6",
       "\"Vmax\" must be bigger than 0!"},
      {kLine,
       {{"RadioGroup2", "2"}, {"VmaCheckBox", "True"}, {"ComboBox6", "-2"}},
       "ComboBox6",
       "\"Vmax\" must be bigger than 0!"},
      {kLine,
       {{"RadioGroup2", "3"}, {"PMBox3", "-3"}, {"PCBox3", "7"}},
       "PMBox3",
       Negative("Mutation Rate F")},
      {kLine, {{"RadioGroup2", "3"}, {"PCBox3", "7"}}, "PCBox3", Probability("Crossover Rate")},
      {kLine, {{"RadioGroup2", "3"}, {"PCBox3", "-1e-9"}}, "PCBox3", Probability("Crossover Rate")},
  };
  // Every case expects the same shape of refusal: no search, one message, one focus call.
  for (const auto& c : cases) {
    // Tags any failure in this iteration with the expected message, so a failing case can be told
    // apart from the rest.
    SCOPED_TRACE(c.Message);
    TSearchRun run(c.Set);
    // Twenty pumps bound a case that is not refused, so a wrong acceptance fails the pump check
    // instead of running on.
    run.Host.StopAfterPumps = 20;
    EXPECT_FALSE(run.Run(c.Model));
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSettingsRefused);
    ASSERT_EQ(run.Messages(), std::vector<std::string>{c.Message});
    EXPECT_EQ(run.Host.Messages[0].Kind, mtInformation);
    // Exactly one call: the window was never switched into its running state.
    EXPECT_EQ(run.Host.Calls, std::vector<std::string>{std::string("FocusSetting ") + c.Box});
    EXPECT_FALSE(run.State.Run.SearchRunning);
    // Zero pumps puts the refusal before the search loop's first step.
    EXPECT_EQ(run.Host.Pumps, 0);
  }
  EXPECT_FALSE(std::filesystem::exists(log));
}

// A refused run writes nothing back: neither the update rate that an empty
// box stands for, nor the clamped neighbourhood, nor RB1.
TEST(ReadSearchSettings, ARefusedRunWritesNoSettingBack) {
  // The NSizeBox of 99 and the empty update rate are both valid, and the run is refused only by
  // the RMSE of 0 on a model whose error cannot reach 0, so any write-back of those boxes would
  // have to happen before the refusal.
  TSearchRun run(
      {{"RadioGroup2", "2"}, {"NSizeBox", "99"}, {"CBB2", ""}, {"RB3", "True"}, {"SSEEdit", "0"}});
  run.Host.StopAfterPumps = 20;  // a run that was not refused ends
  EXPECT_FALSE(run.Run(kLine));
  // An accepted run writes "100" into this box (see ReadsTheRunSettings); after the refusal it
  // stays empty.
  EXPECT_EQ(run.Host.Options.Text(TSettingName::UpdateRate), "");
  EXPECT_EQ(run.Host.Options.Text(TSettingName::NeighbourhoodSize), "99");
  EXPECT_EQ(run.Host.Calls, std::vector<std::string>{"FocusSetting SSEEdit"});
  // A directed model with an update rate of 0: the run is refused by that rate, so the auto-detect
  // box, which an accepted directed run checks, stays unchecked.
  TSearchRun directed({{"RB3", "True"}, {"CBB2", "0"}});
  directed.Host.StopAfterPumps = 20;
  EXPECT_FALSE(directed.Run(kMaximum));
  EXPECT_FALSE(directed.Host.Options.Checked(TSettingName::StopByAutoDetect));
}

// The edges of each meaning are taken, and a box that the chosen criterion
// or formula does not use is neither read nor refused.
TEST(ReadSearchSettings, TakesEveryValueInsideItsMeaning) {
  // Holds states what the accepted run's settings must contain; each case also limits the
  // iterations so that the run ends.
  const struct {
    const char* Model;
    std::map<std::string, std::string> Set;
    // A case that sets an unused box to text such as "abc" shows the box is skipped, because
    // reading it would have refused the run.
    std::function<bool(const TSearchSettings&)> Holds;
  } cases[] = {
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", "1"}},
       [](const TSearchSettings& s) { return s.MaxIterations == 1; }},
      {kLine,
       {{"RB2", "True"}, {"ComboBox1", " +12 "}},
       [](const TSearchSettings& s) { return s.MaxIterations == 12; }},
      {kLine,
       {{"RB4", "True"}, {"REdit", "0.5"}, {"ComboBox1", "abc"}, {"SSEEdit", "abc"}},
       [](const TSearchSettings& s) { return s.TargetDC == 0.5; }},
      {kLine,
       {{"RB4", "True"}, {"REdit", "1e-3"}},
       [](const TSearchSettings& s) { return s.TargetDC == 0.001; }},
      {kLine,
       {{"RB3", "True"}, {"SSEEdit", "1E+2"}, {"REdit", "2"}},
       [](const TSearchSettings& s) { return s.TargetRMSE == 100; }},
      // An equation's error reaches 0.
      {kEquation,
       {{"RB3", "True"}, {"SSEEdit", "0"}},
       [](const TSearchSettings& s) { return s.TargetRMSE == 0; }},
      {kBounded,
       {{"RadioGroup2", "1"},
        {"BinCheckBox", "1"},
        {"ComboBox2", "10"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) { return s.EncodeDecode && s.GeneDecimals == 10; }},
      // Formula 5 has no inertia weight; without Vmax its box is not read.
      {kLine,
       {{"RadioGroup2", "2"},
        {"ComboBox3", "4"},
        {"InterBox", "w"},
        {"ComboBox6", "v"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) { return s.VelocityFormula == 4 && !s.UseVmax; }},
      {kLine,
       {{"CBB2", " "}, {"RB2", "True"}, {"ComboBox1", "3"}},
       [](const TSearchSettings& s) { return s.UpdateRate == 100; }},
      // The edges of each rate's meaning.
      {kLine,
       {{"RadioGroup2", "1"},
        {"PCBox2", "0"},
        {"PMBox2", "1"},
        {"TSBox2", "True"},
        {"TSEdit2", "1"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) {
         // Lower edge of crossover together with the upper edges of mutation and the truncation
         // threshold, all inclusive.
         return s.CrossoverRate == 0 && s.MutationRate == 1 && s.TruncationThreshold == 1;
       }},
      {kLine,
       {{"RadioGroup2", "1"},
        {"PCBox2", "1"},
        {"PMBox2", "0"},
        {"TSBox2", "True"},
        {"TSEdit2", "0"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) {
         // The mirror case, so that each rate is tried at both 0 and 1.
         return s.CrossoverRate == 1 && s.MutationRate == 0 && s.TruncationThreshold == 0;
       }},
      // Without truncation the threshold's box is disabled: only a number.
      {kLine,
       {{"RadioGroup2", "1"}, {"TSEdit2", "5"}, {"RB2", "True"}, {"ComboBox1", "3"}},
       [](const TSearchSettings& s) { return !s.Truncation && s.TruncationThreshold == 5; }},
      {kLine,
       {{"RadioGroup2", "2"},
        {"C1Box", "0"},
        {"C2Box", "4.5"},
        {"InterBox", "0"},
        {"VmaCheckBox", "True"},
        {"ComboBox6", "0.001"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) {
         // Zero learning factor and zero inertia are accepted, and a tiny positive Vmax is enough,
         // since only Vmax <= 0 is refused.
         return s.C1 == 0 && s.C2 == 4.5 && s.InertiaWeight == 0 && s.Vmax == 0.001;
       }},
      {kLine,
       {{"RadioGroup2", "3"},
        {"PMBox3", "0"},
        {"PCBox3", "1"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) { return s.MutationRate == 0 && s.CrossoverRate == 1; }},
      {kLine,
       {{"RadioGroup2", "3"},
        {"PMBox3", "2.5"},
        {"PCBox3", "0"},
        {"RB2", "True"},
        {"ComboBox1", "3"}},
       [](const TSearchSettings& s) { return s.MutationRate == 2.5 && s.CrossoverRate == 0; }},
  };
  // Each case must be accepted and searched.
  for (const auto& c : cases) {
    TSearchRun run(c.Set);
    // A higher pump limit than in the refusal test, so that the accepted runs can finish within
    // their three iterations.
    run.Host.StopAfterPumps = 1000;
    // On failure, the refusal text is printed, if there is one.
    EXPECT_TRUE(run.Run(c.Model)) << (run.Messages().empty() ? "" : run.Messages()[0]);
    EXPECT_EQ(run.Controller->Outcome(), TRunOutcome::roSearched);
    // Settings() returns the values that were read for this run.
    EXPECT_TRUE(c.Holds(run.Settings()));
  }
}

// The settings boxes have one number form whatever the user's locale: "."
// before the fraction, also where the locale writes ",".
TEST(ReadSearchSettings, NumbersHaveOneFormInEveryLocale) {
  // Swaps the global number format to comma decimals for the life of this object only; the
  // destructor restores the invariant form even when an assertion ends the test early, so later
  // tests are not affected.
  struct TCommaLocale {
    TCommaLocale() {
      FormatSettings().DecimalSeparator = ',';
      FormatSettings().ThousandSeparator = '.';
    }
    ~TCommaLocale() { FormatSettings() = TFormatSettings::Invariant(); }
  };
  TSearchRun run({{"RadioGroup2", "1"},
                  {"PCBox2", "0.6"},
                  {"PMBox2", "0.05"},
                  {"TSEdit2", "0.3"},
                  {"RB4", "True"},
                  {"REdit", "0.75"}});
  // Both runs are built before the locale changes; only their Run calls happen under the comma
  // form.
  TSearchRun comma({{"RB4", "True"}, {"REdit", "0,75"}});
  const TCommaLocale locale;
  // Dot-form values are accepted under a comma locale.
  ASSERT_TRUE(run.Run(kLine)) << run.Messages()[0];
  // Exact equality holds only if "0.6" is parsed to the same double as the literal, which a comma
  // locale would break.
  EXPECT_EQ(run.Settings().CrossoverRate, 0.6);
  EXPECT_EQ(run.Settings().MutationRate, 0.05);
  EXPECT_EQ(run.Settings().TruncationThreshold, 0.3);
  EXPECT_EQ(run.Settings().TargetDC, 0.75);
  // The comma form is refused with the same wording as any other non-number, even though the
  // locale writes numbers this way.
  EXPECT_FALSE(comma.Run(kLine));
  EXPECT_EQ(comma.Messages(), std::vector<std::string>{
                                  "Wrong value for \"Determination Coef. (DC)\": \"0,75\" is not "
                                  "a number!"});
}

// Resume goes on with the population it has, whose genes (or their absence)
// belong to the coding it was drawn with: a coding changed since, or another
// family chosen, waits for the next run. (A real-valued population resumed
// in encode-decode mode read genes that were never drawn.)
TEST(ReadSearchSettings, AResumedRunKeepsItsPopulationsFamilyAndCoding) {
  // First is the setting in effect for the initial run; Then is applied between that run and the
  // resume.
  const struct {
    std::map<std::string, std::string> First, Then;
  } cases[] = {
      {{{"RadioGroup2", "1"}, {"BinCheckBox", "0"}}, {{"BinCheckBox", "1"}}},
      {{{"RadioGroup2", "1"}, {"BinCheckBox", "1"}}, {{"BinCheckBox", "0"}}},
      {{{"RadioGroup2", "1"}, {"BinCheckBox", "1"}}, {{"RadioGroup2", "3"}}},
      {{{"RadioGroup2", "3"}}, {{"RadioGroup2", "1"}, {"BinCheckBox", "1"}}},
  };
  for (const auto& c : cases) {
    TSearchRun run(c.First);
    // A million iterations means only the pump limit can end the run, which is why the stop code
    // below is a user stop.
    run.Apply({{"RB2", "True"}, {"ComboBox1", "1000000"}});
    // Three pumps end the first run early, leaving a population to resume.
    run.Host.StopAfterPumps = 3;
    ASSERT_TRUE(run.Run(kBounded));
    // Records the coding, the family and the report line of the population that was actually
    // drawn, for comparison after the resume.
    const bool genes = run.State.Model.EncodeDecode;
    const TAlgorithm family = run.State.Run.Algorithm;
    const std::string algorithm = run.Line("Algorithms: ");
    run.Apply(c.Then);
    // Pumps keep counting across the resume, so the limit moves three past the current count.
    run.Host.StopAfterPumps = run.Host.Pumps + 3;
    ASSERT_TRUE(run.Resume());
    // Neither the coding nor the family from Then is taken up by the resumed run.
    EXPECT_EQ(run.State.Model.EncodeDecode, genes);
    EXPECT_EQ(run.State.Run.Algorithm, family);
    EXPECT_EQ(run.Settings().Algorithm, family);
    EXPECT_EQ(run.Line("Algorithms: "), algorithm);
    EXPECT_EQ(run.State.Run.StopCode, scUserStop);
  }
}

// C1 + C2 = 4 is refused: the sum must be strictly above 4.
TEST(PrepareSearch, SwarmNeedsLearningFactorsAboveFour) {
  TSearchRun refused({{"RadioGroup2", "2"}, {"C1Box", "2"}, {"C2Box", "2"}});
  EXPECT_FALSE(refused.Run(kLine));
  EXPECT_EQ(refused.Messages(),
            std::vector<std::string>{"For CFPSO, C1+C2 should be bigger than 4!"});
  EXPECT_EQ(refused.Controller->Outcome(), TRunOutcome::roSettingsRefused);

  // Velocity formula 1 with the default learning factors is accepted, and the constriction factor
  // derived from them is checked to within 1e-9.
  TSearchRun swarm({{"RadioGroup2", "2"}, {"ComboBox3", "1"}, {"RB2", "True"}, {"ComboBox1", "3"}});
  EXPECT_TRUE(swarm.Run(kLine));
  EXPECT_NEAR(swarm.Settings().ConstrictionK, 0.729843788, 1e-9);
}

// Truncation at 0.5 of a population of 5, an empty update rate, and RMSE and DC boxes holding
// valid values that the iteration criterion does not use.
TEST(PrepareSearch, ReadsTheRunSettings) {
  TSearchRun run({{"RadioGroup2", "1"},
                  {"TSBox2", "True"},
                  {"TSEdit2", "0.5"},
                  {"PopulationBox2", "5"},
                  {"CBB2", ""},
                  {"RB2", "True"},
                  {"ComboBox1", "7"},
                  {"SSEEdit", "0.25"},
                  {"REdit", "0.5"}});
  ASSERT_TRUE(run.Run(kLine));
  const TSearchSettings& s = run.Settings();
  // The empty update-rate box is written back as 100, the value the run uses.
  EXPECT_EQ(run.Host.Options.Text(TSettingName::UpdateRate), "100");
  EXPECT_EQ(s.UpdateRate, 100);
  // 5 × 0.5 = 2.5 is rounded half to even, giving 2 truncated and 5 − 2 = 3 kept.
  EXPECT_EQ(s.TruncatedCount, 2);  // 2.5 goes to the even integer
  EXPECT_EQ(s.KeptCount, 3);
  // 15 is 1 + 2 + 3 + 4 + 5, the full population of 5.
  EXPECT_EQ(s.RankSum, 15);
  EXPECT_EQ(s.StopCriterion, crMaxIterations);
  EXPECT_EQ(s.MaxIterations, 7);
  // The boxes of the other criteria are neither read nor checked.
  EXPECT_EQ(s.TargetRMSE, TSearchSettings().TargetRMSE);
  EXPECT_EQ(s.TargetDC, TSearchSettings().TargetDC);
  // The window went into its running state and back.
  const auto& calls = run.Host.Calls;
  // Index of the first matching call, or calls.size() if it is absent, so a missing SearchStarted
  // makes the order check fail.
  auto at = [&](const std::string& c) {
    return std::find(calls.begin(), calls.end(), c) - calls.begin();
  };
  EXPECT_LT(at("SearchStarted"), at("SearchEnded Report"));
  // Exactly one start, so the running state was entered only once.
  EXPECT_EQ(run.CallCount("SearchStarted"), 1);
}

// With a directed model, choosing the RMSE (RB3) or DC (RB4) criterion ends the run by
// auto-detection; the box is checked and written back.
TEST(PrepareSearch, DirectedOptimisationStopsByAutoDetection) {
  for (const char* rb : {"RB3", "RB4"}) {
    TSearchRun run({{rb, "True"}, {"CBB2", "10000"}});
    ASSERT_TRUE(run.Run(kMaximum));
    EXPECT_TRUE(run.Host.Options.Checked(TSettingName::StopByAutoDetect));
    EXPECT_EQ(run.Settings().StopCriterion, crAutoDetect);
    EXPECT_EQ(run.State.Run.StopCode, scAutoDetect);
  }
}

// Reads the whole file in binary mode so that line ends are counted exactly as written; a file
// that cannot be opened yields an empty string.
std::string Read(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets its own directory under the build tree, named after the test.
class LogFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = std::filesystem::path(QV_BINARY_DIR) / "search-logs" /
          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Wiped and recreated, so files left by an earlier run cannot satisfy or break the checks.
    std::filesystem::remove_all(Dir);
    std::filesystem::create_directories(Dir);
  }
  std::string Path(const std::string& name) { return (Dir / name).string(); }
  std::filesystem::path Dir;
};

// A name without an extension gets ".csv"; one with an extension keeps it.
TEST_F(LogFiles, NamesGetCsvAndDifferentNamesAreRequired) {
  EXPECT_EQ(LogFileName("out"), "out.csv");
  EXPECT_EQ(LogFileName("out.txt"), "out.txt");
  // Names that differ only in letter case count as the same file.
  EXPECT_TRUE(SameLogFile("A.csv", "a.CSV"));
  // Neither the file nor "sub" exists here, so ".." is resolved on the name alone.
  EXPECT_TRUE(SameLogFile(Path("x.csv"), Path("sub/../x.csv")));
  EXPECT_FALSE(SameLogFile(Path("x.csv"), Path("y.csv")));
  // Names of one file: a file that is there by its device and inode, a
  // chain of links followed to its end, also to a file not there yet.
  std::ofstream(Path("x.csv")) << "x\n";
  std::ofstream(Path("y.csv")) << "x\n";
  std::filesystem::create_hard_link(Path("x.csv"), Path("hard.csv"));
  std::filesystem::create_symlink("x.csv", Path("link.csv"));
  std::filesystem::create_symlink("link.csv", Path("chain.csv"));
  std::filesystem::create_symlink("new.csv", Path("dangling.csv"));
  // A link to itself cannot be resolved; such a link is treated as the same as no other name.
  std::filesystem::create_symlink("loop.csv", Path("loop.csv"));
  const struct {
    const char *A, *B;
    bool Same;
  } names[] = {
      {"x.csv", "hard.csv", true},       {"link.csv", "x.csv", true},
      {"x.csv", "chain.csv", true},      {"hard.csv", "chain.csv", true},
      {"dangling.csv", "new.csv", true}, {"x.csv", "y.csv", false},
      {"dangling.csv", "x.csv", false},  {"loop.csv", "x.csv", false},
      {"x.csv", "loop.csv", false},
  };
  for (const auto& n : names)
    EXPECT_EQ(SameLogFile(Path(n.A), Path(n.B)), n.Same) << n.A << " " << n.B;
  // Emptied again so that the run below starts in an empty directory, which the last check depends
  // on.
  std::filesystem::remove_all(Dir);
  std::filesystem::create_directories(Dir);

  // These two names differ only in case, so they name one file.
  TSearchRun run({{"FileEdit", Path("A.csv")}, {"FileEdit1", Path("a.CSV")}});
  EXPECT_FALSE(run.Run(kLine));
  EXPECT_EQ(run.Messages(),
            std::vector<std::string>{
                "File name for \"Results Save\" and \"Parameter Save\" should be different!"});
  // Unlike the settings refusals, a name clash is reported as a warning.
  EXPECT_EQ(run.Host.Messages[0].Kind, mtWarning);
  EXPECT_TRUE(std::filesystem::is_empty(Dir));  // refused before any file was created
}

// A results log every 100 iterations and a parameters log every 50; "results" gets ".csv", and
// "params.txt" keeps its extension.
TEST_F(LogFiles, HeadersAndOneRecordPerSaveRate) {
  TSearchRun run({{"FileEdit", Path("results")},
                  {"FileEdit1", Path("params.txt")},
                  {"SREdit", "100"},
                  {"SREdit1", "50"},
                  {"RB2", "True"},
                  {"ComboBox1", "249"}});
  ASSERT_TRUE(run.Run(kLine));
  // The iteration counter ends one above the limit of 249.
  EXPECT_EQ(run.State.Run.Iteration, 250);
  const std::string results = Read(Path("results.csv"));
  const std::string params = Read(Path("params.txt"));
  // Records after iterations 1, 101, 201 and 1, 51, ..., 201.
  EXPECT_EQ(std::count(results.begin(), results.end(), '\n'), 1 + 3);
  EXPECT_EQ(std::count(params.begin(), params.end(), '\n'), 1 + 5);
  EXPECT_EQ(results.substr(0, results.find('\n')), "R\tDC\tSSE\tRMSE");
  EXPECT_EQ(params.substr(0, params.find('\n')), "a\tb\t");
  // Searching back from size − 2 skips the trailing newline and finds the one before the last
  // record.
  const std::string last = results.substr(results.rfind('\n', results.size() - 2) + 1);
  // The perfect fit of kLine: R and DC are 1, and SSE and RMSE are 0.
  EXPECT_EQ(last, "1.0000\t1.0000\t0.000000\t0.000000\n");
  EXPECT_EQ(params.substr(params.rfind('\n', params.size() - 2) + 1), "2.0000\t1.0000\t\n");
}

// x is pinned to [2.5, 2.5], so every member evaluates 5 × 2.5 = 12.5 and the log's content is
// fully predictable.
TEST_F(LogFiles, OptimisationLogsTheValueShownAndResumeAppends) {
  const char* model = R"(parameters x [2.5, 2.5];
maximum = true;
functions;
5*x;
)";
  // Save rate 1 writes a record at every save point: three for an iteration limit of 2.
  TSearchRun run({{"FileEdit", Path("opt")},
                  {"FileEdit1", Path("never")},
                  {"SREdit", "1"},
                  {"RB2", "True"},
                  {"ComboBox1", "2"}});
  ASSERT_TRUE(run.Run(model));
  EXPECT_EQ(Read(Path("opt.csv")), "Results\n12.5000\n12.5000\n12.5000\n");
  // In optimisation mode the parameters log is not created at all.
  EXPECT_FALSE(std::filesystem::exists(Path("never.csv")));  // no parameters log in this mode
  // The resumed run appends three more records to the same file without writing a second header.
  ASSERT_TRUE(run.Resume());
  EXPECT_EQ(Read(Path("opt.csv")),
            "Results\n12.5000\n12.5000\n12.5000\n12.5000\n12.5000\n12.5000\n");
}

}  // namespace
