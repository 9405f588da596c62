// Resume (F8) in the main window (offscreen, message boxes answered by the
// scripted dialogs), in each mode: curve fitting, optimisation, a program
// model and a fit by several functions. A resumed search goes on from the
// kept population, counts its own iterations from 0 again, and every figure
// of its report (statistics, calculated column, chart) belongs to the
// parameters the report shows. Another model in the editor leaves nothing
// to resume; a resumption refused before its search leaves the stopped
// search to resume.
//
// The program-model case needs Free Pascal (fpc).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "MainWindowFixture.h"
#include "chart/VeZazera.h"
#include "engine/SearchState.h"

namespace qv {
namespace {

const std::string kExamples = std::string(QV_SOURCE_DIR) + "/examples/";
const std::string kDecay = kExamples + "Regression Curve Fit/Exponential Decay.mff";
const std::string kTwo = kExamples + "Regression Curve Fit/Two Functions.mff";
const std::string kQuadratic = kExamples + "Regression Curve Fit/Quadratic Program.mff";
const std::string kRosenbrock = kExamples + "Optimization/Rosenbrock.mff";

bool CompilerFound() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && ::access((dir + "/fpc").c_str(), X_OK) == 0) return true;
  return false;
}

// A model's value at x for the parameters p (in the order of their lines).
using TModelFunction = std::function<double(const std::vector<double>& p, double x)>;

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream s(line);
  for (std::string f; std::getline(s, f, '\t');) fields.push_back(f);
  return fields;
}

// The number after Prefix on the line that starts with it; NaN when none.
double LineValue(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) {
      double v = 0;
      if (TryStrToFloat(Trim(l.substr(prefix.size())), v)) return v;
    }
  return std::nan("");
}

class MainWindowResumeTest : public test::TMainWindowFixture {
 protected:
  static void SetUpTestSuite() { SetUpWindowSuite("main_window_resume"); }
  void SetUp() override { SetUpWindow("main_window_resume"); }

  std::vector<std::string> Report() { return Lines(form->ResultMemo().Lines()); }

