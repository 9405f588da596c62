// Undo and redo of the editor control: every edit is one step, and every
// undo and redo gives a text the edits made; every item replays exactly
// the change its edit made, whatever options were switched since, and only
// on lines exactly as its step left them. An undo or redo that meets an
// item that does not fit changes nothing, drops the history that no longer
// fits, leaves the other list as it was and the text marked modified. The
// undo maximum counts steps and keeps each whole. Handlers run once an
// edit, or an undo or redo step, is done; the lines they change are
// changed from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EditorTestSupport.h"

using namespace qv;
using namespace qv::test;

namespace {

void Switch(TCustomCodeEdit& E, TCodeEditorOptions Option) { E.SetOptions(E.Options() ^ Option); }

}  // namespace

// Each road: an edit of a saved text, then steps ('u' Undo, 'r' Redo, 't'
// the trimming of trailing blanks switched, 'a' auto indent switched),
// each followed by the text it gives (empty: the text is not asserted
// after an option switched). Undo and redo take back and make again the
// very edit, so the mark is clear exactly on the saved text.
TEST(CodeEditUndo, UndoAndRedoGiveTheTextsOfTheEdit) {
  const auto deleteTwicePastAnEmptyLine = [](TEditorFixture& f) {
    f.Cmd(ecEditorTop);
    f.Cmd(ecRight);
    f.Cmd(ecRight);
    f.Cmd(ecDeleteChar);
    f.Cmd(ecDeleteChar);
  };
  const auto deleteToTheEndAndJoin = [](TEditorFixture& f) {
    f.Goto(2, 1);
    f.Cmd(ecDeleteEOL);
    f.Cmd(ecDeleteChar);
  };
  const char* const comment = "||// A straight line|a = 12.5";
  const char* const joined = "  // A straight line|a = 12.5";
  const char* const title = " Title \"T\";|//Parameters b1, b2;";
  const struct {
    const char* Name;
    const char* Text;
    TCodeEditorOptions Off;  // options switched off before the edit
    bool WordWrap;
    std::function<void(TEditorFixture&)> Edit;
    const char* Edited;
    std::vector<std::pair<char, const char*>> Steps;
  } roads[] = {
      {"Delete twice past the end of an empty line, group undo on",
       comment,
       0,
       false,
       deleteTwicePastAnEmptyLine,
       joined,
       {{'u', comment}, {'r', joined}, {'u', comment}}},
      {"Delete twice past the end of an empty line, group undo off",
       comment,
       eoGroupUndo,
       false,
       deleteTwicePastAnEmptyLine,
       joined,
       {{'u', "  |// A straight line|a = 12.5"},
        {'u', comment},
        {'r', "  |// A straight line|a = 12.5"},
        {'r', joined},
        {'u', "  |// A straight line|a = 12.5"},
        {'u', comment}}},
      {"Delete twice past the end of an empty line above a line of digits",
       "||a = 12.5",
       0,
       false,
       deleteTwicePastAnEmptyLine,
       "  a = 12.5",
       {{'u', "||a = 12.5"}, {'r', "  a = 12.5"}, {'u', "||a = 12.5"}}},
      {"the trimming switched on between an edit and its redo",
       title,
       eoTrimTrailingSpaces,
       false,
       deleteToTheEndAndJoin,
       " //Parameters b1, b2;",
       {{'u', title}, {'t', ""}, {'r', " //Parameters b1, b2;"}, {'u', title}}},
      {"the trimming switched on between an edit and its redo, word wrap on",
       title,
       eoTrimTrailingSpaces,
       true,
       deleteToTheEndAndJoin,
       " //Parameters b1, b2;",
       {{'u', title}, {'t', ""}, {'r', " //Parameters b1, b2;"}, {'u', title}}},
      {"a line break that trimmed, the trimming switched off before its redo",
       "  x  ",
       0,
       false,
       [](TEditorFixture& f) {
         f.Goto(3, 1);
         f.Type("\n");
       },
       "|  x  ",
       {{'t', ""}, {'u', "  x  "}, {'r', "|  x  "}, {'u', "  x  "}}},
      {"a line break that indented, auto indent switched off before its redo",
       "  ab",
       0,
       false,
       [](TEditorFixture& f) {
         f.Cmd(ecLineEnd);
         f.Type("\n");
       },
       "  ab|  ",
       {{'a', ""}, {'u', "  ab"}, {'r', "  ab|  "}, {'u', "  ab"}}},
      {"blanks trimmed by a Delete come back with its undo",
       "a|  |b",
       0,
       false,
       [](TEditorFixture& f) {
         f.Goto(1, 2);
         f.Cmd(ecDeleteChar);
       },
       "a||b",
       {{'u', "a|  |b"}, {'r', "a||b"}, {'u', "a|  |b"}}},
      {"blanks of the line below trimmed by a Backspace that joins it",
       "ab |c  ",
       0,
       false,
       [](TEditorFixture& f) {
         f.Goto(1, 2);
         f.Key(VK_BACK);
       },
       "ab c",
       {{'u', "ab |c  "}, {'r', "ab c"}, {'u', "ab |c  "}}},
      {"two Deletes, the second trimming the blanks it leaves: one undo with group undo",
       "ab cd",
       0,
       false,
       [](TEditorFixture& f) {
         f.Goto(4, 1);
         f.Cmd(ecDeleteChar);
         f.Cmd(ecDeleteChar);
       },
       "ab",
       {{'u', "ab cd"}, {'r', "ab"}, {'u', "ab cd"}}},
      {"two letters typed before blanks that the first trims: one undo with group undo",
       "foo   ",
       0,
       false,
       [](TEditorFixture& f) {
         f.Goto(1, 1);
         f.Type("ab");
       },
       "abfoo",
       {{'u', "foo   "}, {'r', "abfoo"}, {'u', "foo   "}}},
      {"Enter over a word selected with its blanks",
       "alpha beta gamma",
       0,
       false,
       [](TEditorFixture& f) {
         f.Select(TPoint(6, 1), TPoint(12, 1));
         f.Key(VK_RETURN);
       },
       "alpha|gamma",
       {{'u', "alpha beta gamma"}, {'r', "alpha|gamma"}, {'u', "alpha beta gamma"}}},
      {"Enter over a word selected with its blanks, auto indent off",
       "  alpha beta gamma",
       eoAutoIndent,
       false,
       [](TEditorFixture& f) {
         f.Select(TPoint(8, 1), TPoint(14, 1));
         f.Key(VK_RETURN);
       },
       "  alpha|gamma",
       {{'u', "  alpha beta gamma"}, {'r', "  alpha|gamma"}, {'u', "  alpha beta gamma"}}},
      {"Enter over blanks and tabs selected inside them",
       " \t  \t x",
       0,
       false,
       [](TEditorFixture& f) {
         f.Select(TPoint(2, 1), TPoint(4, 1));
         f.Key(VK_RETURN);
       },
       "|  \t x",
       {{'u', " \t  \t x"}, {'r', "|  \t x"}, {'u', " \t  \t x"}}},
      {"Enter over a selection across two lines",
       "alpha beta|  gamma delta",
       0,
       false,
       [](TEditorFixture& f) {
         f.Select(TPoint(7, 1), TPoint(5, 2));
         f.Key(VK_RETURN);
       },
       "alpha|mma delta",
       {{'u', "alpha beta|  gamma delta"},
        {'r', "alpha|mma delta"},
        {'u', "alpha beta|  gamma delta"}}},
      {"a paste of lines whose last ends in blanks before a line ending in blanks",
       "xy  ",
       0,
       false,
       [](TEditorFixture& f) {
         TClipboardData d;
         d.Text = "p  \r\nq  ";
         f.clipboard.SetData(d);
         f.Goto(1, 1);
         f.Cmd(ecPaste);
       },
       "p  |q  xy",
       {{'u', "xy  "}, {'r', "p  |q  xy"}, {'u', "xy  "}}},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f(road.Text);
    f.edit.SetOptions(f.edit.Options() & ~road.Off);
    if (road.WordWrap) {
      f.SetColumns(12);
      f.edit.SetWordWrap(true);
      ASSERT_GT(f.edit.Lines().Count(), int(LogicalLines(f.edit.Lines()).size()));
    }
    f.edit.SetModified(false);
    road.Edit(f);
    EXPECT_EQ(LogicalText(f.edit.Lines()), road.Edited);
    for (const auto& [step, text] : road.Steps) {
      switch (step) {
        case 'u':
          f.edit.Undo();
          break;
        case 'r':
          f.edit.Redo();
          break;
        case 't':
          Switch(f.edit, eoTrimTrailingSpaces);
          break;
        default:
          Switch(f.edit, eoAutoIndent);
          break;
      }
      if (step != 'u' && step != 'r') continue;
      EXPECT_EQ(LogicalText(f.edit.Lines()), text) << "after '" << step << "'";
      EXPECT_EQ(f.edit.Modified(), std::string(text) != road.Text) << "after '" << step << "'";
    }
  }
}

