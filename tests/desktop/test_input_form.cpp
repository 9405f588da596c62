// The input form with real input: a program model with a test data set run
// with F9 asks the set's value in "Quorvane Input"; a typed word is refused
// with "Wrong data input!", a number typed over it closes the form and the
// search runs; on the next run Escape closes the form. The form and the
// message are pictured in the session folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "DesktopSession.h"
#include "tests/main/PeerTools.h"

namespace qv::desktop {
namespace {

TEST(InputForm, ProgramRunAsksTheTestValueAndRefusesAWord) {
  QV_REQUIRE_PEER(std::filesystem::exists("/usr/bin/fpc"), "The Pascal compiler fpc");
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-input-form");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = ExamplesFolder() + "Auto-calibration/Sensor Drift Program.mff";
  const std::string window = session.StartMainWindow({model}, ".*Sensor Drift Program");
  ASSERT_FALSE(window.empty()) << session.Error();
  session.Key("F9");
  // A program read from a file asks before it is compiled; Yes is the
  // default button.
  const std::string question = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(question.empty());
  ASSERT_TRUE(session.Focus(question));
  session.Key("Return");

  // Building the program's library comes first.
  const std::string form = session.WaitWindow("^Quorvane Input$", 240000);
  ASSERT_FALSE(form.empty()) << "no input form";
  ASSERT_TRUE(session.Focus(form));
  EXPECT_TRUE(session.WindowScreenshot(form, session.Folder() + "/input-form.png"));
  session.Type("abc");
  session.Key("Return");
  session.Key("alt+o");
  const std::string error = session.WaitWindow("^Error$");
  ASSERT_FALSE(error.empty()) << "a word was taken as a value";
  EXPECT_TRUE(session.WindowScreenshot(error, session.Folder() + "/wrong-input.png"));
  ASSERT_TRUE(session.CloseWithReturn(error, "^Error$"));
  EXPECT_FALSE(session.TopWindow("^Quorvane Input$").empty()) << "the form closed";

  ASSERT_TRUE(session.Focus(form));
  session.Type("0.25");
  session.Key("Return");
  session.Key("alt+o");
  ASSERT_TRUE(session.WaitWindowGone("^Quorvane Input$"));
  // The search runs to its end, with no message: its report names the stop
  // reason (the result text, the results page's largest white area, read
  // through the clipboard; a copy made while the run rewrites the text
  // copies nothing and is made again), and no box stands. A box would hold
  // the clicks and keys that read the report, so the wait ends on a box
  // too.
  const std::string boxes = "^(Error|Information|Warning)$";
  std::string report;
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!session.TopWindow(boxes).empty()) return true;
        if (!session.Focus(window) || !session.ClickArea(window)) return false;
        session.Key("ctrl+a");
        report = session.Copy("ctrl+c", 15000);
        return report.find("Stop Reason") != std::string::npos;
      },
      240000))
      << "the search did not end";
  EXPECT_TRUE(session.TopWindow(boxes).empty()) << "a message after the run";
  EXPECT_TRUE(session.Screenshot(session.Folder() + "/after-run.png"));

  // The next run asks again; Escape, with the focus in the grid, closes
  // the form.
  ASSERT_TRUE(session.Focus(window));
  session.Key("F9");
  const std::string again = session.WaitWindow("^Quorvane Input$", 240000);
  ASSERT_FALSE(again.empty()) << "no input form for the second run";
  ASSERT_TRUE(session.Focus(again));
  session.Key("Escape");
  EXPECT_TRUE(session.WaitWindowGone("^Quorvane Input$")) << "Escape left the form open";
}

}  // namespace
}  // namespace qv::desktop
