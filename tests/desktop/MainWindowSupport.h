// Helpers of the desktop tests that drive the program's main window.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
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

// Where the lines Shown first differ from Expected, with the two lines
// and, where their numbers differ, both numbers: a failure names one line,
// not thousands. Empty when they are the same.
inline std::string LinesDifference(const std::vector<std::string>& Shown,
                                   const std::vector<std::string>& Expected) {
  if (Shown == Expected) return {};
  const auto [shown, expected] =
      std::mismatch(Shown.begin(), Shown.end(), Expected.begin(), Expected.end());
  const std::string line = "line " + std::to_string(shown - Shown.begin() + 1) + " is \"" +
                           (shown == Shown.end() ? "" : *shown) + "\", not \"" +
                           (expected == Expected.end() ? "" : *expected) + "\"";
  return Shown.size() == Expected.size()
             ? line
             : line + " (" + std::to_string(Shown.size()) + " lines, not " +
                   std::to_string(Expected.size()) + ")";
}

// Reads the model editor's text in the main window Window through the
// clipboard (Ctrl+A, then a copy) until Done holds for it, or until a
// replace question ("Confirm replace") stands, which would hold the keys
// that read the text: whether either came in time.
inline bool ReadEditorTextUntil(TDesktopSession& Session, const std::string& Window,
                                const std::function<bool(const std::string&)>& Done,
                                std::string& Text) {
  return WaitUntil(
      [&] {
        if (!Session.TopWindow("^Confirm replace$").empty()) return true;
        if (!Session.Focus(Window)) return false;
        Session.Key("ctrl+a");
        Text = Session.Copy();
        return Done(Text);
      },
      kWaitMs);
}

// Ctrl+R in the model editor of the main window that has the keyboard:
// Search replaced by Replacement (OK), and "Yes to all" (Alt+A) at the
// first occurrence's "Confirm replace". Empty once the question is
// answered, else what failed.
inline std::string ReplaceAllFromTheCaret(TDesktopSession& Session, const std::string& Search,
                                          const std::string& Replacement) {
  Session.Key("ctrl+r");
  const std::string replace = Session.WaitWindow("^Replace text$");
  if (replace.empty()) return "Ctrl+R showed no \"Replace text\"";
  if (!Session.Focus(replace)) return "\"Replace text\" did not take the keyboard";
  // The search text (in the focused field, preset with the word at the
  // caret), then the replacement (Alt+R), then OK (Return).
  Session.Key("ctrl+a");
  if (!Session.TypeLine(Search)) return "the search text was not taken";
  Session.Key("alt+r");
  Session.Key("ctrl+a");
  Session.Key("BackSpace");
  if (!Replacement.empty() && !Session.TypeLine(Replacement))
    return "the replacement was not taken";
  Session.Key("Return");
  if (!Answer(Session, "^Confirm replace$", "alt+a"))
    return "no \"Confirm replace\", or Alt+A did not answer it";
  return {};
}

// Exit (Escape) in the main window Window of Program: whether it asked
// whether to save ("Confirmation"), which No (Alt+N) answers so that the
// file stays as it is; the program has ended when Ended is set.
inline bool ExitAskedToSave(TDesktopSession& Session, const std::string& Window, pid_t Program,
                            bool& Ended) {
  Ended = false;
  if (!Session.Focus(Window)) return false;
  Session.Key("Escape");
  const bool asked =
      WaitUntil(
          [&] { return !Session.Running(Program) || !Session.TopWindow("^Confirmation$").empty(); },
          kWaitMs) &&
      Session.Running(Program);
  if (asked && !Answer(Session, "^Confirmation$", "alt+n")) return asked;
  Ended = Session.WaitExit(Program, kWaitMs) != -1;
  return asked;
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
