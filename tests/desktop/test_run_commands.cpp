// Run, Stop and Resume in the program's main window on a real X display:
// after File › New nothing of the last run is resumed by F8. A resumption
// refused because its log cannot be opened, and a new run cancelled at its
// test value, leave the search to resume, from where it was, once the
// cause is gone. A results log that is a named pipe gets every record of
// the search. A new run refused after Save As into another folder leaves
// the stopped search its own data, and one refused after another scheme
// was chosen leaves the scheme its report names.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "MainWindowSupport.h"
#include "support/ModelFile.h"
#include "tests/main/FifoReader.h"
#include "tests/main/PeerTools.h"

namespace qv::desktop {
namespace {

// A search stopped with F10, then File › New: F8 resumes nothing. F9 then
// runs the new model (which shows its message), and the window still shows
// the program page with the new model, no results of a resumed search.
TEST(RunCommands, NewLeavesNothingOfTheStoppedRunToResume) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-new");
  ASSERT_TRUE(session.Ok()) << session.Error();
  // Data no line fits: the search runs until it is stopped.
  const std::string model = session.Folder() + "/Endless.mff";
  std::ofstream(model) << "Variables x, y;\nParameters a [0, 10];\nFunction y = a*x;\ndata;\n"
                          "0 1\n1 0\n2 1\n3 0\n4 1\n5 0\n";
  const std::string main = session.StartMainWindow({model}, ".*Endless");
  ASSERT_FALSE(main.empty()) << session.Error();
  session.Key("F9");
  ASSERT_TRUE(WaitUntil([&] { return ShowsResults(session.WindowPicture(main)); }, kWaitMs))
      << "the search showed no results";
  ASSERT_TRUE(session.Focus(main));
  session.Key("F10");
  const std::string question = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(question.empty()) << "F10 asked nothing";
  ASSERT_TRUE(session.Focus(question));
  session.Key("Return");  // Yes
  ASSERT_TRUE(session.WaitWindowGone("^Confirmation$"));
  session.WindowPicture(main, session.Folder() + "/stopped.png");

