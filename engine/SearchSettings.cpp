#include "engine/SearchSettings.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/FitSettings.h"
#include "engine/SearchLogs.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

const char* const kNoPopulation = "No value for \"Population Size\"!";

// Reads the entries one box at a time; the first read that fails keeps its
// refusal (the message and the box) and returns false.
class TSettingsReader {
 public:
  explicit TSettingsReader(const TFitSettings& Entries) : entries_(Entries) {}

  bool Refuse(TSettingName Box, const std::string& Message) {
    if (!refusal_) refusal_ = TSettingRefusal{mtInformation, Message, Box};
    return false;
  }
  // A refusal of a rule between settings: no box takes the focus.
  bool RefuseRule(TMsgDlgType Kind, const std::string& Message) {
    if (!refusal_) refusal_ = TSettingRefusal{Kind, Message, std::nullopt};
    return false;
  }
  const std::optional<TSettingRefusal>& Refusal() const { return refusal_; }

  std::string Label(TSettingName Box) const { return entries_.Control(Box).Label; }
  std::string RawText(TSettingName Box) const { return entries_.Text(Box); }
  int Index(TSettingName Box) const { return entries_.ItemIndex(Box); }
  bool Checked(TSettingName Box) const { return entries_.Checked(Box); }

  // The box's text without the blanks around it; an empty box is refused
  // with EmptyMessage ("No value for "<caption>"!" when none is given).
  bool Present(TSettingName Box, std::string& Text, const char* EmptyMessage = nullptr) {
    Text = Trim(entries_.Text(Box));
    if (!Text.empty()) return true;
    return Refuse(Box, EmptyMessage ? EmptyMessage : "No value for \"" + Label(Box) + "\"!");
  }
  bool Real(TSettingName Box, double& Value, const char* EmptyMessage = nullptr) {
    std::string text;
    if (!Present(Box, text, EmptyMessage)) return false;
    if (ReadSettingNumber(text, Value)) return true;
    return Refuse(Box, Wrong(Box, text) + " is not a number!");
  }
  bool Whole(TSettingName Box, int& Value, const char* EmptyMessage = nullptr) {
    std::string text;
    if (!Present(Box, text, EmptyMessage)) return false;
    if (ReadSettingWholeNumber(text, Value)) return true;
    return Refuse(Box, Wrong(Box, text) + " is not a whole number!");
  }
  // A whole number of at least 1.
  bool Count(TSettingName Box, int& Value) {
    if (!Whole(Box, Value)) return false;
    return Value >= 1 || Refuse(Box, "\"" + Label(Box) + "\" must be bigger than 0!");
  }
  // A probability or a share: a number from 0 to 1.
  bool Probability(TSettingName Box, double& Value, const char* EmptyMessage = nullptr) {
    if (!Real(Box, Value, EmptyMessage)) return false;
    return (Value >= 0 && Value <= 1) || Refuse(Box, "\"" + Label(Box) + "\" must be from 0 to 1!");
  }
  // A weight, a factor or a step: a number not below 0.
  bool Weight(TSettingName Box, double& Value, const char* EmptyMessage = nullptr) {
    if (!Real(Box, Value, EmptyMessage)) return false;
    return Value >= 0 || Refuse(Box, "\"" + Label(Box) + "\" must not be below 0!");
  }
  // A limit: a number above 0.
  bool Positive(TSettingName Box, double& Value, const char* EmptyMessage = nullptr) {
    if (!Real(Box, Value, EmptyMessage)) return false;
    return Value > 0 || Refuse(Box, "\"" + Label(Box) + "\" must be bigger than 0!");
  }

 private:
  std::string Wrong(TSettingName Box, const std::string& Text) const {
    return "Wrong value for \"" + Label(Box) + "\": " + QuotedSettingText(Text);
  }
  const TFitSettings& entries_;
  std::optional<TSettingRefusal> refusal_;
};

// The chosen family; a choice outside the four runs Zedovev Avedezo
// Rezividorodo.
TAlgorithm ChosenAlgorithm(int Index) {
  return Index >= 0 && Index <= 3 ? static_cast<TAlgorithm>(Index) : TAlgorithm::Zedovev;
}

// Whether a velocity formula has the inertia weight W in it (formulas 1 and
// 3 of the list; an index outside the list runs the nearest formula).
bool UsesInertiaWeight(int Formula) {
  const int f = std::clamp(Formula, 0, 5);
  return f == 0 || f == 2;
}

// How the family's entries are read: a resumed run keeps its population
// (its size, its neighbourhood and its gene coding); an exclusive model has
// a gene coding of its own.
enum class TCodingSource { Entries, Exclusive, Kept };

