// The program's main window on a real X display: it opens on a model given
// on the command line, shows the model's text, and ends on the keyboard's
// Exit; a pipe given as the model is refused with its reason at once;
// after File › New nothing of the last run is resumed by F8; and a changed
// model is never given up while it is in no file: not when the window is
// closed during its search and the save is cancelled, not when No to the
// save question is followed by a recent file that is gone, not when undo
// goes back past a save, nor when typing, undo and redo around a save
// (group undo, an undo maximum cut down in the object inspector) end on a
// text that is not the saved one. A resumption refused because its log
// cannot be opened, and a new run cancelled at its test value, leave the
// search to resume, from where it was, once the cause is gone. A results
// log that is a named pipe gets every record of the search. A new run
// refused after Save As into another folder leaves the stopped search its
// own data, and one refused after another scheme was chosen leaves the
// scheme its report names.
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

// Answers the message box titled TitleRegex with Keys (e.g. "alt+n"),
// pressed again while the box still stands ten seconds later (a key
// pressed while a box is being mapped can be lost on a busy machine).
// False when the box never came or stayed.
bool Answer(TDesktopSession& Session, const std::string& TitleRegex, const std::string& Keys) {
  const std::string box = Session.WaitWindow(TitleRegex);
  return !box.empty() && Session.CloseWithKey(box, TitleRegex, Keys);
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

// A word typed at the model's start, saved with Ctrl+S, and undone: the
// text is no longer the one in the file, so the status bar shows
// "Modified" (as it does with the caret back at 1:1 after the typing) and
// Exit asks; Cancel keeps the window. Redo brings back the saved text,
// unmarked, and Exit closes without a question.
// (The mark followed the undo list: undone to its start, the model showed
// no mark and Exit closed without a question.)
TEST(ProgramWindow, UndoPastASaveLeavesTheModelModified) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-undo-saved");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Linear Fit.mff";
  std::filesystem::copy_file(ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff", model);
  const auto original = std::filesystem::last_write_time(model);
  const auto size = std::filesystem::file_size(model);
  const pid_t program = session.Start(QuorvaneProgram(), {model});
  ASSERT_GT(program, 0);
  const std::string window = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(window.empty()) << "no main window";
  ASSERT_TRUE(session.Focus(window));
  // The status bar's panels of the caret, the mark and the mode (a save
  // changes the file's size and time further right).
  constexpr int kMarks = 280;

  // One key at a time, so that each change seen is that key's: the status
  // bar as the model opened (caret at 1:1), with a letter typed, and with
  // the caret back at 1:1 after it ("Modified").
  const TPicture opened = ChangedStatus(session, window, TPicture(), kMarks);
  ASSERT_FALSE(opened.Empty()) << "the status bar did not settle";
  session.Type("w");
  const TPicture typed = ChangedStatus(session, window, opened, kMarks);
  ASSERT_FALSE(typed.Empty()) << "the letter typed changed nothing in the status bar";
  session.Key("Left");
  const TPicture marked = ChangedStatus(session, window, typed, kMarks);
  ASSERT_FALSE(marked.Empty()) << "Left moved no caret";
  session.WindowPicture(window, session.Folder() + "/marked.png");

  session.Key("ctrl+s");
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window, kMarks) == opened; }, kWaitMs))
      << "Ctrl+S left \"Modified\" (saved.png)";
  session.WindowPicture(window, session.Folder() + "/saved.png");
  EXPECT_TRUE(WaitUntil(
      [&] {
        return std::filesystem::last_write_time(model) != original ||
               std::filesystem::file_size(model) != size;
      },
      kWaitMs))
      << "Ctrl+S wrote nothing";

  session.Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window, kMarks) == marked; }, kWaitMs))
      << "the text undone past the save shows no \"Modified\" (undone.png)";
  session.WindowPicture(window, session.Folder() + "/undone.png");
  ASSERT_TRUE(session.ExitAsksAndCancelKeeps(window))
      << "Exit asked nothing about the text the file does not hold, or Cancel closed the window";

  // Edit › Redo (the menu bar's second menu, its second item).
  ASSERT_TRUE(session.OpenMenu(window, 1)) << "no Edit menu";
  session.Key("Down");
  session.Key("Return");
  ASSERT_TRUE(session.WaitNoPopUp());
  ASSERT_FALSE(ChangedStatus(session, window, marked, kMarks).Empty()) << "Redo changed nothing";
  session.WindowPicture(window, session.Folder() + "/redone.png");
  // The caret back at 1:1: the status bar of the saved text as it opened.
  ASSERT_TRUE(session.Focus(window));
  session.Key("Left");
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window, kMarks) == opened; }, kWaitMs))
      << "Redo back to the saved text left \"Modified\" (redone.png)";
  session.Key("Escape");
  EXPECT_NE(session.WaitExit(program, kWaitMs), -1) << "Exit asked about the saved text";
}

