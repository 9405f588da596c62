// The results page: the result summary, the result chart, the two results
// lists, and the commands that take results out of the program (copying,
// saving, printing, the data sheet, the chromosome view).
#include <QApplication>
#include <QMenu>
#include <QTreeWidget>
#include <cmath>

#include "app/AppControls.h"
#include "app/PFMainUnit.h"
#include "chart/Chart.h"
#include "chart/Series.h"
#include "chart/VuzIduro.h"
#include "chart/qt/ChartWidget.h"
#include "editor/CodeEditPrint.h"
#include "editor/qt/CodeEditWidget.h"
#include "engine/EvaluationThreads.h"
#include "engine/ResultReport.h"
#include "engine/SearchReport.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

// Marker line that splits a function's result text from its observed-against-calculated table;
// FunctionListBoxClick stops copying the stored text at the first copy of this line and then
// writes its own marker and table.
const std::string kOutputResults = "====== Output Results =====";

// Values of [f][o] of a three-level array, empty when absent.
template <class A3>
std::vector<double> Column(const A3& a, int f, int o) {
  // Any index out of range gives an empty vector, so callers see zero points rather than reading
  // past the array; for example f=2 on a two-file array returns {}. A hit returns a copy of the
  // innermost vector.
  if (f < 0 || o < 0 || f >= int(a.size()) || o >= int(a[f].size())) return {};
  const std::vector<double>& c = a[f][o];
  return c;
}

// Same bounds rule as Column for a two-level array, but a missing file or output reads as the
// measure 0.
double At(const Double2Array& a, int f, int o) {
  if (f < 0 || o < 0 || f >= int(a.size()) || o >= int(a[f].size())) return 0;
  return a[f][o];
}

}  // namespace

// ---- result text ------------------------------------------------------------

void TFitForm::SetResultLines(const std::vector<std::string>& Lines) {
  // The clear and the adds sit inside one update bracket, so the memo is refreshed once for the
  // whole text.
  TStrings& memo = ResultMemo().Lines();
  memo.BeginUpdate();
  memo.Clear();
  memo.AddStrings(Lines);
  memo.EndUpdate();
}

// The const_cast lets this const method reach ResultMemo(); each memo line is copied out in order,
// so the caller gets a snapshot independent of later edits.
std::vector<std::string> TFitForm::ResultLines() const {
  const TStrings& memo = const_cast<TFitForm*>(this)->ResultMemo().Lines();
  std::vector<std::string> lines;
  lines.reserve(std::size_t(memo.Count()));
  for (int i = 0; i < memo.Count(); ++i) lines.push_back(memo[i]);
  return lines;
}

// Measure 0 is R, 1 is DC, 2 is RMSE, and every other value, negative ones included, falls to SSE.
// Figures come from the population's per-file, per-output arrays, with 0 for an index outside
// them.
double TFitForm::MeasureOf(int File, int Output, int Measure) const {
  const TEngineState& S = *engine_;
  switch (Measure) {
    case 0:
      return At(S.Pop.FileR, File, Output);
    case 1:
      return At(S.Pop.FileDC, File, Output);
    case 2:
      return At(S.Pop.FileRMSE, File, Output);
    default:
      return At(S.Pop.FileSSE, File, Output);
  }
}

// One figure per results-list row. An out-of-range measure becomes 3 (SSE). In function mode the
// row is a finished function and its stored statistics are read, 0 when the row has none.
// Otherwise the row is a data file and its outputs are combined: R and DC are averaged, RMSE and
// SSE are summed. Example: two outputs with R 0.9 and 0.7 give 0.8; SSEs of 3 and 5 give 8.
double TFitForm::ListMeasure(int File, int Measure) const {
  const TEngineState& S = *engine_;
  const int m = Measure >= 0 && Measure <= 3 ? Measure : 3;
  if (S.Model.ModelMode == TModelMode::Function) {
    const auto& functions = FunctionResults();
    if (File < 0 || File >= int(functions.size())) return 0;
    const TFitStatistics& st = functions[std::size_t(File)].Statistics;
    return m == 0 ? st.R : m == 1 ? st.DC : m == 2 ? st.RMSE : st.SSE;
  }
  double sum = 0;
  for (int o = 0; o < S.Model.OutputCount; ++o) sum += MeasureOf(File, o, m);
  // The OutputCount > 0 test keeps a model without outputs from dividing by zero; its sum of 0 is
  // returned as is.
  return m <= 1 && S.Model.OutputCount > 0 ? sum / S.Model.OutputCount : sum;
}