// Every command that replaces the selection is one step, whatever the
// selection mode: one undo gives the text before the command (never the
// text with the selection gone and nothing put in), one redo the text it
// made. Each command runs on each selection of each text in each mode,
// with auto indent on and off.
TEST(CodeEditUndo, EveryCommandThatReplacesTheSelectionIsOneStep) {
  const struct {
    const char* Name;
    const char* Text;
    TPoint From, To;
  } selections[] = {
      {"a word with its blanks", "alpha beta gamma", {6, 1}, {12, 1}},
      {"within blanks and tabs", "  \t  alpha\t \t beta|x", {2, 1}, {5, 1}},
      {"across two lines", "alpha beta|  gamma delta", {7, 1}, {5, 2}},
      {"over three indented lines, backwards", "  one|  two|\tthree", {4, 3}, {2, 1}},
  };
  const auto paste = [](TCodeSelectionMode Mode, const char* Text) {
    return [Mode, Text](TEditorFixture& f) {
      TClipboardData d;
      d.Text = Text;
      d.Formats[CODE_EDIT_CLIPBOARD_FORMAT] = std::string(1, char(Mode)) + Text + '\0';
      f.clipboard.SetData(d);
      f.Cmd(ecPaste);
    };
  };
  const auto drop = [](TPoint At, TShiftState Shift) {
    return [At, Shift](TEditorFixture& f) {
      const TPoint to = f.edit.RowColumnToPixels(At);
      f.edit.DragDrop(&f.edit, to.X + 1, to.Y + 1, Shift);
    };
  };
  const struct {
    const char* Name;
    std::function<void(TEditorFixture&)> Run;
  } commands[] = {
      {"a letter typed", [](TEditorFixture& f) { f.Type("x"); }},
      {"Enter", [](TEditorFixture& f) { f.Key(VK_RETURN); }},
      {"a line inserted (Ctrl+N)", [](TEditorFixture& f) { f.Cmd(ecInsertLine); }},
      {"Tab", [](TEditorFixture& f) { f.Key(VK_TAB); }},
      {"Delete", [](TEditorFixture& f) { f.Cmd(ecDeleteChar); }},
      {"Backspace", [](TEditorFixture& f) { f.Key(VK_BACK); }},
      {"cut", [](TEditorFixture& f) { f.Cmd(ecCut); }},
      {"text pasted", paste(smNormal, "p\r\n  q")},
      {"lines pasted", paste(smLine, "k\r\nm\r\n")},
      {"a column block pasted", paste(smColumn, "uv\r\n\r\n w")},
      {"dropped at the end", drop(TPoint(2, 2), 0)},
      {"dropped at the start as a copy", drop(TPoint(1, 1), ssCtrl)},
      {"upper case", [](TEditorFixture& f) { f.Cmd(ecUpperCase); }},
  };
  for (const auto& selection : selections)
    for (const auto& command : commands)
      for (const TCodeSelectionMode mode : {smNormal, smColumn, smLine})
        for (const bool autoIndent : {true, false}) {
          SCOPED_TRACE(std::string(command.Name) + " over " + selection.Name + ", mode " +
                       std::to_string(int(mode)) + (autoIndent ? "" : ", no auto indent"));
          TEditorFixture f(selection.Text);
          if (!autoIndent) f.edit.SetOptions(f.edit.Options() & ~eoAutoIndent);
          f.edit.SetSelectionMode(mode);
          f.Select(selection.From, selection.To);
          ASSERT_TRUE(f.edit.SelAvail());
          const std::string before = f.Lines();
          command.Run(f);
          const std::string made = f.Lines();
          f.edit.Undo();
          EXPECT_EQ(f.Lines(), before);
          EXPECT_FALSE(f.edit.Modified());
          f.edit.Redo();
          EXPECT_EQ(f.Lines(), made);
          f.edit.Undo();
          EXPECT_EQ(f.Lines(), before);
        }
}

