/*
 * Implements the chart analysis dialog. Two lists let the user move up to two parameters from the
 * fixed list to the active list and edit values or ranges; Draw reads the ranges back from the
 * list texts and passes them, with parameters_, to ComputeChartGrid, and the grid kept in grid_
 * becomes one series on the chart. The popup menu copies, saves, prints or shows the grid's data
 * and switches the kind of a two-range series, which rebuilds the series from grid_ without
 * computing again. FillParameters must run before the dialog is shown, as ShowChartAnalysis does.
 */
#include "app/ChartUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/AppControls.h"
#include "app/AppPaths.h"
#include "app/EditUnit.h"
#include "app/PFMainUnit.h"
#include "chart/Chart.h"
#include "chart/VeZazera.h"
#include "chart/VuzIduro.h"
#include "chart/qt/ChartWidget.h"
#include "engine/SettingNames.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/QtKeyPreview.h"
#include "support/PropEditors.h"
#include "support/qt/QtPropInsp.h"

namespace qv {

namespace {

// Hidden column "v" of both lists: the parameter's index.
constexpr int kFixedIndexColumn = 2;
// The index sits in each list's last column: the active list has From, To and Size where the fixed
// list has Values, so the same hidden column is 4 here and 2 above.
constexpr int kActiveIndexColumn = 4;

void Information(const std::string& text) {
  Dialogs().MessageBox(text, "Information", mtInformation, mbOK);
}
void Error(const std::string& text) { Dialogs().MessageBox(text, "Error", mtError, mbOK); }

// Builds a flat single-selection list whose hidden column holds the parameter index that the
// handlers read back with ItemIndex.
QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& columns, int hidden) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setColumnCount(int(columns.size()));
  list->setHeaderLabels(columns);
  list->setRootIsDecorated(false);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setColumnHidden(hidden, true);
  return list;
}

// The index is kept as text, so an empty or non-numeric cell reads as 0.
int ItemIndex(QTreeWidgetItem* item, int column) { return item->text(column).toInt(); }

}  // namespace