// Figure for the chart's footer: outside function mode, the current file and output; in function
// mode, the function on display if its index is valid, else the best figures of the fit still
// running.
double TFitForm::ChartMeasure(int Measure) const {
  const TEngineState& S = *engine_;
  if (S.Model.ModelMode != TModelMode::Function)
    return MeasureOf(S.Model.CurrentFile, S.Model.CurrentOutput, Measure);
  // A function model keeps no figures per data set (it fits its first):
  // those of the finished function shown, else of the fit under way.
  if (shownFunction_ >= 0 && shownFunction_ < int(FunctionResults().size()))
    return ListMeasure(shownFunction_, Measure);
  // The clamp maps any measure onto the four best figures, e.g. 7 reads SSE and -1 reads R.
  const double best[] = {S.Pop.BestR, S.Pop.BestDC, S.Pop.BestRMSE, S.Pop.BestSSE};
  return best[std::clamp(Measure, 0, 3)];
}

void TFitForm::ShowReport(const TResultReport& Report) {
  // The report's lines go into the memo's line buffer in one step, each
  // laid out straight into its line: a table of a million rows is not
  // added line by line.
  // A large table is laid out on the engine's evaluation threads, each
  // thread its own run of lines.
  TCodeEditStringList::TRangeRunner ranges;
  // Only a report of at least kParallelRows lines, with more than one evaluation thread, gets a
  // range runner; otherwise ranges stays empty.
  if (Report.LineCount() >= std::size_t(kParallelRows) && EvaluationThreads() > 1)
    ranges = [](std::size_t Count, const std::function<void(std::size_t, std::size_t)>& Fill) {
      // Four runs per thread, each of ceil(Count / runs) lines: 1,000,000 lines on 4 threads give
      // 16 runs of 62,500 lines.
      const int runs = EvaluationThreads() * 4;
      const std::size_t size = (Count + std::size_t(runs) - 1) / std::size_t(runs);
      ParallelTasks(runs, [&](int r) {
        // Both ends are capped at Count, so trailing runs may be empty: Count=10 with 16 runs
        // gives a size of 1, and runs 10 to 15 get the empty range [10,10).
        Fill(std::min(Count, std::size_t(r) * size), std::min(Count, std::size_t(r + 1) * size));
      });
    };
  TCodeEditStringList& memo = ResultMemo().Lines();
  memo.BeginUpdate();
  memo.Clear();
  // AddLines is given the count and a callback that appends line i's text into the string it is
  // handed, so the report never builds the lines as a separate list first.
  memo.AddLines(
      Report.LineCount(), [&](std::size_t i, std::string& text) { Report.AppendLine(i, text); },
      ranges);
  memo.EndUpdate();
}

// A summary that is not final replaces the result text; a final one leaves the text as it is. In
// every case the chart's calculated values are refilled while the target series is kept.
void TFitForm::WriteResultSummary(const std::vector<std::string>& Lines, bool Final) {
  TEngineState& S = *engine_;
  if (!Final) SetResultLines(Lines);
  // A function of a multi-function fitting run has ended: its line of the
  // results list shows the chosen measure of its best member.
  if (Final && S.Model.ModelMode == TModelMode::Function && S.Model.FunctionCount > 1 &&
      !S.Run.SearchRunning) {
    // The measure shown follows the function list's measure, kept as the tag of panel11_ by
    // R1Click and clamped to 0 to 3.
    const double measures[] = {S.Pop.BestR, S.Pop.BestDC, S.Pop.BestRMSE, S.Pop.BestSSE};
    // topLevelItem yields null for an index with no row, so a current function past the list's end
    // changes nothing.
    if (QTreeWidgetItem* item = functionList_->topLevelItem(S.Model.CurrentFunction))
      item->setText(
          1, QStr(StatisticText("%0.6g", measures[std::clamp(ComponentTag(panel11_), 0, 3)])));
  }
  UpdateResultChart(false);
}

// ---- result chart -------------------------------------------------------------

void TFitForm::FreeSeries() {
  // Each series is taken off the chart before its owning unique_ptr is destroyed by clear, so the
  // chart keeps no pointer to a deleted series.
  for (auto& s : series_) s->SetParentChart(nullptr);
  series_.clear();
}

