// Undo and redo of the editor control: every item replays exactly the
// change its edit made, whatever options were switched since, and only
// where its place still holds what it recorded. An undo or redo that meets
// an item that does not fit changes nothing, drops the history that no
// longer fits and leaves the text marked modified.
#include <gtest/gtest.h>

#include <functional>
#include <random>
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

// The lines changed under the undo history, from outside or by a handler
// amid an edit: an undo or redo whose items no longer find their text at
// their places changes nothing, also where some items of its action did
// fit (they are taken back), and drops the list it came from. An item
// whose place still holds its text replays as ever.
TEST(CodeEditUndo, AnItemWhosePlaceNoLongerHoldsItsTextChangesNothing) {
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
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f(road.Text);
    road.Edit(f);
    if (road.Replayed == 'r') f.edit.Undo();
    road.Change(f);
    ASSERT_EQ(f.Lines(), road.Changed);
    TCodeEditUndoList& kept = road.Replayed == 'u' ? f.edit.RedoList() : f.edit.UndoList();
    const int keptItems = kept.ItemCount();
    road.Replayed == 'u' ? f.edit.Undo() : f.edit.Redo();
    EXPECT_EQ(f.Lines(), road.Changed);
    EXPECT_TRUE(f.edit.Modified());
    EXPECT_FALSE(road.Replayed == 'u' ? f.edit.CanUndo() : f.edit.CanRedo());
    EXPECT_EQ(kept.ItemCount(), keptItems);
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

  // An OnChange handler that inserts a line at the top as a character is
  // typed: the item's place holds the handler's line.
  TEditorFixture h("abc");
  bool inserted = false;
  h.edit.OnChange = [&](TCustomCodeEdit* E) {
    if (!inserted) E->Lines().Insert(0, "h");
    inserted = true;
  };
  h.Goto(1, 1);
  h.Type("x");
  ASSERT_EQ(h.Lines(), "h|xabc");
  h.edit.Undo();
  EXPECT_EQ(h.Lines(), "h|xabc");
  EXPECT_TRUE(h.edit.Modified());
}

// An OnChange handler that changes the lines as undo or redo records an
// item ends that undo or redo there, whatever it does: types (an undo with
// group undo took each typed character back and the handler typed it
// again, for ever), inserts a line, or undoes in its turn.
TEST(CodeEditUndo, UndoAndRedoEndWhateverAHandlerDoesToTheLines) {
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
    f.Type("xyz");
    int calls = 0;
    bool inside = false;
    f.edit.OnChange = [&](TCustomCodeEdit* E) {
      ASSERT_LT(++calls, 1000) << "the undo or redo does not end";
      if (inside) return;
      inside = true;
      handler.Change(*E);
      inside = false;
    };
    f.edit.Undo();
    f.edit.Redo();
    f.edit.Undo();
    EXPECT_LT(calls, 20);
  }
}