TChartForm::TChartForm(TEngineState& Engine, bool Rmse, TFitFormHooks* Hooks, QWidget* parent)
    : QDialog(parent), engine_(Engine), rmse_(Rmse), hooks_(Hooks), folder_(ProgramFolder()) {
  setObjectName("ChartForm");
  setWindowTitle("Chart Draw");
  resize(760, 520);
  new TKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);

  // The two panel buttons along the top.
  auto* top = new QHBoxLayout;
  auto* panel5 = new QToolButton(this);
  panel5->setObjectName("Panel5");
  panel5->setText("2-3 D Chart");
  connect(panel5, &QToolButton::clicked, this,
          [this] { GuardHostCall("Panel5Click", [&] { Panel5Click(); }); });
  auto* panel3 = new QToolButton(this);
  panel3->setObjectName("Panel3");
  panel3->setText("Inspector");
  connect(panel3, &QToolButton::clicked, this,
          [this] { GuardHostCall("Panel3Click", [&] { Panel3Click(); }); });
  top->addWidget(panel5);
  top->addWidget(panel3);
  top->addStretch(1);
  layout->addLayout(top);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(splitter, 1);

  // The list panel: fixed parameters, the move buttons, active parameters.
  ListPanel = new QWidget(splitter);
  ListPanel->setObjectName("ListPanel");
  auto* ll = new QVBoxLayout(ListPanel);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->addWidget(new QLabel("Fixed Parameters", ListPanel));
  ParListView = MakeList(ListPanel, "ParListView", {"Name", "Values", "v"}, kFixedIndexColumn);
  ll->addWidget(ParListView, 1);
  auto* buttons = new QHBoxLayout;
  // Makes, names and wires one button; autoDefault is off so a focused button does not take Enter,
  // which FormKeyDown handles instead.
  auto button = [&](QPushButton*& b, const char* name, const char* caption,
                    void (TChartForm::*h)()) {
    b = new QPushButton(caption, ListPanel);
    b->setObjectName(name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this,
            [this, name, h] { GuardHostCall(name, [&] { (this->*h)(); }); });
    buttons->addWidget(b);
  };
  button(MoveBT, "MoveBT", "Go Down", &TChartForm::MoveBTClick);
  button(MoveUpBT, "MoveUpBT", "Go Up", &TChartForm::MoveUpBTClick);
  button(EditBT, "EditBT", "Edit", &TChartForm::EditBTClick);
  button(DrawBT, "DrawBT", "Draw", &TChartForm::DrawBTClick);
  // Draw stays disabled until a parameter is active; the move handlers switch it as the active
  // list changes.
  DrawBT->setEnabled(false);
  ll->addLayout(buttons);
  ll->addWidget(new QLabel("Active Parameters", ListPanel));
  ActiveListView = MakeList(ListPanel, "ActiveListView", {"Name", "From", "To", "Size", "v"},
                            kActiveIndexColumn);
  ll->addWidget(ActiveListView, 1);
  splitter->addWidget(ListPanel);
  // A double click edits the clicked item; a press only records which list the Edit button then
  // works on.
  connect(ParListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    EditOnActiveList = false;
    GuardHostCall("ParListViewDblClick", [&] { EditBTClick(); });
  });
  connect(ActiveListView, &QTreeWidget::itemDoubleClicked, this, [this] {
    EditOnActiveList = true;
    GuardHostCall("ActiveListViewDblClick", [&] { EditBTClick(); });
  });
  connect(ParListView, &QTreeWidget::itemPressed, this, [this] { EditOnActiveList = false; });
  connect(ActiveListView, &QTreeWidget::itemPressed, this, [this] { EditOnActiveList = true; });

  // The chart with the progress bar under it.
  auto* chartPanel = new QWidget(splitter);
  auto* cl = new QVBoxLayout(chartPanel);
  cl->setContentsMargins(0, 0, 0, 0);
  chart_ = new TChartWidget(chartPanel);
  chart_->setObjectName("Chart1");
  chart_->setContextMenuPolicy(Qt::CustomContextMenu);
  cl->addWidget(chart_, 1);
  ProgressBar1 = new QProgressBar(chartPanel);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setVisible(false);
  cl->addWidget(ProgressBar1);
  splitter->addWidget(chartPanel);
  splitter->setStretchFactor(1, 1);

  // The inspector of the chart and its series.
  InspectorPanel = new QWidget(splitter);
  InspectorPanel->setObjectName("InspectorPanel");
  auto* il = new QVBoxLayout(InspectorPanel);
  il->setContentsMargins(0, 0, 0, 0);
  ObjComboBox = new QComboBox(InspectorPanel);
  ObjComboBox->setObjectName("ObjComboBox");
  il->addWidget(ObjComboBox);
  ObjInspec = new TQtPropInspector(InspectorPanel);
  ObjInspec->setObjectName("ObjInspec");
  il->addWidget(ObjInspec, 1);
  splitter->addWidget(InspectorPanel);
  // The inspector stays hidden until Panel3Click shows it.
  InspectorPanel->setVisible(false);
  ObjInspec->Inspector().SetMiddle(TPropInspector::DefaultWidth / 2);
  // Component names cannot be edited here.
  ObjInspec->Inspector().OnChanging = [](TPropInspector&, TPropertyEditor& Prop, bool& CanChange) {
    if (LowerCase(Prop.ClassName()) == "tcomponentnameproperty") CanChange = false;
  };
  connect(ObjComboBox, qOverload<int>(&QComboBox::activated), this,
          [this] { GuardHostCall("ObjComboBoxChange", [&] { ObjComboBoxChange(); }); });

  // The chart's popup menu.
  popup_ = new QMenu(this);
  popup_->setObjectName("PopupMenu1");
  auto item = [&](const char* name, const char* caption, void (TChartForm::*h)()) {
    QAction* a = popup_->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this,
            [this, name, h] { GuardHostCall(name, [&] { (this->*h)(); }); });
    return a;
  };
  item("Copy1", "Copy Chart", &TChartForm::Copy1Click);
  item("CopyData1", "Copy Data", &TChartForm::CopyData1Click);
  item("ViewData1", "View Data", &TChartForm::ViewData1Click);
  popup_->addSeparator();
  item("Print1", "Print", &TChartForm::Print1Click);
  item("Save1", "Save Chart", &TChartForm::Save1Click);
  item("SaveData1", "Save Data", &TChartForm::SaveData1Click);
  popup_->addSeparator();
  // The three chart kinds are checkable so PopupMenu1Popup can tick the current kind3D_.
  for (QAction* a :
       {item("SurfaceChart1", "Surface Chart", &TChartForm::SurfaceChart1Click),
        item("ContourChart1", "Contour Chart", &TChartForm::ContourChart1Click),
        item("ColorGridChart1", "Color Grid Chart", &TChartForm::ColorGridChart1Click)})
    a->setCheckable(true);
  connect(chart_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // The items are enabled and ticked for the current grid before the menu opens.
    GuardHostCall("PopupMenu1Popup", [&] { PopupMenu1Popup(); });
    popup_->exec(chart_->mapToGlobal(p));
  });

  TChart& chart = Chart1();
  // The component's name: the print job and its file are named after it.
  chart.SetName("Chart1");
  chart.Legend().SetVisible(false);
  chart.Title().SetVisible(false);
  chart.SubFoot().SetAlignment(taLeftJustify);
  chart.SetView3D(false);
  // Numeric axis labels in three significant digits.
  chart.OnGetAxisLabel = [](TChartAxis*, TChartSeries* series, int index, std::string& text) {
    // Only axis labels, with no series and no point index, are reformatted; separators and blanks
    // are dropped so the text parses, e.g. "1,234.5678" becomes "1.23e+03".
    if (series || index >= 0) return;
    std::string plain;
    for (char c : text)
      if (c != ',' && c != ' ') plain += c;
    double v = 0;
    if (ParseChartNumber(plain, v)) text = Format("%0.3g", v);
  };
  FillObjComboBox();
}