// The family's entries.
bool ReadAlgorithm(TSettingsReader& r, TAlgorithm Algorithm, TCodingSource Coding,
                   TSearchSettings& Set) {
  const bool resuming = Coding == TCodingSource::Kept;
  Set.Algorithm = Algorithm;
  if (!resuming) Set.GeneBase = StrToIntDef(Trim(r.RawText(TSettingName::GeneBase)), 10);
  int& size = Set.PopulationSize;
  switch (Algorithm) {
    case TAlgorithm::Genetic:
      if (!r.Whole(TSettingName::GaPopulationSize, size, kNoPopulation)) return false;
      if (size < 2)
        return r.Refuse(TSettingName::GaPopulationSize,
                        "\"Population Size\"must be bigger than 2!");
      if (!r.Probability(TSettingName::GaCrossoverRate, Set.CrossoverRate,
                         "No value for \"Crossover Rate\"!"))
        return false;
      if (!r.Probability(TSettingName::GaMutationRate, Set.MutationRate,
                         "No value for \"Mutation Rate\"!"))
        return false;
      Set.SelectionType = static_cast<TSelectionType>(r.Index(TSettingName::SelectionType));
      if (Coding == TCodingSource::Exclusive) {
        Set.EncodeDecode = true;
        Set.GeneDecimals = 0;
      } else if (Coding == TCodingSource::Entries) {
        Set.EncodeDecode = r.Index(TSettingName::GeneCoding) == 1;
        if (Set.EncodeDecode) {
          // The box's list: 0 to 10 digits.
          std::string text;
          if (!r.Present(TSettingName::GeneDecimals, text)) return false;
          if (!ReadSettingWholeNumber(text, Set.GeneDecimals) || Set.GeneDecimals < 0 ||
              Set.GeneDecimals > 10)
            return r.Refuse(TSettingName::GeneDecimals,
                            "Wrong value for \"Decimal No\": " + QuotedSettingText(text) +
                                " is not a whole number from 0 to 10!");
        }
      }
      if (Set.EncodeDecode)
        Set.GeneCrossoverType =
            static_cast<TGeneCrossoverType>(r.Index(TSettingName::GeneCrossoverType));
      else
        Set.CrossoverType = static_cast<TCrossoverType>(r.Index(TSettingName::CrossoverType));
      Set.Truncation = r.Checked(TSettingName::Truncation);
      // Also without truncation: the tournament size follows the threshold
      // (clamped to the population). Its box is then disabled, and only its
      // share of the population is a value to refuse.
      if (!Set.Truncation)
        return r.Real(TSettingName::TruncationThreshold, Set.TruncationThreshold);
      return r.Probability(TSettingName::TruncationThreshold, Set.TruncationThreshold);
    case TAlgorithm::ParticleSwarm:
      if (!r.Whole(TSettingName::PsoPopulationSize, size, kNoPopulation)) return false;
      if (size < 1)
        return r.Refuse(TSettingName::PsoPopulationSize,
                        "\"Population Size\"must be bigger than 0!");
      if (!r.Weight(TSettingName::LearningFactorC1, Set.C1, "No value for \"Learning Factor C1\"!"))
        return false;
      if (!r.Weight(TSettingName::LearningFactorC2, Set.C2, "No value for \"Learning Factor C2\"!"))
        return false;
      Set.UseVmax = r.Checked(TSettingName::UseVmax);
      if (Set.UseVmax && !r.Positive(TSettingName::Vmax, Set.Vmax, "No value for \"Vax\"!"))
        return false;
      Set.VelocityFormula = r.Index(TSettingName::VelocityFormula);
      if (UsesInertiaWeight(Set.VelocityFormula) &&
          !r.Weight(TSettingName::InertiaWeight, Set.InertiaWeight))
        return false;
      if (!resuming) {
        int n = 0;
        if (!r.Whole(TSettingName::NeighbourhoodSize, n)) return false;
        Set.NeighbourSize = std::max(2, std::min(n, size));
      }
      return true;
    case TAlgorithm::DifferentialEvolution:
      if (!r.Whole(TSettingName::DePopulationSize, size, kNoPopulation)) return false;
      if (size < 1)
        return r.Refuse(TSettingName::DePopulationSize,
                        "\"Population Size\"must be bigger than 0!");
      // Its schemes draw up to four members besides the one they change.
      if (!resuming && size < 5)
        return r.Refuse(TSettingName::DePopulationSize, "Population size must be bigger than 5!");
      if (!r.Weight(TSettingName::DeFactorF, Set.MutationRate, "No value for \"Mutatuin Rate\"!"))
        return false;
      if (!r.Probability(TSettingName::DeCrossoverRate, Set.CrossoverRate,
                         "No value for \"Crossover Rate\"!"))
        return false;
      Set.DeRoute = r.Index(TSettingName::DeRoute);
      Set.DeMutationOption = r.Index(TSettingName::DeMutationOption);
      Set.DeScheme = r.Index(TSettingName::DeScheme);
      return true;
    default:
      if (!r.Whole(TSettingName::ZudPopulationSize, size, kNoPopulation)) return false;
      if (size < 1)
        return r.Refuse(TSettingName::ZudPopulationSize,
                        "\"Population Size\"must be bigger than 0!");
      Set.ZudScheme = r.Index(TSettingName::ZudScheme);
      Set.ZudLocalSearch = r.Index(TSettingName::ZudSearchOption) > 0;
      Set.NeighbourSize = Set.ZudLocalSearch ? 2 : size;
      return true;
  }
}

