// Editing with soft word wrap: the text the rows make up. Word wrap breaks
// a line of the text into rows that continue one another; whatever is
// edited on the rows, the lines of the text must come out as an editor
// without word wrap makes them from the same edits, and undo and redo must
// work on them alike.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "EditorTestSupport.h"
#include "editor/CodeHighlighterSample.h"

using namespace qv;
using namespace qv::test;

namespace {

int Chars(const std::string& S) { return int(UTF8CharCount(S)); }

// The rows, those that continue a line marked with a "+" before them.
std::string Rows(const TCustomCodeEdit& E) {
  std::string r;
  for (int i = 0; i < E.Lines().Count(); ++i)
    r += (i == 0 ? "" : E.Lines().IsContinuationLine(i) ? "+" : "|") + E.Lines().Get(i);
  return r;
}

std::string Place(TPoint P) { return std::to_string(P.X) + "," + std::to_string(P.Y); }

std::string JoinedText(const TCustomCodeEdit& E) {
  std::string r;
  const std::vector<std::string> lines = LogicalLines(E.Lines());
  for (size_t i = 0; i < lines.size(); ++i) r += (i > 0 ? "|" : "") + lines[i];
  return r;
}

// A (column, row) place of the editor as a (column, line) place of the
// text. Rows past the end count as lines past the end.
TPoint RowToText(const TCustomCodeEdit& E, TPoint P) {
  const TCodeEditStringList& rows = E.Lines();
  int line = 0;
  for (int i = 0; i < P.Y - 1 && i < rows.Count(); ++i)
    if (i == 0 || !rows.IsContinuationLine(i)) ++line;
  if (P.Y > rows.Count()) return TPoint(P.X, line + (P.Y - rows.Count()));
  int x = P.X;
  for (int i = P.Y - 1; i > 0 && rows.IsContinuationLine(i); --i) x += Chars(rows.Get(i - 1));
  if (P.Y - 1 == 0 || !rows.IsContinuationLine(P.Y - 1)) ++line;
  return TPoint(x, line);
}

// A (column, line) place of the text as the editor's (column, row) place.
// Where a wrap break falls on it, Later takes the start of the later row
// instead of the end of the earlier one.
TPoint TextToRow(const TCustomCodeEdit& E, TPoint P, bool Later) {
  const TCodeEditStringList& rows = E.Lines();
  int row = 0, line = 0;  // row: 0-based index of the line's first row
  for (; row < rows.Count(); ++row)
    if ((row == 0 || !rows.IsContinuationLine(row)) && ++line == P.Y) break;
  if (row >= rows.Count()) return TPoint(P.X, rows.Count() + P.Y - line);
  int x = P.X;
  while (row + 1 < rows.Count() && rows.IsContinuationLine(row + 1)) {
    const int n = Chars(rows.Get(row));
    if (x - 1 < n || (x - 1 == n && !Later)) break;
    x -= n;
    ++row;
  }
  return TPoint(x, row + 1);
}

}  // namespace