TChartForm::~TChartForm() {
  // The inspector lets go of the object first, so it holds nothing of a series that FreeSeries
  // detaches.
  ObjInspec->Inspector().SetInspectedObject({});
  FreeSeries();
}

TChart& TChartForm::Chart1() { return static_cast<TChart&>(chart_->Chart()); }

QAction* TChartForm::MenuAction(const std::string& Name) const {
  return popup_->findChild<QAction*>(QStr(Name));
}

void TChartForm::FillParameters() {
  const TEngineModel& M = engine_.Model;
  // Starts from the model's parameter values, padded with zeros or cut to ParameterCount, then
  // overlays the search's best position on the listed parameters.
  parameters_.assign(M.ParameterValues.begin(), M.ParameterValues.end());
  parameters_.resize(std::size_t(std::max(M.ParameterCount, 0)), 0.0);
  const Double1Array& best = engine_.Pop.BestPosition;
  // In program models the last VarParameterCount parameters are neither listed nor overlaid: 5
  // parameters with 2 of them var parameters list 3.
  const int plain =
      M.ParameterCount - (M.ModelMode == TModelMode::Program ? M.VarParameterCount : 0);
  for (int p = 0; p < plain && p < int(best.size()); ++p)
    parameters_[std::size_t(p)] = best[std::size_t(p)];
  ParListView->clear();
  ActiveListView->clear();
  for (int p = 0; p < plain && p < int(M.ParameterNames.size()); ++p) {
    auto* it = new QTreeWidgetItem(ParListView);
    it->setText(0, QStr(M.ParameterNames[std::size_t(p)]));
    it->setText(1, QStr(Format("%0.4g", parameters_[std::size_t(p)])));
    it->setText(kFixedIndexColumn, QString::number(p));
  }
  if (ParListView->topLevelItemCount() > 0)
    ParListView->setCurrentItem(ParListView->topLevelItem(0));
  // The panels and buttons return to their start state: everything fixed, nothing to draw.
  ListPanel->setVisible(true);
  InspectorPanel->setVisible(false);
  MoveBT->setEnabled(true);
  DrawBT->setEnabled(false);
}