// Fills Data for the chart or the sheet and returns whether there are observed values. A valid
// function index in function mode copies that finished function's result. Any other call,
// including Function = -1, builds the result from the current file and output: best fit line ends
// or defaults, target values, best calculated values, all trimmed to the file's point count.
bool TFitForm::ChartData(int Function, TFunctionResult& Data) const {
  const TEngineState& S = *engine_;
  const auto& functions = FunctionResults();
  if (S.Model.ModelMode == TModelMode::Function && Function >= 0 &&
      Function < int(functions.size())) {
    const TFunctionResult& r = functions[std::size_t(Function)];
    Data.Output = r.Output;
    Data.Observed = r.Observed;
    Data.Calculated = r.Calculated;
    Data.Line = r.Line;
    return !Data.Observed.empty();
  }
  const int f = S.Model.CurrentFile, o = S.Model.CurrentOutput;
  std::vector<double> Observed, Calculated;
  std::string& Name = Data.Output;
  Data.Line = f >= 0 && o >= 0 && f < int(S.Pop.BestLine.size()) &&
                      o < int(S.Pop.BestLine[std::size_t(f)].size())
                  ? S.Pop.BestLine[std::size_t(f)][std::size_t(o)]
                  : TLineEnds();
  Observed = Column(S.Model.TargetData, f, o);
  Calculated = Column(S.Pop.BestCalculated, f, o);
  // When the best values are fewer than the targets (for instance none yet), the model's own
  // calculated column is used instead.
  if (Calculated.size() < Observed.size()) Calculated = Column(S.Model.Calculated, f, o);
  if (f >= 0 && f < int(S.Model.PointCount.size())) {
    // A negative point count counts as 0, so it trims both columns to empty and ChartData returns
    // false.
    const std::size_t n = std::size_t(std::max(0, S.Model.PointCount[f]));
    if (Observed.size() > n) Observed.resize(n);
    if (Calculated.size() > n) Calculated.resize(n);
  }
  // The output name is that of the current function when it has one, else the last output name,
  // else empty.
  if (S.Model.ModelMode == TModelMode::Function && S.Model.CurrentFunction >= 0 &&
      S.Model.CurrentFunction < int(S.Model.FunctionOutputs.size()))
    Name = S.Model.FunctionOutputs[S.Model.CurrentFunction];
  else
    Name = S.Model.OutputNames.empty() ? std::string() : S.Model.OutputNames.back();
  Data.Observed = TDataColumn(std::move(Observed));
  Data.Calculated = TDataColumn(std::move(Calculated));
  return !Data.Observed.empty();
}

// Rebuilds the series for the chart kind kept as the tag of fitChart_. Kind 1 is a scatter of
// calculated against target with the fit line; kind 2 draws calculated as a line and target as
// points; any other kind draws both as lines. Calculated or points always go in series_[0] and the
// other in series_[1], the order UpdateResultChart reads them in.
void TFitForm::SetupResultChart() {
  TChart& chart = FitChart();
  chart.Legend().SetVisible(false);
  FreeSeries();
  TFunctionResult shown;
  ChartData(shownFunction_, shown);
  const std::string& name = shown.Output;
  const int kind = ComponentTag(fitChart_);
  if (kind == 1) {
    chart.LeftAxis().Title.SetCaption("Calculated");
    chart.BottomAxis().Title.SetCaption("Target");
    auto points = std::make_unique<TPointSeries>();
    points->SetTitle("X- Y Points");
    points->Pointer().SetStyle(psStar);
    auto line = std::make_unique<TFastLineSeries>();
    line->SetTitle("X - Y Line");
    for (TChartSeries* s :
         {static_cast<TChartSeries*>(points.get()), static_cast<TChartSeries*>(line.get())}) {
      s->SetParentChart(&chart);
      s->SetSeriesColor(TColor(0xFF));
    }
    series_.push_back(std::move(points));
    series_.push_back(std::move(line));
  } else {
    chart.BottomAxis().Title.SetCaption("");
    chart.LeftAxis().Title.SetCaption(name);
    chart.LeftAxis().Title.SetVisible(true);
    auto calculated = std::make_unique<TFastLineSeries>();
    calculated->SetTitle("Calculated " + name);
    calculated->SetParentChart(&chart);
    calculated->SetSeriesColor(TColor(0xFF));
    std::unique_ptr<TChartSeries> target;
    if (kind == 2) {
      auto p = std::make_unique<TPointSeries>();
      p->Pointer().SetStyle(psStar);
      target = std::move(p);
    } else {
      target = std::make_unique<TFastLineSeries>();
    }
    target->SetTitle("Target " + name);
    target->SetParentChart(&chart);
    target->SetSeriesColor(TColor(0xFF0000));
    series_.push_back(std::move(calculated));
    series_.push_back(std::move(target));
  }
  // True so the new target series is filled as well as the calculated one.
  UpdateResultChart(true);
}

