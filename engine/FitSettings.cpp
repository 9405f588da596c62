// The user's entries of every setting, with the window's defaults.
#include "engine/FitSettings.h"

#include <cmath>
#include <stdexcept>

#include "engine/ModelTools.h"
#include "engine/ParseExpr.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

using Items = std::vector<std::string>;

// These choices are shared by the four population-size combos; kRates likewise serves the update
// rate and both save rates.
const Items kSizes = {"10", "20", "30", "40", "50", "60", "80", "100"};
const Items kRates = {"1",   "10",   "50",   "100",  "200",  "300",
                      "500", "1000", "1500", "2000", "3000", "5000"};

// A text box carries its value in Text only; ItemIndex stays -1 because it has no items.
TSettingControl Edit(TSettingName name, const std::string& label, TSettingValue value,
                     const std::string& text) {
  TSettingControl c{name};
  c.Kind = TSettingKind::skEdit;
  c.Value = value;
  c.Label = label;
  c.Text = text;
  return c;
}

// ItemIndex becomes the last item equal to the text, or stays -1 when none is. The default text
// need not be an item: sub-population size has "20" while its items end at "15", so it keeps that
// text with ItemIndex -1.
TSettingControl Combo(TSettingName name, const std::string& label, TSettingValue value,
                      const Items& items, const std::string& text) {
  TSettingControl c{name};
  c.Kind = TSettingKind::skComboBox;
  c.Value = value;
  c.Label = label;
  c.Items = items;
  c.Text = text;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) c.ItemIndex = static_cast<int>(i);
  return c;
}

// Text becomes the chosen item only when index lies within Items; otherwise Text stays empty.
TSettingControl List(TSettingName name, const std::string& label, const Items& items, int index) {
  TSettingControl c{name};
  c.Kind = TSettingKind::skListBox;
  c.Label = label;
  c.Items = items;
  c.ItemIndex = index;
  if (index >= 0 && index < static_cast<int>(items.size())) c.Text = items[index];
  return c;
}

// A radio group is built as a list and then given its kind and caption, so its Text and ItemIndex
// follow the same rule as a list.
TSettingControl Group(TSettingName name, const std::string& label, const std::string& caption,
                      const Items& items, int index) {
  TSettingControl c = List(name, label, items, index);
  c.Kind = TSettingKind::skRadioGroup;
  c.Caption = caption;
  return c;
}

// Label repeats the caption so that Assign's refusal messages can name a check box the way they
// name other boxes.
TSettingControl Check(TSettingName name, const std::string& caption, bool checked) {
  TSettingControl c{name};
  c.Kind = TSettingKind::skCheckBox;
  c.Label = caption;
  c.Caption = caption;
  c.Checked = checked;
  return c;
}

// Every radio button joins the one group "StopCriterion", which SetChecked uses to keep at most
// one of them checked.
TSettingControl Radio(TSettingName name, const std::string& caption, bool checked) {
  TSettingControl c = Check(name, caption, checked);
  c.Kind = TSettingKind::skRadioButton;
  c.Group = "StopCriterion";
  return c;
}

constexpr TSettingValue kWhole = TSettingValue::svWhole;
constexpr TSettingValue kReal = TSettingValue::svReal;
constexpr TSettingValue kText = TSettingValue::svText;

