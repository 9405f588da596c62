// Undo and redo of the model editor as a user works it, with real keys on
// a copy of a model file written into the session folder: after each edit,
// and after each Ctrl+Z and Ctrl+Shift+Z, the editor's text is read back
// through the clipboard. Every editing command is one undo step, whatever
// its size (a Replace All over thousands of matches, a block indent of
// thousands of lines, a column block), and caret moves, selections,
// scrolling, copies and saves between the edits take no step away: each
// Ctrl+Z gives back exactly the text the edit it takes back found, each
// Ctrl+Shift+Z the text the edit made, and the last Ctrl+Z the file's
// text, line for line, with the status bar's "Modified" mark clear and
// Exit asking nothing. The undo maximum (1,024) counts steps, and a step
// older than the maximum goes whole. Each road's window at its end is
// pictured in the session folder (<model>.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "MainWindowSupport.h"
#include "support/ModelFile.h"

namespace qv::desktop {
namespace {

using TLines = std::vector<std::string>;

// What a step of a road does.
enum TAct {
  Keys,        // keys that change no text: caret moves, selections, a copy
  Edit,        // keys of one editing command
  Typed,       // text typed, an edit too
  ReplaceAll,  // Ctrl+R, What replaced by nothing, "Yes to all"
  Undo,        // Ctrl+Z
  Redo,        // Ctrl+Shift+Z
  Save,        // Ctrl+S: the file holds the text then
};

struct TStep {
  TAct Act;
  std::string What = "";  // the keys (separated by blanks), the text typed or searched
  // For an edit: the text it makes of the text Before, given the text After
  // that it made for what it leaves to the editor's options (the blanks of
  // an indent); none: any other text than Before.
  std::function<TLines(const TLines& Before, const TLines& After)> Makes = {};
  // How many times the keys, Ctrl+Z or Ctrl+Shift+Z are pressed before the
  // text is read: an edit's keys as many undo steps.
  int Count = 1;
};

// How many undo steps the editor keeps: an older step goes whole.
constexpr int kUndoMaximum = 1024;

struct TRoad {
  const char* Name;
  std::string File;  // the model file's name (without ".mff"), part of the window's title
  std::string Text;  // what the file holds
  std::vector<TStep> Steps;
};

// The keys, separated by blanks ("ctrl+Home Down"), pressed one after the
// other to the window that has the keyboard, all of them Count times. The
// program takes them in turn, so that what it does after them (a copy that
// reads the text) finds them all done; thousands of them go faster.
void PressKeys(TDesktopSession& Session, const std::string& Keys, int Count = 1) {
  std::vector<std::string> args = {"key", "--delay", Count > 10 ? "4" : "30"};
  for (int i = 0; i < Count; ++i) {
    std::istringstream keys(Keys);
    for (std::string key; keys >> key;) args.push_back(key);
  }
  Session.XDo(args, 20000 + 50 * int(args.size()));
}

// A key Count times, separated by blanks, for PressKeys.
std::string Times(int Count, const std::string& Key) {
  std::string keys;
  for (int i = 0; i < Count; ++i) keys += (i ? " " : "") + Key;
  return keys;
}

// The line Row (1 the first) of Lines padded with blanks to Column - 1
// characters, a line of its own added where Lines end before it.
std::string& PaddedTo(TLines& Lines, int Row, int Column) {
  while (int(Lines.size()) < Row) Lines.push_back("");
  std::string& line = Lines[std::size_t(Row - 1)];
  if (int(line.size()) < Column - 1) line.resize(std::size_t(Column - 1), ' ');
  return line;
}

// The editor's texts that the edits below make: rows and columns count
// from 1, as in the status bar; every line they touch is ASCII.

// Width characters from Column out of Rows lines from Row (a column block
// deleted).
auto ColumnCut(int Row, int Rows, int Column, int Width) {
  return [=](const TLines& Before, const TLines&) {
    TLines after = Before;
    for (int r = Row; r < Row + Rows; ++r) {
      std::string& line = after[std::size_t(r - 1)];
      if (int(line.size()) >= Column) line.erase(std::size_t(Column - 1), std::size_t(Width));
    }
    return after;
  };
}

// Rows whole lines from Row deleted (a line block).
auto LinesCut(int Row, int Rows) {
  return [=](const TLines& Before, const TLines&) {
    TLines after = Before;
    after.erase(after.begin() + (Row - 1), after.begin() + (Row - 1 + Rows));
    return after;
  };
}

// The column block of Rows lines from (Row, Column), Width characters
// wide, copied and pasted at the end of the line ToRow (0: the last line):
// its rows go into the lines from there on at that column, the shorter
// lines padded with blanks, lines added past the text's end.
auto ColumnPastedAtALinesEnd(int Row, int Rows, int Column, int Width, int ToRow) {
  return [=](const TLines& Before, const TLines&) {
    TLines after = Before;
    const int to = ToRow > 0 ? ToRow : int(Before.size());
    const int at = int(Before[std::size_t(to - 1)].size()) + 1;
    for (int r = 0; r < Rows; ++r) {
      const std::string row =
          Before[std::size_t(Row - 1 + r)].substr(std::size_t(Column - 1), std::size_t(Width));
      PaddedTo(after, to + r, at).insert(std::size_t(at - 1), row);
    }
    return after;
  };
}

// Every line of the text indented by the same blanks (a block indent of
// the whole text): as many blanks or tabs as the indent put in front of the
// first line; an empty line stays empty, as blanks at a line's end are
// trimmed.
TLines IndentedLike(const TLines& Before, const TLines& After) {
  std::string indent;
  if (!After.empty() && !Before.empty() && After[0].size() > Before[0].size())
    indent = After[0].substr(0, After[0].size() - Before[0].size());
  if (indent.find_first_not_of(" \t") != std::string::npos) indent.clear();
  TLines lines = Before;
  for (std::string& line : lines)
    if (!line.empty()) line = indent + line;
  return lines;
}

// A text the edits made, and the undo steps the edit that made it took
// (none: the file's text).
struct TMade {
  TLines Text;
  int Steps = 0;
};

// What a text is among the texts the edits made: for a failure.
std::string WhichText(const TLines& Shown, const std::vector<TMade>& Made, std::size_t Expected) {
  const auto found =
      std::find_if(Made.begin(), Made.end(), [&](const TMade& M) { return M.Text == Shown; });
  if (found == Made.end())
    return "a text no edit made (" + LinesDifference(Shown, Made[Expected].Text) + ")";
  const std::size_t at = std::size_t(found - Made.begin());
  return at == 0 ? "the file's text" : "the text of the edit " + std::to_string(at);
}

// The lines of the model in the file; empty when it cannot be read.
TLines FileLines(const std::string& Model) {
  std::string text;
  return LoadModelText(Model, text) ? TextLines(text) : TLines();
}

// Opens a copy of the road's model file in the main window, works the
// road's steps, reads the text after each edit, undo and redo, and checks
// it. A road that ends on the text in the file (as it was opened or last
// saved) ends unmarked, and Exit then asks nothing; one that ends on
// another text (an undo past a save, or the first edits gone past the undo
// maximum) ends marked "Modified", and Exit asks to save it (No). A road's
// failure ends the road, not the test.
void WorkRoad(TDesktopSession& Session, const TRoad& Road) {
  SCOPED_TRACE(Road.Name);
  const std::string model = Session.Folder() + "/" + Road.File + ".mff";
  std::ofstream(model, std::ios::binary) << Road.Text;
  ASSERT_EQ(FileBytes(model), Road.Text);
  const pid_t program = Session.Start(QuorvaneProgram(), {model});
  ASSERT_GT(program, 0);
  const std::string window = Session.WaitWindow("^Quorvane - .*" + Literal(Road.File));
  ASSERT_FALSE(window.empty()) << "no main window";
  ASSERT_TRUE(Session.Focus(window));
  // The mark's place in the status bar, learned on the model as it opened
  // (the letter typed for it is undone again).
  TModifiedMark mark;
  ASSERT_NO_FATAL_FAILURE(LearnModifiedMark(Session, window, mark));

  // The texts the edits made, the file's first; the one the editor shows
  // now, and the oldest that Ctrl+Z still reaches (the edits before it are
  // past the undo maximum: the roads push whole edits out).
  std::vector<TMade> made = {{TextLines(Road.Text)}};
  std::size_t now = 0, oldest = 0;
  // The text in the file: the one opened, or the one saved last.
  TLines inFile = made[0].Text;
  TLines shown;
  // Reads the text until Done holds for it; in the normal selection mode
  // (Ctrl+Shift+N), where Ctrl+A selects the whole text, not a column of
  // it. True when it did, and no replace question stands.
  const auto read = [&](const std::function<bool(const TLines&)>& Done) {
    if (!Session.Focus(window)) return false;
    Session.Key("ctrl+shift+n");
    std::string text;
    const bool done = ReadEditorTextUntil(
        Session, window,
        [&](const std::string& Text) {
          shown = TextLines(Text);
          return !Text.empty() && Done(shown);
        },
        text);
    return done && Session.TopWindow("^Confirm replace$").empty();
  };

  int number = 0;
  for (const TStep& step : Road.Steps) {
    SCOPED_TRACE("step " + std::to_string(++number) + " (" + step.What + ")");
    switch (step.Act) {
      case Keys:
        PressKeys(Session, step.What);
        break;
      case Edit:
      case Typed:
      case ReplaceAll: {
        const TLines before = made[now].Text;
        TLines expected;
        if (step.Act == Edit) PressKeys(Session, step.What, step.Count);
        if (step.Act == Typed) Session.Type(step.What);
        if (step.Act == ReplaceAll) {
          ASSERT_EQ(ReplaceAllFromTheCaret(Session, step.What, ""), "");
          expected = before;
          for (std::string& line : expected)
            for (std::size_t at; (at = line.find(step.What)) != std::string::npos;)
              line.erase(at, step.What.size());
        }
        // The text once the edit has changed it (a Replace All once it has
        // replaced every match).
        ASSERT_TRUE(read([&](const TLines& Lines) {
          return Lines != before && (step.Act != ReplaceAll || Lines == expected);
        })) << (!Session.TopWindow("^Confirm replace$").empty() ? "asked again"
                : shown == before                               ? "the edit changed nothing"
                                  : "the replacing changed more than the matches: " +
                                        LinesDifference(shown, expected));
        if (step.Makes) expected = step.Makes(before, shown);
        if (!expected.empty()) {
          ASSERT_EQ(LinesDifference(shown, expected), "") << "the edit made another text";
        }
        // An edit drops what was undone; the oldest edits go once the
        // steps after them are more than the maximum.
        made.resize(now + 1);
        made.push_back({shown, step.Act == Edit ? step.Count : 1});
        ++now;
        int steps = 0;
        for (std::size_t i = oldest + 1; i <= now; ++i) steps += made[i].Steps;
        while (steps > kUndoMaximum) steps -= made[++oldest].Steps;
        break;
      }
      case Save:
        Session.Key("ctrl+s");
        ASSERT_TRUE(WaitUntil([&] { return FileLines(model) == made[now].Text; }, kWaitMs))
            << "Ctrl+S did not write the text: "
            << LinesDifference(FileLines(model), made[now].Text);
        inFile = made[now].Text;
        break;
      case Undo:
      case Redo: {
        const bool undo = step.Act == Undo;
        PressKeys(Session, undo ? "ctrl+z" : "ctrl+shift+z", step.Count);
        // Each step takes back one edit's step whole (or gives it back):
        // the text before the edit (after it), once all its steps went.
        for (int left = step.Count; left > 0;) {
          if (undo && now > oldest) {
            left -= made[now--].Steps;
          } else if (!undo && now + 1 < made.size()) {
            left -= made[++now].Steps;
          } else {
            break;
          }
          ASSERT_GE(left, 0) << "the road stops amid the steps of an edit";
        }
        ASSERT_TRUE(read([&](const TLines& Lines) { return Lines == made[now].Text; }))
            << (undo ? "Ctrl+Z" : "Ctrl+Shift+Z") << " gave " << WhichText(shown, made, now)
            << ", not "
            << (now == 0 ? "the file's text" : "the text of the edit " + std::to_string(now));
        break;
      }
    }
  }

  // The mark, and Exit's question, exactly on another text than the
  // file's (the text read last); the text pictured from its start.
  const bool changed = made[now].Text != inFile;
  ASSERT_TRUE(Session.Focus(window));
  Session.Key("ctrl+Home");
  const int marked = ShowsModified(Session, window, mark);
  Session.WindowPicture(window, Session.Folder() + "/" + Road.File + ".png");
  EXPECT_EQ(marked, changed ? 1 : 0)
      << (changed ? "another text than the file's" : "the file's text") << " is "
      << (marked == 1   ? "marked \"Modified\""
          : marked == 0 ? "not marked \"Modified\""
                        : "shown without a readable mark")
      << " (" << Road.File << ".png)";
  bool ended = false;
  const bool asked = ExitAskedToSave(Session, window, program, ended);
  EXPECT_EQ(asked, changed) << (asked ? "Exit asked to save the file's text"
                                      : "Exit asked nothing about a text the file does not hold");
  EXPECT_TRUE(ended) << "the program did not end";
  if (inFile == made[0].Text) {
    EXPECT_EQ(FileBytes(model), Road.Text) << "the file was written";
  } else {
    EXPECT_EQ(LinesDifference(FileLines(model), inFile), "") << "the file was written again";
  }
}

// A model of Rows data rows "x, y" after a head of six lines.
std::string CommaRows(int Rows) {
  std::string text = "// A straight line through " + std::to_string(Rows) +
                     " rows of data, separated by commas.\n"
                     "title Comma Rows;\n"
                     "variables x, y;\n"
                     "parameters a, b;\n"
                     "function y = a*x + b;\n"
                     "data;\n";
  for (int i = 1; i <= Rows; ++i)
    text += std::to_string(i) + ".5, " + std::to_string(2 * i) + ".25\n";
  return text;
}

// "," replaced by nothing in 2,000 data rows (Ctrl+R, "Yes to all" from
// 1:1), far more replacements than the undo maximum (1,024) counts steps;
// then caret moves, a selection, scrolling and a copy, a letter typed and
// taken back, or a save: one Ctrl+Z more brings every comma back. That is
// the file's text, unmarked; after the save it is the text the file no
// longer holds, marked "Modified", and Ctrl+Shift+Z gives the saved one
// back, unmarked.
TEST(EditorUndo, OneCtrlZTakesBackAReplaceAllOverThousandsOfRows) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-editor-undo-replace");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = CommaRows(2000);
  const TRoad roads[] = {
      {"Replace All, the caret moved, one Ctrl+Z",
       "Comma Rows Moved",
       model,
       {{ReplaceAll, ","}, {Keys, "ctrl+Home Down"}, {Undo}}},
      {"Replace All, a letter typed at the end, Ctrl+Z twice",
       "Comma Rows Typed",
       model,
       {{ReplaceAll, ","},
        {Keys, "ctrl+End"},
        {Typed, "z",
         [](const TLines& Before, const TLines&) {
           TLines after = Before;
           after.back() += "z";
           return after;
         }},
        {Undo},
        {Undo}}},
      {"Replace All, a page down, a scroll, a selection and a copy, one Ctrl+Z",
       "Comma Rows Scrolled",
       model,
       {{ReplaceAll, ","}, {Keys, "ctrl+Home Next ctrl+Down shift+Down shift+End ctrl+c"}, {Undo}}},
      // The undo back past the save shows the text the file no longer
      // holds; the redo the saved one.
      {"Replace All, saved, one Ctrl+Z, one Ctrl+Shift+Z",
       "Comma Rows Saved",
       model,
       {{ReplaceAll, ","}, {Save}, {Keys, "ctrl+Home Down"}, {Undo}, {Redo}}},
      {"Replace All, saved, Ctrl+Z",
       "Comma Rows Saved And Undone",
       model,
       {{ReplaceAll, ","}, {Save}, {Undo}}},
  };
  for (const TRoad& road : roads) WorkRoad(session, road);
}

// The undo maximum counts steps, not what a step changed: a Replace All
// over 2,000 rows (4,000 commas, one step), then letters typed at the end
// of the first line, each a step of its own (End between them breaks the
// group that undo makes of what is typed in one go). After 1,023 letters,
// 1,023 Ctrl+Z take them back and one more the Replace All whole, to the
// file's text. After 1,024 letters the Replace All has gone, whole, past
// the maximum: 1,024 Ctrl+Z give the text it made, and Ctrl+Z then takes
// nothing more back, so that the model stays "Modified".
TEST(EditorUndo, AStepStaysWholeUntilTheUndoMaximumOfStepsFollowsIt) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-editor-undo-maximum");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = CommaRows(2000);
  const auto letters = [](int Count) {
    return [Count](const TLines& Before, const TLines&) {
      TLines after = Before;
      after[0] += std::string(std::size_t(Count), 'z');
      return after;
    };
  };
  const TRoad roads[] = {
      {"Replace All, 1,023 letters, 1,024 Ctrl+Z",
       "Comma Rows Kept",
       model,
       {{ReplaceAll, ","},
        {Keys, "ctrl+Home End"},
        {.Act = Edit,
         .What = "z End",
         .Makes = letters(kUndoMaximum - 1),
         .Count = kUndoMaximum - 1},
        {.Act = Undo, .Count = kUndoMaximum - 1},
        {Undo},
        {Undo}}},
      {"Replace All, 1,024 letters, 1,025 Ctrl+Z",
       "Comma Rows Dropped",
       model,
       {{ReplaceAll, ","},
        {Keys, "ctrl+Home End"},
        {.Act = Edit, .What = "z End", .Makes = letters(kUndoMaximum), .Count = kUndoMaximum},
        {.Act = Undo, .Count = kUndoMaximum},
        {Undo}}},
  };
  for (const TRoad& road : roads) WorkRoad(session, road);
}

