// The object inspector with real input: Tools › Object Inspector (Ctrl+O)
// shows the model editor ("Code Editor") with its published properties; a
// click into the list and Page Up reach its first row, whose value, the
// editor's name, is read back through the clipboard from the row's edit
// box. The window with the inspector is pictured in inspector.png.
#include <gtest/gtest.h>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

TEST(ObjectInspector, CtrlOShowsTheEditorsProperties) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-object-inspector");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string window = session.StartMainWindow({});
  ASSERT_FALSE(window.empty()) << session.Error();
  session.Key("ctrl+o");
  // The inspector stands at the window's right edge, 200 pixels or more
  // wide: a click in its value column, half way down, chooses a row.
  const auto main = session.Geometry(window);
  session.Click(window, main.Width - 50, main.Height / 2);
  session.Key("Prior");
  session.Key("Prior");
  session.Key("Prior");
  EXPECT_TRUE(session.WindowScreenshot(window, session.Folder() + "/inspector.png"));
  session.Key("ctrl+a");
  session.Key("ctrl+c");
  std::string value;
  EXPECT_TRUE(WaitUntil(
      [&] {
        value = session.ClipboardText();
        return value == "CodeMemo";
      },
      10000))
      << "the first row holds \"" << value << "\"";
}

}  // namespace
}  // namespace qv::desktop
