// Editing through key sequences and commands: typing, line breaks,
// deleting, the selected text in the three modes, the insertion primitive,
// and undo and redo.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "EditorTestSupport.h"

using namespace qv;
using namespace qv::test;

namespace {

struct TEditCase {
  const char* Name;
  const char* Text;  // lines joined by "|"
  TPoint Caret;
  TCodeEditorOptions Clear = 0;  // options taken away
  TCodeEditorOptions Set = 0;    // options added
  bool Overwrite = false;
  std::vector<TCodeEditorCommand> Commands;
  const char* Typed = "";  // typed after the commands
  const char* Expected;
  TPoint ExpectedCaret;
};

void RunCase(TEditorFixture& f, const TEditCase& c) {
  f.SetLines(c.Text);
  f.edit.SetOptions((CODE_DEFAULT_OPTIONS & ~c.Clear) | c.Set);
  f.edit.SetInsertMode(!c.Overwrite);
  f.Goto(c.Caret.X, c.Caret.Y);
  for (TCodeEditorCommand cmd : c.Commands) f.Cmd(cmd);
  f.Type(c.Typed);
}

}  // namespace

TEST(CodeEditEditing, CommandsGiveTextAndCaret) {
  const TEditCase cases[] = {
      {"type in the middle", "abcd", {3, 1}, 0, 0, false, {}, "XY", "abXYcd", {5, 1}},
      {"overwrite", "abcd", {2, 1}, 0, 0, true, {}, "XY", "aXYd", {4, 1}},
      {"overwrite just after the end appends", "ab", {3, 1}, 0, 0, true, {}, "c", "abc", {4, 1}},
      {"type past the end pads", "ab", {5, 1}, 0, 0, false, {}, "c", "ab  c", {6, 1}},
      {"break in the middle keeps the indent",
       "  abcd",
       {5, 1},
       0,
       0,
       false,
       {ecLineBreak},
       "",
       "  ab|  cd",
       {3, 2}},
      {"break at column 1", "abc", {1, 1}, 0, 0, false, {ecLineBreak}, "", "|abc", {1, 2}},
      {"break at the end copies the indent",
       "  ab",
       {5, 1},
       0,
       0,
       false,
       {ecLineBreak},
       "",
       "  ab|  ",
       {3, 2}},
      {"break without auto indent",
       "  ab",
       {5, 1},
       eoAutoIndent,
       0,
       false,
       {ecLineBreak},
       "",
       "  ab|",
       {1, 2}},
      {"insert line keeps the caret",
       "abcd",
       {3, 1},
       0,
       0,
       false,
       {ecInsertLine},
       "",
       "ab|cd",
       {3, 1}},
      {"break on an empty line", "  a||", {1, 2}, 0, 0, false, {ecLineBreak}, "", "  a|||", {3, 3}},
      {"break trims the left part",
       "ab  cd",
       {5, 1},
       eoAutoIndent,
       0,
       false,
       {ecLineBreak},
       "",
       "ab|cd",
       {1, 2}},
      {"backspace in a line", "abc", {3, 1}, 0, 0, false, {ecDeleteLastChar}, "", "ac", {2, 1}},
      {"backspace at column 1 joins",
       "ab|cd",
       {1, 2},
       0,
       0,
       false,
       {ecDeleteLastChar},
       "",
       "abcd",
       {3, 1}},
      {"backspace at the very start",
       "ab",
       {1, 1},
       0,
       0,
       false,
       {ecDeleteLastChar},
       "",
       "ab",
       {1, 1}},
      {"smart backspace to the indent above",
       "  a|      b",
       {7, 2},
       0,
       0,
       false,
       {ecDeleteLastChar},
       "",
       "  a|  b",
       {3, 2}},
      {"backspace to the previous tab stop",
       "      b",
       {7, 1},
       eoSmartTabDelete,
       0,
       false,
       {ecDeleteLastChar},
       "",
       "b",
       {1, 1}},
      {"smart backspace past the end",
       "ab",
       {6, 1},
       0,
       0,
       false,
       {ecDeleteLastChar},
       "",
       "ab",
       {3, 1}},
      {"delete a character", "abc", {2, 1}, 0, 0, false, {ecDeleteChar}, "", "ac", {2, 1}},
      {"delete at the end joins", "ab|cd", {3, 1}, 0, 0, false, {ecDeleteChar}, "", "abcd", {3, 1}},
      {"delete past the end pads and joins",
       "ab|cd",
       {5, 1},
       0,
       0,
       false,
       {ecDeleteChar},
       "",
       "ab  cd",
       {5, 1}},
      {"delete word", "ab cd ef", {1, 1}, 0, 0, false, {ecDeleteWord}, "", "cd ef", {1, 1}},
      {"delete last word",
       "ab cd ef",
       {7, 1},
       0,
       0,
       false,
       {ecDeleteLastWord},
       "",
       "ab ef",
       {4, 1}},
      {"delete to the line end", "ab cd", {3, 1}, 0, 0, false, {ecDeleteEOL}, "", "ab", {3, 1}},
      {"delete to the line start", "ab cd", {3, 1}, 0, 0, false, {ecDeleteBOL}, "", " cd", {1, 1}},
      {"delete a middle line", "a|b|c", {1, 2}, 0, 0, false, {ecDeleteLine}, "", "a|c", {1, 2}},
      {"delete the last line", "a|b", {2, 2}, 0, 0, false, {ecDeleteLine}, "", "a", {1, 1}},
      {"delete the only line", "abc", {2, 1}, 0, 0, false, {ecDeleteLine}, "", "", {1, 1}},
      {"word right", "ab cd", {1, 1}, 0, 0, false, {ecWordRight}, "X", "ab Xcd", {5, 1}},
      {"word left", "ab cd", {5, 1}, 0, 0, false, {ecWordLeft}, "X", "ab Xcd", {5, 1}},
      {"home goes to column 1", "  ab", {4, 1}, 0, 0, false, {ecLineStart}, "X", "X  ab", {2, 1}},
      {"enhanced home goes to the text",
       "  ab",
       {5, 1},
       0,
       eoEnhanceHomeKey,
       false,
       {ecLineStart},
       "X",
       "  Xab",
       {4, 1}},
      {"enhanced home twice goes to column 1",
       "  ab",
       {5, 1},
       0,
       eoEnhanceHomeKey,
       false,
       {ecLineStart, ecLineStart},
       "X",
       "X  ab",
       {2, 1}},
      {"line end", "ab", {1, 1}, 0, 0, false, {ecLineEnd}, "X", "abX", {4, 1}},
      {"editor bottom", "a|bc", {1, 1}, 0, 0, false, {ecEditorBottom}, "X", "a|bcX", {4, 2}},
      {"down keeps the display column over tabs",
       "\tab|12345678901",
       {2, 1},
       0,
       0,
       false,
       {ecDown},
       "X",
       "\tab|12345678X901",
       {10, 2}},
      {"select left and type",
       "abc",
       {3, 1},
       0,
       0,
       false,
       {ecSelLeft, ecSelLeft},
       "X",
       "Xc",
       {2, 1}},
      {"right wraps without past-end",
       "ab|cd",
       {3, 1},
       eoScrollPastEol,
       0,
       false,
       {ecRight},
       "X",
       "ab|Xcd",
       {2, 2}},
      {"left wraps without past-end",
       "ab|cd",
       {1, 2},
       eoScrollPastEol,
       0,
       false,
       {ecLeft},
       "X",
       "abX|cd",
       {4, 1}},
  };
  TEditorFixture f;
  for (const TEditCase& c : cases) {
    RunCase(f, c);
    EXPECT_EQ(f.Lines(), c.Expected) << c.Name;
    EXPECT_EQ(f.edit.CaretXY(), c.ExpectedCaret) << c.Name;
    // Every change undoes back to the text it started from.
    f.UndoAll();
    EXPECT_EQ(f.Lines(), c.Text) << c.Name << " (undo)";
    f.RedoAll();
    EXPECT_EQ(f.Lines(), c.Expected) << c.Name << " (redo)";
  }
}