  // File › New, the File menu's first item.
  ASSERT_TRUE(session.OpenMenu(main, 0));
  session.Key("Return");
  ASSERT_FALSE(session.WaitWindow("^Quorvane - \\[Untitled\\]$").empty()) << "New made no model";
  ASSERT_TRUE(session.Focus(main));
  session.Key("F8");
  session.Key("F9");
  const std::string message = session.WaitWindow("^(Error|Warning|Information)$");
  ASSERT_FALSE(message.empty()) << "F9 after F8 ran nothing: a resumed search holds the window";
  session.WindowScreenshot(message, session.Folder() + "/new-model-message.png");
  ASSERT_TRUE(session.CloseWithReturn(message, "^(Error|Warning|Information)$"));
  // F8 came before F9, whose message has come: the window shows what F8
  // did, once it has painted where the message stood.
  EXPECT_TRUE(WaitUntil(
      [&] {
        const TPicture shown = session.WindowPicture(main, session.Folder() + "/after-new.png");
        return !shown.Empty() && !ShowsResults(shown);
      },
      kWaitMs))
      << "a search was resumed (after-new.png)";
  EXPECT_FALSE(session.WaitWindow("^Quorvane - \\[Untitled\\]$").empty());
}

// Linear Fit.mff in a window whose settings file holds the lines Settings
// and an update rate that is no number: F9 is refused with the settings
// page shown and that box focused (the logs' boxes come after it), and
// 100 is typed into it. The window, the focus still in that box; empty
// after a failure, which is reported.
std::string LinearFitAtTheUpdateRate(TDesktopSession& Session, const std::string& Settings) {
  const std::string folder = Session.Folder() + "/config/quorvane";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/Quorvane.INI") << "[TFitForm]\n" << Settings << "CBB2_Text=x\n";
  const std::string model = ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff";
  const std::string main = Session.StartMainWindow({model}, ".*Linear Fit");
  if (main.empty()) {
    ADD_FAILURE() << Session.Error();
    return main;
  }
  Session.Key("F9");
  if (!Answer(Session, "^Information$", "Return")) {
    ADD_FAILURE() << "the update rate was not refused";
    return "";
  }
  if (!Session.Focus(main)) return "";
  Session.Key("ctrl+a");
  return Session.TypeLine("100") ? main : "";
}

// Key pressed in the main window from the top of what it shows: a report
// read through the clipboard is left selected whole, and the selection
// goes first.
[[nodiscard]] bool PressFromTheTop(TDesktopSession& Session, const std::string& Main,
                                   const std::string& Key) {
  if (!Session.Focus(Main)) return false;
  Session.Key("ctrl+Home");
  Session.Key(Key);
  return true;
}

// The run command Key (F9 or F8) pressed once the results log Log has
// become a folder: true when it was refused with an "Error" box, which is
// kept as Png (none when empty) and closed with Return.
[[nodiscard]] bool RefusedForItsLog(TDesktopSession& Session, const std::string& Main,
                                    const std::string& Log, const std::string& Key,
                                    const std::string& Png = "") {
  std::filesystem::remove(Log);
  std::filesystem::create_directory(Log);
  if (!PressFromTheTop(Session, Main, Key)) return false;
  const std::string box = Session.WaitWindow("^Error$");
  if (box.empty()) return false;
  if (!Png.empty()) Session.SettledPicture(box, Png);
  return Session.CloseWithReturn(box, "^Error$");
}

// A fit run to its end with its parameters log named on the settings page
// (typed there, as a user does: log names are not kept over a start), the
// log then made a folder, and F8: the refusal names the log and why, and
// the window keeps the search with its report (refused.png); once the
// folder is gone, F8 goes on with that search, from the best shown, and
// writes the log. (The refusal turned Resume off, and F8 did
// nothing once the folder was gone.)
TEST(RunCommands, AResumptionRefusedForItsLogResumesOnceTheLogCanBeOpened) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-resume-refused");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string log = session.Folder() + "/P.csv";
  const std::string main = LinearFitAtTheUpdateRate(session, "");
  ASSERT_FALSE(main.empty());
  // Past the results log's name, its button and its rate.
  for (int i = 0; i < 4; ++i) session.Key("Tab");
  ASSERT_TRUE(session.TypeLine(log));
  session.WindowPicture(main, session.Folder() + "/log-named.png");

  session.Key("F9");
  const std::string report = session.AreaText(main, {"Stop Reason: "});
  ASSERT_FALSE(report.empty()) << "the run did not report";
  ASSERT_TRUE(std::filesystem::is_regular_file(log)) << "the run wrote no log";
  ASSERT_EQ(TextLines(FileBytes(log)).at(0), "a\tb\t") << "the log is not the parameters log";
  ASSERT_TRUE(RefusedForItsLog(session, main, log, "F8", session.Folder() + "/refusal.png"))
      << "F8 was not refused";
  session.SettledPicture(main, session.Folder() + "/refused.png");
  EXPECT_EQ(session.AreaText(main, {"Stop Reason: "}), report) << "the report shown changed";

  std::filesystem::remove(log);
  ASSERT_TRUE(PressFromTheTop(session, main, "F8"));
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::is_regular_file(log); }, kWaitMs))
      << "F8 resumed nothing once the log could be opened (refused.png)";
  // The search went on from its best: it meets its target at once, its
  // best at least as good as the one shown before.
  std::string resumed;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const std::vector<std::string> lines =
            TextLines(resumed = session.AreaText(main, {"Stop Reason: "}));
        return std::find(lines.begin(), lines.end(), "Iterations: 0") != lines.end();
      },
      kWaitMs))
      << "no report of the resumed search: " << resumed;
  const std::string sse = "Sum of Square Error (SSE): ";
  ASSERT_FALSE(std::isnan(ReportValue(report, sse))) << report;
  EXPECT_LE(ReportValue(resumed, sse), ReportValue(report, sse)) << resumed;
}

