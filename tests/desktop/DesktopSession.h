// Drives the real program binaries on a virtual X display (Xvfb) with real
// X input events (xdotool), for what only real input shows: double clicks,
// focus, native dialogs, windows that outlive others. Each session has an
// X server, a home, settings and cache folders of its own, and ends every
// program it started.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/Codepage.h"
#include "platform/core/Process.h"
#include "tests/app/LocaleTestSupport.h"
#include "tests/desktop/XServerQueries.h"

extern char** environ;

namespace qv {
namespace desktop {

// The build's programs (qv_test_runs in CMakeLists.txt), and the help pages
// the build copies beside the program.
inline std::string QuorvaneProgram() { return QUORVANE_PATH; }
inline std::string SheetProgram() { return QVSHEET_PATH; }
inline std::string ConsoleDriver() { return QVRUN_PATH; }
inline std::string ProgramHelpFolder() {
  return std::filesystem::path(QUORVANE_PATH).parent_path() / "help";
}
inline std::string ExamplesFolder() { return std::string(QV_SOURCE_DIR) + "/examples/"; }

// What a file holds, byte for byte; empty when it cannot be read.
inline std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The locale the session's programs run in (e.g. "de_DE.UTF-8", a decimal
// comma), named by QV_DESKTOP_LOCALE; empty: the test's own environment.
inline std::string SessionLocale() {
  const char* name = std::getenv("QV_DESKTOP_LOCALE");
  return name ? name : "";
}

// The bound of every wait for the programs: generous, since a sanitized
// build on a busy machine of two cores takes many times as long as a plain
// one. A wait ends as soon as its state is there; the bound only keeps a
// test that fails from waiting for ever.
constexpr int kWaitMs = 60000;

// Waits until Ready() holds, polling every 50 ms, at most timeoutMs.
inline bool WaitUntil(const std::function<bool()>& Ready, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (Ready()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A regular expression matching Text as it stands.
inline std::string Literal(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

// A picture of a window as it was taken: Width x Height pixels, RGB.
struct TPicture {
  int Width = 0, Height = 0;
  std::vector<unsigned char> Rgb;  // 3 bytes per pixel, row by row
  bool Empty() const { return Width <= 0 || Height <= 0; }
  bool Contains(int X, int Y) const { return X >= 0 && Y >= 0 && X < Width && Y < Height; }
  // The pixel's red, green and blue (0..255).
  const unsigned char* At(int X, int Y) const {
    return &Rgb[(std::size_t(Y) * std::size_t(Width) + std::size_t(X)) * 3];
  }
  // The pixel's brightness: red + green + blue, 0 to 765.
  int Brightness(int X, int Y) const {
    const unsigned char* p = At(X, Y);
    return p[0] + p[1] + p[2];
  }
  // The middle of the largest square of pixels of one colour (red, green,
  // blue), at least MinSide pixels wide: the inside of the largest control
  // of that colour on show (a text editor, a text page, a chart's plot
  // area), found without knowing the layout; (-1, -1) when there is none.
  std::pair<int, int> AreaMiddle(int Red, int Green, int Blue, int MinSide = 1) const {
    // side[x + 1] of the row: the side of the largest square of the colour
    // whose bottom right corner is (x, y).
    std::vector<int> side(std::size_t(std::max(Width, 0)) + 1, 0), above(side.size(), 0);
    int best = 0, bx = -1, by = -1;
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        const unsigned char* p = At(x, y);
        side[x + 1] = (p[0] == Red && p[1] == Green && p[2] == Blue)
                          ? 1 + std::min({side[x], above[x], above[x + 1]})
                          : 0;
        if (side[x + 1] > best) {
          best = side[x + 1];
          bx = x;
          by = y;
        }
      }
      std::swap(side, above);
    }
    if (best == 0 || best < MinSide) return {-1, -1};
    return {bx - best / 2, by - best / 2};
  }
  bool operator==(const TPicture& o) const {
    return Width == o.Width && Height == o.Height && Rgb == o.Rgb;
  }
  // How many pixels of the rectangle [X0, X1) x [Y0, Y1) (clipped to the
  // picture) satisfy Test(r, g, b).
  template <class F>
  int Count(F&& Test, int X0 = 0, int Y0 = 0, int X1 = -1, int Y1 = -1) const {
    if (X1 < 0 || X1 > Width) X1 = Width;
    if (Y1 < 0 || Y1 > Height) Y1 = Height;
    int n = 0;
    for (int y = std::max(0, Y0); y < Y1; ++y)
      for (int x = std::max(0, X0); x < X1; ++x) {
        const unsigned char* p = At(x, y);
        n += Test(p[0], p[1], p[2]) ? 1 : 0;
      }
    return n;
  }
};

// Reads a binary PPM (P6, maxval 255) as netpbm writes it; empty when it
// is not one.
inline TPicture ReadPpm(const std::string& Path) {
  TPicture pic;
  std::FILE* f = std::fopen(Path.c_str(), "rb");
  if (!f) return pic;
  int w = 0, h = 0, max = 0;
  if (std::fscanf(f, "P6 %d %d %d", &w, &h, &max) == 3 && max == 255 && w > 0 && h > 0 &&
      std::fgetc(f) != EOF) {
    pic.Rgb.resize(std::size_t(w) * std::size_t(h) * 3);
    if (std::fread(pic.Rgb.data(), 1, pic.Rgb.size(), f) == pic.Rgb.size()) {
      pic.Width = w;
      pic.Height = h;
    } else {
      pic.Rgb.clear();
    }
  }
  std::fclose(f);
  return pic;
}

class TDesktopSession {
 public:
  // Starts an X server on a free display; Ok() tells whether it runs.
  // Folder is the session's own folder (home, settings, cache, pictures),
  // emptied first; in a locale of its own (SessionLocale()) the folder's
  // name ends in the locale's, so that both runs of a test may run side by
  // side.
  explicit TDesktopSession(const std::string& Folder) : folder_(Folder), locale_(SessionLocale()) {
    if (!locale_.empty()) folder_ += "-" + locale_.substr(0, locale_.find('.'));
    // A locale the system has not generated is built into a folder of the
    // tests' own, which LOCPATH then names for the programs too.
    if (!locale_.empty() && !test::MakeLocale(locale_, error_)) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    for (const char* sub : {"home", "config", "cache", "data", "runtime"})
      std::filesystem::create_directories(folder_ + "/" + sub);
    ::chmod((folder_ + "/runtime").c_str(), 0700);
    StartServer();
  }
  TDesktopSession(const TDesktopSession&) = delete;
  TDesktopSession& operator=(const TDesktopSession&) = delete;

  ~TDesktopSession() {
    for (pid_t pid : programs_) End(pid);
    // The session's own connection goes before the server it is made to.
    x_.Close();
    if (server_ > 0) End(server_);
  }

  bool Ok() const { return server_ > 0 && !display_.empty(); }
  const std::string& Error() const { return error_; }
  const std::string& Display() const { return display_; }
  const std::string& Folder() const { return folder_; }

  // The environment every program of the session gets (on top of the
  // test's own): the display, the real X platform of Qt, folders of its own
  // and the session's locale.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    std::vector<std::pair<std::string, std::string>> env = {
        {"DISPLAY", display_},
        {"QT_QPA_PLATFORM", "xcb"},
        {"HOME", folder_ + "/home"},
        {"XDG_CONFIG_HOME", folder_ + "/config"},
        {"XDG_CACHE_HOME", folder_ + "/cache"},
        {"XDG_DATA_HOME", folder_ + "/data"},
        {"XDG_RUNTIME_DIR", folder_ + "/runtime"}};
    if (!locale_.empty()) {
      for (const char* name : {"LANG", "LC_ALL"}) env.push_back({name, locale_});
      if (const char* path = std::getenv("LOCPATH")) env.push_back({"LOCPATH", path});
    }
    return env;
  }

