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

}  // namespace
}  // namespace qv::desktop