// The lines of a text, split at CR LF, LF and CR; a line break at its end
// ends its last line.
std::vector<std::string> TextLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') {
      line += Text[i];
      continue;
    }
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Typing, a save, and undo and redo after it on a copy of Linear Fit.mff,
// as a user does them: the status bar shows "Modified" exactly when the
// editor shows another text than the file holds, Exit asks to save it
// then (No keeps the file) and only then, and the file stays as it was
// saved. The roads: a line selected and typed over (Ctrl+Home, Shift+End,
// Q), a character typed past a line's end (the padding and the character
// one change), the whole text typed over, each saved and followed by a
// letter typed and undone twice; the whole text typed over, saved and
// undone, the undo maximum set to 1 in the object inspector, then Edit ›
// Redo; and a line break typed after two blanks at the text's end (the
// blanks trimmed), the editor's option eoTrimTrailingSpaces set to False
// in the object inspector, saved, undone and Edit › Redo, which breaks the
// line again and keeps the blanks now. (Group undo ran on past the save
// into the saved change and took back half of it, Redo brought back half
// of a change that the cut redo list kept, and Redo without trimming made
// another text than the saved one: the mark went, the editor showed a text
// no file held, and Exit closed without a question.) The mark's place in
// the status bar is learned first in a window of its own (learn.png).
TEST(ProgramWindow, TheModifiedMarkIsClearOnlyOnTheSavedText) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-program-modified-mark");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string examples = ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff";
  const std::vector<std::string> opened = TextLines(FileBytes(examples));
  ASSERT_GT(opened.size(), 2u);
  TModifiedMark mark;
  {
    const std::string model = session.Folder() + "/learn.mff";
    std::filesystem::copy_file(examples, model);
    const pid_t program = session.Start(QuorvaneProgram(), {model});
    ASSERT_GT(program, 0);
    const std::string window = session.WaitWindow("^Quorvane - .*learn");
    ASSERT_FALSE(window.empty()) << "no main window";
    ASSERT_TRUE(session.Focus(window));
    ASSERT_NO_FATAL_FAILURE(LearnModifiedMark(session, window, mark));
    session.WindowPicture(window, session.Folder() + "/learn.png");
    session.Key("Escape");
    ASSERT_NE(session.WaitExit(program, kWaitMs), -1) << "Exit asked about the model as opened";
  }

  enum TAct { Keys, Typed, PastALineEnd, Save, MaxUndoOfOne, TrimOff, Redo };
  struct TStep {
    TAct Act;
    std::string What = "";  // the keys, the text typed
  };
  const std::vector<std::string> typedOver = [&] {
    std::vector<std::string> lines = opened;
    lines[0] = "Q";
    return lines;
  }();
  const std::vector<std::string> brokenAfterBlanks = [&] {
    std::vector<std::string> lines = opened;
    lines.push_back("");
    lines.push_back("  q");
    return lines;
  }();
  const struct {
    const char* Road;
    std::vector<TStep> Steps;
    // Whether the saved text is the one the road saves.
    std::function<bool(const std::vector<std::string>&)> Saved;
    // Whether the road ends on another text than the saved one: an undo
    // stops at the saved text, and a redo of the half of a change that a
    // cut redo list kept does not reach it.
    bool EndsChanged;
  } roads[] = {
      {"a line selected and typed over",
       {{Keys, "ctrl+Home"},
        {Keys, "shift+End"},
        {Typed, "Q"},
        {Save},
        {Typed, "c"},
        {Keys, "ctrl+z"},
        {Typed, "d"},
        {Keys, "ctrl+z"}},
       [&](const std::vector<std::string>& Lines) { return Lines == typedOver; },
       false},
      {"a character typed past a line's end",
       {{PastALineEnd},
        {Typed, "("},
        {Save},
        {Typed, "q"},
        {Keys, "ctrl+z"},
        {Typed, "w"},
        {Keys, "ctrl+z"}},
       [&](const std::vector<std::string>& Lines) {
         int padded = 0;
         for (const std::string& l : Lines) padded += std::regex_match(l, std::regex(".*\\S +\\("));
         return Lines.size() == opened.size() && padded == 1;
       },
       false},
      {"the whole text typed over",
       {{Keys, "ctrl+a"},
        {Typed, "z"},
        {Save},
        {Typed, "q"},
        {Keys, "ctrl+z"},
        {Typed, "w"},
        {Keys, "ctrl+z"}},
       [](const std::vector<std::string>& Lines) { return Lines == std::vector<std::string>{"z"}; },
       false},
      {"the redo list cut by the undo maximum",
       {{Keys, "ctrl+a"}, {Typed, "z"}, {Save}, {Keys, "ctrl+z"}, {MaxUndoOfOne}, {Redo}},
       [](const std::vector<std::string>& Lines) { return Lines == std::vector<std::string>{"z"}; },
       true},
      {"the trimming switched off between a line break and its redo",
       {{Keys, "ctrl+End"},
        {Keys, "Return"},
        {Typed, "  q"},
        {Keys, "Left"},
        {Keys, "Return"},
        {TrimOff},
        {Save},
        {Keys, "ctrl+z"},
        {Redo}},
       [&](const std::vector<std::string>& Lines) { return Lines == brokenAfterBlanks; },
       true},
  };
  int number = 0;
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Road);
    const std::string name = "road" + std::to_string(++number);
    const std::string model = session.Folder() + "/" + name + ".mff";
    std::filesystem::copy_file(examples, model);
    const std::string original = FileBytes(model);
    const pid_t program = session.Start(QuorvaneProgram(), {model});
    ASSERT_GT(program, 0);
    const std::string window = session.WaitWindow("^Quorvane - .*" + name);
    ASSERT_FALSE(window.empty()) << "no main window";
    ASSERT_TRUE(session.Focus(window));
    ASSERT_FALSE(ChangedStatus(session, window, TPicture()).Empty())
        << "the status bar did not settle";

    std::string saved;
    for (const TStep& step : road.Steps) {
      switch (step.Act) {
        case Keys:
          session.Key(step.What);
          break;
        case Typed:
          session.Type(step.What);
          break;
        case PastALineEnd:
          // The editor's largest white area lies right of the lines' ends.
          ASSERT_TRUE(session.ClickArea(window)) << "no editor to click into";
          break;
        case Save:
          session.Key("ctrl+s");
          ASSERT_TRUE(WaitUntil(
              [&] {
                saved = FileBytes(model);
                return !saved.empty() && saved != original;
              },
              kWaitMs))
              << "Ctrl+S wrote nothing";
          break;
        case MaxUndoOfOne:
          // MaxUndo: two rows below Lines, its value 1024 (as the row
          // above it, MaxLeftChar).
          ASSERT_TRUE(ShowInspectorAtRow(session, window, 10, "(TStrings)"));
          session.Key("Down");
          session.Key("Down");
          session.Key("ctrl+a");
          ASSERT_EQ(session.Copy(), "1024");
          session.Type("1");
          session.Key("Return");
          session.Key("ctrl+a");
          ASSERT_EQ(session.Copy(), "1");
          session.WindowPicture(window, session.Folder() + "/" + name + "-inspector.png");
          break;
        case TrimOff: {
          // Options, the row below MaxUndo (as far below it as MaxUndo is
          // below MaxLeftChar, both showing 1024), opened on its elements
          // by a double click on its name; eoTrimTrailingSpaces is the last
          // of its 26 elements, whose value box has the keyboard once the
          // list has gone down to it.
          ASSERT_TRUE(ShowInspectorAtRow(session, window, 11, "1024"));
          const int maxLeftChar = InspectorValueBoxY(session, window);
          ASSERT_GE(maxLeftChar, 0) << "no value box on MaxLeftChar";
          session.Key("Down");
          const int maxUndo = InspectorValueBoxY(session, window, maxLeftChar);
          ASSERT_GT(maxUndo, maxLeftChar) << "no value box on MaxUndo";
          const int options = maxUndo + (maxUndo - maxLeftChar) + 3;
          const auto main = session.Geometry(window);
          session.Click(window, main.Width - 50, options);
          session.Key("ctrl+a");
          const std::string set = session.Copy();
          ASSERT_NE(set.find(",eoTrimTrailingSpaces]"), std::string::npos) << set;
          session.Click(window, main.Width - 160, options, 2);
          for (int i = 0; i < 26; ++i) session.Key("Down");
          session.Key("ctrl+a");
          ASSERT_EQ(session.Copy(), "True");
          session.Type("False");
          session.Key("Return");
          for (int i = 0; i < 26; ++i) session.Key("Up");
          session.Key("ctrl+a");
          const std::string now = session.Copy();
          ASSERT_EQ(now, set.substr(0, set.size() - 22) + "]") << "the option is still set";
          session.WindowPicture(window, session.Folder() + "/" + name + "-inspector.png");
          // The keyboard back to the editor: a click right of the lines.
          ASSERT_TRUE(session.ClickArea(window)) << "no editor to click into";
          break;
        }
        case Redo:
          // Edit › Redo, the Edit menu's second item.
          ASSERT_TRUE(session.OpenMenu(window, 1)) << "no Edit menu";
          session.Key("Down");
          session.Key("Return");
          ASSERT_TRUE(session.WaitNoPopUp());
          break;
      }
    }

    // What the editor shows (read through the clipboard, once the program
    // has taken every key before), what the file holds, and the mark.
    const std::vector<std::string> shown = TextLines(session.AreaText(window, {}));
    std::string text;
    ASSERT_TRUE(LoadModelText(model, text)) << "the file is no model file";
    const std::vector<std::string> inFile = TextLines(text);
    ASSERT_TRUE(road.Saved(inFile)) << "the file holds another text than the road saves";
    const bool changed = shown != inFile;
    EXPECT_EQ(changed, road.EndsChanged)
        << "the editor shows " << shown.size() << " lines, the first \""
        << (shown.empty() ? "" : shown[0]) << "\"";
    const int marked = ShowsModified(session, window, mark);
    session.WindowPicture(window, session.Folder() + "/" + name + ".png");
    EXPECT_EQ(marked, changed ? 1 : 0)
        << "the editor shows " << (changed ? "another text than" : "the text")
        << " the file holds (" << shown.size() << " lines, the first \""
        << (shown.empty() ? "" : shown[0]) << "\"), "
        << (marked == 1   ? "marked"
            : marked == 0 ? "unmarked"
                          : "the mark unread")
        << " (" << name << ".png)";

    // Exit asks to save exactly a text the file does not hold; No keeps
    // the file as it was saved.
    ASSERT_TRUE(session.Focus(window));
    session.Key("Escape");
    const bool asked =
        WaitUntil(
            [&] {
              return !session.Running(program) || !session.TopWindow("^Confirmation$").empty();
            },
            kWaitMs) &&
        session.Running(program);
    EXPECT_EQ(asked, changed) << (asked ? "Exit asked about the saved text"
                                        : "Exit asked nothing about a text the file does not hold");
    if (asked) {
      EXPECT_TRUE(Answer(session, "^Confirmation$", "alt+n"));
    }
    EXPECT_NE(session.WaitExit(program, kWaitMs), -1) << "the program did not end";
    EXPECT_EQ(FileBytes(model), saved) << "the file was written again";
  }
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

