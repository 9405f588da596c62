// The main window end to end (offscreen, message boxes answered by the
// scripted dialogs): start-up, a run from the keyboard with its results
// page, Stop and Resume, the settings checks, settings and recent files
// kept over a restart, model files saved and read back, closing during a
// run, and the results page commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "MainWindowFixture.h"
#include "app/AppControls.h"
#include "app/AppPaths.h"
#include "app/DataSheetHooks.h"
#include "app/PFMainUnit.h"
#include "app/SettingsPage.h"
#include "app/spread/qt/SpreadUnit.h"
#include "chart/Chart.h"
#include "chart/Series.h"
#include "chart/VeZazera.h"
#include "chart/VuzIduro.h"
#include "editor/CodeEdit.h"
#include "editor/CodeEditDialogs.h"
#include "editor/qt/CodeEditWidget.h"
#include "editor/qt/QtCodeCompletionProposal.h"
#include "engine/SearchState.h"
#include "grid/XLSheet.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtServices.h"
#include "support/ModelFile.h"
#include "support/PropEditors.h"
#include "support/qt/QtPropInsp.h"
#include "tests/gui/MessageBoxTestSupport.h"
#include "tests/main/FileSizeLimit.h"
#include "tests/main/PeerTools.h"
#include "tests/support/SettingsTestSupport.h"

namespace qv {
namespace {

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";
const std::string kLinear = kExamples + "Regression Curve Fit/Linear Fit.mff";
const std::string kTwo = kExamples + "Regression Curve Fit/Two Functions.mff";
const std::string kRosenbrock = kExamples + "Optimization/Rosenbrock.mff";
const std::string kDrift = kExamples + "Auto-calibration/Sensor Drift Program.mff";
const std::string kOrdering = kExamples + "Optimization/Ordering.mff";
const std::string kCalibration = kExamples + "Auto-calibration/Sensor Calibration.mff";

// A data sheet that records what it is given.
class TRecordingSheet : public TResultSheet {
 public:
  std::map<std::pair<int, int>, std::string> Cells;
  std::vector<std::string> Merges;
  void SetFloat(int Col, int Row, double Value) override {
    Cells[{Col, Row}] = "f:" + FloatToStr(Value);
  }
  void SetText(int Col, int Row, const std::string& Value) override { Cells[{Col, Row}] = Value; }
  void MergeRow(int Col, int Row, int Cols) override {
    Merges.push_back(Format("%d,%d,%d", Col, Row, Cols));
  }
  void SetColumnWidth(int, int) override {}
  void SetCurrentRow(int) override {}
};

class MainWindowTest : public test::TMainWindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite("main_window"); }
  void SetUp() override { SetUpWindow("main_window"); }
  // Answers the next stop question with Yes and presses Stop once the
  // search runs (checked every 20 ms); Inside runs at the stop.
  void StopWhileRunning(std::function<void()> Inside = {}) {
    auto* timer = new QTimer(form.get());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, form.get(), [this, timer, Inside] {
      if (!form->SearchRunning() || form->Engine().Run.Iteration < 50) return;
      timer->stop();
      timer->deleteLater();
      if (Inside) Inside();
      dialogs.PushResult(mrYes);
      form->StopButtonClick();
    });
    timer->start();
  }
  // A press and release (Type) in the middle of the widget, as the mouse
  // gives them.
  static void SendMouse(QWidget* w, QEvent::Type type) {
    const QPointF at(w->width() / 2, w->height() / 2);
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  // A double click on the inspector's value box.
  static void DoubleClickValue(TQtPropInspector& insp) {
    SendMouse(insp.Edit(), QEvent::MouseButtonPress);
    SendMouse(insp.Edit(), QEvent::MouseButtonRelease);
    SendMouse(insp.Edit(), QEvent::MouseButtonDblClick);
    SendMouse(insp.Edit(), QEvent::MouseButtonRelease);
  }
  // Shows the inspector on the object Object of its list (0 "Code Editor",
  // 1 "Result Memo") with the row Row chosen, and sets Shown to it; a
  // fatal failure when the row is not there (call it in
  // ASSERT_NO_FATAL_FAILURE).
  void InspectRow(int Object, const std::string& Row, TQtPropInspector*& Shown) {
    Shown = nullptr;
    form->InspectActionExecute();
    auto* insp = form->findChild<TQtPropInspector*>("ObjInspec");
    ASSERT_NE(insp, nullptr);
    TPropInspector& inspector = insp->Inspector();
    form->Get<QComboBox>("ObjComboBox")->setCurrentIndex(Object);
    form->ObjComboBoxChange();
    inspector.SetCurrentRow(inspector.FindPath(Row));
    ASSERT_EQ(inspector.RowPath(inspector.CurrentRow()), Row);
    QApplication::processEvents();
    Shown = insp;
  }
  // Answers the "Editing "Lines" property" dialog once it stands: Edit
  // changes its text (nothing when empty), then Ok or Cancel. Asked is set
  // once it was answered.
  static void AnswerLinesDialog(bool& Asked, std::function<void(QPlainTextEdit&)> Edit, bool Ok) {
    Asked = false;
    QTimer::singleShot(0, [&Asked, Edit, Ok] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dlg = qobject_cast<QDialog*>(w);
        if (!dlg || !dlg->isVisible() || dlg->windowTitle() != "Editing \"Lines\" property")
          continue;
        Asked = true;
        if (Edit) Edit(*dlg->findChild<QPlainTextEdit*>("Memo"));
        dlg->findChild<QPushButton*>(Ok ? "Ok" : "Cancel")->click();
      }
    });
  }
};

TEST_F(MainWindowTest, StartsUntitledWithTheTemplate) {
  Start();
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [Untitled]");
  EXPECT_EQ(Lines(form->CodeMemo().Lines()),
            (std::vector<std::string>{"Title \"Type your title here\";", "//Parameters b1, b2;",
                                      "//Variable x, y;", "//Function b1*x + b2*y;"}));
  EXPECT_FALSE(form->CodeMemo().Modified());
  EXPECT_EQ(form->ActivePageIndex(), 0);
  EXPECT_FALSE(form->Get<QToolButton>("StopButton")->isEnabled());
  EXPECT_FALSE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
  EXPECT_TRUE(Page().Control("MGACheckBox")->isHidden());
  for (const char* name : {"CodeMemo", "ResultMemo", "FitChart", "PageControl1", "RB1", "SizeBox1",
                           "FunctionListBox", "OutItemList", "StatusBar"})
    EXPECT_NE(form->Component(name), nullptr) << name;
  EXPECT_TRUE(dialogs.Log().empty());
}

// The model editor paints through the model-language highlighter: the
// comment of the first line in navy, the data lines in plain black.
TEST_F(MainWindowTest, ModelEditorPaintsTheModelInSyntaxColours) {
  Start({kExamples + "Regression Curve Fit/Exponential Decay.mff"});
  ASSERT_EQ(form->CodeMemo().Lines()[0].rfind("//", 0), 0u);
  ASSERT_EQ(form->CodeMemo().Lines()[6], "0 5");
  auto* widget = form->Get<TCodeEditWidget>("CodeMemo");
  ASSERT_NE(widget, nullptr);
  const QImage image = widget->viewport()->grab().toImage();
  const int h = form->CodeMemo().LineHeight();
  ASSERT_GT(image.height(), 7 * h);
  // Pixels of text line Line (from 1) that are clearly blue.
  auto bluePixels = [&](int Line) {
    int n = 0;
    for (int y = (Line - 1) * h; y < Line * h; ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.blue() - c.red() > 40 && c.blue() - c.green() > 40) ++n;
      }
    return n;
  };
  EXPECT_GT(bluePixels(1), 20);
  EXPECT_EQ(bluePixels(7), 0);
}

TEST_F(MainWindowTest, F9RunsTheCommandLineModelAndFillsTheResultsPage) {
  Start({kLinear});
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [" + kLinear + "]");
  EXPECT_EQ(form->ReopenFileList()[0], kLinear);
  StopAfter(300);
  Key(Qt::Key_F9);
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  EXPECT_EQ(form->ActivePageIndex(), 2);
  const TStrings& result = form->ResultMemo().Lines();
  EXPECT_TRUE(HasLine(result, "Stop Reason: maximum iterations reached"));
  EXPECT_TRUE(HasPrefix(result, "Root of Mean Square Error (RMSE): "));
  EXPECT_TRUE(HasPrefix(result, "a: "));
  EXPECT_TRUE(HasLine(result, "====== Output Results ====="));
  // The chart: calculated in red, the target in blue, one point per row.
  ASSERT_EQ(form->ResultSeries().size(), 2u);
  const TChartSeries& calc = *form->ResultSeries()[0];
  const TChartSeries& target = *form->ResultSeries()[1];
  EXPECT_EQ(calc.Title(), "Calculated y");
  EXPECT_EQ(target.Title(), "Target y");
  EXPECT_EQ(calc.Count(), form->Engine().Model.PointCount[0]);
  EXPECT_EQ(target.Count(), calc.Count());
  EXPECT_FALSE(form->Get<QWidget>("Panel11")->isHidden());
  // The other two chart kinds: observed against calculated with the line
  // through them, and the target as points.
  form->LineLineChart1Click(1);
  ASSERT_EQ(form->ResultSeries().size(), 2u);
  EXPECT_EQ(form->ResultSeries()[0]->Title(), "X- Y Points");
  EXPECT_EQ(form->ResultSeries()[0]->Count(), form->Engine().Model.PointCount[0]);
  const TChartSeries& line = *form->ResultSeries()[1];
  EXPECT_EQ(line.Title(), "X - Y Line");
  ASSERT_EQ(line.Count(), 2);
  EXPECT_DOUBLE_EQ(line.GetXValue(0), 3.75);   // the smallest observed value
  EXPECT_NEAR(line.GetYValue(1), 36.23, 0.5);  // a good fit ends near the largest
  form->LineLineChart1Click(2);
  EXPECT_NE(dynamic_cast<const TPointSeries*>(form->ResultSeries()[1].get()), nullptr);
  EXPECT_EQ(ComponentTag(form->Component("FitChart")), 2);
  // Back to idle: Run and Resume offered, Stop not, the editor writable.
  EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
  EXPECT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
  EXPECT_FALSE(form->Get<QToolButton>("StopButton")->isEnabled());
  EXPECT_FALSE(form->CodeMemo().ReadOnly());
  EXPECT_EQ(form->StatusText(3), "");
}

TEST_F(MainWindowTest, StopEndsTheRunOnceAndResumeContinuesIt) {
  Start({kLinear});
  StopAfter(100000000);
  bool runRefused = false, editMenuDisabled = false, shortCutsOff = false;
  StopWhileRunning([&] {
    // While the search runs: Run is refused and the Edit menu is disabled,
    // its short-cuts from the start, before the menu was ever opened.
    shortCutsOff = true;
    for (const char* n : {"SearchAction", "ReplaceAction", "GoToLine1", "InsertTime1"})
      shortCutsOff &= !form->Action(n)->isEnabled();
    const int before = form->Engine().Run.Iteration;
    form->RunButtonClick();
    runRefused = form->SearchRunning() && form->Engine().Run.Iteration >= before &&
                 !form->Get<QToolButton>("RunButton")->isEnabled() &&
                 !form->Action("Run1")->isEnabled();
    QMenu* edit = form->findChild<QMenu*>("Edit1");
    form->Edit1Click(edit);
    editMenuDisabled = true;
    for (QAction* a : edit->actions())
      if (!a->isSeparator()) editMenuDisabled &= !a->isEnabled();
    form->File1Click();
    EXPECT_FALSE(form->Action("NewAction")->isEnabled());
    EXPECT_FALSE(form->Action("OpenAction")->isEnabled());
    EXPECT_EQ(form->StatusText(3), "Running Search...");
    EXPECT_TRUE(form->CodeMemo().ReadOnly());
  });
  form->RunButtonClick();
  EXPECT_TRUE(runRefused);
  EXPECT_TRUE(editMenuDisabled);
  EXPECT_TRUE(shortCutsOff);
  // After the run the Edit and Tools menus' short-cuts work again without
  // the menus being opened.
  for (const char* n : {"SearchAction", "ReplaceAction", "GoToLine1", "InsertTime1",
                        "SelectAllAction", "InspectAction"})
    EXPECT_TRUE(form->Action(n)->isEnabled()) << n;
  form->File1Click();
  EXPECT_TRUE(form->Action("NewAction")->isEnabled());
  const TStrings& result = form->ResultMemo().Lines();
  EXPECT_TRUE(HasLine(result, "Stop Reason: stoped by user"));
  EXPECT_EQ(dialogs.Log().back().Text, "Are you sure to stop optimal search!");
  const std::vector<double> best = form->Engine().Pop.BestPosition;
  ASSERT_FALSE(best.empty());

  // Resume goes on from the kept population: three more steps stay where the
  // stopped search was (a new population would start anywhere).
  StopAfter(1);
  form->Resume1Click();
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Stop Reason: maximum iterations reached"));
  ASSERT_EQ(form->Engine().Pop.BestPosition.size(), best.size());
  for (std::size_t d = 0; d < best.size(); ++d)
    EXPECT_NEAR(form->Engine().Pop.BestPosition[d], best[d], 1e-3 * (1 + std::fabs(best[d])));
  // A changed population cannot be resumed.
  SetText("DESizeBox", "30");
  EXPECT_FALSE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
}