  // Every figure of a fitting report against the parameters it shows: the
  // calculated column is the model at those parameters (to the column's
  // digits), and SSE, RMSE and DC are those of that column. X holds the
  // data's first column; Calculated, when given, is what else shows the
  // values (the chart's series, a function's kept result).
  static void ExpectFiguresOfItsParameters(const std::vector<std::string>& report,
                                           const std::vector<std::string>& names,
                                           const std::vector<double>& x,
                                           const std::vector<double>& observed,
                                           const std::vector<double>& calculated,
                                           const TModelFunction& model, double digits) {
    std::vector<double> p;
    for (const auto& n : names) {
      p.push_back(LineValue(report, n + ": "));
      ASSERT_FALSE(std::isnan(p.back())) << "no line for " << n;
    }
    ASSERT_EQ(observed.size(), x.size());
    ASSERT_EQ(calculated.size(), x.size());
    double sse = 0, mean = 0, stt = 0;
    for (double t : observed) mean += t / double(observed.size());
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double y = model(p, x[k]);
      EXPECT_NEAR(calculated[k], y, digits + 1e-9 * std::fabs(y)) << "row " << k + 1;
      sse += (observed[k] - y) * (observed[k] - y);
      stt += (observed[k] - mean) * (observed[k] - mean);
    }
    const double shownSSE = LineValue(report, "Sum of Square Error (SSE): ");
    const double shownRMSE = LineValue(report, "Root of Mean Square Error (RMSE): ");
    const double shownDC = LineValue(report, "Determination Coef. (DC): ");
    EXPECT_NEAR(shownSSE, sse, 1e-6 * (sse + 1e-6));
    EXPECT_NEAR(shownRMSE, std::sqrt(sse / double(x.size())), 1e-6);
    EXPECT_NEAR(shownDC, (stt - sse) / stt, 1e-6);
    EXPECT_GT(LineValue(report, "Correlation Coef. (R): "), 0.9);
  }

  // The observed and calculated columns of the report's table.
  static void TableColumns(const std::vector<std::string>& report, std::vector<double>& observed,
                           std::vector<double>& calculated) {
    observed.clear();
    calculated.clear();
    std::size_t i = 0;
    while (i < report.size() && report[i] != "====== Output Results =====") ++i;
    for (i += 3; i < report.size(); ++i) {
      const auto f = Split(report[i]);
      if (f.size() < 3) break;
      observed.push_back(StrToFloat(f[1]));
      calculated.push_back(StrToFloat(f[2]));
    }
  }

  std::vector<double> FirstColumn() {
    const auto& columns = form->Engine().Model.DataColumns;
    return columns.empty() || columns[0].empty() ? std::vector<double>() : columns[0][0].Values();
  }

  // The report of a one-function fit or a program model, and the chart's
  // calculated series, against the parameters shown.
  void ExpectFitReport(const std::vector<std::string>& names, const TModelFunction& model,
                       double digits) {
    const std::vector<std::string> report = Report();
    std::vector<double> observed, calculated;
    TableColumns(report, observed, calculated);
    ASSERT_FALSE(observed.empty()) << "no table";
    const std::vector<double> x = FirstColumn();
    ExpectFiguresOfItsParameters(report, names, x, observed, calculated, model, digits);
    ASSERT_EQ(form->ResultSeries().size(), 2u);
    const TChartSeries& chart = *form->ResultSeries()[0];
    ASSERT_EQ(chart.Count(), int(observed.size()));
    std::vector<double> charted;
    for (int k = 0; k < chart.Count(); ++k) charted.push_back(chart.GetYValue(k));
    ExpectFiguresOfItsParameters(report, names, x, observed, charted, model, digits);
  }

  // A model of two functions, written into the test's folder: the first
  // fits its data at once (its search ends at the target of DC), the
  // second never.
  std::string TwoFits() {
    const std::string model = work + "Two Fits.mff";
    std::ofstream(model) << "variables x, y, z;\nparameters a [0, 10], b [0, 10];\n"
                            "function y = a*x;\nfunction z = b*x;\ndata;\n"
                            "0 0 1\n1 2 0\n2 4 1\n3 6 0\n4 8 1\n5 10 0\n";
    return model;
  }

  // F8; the resumed search shows no message.
  void Resume() {
    dialogs.ClearLog();
    ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
    Key(Qt::Key_F8);
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_FALSE(form->SearchRunning());
  }

  // Answers the stop question with Yes and presses Stop once the search
  // of function Function has run Iterations iterations.
  void StopAt(int Function, int Iterations) {
    auto* timer = new QTimer(form.get());
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, form.get(), [=, this] {
      const TEngineState& S = form->Engine();
      if (!form->SearchRunning() || S.Model.CurrentFunction != Function ||
          S.Run.Iteration < Iterations)
        return;
      timer->stop();
      timer->deleteLater();
      dialogs.PushResult(mrYes);
      form->StopButtonClick();
    });
    timer->start();
  }
};

const TModelFunction kDecayModel = [](const std::vector<double>& p, double t) {
  return p[0] * std::exp(-p[1] * t);
};

// A finished fit resumed with the same settings, then with a limit of five
// iterations: both reports show the kept best's figures, and each counts
// the iterations of its own search.
TEST_F(MainWindowResumeTest, FittingReportsTheFiguresOfItsParameters) {
  Start({kDecay});
  Key(Qt::Key_F9);
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  ASSERT_TRUE(HasLine(form->ResultMemo().Lines(), "Stop Reason: determination coef. DC reached"));
  ExpectFitReport({"a", "k"}, kDecayModel, 5e-8);
  const double dc = LineValue(Report(), "Determination Coef. (DC): ");

  // The target is met already: the resumed search stops after its first
  // step, its best at least as good as the kept one.
  Resume();
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Stop Reason: determination coef. DC reached"));
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 0"));
  ExpectFitReport({"a", "k"}, kDecayModel, 5e-8);
  EXPECT_GE(LineValue(Report(), "Determination Coef. (DC): "), dc);

  StopAfter(5);
  Resume();
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Stop Reason: maximum iterations reached"));
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 6"));
  ExpectFitReport({"a", "k"}, kDecayModel, 5e-8);
}

// Stopped by the user in a long run: the resumed search starts from the
// stopped one's best and counts from 0 again.
TEST_F(MainWindowResumeTest, FittingStoppedByTheUserGoesOnFromItsBest) {
  Start({kDecay});
  StopAfter(100000000);
  StopAt(0, 40);
  Key(Qt::Key_F9);
  ASSERT_TRUE(HasLine(form->ResultMemo().Lines(), "Stop Reason: stoped by user"));
  ExpectFitReport({"a", "k"}, kDecayModel, 5e-8);
  const double sse = LineValue(Report(), "Sum of Square Error (SSE): ");

  StopAfter(3);
  Resume();
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 4"));
  ExpectFitReport({"a", "k"}, kDecayModel, 5e-8);
  EXPECT_LE(LineValue(Report(), "Sum of Square Error (SSE): "), sse);
}

