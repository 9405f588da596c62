// The chart analysis window after real runs (offscreen, dialogs scripted):
// the parameter lists, the measure at a known point against the engine's,
// the four kinds of chart, the saved data and chart files (the metafile
// rendered by libwmf), the refused ranges, the range editor and the
// irregular grid of fractional steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>

#include "../LocaleTestSupport.h"
#include "MainWindowFixture.h"
#include "app/AppControls.h"
#include "app/ChartUnit.h"
#include "app/DataSheetHooks.h"
#include "app/EditUnit.h"
#include "app/PFMainUnit.h"
#include "app/SettingsPage.h"
#include "app/spread/qt/SpreadUnit.h"
#include "chart/Chart.h"
#include "chart/PlotSurfa.h"
#include "chart/Series.h"
#include "chart/VuzIduro.h"
#include "chart/qt/ChartWidget.h"
#include "editor/CodeEdit.h"
#include "editor/qt/QtCodeCompletionProposal.h"
#include "engine/Fitness.h"
#include "engine/ProgramMode.h"
#include "engine/SearchState.h"
#include "platform/core/Process.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtServices.h"
#include "support/qt/QtPropInsp.h"

namespace qv {
namespace {

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";
const std::string kLinear = kExamples + "Regression Curve Fit/Linear Fit.mff";
const std::string kRosenbrock = kExamples + "Optimization/Rosenbrock.mff";

std::string Read(const std::string& path) {
  TFileStream f(path, fmOpenRead);
  std::string s(std::size_t(f.Size()), '\0');
  f.ReadBuffer(s.data(), f.Size());
  return s;
}

std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = Read(path), line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

class ChartFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TMainWindowFixture::SetUpWindowSuite("chart_form"); }
  void SetUp() override {
    FormatSettings() = TFormatSettings::Invariant();
    SetDialogService(&dialogs);
    work = std::string(QV_BINARY_DIR) + "/chart_form_files/";
    std::filesystem::remove_all(work);
    ForceDirectories(work);
  }
  void TearDown() override {
    chart.reset();
    if (SpreadForm) {
      SpreadForm->SetModified(false);
      delete SpreadForm;
    }
    if (form) {
      form->CodeMemo().SetModified(false);
      form->close();
      form.reset();
    }
    SetDialogService(nullptr);
  }
  // Runs the model for a few hundred iterations, then opens the window.
  TChartForm& RunAndOpen(const std::string& model, TFitFormHooks hooks = {}) {
    form = std::make_unique<TFitForm>(std::vector<std::string>{model}, std::move(hooks));
    form->show();
    QApplication::processEvents();
    form->SettingsPage().Get<QRadioButton>("RB2")->setChecked(true);
    qobject_cast<QComboBox*>(form->SettingsPage().Control("ComboBox1"))->setEditText("300");
    form->RunButtonClick();
    chart = std::make_unique<TChartForm>(form->Engine(), false, &form->Hooks());
    chart->FillParameters();
    chart->resize(760, 520);
    chart->show();
    QApplication::processEvents();
    return *chart;
  }
  void MoveDown(int row) {
    chart->ParListView->setCurrentItem(chart->ParListView->topLevelItem(row));
    chart->MoveBTClick();
  }
  void SetRange(int row, const std::string& from, const std::string& to, const std::string& size) {
    QTreeWidgetItem* it = chart->ActiveListView->topLevelItem(row);
    it->setText(1, QStr(from));
    it->setText(2, QStr(to));
    it->setText(3, QStr(size));
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& e : dialogs.Log())
      if (e.Kind == "Message") m.push_back(e.Text);
    return m;
  }
  // The chart as the window shows it, for looking at.
  void SavePicture(const std::string& name) {
    QWidget* w = chart->findChild<QWidget*>("Chart1");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->grab().save(QStr(std::string(QV_BINARY_DIR) + "/" + name), "PNG"));
  }

  TScriptedDialogs dialogs;
  std::unique_ptr<TFitForm> form;
  std::unique_ptr<TChartForm> chart;
  std::string work;
};

TEST_F(ChartFormTest, ListsMoveBetweenFixedAndActive) {
  RunAndOpen(kLinear);
  ASSERT_EQ(chart->ParListView->topLevelItemCount(), 2);
  EXPECT_EQ(StdStr(chart->ParListView->topLevelItem(0)->text(0)), "a");
  EXPECT_TRUE(chart->ParListView->isColumnHidden(2));
  const double a = chart->ParameterCopy()[0];
  EXPECT_EQ(StdStr(chart->ParListView->topLevelItem(0)->text(1)), Format("%0.4g", a));
  // b first, then a goes before it (index order).
  MoveDown(1);
  MoveDown(0);
  ASSERT_EQ(chart->ActiveListView->topLevelItemCount(), 2);
  EXPECT_EQ(StdStr(chart->ActiveListView->topLevelItem(0)->text(0)), "a");
  EXPECT_EQ(StdStr(chart->ActiveListView->topLevelItem(0)->text(3)), "30");
  EXPECT_FALSE(chart->MoveBT->isEnabled());
  EXPECT_TRUE(chart->DrawBT->isEnabled());
  // Back up: b returns to the fixed list in index order.
  chart->ActiveListView->setCurrentItem(chart->ActiveListView->topLevelItem(1));
  chart->MoveUpBTClick();
  EXPECT_EQ(chart->ParListView->topLevelItemCount(), 1);
  EXPECT_TRUE(chart->MoveBT->isEnabled());
  // The offered ranges: half and twice, the lower first.
  double from = 0, to = 0;
  DefaultChartRange(-4, from, to);
  EXPECT_EQ(from, -8);
  EXPECT_EQ(to, -2);
  DefaultChartRange(3, from, to);
  EXPECT_EQ(from, 1.5);
  EXPECT_EQ(to, 6);
}