TEST(CodeEditEditing, LineBreakUndoRestoresTheLineExactly) {
  TEditorFixture f("  ab  \tcd  ");
  f.edit.SetOptions(f.edit.Options() & ~eoTrimTrailingSpaces);
  f.Goto(7, 1);
  f.Cmd(ecLineBreak);
  EXPECT_EQ(f.Lines(), "  ab  |  \tcd  ");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "  ab  \tcd  ");
  EXPECT_EQ(f.edit.CaretXY(), TPoint(7, 1));
}

TEST(CodeEditEditing, TypingPastTheEndRecordsPaddingAndInsertInOneBlock) {
  TEditorFixture f("ab");
  f.Goto(5, 1);
  f.Type("c");
  ASSERT_EQ(f.edit.UndoList().ItemCount(), 2);
  const TCodeEditUndoItem* pad = f.edit.UndoList().Items(0);
  const TCodeEditUndoItem* ins = f.edit.UndoList().Items(1);
  EXPECT_EQ(pad->ChangeReason, urReplace);
  EXPECT_EQ(ins->ChangeReason, urInsert);
  EXPECT_EQ(pad->ChangeNumber, ins->ChangeNumber);
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "ab");
}

TEST(CodeEditEditing, OverwriteJustAfterTheEndRecordsOneInsert) {
  TEditorFixture f("ab");
  f.edit.SetInsertMode(false);
  f.Goto(3, 1);
  f.edit.EmptyUndoLists();
  f.Type("c");
  ASSERT_EQ(f.edit.UndoList().ItemCount(), 1);
  EXPECT_EQ(f.edit.UndoList().PeekItem()->ChangeReason, urInsert);
}

TEST(CodeEditEditing, BackspaceJoiningLinesMovesMarksAndRecordsTheBreak) {
  TEditorFixture f("ab|cd|ef");
  f.edit.SetBookMark(1, 1, 3);
  f.Goto(1, 2);
  f.edit.EmptyUndoLists();
  f.Cmd(ecDeleteLastChar);
  const TCodeEditUndoItem* item = f.edit.UndoList().PeekItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ChangeReason, urSilentDelete);
  EXPECT_EQ(item->ChangeStr, "\r\n");
  EXPECT_EQ(f.edit.Bookmark(1)->Line(), 2);
}

TEST(CodeEditEditing, DeleteLineFiresBothPaintTransients) {
  TEditorFixture f("a|b");
  std::vector<TTransientType> fired;
  f.edit.OnPaintTransient = [&](TCustomCodeEdit*, TCanvas*, TTransientType t) {
    fired.push_back(t);
  };
  f.Cmd(ecDeleteLine);
  ASSERT_FALSE(fired.empty());
  EXPECT_EQ(fired.front(), ttBefore);
  EXPECT_EQ(fired.back(), ttAfter);
  EXPECT_EQ(std::count(fired.begin(), fired.end(), ttBefore),
            std::count(fired.begin(), fired.end(), ttAfter));
}

TEST(CodeEditEditing, SelectedTextInTheThreeModes) {
  struct TCase {
    const char* Name;
    TCodeSelectionMode Mode;
    bool Trim;
    TPoint From, To;
    const char* Expected;
  };
  const TCase cases[] = {
      {"normal, one line", smNormal, true, {2, 1}, {4, 1}, "bc"},
      {"normal, backwards", smNormal, true, {4, 1}, {2, 1}, "bc"},
      {"normal, three lines", smNormal, true, {3, 1}, {2, 3}, "cde\r\nfg\r\nh"},
      {"line mode, last two lines", smLine, true, {2, 2}, {1, 3}, "fg\r\nhij"},
      {"line mode, two middle lines", smLine, true, {1, 1}, {1, 2}, "abcde\r\nfg\r\n"},
      {"column, rows padded", smColumn, false, {2, 1}, {4, 3}, "bc\r\ng \r\nij"},
      {"column, rows trimmed", smColumn, true, {2, 1}, {4, 3}, "bc\r\ng\r\nij"},
  };
  TEditorFixture f("abcde|fg|hij");
  for (const TCase& c : cases) {
    TCodeEditorOptions o = f.edit.Options();
    f.edit.SetOptions(c.Trim ? o | eoTrimTrailingSpaces : o & ~eoTrimTrailingSpaces);
    f.edit.SetSelectionMode(c.Mode);
    f.Select(c.From, c.To);
    EXPECT_EQ(f.edit.SelText(), c.Expected) << c.Name;
  }
}

