// The program's main window on a real X display: it opens on a model given
// on the command line, shows the model's text, and ends on the keyboard's
// Exit; a pipe given as the model is refused with its reason at once; and
// after File › New nothing of the last run is resumed by F8.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

TEST(ProgramWindow, OpensOnAModelAndEndsOnEscape) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-window");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = ExamplesFolder() + "Regression Curve Fit/Exponential Decay.mff";
  pid_t program = session.Start(QuorvaneProgram(), {model});
  ASSERT_GT(program, 0);

  std::string window = session.WaitWindow("^Quorvane - .*Exponential Decay");
  ASSERT_FALSE(window.empty()) << "no main window with the model's name";
  auto geometry = session.Geometry(window);
  EXPECT_GT(geometry.Width, 200);
  EXPECT_GT(geometry.Height, 200);
  // The window shows the model: its data rows fill the editor down past the
  // middle of the window (a new model's few lines stay at its top).
  TPicture shown;
  EXPECT_TRUE(WaitUntil(
      [&] {
        shown = session.WindowPicture(window, session.Folder() + "/main-window.png");
        return !shown.Empty() &&
               shown.Count([](int r, int g, int b) { return r + g + b < 150; }, 0, shown.Height / 2,
                           shown.Width / 2, shown.Height - 60) > 500;
      },
      kWaitMs))
      << "no model text in the lower half of the editor (main-window.png)";

  ASSERT_TRUE(session.Focus(window));
  session.Key("Escape");
  int status = session.WaitExit(program, kWaitMs);
  ASSERT_NE(status, -1) << "the program did not end on Escape";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A pipe named as the model on the command line: the window says so at
// once, without waiting for a writer, and then shows a new model. Its
// message is not the one of a missing file ("not exist!"): the same name
// without the pipe shows another.
TEST(ProgramWindow, APipeAsTheModelIsRefusedWithItsReason) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-pipe");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string pipe = session.Folder() + "/model.mff";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The message box's picture, once it is painted; then it is closed and
  // the window shows a new model.
  auto message = [&](const std::string& Picture) {
    const pid_t program = session.Start(QuorvaneProgram(), {pipe});
    EXPECT_GT(program, 0);
    const std::string box = session.WaitWindow("^Error$");
    EXPECT_FALSE(box.empty()) << "no message about " << Picture;
    if (box.empty()) return TPicture();
    const TPicture shown = session.SettledPicture(box, session.Folder() + "/" + Picture + ".png");
    EXPECT_FALSE(shown.Empty()) << "the message about " << Picture << " was not painted";
    EXPECT_TRUE(session.CloseWithReturn(box, "^Error$"));
    const std::string main = session.WaitWindow("^Quorvane - \\[Untitled\\]$");
    EXPECT_FALSE(main.empty()) << "no new model after " << Picture;
    if (!main.empty() && session.Focus(main)) session.Key("Escape");
    EXPECT_NE(session.WaitExit(program, kWaitMs), -1);
    return shown;
  };
  const TPicture refused = message("pipe-message");
  std::filesystem::remove(pipe);
  const TPicture missing = message("missing-message");
  ASSERT_FALSE(refused.Empty());
  ASSERT_FALSE(missing.Empty());
  EXPECT_FALSE(refused == missing)
      << "the pipe was said not to exist (pipe-message.png, missing-message.png)";
}

// Whether the picture shows the results page: the result chart's coloured
// lines in the window's lower half (the program page shows a new model's
// few lines at its top only).
bool ShowsResults(const TPicture& Shown) {
  return !Shown.Empty() && Shown.Count(
                               [](int r, int g, int b) {
                                 return std::max({r, g, b}) - std::min({r, g, b}) > 120;
                               },
                               0, Shown.Height / 2) > 300;
}

// A search stopped with F10, then File › New: F8 resumes nothing. F9 then
// runs the new model (which shows its message), and the window still shows
// the program page with the new model, no results of a resumed search.
TEST(ProgramWindow, NewLeavesNothingOfTheStoppedRunToResume) {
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

}  // namespace
}  // namespace qv::desktop