TEST_F(ChartFormTest, OneParameterDrawsTheMeasureThatTheEngineComputes) {
  RunAndOpen(kLinear);
  const double a = chart->ParameterCopy()[0];
  MoveDown(0);
  // Three steps around the best value: the middle one is the best member.
  SetRange(0, Format("%0.17g", a - 1), Format("%0.17g", a + 1), "2");
  const Double1Array kept = form->Engine().Model.ParameterValues;
  chart->DrawBTClick();
  // The engine's slots are as they were (the drawing put a - 1 .. a + 1
  // into the first one).
  EXPECT_EQ(form->Engine().Model.ParameterValues, kept);
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TChartGrid& g = chart->Grid();
  ASSERT_EQ(g.Values.size(), 3u);
  EXPECT_NEAR(g.Values[1][0], form->Engine().Pop.BestDC, 1e-9);
  EXPECT_GT(g.Values[1][0], g.Values[0][0]);
  EXPECT_GT(g.Values[1][0], g.Values[2][0]);
  ASSERT_EQ(chart->Chart1().SeriesCount(), 1);
  EXPECT_NE(dynamic_cast<TLineSeries*>(&chart->Chart1().GetSeries(0)), nullptr);
  EXPECT_EQ(chart->Chart1().GetSeries(0).Count(), 3);
  EXPECT_FALSE(chart->Chart1().View3D());
  EXPECT_TRUE(chart->ListPanel->isHidden());
  ASSERT_EQ(chart->Chart1().SubFoot().Text().Count(), 1);
  EXPECT_EQ(chart->Chart1().SubFoot().Text()[0],
            "a=" + Format("%0.5g", g.BestArgument[0]) + "; DC=" + Format("%0.5g", g.Best));

  // A wide line, saved as a picture and its data as CSV.
  chart->ListPanel->show();
  SetRange(0, "0", "5", "50");
  chart->DrawBTClick();
  SavePicture("chart-form-line.png");
  TScriptedDialogs::TAnswer save;
  save.Files = {work + "line.csv"};
  dialogs.Push(save);
  chart->SaveData1Click();
  const std::vector<std::string> lines = FileLines(work + "line.csv");
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[0], "X,Y");
  EXPECT_EQ(lines[1], "0," + Format("%0.6g", chart->Grid().Values[0][0]));
  EXPECT_EQ(lines[51], "5," + Format("%0.6g", chart->Grid().Values[50][0]));
  EXPECT_EQ(dialogs.Log().back().Caption, "Chart Data Save");
}

// After Draw the chart has the focus; Esc there closes the window as it
// does anywhere in it, and Enter in the lists draws.
TEST_F(ChartFormTest, EscapeClosesTheWindowWhicheverControlHasTheFocus) {
  RunAndOpen(kLinear);
  MoveDown(0);
  SetRange(0, "0", "2", "4");
  auto* list = chart->ActiveListView;
  list->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(list, &enter);
  ASSERT_EQ(chart->Chart1().SeriesCount(), 1) << "Enter did not draw";
  EXPECT_TRUE(chart->ListPanel->isHidden());
  QWidget* plot = chart->findChild<QWidget*>("Chart1");
  plot->setFocus();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(plot, &esc);
  EXPECT_FALSE(chart->isVisible());
}

