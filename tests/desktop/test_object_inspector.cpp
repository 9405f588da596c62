// The object inspector with real input: Tools › Object Inspector (Ctrl+O)
// shows the model editor ("Code Editor") with its published properties; a
// click into the list and Page Up reach its first row, whose value, the
// editor's name, is read back through the clipboard from the row's edit
// box. The window with the inspector is pictured in inspector.png. The
// editor's lines edited in the inspector's text dialog mark the model
// modified as typing does.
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
  // The inspector stands at the window's right edge, 200 pixels or more
  // wide, on grey where the model editor showed white: a click in its value
  // column, half way down, chooses a row, once it is shown there.
  const auto main = session.Geometry(window);
  auto shown = [&] {
    const TPicture p = session.WindowPicture(window);
    return !p.Empty() &&
           p.Count([](int r, int g, int b) { return r + g + b < 765; }, main.Width - 190,
                   main.Height / 2 - 8, main.Width - 130, main.Height / 2 + 8) > 400;
  };
  ASSERT_TRUE(WaitUntil([&] { return !shown(); }, kWaitMs))
      << "the window shows no editor where the inspector comes";
  session.Key("ctrl+o");
  ASSERT_TRUE(WaitUntil(shown, kWaitMs)) << "Ctrl+O showed no inspector";
  session.Click(window, main.Width - 50, main.Height / 2);
  session.Key("Prior");
  session.Key("Prior");
  session.Key("Prior");
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/inspector.png"));
  session.Key("ctrl+a");
  EXPECT_EQ(session.Copy(), "CodeMemo") << "the first row holds another value";
}

// The bottom strip of the window's picture, where the status bar stands;
// empty when the window could not be pictured.
TPicture StatusStrip(TDesktopSession& Session, const std::string& Window) {
  const TPicture p = Session.WindowPicture(Window);
  TPicture strip;
  constexpr int kRows = 20;
  if (p.Height < kRows) return strip;
  strip.Width = p.Width;
  strip.Height = kRows;
  strip.Rgb.assign(p.Rgb.end() - std::ptrdiff_t(std::size_t(p.Width) * kRows * 3), p.Rgb.end());
  return strip;
}

// The status bar once it has changed from Before and shows the same in two
// pictures one after the other, painted (mostly light: a window just mapped
// is black); empty when it did not within kWaitMs.
TPicture ChangedStatus(TDesktopSession& Session, const std::string& Window,
                       const TPicture& Before) {
  TPicture last, now;
  const bool changed = WaitUntil(
      [&] {
        now = StatusStrip(Session, Window);
        const bool settled = !now.Empty() && now == last && !(now == Before) &&
                             now.Count([](int r, int g, int b) { return r + g + b > 450; }) * 2 >
                                 now.Width * now.Height;
        last = now;
        return settled;
      },
      kWaitMs);
  return changed ? now : TPicture();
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

  // Ctrl+O, then the row Lines (the eleventh) from the first row.
  const auto main = session.Geometry(window);
  session.Key("ctrl+o");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture p = session.WindowPicture(window);
        return !p.Empty() &&
               p.Count([](int r, int g, int b) { return r + g + b < 765; }, main.Width - 190,
                       main.Height / 2 - 8, main.Width - 130, main.Height / 2 + 8) > 400;
      },
      kWaitMs))
      << "Ctrl+O showed no inspector";
  session.Click(window, main.Width - 50, main.Height / 2);
  for (int i = 0; i < 3; ++i) session.Key("Prior");
  for (int i = 0; i < 10; ++i) session.Key("Down");
  session.Key("ctrl+a");
  ASSERT_EQ(session.Copy(), "(TStrings)") << "the row reached is not Lines";
  // The row's value box: the white run down the value column, right of its
  // text and left of its button.
  int editY = -1;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture p = session.WindowPicture(window);
        int top = -1, rows = 0;
        for (int y = 0; y < p.Height && rows < 6; ++y) {
          if (p.Count([](int r, int g, int b) { return r == 255 && g == 255 && b == 255; },
                      main.Width - 34, y, main.Width - 26, y + 1) == 8) {
            if (rows++ == 0) top = y;
          } else {
            rows = 0;
          }
        }
        editY = rows >= 6 ? top + 3 : -1;
        return editY >= 0;
      },
      kWaitMs))
      << "no value box in the inspector";
  session.Click(window, main.Width - 30, editY, 2);
  const std::string title = "^Editing \"Lines\" property$";
  const std::string dialog = session.WaitWindow(title);
  ASSERT_FALSE(dialog.empty()) << "the double click on Lines opened no text dialog";
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("ctrl+End");
  session.Key("Return");
  session.Type("// added");
  session.WindowPicture(dialog, session.Folder() + "/dialog.png");
  // Ok: right-aligned in the bottom panel, 4 pixels left of Cancel.
  const auto box = session.Geometry(dialog);
  session.Click(dialog, box.Width - 126, box.Height - 15);
  ASSERT_TRUE(session.WaitWindowGone(title)) << "Ok did not close the text dialog";

  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window) == typed; }, kWaitMs))
      << "the status bar does not show the line added and \"Modified\" (edited.png, typed.png)";
  session.WindowPicture(window, session.Folder() + "/edited.png");

  // What is typed after the edit and undone again leaves the edit marked:
  // a click below the text and End put the caret at the end of its last
  // line; "x" typed there and Ctrl+Z bring the status bar back as it was,
  // "Modified" with it.
  session.Click(window, main.Width / 3, main.Height * 5 / 6);
  const TPicture clicked = ChangedStatus(session, window, typed);
  ASSERT_FALSE(clicked.Empty()) << "the click into the editor moved no caret";
  session.Key("End");
  const TPicture ended = ChangedStatus(session, window, clicked);
  ASSERT_FALSE(ended.Empty()) << "End moved no caret";
  session.Type("x");
  ASSERT_FALSE(ChangedStatus(session, window, ended).Empty()) << "the x typed changed nothing";
  session.Key("ctrl+z");
  EXPECT_TRUE(WaitUntil([&] { return StatusStrip(session, window) == ended; }, kWaitMs))
      << "Undo of what was typed after the edit took its \"Modified\" (undone.png)";
  session.WindowPicture(window, session.Folder() + "/undone.png");

  // Exit (Escape) asks to save the model; Cancel (Escape) keeps the window.
  ASSERT_TRUE(session.Focus(window));
  session.Key("Escape");
  const std::string question = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(question.empty()) << "Exit asked nothing about the changed model";
  session.WindowPicture(question, session.Folder() + "/question.png");
  ASSERT_TRUE(session.CloseWithKey(question, "^Confirmation$", "Escape"))
      << "Cancel left the question";
  EXPECT_FALSE(session.TopWindow("^Quorvane - .*Linear Fit").empty()) << "Cancel closed the window";
}

}  // namespace
}  // namespace qv::desktop