std::vector<TChartRange> TChartForm::ActiveRanges() const {
  std::vector<TChartRange> ranges;
  for (int k = 0; k < ActiveListView->topLevelItemCount(); ++k) {
    QTreeWidgetItem* it = ActiveListView->topLevelItem(k);
    TChartRange r;
    r.Name = StdStr(it->text(0));
    r.Index = ItemIndex(it, kActiveIndexColumn);
    double size = 0;
    // An unreadable From or To becomes NaN, so CheckChartRange reports the range rather than
    // drawing from 0.
    if (!ParseChartNumber(StdStr(it->text(1)), r.From)) r.From = NAN;
    if (!ParseChartNumber(StdStr(it->text(2)), r.To)) r.To = NAN;
    // Only whole numbers from 1 to 2000 count as steps; "30" gives 30, while "2.5" or "5000" gives
    // 0, which CheckChartRange refuses.
    r.Size = ParseChartNumber(StdStr(it->text(3)), size) && size == std::floor(size) && size >= 1 &&
                     size <= 2000
                 ? int(size)
                 : 0;
    ranges.push_back(r);
  }
  return ranges;
}

// ---- the lists ---------------------------------------------------------------------

void TChartForm::MoveBTClick() {
  QTreeWidgetItem* fixed = ParListView->currentItem();
  // At most two parameters can be active; a third move is ignored.
  if (!fixed || ActiveListView->topLevelItemCount() >= 2) return;
  const int index = ItemIndex(fixed, kFixedIndexColumn);
  const double v = index < int(parameters_.size()) ? parameters_[std::size_t(index)] : 0;
  double from = 0, to = 0;
  // The offered range comes from DefaultChartRange: value 4 gives 2 to 8, value -4 gives -8 to -2,
  // and value 0 gives 0 to 0, which Draw refuses as empty.
  DefaultChartRange(v, from, to);
  auto* it = new QTreeWidgetItem;
  it->setText(0, fixed->text(0));
  it->setText(1, QStr(Format("%0.4g", from)));
  it->setText(2, QStr(Format("%0.4g", to)));
  // 30 steps give 31 values along this range.
  it->setText(3, "30");
  it->setText(kActiveIndexColumn, QString::number(index));
  // The active list is kept in parameter-index order, so the lower index becomes the first range
  // and the first grid axis.
  int at = 0;
  if (ActiveListView->topLevelItemCount() == 1 &&
      index > ItemIndex(ActiveListView->topLevelItem(0), kActiveIndexColumn))
    at = 1;
  ActiveListView->insertTopLevelItem(at, it);
  ActiveListView->setCurrentItem(ActiveListView->topLevelItem(0));
  MoveBT->setEnabled(ActiveListView->topLevelItemCount() < 2);
  const int row = ParListView->indexOfTopLevelItem(fixed);
  // takeTopLevelItem hands the item over, so it is deleted here; the selection moves to the row
  // that took its place, or to the last row.
  delete ParListView->takeTopLevelItem(row);
  const int count = ParListView->topLevelItemCount();
  if (count > 0) ParListView->setCurrentItem(ParListView->topLevelItem(std::min(row, count - 1)));
  DrawBT->setEnabled(ActiveListView->topLevelItemCount() > 0);
}

