// The settings object of the main window and the population set-up that
// reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/FitSettings.h"
#include "engine/SearchSettings.h"
#include "engine/WorkLines.h"
#include "test_front_support.h"

namespace qv {
namespace {

using fronttest::Lines;

// Checks each default of a fresh TFitSettings three ways: text boxes by their text, list boxes by
// item index, and radio buttons and check boxes by their check state.
TEST(FrontSettings, WindowDefaults) {
  TFitSettings s;
  struct TextCase {
    TSettingName name;
    const char* text;
  };
  // Each failure is streamed with the setting's Key, so a broken default names its control. The
  // two file boxes start empty.
  for (const TextCase& c : {TextCase{TSettingName::ZudPopulationSize, "20"},
                            {TSettingName::GaPopulationSize, "20"},
                            {TSettingName::PsoPopulationSize, "20"},
                            {TSettingName::DePopulationSize, "20"},
                            {TSettingName::NeighbourhoodSize, "20"},
                            {TSettingName::GaCrossoverRate, "0.85"},
                            {TSettingName::GaMutationRate, "0.01"},
                            {TSettingName::TruncationThreshold, "0.2"},
                            {TSettingName::GeneDecimals, "4"},
                            {TSettingName::GeneBase, "10"},
                            {TSettingName::LearningFactorC1, "2.05"},
                            {TSettingName::LearningFactorC2, "2.05"},
                            {TSettingName::InertiaWeight, "0.1"},
                            {TSettingName::Vmax, "2"},
                            {TSettingName::DeCrossoverRate, "0.7"},
                            {TSettingName::DeFactorF, "0.85"},
                            {TSettingName::UpdateRate, "100"},
                            {TSettingName::ResultsFile, ""},
                            {TSettingName::ParametersFile, ""},
                            {TSettingName::ResultsSaveRate, "100"},
                            {TSettingName::ParametersSaveRate, "100"},
                            {TSettingName::MaxIterations, "100000"},
                            {TSettingName::TargetRMSE, "0.001"},
                            {TSettingName::TargetDC, "0.99"}})
    EXPECT_EQ(s.Text(c.name), c.text) << c.name.Key();
  struct IndexCase {
    TSettingName name;
    int index;
  };
  // GeneBase is in both tables because a list box holds an index and a text together. Item 8 reads
  // as "10", and item 0 reads as "2" in the next test.
  for (const IndexCase& c : {IndexCase{TSettingName::Algorithm, 3},
                             {TSettingName::ZudScheme, 2},
                             {TSettingName::ZudSearchOption, 0},
                             {TSettingName::GeneCoding, 0},
                             {TSettingName::CrossoverType, 0},
                             {TSettingName::GeneCrossoverType, 0},
                             {TSettingName::GeneBase, 8},
                             {TSettingName::SelectionType, 6},
                             {TSettingName::VelocityFormula, 0},
                             {TSettingName::DeScheme, 0},
                             {TSettingName::DeRoute, 0},
                             {TSettingName::DeMutationOption, 0}})
    EXPECT_EQ(s.ItemIndex(c.name), c.index) << c.name.Key();
  // Item index 3 of Algorithm reads as the DE caption, so Text of a list box gives the text of its
  // chosen item.
  EXPECT_EQ(s.Text(TSettingName::Algorithm), "Differential Evolution (DE)");
  // StopByDC is the checked radio button of the stop group until another button of that group is
  // checked.
  EXPECT_TRUE(s.Checked(TSettingName::StopByDC));
  EXPECT_TRUE(s.Checked(TSettingName::GaVariantMga));
  for (TSettingName name :
       {TSettingName::StopByAutoDetect, TSettingName::StopByMaxIterations, TSettingName::StopByRMSE,
        TSettingName::Truncation, TSettingName::UseVmax})
    EXPECT_FALSE(s.Checked(name)) << name.Key();
}

TEST(FrontSettings, RadioButtonsExcludeEachOtherAndNamesAreChecked) {
  TFitSettings s;
  // Checking a radio button unchecks the others of its group. StopByMaxIterations clears StopByDC,
  // and StopByAutoDetect then clears StopByMaxIterations.
  s.SetChecked(TSettingName::StopByMaxIterations, true);
  EXPECT_TRUE(s.Checked(TSettingName::StopByMaxIterations));
  EXPECT_FALSE(s.Checked(TSettingName::StopByDC));
  s.SetChecked(TSettingName::StopByAutoDetect, true);
  EXPECT_FALSE(s.Checked(TSettingName::StopByMaxIterations));
  s.SetChecked(TSettingName::UseVmax, true);
  EXPECT_TRUE(s.Checked(TSettingName::StopByAutoDetect));  // check boxes belong to no group
  // Setting the item index of a list box changes its text too.
  s.SetItemIndex(TSettingName::GeneBase, 0);
  EXPECT_EQ(s.Text(TSettingName::GeneBase), "2");
  // MaxIterations is a text box, and a text box reports item index -1 whatever text it holds.
  s.SetText(TSettingName::MaxIterations, "777");
  EXPECT_EQ(s.ItemIndex(TSettingName::MaxIterations), -1);
  // Names come from constants only; a name given as text is looked up.
  static_assert(!std::is_constructible_v<TSettingName, const char*>);
  static_assert(!std::is_convertible_v<std::string, TSettingName>);
  // TFitSettings::Find maps a key text to its constant and throws std::out_of_range for an unknown
  // key. TSettingName::Find gives an empty optional instead.
  EXPECT_EQ(TFitSettings::Find("RB2"), TSettingName::StopByMaxIterations);
  EXPECT_THROW(TFitSettings::Find("SizeBox9"), std::out_of_range);
  EXPECT_FALSE(TSettingName::Find("RB5").has_value());
  // Names yields one entry per constant in kAllSettingNames.
  EXPECT_EQ(s.Names().size(), kAllSettingNames.size());
  // Reset restores the defaults, so StopByDC is checked again after the radio changes above.
  s.Reset();
  EXPECT_TRUE(s.Checked(TSettingName::StopByDC));
}

// The window and the console driver name a setting's control through its
// constant: no source of app/ or tools/ spells a key as a text of its own,
// so that the mapping in engine/SettingNames.h is the only one to change.
// (The stored properties, "RB2.Checked", name a property of the control.)
TEST(FrontSettings, KeysAreSpelledOnlyInTheMapping) {
  namespace fs = std::filesystem;
  // The range editor of the chart analysis window has a steps box of its
  // own that bears a key's name.
  const std::set<std::pair<std::string, std::string>> others = {{"app/EditUnit.cpp", "ComboBox1"}};
  // Each hit is kept as "file: literal", so one failure lists every offending spelling at once.
  std::vector<std::string> found;
  for (const char* folder : {"app", "tools"}) {
    // Both folders under QV_SOURCE_DIR are walked recursively, and a file in any subfolder counts.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QV_SOURCE_DIR) / folder)) {
      const std::string ext = e.path().extension().string();
      // Only regular .cpp and .h files are read. Directories and other extensions are skipped.
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path());
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      // The path is made relative and in generic form with "/" separators, the same form as the
      // entries in others, so the excusal matches on every platform.
      const std::string file = fs::relative(e.path(), QV_SOURCE_DIR).generic_string();
      for (TSettingName n : kAllSettingNames) {
        // Only the key inside its own double quotes counts. For "RB2" the search text is
        // "\"RB2\"", which does not occur in "\"RB2.Checked\"", so property names are not hits.
        const std::string literal = "\"" + n.KeyString() + "\"";
        // An entry in others excuses that one key in that one file only. The same key elsewhere is
        // still reported.
        if (text.find(literal) != std::string::npos && !others.count({file, n.KeyString()}))
          found.push_back(file + ": " + literal);
      }
    }
  }
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

// A value given as text (the console driver's --set) is taken only when the
// control can hold it; a refusal names the box by its caption and changes
// nothing.
TEST(FrontSettings, ValuesGivenAsTextMustFitTheirControl) {
  // Each case gives a text and either the exact refusal message or nullptr when Assign must take
  // the text.
  const struct {
    TSettingName Name;
    const char* Value;
    const char* Refusal;  // nullptr: taken
  } cases[] = {
      {TSettingName::Algorithm, "1", nullptr},
      {TSettingName::Algorithm, " 0 ", nullptr},
      {TSettingName::Algorithm, "4",
       "Wrong value for \"Algorithms\": \"4\" is not an item number from 0 to 3!"},
      {TSettingName::Algorithm, "-1",
       "Wrong value for \"Algorithms\": \"-1\" is not an item number from 0 to 3!"},
      {TSettingName::SelectionType, "1.0",
       "Wrong value for \"Selection Type\": \"1.0\" is not an item number from 0 to 6!"},
      {TSettingName::GeneBase, "$1",
       "Wrong value for \"Base of Encode\": \"$1\" is not an item number from 0 to 8!"},
      {TSettingName::StopByMaxIterations, "True", nullptr},
      {TSettingName::StopByMaxIterations, "true", nullptr},
      {TSettingName::StopByMaxIterations, "1", nullptr},
      {TSettingName::Truncation, "FALSE", nullptr},
      {TSettingName::Truncation, "0", nullptr},
      {TSettingName::StopByMaxIterations, "maybe",
       "Wrong value for \"Max. Iterations\": \"maybe\" is not True or False!"},
      {TSettingName::UseVmax, "", "Wrong value for \"Use Vmax\": \"\" is not True or False!"},
      // Text boxes take any text; a run checks what they hold.
      {TSettingName::GeneDecimals, "abc", nullptr},
      {TSettingName::ResultsFile, " out file.csv", nullptr},
  };
  // A fresh settings object per case keeps one case's change out of the next. The control is
  // copied first, so a refusal can be shown to leave its item index, check state and text as they
  // were.
  for (const auto& c : cases) {
    TFitSettings s;
    const TSettingControl before = s.Control(c.Name);
    // Assign gives an empty optional when it takes the value and the refusal message otherwise.
    const auto refusal = s.Assign(c.Name, c.Value);
    if (c.Refusal) {
      ASSERT_TRUE(refusal.has_value()) << c.Name.Key() << "=" << c.Value;
      EXPECT_EQ(*refusal, c.Refusal);
      EXPECT_EQ(s.Control(c.Name).ItemIndex, before.ItemIndex);
      EXPECT_EQ(s.Control(c.Name).Checked, before.Checked);
      EXPECT_EQ(s.Control(c.Name).Text, before.Text);
    } else {
      // The streamed message is built only when the expectation fails, that is when a refusal is
      // present, so *refusal never reads an empty optional.
      EXPECT_FALSE(refusal.has_value()) << c.Name.Key() << "=" << c.Value << ": " << *refusal;
    }
  }
  // One object then shows that taken values land. Index 1 is chosen, the checked radio clears
  // StopByDC, and the text box keeps "abc" as given.
  TFitSettings s;
  ASSERT_FALSE(s.Assign(TSettingName::Algorithm, "1"));
  EXPECT_EQ(s.ItemIndex(TSettingName::Algorithm), 1);
  ASSERT_FALSE(s.Assign(TSettingName::StopByMaxIterations, "True"));
  EXPECT_TRUE(s.Checked(TSettingName::StopByMaxIterations));
  EXPECT_FALSE(s.Checked(TSettingName::StopByDC));
  ASSERT_FALSE(s.Assign(TSettingName::GeneDecimals, "abc"));
  EXPECT_EQ(s.Text(TSettingName::GeneDecimals), "abc");
}

// The number forms of the settings boxes, the same under every locale: "."
// before the fraction, decimal digits only, finite.
TEST(FrontSettings, SettingNumbersHaveOneForm) {
  // Real and Value are what ReadSettingNumber must give, and Whole and WholeValue what
  // ReadSettingWholeNumber must give. "1E+2" is the real 100 but no whole number. "2147483648" is
  // a real one past the largest int, so it is not whole.
  const struct {
    const char* Text;
    bool Real;
    double Value;
    bool Whole;
    int WholeValue;
  } cases[] = {
      {"0.85", true, 0.85, false, 0},
      {" 12 ", true, 12, true, 12},
      {"-3", true, -3, true, -3},
      {"+7", true, 7, true, 7},
      {"1e-3", true, 0.001, false, 0},
      {"1E+2", true, 100, false, 0},
      {".5", true, 0.5, false, 0},
      {"5.", true, 5, false, 0},
      {"2147483647", true, 2147483647, true, 2147483647},
      {"2147483648", true, 2147483648.0, false, 0},
      {"0,85", false, 0, false, 0},
      {"1.2.3", false, 0, false, 0},
      {"", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"abc", false, 0, false, 0},
      {"0x10", false, 0, false, 0},
      {"$10", false, 0, false, 0},
      {"inf", false, 0, false, 0},
      {"nan", false, 0, false, 0},
      {"1e999", false, 0, false, 0},
      {"1e", false, 0, false, 0},
      {"1 000", false, 0, false, 0},
  };
  // Every case runs twice, under the invariant format and under a comma-decimal, dot-thousands
  // format, and must read identically both times.
  for (const bool comma : {false, true}) {
    FormatSettings() = TFormatSettings::Invariant();
    if (comma) {
      FormatSettings().DecimalSeparator = ',';
      FormatSettings().ThousandSeparator = '.';
    }
    for (const auto& c : cases) {
      // The -99 starting values show that a refused text leaves the output variable as it was.
      double v = -99;
      int w = -99;
      EXPECT_EQ(ReadSettingNumber(c.Text, v), c.Real) << c.Text;
      if (c.Real) {
        EXPECT_EQ(v, c.Value) << c.Text;
      } else {
        EXPECT_EQ(v, -99) << c.Text;  // untouched
      }
      EXPECT_EQ(ReadSettingWholeNumber(c.Text, w), c.Whole) << c.Text;
      if (c.Whole) {
        EXPECT_EQ(w, c.WholeValue) << c.Text;
      }
    }
  }
  // The invariant format is put back so later tests in the process do not inherit the comma
  // format.
  FormatSettings() = TFormatSettings::Invariant();
}

// Messages quote at most the start of a long text, never half a character.
TEST(FrontSettings, MessagesQuoteTheStartOfALongText) {
  // A text of up to 40 bytes is quoted whole. A longer one keeps its first 40 bytes followed by
  // "...", even at a million bytes.
  EXPECT_EQ(QuotedSettingText("abc"), "\"abc\"");
  EXPECT_EQ(QuotedSettingText(std::string(40, 'x')), "\"" + std::string(40, 'x') + "\"");
  EXPECT_EQ(QuotedSettingText(std::string(1000000, '7')), "\"" + std::string(40, '7') + "...\"");
  // "é" is two bytes; the 40th and 41st bytes are one character.
  const std::string accents = std::string(39, 'a') + "\xC3\xA9" + std::string(10, 'b');
  // A cut after 40 bytes would split the two-byte character, so the quote ends after the 39 bytes
  // before it.
  EXPECT_EQ(QuotedSettingText(accents), "\"" + std::string(39, 'a') + "...\"");
}

// Every setting has the caption its messages name it by, and every number
// box says which numbers it holds.
TEST(FrontSettings, EverySettingHasItsCaptionAndNumberKind) {
  // Every control has a non-empty Label, the caption a refusal quotes, such as "Algorithms" for
  // the Algorithm list.
  const TFitSettings s;
  for (TSettingName n : s.Names()) EXPECT_FALSE(s.Control(n).Label.empty()) << n.Key();
  // Value tells the number kind of each box. Sizes, decimals and rates are svWhole, factors,
  // weights and targets are svReal, and the two file names are svText.
  for (TSettingName n :
       {TSettingName::ZudPopulationSize, TSettingName::GaPopulationSize,
        TSettingName::PsoPopulationSize, TSettingName::DePopulationSize,
        TSettingName::NeighbourhoodSize, TSettingName::GeneDecimals, TSettingName::MaxIterations,
        TSettingName::UpdateRate, TSettingName::ResultsSaveRate, TSettingName::ParametersSaveRate})
    EXPECT_EQ(s.Control(n).Value, TSettingValue::svWhole) << n.Key();
  for (TSettingName n : {TSettingName::GaCrossoverRate, TSettingName::GaMutationRate,
                         TSettingName::TruncationThreshold, TSettingName::LearningFactorC1,
                         TSettingName::LearningFactorC2, TSettingName::InertiaWeight,
                         TSettingName::Vmax, TSettingName::DeFactorF, TSettingName::DeCrossoverRate,
                         TSettingName::TargetRMSE, TSettingName::TargetDC})
    EXPECT_EQ(s.Control(n).Value, TSettingValue::svReal) << n.Key();
  for (TSettingName n : {TSettingName::ResultsFile, TSettingName::ParametersFile})
    EXPECT_EQ(s.Control(n).Value, TSettingValue::svText) << n.Key();
}

// The fixture reads one model per test with three parameters: a in [0, 10], b in [-1, 1] and k in
// [0, 5] with 0 digits, which makes k an integer parameter.
class FrontPopulation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The locale is fixed before reading so the numbers of the model text read with ".".
    fronttest::FixLocale();
    ASSERT_TRUE(ReadModel(
        state, host,
        Lines(
            "variables x, y;\nparameters a [0, 10], b [-1, 1], k [0, 5, 0];\nfunction y=a*x+b+k;\n"
            "data;\n1 2\n2 3\n3 4"),
        host.Options));
  }
  // The population from the settings the run reads.
  bool Init() {
    TSearchSettings set;
    // TakeRunSettings fills a TSearchSettings from the host's options. InitPopulation runs only if
    // that succeeds, and Init is false if either step fails.
    return TakeRunSettings(state, host, host.Options, set) && InitPopulation(state, host, set);
  }
  TEngineState state;
  TRecordingFitHost host;
};