TEST_F(ChartFormTest, TwoParametersDrawSurfaceContourAndColourGrid) {
  RunAndOpen(kLinear);
  MoveDown(0);
  MoveDown(0);
  SetRange(0, "2", "3", "20");
  SetRange(1, "0", "2", "10");
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TChartGrid& g = chart->Grid();
  ASSERT_EQ(g.Values.size(), 21u);
  ASSERT_EQ(g.Values[0].size(), 11u);
  const double* before = g.Values[0].data();
  auto* surface = dynamic_cast<TSurfaceSeries*>(&chart->Chart1().GetSeries(0));
  ASSERT_NE(surface, nullptr);
  EXPECT_TRUE(chart->Chart1().View3D());
  EXPECT_EQ(surface->Count(), 21 * 11);
  // Steps of 0.05 and 0.2: every point keeps its own cell.
  EXPECT_TRUE(surface->IrregularGrid());
  surface->BeforeDrawChart();
  EXPECT_EQ(surface->NumXValues(), 21);
  EXPECT_EQ(surface->NumZValues(), 11);
  SavePicture("chart-form-surface.png");

  chart->ContourChart1Click();
  auto* contour = dynamic_cast<TContourSeries*>(&chart->Chart1().GetSeries(0));
  ASSERT_NE(contour, nullptr);
  EXPECT_EQ(contour->NumLevels(), 20);
  EXPECT_FALSE(chart->Chart1().View3D());
  SavePicture("chart-form-contour.png");
  chart->ColorGridChart1Click();
  auto* grid = dynamic_cast<TColorGridSeries*>(&chart->Chart1().GetSeries(0));
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->StartColor(), TColor(0xFF));
  EXPECT_EQ(grid->MidColor(), TColor(0xFFFF));
  EXPECT_EQ(grid->EndColor(), TColor(0xFF0000));
  SavePicture("chart-form-colorgrid.png");
  // Switching the kind drew from the same grid: nothing was evaluated.
  EXPECT_EQ(chart->Grid().Values[0].data(), before);

  // The popup: the kinds with their check mark.
  chart->PopupMenu1Popup();
  EXPECT_TRUE(chart->MenuAction("ColorGridChart1")->isChecked());
  EXPECT_FALSE(chart->MenuAction("SurfaceChart1")->isChecked());
  EXPECT_TRUE(chart->MenuAction("SaveData1")->isEnabled());

  // The grid form, second parameter from its To down; the X-Y-Z form.
  TScriptedDialogs::TAnswer gridForm;
  gridForm.Files = {work + "grid.csv"};
  gridForm.FilterIndex = 1;
  dialogs.Push(gridForm);
  chart->SaveData1Click();
  std::vector<std::string> lines = FileLines(work + "grid.csv");
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find(',')), Format("%0.6g", g.Values[0][10]));
  EXPECT_EQ(lines[10].substr(lines[10].rfind(',') + 1), Format("%0.6g", g.Values[20][0]));
  TScriptedDialogs::TAnswer xyz;
  xyz.Files = {work + "xyz.csv"};
  xyz.FilterIndex = 2;
  dialogs.Push(xyz);
  chart->SaveData1Click();
  lines = FileLines(work + "xyz.csv");
  ASSERT_EQ(lines.size(), 1u + 21 * 11);
  EXPECT_EQ(lines[0], "X,Y,Z");
  EXPECT_EQ(lines[2], "2,0.2," + Format("%0.6g", g.Values[0][1]));

  // The chart files: the chart stream, a bitmap and a metafile.
  for (auto [name, filter] : {std::pair{"grid.qvc", 1}, {"grid.bmp", 2}, {"grid.wmf", 3}}) {
    TScriptedDialogs::TAnswer a;
    a.Files = {work + name};
    a.FilterIndex = filter;
    dialogs.Push(a);
    chart->Save1Click();
    ASSERT_TRUE(FileExists(work + name)) << name;
  }
  EXPECT_EQ(Read(work + "grid.qvc").substr(0, 4), std::string("\x60\x30\x40\x01", 4));
  EXPECT_EQ(Read(work + "grid.bmp").substr(0, 2), "BM");
  EXPECT_EQ(Read(work + "grid.wmf").substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
  // A name typed with one of the three extensions is written in that
  // format, whichever type the dialog showed; another extension follows
  // the type.
  struct Typed {
    const char* name;
    int filter;
    std::string head;
  };
  for (const Typed& t :
       {Typed{"typed.BMP", 1, "BM"}, Typed{"typed.wmf", 2, "\xD7\xCD"},
        Typed{"typed.qvc", 3, std::string("\x60\x30", 2)}, Typed{"typed.png", 2, "BM"}}) {
    SCOPED_TRACE(t.name);
    TScriptedDialogs::TAnswer a;
    a.Files = {work + t.name};
    a.FilterIndex = t.filter;
    dialogs.Push(a);
    chart->Save1Click();
    EXPECT_EQ(Read(work + t.name).substr(0, t.head.size()), t.head);
  }
  const std::string svg = work + "grid.svg";
  const TProcessResult r = RunProcess("wmf2svg", {"-o", svg, work + "grid.wmf"}, 30000);
  ASSERT_TRUE(r.Succeeded()) << r.StdErr << r.Error;
  EXPECT_NE(Read(svg).find("<svg"), std::string::npos);
  RunProcess(
      "wmf2gd",
      {"-t", "png", "-o", std::string(QV_BINARY_DIR) + "/chart-form-wmf.png", work + "grid.wmf"},
      30000);
}