void TChartForm::MoveUpBTClick() {
  QTreeWidgetItem* active = ActiveListView->currentItem();
  if (!active) return;
  const int index = ItemIndex(active, kActiveIndexColumn);
  auto* it = new QTreeWidgetItem;
  it->setText(0, active->text(0));
  it->setText(
      1, QStr(Format("%0.4g",
                     index < int(parameters_.size()) ? parameters_[std::size_t(index)] : 0.0)));
  it->setText(kFixedIndexColumn, QString::number(index));
  int at = 0;
  // The item goes back at its index order, so the fixed list stays sorted by parameter index.
  while (at < ParListView->topLevelItemCount() &&
         ItemIndex(ParListView->topLevelItem(at), kFixedIndexColumn) < index)
    ++at;
  ParListView->insertTopLevelItem(at, it);
  ParListView->setCurrentItem(it);
  delete ActiveListView->takeTopLevelItem(ActiveListView->indexOfTopLevelItem(active));
  if (ActiveListView->topLevelItemCount() > 0)
    ActiveListView->setCurrentItem(ActiveListView->topLevelItem(0));
  // An active slot is free again, so moving is allowed.
  MoveBT->setEnabled(true);
  DrawBT->setEnabled(ActiveListView->topLevelItemCount() > 0);
}

void TChartForm::EditBTClick() {
  // EditOnActiveList, set by the last press or double click, picks which list is edited.
  if (!EditOnActiveList) {
    QTreeWidgetItem* it = ParListView->currentItem();
    if (!it) {
      Information("No item selected!");
      return;
    }
    const int index = ItemIndex(it, kFixedIndexColumn);
    std::string value = StdStr(it->text(1));
    if (!Dialogs().InputQuery("Input " + StdStr(it->text(0)) + " Value", "Value", value)) return;
    double v = 0;
    if (!ParseChartNumber(value, v) || !std::isfinite(v)) {
      Error("\"" + value + "\" is not a valid number.");
      return;
    }
    // The value is kept in parameters_, which Draw passes on; only the shown text is rounded to
    // four digits.
    if (index >= 0 && index < int(parameters_.size())) parameters_[std::size_t(index)] = v;
    it->setText(1, QStr(Format("%0.4g", v)));
    return;
  }
  QTreeWidgetItem* it = ActiveListView->currentItem();
  if (!it) {
    Information("No item selected!");
    return;
  }
  const int index = ItemIndex(it, kActiveIndexColumn);
  const double v =
      index >= 0 && index < int(parameters_.size()) ? parameters_[std::size_t(index)] : 0;
  TEditForm form(this);
  form.setWindowTitle(QStr(StdStr(it->text(0)) + " - [" + Format("%0.5g", v) + "]"));
  form.SetValues(StdStr(it->text(1)), StdStr(it->text(2)), StdStr(it->text(3)),
                 ActiveListView->topLevelItemCount() == 2);
  if (form.exec() != QDialog::Accepted) return;
  // From and To are written with 15 digits so ActiveRanges reads back what the edit form returned.
  it->setText(1, QStr(Format("%0.15g", form.From())));
  it->setText(2, QStr(Format("%0.15g", form.To())));
  const QString steps = QString::number(form.Steps());
  // BothItems gives every active range the same step count.
  if (form.BothItems()) {
    for (int k = 0; k < ActiveListView->topLevelItemCount(); ++k)
      ActiveListView->topLevelItem(k)->setText(3, steps);
  } else {
    it->setText(3, steps);
  }
}

// ---- drawing -----------------------------------------------------------------------

void TChartForm::FreeSeries() {
  TChart& chart = Chart1();
  ObjInspec->Inspector().SetInspectedObject({});
  // Each series is detached from the chart before series_ releases it.
  for (auto& s : series_) s->SetParentChart(nullptr);
  series_.clear();
  (void)chart;
}

void TChartForm::SetAxisTitles() {
  TChart& chart = Chart1();
  const std::string measure = ChartMeasureName(engine_, rmse_);
  if (grid_.Active.size() == 1) {
    chart.BottomAxis().Title.SetCaption(grid_.Active[0].Name);
    chart.LeftAxis().Title.SetCaption(measure);
  } else if (grid_.Active.size() == 2) {
    chart.BottomAxis().Title.SetCaption(grid_.Active[0].Name);
    // A contour or colour grid shows the second parameter up the vertical
    // axis; a surface shows the measure there and the second in depth.
    chart.LeftAxis().Title.SetCaption(kind3D_ == 0 ? measure : grid_.Active[1].Name);
    chart.DepthAxis().Title.SetCaption(grid_.Active[1].Name);
  }
  for (TChartAxis* a :
       {&static_cast<TChartAxis&>(chart.BottomAxis()), &static_cast<TChartAxis&>(chart.LeftAxis()),
        static_cast<TChartAxis*>(&chart.DepthAxis())})
    a->LabelsFont.SetSize(8);
}