TEST_F(MainWindowTest, StopAnsweredNoLeavesTheRunGoing) {
  Start({kLinear});
  StopAfter(100000000);
  bool stillRunning = false;
  int asked = 0;
  RunWhileSearching(
      [&] {
        if (asked++ == 0) {
          dialogs.PushResult(mrNo);
          form->StopButtonClick();
          stillRunning = form->SearchRunning();
          return true;
        }
        dialogs.PushResult(mrYes);
        form->StopButtonClick();
        return false;
      },
      10);
  EXPECT_TRUE(stillRunning);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Stop Reason: stoped by user"));
}

// F10 while a long model is read (the read lets the window handle its
// events): after the question every stop asks, the run ends there, before
// any search and without a message of its own, and the window is idle.
TEST_F(MainWindowTest, StopWhileTheModelIsReadEndsTheRun) {
  const int count = 300000;
  std::string text = "variables x, y;\n";
  for (int i = 0; i < count; ++i) text += "parameter p" + std::to_string(i) + " [0, 1];\n";
  text += "function y = p0*x;\ndata;\n1 2\n2 3\n3 4\n";
  const std::string model = work + "Many.mff";
  test::WriteText(model, text);
  Start({model});
  bool searching = true;
  auto* timer = new QTimer(form.get());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, form.get(), [&, timer] {
    if (form->Get<QToolButton>("RunButton")->isEnabled()) return;  // not in the run yet
    timer->stop();
    searching = form->SearchRunning();
    dialogs.PushResult(mrYes);
    Key(Qt::Key_F10);
  });
  timer->start();
  Key(Qt::Key_F9);

  EXPECT_FALSE(searching);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Are you sure to stop optimal search!"});
  EXPECT_LT(form->Engine().Model.ParameterCount, count);
  EXPECT_EQ(form->Engine().Run.Iteration, 0);
  EXPECT_FALSE(HasPrefix(form->ResultMemo().Lines(), "Stop Reason: "));
  EXPECT_FALSE(form->SearchRunning());
  EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
  EXPECT_FALSE(form->Get<QToolButton>("StopButton")->isEnabled());
  EXPECT_FALSE(form->CodeMemo().ReadOnly());
}

TEST_F(MainWindowTest, EverySettingsCheckNamesTheBoxAndFocusesIt) {
  struct Case {
    int Algorithm;
    const char* Box;
    const char* Value;
    const char* Message;
  } cases[] = {
      {1, "PopulationBox2", "", "No value for \"Population Size\"!"},
      {1, "PopulationBox2", "1", "\"Population Size\"must be bigger than 2!"},
      {1, "PCBox2", "", "No value for \"Crossover Rate\"!"},
      {1, "PMBox2", "", "No value for \"Mutation Rate\"!"},
      {2, "SizeBox", "", "No value for \"Population Size\"!"},
      {2, "SizeBox", "0", "\"Population Size\"must be bigger than 0!"},
      {2, "C1Box", "", "No value for \"Learning Factor C1\"!"},
      {2, "C2Box", "", "No value for \"Learning Factor C2\"!"},
      {3, "DESizeBox", "", "No value for \"Population Size\"!"},
      {3, "DESizeBox", "0", "\"Population Size\"must be bigger than 0!"},
      {3, "PMBox3", "", "No value for \"Mutatuin Rate\"!"},
      {3, "PCBox3", "", "No value for \"Crossover Rate\"!"},
      {0, "SizeBox1", "", "No value for \"Population Size\"!"},
      // Rates outside their meaning.
      {1, "PCBox2", "5", "\"Crossover Rate\" must be from 0 to 1!"},
      {1, "PMBox2", "9", "\"Mutation Rate\" must be from 0 to 1!"},
      {2, "C1Box", "-1", "\"Learning Factor C1\" must not be below 0!"},
      {2, "InterBox", "-0.1", "\"Inertia Weight W\" must not be below 0!"},
      {3, "PMBox3", "-3", "\"Mutation Rate F\" must not be below 0!"},
      {3, "PCBox3", "7", "\"Crossover Rate\" must be from 0 to 1!"},
  };
  Start({kLinear});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Box);
    Page().Get<TRadioGroupBox>("RadioGroup2")->SetItemIndex(c.Algorithm);
    Page().RadioGroup2Click();
    QWidget* box = Page().Control(c.Box);
    const std::string old = qobject_cast<QComboBox*>(box)
                                ? qobject_cast<QComboBox*>(box)->currentText().toStdString()
                                : std::string();
    SetText(c.Box, c.Value);
    form->SetActivePageIndex(0);
    dialogs.ClearLog();
    form->RunButtonClick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.Message);
    EXPECT_EQ(form->ActivePageIndex(), 1);
    QWidget* focus = form->focusWidget();
    EXPECT_TRUE(focus == box || box->isAncestorOf(focus));
    EXPECT_FALSE(form->SearchRunning());
    // A refused run gives the run commands back as they were.
    EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
    EXPECT_FALSE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
    SetText(c.Box, old);
  }
  // A swarm whose learning factors add up to 4 or less.
  Page().Get<TRadioGroupBox>("RadioGroup2")->SetItemIndex(2);
  SetText("C1Box", "2");
  SetText("C2Box", "2");
  dialogs.ClearLog();
  form->RunButtonClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"For CFPSO, C1+C2 should be bigger than 4!"});
}

// The stop criterion's box and the rates are refused like the population
// boxes: the message names the box, the settings page shows it (on its
// "Options" view) with the focus, and nothing runs.
TEST_F(MainWindowTest, StopAndRateChecksNameTheBoxAndFocusIt) {
  struct Case {
    const char* Criterion;
    std::map<std::string, std::string> Texts;
    const char* Box;
    const char* Message;
  } cases[] = {
      {"RB2", {{"ComboBox1", "0"}}, "ComboBox1", "\"Max. Iterations\" must be bigger than 0!"},
      {"RB2",
       {{"ComboBox1", "12x"}},
       "ComboBox1",
       "Wrong value for \"Max. Iterations\": \"12x\" is not a whole number!"},
      {"RB3", {{"SSEEdit", "0"}}, "SSEEdit", "\"RMSE\" must be bigger than 0!"},
      {"RB3",
       {{"SSEEdit", "abc"}},
       "SSEEdit",
       "Wrong value for \"RMSE\": \"abc\" is not a number!"},
      {"RB4",
       {{"REdit", "2"}},
       "REdit",
       "\"Determination Coef. (DC)\" must be bigger than 0 and smaller than 1!"},
      {"RB4", {{"CBB2", "0"}}, "CBB2", "\"Update Rate\" must be bigger than 0!"},
      {"RB4",
       {{"FileEdit", "r.csv"}, {"SREdit", "0"}},
       "SREdit",
       "\"Results Save Rate\" must be bigger than 0!"},
  };
  Start({kLinear});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Box);
    Page().Get<QRadioButton>(c.Criterion)->click();  // as the user does: its box opens
    std::map<std::string, std::string> old;
    for (const auto& [box, value] : c.Texts) {
      QWidget* w = Page().Control(box);
      old[box] = qobject_cast<QComboBox*>(w)
                     ? qobject_cast<QComboBox*>(w)->currentText().toStdString()
                     : qobject_cast<QLineEdit*>(w)->text().toStdString();
      SetText(box, value);
    }
    // The "Main" view and another page are shown when the run starts.
    Page().Get<QToolButton>("MainBT")->setChecked(true);
    form->SetActivePageIndex(0);
    dialogs.ClearLog();
    form->RunButtonClick();
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0], c.Message);
    EXPECT_EQ(form->ActivePageIndex(), 1);
    EXPECT_FALSE(Page().Control("OptionPanel")->isHidden());
    QWidget* box = Page().Control(c.Box);
    QWidget* focus = form->focusWidget();
    EXPECT_TRUE(focus == box || box->isAncestorOf(focus));
    EXPECT_FALSE(form->SearchRunning());
    EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
    for (const auto& [name, value] : old) SetText(name, value);
  }
}

// A settings file of an earlier version (the same keys: the controls' names)
// gives its values to the next run, its numbers read with "." also where
// the user's locale writes ",".
TEST_F(MainWindowTest, AnEarlierSettingsFileStillSetsTheRun) {
  test::WriteText(SettingsFileName(),
                  "[TFitForm]\n"
                  "RadioGroup2_ItemIndex=1\n"
                  "PopulationBox2_Text=12\n"
                  "PCBox2_Text=0.6\n"
                  "PMBox2_Text=0.05\n"
                  "STGroup2_Tag=2\n"
                  "TSBox2_Checked=True\n"
                  "TSEdit2_Text=0.3\n"
                  "RB1_Checked=False\n"
                  "RB2_Checked=True\n"
                  "RB3_Checked=False\n"
                  "RB4_Checked=False\n"
                  "ComboBox1_Text=7\n"
                  "SSEEdit_Text=0.001\n"
                  "REdit_Text=0.99\n"
                  "CBB2_Text=1\n");
  struct TCommaLocale {
    TCommaLocale() {
      FormatSettings().DecimalSeparator = ',';
      FormatSettings().ThousandSeparator = '.';
    }
    ~TCommaLocale() { FormatSettings() = TFormatSettings::Invariant(); }
  } locale;
  // Whole numbers only: the model's own numbers are not this test's subject.
  const std::string model = work + "line.mff";
  test::WriteText(model,
                  "variables x, y;\nparameters a [0, 5], b [0, 5];\nfunction y = a*x + b;\n"
                  "data;\n1 3\n2 5\n3 7\n4 9\n");
  Start({model});
  form->RunButtonClick();
  ASSERT_TRUE(Messages().empty()) << Messages()[0];
  const TSearchSettings& s = form->RunSettings();
  EXPECT_EQ(s.Algorithm, TAlgorithm::Genetic);
  EXPECT_EQ(s.PopulationSize, 12);
  EXPECT_EQ(s.CrossoverRate, 0.6);
  EXPECT_EQ(s.MutationRate, 0.05);
  EXPECT_EQ(s.SelectionType, TSelectionType::Tournament);
  EXPECT_TRUE(s.Truncation);
  EXPECT_EQ(s.TruncationThreshold, 0.3);
  EXPECT_EQ(s.StopCriterion, crMaxIterations);
  EXPECT_EQ(s.MaxIterations, 7);
  EXPECT_EQ(s.UpdateRate, 1);
  EXPECT_EQ(form->Engine().Pop.PopSize, 12);
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 8"));
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Algorithms: Genetic Algorithms"));
}

// An exclusive model runs the genetic algorithm on whole, encoded genes and
// the settings page shows that for its runs; the next model, without the
// statement, runs the user's own choice again (real genes), and the
// settings file keeps the user's choice. (The switch stayed for every model
// opened afterwards: "Sensor Calibration" fitted whole numbers.)
TEST_F(MainWindowTest, AnExclusiveModelsGeneCodingHoldsForItsOwnRunsOnly) {
  Start({kOrdering});
  form->Engine().Run.Random.SetSeed(7);
  form->RunButtonClick();
  ASSERT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(form->RunSettings().Algorithm, TAlgorithm::Genetic);
  EXPECT_TRUE(form->RunSettings().EncodeDecode);
  EXPECT_EQ(form->RunSettings().GeneDecimals, 0);
  EXPECT_EQ(Page().Get<TRadioGroupBox>("RadioGroup2")->ItemIndex(), 1);
  EXPECT_EQ(Page().Get<TRadioGroupBox>("BinCheckBox")->ItemIndex(), 1);
  EXPECT_EQ(Page().Get<QComboBox>("ComboBox2")->currentText().toStdString(), "0");
  EXPECT_FALSE(Page().Control("GAPanel")->isHidden());

  ASSERT_TRUE(form->OpenModel(kCalibration));
  StopAfter(300);
  form->RunButtonClick();
  ASSERT_TRUE(Messages().empty()) << Messages()[0];
  EXPECT_EQ(form->RunSettings().Algorithm, TAlgorithm::DifferentialEvolution);
  EXPECT_FALSE(form->RunSettings().EncodeDecode);
  EXPECT_FALSE(form->Engine().Model.EncodeDecode);
  EXPECT_EQ(Page().Get<TRadioGroupBox>("RadioGroup2")->ItemIndex(), 3);
  EXPECT_EQ(Page().Get<TRadioGroupBox>("BinCheckBox")->ItemIndex(), 0);
  EXPECT_EQ(Page().Get<QComboBox>("ComboBox2")->currentText().toStdString(), "4");
  EXPECT_FALSE(Page().Control("DEPanel")->isHidden());
  // Real genes: the fit is near the known curve, not on whole numbers.
  const Double1Array& best = form->Engine().Pop.BestPosition;
  ASSERT_EQ(best.size(), 3u);
  EXPECT_NE(best[1], std::round(best[1]));
  EXPECT_NEAR(best[1], 2.1, 0.1);
  const std::vector<std::string> report = Lines(form->ResultMemo().Lines());
  EXPECT_NE(std::find_if(report.begin(), report.end(),
                         [](const std::string& l) {
                           return l.rfind("Algorithms: Differential Evoluation", 0) == 0;
                         }),
            report.end());

  // Closed while the exclusive model's coding is shown, the window keeps
  // the user's choice.
  ASSERT_TRUE(form->OpenModel(kOrdering));
  form->RunButtonClick();
  EXPECT_EQ(Page().Get<TRadioGroupBox>("RadioGroup2")->ItemIndex(), 1);
  Restart();
  EXPECT_EQ(Page().Get<TRadioGroupBox>("RadioGroup2")->ItemIndex(), 3);
  EXPECT_EQ(Page().Get<TRadioGroupBox>("BinCheckBox")->ItemIndex(), 0);
  EXPECT_EQ(Page().Get<QComboBox>("ComboBox2")->currentText().toStdString(), "4");
}

