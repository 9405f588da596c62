// The file browser on a real X display, driven by real input: a double
// click opens a folder or a model and never starts renaming, not the item
// that lies under the pointer once the folder has opened, not the model it
// opened; a right click, the menu key and Shift+F10 bring up its context
// menu, whose Rename renames only to the name the user types; the user
// docks it by dragging it onto the main window's left edge and floats it
// by double-clicking its title bar, and the program keeps the choice.
//
// The program runs from a folder of the session's own (a hard link of the
// built program) whose "examples" folder the browser shows, so nothing in
// the source tree can be renamed. Controls are found by their own windows:
// the browser's list is the window "UiShellList1", the browser's dock
// panel the window "File Browse" (a top-level window while it floats).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DesktopSession.h"

namespace qv::desktop {
namespace {

namespace fs = std::filesystem;

// The names in a folder tree, relative to it, sorted.
std::vector<std::string> Tree(const std::string& Root) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(Root))
    names.push_back(fs::relative(e.path(), Root).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A session with the program in a folder of its own, next to an
// "examples" folder holding Files (relative names, each a small model).
class TBrowserSession {
 public:
  TBrowserSession(const std::string& Name, const std::vector<std::string>& Files)
      : session(std::string(QV_BINARY_DIR) + "/" + Name),
        bin(session.Folder() + "/bin"),
        examples(bin + "/examples") {
    fs::create_directories(examples);
    std::error_code ec;
    fs::create_hard_link(QuorvaneProgram(), bin + "/quorvane", ec);
    if (ec) fs::copy_file(QuorvaneProgram(), bin + "/quorvane");
    for (const std::string& f : Files) {
      fs::create_directories(fs::path(examples + "/" + f).parent_path());
      std::ofstream(examples + "/" + f) << "Title \"" << f << "\";\n";
    }
  }
  // Starts the program and waits for its main window; empty on failure.
  std::string Start() {
    program = session.Start(bin + "/quorvane", {});
    if (program <= 0) return {};
    main = session.WaitWindow("^Quorvane - ");
    return main;
  }
  // Ends the program as a user does (Esc in the main window); true when it
  // has ended.
  bool Exit() {
    if (!session.Focus(main)) return false;
    session.Key("Escape");
    return session.WaitExit(program, kWaitMs) == 0;
  }
  // The browser's list window, once it shows its first item (dark text
  // beside the first icon); empty when there is none.
  std::string List() {
    const std::string list = session.WaitWindow("^UiShellList1$");
    if (list.empty() || !WaitUntil([&] { return Dark(session.WindowPicture(list)) > 20; }, kWaitMs))
      return {};
    return list;
  }
  // The dark pixels of the list's first row (its first item's text).
  static int Dark(const TPicture& List) {
    return List.Count([](int r, int g, int b) { return r + g + b < 200; }, 0, 0, 150, 20);
  }
  // The pixels of a folder's icon in the list (its blue outline): none once
  // the list shows a folder without subfolders.
  static int FolderIcons(const TPicture& List) {
    return List.Count([](int r, int g, int b) { return r == 0 && g == 100 && b == 200; });
  }

  TDesktopSession session;
  std::string bin, examples;
  pid_t program = -1;
  std::string main;
};

// In the small-icon view the list's first item has its icon at the list's
// top left corner.
constexpr int kFirstItemX = 10, kFirstItemY = 10;

TEST(FileBrowser, DoubleClicksOpenAndNeverRename) {
  TBrowserSession b("session-file-browser", {"Inner/a1.mff", "Inner/b2.mff", "top.mff"});
  TDesktopSession& session = b.session;
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::vector<std::string> before = Tree(b.examples);
  ASSERT_FALSE(b.Start().empty());
  ASSERT_TRUE(session.Focus(b.main));
  session.Key("ctrl+b");
  const std::string browser = session.WaitWindow("^File Browse$");
  ASSERT_FALSE(browser.empty()) << "no file browser on Ctrl+B";
  const std::string list = b.List();
  ASSERT_FALSE(list.empty());
  ASSERT_TRUE(WaitUntil(
      [&] { return TBrowserSession::FolderIcons(session.WindowPicture(list)) > 20; }, kWaitMs))
      << "no folder listed";
  EXPECT_TRUE(session.WindowScreenshot(browser, session.Folder() + "/browser-examples.png"));

  // The folder "Inner" comes first: it opens, and a1.mff now lies under the
  // pointer. Keys typed slowly afterwards (well past the pause of a slow
  // second click) and Enter would rename it, had renaming started. They
  // reach the browser once it has the keyboard: the program gives it to the
  // window clicked once it has taken the click.
  session.Click(list, kFirstItemX, kFirstItemY, 2);
  ASSERT_TRUE(session.WaitFocus(browser)) << "the click did not give the browser the keyboard";
  session.XDo({"type", "--delay", "300", "yyy"});
  session.Key("Return");
  ASSERT_TRUE(WaitUntil(
      [&] {
        const TPicture shown = session.WindowPicture(list);
        return TBrowserSession::FolderIcons(shown) == 0 && TBrowserSession::Dark(shown) > 20;
      },
      kWaitMs))
      << "the double click did not open the folder";
  EXPECT_TRUE(session.WindowScreenshot(browser, session.Folder() + "/browser-inner.png"));

  // The model under the pointer: it opens in the main window, and typing
  // does not rename it.
  session.Click(list, kFirstItemX, kFirstItemY, 2);
  EXPECT_FALSE(session.WaitWindow("^Quorvane - .*Inner/a1\\.mff").empty())
      << "the double click did not open a1.mff from the folder it opened";
  session.XDo({"type", "--delay", "300", "zzz"});
  session.Key("Return");
  EXPECT_TRUE(session.WindowScreenshot(browser, session.Folder() + "/browser-opened.png"));
  EXPECT_TRUE(session.WindowScreenshot(b.main, session.Folder() + "/main-opened.png"));

  // The keys have been handled once the browser has closed on Ctrl+B.
  ASSERT_TRUE(session.Focus(b.main));
  session.Key("ctrl+b");
  EXPECT_TRUE(session.WaitWindowGone("^File Browse$"));
  EXPECT_EQ(Tree(b.examples), before);
}

TEST(FileBrowser, ItsMenuComesUpAndItsRenameTakesTheTypedName) {
  TBrowserSession b("session-file-browser-menu", {"top.mff"});
  TDesktopSession& session = b.session;
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_FALSE(b.Start().empty());
  ASSERT_TRUE(session.Focus(b.main));
  session.Key("ctrl+b");
  const std::string browser = session.WaitWindow("^File Browse$");
  ASSERT_FALSE(browser.empty());
  const std::string list = b.List();
  ASSERT_FALSE(list.empty());
  ASSERT_TRUE(session.Focus(browser));

  // A right click on the model: the menu comes up.
  session.Click(list, kFirstItemX, kFirstItemY, 1, 3);
  std::string menu = session.WaitPopUp();
  ASSERT_FALSE(menu.empty()) << "no menu on a right click";
  EXPECT_TRUE(session.WindowScreenshot(menu, session.Folder() + "/browser-menu.png"));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitNoPopUp());
  // The menu key and Shift+F10 bring it up for the selected model too.
  for (const char* keys : {"Menu", "shift+F10"}) {
    session.Key(keys);
    EXPECT_FALSE(session.WaitPopUp().empty()) << "no menu on " << keys;
    session.Key("Escape");
    ASSERT_TRUE(session.WaitNoPopUp());
  }

  // Its Rename asks for the new name, centred on the browser; nothing is
  // renamed until the user has typed one and pressed Enter.
  session.Click(list, kFirstItemX, kFirstItemY, 1, 3);
  ASSERT_FALSE(session.WaitPopUp().empty());
  session.Key("m");  // Rena&me
  const std::string ask = session.WaitWindow("^File Rename$");
  ASSERT_FALSE(ask.empty()) << "Rename asked for no name";
  // The keys go to the question once it has the keyboard (the program gives
  // it the focus too, but a key that comes before reaches the browser).
  ASSERT_TRUE(session.Focus(ask));
  // (Qt leaves room for a window manager's frame, 10 and 40 pixels when it
  // sees none.)
  const auto owner = session.Geometry(browser), dialog = session.Geometry(ask);
  EXPECT_LE(std::abs(dialog.X + dialog.Width / 2 - owner.X - owner.Width / 2), 10 + 2);
  EXPECT_LE(std::abs(dialog.Y + dialog.Height / 2 - owner.Y - owner.Height / 2), 40 + 2);
  EXPECT_TRUE(session.WindowScreenshot(ask, session.Folder() + "/browser-rename.png"));
  EXPECT_TRUE(fs::exists(b.examples + "/top.mff"));
  session.Key("ctrl+a");
  session.Type("renamed.mff");
  // The name is typed (its text, copied, proves the program has taken the
  // keys), and still nothing is renamed.
  session.Key("ctrl+a");
  EXPECT_EQ(session.Copy(), "renamed.mff");
  EXPECT_TRUE(fs::exists(b.examples + "/top.mff"));
  session.Key("Return");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(b.examples + "/renamed.mff"); }, kWaitMs));
  EXPECT_FALSE(fs::exists(b.examples + "/top.mff"));
  EXPECT_EQ(Tree(b.examples), std::vector<std::string>{"renamed.mff"});
  EXPECT_TRUE(b.Exit());
}