  // Starts a program in the session without waiting for it; -1 when it
  // could not be started. Its output goes to <folder>/<name>.log.
  pid_t Start(const std::string& Program, const std::vector<std::string>& Arguments,
              const std::string& LogName = "program") {
    const std::string log = folder_ + "/" + LogName + ".log";
    pid_t pid = Spawn(Program, Arguments, Environment(), log);
    if (pid > 0) programs_.push_back(pid);
    return pid;
  }

  // Starts the main program with Arguments, waits for its window (title
  // "Quorvane - " and then TitleRest, a regular expression) and gives it
  // the keyboard: the window, or empty with Error() saying what failed.
  std::string StartMainWindow(const std::vector<std::string>& Arguments,
                              const std::string& TitleRest = "") {
    if (Start(QuorvaneProgram(), Arguments) <= 0) {
      error_ = "the program could not be started";
      return {};
    }
    const std::string window = WaitWindow("^Quorvane - " + TitleRest);
    if (window.empty()) {
      error_ = "no main window titled \"Quorvane - " + TitleRest + "\"";
      return {};
    }
    if (!Focus(window)) {
      error_ = "the main window did not take the keyboard";
      return {};
    }
    return window;
  }

  // True while the program runs (reaps it when it has ended).
  bool Running(pid_t Pid) {
    if (exited_.count(Pid) == 0) {
      int status = 0;
      if (::waitpid(Pid, &status, WNOHANG) == Pid) exited_[Pid] = status;
    }
    return exited_.count(Pid) == 0;
  }
  // Waits for the program to end; its wait status, or -1 on timeout.
  int WaitExit(pid_t Pid, int TimeoutMs) {
    if (!WaitUntil([&] { return !Running(Pid); }, TimeoutMs)) return -1;
    return exited_[Pid];
  }

  // Runs xdotool with the arguments in the session; its output, trimmed.
  std::string XDo(const std::vector<std::string>& Arguments, int TimeoutMs = 20000) {
    return RunTool("xdotool", Arguments, TimeoutMs);
  }