// Refills the series built by SetupResultChart and does nothing before two exist. With
// RefreshTarget false the target series keeps its points and only the calculated values are
// redrawn. The scatter kind refills both series every time, since each point pairs the two
// columns.
void TFitForm::UpdateResultChart(bool RefreshTarget) {
  if (series_.size() < 2) return;
  const TEngineState& S = *engine_;
  TChart& chart = FitChart();
  TFunctionResult shown;
  ChartData(shownFunction_, shown);
  const std::vector<double>& obs = shown.Observed;
  const std::vector<double>& calc = shown.Calculated;
  const int kind = ComponentTag(fitChart_);
  if (kind == 1) {
    TChartSeries& points = *series_[0];
    TChartSeries& line = *series_[1];
    // Each series is filled inside its update bracket: one repaint for all
    // of its points, not one for each.
    points.Clear();
    points.BeginUpdate();
    // Only pairs with both values are plotted: 50 targets and 40 calculated values give 40 points.
    const std::size_t n = std::min(obs.size(), calc.size());
    for (std::size_t i = 0; i < n; ++i) points.AddXY(obs[i], calc[i]);
    points.EndUpdate();
    line.Clear();
    line.BeginUpdate();
    // The fit line gets its two ends only when there are points to fit, so an empty chart shows no
    // line.
    if (n > 0) {
      line.AddXY(shown.Line.X1, shown.Line.Y1);
      line.AddXY(shown.Line.X2, shown.Line.Y2);
    }
    line.EndUpdate();
  } else {
    TChartSeries& calculated = *series_[0];
    calculated.Clear();
    calculated.BeginUpdate();
    for (double v : calc) calculated.AddY(v);
    calculated.EndUpdate();
    if (RefreshTarget) {
      TChartSeries& target = *series_[1];
      target.Clear();
      target.BeginUpdate();
      for (double v : obs) target.AddY(v);
      target.EndUpdate();
    }
    // In program mode the left axis follows the current output, which SetupResultChart set from
    // the last output name.
    if (S.Model.ModelMode == TModelMode::Program && S.Model.CurrentOutput >= 0 &&
        S.Model.CurrentOutput < int(S.Model.OutputNames.size()))
      chart.LeftAxis().Title.SetCaption(S.Model.OutputNames[S.Model.CurrentOutput]);
  }
  // The footer is rewritten only for several data files or outputs; with one of each its text is
  // left as it is.
  if (S.Model.DataFileCount > 1 || S.Model.OutputCount > 1) {
    TStringList& foot = chart.Foot().Text();
    foot.Clear();
    foot.Add("R=" + StatisticText("%0.4g", ChartMeasure(0)) +
             "; DC=" + StatisticText("%0.4g", ChartMeasure(1)) +
             "; RMSE=" + StatisticText("%0.4g", ChartMeasure(2)) +
             "; SSE=" + StatisticText("%0.4g", ChartMeasure(3)));
  }
  // Asks for a repaint of the chart view after the series changed.
  fitChart_->viewport()->update();
}

// ---- results lists -------------------------------------------------------------

void TFitForm::FillOutItemList(int Measure) {
  // Writes the chosen measure, for the current data file, into each output's row; rows beyond the
  // output count, or outputs without a row, are skipped.
  const TEngineState& S = *engine_;
  if (S.Model.OutputCount <= 0) return;
  outItemList_->headerItem()->setText(1, QStr(MeasureName(Measure)));
  for (int j = 0; j < S.Model.OutputCount && j < outItemList_->topLevelItemCount(); ++j)
    outItemList_->topLevelItem(j)->setText(
        1, QStr(StatisticText("%0.6g", MeasureOf(S.Model.CurrentFile, j, Measure))));
}

// Writes each row's ListMeasure figure under a header naming the measure. In function mode, rows
// of functions not yet finished are skipped and keep their text.
void TFitForm::FillFunctionListBox(int Measure) {
  functionList_->headerItem()->setText(1, QStr(MeasureName(Measure)));
  const TEngineState& S = *engine_;
  for (int k = 0; k < functionList_->topLevelItemCount(); ++k) {
    if (S.Model.ModelMode == TModelMode::Function && k >= int(FunctionResults().size())) continue;
    QTreeWidgetItem* item = functionList_->topLevelItem(k);
    item->setText(1, QStr(StatisticText("%0.6g", ListMeasure(k, Measure))));
    // Program mode: a data file the engine marks (a test file) is red.
    const bool marked = S.Model.ModelMode == TModelMode::Program &&
                        k < int(S.Model.IsTestFile.size()) && S.Model.IsTestFile[k];
    // Every other row is set back to the palette's text colour, so a row that was red before loses
    // the red when it is no longer a test file.
    for (int c = 0; c < 2; ++c)
      item->setForeground(c, marked ? QBrush(Qt::red) : functionList_->palette().text());
  }
}

// Only when both hooks exist and the file browser reports itself open; its controls are enabled
// exactly while no search runs.
void TFitForm::UpdateFileFormControls() {
  if (hooks_.EnableFileBrowser && hooks_.FileBrowserOpen && hooks_.FileBrowserOpen())
    hooks_.EnableFileBrowser(!SearchRunning());
}

// The measure is stored as a tag on the list's panel, where ListBoxMenuPopup reads it to tick the
// item and WriteResultSummary reads panel11_'s.
void TFitForm::R1Click(int Measure) {
  if (popupComponent_ == "FunctionListBox") {
    SetComponentTag(panel11_, Measure);
    FillFunctionListBox(Measure);
  } else {
    SetComponentTag(leftPanel_, Measure);
    FillOutItemList(Measure);
  }
}