// Every axis the chart shows carries its title and at least two labels
// that do not run into each other: the line of one parameter over a range
// whose automatic increment of 1 would leave the one label "1" (0.4 ..
// 1.6), and the three kinds of two parameters, where the surface shows the
// second parameter in depth. Each is kept as a picture (chart-axes-*.png)
// and must differ from the same chart drawn without axis titles and labels.
TEST_F(ChartFormTest, EveryAxisShowsItsTitleAndTwoLabels) {
  RunAndOpen(kLinear);
  TChart& c = chart->Chart1();
  auto grab = [&] {
    QApplication::processEvents();
    return chart->findChild<QWidget*>("Chart1")->grab().toImage();
  };
  auto check = [&](const char* name) {
    SCOPED_TRACE(name);
    const QImage shown = grab();
    shown.save(QStr(std::string(QV_BINARY_DIR) + "/chart-axes-" + name + ".png"));
    int axes = 0;
    for (TChartAxis* a : c.Axes()) {
      if (!c.IsAxisVisible(*a)) continue;
      ++axes;
      EXPECT_FALSE(a->Title.Caption().empty());
      EXPECT_TRUE(a->Title.Visible());
      const std::vector<std::string>& labels = a->DrawnLabels();
      ASSERT_GE(labels.size(), 2u) << a->Title.Caption();
      // Readable: neighbouring labels stand apart by more than a label's
      // font height (vertical) or its text width (horizontal).
      const std::vector<int>& at = a->TickPositions();
      ASSERT_EQ(at.size(), labels.size());
      for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_GT(std::abs(at[i] - at[i - 1]), a->Horizontal() ? 12 : 8)
            << a->Title.Caption() << ": " << labels[i - 1] << " " << labels[i];
    }
    EXPECT_GE(axes, 2);
    // The titles and labels are on the picture.
    std::vector<std::pair<TChartAxis*, bool>> kept;
    for (TChartAxis* a : c.Axes()) {
      kept.emplace_back(a, a->Labels);
      a->Labels = false;
      a->Title.SetVisible(false);
    }
    c.Invalidate();
    const QImage bare = grab();
    for (auto& [a, labels] : kept) {
      a->Labels = labels;
      a->Title.SetVisible(true);
    }
    c.Invalidate();
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) differ += shown.pixel(x, y) != bare.pixel(x, y);
    EXPECT_GT(differ, 100);
  };
  MoveDown(0);
  SetRange(0, "0.4", "1.6", "30");
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(c.BottomAxis().Title.Caption(), "a");
  check("line");
  grab();
  EXPECT_EQ(c.BottomAxis().DrawnLabels(), (std::vector<std::string>{"1.5", "1", "0.5"}));

  chart->ListPanel->show();
  MoveDown(0);
  SetRange(0, "2", "3", "20");
  SetRange(1, "0.4", "1.6", "10");
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_TRUE(c.IsAxisVisible(c.DepthAxis()));
  EXPECT_EQ(c.DepthAxis().Title.Caption(), "b");
  check("surface");
  chart->ContourChart1Click();
  EXPECT_FALSE(c.IsAxisVisible(c.DepthAxis()));
  check("contour");
  chart->ColorGridChart1Click();
  check("colorgrid");
}

// View Data writes the drawn data ("%0.8g") into a fresh data sheet
// document named Untitled: nothing of an earlier Catch Data stays, and a
// modified sheet asks first.
TEST_F(ChartFormTest, ViewDataWritesAFreshSheetAfterCatchData) {
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  RunAndOpen(kLinear, hooks);
  form->CatchDataClick();
  ASSERT_NE(SpreadForm, nullptr);
  ASSERT_NE(SpreadForm->CurrentSheet()->Section(skClient).UnionAt(0, 0), nullptr);
  MoveDown(0);
  SetRange(0, "1.1", "2.3", "3");
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TChartGrid& g = chart->Grid();
  chart->ViewData1Click();
  EXPECT_TRUE(Messages().empty());
  ASSERT_NE(SpreadForm, nullptr);
  EXPECT_EQ(SpreadForm->windowTitle().toStdString(), "Quorvane SpreadSheet - [Untitled]");
  TXLSheet& sheet = *SpreadForm->CurrentSheet();
  EXPECT_EQ(sheet.Section(skClient).UnionAt(0, 0), nullptr);
  EXPECT_EQ(sheet.GetCellText(0, 0), "X");
  EXPECT_EQ(sheet.GetCellText(1, 0), "Y");
  for (int i = 0; i <= 3; ++i) {
    EXPECT_EQ(sheet.GetCellText(0, i + 1), Format("%0.8g", g.Active[0].Value(i))) << i;
    EXPECT_EQ(sheet.GetCellText(1, i + 1), Format("%0.8g", g.Values[std::size_t(i)][0])) << i;
  }
  // Nothing below the data or beside it (Catch Data wrote more rows).
  EXPECT_EQ(sheet.GetCellText(0, 5), "");
  EXPECT_EQ(sheet.GetCellText(1, 5), "");
  EXPECT_EQ(sheet.GetCellText(2, 1), "");
  EXPECT_FALSE(SpreadForm->Modified());
  // The status bar tells of the new A1, not of the results' merged "y".
  QApplication::processEvents();
  EXPECT_EQ(SpreadForm->StatusPanel0->text().toStdString(), "Cell[0, 0] - [A1] = X");
  // A modified sheet asks; Cancel leaves it as it is.
  sheet.SetCellText(4, 4, "mine");
  SpreadForm->SetModified(true);
  dialogs.PushResult(mrCancel);
  chart->ViewData1Click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Spread sheet has been modified, save it?"});
  EXPECT_EQ(SpreadForm->CurrentSheet()->GetCellText(4, 4), "mine");
}