// These are the window's defaults, one control per setting. Indexes count from 0: algorithm
// default 3 is Differential Evolution, gene base default 8 is "10", and selection default 6 is "7
// - Random Selection".
std::vector<TSettingControl> DefaultControls() {
  return {
      Group(TSettingName::Algorithm, "Algorithms", "Algorithms",
            {"Zedovev Avedezo Rezividorodo (ZUD)", "Genetic Algorithm (GA)",
             "Particle Swarm Optimization (PSO)", "Differential Evolution (DE)"},
            3),
      // Zedovev Avedezo Rezividorodo
      Combo(TSettingName::ZudPopulationSize, "Population Size", kWhole, kSizes, "20"),
      List(TSettingName::ZudScheme, "Scheme",
           {"Schems 1 - Vi=Xbest+Rend*(Xbest-Xi)", "Schems 2 - Vi=(Xi+Xbest)/2+Rend*(Xbest-Xi)",
            "Schems 3 - Vi=Xbest+Acceleration", "Schems 4 - Vi=(Xi+Xbest)/2+Acceleration"},
           2),
      Group(TSettingName::ZudSearchOption, "Search Option", "",
            {"Global Search", "Global + Local Search"}, 0),
      Combo(TSettingName::ZudSubPopulationSize, "Sub-population Size", kWhole,
            {"2", "4", "6", "8", "10", "15"}, "20"),
      // Genetic algorithm
      Combo(TSettingName::GaPopulationSize, "Population Size", kWhole, kSizes, "20"),
      Combo(TSettingName::GaCrossoverRate, "Crossover Rate", kReal,
            {"0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}, "0.85"),
      Combo(
          TSettingName::GaMutationRate, "Mutation Rate", kReal,
          {"0.005", "0.01", "0.02", "0.03", "0.04", "0.05", "0.1", "0.2", "0.3", "0.4", "0.5", ""},
          "0.01"),
      Group(TSettingName::GeneCoding, "GA Mode", "", {"Real-value Mode", "Encode-Decode Mode"}, 0),
      List(TSettingName::CrossoverType, "Crossover Type",
           {"1 - Uniform Crossover", "2 - One Point Crossover", "3 - Two Points Crossover",
            "4 - Intermediate Crossove", "5 - Line Crossover", "6 - Random of Above (1-5)"},
           0),
      List(TSettingName::GeneCrossoverType, "Crossover Type",
           {"1 - Uniform Crossover", "2 - One Point Crossover", "3 - Two Points Crossover",
            "4 - Random of Above (1-3)"},
           0),
      Combo(TSettingName::GeneDecimals, "Decimal No", kWhole,
            {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "4"),
      List(TSettingName::GeneBase, "Base of Encode", {"2", "3", "4", "5", "6", "7", "8", "9", "10"},
           8),
      List(TSettingName::SelectionType, "Selection Type",
           {"1 - Top Mate Selection", "2 - Absolute Top Mate Selection", "3 - Tournament Selection",
            "4 - Roulette Wheel Selection", "5 - Rank Selection", "6 - Random of Above (1-5)",
            "7 - Random Selection"},
           6),
      Check(TSettingName::Truncation, "Truncation Selection", false),
      Combo(TSettingName::TruncationThreshold, "Truncation Threshold", kReal,
            {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}, "0.2"),
      Check(TSettingName::GaVariantMga, "MGA", true),
      // Particle swarm
      Combo(TSettingName::PsoPopulationSize, "Population Size", kWhole, kSizes, "20"),
      List(TSettingName::VelocityFormula, "Velocity Formula",
           {"1: V=W*V+C1*R1*(Xbest-X)+C2*R2*(Gbest-X)",
            "2: V=(1-R1)*R2*V+C1*R1*(Xbest-X)+C2*R2*(Gbest-X)",
            "3: V=W*V+C1*R1*(Xbest-X)+C2*R2*(Gbest-X)+R3*(Gbest-Xbest)",
            "4: V=R1*R2*R3*V+C1*R1*(Xbest-X)+C2*R2*(Gbest-X)+R3*(Gbest-Xbest)",
            "5: V=K*(V+C1*R1*(Xbest-X)+C2*R2*(Gbest-X))",
            "6: V=K*(V+C1*R1*(Xbest-X)+C2*R2*(Gbest-X)+R3*(Gbest-Xbest))"},
           0),
      Combo(TSettingName::InertiaWeight, "Inertia Weight W", kReal,
            {"0", "0.01", "0.05", "0.1", "0.3", "0.5", "0.7", "1", "1.2", "1.3", "1.5"}, "0.1"),
      Combo(TSettingName::LearningFactorC1, "Learning Factor C1", kReal,
            {"1", "1.5", "1.9", "1.95", "2", "2.05", "2.1", "2.2", "2.5", "3"}, "2.05"),
      Combo(TSettingName::LearningFactorC2, "Learning Factor C2", kReal,
            {"0.1", "0.5", "1", "1.5", "2", "2.05", "2.1", "2.5", "3"}, "2.05"),
      Combo(TSettingName::NeighbourhoodSize, "Neighbourhood Size", kWhole,
            {"2", "4", "6", "8", "10", "15"}, "20"),
      Check(TSettingName::UseVmax, "Use Vmax", false),
      Combo(TSettingName::Vmax, "Vmax", kReal, {"1", "2", "3", "5", "8", "10", "15"}, "2"),
      // Differential evolution
      Combo(TSettingName::DePopulationSize, "Population Size", kWhole, kSizes, "20"),
      Combo(TSettingName::DeFactorF, "Mutation Rate F", kReal,
            {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "0.95"}, "0.85"),
      Combo(TSettingName::DeCrossoverRate, "Crossover Rate", kReal,
            {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}, "0.7"),
      List(TSettingName::DeScheme, "Scheme",
           {"Schems 1 - Vi=X1+F(X2-X3)", "Schems 2 - Vi=Xi+F(Xbest+X1-Xi-X2)",
            "Schems 3 - Vi=X3+F(Xbest+X1-X2-X3)", "Schems 4 - Vi=Xbest+F(Xbest+X1-X2-X3)",
            "Schems 5 - Vi=Xbest+F(X1-X2)", "Schems 6 - Vi=X1+F(Xbest-X2)",
            "Schems 7 - Vi=Xbest+F(X1+X2-X3-X4)", "Schems 8 - Vi=X3+F(X1+X2-X3-X4)",
            "Schems 9 - Vi=Xi+F(X1+X2-X3-Xi)", "Schems 10 - Vi=Xbest+F(X1-(X2+Xi)/2)"},
           0),
      Group(TSettingName::DeRoute, "DE Route", "",
            {"Stardard DE (SDE)", "Quick DE (QDE)", "SDE+QDE", "Mix SDE and QDE"}, 0),
      Group(TSettingName::DeMutationOption, "Mutation Option", "",
            {"Standard Mutation", "Advance Mutation"}, 0),
      // Stop criterion, display and logs
      Radio(TSettingName::StopByAutoDetect, "Auto-detect", false),
      Radio(TSettingName::StopByMaxIterations, "Max. Iterations", false),
      Radio(TSettingName::StopByRMSE, "RMSE", false),
      Radio(TSettingName::StopByDC, "Determination Coef. (DC)", true),
      Combo(TSettingName::MaxIterations, "Max. Iterations", kWhole,
            {"100", "500", "1000", "2000", "5000", "8000", "10000", "15000", "20000", "50000",
             "80000", "100000"},
            "100000"),
      Edit(TSettingName::TargetRMSE, "RMSE", kReal, "0.001"),
      Edit(TSettingName::TargetDC, "Determination Coef. (DC)", kReal, "0.99"),
      Combo(TSettingName::UpdateRate, "Update Rate", kWhole, kRates, "100"),
      Edit(TSettingName::ResultsFile, "Results File", kText, ""),
      Combo(TSettingName::ResultsSaveRate, "Results Save Rate", kWhole, kRates, "100"),
      Edit(TSettingName::ParametersFile, "Parameters File", kText, ""),
      Combo(TSettingName::ParametersSaveRate, "Parameters Save Rate", kWhole, kRates, "100"),
  };
}

}  // namespace

TFitSettings::TFitSettings() { Reset(); }

// The map is rebuilt from scratch, so every entry changed since construction is lost. emplace
// would keep the first control if a name appeared twice.
void TFitSettings::Reset() {
  controls_.clear();
  for (auto& c : DefaultControls()) controls_.emplace(c.Name, std::move(c));
}

// The scan runs through kAllSettingNames comparing each name's Key with the given text. The first
// match wins, and no match gives nullopt.
std::optional<TSettingName> TSettingName::Find(std::string_view Key) {
  for (const TSettingName& name : kAllSettingNames)
    if (name.Key() == Key) return name;
  return std::nullopt;
}

// This is the same lookup as TSettingName::Find, except that an unknown key raises an exception
// whose text quotes the key in full.
TSettingName TFitSettings::Find(std::string_view Key) {
  if (const auto name = TSettingName::Find(Key)) return *name;
  throw std::out_of_range("No setting named \"" + std::string(Key) + "\"");
}

// controls_.at throws std::out_of_range for a name with no control, instead of inserting an empty
// one as operator[] would.
const TSettingControl& TFitSettings::Control(TSettingName Name) const {
  // Every name has its control (Reset makes one per name).
  return controls_.at(Name);
}

// This is the writable counterpart of Control. It is private so that outside changes go through
// the setters, which keep Text and ItemIndex in step.
TSettingControl& TFitSettings::Mutable(TSettingName Name) { return controls_.at(Name); }

std::string TFitSettings::Text(TSettingName Name) const { return Control(Name).Text; }

// ItemIndex follows the text: it becomes the first item equal to Value, or -1 when none matches,
// so a typed value outside the list is kept as text alone. Combo, by contrast, takes the last
// match when items repeat.
void TFitSettings::SetText(TSettingName Name, const std::string& Value) {
  TSettingControl& c = Mutable(Name);
  c.Text = Value;
  c.ItemIndex = -1;
  for (size_t i = 0; i < c.Items.size(); ++i)
    if (c.Items[i] == Value) {
      c.ItemIndex = static_cast<int>(i);
      break;
    }
}

int TFitSettings::ItemIndex(TSettingName Name) const { return Control(Name).ItemIndex; }

// An index outside Items becomes -1. A valid index copies its item into Text. An invalid one
// clears Text on lists, radio groups and check controls but leaves the typed text of combos and
// edits. For example, index 7 on the four-item algorithm group gives ItemIndex -1 and empty Text.
void TFitSettings::SetItemIndex(TSettingName Name, int Index) {
  TSettingControl& c = Mutable(Name);
  if (Index < 0 || Index >= static_cast<int>(c.Items.size())) Index = -1;
  c.ItemIndex = Index;
  if (Index >= 0)
    c.Text = c.Items[Index];
  else if (c.Kind != TSettingKind::skComboBox && c.Kind != TSettingKind::skEdit)
    c.Text.clear();
}

bool TFitSettings::Checked(TSettingName Name) const { return Control(Name).Checked; }

// Checking a grouped control first unchecks every control of that group, itself included, and then
// checks it. Unchecking touches only this control, so the stop criteria can end with none checked.
// Check boxes have an empty Group and never affect each other.
void TFitSettings::SetChecked(TSettingName Name, bool Value) {
  TSettingControl& c = Mutable(Name);
  if (Value && !c.Group.empty())
    for (auto& [n, other] : controls_)
      if (other.Group == c.Group) other.Checked = false;
  c.Checked = Value;
}

// The refusal text is built up front from the label and a quoted prefix of the value, but it is
// returned only on refusal.
std::optional<std::string> TFitSettings::Assign(TSettingName Name, const std::string& Value) {
  const TSettingControl& c = Control(Name);
  const std::string wrong = "Wrong value for \"" + c.Label + "\": " + QuotedSettingText(Value);
  switch (c.Kind) {
    case TSettingKind::skListBox:
    case TSettingKind::skRadioGroup: {
      int index = 0;
      // Items are addressed by number: for the four algorithms "3" is accepted and "4" is refused
      // as not from 0 to 3. A control with no items has last -1 and refuses every number.
      const int last = static_cast<int>(c.Items.size()) - 1;
      if (!ReadSettingWholeNumber(Value, index) || index < 0 || index > last)
        return wrong + " is not an item number from 0 to " + std::to_string(last) + "!";
      SetItemIndex(Name, index);
      return std::nullopt;
    }
    case TSettingKind::skCheckBox:
    case TSettingKind::skRadioButton: {
      // Surrounding blanks are trimmed. "True" and "False" match in any letter case, while only
      // the exact digits 1 and 0 are taken.
      const std::string v = Trim(Value);
      if (SameText(v, "True") || v == "1") {
        SetChecked(Name, true);
      } else if (SameText(v, "False") || v == "0") {
        SetChecked(Name, false);
      } else {
        return wrong + " is not True or False!";
      }
      return std::nullopt;
    }
    // Text boxes and combos take any text unchecked here; SetText then matches it against the
    // items.
    default:
      SetText(Name, Value);
      return std::nullopt;
  }
}

// The item of the genetic algorithm in the algorithm choice.
constexpr int kGeneticAlgorithm = 1;

// Changes are written in a fixed order and recorded in that same order. The exclusive coding
// forces the genetic algorithm (item 1), encode-decode mode (item 1 of GA Mode) and decimals "0".
// Auto-detect is checked through SetChecked, so it also unchecks the other stop criteria.
std::vector<TSettingName> TSettingChanges::ApplyTo(TFitSettings& Entries) const {
  std::vector<TSettingName> written;
  if (ExclusiveCoding) {
    Entries.SetItemIndex(TSettingName::Algorithm, kGeneticAlgorithm);
    Entries.SetItemIndex(TSettingName::GeneCoding, 1);
    Entries.SetText(TSettingName::GeneDecimals, "0");
    written.insert(written.end(),
                   {TSettingName::Algorithm, TSettingName::GeneCoding, TSettingName::GeneDecimals});
  }
  if (NeighbourhoodSize) {
    Entries.SetText(TSettingName::NeighbourhoodSize, std::to_string(*NeighbourhoodSize));
    written.push_back(TSettingName::NeighbourhoodSize);
  }
  if (AutoDetect) {
    Entries.SetChecked(TSettingName::StopByAutoDetect, true);
    written.push_back(TSettingName::StopByAutoDetect);
  }
  if (UpdateRateFilled) {
    Entries.SetText(TSettingName::UpdateRate, "100");
    written.push_back(TSettingName::UpdateRate);
  }
  return written;
}

std::string QuotedSettingText(std::string_view Text) {
  return "\"" + modeltools::TextStart(Text, 40) + "\"";
}

// The order comes from kAllSettingNames, not from the map, whose order is that of TSettingName's
// comparison.
std::vector<TSettingName> TFitSettings::Names() const {
  return std::vector<TSettingName>(kAllSettingNames.begin(), kAllSettingNames.end());
}

}  // namespace qv