// Optimisation: the reported value is the objective at the reported
// parameters, after the run and after Resume.
TEST_F(MainWindowResumeTest, OptimisationReportsTheValueOfItsParameters) {
  Start({kRosenbrock});
  StopAfter(200);
  auto expectValue = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<std::string> report = Report();
    const double x = LineValue(report, "x: "), y = LineValue(report, "y: ");
    const double value = (1 - x) * (1 - x) + 100 * (y - x * x) * (y - x * x);
    EXPECT_NEAR(LineValue(report, "Min. Value: "), value, 1e-9 * (1 + value));
    EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "====== Finished ======"));
  };
  Key(Qt::Key_F9);
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  expectValue("run");
  const double best = LineValue(Report(), "Min. Value: ");
  StopAfter(20);
  Resume();
  expectValue("resumed");
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 21"));
  EXPECT_LE(LineValue(Report(), "Min. Value: "), best);
}

// A program model: its table, statistics and chart after Resume belong to
// the parameters shown.
TEST_F(MainWindowResumeTest, ProgramModelReportsTheFiguresOfItsParameters) {
  ASSERT_TRUE(CompilerFound()) << "Free Pascal (fpc) is needed: run scripts/install-deps.sh";
  const TModelFunction quadratic = [](const std::vector<double>& p, double x) {
    return p[0] * x * x + p[1] * x + p[2];
  };
  Start({kQuadratic});
  dialogs.PushResult(mrYes);  // compile and run the model's program
  Key(Qt::Key_F9);
  ASSERT_TRUE(Messages().size() == 1) << Messages().back();
  ASSERT_TRUE(
      HasLine(form->ResultMemo().Lines(), "Stop Reason: Determination Correlation DC reached"));
  ExpectFitReport({"a", "b", "c"}, quadratic, 5e-6);
  // The target is met already: the resumed search stops after its first
  // step.
  Resume();
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 0"));
  ExpectFitReport({"a", "b", "c"}, quadratic, 5e-6);
  StopAfter(10);
  Resume();
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 11"));
  ExpectFitReport({"a", "b", "c"}, quadratic, 5e-6);
}

// A fit by two functions: Resume after the whole run goes on with the last
// function, whose population it kept; Resume after a stop in the first
// function goes on with the first and then runs the second. Each
// function's kept result belongs to the parameters of its own text.
TEST_F(MainWindowResumeTest, SeveralFunctionsResumeTheFunctionThatWasRunning) {
  const TModelFunction line = [](const std::vector<double>& p, double x) {
    return p[0] * x + p[1];
  };
  const TModelFunction parabola = [](const std::vector<double>& p, double x) {
    return p[0] * x * x + p[1];
  };
  Start({kTwo});
  auto expectResults = [&](const char* when) {
    SCOPED_TRACE(when);
    const auto& results = form->FunctionResults();
    ASSERT_EQ(results.size(), 2u);
    const std::vector<double> x = FirstColumn();
    ExpectFiguresOfItsParameters(results[0].Text.AllLines(), {"a", "b"}, x, results[0].Observed,
                                 results[0].Calculated, line, 1e-9);
    ExpectFiguresOfItsParameters(results[1].Text.AllLines(), {"c", "d"}, x, results[1].Observed,
                                 results[1].Calculated, parabola, 1e-9);
    auto* list = form->Get<QTreeWidget>("FunctionListBox");
    ASSERT_EQ(list->topLevelItemCount(), 2);
  };
  StopAfter(100);
  Key(Qt::Key_F9);
  ASSERT_TRUE(Messages().empty()) << Messages().front();
  expectResults("run");
  const std::vector<std::string> first = form->FunctionResults()[0].Text.AllLines();

  StopAfter(5);
  Resume();
  expectResults("last function resumed");
  EXPECT_EQ(form->FunctionResults()[0].Text.AllLines(), first);
  EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 6"));

  // A new run stopped in the first function lists that function only;
  // Resume finishes it and runs the second.
  StopAfter(100000000);
  StopAt(0, 30);
  Key(Qt::Key_F9);
  ASSERT_EQ(form->FunctionResults().size(), 1u);
  EXPECT_EQ(form->Get<QTreeWidget>("FunctionListBox")->topLevelItemCount(), 1);
  StopAfter(50);
  Resume();
  expectResults("first function resumed");
}