TEST_F(MainWindowTest, SettingsAndRecentFilesSurviveARestart) {
  Start({kLinear});
  Page().Get<TRadioGroupBox>("RadioGroup2")->SetItemIndex(1);
  Page().RadioGroup2Click();
  SetText("PopulationBox2", "30");
  Page().Get<QComboBox>("STGroup2")->setCurrentIndex(2);
  Page().Get<QRadioButton>("RB2")->setChecked(true);
  SetText("ComboBox1", "500");
  SetText("FileEdit", "results.csv");
  Page().Get<QCheckBox>("TSBox2")->setChecked(true);
  form->AddRecentFile(kTwo);
  Restart();
  TFitSettings s;
  Page().ReadInto(s);
  EXPECT_EQ(s.ItemIndex(TSettingName::Algorithm), 1);
  EXPECT_FALSE(Page().Control("GAPanel")->isHidden());
  EXPECT_EQ(s.Text(TSettingName::GaPopulationSize), "30");
  EXPECT_EQ(s.ItemIndex(TSettingName::SelectionType), 2);
  EXPECT_TRUE(s.Checked(TSettingName::StopByMaxIterations));
  EXPECT_FALSE(s.Checked(TSettingName::StopByDC));
  EXPECT_EQ(s.Text(TSettingName::MaxIterations), "500");
  EXPECT_TRUE(s.Checked(TSettingName::Truncation));
  EXPECT_EQ(s.Text(TSettingName::ResultsFile), "");  // the log names are not kept
  ASSERT_EQ(form->ReopenFileList().Count(), 2);
  EXPECT_EQ(form->ReopenFileList()[0], kTwo);
  EXPECT_EQ(form->ReopenFileList()[1], kLinear);
  // Twelve names come back as the first ten.
  for (int i = 0; i < 12; ++i) form->ReopenFileList().Insert(0, Format("/m/%d.mff", i));
  Restart();
  ASSERT_EQ(form->ReopenFileList().Count(), 10);
  EXPECT_EQ(form->ReopenFileList()[0], "/m/11.mff");
}

TEST_F(MainWindowTest, SavedModelReadsBackAndSavesByteForByte) {
  Start();
  form->CodeMemo().Lines().SetText("Title \"Saved\";\nParameters a, b;\nVariable x, y;\n");
  const std::string file = work + "saved.mff";
  dialogs.PushFile(file);
  ASSERT_TRUE(form->SaveActionExecute());
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [" + file + "]");
  EXPECT_FALSE(form->CodeMemo().Modified());
  const std::string first = test::ReadText(file);
  const std::vector<std::string> lines = Lines(form->CodeMemo().Lines());
  form->NewActionExecute();
  dialogs.PushFile(file);
  form->OpenActionExecute();
  EXPECT_EQ(Lines(form->CodeMemo().Lines()), lines);
  ASSERT_TRUE(form->SaveActionExecute());  // named now: no dialog
  EXPECT_EQ(test::ReadText(file), first);
  EXPECT_EQ(dialogs.Pending(), 0u);

  // The exports of the named model carry the exporters' own title.
  for (auto [name, filter, title] : {std::tuple{"saved.html", 2, "<title>Untitled</title>"},
                                     {"saved.rtf", 3, "{\\title Untitled}"}}) {
    TScriptedDialogs::TAnswer exported;
    exported.Files = {work + name};
    exported.FilterIndex = filter;
    dialogs.Push(exported);
    ASSERT_TRUE(form->SaveAsActionExecute());
    EXPECT_NE(test::ReadText(work + name).find(title), std::string::npos) << name;
  }
}

TEST_F(MainWindowTest, FileFaultsAreReportedAndNothingIsLost) {
  Start();
  // A damaged collection is reported, not shown as binary text.
  const std::string damaged = work + "damaged.mff";
  test::WriteText(damaged, std::string("&*\x01\x02\x03\x04\x05\x06\x07\x08\xff\xff", 12));
  form->OpenModel(damaged);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("damaged.mff"), std::string::npos);
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [Untitled]");
  EXPECT_EQ(form->CodeMemo().Lines()[0], "Title \"Type your title here\";");

  // An export does not rename the document.
  form->CodeMemo().SetCaretXY(TPoint(1, 4));
  form->CodeMemo().SetSelText("Parameters a;\n");
  ASSERT_TRUE(form->CodeMemo().Modified());
  TScriptedDialogs::TAnswer html;
  html.Files = {work + "model.html"};
  html.FilterIndex = 2;
  dialogs.Push(html);
  ASSERT_TRUE(form->SaveAsActionExecute());
  EXPECT_TRUE(FileExists(work + "model.html"));
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [Untitled]");
  EXPECT_TRUE(form->CodeMemo().Modified());

  // "Yes, save" whose save is cancelled keeps the model.
  dialogs.PushResult(mrYes);
  dialogs.PushResult(mrCancel);
  form->NewActionExecute();
  EXPECT_EQ(form->CodeMemo().Lines().Count(), 5);
  // Cancel at the question keeps the window open.
  dialogs.PushResult(mrCancel);
  EXPECT_FALSE(form->FormCloseQuery());
  EXPECT_TRUE(form->isVisible());

  // A recent file that is gone is reported and dropped.
  form->CodeMemo().SetModified(false);
  form->AddRecentFile(work + "gone.mff");
  form->OpenRecentFile(work + "gone.mff");
  EXPECT_EQ(Messages().back(), "File \"" + work + "gone.mff\" not exist!");
  EXPECT_EQ(form->ReopenFileList().IndexOf(work + "gone.mff"), -1);
}

// No to the save question, then an open that fails (a damaged model file
// chosen in Open, from the recent files or dropped, a recent file that is
// gone): the edited model stays with its changes marked, and Exit asks
// about them. (No cleared the mark: Exit then ended the program without a
// question and the changes were lost.)
TEST_F(MainWindowTest, NoThenAnOpenThatFailsKeepsTheModelsChanges) {
  const std::string damaged = work + "damaged.mff";
  test::WriteText(damaged, std::string("&*\x01\x02\x03\x04\x05\x06\x07\x08\xff\xff", 12));
  const std::string gone = work + "gone.mff";
  Start({kLinear});
  form->CodeMemo().SetCaretXY(TPoint(1, 1));
  form->CodeMemo().SetSelText("// edited\n");
  ASSERT_TRUE(form->CodeMemo().Modified());
  const std::vector<std::string> edited = Lines(form->CodeMemo().Lines());
  const std::string question = "File \"Linear Fit.mff\" has been modified, save it!";
  // Each way scripts its answers in the order they are asked: No to the
  // save question.
  auto recent = [&](const std::string& name) {
    form->AddRecentFile(name);
    dialogs.PushResult(mrNo);
    form->OpenRecentFile(name);
  };
  const struct {
    const char* How;
    std::string Name;
    std::function<void(const std::string&)> Open;
  } ways[] = {
      {"Open", damaged,
       [&](const std::string& name) {
         dialogs.PushFile(name);
         dialogs.PushResult(mrNo);
         form->OpenActionExecute();
       }},
      {"a damaged recent file", damaged, recent},
      {"a recent file that is gone", gone, recent},
      {"a drop", damaged,
       [&](const std::string& name) {
         dialogs.PushResult(mrNo);
         form->CodeMemoDropFiles({name});
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.How);
    dialogs.ClearLog();
    way.Open(way.Name);
    ASSERT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[0], question);
    EXPECT_NE(Messages()[1].find(way.Name), std::string::npos) << Messages()[1];
    EXPECT_TRUE(form->CodeMemo().Modified());
    EXPECT_EQ(form->StatusText(1), "Modified");
    EXPECT_EQ(Lines(form->CodeMemo().Lines()), edited);
    EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [" + kLinear + "]");
  }
  // Exit asks about the changes; Cancel keeps the window.
  dialogs.ClearLog();
  dialogs.PushResult(mrCancel);
  form->ExitActionExecute();
  EXPECT_EQ(Messages(), std::vector<std::string>{question});
  EXPECT_TRUE(form->isVisible());
}

// A save that the disk cannot take names the file and the system's reason,
// both for an export to a text file (Save As) and for Save of a model read
// from a plain-text file; the file keeps what it held and the model stays
// modified.
TEST_F(MainWindowTest, ASaveTheDiskCannotTakeNamesTheFileAndTheReason) {
  Start();
  const std::string text = "Title \"Long\";\n" + std::string(20000, '/') + "\n";
  const struct {
    const char* How;
    std::string File;
    std::function<bool(const std::string&)> Save;
  } roads[] = {
      {"Save As a text file", work + "export.txt",
       [&](const std::string& file) {
         TScriptedDialogs::TAnswer answer;
         answer.Files = {file};
         answer.FilterIndex = 4;
         dialogs.Push(answer);
         return form->SaveAsActionExecute();
       }},
      {"Save of a plain-text model", work + "plain.model",
       [&](const std::string& file) {
         EXPECT_TRUE(form->OpenModel(file));
         form->CodeMemo().Lines().SetText(text);
         form->CodeMemo().SetModified(true);
         return form->SaveActionExecute();
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.How);
    test::WriteText(road.File, "old contents\n");
    form->CodeMemo().Lines().SetText(text);
    form->CodeMemo().SetModified(true);
    dialogs.ClearLog();
    bool saved = true;
    {
      const test::TFileSizeLimit limit(1000);
      ASSERT_TRUE(limit.Set());
      saved = road.Save(road.File);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Cannot write file \"" + road.File + "\". File too large"});
    EXPECT_EQ(test::ReadText(road.File), "old contents\n");
    EXPECT_TRUE(form->CodeMemo().Modified());
  }
}

// A model name that is no regular file (a pipe, a device, a folder) is
// refused with its reason, as the data sheet refuses it, however it comes
// (the command line, Open, a recent file, a drop), without waiting for a
// pipe's writer; the model shown stays.
TEST_F(MainWindowTest, AModelThatIsNoRegularFileIsRefusedWithItsReason) {
  const std::string pipe = work + "pipe.mff";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  Start({pipe});
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Cannot open file \"" + pipe + "\". Not a regular file");
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [Untitled]");
  EXPECT_EQ(form->CodeMemo().Lines()[0], "Title \"Type your title here\";");

  ASSERT_TRUE(form->OpenModel(kLinear));
  const std::vector<std::string> shown = Lines(form->CodeMemo().Lines());
  const struct {
    const char* How;
    std::function<void(const std::string&)> Open;
  } ways[] = {
      {"Open",
       [&](const std::string& name) {
         dialogs.PushFile(name);
         dialogs.PushResult(mrNo);
         form->OpenActionExecute();
       }},
      {"a recent file",
       [&](const std::string& name) {
         form->AddRecentFile(name);
         form->OpenRecentFile(name);
       }},
      {"a drop", [&](const std::string& name) { form->CodeMemoDropFiles({name}); }},
  };
  const std::pair<std::string, std::string> names[] = {
      {pipe, "Not a regular file"}, {"/dev/null", "Not a regular file"}, {work, "Is a directory"}};
  for (const auto& way : ways)
    for (const auto& [name, reason] : names) {
      SCOPED_TRACE(std::string(way.How) + ": " + name);
      dialogs.ClearLog();
      way.Open(name);
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0], "Cannot open file \"" + name + "\". " + reason);
      EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [" + kLinear + "]");
      EXPECT_EQ(Lines(form->CodeMemo().Lines()), shown);
    }
}