  // The first visible window whose title matches the regular expression,
  // waiting for it at most TimeoutMs; empty when none appeared.
  // The windows are found as xdotool's search finds them: a regular
  // expression (extended, case ignored) on the title, the windows of a level
  // bottom first, before the levels below.
  std::string WaitWindow(const std::string& TitleRegex, int TimeoutMs = kWaitMs) {
    std::string id;
    WaitUntil(
        [&] {
          id = First(Search(TitleRegex, false, -1));
          return !id.empty();
        },
        TimeoutMs);
    return id;
  }
  // The first visible top-level window (one of the screen's own, not
  // inside another window) whose title matches; empty when there is none.
  std::string TopWindow(const std::string& TitleRegex) {
    return First(Search(TitleRegex, false, 1));
  }
  // The visible top-level windows of a window class (e.g. "quorvane").
  std::vector<std::string> TopWindows(const std::string& Class) { return Search(Class, true, 1); }
  // Whether the window Upper stands above the window Lower (both top-level
  // windows), as the program stacked them: raising a window is the first
  // thing the program does to bring it to the user.
  bool Above(const std::string& Upper, const std::string& Lower) {
    return X() && x_.StandsAbove(Upper, Lower);
  }
  // The visible pop-ups of the session: the menus (a menu bar's, a context
  // menu), the lists of combo boxes and completion lists, windows that the
  // program maps past any window manager (override-redirect), tooltips
  // aside. While one is open it holds the pointer and the keyboard: a press
  // or a move meant for the window below goes to the pop-up instead. False
  // when they could not be listed.
  bool PopUps(std::vector<std::string>& Open) {
    Open.clear();
    return X() && x_.PopUps(Open);
  }
  // Waits until a pop-up is open; its window, or empty when none opened.
  std::string WaitPopUp(int TimeoutMs = kWaitMs) {
    std::vector<std::string> open;
    WaitUntil([&] { return PopUps(open) && !open.empty(); }, TimeoutMs);
    return open.empty() ? std::string() : open.front();
  }
  // Waits until no pop-up is open: the program has taken the key or click
  // that closed it, and the pointer and keyboard are free again (the X
  // server ends a grab when the window holding it is unmapped).
  bool WaitNoPopUp(int TimeoutMs = kWaitMs) {
    std::vector<std::string> open;
    return WaitUntil([&] { return PopUps(open) && open.empty(); }, TimeoutMs);
  }

  // Types "// edited" on a line of its own at the end of the model in the
  // main window Main; true once the window shows it.
  bool EditModel(const std::string& Main) {
    if (!Focus(Main)) return false;
    Key("ctrl+End");
    Key("Return");
    Type("// edited");
    return !AreaText(Main, {"// edited"}).empty();
  }
  // Drags with the left button, as a user does: pressed at (X, Y) of the
  // window From, moved in steps to (ToX, ToY) of the window To, released.
  // Pressed once no pop-up is open, which would take the press.
  void Drag(const std::string& From, int X, int Y, const std::string& To, int ToX, int ToY,
            int Steps = 8) {
    WaitNoPopUp();
    MovePointer({"--window", From, std::to_string(X), std::to_string(Y)});
    XDo({"mousedown", "1"});
    const TGeometry from = Geometry(From), to = Geometry(To);
    for (int i = 1; i < Steps; ++i) {
      // Through the screen, from the start to the end point.
      const int sx = from.X + X + (to.X + ToX - from.X - X) * i / Steps;
      const int sy = from.Y + Y + (to.Y + ToY - from.Y - Y) * i / Steps;
      XDo({"mousemove", "--sync", std::to_string(sx), std::to_string(sy)});
    }
    MovePointer({"--window", To, std::to_string(ToX), std::to_string(ToY)});
    XDo({"mouseup", "1"});
  }
  // Waits until no visible window's title matches.
  bool WaitWindowGone(const std::string& TitleRegex, int TimeoutMs = kWaitMs) {
    return WaitUntil([&] { return Search(TitleRegex, false, -1).empty(); }, TimeoutMs);
  }

  // Closes the box Box (the visible window whose title matches TitleRegex)
  // with Return, as a user acknowledges a message. A key pressed while a
  // box is still being mapped can be lost on a busy machine: Return is
  // pressed again, the box focused first, while the box still stands ten
  // seconds after the last one (a box slower than that to close on its
  // Return would pass the next one on to the window below). False when it
  // is still there after TimeoutMs.
  bool CloseWithReturn(const std::string& Box, const std::string& TitleRegex,
                       int TimeoutMs = kWaitMs) {
    return CloseWithKey(Box, TitleRegex, "Return", TimeoutMs);
  }
  // The same with another key: Escape leaves a question without an answer.
  bool CloseWithKey(const std::string& Box, const std::string& TitleRegex, const std::string& Keys,
                    int TimeoutMs = kWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (!Focus(Box)) break;
      Key(Keys);
      if (WaitWindowGone(TitleRegex, 10000)) return true;
    }
    return WaitWindowGone(TitleRegex, 1000);
  }
  // Exit (Escape) in the main window Window of a changed model: true when
  // it asked to save the model ("Confirmation") and Cancel (Escape) at the
  // question kept the window, which has the keyboard again.
  bool ExitAsksAndCancelKeeps(const std::string& Window) {
    if (!Focus(Window)) return false;
    Key("Escape");
    const std::string question = WaitWindow("^Confirmation$");
    if (question.empty() || !CloseWithKey(question, "^Confirmation$", "Escape")) return false;
    return Focus(Window);
  }
  // Asks the window to close as the close button of its title bar does
  // (there is no window manager to draw one): the program gets the close
  // request a window manager sends (WM_DELETE_WINDOW) and decides what it
  // does with it. False when the request could not be sent.
  bool CloseWindow(const std::string& Window) { return X() && x_.AskToClose(Window); }