TEST(FileBrowser, TheUserDocksAndFloatsItAndTheChoiceIsKept) {
  TBrowserSession b("session-file-browser-dock", {"top.mff"});
  TDesktopSession& session = b.session;
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_FALSE(b.Start().empty());
  ASSERT_TRUE(session.Focus(b.main));
  session.Key("ctrl+b");

  // It first floats beside the main window, over none of it.
  std::string floating;
  ASSERT_TRUE(
      WaitUntil([&] { return !(floating = session.TopWindow("^File Browse$")).empty(); }, kWaitMs));
  const auto main = session.Geometry(b.main), first = session.Geometry(floating);
  EXPECT_TRUE(first.X >= main.X + main.Width || first.X + first.Width <= main.X ||
              first.Y >= main.Y + main.Height)
      << first.X << "," << first.Y << " beside " << main.X << "," << main.Y << " " << main.Width
      << "x" << main.Height;

  // Dragged by its title bar onto the main window's left edge, it docks.
  session.Drag(floating, first.Width / 2, 8, b.main, 12, main.Height / 2);
  EXPECT_TRUE(WaitUntil([&] { return session.TopWindow("^File Browse$").empty(); }, kWaitMs))
      << "still floating after the drop";
  EXPECT_FALSE(session.WaitWindow("^File Browse$").empty());
  EXPECT_TRUE(session.WindowScreenshot(b.main, session.Folder() + "/browser-docked.png"));

  // Docked it stays at the next start.
  ASSERT_TRUE(b.Exit());
  ASSERT_FALSE(b.Start().empty());
  const std::string docked = session.WaitWindow("^File Browse$");
  ASSERT_FALSE(docked.empty()) << "the browser did not open again";
  EXPECT_TRUE(session.TopWindow("^File Browse$").empty()) << "not docked at the next start";

  // A double click on its title bar (the top edge of its own window, half
  // way across) floats it, and floating it stays.
  session.Click(docked, session.Geometry(docked).Width / 2, 8, 2);
  EXPECT_TRUE(WaitUntil([&] { return !session.TopWindow("^File Browse$").empty(); }, kWaitMs))
      << "still docked after the double click";
  ASSERT_TRUE(b.Exit());
  ASSERT_FALSE(b.Start().empty());
  EXPECT_TRUE(WaitUntil([&] { return !session.TopWindow("^File Browse$").empty(); }, kWaitMs))
      << "not floating at the next start";
  EXPECT_TRUE(b.Exit());
}

}  // namespace
}  // namespace qv::desktop