TEST_F(FrontPopulation, SizesFromTheChosenAlgorithm) {
  struct Case {
    int algorithm;
    TSettingName box;
    const char* size;
    int pop;
    int neighbours;
  };
  // Each algorithm reads its own population box. neighbours is -1 where the neighbourhood size is
  // not checked.
  const Case cases[] = {{0, TSettingName::ZudPopulationSize, "30", 30, 30},
                        {1, TSettingName::GaPopulationSize, "12", 12, -1},
                        {2, TSettingName::PsoPopulationSize, "10", 10, 10},
                        {3, TSettingName::DePopulationSize, "5", 5, -1}};
  for (const auto& c : cases) {
    // Options are reset per case so an earlier case's algorithm or size does not carry over.
    host.Options.Reset();
    host.Options.SetItemIndex(TSettingName::Algorithm, c.algorithm);
    host.Options.SetText(c.box, c.size);
    ASSERT_TRUE(Init()) << c.box.Key();
    EXPECT_EQ(static_cast<int>(state.Run.Algorithm), c.algorithm);
    EXPECT_EQ(state.Pop.PopSize, c.pop);
    if (c.neighbours >= 0) {
      EXPECT_EQ(state.Pop.NeighbourSize, c.neighbours) << c.box.Key();
    }
    ASSERT_EQ(state.Pop.Population.size(), static_cast<size_t>(c.pop));
    // Each member has one coordinate per parameter, three here, and all three are drawn at random
    // within their bounds.
    EXPECT_EQ(state.Pop.RandomDimCount, 3);
    for (const auto& member : state.Pop.Population) {
      ASSERT_EQ(member.size(), 3u);
      EXPECT_GE(member[0], 0);
      EXPECT_LE(member[0], 10);
      EXPECT_GE(member[1], -1);
      EXPECT_LE(member[1], 1);
      // k has 0 digits, so each drawn value of it must equal its own rounding.
      EXPECT_EQ(member[2], std::round(member[2]));  // integer parameter
    }
    // A fresh population is its own personal best, and every velocity starts at zero.
    EXPECT_EQ(state.Pop.PersonalBestPosition, state.Pop.Population);
    EXPECT_EQ(state.Pop.Velocity, Double2Array(c.pop, Double1Array(3, 0.0)));
  }
}

