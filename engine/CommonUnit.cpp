// Engine state: construction and release of the model part, the dimension
// layout, and the release of the whole state.
#include "engine/CommonUnit.h"

#include "engine/ParseExpr.h"
#include "engine/ProgramRuntime.h"
#include "engine/WorkLines.h"
#include "platform/core/Classes.h"

namespace qv {

TEngineModel::TEngineModel()
    : workLines_(std::make_unique<TWorkLines>()),
      programRuntime_(std::make_unique<TProgramRuntime>()) {}

TEngineModel::~TEngineModel() = default;
TEngineModel::TEngineModel(TEngineModel&&) noexcept = default;
TEngineModel& TEngineModel::operator=(TEngineModel&&) noexcept = default;

void TEngineModel::SetWorkLines(const std::vector<std::string>& Lines) {
  workLines_ = std::make_unique<TWorkLines>(Lines);
}

void TEngineModel::SetWorkLines(const std::vector<std::string>& Head, std::string Text,
                                size_t TailFrom) {
  workLines_ = std::make_unique<TWorkLines>(Head, std::move(Text), TailFrom);
}

TWorkLines& TEngineModel::WorkLines() { return *workLines_; }
const TWorkLines& TEngineModel::WorkLines() const { return *workLines_; }

void TEngineModel::FreeProgramRuntime() { programRuntime_ = std::make_unique<TProgramRuntime>(); }

int TEngineModel::DimParameter(int d) const {
  if (d < ParameterCount || VarParameterCount <= 0) return d;
  // Past the first block: the var-parameter blocks of data sets 1, 2, ...
  const int shared = ParameterCount - VarParameterCount;
  return shared + (d - ParameterCount) % VarParameterCount;
}

// What KeepStoppedSearch moves aside: the stopped search's model and
// population, and what the run part holds of it.
struct TEngineState::TKeptSearch {
  TEngineModel Model;
  bool HasPopulation = false;  // a new run: its population was moved here
  TPopulation Pop;
  // A resumption: what reading the model again sizes anew of the
  // population, the best member's values and their statistics.
  decltype(TPopulation::BestCalculated) BestCalculated;
  decltype(TPopulation::CalculatedMean) CalculatedMean, CalculatedMin, CalculatedMax;
  bool Resuming = false;
  int PopulationFunction = -1;
  int StopCode = 0;
  TAlgorithm Algorithm = TAlgorithm::DifferentialEvolution;
  int Iteration = 0;
  int DisplayRound = 0;
  TRunClock::time_point StartTime{}, StopTime{};
  bool ExclusiveExhausted = false;
  std::vector<TFunctionResult> FunctionResults;
  TResultReport Report;
};

TEngineState::TEngineState() = default;
TEngineState::~TEngineState() = default;

void TEngineState::KeepStoppedSearch(bool Resumption) {
  auto k = std::make_unique<TKeptSearch>();
  k->Model = std::move(Model);
  Model = TEngineModel();
  TEngineModel& kept = k->Model;
  Model.ModelFolder = kept.ModelFolder;
  Model.ModelMode = kept.ModelMode;
  Model.EncodeDecode = kept.EncodeDecode;
  Model.GeneBase = kept.GeneBase;
  Model.GeneDecimals = kept.GeneDecimals;
  // The values last given for the test data sets are offered again.
  Model.ProgramRuntime().TestValues = kept.ProgramRuntime().TestValues;
  if (Resumption) {
    // The prepared text goes to the run and comes back with a refusal; the
    // inline rows an earlier read took out of it stay in the kept columns,
    // which the run's read shares.
    std::swap(Model.workLines_, kept.workLines_);
    Model.DataColumns = kept.DataColumns;
    k->BestCalculated = Pop.BestCalculated;
    k->CalculatedMean = Pop.CalculatedMean;
    k->CalculatedMin = Pop.CalculatedMin;
    k->CalculatedMax = Pop.CalculatedMax;
  } else {
    k->HasPopulation = true;
    k->Pop = std::move(Pop);
    Pop = TPopulation();
  }
  k->Resuming = Run.Resuming;
  k->PopulationFunction = Run.PopulationFunction;
  k->StopCode = Run.StopCode;
  k->Algorithm = Run.Algorithm;
  k->Iteration = Run.Iteration;
  k->DisplayRound = Run.DisplayRound;
  k->StartTime = Run.StartTime;
  k->StopTime = Run.StopTime;
  k->ExclusiveExhausted = Run.ExclusiveExhausted;
  k->FunctionResults = Run.FunctionResults;
  k->Report = Run.Report;
  kept_ = std::move(k);
}

void TEngineState::DropStoppedSearch() { kept_.reset(); }

bool TEngineState::PutBackStoppedSearch() {
  if (!kept_) return false;
  std::unique_ptr<TKeptSearch> k = std::move(kept_);
  // A resumption's run holds the prepared text.
  if (!k->HasPopulation) std::swap(Model.workLines_, k->Model.workLines_);
  Model = std::move(k->Model);
  if (k->HasPopulation) {
    Pop = std::move(k->Pop);
  } else {
    Pop.BestCalculated = std::move(k->BestCalculated);
    Pop.CalculatedMean = std::move(k->CalculatedMean);
    Pop.CalculatedMin = std::move(k->CalculatedMin);
    Pop.CalculatedMax = std::move(k->CalculatedMax);
  }
  Run.Resuming = k->Resuming;
  Run.PopulationFunction = k->PopulationFunction;
  Run.StopCode = k->StopCode;
  Run.Algorithm = k->Algorithm;
  Run.Iteration = k->Iteration;
  Run.DisplayRound = k->DisplayRound;
  Run.StartTime = k->StartTime;
  Run.StopTime = k->StopTime;
  Run.ExclusiveExhausted = k->ExclusiveExhausted;
  Run.FunctionResults = std::move(k->FunctionResults);
  Run.Report = std::move(k->Report);
  return true;
}

void TEngineState::FreeEngineArrays() {
  kept_.reset();
  const TModelMode mode = Model.ModelMode;
  auto lines = std::move(Model.workLines_);
  lines->Clear();
  Model = TEngineModel();
  Model.workLines_ = std::move(lines);
  Model.ModelMode = mode;
  Pop = TPopulation();
  const TRandomGenerator random = Run.Random;
  Run = TRunState();
  Run.Random = random;
}

}  // namespace qv