// The settings of a run; the first refusal ends the reading.
bool ReadRun(const TEngineState& S, TSettingsReader& r, const TFitSettings& Entries,
             TSettingsRead& Read) {
  TSearchSettings& read = Read.Settings;
  const bool resuming = S.Run.Resuming;
  const bool equation = S.Model.ModelMode == TModelMode::Equation;
  // A resumed run goes on with the population it has: its family, size,
  // neighbourhood and gene coding (genes that a changed coding would read
  // are not there).
  TCodingSource coding = TCodingSource::Entries;
  TAlgorithm algorithm = ChosenAlgorithm(Entries.ItemIndex(TSettingName::Algorithm));
  if (resuming) {
    coding = TCodingSource::Kept;
    algorithm = S.Run.Algorithm;
    read.EncodeDecode = S.Model.EncodeDecode;
    read.GeneBase = S.Model.GeneBase;
    read.GeneDecimals = S.Model.GeneDecimals;
  } else if (S.Model.Exclusive) {
    coding = TCodingSource::Exclusive;
    algorithm = TAlgorithm::Genetic;
  }
  if (!ReadAlgorithm(r, algorithm, coding, read)) return false;
  if (resuming) {
    read.PopulationSize = S.Pop.PopSize;
    read.NeighbourSize = S.Pop.NeighbourSize;
  }
  if (read.Algorithm == TAlgorithm::ParticleSwarm && !(read.C1 + read.C2 > 4))
    return r.RefuseRule(mtInformation, "For CFPSO, C1+C2 should be bigger than 4!");

  // Update rate: an empty box stands for 100.
  const bool noUpdateRate = Trim(Entries.Text(TSettingName::UpdateRate)).empty();
  if (noUpdateRate)
    read.UpdateRate = 100;
  else if (!r.Count(TSettingName::UpdateRate, read.UpdateRate))
    return false;

  // Both log names are checked before either rate, and before any file is
  // created.
  read.SaveResults = !Trim(Entries.Text(TSettingName::ResultsFile)).empty();
  if (read.SaveResults) read.ResultsFileName = LogFileName(Entries.Text(TSettingName::ResultsFile));
  read.SaveParameters = !Trim(Entries.Text(TSettingName::ParametersFile)).empty() && !equation;
  if (read.SaveParameters)
    read.ParametersFileName = LogFileName(Trim(Entries.Text(TSettingName::ParametersFile)));
  if (read.SaveResults && read.SaveParameters &&
      SameLogFile(read.ResultsFileName, read.ParametersFileName))
    return r.RefuseRule(mtWarning, kSameLogFileMessage);
  if (read.SaveResults && !r.Count(TSettingName::ResultsSaveRate, read.ResultsSaveRate))
    return false;
  if (read.SaveParameters && !r.Count(TSettingName::ParametersSaveRate, read.ParametersSaveRate))
    return false;

  if (Entries.Checked(TSettingName::StopByAutoDetect))
    read.StopCriterion = crAutoDetect;
  else if (Entries.Checked(TSettingName::StopByMaxIterations))
    read.StopCriterion = crMaxIterations;
  else if (Entries.Checked(TSettingName::StopByDC))
    read.StopCriterion = crDC;
  else
    read.StopCriterion = crRMSE;
  // An optimisation with a direction has no error to reach.
  const bool autoDetectInstead = equation && S.Model.Objective != TObjective::None &&
                                 (read.StopCriterion == crRMSE || read.StopCriterion == crDC);
  if (autoDetectInstead) read.StopCriterion = crAutoDetect;

  // The box of the criterion: the others are neither used nor checked.
  if (read.StopCriterion == crMaxIterations &&
      !r.Count(TSettingName::MaxIterations, read.MaxIterations))
    return false;
  // The fitting test is "RMSE below the target", which 0 never meets; the
  // optimisation's is "objective at or below it" (its DC criterion too).
  if (read.StopCriterion == crRMSE || (equation && read.StopCriterion == crDC)) {
    if (!r.Real(TSettingName::TargetRMSE, read.TargetRMSE)) return false;
    if (!equation && !(read.TargetRMSE > 0))
      return r.Refuse(TSettingName::TargetRMSE, "\"RMSE\" must be bigger than 0!");
    if (equation && read.TargetRMSE < 0)
      return r.Refuse(TSettingName::TargetRMSE, "\"RMSE\" must not be below 0!");
  }
  // The test is "DC above the target"; DC is never above 1.
  if (read.StopCriterion == crDC && !equation) {
    if (!r.Real(TSettingName::TargetDC, read.TargetDC)) return false;
    if (!(read.TargetDC > 0 && read.TargetDC < 1))
      return r.Refuse(TSettingName::TargetDC,
                      "\"Determination Coef. (DC)\" must be bigger than 0 and smaller than 1!");
  }

  // Every value is accepted: what the run changes of the entries.
  if (!resuming && read.Algorithm == TAlgorithm::ParticleSwarm)
    Read.Changes.NeighbourhoodSize = read.NeighbourSize;
  Read.Changes.UpdateRateFilled = noUpdateRate;
  Read.Changes.AutoDetect = autoDetectInstead;
  return true;
}

}  // namespace