  // Gives the window the keyboard focus (there is no window manager, so
  // focus is set directly) and waits until it has it.
  bool Focus(const std::string& Window) {
    XDo({"windowfocus", "--sync", Window});
    return WaitFocus(Window, 30000);
  }
  // Waits until the window has the keyboard focus: e.g. once the program
  // has taken a click into a window of its own, which it then activates.
  // Keys pressed before that reach the window that had the focus.
  bool WaitFocus(const std::string& Window, int TimeoutMs = kWaitMs) {
    return WaitUntil([&] { return X() && x_.Focus() == Window; }, TimeoutMs);
  }
  // Moves the pointer to the point (ScreenX, ScreenY) of the screen and
  // waits until it is there; with Check, the test fails when it does not
  // stand there afterwards. xdotool's --sync waits for the pointer to leave
  // the place it stood at, in vain (some 15 s) when that is the target
  // already: the same call first moves it a pixel aside. xdotool takes no
  // negative number, and the pointer cannot leave the screen.
  void MovePointerTo(int ScreenX, int ScreenY, bool Check = true) {
    if (ScreenX < 0 || ScreenY < 0) {
      ADD_FAILURE() << "the point (" << ScreenX << ", " << ScreenY << ") lies outside the screen";
      return;
    }
    const std::string at = XDo({"getmouselocation", "--shell"});
    XDo({"mousemove", std::to_string(ShellValue(at, "X") ^ 1), std::to_string(ShellValue(at, "Y")),
         "mousemove", "--sync", std::to_string(ScreenX), std::to_string(ScreenY)});
    if (Check) ExpectPointerAt(ScreenX, ScreenY);
  }
  // The test fails when the pointer does not stand at (ScreenX, ScreenY)
  // of the screen.
  void ExpectPointerAt(int ScreenX, int ScreenY) {
    int nowX = -1, nowY = -1;
    if (!X() || !x_.Pointer(nowX, nowY)) return;
    EXPECT_TRUE(nowX == ScreenX && nowY == ScreenY)
        << "the pointer stands at (" << nowX << ", " << nowY << "), not at (" << ScreenX << ", "
        << ScreenY << ") where it was moved";
  }
  // The number after "Key=" in xdotool's --shell output, 0 where there is
  // none.
  static int ShellValue(const std::string& Out, const std::string& Key) {
    const auto at = Out.find(Key + "=");
    return at == std::string::npos ? 0 : std::atoi(Out.c_str() + at + Key.size() + 1);
  }
  // Moves the pointer to the place Target gives: a point of the screen
  // ("X", "Y"), or "--window", a window and a point of it. A point of a
  // window must lie inside it, as a point beyond the window is another
  // window's. A window can still move while it is laid out (a dock put in
  // its place after the window was mapped): the pointer goes to the point
  // where the window stands, again until the window stood at one place
  // before and after the move. The test fails when the pointer does not
  // stand at the target afterwards, so that no click or drag goes to a
  // place it was not meant for.
  void MovePointer(const std::vector<std::string>& Target) {
    if (Target.size() != 4 || Target[0] != "--window") {
      MovePointerTo(std::stoi(Target.at(0)), std::stoi(Target.at(1)));
      return;
    }
    const std::string& window = Target[1];
    const int x = std::stoi(Target[2]), y = std::stoi(Target[3]);
    TGeometry g = Geometry(window);
    bool inside = true;
    const bool still = WaitUntil(
        [&] {
          inside = x >= 0 && y >= 0 && x < g.Width && y < g.Height;
          if (!inside) return true;
          const TGeometry before = g;
          MovePointerTo(g.X + x, g.Y + y, false);
          g = Geometry(window);
          return g == before;
        },
        kWaitMs);
    if (!inside) {
      ADD_FAILURE() << "the point (" << x << ", " << y << ") lies outside the window " << window
                    << " of " << g.Width << " x " << g.Height << " pixels";
    } else if (!still) {
      ADD_FAILURE() << "the window " << window << " kept moving";
    } else {
      ExpectPointerAt(g.X + x, g.Y + y);
    }
  }
  // Real key presses to the focused window, e.g. "ctrl+space", "F9".
  void Key(const std::string& Keys) { XDo({"key", "--delay", "30", Keys}); }
  // Types Text. xdotool types a character the keyboard lacks (ü, 中, an
  // emoji) by giving a spare key that character for the moment of its
  // press, and a busy program that reads the keyboard's map after that
  // moment takes another character or none: each such character gets a
  // spare key of its own first, for the rest of the session.
  void Type(const std::string& Text) {
    BindKeys(Text);
    XDo({"type", "--delay", "30", Text});
  }
  // Types Text into the focused line of a dialog, then waits until the
  // program has taken it: the line, copied, holds Text, and no completion
  // list that the typing opened stands (such a list takes the Return meant
  // for the dialog). False when the line holds something else or a list
  // stays.
  bool TypeLine(const std::string& Text) {
    Type(Text);
    Key("ctrl+a");
    return Copy() == Text && WaitNoPopUp();
  }
  // Opens the menu bar's menu Index (0 the first) of the window with the
  // keyboard, as a user does: Alt alone enters the menu bar, Down opens its
  // first menu, Right goes on to the next ones. The open menu's first item
  // is chosen. The pointer is moved out of the way first, so that no item
  // is chosen by lying under it. True once the menu is open.
  bool OpenMenu(const std::string& Window, int Index) {
    MovePointer({"1279", "1023"});
    if (!Focus(Window)) return false;
    Key("alt");
    Key("Down");
    for (int i = 0; i < Index; ++i) Key("Right");
    return !WaitPopUp().empty();
  }
  // Moves the pointer to (X, Y) of the window and clicks Count times with
  // Button (1 left, 3 right), as a user does, once no pop-up is open, which
  // would take the click.
  void Click(const std::string& Window, int X, int Y, int Count = 1, int Button = 1) {
    WaitNoPopUp();
    MovePointer({"--window", Window, std::to_string(X), std::to_string(Y)});
    XDo({"click", "--repeat", std::to_string(Count), "--delay", "80", std::to_string(Button)});
  }
  // Clicks with Button into the middle of the window's largest area of one
  // colour (see TPicture::AreaMiddle; white by default: a text), as a user
  // clicks into it, once the window shows one at least 40 pixels wide and
  // high; false when it showed none within TimeoutMs.
  bool ClickArea(const std::string& Window, int Button = 1, int Red = 255, int Green = 255,
                 int Blue = 255, int TimeoutMs = kWaitMs) {
    std::pair<int, int> at{-1, -1};
    if (!WaitUntil(
            [&] {
              return (at = WindowPicture(Window).AreaMiddle(Red, Green, Blue, 40)).first >= 0;
            },
            TimeoutMs))
      return false;
    Click(Window, at.first, at.second, 1, Button);
    return true;
  }
  // The window's position and size on the screen.
  struct TGeometry {
    int X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TGeometry&) const = default;
  };
  // The place is the window's own origin, for a window inside another too
  // (xdotool's getwindowgeometry gives such a window its parent's place, as
  // if the parent were a window manager's frame). All 0 when it is gone.
  TGeometry Geometry(const std::string& Window) {
    TGeometry g;
    if (!X() || !x_.Geometry(Window, g.X, g.Y, g.Width, g.Height)) g = TGeometry();
    return g;
  }

  // A picture of the whole screen as PNG (xwd, then netpbm); false when it
  // could not be taken.
  bool Screenshot(const std::string& PngPath) { return Picture({"-root"}, PngPath); }
  // A picture of one window as PNG, read from the window itself: without a
  // window manager, dialogs, pop-ups and tool windows come out black on the
  // screen's picture.
  bool WindowScreenshot(const std::string& Window, const std::string& PngPath) {
    return Picture({"-id", Window}, PngPath);
  }

  // A picture of one window, read back for a look at its pixels (kept as
  // PngPath too when that is given); empty when it could not be taken.
  // The picture tools wait for the X server, which a busy machine running
  // sanitized programs keeps waiting: each gets the session's wait.
  TPicture WindowPicture(const std::string& Window, const std::string& PngPath = {}) {
    const std::string xwd = folder_ + "/window.xwd", ppm = folder_ + "/window.ppm";
    TProcessOptions o;
    o.Executable = "xwd";
    o.Arguments = {"-id", Window, "-silent", "-out", xwd};
    o.Environment = {{"DISPLAY", display_}};
    o.TimeoutMs = kWaitMs;
    if (!RunProcess(o).Succeeded()) return {};
    TProcessOptions c;
    c.Executable = "sh";
    c.Arguments = {"-c", "xwdtopnm \"$0\" 2>/dev/null | ppmtoppm > \"$1\"", xwd, ppm};
    c.TimeoutMs = kWaitMs;
    if (!RunProcess(c).Succeeded()) return {};
    if (!PngPath.empty()) {
      TProcessOptions p;
      p.Executable = "sh";
      p.Arguments = {"-c", "pnmtopng \"$0\" > \"$1\"", ppm, PngPath};
      p.TimeoutMs = kWaitMs;
      RunProcess(p);
    }
    return ReadPpm(ppm);
  }

  // A picture of the window once the program has painted it: a quarter of
  // it at least is light (a window just mapped shows black until it is
  // painted) and two pictures taken one after the other are the same (a
  // window still being painted, or repainted where a window above it has
  // gone, changes between them). Kept as PngPath when that is given; empty
  // when the window did not settle within TimeoutMs.
  TPicture SettledPicture(const std::string& Window, const std::string& PngPath = {},
                          int TimeoutMs = kWaitMs) {
    TPicture last, now;
    const bool settled = WaitUntil(
        [&] {
          now = WindowPicture(Window, PngPath);
          const bool same = !now.Empty() && now == last;
          last = now;
          return same && now.Count([](int r, int g, int b) { return r + g + b > 450; }) * 4 >=
                             now.Width * now.Height;
        },
        TimeoutMs);
    return settled ? now : TPicture();
  }

  // The text on the session's clipboard (xclip); empty when there is none.
  std::string ClipboardText() {
    TProcessOptions o;
    o.Executable = "xclip";
    o.Arguments = {"-o", "-selection", "clipboard"};
    o.Environment = {{"DISPLAY", display_}};
    o.TimeoutMs = 10000;
    return RunProcess(o).StdOut;
  }
  // The text of the window's largest white area (a result text, a model
  // editor), read through the clipboard (a click into it, Ctrl+A and a
  // copy), once it holds each of Until (e.g. the line a finished run's
  // report ends with); empty when it did not within TimeoutMs.
  std::string AreaText(const std::string& Window, const std::vector<std::string>& Until,
                       int TimeoutMs = kWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    std::string text;
    auto holds = [&] {
      for (const std::string& u : Until)
        if (text.find(u) == std::string::npos) return false;
      return true;
    };
    WaitUntil(
        [&] {
          text.clear();
          if (!Focus(Window) || !ClickArea(Window)) return false;
          Key("ctrl+a");
          // A copy made while a run rewrites the text copies nothing (the
          // rewrite drops the selection): after a while it is made again.
          const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
              end - std::chrono::steady_clock::now());
          text = Copy("ctrl+c", std::clamp(int(left.count()), 0, 15000));
          return holds();
        },
        TimeoutMs);
    return holds() ? text : std::string();
  }

  // Presses Keys (a copy: "ctrl+c", or a command that puts its result on
  // the clipboard) in the focused window and returns the text the program
  // put on the clipboard; empty when none came within TimeoutMs. A mark of
  // the session's own is put on the clipboard first (xclip holds it until
  // the program takes the clipboard over), so that the text is this copy's,
  // never an earlier copy's, which may well be the same.
  std::string Copy(const std::string& Keys = "ctrl+c", int TimeoutMs = kWaitMs) {
    const std::string mark = "qv-desktop-clipboard-mark-" + std::to_string(++marks_);
    if (Start("sh", {"-c", "printf %s \"$0\" | exec xclip -quiet -selection clipboard", mark},
              "xclip") <= 0)
      return {};
    if (!WaitUntil([&] { return ClipboardText() == mark; }, TimeoutMs)) return {};
    Key(Keys);
    std::string text;
    WaitUntil(
        [&] {
          text = ClipboardText();
          return !text.empty() && text != mark;
        },
        TimeoutMs);
    return text == mark ? std::string() : text;
  }

 private:
  // The session's own connection to its X server, made at the first
  // question; false when there is none.
  bool X() { return Ok() && x_.Open(display_); }
  // The visible windows whose title (or, with ByClass, class) matches,
  // down to MaxDepth levels (-1: all); none when the server cannot be asked.
  std::vector<std::string> Search(const std::string& Pattern, bool ByClass, int MaxDepth) {
    std::vector<std::string> found;
    if (X()) x_.Search(Pattern, ByClass, MaxDepth, true, found);
    return found;
  }
  static std::string First(const std::vector<std::string>& Windows) {
    return Windows.empty() ? std::string() : Windows.front();
  }

  bool Picture(const std::vector<std::string>& Which, const std::string& PngPath) {
    const std::string xwd = folder_ + "/screen.xwd";
    TProcessOptions o;
    o.Executable = "xwd";
    o.Arguments = Which;
    o.Arguments.insert(o.Arguments.end(), {"-silent", "-out", xwd});
    o.Environment = {{"DISPLAY", display_}};
    o.TimeoutMs = kWaitMs;
    if (!RunProcess(o).Succeeded()) return false;
    TProcessOptions c;
    c.Executable = "sh";
    c.Arguments = {"-c", "xwdtopnm \"$0\" 2>/dev/null | pnmtopng > \"$1\"", xwd, PngPath};
    c.TimeoutMs = kWaitMs;
    std::error_code ec;
    return RunProcess(c).Succeeded() && std::filesystem::file_size(PngPath, ec) > 0;
  }

  void StartServer() {
    // Xvfb writes the display number it took to the pipe (-displayfd), so
    // sessions running side by side never race for a display.
    int fds[2];
    if (::pipe(fds) != 0) {
      error_ = "pipe failed";
      return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, (folder_ + "/xvfb.log").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",         "-displayfd", fd,    "-screen", "0",
                                     "1280x1024x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, "Xvfb", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (rc != 0) {
      ::close(fds[0]);
      error_ = "Xvfb could not be started";
      return;
    }
    server_ = pid;
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
      error_ = "Xvfb did not report a display (see xvfb.log)";
      End(server_);
      server_ = -1;
      return;
    }
    display_ = ":" + number;
  }

  pid_t Spawn(const std::string& Program, const std::vector<std::string>& Arguments,
              const std::vector<std::pair<std::string, std::string>>& Extra,
              const std::string& Log) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
      std::string entry = *e;
      bool overridden = false;
      for (const auto& [k, v] : Extra)
        if (entry.rfind(k + "=", 0) == 0) overridden = true;
      if (!overridden) env.push_back(entry);
    }
    for (const auto& [k, v] : Extra) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {Program};
    args.insert(args.end(), Arguments.begin(), Arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawnattr_t attr;
    InitOwnGroupSpawnAttributes(attr);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, Program.c_str(), &fa, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    return rc == 0 ? pid : -1;
  }

  // Gives each character of Text beyond ASCII that has no key yet a spare
  // key of the keyboard (one whose code has no symbols): the map is read
  // with xkbcomp, the keys are added to its symbols, and it is written
  // back. The program is told of the new map before any key pressed
  // afterwards, and reads it while it stands.
  void BindKeys(const std::string& Text) {
    std::vector<char32_t> missing;
    for (std::size_t at = 0; at < Text.size();) {
      const char32_t c = Utf8Next(Text, at);
      if (c >= 0x80 && !bound_.count(c) &&
          std::find(missing.begin(), missing.end(), c) == missing.end())
        missing.push_back(c);
    }
    if (missing.empty()) return;
    const std::string file = folder_ + "/keyboard.xkb";
    if (!RunProcess("xkbcomp", {"-xkb", display_, file}, 20000).Succeeded()) return;
    std::string map = FileBytes(file);
    const std::size_t codes = map.find("xkb_keycodes"), symbols = map.find("xkb_symbols");
    const std::size_t codesEnd = map.find("\n};", codes), symbolsEnd = map.find("\n};", symbols);
    if (codesEnd == std::string::npos || symbolsEnd == std::string::npos) return;
    // The key names the symbols give a key to, and the named codes
    // ("<I248> = 248;") that have none.
    std::set<std::string> used;
    for (std::size_t at = map.find("key <", symbols); at < symbolsEnd;
         at = map.find("key <", at + 1))
      used.insert(map.substr(at + 4, map.find('>', at) - at - 3));
    std::vector<std::string> spare;
    std::istringstream lines(map.substr(codes, codesEnd - codes));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t open = line.find_first_not_of(' ');
      if (open == std::string::npos || line[open] != '<' || line.find(" = ") == std::string::npos)
        continue;
      const std::string name = line.substr(open, line.find('>', open) - open + 1);
      if (!used.count(name)) spare.push_back(name);
    }
    std::string keys;
    for (char32_t c : missing) {
      if (spare.empty()) break;
      char symbol[16];
      std::snprintf(symbol, sizeof symbol, c < 0x100 ? "0x%x" : "U%X", unsigned(c));
      keys += "    key " + spare.back() + " { [ " + symbol + " ] };\n";
      spare.pop_back();
      bound_.insert(c);
    }
    map.insert(symbolsEnd + 1, keys);
    std::ofstream(file) << map;
    RunProcess("xkbcomp", {file, display_}, 20000);
  }

  std::string RunTool(const std::string& Tool, const std::vector<std::string>& Arguments,
                      int TimeoutMs) {
    TProcessOptions o;
    o.Executable = Tool;
    o.Arguments = Arguments;
    o.TimeoutMs = TimeoutMs;
    o.Environment = {{"DISPLAY", display_}};
    std::string out = RunProcess(o).StdOut;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  }

  // Ends a process group politely, then for certain, and reaps it.
  void End(pid_t Pid) {
    if (!Running(Pid)) return;
    ::kill(-Pid, SIGTERM);
    ::kill(Pid, SIGTERM);
    if (WaitUntil([&] { return !Running(Pid); }, 3000)) return;
    ::kill(-Pid, SIGKILL);
    ::kill(Pid, SIGKILL);
    WaitUntil([&] { return !Running(Pid); }, 5000);
  }

  std::string folder_;
  std::string locale_;
  std::string display_;
  std::string error_;
  pid_t server_ = -1;
  std::vector<pid_t> programs_;
  std::map<pid_t, int> exited_;
  int marks_ = 0;
  std::set<char32_t> bound_;
  TXServerQueries x_;
};

