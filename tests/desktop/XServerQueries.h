// The questions the desktop tests ask of a session's X server while they
// wait (which windows stand and under what title, which are pop-ups, which
// has the keyboard, which stands above which), asked over a connection of
// the test's own, and the close request a window manager sends a window.
// A wait polls them every 50 ms: a round trip each, where a tool started
// for every poll took a share of the processors from the programs under
// test. X's own headers stay out of this header, as their macros (None,
// Above, Status...) would clash with the tests' names.
#pragma once

#include <string>
#include <vector>

namespace qv {
namespace desktop {

class TXServerQueries {
 public:
  TXServerQueries() = default;
  TXServerQueries(const TXServerQueries&) = delete;
  TXServerQueries& operator=(const TXServerQueries&) = delete;
  ~TXServerQueries() { Close(); }

  // Connects to the display (":N") at the first question; false when it
  // cannot. Close() ends the connection, before the server ends.
  bool Open(const std::string& Display);
  void Close();

  // The windows, as decimal ids, whose title (the WM_NAME property) or,
  // with ByClass, whose class (WM_CLASS) matches the extended regular
  // expression Pattern, case ignored; a window without one matches as an
  // empty text. The search goes down from the screen's root window at most
  // MaxDepth levels (-1: all; 1: the top-level windows), a level's windows
  // bottom first before the levels below them; with OnlyVisible only
  // windows on show (mapped, as all their parents are). False when the
  // server cannot be asked or Pattern is no regular expression.
  bool Search(const std::string& Pattern, bool ByClass, int MaxDepth, bool OnlyVisible,
              std::vector<std::string>& Found);

  // The visible top-level windows that the program maps past any window
  // manager (override-redirect), tooltips (a window type whose name holds
  // "_TOOLTIP") aside, bottom first. False when the server cannot be asked.
  bool PopUps(std::vector<std::string>& Open);

  // The window that has the keyboard focus, as a decimal id; empty when
  // the server cannot be asked.
  std::string Focus();

  // Whether the top-level window Upper stands above the top-level window
  // Lower; false when either is no top-level window.
  bool StandsAbove(const std::string& Upper, const std::string& Lower);

  // The window's origin on the screen (inside its border) and its size;
  // false when it is gone or the server cannot be asked.
  bool Geometry(const std::string& Window, int& X, int& Y, int& Width, int& Height);

  // Where the pointer stands on the screen; false when the server cannot
  // be asked.
  bool Pointer(int& X, int& Y);

  // Asks the window to close, as a window manager does when the user
  // presses the close button of its title bar: a WM_DELETE_WINDOW message
  // of the WM_PROTOCOLS the window takes part in. The program decides what
  // it does with it. False when the window takes no such message (or the
  // server cannot be asked).
  bool AskToClose(const std::string& Window);

 private:
  void* display_ = nullptr;  // the Display of Xlib
};

}  // namespace desktop
}  // namespace qv
