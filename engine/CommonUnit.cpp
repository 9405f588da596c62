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

// What KeepStoppedSearch moves aside: the stopped search's model, its
// population and the run part's record of it, each whole.
//
// The random generator stays with the run: it is seeded once per program
// run and every draw comes from its one stream, so putting it back would
// only make the next run repeat the draws of the run refused. The logs,
// the caches and the read's pacing stay too: they belong to the program,
// not to one search.
struct TEngineState::TKeptSearch {
  bool Resumption = false;  // the run reads the kept model's text again
  TEngineModel Model;
  TPopulation Pop;
  TSearchRecord Record;
};

TEngineState::TEngineState() = default;
TEngineState::~TEngineState() = default;

void TEngineState::KeepStoppedSearch(bool Resumption) {
  auto k = std::make_unique<TKeptSearch>();
  k->Resumption = Resumption;
  k->Model = std::move(Model);
  Model = TEngineModel();
  TEngineModel& kept = k->Model;
  Model.ModelMode = kept.ModelMode;
  Model.EncodeDecode = kept.EncodeDecode;
  Model.GeneBase = kept.GeneBase;
  Model.GeneDecimals = kept.GeneDecimals;
  // The values last given for the test data sets are offered again.
  Model.ProgramRuntime().TestValues = kept.ProgramRuntime().TestValues;
  if (Resumption) {
    // The kept model's data are read again, from its own folder. The
    // prepared text goes to the run and comes back with a refusal; the
    // inline rows an earlier read took out of it stay in the kept columns,
    // which the run's read shares.
    Model.ModelFolder = kept.ModelFolder;
    std::swap(Model.workLines_, kept.workLines_);
    Model.DataColumns = kept.DataColumns;
    // The run searches the kept population, and reading the model again
    // sizes its best member's values anew: the kept one is a copy. Beyond
    // those values (a number per row, copied for their sake alone before)
    // it costs the member arrays, small next to the data.
    k->Pop = Pop;
  } else {
    k->Pop = std::move(Pop);
    Pop = TPopulation();
  }
  k->Record = static_cast<const TSearchRecord&>(Run);
  kept_ = std::move(k);
}

void TEngineState::DropStoppedSearch() { kept_.reset(); }

bool TEngineState::PutBackStoppedSearch() {
  if (!kept_) return false;
  std::unique_ptr<TKeptSearch> k = std::move(kept_);
  // A resumption's run holds the prepared text.
  if (k->Resumption) std::swap(Model.workLines_, k->Model.workLines_);
  Model = std::move(k->Model);
  Pop = std::move(k->Pop);
  static_cast<TSearchRecord&>(Run) = std::move(k->Record);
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