// The input form of a program model's held-out value: 0.3 typed and
// taken with OK, once the form (which comes after the model's compile) is
// there.
void GiveTestValue(TDesktopSession& Session) {
  const std::string form = Session.WaitWindow("^Quorvane Input$", 240000);
  ASSERT_FALSE(form.empty()) << "no input form";
  ASSERT_TRUE(Session.Focus(form));
  Session.Type("0.3");
  Session.Key("Return");
  Session.Key("alt+o");
  ASSERT_TRUE(Session.WaitWindowGone("^Quorvane Input$"));
}

// Sensor Drift Program.mff run to its stop criterion (3000 iterations,
// from the settings file), then F9 again and Escape at the input form of
// the held-out sensor's value: no message, and the report and the chart
// with its foot stay (stopped.png, cancelled.png). F8, the value given, and
// F10 at once: the search went on from the one that ended, so its best is
// no worse than the one shown before. (The cancelled run had drawn a new
// population before the form asked, Resume went on from that population,
// and the stopped search's best was lost: the SSE after F8 was many times
// that before; the chart's foot was gone.)
TEST(RunCommands, ANewRunCancelledAtItsTestValueLeavesTheSearchToResume) {
  QV_REQUIRE_PEER(std::filesystem::exists("/usr/bin/fpc"), "The Pascal compiler fpc");
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-test-value-cancelled");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string folder = session.Folder() + "/config/quorvane";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/Quorvane.INI")
      << "[TFitForm]\nRB1_Checked=False\nRB2_Checked=True\nRB3_Checked=False\n"
         "RB4_Checked=False\nComboBox1_Text=3000\n";
  const std::string model = ExamplesFolder() + "Auto-calibration/Sensor Drift Program.mff";
  const std::string main = session.StartMainWindow({model}, ".*Sensor Drift Program");
  ASSERT_FALSE(main.empty()) << session.Error();
  const std::string boxes = "^(Error|Information|Warning)$";

  session.Key("F9");
  ASSERT_TRUE(Answer(session, "^Confirmation$", "Return")) << "no question before the compile";
  ASSERT_NO_FATAL_FAILURE(GiveTestValue(session));
  const std::string report = session.AreaText(main, {"Stop Reason: "}, 240000);
  ASSERT_NE(report.find("Stop Reason: Maximum iterations reached"), std::string::npos) << report;
  const double sse = ReportValue(report, "Sum of Square Error (SSE): ");
  ASSERT_FALSE(std::isnan(sse)) << report;
  const TPicture stopped = session.SettledPicture(main, session.Folder() + "/stopped.png");
  ASSERT_FALSE(stopped.Empty());

  ASSERT_TRUE(PressFromTheTop(session, main, "F9"));
  const std::string form = session.WaitWindow("^Quorvane Input$", 240000);
  ASSERT_FALSE(form.empty()) << "no input form for the second run";
  ASSERT_TRUE(session.Focus(form));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Quorvane Input$")) << "Escape left the form open";
  const TPicture cancelled = session.SettledPicture(main, session.Folder() + "/cancelled.png");
  EXPECT_TRUE(session.TopWindow(boxes).empty()) << "a message after the cancel";
  // The lower half of the window, the chart with its foot (the data set's
  // statistics) and the data sets' list, is as it was.
  ASSERT_EQ(cancelled.Height, stopped.Height);
  const int half = stopped.Height / 2;
  EXPECT_TRUE(PictureRows(cancelled, half, cancelled.Height) ==
              PictureRows(stopped, half, stopped.Height))
      << "the chart changed (stopped.png, cancelled.png)";
  EXPECT_EQ(session.AreaText(main, {"Stop Reason: "}), report) << "the report shown changed";

  ASSERT_TRUE(PressFromTheTop(session, main, "F8"));
  ASSERT_NO_FATAL_FAILURE(GiveTestValue(session));
  ASSERT_TRUE(session.Focus(main));
  session.Key("F10");
  ASSERT_TRUE(Answer(session, "^Confirmation$", "alt+y")) << "no question whether to stop";
  std::string resumed;
  ASSERT_TRUE(WaitUntil(
      [&] {
        resumed = session.AreaText(main, {"Stop Reason: "});
        return resumed.find("Stop Reason: stoped by user") != std::string::npos;
      },
      kWaitMs))
      << "no report of the resumed search: " << resumed;
  EXPECT_TRUE(session.TopWindow(boxes).empty()) << "a message after the resumed search";
  EXPECT_LE(ReportValue(resumed, "Sum of Square Error (SSE): "), sse) << report << "\n" << resumed;
}