// A model that replaces the one run (New, Open, a recent file, a dropped
// file) leaves nothing of that run to resume: Resume is off on the tool
// bar and in the menu, F8 does nothing, the 2D-3D analysis is off, and a
// program model would be built again.
TEST_F(MainWindowResumeTest, NothingOfTheLastRunIsResumedUnderAnotherModel) {
  const struct {
    const char* How;
    std::function<void()> Replace;
  } cases[] = {
      {"New", [&] { form->NewActionExecute(); }},
      {"Open",
       [&] {
         dialogs.PushFile(kRosenbrock);
         form->OpenActionExecute();
       }},
      {"a recent file",
       [&] {
         form->AddRecentFile(kRosenbrock);
         form->OpenRecentFile(kRosenbrock);
       }},
      {"a dropped file", [&] { form->CodeMemoDropFiles({kRosenbrock}); }},
  };
  Start({kDecay});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    ASSERT_TRUE(form->OpenModel(kDecay));
    StopAfter(5);
    Key(Qt::Key_F9);
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
    ASSERT_TRUE(form->Get<QToolButton>("charttestbt")->isEnabled());
    form->Engine().Model.RebuildNeeded = false;
    const std::vector<std::string> report = Report();

    c.Replace();
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_FALSE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
    EXPECT_FALSE(form->Action("ResumeBT")->isEnabled());
    EXPECT_FALSE(form->Get<QToolButton>("charttestbt")->isEnabled());
    EXPECT_FALSE(form->Action("D23Analysis")->isEnabled());
    EXPECT_TRUE(form->Engine().Model.RebuildNeeded);
    form->Program1Click();
    EXPECT_FALSE(form->Action("ResumeBT")->isEnabled());
    // F8 resumes nothing: the last run's report stays as it was.
    Key(Qt::Key_F8);
    form->Resume1Click();
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(form->SearchRunning());
    EXPECT_EQ(Report(), report);
    EXPECT_FALSE(form->CodeMemo().Modified());
  }
}

