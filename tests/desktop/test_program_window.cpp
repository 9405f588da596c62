// The program's main window on a real X display: it opens on a model given
// on the command line, shows the model's text, and ends on the keyboard's
// Exit; a pipe given as the model is refused with its reason at once; and
// a changed model is never given up while it is in no file: not when the
// window is closed during its search and the save is cancelled, not when
// No to the save question is followed by a recent file that is gone, not
// when a save goes beyond the file-size limit. The Modified mark:
// test_modified_mark.cpp; Run, Stop and Resume: test_run_commands.cpp.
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

// A new model typed by the user (pasted over the template: data no line
// fits, so that its search runs until it is stopped), then F9 and Escape
// during the search. Yes to stopping opens "Save Program File", since the
// model is in no file; cancelled, the window stays with the model and the
// search stopped, and the next Escape asks to save the changes: Yes saves
// them into a model file and the program ends. (Cancelling the dialog
// ended the program, the model in no file.)
TEST(ProgramWindow, ClosingDuringASearchKeepsTheModelWhenItsSaveIsCancelled) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-close-search");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const pid_t program = session.Start(QuorvaneProgram(), {});
  ASSERT_GT(program, 0);
  const std::string main = session.WaitWindow("^Quorvane - \\[Untitled\\]$");
  ASSERT_FALSE(main.empty()) << "no main window";
  const std::string model =
      "Variables x, y;\nParameters a [0, 10];\nFunction y = a*x;\ndata;\n"
      "0 1\n1 0\n2 1\n3 0\n4 1\n5 0";
  ASSERT_GT(session.Start(
                "sh", {"-c", "printf %s \"$0\" | exec xclip -quiet -selection clipboard", model},
                "xclip"),
            0);
  ASSERT_TRUE(WaitUntil([&] { return session.ClipboardText() == model; }, kWaitMs));
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+a");
  session.Key("ctrl+v");
  ASSERT_FALSE(session.AreaText(main, {"Parameters a [0, 10];", "5 0"}).empty())
      << "the model was not pasted into the editor";

  ASSERT_TRUE(session.Focus(main));
  session.Key("F9");
  ASSERT_TRUE(WaitUntil([&] { return ShowsResults(session.WindowPicture(main)); }, kWaitMs))
      << "the search showed no results";
  ASSERT_TRUE(session.Focus(main));
  session.Key("Escape");
  ASSERT_TRUE(Answer(session, "^Warning$", "alt+y")) << "no question whether to stop the search";
  const std::string dialog = session.WaitWindow("^Save Program File$");
  ASSERT_FALSE(dialog.empty()) << "no save dialog for the model in no file";
  session.WindowPicture(dialog, session.Folder() + "/save-dialog.png");
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Save Program File$"));

  // The search has stopped: its report is on the results page.
  ASSERT_FALSE(session.AreaText(main, {"Stop Reason"}).empty())
      << "the window is gone or its search did not stop";
  EXPECT_TRUE(session.Running(program));
  EXPECT_FALSE(session.TopWindow("^Quorvane - \\[Untitled\\]$").empty());
  ASSERT_TRUE(session.Focus(main));
  session.Key("Escape");
  ASSERT_TRUE(Answer(session, "^Confirmation$", "alt+y"))
      << "Escape did not ask to save the changed model";
  const std::string again = session.WaitWindow("^Save Program File$");
  ASSERT_FALSE(again.empty()) << "no save dialog after Yes";
  ASSERT_TRUE(session.Focus(again));
  const std::string saved = session.Folder() + "/typed.mff";
  session.Key("ctrl+a");
  ASSERT_TRUE(session.TypeLine(saved));
  session.Key("Return");
  const int status = session.WaitExit(program, kWaitMs);
  ASSERT_NE(status, -1) << "the program still runs after the save";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A model file: compressed and enciphered.
  std::ifstream in(saved, std::ios::binary);
  char flags[2] = {0, 0};
  in.read(flags, 2);
  EXPECT_EQ(std::string(flags, 2), "&*");
}