// View Data with a document whose file cannot hold it (a text file that
// holds Sheet1's table, while Sheet2 is shown and edited) goes the sheet's
// own save road: Yes says why and asks for another file. Cancelled, the
// document and its file stay; a sheet document chosen keeps the table, and
// then the drawn data replace the document. (Yes wrote Sheet2 alone over
// the text file and replaced the document: the table was in no file.)
TEST_F(ChartFormTest, ViewDataNeverWritesTheSheetIntoAFileThatCannotHoldIt) {
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  RunAndOpen(kLinear, hooks);
  MoveDown(0);
  SetRange(0, "1.1", "2.3", "3");
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  bool created = false;
  ASSERT_NE(form->Hooks().ShowSheet(created), nullptr);
  TSpreadDocument& doc = SpreadForm->Document();
  const std::string own = work + "own.txt", kept = work + "kept.ssf";
  for (int r = 0; r < 16; ++r) doc.Worksheet(1)->SetCellText(0, r, std::to_string(r + 1));
  dialogs.PushFile(own);
  ASSERT_TRUE(doc.SaveAsCommand());
  const std::string table = readFileBytes(own);
  doc.SelectNode(doc.Tree().Item(2));
  doc.Worksheet(2)->SetCellText(0, 0, "x");
  doc.SetModified(true);

  for (const bool chooses : {false, true}) {
    SCOPED_TRACE(chooses ? "saved" : "cancelled");
    dialogs.ClearLog();
    dialogs.PushResult(mrYes);
    dialogs.PushResult(mrOk);
    dialogs.PushFileOrCancel(chooses ? kept : "");
    chart->ViewData1Click();
    EXPECT_EQ(dialogs.Pending(), 0u);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], "Spread sheet has been modified, save it?");
    EXPECT_NE(Messages()[1].find("\"" + own + "\" is a text file"), std::string::npos)
        << Messages()[1];
    EXPECT_EQ(dialogs.Log().back().Kind, "Save");
    EXPECT_EQ(readFileBytes(own), table);
    ASSERT_NE(SpreadForm, nullptr);
    if (!chooses) {
      EXPECT_EQ(doc.FileName(), own);
      EXPECT_TRUE(doc.Modified());
      EXPECT_EQ(SpreadForm->CurrentSheet()->GetCellText(0, 0), "x");
      continue;
    }
    TSpreadDocument back;
    back.LoadSsf(kept, false);
    ASSERT_NE(back.Worksheet(2), nullptr);
    EXPECT_EQ(back.Worksheet(1)->GetCellText(0, 15), "16");
    EXPECT_EQ(back.Worksheet(2)->GetCellText(0, 0), "x");
    EXPECT_EQ(SpreadForm->windowTitle().toStdString(), "Quorvane SpreadSheet - [Untitled]");
    EXPECT_EQ(SpreadForm->CurrentSheet()->GetCellText(0, 0), "X");
    EXPECT_FALSE(SpreadForm->Modified());
  }
}

// Print goes through the print dialog: cancelled, nothing is written, not
// even the file an earlier print wrote; accepted, the chart is printed
// (kept as chart-form-print.png, its page rendered by pdftoppm).
TEST_F(ChartFormTest, PrintAsksThePrintDialogFirst) {
  auto* printer = dynamic_cast<TQtPrinter*>(Printer());
  ASSERT_NE(printer, nullptr);
  RunAndOpen(kLinear);
  MoveDown(0);
  SetRange(0, "0", "5", "20");
  chart->DrawBTClick();
  const std::string pdf = work + "chart.pdf";
  printer->SetOutputFile(pdf);
  dialogs.PushResult(mrCancel);
  chart->Print1Click();
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].Kind, "Print");
  EXPECT_EQ(dialogs.Log()[0].Caption, "Chart1");
  EXPECT_FALSE(FileExists(pdf));
  dialogs.PushResult(mrOk);
  chart->Print1Click();
  printer->SetOutputFile("");
  ASSERT_TRUE(FileExists(pdf));
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  const std::string png = std::string(QV_BINARY_DIR) + "/chart-form-print";
  const TProcessResult r = RunProcess(
      "pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf, png}, 30000);
  ASSERT_TRUE(r.Succeeded()) << r.StdErr << r.Error;
  // The page holds the chart: its line is drawn in colour.
  QImage page(QStr(png + ".png"));
  ASSERT_FALSE(page.isNull());
  int coloured = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      coloured += c.saturation() > 120 && c.value() > 80 ? 1 : 0;
    }
  EXPECT_GT(coloured, 50);
}

TEST_F(ChartFormTest, RangesThatCannotBeWalkedAreRefused) {
  RunAndOpen(kLinear);
  MoveDown(0);
  struct Case {
    const char *from, *to, *size;
  } cases[] = {
      {"1", "2", "0"}, {"1", "2", ""}, {"1", "1", "10"}, {"x", "2", "10"}, {"1", "2", "2.5"}};
  for (const Case& c : cases) {
    dialogs.ClearLog();
    SetRange(0, c.from, c.to, c.size);
    chart->DrawBTClick();
    EXPECT_EQ(Messages().size(), 1u) << c.from << " " << c.to << " " << c.size;
    EXPECT_EQ(chart->Chart1().SeriesCount(), 0);
    EXPECT_FALSE(chart->ListPanel->isHidden());
  }
  // A parameter of value 0 gets From = To = 0: refused, not divided by.
  TChartRange zero{"a", 0, 0, 0, 30};
  EXPECT_FALSE(CheckChartRange(zero).empty());
}