// A fit whose results log, typed on the settings page, is a named pipe
// that a reader in the test reads as cat does, to its end: F9 runs the
// search to its stop criterion (201 iterations, a record each, from the
// settings file), no message box comes, and the reader gets the header
// and a record for each iteration the report counts. (Each record reopened
// the log: the reader took a record's closing for the end and left, and
// the search stopped with "Cannot open file ... No such device or
// address".)
TEST(RunCommands, AResultsLogThatIsAPipeGetsEveryRecord) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-log-pipe");
  ASSERT_TRUE(session.Ok()) << session.Error();
  // The stop after 200 iterations and a record for each; the results
  // log's name comes after the update rate.
  const std::string log = session.Folder() + "/R.csv";
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  const std::string main =
      LinearFitAtTheUpdateRate(session,
                               "RB1_Checked=False\nRB2_Checked=True\nRB3_Checked=False\n"
                               "RB4_Checked=False\nComboBox1_Text=200\nSREdit_Text=1\n");
  ASSERT_FALSE(main.empty());
  session.Key("Tab");
  ASSERT_TRUE(session.TypeLine(log));
  session.WindowPicture(main, session.Folder() + "/log-named.png");

  test::TFifoReader reader(log);
  ASSERT_TRUE(reader.Opened());
  session.Key("F9");
  EXPECT_TRUE(reader.WaitForEnd(kWaitMs)) << "the log's end never came";
  const std::string report = session.AreaText(main, {"Stop Reason: "});
  const std::string box = session.TopWindow("^(Error|Warning|Information)$");
  if (!box.empty()) session.WindowPicture(box, session.Folder() + "/message.png");
  EXPECT_TRUE(box.empty()) << "a message box came (message.png)";
  ASSERT_FALSE(report.empty()) << "the run did not report";
  const std::vector<std::string> lines = TextLines(report);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Stop Reason: maximum iterations reached"),
            lines.end())
      << report;
  const auto iterations = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Iterations: ", 0) == 0;
  });
  ASSERT_NE(iterations, lines.end()) << report;
  const std::vector<std::string> logged = TextLines(reader.Text());
  ASSERT_FALSE(logged.empty()) << "the reader got nothing";
  EXPECT_EQ(logged[0], "R\tDC\tSSE\tRMSE");
  EXPECT_EQ(std::to_string(logged.size() - 1), iterations->substr(12))
      << "records against the report's iterations";
  for (std::size_t r = 1; r < logged.size(); ++r)
    EXPECT_EQ(std::count(logged[r].begin(), logged[r].end(), '\t'), 3) << logged[r];
  EXPECT_EQ(reader.Text().back(), '\n');
}

// The rows of a fitting report's table: the lines after its "Output
// Results" line that begin with their number and hold three fields; -1
// when the report has no table.
int TableRows(const std::string& Report) {
  const std::vector<std::string> lines = TextLines(Report);
  auto at = std::find(lines.begin(), lines.end(), "====== Output Results =====");
  if (at == lines.end()) return -1;
  return int(std::count_if(at + 1, lines.end(), [](const std::string& l) {
    return !l.empty() && l[0] >= '0' && l[0] <= '9' && std::count(l.begin(), l.end(), '\t') >= 2;
  }));
}