// A run, new or resumed, refused before its search leaves the search
// stopped before it as it was: its population, its stop, the report
// shown, the function results and list (with its current item, the one
// chosen after the stop), the function shown on the chart, the chart's
// foot, the settings it ran with and, for a program model, the report
// each data set shows. Resume stays on, and once the cause is gone
// F8 goes on with that search: its best is no worse than the stopped
// one's, and it reads that search's data. The roads: a log that cannot be
// opened (a folder of its name; in each mode: a fit stopped by the user, a
// fit by two functions stopped in the second with the first shown, an
// optimisation, which has the results log only, and a program model run to
// its end; with a scheme chosen after the stop; after Save As into a
// folder that holds other data under the data file's name), the input form
// of the test data sets' values cancelled, a setting refused, and a data
// file gone. (A new run refused so drew a population of its own, which
// Resume then went on with, and took the chart's foot; a refused
// resumption of a program model emptied the report its data sets show; a
// data set clicked after a refusal showed the refused run's scheme; F8
// after a new run refused in another folder read that folder's data.)
TEST_F(MainWindowResumeTest, ARunRefusedBeforeItsSearchLeavesTheSearchToResume) {
  struct TRoad {
    const char* Road;
    std::string Model;
    int Iterations;  // the run's limit, 0: none (the target of DC ends it)
    int StopIn;      // the function the user stops, -1: the run ends by itself
    std::function<void()> Refuse, Mend;
    std::string Message;                      // the refusal's message, empty: none
    bool Log = false;                         // the refusal is the log's
    std::function<void()> Resumed = nullptr;  // checks after F8
  };
  const std::string twoFits = TwoFits();
  const std::string log = work + "log.csv";
  const std::string program = work + "Two Files.mff";
  std::ofstream(program) << "variables x, y;\nparameters a [0, 5], b [-5, 5];\nstartprogram;\n"
                            "var i: integer;\nbegin\n  for i := 0 to DataLength - 1 do\n"
                            "    y[i] := a*x[i] + b;\nend;\nendprogram;\n"
                            "datafile one.txt;\ndatafile two.txt;\n";
  const std::string drift = work + "Sensor Drift Program.mff";
  std::filesystem::copy_file(kExamples + "Auto-calibration/Sensor Drift Program.mff", drift,
                             std::filesystem::copy_options::overwrite_existing);
  bool cancel = false;
  auto logIn = [&](const char* box) {
    return [&, box] {
      std::filesystem::create_directories(log);
      SetText(box, log);
      SetText(box == std::string("FileEdit") ? "SREdit" : "SREdit1", "1");
    };
  };
  auto noFolder = [&] { std::filesystem::remove(log); };
  const std::string cannotOpen = "Cannot open file \"" + log + "\". Is a directory";
  // A fit of the data file of its folder A, and the same file name in
  // folder B with other rows.
  const std::string folderA = work + "A/", folderB = work + "B/";
  std::filesystem::create_directories(folderA);
  std::filesystem::create_directories(folderB);
  const std::string inA = folderA + "m.mff";
  std::ofstream(inA)
      << "variables x, y;\nparameters a, b;\nfunction y = a*x + b;\ndatafile d.txt;\n";
  std::ofstream(folderA + "d.txt") << "1 3.1\n2 4.9\n3 7.2\n4 8.8\n5 11.1\n";
  std::ofstream(folderB + "d.txt") << "1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n";
  auto readsA = [&] {
    EXPECT_EQ(form->Engine().Model.ModelFolder + "/", folderA);
    EXPECT_EQ(form->Engine().Model.PointCount, Integer1Array{5});
    std::vector<double> observed, calculated;
    TableColumns(Report(), observed, calculated);
    EXPECT_EQ(observed, (std::vector<double>{3.1, 4.9, 7.2, 8.8, 11.1}));
  };
  const std::vector<TRoad> roads = {
      {"a log, a fit stopped", kDecay, 100000000, 0, logIn("FileEdit1"), noFolder, cannotOpen,
       true},
      {"a log, two functions stopped in the second", twoFits, 0, 1, logIn("FileEdit1"), noFolder,
       cannotOpen, true},
      {"a log, an optimisation", kRosenbrock, 200, -1, logIn("FileEdit"), noFolder, cannotOpen,
       true},
      {"a log, a program model", kQuadratic, 0, -1, logIn("FileEdit1"), noFolder, cannotOpen, true},
      {"a log, a scheme chosen after the stop", program, 300, -1,
       [&] {
         Page().Get<QComboBox>("SchemeBox")->setCurrentIndex(4);
         logIn("FileEdit")();
       },
       noFolder, cannotOpen, true,
       [&] {
         // F8 reads the scheme chosen.
         EXPECT_TRUE(HasLine(form->ResultMemo().Lines(),
                             "Algorithms: Differential Evoluation(Scheme 5, Route 1)"));
       }},
      {"a log, after Save As into another folder", inA, 300, -1,
       [&] {
         dialogs.PushFile(folderB + "m.mff");
         ASSERT_TRUE(form->SaveAsActionExecute());
         logIn("FileEdit")();
       },
       noFolder, cannotOpen, true, readsA},
      {"the test values not given", drift, 300, -1, [&] { cancel = true; }, [&] { cancel = false; },
       ""},
      {"a setting", kDecay, 100000000, 0, [&] { SetText("ComboBox1", "0"); }, [] {},
       "\"Max. Iterations\" must be bigger than 0!"},
      {"a data file gone", program, 300, -1,
       [&] { std::filesystem::rename(work + "two.txt", work + "gone.txt"); },
       [&] { std::filesystem::rename(work + "gone.txt", work + "two.txt"); },
       "File \"two.txt\" not exist!\n" + work + "two.txt: no such file"},
  };
  TFitFormHooks hooks;
  hooks.EditTestValues = [&](const std::vector<std::string>&, std::vector<double>& values) {
    for (double& v : values) v = 0.3;
    return !cancel;
  };
  for (const auto& road : roads)
    for (const bool resumed : {false, true}) {
      SCOPED_TRACE(std::string(road.Road) + (resumed ? ", resumed" : ", a new run"));
      const bool isProgram =
          road.Model == kQuadratic || road.Model == drift || road.Model == program;
      if (isProgram && !CompilerFound()) {
        ADD_FAILURE() << "Free Pascal (fpc) is needed: run scripts/install-deps.sh";
        continue;
      }
      std::ofstream(work + "one.txt") << "1 2.1\n2 3.9\n3 6.2\n4 7.9\n";
      std::ofstream(work + "two.txt") << "1 2.6\n2 4.4\n3 6.5\n4 8.6\n";
      Start({road.Model}, hooks);
      if (isProgram) dialogs.PushResult(mrYes);  // compile and run its program
      if (road.Iterations > 0) StopAfter(road.Iterations);
      if (road.StopIn >= 0) StopAt(road.StopIn, 30);
      Key(Qt::Key_F9);
      ASSERT_FALSE(form->SearchRunning());
      ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
      auto* list = form->Get<QTreeWidget>("FunctionListBox");
      auto* outputs = form->Get<QTreeWidget>("OutItemList");
      auto current = [](const QTreeWidget* l) {
        return l->currentItem() ? l->indexOfTopLevelItem(l->currentItem()) : -1;
      };
      if (road.StopIn > 0) {
        list->setCurrentItem(list->topLevelItem(0));
        ASSERT_EQ(form->Engine().Model.CurrentFunction, 0);
        // The curves chart now; the X-Y chart, chosen after the refusal, is
        // drawn anew.
        form->LineLineChart1Click(0);
      }
      // A program model's second data set chosen.
      const bool dataSets = isProgram && list->topLevelItemCount() >= 2;
      if (dataSets) list->setCurrentItem(list->topLevelItem(1));
      const int chosen = current(list), chosenOutput = current(outputs);
      if (road.Model == inA) readsA();
      const std::vector<std::string> report = Report();
      const Double2Array population = form->Engine().Pop.Population;
      const Double1Array best = form->Engine().Pop.BestPosition;
      const double sse = form->Engine().Pop.BestSSE, objective = form->Engine().Pop.BestObjective;
      const int stopCode = form->Engine().Run.StopCode;
      const std::vector<TFunctionResult> results = form->FunctionResults();
      const int listed = list->topLevelItemCount();
      const std::string foot = form->FitChart().Foot().Text().Text();
      const TSearchSettings settings = form->RunSettings();
      const TFitSettings entries = form->Settings();

      road.Refuse();
      dialogs.ClearLog();
      Key(resumed ? Qt::Key_F8 : Qt::Key_F9);
      EXPECT_EQ(Messages(), road.Message.empty() ? std::vector<std::string>{}
                                                 : std::vector<std::string>{road.Message});
      EXPECT_FALSE(form->SearchRunning());
      EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
      ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
      ASSERT_TRUE(form->Action("ResumeBT")->isEnabled());
      EXPECT_EQ(form->Engine().Pop.Population, population);
      EXPECT_EQ(form->Engine().Pop.BestPosition, best);
      EXPECT_EQ(form->Engine().Run.StopCode, stopCode);
      ASSERT_EQ(form->FunctionResults().size(), results.size());
      for (std::size_t k = 0; k < results.size(); ++k)
        EXPECT_EQ(form->FunctionResults()[k].Text.AllLines(), results[k].Text.AllLines());
      EXPECT_EQ(list->topLevelItemCount(), listed);
      EXPECT_EQ(current(list), chosen);
      EXPECT_EQ(current(outputs), chosenOutput);
      EXPECT_EQ(Report(), report);
      EXPECT_EQ(form->FitChart().Foot().Text().Text(), foot);
      EXPECT_TRUE(form->RunSettings() == settings);
      for (const TSettingName name : {TSettingName::ResultsFile, TSettingName::ParametersFile,
                                      TSettingName::DeScheme, TSettingName::MaxIterations})
        EXPECT_EQ(form->Settings().Text(name), entries.Text(name)) << name.KeyText();
      if (road.StopIn > 0) {
        // The X-Y chart is the first function's, as it was chosen.
        EXPECT_EQ(form->Engine().Model.CurrentFunction, 0);
        form->LineLineChart1Click(1);
        ASSERT_EQ(form->ResultSeries().size(), 2u);
        const TChartSeries& line = *form->ResultSeries()[1];
        ASSERT_EQ(line.Count(), 2);
        EXPECT_EQ(line.GetXValue(0), results[0].Line.X1);
        EXPECT_EQ(line.GetYValue(1), results[0].Line.Y2);
        EXPECT_EQ(form->ResultSeries()[0]->Count(), int(results[0].Observed.size()));
      }
      if (road.Model == program || road.Model == drift) {
        EXPECT_FALSE(foot.empty()) << "the data sets' chart has no foot";
        // Another data set and back: the report of the one chosen again.
        ASSERT_TRUE(dataSets);
        list->setCurrentItem(list->topLevelItem(0));
        list->setCurrentItem(list->topLevelItem(1));
        EXPECT_EQ(Report(), report);
      }

      // Once the cause is gone, F8 goes on with the stopped search.
      road.Mend();
      StopAfter(3);
      ASSERT_NO_FATAL_FAILURE(Resume());
      EXPECT_TRUE(HasLine(form->ResultMemo().Lines(), "Iterations: 4"));
      if (road.Model == kRosenbrock)
        EXPECT_LE(form->Engine().Pop.BestObjective, objective);
      else
        EXPECT_LE(form->Engine().Pop.BestSSE, sse);
      ASSERT_EQ(form->FunctionResults().size(), results.size());
      if (road.StopIn > 0) {
        EXPECT_EQ(form->FunctionResults()[0].Text.AllLines(), results[0].Text.AllLines());
      }
      if (road.Log) {
        ASSERT_TRUE(std::filesystem::is_regular_file(log));
        EXPECT_GT(std::filesystem::file_size(log), 0u);
      }
      if (road.Resumed) road.Resumed();
      form->close();
      form.reset();
      std::filesystem::remove_all(log);
    }
}

