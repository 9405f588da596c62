// Helpers of the desktop tests that drive a data sheet window.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DesktopSession.h"

namespace qv::desktop {

// The first Count bytes of the file at Path (fewer when it is shorter).
inline std::string FileBytes(const std::string& Path, std::size_t Count) {
  std::ifstream in(Path, std::ios::binary);
  std::string bytes(Count, '\0');
  in.read(bytes.data(), std::streamsize(Count));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

// Tools › Spread Sheet Editor of the main window (the menu bar's fourth
// menu, its first item), the sheet window moved beside the main window as
// a user would; its window, or empty.
inline std::string OpenSheetWindow(TDesktopSession& Session, const std::string& Main) {
  if (!Session.OpenMenu(Main, 3)) return {};
  Session.Key("Return");
  const std::string sheet = Session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  // The program gives the sheet the keyboard once it is shown: a key meant
  // for another window before then can reach the sheet.
  if (sheet.empty() || !Session.WaitFocus(sheet)) return {};
  Session.XDo({"windowmove", "--sync", sheet, "300", "300"});
  return sheet;
}

// Text typed into the sheet's current cell and entered with Return; false
// when the sheet did not take the keyboard.
[[nodiscard]] inline bool EnterInSheet(TDesktopSession& Session, const std::string& Sheet,
                                       const std::string& Text) {
  if (!Session.Focus(Sheet)) return false;
  Session.Type(Text);
  Session.Key("Return");
  return true;
}

// Keeps the picture of a box as Png once it is drawn (light, where a box
// just shown is black); nothing when Png is empty.
inline void KeepBoxPicture(TDesktopSession& Session, const std::string& Box,
                           const std::string& Png) {
  if (Png.empty()) return;
  WaitUntil(
      [&] {
        return Session.WindowPicture(Box, Png).Count(
                   [](int r, int g, int b) { return r + g + b > 600; }) > 1000;
      },
      kWaitMs);
}

// Waits for a "Warning" box of the session, keeps its picture as Png (none
// when empty) and closes it with Return; false when none came.
inline bool AcknowledgeWarning(TDesktopSession& Session, const std::string& Png) {
  const std::string warning = Session.WaitWindow("^Warning$");
  if (warning.empty()) return false;
  KeepBoxPicture(Session, warning, Png);
  return Session.CloseWithReturn(warning, "^Warning$");
}

// File, Exit of the sheet window (the menu's last item).
inline void ExitSheet(TDesktopSession& Session, const std::string& Sheet) {
  ASSERT_TRUE(Session.OpenMenu(Sheet, 0)) << "no File menu";
  Session.Key("Up");
  Session.Key("Return");
}

// Selects the sheet's cells from A1 over Cols x Rows and copies them; the
// text this copy put on the clipboard (TAB between cells, CR LF after each
// row).
inline std::string CopyCells(TDesktopSession& Session, const std::string& Sheet, int Cols,
                             int Rows) {
  if (!Session.Focus(Sheet)) return {};
  Session.Key("ctrl+Home");
  for (int c = 1; c < Cols; ++c) Session.Key("shift+Right");
  for (int r = 1; r < Rows; ++r) Session.Key("shift+Down");
  return Session.Copy();
}

// File › Save as... of the sheet window (its sixth item): the type chosen
// in the dialog's "Files of type" box (the next control after the name,
// Steps down from the first; a type gives the name its own extension), then
// the name typed over what the box holds, then Return.
inline void SaveAs(TDesktopSession& Session, const std::string& Sheet, const std::string& Name,
                   int Steps) {
  ASSERT_TRUE(Session.OpenMenu(Sheet, 0)) << "no File menu";
  for (int i = 0; i < 5; ++i) Session.Key("Down");
  Session.Key("Return");
  const std::string dialog = Session.WaitWindow("^Save As$");
  ASSERT_FALSE(dialog.empty()) << "no save dialog";
  ASSERT_TRUE(Session.Focus(dialog));
  if (Steps > 0) {
    Session.Key("Tab");
    for (int i = 0; i < Steps; ++i) Session.Key("Down");
    Session.Key("shift+Tab");
  }
  Session.Key("ctrl+a");
  Session.Type(Name);
  Session.Key("Return");
  ASSERT_TRUE(Session.WaitWindowGone("^Save As$"));
}

// Shows worksheet Index (1 the first in the tree) with the keys a user
// presses: Shift+F10 opens the grid's pop-up menu, whose last item
// "Worksheet" lists the worksheets. Each menu is waited for before a key
// goes to it, and the menus gone before it returns.
inline void ShowWorksheet(TDesktopSession& Session, const std::string& Sheet, int Index) {
  ASSERT_TRUE(Session.Focus(Sheet));
  // The menus open: the session's pop-ups.
  auto menus = [&] {
    std::vector<std::string> open;
    return Session.PopUps(open) ? open.size() : std::size_t(0);
  };
  Session.Key("shift+F10");
  ASSERT_TRUE(WaitUntil([&] { return menus() >= 1; }, kWaitMs)) << "no pop-up menu";
  Session.Key("Up");
  Session.Key("Right");
  ASSERT_TRUE(WaitUntil([&] { return menus() >= 2; }, kWaitMs)) << "no worksheet menu";
  for (int i = 1; i < Index; ++i) Session.Key("Down");
  Session.Key("Return");
  ASSERT_TRUE(Session.WaitNoPopUp()) << "the menus stayed open";
}

}  // namespace qv::desktop