// Lines that hold a CR, an LF or a NUL (set through Lines(); files are
// split at them) come back exactly through every replay; where the text an
// item holds cannot split back into the lines it came from (a line holding
// CR LF), the undo changes nothing.
TEST(CodeEditUndo, LinesHoldingACrLfOrNulComeBackExactly) {
  using TLines = std::vector<std::string>;
  const std::string nul("ab\0cd", 5);
  const auto selectAllAndDelete = [](TEditorFixture& f) {
    f.Cmd(ecSelectAll);
    f.Key(VK_BACK);
  };
  const struct {
    const char* Name;
    TLines Text;
    std::function<void(TEditorFixture&)> Edit;
    TLines Edited;
    bool Undone;  // the undo gives the text back (else it changes nothing)
  } roads[] = {
      {"a line break in a line holding a CR",
       {"ab\rcd"},
       [](TEditorFixture& f) {
         f.Goto(5, 1);
         f.Cmd(ecLineBreak, U'\r');
       },
       {"ab\rc", "d"},
       true},
      {"a line holding a NUL deleted",
       {nul, "end;"},
       [](TEditorFixture& f) { f.Cmd(ecDeleteLine); },
       {"end;"},
       true},
      {"a line holding an LF deleted with the text", {"a", "x\ny"}, selectAllAndDelete, {""}, true},
      {"a line holding CR LF deleted with the text",
       {"a", "x\r\ny"},
       selectAllAndDelete,
       {""},
       false},
      // The undo would give the line back, but its redo could not split it
      // again where the break was made.
      {"a line break at the end of a line holding CR LF",
       {"a\r\nb"},
       [](TEditorFixture& f) {
         f.Goto(5, 1);
         f.Cmd(ecLineBreak, U'\r');
       },
       {"a\r\nb", ""},
       false},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f;
    for (const std::string& line : road.Text) f.edit.Lines().Add(line);
    f.edit.EmptyUndoLists();
    f.edit.SetModified(false);
    auto lines = [&f] { return LogicalLines(f.edit.Lines()); };
    road.Edit(f);
    ASSERT_EQ(lines(), road.Edited);
    f.edit.Undo();
    if (!road.Undone) {
      EXPECT_EQ(lines(), road.Edited);
      EXPECT_TRUE(f.edit.Modified());
      EXPECT_FALSE(f.edit.CanUndo());
      continue;
    }
    EXPECT_EQ(lines(), road.Text);
    EXPECT_FALSE(f.edit.Modified());
    f.edit.Redo();
    EXPECT_EQ(lines(), road.Edited);
    f.edit.Undo();
    EXPECT_EQ(lines(), road.Text);
    EXPECT_FALSE(f.edit.Modified());
  }
}