// The bottom strip of the window's picture, where the status bar stands:
// its first Width pixels (all when 0); empty when the window could not be
// pictured.
inline TPicture StatusStrip(TDesktopSession& Session, const std::string& Window, int Width = 0) {
  const TPicture p = Session.WindowPicture(Window);
  TPicture strip;
  constexpr int kRows = 20;
  if (p.Height < kRows) return strip;
  strip.Width = Width > 0 ? std::min(Width, p.Width) : p.Width;
  strip.Height = kRows;
  for (int y = p.Height - kRows; y < p.Height; ++y)
    strip.Rgb.insert(strip.Rgb.end(), p.At(0, y), p.At(0, y) + std::size_t(strip.Width) * 3);
  return strip;
}

// The status bar (its first Width pixels, all when 0) once it has changed
// from Before and shows the same in two pictures one after the other,
// painted (mostly light: a window just mapped is black); empty when it did
// not within kWaitMs.
inline TPicture ChangedStatus(TDesktopSession& Session, const std::string& Window,
                              const TPicture& Before, int Width = 0) {
  TPicture last, now;
  const bool changed = WaitUntil(
      [&] {
        now = StatusStrip(Session, Window, Width);
        const bool settled = !now.Empty() && now == last && !(now == Before) &&
                             now.Count([](int r, int g, int b) { return r + g + b > 450; }) * 2 >
                                 now.Width * now.Height;
        last = now;
        return settled;
      },
      kWaitMs);
  return changed ? now : TPicture();
}