// Random edits of every kind (typing, also over a selection and in
// overwrite mode; Backspace and Delete, also past line ends; the word and
// line deletes; line breaks; pastes of normal, line and column blocks;
// column blocks set; cut; drag and drop; block indent and unindent, Tab
// and Shift+Tab; case changes; Replace All), with undo and redo among
// them, group undo, word wrap and other options switched between them and
// between the edits and their undo or redo: undoing everything gives the
// text they began with, redoing everything the text they made, and undoing
// everything again the first text, exactly. A failure names the seed and
// the steps.
TEST(CodeEditUndo, UndoAllRedoAllUndoAllGiveTheTextsBack) {
  constexpr int kSeeds = 600, kSteps = 120;
  const char* const kTexts[] = {"alpha  |  beta||\tgamma x|x  ", "a = 12.5|  b(c)  |{ note }", "|",
                                "Title \"T\";|Parameters b1, b2;|y = b1 * x  "};
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    TEditorFixture f(kTexts[seed % 4]);
    TRandomPlaces places{f, random};
    auto pick = [&](int n) { return places.Pick(n); };
    f.edit.SetMaxUndo(1 << 20);
    TCodeEditorOptions options = CODE_DEFAULT_OPTIONS;
    if (pick(2)) options &= ~eoGroupUndo;
    if (pick(2)) options &= ~eoTrimTrailingSpaces;
    if (pick(3) == 0) options &= ~eoScrollPastEol;
    f.edit.SetOptions(options);
    if (pick(3) == 0) {
      f.SetColumns(9);
      f.edit.SetWordWrap(true);
    }
    const std::string first = LogicalText(f.edit.Lines());
    std::string trace;
    auto lineCount = [&] { return int(LogicalLines(f.edit.Lines()).size()); };
    // A place of the rows, past a line's end now and then.
    auto point = [&] { return places.Place(4); };
    auto paste = [&](TCodeSelectionMode Mode, const std::string& Text) {
      TClipboardData d;
      d.Text = Text;
      d.Formats[CODE_EDIT_CLIPBOARD_FORMAT] = std::string(1, char(Mode)) + Text + '\0';
      f.clipboard.SetData(d);
      f.Cmd(ecPaste);
    };
    auto switchOption = [&] {
      const TCodeEditorOptions switched[] = {eoTrimTrailingSpaces, eoAutoIndent, eoScrollPastEol,
                                             eoGroupUndo, eoTabsToSpaces};
      Switch(f.edit, switched[pick(5)]);
    };
    for (int step = 0; step < kSteps; ++step) {
      static const std::string kWeighted = "tttt  bbddnnIeEwWlLpPCkiIccRRggsSDvmuuurrrooOW";
      const char what = kWeighted[size_t(pick(int(kWeighted.size())))];
      switch (what) {
        case 't':
          f.Type(std::string(1, "ab (q"[pick(5)]));
          break;
        case ' ':
          f.Type(pick(2) ? " " : "\t");
          break;
        case 'b':
          f.Key(VK_BACK);
          break;
        case 'd':
          f.Cmd(ecDeleteChar);
          break;
        case 'n':
          f.Cmd(pick(4) ? ecLineBreak : ecInsertLine, U'\r');
          break;
        case 'e':
          f.Cmd(ecDeleteEOL);
          break;
        case 'E':
          f.Cmd(ecDeleteBOL);
          break;
        case 'w':
          f.Cmd(pick(2) ? ecDeleteWord : ecDeleteLastWord);
          break;
        case 'l':
          f.Cmd(ecDeleteLine);
          break;
        case 'L':
          f.Cmd(pick(2) ? ecTab : ecShiftTab);
          break;
        case 'p':
          paste(smNormal, pick(2) ? "p\r\n  q  \r\n" : "r  \r\ns  ");
          break;
        case 'P':
          paste(pick(2) ? smLine : smColumn, pick(2) ? "k  \r\nm" : "uv\r\n\r\n w  ");
          break;
        case 'C': {
          const TPoint a = point(), b = point();
          f.edit.SetSelTextColumn(a, b, true, pick(2) ? ";" : "X \r\nY\r\n Z");
          break;
        }
        case 'k':
          f.Select(point(), point());
          f.Cmd(pick(2) ? ecCut : ecDeleteChar);
          break;
        case 'i':
        case 'I':
          f.Select(TPoint(1, 1 + pick(f.edit.Lines().Count())), point());
          f.Cmd(what == 'i' ? ecBlockIndent : ecBlockUnindent);
          break;
        case 'c': {
          const TCodeEditorCommand cases[] = {ecUpperCase, ecLowerCase, ecToggleCase, ecTitleCase};
          if (pick(2)) f.Select(point(), point());
          f.Cmd(cases[pick(4)]);
          break;
        }
        case 'R': {
          const char* const searched[] = {"a", " ", "b", "  "};
          const char* const replacements[] = {"", "xy", "q\r\nr", "  "};
          f.edit.SearchReplace(searched[pick(4)], replacements[pick(4)],
                               ssoReplaceAll | ssoEntireScope);
          break;
        }
        case 'g':
          places.Goto();
          break;
        case 's':
        case 'S':
          f.edit.SetSelectionMode(what == 's' ? smNormal : TCodeSelectionMode(pick(3)));
          f.Select(point(), point());
          if (what == 'S') f.Type("z");
          break;
        case 'm':
          places.Move();
          break;
        case 'D': {  // a selection dragged to a place, moved or copied
          f.Select(point(), point());
          const TPoint to = f.edit.RowColumnToPixels(point());
          f.edit.DragDrop(&f.edit, to.X + 1, to.Y + 1, pick(2) ? ssCtrl : 0);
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
          switchOption();
          break;
        default:  // 'W'
          if (f.edit.WordWrap()) {
            f.edit.SetWordWrap(false);
          } else {
            f.SetColumns(9 + pick(8));
            f.edit.SetWordWrap(true);
          }
          break;
      }
      f.edit.SetSelectionMode(smNormal);
      trace += what;
      ASSERT_GE(lineCount(), 1) << "seed " << seed << ", steps " << trace;
    }
    // What is left to redo belongs to the edits made.
    f.RedoAll();
    const std::string made = LogicalText(f.edit.Lines());
    // Options switched between the edits and their undo and redo.
    switchOption();
    f.UndoAll();
    ASSERT_EQ(LogicalText(f.edit.Lines()), first) << "seed " << seed << ", steps " << trace;
    switchOption();
    f.RedoAll();
    ASSERT_EQ(LogicalText(f.edit.Lines()), made) << "seed " << seed << ", steps " << trace;
    switchOption();
    f.UndoAll();
    ASSERT_EQ(LogicalText(f.edit.Lines()), first) << "seed " << seed << ", steps " << trace;
  }
}