// The new kind is stored before the data check, so with nothing to show the choice still applies
// at the next SetupResultChart. SetupResultChart already refills with the target; the following
// call redraws the calculated values again.
void TFitForm::LineLineChart1Click(int Kind) {
  FitChart().Legend().SetVisible(false);
  if (Kind == ComponentTag(fitChart_)) return;
  SetComponentTag(fitChart_, Kind);
  TFunctionResult shown;
  if (!ChartData(shownFunction_, shown)) return;
  SetupResultChart();
  UpdateResultChart(false);
}

void TFitForm::OutItemListClick() {
  QTreeWidgetItem* item = outItemList_->currentItem();
  if (!item) return;
  // The clicked row's position is the output index; the chart is refilled with its target before
  // the final results are shown for it.
  engine_->Model.CurrentOutput = outItemList_->indexOfTopLevelItem(item);
  UpdateResultChart(true);
  ShowFinalResults(true);
}

// In function mode a row is a finished function: it becomes both the current and the shown
// function, and the result text is rebuilt from its stored text followed by a fresh table. In
// other modes the row is a data file that becomes current.
void TFitForm::FunctionListBoxClick() {
  QTreeWidgetItem* item = functionList_->currentItem();
  if (!item) return;
  const int k = functionList_->indexOfTopLevelItem(item);
  TEngineState& S = *engine_;
  if (S.Model.ModelMode == TModelMode::Function) {
    const auto& functions = FunctionResults();
    if (k < 0 || k >= int(functions.size())) return;
    const TFunctionResult& r = functions[std::size_t(k)];
    S.Model.CurrentFunction = k;
    shownFunction_ = k;
    // The function's own result text, then its observed against calculated
    // table.
    std::vector<std::string> lines;
    // take copies lines until the marker and returns false on meeting it, so the table head is
    // added only when the text itself has no marker.
    auto take = [&](const std::vector<std::string>& text) {
      for (const std::string& l : text) {
        if (l == kOutputResults) return false;
        lines.push_back(l);
      }
      return true;
    };
    if (take(r.Text.Lines)) take(r.Text.TableHead);
    lines.push_back(kOutputResults);
    lines.push_back("No. \tObserved " + r.Output + "\tCalculated " + r.Output);
    // Rows are numbered from 1; a row with no calculated value leaves the third column empty.
    for (std::size_t i = 0; i < r.Observed.size(); ++i)
      lines.push_back(std::to_string(i + 1) + "\t" + FloatToStr(r.Observed[i]) + "\t" +
                      (i < r.Calculated.size() ? StatisticMaskText("0.0000000", r.Calculated[i])
                                               : std::string()));
    SetResultLines(lines);
    SetupResultChart();
  } else {
    S.Model.CurrentFile = k;
    UpdateResultChart(true);
    ShowFinalResults(true);
  }
}

// Only a program model's data-file row can be viewed in the data sheet, and only with a row
// selected.
void TFitForm::FunctionListBoxDblClick() {
  if (engine_->Model.ModelMode == TModelMode::Program && functionList_->currentItem())
    ViewActionExecute();
}

// Prepares the shared list menu for whichever list opened it: the measure item matching that
// list's stored tag is ticked, all measure items are disabled while a search runs, and the view
// item and its separator are shown only for the data-file list of a program model.
void TFitForm::ListBoxMenuPopup() {
  const bool onFunctions = popupComponent_ == "FunctionListBox";
  const int measure = ComponentTag(onFunctions ? panel11_ : leftPanel_);
  const char* const items[] = {"R1", "DC1", "RMSE1", "SSE1"};
  for (int i = 0; i < 4; ++i) {
    Action(items[i])->setChecked(i == std::clamp(measure, 0, 3));
    Action(items[i])->setEnabled(!SearchRunning());
  }
  Action("Copy3")->setChecked(false);
  Action("CopyAll1")->setChecked(false);
  const bool view = engine_->Model.ModelMode == TModelMode::Program && onFunctions;
  Action("ViewItem")->setVisible(view);
  // The separator is found by object name; when none is found only the item's visibility changes.
  if (QAction* sep = listBoxMenu_->findChild<QAction*>("ViewSeparator")) sep->setVisible(view);
  Action("ViewItem")->setEnabled(functionList_->currentItem() != nullptr);
}

// ---- results page commands -------------------------------------------------------

void TFitForm::Copy3Click() {
  // Any popup source other than OutItemList copies the function list. The header and every row go
  // to the clipboard as two tab-separated columns.
  QTreeWidget* list = popupComponent_ == "OutItemList" ? outItemList_ : functionList_;
  TStringList lines;
  QTreeWidgetItem* header = list->headerItem();
  lines.Add(StdStr(header->text(0)) + "\t" + StdStr(header->text(1)));
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    lines.Add(StdStr(item->text(0)) + "\t" + StdStr(item->text(1)));
  }
  Clipboard().SetText(lines.Text());
}

