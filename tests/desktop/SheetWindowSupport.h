// Helpers of the desktop tests that drive a data sheet window.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "DesktopSession.h"

namespace qv::desktop {

// Selects the sheet's cells from A1 over Cols x Rows and copies them; the
// clipboard's text (TAB between cells, CR LF after each row).
inline std::string CopyCells(TDesktopSession& Session, const std::string& Sheet, int Cols,
                             int Rows) {
  if (!Session.Focus(Sheet)) return {};
  Session.XDo({"key", "--delay", "30", "ctrl+Home"});
  for (int c = 1; c < Cols; ++c) Session.Key("shift+Right");
  for (int r = 1; r < Rows; ++r) Session.Key("shift+Down");
  Session.Key("ctrl+c");
  std::string text;
  WaitUntil(
      [&] {
        text = Session.ClipboardText();
        return !text.empty();
      },
      10000);
  return text;
}

// File › Save as... of the sheet window (its sixth item): the type chosen
// in the dialog's "Files of type" box (the next control after the name,
// Steps down from the first; a type gives the name its own extension), then
// the name typed over what the box holds, then Return.
inline void SaveAs(TDesktopSession& Session, const std::string& Sheet, const std::string& Name,
                   int Steps) {
  ASSERT_TRUE(Session.Focus(Sheet));
  Session.Key("alt+f");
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
  // The windows besides the sheet window: the menus as they open.
  auto menus = [&] {
    std::size_t n = 0;
    for (const std::string& w : Session.TopWindows("qvsheet")) n += w != Sheet ? 1 : 0;
    return n;
  };
  Session.Key("shift+F10");
  ASSERT_TRUE(WaitUntil([&] { return menus() >= 1; }, 10000)) << "no pop-up menu";
  Session.Key("Up");
  Session.Key("Right");
  ASSERT_TRUE(WaitUntil([&] { return menus() >= 2; }, 10000)) << "no worksheet menu";
  for (int i = 1; i < Index; ++i) Session.Key("Down");
  Session.Key("Return");
  ASSERT_TRUE(WaitUntil([&] { return menus() == 0; }, 10000)) << "the menus stayed open";
}

}  // namespace qv::desktop
