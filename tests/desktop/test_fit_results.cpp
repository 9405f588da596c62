// The results of a fitting run in the main window on a real X display,
// driven with real input: a model whose squared errors overflow for every
// parameter the search draws (y = a*x through a row at x = 1e200) shows its
// statistics as not computable in the final report, never R 0, DC -100 or
// SSE INF, and a warning box says why. (The summary during the run and the
// warning's text are kept in pictures.)
// Pictures of the windows are kept in the session folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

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

}  // namespace
}  // namespace qv::desktop