// One editing command over a selection, one Ctrl+Z: Enter over a word
// selected with Ctrl+Shift+Right (a second Ctrl+Z finds nothing more to
// take back), and a block indent (Ctrl+Shift+I) of all of a model of 3,000
// lines, a step as large as three undo maxima of lines, which Ctrl+Shift+Z
// gives back whole and Ctrl+Z takes back whole again.
TEST(EditorUndo, OneCtrlZTakesBackOneEditingCommandOverASelection) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-editor-undo-command");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string small =
      "// A straight line through five points.\n"
      "title Enter Over A Word;\n"
      "variables x, y;\n"
      "parameters a, b;\n"
      "function y = a*x + b;\n"
      "data;\n"
      "1 3.75\n"
      "2 6.17\n"
      "3 8.72\n"
      "4 11.14\n"
      "5 13.74\n";
  std::string large =
      "// A straight line through 2994 points.\n"
      "title Three Thousand Lines;\n"
      "variables x, y;\n"
      "parameters a, b;\n"
      "function y = a*x + b;\n"
      "data;\n";
  for (int i = 1; i <= 2994; ++i) large += std::to_string(i) + " " + std::to_string(3 * i) + ".5\n";
  ASSERT_EQ(TextLines(large).size(), 3000u);
  const TRoad roads[] = {
      {"Enter over a word selected with Ctrl+Shift+Right, Ctrl+Z twice",
       "Enter Over A Word",
       small,
       // "y = " of "function y = a*x + b;" (a word and what follows it up
       // to the next) selected and broken.
       {{Keys, "ctrl+Home " + Times(4, "Down") + " ctrl+Right ctrl+shift+Right"},
        {Edit, "Return",
         [](const TLines& Before, const TLines&) {
           TLines after = Before;
           after[4] = "function";
           after.insert(after.begin() + 5, "a*x + b;");
           return after;
         }},
        {Undo},
        {Undo}}},
      {"a block indent of 3,000 lines, the caret moved, Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z",
       "Three Thousand Lines",
       large,
       {{Keys, "ctrl+a"},
        {Edit, "ctrl+shift+i", IndentedLike},
        {Keys, "Down ctrl+Home Down"},
        {Undo},
        {Redo},
        {Undo}}},
  };
  for (const TRoad& road : roads) WorkRoad(session, road);
}