TEST_F(MainWindowTest, InsertFileDataKeepsTheResultText) {
  Start({kLinear});
  StopAfter(100);
  form->RunButtonClick();
  const std::vector<std::string> report = Lines(form->ResultMemo().Lines());
  const std::string data = work + "data.csv";
  test::WriteText(data, "1;2\n3;4\n");
  form->CodeMemo().SetCaretXY(TPoint(1, 1));
  dialogs.PushFile(data);
  form->InsertFileData1Click();
  EXPECT_EQ(form->CodeMemo().Lines()[0], "1;2");
  EXPECT_EQ(Lines(form->ResultMemo().Lines()), report);
}

TEST_F(MainWindowTest, ClosingDuringARunStopsItThenCloses) {
  Start({kLinear});
  StopAfter(100000000);
  bool keptOpen = false;
  RunWhileSearching([&] {
    if (!keptOpen) {
      dialogs.PushResult(mrNo);
      form->close();
      keptOpen = form->isVisible() && form->SearchRunning();
      return true;
    }
    dialogs.PushResult(mrYes);
    form->close();
    return false;
  });
  EXPECT_TRUE(keptOpen);
  EXPECT_EQ(dialogs.Log().back().Text, "The procedure of optimization is running, stop it?");
  EXPECT_FALSE(form->SearchRunning());
  QApplication::processEvents();
  EXPECT_FALSE(form->isVisible());
}

// Closing during a run, Yes to stopping: a changed model in no file is
// saved first. The save dialog cancelled, or a save that fails (a name
// inside a regular file, which no one may create, root neither), stops the
// search and keeps the window open with the model and its changes, as a
// close while idle does; the next Exit asks about them. (The window closed
// once the search had unwound, the model in no file.)
TEST_F(MainWindowTest, ClosingDuringARunKeepsTheModelWhenItsSaveDoesNotHappen) {
  const std::string blocker = work + "blocker";
  test::WriteText(blocker, "a file, no folder");
  const std::string model =
      "Variables x, y;\nParameters a [0, 10];\nFunction y = a*x;\ndata;\n0 1\n1 0\n2 1\n3 0\n";
  const struct {
    const char* How;
    std::vector<std::string> Files;
    std::string Error;
  } saves[] = {
      {"cancelled", {}, ""},
      {"failed", {blocker + "/model.mff"}, "Cannot create file \"" + blocker + "/model.mff"},
  };
  for (const auto& save : saves) {
    SCOPED_TRACE(save.How);
    dialogs.ClearLog();
    Start();
    form->CodeMemo().Lines().SetText(model);
    form->CodeMemo().SetModified(true);
    const std::vector<std::string> shown = Lines(form->CodeMemo().Lines());
    StopAfter(100000000);
    RunWhileSearching([&] {
      dialogs.PushResult(mrYes);
      TScriptedDialogs::TAnswer answer;
      answer.Files = save.Files;
      answer.Result = save.Files.empty() ? mrCancel : mrOk;
      dialogs.Push(answer);
      form->close();
      return false;
    });
    QApplication::processEvents();
    EXPECT_FALSE(form->SearchRunning());
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.Pending(), 0u);
    const std::vector<std::string> messages = Messages();
    ASSERT_EQ(messages.size(), save.Error.empty() ? 1u : 2u);
    EXPECT_EQ(messages[0], "The procedure of optimization is running, stop it?");
    if (!save.Error.empty()) {
      EXPECT_EQ(messages[1].rfind(save.Error, 0), 0u) << messages[1];
    }
    EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [Untitled]");
    EXPECT_EQ(Lines(form->CodeMemo().Lines()), shown);
    EXPECT_TRUE(form->CodeMemo().Modified());
    dialogs.ClearLog();
    dialogs.PushResult(mrCancel);
    form->ExitActionExecute();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"File \"Untitled\" has been modified, save it!"});
    EXPECT_TRUE(form->isVisible());
    form->CodeMemo().SetModified(false);
    form->close();
  }
}

// A close that the data sheet refuses (its question cancelled) leaves the
// window open with everything as it was: after No to the model's question
// the changes stay marked and the next Exit asks again; after a close
// during a run, the end of the next run does not close the window. (No
// cleared the mark, and the next Exit closed without a question; the close
// asked for during the first run came back at the end of the next.)
TEST_F(MainWindowTest, ACloseTheDataSheetRefusesLeavesTheWindowAsItWas) {
  // The sheet's Cancel, the first time it is asked each time Refuse is set.
  auto refuse = std::make_shared<bool>(true);
  auto asked = std::make_shared<int>(0);
  TFitFormHooks hooks;
  hooks.CloseSheet = [refuse, asked] {
    ++*asked;
    return !std::exchange(*refuse, false);
  };
  Start({kLinear}, hooks);
  form->CodeMemo().SetCaretXY(TPoint(1, 1));
  form->CodeMemo().SetSelText("// edited\n");
  const std::string question = "File \"Linear Fit.mff\" has been modified, save it!";
  dialogs.PushResult(mrNo);
  form->ExitActionExecute();
  EXPECT_EQ(*asked, 1);
  ASSERT_TRUE(form->isVisible());
  EXPECT_TRUE(form->CodeMemo().Modified());
  dialogs.ClearLog();
  dialogs.PushResult(mrCancel);
  form->ExitActionExecute();
  EXPECT_EQ(Messages(), std::vector<std::string>{question});
  EXPECT_EQ(*asked, 1);
  ASSERT_TRUE(form->isVisible());

  // Unchanged, closed during a run: the close comes when the search has
  // unwound, and the sheet refuses it.
  form->CodeMemo().SetModified(false);
  *refuse = true;
  StopAfter(100000000);
  RunWhileSearching([&] {
    dialogs.PushResult(mrYes);
    form->close();
    return false;
  });
  QApplication::processEvents();
  EXPECT_EQ(*asked, 2);
  ASSERT_TRUE(form->isVisible());
  StopAfter(100);
  form->RunButtonClick();
  QApplication::processEvents();
  EXPECT_EQ(*asked, 2);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindowTest, SeveralFunctionsGetTheirListAndTheirOwnResults) {
  TRecordingSheet sheet;
  TFitFormHooks hooks;
  hooks.ShowSheet = [&](bool& created) -> TResultSheet* {
    created = true;
    return &sheet;
  };
  Start({kTwo}, hooks);
  StopAfter(200);
  form->RunButtonClick();
  auto* list = form->Get<QTreeWidget>("FunctionListBox");
  EXPECT_FALSE(form->Get<QWidget>("LeftPanel")->isHidden());
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Functions");
  EXPECT_EQ(list->headerItem()->text(1).toStdString(), "R");
  ASSERT_EQ(form->FunctionResults().size(), 2u);
  for (int k = 0; k < 2; ++k)
    EXPECT_EQ(list->topLevelItem(k)->text(1).toStdString(),
              Format("%0.6g", form->FunctionResults()[std::size_t(k)].Statistics.R));
  // The first function's text and chart come back from the list.
  list->setCurrentItem(list->topLevelItem(0));
  EXPECT_EQ(form->Engine().Model.CurrentFunction, 0);
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "====== Output Results ====="));
  EXPECT_EQ(form->ResultSeries()[1]->Count(), int(form->FunctionResults()[0].Observed.size()));
  // Catch Data: two columns per function, from the first data file.
  form->CatchDataClick();
  const int rows = int(form->FunctionResults()[0].Observed.size());
  EXPECT_EQ(sheet.Cells[std::make_pair(0, 0)], form->FunctionResults()[0].Output);
  EXPECT_EQ(sheet.Cells[std::make_pair(2, 0)], form->FunctionResults()[1].Output);
  EXPECT_EQ(sheet.Cells[std::make_pair(3, 1)], "Cal. " + form->FunctionResults()[1].Output);
  EXPECT_EQ(sheet.Cells.count({3, rows + 1}), 1u);
  EXPECT_EQ(sheet.Cells.count({4, 0}), 0u);
  EXPECT_EQ(sheet.Merges, (std::vector<std::string>{"0,0,2", "2,0,2"}));
}

// The line under the result chart of a function model with several data
// sets gives the figures of its fit, which fits the first set. (It showed
// the figures a program model keeps per data set, which a function model
// never fills: all 0.)
TEST_F(MainWindowTest, TheChartsFootGivesTheFiguresOfTheFitOfAModelWithSeveralDataSets) {
  const auto foot = [&] {
    const TStringList& text = form->FitChart().Foot().Text();
    return text.Count() == 1 ? text[0]
                             : std::string("(") + std::to_string(text.Count()) + " lines)";
  };
  const auto figures = [](double R, double DC, double RMSE, double SSE) {
    return "R=" + Format("%0.4g", R) + "; DC=" + Format("%0.4g", DC) +
           "; RMSE=" + Format("%0.4g", RMSE) + "; SSE=" + Format("%0.4g", SSE);
  };
  const std::string dir = work + "two-sets/";
  std::filesystem::create_directories(dir);
  {
    std::ofstream a(dir + "a.txt"), b(dir + "b.txt");
    for (int x = 0; x < 10; ++x) a << x << " " << 2 * x + 1 << "\n";
    for (int x = 10; x < 20; ++x) b << x << " " << 5 * x - 30 << "\n";
    std::ofstream(dir + "sets.mff") << "variables x, y;\nparameters a [0, 10], b [-50, 50];\n"
                                       "function y = a*x + b;\ndatafile a.txt;\ndatafile b.txt;\n";
  }
  Start({dir + "sets.mff"});
  StopAfter(200);
  form->RunButtonClick();
  const TEngineState& S = form->Engine();
  ASSERT_GT(S.Pop.BestDC, 0.99);
  EXPECT_EQ(foot(), figures(S.Pop.BestR, S.Pop.BestDC, S.Pop.BestRMSE, S.Pop.BestSSE));
}

// Catch Data with the program's data sheet window: the finished fit's
// observed and calculated values land in the window's current worksheet;
// a modified sheet is asked about before it is replaced, and a sheet
// window that was closed is made anew.
TEST_F(MainWindowTest, CatchDataWritesTheFitIntoTheDataSheetWindow) {
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  Start({kLinear}, hooks);
  StopAfter(300);
  form->RunButtonClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TChartSeries& calc = *form->ResultSeries()[0];
  const TChartSeries& target = *form->ResultSeries()[1];
  const int rows = target.Count();
  ASSERT_GT(rows, 2);
  auto expectResults = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_NE(SpreadForm, nullptr);
    EXPECT_TRUE(SpreadForm->isVisible());
    EXPECT_FALSE(SpreadForm->Modified());
    TXLSheet& sheet = *SpreadForm->CurrentSheet();
    EXPECT_EQ(SpreadForm->CurrentSheet(), SpreadForm->Document().Worksheet(1));
    EXPECT_EQ(sheet.GetCellText(0, 0), "y");
    const TXLUnion* head = sheet.Section(skClient).UnionAt(1, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->Rect, TRect(0, 0, 2, 1));
    EXPECT_EQ(sheet.GetCellText(0, 1), "Obs. y");
    EXPECT_EQ(sheet.GetCellText(1, 1), "Cal. y");
    for (int i = 0; i < rows; ++i) {
      EXPECT_DOUBLE_EQ(sheet.GetCellFloat(0, i + 2), target.GetYValue(i)) << "row " << i;
      EXPECT_EQ(sheet.GetCellText(1, i + 2), FormatFloat("0.00000", calc.GetYValue(i)))
          << "row " << i;
    }
    EXPECT_EQ(sheet.GetCellText(0, rows + 2), "");
    EXPECT_EQ(sheet.GetCellText(2, 1), "");
  };

  form->CatchDataClick();
  expectResults("a new sheet window");
  EXPECT_TRUE(dialogs.Log().empty());

  // A modified sheet: Cancel leaves it as it is; No replaces it.
  TSpreadForm* shown = SpreadForm;
  shown->CurrentSheet()->SetCellText(5, 5, "mine");
  shown->SetModified(true);
  dialogs.PushResult(mrCancel);
  form->CatchDataClick();
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log().back().Text, "Spread sheet has been modified, save it?");
  EXPECT_EQ(shown->CurrentSheet()->GetCellText(5, 5), "mine");
  EXPECT_TRUE(shown->Modified());
  // So do Escape and the box closed with its window's close, for which the
  // question's Cancel stands.
  {
    test::TActedBoxes boxes;
    SetDialogService(&boxes);
    for (const test::TBoxAct act : {test::TBoxAct::Escape, test::TBoxAct::Close}) {
      SCOPED_TRACE(test::BoxActName(act));
      boxes.ClearBoxes();
      boxes.PushAct(act);
      form->CatchDataClick();
      EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{kModifiedQuestion});
      EXPECT_EQ(SpreadForm, shown);
      EXPECT_EQ(shown->CurrentSheet()->GetCellText(5, 5), "mine");
      EXPECT_TRUE(shown->Modified());
    }
    SetDialogService(&dialogs);
  }
  dialogs.PushResult(mrNo);
  form->CatchDataClick();
  EXPECT_EQ(dialogs.Log().size(), 2u);
  EXPECT_EQ(SpreadForm, shown);
  EXPECT_EQ(SpreadForm->CurrentSheet()->GetCellText(5, 5), "");
  expectResults("the same window, a new document");

  // Closed, the window is gone; the next Catch Data makes a new one.
  shown->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(SpreadForm, nullptr);
  form->CatchDataClick();
  expectResults("a window made again");
  EXPECT_EQ(dialogs.Log().size(), 2u);
}

