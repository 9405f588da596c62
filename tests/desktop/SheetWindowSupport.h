// Helpers of the desktop tests that drive a data sheet window.
#pragma once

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

}  // namespace qv::desktop