// Column and line blocks, each edit read back: a column block (Ctrl+Shift+C,
// Shift+Right twice and Shift+Down twice from inside a line) deleted;
// Delete after Shift+Down twice alone in column mode; a line block
// (Ctrl+Shift+L, Shift+Down twice) deleted; a column block copied and
// pasted at the end of the first line (the lines below padded) and at the
// end of the last line (lines added past the end); then Ctrl+Z after
// Ctrl+Z back to the file's text, Ctrl+Shift+Z after Ctrl+Shift+Z to the
// last edit and Ctrl+Z after Ctrl+Z back again: each gives the text before
// (after) its edit.
TEST(EditorUndo, CtrlZAfterCtrlZTakesBackColumnAndLineBlocksOneByOne) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-editor-undo-blocks");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model =
      "// A parabola through seven points, for blocks.\n"  // 1
      "title Blocks;\n"                                    // 2
      "variables x, y;\n"                                  // 3
      "parameters a, b, c;\n"                              // 4
      "function y = a*x^2 + b*x + c;\n"                    // 5
      "\n"                                                 // 6
      "data;\n"                                            // 7
      "1 2.5\n"                                            // 8
      "2 4.75\n"
      "3 8.125\n"
      "4 13.5\n"
      "5 20.25\n"
      "6 28.5\n"
      "7 38.125\n";  // 14
  // The column block of the data rows 2.5, 4.75, 8.125 (after the line
  // block went, rows 5 to 7), from their third column, three wide.
  const std::string copyRows =
      "ctrl+shift+c ctrl+Home " + Times(4, "Down") +
      " Right Right shift+Right shift+Right shift+Right shift+Down shift+Down ctrl+c";
  const TRoad roads[] = {
      {"column and line blocks deleted and pasted, undone and redone one by one",
       "Blocks",
       model,
       {// "ia", "am", "ct" of lines 3 to 5 (from column 4).
        {Keys,
         "ctrl+shift+c ctrl+Home Down Down Right Right Right shift+Right shift+Right "
         "shift+Down shift+Down"},
        {Edit, "Delete", ColumnCut(3, 3, 4, 2)},
        // Shift+Down twice alone makes a column block no column wide, which
        // is no selection: Delete takes the character at the caret, the
        // "i" of "funion" in line 5.
        {Keys, "ctrl+shift+c ctrl+Home Down Down Right Right Right shift+Down shift+Down"},
        {Edit, "Delete", ColumnCut(5, 1, 4, 1)},
        // Lines 5 to 7: the function, the empty line and "data;".
        {Keys, "ctrl+shift+l ctrl+Home " + Times(4, "Down") + " Right Right shift+Down shift+Down"},
        {Edit, "Delete", LinesCut(5, 3)},
        {Keys, copyRows + " ctrl+Home End"},
        {Edit, "ctrl+v", ColumnPastedAtALinesEnd(5, 3, 3, 3, 1)},
        {Keys, copyRows + " ctrl+End"},
        {Edit, "ctrl+v", ColumnPastedAtALinesEnd(5, 3, 3, 3, 0)},
        {Undo},
        {Undo},
        {Undo},
        {Undo},
        {Undo},
        {Redo},
        {Redo},
        {Redo},
        {Redo},
        {Redo},
        {Undo},
        {Undo},
        {Undo},
        {Undo},
        {Undo}}},
  };
  for (const TRoad& road : roads) WorkRoad(session, road);
}