TEST(CodeEditEditing, InsertingABreakInTheMiddleOfALine) {
  TEditorFixture f("pqrs");
  f.Goto(3, 1);
  f.edit.SetSelText("x\r\ny");
  EXPECT_EQ(f.Lines(), "pqx|yrs");
  EXPECT_EQ(f.edit.CaretXY(), TPoint(2, 2));
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "pqrs");
}

TEST(CodeEditEditing, ReplacingSelectionsInEachMode) {
  struct TCase {
    const char* Name;
    TCodeSelectionMode Mode;
    TPoint From, To;
    const char* Text;
    const char* Expected;
  };
  const TCase cases[] = {
      {"normal", smNormal, {2, 1}, {2, 2}, "X", "aXefgh|ijk"},
      {"line", smLine, {2, 1}, {1, 2}, "X\r\n", "X|ijk"},
      {"line, text without a break", smLine, {1, 2}, {2, 2}, "X", "abc|Xijk"},
      {"column", smColumn, {2, 1}, {3, 3}, "1\r\n2\r\n3", "a1c|d2fgh|i3k"},
      {"column past the last line",
       smColumn,
       {2, 3},
       {2, 3},
       "1\r\n2\r\n3",
       "abc|defgh|i1jk| 2| 3"},
  };
  for (const TCase& c : cases) {
    TEditorFixture f("abc|defgh|ijk");
    f.edit.SetSelectionMode(c.Mode);
    f.Select(c.From, c.To);
    f.edit.SetSelText(c.Text);
    EXPECT_EQ(f.Lines(), c.Expected) << c.Name;
    f.UndoAll();
    EXPECT_EQ(f.Lines(), "abc|defgh|ijk") << c.Name << " (undo)";
    f.RedoAll();
    EXPECT_EQ(f.Lines(), c.Expected) << c.Name << " (redo)";
  }
}

TEST(CodeEditEditing, UndoOfABackwardSelectionPutsTheTextBackWhereItWas) {
  TEditorFixture f("one two|three");
  f.Select(TPoint(3, 2), TPoint(5, 1));  // anchor after the moving end
  f.Cmd(ecDeleteChar);
  EXPECT_EQ(f.Lines(), "one ree");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "one two|three");
  EXPECT_EQ(f.edit.CaretXY(), TPoint(5, 1));
  f.Select(TPoint(3, 2), TPoint(5, 1));
  f.edit.SetSelText("");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "one two|three");
}

TEST(CodeEditEditing, GroupUndoTakesLikeChangesTogether) {
  TEditorFixture f("|");
  f.Type("abc");
  f.Cmd(ecLeft);  // a group break
  f.Type("de");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "abc");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "");
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "abc");

  f.SetLines("|");
  f.edit.SetOptions(f.edit.Options() & ~eoGroupUndo);
  f.Type("abc");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "ab");
}

TEST(CodeEditEditing, BlockMarkersUndoAsOneStep) {
  TEditorFixture f("|");
  f.edit.UndoList().AddChange(urBlock1Begin, TPoint(0, 0), TPoint(0, 0), "", smNormal);
  f.Type("a");
  f.Cmd(ecLineBreak);
  f.Type("b");
  f.edit.UndoList().AddChange(urBlock1End, TPoint(0, 0), TPoint(0, 0), "", smNormal);
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "");
  EXPECT_FALSE(f.edit.UndoList().CanUndo());
  f.edit.Redo();
  EXPECT_EQ(f.Lines(), "a|b");
}

TEST(CodeEditEditing, IndentItemsNeverGroupByReason) {
  TEditorFixture f("a|b|c");
  f.Select(TPoint(1, 1), TPoint(2, 2));
  f.Cmd(ecBlockIndent);
  f.Select(TPoint(1, 2), TPoint(2, 3));
  f.Cmd(ecBlockIndent);
  EXPECT_EQ(f.Lines(), "        a|                b|        c");
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "        a|        b|c");
}

TEST(CodeEditEditing, ModifiedFlagFollowsTheUndoList) {
  TEditorFixture f("x");
  std::vector<TCodeStatusChanges> changes;
  f.edit.OnStatusChange = [&](TCustomCodeEdit*, TCodeStatusChanges c) { changes.push_back(c); };
  EXPECT_FALSE(f.edit.Modified());
  f.Type("a");
  EXPECT_TRUE(f.edit.Modified());
  f.edit.Undo();
  EXPECT_FALSE(f.edit.Modified());
  EXPECT_TRUE(f.edit.RedoList().CanUndo());
  f.Type("b");  // a new change drops what could be redone
  EXPECT_FALSE(f.edit.RedoList().CanUndo());
  bool sawModified = false;
  for (TCodeStatusChanges c : changes) sawModified = sawModified || (c & scModified);
  EXPECT_TRUE(sawModified);
}

