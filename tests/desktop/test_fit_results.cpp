// The results of a fitting run in the main window on a real X display,
// driven with real input: a model whose squared errors overflow for every
// parameter the search draws (y = a*x through a row at x = 1e200) shows its
// statistics as not computable in the final report, never R 0, DC -100 or
// SSE INF, and a warning box says why; a model of two data files warns
// before its search that only the first is fitted, and the run goes on to
// report that file's rows. (The summary during the run and the warnings'
// texts are kept in pictures.)
// Pictures of the windows are kept in the session folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

bool Holds(const std::string& Text, const std::string& Line) {
  return ("\n" + Text + "\n").find("\n" + Line + "\n") != std::string::npos ||
         ("\n" + Text + "\n").find("\n" + Line + "\r\n") != std::string::npos;
}

TEST(FitResults, StatisticsThatOverflowShowAsNotComputableWithAWarning) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-fit-overflow");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Overflow.mff";
  {
    std::ofstream out(model);
    out << "title Overflow;\nvariables x, y;\nparameters a;\nfunction y = a*x;\ndata;\n"
           "1 1\n2 2\n1e200 1\n3 3\n";
  }
  const std::string main = session.StartMainWindow({model}, ".*Overflow");
  ASSERT_FALSE(main.empty()) << session.Error();
  session.Key("F9");

  // The run is going once the result chart shows its coloured lines; the
  // summary at the update rate is kept in a picture (the text is read
  // after the run: the run's pumps leave the user's keys to the commands).
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture p = session.WindowPicture(main);
        return !p.Empty() && p.Count(
                                 [](int r, int g, int b) {
                                   return std::max({r, g, b}) - std::min({r, g, b}) > 120;
                                 },
                                 0, p.Height / 2) > 300;
      },
      kWaitMs))
      << "no results page";
  session.WindowPicture(main, session.Folder() + "/progress.png");

  // Stopped (F10, and Yes to the question), the run reports and warns.
  ASSERT_TRUE(session.Focus(main));
  session.Key("F10");
  const std::string question = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(question.empty()) << "F10 asked nothing";
  ASSERT_TRUE(session.Focus(question));
  session.Key("alt+y");
  const std::string warning = session.WaitWindow("^Warning$");
  ASSERT_FALSE(warning.empty()) << "no warning";
  session.WindowPicture(warning, session.Folder() + "/warning.png");
  // (Its text, which the engine's tests check, is in the picture.)
  ASSERT_TRUE(session.CloseWithReturn(warning, "^Warning$"));

  // The report: the result text (the results page's largest white area),
  // read through the clipboard.
  const std::string text = session.AreaText(main, {"Stop Reason"});
  ASSERT_FALSE(text.empty()) << "the stopped run did not report";
  session.WindowPicture(main, session.Folder() + "/report.png");
  for (const char* line :
       {"Root of Mean Square Error (RMSE): not computable",
        "Sum of Square Error (SSE): not computable", "Correlation Coef. (R): not computable",
        "Determination Coef. (DC): not computable"})
    EXPECT_TRUE(Holds(text, line)) << line << "\n" << text;
  EXPECT_FALSE(Holds(text, "Correlation Coef. (R): 0")) << text;
  EXPECT_FALSE(Holds(text, "Determination Coef. (DC): -100")) << text;
  EXPECT_EQ(text.find("INF"), std::string::npos) << text;
}

// F9 on a function model of two data files: a warning box comes before the
// search (its text, which the engine's tests check, is kept in a picture);
// acknowledged, the run goes on by itself to its report, whose table holds
// the ten rows of the first file (y = 2x + 1) and none of the second's.
TEST(FitResults, SeveralDataSetsWarnThatOnlyTheFirstIsFitted) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-fit-data-sets");
  ASSERT_TRUE(session.Ok()) << session.Error();
  {
    std::ofstream first(session.Folder() + "/a.txt"), second(session.Folder() + "/b.txt");
    for (int x = 0; x < 10; ++x) first << x << " " << 2 * x + 1 << "\n";
    for (int x = 10; x < 20; ++x) second << x << " " << 5 * x - 30 << "\n";
  }
  const std::string model = session.Folder() + "/Data Sets.mff";
  std::ofstream(model) << "title Data Sets;\nvariables x, y;\nparameters a [0, 10], b [-50, 50];\n"
                          "function y = a*x + b;\ndatafile a.txt;\ndatafile b.txt;\n";
  const std::string main = session.StartMainWindow({model}, ".*Data Sets");
  ASSERT_FALSE(main.empty()) << session.Error();
  session.Key("F9");
  const std::string warning = session.WaitWindow("^Warning$");
  ASSERT_FALSE(warning.empty()) << "no warning";
  session.WindowPicture(warning, session.Folder() + "/warning.png");
  ASSERT_TRUE(session.CloseWithReturn(warning, "^Warning$"));

  // The report's table: its header, then one line per row of a.txt.
  const std::string text = session.AreaText(main, {"Stop Reason", "Observed y"});
  ASSERT_FALSE(text.empty()) << "the run did not report";
  session.WindowPicture(main, session.Folder() + "/report.png");
  std::vector<std::string> lines;
  std::istringstream in(text.substr(text.find("No\tObserved y\tCalculated y")));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  ASSERT_FALSE(lines.empty()) << text;
  std::vector<std::string> observed;
  for (size_t i = 1; i < lines.size(); ++i)
    observed.push_back(lines[i].substr(0, lines[i].rfind('\t')));
  std::vector<std::string> expected;
  for (int x = 0; x < 10; ++x)
    expected.push_back(std::to_string(x + 1) + "\t" + std::to_string(2 * x + 1));
  EXPECT_EQ(observed, expected) << text;
  EXPECT_TRUE(session.TopWindow("^Warning$").empty()) << "a second warning";
}

}  // namespace
}  // namespace qv::desktop