// The lines changed under the undo history from outside: an undo or redo
// whose items do not find the lines exactly as their step left them (a
// line put, inserted or deleted, also where the place an item names is
// still in the text) changes nothing, also where some items of its action
// did fit (they are taken back), leaves the caret and the selection where
// they were, and drops the list it came from. An item whose lines are as
// its step left them replays as ever.
TEST(CodeEditUndo, AnItemWhoseLinesChangedChangesNothing) {
  const auto typeXY = [](TEditorFixture& f) {
    f.Goto(1, 1);
    f.Type("XY");
  };
  const auto deleteBC = [](TEditorFixture& f) {
    f.Select(TPoint(2, 1), TPoint(4, 1));
    f.Cmd(ecDeleteChar);
  };
  const auto replaceAll = [](TEditorFixture& f) {
    f.edit.SearchReplace("a", "b", ssoReplaceAll | ssoEntireScope);
  };
  // Lines 1 to 3 cut as lines.
  const auto cutLines = [](TEditorFixture& f) {
    f.edit.SetSelectionMode(smLine);
    f.Select(TPoint(1, 1), TPoint(1, 3));
    f.Cmd(ecCut);
  };
  const auto backspaceAt = [](int X) {
    return [X](TEditorFixture& f) {
      f.Goto(X, 1);
      f.Key(VK_BACK);
    };
  };
  const struct {
    const char* Name;
    const char* Text;
    std::function<void(TEditorFixture&)> Edit;
    char Replayed;  // 'u': the edit undone, 'r': undone and redone
    std::function<void(TEditorFixture&)> Change;
    const char* Changed;  // the text after Change, which the replay keeps
  } roads[] = {
      {"a line inserted above from outside, undo", "abc|def", typeXY, 'u',
       [](TEditorFixture& f) { f.edit.Lines().Insert(0, "new"); }, "new|XYabc|def"},
      {"the line put from outside, undo", "abc|def", typeXY, 'u',
       [](TEditorFixture& f) { f.edit.Lines().Put(0, "zz"); }, "zz|def"},
      {"the line deleted from outside, undo", "abc|def", typeXY, 'u',
       [](TEditorFixture& f) { f.edit.Lines().Delete(0); }, "def"},
      {"the line put from outside, redo", "abc|def", deleteBC, 'r',
       [](TEditorFixture& f) { f.edit.Lines().Put(0, "aXY"); }, "aXY|def"},
      {"the first of three replacements put from outside: undo of the other two taken back",
       "a|a|a", replaceAll, 'u', [](TEditorFixture& f) { f.edit.Lines().Put(0, "q"); }, "q|b|b"},
      {"the last of three replacements put from outside: redo of the other two taken back", "a|a|a",
       replaceAll, 'r', [](TEditorFixture& f) { f.edit.Lines().Put(2, "q"); }, "a|a|q"},
      {"the line a line-mode cut left, put from outside, undo", "a|b|", cutLines, 'u',
       [](TEditorFixture& f) { f.edit.Lines().Put(0, "KEEP"); }, "KEEP"},
      {"a line inserted before the line a line-mode cut left, undo", "a|b|", cutLines, 'u',
       [](TEditorFixture& f) { f.edit.Lines().Insert(0, "KEEP"); }, "KEEP|"},
      {"the line a line-mode cut left put and a line added, undo", "a|b|", cutLines, 'u',
       [](TEditorFixture& f) {
         f.edit.Lines().Put(0, "KEEP");
         f.edit.Lines().Add("more");
       },
       "KEEP|more"},
      {"the line a line-mode deletion left empty put from outside, undo", "a|b|c",
       [](TEditorFixture& f) {
         f.edit.SetSelectionMode(smLine);
         f.Select(TPoint(1, 2), TPoint(1, 3));
         f.Cmd(ecDeleteChar);
       },
       'u', [](TEditorFixture& f) { f.edit.Lines().Put(1, "zz"); }, "a|zz"},
      {"a Backspace, the line put from outside still as long, undo", "abcd|next", backspaceAt(5),
       'u', [](TEditorFixture& f) { f.edit.Lines().Put(0, "XYabc"); }, "XYabc|next"},
      {"a Backspace, the line put from outside ending where the deletion was, undo", "abc",
       backspaceAt(4), 'u', [](TEditorFixture& f) { f.edit.Lines().Put(0, "a"); }, "a"},
      {"a deletion, the line put from outside, undo", "one|two|three",
       [](TEditorFixture& f) {
         f.Select(TPoint(2, 1), TPoint(3, 1));
         f.Cmd(ecDeleteChar);
       },
       'u', [](TEditorFixture& f) { f.edit.Lines().Put(0, "NEWLINE"); }, "NEWLINE|two|three"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f(road.Text);
    road.Edit(f);
    if (road.Replayed == 'r') f.edit.Undo();
    road.Change(f);
    ASSERT_EQ(f.Lines(), road.Changed);
    f.edit.SetSelectionMode(smNormal);
    f.Select(TPoint(1, 1), TPoint(2, 1));
    const TPoint caret = f.edit.CaretXY(), anchor = f.edit.BlockBeginRaw(),
                 moving = f.edit.BlockEndRaw();
    TCodeEditUndoList& kept = road.Replayed == 'u' ? f.edit.RedoList() : f.edit.UndoList();
    const int keptItems = kept.ItemCount();
    road.Replayed == 'u' ? f.edit.Undo() : f.edit.Redo();
    EXPECT_EQ(f.Lines(), road.Changed);
    EXPECT_TRUE(f.edit.Modified());
    EXPECT_FALSE(road.Replayed == 'u' ? f.edit.CanUndo() : f.edit.CanRedo());
    EXPECT_EQ(kept.ItemCount(), keptItems);
    EXPECT_EQ(f.edit.CaretXY(), caret);
    EXPECT_EQ(f.edit.BlockBeginRaw(), anchor);
    EXPECT_EQ(f.edit.BlockEndRaw(), moving);
    f.edit.Undo();
    f.edit.Redo();
    EXPECT_EQ(f.Lines(), road.Changed);
  }

  // A change of another line leaves the item its place.
  TEditorFixture f("abc|def");
  typeXY(f);
  f.edit.Lines().Put(1, "changed");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "abc|changed");
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "XYabc|changed");
  EXPECT_TRUE(f.edit.Modified());

  // So does a line added after the line a line-mode cut left: the undo
  // puts the lines back in front of it, and the redo takes exactly them.
  TEditorFixture l("a|b|");
  cutLines(l);
  l.edit.Lines().Add("more");
  l.edit.Undo();
  EXPECT_EQ(l.Lines(), "a|b||more");
  l.edit.Redo();
  EXPECT_EQ(l.Lines(), "|more");
  l.edit.Undo();
  EXPECT_EQ(l.Lines(), "a|b||more");
}

// A refused step is taken back whole: the other list is exactly as it was
// (also where the step's own items would have pushed its steps out at the
// maximum), and so are the caret, the selection and the bookmarks that its
// replays had moved.
TEST(CodeEditUndo, ARefusedStepLeavesTheOtherListAndTheBookmarksAsTheyWere) {
  TEditorFixture f("a,|b|c,");
  f.edit.SetMaxUndo(8);
  f.edit.SearchReplace(",", ";", ssoReplaceAll | ssoEntireScope);
  f.Select(TPoint(1, 2), TPoint(2, 2));
  f.Type("Z");
  ASSERT_EQ(f.Lines(), "a;|Z|c;");
  f.edit.Undo();
  ASSERT_EQ(f.Lines(), "a;|b|c;");
  f.edit.SetMaxUndo(f.edit.UndoList().StepCount());
  f.edit.Lines().Put(0, "a;x");
  const int redoItems = f.edit.RedoList().ItemCount();
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "a;x|b|c;");
  EXPECT_FALSE(f.edit.CanUndo());
  EXPECT_EQ(f.edit.RedoList().ItemCount(), redoItems);
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "a;x|Z|c;");

  // The undo joins the lines the last break made (the bookmark below moves
  // up), then meets the first break, whose line changed.
  TEditorFixture b("a,|b|c,|d");
  b.edit.SearchReplace(",", "\r\n", ssoReplaceAll | ssoEntireScope);
  ASSERT_EQ(b.Lines(), "a||b|c||d");
  b.edit.SetBookMark(1, 1, 6);
  b.edit.SetBookMark(2, 1, 5);
  b.edit.Lines().Put(0, "A");
  b.Select(TPoint(1, 3), TPoint(2, 4));
  const TPoint caret = b.edit.CaretXY();
  b.edit.Undo();
  EXPECT_EQ(b.Lines(), "A||b|c||d");
  EXPECT_EQ(b.edit.Bookmark(1)->Line(), 6);
  EXPECT_EQ(b.edit.Bookmark(2)->Line(), 5);
  EXPECT_EQ(b.edit.CaretXY(), caret);
  EXPECT_EQ(b.edit.BlockBegin(), TPoint(1, 3));
  EXPECT_EQ(b.edit.BlockEnd(), TPoint(2, 4));
}