// The modified flag says whether the text differs from the one last opened
// or saved (SetModified(false)): every step that leaves that point sets it,
// an undo or redo that comes back to it clears it, and where the way back
// is gone (the undo lists emptied under a modified text, a text marked
// modified) it stays until the next save. No undo or redo takes back both
// something done after the save and something done before it, and group
// undo takes whole actions only. A save takes no undo slot. Lines changed
// from outside and blanks trimmed are in no undo item: the flag stays
// until the next save, and comes back with an undo or redo past the edit
// that trimmed or of anything recorded before the change from outside,
// also where the text comes back to the saved one.
// Each step reports a change of the flag once. Steps: a letter (or a
// blank) typed at the caret, '>' the caret moved to the line's end, '^'
// the line selected to its end, '*' all selected, 'u' undo, 'r' redo, 's'
// saved, 'x' marked modified, 'e' the undo lists emptied, 'm' the undo
// maximum lowered to 1, 'l' the lines set to "y" from outside, 'p' the
// first line put as "y" from outside (the undo lists kept). Flags: the
// flag after each step.
TEST(CodeEditEditing, ModifiedFlagFollowsTheSavePoint) {
  const struct {
    const char* Name;
    const char* Steps;
    const char* Flags;
    const char* Text;  // the lines at the end
  } cases[] = {
      {"typed and undone", "au", "10", "x"},
      {"typed, saved, undone past the save point and redone", "asur", "1010", "ax"},
      {"saved amid typing: undo stops there", "asbuurr", "1010101", "abx"},
      {"two actions saved, undone one by one", "a>bsuurr", "11101110", "axb"},
      {"a new edit after undoing past the save point", "asubu", "10111", "x"},
      {"lists emptied under a modified text", "aebu", "1111", "ax"},
      {"lists emptied under a saved text", "eau", "010", "x"},
      {"marked modified, then saved", "xaus", "1110", "x"},
      {"undo with nothing to undo", "u", "0", "x"},
      {"typed over a selection and saved: undo of what follows stops there", "^ascuduur",
       "010101010", "a"},
      {"group undo takes a typed-over selection whole", "*abu", "0110", "x"},
      {"a lowered maximum keeps the action on the redo list whole", "*zsumr", "010110", "z"},
      {"lines set from outside, then saved as a file opened", "lus", "110", "y"},
      {"one undo slot: a save keeps it for the change", "masu", "0101", "x"},
      {"a line put from outside, then undone and redone", "apur", "1111", "y"},
      {"a line put from outside and saved: what came before it undone and redone keeps the mark",
       "apsur", "11011", "y"},
      {"a line put from outside and saved: what came after it undone", "apsbu", "11010", "y"},
      {"a blank typed at a line's end goes at once, saved, undone and redone", "> sur", "01010",
       "x"},
      {"a blank typed past a line's end trimmed, saved, undone and redone: redo gives the saved "
       "text",
       ">  sur", "011010", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEditorFixture f("x");
    int reported = 0;
    f.edit.OnStatusChange = [&](TCustomCodeEdit*, TCodeStatusChanges s) {
      if (s & scModified) ++reported;
    };
    f.Goto(1, 1);  // reports what the set-up changed before the handler came
    reported = 0;
    ASSERT_EQ(std::strlen(c.Steps), std::strlen(c.Flags));
    bool was = f.edit.Modified();
    for (size_t i = 0; c.Steps[i]; ++i) {
      const char step = c.Steps[i];
      const int before = reported;
      switch (step) {
        case 'u':
          f.edit.Undo();
          break;
        case 'r':
          f.edit.Redo();
          break;
        case 's':
          f.edit.SetModified(false);
          break;
        case 'x':
          f.edit.SetModified(true);
          break;
        case 'e':
          f.edit.EmptyUndoLists();
          break;
        case '>':
          f.Cmd(ecLineEnd);
          break;
        case '^':
          f.Cmd(ecSelLineEnd);
          break;
        case '*':
          f.Cmd(ecSelectAll);
          break;
        case 'm':
          f.edit.SetMaxUndo(1);
          break;
        case 'l':
          f.edit.Lines().SetText("y");
          break;
        case 'p':
          f.edit.Lines().Put(0, "y");
          break;
        default:
          f.Type(std::string(1, step));
      }
      const bool now = f.edit.Modified();
      EXPECT_EQ(now, c.Flags[i] == '1') << "step " << i << " '" << step << "'";
      EXPECT_EQ(reported - before, now != was ? 1 : 0) << "step " << i << " '" << step << "'";
      was = now;
    }
    EXPECT_EQ(f.Lines(), c.Text);
  }
}

// Roads the undo record does not see, each run from a saved text:
// handlers that change the lines during an edit, a line holding a line
// break set from outside, a caret left below the text by lines deleted
// from outside, a column block set over a selection; and edits that record
// nothing. After every step a clear mark means the text is the saved one,
// and the mark the editor reported last is the one it holds. Where the
// road ends on a text it knows (End), the mark is set exactly where that
// text differs from the saved one.
TEST(CodeEditEditing, ModifiedFlagOnRoadsTheUndoRecordDoesNotSee) {
  struct TRun {
    TEditorFixture& f;
    std::string saved;
    bool reported = false;  // the mark as the status changes told it, once per change
    void Save() {
      f.edit.SetModified(false);
      saved = LogicalText(f.edit.Lines());
    }
  };
  using TRoad = std::function<void(TRun&, const std::function<void(const char*)>&)>;
  // The caret on the third line, the two lines after the first deleted from
  // outside, saved; then Command at the caret, and its undo.
  auto belowTheText = [](TCodeEditorCommand Command) -> TRoad {
    return [Command](TRun& r, const auto& step) {
      r.f.Goto(3, 3);
      r.f.edit.Lines().Delete(2);
      r.f.edit.Lines().Delete(1);
      r.Save();
      r.f.Cmd(Command);
      step("the command");
      r.f.edit.Undo();
      step("undo");
    };
  };
  // A column block set over a selection, recorded, and undone.
  const TRoad columnBlockSetAndUndone = [](TRun& r, const auto& step) {
    r.f.edit.SetSelTextColumn(TPoint(6, 2), TPoint(4, 3), true, ";");
    step("set");
    r.f.edit.Undo();
    step("undo");
  };
  const struct {
    const char* Name;
    const char* Text;
    bool WordWrap;
    TRoad Run;
    const char* End;  // the text at the end; null where it is not asserted
  } roads[] = {
      {"an OnChange handler adds a line as a character is typed", "x", false,
       [](TRun& r, const auto& step) {
         bool added = false;
         r.f.edit.OnChange = [&](TCustomCodeEdit* E) {
           if (!added) E->Lines().Add("h");
           added = true;
         };
         r.f.Goto(2, 1);
         r.f.Type("a");
         step("typed");
         r.f.edit.OnChange = nullptr;
         r.f.edit.Undo();
         step("undo");
       },
       "x|h"},
      {"an OnReplaceText handler puts a line during a prompted Replace All", "a|b", false,
       [](TRun& r, const auto& step) {
         r.f.edit.OnReplaceText = [](TCustomCodeEdit* E, const std::string&, const std::string&,
                                     int, int, TCodeReplaceAction& Action) {
           E->Lines().Put(1, "put");
           Action = raReplace;
         };
         r.f.edit.SearchReplace("a", "c", ssoReplaceAll | ssoPrompt | ssoEntireScope);
         step("replaced");
         r.f.edit.OnReplaceText = nullptr;
         r.f.edit.Undo();
         step("undo");
       },
       "a|put"},
      {"a line holding a CR set from outside and saved, all deleted and undone: the line comes "
       "back as it was",
       "a", false,
       [](TRun& r, const auto& step) {
         r.f.edit.Lines().Add("x\ry");
         r.Save();
         r.f.Cmd(ecSelectAll);
         r.f.Key(VK_BACK);
         step("all deleted");
         r.f.edit.Undo();
         step("undo");
       },
       "a|x\ry"},
      {"a caret below the text: Tab undone", "line one|line two|line three", false,
       belowTheText(ecTab), nullptr},
      {"a caret below the text: Delete undone", "line one|line two|line three", false,
       belowTheText(ecDeleteChar), nullptr},
      {"a caret below the text: DeleteEOL undone", "line one|line two|line three", false,
       belowTheText(ecDeleteEOL), nullptr},
      {"a caret below the text: DeleteBOL undone", "line one|line two|line three", false,
       belowTheText(ecDeleteBOL), nullptr},
      {"a column block set over a selection, undone",
       "abc|parameters alpha, beta, gamma, delta, epsilon, zeta, eta|end", false,
       columnBlockSetAndUndone, nullptr},
      {"a column block set over a selection with word wrap on, undone",
       "abc|parameters alpha, beta, gamma, delta, epsilon, zeta, eta|end", true,
       columnBlockSetAndUndone, nullptr},
      {"the insertion primitive on its own, nothing recorded", "abc", false,
       [](TRun& r, const auto& step) {
         r.f.Goto(2, 1);
         r.f.edit.SetSelTextPrimitive(smNormal, "q");
         step("inserted");
       },
       "aqbc"},
      {"typed while the undo lists are locked", "abc", false,
       [](TRun& r, const auto& step) {
         r.f.Goto(2, 1);
         r.f.edit.LockUndoLists();
         r.f.Type("q");
         r.f.edit.UnlockUndoLists();
         step("typed");
       },
       "aqbc"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f(road.Text);
    if (road.WordWrap) f.edit.SetWordWrap(true);
    TRun r{f, std::string(), false};
    r.Save();
    f.edit.OnStatusChange = [&](TCustomCodeEdit*, TCodeStatusChanges c) {
      if (c & scModified) r.reported = !r.reported;
    };
    f.Goto(1, 1);  // reports what the set-up changed before the handler came
    r.reported = f.edit.Modified();
    road.Run(r, [&](const char* Step) {
      if (!f.edit.Modified()) {
        EXPECT_EQ(LogicalText(f.edit.Lines()), r.saved) << "after: " << Step;
      }
      EXPECT_EQ(r.reported, f.edit.Modified()) << "after: " << Step;
    });
    if (road.End) {
      EXPECT_EQ(LogicalText(f.edit.Lines()), road.End);
      EXPECT_EQ(f.edit.Modified(), road.End != r.saved);
    }
  }
}

// Steps dropped at the undo maximum take the way back to a save point
// older than the steps left: undoing every step left ends beside it, still
// modified. A save point whose own step was the last one dropped is where
// undoing every step left ends.
TEST(CodeEditEditing, ModifiedFlagWhenTheUndoMaximumDropsItems) {
  for (const bool savedAfterTheFirst : {false, true}) {
    SCOPED_TRACE(savedAfterTheFirst ? "saved after the first action" : "saved before it");
    TEditorFixture f("x");
    f.edit.SetMaxUndo(1);
    f.Goto(1, 1);
    f.Type("a");
    if (savedAfterTheFirst) f.edit.SetModified(false);
    f.Cmd(ecLineEnd);
    f.Type("b");
    EXPECT_TRUE(f.edit.UndoList().FullUndoImpossible());
    EXPECT_TRUE(f.edit.Modified());
    while (f.edit.UndoList().CanUndo()) f.edit.Undo();
    EXPECT_EQ(f.Lines(), "ax");
    EXPECT_EQ(f.edit.Modified(), !savedAfterTheFirst);
  }
}

// The modified flag against the truth over long random edits: whatever the
// steps, a clear flag means that the text is the one at the last save (or
// open). The steps are those of a user and of the program around the
// editor: typing (also over a selection and past a line's end), Backspace,
// Delete, line delete, block indent and unindent, a paste of several lines,
// cut, Replace All, caret moves and selections, undo, redo, saves, the text
// marked modified, the undo lists emptied, the text set through Lines (as
// the program does it, followed by a save mark when a file was opened, or
// on its own), a line put through Lines under the undo history (also one
// holding a CR or LF), handlers that change the lines during an edit (an
// OnChange handler that adds or puts a line as an item is recorded, an
// OnReplaceText handler that puts one during a prompted Replace All), the
// trimming of trailing blanks switched on or off, and undo maximums of 0
// to 6; each seed starts with group undo and the trimming on or off. The
// test keeps the text of each save and open, and follows the mark as the
// editor reports it (once per change): after every step it is the one the
// editor holds. A failure names the seed and the steps since the last
// save.
TEST(CodeEditEditing, ModifiedFlagNeverClearsOnATextThatWasNotSaved) {
  constexpr int kSeeds = 80, kSteps = 5000;
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    TEditorFixture f("alpha  |  beta|| gamma x|x  ");
    TRandomPlaces places{f, random};
    auto pick = [&](int n) { return places.Pick(n); };
    TCodeEditorOptions options = CODE_DEFAULT_OPTIONS;
    if (seed % 2 == 0) options &= ~eoGroupUndo;
    if (seed % 4 >= 2) options &= ~eoTrimTrailingSpaces;
    f.edit.SetOptions(options);
    f.edit.SetMaxUndo(seed % 3 == 0 ? 1024 : pick(7));
    std::string saved = f.Lines();
    std::string trace;  // the steps since the last save
    bool namesHold = true;
    // No line changed from outside or by a handler under the undo items,
    // and no line break in a line that items may hold.
    bool historyFits = true;
    auto line = [&] { return places.Line(); };
    auto point = [&] { return places.Place(); };
    auto breakInALine = [&] {
      for (int i = 0; i < f.edit.Lines().Count(); ++i)
        if (f.edit.Lines().Get(i).find_first_of("\r\n") != std::string::npos) return true;
      return false;
    };
    bool reported = false;  // the mark as the status changes told it, once per change
    f.edit.OnStatusChange = [&](TCustomCodeEdit*, TCodeStatusChanges c) {
      if (c & scModified) reported = !reported;
    };
    f.Goto(1, 1);  // reports what the set-up changed before the handler came
    reported = f.edit.Modified();
    // The handlers act when a step arms them, once.
    int changeHandler = 0;  // 1: a line added, 2: a line put
    f.edit.OnChange = [&](TCustomCodeEdit* E) {
      const int act = changeHandler;
      changeHandler = 0;
      if (act == 1) E->Lines().Insert(pick(E->Lines().Count() + 1), "added  ");
      if (act == 2) E->Lines().Put(pick(E->Lines().Count()), "");
    };
    bool replaceHandler = false;
    f.edit.OnReplaceText = [&](TCustomCodeEdit* E, const std::string&, const std::string&, int, int,
                               TCodeReplaceAction& Action) {
      if (replaceHandler) E->Lines().Put(pick(E->Lines().Count()), "put by the handler");
      replaceHandler = false;
      const TCodeReplaceAction actions[] = {raSkip, raReplace, raReplace, raReplaceAll};
      Action = actions[pick(4)];
    };
    for (int step = 0; step < kSteps; ++step) {
      // One step, drawn by weight (a letter as often as it stands here).
      static const std::string kWeighted = "tttoooobdnliIpcRggsmuuuuurrrrSSSXXMELkPTHQB";
      char what = kWeighted[size_t(pick(int(kWeighted.size())))];
      switch (what) {
        case 't':
          f.Type(std::string(1, "ab (q"[pick(5)]));
          break;
        case 'o':  // typed over a selection
          f.Select(point(), point());
          f.Type("z");
          break;
        case 'b':
          f.Key(VK_BACK);
          break;
        case 'd':
          f.Cmd(ecDeleteChar);
          break;
        case 'n':
          f.Type("\n");
          break;
        case 'l':
          f.Cmd(ecDeleteLine);
          break;
        case 'i':
        case 'I':
          f.Select(TPoint(1, line()), point());
          f.Cmd(what == 'i' ? ecBlockIndent : ecBlockUnindent);
          break;
        case 'p': {
          TClipboardData d;
          d.Text = pick(2) ? "p\r\n  q\r\n" : "r  \r\ns";
          f.clipboard.SetData(d);
          f.Cmd(ecPaste);
          break;
        }
        case 'c':
          f.Select(point(), point());
          f.Cmd(ecCut);
          break;
        case 'R':
          f.edit.SearchReplace(pick(2) ? "a" : " ", pick(2) ? "" : "xy",
                               ssoReplaceAll | ssoEntireScope);
          break;
        case 'g':
          places.Goto();
          break;
        case 's':
          places.Select();
          break;
        case 'm':
          places.Move();
          break;
        case 'u':
          f.edit.Undo();
          break;
        case 'r':
          f.edit.Redo();
          break;
        case 'S':
          f.edit.SetModified(false);
          saved = f.Lines();
          trace.clear();
          break;
        case 'X':
          f.edit.SetMaxUndo(pick(7));
          break;
        case 'M':
          f.edit.SetModified(true);
          break;
        case 'E':
          f.edit.EmptyUndoLists();
          break;
        case 'P':  // one line put through Lines, the undo lists kept
          f.edit.Lines().Put(line() - 1, pick(2) ? "put  " : "");
          break;
        case 'B':  // a line holding a CR or LF put or inserted through Lines
          if (pick(2))
            f.edit.Lines().Put(line() - 1, pick(2) ? "x\ry" : "p \nq");
          else
            f.edit.Lines().Insert(line() - 1, "cr\r");
          break;
        case 'T':
          f.edit.SetOptions(f.edit.Options() ^ eoTrimTrailingSpaces);
          break;
        case 'H':  // typed, and the OnChange handler changes a line
          changeHandler = 1 + pick(2);
          f.Type(std::string(1, "a q"[pick(3)]));
          changeHandler = 0;
          break;
        case 'Q':  // a prompted Replace All, and the handler puts a line
          replaceHandler = true;
          f.edit.SearchReplace(pick(2) ? "a" : " ", pick(2) ? "" : "xy",
                               ssoReplaceAll | ssoPrompt | ssoEntireScope);
          replaceHandler = false;
          break;
        case 'L':  // the text set through Lines, and marked as opened or not
          f.edit.Lines().SetText(pick(2) ? "opened\r\n  text  \r\n" : "x");
          if (pick(2)) {
            what = 'O';
            f.edit.SetModified(false);
            saved = f.Lines();
            trace.clear();
          }
          break;
        default:  // 'k'
          f.Select(point(), point());
          f.Key(VK_DELETE);
          break;
      }
      trace += what;
      if (what == 'P' || what == 'B' || what == 'H' || what == 'Q') historyFits = false;
      if (what == 'E' || what == 'L' || what == 'O') {
        // The items are gone; a line break left in a line is in the items
        // that take it.
        historyFits = !breakInALine();
      }
      if (what == 'L' || what == 'P' || what == 'B' || what == 'H' || what == 'Q')
        namesHold = false;
      if (what == 'S' || what == 'O') namesHold = historyFits;
      if (!f.edit.Modified()) {
        ASSERT_EQ(f.Lines(), saved)
            << "seed " << seed << ", step " << step << ", steps since the save: " << trace;
      }
      ASSERT_EQ(reported, f.edit.Modified())
          << "seed " << seed << ", step " << step << ", steps since the save: " << trace;
      // The undo history's own claim: where undo is exact (no line holding
      // a line break; blanks trimmed are recorded) and the lines were not set
      // from outside since the save nor changed from outside or by a
      // handler under the undo items, the save point is reached by the
      // saved text only.
      if (namesHold && f.edit.UndoList().AtSavePoint()) {
        ASSERT_EQ(f.Lines(), saved)
            << "seed " << seed << ", step " << step << ", steps since the save: " << trace;
      }
    }
  }
}

TEST(CodeEditEditing, StatusChangesOfOneCommandArriveOnce) {
  TEditorFixture f("abc|def");
  std::vector<TCodeStatusChanges> changes;
  f.edit.OnStatusChange = [&](TCustomCodeEdit*, TCodeStatusChanges c) { changes.push_back(c); };
  f.Goto(2, 2);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0] & (scCaretX | scCaretY), scCaretX | scCaretY);
}