// Copies all four measures at five decimals: one row per finished function in function mode, one
// per data file in program mode, with R and DC averaged and RMSE and SSE summed over outputs. Any
// other mode copies only the header.
void TFitForm::CopyAll1Click() {
  const TEngineState& S = *engine_;
  TStringList lines;
  lines.Add("Function\tR\tDC\tRMSE\tSSE");
  auto add = [&](const std::string& name, double r, double dc, double rmse, double sse) {
    lines.Add(name + "\t" + StatisticText("%0.5f", r) + "\t" + StatisticText("%0.5f", dc) + "\t" +
              StatisticText("%0.5f", rmse) + "\t" + StatisticText("%0.5f", sse));
  };
  if (S.Model.ModelMode == TModelMode::Function) {
    for (const TFunctionResult& r : FunctionResults())
      add(r.Output, r.Statistics.R, r.Statistics.DC, r.Statistics.RMSE, r.Statistics.SSE);
  } else if (S.Model.ModelMode == TModelMode::Program) {
    for (int f = 0; f < S.Model.DataFileCount; ++f)
      add(ExtractFileName(f < int(S.Model.DataSetNames.size()) ? S.Model.DataSetNames[f]
                                                               : std::string()),
          ListMeasure(f, 0), ListMeasure(f, 1), ListMeasure(f, 2), ListMeasure(f, 3));
  }
  Clipboard().SetText(lines.Text());
}

void TFitForm::Save2Click() {
  // A copy of the shared options is edited, so this title and filter do not stay on the save
  // dialog; only the folder chosen is written back.
  TFileDialogOptions o = *saveDialog_;
  o.Title = "Save Results";
  o.Filter = "Text Files (*.txt)|*.txt";
  o.DefaultExt = "txt";
  o.FileName.clear();
  const TFileDialogResult r = Dialogs().SaveDialog(o);
  if (!r.Ok) return;
  saveDialog_->InitialDir = ExtractFileDir(r.FileName());
  try {
    TStringList lines;
    lines.AddStrings(ResultLines());
    lines.SaveToFile(r.FileName());
  } catch (const std::exception& e) {
    Dialogs().MessageBox(e.what(), "Error", mtError, mbOK);
  }
}