// A Replace All of more items than the undo maximum is one step: one undo
// gives every match back and one redo takes them all again. The maximum
// counts steps: caret moves, selections and a copy push nothing out, and
// after MaxUndo - 1 further steps the Replace All is still undoable and
// redoable; the next step drops it whole, never a part of it.
TEST(CodeEditUndo, AReplaceAllBeyondTheUndoMaximumIsOneWholeStep) {
  TEditorFixture f("x");
  std::string text;
  for (int i = 1; i <= 2000; ++i) text += (i > 1 ? "|" : "") + std::to_string(i) + ".5, 1";
  f.SetLines(text);
  ASSERT_EQ(f.edit.MaxUndo(), 1024);
  std::string replaced = text;
  std::erase(replaced, ',');
  EXPECT_EQ(f.edit.SearchReplace(",", "", ssoReplaceAll | ssoEntireScope), 2000);
  ASSERT_EQ(f.Lines(), replaced);
  EXPECT_GT(f.edit.UndoList().ItemCount(), 1024);
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), text);
  EXPECT_FALSE(f.edit.Modified());
  EXPECT_FALSE(f.edit.CanUndo());
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), replaced);
  for (const TCodeEditorCommand move : {ecEditorTop, ecDown, ecEditorBottom, ecSelUp, ecCopy})
    f.Cmd(move);
  // 1023 letters, each a step of its own.
  f.Goto(1, 1);
  for (int i = 0; i < 1023; ++i) {
    f.Type("q");
    f.Cmd(ecLeft);
  }
  EXPECT_EQ(f.edit.UndoList().StepCount(), 1024);
  f.edit.SetOptions(f.edit.Options() & ~eoGroupUndo);
  f.UndoAll();
  EXPECT_EQ(f.Lines(), text);
  EXPECT_FALSE(f.edit.Modified());
  f.RedoAll();
  EXPECT_EQ(f.Lines(), std::string(1023, 'q') + replaced);
  f.Type("z");
  f.UndoAll();
  EXPECT_EQ(f.Lines(), replaced);
  EXPECT_TRUE(f.edit.Modified());
}

// A group break that a step takes along amid its items goes into the
// step's action on the other list, as every item the step records: the
// step back takes all of it again. Two line breaks, each followed by a
// caret move (a group break), undone one by one, then redone, undone and
// redone again: the group break between them ends up amid their action. A
// third line break is then undone with them (group undo), and the redo
// gives the text back.
TEST(CodeEditUndo, AStepTakesTheGroupBreaksAmidItsActionAlong) {
  TEditorFixture f("1");
  f.Cmd(ecLineBreak, U'\r');
  f.Goto(8, 2);
  f.Cmd(ecLineBreak, U'\r');
  f.Goto(8, 3);
  f.UndoAll();
  f.edit.Redo();
  f.edit.Undo();
  f.edit.Redo();
  ASSERT_EQ(f.Lines(), "|1|");
  f.Cmd(ecLineBreak, U'\r');
  ASSERT_EQ(f.Lines(), "|1||");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "1");
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "|1||");
  EXPECT_FALSE(f.edit.CanRedo());
}

// A line break at the start of a line puts the new line before it: the
// bookmark of that line moves down with it, and comes back with undo and
// redo.
TEST(CodeEditUndo, TheRedoOfALineBreakAtALinesStartKeepsTheBookmarksOnTheirLines) {
  TEditorFixture f("a|b|c");
  f.edit.SetBookMark(1, 1, 2);
  f.Goto(1, 2);
  f.Cmd(ecLineBreak, U'\r');
  ASSERT_EQ(f.Lines(), "a||b|c");
  EXPECT_EQ(f.edit.Bookmark(1)->Line(), 3);
  f.edit.Undo();
  EXPECT_EQ(f.edit.Bookmark(1)->Line(), 2);
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "a||b|c");
  EXPECT_EQ(f.edit.Bookmark(1)->Line(), 3);
}