// A fit run to its end with its parameters log named on the settings page
// (typed there, as a user does: log names are not kept over a start), the
// log then made a folder, and F8: the refusal names the log and why, and
// the window keeps the search with its report (refused.png); once the
// folder is gone, F8 goes on with that search, from the best shown, and
// writes the log. (The refusal turned Resume off, and F8 did
// nothing once the folder was gone.)
TEST(ProgramWindow, AResumptionRefusedForItsLogResumesOnceTheLogCanBeOpened) {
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
  std::filesystem::remove(log);
  std::filesystem::create_directory(log);

  // The report, selected whole when it was read, is left unselected.
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F8");
  const std::string box = session.WaitWindow("^Error$");
  ASSERT_FALSE(box.empty()) << "F8 was not refused";
  session.SettledPicture(box, session.Folder() + "/refusal.png");
  ASSERT_TRUE(session.CloseWithReturn(box, "^Error$"));
  session.SettledPicture(main, session.Folder() + "/refused.png");
  EXPECT_EQ(session.AreaText(main, {"Stop Reason: "}), report) << "the report shown changed";

  std::filesystem::remove(log);
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F8");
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
  auto sse = [](const std::string& Report) {
    const std::string name = "Sum of Square Error (SSE): ";
    for (const std::string& l : TextLines(Report))
      if (l.rfind(name, 0) == 0) return std::strtod(l.c_str() + name.size(), nullptr);
    return std::nan("");
  };
  ASSERT_FALSE(std::isnan(sse(report))) << report;
  EXPECT_LE(sse(resumed), sse(report)) << resumed;
}