// Catch Data and View replace the data sheet's document only once nothing
// of it would be lost: Yes to the sheet's question (asked as the main
// window asks: "Confirmation", Yes, No, Cancel) runs the sheet's own save
// road, as its File › New does. A file that cannot hold the document (a
// text file while another worksheet holds a text, a workbook whose last
// save cut a text) is never written in its place: a message says why and
// Save As asks for another file, as it does at once for a document that
// has no file yet, and again while the file chosen falls short. Cancelled,
// the document, its file and the results stay; a sheet document chosen
// keeps every worksheet, and then the document is replaced. (Yes wrote the
// document's own file again, or the text file chosen, and replaced the
// document: what that file could not hold was in no file.)
TEST_F(MainWindowTest, CatchDataAndViewReplaceTheSheetOnlyOnceItsDocumentIsInAFile) {
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  // Two functions: the results list holds a line to View.
  Start({kTwo}, hooks);
  StopAfter(100);
  form->RunButtonClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  form->CatchDataClick();
  ASSERT_NE(SpreadForm, nullptr);
  TSpreadForm& sheet = *SpreadForm;
  TSpreadDocument& doc = sheet.Document();
  auto* list = form->Get<QTreeWidget>("FunctionListBox");
  ASSERT_GT(list->topLevelItemCount(), 0);
  list->setCurrentItem(list->topLevelItem(0));
  const std::vector<std::string> results = Lines(form->ResultMemo().Lines());

  const std::string longText(69998, 'a');
  struct TDocument {
    const char* name;
    // The cell that must reach a file: worksheet, row of column A, text.
    int worksheet, row;
    std::string text;
    // Builds the document in the sheet window as a user would; its file
    // ("" for none yet).
    std::function<std::string()> make;
  };
  const TDocument documents[] = {
      {"a text file and a second worksheet", 2, 0, "two",
       [&] {
         doc.Worksheet(2)->SetCellText(0, 0, "two");
         doc.Worksheet(1)->SetCellText(0, 0, "one");
         dialogs.PushFile(work + "one.txt");
         EXPECT_TRUE(doc.SaveAsCommand());  // its warning: Sheet2 was not saved
         doc.Worksheet(1)->SetCellText(1, 0, "more");
         doc.SetModified(true);
         return work + "one.txt";
       }},
      {"a workbook that cut a text", 2, 0, longText,
       [&] {
         doc.Worksheet(1)->SetCellText(0, 0, "one");
         doc.Worksheet(2)->SetCellText(0, 0, longText);
         dialogs.PushFile(work + "long.xls");
         EXPECT_TRUE(doc.SaveAsCommand());  // its warning: a text was cut
         return work + "long.xls";
       }},
      {"an untitled document", 2, 0, "twob",
       [&] {
         doc.Worksheet(2)->SetCellText(0, 0, "twob");
         doc.SetModified(true);
         return std::string();
       }},
      {"a text file of Sheet1 with Sheet2 shown", 1, 15, "16",
       [&] {
         for (int r = 0; r < 16; ++r) doc.Worksheet(1)->SetCellText(0, r, std::to_string(r + 1));
         dialogs.PushFile(work + "own.txt");
         EXPECT_TRUE(doc.SaveAsCommand());
         doc.SelectNode(doc.Tree().Item(2));
         doc.Worksheet(2)->SetCellText(0, 0, "x");
         doc.SetModified(true);
         return work + "own.txt";
       }},
  };
  struct TRoad {
    const char* name;
    std::function<void()> run;
    const char* caption;  // of the new document
  };
  const TRoad roads[] = {
      {"Catch Data", [&] { form->CatchDataClick(); }, "Quorvane SpreadSheet - [Untitled]"},
      {"View", [&] { form->ViewActionExecute(); }, "Quorvane Data Editor - ["},
  };
  const std::string fresh = work + "fresh.txt";
  for (const TDocument& d : documents) {
    for (const TRoad& road : roads) {
      for (const bool chooses : {false, true}) {
        SCOPED_TRACE(std::string(road.name) + ", " + d.name +
                     (chooses ? ", saved" : ", cancelled"));
        const std::string kept = work + "kept.ssf";
        std::filesystem::remove(kept);
        std::filesystem::remove(fresh);
        sheet.NewUntitled();
        dialogs.ClearLog();
        const std::string file = d.make();
        ASSERT_TRUE(doc.Modified());
        const std::string before = file.empty() ? std::string() : readFileBytes(file);
        dialogs.ClearLog();

        dialogs.PushResult(mrYes);
        if (file.empty()) {
          // No file yet: Save As at once; a text file chosen falls short
          // (its warning), and the question comes again.
          dialogs.PushFile(fresh);
          dialogs.PushResult(mrOk);
          dialogs.PushResult(mrYes);
        }
        dialogs.PushResult(mrOk);
        dialogs.PushFileOrCancel(chooses ? kept : "");
        road.run();
        EXPECT_EQ(dialogs.Pending(), 0u);

        std::vector<std::string> kinds;
        for (const auto& e : dialogs.Log()) kinds.push_back(e.Kind + " " + e.Caption);
        EXPECT_EQ(kinds, file.empty() ? (std::vector<std::string>{
                                            "Message Confirmation", "Save ", "Message Warning",
                                            "Message Confirmation", "Message Information", "Save "})
                                      : (std::vector<std::string>{"Message Confirmation",
                                                                  "Message Information", "Save "}));
        for (const auto& e : dialogs.Log()) {
          if (e.Caption != "Confirmation") continue;
          EXPECT_EQ(e.Text, kModifiedQuestion);
          EXPECT_EQ(e.Type, mtConfirmation);
          EXPECT_EQ(e.Buttons, mbYesNoCancel);
        }
        if (dialogs.Log().size() >= 2) {
          const std::string why = dialogs.Log()[dialogs.Log().size() - 2].Text;
          EXPECT_NE(why.find("\"" + (file.empty() ? fresh : file) + "\""), std::string::npos)
              << why;
        }
        // The document's file is never written again.
        if (!file.empty()) {
          EXPECT_TRUE(readFileBytes(file) == before);
        }
        EXPECT_EQ(Lines(form->ResultMemo().Lines()), results);
        if (!chooses) {
          EXPECT_TRUE(doc.Modified());
          ASSERT_NE(doc.Worksheet(d.worksheet), nullptr);
          EXPECT_TRUE(doc.Worksheet(d.worksheet)->GetCellText(0, d.row) == d.text);
          EXPECT_EQ(doc.FileName(), file.empty() ? fresh : file);
          EXPECT_FALSE(FileExists(kept));
        } else {
          TSpreadDocument back;
          back.LoadSsf(kept, false);
          ASSERT_NE(back.Worksheet(d.worksheet), nullptr);
          EXPECT_TRUE(back.Worksheet(d.worksheet)->GetCellText(0, d.row) == d.text);
          // Then the document was replaced.
          EXPECT_FALSE(doc.Modified());
          EXPECT_EQ(doc.Caption().rfind(road.caption, 0), 0u) << doc.Caption();
          EXPECT_EQ(doc.Worksheet(2)->GetCellText(0, 0), "");
        }
      }
    }
  }
}

// A best that leaves a row not computable (every a in [2, 3] overflows
// a*1e308): the message says so, the report, the chart and Catch Data show
// the row as not computable, never as 0.
TEST_F(MainWindowTest, ARowNotComputableIsShownAsSuchEverywhere) {
  const std::string model = work + "overflow.mff";
  {
    TStringList l;
    for (const char* line : {"title Overflow;", "variables x, y;", "parameters a [2, 3], b;",
                             "function y = a*x + b;", "data;", "1e308 3.75", "2 6", "3 8.5"})
      l.Add(line);
    l.SaveToFile(model);
  }
  TRecordingSheet sheet;
  TFitFormHooks hooks;
  hooks.ShowSheet = [&](bool& created) -> TResultSheet* {
    created = true;
    return &sheet;
  };
  Start({model}, hooks);
  StopAfter(50);
  form->RunButtonClick();
  EXPECT_EQ(Messages(), std::vector<std::string>{"No parameters were found that compute every "
                                                 "row: with the values shown, 1 of 3 rows of y "
                                                 "are not computable."});
  const TStrings& result = form->ResultMemo().Lines();
  EXPECT_TRUE(HasLine(result, "Rows not computable: 1 of 3"));
  EXPECT_TRUE(HasLine(result, "1\t3.75\tnot computable"));
  EXPECT_TRUE(HasLine(result, "Root of Mean Square Error (RMSE): not computable"));
  EXPECT_TRUE(HasLine(result, "Correlation Coef. (R): not computable"));
  ASSERT_EQ(form->ResultSeries().size(), 2u);
  const TChartSeries& calc = *form->ResultSeries()[0];
  ASSERT_EQ(calc.Count(), 3);
  EXPECT_TRUE(calc.IsNull(0));
  EXPECT_FALSE(calc.IsNull(1));
  form->CatchDataClick();
  EXPECT_EQ(sheet.Cells[std::make_pair(1, 2)], "not computable");
  EXPECT_EQ(sheet.Cells[std::make_pair(1, 3)].find("not"), std::string::npos);
}

// Three functions: the second one's squared errors overflow at x = 100
// (b*x^100 is near 1e200 there) for every b the search draws, though every
// row computes; the third one's first row has no value (c/(x - 1) at x = 1).
// The second function's statistics show as not computable in the function
// list, its copies and its report, never as 0 or -100, while the first
// function's are numbers; the third function's table, shown again from the
// list, writes its row as not computable; the user is told of each.
TEST_F(MainWindowTest, StatisticsNeverComputedShowAsSuchInTheLists) {
  const std::string model = work + "three.mff";
  {
    TStringList l;
    for (const char* line :
         {"title Three;", "variables x, y, z, w;", "parameters a [0, 5], b [1, 2], c [1, 2];",
          "function y = a*x;", "function z = b*x^100;", "function w = c/(x - 1);", "data;",
          "1 2.1 1 5", "2 3.9 2 1.4", "3 6.2 3 0.8", "100 199 4 0.02"})
      l.Add(line);
    l.SaveToFile(model);
  }
  Start({model});
  StopAfter(50);
  form->RunButtonClick();
  EXPECT_EQ(Messages(),
            (std::vector<std::string>{"With the values shown, R, DC, SSE and RMSE of z could not "
                                      "be computed: their sums exceed the range of numbers.",
                                      "No parameters were found that compute every row: with the "
                                      "values shown, 1 of 4 rows of w are not computable."}));
  const auto& results = form->FunctionResults();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(std::isfinite(results[0].Statistics.R));
  EXPECT_TRUE(std::isnan(results[1].Statistics.R));
  auto* list = form->Get<QTreeWidget>("FunctionListBox");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  for (int measure = 0; measure < 4; ++measure) {
    form->SetPopupComponent("FunctionListBox");
    form->R1Click(measure);
    EXPECT_NE(list->topLevelItem(0)->text(1).toStdString(), "not computable");
    EXPECT_EQ(list->topLevelItem(1)->text(1).toStdString(), "not computable") << measure;
  }
  form->CopyAll1Click();
  const std::string all = Clipboard().AsText();
  EXPECT_NE(all.find("\r\nz\tnot computable\tnot computable\tnot computable\tnot computable"),
            std::string::npos)
      << all;
  // The second function's page: its report.
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Correlation Coef. (R): not computable"));
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Determination Coef. (DC): not computable"));
  // The third function's page: its table again, the raising row as such.
  list->setCurrentItem(list->topLevelItem(2));
  EXPECT_EQ(form->Engine().Model.CurrentFunction, 2);
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "1\t5\tnot computable"));
}

// View Chromosomes opens a data sheet window of its own (not the program's
// data sheet), modal, holding the population; closing it frees it.
TEST_F(MainWindowTest, ViewChromosomesShowsThePopulationInASheetWindowOfItsOwn) {
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  Start({kLinear}, hooks);
  StopAfter(50);
  form->RunButtonClick();
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  const TEngineState& S = form->Engine();
  ASSERT_GT(S.Pop.PopSize, 1);
  std::vector<std::vector<std::string>> seen;
  bool modal = false;
  QPointer<TSpreadForm> shown;
  QTimer::singleShot(0, form.get(), [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TSpreadForm*>(w); f && f->isVisible()) shown = f;
    if (!shown) return;
    modal = shown->isModal();
    TXLSheet& sheet = *shown->CurrentSheet();
    for (int row = 0; row < 3; ++row)
      seen.push_back({sheet.GetCellText(0, row), sheet.GetCellText(1, row)});
    seen.push_back({sheet.GetCellText(0, S.Pop.PopSize + 1)});
    shown->close();
  });
  form->ViewChromosomes1Click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(modal);
  EXPECT_EQ(SpreadForm, nullptr);
  EXPECT_TRUE(shown.isNull());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"", S.Model.ParameterNames[0]}));
  EXPECT_EQ(seen[1][0], "Chrom-1");
  EXPECT_EQ(seen[1][1], Format("%0.7g", S.Pop.Population[0][0]));
  EXPECT_EQ(seen[2][0], "Chrom-2");
  EXPECT_EQ(seen[3][0], "Best Chrom");
}