// A changed model, then a recent file that is no longer there: No to the
// save question, "not exist!", and the model stays with its changes, so
// that Exit asks about them. (No cleared the changes' mark and Exit ended
// the program without a question: the changes were lost.)
TEST(ProgramWindow, NoThenARecentFileThatIsGoneKeepsTheChangesForExit) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-recent-gone");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string examples = ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff";
  const std::string gone = session.Folder() + "/gone.mff";
  const std::string model = session.Folder() + "/Linear Fit.mff";
  std::filesystem::copy_file(examples, gone);
  std::filesystem::copy_file(examples, model);
  // gone.mff among the recent files: opened once, and the program ended.
  const pid_t first = session.Start(QuorvaneProgram(), {gone});
  ASSERT_GT(first, 0);
  const std::string opened = session.WaitWindow("^Quorvane - .*gone\\.mff");
  ASSERT_FALSE(opened.empty()) << "gone.mff did not open";
  ASSERT_TRUE(session.Focus(opened));
  session.Key("Escape");
  ASSERT_NE(session.WaitExit(first, kWaitMs), -1) << "the first program did not end";
  std::filesystem::remove(gone);

  const pid_t program = session.Start(QuorvaneProgram(), {model});
  ASSERT_GT(program, 0);
  const std::string main = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(main.empty()) << "no main window";
  ASSERT_TRUE(session.EditModel(main)) << "the edit did not reach the model";

  // File › gone.mff: the last recent file, two up from the menu's first
  // item (past "Clear").
  ASSERT_TRUE(session.OpenMenu(main, 0)) << "no File menu";
  session.Key("Up");
  session.Key("Up");
  session.Key("Return");
  ASSERT_TRUE(session.WaitNoPopUp());
  ASSERT_TRUE(Answer(session, "^Confirmation$", "alt+n")) << "no question about the changes";
  const std::string missing = session.WaitWindow("^Error$");
  ASSERT_FALSE(missing.empty()) << "nothing said that gone.mff is not there";
  session.WindowPicture(missing, session.Folder() + "/not-exist.png");
  ASSERT_TRUE(session.CloseWithReturn(missing, "^Error$"));

  // Exit asks about the changes, which are still there.
  ASSERT_TRUE(session.Focus(main)) << "the window is gone";
  session.Key("Escape");
  const std::string asked = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(asked.empty()) << "Exit asked nothing about the changed model";
  EXPECT_TRUE(session.Running(program));
  ASSERT_TRUE(Answer(session, "^Confirmation$", "alt+n"));
  const int status = session.WaitExit(program, kWaitMs);
  ASSERT_NE(status, -1) << "the program still runs after No";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The program started under a file-size limit smaller than the model
// (prlimit, as a shell's ulimit -f would): a letter typed and Ctrl+S. The
// save fails with its reason in an error box (error.png), and the program
// goes on with the model as it was typed, the file as it was: Exit asks
// to save it, and Cancel keeps the window. (SIGXFSZ, at its default, ended
// the program at the write with the model in no file.)
TEST(ProgramWindow, ASaveBeyondTheFileSizeLimitSaysWhyAndKeepsTheModel) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-file-size-limit");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Linear Fit.mff";
  std::filesystem::copy_file(ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff", model);
  const std::string original = FileBytes(model);
  const std::string limit = std::to_string(original.size() - 20);
  const pid_t program = session.Start("prlimit", {"--fsize=" + limit, QuorvaneProgram(), model});
  ASSERT_GT(program, 0);
  const std::string window = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(window.empty()) << "no main window";
  ASSERT_TRUE(session.Focus(window));
  session.Type("w");
  session.Key("ctrl+s");
  const std::string box = session.WaitWindow("^Error$");
  ASSERT_FALSE(box.empty()) << (session.Running(program) ? "no error box"
                                                         : "the program ended at the save");
  session.WindowPicture(box, session.Folder() + "/error.png");
  ASSERT_TRUE(session.CloseWithKey(box, "^Error$", "Return"));
  EXPECT_TRUE(session.Running(program));
  EXPECT_EQ(FileBytes(model), original);
  EXPECT_TRUE(session.ExitAsksAndCancelKeeps(window))
      << "Exit asked nothing about the model the save did not write";
  EXPECT_EQ(FileBytes(model), original);
}

}  // namespace
}  // namespace qv::desktop