TEST_F(ChartFormTest, RangeEditorWritesOneOrBothItems) {
  RunAndOpen(kLinear);
  MoveDown(0);
  MoveDown(0);
  chart->EditOnActiveList = true;
  chart->ActiveListView->setCurrentItem(chart->ActiveListView->topLevelItem(1));
  std::string caption;
  // The range editor as the user meets it: a modal dialog, answered by OK.
  test::WhenModalShown<TEditForm>([&](TEditForm& f) {
    caption = StdStr(f.windowTitle());
    EXPECT_TRUE(f.CheckBox1->isVisibleTo(&f));
    f.Edit1->setText("-1");
    f.Edit2->setText("4");
    f.ComboBox1->setCurrentText("40");
    f.CheckBox1->setChecked(true);
    f.accept();
    if (f.isVisible()) {
      ADD_FAILURE() << "the range editor refused its values";
      f.reject();
    }
  });
  chart->EditBTClick();
  EXPECT_EQ(caption, "b - [" + Format("%0.5g", chart->ParameterCopy()[1]) + "]");
  EXPECT_EQ(StdStr(chart->ActiveListView->topLevelItem(1)->text(1)), "-1");
  EXPECT_EQ(StdStr(chart->ActiveListView->topLevelItem(1)->text(2)), "4");
  EXPECT_EQ(StdStr(chart->ActiveListView->topLevelItem(0)->text(3)), "40");
  EXPECT_EQ(StdStr(chart->ActiveListView->topLevelItem(1)->text(3)), "40");
  // The editor refuses steps of 0 and an empty range.
  TEditForm f;
  f.SetValues("1", "2", "0", false);
  EXPECT_FALSE(f.Confirm());
  f.SetValues("1", "1", "10", false);
  EXPECT_FALSE(f.Confirm());
  f.SetValues("1", "2", "10", false);
  EXPECT_TRUE(f.Confirm());
  EXPECT_EQ(f.Steps(), 10);
  // Its boxes take only the keys of their numbers.
  f.Edit1->clear();
  for (char c : std::string("1a.5")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
    QApplication::sendEvent(f.Edit1, &press);
  }
  EXPECT_EQ(StdStr(f.Edit1->text()), "1.5");
  // Edit on an empty fixed list.
  chart->EditOnActiveList = false;
  dialogs.ClearLog();
  chart->EditBTClick();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "No item selected!");
}

// The range editor's boxes filter what the user types as the settings
// boxes do: the keys reach the steps box (an editable combo box) before its
// line edit, and under a locale that writes "," the decimal separator key
// types the "." numbers are kept with.
TEST(ChartRangeEditor, BoxesFilterTypedKeysAndTakeTheLocalesDecimalSeparator) {
  test::TUserLocaleScope locale("de_DE.UTF-8");
  ASSERT_TRUE(locale.Ready) << locale.Why;
  TEditForm f;
  f.SetValues("", "", "", false);
  auto type = [](QWidget* w, const std::string& keys) {
    for (char c : keys) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(c)));
      QApplication::sendEvent(w, &press);
    }
  };
  type(f.Edit1, "0,2x5");
  type(f.Edit2, "-1,5,");
  type(f.ComboBox1, "3a0,");
  EXPECT_EQ(StdStr(f.Edit1->text()), "0.25");
  EXPECT_EQ(StdStr(f.Edit2->text()), "-1.5");
  EXPECT_EQ(StdStr(f.ComboBox1->currentText()), "30");
  ASSERT_TRUE(f.Confirm());
  EXPECT_EQ(f.From(), 0.25);
  EXPECT_EQ(f.To(), -1.5);
  EXPECT_EQ(f.Steps(), 30);
}