// The population's own data sheet window (View Chromosomes), changed by the
// user, stays open with what it holds while the question of its closing is
// left without an answer (Escape, or the box closed with its window's
// close); No closes it. (Both were taken as No.)
TEST_F(MainWindowTest, ThePopulationsSheetStaysWhileItsQuestionIsLeftUnanswered) {
  using test::TBoxAct;
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  Start({}, hooks);
  test::TActedBoxes boxes;
  SetDialogService(&boxes);
  std::vector<std::string> kept;  // what the window held after each act
  QPointer<TSpreadForm> shown;
  QTimer::singleShot(0, form.get(), [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TSpreadForm*>(w); f && f->isVisible()) shown = f;
    if (!shown) return;
    shown->CurrentSheet()->SetCellText(0, 0, "DDD");
    shown->SetModified(true);
    for (const TBoxAct act : {TBoxAct::Escape, TBoxAct::Close}) {
      boxes.PushAct(act);
      shown->close();
      kept.push_back(shown && shown->isVisible() && shown->Modified()
                         ? shown->CurrentSheet()->GetCellText(0, 0)
                         : "closed");
    }
    boxes.PushAct(TBoxAct::No);
    shown->close();
  });
  form->Hooks().ShowChromosomes({{"", "a"}, {"Chrom-1", "1"}});
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetDialogService(&dialogs);
  EXPECT_EQ(kept, (std::vector<std::string>{"DDD", "DDD"}));
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>(3, kModifiedQuestion));
  EXPECT_TRUE(shown.isNull());
}

// The X-Y chart of a finished function shows the line the engine kept for
// it; a stop during the first of two functions ends the whole run and gives
// the window back.
TEST_F(MainWindowTest, FunctionChartUsesTheKeptLineAndAStopEndsAllFunctions) {
  Start({kTwo});
  StopAfter(200);
  form->RunButtonClick();
  ASSERT_EQ(form->FunctionResults().size(), 2u);
  auto* list = form->Get<QTreeWidget>("FunctionListBox");
  list->setCurrentItem(list->topLevelItem(0));
  form->LineLineChart1Click(1);
  const TFunctionResult& first = form->FunctionResults()[0];
  const TChartSeries& line = *form->ResultSeries()[1];
  ASSERT_EQ(line.Count(), 2);
  EXPECT_EQ(line.GetXValue(0), first.Line.X1);
  EXPECT_EQ(line.GetYValue(0), first.Line.Y1);
  EXPECT_EQ(line.GetXValue(1), first.Line.X2);
  EXPECT_EQ(line.GetYValue(1), first.Line.Y2);
  EXPECT_EQ(form->ResultSeries()[0]->Count(), int(first.Observed.size()));

  StopAfter(100000000);
  StopWhileRunning();
  form->RunButtonClick();
  EXPECT_EQ(form->FunctionResults().size(), 1u);
  EXPECT_EQ(form->Engine().Run.StopCode, scUserStop);
  EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
  EXPECT_FALSE(form->Get<QToolButton>("StopButton")->isEnabled());
  EXPECT_FALSE(form->CodeMemo().ReadOnly());
  EXPECT_EQ(form->StatusText(3), "");
}

TEST_F(MainWindowTest, OptimisationShowsItsTextWithoutTheChart) {
  Start({kRosenbrock});
  StopAfter(200);
  form->RunButtonClick();
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(form->Get<QWidget>("Panel11")->isHidden());
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "====== Results ======"));
}

// Replace (Ctrl+R) shows the editor's "Replace text"; each occurrence is
// asked about in "Confirm replace", placed under the occurrence's line and
// naming the replacement; "Yes to all" replaces the rest without asking.
// The texts go into the histories that the next search offers.
TEST_F(MainWindowTest, ReplaceAsksInTheConfirmDialogBesideEachOccurrence) {
  Start();
  TCodeEdit& code = form->CodeMemo();
  code.SetText("alpha beta\nbeta gamma beta\n");
  code.SetCaretXY(TPoint(1, 1));
  TScriptedDialogs::TAnswer replace;
  replace.Form = [](TFormSpec& f) {
    f.Find("cbSearchText")->Text = "beta";
    f.Find("cbReplaceText")->Text = "delta";
  };
  dialogs.Push(replace);
  std::vector<TFormSpec> asked;
  for (int answer : {TConfirmReplaceDialog::mrNo, TConfirmReplaceDialog::mrYesToAll}) {
    TScriptedDialogs::TAnswer confirm;
    confirm.Result = answer;
    confirm.Form = [&asked](TFormSpec& f) { asked.push_back(f); };
    dialogs.Push(confirm);
  }
  form->Action("ReplaceAction")->trigger();
  std::vector<std::string> forms;
  for (const auto& e : dialogs.Log())
    if (e.Kind == "Form") forms.push_back(e.Caption);
  EXPECT_EQ(forms,
            (std::vector<std::string>{"Replace text", "Confirm replace", "Confirm replace"}));
  // The first occurrence was skipped, the other two replaced at once.
  EXPECT_EQ(code.Lines()[0], "alpha beta");
  EXPECT_EQ(code.Lines()[1], "delta gamma delta");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Find("lblConfirmation")->Caption, "Replace this occurence of \"delta\"?");
  EXPECT_EQ(asked[0].Find("btnReplaceAll")->Caption, "Yes to &all");
  // Under the first line's occurrence ("beta" from column 7), then under
  // the second line's.
  auto* editor = form->Get<TCodeEditWidget>("CodeMemo");
  const auto screenOf = [&](TPoint at) {
    const TPoint p = code.RowColumnToPixels(at);
    return editor->viewport()->mapToGlobal(QPoint(p.X, p.Y));
  };
  EXPECT_EQ(asked[0].Left, screenOf(TPoint(7, 1)).x());
  EXPECT_EQ(asked[0].Top, screenOf(TPoint(7, 1)).y() + code.LineHeight() + 4);
  EXPECT_EQ(asked[1].Top, screenOf(TPoint(1, 2)).y() + code.LineHeight() + 4);

  // Search (Ctrl+F) shows "Search Text" with the search history.
  std::vector<std::string> history;
  TScriptedDialogs::TAnswer search;
  search.Form = [&history](TFormSpec& f) {
    history = f.Find("cbSearchText")->Items;
    EXPECT_EQ(f.Find("cbReplaceText"), nullptr);
    f.Find("cbSearchText")->Text = "gamma";
  };
  dialogs.Push(search);
  code.SetCaretXY(TPoint(1, 1));
  form->Action("SearchAction")->trigger();
  EXPECT_EQ(dialogs.Log().back().Caption, "Search Text");
  EXPECT_EQ(history, (std::vector<std::string>{"beta"}));
  EXPECT_EQ(code.SelText(), "gamma");
  EXPECT_EQ(form->SearchState().ReplaceHistory, "delta");
  EXPECT_EQ(form->SearchState().SearchHistory, "gamma\r\nbeta");

  // A replacement equal to the found text never asks.
  dialogs.ClearLog();
  TScriptedDialogs::TAnswer same;
  same.Form = [](TFormSpec& f) {
    f.Find("cbSearchText")->Text = "delta";
    f.Find("cbReplaceText")->Text = "delta";
  };
  dialogs.Push(same);
  form->SearchState().FromCaret = false;
  form->SearchReplaceText(true);
  ASSERT_EQ(dialogs.Log().size(), 1u);
  EXPECT_EQ(dialogs.Log()[0].Caption, "Replace text");
}

// "Text not found" stays in status panel 3 whatever the search did to the
// caret: forwards from a selection whose caret is at its start, backwards
// after a match.
TEST_F(MainWindowTest, TextNotFoundStaysInTheStatusBar) {
  Start();
  TCodeEdit& code = form->CodeMemo();
  code.SetText("alpha beta\n");
  form->SearchState().SearchText = "zeta";
  form->SearchState().FromCaret = true;
  code.PlaceCaretAndSelection(TPoint(1, 1), TPoint(6, 1), TPoint(1, 1));
  form->Action("SearchNextAction")->trigger();
  EXPECT_EQ(code.CaretXY(), TPoint(6, 1));
  EXPECT_EQ(form->StatusText(3), "Text not found");

  form->SearchState().SearchText = "beta";
  form->SearchState().FromCaret = false;
  form->SearchNextActionExecute();
  EXPECT_EQ(code.SelText(), "beta");
  EXPECT_EQ(form->StatusText(3), "");
  form->SearchState().SearchText = "zeta";
  form->SearchState().FromCaret = true;
  form->SearchPrevActionExecute();
  EXPECT_EQ(code.CaretXY(), TPoint(7, 1));
  EXPECT_EQ(form->StatusText(3), "Text not found");
  // Typing on empties it.
  code.CommandProcessor(ecChar, 'x', nullptr);
  EXPECT_EQ(form->StatusText(3), "");
}

// A model file dropped on the model editor from another program opens as
// the model; the editor takes the drag only for files.
TEST_F(MainWindowTest, ModelFileDroppedOnTheEditorOpensIt) {
  Start();
  QWidget* viewport = form->Get<TCodeEditWidget>("CodeMemo")->viewport();
  const QPoint at(40, 40);
  QMimeData text;
  text.setText("not a file");
  QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &refused);
  EXPECT_FALSE(refused.isAccepted());

  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QStr(kLinear))});
  QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(form->CodeMemo().Lines()[1], "title Linear Fit;");
}

TEST_F(MainWindowTest, CommandLineExtensionsAreTakenWithoutRegardToCase) {
  const std::string upper = work + "LINE.MFF";
  std::filesystem::copy_file(kLinear, upper);
  Start({upper});
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [" + upper + "]");
  EXPECT_EQ(form->CodeMemo().Lines()[1], "title Linear Fit;");
  EXPECT_EQ(form->ReopenFileList()[0], upper);
}

TEST_F(MainWindowTest, SheetFileFromTheCommandLineGoesToTheSheetWindow) {
  std::string opened;
  TFitFormHooks hooks;
  hooks.OpenSheetFile = [&](const std::string& name) { opened = name; };
  Start({work + "table.ssf"}, hooks);
  QApplication::processEvents();
  EXPECT_EQ(opened, work + "table.ssf");
  // No new model is started for it.
  EXPECT_EQ(form->windowTitle().toStdString(), "Quorvane - [Untitled]");
  EXPECT_EQ(form->CodeMemo().Lines().Count(), 0);
}

// With the data sheet window connected, a ".ssf" on the command line opens
// in it as a data editor document.
TEST_F(MainWindowTest, SheetFileFromTheCommandLineOpensInTheDataSheetWindow) {
  const std::string file = work + "table.ssf";
  {
    TSpreadDocument d;
    d.NewDocument(1);
    d.Worksheet(1)->SetCellText(0, 0, "kept");
    d.SaveSsf(file);
  }
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  Start({file}, hooks);
  QApplication::processEvents();
  ASSERT_NE(SpreadForm, nullptr);
  EXPECT_TRUE(SpreadForm->isVisible());
  EXPECT_EQ(SpreadForm->windowTitle().toStdString(), "Quorvane Data Editor - [" + file + "]");
  EXPECT_EQ(SpreadForm->CurrentSheet()->GetCellText(0, 0), "kept");
  EXPECT_FALSE(SpreadForm->Modified());
  EXPECT_TRUE(Messages().empty());
}

// Exit ends the program with the data sheet window open: the sheet asks
// about its unsaved changes and closes with the main window; a save the
// user asked for that did not happen keeps both open.
TEST_F(MainWindowTest, ExitClosesTheDataSheetWindowAfterItsQuestion) {
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  Start({}, hooks);
  TSpreadForm* sheet = &ShowSpreadForm();
  sheet->CurrentSheet()->SetCellText(0, 0, "unsaved");
  sheet->SetModified(true);
  // Yes, then the save dialog cancelled: nothing closes.
  dialogs.PushResult(mrYes);
  TScriptedDialogs::TAnswer cancel;
  cancel.Result = mrCancel;
  dialogs.Push(cancel);
  form->ExitActionExecute();
  QApplication::processEvents();
  ASSERT_EQ(Messages(), std::vector<std::string>{"Spread sheet has been modified, save it?"});
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(SpreadForm, sheet);
  EXPECT_TRUE(sheet->isVisible());
  // No: the sheet closes unsaved, and the main window with it.
  dialogs.ClearLog();
  dialogs.PushResult(mrNo);
  form->ExitActionExecute();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Spread sheet has been modified, save it?"});
  EXPECT_EQ(SpreadForm, nullptr);
  EXPECT_FALSE(form->isVisible());
}