// No handler runs amid an edit: OnChange and the status changes come once
// the edit (or the undo or redo step) is done, and see its text whole. A
// handler that changes the lines then changes them from outside: the
// edit's items stay whole, and an undo whose lines it changed changes
// nothing; a handler that puts a line as it stands changes nothing.
TEST(CodeEditUndo, HandlersRunOnceAnEditIsDone) {
  // OnChange once an edit is done, with the edit's text.
  {
    TEditorFixture f("ab, cd|ef");
    std::vector<std::string> seen;
    f.edit.OnChange = [&](TCustomCodeEdit*) { seen.push_back(f.Lines()); };
    f.Select(TPoint(3, 1), TPoint(4, 1));
    f.edit.SetSelText("X");
    f.edit.SearchReplace("e", "E", ssoReplaceAll | ssoEntireScope);
    EXPECT_EQ(seen, (std::vector<std::string>{"abX cd|ef", "abX cd|Ef"}));
  }
  // A status handler that inserts a line at the top once: a replace of
  // one match (no prompt) replaces the match it found, and the line goes
  // in once the replace is done.
  {
    TEditorFixture f("a|b");
    bool inserted = false;
    f.edit.OnStatusChange = [&](TCustomCodeEdit* E, TCodeStatusChanges) {
      if (!inserted) E->Lines().Insert(0, "top");
      inserted = true;
    };
    f.edit.SearchReplace("b", "c", ssoReplace | ssoEntireScope);
    EXPECT_EQ(f.Lines(), "top|a|c");
  }
  // A handler that inserts "top  " at the top once, after a typed letter,
  // a Delete or a Backspace on the second line: the edit trims the line it
  // changed only, and the undo, whose line moved, changes nothing.
  const struct {
    const char* Name;
    std::function<void(TEditorFixture&)> Edit;
    const char* Edited;
  } once[] = {
      {"a letter typed", [](TEditorFixture& f) { f.Type("x"); }, "top  |keep  |axb"},
      {"Delete", [](TEditorFixture& f) { f.Cmd(ecDeleteChar); }, "top  |keep  |a"},
      {"Backspace", [](TEditorFixture& f) { f.Key(VK_BACK); }, "top  |keep  |b"},
  };
  for (const auto& road : once) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f("keep  |ab  ");
    f.Goto(2, 2);
    bool inserted = false;
    f.edit.OnChange = [&](TCustomCodeEdit* E) {
      if (!inserted) E->Lines().Insert(0, "top  ");
      inserted = true;
    };
    road.Edit(f);
    EXPECT_EQ(f.Lines(), road.Edited);
    f.edit.Undo();
    EXPECT_EQ(f.Lines(), road.Edited);
    EXPECT_TRUE(f.edit.Modified());
  }
  // A handler that puts the second line as it stands.
  const struct {
    const char* Name;
    std::function<void(TEditorFixture&)> Edit;
  } puts[] = {
      {"the selected text set", [](TEditorFixture& f) { f.edit.SetSelText("X"); }},
      {"typed over the selection", [](TEditorFixture& f) { f.Type("X"); }},
      {"Replace All",
       [](TEditorFixture& f) { f.edit.SearchReplace(",", "X", ssoReplaceAll | ssoEntireScope); }},
  };
  for (const auto& road : puts) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f("ab, cd|ef");
    f.edit.OnChange = [](TCustomCodeEdit* E) { E->Lines().Put(1, E->Lines().Get(1)); };
    f.Select(TPoint(3, 1), TPoint(4, 1));
    road.Edit(f);
    EXPECT_EQ(f.Lines(), "abX cd|ef");
    f.edit.Undo();
    EXPECT_EQ(f.Lines(), "ab, cd|ef");
    EXPECT_FALSE(f.edit.Modified());
  }
  // Handlers during undo and redo (one that types, one that inserts a
  // line, one that undoes in its turn) run once each step is whole: a
  // bracketed block is undone to its begin marker and the group breaks
  // after a step move with it, whatever the handler does then.
  const struct {
    const char* Name;
    std::function<void(TCustomCodeEdit&)> Change;
  } handlers[] = {
      {"a character typed", [](TCustomCodeEdit& E) { E.CommandProcessor(ecChar, U'q', nullptr); }},
      {"a line inserted at the top", [](TCustomCodeEdit& E) { E.Lines().Insert(0, "h"); }},
      {"an undo", [](TCustomCodeEdit& E) { E.Undo(); }},
  };
  for (const auto& handler : handlers) {
    SCOPED_TRACE(handler.Name);
    TEditorFixture f("abc");
    f.Goto(1, 1);
    f.edit.UndoList().AddChange(urBlock1Begin, TPoint(1, 1), TPoint(1, 1), "", smNormal);
    f.Type("xy");
    f.edit.UndoList().AddChange(urBlock1End, TPoint(1, 1), TPoint(1, 1), "", smNormal);
    f.Type("z");
    f.Cmd(ecLeft);  // a group break
    f.Type("w");
    ASSERT_EQ(f.Lines(), "xywzabc");
    int calls = 0;
    bool inside = false;
    std::string undone;
    TCodeChangeReason undoTop = urNothing, redoTop = urNothing;
    f.edit.OnChange = [&](TCustomCodeEdit* E) {
      ASSERT_LT(++calls, 1000) << "the undo or redo does not end";
      if (inside) return;
      if (undone.empty()) {
        undone = LogicalText(E->Lines());
        undoTop = E->UndoList().GetLastChangeReason();
        redoTop = E->RedoList().GetLastChangeReason();
      }
      inside = true;
      handler.Change(*E);
      inside = false;
    };
    // "w" undone, and the group break before it moved with it.
    f.edit.Undo();
    EXPECT_EQ(undone, "xyzabc");
    EXPECT_EQ(undoTop, urInsert);
    EXPECT_EQ(redoTop, urGroupBreak);
    EXPECT_LT(calls, 20);
  }
  TEditorFixture b("abc");
  b.Goto(1, 1);
  b.edit.UndoList().AddChange(urBlock1Begin, TPoint(1, 1), TPoint(1, 1), "", smNormal);
  b.Type("xy");
  b.edit.UndoList().AddChange(urBlock1End, TPoint(1, 1), TPoint(1, 1), "", smNormal);
  std::vector<std::string> seen;
  b.edit.OnChange = [&](TCustomCodeEdit* E) {
    seen.push_back(LogicalText(E->Lines()));
    E->Lines().Insert(0, "h");
  };
  b.edit.Undo();
  EXPECT_EQ(seen, std::vector<std::string>{"abc"});
  EXPECT_EQ(b.Lines(), "h|abc");
  EXPECT_FALSE(b.edit.CanUndo());
  EXPECT_EQ(b.edit.RedoList().PeekItem()->ChangeReason, urBlock1Begin);
}

namespace {

// Random edits of every kind (typing, also over a selection and in
// overwrite mode; Backspace and Delete, also past line ends; the word and
// line deletes; line breaks; pastes of normal, line and column blocks;
// column blocks set; cut; drag and drop; block indent and unindent, Tab
// and Shift+Tab; case changes; Replace All), with undo and redo among
// them, group undo, word wrap and other options switched between them.
struct TRandomEdits {
  TEditorFixture& f;
  TRandomPlaces places;
  std::string trace;  // the steps made, for a failure's report

  static constexpr const char* kTexts[] = {"alpha  |  beta||\tgamma x|x  ",
                                           "a = 12.5|  b(c)  |{ note }", "|",
                                           "Title \"T\";|Parameters b1, b2;|y = b1 * x  "};