void TChartForm::RebuildSeries() {
  FreeSeries();
  TChart& chart = Chart1();
  const bool surface = grid_.Active.size() == 2 && kind3D_ == 0;
  chart.SetView3D(surface);
  // A surface shows the second parameter in depth: its axis is drawn with
  // its title and labels.
  chart.DepthAxis().SetVisible(surface);
  if (surface) {
    // Seen from above and aside, with the second parameter as deep as the
    // first is wide, so the surface shows both directions.
    TView3DOptions& view = chart.View3DOptions();
    view.SetOrthogonal(false);
    view.SetRotation(335);
    view.SetElevation(340);
    view.SetZoom(70);
    chart.SetChart3DPercent(60);
  }
  // One range draws a line, two a grid series of kind kind3D_; a grid with no ranges adds no
  // series.
  if (grid_.Active.size() == 1)
    series_.push_back(BuildLineSeries(chart, grid_));
  else if (grid_.Active.size() == 2)
    series_.push_back(BuildGridSeries(chart, kind3D_, grid_));
  SetAxisTitles();
  // The best-point line is shown below the chart only when the grid has a best point.
  chart.SubFoot().Text().Clear();
  const std::string line = ChartTitleText(grid_, ChartMeasureName(engine_, rmse_));
  if (!line.empty()) chart.SubFoot().Text().Add(line);
  chart.SubFoot().SetVisible(!line.empty());
  // The object list is refilled because the series it named have been freed.
  FillObjComboBox();
  chart_->update();
}

