#include "app/DataSheetHooks.h"

#include <QEventLoop>
#include <memory>

#include "app/spread/qt/SpreadUnit.h"
#include "engine/CommonUnit.h"

namespace qv {

TSpreadResultSheet::TSpreadResultSheet(TSpreadForm* Form) : form_(Form) {}

void TSpreadResultSheet::SetForm(TSpreadForm* Form) { form_ = Form; }

TSpreadForm* TSpreadResultSheet::Form() const { return form_; }

void TSpreadResultSheet::SetFloat(int Col, int Row, double Value) {
  if (form_) form_->PutCell(Col, Row, Value);
}

void TSpreadResultSheet::SetText(int Col, int Row, const std::string& Value) {
  if (form_) form_->PutCell(Col, Row, Value);
}

void TSpreadResultSheet::MergeRow(int Col, int Row, int Cols) {
  if (form_) form_->MergeCells(Col, Row, Cols);
}

void TSpreadResultSheet::SetColumnWidth(int Col, int Pixels) {
  if (form_) form_->SetColumnWidth(Col, Pixels);
}

void TSpreadResultSheet::SetCurrentRow(int Row) {
  if (form_) form_->SetCurrentRow(Row);
}

namespace {

// The population as a sheet of its own: a data sheet window of one
// worksheet holding Cells row by row, converting in NumberBase, shown
// modally until it is closed.
void ShowCellsModally(const std::vector<std::vector<std::string>>& Cells,
                      const std::function<int()>& NumberBase) {
  auto* form = new TSpreadForm();
  form->NumberBase = NumberBase;
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->setWindowModality(Qt::ApplicationModal);
  form->NewDocument(1);
  for (std::size_t row = 0; row < Cells.size(); ++row)
    for (std::size_t col = 0; col < Cells[row].size(); ++col)
      form->PutCell(int(col), int(row), Cells[row][col]);
  form->SetCurrentRow(0);
  form->SetModified(false);
  QEventLoop loop;
  QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
  form->show();
  loop.exec();
}

}  // namespace

void ConnectDataSheet(TFitFormHooks& Hooks, TFitForm* Main) {
  // One adapter serves every call; it is pointed at the window each time
  // the window is shown, which may be a new one.
  auto sheet = std::make_shared<TSpreadResultSheet>();
  // The hooks belong to the main window, which outlives them.
  const QMainWindow* main = Main;
  // The engine's number base as it is when a conversion runs.
  const QPointer<TFitForm> engineWindow(Main);
  const std::function<int()> numberBase = [engineWindow] {
    return engineWindow ? engineWindow->Engine().Model.GeneBase : DefaultNumberBase();
  };
  // The program's data sheet window, made when there is none, converting
  // in the engine's base.
  auto show = [main, numberBase]() -> TSpreadForm& {
    TSpreadForm& form = ShowSpreadForm(main);
    form.NumberBase = numberBase;
    return form;
  };
  Hooks.ShowSheet = [sheet, show](bool& CreatedNow) -> TResultSheet* {
    CreatedNow = SpreadForm == nullptr;
    TSpreadForm& form = show();
    // A new window starts unmodified (its empty document was never edited).
    if (CreatedNow) form.SetModified(false);
    sheet->SetForm(&form);
    return sheet.get();
  };
  Hooks.SheetExists = [] { return SpreadForm != nullptr; };
  // The sheet's own question and save road, asked as the main window asks
  // its questions.
  Hooks.CheckSheetModified = [] {
    return SpreadForm == nullptr ||
           SpreadForm->CheckModified({"Confirmation", mtConfirmation, mbYesNoCancel});
  };
  Hooks.NewSheetDocument = [] {
    if (SpreadForm) SpreadForm->NewUntitled();
  };
  Hooks.SetSheetCaption = [](const std::string& Caption) {
    if (SpreadForm) SpreadForm->Document().SetCaption(Caption);
  };
  Hooks.OpenSheetFile = [main, show](const std::string& FileName) {
    show();
    OpenSheetFromCommandLine(FileName, main);
  };
  Hooks.CloseSheet = [] { return SpreadForm == nullptr || SpreadForm->close(); };
  Hooks.ShowChromosomes = [numberBase](const std::vector<std::vector<std::string>>& Cells) {
    ShowCellsModally(Cells, numberBase);
  };
}

}  // namespace qv