// The number after Name on a line of a report; NaN when there is none.
double ReportValue(const std::string& Report, const std::string& Name) {
  for (const std::string& l : TextLines(Report))
    if (l.rfind(Name, 0) == 0) return std::strtod(l.c_str() + Name.size(), nullptr);
  return std::nan("");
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
TEST(ProgramWindow, ANewRunCancelledAtItsTestValueLeavesTheSearchToResume) {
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
  // The input form, its value typed and taken.
  auto giveValue = [&] {
    const std::string form = session.WaitWindow("^Quorvane Input$", 240000);
    ASSERT_FALSE(form.empty()) << "no input form";
    ASSERT_TRUE(session.Focus(form));
    session.Type("0.3");
    session.Key("Return");
    session.Key("alt+o");
    ASSERT_TRUE(session.WaitWindowGone("^Quorvane Input$"));
  };

  session.Key("F9");
  ASSERT_TRUE(Answer(session, "^Confirmation$", "Return")) << "no question before the compile";
  ASSERT_NO_FATAL_FAILURE(giveValue());
  const std::string report = session.AreaText(main, {"Stop Reason: "}, 240000);
  ASSERT_NE(report.find("Stop Reason: Maximum iterations reached"), std::string::npos) << report;
  const double sse = ReportValue(report, "Sum of Square Error (SSE): ");
  ASSERT_FALSE(std::isnan(sse)) << report;
  const TPicture stopped = session.SettledPicture(main, session.Folder() + "/stopped.png");
  ASSERT_FALSE(stopped.Empty());

  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F9");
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

  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F8");
  ASSERT_NO_FATAL_FAILURE(giveValue());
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
TEST(ProgramWindow, AResultsLogThatIsAPipeGetsEveryRecord) {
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
TEST(ProgramWindow, ANewRunRefusedAfterSaveAsLeavesTheSearchItsData) {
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

  std::filesystem::remove(log);
  std::filesystem::create_directory(log);
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F9");
  const std::string box = session.WaitWindow("^Error$");
  ASSERT_FALSE(box.empty()) << "F9 was not refused";
  ASSERT_TRUE(session.CloseWithReturn(box, "^Error$"));
  EXPECT_EQ(session.AreaText(main, {"Stop Reason: "}), report) << "the report shown changed";

  // F8 once the log can be opened: the resumed search's records (its
  // header and one after iterations 1, 101 and 201) are in the log before
  // its report.
  std::filesystem::remove(log);
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F8");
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
TEST(ProgramWindow, ANewRunRefusedAfterASchemeChangeLeavesTheSchemeOfTheReport) {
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
  // The input form, its value typed and taken.
  auto giveValue = [&] {
    const std::string form = session.WaitWindow("^Quorvane Input$", 240000);
    ASSERT_FALSE(form.empty()) << "no input form";
    ASSERT_TRUE(session.Focus(form));
    session.Type("0.3");
    session.Key("Return");
    session.Key("alt+o");
    ASSERT_TRUE(session.WaitWindowGone("^Quorvane Input$"));
  };

  session.Key("F9");
  ASSERT_TRUE(Answer(session, "^Confirmation$", "Return")) << "no question before the compile";
  ASSERT_NO_FATAL_FAILURE(giveValue());
  const std::string report = session.AreaText(main, {"Stop Reason: "}, 240000);
  ASSERT_NE(report.find(scheme1), std::string::npos) << report;

  // The settings page: its first control, then the buttons of its two
  // views, the algorithm's choice, the population, F, the crossover rate
  // and the scheme, four items down.
  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("ctrl+shift+Tab");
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

  ASSERT_TRUE(session.Focus(main));
  session.Key("ctrl+Home");
  session.Key("F8");
  ASSERT_NO_FATAL_FAILURE(giveValue());
  const std::string resumed = session.AreaText(main, {scheme5, "Stop Reason: "});
  EXPECT_FALSE(resumed.empty()) << "no report of the resumed search under scheme 5: "
                                << session.AreaText(main, {"Stop Reason: "});
}

}  // namespace
}  // namespace qv::desktop
