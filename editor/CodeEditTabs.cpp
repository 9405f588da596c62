// The editor control: tab and shift-tab, block indent and unindent, case
// changes and bracket matching.
#include <algorithm>

#include "editor/CodeEdit.h"
#include "editor/CodeEditPrivate.h"

namespace qv {

using namespace codeedit;

namespace {

// Only space and tab count as blanks for tab handling; other whitespace does not.
bool IsTabBlank(char32_t C) { return C == U' ' || C == U'\t'; }

// Each opening bracket sits at an even index with its partner right after it, so index ^ 1 gives
// the partner and an even index means searching forward; '<' and '>' are matched too.
constexpr char32_t Brackets[8] = {U'(', U')', U'[', U']', U'{', U'}', U'<', U'>'};

}  // namespace

// Whether the selection covers whole lines: from column 1 to the end of a
// line, or to column 1 of a later line.
static bool CoversWholeLines(TCustomCodeEdit& E) {
  // A column selection never counts as whole lines.
  if (!E.SelAvail() || E.SelectionMode() == smColumn) return false;
  const TPoint b = E.BlockBegin(), e = E.BlockEnd();
  if (b.X != 1) return false;
  if (e.X == 1 && e.Y > b.Y) return true;
  // Otherwise the end must lie past the last character of its line: on a line of 3 characters, end
  // X 4 or more qualifies. Get takes a 0-based index.
  return e.X > int(UTF8CharCount(E.Lines().Get(e.Y - 1)));
}

void TCustomCodeEdit::InsertTabAtCaret() {
  const bool multiLine = SelAvail() && SelectionSpansLines();
  const bool wholeLines = CoversWholeLines(*this);
  // With eoTabIndent, a selection over several lines or over whole lines is indented instead of
  // being replaced by a tab.
  if (HasOption(eoTabIndent) && (multiLine || wholeLines)) {
    IndentSelectedLines();
    // Indenting moves both edges right; the earlier edge is put back to column 1 so the selection
    // still covers whole lines, and the lines are invalidated because the fields were set
    // directly.
    if (wholeLines) {
      if (EarlierPoint(blockBegin_, blockEnd_) == blockBegin_)
        blockBegin_.X = 1;
      else
        blockEnd_.X = 1;
      InvalidateLines(-1, -1);
    }
    return;
  }
  // A selection goes first; the tab then reaches on from where it is put.
  TUndoBlockScope block(*undoList_);
  if (SelAvail()) {
    RecordSelectionDeletion(urDelete);
    SetSelTextPrimitiveEx(selectionMode_, std::string(), false);
  }
  // The caret's 1-based display column, with tabs expanded; the smart-tab scan below compares it
  // with expanded lines.
  const int display = CaretToDisplayColumn(CaretXY()).X;
  int w = 0;
  // Smart tabs take their width from the nearest line above that reaches the caret's display
  // column: skip the rest of the word there, then the blanks, and stop at the next word. Example:
  // above "int  foo", display 1: p runs 0 to 3 over "int", then to 5 over the blanks, so w = 5. A
  // line found this way always gives w of at least 1, so w stays 0 only when no line qualifies or
  // smart tabs are off.
  if (HasOption(eoSmartTabs) && caretY_ > 1 && caretY_ <= LineCount()) {
    for (int i = caretY_ - 1; i >= 1; --i) {
      const std::u32string above = U32(lines_->GetExpandedString(i - 1));
      if (int(above.size()) < display) continue;
      int p = display - 1;
      while (p < int(above.size()) && !IsTabBlank(above[size_t(p)])) ++p;
      while (p < int(above.size()) && IsTabBlank(above[size_t(p)])) ++p;
      w = p - (display - 1);
      break;
    }
  }
  if (w == 0) {
    if (HasOption(eoTabsToSpaces)) {
      // To the next tab stop of the display column.
      w = tabWidth_ - (display - 1) % tabWidth_;
    } else {
      // This width matters only for smart tabs with real tabs; the plain case below inserts one
      // tab character whatever w is.
      w = tabWidth_;
    }
  }
  std::string text;
  if (HasOption(eoTabsToSpaces)) {
    text.assign(size_t(w), ' ');
  } else if (!HasOption(eoSmartTabs)) {
    text.assign(1, '\t');
  } else {
    // Real tabs are used up to each tab stop that fits, then spaces make up the rest. Example:
    // tabWidth_ 4, start 3, w 7, target 10: the first stop is 5, a tab; the next is 9, a tab; 13
    // passes 10; one space, so the text is tab, tab, space.
    const int start = CaretToDisplayColumn(CaretXY()).X, target = start + w;
    int cur = start;
    const int nextStop = ((cur - 1) / tabWidth_ + 1) * tabWidth_ + 1;
    if (nextStop <= target) {
      text += '\t';
      cur = nextStop;
      while (cur + tabWidth_ <= target) {
        text += '\t';
        cur += tabWidth_;
      }
    }
    text.append(size_t(target - cur), ' ');
  }
  const TPoint old = CaretXY();
  // The length is taken before inserting; the caret may sit past the end of a short line.
  const int lineLen = LineChars(old.Y);
  SetSelTextPrimitiveEx(smNormal, text, false);
  // Caret X counts characters, not display columns, so the caret moves by the inserted characters.
  const int newX = old.X + int(UTF8CharCount(text));
  // The item starts where blanks padding a short line began, so undo takes
  // those away too.
  undoList_->AddChange(urInsert, TPoint(IntMin(old.X, lineLen + 1), old.Y), TPoint(newX, old.Y),
                       std::string(), smNormal);
  // eoScrollPastEol holds only for this one caret move; the saved options are put back right
  // after.
  const TCodeEditorOptions saved = options_;
  options_ |= eoScrollPastEol;
  SetCaretXY(TPoint(newX, old.Y));
  options_ = saved;
  ScrollCaretIntoView();
}

void TCustomCodeEdit::RemoveTabBeforeCaret() {
  const bool multiLine = SelAvail() && SelectionSpansLines();
  // Unindenting mirrors InsertTabAtCaret: a multi-line or whole-line selection is unindented as
  // lines.
  if (HasOption(eoTabIndent) && (multiLine || CoversWholeLines(*this))) {
    UnindentSelectedLines();
    return;
  }
  if (LineCount() == 0 || caretY_ > LineCount()) return;
  const std::u32string line = U32(LineStr(caretY_));
  int c = caretX_;
  // Smart shift-tab lines the caret up with the start of a word on the nearest line above that is
  // long enough: scan left from the column before the caret, over spaces, then over non-spaces.
  // Example: above "foo bar", caretX_ 8: 'r', 'a', 'b' are passed, so c becomes 5, the column of
  // 'b'. Only spaces count here, and lines are read unexpanded.
  if (HasOption(eoSmartTabs) && caretX_ > 1 && caretY_ > 1) {
    for (int i = caretY_ - 1; i >= 1; --i) {
      const std::u32string above = U32(LineStr(i));
      if (int(above.size()) < caretX_ - 1) continue;
      int p = caretX_ - 1;  // 1-based position scanned leftwards
      while (p >= 1 && c > 1 && above[size_t(p - 1)] == U' ') {
        --p;
        --c;
      }
      while (p >= 1 && c > 1 && above[size_t(p - 1)] != U' ') {
        --p;
        --c;
      }
      break;
    }
  }
  // Otherwise step back over spaces to the previous tab stop. Example: tabWidth_ 4, caretX_ 7:
  // stop = (5 / 4) * 4 + 1 = 5, so spaces in columns 6 and 5 can go. The scan stops at the end of
  // the line.
  if (c == caretX_ && caretX_ > 1) {
    const int stop = ((caretX_ - 2) / tabWidth_) * tabWidth_ + 1;
    while (c > stop && c - 1 <= int(line.size()) && line[size_t(c - 2)] == U' ') --c;
  }
  // Only blanks of the caret's line are ever removed.
  int k = caretX_;
  while (k > 1 && (k - 1 > int(line.size()) || IsTabBlank(line[size_t(k - 2)]))) --k;
  // k is the leftmost column from which only blanks, or columns past the end, lie up to the caret;
  // clamping c to it keeps any non-blank character from being removed.
  c = IntMax(c, k);
  // Nothing to do, for example when a non-blank character stands right before the caret.
  if (c >= caretX_) return;
  // Past the end of the line there is nothing to take away: the caret only
  // moves back.
  const int realEnd = IntMin(caretX_, int(line.size()) + 1);
  if (c < realEnd) {
    const TCodeSelectionMode savedMode = selectionMode_;
    selectionMode_ = smNormal;
    // Restores the caller's selection mode on every exit from this method, including an exception.
    TFinally restore([this, savedMode] { selectionMode_ = savedMode; });
    blockBegin_ = TPoint(c, caretY_);
    blockEnd_ = TPoint(realEnd, caretY_);
    // The deletion is recorded while the range still holds the text, so undo can restore it.
    RecordDeletion(urDeleteAfterCaret, blockBegin_, blockEnd_, SelTextForUndo(), smNormal);
    SetSelTextPrimitiveEx(smNormal, std::string(), false);
  }
  SetCaretXY(TPoint(c, caretY_));
}

void TCustomCodeEdit::IndentSelectedLines() {
  if (!SelAvail()) return;
  const TPoint bb = BlockBegin(), be = BlockEnd();
  const TPoint anchor = blockBegin_, moving = blockEnd_, caret = CaretXY();
  // A selection ending in column 1 of a later line leaves that line unindented.
  int lastLine = be.Y;
  bool endInColumn1 = false;
  if (be.X == 1 && be.Y > bb.Y) {
    lastLine = be.Y - 1;
    endInColumn1 = true;
  }
  // One indent per line, joined by CRLF, goes in as a column block at column 1 of the first line,
  // so each selected line gets its own indent.
  const std::string indent =
      HasOption(eoTabsToSpaces) ? std::string(size_t(tabWidth_), ' ') : std::string("\t");
  std::string text;
  for (int y = bb.Y; y <= lastLine; ++y) {
    if (y > bb.Y) text += "\r\n";
    text += indent;
  }
  // The indent is ASCII, so its byte count is its character count: 1 for a tab, tabWidth_ for
  // spaces.
  const int shift = int(indent.size());
  // Only points on indented lines move; a point on the excluded last line keeps its column.
  auto shifted = [&](TPoint p) {
    if (p.Y >= bb.Y && p.Y <= lastLine) p.X += shift;
    return p;
  };
  const TCodeSelectionMode savedMode = selectionMode_;
  {
    TUndoBlockScope block(*undoList_);
    // The change is recorded as two urIndent items in column mode, one with the old bounds and one
    // with the shifted bounds, inside one undo block.
    undoList_->AddChange(urIndent, bb, be, std::string(), smColumn);
    SetSelTextColumn(TPoint(1, bb.Y), TPoint(1, bb.Y), true, text);
    undoList_->AddChange(urIndent, shifted(bb), shifted(be), std::string(), smColumn);
  }
  selectionMode_ = savedMode;
  TPoint newCaret = shifted(caret);
  // Keeps the caret in column 1 when it sits on the line the selection stops before.
  if (endInColumn1 && caret.Y == be.Y) newCaret.X = 1;
  PlaceCaretAndSelection(newCaret, shifted(anchor), shifted(moving));
}

void TCustomCodeEdit::UnindentSelectedLines() {
  if (!SelAvail()) return;
  const TPoint bb = BlockBegin(), be = BlockEnd();
  const TPoint anchor = blockBegin_, moving = blockEnd_, caret = CaretXY();
  // lastLine is clamped to the lines that exist, and drops the line whose column 1 ends the
  // selection.
  int lastLine = IntMin(be.Y, LineCount());
  if (be.X == 1 && be.Y > bb.Y) lastLine = be.Y - 1;
  std::vector<int> cut(size_t(IntMax(0, lastLine - bb.Y + 1)), 0);
  std::string pieces;
  bool any = false;
  // EndUpdate is run by the TFinally when the block is left, even if Put throws.
  lines_->BeginUpdate();
  {
    TFinally endUpdate([this] { lines_->EndUpdate(); });
    for (int y = bb.Y; y <= lastLine; ++y) {
      const std::u32string line = U32(LineStr(y));
      int k = 0;
      // A leading tab is removed alone; otherwise up to tabWidth_ leading blanks are removed,
      // stopping after the first tab. Example with tabWidth_ 4: space, space, tab, "x" loses 3
      // characters; six spaces then "x" loses 4.
      if (!line.empty() && line[0] == U'\t') {
        k = 1;
      } else {
        while (k < int(line.size()) && k < tabWidth_ && IsTabBlank(line[size_t(k)])) {
          ++k;
          if (line[size_t(k - 1)] == U'\t') break;
        }
      }
      // pieces gets one entry per line, empty ones included, joined by CRLF, so undo can put each
      // removed prefix back on its own line.
      if (y > bb.Y) pieces += "\r\n";
      pieces += U8(line.substr(0, size_t(k)));
      cut[size_t(y - bb.Y)] = k;
      if (k > 0) {
        any = true;
        lines_->Put(y - 1, U8(line.substr(size_t(k))));
      }
    }
  }
  // When no line had a leading blank, nothing is recorded and the selection stays as it was.
  if (!any) return;
  undoList_->AddChange(urUnindent, bb, be, pieces, smColumn);
  // Each point moves left by what its line lost, never below column 1; a caret already in column 1
  // stays.
  auto cutOf = [&](int y) { return y >= bb.Y && y <= lastLine ? cut[size_t(y - bb.Y)] : 0; };
  auto moved = [&](TPoint p) {
    p.X = IntMax(1, p.X - cutOf(p.Y));
    return p;
  };
  TPoint newCaret = caret;
  if (caret.X > 1) newCaret = moved(caret);
  PlaceCaretAndSelection(newCaret, moved(anchor), moved(moving));
}

// ---- case ------------------------------------------------------------------------------------

void TCustomCodeEdit::ChangeCaseOfWord(TCodeEditorCommand Command) {
  const TPoint oldCaret = CaretXY();
  const TCodeSelectionMode savedMode = selectionMode_;
  if (Command == ecToggleCase) {
    // A character with an upper-case form becomes upper case; any other character gets its
    // lower-case form.
    auto toggle = [](std::u32string s) {
      for (char32_t& c : s) {
        const char32_t up = CodeCharUpper(c);
        c = up != c ? up : CodeCharLower(c);
      }
      return s;
    };
    if (SelAvail()) {
      const TPoint anchor = blockBegin_, moving = blockEnd_;
      const std::string text = SelTextForUndo();
      const std::string toggled = U8(toggle(U32(text)));
      // The selection is replaced only when toggling changes it; either way the caret and the old
      // selection are restored under one paint lock.
      if (toggled != text) SetSelText(toggled);
      TPaintLockScope lock(*this);
      SetCaretXY(oldCaret);
      SelectRange(anchor, moving);
      return;
    }
    // With the caret past the last character there is no character to toggle.
    if (oldCaret.X > LineChars(oldCaret.Y)) return;
    selectionMode_ = smNormal;
    TFinally restore([this, savedMode] { selectionMode_ = savedMode; });
    blockBegin_ = oldCaret;
    blockEnd_ = TPoint(oldCaret.X + 1, oldCaret.Y);
    const std::string ch = SelTextForUndo();
    const std::string toggled = U8(toggle(U32(ch)));
    // Only the character under the caret is toggled; when it has no other case the selection
    // collapses instead. The caret then steps one column right and the selection is emptied there.
    if (toggled != ch)
      SetSelText(toggled);
    else
      blockBegin_ = blockEnd_ = oldCaret;
    SetCaretXY(TPoint(oldCaret.X + 1, oldCaret.Y));
    SetBlockBegin(CaretXY());
    return;
  }
  const TPoint b = WordStartAtCaret(), e = WordEndAtCaret();
  // Nothing happens unless the word lies on one line and is not empty.
  if (e.Y != b.Y || e.X <= b.X) return;
  std::u32string word = U32(CharCopy(LineStr(b.Y), b.X, e.X - b.X));
  const std::u32string before = word;
  // ecUpperCase makes every character upper case and ecTitleCase only the first; every other
  // letter, and every letter for any other command, becomes lower case.
  for (size_t i = 0; i < word.size(); ++i) {
    if (Command == ecUpperCase || (Command == ecTitleCase && i == 0))
      word[i] = CodeCharUpper(word[i]);
    else
      word[i] = CodeCharLower(word[i]);
  }
  if (word != before) {
    selectionMode_ = smNormal;
    TFinally restore([this, savedMode] { selectionMode_ = savedMode; });
    blockBegin_ = b;
    blockEnd_ = e;
    SetSelText(U8(word));
  }
  // The caret goes back to where it was, with an empty selection.
  SetCaretXY(oldCaret);
  SetBlockBegin(oldCaret);
}

// ---- brackets
// ------------------------------------------------------------------------------------

TPoint TCustomCodeEdit::MatchingBracketAt(TPoint P, bool AdjustForTabs) {
  // TPoint(0, 0) means no match, and also that P holds no bracket.
  if (P.Y < 1 || P.Y > LineCount()) return TPoint(0, 0);
  std::u32string line = U32(LineStr(P.Y));
  if (P.X < 1 || P.X > int(line.size())) return TPoint(0, 0);
  const char32_t bracket = line[size_t(P.X - 1)];
  const char32_t* found = std::find(std::begin(Brackets), std::end(Brackets), bracket);
  if (found == std::end(Brackets)) return TPoint(0, 0);
  const int index = int(found - std::begin(Brackets));
  // Even index: an opening bracket, searched for forwards; odd index: a closing one, searched for
  // backwards.
  const char32_t partner = Brackets[index ^ 1];
  const bool forward = (index & 1) == 0;

  // Characters inside strings and comments do not count.
  TCodeHighlighterAttributes* stringAttr =
      highlighter_ ? highlighter_->GetDefaultAttribute(3) : nullptr;
  TCodeHighlighterAttributes* commentAttr =
      highlighter_ ? highlighter_->GetDefaultAttribute(0) : nullptr;
  std::vector<bool> skip;
  // Loads line y into line, and marks in skip the characters covered by runs with the string or
  // comment attribute. A run's length is its UTF-8 character count, cut off at the end of the
  // line.
  auto scanLine = [&](int y) {
    line = U32(LineStr(y));
    skip.assign(line.size(), false);
    if (!highlighter_) return;
    const TCodeLineHighlight h =
        HighlightLine(*highlighter_, LineStr(y), lines_->GetRange(y - 1), y - 1);
    for (const TCodeTokenRun& run : h.Runs) {
      if (!run.Attribute || (run.Attribute != stringAttr && run.Attribute != commentAttr)) continue;
      const size_t runLen = UTF8CharCount(run.Text);
      for (size_t k = 0; k < runLen && size_t(run.Pos) + k < skip.size(); ++k)
        skip[size_t(run.Pos) + k] = true;
    }
  };
  // level counts unmatched brackets of the starting kind, the start itself included.
  int y = P.Y, x = P.X, level = 1;
  scanLine(y);
  while (true) {
    x += forward ? 1 : -1;
    // Empty lines are passed over because x stays out of range on them; running off the first or
    // last line means no match.
    while (x < 1 || x > int(line.size())) {
      y += forward ? 1 : -1;
      if (y < 1 || y > LineCount()) return TPoint(0, 0);
      scanLine(y);
      x = forward ? 1 : int(line.size());
    }
    const char32_t ch = line[size_t(x - 1)];
    // Example "(a(b)c)" from column 1: '(' at 3 raises level to 2, ')' at 5 lowers it to 1, ')' at
    // 7 to 0, giving (7, y). The starting bracket is never checked against skip.
    if ((ch != bracket && ch != partner) || skip[size_t(x - 1)]) continue;
    level += ch == bracket ? 1 : -1;
    if (level == 0) {
      TPoint r(x, y);
      // With AdjustForTabs the result is turned into a display column.
      if (AdjustForTabs) r = CaretToDisplayColumn(r);
      return r;
    }
  }
}

void TCustomCodeEdit::JumpToMatchingBracket() {
  const TPoint p = MatchingBracketAtCaret();
  // Only a found match passes; the caret moves there with an empty selection.
  if (p.X >= 1 && p.Y >= 1) {
    TPaintLockScope lock(*this);
    SetCaretXY(p);
    SetBlockBegin(CaretXY());
  }
}

}  // namespace qv
