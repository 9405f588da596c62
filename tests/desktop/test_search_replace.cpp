// Search and replace in the model editor with real input: Ctrl+F opens the
// editor's "Search Text", Ctrl+R its "Replace text"; a replace asks in
// "Confirm replace", placed beside the occurrence, and "Yes to all"
// (Alt+A) replaces every occurrence. The editor's text is read back
// through the clipboard; the dialogs are pictured in the session folder.
#include <gtest/gtest.h>

#include "DesktopSession.h"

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
  ASSERT_TRUE(WaitUntil(
      [&] {
        if (!session.TopWindow("^Confirm replace$").empty()) return true;
        if (!session.Focus(window)) return false;
        session.Key("ctrl+a");
        text = session.Copy();
        return text.find("gamma") != std::string::npos && text.find("beta") == std::string::npos;
      },
      kWaitMs))
      << text;
  EXPECT_TRUE(session.TopWindow("^Confirm replace$").empty()) << "asked again";
  EXPECT_NE(text.find("alpha delta"), std::string::npos) << text;
  EXPECT_NE(text.find("delta gamma delta"), std::string::npos) << text;
  EXPECT_EQ(text.find("beta"), std::string::npos) << text;
}

}  // namespace
}  // namespace qv::desktop