// The window scores each point as the search scores a member with those
// values, also where the last data row raises (c below 4): such a point
// has no measure under either criterion, is left out of the line and is
// never the best, and the drawing goes on past it.
TEST_F(ChartFormTest, PointsAreScoredAsTheSearchScoresThemAlsoWhereTheLastRowRaises) {
  const std::string model = work + "root.mff";
  {
    TStringList l;
    for (const char* line :
         {"title Root;", "variables x, y;", "parameters a [0, 5], c [4, 6];",
          "function y = a*sqrt(c - x);", "data;", "1 2", "2 1.7", "3 1.4", "4 0.2"})
      l.Add(line);
    l.SaveToFile(model);
  }
  RunAndOpen(model);
  TEngineState& S = form->Engine();
  const double a = chart->ParameterCopy()[0];
  for (bool rmse : {false, true}) {
    SCOPED_TRACE(rmse ? "RMSE" : "DC");
    chart.reset();
    chart = std::make_unique<TChartForm>(S, rmse, &form->Hooks());
    chart->FillParameters();
    MoveDown(1);
    SetRange(0, "3", "5", "4");  // c = 3, 3.5, 4, 4.5, 5
    chart->DrawBTClick();
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    const TChartGrid& g = chart->Grid();
    ASSERT_EQ(g.Values.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const double c = 3 + 0.5 * i;
      S.Pop.Population[0] = {a, c};
      const double member = MemberFitnessByExpression(S, rmse ? crRMSE : crDC, 0);
      const double shown = rmse ? member : ShownDC(member);
      if (std::isfinite(shown))
        EXPECT_EQ(g.Values[std::size_t(i)][0], shown) << "c = " << c;
      else
        EXPECT_TRUE(std::isnan(g.Values[std::size_t(i)][0])) << "c = " << c;  // not computable
      EXPECT_EQ(std::isfinite(shown), c >= 4) << "c = " << c;
      EXPECT_EQ(chart->Chart1().GetSeries(0).IsNull(i), c < 4) << "c = " << c;
    }
    ASSERT_TRUE(g.HasBest);
    EXPECT_GE(g.BestArgument[0], 4);
    EXPECT_EQ(ChartMeasureName(S, rmse), rmse ? "RMSE" : "DC");
  }
}

// A program model, y = a*x + b on two data sets, whose term 0*ln(c - 10*k)
// raises on "two" (k = 2) for every c up to 20; "one" lies on y = 2.5x + 1
// and "two" on no such line. A point where "two" cannot be computed has no
// measure under either criterion, is left out and is never the best, where
// counting "two" as nothing made it the best point there was.
TEST_F(ChartFormTest, ProgramPointsWhereADataSetRaisesHaveNoMeasure) {
  ASSERT_TRUE(StageCompilerKit(1)) << "Free Pascal (fpc) is needed: run scripts/install-deps.sh";
  const std::string model = work + "tempting.mff";
  {
    TStringList l;
    for (const char* line : {"title Tempting;",
                             "variables x, y;",
                             "parameters a [0, 5], b [0, 5], c [10, 30];",
                             "varconstant k [1, 2];",
                             "startprogram;",
                             "var i: integer;",
                             "begin",
                             "  for i := 0 to DataLength - 1 do",
                             "    y[i] := a*x[i] + b + 0*ln(c - 10*k);",
                             "end;",
                             "endprogram;",
                             "data \"one\";",
                             "1 3.5",
                             "2 6",
                             "3 8.5",
                             "4 11",
                             "data \"two\";",
                             "1 0.5",
                             "2 0.25",
                             "3 0.25",
                             "4 0.5"})
      l.Add(line);
    l.SaveToFile(model);
  }
  dialogs.PushResult(mrYes);  // compile and run the program of a model from a file
  RunAndOpen(model);
  // The question was the run's one message: the search ended at a point
  // that computes both data sets.
  ASSERT_EQ(Messages().size(), 1u) << Messages().back();
  dialogs.ClearLog();
  TEngineState& S = form->Engine();
  ASSERT_EQ(S.Model.ModelMode, TModelMode::Program);
  for (bool rmse : {false, true}) {
    SCOPED_TRACE(rmse ? "RMSE" : "DC");
    chart.reset();
    chart = std::make_unique<TChartForm>(S, rmse, &form->Hooks());
    chart->FillParameters();
    MoveDown(2);
    SetRange(0, "10", "30", "4");  // c = 10, 15, 20, 25, 30
    chart->DrawBTClick();
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    const TChartGrid& g = chart->Grid();
    ASSERT_EQ(g.Values.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const double c = 10 + 5 * i;
      EXPECT_EQ(std::isfinite(g.Values[std::size_t(i)][0]), c > 20) << "c = " << c;
      EXPECT_EQ(chart->Chart1().GetSeries(0).IsNull(i), c <= 20) << "c = " << c;
    }
    // The data sets' values do not depend on c where they compute.
    EXPECT_EQ(g.Values[3][0], g.Values[4][0]);
    ASSERT_TRUE(g.HasBest);
    EXPECT_GT(g.BestArgument[0], 20);
  }
}

