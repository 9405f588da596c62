// Completion in the model editor with real input: typing "ex" and Ctrl+M
// opens "Math Functions" beside the caret with "Exp" chosen, Return
// inserts "Exp()"; Ctrl+K opens "Key Words". The editor's text is read
// back through the clipboard. The lists are pictured in functions.png and
// keywords.png in the session folder.
#include <gtest/gtest.h>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

// The editor's last line, read through the clipboard (Ctrl+A, Ctrl+C).
std::string LastLine(TDesktopSession& Session, const std::string& Expected) {
  Session.Key("ctrl+a");
  Session.Key("ctrl+c");
  std::string text;
  WaitUntil(
      [&] {
        text = Session.ClipboardText();
        return text.find(Expected) != std::string::npos;
      },
      kWaitMs);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.substr(text.rfind('\n') + 1);
}

TEST(ModelCompletion, CtrlMOffersTheFunctionsAndCtrlKTheKeyWords) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-model-completion");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string window = session.StartMainWindow({});
  ASSERT_FALSE(window.empty()) << session.Error();
  // Into the model editor (the window's largest white area), on a line of
  // its own at the end.
  ASSERT_TRUE(session.ClickArea(window));
  session.Key("ctrl+End");
  session.Key("Return");
  session.Type("function y = a*ex");
  session.Key("ctrl+m");
  const std::string functions = session.WaitWindow("^Math Functions$");
  ASSERT_FALSE(functions.empty()) << "no list titled \"Math Functions\"";
  // The list takes the keyboard once it is mapped: a key pressed before
  // that reaches the editor (a Return there breaks the line instead of
  // choosing the entry).
  ASSERT_TRUE(session.WaitFocus(functions)) << "the list never took the keyboard";
  EXPECT_EQ(session.Geometry(functions).Width, 262);
  EXPECT_TRUE(session.WindowScreenshot(functions, session.Folder() + "/functions.png"));
  session.Key("Return");
  ASSERT_TRUE(session.WaitWindowGone("^Math Functions$"));
  EXPECT_EQ(LastLine(session, "a*Exp"), "function y = a*Exp()");

  // Ctrl+K after "Var" offers the key words that begin so.
  session.Key("ctrl+End");
  session.Key("Return");
  session.Type("Var");
  session.Key("ctrl+k");
  const std::string keywords = session.WaitWindow("^Key Words$");
  ASSERT_FALSE(keywords.empty()) << "no list titled \"Key Words\"";
  ASSERT_TRUE(session.WaitFocus(keywords)) << "the list never took the keyboard";
  EXPECT_TRUE(session.WindowScreenshot(keywords, session.Folder() + "/keywords.png"));
  // "Var", "VarConst", "VarConstant", "Variable", ...: the third.
  session.Key("Down");
  session.Key("Down");
  session.Key("Return");
  ASSERT_TRUE(session.WaitWindowGone("^Key Words$"));
  EXPECT_EQ(LastLine(session, "VarCon"), "VarConstant");
}

}  // namespace
}  // namespace qv::desktop