TEST_F(FrontPopulation, NeighbourhoodIsClampedAndWrittenBack) {
  // With PSO and 10 members, the default neighbourhood of 20 is clamped to 10, written back into
  // the box and reported to the host as a change of NSizeBox.
  host.Options.SetItemIndex(TSettingName::Algorithm, 2);
  host.Options.SetText(TSettingName::PsoPopulationSize, "10");
  ASSERT_TRUE(Init());
  EXPECT_EQ(state.Pop.NeighbourSize, 10);
  EXPECT_EQ(host.Options.Text(TSettingName::NeighbourhoodSize), "10");
  EXPECT_NE(std::find(host.Calls.begin(), host.Calls.end(), "SettingChanged NSizeBox"),
            host.Calls.end());
  // A neighbourhood of 1 is raised to 2, the smallest size taken, and 2 is written back.
  host.Options.SetText(TSettingName::NeighbourhoodSize, "1");
  ASSERT_TRUE(Init());
  EXPECT_EQ(state.Pop.NeighbourSize, 2);
  EXPECT_EQ(host.Options.Text(TSettingName::NeighbourhoodSize), "2");

  // Switching to the first algorithm with search option 1 uses the neighbourhood of 2 now stored
  // in the box.
  host.Options.SetItemIndex(TSettingName::Algorithm, 0);
  host.Options.SetItemIndex(TSettingName::ZudSearchOption, 1);
  ASSERT_TRUE(Init());
  EXPECT_EQ(state.Pop.NeighbourSize, 2);
}

