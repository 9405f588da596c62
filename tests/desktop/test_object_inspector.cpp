// The object inspector with real input: Tools › Object Inspector (Ctrl+O)
// shows the model editor ("Code Editor") with its published properties; a
// click into the list and Page Up reach its first row, whose value, the
// editor's name, is read back through the clipboard from the row's edit
// box. The window with the inspector is pictured in inspector.png. The
// editor's lines edited in the inspector's text dialog mark the model
// modified as typing does; Ok there without an edit changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

TEST(ObjectInspector, CtrlOShowsTheEditorsProperties) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-object-inspector");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string window = session.StartMainWindow({});
  ASSERT_FALSE(window.empty()) << session.Error();
  ASSERT_TRUE(WaitUntil([&] { return !InspectorShown(session, window); }, kWaitMs))
      << "the window shows no editor where the inspector comes";
  ASSERT_TRUE(ShowInspectorAtItsFirstRow(session, window)) << "Ctrl+O showed no inspector";
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/inspector.png"));
  session.Key("ctrl+a");
  EXPECT_EQ(session.Copy(), "CodeMemo") << "the first row holds another value";
}

const char* const kLinesDialog = "^Editing \"Lines\" property$";

// Ctrl+O in the main window Window, the row Lines (the eleventh) reached
// from the first row, and a double click on its value: the text dialog
// "Editing "Lines" property" that opens, or empty (with a failure said).
std::string OpenLinesDialog(TDesktopSession& Session, const std::string& Window) {
  if (!ShowInspectorAtRow(Session, Window, 10, "(TStrings)")) return {};
  const auto main = Session.Geometry(Window);
  // The row's value box: the white run down the value column, right of its
  // text and left of its button.
  const int boxY = InspectorValueBoxY(Session, Window);
  if (boxY < 0) {
    ADD_FAILURE() << "no value box in the inspector";
    return {};
  }
  Session.Click(Window, main.Width - 30, boxY + 3, 2);
  const std::string dialog = Session.WaitWindow(kLinesDialog);
  if (dialog.empty()) ADD_FAILURE() << "the double click on Lines opened no text dialog";
  return dialog;
}

// Ok in the text dialog: right-aligned in its bottom panel, 4 pixels left
// of Cancel; true once the dialog has gone.
bool ClickOk(TDesktopSession& Session, const std::string& Dialog) {
  const auto box = Session.Geometry(Dialog);
  Session.Click(Dialog, box.Width - 126, box.Height - 15);
  return Session.WaitWindowGone(kLinesDialog);
}

// "x" typed at the end of the model's last line (a click below the text
// and End put the caret there) and undone with Ctrl+Z: the status bar
// comes back as it was before the x, "Modified" with it (undone.png).
// Before: the status bar as it stands.
void TypeAndUndoAtTheEnd(TDesktopSession& Session, const std::string& Window,
                         const TPicture& Before) {
  const auto main = Session.Geometry(Window);
  Session.Click(Window, main.Width / 3, main.Height * 5 / 6);
  const TPicture clicked = ChangedStatus(Session, Window, Before);
  ASSERT_FALSE(clicked.Empty()) << "the click into the editor moved no caret";
  Session.Key("End");
  const TPicture ended = ChangedStatus(Session, Window, clicked);
  ASSERT_FALSE(ended.Empty()) << "End moved no caret";
  Session.Type("x");
  ASSERT_FALSE(ChangedStatus(Session, Window, ended).Empty()) << "the x typed changed nothing";
  Session.Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(Session, Window) == ended; }, kWaitMs))
      << "Undo of the x took \"Modified\" of the edit before it (undone.png)";
  Session.WindowPicture(Window, Session.Folder() + "/undone.png");
}