TSettingName PopulationSizeSetting(TAlgorithm Algorithm) {
  switch (Algorithm) {
    case TAlgorithm::Genetic:
      return TSettingName::GaPopulationSize;
    case TAlgorithm::ParticleSwarm:
      return TSettingName::PsoPopulationSize;
    case TAlgorithm::DifferentialEvolution:
      return TSettingName::DePopulationSize;
    default:
      return TSettingName::ZudPopulationSize;
  }
}

bool EncodeDecodeChosen(const TFitSettings& Entries) {
  return Entries.ItemIndex(TSettingName::Algorithm) == static_cast<int>(TAlgorithm::Genetic) &&
         Entries.ItemIndex(TSettingName::GeneCoding) == 1;
}

namespace {

// Shows a refusal: its message, then the focus on its box.
void ShowRefusal(TFitHost& Host, const TSettingRefusal& Refusal) {
  Host.ShowMessage(Refusal.Kind, Refusal.Message);
  if (Refusal.Setting) Host.FocusSetting(*Refusal.Setting);
}

}  // namespace

bool CheckAlgorithmSettings(const TFitSettings& Entries, TFitHost& Host, TAlgorithm Algorithm) {
  TSettingsReader r(Entries);
  TSearchSettings read;
  if (ReadAlgorithm(r, Algorithm, TCodingSource::Entries, read)) return true;
  ShowRefusal(Host, *r.Refusal());
  return false;
}

TSettingsRead ReadSearchSettings(const TEngineState& S, const TFitSettings& Entries) {
  TSettingsRead read;
  // Also on a resumed run: it goes on with the exclusive model's coding.
  read.Changes.ExclusiveCoding = S.Model.Exclusive;
  TSettingsReader r(Entries);
  if (!ReadRun(S, r, Entries, read)) read.Refusal = r.Refusal();
  return read;
}

bool TakeRunSettings(TEngineState& S, TFitHost& Host, const TFitSettings& Entries,
                     TSearchSettings& Set) {
  const TSettingsRead read = ReadSearchSettings(S, Entries);
  // Before a refusal too: the box refused may stand on the panel of the
  // family that the model chose.
  Host.SettingsChanged(read.Changes);
  if (read.Refusal) {
    ShowRefusal(Host, *read.Refusal);
    return false;
  }
  Set = read.Settings;
  // The model's gene coding is the run's: the population set-up, the
  // genetic steps and the report read it there.
  S.Model.EncodeDecode = Set.EncodeDecode;
  S.Model.GeneBase = Set.GeneBase;
  S.Model.GeneDecimals = Set.GeneDecimals;
  return true;
}

void PrepareSearch(TEngineState& S, TFitHost& Host, TSearchSettings& Set) {
  const int size = S.Pop.PopSize;
  if (Set.Algorithm == TAlgorithm::Genetic) {
    // Ties go to the even integer.
    Set.TruncatedCount = static_cast<int>(std::nearbyint(Set.TruncationThreshold * size));
    Set.KeptCount = size - Set.TruncatedCount;
    Set.RankSum = size * (size + 1) / 2;
  }
  if (Set.Algorithm == TAlgorithm::ParticleSwarm) {
    const double phi = Set.C1 + Set.C2;
    Set.ConstrictionK = 2 / std::fabs(2 - phi - std::sqrt(phi * phi - 4 * phi));
  }
  S.Run.Logs.Open(S.Model, Set.SaveResults ? Set.ResultsFileName : std::string(),
                  Set.SaveParameters ? Set.ParametersFileName : std::string(), S.Run.Resuming);

  S.Run.StopCode = scNone;
  S.Run.SearchRunning = true;
  Host.SearchStarted();
  S.Run.StartTime = TRunClock::now();
  S.Run.StopTime = S.Run.StartTime;
}

}  // namespace qv