// A fit of a data file read from the model's folder A (5 rows), run to its
// stop criterion with a results log; File › Save As into folder B, where a
// file of the data file's name holds 7 other rows; F9 refused because the
// log has become a folder. The report stays, and once the folder is gone F8
// goes on with the stopped search on its own data: its table has A's 5
// rows. (The refused run gave the stopped search B's folder, and F8 fitted
// B's 7 rows.)
TEST(RunCommands, ANewRunRefusedAfterSaveAsLeavesTheSearchItsData) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-refused-save-as");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string a = session.Folder() + "/A", b = session.Folder() + "/B";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  std::ofstream(a + "/Line.mff")
      << "variables x, y;\nparameters a, b;\nfunction y = a*x + b;\ndatafile d.txt;\n";
  std::ofstream(a + "/d.txt") << "1 3.1\n2 4.9\n3 7.2\n4 8.8\n5 11.1\n";
  std::ofstream(b + "/d.txt") << "1 1\n2 2\n3 3\n4 4\n5 5\n6 6\n7 7\n";
  const std::string log = session.Folder() + "/R.csv";
  const std::string config = session.Folder() + "/config/quorvane";
  std::filesystem::create_directories(config);
  // 200 iterations; an update rate that is no number, refused at the first
  // F9, which shows the box, and the results log's name after it.
  std::ofstream(config + "/Quorvane.INI")
      << "[TFitForm]\nRB1_Checked=False\nRB2_Checked=True\nRB3_Checked=False\n"
         "RB4_Checked=False\nComboBox1_Text=200\nCBB2_Text=x\n";
  const std::string main = session.StartMainWindow({a + "/Line.mff"}, ".*/A/Line\\.mff");
  ASSERT_FALSE(main.empty()) << session.Error();
  session.Key("F9");
  ASSERT_TRUE(Answer(session, "^Information$", "Return")) << "the update rate was not refused";
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+a");
  ASSERT_TRUE(session.TypeLine("100"));
  session.Key("Tab");
  ASSERT_TRUE(session.TypeLine(log));

  session.Key("F9");
  const std::string report = session.AreaText(main, {"Stop Reason: "});
  ASSERT_FALSE(report.empty()) << "the run did not report";
  ASSERT_EQ(TableRows(report), 5) << report;

  // File › Save As (its fourth item) into B.
  ASSERT_TRUE(session.OpenMenu(main, 0));
  for (int i = 0; i < 3; ++i) session.Key("Down");
  session.Key("Return");
  const std::string dialog = session.WaitWindow("^Save Program File As");
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("ctrl+a");
  ASSERT_TRUE(session.TypeLine(b + "/Line.mff"));
  session.Key("Return");
  ASSERT_TRUE(session.WaitWindowGone("^Save Program File As"));
  ASSERT_FALSE(session.WaitWindow("^Quorvane - .*/B/Line\\.mff").empty()) << "not saved in B";

  ASSERT_TRUE(RefusedForItsLog(session, main, log, "F9")) << "F9 was not refused";
  EXPECT_EQ(session.AreaText(main, {"Stop Reason: "}), report) << "the report shown changed";

  // F8 once the log can be opened: the resumed search's records (its
  // header and one after iterations 1, 101 and 201) are in the log before
  // its report.
  std::filesystem::remove(log);
  ASSERT_TRUE(PressFromTheTop(session, main, "F8"));
  ASSERT_TRUE(WaitUntil([&] { return TextLines(FileBytes(log)).size() >= 4; }, kWaitMs))
      << "F8 resumed nothing: " << FileBytes(log);
  const std::string resumed = session.AreaText(main, {"Stop Reason: "});
  ASSERT_FALSE(resumed.empty()) << "no report of the resumed search";
  EXPECT_EQ(TableRows(resumed), 5) << resumed;
  EXPECT_TRUE(session.TopWindow("^(Error|Information|Warning)$").empty());
}