// A fit by two functions stopped in the first and resumed: the first
// function's search runs to its end, and then the second is refused
// because its log cannot be opened (it became a folder during the first).
// The run had searched: the first function's new result stays, the
// window leaves the running state that the first function's report kept
// for the second, and Resume, on as after any search that reported, goes
// on with the second function once its log can be opened.
TEST_F(MainWindowResumeTest, AResumedFitByFunctionsRefusedAtTheNextFunctionKeepsWhatItSearched) {
  const std::string log = work + "log.csv";
  Start({TwoFits()});
  StopAfter(100000000);
  StopAt(0, 30);
  Key(Qt::Key_F9);
  ASSERT_EQ(form->FunctionResults().size(), 1u);
  const std::vector<std::string> stopped = form->FunctionResults()[0].Text.AllLines();

  // No record before the log has gone: only its header is written. The
  // search of the first function is long enough to pump its events, where
  // the log goes.
  SetText("FileEdit1", log);
  SetText("SREdit1", "100000000");
  StopAfter(50000);
  auto* timer = new QTimer(form.get());
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, form.get(), [=, this] {
    if (!form->SearchRunning() || form->Engine().Run.Iteration < 10) return;
    timer->stop();
    timer->deleteLater();
    std::filesystem::remove(log);
    std::filesystem::create_directories(log);
  });
  timer->start();
  dialogs.ClearLog();
  Key(Qt::Key_F8);
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Cannot open file \"" + log + "\". Is a directory"});
  ASSERT_EQ(form->FunctionResults().size(), 1u);
  EXPECT_NE(form->FunctionResults()[0].Text.AllLines(), stopped);
  const std::vector<std::string> searched = form->FunctionResults()[0].Text.AllLines();
  EXPECT_NE(std::find(searched.begin(), searched.end(), "Stop Reason: maximum iterations reached"),
            searched.end());
  EXPECT_FALSE(form->SearchRunning());
  EXPECT_FALSE(form->CodeMemo().ReadOnly());
  EXPECT_EQ(form->StatusText(3), "");
  EXPECT_TRUE(form->Get<QToolButton>("RunButton")->isEnabled());
  EXPECT_TRUE(form->Action("Run1")->isEnabled());
  EXPECT_FALSE(form->Get<QToolButton>("StopButton")->isEnabled());
  ASSERT_TRUE(form->Get<QToolButton>("ResumeBT1")->isEnabled());
  EXPECT_TRUE(form->Action("ResumeBT")->isEnabled());

  std::filesystem::remove(log);
  dialogs.ClearLog();
  Key(Qt::Key_F8);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_EQ(form->FunctionResults().size(), 2u);
  EXPECT_EQ(form->FunctionResults()[0].Text.AllLines(), searched);
  EXPECT_TRUE(std::filesystem::is_regular_file(log));
  std::filesystem::remove(log);
}

}  // namespace
}  // namespace qv