  int Pick(int N) { return places.Pick(N); }
  // Options and word wrap at random, the undo maximum out of the way.
  void Setup() {
    f.edit.SetMaxUndo(1 << 20);
    TCodeEditorOptions options = CODE_DEFAULT_OPTIONS;
    if (Pick(2)) options &= ~eoGroupUndo;
    if (Pick(2)) options &= ~eoTrimTrailingSpaces;
    if (Pick(3) == 0) options &= ~eoScrollPastEol;
    f.edit.SetOptions(options);
    if (Pick(3) == 0) {
      f.SetColumns(9);
      f.edit.SetWordWrap(true);
    }
  }
  void SwitchOption() {
    const TCodeEditorOptions switched[] = {eoTrimTrailingSpaces, eoAutoIndent, eoScrollPastEol,
                                           eoGroupUndo, eoTabsToSpaces};
    Switch(f.edit, switched[Pick(5)]);
  }
  // A place of the rows, past a line's end now and then.
  TPoint Point() { return places.Place(4); }
  void Paste(TCodeSelectionMode Mode, const std::string& Text) {
    TClipboardData d;
    d.Text = Text;
    d.Formats[CODE_EDIT_CLIPBOARD_FORMAT] = std::string(1, char(Mode)) + Text + '\0';
    f.clipboard.SetData(d);
    f.Cmd(ecPaste);
  }
  // One step of a kind drawn at random (undo and redo among them, unless
  // Edits alone).
  void Step(bool EditsOnly = false) {
    static const std::string kWeighted = "tttt  bbddnnIeEwWlLpPCkiIccRRggsSDvmuuurrrooOW";
    char what = kWeighted[size_t(Pick(int(kWeighted.size())))];
    if (EditsOnly && (what == 'u' || what == 'r')) what = 't';
    trace += what;
    switch (what) {
      case 't':
        f.Type(std::string(1, "ab (q"[Pick(5)]));
        break;
      case ' ':
        f.Type(Pick(2) ? " " : "\t");
        break;
      case 'b':
        f.Key(VK_BACK);
        break;
      case 'd':
        f.Cmd(ecDeleteChar);
        break;
      case 'n':
        f.Cmd(Pick(4) ? ecLineBreak : ecInsertLine, U'\r');
        break;
      case 'e':
        f.Cmd(ecDeleteEOL);
        break;
      case 'E':
        f.Cmd(ecDeleteBOL);
        break;
      case 'w':
        f.Cmd(Pick(2) ? ecDeleteWord : ecDeleteLastWord);
        break;
      case 'l':
        f.Cmd(ecDeleteLine);
        break;
      case 'L':
        f.Cmd(Pick(2) ? ecTab : ecShiftTab);
        break;
      case 'p':
        Paste(smNormal, Pick(2) ? "p\r\n  q  \r\n" : "r  \r\ns  ");
        break;
      case 'P':
        Paste(Pick(2) ? smLine : smColumn, Pick(2) ? "k  \r\nm" : "uv\r\n\r\n w  ");
        break;
      case 'C': {
        const TPoint a = Point(), b = Point();
        f.edit.SetSelTextColumn(a, b, true, Pick(2) ? ";" : "X \r\nY\r\n Z");
        break;
      }
      case 'k':
        f.Select(Point(), Point());
        f.Cmd(Pick(2) ? ecCut : ecDeleteChar);
        break;
      case 'i':
      case 'I':
        f.Select(TPoint(1, 1 + Pick(f.edit.Lines().Count())), Point());
        f.Cmd(what == 'i' ? ecBlockIndent : ecBlockUnindent);
        break;
      case 'c': {
        const TCodeEditorCommand cases[] = {ecUpperCase, ecLowerCase, ecToggleCase, ecTitleCase};
        if (Pick(2)) f.Select(Point(), Point());
        f.Cmd(cases[Pick(4)]);
        break;
      }
      case 'R': {
        const char* const searched[] = {"a", " ", "b", "  "};
        const char* const replacements[] = {"", "xy", "q\r\nr", "  "};
        f.edit.SearchReplace(searched[Pick(4)], replacements[Pick(4)],
                             ssoReplaceAll | ssoEntireScope);
        break;
      }
      case 'g':
        places.Goto();
        break;
      case 's':
      case 'S':
        f.edit.SetSelectionMode(what == 's' ? smNormal : TCodeSelectionMode(Pick(3)));
        f.Select(Point(), Point());
        if (what == 'S') f.Type("z");
        break;
      case 'm':
        places.Move();
        break;
      case 'D': {  // a selection dragged to a place, moved or copied
        f.Select(Point(), Point());
        const TPoint to = f.edit.RowColumnToPixels(Point());
        f.edit.DragDrop(&f.edit, to.X + 1, to.Y + 1, Pick(2) ? ssCtrl : 0);
        break;
      }
      case 'v':
        f.Cmd(ecToggleMode);
        break;
      case 'u':
        f.edit.Undo();
        break;
      case 'r':
        f.edit.Redo();
        break;
      case 'o':
      case 'O':
        SwitchOption();
        break;
      default:  // 'W'
        if (f.edit.WordWrap()) {
          f.edit.SetWordWrap(false);
        } else {
          f.SetColumns(9 + Pick(8));
          f.edit.SetWordWrap(true);
        }
        break;
    }
    f.edit.SetSelectionMode(smNormal);
  }
};

}  // namespace

// The random edits, with options switched between the edits and their
// undo or redo: undoing everything gives the text they began with, redoing
// everything the text they made, and undoing everything again the first
// text, exactly. A failure names the seed and the steps.
TEST(CodeEditUndo, UndoAllRedoAllUndoAllGiveTheTextsBack) {
  constexpr int kSeeds = 600, kSteps = 120;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    TEditorFixture f(TRandomEdits::kTexts[seed % 4]);
    TRandomEdits edits{f, TRandomPlaces{f, random}, std::string()};
    edits.Setup();
    const std::string first = LogicalText(f.edit.Lines());
    for (int step = 0; step < kSteps; ++step) {
      edits.Step();
      ASSERT_GE(LogicalLines(f.edit.Lines()).size(), 1u)
          << "seed " << seed << ", steps " << edits.trace;
    }
    // What is left to redo belongs to the edits made.
    f.RedoAll();
    const std::string made = LogicalText(f.edit.Lines());
    // Options switched between the edits and their undo and redo.
    edits.SwitchOption();
    f.UndoAll();
    ASSERT_EQ(LogicalText(f.edit.Lines()), first) << "seed " << seed << ", steps " << edits.trace;
    edits.SwitchOption();
    f.RedoAll();
    ASSERT_EQ(LogicalText(f.edit.Lines()), made) << "seed " << seed << ", steps " << edits.trace;
    edits.SwitchOption();
    f.UndoAll();
    ASSERT_EQ(LogicalText(f.edit.Lines()), first) << "seed " << seed << ", steps " << edits.trace;
  }
}