// The other editing commands over column and line blocks and over the
// whole text, each read back, then Ctrl+Z after Ctrl+Z to the file's text,
// Ctrl+Shift+Z after Ctrl+Shift+Z to the last edit and Ctrl+Z after Ctrl+Z
// back again: a letter typed over a column block and over a line block,
// Cut (Ctrl+X), Backspace and Enter over them, lines copied and pasted at
// the text's end, a block indent and unindent (Ctrl+Shift+I, Ctrl+Shift+U)
// of all of it and an indent of a column block, the line, the line's end,
// the word and the word before deleted (Ctrl+Y, Ctrl+Shift+Y, Ctrl+T,
// Ctrl+Backspace), letters typed over in overwrite mode (Insert), and the
// time inserted (F5). Each gives back the text before (after) its edit.
// (Tab is no edit here: the model editor leaves it to the window, which
// moves the focus on.)
TEST(EditorUndo, EachEditingCommandOverABlockIsTakenBackAndGivenBackWhole) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-editor-undo-commands");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model =
      "// A parabola through eight points, for the commands over blocks.\n"
      "title Commands Over Blocks;\n"
      "variables x, y;\n"
      "parameters a, b, c;\n"
      "function y = a*x^2 + b*x + c;\n"
      "\n"
      "data;\n"
      "1 2.5\n"
      "2 4.75\n"
      "3 8.125\n"
      "4 13.5\n"
      "5 20.25\n"
      "6 28.5\n"
      "7 38.125\n"
      "8 49.75\n";
  // A column block two wide from the third column of Row down three rows,
  // and a line block of Row and the row below.
  const auto column = [](int Row) {
    return "ctrl+shift+c ctrl+Home " + Times(Row - 1, "Down") +
           " Right Right shift+Right shift+Right shift+Down shift+Down";
  };
  const auto lines = [](int Row) {
    return "ctrl+shift+l ctrl+Home " + Times(Row - 1, "Down") + " Right shift+Down";
  };
  std::vector<TStep> steps = {
      {Keys, column(2)},
      {Typed, "Q"},
      {Keys, column(8)},
      {Edit, "ctrl+x", ColumnCut(8, 3, 3, 2)},
      {Keys, column(3)},
      {Edit, "BackSpace", ColumnCut(3, 3, 3, 2)},
      {Keys, column(9)},
      {Edit, "Return"},
      {Keys, column(2)},
      {Edit, "ctrl+shift+i"},
      {Keys, lines(4)},
      {Typed, "Q"},
      {Keys, lines(6)},
      {Edit, "Return"},
      {Keys, lines(2)},
      {Edit, "ctrl+x", LinesCut(2, 2)},
      {Keys, lines(3) + " ctrl+c ctrl+End"},
      {Edit, "ctrl+v"},
      {Keys, "ctrl+shift+n ctrl+a"},
      {Edit, "ctrl+shift+i", IndentedLike},
      {Keys, "ctrl+a"},
      {Edit, "ctrl+shift+u"},
      {Keys, "ctrl+Home Down"},
      {Edit, "ctrl+y", LinesCut(2, 1)},
      {Keys, "ctrl+Home Down Right Right"},
      {Edit, "ctrl+shift+y"},
      {Keys, "ctrl+Home Down Down"},
      {Edit, "ctrl+t"},
      {Keys, "ctrl+Home Down Down End"},
      {Edit, "ctrl+BackSpace"},
      {Keys, "ctrl+Home Down Right Insert"},
      {Typed, "ZZ"},
      {Keys, "Insert ctrl+End"},
      {Edit, "F5"},
  };
  const int edits = int(std::count_if(
      steps.begin(), steps.end(), [](const TStep& S) { return S.Act == Edit || S.Act == Typed; }));
  for (TAct back : {Undo, Redo, Undo})
    for (int i = 0; i < edits; ++i) steps.push_back({back});
  WorkRoad(session, {"the commands over blocks", "Commands Over Blocks", model, steps});
}

}  // namespace
}  // namespace qv::desktop