// The columns [X0, X1) of the picture, all its rows.
inline TPicture PictureColumns(const TPicture& P, int X0, int X1) {
  TPicture part;
  X0 = std::clamp(X0, 0, P.Width);
  X1 = std::clamp(X1, X0, P.Width);
  part.Width = X1 - X0;
  part.Height = P.Height;
  for (int y = 0; y < P.Height && part.Width > 0; ++y)
    part.Rgb.insert(part.Rgb.end(), P.At(X0, y), P.At(X0, y) + std::size_t(part.Width) * 3);
  return part;
}

// The rows [Y0, Y1) of the picture, all its columns.
inline TPicture PictureRows(const TPicture& P, int Y0, int Y1) {
  TPicture part;
  Y0 = std::clamp(Y0, 0, P.Height);
  Y1 = std::clamp(Y1, Y0, P.Height);
  part.Width = P.Width;
  part.Height = Y1 - Y0;
  if (part.Height > 0)
    part.Rgb.assign(P.At(0, Y0), P.At(0, Y0) + std::size_t(P.Width) * std::size_t(part.Height) * 3);
  return part;
}

// The mark "Modified" of the main window's status bar: where it stands and
// how its place looks with the mark and without it, learned from two
// pictures of the status bar (StatusStrip) that differ in the mark alone.
struct TModifiedMark {
  int X0 = -1, X1 = -1;    // the columns where the two pictures differ
  TPicture Clear, Marked;  // those columns without the mark and with it
  // False when the pictures are not of one size or do not differ.
  bool Learn(const TPicture& WithoutIt, const TPicture& WithIt) {
    X0 = X1 = -1;
    if (WithoutIt.Empty() || WithoutIt.Width != WithIt.Width || WithoutIt.Height != WithIt.Height)
      return false;
    for (int x = 0; x < WithIt.Width; ++x)
      for (int y = 0; y < WithIt.Height; ++y)
        if (!std::equal(WithIt.At(x, y), WithIt.At(x, y) + 3, WithoutIt.At(x, y))) {
          if (X0 < 0) X0 = x;
          X1 = x + 1;
          break;
        }
    if (X0 < 0) return false;
    Clear = PictureColumns(WithoutIt, X0, X1);
    Marked = PictureColumns(WithIt, X0, X1);
    return true;
  }
  // 1 when the status bar's picture shows the mark, 0 when it shows its
  // place without it, -1 when neither (a status bar being painted).
  int In(const TPicture& Strip) const {
    const TPicture place = PictureColumns(Strip, X0, X1);
    return place == Marked ? 1 : place == Clear ? 0 : -1;
  }
};