TEST(CodeEditEditing, ReadOnlyEditorChangesNothingAndRecordsNothing) {
  TEditorFixture f("abc");
  f.edit.SetReadOnly(true);
  f.Goto(2, 1);
  f.Type("x");
  f.Cmd(ecDeleteLastChar);
  f.Cmd(ecLineBreak);
  f.Select(TPoint(1, 1), TPoint(3, 1));
  f.edit.SetSelText("zz");
  f.Cmd(ecDeleteLine);
  EXPECT_EQ(f.Lines(), "abc");
  for (int i = 0; i < f.edit.UndoList().ItemCount(); ++i)
    EXPECT_EQ(f.edit.UndoList().Items(i)->ChangeReason, urGroupBreak);
  EXPECT_FALSE(f.edit.Modified());
}

TEST(CodeEditEditing, PageMovesHonourHalfPageAndOneLess) {
  struct TCase {
    TCodeEditorOptions Options;
    int Expected;
  };
  const TCase cases[] = {
      {0, 21}, {eoHalfPageScroll, 10}, {eoHalfPageScroll | eoScrollByOneLess, 9}};
  for (const TCase& c : cases) {
    TEditorFixture f;
    f.host.client = Rect(0, 0, 400, 21 * 16);
    f.edit.Resize(400, 21 * 16);
    f.SetLines(NumberedLines(100));
    f.edit.SetOptions(f.edit.Options() | c.Options);
    ASSERT_EQ(f.edit.LinesInWindow(), 21);
    f.Cmd(ecPageDown);
    EXPECT_EQ(f.edit.CaretY(), 1 + c.Expected) << c.Options;
  }
}