// The blank at a wrap break is inside the line: trimming the blanks at the
// end of a line leaves it, also when the row before the break is edited,
// and undo and redo give back the texts before and after.
TEST(CodeEditWordWrap, TrimmedBlanksAreTakenAtTheEndOfTheLineOnly) {
  TEditorFixture f("aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  ASSERT_TRUE(f.edit.HasOption(eoTrimTrailingSpaces));
  f.SetColumns(30);
  f.edit.SetWordWrap(true);
  ASSERT_GT(f.edit.Lines().Count(), 1);
  f.Goto(3, 1);
  f.Key(VK_BACK);
  EXPECT_EQ(JoinedText(f.edit), "aaa bbbb cccc dddd eeee ffff gggg hhhh");
  f.edit.Undo();
  EXPECT_EQ(JoinedText(f.edit), "aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  f.edit.Redo();
  EXPECT_EQ(JoinedText(f.edit), "aaa bbbb cccc dddd eeee ffff gggg hhhh");
}

// Each edit on a row before a wrap break, with blanks at the end of the
// line (after the last row) that trimming takes away: the text comes out
// as without word wrap.
TEST(CodeEditWordWrap, EditsBeforeAWrapBreakKeepTheBlankAtTheBreak) {
  struct TCase {
    const char* Name;
    TPoint At;        // in the text
    TPoint SelectTo;  // in the text; (0, 0): nothing selected
    std::vector<TCodeEditorCommand> Commands;
    const char* Typed;
    const char* Expected;
  };
  const TCase cases[] = {
      {"backspace", {3, 1}, {0, 0}, {ecDeleteLastChar}, "", "aaa bbbb cccc dddd"},
      {"delete", {3, 1}, {0, 0}, {ecDeleteChar}, "", "aaa bbbb cccc dddd"},
      {"typing", {3, 1}, {0, 0}, {}, "x", "aaxaa bbbb cccc dddd"},
      {"typing over a selection", {2, 1}, {4, 1}, {}, "x", "axa bbbb cccc dddd"},
      {"delete word", {1, 1}, {0, 0}, {ecDeleteWord}, "", "bbbb cccc dddd"},
      {"break", {3, 1}, {0, 0}, {ecLineBreak}, "", "aa|aa bbbb cccc dddd  "},
      {"tab", {1, 1}, {0, 0}, {ecTab}, "", "  aaaa bbbb cccc dddd  "},
      {"indent", {1, 1}, {5, 1}, {ecBlockIndent}, "", "  aaaa bbbb cccc dddd"},
      {"cut", {2, 1}, {4, 1}, {ecCut}, "", "aa bbbb cccc dddd"},
  };
  for (const TCase& c : cases) {
    for (const bool wrap : {false, true}) {
      SCOPED_TRACE(std::string(c.Name) + (wrap ? ", wrapped" : ""));
      TEditorFixture f("aaaa bbbb cccc dddd  ");
      f.edit.SetTabWidth(2);
      f.SetColumns(7);
      f.edit.SetWordWrap(wrap);
      ASSERT_EQ(f.edit.Lines().Count(), wrap ? 4 : 1);
      const TPoint at = TextToRow(f.edit, c.At, false);
      f.Goto(at.X, at.Y);
      if (c.SelectTo.Y > 0) {
        TPoint to = TextToRow(f.edit, c.SelectTo, false);
        f.Cmd(ecSelGotoXY, 0, &to);
      }
      for (TCodeEditorCommand cmd : c.Commands) f.Cmd(cmd);
      f.Type(c.Typed);
      EXPECT_EQ(JoinedText(f.edit), c.Expected);
    }
  }
}

// Undo items name places of the text, so they find their characters when
// the rows have changed since: here the typed "x" moves from the second
// row to the first.
TEST(CodeEditWordWrap, UndoAndRedoFindTheirTextAfterTheRowsChanged) {
  TEditorFixture f("aaaa bb cc");
  f.SetColumns(7);
  f.edit.SetWordWrap(true);
  ASSERT_EQ(Rows(f.edit), "aaaa +bb cc");
  f.Goto(3, 2);
  f.Type("x");
  f.Goto(1, 1);
  for (int i = 0; i < 4; ++i) f.Cmd(ecDeleteChar);
  ASSERT_EQ(Rows(f.edit), " bbx cc");
  f.UndoAll();
  EXPECT_EQ(JoinedText(f.edit), "aaaa bb cc");
  EXPECT_EQ(Rows(f.edit), "aaaa +bb cc");
  f.RedoAll();
  EXPECT_EQ(JoinedText(f.edit), " bbx cc");
}

// The end of a row and the start of the row that continues it are one place
// of the text: a selection from one to the other is empty, and cutting it
// records nothing, so undo takes back the edit before.
TEST(CodeEditWordWrap, ASelectionAcrossAWrapBreakOnlyIsEmpty) {
  TEditorFixture f("aaaa bbbb");
  f.SetColumns(7);
  f.edit.SetWordWrap(true);
  f.Goto(1, 1);
  f.Type("x");
  ASSERT_EQ(Rows(f.edit), "xaaaa +bbbb");
  f.Select(TPoint(7, 1), TPoint(1, 2));
  EXPECT_FALSE(f.edit.SelAvail());
  EXPECT_EQ(f.edit.SelText(), "");
  f.Cmd(ecCut);
  f.edit.Undo();
  EXPECT_EQ(JoinedText(f.edit), "aaaa bbbb");
}

// A selected text that spans a wrap break holds no line break there: it is
// copied as the characters of the line.
TEST(CodeEditWordWrap, SelectedTextJoinsTheRowsOfALine) {
  TEditorFixture f("aaaa bbbb|cc");
  f.SetColumns(7);
  f.edit.SetWordWrap(true);
  ASSERT_EQ(Rows(f.edit), "aaaa +bbbb|cc");
  f.Select(TPoint(3, 1), TPoint(2, 3));
  EXPECT_EQ(f.edit.SelText(), "aa bbbb\r\nc");
  f.Cmd(ecCopy);
  EXPECT_EQ(Clipboard().GetData().Text.value_or(""), "aa bbbb\r\nc");
}

// Marks stand on lines of the text: deleting the line before a mark's line
// (three rows) moves the mark up by one line of the text.
TEST(CodeEditWordWrap, MarksKeepTheirLineOfTheText) {
  TEditorFixture f("aaaa bbbb cccc|dddd");
  f.SetColumns(7);
  f.edit.SetWordWrap(true);
  ASSERT_EQ(Rows(f.edit), "aaaa +bbbb +cccc|dddd");
  f.edit.SetBookMark(1, 2, 4);
  f.Goto(1, 1);
  f.Cmd(ecDeleteLine);
  EXPECT_EQ(JoinedText(f.edit), "dddd");
  int x = 0, y = 0;
  ASSERT_TRUE(f.edit.GetBookMark(1, x, y));
  EXPECT_EQ(Place(TPoint(x, y)), "2,1");
}

// The selected text set over a selection that crosses a wrap break is put
// in the line of the text: the blank at a later break lies inside the line
// and stays, although trimming takes the blanks at a line's end.
TEST(CodeEditWordWrap, SelectedTextSetAcrossAWrapBreakKeepsTheBlankAtALaterBreak) {
  TEditorFixture f("aaaa bbbb cccc dddd");
  ASSERT_TRUE(f.edit.HasOption(eoTrimTrailingSpaces));
  f.SetColumns(7);
  f.edit.SetWordWrap(true);
  ASSERT_EQ(Rows(f.edit), "aaaa +bbbb +cccc +dddd");
  f.Select(TPoint(3, 1), TPoint(2, 2));
  f.edit.SetSelText("x");
  EXPECT_EQ(JoinedText(f.edit), "aaxbbb cccc dddd");
  f.edit.Undo();
  EXPECT_EQ(JoinedText(f.edit), "aaaa bbbb cccc dddd");
  f.edit.Redo();
  EXPECT_EQ(JoinedText(f.edit), "aaxbbb cccc dddd");
}

// The offsets of the selection in the whole text count its characters and
// line breaks: with word wrap on they are those without it, a wrap break
// counting nothing. Each selection is made at the same places of the text
// (on the wrapped editor at either end of a wrap break); an empty one
// gives the caret's offset.
TEST(CodeEditWordWrap, SelectionOffsetsAreThoseOfTheTextWithoutWrap) {
  const std::string text = "aaaa bbbb cccc|dd ee ff gg|h|ii jj";
  TEditorFixture plain(text), wrapped(text);
  wrapped.SetColumns(5);
  wrapped.edit.SetWordWrap(true);
  ASSERT_EQ(Rows(wrapped.edit), "aaaa +bbbb +cccc|dd +ee +ff gg|h|ii jj");
  const struct {
    TPoint From, To;
  } selections[] = {
      {{1, 1}, {1, 1}},  {{7, 1}, {7, 1}},  {{6, 1}, {6, 1}},   {{15, 1}, {15, 1}},
      {{3, 1}, {12, 1}}, {{12, 1}, {4, 2}}, {{10, 2}, {2, 4}},  {{1, 3}, {4, 4}},
      {{5, 4}, {2, 2}},  {{11, 1}, {8, 2}}, {{12, 2}, {12, 2}}, {{4, 4}, {6, 4}},
  };
  for (const auto& s : selections) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(Place(s.From) + " to " + Place(s.To) + (later ? ", later rows" : ""));
      plain.Select(s.From, s.To);
      wrapped.Select(TextToRow(wrapped.edit, s.From, later), TextToRow(wrapped.edit, s.To, later));
      ASSERT_EQ(Place(RowToText(wrapped.edit, wrapped.edit.CaretXY())),
                Place(plain.edit.CaretXY()));
      EXPECT_EQ(wrapped.edit.GetSelStart(), plain.edit.GetSelStart());
      EXPECT_EQ(wrapped.edit.GetSelEnd(), plain.edit.GetSelEnd());
    }
  }
}