// Learns the mark in the main window Window, which shows a model as it
// was opened (the caret at 1:1, no mark) and has the keyboard: a letter
// typed and the caret moved back to 1:1 show the mark beside the same
// caret and line count; Ctrl+Z takes the letter back. A fatal failure when
// the status bar did not show them (call it in ASSERT_NO_FATAL_FAILURE).
inline void LearnModifiedMark(TDesktopSession& Session, const std::string& Window,
                              TModifiedMark& Mark) {
  const TPicture opened = ChangedStatus(Session, Window, TPicture());
  ASSERT_FALSE(opened.Empty()) << "the status bar did not settle";
  Session.Type("w");
  const TPicture typed = ChangedStatus(Session, Window, opened);
  ASSERT_FALSE(typed.Empty()) << "the letter typed changed nothing in the status bar";
  Session.Key("Left");
  const TPicture marked = ChangedStatus(Session, Window, typed);
  ASSERT_FALSE(marked.Empty()) << "Left moved no caret";
  ASSERT_TRUE(Mark.Learn(opened, marked)) << "the mark changed nothing in the status bar";
  Session.Key("ctrl+z");
  ASSERT_TRUE(WaitUntil([&] { return StatusStrip(Session, Window) == opened; }, kWaitMs))
      << "Undo did not bring the model back as it opened";
}