TEST(CodeEditEditing, ColumnSelectStaysNormalWhileWordWrapIsOn) {
  TEditorFixture f("abc");
  f.edit.SetWordWrap(true);
  f.Cmd(ecColumnSelect);
  EXPECT_EQ(f.edit.SelectionMode(), smNormal);
  f.edit.SetWordWrap(false);
  f.Cmd(ecColumnSelect);
  EXPECT_EQ(f.edit.SelectionMode(), smColumn);
}

TEST(CodeEditEditing, LeftCharAdvancesAtLeastOneColumnInANarrowWindow) {
  TEditorFixture f("|");
  f.host.client = Rect(0, 0, 30 + 2 + 8, 100);  // one character wide
  f.edit.Resize(40, 100);
  ASSERT_EQ(f.edit.CharsInWindow(), 1);
  f.Type("abc");
  EXPECT_GE(f.edit.LeftChar(), 3);
}

TEST(CodeEditEditing, WithoutAWindowTheInsertItemEndsAfterTheText) {
  // A hidden editor (the engine's work buffer) records the same items as a
  // visible one.
  TEditorFixture f("ab|cd", false);
  f.edit.SetCaretXY(TPoint(2, 1));
  f.edit.SetSelText("xy\r\nz");
  const TCodeEditUndoItem* item = f.edit.UndoList().PeekItem();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ChangeReason, urInsert);
  EXPECT_EQ(item->ChangeStartPos, TPoint(2, 1));
  EXPECT_EQ(item->ChangeEndPos, TPoint(2, 2));
  EXPECT_FALSE(f.edit.SelAvail());
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), "ab|cd");
}