// The data sheet's question at the program's end left without an answer
// (Escape, or the box closed with its window's close) keeps both windows
// open, the sheet with its document and the model with its mark, on every
// road to it: Exit, Escape in the main window and its window's close, each
// after No to the model's question, and the close asked for during a run
// (Yes to stopping it), which comes once the search has unwound. (They were
// taken as No: the program ended, and what the sheet held was in no file.)
TEST_F(MainWindowTest, TheSheetsQuestionLeftUnansweredKeepsBothWindows) {
  using test::TBoxAct;
  TFitFormHooks hooks;
  ConnectDataSheet(hooks);
  Start({kLinear}, hooks);
  TSpreadForm* sheet = &ShowSpreadForm();
  const std::string modelQuestion = "File \"Linear Fit.mff\" has been modified, save it!";
  const std::string stopQuestion = "The procedure of optimization is running, stop it?";
  const struct {
    const char* Name;
    bool Edited;  // the model changed: its question comes first
    std::function<void()> Take;
  } roads[] = {
      {"Exit", true, [&] { form->ExitActionExecute(); }},
      {"Escape", true,
       [&] {
         form->activateWindow();
         QApplication::processEvents();
         Key(Qt::Key_Escape);
       }},
      {"the window's close", true, [&] { EXPECT_FALSE(form->close()); }},
      {"a close during a run", false,
       [&] {
         StopAfter(100000000);
         RunWhileSearching([&] {
           form->close();
           return false;
         });
       }},
  };
  test::TActedBoxes boxes;
  SetDialogService(&boxes);
  for (const auto& road : roads) {
    for (const TBoxAct act : {TBoxAct::Escape, TBoxAct::Close}) {
      SCOPED_TRACE(std::string(road.Name) + ", " + test::BoxActName(act));
      sheet->CurrentSheet()->SetCellText(0, 0, "SHEETTEXT");
      sheet->SetModified(true);
      form->CodeMemo().SetModified(road.Edited);
      boxes.ClearBoxes();
      boxes.PushAct(road.Edited ? TBoxAct::No : TBoxAct::Yes);
      boxes.PushAct(act);
      road.Take();
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_EQ(boxes.Boxes(), (std::vector<std::string>{road.Edited ? modelQuestion : stopQuestion,
                                                         kModifiedQuestion}));
      EXPECT_EQ(boxes.ActsPending(), 0u);
      ASSERT_TRUE(form->isVisible());
      ASSERT_EQ(SpreadForm, sheet);
      EXPECT_TRUE(sheet->isVisible());
      EXPECT_TRUE(sheet->Modified());
      EXPECT_EQ(sheet->CurrentSheet()->GetCellText(0, 0), "SHEETTEXT");
      EXPECT_EQ(form->CodeMemo().Modified(), road.Edited);
      EXPECT_FALSE(form->SearchRunning());
    }
  }
  SetDialogService(&dialogs);
}

TEST_F(MainWindowTest, PopupMenusShowTheItemsOfTheirControl) {
  Start({kLinear});
  QMenu* menu = form->findChild<QMenu*>("EditPopupMenu");
  auto visible = [&] {
    std::vector<std::string> names;
    for (QAction* a : menu->actions())
      if (a->isVisible() && !a->isSeparator()) names.push_back(a->objectName().toStdString());
    return names;
  };
  form->SetPopupComponent("CodeMemo");
  form->EditPopupMenuPopup();
  EXPECT_EQ(visible(), (std::vector<std::string>{"Cut1", "Copy2", "Paste1", "SelectAll1",
                                                 "InsertItem", "ViewChromosomes1"}));
  EXPECT_FALSE(form->Action("Copy2")->isEnabled());  // nothing selected
  form->SetPopupComponent("FitChart");
  form->EditPopupMenuPopup();
  EXPECT_EQ(visible(), (std::vector<std::string>{"Copy2", "LineLineChart1", "PointLineChart1",
                                                 "XYChart1", "SaveChart1", "ViewChromosomes1"}));
  EXPECT_TRUE(form->Action("LineLineChart1")->isChecked());
  form->SetPopupComponent("ResultMemo");
  form->EditPopupMenuPopup();
  EXPECT_EQ(visible(), (std::vector<std::string>{"Copy2", "SelectAll1", "Save2", "Print2",
                                                 "CatchData1", "ViewChromosomes1"}));
  EXPECT_FALSE(form->Action("Save2")->isEnabled());  // no result text yet
}

TEST_F(MainWindowTest, EditingButtonsBelongToTheModelPage) {
  Start();
  for (int page : {1, 2, 0}) {
    form->SetActivePageIndex(page);
    form->PageControl1Change();
    for (const char* n : {"CutButton", "CopyButton", "PasteButton", "UndoButton", "RedoButton",
                          "SearchButton", "ReplaceButton", "PrintButton"})
      EXPECT_EQ(form->Get<QToolButton>(n)->isEnabled(), page == 0) << n << page;
    EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
  }
}

TEST_F(MainWindowTest, ListCopiesAreTabSeparatedWithTheirHeader) {
  Start({kTwo});
  form->SetPopupComponent("FunctionListBox");
  form->Copy3Click();
  EXPECT_EQ(Clipboard().AsText(), "Functions\tR\r\n");
  StopAfter(100);
  form->RunButtonClick();
  form->SetPopupComponent("FunctionListBox");
  form->R1Click(3);
  EXPECT_EQ(ComponentTag(form->Component("Panel11")), 3);
  form->Copy3Click();
  const auto& r = form->FunctionResults();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(Clipboard().AsText(), "Functions\tSSE\r\n" + r[0].Output + "\t" +
                                      Format("%0.6g", r[0].Statistics.SSE) + "\r\n" + r[1].Output +
                                      "\t" + Format("%0.6g", r[1].Statistics.SSE) + "\r\n");
  form->CopyAll1Click();
  const std::string all = Clipboard().AsText();
  EXPECT_EQ(all.substr(0, all.find('\r')), "Function\tR\tDC\tRMSE\tSSE");
  EXPECT_NE(all.find(r[1].Output + Format("\t%0.5f", r[1].Statistics.R)), std::string::npos);
}

TEST_F(MainWindowTest, InspectorShowsTheThreeObjectsAndTheChartsSeries) {
  Start({kLinear});
  StopAfter(50);
  form->RunButtonClick();
  form->InspectActionExecute();
  auto* panel = form->Get<QWidget>("InspectPanel");
  auto* combo = form->Get<QComboBox>("ObjComboBox");
  auto& inspector = form->findChild<TQtPropInspector*>("ObjInspec")->Inspector();
  EXPECT_FALSE(panel->isHidden());
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(2).toStdString(), "Result Chart");
  // The two editors show their published properties and take edits.
  const auto row = [&](const std::string& name) -> TPropertyEditor* {
    for (int i = 0; i < inspector.RowCount(); ++i)
      if (inspector.Row(i).Editor->GetName() == name) return inspector.Row(i).Editor.get();
    return nullptr;
  };
  struct TEditorCase {
    int Index;
    TCodeEdit* Edit;
    const char* Name;
  };
  for (const TEditorCase& c : {TEditorCase{0, &form->CodeMemo(), "CodeMemo"},
                               TEditorCase{1, &form->ResultMemo(), "ResultMemo"}}) {
    combo->setCurrentIndex(c.Index);
    form->ObjComboBoxChange();
    EXPECT_EQ(inspector.InspectedObject().Object, c.Edit) << c.Name;
    for (const char* name : {"Name", "Font", "Gutter", "Lines", "Options", "ReadOnly", "RightEdge",
                             "SelectedColor", "TabWidth", "WantTabs"})
      EXPECT_NE(row(name), nullptr) << c.Name << " " << name;
    ASSERT_NE(row("Name"), nullptr);
    EXPECT_EQ(row("Name")->GetValue(), c.Name);
    // A value typed into the inspector reaches the editor; the name is
    // refused.
    ASSERT_TRUE(inspector.ApplyValue(*row("RightEdge"), "64", false));
    EXPECT_EQ(c.Edit->RightEdge(), 64);
    inspector.ApplyValue(*row("Name"), "Other", false);
    EXPECT_EQ(c.Edit->Name(), c.Name);
  }
  ASSERT_NE(row("InsertCaret"), nullptr);
  EXPECT_EQ(row("InsertCaret")->GetValue(), "ctVerticalLine");
  inspector.ApplyValue(*row("InsertCaret"), "ctBlock", false);
  EXPECT_EQ(form->ResultMemo().InsertCaret(), ctBlock);
  form->ObjComboBoxDropDown();
  ASSERT_EQ(combo->count(), 5);
  EXPECT_EQ(combo->itemText(4).toStdString(), "Series2");
  combo->setCurrentIndex(4);
  form->ObjComboBoxChange();
  EXPECT_EQ(inspector.InspectedObject().Object, form->ResultSeries()[1].get());
  // A run goes back to the chart itself.
  form->RunButtonClick();
  EXPECT_EQ(combo->currentIndex(), 2);
  form->SpeedButton4Click();
  EXPECT_TRUE(panel->isHidden());
}

// An edit through the inspector that changes the model's text marks the
// model modified as typing does, whichever door opened the text dialog: the
// status bar shows the new line count and "Modified", the stopped run can no
// longer be resumed, and Exit asks about the changes. An edit that leaves
// the model's text as it was (Ok without a change, Cancel, another
// property, the result text's lines) marks nothing. (The lines were taken
// without a mark, the status bar counted 0 lines, and Exit closed without
// a question: the edit was in no file.)
TEST_F(MainWindowTest, InspectorEditsOfTheModelTextMarkTheModelModified) {
  const std::string model = work + "Linear Fit.mff";
  std::filesystem::copy_file(kLinear, model);
  const std::string question = "File \"Linear Fit.mff\" has been modified, save it!";
  const auto sendKey = [](QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &e);
  };
  const auto doubleClick = &DoubleClickValue;
  const auto ellipsis = [&](TQtPropInspector& insp) {
    SendMouse(insp.ListButton()->viewport(), QEvent::MouseButtonPress);
    SendMouse(insp.ListButton()->viewport(), QEvent::MouseButtonRelease);
  };
  const auto ctrlEnter = [&](TQtPropInspector& insp) {
    sendKey(insp.Edit(), Qt::Key_Return, Qt::ControlModifier, "\r");
  };
  const auto typeInPlace = [&](TQtPropInspector& insp) {
    sendKey(insp.Edit(), Qt::Key_6, Qt::NoModifier, "6");
    sendKey(insp.Edit(), Qt::Key_4, Qt::NoModifier, "4");
    sendKey(insp.Edit(), Qt::Key_Return, Qt::NoModifier, "\r");
  };
  enum TAnswer { NoDialog, OkWithALineAdded, OkUnchanged, Cancelled };
  const struct {
    const char* Door;
    int Object;  // in the inspector's list: 0 "Code Editor", 1 "Result Memo"
    const char* Row;
    std::function<void(TQtPropInspector&)> Open;
    TAnswer Answer;
    bool ChangesTheModel;
  } doors[] = {
      {"double click on Lines, Ok with a line added", 0, "Lines", doubleClick, OkWithALineAdded,
       true},
      {"the ellipsis button of Lines, Ok with a line added", 0, "Lines", ellipsis, OkWithALineAdded,
       true},
      {"Ctrl+Enter on Lines, Ok with a line added", 0, "Lines", ctrlEnter, OkWithALineAdded, true},
      {"double click on Lines, Ok unchanged", 0, "Lines", doubleClick, OkUnchanged, false},
      {"double click on Lines, Cancel with a line added", 0, "Lines", doubleClick, Cancelled,
       false},
      {"a right edge typed in place", 0, "RightEdge", typeInPlace, NoDialog, false},
      {"the result text's Lines, Ok with a line added", 1, "Lines", doubleClick, OkWithALineAdded,
       false},
  };
  for (const auto& door : doors) {
    SCOPED_TRACE(door.Door);
    Start({model});
    StopAfter(50);
    form->RunButtonClick();
    ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
    // Enter on the results page is the Run command: the program page.
    form->SetActivePageIndex(0);
    TQtPropInspector* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(InspectRow(door.Object, door.Row, shown));
    TQtPropInspector& insp = *shown;
    const std::vector<std::string> before = Lines(form->CodeMemo().Lines());
    bool asked = false;
    if (door.Answer != NoDialog)
      AnswerLinesDialog(
          asked,
          door.Answer == OkUnchanged
              ? std::function<void(QPlainTextEdit&)>()
              : [](QPlainTextEdit& memo) { memo.appendPlainText("// added"); },
          door.Answer != Cancelled);
    door.Open(insp);
    EXPECT_EQ(asked, door.Answer != NoDialog);
    // The edits that leave the model's text reached what they edit.
    if (door.Answer == NoDialog) {
      EXPECT_EQ(form->CodeMemo().RightEdge(), 64);
    }
    if (door.Object == 1) {
      EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "// added"));
    }
    TCodeEdit& code = form->CodeMemo();
    if (door.ChangesTheModel) {
      std::vector<std::string> added = before;
      added.push_back("// added");
      EXPECT_EQ(Lines(code.Lines()), added);
    } else {
      EXPECT_EQ(Lines(code.Lines()), before);
    }
    EXPECT_EQ(code.Modified(), door.ChangesTheModel);
    if (door.ChangesTheModel) {
      // What is typed after the edit and undone again leaves the edit,
      // which no file holds, marked.
      code.CommandProcessor(ecChar, 'x', nullptr);
      form->UndoActionExecute();
      EXPECT_EQ(Lines(code.Lines()).back(), "// added");
      EXPECT_TRUE(code.Modified());
    }
    const TPoint caret = code.CaretXY();
    EXPECT_EQ(form->StatusText(0),
              std::to_string(code.Lines().Count()) + Format(" %6d:%3d ", caret.Y, caret.X));
    EXPECT_EQ(form->StatusText(1), door.ChangesTheModel ? "Modified" : "");
    EXPECT_EQ(form->Get<QToolButton>("ResumeBT1")->isEnabled(), !door.ChangesTheModel);
    // Exit: Cancel to the question keeps the window.
    dialogs.ClearLog();
    if (door.ChangesTheModel) dialogs.PushResult(mrCancel);
    form->ExitActionExecute();
    EXPECT_EQ(Messages(), door.ChangesTheModel ? std::vector<std::string>{question}
                                               : std::vector<std::string>{});
    EXPECT_EQ(form->isVisible(), door.ChangesTheModel);
    form->CodeMemo().SetModified(false);
    form->close();
    form.reset();
  }
}