// Long random edits made alike on an editor without word wrap and on one
// with it, the places (caret, selections) given as places of the text:
// after every step the two hold the same lines of the text, the caret and
// the selection at the same places of it, and the same text cut; an undo of
// everything, then a redo of everything, takes both to the same texts and
// (without trimming) back to the text before. The steps: typing (also over
// a selection, in overwrite mode and from an input method), Backspace,
// Delete, deleting words and line parts, line breaks, line delete, block
// indent and unindent, tab and shift-tab, case changes, pastes of several
// lines, cut, Replace All, selections (normal and by lines), a column block
// replaced through SetSelTextColumn (recorded), undo and redo; and from
// outside, through Lines, the lines from one on to the end deleted with
// the caret on one of them (left below the text), lines added at the end,
// and then a save, as a program's handler does it.
// The wrapped editor is 1 to 30 characters wide, and switches word wrap off
// and on again now and then; each seed runs with the trimming of trailing
// blanks and group undo on or off, the later half with a highlighter.
// Saves come between the steps: both editors show the same Modified mark,
// clear only on the text saved last, also at each step of an undo of
// everything, so undo gives back the text saved. A failure names the seed,
// the step, the steps so far and the rows.
TEST(CodeEditWordWrap, EditsGiveTheTextOfAnEditorWithoutWrap) {
  constexpr int kSeeds = 48, kSteps = 600;
  const int widths[] = {1, 2, 5, 9, 14, 30};
  for (int seed = 1; seed <= kSeeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    const std::string start = "alpha  beta, gamma;delta  epsilon|  beta||gamma x  |x  ";
    TCodeSampleSyn highlighters[2];  // outlive the editors
    TEditorFixture plain(start);
    TEditorFixture wrapped(start);
    TEditorFixture* both[] = {&plain, &wrapped};
    TCodeEditorOptions options = CODE_DEFAULT_OPTIONS;
    const bool trimmed = seed % 2 == 0;
    if (!trimmed) options &= ~eoTrimTrailingSpaces;
    if (seed / 2 % 2 == 0) options &= ~eoGroupUndo;
    const int width = widths[size_t(seed / 4 % 6)];
    for (TEditorFixture* f : both) {
      f->edit.SetOptions(options);
      f->edit.SetTabWidth(4);
      f->SetColumns(width);
    }
    if (seed > kSeeds / 2)
      for (int k = 0; k < 2; ++k) both[k]->edit.SetHighlighter(&highlighters[k]);
    wrapped.edit.SetWordWrap(true);
    std::string trace;
    // The text at the last save (SetModified(false)).
    std::string saved = JoinedText(plain.edit);
    for (TEditorFixture* f : both) f->edit.SetModified(false);
    bool historyFits = true;  // no lines changed from outside under the undo items
    // A place in the text; on the wrapped editor either end of a wrap
    // break.
    auto point = [&] {
      const std::vector<std::string> lines = LogicalLines(plain.edit.Lines());
      const int y = 1 + pick(int(lines.size()));
      return TPoint(1 + pick(Chars(lines[size_t(y - 1)]) + 3), y);
    };
    auto rowOf = [&](TPoint p) { return TextToRow(wrapped.edit, p, pick(2) == 0); };
    auto gotoBoth = [&](TPoint p) {
      plain.Goto(p.X, p.Y);
      const TPoint r = rowOf(p);
      wrapped.Goto(r.X, r.Y);
    };
    // A selection; now and then an empty one, which on the wrapped editor
    // may reach from the end of a row to the start of the next.
    auto selectBoth = [&](TPoint from, TPoint to) {
      if (pick(4) == 0) to = from;
      plain.Select(from, to);
      wrapped.Select(rowOf(from), rowOf(to));
    };
    auto expectAlike = [&](int step, const char* what) {
      const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step) +
                                " (" + what + "), steps: " + trace +
                                ", rows: " + Rows(wrapped.edit);
      EXPECT_EQ(JoinedText(wrapped.edit), JoinedText(plain.edit)) << where;
      EXPECT_EQ(Place(RowToText(wrapped.edit, wrapped.edit.CaretXY())), Place(plain.edit.CaretXY()))
          << where;
      EXPECT_EQ(Place(RowToText(wrapped.edit, wrapped.edit.BlockBegin())),
                Place(plain.edit.BlockBegin()))
          << where;
      EXPECT_EQ(Place(RowToText(wrapped.edit, wrapped.edit.BlockEnd())),
                Place(plain.edit.BlockEnd()))
          << where;
      // The Modified mark is the same, and clear only on the saved text.
      EXPECT_EQ(wrapped.edit.Modified(), plain.edit.Modified()) << where;
      if (!wrapped.edit.Modified()) {
        EXPECT_EQ(JoinedText(wrapped.edit), saved) << where;
      }
      return !::testing::Test::HasFailure();
    };
    for (int step = 0; step < kSteps; ++step) {
      // One step, drawn by weight (a letter as often as it stands here).
      static const std::string kWeighted = "tttttwwoobbdddnliIpPcgsuuurrrkxxCTRWUUOeEVYSSDDKK";
      const char what = kWeighted[size_t(pick(int(kWeighted.size())))];
      trace += what;
      std::string cut[2];
      switch (what) {
        case 't': {
          const char c = " ab,q (;"[pick(8)];
          for (TEditorFixture* f : both) f->Type(std::string(1, c));
          break;
        }
        case 'w': {
          const std::string word = pick(2) ? "word " : "longerword";
          for (TEditorFixture* f : both) f->Type(word);
          break;
        }
        case 'o': {  // typed over a selection
          const TPoint from = point(), to = point();
          selectBoth(from, to);
          for (TEditorFixture* f : both) f->Type("z");
          break;
        }
        case 'b':
          for (TEditorFixture* f : both) f->Key(VK_BACK);
          break;
        case 'd':
          for (TEditorFixture* f : both) f->Cmd(ecDeleteChar);
          break;
        case 'n':
          for (TEditorFixture* f : both) f->Type("\n");
          break;
        case 'l':
          for (TEditorFixture* f : both) f->Cmd(ecDeleteLine);
          break;
        case 'i':
        case 'I': {
          const TPoint from(1, point().Y), to = point();
          selectBoth(from, to);
          for (TEditorFixture* f : both) f->Cmd(what == 'i' ? ecBlockIndent : ecBlockUnindent);
          break;
        }
        case 'p':
        case 'P': {
          TClipboardData d;
          const char* texts[] = {"p\r\n  q\r\n", "r  \r\ns", "one two three four five six  "};
          d.Text = texts[pick(3)];
          wrapped.clipboard.SetData(d);
          for (TEditorFixture* f : both) f->Cmd(ecPaste);
          break;
        }
        case 'c': {
          const TPoint from = point(), to = point();
          selectBoth(from, to);
          for (int k = 0; k < 2; ++k) {
            both[k]->Cmd(ecCut);
            cut[k] = Clipboard().GetData().Text.value_or("");
          }
          EXPECT_EQ(cut[1], cut[0]) << "seed " << seed << ", step " << step;
          break;
        }
        case 'g':
          gotoBoth(point());
          break;
        case 's': {
          const TPoint from = point(), to = point();
          selectBoth(from, to);
          break;
        }
        case 'k': {
          const TPoint from = point(), to = point();
          selectBoth(from, to);
          for (TEditorFixture* f : both) f->Key(VK_DELETE);
          break;
        }
        case 'x': {
          const TCodeEditorCommand deletes[] = {ecDeleteWord, ecDeleteLastWord, ecDeleteEOL,
                                                ecDeleteBOL};
          const TCodeEditorCommand cmd = deletes[pick(4)];
          for (TEditorFixture* f : both) f->Cmd(cmd);
          break;
        }
        case 'C': {
          const TCodeEditorCommand cases[] = {ecUpperCase, ecToggleCase, ecTitleCase};
          const TCodeEditorCommand cmd = cases[pick(3)];
          for (TEditorFixture* f : both) f->Cmd(cmd);
          break;
        }
        case 'T': {
          const TShiftState shift = pick(3) == 0 ? ssShift : 0;
          for (TEditorFixture* f : both) f->Key(VK_TAB, shift);
          break;
        }
        case 'R': {
          const std::string find = pick(2) ? "a" : " ", with = pick(2) ? "" : "x y";
          for (TEditorFixture* f : both)
            f->edit.SearchReplace(find, with, ssoReplaceAll | ssoEntireScope);
          break;
        }
        case 'W':
          wrapped.edit.SetWordWrap(false);
          wrapped.edit.SetWordWrap(true);
          break;
        case 'O':
          for (TEditorFixture* f : both) f->edit.SetInsertMode(!f->edit.InsertMode());
          break;
        case 'e':
          for (TEditorFixture* f : both) f->Cmd(ecInsertLine);
          break;
        case 'E': {  // from an input method, with a line break or not
          const std::string text = pick(2) ? "ab\ncd " : "x y, z";
          for (TEditorFixture* f : both) f->edit.InputText(text);
          break;
        }
        case 'V':  // what the clipboard holds: text cut before, or pasted
          for (TEditorFixture* f : both) f->Cmd(ecPaste);
          break;
        case 'Y': {
          const TCodeEditorCommand mode = pick(2) ? ecNormalSelect : ecLineSelect;
          for (TEditorFixture* f : both) f->Cmd(mode);
          break;
        }
        case 'S':  // a save
          for (TEditorFixture* f : both) f->edit.SetModified(false);
          saved = JoinedText(plain.edit);
          break;
        case 'K': {  // a column block replaced, recorded for undo
          const TPoint from = point(), to = point();
          const char* texts[] = {";", "ab\r\ncd", "", "x\r\n\r\ny z\r\nw"};
          const std::string text = texts[pick(4)];
          plain.edit.SetSelTextColumn(from, to, true, text);
          wrapped.edit.SetSelTextColumn(rowOf(from), rowOf(to), true, text);
          // Word wrap keeps to normal selections.
          for (TEditorFixture* f : both) f->Cmd(ecNormalSelect);
          break;
        }
        case 'D': {  // lines deleted from outside, the caret's among them
          const std::vector<std::string> lines = LogicalLines(plain.edit.Lines());
          const int count = int(lines.size());
          if (count < 2) break;
          const int first = 2 + pick(count - 1), at = first + pick(count - first + 1);
          // The caret on the first row of its line, so that it stands at the
          // same place of the text in both editors.
          const TPoint head = TextToRow(wrapped.edit, TPoint(1, at), false);
          const int x = 1 + pick(Chars(wrapped.edit.Lines().Get(head.Y - 1)) + 1);
          plain.Goto(x, at);
          wrapped.Goto(x, head.Y);
          const int firstRow = TextToRow(wrapped.edit, TPoint(1, first), false).Y;
          const bool oneByOne = pick(2) == 0;
          for (auto [f, from] : {std::pair(&plain, first), std::pair(&wrapped, firstRow)}) {
            TCodeEditStringList& list = f->edit.Lines();
            if (oneByOne) {
              list.BeginUpdate();
              while (list.Count() >= from) list.Delete(list.Count() - 1);
              list.EndUpdate();
            } else {
              list.DeleteLines(from - 1, list.Count() - from + 1);
            }
          }
          if (!expectAlike(step, "lines deleted from outside")) return;
          if (pick(2)) {
            const std::string added = pick(2) ? "added, from outside" : "";
            for (TEditorFixture* f : both) f->edit.Lines().Add(added);
          }
          // The undo items before do not fit the lines now; a program that
          // takes a text in empties the undo lists.
          historyFits = pick(2) == 0;
          for (TEditorFixture* f : both) {
            if (historyFits) f->edit.EmptyUndoLists();
            f->edit.SetModified(false);
          }
          saved = JoinedText(plain.edit);
          break;
        }
        case 'u':
          for (TEditorFixture* f : both) f->edit.Undo();
          break;
        case 'r':
          for (TEditorFixture* f : both) f->edit.Redo();
          break;
        default: {  // 'U': all redone, then all undone and all redone again
          for (TEditorFixture* f : both) f->RedoAll();
          if (!expectAlike(step, "all redone first")) return;
          const std::string before = JoinedText(plain.edit);
          while (plain.edit.UndoList().CanUndo() || wrapped.edit.UndoList().CanUndo()) {
            for (TEditorFixture* f : both) f->edit.Undo();
            if (!expectAlike(step, "undoing all")) return;
          }
          for (TEditorFixture* f : both) f->RedoAll();
          if (!expectAlike(step, "all redone")) return;
          // Blanks trimmed by an edit have no undo item: only without
          // trimming, and without lines changed from outside under the
          // undo items, does the round trip give back the very text.
          if (!trimmed && historyFits) {
            ASSERT_EQ(JoinedText(plain.edit), before) << "seed " << seed << ", step " << step;
          }
          break;
        }
      }
      if (!expectAlike(step, "after the step")) return;
    }
  }
}