// Lines deleted from outside (by a handler of the program's) while the
// caret stands on them: the caret comes back to the last line of the text,
// keeping its column (past the line's end only with eoScrollPastEol), and
// an edit at the caret then records exactly what it does, whichever way
// the lines went. From "line one|line two|line three" with the caret on
// the third line, the two lines after the first are deleted and the text
// saved; one undo of the edit gives back the saved text, a redo the edited
// one.
TEST(CodeEditEditing, EditsAtACaretLeftBelowTheTextRecordWhatTheyDo) {
  using TEdit = std::function<void(TEditorFixture&)>;
  auto command = [](TCodeEditorCommand C) -> TEdit { return [C](TEditorFixture& f) { f.Cmd(C); }; };
  // "p", a break and "q" pasted in a selection mode.
  auto paste = [](TCodeEditorCommand Mode) -> TEdit {
    return [Mode](TEditorFixture& f) {
      f.Cmd(Mode);
      TClipboardData d;
      d.Text = "p\r\nq";
      f.clipboard.SetData(d);
      f.Cmd(ecPaste);
    };
  };
  struct TCase {
    const char* Name;
    TPoint Caret;                  // on the third line, before the deletion
    TCodeEditorOptions Clear = 0;  // options taken away
    TEdit Edit;
    const char* Edited;
    TPoint CaretAfterDeletion;
  };
  const TCase cases[] = {
      {"tab", {3, 3}, 0, command(ecTab), "li      ne one", {3, 1}},
      {"delete", {3, 3}, 0, command(ecDeleteChar), "lie one", {3, 1}},
      {"delete to the line end", {3, 3}, 0, command(ecDeleteEOL), "li", {3, 1}},
      {"delete to the line start", {3, 3}, 0, command(ecDeleteBOL), "ne one", {3, 1}},
      {"delete word", {3, 3}, 0, command(ecDeleteWord), "lione", {3, 1}},
      {"delete last word", {3, 3}, 0, command(ecDeleteLastWord), "ne one", {3, 1}},
      {"paste in column mode", {3, 3}, 0, paste(ecColumnSelect), "lipne one|  q", {3, 1}},
      {"paste in line mode", {3, 3}, 0, paste(ecLineSelect), "p|qline one", {3, 1}},
      {"upper case", {3, 3}, 0, command(ecUpperCase), "LINE one", {3, 1}},
      {"toggle case", {3, 3}, 0, command(ecToggleCase), "liNe one", {3, 1}},
      // Past the end of the last line.
      {"tab past the end", {11, 3}, 0, command(ecTab), "line one        ", {11, 1}},
      {"typing at the end without scrolling past it",
       {11, 3},
       eoScrollPastEol,
       [](TEditorFixture& f) { f.Type("x"); },
       "line onex",
       {9, 1}},
  };
  using TDelete = void (*)(TCodeEditStringList&);
  const std::pair<const char*, TDelete> roads[] = {
      {"one line at a time",
       [](TCodeEditStringList& L) {
         L.Delete(2);
         L.Delete(1);
       }},
      {"both at once", [](TCodeEditStringList& L) { L.DeleteLines(1, 2); }},
  };
  for (const auto& [road, deleteLines] : roads) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + ", " + road);
      TEditorFixture f("line one|line two|line three");
      f.edit.SetOptions(f.edit.Options() & ~c.Clear);
      f.Goto(c.Caret.X, c.Caret.Y);
      deleteLines(f.edit.Lines());
      f.edit.SetModified(false);
      EXPECT_EQ(f.edit.CaretXY(), c.CaretAfterDeletion);
      c.Edit(f);
      EXPECT_EQ(f.Lines(), c.Edited);
      f.edit.Undo();
      EXPECT_EQ(f.Lines(), "line one");
      EXPECT_FALSE(f.edit.Modified());
      f.edit.Redo();
      EXPECT_EQ(f.Lines(), c.Edited);
      EXPECT_TRUE(f.edit.Modified());
    }
  }
}