// Linear Fit.mff, Ctrl+O, "Code Editor": a double click on the value of
// Lines opens "Editing "Lines" property"; a line added there and Ok mark
// the model modified as the same line typed into the editor marks it. The
// status bar shows what it shows after a line break typed at the model's
// start and the caret moved back to line 1 (the line count one up,
// "Modified"), and Exit asks to save the model; Cancel keeps the window.
// What is typed after the edit and undone leaves the mark. (The lines were
// taken without a mark: the status bar counted 0 lines and Exit closed the
// window without a question, the edit in no file.)
TEST(ObjectInspector, LinesEditedInTheTextDialogMarkTheModelModified) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-object-inspector-lines");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Linear Fit.mff";
  std::filesystem::copy_file(ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff", model);
  const std::string window = session.StartMainWindow({model}, ".*Linear Fit");
  ASSERT_FALSE(window.empty()) << session.Error();

  // The status bar as the model opened (caret at 1:1), then with a line
  // break typed there and the caret back on line 1: one key at a time, so
  // that each change seen is that key's. Undo takes the break back.
  const TPicture opened = ChangedStatus(session, window, TPicture());
  ASSERT_FALSE(opened.Empty()) << "the status bar did not settle";
  session.Key("Return");
  const TPicture broken = ChangedStatus(session, window, opened);
  ASSERT_FALSE(broken.Empty()) << "the line break typed changed nothing in the status bar";
  session.Key("Up");
  const TPicture typed = ChangedStatus(session, window, broken);
  ASSERT_FALSE(typed.Empty()) << "the caret's move changed nothing in the status bar";
  session.WindowPicture(window, session.Folder() + "/typed.png");
  session.Key("ctrl+z");
  ASSERT_TRUE(WaitUntil([&] { return StatusStrip(session, window) == opened; }, kWaitMs))
      << "Undo did not bring the model back as it opened";

  const std::string dialog = OpenLinesDialog(session, window);
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("ctrl+End");
  session.Key("Return");
  session.Type("// added");
  session.WindowPicture(dialog, session.Folder() + "/dialog.png");
  ASSERT_TRUE(ClickOk(session, dialog)) << "Ok did not close the text dialog";

  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window) == typed; }, kWaitMs))
      << "the status bar does not show the line added and \"Modified\" (edited.png, typed.png)";
  session.WindowPicture(window, session.Folder() + "/edited.png");

  // What is typed after the edit and undone again leaves the edit marked.
  ASSERT_NO_FATAL_FAILURE(TypeAndUndoAtTheEnd(session, window, typed));

  // Exit (Escape) asks to save the model; Cancel (Escape) keeps the window.
  EXPECT_TRUE(session.ExitAsksAndCancelKeeps(window))
      << "Exit asked nothing about the changed model, or Cancel closed the window";
}

// An edited model (a letter typed at the end of its first line), then
// Ctrl+O, Lines and Ok in the text dialog without a change: nothing moves.
// The status bar shows what it showed (the caret where it was, "Modified");
// "x" typed at the end and undone leaves "Modified"; Exit asks to save the
// model, and Cancel keeps it; Undo then takes the letter typed before the
// dialog back, to the status bar of the text as it opened, and Exit closes
// the window without a question. The file is never written. (Ok took the
// lines again: the caret went to 1:1 and the undo history with it, so that
// the undo of "x" cleared the mark and Exit closed the window with the
// edit in no file.)
TEST(ObjectInspector, AnUnchangedOkKeepsTheModelsEditAndItsMark) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-object-inspector-unchanged");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = session.Folder() + "/Linear Fit.mff";
  std::filesystem::copy_file(ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff", model);
  const std::string original = FileBytes(model);
  const pid_t program = session.Start(QuorvaneProgram(), {model});
  ASSERT_GT(program, 0);
  const std::string window = session.WaitWindow("^Quorvane - .*Linear Fit");
  ASSERT_FALSE(window.empty()) << "no main window";
  ASSERT_TRUE(session.Focus(window));

  // One key at a time, so that each change seen is that key's.
  const TPicture opened = ChangedStatus(session, window, TPicture());
  ASSERT_FALSE(opened.Empty()) << "the status bar did not settle";
  session.Key("End");
  const TPicture ended = ChangedStatus(session, window, opened);
  ASSERT_FALSE(ended.Empty()) << "End moved no caret";
  session.Type("E");
  const TPicture edited = ChangedStatus(session, window, ended);
  ASSERT_FALSE(edited.Empty()) << "the letter typed changed nothing in the status bar";
  session.WindowPicture(window, session.Folder() + "/edited.png");

  const std::string dialog = OpenLinesDialog(session, window);
  ASSERT_FALSE(dialog.empty());
  ASSERT_TRUE(ClickOk(session, dialog)) << "Ok did not close the text dialog";
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window) == edited; }, kWaitMs))
      << "the unchanged Ok moved the caret or took \"Modified\" (edited.png, after-ok.png)";
  session.WindowPicture(window, session.Folder() + "/after-ok.png");

  ASSERT_NO_FATAL_FAILURE(TypeAndUndoAtTheEnd(session, window, edited));
  ASSERT_TRUE(session.ExitAsksAndCancelKeeps(window))
      << "Exit asked nothing about the edited model, or Cancel closed the window";

  // Undo takes the letter back: the text as it opened, unmarked.
  session.Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window) == ended; }, kWaitMs))
      << "Undo did not take back the letter typed before the dialog (reopened.png)";
  session.WindowPicture(window, session.Folder() + "/reopened.png");
  session.Key("Escape");
  const int status = session.WaitExit(program, kWaitMs);
  EXPECT_NE(status, -1) << "Exit asked about a model as it was opened";
  EXPECT_EQ(FileBytes(model), original);
}

}  // namespace
}  // namespace qv::desktop