TEST_F(FrontPopulation, ResumingKeepsThePopulation) {
  // A first Init builds the population that resuming must keep.
  ASSERT_TRUE(Init());
  const Double2Array kept = state.Pop.Population;
  // With Resuming set, the second Init leaves the population alone, though the DE size box now
  // asks for 40 members.
  state.Run.Resuming = true;
  host.Options.SetText(TSettingName::DePopulationSize, "40");
  ASSERT_TRUE(Init());
  EXPECT_EQ(state.Pop.Population, kept);
}

// FreeEngineArrays empties the variables, data columns, parser and work lines but keeps ModelMode
// as read.
TEST(FrontEngineState, FreeEngineArraysKeepsTheModeOnly) {
  fronttest::FixLocale();
  TEngineState s;
  TRecordingFitHost host;
  ASSERT_TRUE(ReadModel(
      s, host, Lines("variables x, y;\nparameters a;\nfunction y=a*x;\ndata;\n1 2\n2 3\n3 4"),
      host.Options));
  // Compiling first gives the model a Parser, so the null check shows that freeing released it.
  ASSERT_TRUE(CompileFitFunction(s, host));
  s.FreeEngineArrays();
  EXPECT_EQ(s.Model.ModelMode, TModelMode::Function);
  EXPECT_TRUE(s.Model.VariableNames.empty());
  EXPECT_TRUE(s.Model.DataColumns.empty());
  EXPECT_EQ(s.Model.Parser, nullptr);
  EXPECT_EQ(s.Model.WorkLines().Count(), 0);
}

}  // namespace
}  // namespace qv