// An edit made before lines were deleted from outside no longer fits the
// text: its undo leaves the caret in the text all the same, so the edit
// after it records what it does.
TEST(CodeEditEditing, UndoOfAnEditThatNoLongerFitsLeavesTheCaretInTheText) {
  TEditorFixture f("line one|line two|line three");
  f.Goto(3, 3);
  f.Type("x");
  f.edit.Lines().DeleteLines(1, 2);
  f.edit.Undo();
  EXPECT_EQ(f.edit.CaretY(), 1);
  EXPECT_EQ(f.edit.BlockBeginRaw(), f.edit.CaretXY());
  EXPECT_EQ(f.edit.BlockEndRaw(), f.edit.CaretXY());
  const std::string before = f.Lines();
  f.Cmd(ecTab);
  EXPECT_NE(f.Lines(), before);
  f.edit.Undo();
  EXPECT_EQ(f.Lines(), before);
}

// A line put shorter from outside leaves the caret past its end: with
// eoScrollPastEol a place like any other, where typing pads the line;
// without it the caret comes to the line's end, where SetCaretXY puts it.
TEST(CodeEditEditing, CaretOnALineShortenedFromOutside) {
  for (const bool pastEol : {true, false}) {
    SCOPED_TRACE(pastEol ? "scrolling past the end" : "not scrolling past the end");
    TEditorFixture f("line one|line two");
    f.edit.SetOptions(pastEol ? f.edit.Options() | eoScrollPastEol
                              : f.edit.Options() & ~eoScrollPastEol);
    f.Goto(8, 2);
    f.edit.Lines().Put(1, "li");
    f.edit.SetModified(false);
    EXPECT_EQ(f.edit.CaretXY(), pastEol ? TPoint(8, 2) : TPoint(3, 2));
    f.Type("x");
    EXPECT_EQ(f.Lines(), pastEol ? "line one|li     x" : "line one|lix");
    f.edit.Undo();
    EXPECT_EQ(f.Lines(), "line one|li");
    EXPECT_FALSE(f.edit.Modified());
  }
}

// SetSelTextColumn over a block, recorded for undo, records the block it
// takes away with the rows it puts in, as one action: one undo gives back
// the text, redo does the edit again. With word wrap on the places given
// are rows (here those of the same places of the text).
TEST(CodeEditEditing, SetSelTextColumnRecordsTheBlockItReplaces) {
  const std::string text = "abc|parameters alpha, beta, gamma, delta, epsilon, zeta, eta|end";
  const struct {
    TPoint Begin, End;  // places of the text
    const char* Value;
    const char* Edited;
  } cases[] = {
      {{6, 2}, {4, 3}, ";", "abc|par;eters alpha, beta, gamma, delta, epsilon, zeta, eta|end"},
      {{2, 1},
       {3, 3},
       "X\r\nY\r\nZ",
       "aXc|pYrameters alpha, beta, gamma, delta, epsilon, zeta, eta|eZd"},
  };
  for (const bool wrap : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.Value) + (wrap ? ", wrapped" : ""));
      TEditorFixture f(text);
      f.edit.SetWordWrap(wrap);
      ASSERT_EQ(f.edit.Lines().Count(), wrap ? 4 : 3);
      f.edit.SetModified(false);
      // Line 3, one row, is the last row; the places on lines 1 and 2 lie
      // on their first rows.
      auto row = [&](TPoint P) { return P.Y == 3 ? TPoint(P.X, f.edit.Lines().Count()) : P; };
      f.edit.SetSelTextColumn(row(c.Begin), row(c.End), true, c.Value);
      EXPECT_EQ(LogicalText(f.edit.Lines()), c.Edited);
      f.edit.Undo();
      EXPECT_EQ(LogicalText(f.edit.Lines()), text);
      EXPECT_FALSE(f.edit.Modified());
      f.edit.Redo();
      EXPECT_EQ(LogicalText(f.edit.Lines()), c.Edited);
      f.edit.Undo();
      EXPECT_EQ(LogicalText(f.edit.Lines()), text);
    }
  }
}
