// Helpers of the desktop tests that drive the program's main window.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace qv::desktop {

// Answers the message box titled TitleRegex with Keys (e.g. "alt+n"),
// pressed again while the box still stands ten seconds later (a key
// pressed while a box is being mapped can be lost on a busy machine).
// False when the box never came or stayed.
inline bool Answer(TDesktopSession& Session, const std::string& TitleRegex,
                   const std::string& Keys) {
  const std::string box = Session.WaitWindow(TitleRegex);
  return !box.empty() && Session.CloseWithKey(box, TitleRegex, Keys);
}

// The lines of a text, split at CR LF, LF and CR; a line break at its end
// ends its last line.
inline std::vector<std::string> TextLines(const std::string& Text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != '\r' && Text[i] != '\n') {
      line += Text[i];
      continue;
    }
    if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The number after Name (e.g. "Sum of Square Error (SSE): ") on a line of
// a report that begins with it; NaN when no line does.
inline double ReportValue(const std::string& Report, const std::string& Name) {
  for (const std::string& l : TextLines(Report))
    if (l.rfind(Name, 0) == 0) return std::strtod(l.c_str() + Name.size(), nullptr);
  return std::nan("");
}

// Whether the picture shows the results page: the result chart's coloured
// lines in the window's lower half (the program page shows a new model's
// few lines at its top only).
inline bool ShowsResults(const TPicture& Shown) {
  return !Shown.Empty() && Shown.Count(
                               [](int r, int g, int b) {
                                 return std::max({r, g, b}) - std::min({r, g, b}) > 120;
                               },
                               0, Shown.Height / 2) > 300;
}

}  // namespace qv::desktop