// The random edits, then lines changed from outside among undo and redo
// steps: unique markers put in through Lines() (a line inserted, or a
// marker put inside, before or after a line's text), and, in every second
// run, an OnChange handler that inserts a marker line now and then. An undo
// or redo never touches a line changed from outside: the lines holding a
// marker are after each step the very lines they were before, in the same
// order, nothing taken from them and nothing put into them. A step that
// does not fit changes nothing; one that does, without a handler and with
// group undo off, is taken back exactly by the other. A failure names the
// seed and the steps.
TEST(CodeEditUndo, UndoAndRedoNeverTouchLinesChangedFromOutside) {
  constexpr int kSeeds = 400, kEdits = 60, kSteps = 60;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    TEditorFixture f(TRandomEdits::kTexts[seed % 4]);
    TRandomEdits edits{f, TRandomPlaces{f, random}, std::string()};
    edits.Setup();
    for (int step = 0; step < kEdits; ++step) edits.Step();
    edits.trace += '/';
    int markers = 0;
    auto marker = [&] { return "<" + std::to_string(markers++) + ">"; };
    // A row where a line of the text starts (or the end): a line inserted
    // there is a line of its own, also with word wrap on.
    auto lineStart = [&](const TCodeEditStringList& Rows) {
      int i = edits.Pick(Rows.Count() + 1);
      while (i < Rows.Count() && Rows.IsContinuationLine(i)) ++i;
      return i;
    };
    std::vector<std::string> fromHandler;  // the marker lines the handler inserted in a step
    const bool handler = seed % 2 == 0;
    if (handler)
      f.edit.OnChange = [&](TCustomCodeEdit* E) {
        if (edits.Pick(2)) return;
        fromHandler.push_back(marker());
        E->Lines().Insert(lineStart(E->Lines()), fromHandler.back());
      };
    auto marked = [&](const std::vector<std::string>& Lines) {
      std::vector<std::string> m;
      for (const std::string& line : Lines)
        if (line.find('<') != std::string::npos &&
            std::find(fromHandler.begin(), fromHandler.end(), line) == fromHandler.end())
          m.push_back(line);
      return m;
    };
    for (int step = 0; step < kSteps; ++step) {
      const int kind = edits.Pick(6);
      if (kind < 2) {
        // A marker from outside: a line of its own, or put into a line.
        TCodeEditStringList& lines = f.edit.Lines();
        const int count = lines.Count();
        if (kind == 0 || count == 0) {
          edits.trace += 'M';
          lines.Insert(lineStart(lines), marker());
        } else {
          edits.trace += 'm';
          const int y = edits.Pick(count);
          const std::u32string line = UTF8ToCodePoints(lines.Get(y));
          const size_t at = size_t(edits.Pick(int(line.size()) + 1));
          lines.Put(y, CodePointsToUTF8(line.substr(0, at)) + marker() +
                           CodePointsToUTF8(line.substr(at)));
        }
        continue;
      }
      const bool undoing = kind < 4;
      edits.trace += undoing ? 'u' : 'r';
      TCodeEditUndoList& from = undoing ? f.edit.UndoList() : f.edit.RedoList();
      TCodeEditUndoList& to = undoing ? f.edit.RedoList() : f.edit.UndoList();
      const int fromItems = from.ItemCount(), toItems = to.ItemCount();
      const std::vector<std::string> before = LogicalLines(f.edit.Lines());
      fromHandler.clear();
      undoing ? f.edit.Undo() : f.edit.Redo();
      const std::vector<std::string> after = LogicalLines(f.edit.Lines());
      ASSERT_EQ(marked(after), marked(before)) << "seed " << seed << ", steps " << edits.trace;
      const bool refused = fromItems > 0 && from.ItemCount() == 0 && to.ItemCount() == toItems;
      if (refused) {
        ASSERT_EQ(after, before) << "seed " << seed << ", steps " << edits.trace;
      } else if (!handler && !f.edit.HasOption(eoGroupUndo) && after != before) {
        undoing ? f.edit.Redo() : f.edit.Undo();
        ASSERT_EQ(LogicalLines(f.edit.Lines()), before)
            << "seed " << seed << ", steps " << edits.trace << " taken back";
        undoing ? f.edit.Undo() : f.edit.Redo();
        ASSERT_EQ(LogicalLines(f.edit.Lines()), after)
            << "seed " << seed << ", steps " << edits.trace << " made again";
      }
    }
  }
}

// The random edits with group undo on and the selection mode switched
// between them (also for the undo and redo that follow), under undo
// maximums from 1 up: every edit records at most one step, and after every
// undo and redo the text is one that the edits made, and the very one that
// the undo record names for it (the text that stood when that name was
// given). A failure names the seed and the steps.
TEST(CodeEditUndo, EveryUndoAndRedoGivesTheTextItsRecordNames) {
  constexpr int kSeeds = 500, kSteps = 200;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    TEditorFixture f(TRandomEdits::kTexts[seed % 4]);
    TRandomEdits edits{f, TRandomPlaces{f, random}, std::string()};
    edits.Setup();
    f.edit.SetOptions(f.edit.Options() | eoGroupUndo);
    const int maximum = seed % 3 == 0 ? 1 + edits.Pick(8) : 1 << 20;
    f.edit.SetMaxUndo(maximum);
    TCodeEditUndoList& undo = f.edit.UndoList();
    // The texts the edits made, and the text of each name given.
    std::set<std::vector<std::string>> made;
    std::map<int64_t, std::vector<std::string>> named;
    auto lines = [&] { return LogicalLines(f.edit.Lines()); };
    made.insert(lines());
    named[undo.TextState()] = lines();
    for (int step = 0; step < kSteps; ++step) {
      const size_t at = edits.trace.size();
      const int items = undo.ItemCount();
      const uint64_t pushes = undo.PushCount();
      edits.Step();
      if (edits.Pick(3) == 0) {
        f.edit.SetSelectionMode(TCodeSelectionMode(edits.Pick(3)));
        edits.trace += "0lc"[int(f.edit.SelectionMode())];
      }
      const char what = edits.trace[at];
      const std::vector<std::string> now = lines();
      const int64_t name = undo.TextState();
      if (what == 'u' || what == 'r') {
        ASSERT_TRUE(made.count(now)) << "seed " << seed << ", steps " << edits.trace;
        ASSERT_TRUE(!named.count(name) || named[name] == now)
            << "seed " << seed << ", steps " << edits.trace;
      } else {
        made.insert(now);
        // The edit's items (none dropped with a maximum this large) are
        // one action.
        const uint64_t pushed = undo.PushCount() - pushes;
        if (maximum > kSteps && pushed > 0 && undo.ItemCount() == items + int(pushed)) {
          std::set<int32_t> actions;
          for (int i = items; i < undo.ItemCount(); ++i)
            if (undo.Items(i)->ChangeReason != urGroupBreak)
              actions.insert(undo.Items(i)->ChangeNumber);
          ASSERT_LE(actions.size(), 1u) << "seed " << seed << ", steps " << edits.trace;
        }
      }
      named[name] = now;
    }
  }
}
