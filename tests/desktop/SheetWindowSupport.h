// Helpers of the desktop tests that drive a data sheet window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "DesktopSession.h"

namespace qv::desktop {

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
