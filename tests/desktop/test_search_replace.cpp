// Search and replace in the model editor with real input: Ctrl+F opens the
// editor's "Search Text", Ctrl+R its "Replace text"; a replace asks in
// "Confirm replace", placed beside the occurrence, and "Yes to all"
// (Alt+A) replaces every occurrence, and one undo takes all of it back.
// The editor's text is read back through the clipboard; the dialogs, and
// the window once the undo is done, are pictured in the session folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "MainWindowSupport.h"

namespace qv::desktop {
namespace {

TEST(SearchReplace, CtrlFAndCtrlROpenTheEditorsDialogsAndYesToAllReplacesAll) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-search-replace");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string window = session.StartMainWindow({});
  ASSERT_FALSE(window.empty()) << session.Error();
  // The model editor (the window's largest white area) holds two lines of
  // our own.
  ASSERT_TRUE(session.ClickArea(window));
  session.Key("ctrl+a");
  session.Type("alpha beta");
  session.Key("Return");
  session.Type("beta gamma beta");
  session.Key("ctrl+Home");

  session.Key("ctrl+f");
  const std::string search = session.WaitWindow("^Search Text$");
  ASSERT_FALSE(search.empty()) << "Ctrl+F showed no \"Search Text\"";
  EXPECT_TRUE(session.WindowScreenshot(search, session.Folder() + "/search.png"));
  ASSERT_TRUE(session.Focus(search));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Search Text$"));

  ASSERT_TRUE(session.Focus(window));
  session.Key("ctrl+r");
  const std::string replace = session.WaitWindow("^Replace text$");
  ASSERT_FALSE(replace.empty()) << "Ctrl+R showed no \"Replace text\"";
  ASSERT_TRUE(session.Focus(replace));
  // The search text (in the focused field, preset with the word at the
  // caret), then the replacement (Alt+R), then OK (Return).
  session.Key("ctrl+a");
  session.Type("beta");
  session.Key("alt+r");
  session.Type("delta");
  EXPECT_TRUE(session.WindowScreenshot(replace, session.Folder() + "/replace.png"));
  session.Key("Return");

  const std::string confirm = session.WaitWindow("^Confirm replace$");
  ASSERT_FALSE(confirm.empty()) << "no \"Confirm replace\"";
  EXPECT_TRUE(session.WindowScreenshot(confirm, session.Folder() + "/confirm.png"));
  // Beside the first occurrence: below its line, near the top of the
  // window's editor.
  const auto main = session.Geometry(window);
  const auto asked = session.Geometry(confirm);
  EXPECT_GT(asked.Y, main.Y);
  EXPECT_LT(asked.Y, main.Y + main.Height / 2);
  ASSERT_TRUE(session.Focus(confirm));
  session.Key("alt+a");
  ASSERT_TRUE(session.WaitWindowGone("^Confirm replace$"))
      << "the question stands: Alt+A did not answer it, or it was asked again";

  // Every occurrence is replaced without another question: the editor's
  // text, read through the clipboard, holds no "beta" once the replacing
  // has ended, and no question stands then. (A question would hold the keys
  // that read the text, so the wait ends on one too.)
  std::string text;
  ASSERT_TRUE(ReadEditorTextUntil(
      session, window,
      [](const std::string& Text) {
        return Text.find("gamma") != std::string::npos && Text.find("beta") == std::string::npos;
      },
      text))
      << text;
  EXPECT_TRUE(session.TopWindow("^Confirm replace$").empty()) << "asked again";
  EXPECT_NE(text.find("alpha delta"), std::string::npos) << text;
  EXPECT_NE(text.find("delta gamma delta"), std::string::npos) << text;
  EXPECT_EQ(text.find("beta"), std::string::npos) << text;
}

// A model of 2,000 data rows "x, y" opened from its file, every comma
// replaced by nothing (Ctrl+R, "Yes to all"), and one Ctrl+Z: the editor
// shows the file's text again, every comma back, and the status bar no
// longer shows "Modified". The replacing makes far more undo items than
// the undo maximum (1,024) holds; the undo list kept only the last of
// them, so the undo brought back the commas of the last lines alone and
// left the model changed.
TEST(SearchReplace, OneUndoTakesBackAReplaceAllBeyondTheUndoMaximum) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-search-replace-undo");
  ASSERT_TRUE(session.Ok()) << session.Error();
  std::string original =
      "// A straight line through 2000 rows of data, separated by commas.\n"
      "title Comma Rows;\n"
      "variables x, y;\n"
      "parameters a, b;\n"
      "function y = a*x + b;\n"
      "data;\n";
  for (int i = 1; i <= 2000; ++i)
    original += std::to_string(i) + ".5, " + std::to_string(2 * i) + ".25\n";
  const std::string model = session.Folder() + "/Comma Rows.mff";
  std::ofstream(model, std::ios::binary) << original;
  ASSERT_EQ(FileBytes(model), original);
  const std::vector<std::string> opened = TextLines(original);
  const auto commas = [](const std::string& Text) {
    return std::count(Text.begin(), Text.end(), ',');
  };
  std::string stripped = original;
  std::erase(stripped, ',');
  const std::vector<std::string> replaced = TextLines(stripped);
  const std::string window = session.StartMainWindow({model}, ".*Comma Rows");
  ASSERT_FALSE(window.empty()) << session.Error();
  // The mark's place in the status bar, learned on the model as it opened
  // (the letter typed for it is undone again).
  TModifiedMark mark;
  ASSERT_NO_FATAL_FAILURE(LearnModifiedMark(session, window, mark));

  // Ctrl+R from the caret at 1:1: "," replaced by nothing, OK, and "Yes to
  // all" at the first occurrence.
  ASSERT_EQ(ReplaceAllFromTheCaret(session, ",", ""), "");

  // The editor's text once no comma is left in it (or a question stands,
  // which would hold the keys that read the text).
  std::string text;
  ASSERT_TRUE(ReadEditorTextUntil(
      session, window, [&](const std::string& Text) { return !Text.empty() && commas(Text) == 0; },
      text))
      << commas(text) << " commas left";
  ASSERT_TRUE(session.TopWindow("^Confirm replace$").empty()) << "asked again";
  ASSERT_EQ(LinesDifference(TextLines(text), replaced), "")
      << "the replacing changed more than the commas";
  EXPECT_EQ(ShowsModified(session, window, mark), 1) << "the replaced text is not marked";

  // One Ctrl+Z: the text read once the undo has put commas back.
  session.Key("ctrl+z");
  ASSERT_TRUE(ReadEditorTextUntil(
      session, window, [&](const std::string& Text) { return commas(Text) > 0; }, text))
      << "Ctrl+Z brought no comma back";
  EXPECT_EQ(commas(text), commas(original))
      << "Ctrl+Z brought back " << commas(text) << " of " << commas(original) << " commas";
  EXPECT_EQ(LinesDifference(TextLines(text), opened), "")
      << "Ctrl+Z did not bring back the file's text";
  const int marked = ShowsModified(session, window, mark);
  session.WindowPicture(window, session.Folder() + "/undone.png");
  EXPECT_EQ(marked, 0) << "the text of the file, undone to, is "
                       << (marked == 1 ? "marked \"Modified\"" : "shown without a readable mark");
}

}  // namespace
}  // namespace qv::desktop