// A program model of three data sets, one held out, run to its stop
// criterion with differential evolution's scheme 1; then, on the settings
// page (Ctrl+Shift+Tab from the results), scheme 5, and F9, whose run is
// cancelled at the input form of the held-out data set's value. The data
// sets' list (Ctrl+Tab), data set B and back to A: the report is the
// stopped search's, which names scheme 1. F8 goes on with that search
// under scheme 5, the one chosen. (The report built for a data set named
// the refused run's scheme 5.)
TEST(RunCommands, ANewRunRefusedAfterASchemeChangeLeavesTheSchemeOfTheReport) {
  QV_REQUIRE_PEER(std::filesystem::exists("/usr/bin/fpc"), "The Pascal compiler fpc");
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-refused-scheme");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Held Out.mff";
  std::ofstream(model) << "variables r, v;\nparameters g [0, 5];\nvarparameter o [-2, 2];\n"
                          "startprogram;\nvar i: integer;\nbegin\n"
                          "  for i := 0 to DataLength - 1 do\n    v[i] := g*r[i] + o;\nend;\n"
                          "endprogram;\n"
                          "data \"A\";\n1 2.1\n2 4.0\n3 6.2\n4 7.9\n"
                          "data \"B\";\n1 2.6\n2 4.4\n3 6.5\n4 8.6\n"
                          "data \"C\" [test];\n1 2.3\n2 4.2\n3 6.3\n4 8.1\n";
  const std::string config = session.Folder() + "/config/quorvane";
  std::filesystem::create_directories(config);
  std::ofstream(config + "/Quorvane.INI")
      << "[TFitForm]\nRB1_Checked=False\nRB2_Checked=True\nRB3_Checked=False\n"
         "RB4_Checked=False\nComboBox1_Text=300\n";
  const std::string main = session.StartMainWindow({model}, ".*Held Out");
  ASSERT_FALSE(main.empty()) << session.Error();
  const std::string scheme1 = "Algorithms: Differential Evoluation(Scheme 1, Route 1)";
  const std::string scheme5 = "Algorithms: Differential Evoluation(Scheme 5, Route 1)";

  session.Key("F9");
  ASSERT_TRUE(Answer(session, "^Confirmation$", "Return")) << "no question before the compile";
  ASSERT_NO_FATAL_FAILURE(GiveTestValue(session));
  const std::string report = session.AreaText(main, {"Stop Reason: "}, 240000);
  ASSERT_NE(report.find(scheme1), std::string::npos) << report;

  // The settings page: its first control, then the buttons of its two
  // views, the algorithm's choice, the population, F, the crossover rate
  // and the scheme, four items down.
  ASSERT_TRUE(PressFromTheTop(session, main, "ctrl+shift+Tab"));
  for (int i = 0; i < 6; ++i) session.Key("Tab");
  for (int i = 0; i < 4; ++i) session.Key("Down");
  session.Key("F9");
  const std::string form = session.WaitWindow("^Quorvane Input$", 240000);
  ASSERT_FALSE(form.empty()) << "no input form for the second run";
  ASSERT_TRUE(session.Focus(form));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Quorvane Input$")) << "Escape left the form open";

  // Data set B, then A again.
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Tab");
  session.Key("Down");
  session.Key("Up");
  const std::string shown = session.AreaText(main, {"Stop Reason: "});
  EXPECT_NE(shown.find(scheme1), std::string::npos) << shown;
  EXPECT_EQ(shown, report);
  EXPECT_TRUE(session.TopWindow("^(Error|Information|Warning)$").empty()) << "a message came";

  ASSERT_TRUE(PressFromTheTop(session, main, "F8"));
  ASSERT_NO_FATAL_FAILURE(GiveTestValue(session));
  const std::string resumed = session.AreaText(main, {scheme5, "Stop Reason: "});
  EXPECT_FALSE(resumed.empty()) << "no report of the resumed search under scheme 5: "
                                << session.AreaText(main, {"Stop Reason: "});
}

}  // namespace
}  // namespace qv::desktop