// Whether the main window's status bar shows the mark "Modified": 1 or 0
// once two pictures one after the other agree and show the mark's place
// with it or without it; -1 when they did not within kWaitMs.
inline int ShowsModified(TDesktopSession& Session, const std::string& Window,
                         const TModifiedMark& Mark) {
  TPicture last, now;
  int shown = -1;
  WaitUntil(
      [&] {
        now = StatusStrip(Session, Window);
        shown = !now.Empty() && now == last ? Mark.In(now) : -1;
        last = now;
        return shown >= 0;
      },
      kWaitMs);
  return shown;
}

// Whether the object inspector stands at the main window's right edge, 200
// pixels or more wide, on grey where the model editor showed white.
inline bool InspectorShown(TDesktopSession& Session, const std::string& Window) {
  const auto main = Session.Geometry(Window);
  const TPicture p = Session.WindowPicture(Window);
  return !p.Empty() &&
         p.Count([](int r, int g, int b) { return r + g + b < 765; }, main.Width - 190,
                 main.Height / 2 - 8, main.Width - 130, main.Height / 2 + 8) > 400;
}

// Ctrl+O in the main window Window and, once the inspector shows, a click
// in its value column half way down, which chooses a row, and Page Up to
// its first row; false when no inspector came.
inline bool ShowInspectorAtItsFirstRow(TDesktopSession& Session, const std::string& Window) {
  Session.Key("ctrl+o");
  if (!WaitUntil([&] { return InspectorShown(Session, Window); }, kWaitMs)) return false;
  const auto main = Session.Geometry(Window);
  Session.Click(Window, main.Width - 50, main.Height / 2);
  for (int i = 0; i < 3; ++i) Session.Key("Prior");
  return true;
}

// The top of the value box of the inspector's current row in the main
// window Window, other than Not: the first of six white rows down the
// value column at its right end, right of a short value and left of a
// row's button; -1 when there was none within kWaitMs.
inline int InspectorValueBoxY(TDesktopSession& Session, const std::string& Window, int Not = -1) {
  const auto main = Session.Geometry(Window);
  int found = -1;
  WaitUntil(
      [&] {
        const TPicture p = Session.WindowPicture(Window);
        int top = -1, rows = 0;
        for (int y = 0; y < p.Height && rows < 6; ++y) {
          if (p.Count([](int r, int g, int b) { return r == 255 && g == 255 && b == 255; },
                      main.Width - 34, y, main.Width - 26, y + 1) == 8) {
            if (rows++ == 0) top = y;
          } else {
            rows = 0;
          }
        }
        found = rows >= 6 && top != Not ? top : -1;
        return found >= 0;
      },
      kWaitMs);
  return found;
}

// Ctrl+O in the main window Window and the inspector's row Index (0 the
// first) reached from its first row with Down; true when the row's edit
// box, which has the keyboard, holds Value (read through the clipboard).
inline bool ShowInspectorAtRow(TDesktopSession& Session, const std::string& Window, int Index,
                               const std::string& Value) {
  if (!ShowInspectorAtItsFirstRow(Session, Window)) {
    ADD_FAILURE() << "Ctrl+O showed no inspector";
    return false;
  }
  for (int i = 0; i < Index; ++i) Session.Key("Down");
  Session.Key("ctrl+a");
  const std::string shown = Session.Copy();
  if (shown == Value) return true;
  ADD_FAILURE() << "the inspector's row " << Index << " holds \"" << shown << "\", not \"" << Value
                << "\"";
  return false;
}

}  // namespace desktop
}  // namespace qv
