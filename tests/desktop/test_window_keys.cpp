// Keys and clicks reach the window they belong to, with real input: the
// about box closes on Escape, on Enter and on a click on its picture; the
// chart analysis window draws on Enter and, with the chart holding the
// focus after Draw, closes on Escape. The windows are pictured in the
// session folder.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

// The pixels of the window's picture that are of the chart lines' red
// (the chart analysis window's curve); -1 when the picture could not be
// taken.
int RedPixels(TDesktopSession& Session, const std::string& Window) {
  const std::string png = Session.Folder() + "/red-count.png";
  if (!Session.WindowScreenshot(Window, png)) return -1;
  const std::string ppm = RunProcess("pngtopnm", {png}, 20000).StdOut;
  // P6 <width> <height> <max>\n then RGB triples.
  std::size_t at = 0;
  int fields[3] = {0, 0, 0};
  if (ppm.compare(0, 2, "P6") != 0) return -1;
  at = 2;
  for (int& f : fields) {
    while (at < ppm.size() && std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
    while (at < ppm.size() && std::isdigit(static_cast<unsigned char>(ppm[at])))
      f = f * 10 + (ppm[at++] - '0');
  }
  ++at;
  int red = 0;
  for (std::size_t p = at; p + 2 < ppm.size(); p += 3) {
    const auto r = static_cast<unsigned char>(ppm[p]), g = static_cast<unsigned char>(ppm[p + 1]),
               b = static_cast<unsigned char>(ppm[p + 2]);
    if (r > 200 && g < 60 && b < 60) ++red;
  }
  return red;
}

// Opens the menu bar's first menu ("File") with the keyboard, moves to
// another menu with the arrow keys (Moves: "Left" reaches the last menu,
// "Help") and chooses its last item (Up from the first).
void LastItemOf(TDesktopSession& Session, const std::string& Window,
                const std::vector<std::string>& Moves) {
  ASSERT_TRUE(Session.OpenMenu(Window, 0)) << "no menu";
  for (const std::string& key : Moves) Session.Key(key);
  Session.Key("Up");
  Session.Key("Return");
}

TEST(WindowKeys, AboutBoxClosesOnEscapeEnterAndAClickOnItsPicture) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-window-keys-about");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(QuorvaneProgram(), {}), 0);
  const std::string window = session.WaitWindow("^Quorvane - ");
  ASSERT_FALSE(window.empty()) << "no main window";
  for (const char* how : {"Escape", "Return", "click"}) {
    // Help › About.
    ASSERT_NO_FATAL_FAILURE(LastItemOf(session, window, {"Left"}));
    const std::string about = session.WaitWindow("^About Quorvane$");
    ASSERT_FALSE(about.empty()) << "no about box";
    if (std::string(how) == "click") {
      EXPECT_TRUE(session.WindowScreenshot(about, session.Folder() + "/about.png"));
      // The middle of the picture, half way across and down the box.
      const auto box = session.Geometry(about);
      session.Click(about, box.Width / 2, box.Height / 2);
    } else {
      ASSERT_TRUE(session.Focus(about));
      session.Key(how);
    }
    EXPECT_TRUE(session.WaitWindowGone("^About Quorvane$")) << how << " left it open";
  }
}

TEST(WindowKeys, ChartAnalysisWindowDrawsOnEnterAndClosesOnEscape) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-window-keys-chart");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff";
  ASSERT_GT(session.Start(QuorvaneProgram(), {model}), 0);
  const std::string window = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(window.empty()) << "no main window";
  ASSERT_TRUE(session.Focus(window));
  session.Key("F9");
  // The run has ended when its report names the stop reason: the result
  // text (the results page's largest white area) is read through the
  // clipboard. Then Program › 2D-3D Analysis.
  ASSERT_FALSE(session.AreaText(window, {"Stop Reason"}).empty()) << "the run did not end";
  ASSERT_NO_FATAL_FAILURE(LastItemOf(session, window, {"Right", "Right"}));
  const std::string chart = session.WaitWindow("^Chart Draw$");
  ASSERT_FALSE(chart.empty()) << "no chart analysis window";
  // Painted, it shows no line (not yet painted, it shows the result chart of
  // the main window below it).
  ASSERT_TRUE(WaitUntil([&] { return RedPixels(session, chart) == 0; }, kWaitMs))
      << "the chart analysis window shows a line before it drew one";
  ASSERT_TRUE(session.Focus(chart));
  // The focus starts on the "2-3 D Chart" button; past "Inspector" and the
  // fixed list (its first parameter chosen) to "Go Down", which moves the
  // parameter to the active list; Enter draws.
  session.Key("Tab");
  session.Key("Tab");
  session.Key("Tab");
  session.Key("space");
  ASSERT_EQ(RedPixels(session, chart), 0);
  session.Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return RedPixels(session, chart) > 100; }, kWaitMs))
      << "Enter drew nothing";
  EXPECT_TRUE(session.WindowScreenshot(chart, session.Folder() + "/chart-drawn.png"));
  // After Draw the chart has the focus.
  session.Key("Escape");
  EXPECT_TRUE(session.WaitWindowGone("^Chart Draw$")) << "Escape left the window open";
}

}  // namespace
}  // namespace qv::desktop