// A program model, y = a*x + b on data set "A" (y = 2x + 1) and data set
// "B" of twelve rows of 1e300, whose squared errors overflow for every
// line. The DC of "B" is 0 whatever the parameters, so every point has a
// DC (the sum over the data sets), that of "A", best at a = 2 (1); every
// point had none, as "B" was judged by its overflow before it was
// asked whether its values are all equal. The RMSE of "B" is not computable
// at any point, and neither is the mean RMSE.
TEST_F(ChartFormTest, ProgramPointsBesideADataSetOfHugeValuesAllEqualHaveTheirDc) {
  ASSERT_TRUE(StageCompilerKit(1)) << "Free Pascal (fpc) is needed: run scripts/install-deps.sh";
  const std::string model = work + "huge.mff";
  {
    TStringList l;
    for (const char* line :
         {"title Huge;", "variables x, y;", "parameters a [0, 5], b [0, 5];", "startprogram;",
          "var i: integer;", "begin", "  for i := 0 to DataLength - 1 do",
          "    y[i] := a*x[i] + b;", "end;", "endprogram;", "data \"A\";", "1 3", "2 5", "3 7",
          "4 9", "data \"B\";"})
      l.Add(line);
    for (int x = 1; x <= 12; ++x) l.Add(std::to_string(x) + " 1e300");
    l.SaveToFile(model);
  }
  dialogs.PushResult(mrYes);  // compile and run the program of a model from a file
  RunAndOpen(model);
  dialogs.ClearLog();
  TEngineState& S = form->Engine();
  ASSERT_EQ(S.Model.ModelMode, TModelMode::Program);
  // The run found the line of "A", whose DC is 1.
  ASSERT_NEAR(S.Pop.BestPosition[0], 2, 1e-2);
  for (bool rmse : {false, true}) {
    SCOPED_TRACE(rmse ? "RMSE" : "DC");
    chart.reset();
    chart = std::make_unique<TChartForm>(S, rmse, &form->Hooks());
    chart->FillParameters();
    MoveDown(0);
    SetRange(0, "1", "3", "4");  // a = 1, 1.5, 2, 2.5, 3
    chart->DrawBTClick();
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    const TChartGrid& g = chart->Grid();
    ASSERT_EQ(g.Values.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(std::isfinite(g.Values[std::size_t(i)][0]), !rmse) << "a = " << 1 + 0.5 * i;
      EXPECT_EQ(chart->Chart1().GetSeries(0).IsNull(i), rmse) << "a = " << 1 + 0.5 * i;
    }
    EXPECT_EQ(g.HasBest, !rmse);
    if (rmse) continue;
    EXPECT_EQ(g.BestArgument, std::vector<double>{2});
    EXPECT_NEAR(g.Best, 1, 1e-3);
  }
}

// ln(x - 1) + 5 raises below x = 1: the default range of the best x (near
// 1.1: 0.55 to 2.2 in 30 steps) leaves those points without a value, out
// of the line and its data, and the best is the least computed value, where
// they counted as 0 and the title read "x=0.55; Min. Value=0".
TEST_F(ChartFormTest, OptimisationPointsWhoseObjectiveRaisesHaveNoValue) {
  const std::string model = work + "log.mff";
  {
    TStringList l;
    for (const char* line : {"title Log;", "parameters x [1.1, 3];", "minimum = true;",
                             "functions;", "ln(x - 1) + 5;"})
      l.Add(line);
    l.SaveToFile(model);
  }
  RunAndOpen(model);
  MoveDown(0);
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TChartGrid& g = chart->Grid();
  ASSERT_EQ(g.Values.size(), 31u);
  double bestX = 0, best = HUGE_VAL;
  int left = 0;
  for (int i = 0; i < 31; ++i) {
    const double x = g.Active[0].Value(i), v = g.Values[std::size_t(i)][0];
    EXPECT_EQ(chart->Chart1().GetSeries(0).IsNull(i), x <= 1) << "x = " << x;
    // No line is drawn to a point without a value (a null point's colour).
    EXPECT_EQ(chart->Chart1().GetSeries(0).GetValueColor(i) == clNone, x <= 1) << "x = " << x;
    if (x <= 1) {
      EXPECT_TRUE(std::isnan(v)) << "x = " << x;
      ++left;
      continue;
    }
    EXPECT_NEAR(v, std::log(x - 1) + 5, 1e-12) << "x = " << x;
    if (v < best) best = v, bestX = x;
  }
  EXPECT_GT(left, 5);
  ASSERT_TRUE(g.HasBest);
  EXPECT_EQ(g.BestArgument, std::vector<double>{bestX});
  EXPECT_EQ(g.Best, best);
  EXPECT_EQ(chart->Chart1().SubFoot().Text()[0], Format("x=%0.5g; Min. Value=%0.5g", bestX, best));
  // The data: the points left out are written as not computable.
  const std::vector<std::string> data = ChartDataLines(g, TChartTextForm::ctLine, ",");
  ASSERT_EQ(data.size(), 32u);
  EXPECT_EQ(data[1], Format("%0.6g", g.Active[0].Value(0)) + ",not computable");
  SavePicture("chart_form_log.png");
}

TEST_F(ChartFormTest, OptimisationDrawsTheObjective) {
  RunAndOpen(kRosenbrock);
  EXPECT_EQ(ChartMeasureName(form->Engine(), false), "Min. Value");
  MoveDown(0);
  MoveDown(0);
  SetRange(0, "0", "2", "2");
  SetRange(1, "0", "2", "2");
  chart->ContourChart1Click();
  chart->DrawBTClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TChartGrid& g = chart->Grid();
  // (1 - x)^2 + 100 (y - x^2)^2 at the nine points; its minimum at (1, 1).
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double x = i, y = j;
      EXPECT_NEAR(g.Values[i][j], (1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x), 1e-9);
    }
  EXPECT_EQ(g.BestArgument, (std::vector<double>{1, 1}));
  EXPECT_EQ(chart->Chart1().SubFoot().Text()[0], "x=1; y=1; Min. Value=0");
}

}  // namespace
}  // namespace qv
