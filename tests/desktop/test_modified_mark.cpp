// The model editor's Modified mark in the program's main window on a real
// X display: the status bar shows "Modified", and Exit asks to save, exactly
// while the editor shows another text than the model's file holds: not
// only when undo goes back past a save, but also when typing, undo and
// redo around a save (group undo, an undo maximum cut down in the object
// inspector) end on a text that is not the saved one. Undo and redo give
// back exactly the texts of the edits (a Delete past the end of an empty
// line, the trimming of trailing blanks switched off between a line break
// and its redo).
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

// A word typed at the model's start, saved with Ctrl+S, and undone: the
// text is no longer the one in the file, so the status bar shows
// "Modified" (as it does with the caret back at 1:1 after the typing) and
// Exit asks; Cancel keeps the window. Redo brings back the saved text,
// unmarked, and Exit closes without a question.
// (The mark followed the undo list: undone to its start, the model showed
// no mark and Exit closed without a question.)
TEST(ModifiedMark, UndoPastASaveLeavesTheModelModified) {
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

// Typing, a save, and undo and redo after it on a copy of Linear Fit.mff,
// as a user does them: the status bar shows "Modified" exactly when the
// editor shows another text than the file holds, Exit asks to save it
// then (No keeps the file) and only then, and the file stays as it was
// saved. The roads: a line selected and typed over (Ctrl+Home, Shift+End,
// Q), a character typed past a line's end (the padding and the character
// one change), the whole text typed over, each saved and followed by a
// letter typed and undone twice; the whole text typed over, saved and
// undone, the undo maximum set to 1 in the object inspector, then Edit ›
// Redo, which gives the saved text again (the maximum keeps the action
// whole); a line break typed after two blanks at the text's end (the blanks
// trimmed), the editor's option eoTrimTrailingSpaces set to False in the
// object inspector, saved, undone and Edit › Redo, which gives the saved
// text again; and two empty lines typed at the top and saved, then Delete
// twice past the end of the first (Ctrl+Home, Right, Right), undone,
// redone with Ctrl+Shift+Z and undone: the saved text comes back. (Group
// undo ran on past the save into the saved change and took back half of
// it, Redo brought back half of a change that the redo list cut at the
// maximum kept, and Redo without trimming made another text than the saved one: the mark
// went, the editor showed a text no file held, and Exit closed without a
// question. The redo of the two Deletes trimmed the blanks that the first
// had left, so the last undo took the first two characters of the model's
// first line away, and Exit saved that.) The mark's place in the status
// bar is learned first in a window of its own (learn.png).
TEST(ModifiedMark, TheModifiedMarkIsClearOnlyOnTheSavedText) {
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
  const std::vector<std::string> twoEmptyLinesAbove = [&] {
    std::vector<std::string> lines = opened;
    lines.insert(lines.begin(), 2, std::string());
    return lines;
  }();
  const struct {
    const char* Road;
    std::vector<TStep> Steps;
    // Whether the saved text is the one the road saves.
    std::function<bool(const std::vector<std::string>&)> Saved;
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
       [&](const std::vector<std::string>& Lines) { return Lines == typedOver; }},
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
       }},
      {"the whole text typed over",
       {{Keys, "ctrl+a"},
        {Typed, "z"},
        {Save},
        {Typed, "q"},
        {Keys, "ctrl+z"},
        {Typed, "w"},
        {Keys, "ctrl+z"}},
       [](const std::vector<std::string>& Lines) {
         return Lines == std::vector<std::string>{"z"};
       }},
      {"the redo list at an undo maximum of 1",
       {{Keys, "ctrl+a"}, {Typed, "z"}, {Save}, {Keys, "ctrl+z"}, {MaxUndoOfOne}, {Redo}},
       [](const std::vector<std::string>& Lines) {
         return Lines == std::vector<std::string>{"z"};
       }},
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
       [&](const std::vector<std::string>& Lines) { return Lines == brokenAfterBlanks; }},
      {"Delete twice past the end of an empty line, undone, redone and undone",
       {{Keys, "ctrl+Home"},
        {Keys, "Return"},
        {Keys, "Return"},
        {Save},
        {Keys, "ctrl+Home"},
        {Keys, "Right"},
        {Keys, "Right"},
        {Keys, "Delete"},
        {Keys, "Delete"},
        {Keys, "ctrl+z"},
        {Keys, "ctrl+shift+z"},
        {Keys, "ctrl+z"}},
       [&](const std::vector<std::string>& Lines) { return Lines == twoEmptyLinesAbove; }},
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
    // Every road ends on the saved text.
    const bool changed = shown != inFile;
    EXPECT_FALSE(changed) << "the editor shows " << shown.size() << " lines, the first \""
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
    bool ended = false;
    const bool asked = ExitAskedToSave(session, window, program, ended);
    EXPECT_EQ(asked, changed) << (asked ? "Exit asked about the saved text"
                                        : "Exit asked nothing about a text the file does not hold");
    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(FileBytes(model), saved) << "the file was written again";
  }
}

}  // namespace
}  // namespace qv::desktop