// A cancelled print dialog prints nothing; errors from the printer are shown, not rethrown.
void TFitForm::PrintEditor(TCodeEdit& Editor) {
  // The job and its header are named after the model's file.
  const std::string title =
      fileName_.empty() ? std::string("Untitled") : ExtractFileName(fileName_);
  if (!Dialogs().PrintDialog(title)) return;
  TCodeEditPrint& print = CodeEditPrint();
  try {
    print.SetTitle(title);
    print.SetDocTitle(title);
    print.SetCodeEdit(Editor);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard pops the wait cursor when Print returns or throws, so it is restored before any
    // error box appears.
    struct TCursorBack {
      ~TCursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    print.Print();
  } catch (const std::exception& e) {
    Dialogs().MessageBox(e.what(), "Error", mtError, mbOK);
  }
}

void TFitForm::Print2Click() { PrintEditor(ResultMemo()); }
void TFitForm::PrintButtonClick() { PrintEditor(CodeMemo()); }

void TFitForm::SaveChart1Click() {
  if (hooks_.SaveChart) {
    hooks_.SaveChart(FitChart());
    return;
  }
  TFileDialogOptions o = *saveDialog_;
  o.Title = "Save Chart";
  o.Filter = "Chart Files (*.qvc)|*.qvc|Bitmap Files (*.bmp)|*.bmp|Metafiles (*.wmf)|*.wmf";
  o.DefaultExt = "qvc";
  o.FileName.clear();
  const TFileDialogResult r = Dialogs().SaveDialog(o);
  if (!r.Ok) return;
  saveDialog_->InitialDir = ExtractFileDir(r.FileName());
  const std::string name = r.FileName();
  const std::string ext = LowerCase(ExtractFileExt(name));
  try {
    if (ext == ".bmp")
      FitChart().SaveToBitmapFile(name);
    else if (ext == ".wmf")
      FitChart().SaveToMetafile(name);
    else
      SaveChartToFile(FitChart(), name);
  } catch (const std::exception& e) {
    Dialogs().MessageBox(e.what(), "Error", mtError, mbOK);
  }
}

// Prepares the data sheet for new content: without a sheet there is nothing to replace. When the
// sheet's own check reports it may not be replaced, false stops the caller; otherwise a new
// document is started if the hook exists.
bool ReplaceSheetDocument(TFitFormHooks& Hooks) {
  if (!Hooks.SheetExists || !Hooks.SheetExists()) return true;
  // The sheet asks and saves itself: a file that cannot hold its document
  // is never written in its place.
  if (Hooks.CheckSheetModified && !Hooks.CheckSheetModified()) return false;
  if (Hooks.NewSheetDocument) Hooks.NewSheetDocument();
  return true;
}

// Results reach the sheet only when the sheet can be replaced and ShowSheet returns one.
void TFitForm::CatchDataClick() {
  if (!hooks_.ShowSheet) {
    Dialogs().MessageBox("The data sheet window is not available in this program.", "Information",
                         mtInformation, mbOK);
    return;
  }
  if (!ReplaceSheetDocument(hooks_)) return;
  bool created = false;
  if (TResultSheet* sheet = hooks_.ShowSheet(created)) ResultsToSheet(*sheet);
}

// Lays results into the sheet with titles in rows 0 and 1 and values from row 2. In program mode
// each data file takes two columns per output: with 3 outputs, file 1 starts at column 6 and its
// output 2 uses columns 10 and 11. Observed values go in as numbers, calculated ones as text with
// five decimals.
void TFitForm::ResultsToSheet(TResultSheet& Sheet) {
  const TEngineState& S = *engine_;
  if (S.Model.ModelMode == TModelMode::Program) {
    // At least one output is assumed, so a model with none still gives each file a two-column
    // block.
    const int outputs = std::max(1, S.Model.OutputCount);
    for (int k = 0; k < S.Model.DataFileCount; ++k) {
      const int col = 2 * k * outputs;
      Sheet.SetText(col, 0,
                    ExtractFileName(k < int(S.Model.DataSetNames.size()) ? S.Model.DataSetNames[k]
                                                                         : std::string()));
      Sheet.MergeRow(col, 0, 2 * outputs);
      for (int j = 0; j < S.Model.OutputCount; ++j) {
        const std::string name = j < int(S.Model.OutputNames.size()) ? S.Model.OutputNames[j] : "";
        Sheet.SetText(col + 2 * j, 1, "Obs. " + name);
        Sheet.SetText(col + 2 * j + 1, 1, "Cal. " + name);
        const std::vector<double> obs = Column(S.Model.TargetData, k, j);
        const std::vector<double> calc = Column(S.Pop.BestCalculated, k, j);
        // Rows stop at the file's point count or the observed values, whichever ends first.
        const int n = k < int(S.Model.PointCount.size()) ? S.Model.PointCount[k] : 0;
        for (int i = 0; i < n && i < int(obs.size()); ++i) {
          Sheet.SetFloat(col + 2 * j, i + 2, obs[std::size_t(i)]);
          if (i < int(calc.size()))
            Sheet.SetText(col + 2 * j + 1, i + 2, FormatFloat("0.00000", calc[std::size_t(i)]));
        }
      }
    }
  } else if (S.Model.ModelMode == TModelMode::Equation) {
    // An equation model lists each parameter's name and value in two columns, row 1 onward.
    Sheet.SetText(0, 0, "Parameter Name");
    Sheet.SetText(1, 0, "Parameter Values");
    Sheet.SetColumnWidth(0, 120);
    Sheet.SetColumnWidth(1, 120);
    for (int p = 0; p < S.Model.ParameterCount && p < int(S.Model.ParameterNames.size()); ++p) {
      Sheet.SetText(0, p + 1, S.Model.ParameterNames[p]);
      if (p < int(S.Model.ParameterValues.size()))
        Sheet.SetFloat(1, p + 1, S.Model.ParameterValues[p]);
    }
  } else if (S.Model.ModelMode == TModelMode::Function) {
    // With no finished function yet, one result is built from the current file and output, so the
    // fit under way is still shown.
    std::vector<TFunctionResult> functions = FunctionResults();
    if (functions.empty()) {
      TFunctionResult r;
      ChartData(-1, r);
      functions.push_back(r);
    }
    for (std::size_t k = 0; k < functions.size(); ++k) {
      const TFunctionResult& r = functions[k];
      const int col = int(2 * k);
      Sheet.SetText(col, 0, r.Output);
      Sheet.MergeRow(col, 0, 2);
      // Each function's columns are headed with its own output.
      Sheet.SetText(col, 1, "Obs. " + r.Output);
      Sheet.SetText(col + 1, 1, "Cal. " + r.Output);
      for (std::size_t i = 0; i < r.Observed.size(); ++i) {
        Sheet.SetFloat(col, int(i) + 2, r.Observed[i]);
        if (i < r.Calculated.size())
          Sheet.SetText(col + 1, int(i) + 2,
                        std::isnan(r.Calculated[i]) ? std::string(kNotComputableText)
                                                    : FormatFloat("0.00000", r.Calculated[i]));
      }
    }
  }
  // Row 0 is left as the current row, reached through row 1.
  Sheet.SetCurrentRow(1);
  Sheet.SetCurrentRow(0);
}

// Shows a program model's data file in the data sheet: the selected row must be a data file index.
// Each data column c is written down column c from row 0, with no title row, and the sheet's
// caption names the data set.
void TFitForm::ViewActionExecute() {
  QTreeWidgetItem* item = functionList_->currentItem();
  if (!item || !hooks_.ShowSheet) return;
  const int k = functionList_->indexOfTopLevelItem(item);
  const TEngineState& S = *engine_;
  if (k < 0 || k >= S.Model.DataFileCount) return;
  if (!ReplaceSheetDocument(hooks_)) return;
  bool created = false;
  TResultSheet* sheet = hooks_.ShowSheet(created);
  if (!sheet) return;
  if (k < int(S.Model.DataColumns.size())) {
    const Column2Array& columns = S.Model.DataColumns[std::size_t(k)];
    for (std::size_t c = 0; c < columns.size(); ++c)
      for (std::size_t i = 0; i < columns[c].size(); ++i)
        sheet->SetFloat(int(c), int(i), columns[c][i]);
  }
  const std::string name =
      k < int(S.Model.DataSetNames.size()) ? S.Model.DataSetNames[k] : std::string();
  if (hooks_.SetSheetCaption) hooks_.SetSheetCaption("Quorvane Data Editor - [" + name + "]");
}

// Builds a table of the population for ShowChromosomes: a header row with one column per
// dimension, one row per member, then the best member.
void TFitForm::ViewChromosomes1Click() {
  const TEngineState& S = *engine_;
  if (S.Pop.Population.empty()) return;
  std::vector<std::vector<std::string>> cells;
  // Header: the parameter of each dimension; per-file parameters of a
  // program model with several data files name their file.
  std::vector<std::string> header{""};
  // Parameters that are not varied per file come first; after them the per-file parameters follow
  // file by file, one block per fitted file.
  const int shared = S.Model.ParameterCount - S.Model.VarParameterCount;
  std::vector<int> fitted;
  for (int f = 0; f < S.Model.DataFileCount; ++f)
    if (!(f < int(S.Model.IsTestFile.size()) && S.Model.IsTestFile[f])) fitted.push_back(f);
  for (int d = 0; d < S.Model.DimCount; ++d) {
    const int p = S.Model.DimParameter(d);
    std::string name =
        p >= 0 && p < int(S.Model.ParameterNames.size()) ? S.Model.ParameterNames[p] : "";
    if (S.Model.ModelMode == TModelMode::Program && S.Model.DataFileCount > 1 &&
        S.Model.VarParameterCount > 0 && d >= shared) {
      // Example: 5 parameters with 2 varied per file give shared = 3; dimension 6 is in block 1,
      // the second fitted file, which is file 2 when file 1 is a test file.
      const int block = (d - shared) / S.Model.VarParameterCount;
      if (block < int(fitted.size())) {
        const int f = fitted[std::size_t(block)];
        name +=
            " for \"" +
            ExtractFileName(f < int(S.Model.DataSetNames.size()) ? S.Model.DataSetNames[f] : "") +
            "\"";
      }
    }
    header.push_back(name);
  }
  cells.push_back(header);
  // One row of values under a label; with EncodeDecode values use FloatToStr, otherwise seven
  // significant digits. When EncodeDecode is on and gene strings are given, an unlabelled row of
  // them follows.
  auto row = [&](const std::string& label, const Double1Array& values,
                 const std::vector<std::string>* genes) {
    std::vector<std::string> r{label};
    for (int d = 0; d < S.Model.DimCount && d < int(values.size()); ++d)
      r.push_back(S.Model.EncodeDecode ? FloatToStr(values[std::size_t(d)])
                                       : Format("%0.7g", values[std::size_t(d)]));
    cells.push_back(r);
    if (S.Model.EncodeDecode && genes) {
      std::vector<std::string> g{""};
      for (int d = 0; d < S.Model.DimCount && d < int(genes->size()); ++d)
        g.push_back((*genes)[std::size_t(d)]);
      cells.push_back(g);
    }
  };
  // Members are labelled from Chrom-1, up to PopSize and the stored population, whichever ends
  // first.
  for (int m = 0; m < S.Pop.PopSize && m < int(S.Pop.Population.size()); ++m)
    row("Chrom-" + std::to_string(m + 1), S.Pop.Population[std::size_t(m)],
        m < int(S.Pop.GeneStrings.size()) ? &S.Pop.GeneStrings[std::size_t(m)] : nullptr);
  row("Best Chrom", S.Pop.BestPosition, &S.Pop.BestGeneStrings);
  // Without the hook the table is not shown and a message says the data sheet is unavailable.
  if (hooks_.ShowChromosomes)
    hooks_.ShowChromosomes(cells);
  else
    Dialogs().MessageBox("The data sheet window is not available in this program.", "Information",
                         mtInformation, mbOK);
}

}  // namespace qv