// A run, or the resumption of a stopped one, refused because its
// parameters log cannot be opened (a folder of its name) changes no file:
// the results log of an earlier run keeps its records. (The results log
// was cut to its header before the parameters log was tried; a resumed
// run started and failed at its first record.)
TEST_F(MainWindowTest, ARunRefusedForALogThatCannotBeOpenedLeavesAnEarlierLog) {
  const std::string results = work + "res.csv", folder = work + "pdir.csv";
  const std::string earlier = "R\tDC\tSSE\tRMSE\n0.9\t0.8\t1\t2\n";
  std::filesystem::create_directories(folder);
  for (const bool resumed : {false, true}) {
    SCOPED_TRACE(resumed ? "Resume" : "Run");
    Start({kLinear});
    if (resumed) {
      StopAfter(50);
      form->RunButtonClick();
      ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
    }
    test::WriteText(results, earlier);
    SetText("FileEdit", results);
    SetText("SREdit", "1");
    SetText("FileEdit1", folder);
    SetText("SREdit1", "1");
    dialogs.ClearLog();
    if (resumed)
      form->Resume1Click();
    else
      form->RunButtonClick();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Cannot open file \"" + folder + "\". Is a directory"});
    EXPECT_FALSE(form->SearchRunning());
    EXPECT_EQ(test::ReadText(results), earlier);
    form->close();
    form.reset();
  }
}

// Ok in the Lines dialog without an edit of its text changes nothing, on a
// model already modified as on one just opened, whatever the text holds (a
// no-break space, a text of one empty line): the text, the caret, the undo
// history and the modified mark stay, and what is typed after it and undone
// leaves the mark as it was. (The lines were taken again: the undo history
// went, the caret went to 1:1, a no-break space became a space and one
// empty line none; typing and undoing then cleared the mark of an edit no
// file held, and Exit asked nothing.)
TEST_F(MainWindowTest, AnUnchangedOkInTheLinesDialogChangesNothing) {
  const std::string question = "File \"model.mff\" has been modified, save it!";
  const struct {
    const char* Model;
    std::string Text;  // the file's
    bool Edited;       // " EDITED" typed at the end of its first line
  } cases[] = {
      {"Linear Fit, edited", test::ReadText(kLinear), true},
      {"Linear Fit, as opened", test::ReadText(kLinear), false},
      {"a no-break space, edited", "Title \"a\u00a0b\";\nParameters a;\n", true},
      {"one empty line", "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Model);
    const std::string model = work + "model.mff";
    test::WriteText(model, c.Text);
    Start({model});
    TCodeEdit& code = form->CodeMemo();
    const std::vector<std::string> opened = Lines(code.Lines());
    if (c.Edited) {
      code.SetCaretXY(TPoint(1, 1));
      code.CommandProcessor(ecLineEnd, 0, nullptr);
      for (char ch : std::string(" EDITED")) code.CommandProcessor(ecChar, char32_t(ch), nullptr);
    }
    ASSERT_EQ(code.Modified(), c.Edited);
    const std::vector<std::string> text = Lines(code.Lines());
    const TPoint caret = code.CaretXY();
    const int undoItems = code.UndoList().ItemCount();
    const std::string status0 = form->StatusText(0), status1 = form->StatusText(1);

    TQtPropInspector* shown = nullptr;
    ASSERT_NO_FATAL_FAILURE(InspectRow(0, "Lines", shown));
    TQtPropInspector& insp = *shown;
    bool asked = false;
    AnswerLinesDialog(asked, {}, true);
    DoubleClickValue(insp);
    ASSERT_TRUE(asked);
    EXPECT_EQ(Lines(code.Lines()), text);
    EXPECT_EQ(code.CaretXY(), caret);
    EXPECT_EQ(code.UndoList().ItemCount(), undoItems);
    EXPECT_EQ(code.Modified(), c.Edited);
    EXPECT_EQ(form->StatusText(0), status0);
    EXPECT_EQ(form->StatusText(1), status1);

    // Undo still goes back to the text as it was opened, and redo forward.
    while (code.UndoList().CanUndo()) form->UndoActionExecute();
    EXPECT_EQ(Lines(code.Lines()), opened);
    EXPECT_FALSE(code.Modified());
    while (code.RedoList().CanUndo()) form->RedoActionExecute();
    EXPECT_EQ(Lines(code.Lines()), text);
    EXPECT_EQ(code.Modified(), c.Edited);

    // "x" typed at the end of the last line and undone.
    code.CommandProcessor(ecEditorBottom, 0, nullptr);
    code.CommandProcessor(ecChar, 'x', nullptr);
    EXPECT_TRUE(code.Modified());
    form->UndoActionExecute();
    EXPECT_EQ(Lines(code.Lines()), text);
    EXPECT_EQ(code.Modified(), c.Edited);
    EXPECT_EQ(form->StatusText(1), c.Edited ? "Modified" : "");
    // Exit asks about an edited model; Cancel keeps the window.
    dialogs.ClearLog();
    if (c.Edited) dialogs.PushResult(mrCancel);
    form->ExitActionExecute();
    EXPECT_EQ(Messages(),
              c.Edited ? std::vector<std::string>{question} : std::vector<std::string>{});
    EXPECT_EQ(form->isVisible(), c.Edited);
    EXPECT_EQ(test::ReadText(model), c.Text);
    form->CodeMemo().SetModified(false);
    form->close();
    form.reset();
  }
}

// "Modified" says that the model's text is not the one last opened or
// saved. Undo past a save (Save, or Save As of the model) back to the text
// as it was opened leaves the mark, since the file holds the words undone:
// the status bar shows it and Exit asks. Redo back to the saved text clears
// it again. (The mark followed the undo list: undoing all cleared it, and
// Exit closed without a question.)
TEST_F(MainWindowTest, UndoPastASaveLeavesTheModelModified) {
  const std::string model = work + "Linear Fit.mff";
  const std::string other = work + "Other.mff";
  const struct {
    const char* Road;
    std::string Saved;  // the file the model is saved in
    std::function<bool()> Save;
  } roads[] = {
      {"Save", model, [&] { return form->SaveActionExecute(); }},
      {"Save As", other,
       [&] {
         dialogs.PushFile(other);
         return form->SaveAsActionExecute();
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    std::filesystem::remove(model);
    std::filesystem::remove(other);
    std::filesystem::copy_file(kLinear, model);
    Start({model});
    TCodeEdit& code = form->CodeMemo();
    const std::vector<std::string> opened = Lines(code.Lines());
    code.SetCaretXY(TPoint(1, 1));
    for (char ch : std::string("word ")) code.CommandProcessor(ecChar, char32_t(ch), nullptr);
    ASSERT_TRUE(road.Save());
    EXPECT_FALSE(code.Modified());
    EXPECT_EQ(form->StatusText(1), "");
    const std::vector<std::string> saved = Lines(code.Lines());
    while (Lines(code.Lines()) != opened && code.UndoList().CanUndo()) form->UndoActionExecute();
    ASSERT_EQ(Lines(code.Lines()), opened);
    EXPECT_TRUE(code.Modified());
    EXPECT_EQ(form->StatusText(1), "Modified");
    const std::string name = std::filesystem::path(road.Saved).filename().string();
    dialogs.ClearLog();
    dialogs.PushResult(mrCancel);
    form->ExitActionExecute();
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"File \"" + name + "\" has been modified, save it!"});
    EXPECT_TRUE(form->isVisible());
    // Redo back to the saved text: not modified, Exit asks nothing.
    while (Lines(code.Lines()) != saved && code.RedoList().CanUndo()) form->RedoActionExecute();
    ASSERT_EQ(Lines(code.Lines()), saved);
    EXPECT_FALSE(code.Modified());
    EXPECT_EQ(form->StatusText(1), "");
    dialogs.ClearLog();
    form->ExitActionExecute();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(form->isVisible());
    form.reset();
    // The file holds the words that were undone.
    Start({road.Saved});
    EXPECT_EQ(Lines(form->CodeMemo().Lines()), saved);
    form->close();
    form.reset();
  }
}

TEST_F(MainWindowTest, ProgramModelListsItsDataFilesAndAsksForTheTestValues) {
  QV_REQUIRE_PEER(!test::FindPeerProgram("/usr/bin/fpc").empty(), "The Pascal compiler fpc");
  std::vector<std::string> asked;
  TFitFormHooks hooks;
  hooks.EditTestValues = [&](const std::vector<std::string>& titles, std::vector<double>& values) {
    asked = titles;
    for (double& v : values) v = 0.5;
    return true;
  };
  Start({kDrift}, hooks);
  StopAfter(100);
  // A program read from a file runs only once the user has said so.
  dialogs.PushResult(mrNo);
  form->RunButtonClick();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("The model \"Sensor Drift Program.mff\" holds a program", 0), 0u);
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(form->ActivePageIndex(), 0);
  dialogs.ClearLog();
  dialogs.PushResult(mrYes);
  form->RunButtonClick();
  ASSERT_EQ(Messages().size(), 1u) << Messages().back();
  EXPECT_EQ(asked, (std::vector<std::string>{"offset for \"sensor C\""}));
  auto* list = form->Get<QTreeWidget>("FunctionListBox");
  EXPECT_EQ(list->headerItem()->text(0).toStdString(), "Data File Names");
  ASSERT_EQ(list->topLevelItemCount(), 3);
  EXPECT_EQ(list->topLevelItem(2)->foreground(0).color(), QColor(Qt::red));
  EXPECT_NE(list->topLevelItem(0)->foreground(0).color(), QColor(Qt::red));
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(form->Engine().Model.CurrentFile, 1);
  EXPECT_EQ(form->ResultSeries()[1]->Count(), form->Engine().Model.PointCount[1]);
  // Asked once: the next run goes straight on.
  dialogs.ClearLog();
  form->RunButtonClick();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(MainWindowTest, GoToLineAndHelpSayWhatTheyCannotDo) {
  Start({kLinear});
  dialogs.PushInput("5");
  form->GoToLine1Click();
  EXPECT_EQ(dialogs.Log().back().Caption, "Go to line");
  EXPECT_EQ(dialogs.Log().back().Text, "Enter Line Number");
  EXPECT_EQ(form->CodeMemo().CaretY(), 5);
  dialogs.PushInput("five");
  form->GoToLine1Click();
  EXPECT_EQ(Messages().back(), "'five' is not a valid line number");
  EXPECT_EQ(form->CodeMemo().CaretY(), 5);

  // The test program's folder holds no help pages: the message names the
  // folders looked in.
  form->Content1Click();
  const std::vector<std::string> folders = HelpFolders(ProgramFolder());
  EXPECT_EQ(Messages().back(), "The help file \"index.html\" is not installed in \"" + folders[0] +
                                   "\" nor in \"" + folders[1] + "\".");
  // The opener runs on its own; its failure is told when it has ended.
  SetShellOpenProgram("/bin/false");
  const std::size_t shown = Messages().size();
  form->HomePage1Click();
  QElapsedTimer waited;
  waited.start();
  while (Messages().size() == shown && waited.elapsed() < 20000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_GT(Messages().size(), shown);
  EXPECT_NE(Messages().back().find("could not be opened"), std::string::npos);
  SetShellOpenProgram("xdg-open");
}

}  // namespace
}  // namespace qv