void TChartForm::DrawBTClick() {
  const std::vector<TChartRange> ranges = ActiveRanges();
  // No active parameters means nothing to draw.
  if (ranges.empty()) return;
  for (const TChartRange& r : ranges) {
    const std::string why = CheckChartRange(r);
    if (!why.empty()) {
      Error(why);
      return;
    }
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The bar counts the first range's values: Size 30 gives 31, one per Progress call.
  const int total = ranges[0].Size + 1;
  ProgressBar1->setRange(0, total);
  ProgressBar1->setValue(0);
  ProgressBar1->setVisible(true);
  std::string error;
  TChartGrid grid = ComputeChartGrid(engine_, rmse_, parameters_, ranges, error,
                                     [this](int step) { ProgressBar1->setValue(step); });
  ProgressBar1->setVisible(false);
  QApplication::restoreOverrideCursor();
  // On an error the previous grid and its chart stay as they were.
  if (!error.empty()) {
    Error(error);
    return;
  }
  grid_ = std::move(grid);
  RebuildSeries();
  // The list panel is hidden after a successful draw; Panel5Click shows it again.
  ListPanel->setVisible(false);
}

void TChartForm::SetKind3D(int Kind) {
  kind3D_ = Kind;
  // A one-range grid has no 3-D kind, so only two-range grids are rebuilt; the kind is still kept
  // for the next draw.
  if (grid_.Active.size() == 2) RebuildSeries();
}

// ---- commands ----------------------------------------------------------------------

void TChartForm::PopupMenu1Popup() {
  const bool panel = true;  // the "2-3 D Chart" panel is always shown here
  const bool hasSeries = !series_.empty();
  const int active = int(grid_.Active.size());
  for (const char* n :
       {"SaveData1", "ViewData1", "CopyData1", "SurfaceChart1", "ContourChart1", "ColorGridChart1"})
    MenuAction(n)->setVisible(panel);
  MenuAction("CopyData1")->setEnabled(hasSeries);
  // Copying needs a series; saving and viewing the data also need an active range, and the kind
  // items need two.
  MenuAction("SaveData1")->setEnabled(hasSeries && active >= 1);
  MenuAction("ViewData1")->setEnabled(hasSeries && active >= 1);
  const char* kinds[] = {"SurfaceChart1", "ContourChart1", "ColorGridChart1"};
  for (int k = 0; k < 3; ++k) {
    MenuAction(kinds[k])->setEnabled(hasSeries && active == 2);
    MenuAction(kinds[k])->setChecked(k == kind3D_);
  }
}

std::vector<std::string> TChartForm::DataLines(TChartTextForm Form,
                                               const std::string& Separator) const {
  // A one-range grid always gives the X,Y form, whatever Form asks for.
  return ChartDataLines(grid_, grid_.Active.size() == 1 ? TChartTextForm::ctLine : Form, Separator);
}

void TChartForm::SaveData1Click() {
  if (grid_.Empty()) return;
  TFileDialogOptions o;
  o.Title = "Chart Data Save";
  o.InitialDir = folder_;
  o.DefaultExt = "csv";
  o.Filter = grid_.Active.size() == 1
                 ? "Text files (*.csv)|*.csv"
                 : "Grid Text files (*.csv)|*.csv|X-Y-Z Text files (*.csv)|*.csv";
  const TFileDialogResult r = Dialogs().SaveDialog(o);
  if (!r.Ok || r.FileName().empty()) return;
  folder_ = ExtractFileDir(r.FileName());
  std::string text;
  for (const std::string& l :
       DataLines(r.FilterIndex == 2 ? TChartTextForm::ctXYZ : TChartTextForm::ctGrid, ","))
    text += l + "\r\n";
  try {
    // A failed write is reported rather than propagated.
    writeFileAtomic(r.FileName(), text);
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void TChartForm::CopyData1Click() {
  if (grid_.Empty()) return;
  std::string text;
  // The clipboard gets the X-Y-Z form with tabs, one CRLF-ended line per point.
  for (const std::string& l : DataLines(TChartTextForm::ctXYZ, "\t")) text += l + "\r\n";
  Clipboard().SetText(text);
}

void TChartForm::ViewData1Click() {
  if (grid_.Empty()) return;
  if (!hooks_ || !hooks_->ShowSheet) {
    Information("The data sheet window is not available in this program.");
    return;
  }
  // A fresh document: an earlier one is saved first when the user asks.
  if (!ReplaceSheetDocument(*hooks_)) return;
  bool created = false;
  TResultSheet* sheet = hooks_->ShowSheet(created);
  if (!sheet) return;
  if (hooks_->SetSheetCaption) hooks_->SetSheetCaption("Quorvane SpreadSheet - [Untitled]");
  const std::vector<std::string> lines =
      ChartDataLines(grid_, TChartTextForm::ctXYZ, "\t", "%0.8g");
  // Each line is split at its tabs into cells, line k into sheet row k, so the header lands in row
  // 0.
  for (std::size_t row = 0; row < lines.size(); ++row) {
    int col = 0;
    std::size_t start = 0;
    for (;;) {
      const std::size_t tab = lines[row].find('\t', start);
      // When no tab is left, tab is npos and substr takes the rest of the line.
      sheet->SetText(col++, int(row), lines[row].substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }
}

void TChartForm::Copy1Click() {
  try {
    Chart1().CopyToClipboardBitmap();
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void TChartForm::Print1Click() {
  if (!Printer()) {
    Information("Printing is not available in this program.");
    return;
  }
  // The print dialog first, as the main window's Print: the user chooses
  // the printer or the file of this print, or cancels.
  if (!Dialogs().PrintDialog(Chart1().Name())) return;
  try {
    Chart1().Print();
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

void TChartForm::Save1Click() { SaveChart(Chart1(), folder_); }

void TChartForm::SaveChart(TChart& Chart, std::string& Folder) {
  // The filter chosen last gives the next dialog's default extension.
  static int lastFilter = 1;
  TFileDialogOptions o;
  o.Title = "Chart Save";
  o.InitialDir = Folder.empty() ? ProgramFolder() : Folder;
  o.Filter = "Chart files (*.qvc)|*.qvc|Bitmap files (*.bmp)|*.bmp|Metafile (*.wmf)|*.wmf";
  o.FilterIndex = lastFilter;
  // The default extension follows the filter chosen last, which starts at 1, the chart file.
  o.DefaultExt = lastFilter == 1 ? "qvc" : lastFilter == 2 ? "bmp" : "wmf";
  const TFileDialogResult r = Dialogs().SaveDialog(o);
  if (!r.Ok || r.FileName().empty()) return;
  lastFilter = r.FilterIndex;
  Folder = ExtractFileDir(r.FileName());
  // A name typed with one of the three extensions gets that format, so that
  // "plot.bmp" is a bitmap whichever type the dialog showed; any other name
  // gets the chosen type's.
  const std::string ext = LowerCase(ExtractFileExt(r.FileName()));
  // A name with none of the three extensions takes the chosen filter's format: "plot.png" saved
  // with filter 3 becomes a metafile.
  const int kind = ext == ".qvc" ? 1 : ext == ".bmp" ? 2 : ext == ".wmf" ? 3 : r.FilterIndex;
  try {
    if (kind == 2)
      Chart.SaveToBitmapFile(r.FileName());
    else if (kind == 3)
      Chart.SaveToMetafile(r.FileName());
    else
      SaveChartToFile(Chart, r.FileName(), true);
  } catch (const std::exception& e) {
    Error(e.what());
  }
}

// ---- inspector and panels --------------------------------------------------------

void TChartForm::FillObjComboBox() {
  ObjComboBox->clear();
  ObjComboBox->addItem("Chart");
  // Entry n + 1 names series_[n]; entry 0 is the chart.
  for (std::size_t n = 0; n < series_.size(); ++n)
    ObjComboBox->addItem(QStr("Series " + std::to_string(n + 1)));
  ObjComboBox->setCurrentIndex(0);
  // The inspector is pointed at the new choice only while visible; Panel3Click does so when it
  // shows it.
  if (InspectorPanel->isVisible()) ObjComboBoxChange();
}

void TChartForm::ObjComboBoxChange() {
  const int index = ObjComboBox->currentIndex();
  TObjectRef object;
  // Entry 0 inspects the chart and 1 to n a series; any other index, such as -1 from an empty box,
  // leaves object default-constructed.
  if (index == 0)
    object = MakeObjectRef(&Chart1());
  else if (index > 0 && index <= int(series_.size()))
    object = MakeObjectRef(series_[std::size_t(index - 1)].get());
  ObjInspec->Inspector().SetInspectedObject(object);
}

void TChartForm::Panel3Click() {
  InspectorPanel->setVisible(!InspectorPanel->isVisible());
  if (InspectorPanel->isVisible()) {
    FillObjComboBox();
    ObjComboBoxChange();
  }
}

void TChartForm::Panel5Click() { ListPanel->setVisible(!ListPanel->isVisible()); }

void TChartForm::keyPressEvent(QKeyEvent* e) {
  // Keys that FormKeyDown does not handle go on to QDialog's own handling.
  if (!FormKeyDown(e)) QDialog::keyPressEvent(e);
}

bool TChartForm::FormKeyDown(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  // Enter draws only while the lists are shown and Draw is enabled; otherwise it is passed on.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && ListPanel->isVisible() &&
      DrawBT->isEnabled()) {
    GuardHostCall("DrawBTClick", [&] { DrawBTClick(); });
    return true;
  }
  return false;
}

void ShowChartAnalysis(TFitForm& Form) {
  // The measure follows the stop setting: RMSE when stopping by RMSE, DC otherwise.
  const bool rmse = Form.Settings().Checked(TSettingName::StopByRMSE);
  TChartForm form(Form.Engine(), rmse, &Form.Hooks(), &Form);
  // The values are loaded before the modal exec; the dialog lives on the stack and is destroyed
  // when exec returns.
  form.FillParameters();
  form.exec();
}

}  // namespace qv
