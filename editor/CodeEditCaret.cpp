// The editor control: caret, selection, positions and pixels, scrolling,
// repaint batching, the caret shape, and soft word wrap.
#include <algorithm>
#include <cmath>

#include "editor/CodeEdit.h"
#include "editor/CodeEditPrivate.h"

namespace qv {

using namespace codeedit;

// ---- display columns -------------------------------------------------------------

TPoint TCustomCodeEdit::CaretToDisplayColumn(TPoint P) const {
  // Rows outside 1..LineCount() come back unchanged. Otherwise X is read as a character column on
  // row P.Y and becomes the column it is drawn in, with tabs widened by tabWidth_. Y passes
  // through.
  if (P.Y < 1 || P.Y > LineCount()) return P;
  return TPoint(DisplayColumnOf(lines_->Rec(P.Y - 1).Text, P.X, tabWidth_), P.Y);
}

// This is the reverse of CaretToDisplayColumn. It turns a drawn column on row P.Y back into a
// character column, and passes out-of-range rows through unchanged.
TPoint TCustomCodeEdit::DisplayToCaretColumn(TPoint P) const {
  if (P.Y < 1 || P.Y > LineCount()) return P;
  return TPoint(CharColumnOf(lines_->Rec(P.Y - 1).Text, P.X, tabWidth_), P.Y);
}

// lastCaretX_ holds the caret's drawn column, not its character column. It is refreshed after
// every caret move below.
void TCustomCodeEdit::UpdateLastCaretX() { lastCaretX_ = CaretToDisplayColumn(CaretXY()).X; }

// ---- caret --------------------------------------------------------------------------

void TCustomCodeEdit::SetCaretXYEx(bool CallEnsureCursorPos, TPoint Value) {
  // The transient paint is fired once before and once after, on every path out of this method.
  // This includes the early return when the caret does not move, so the two calls stay paired.
  FirePaintTransient(ttBefore);
  int maxX = maxLeftChar_;
  // Y is clamped to 1..LineCount(). With no lines, Y falls to 0 and then to 1.
  if (Value.Y > LineCount()) Value.Y = LineCount();
  if (Value.Y < 1) {
    Value.Y = 1;
    if (!HasOption(eoScrollPastEol)) maxX = 1;
  } else if (!HasOption(eoScrollPastEol)) {
    maxX = LineChars(Value.Y) + 1;
  }
  Value.X = IntMax(1, IntMin(Value.X, maxX));
  // Landing on the current place still refreshes lastCaretX_, so a call that only clamps keeps the
  // drawn column in step.
  if (Value == CaretXY()) {
    UpdateLastCaretX();
    FirePaintTransient(ttAfter);
    return;
  }
  {
    // Status changes are noted against the old coordinates, so they must come before caretX_ and
    // caretY_ are overwritten.
    TPaintLockScope lock(*this);
    if (Value.X != caretX_) NoteStatusChange(scCaretX);
    if (Value.Y != caretY_) NoteStatusChange(scCaretY);
    caretX_ = Value.X;
    caretY_ = Value.Y;
    UpdateLastCaretX();
    if (CallEnsureCursorPos) EnsureCursorPosVisible();
    // These flags make DecPaintLock run UpdateScrollBars and UpdateCaret once the paint lock count
    // returns to zero.
    stateFlags_ |= sfCaretChanged | sfScrollbarChanged;
  }
  FirePaintTransient(ttAfter);
}

void TCustomCodeEdit::BringCaretIntoText() {
  // The caret is left alone if its row still exists and its column is still allowed. Otherwise it
  // is pulled back into the text.
  const int count = LineCount();
  const bool lineGone = caretY_ > IntMax(1, count);
  const bool pastEnd =
      !HasOption(eoScrollPastEol) && caretY_ <= count && caretX_ > LineChars(caretY_) + 1;
  // Past MaxLeftChar only after a line as long.
  auto limit = [this](int Line) { return IntMax(maxLeftChar_, LineChars(Line) + 1); };
  if (!lineGone && !pastEnd && caretX_ <= limit(caretY_)) return;
  TPoint p = CaretXY();
  if (lineGone) {
    // Rows past the end count as lines past the end: the caret's column is
    // taken on the last line of the text, then to the row that holds it.
    const std::vector<int> heads = LineHeads();
    // Under wrap, the caret's row maps through text coordinates. Rows past the end keep their
    // distance past the last text line, are clamped to that line, and are mapped back to the row
    // holding the column.
    p = RowToText(p, heads);
    p.Y = IntMin(p.Y, IntMax(1, int(heads.size())));
    p = TextToRow(p, heads);
  }
  // Without eoScrollPastEol the column stops just after the line's last character. With it, the
  // column stops at limit().
  p.X = IntMin(p.X, HasOption(eoScrollPastEol) ? limit(p.Y) : LineChars(p.Y) + 1);
  // The system caret follows when the lock is released.
  TPaintLockScope lock(*this);
  SetCaretInternal(p);
}

// ---- selection -----------------------------------------------------------------------

TPoint TCustomCodeEdit::BlockBegin() const { return EarlierPoint(blockBegin_, blockEnd_); }

// BlockBegin and BlockEnd order the two stored ends. blockBegin_ is the anchor and blockEnd_ the
// moving end, and either may come first in the text.
TPoint TCustomCodeEdit::BlockEnd() const { return LaterPoint(blockBegin_, blockEnd_); }

bool TCustomCodeEdit::SelAvail() const {
  // Equal ends make an empty selection. In column mode, equal X alone makes it empty, since the
  // column has no width on any row.
  if (blockBegin_.X == blockEnd_.X && (blockBegin_.Y == blockEnd_.Y || selectionMode_ == smColumn))
    return false;
  // With word wrap on, the end of a row and the start of the row that
  // continues it are one place of the text: nothing lies between them.
  if (selectionMode_ != smColumn && lines_->WordWrap()) {
    const TPoint b = BlockBegin(), e = BlockEnd();
    // Example: row 4 has 20 characters and row 5 continues it. A selection from (21,4) to (1,5)
    // covers nothing and counts as empty.
    if (e.Y == b.Y + 1 && e.X == 1 && lines_->IsContinuationLine(e.Y - 1) && b.X > LineChars(b.Y))
      return false;
  }
  return true;
}

bool TCustomCodeEdit::SelectionSpansLines() const {
  // A column selection never counts as spanning lines, even when its rows differ.
  return blockBegin_.Y != blockEnd_.Y && selectionMode_ != smColumn;
}

// Setting the begin collapses the selection: both ends move to Value. X is clamped to the line's
// end plus one in normal mode, and to 1 when there are no lines.
void TCustomCodeEdit::SetBlockBegin(TPoint Value) {
  Value.X = IntClamp(Value.X, 1, maxLeftChar_);
  Value.Y = IntClamp(Value.Y, 1, IntMax(1, LineCount()));
  if (selectionMode_ == smNormal)
    Value.X = Value.Y <= LineCount() ? IntMin(Value.X, LineChars(Value.Y) + 1) : 1;
  // If a selection was showing, every row from the old selection to the new point is repainted to
  // clear its highlight.
  if (SelAvail()) {
    const TPoint b = BlockBegin(), e = BlockEnd();
    blockBegin_ = blockEnd_ = Value;
    InvalidateLines(IntMin(Value.Y, b.Y), IntMax(Value.Y, e.Y));
    NoteStatusChange(scSelection);
  } else {
    // Nothing was highlighted, so nothing is repainted. The status is noted only if either end
    // actually moved.
    const bool changed = blockBegin_ != Value || blockEnd_ != Value;
    blockBegin_ = blockEnd_ = Value;
    if (changed) NoteStatusChange(scSelection);
  }
}

// Only the moving end changes here; the anchor stays. With eoNoSelection the call does nothing.
void TCustomCodeEdit::SetBlockEnd(TPoint Value) {
  if (HasOption(eoNoSelection)) return;
  Value.X = IntClamp(Value.X, 1, maxLeftChar_);
  Value.Y = IntClamp(Value.Y, 1, IntMax(1, LineCount()));
  if (selectionMode_ == smNormal)
    Value.X = Value.Y <= LineCount() ? IntMin(Value.X, LineChars(Value.Y) + 1) : 1;
  if (Value == blockEnd_) return;
  const TPoint old = blockEnd_;
  // If the new end is on the same column as before, only the rows between the old and new end
  // change. When the anchor shares that X too, the column had and keeps zero width, so nothing is
  // repainted.
  if (selectionMode_ != smColumn || Value.X == old.X) {
    blockEnd_ = Value;
    if (!(selectionMode_ == smColumn && blockBegin_.X == Value.X))
      InvalidateLines(IntMin(old.Y, Value.Y), IntMax(old.Y, Value.Y));
  } else {
    // A changed column width alters the highlight on every row, so the span from the anchor to
    // both the old and new end is repainted.
    blockEnd_ = Value;
    InvalidateLines(IntMin(blockBegin_.Y, IntMin(old.Y, Value.Y)),
                    IntMax(blockBegin_.Y, IntMax(old.Y, Value.Y)));
  }
  NoteStatusChange(scSelection);
}

void TCustomCodeEdit::SelectAll() {
  TPaintLockScope lock(*this);
  const int count = LineCount();
  // The selection ends just after the last character of the last line. Empty text gives (1,1).
  const TPoint last = count > 0 ? TPoint(LineChars(count) + 1, count) : TPoint(1, 1);
  blockBegin_ = TPoint(1, 1);
  blockEnd_ = last;
  SetCaretXY(last);
  // Passing -1, -1 repaints the whole text area.
  InvalidateLines(-1, -1);
  NoteStatusChange(scSelection);
}

// The order matters. SetBlockBegin collapses both ends onto Begin, so SetBlockEnd must come after
// it or End would be lost.
void TCustomCodeEdit::PlaceCaretAndSelection(TPoint Caret, TPoint Begin, TPoint End) {
  TPaintLockScope lock(*this);
  SetCaretXY(Caret);
  SetBlockBegin(Begin);
  SetBlockEnd(End);
}

bool TCustomCodeEdit::IsPointInSelection(TPoint Value) const {
  const TPoint b = BlockBegin(), e = BlockEnd();
  // A collapsed selection contains nothing in any mode.
  if (Value.Y < b.Y || Value.Y > e.Y || blockBegin_ == blockEnd_) return false;
  switch (selectionMode_) {
    case smLine:
      return true;
    case smColumn: {
      // The column test uses the stored X of both ends, and the range is half-open. For columns 3
      // and 7, points at X 3 through 6 are inside.
      const int lo = IntMin(blockBegin_.X, blockEnd_.X), hi = IntMax(blockBegin_.X, blockEnd_.X);
      if (lo == hi) return false;
      return Value.X >= lo && Value.X < hi;
    }
    default:
      // Example: for a normal selection from (3,2) to (5,4), (2,2) is outside, (1,3) is inside,
      // and (5,4) is outside because the end is exclusive.
      if (Value.Y == b.Y && Value.X < b.X) return false;
      if (Value.Y < e.Y) return true;
      return Value.X < e.X;
  }
}

int TCustomCodeEdit::GetSelStart() const {
  const TPoint p = SelAvail() ? BlockBegin() : CaretXY();
  // The result is a 1-based character offset into the whole text. Each earlier row adds its
  // length, plus 2 for a line break. Example: after an unwrapped "abc", (2,2) gives 3+2+2 = 7.
  int offset = 0;
  // A row of word wrap that the next one continues ends without a break.
  for (int i = 1; i < p.Y && i <= LineCount(); ++i)
    offset += LineChars(i) + (lines_->IsContinuationLine(i) ? 0 : 2);
  // X is limited to one past the line's end, so a caret beyond the text counts as standing at the
  // line's end.
  return offset + IntMin(p.X, LineChars(p.Y) + 1);
}

// The rows are counted as in GetSelStart, but X is added as it stands.
int TCustomCodeEdit::GetSelEnd() const {
  const TPoint p = SelAvail() ? BlockEnd() : CaretXY();
  int offset = 0;
  for (int i = 1; i < p.Y && i <= LineCount(); ++i)
    offset += LineChars(i) + (lines_->IsContinuationLine(i) ? 0 : 2);
  return offset + p.X;
}

// ---- words ---------------------------------------------------------------------------

bool TCustomCodeEdit::IsIdentChar(char32_t C) const {
  // With a highlighter, a character must be an identifier character to it. Below 256, it must also
  // not be in its word-break set.
  if (highlighter_) {
    if (!highlighter_->IsIdentChar(C)) return false;
    return C >= 256 || !highlighter_->WordBreakChars().test(C);
  }
  // Without a highlighter, control codes and space are never part of a word, and neither are the
  // listed code points or 40 through 47. Every other code point is, including all non-ASCII ones.
  if (C < 33) return false;
  switch (C) {
    case 33:
    case 34:
    case 39:
    case 58:
    case 59:
    case 61:
    case 63:
    case 91:
    case 92:  // clang-format off
    case 93: case 94: case 123: case 124: case 125:  // clang-format on
      return false;
    default:
      return !(C >= 40 && C <= 47);
  }
}

std::string TCustomCodeEdit::GetWordAtRowCol(TPoint XY) const {
  if (XY.Y < 1 || XY.Y > LineCount()) return std::string();
  const std::u32string line = U32(LineStr(XY.Y));
  const int len = int(line.size());
  // X may be one past the last character, so a word ending at the line's end is still found.
  if (XY.X < 1 || XY.X > len + 1) return std::string();
  // Without a highlighter, only ASCII letters count here. This is narrower than IsIdentChar.
  auto ident = [this](char32_t c) {
    if (highlighter_) return highlighter_->IsIdentChar(c);
    return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
  };
  int start = XY.X, stop = XY.X;  // 1-based, word is [start, stop)
  while (stop <= len && ident(line[size_t(stop - 1)])) ++stop;
  while (start > 1 && ident(line[size_t(start - 2)])) --start;
  if (stop <= start) return std::string();
  return U8(line.substr(size_t(start - 1), size_t(stop - start)));
}

void TCustomCodeEdit::SetWordBlock(TPoint Value) {
  Value.X = IntClamp(Value.X, 1, maxLeftChar_);
  Value.Y = IntClamp(Value.Y, 1, IntMax(1, LineCount()));
  const std::u32string line = U32(LineStr(Value.Y));
  const int len = int(line.size());
  // Past the last character there is no word. The caret goes to the line's end and the selection
  // is not touched.
  if (Value.X > len) {
    SetCaretXY(TPoint(len + 1, Value.Y));
    return;
  }
  int wordBegin = Value.X, wordEnd = Value.X;
  const char32_t at = line[size_t(Value.X - 1)];
  auto wordChar = [&](char32_t c) {
    return highlighter_ ? highlighter_->IsIdentChar(c) : IsCodeCharAlphaNumeric(c);
  };
  // With a highlighter the scan always runs, even from a non-word character, so a word just left
  // of X is still taken. Without one, a non-alphanumeric character leaves both bounds at X and the
  // selection collapses there.
  if (wordChar(at) || highlighter_) {
    wordEnd = Value.X;
    while (wordEnd <= len && wordChar(line[size_t(wordEnd - 1)])) ++wordEnd;
    wordBegin = Value.X;
    while (wordBegin > 1 && wordChar(line[size_t(wordBegin - 2)])) --wordBegin;
  }
  TPaintLockScope lock(*this);
  // The caret goes to the word's end, with the anchor at its start.
  SetCaretXY(TPoint(wordEnd, Value.Y));
  SetBlockBegin(TPoint(wordBegin, Value.Y));
  SetBlockEnd(TPoint(wordEnd, Value.Y));
  InvalidateLines(Value.Y, Value.Y);
  NoteStatusChange(scSelection);
}

std::string TCustomCodeEdit::GetWordAtCursor() {
  const TPoint saved = CaretXY();
  const TPoint b = WordStartAtCaret(), e = WordEndAtCaret();
  // The word must lie on one line and be non-empty. Only then is the selection collapsed back onto
  // the caret's saved place.
  if (e.Y != b.Y || e.X <= b.X) return std::string();
  const std::string word = CharCopy(LineStr(b.Y), b.X, e.X - b.X);
  SetBlockBegin(saved);
  return word;
}

bool TCustomCodeEdit::TokenAtPosition(TPoint XY, std::string& Token, int& TokenKind, int& Start,
                                      TCodeHighlighterAttributes*& Attri) {
  // All outputs are reset first, so a false result leaves them empty, zero and null.
  Token.clear();
  TokenKind = 0;
  Start = 0;
  Attri = nullptr;
  if (!highlighter_ || XY.Y < 1 || XY.Y > LineCount()) return false;
  // The highlighter is primed with the range state stored for this row's 0-based index before the
  // row is scanned. Without this, tokens of a multi-line construct would be misread.
  highlighter_->SetRange(lines_->GetRange(XY.Y - 1));
  highlighter_->SetLine(LineStr(XY.Y), XY.Y - 1);
  while (!highlighter_->GetEol()) {
    // Token positions are 0-based and lengths count UTF-8 characters. The first token whose span
    // [start, start+len) holds X wins.
    const int start = highlighter_->GetTokenPos() + 1;
    const std::string token = highlighter_->GetToken();
    const int len = int(UTF8CharCount(token));
    if (XY.X >= start && XY.X < start + len) {
      Token = token;
      TokenKind = highlighter_->GetTokenKind();
      Start = start;
      Attri = highlighter_->GetTokenAttribute();
      return true;
    }
    highlighter_->Next();
  }
  return false;
}

bool TCustomCodeEdit::TokenAtPosition(TPoint XY, std::string& Token,
                                      TCodeHighlighterAttributes*& Attri) {
  int kind = 0, start = 0;
  // This overload drops the kind and the start.
  return TokenAtPosition(XY, Token, kind, start, Attri);
}

// ---- pixels ------------------------------------------------------------------------------

TPoint TCustomCodeEdit::PixelsToRowColumn(int X, int Y) const {
  // X is measured from the text area's left edge (gutter plus 2 pixels) and rounded to the nearest
  // character boundary. Example: gutter 30, charWidth 8, leftChar 1, X 52 gives 1+20/8 = 3.5,
  // rounded to 4: past the middle of column 3.
  const double f = leftChar_ + double(X - gutterWidth_ - 2) / charWidth_;
  // Points below the window are clamped to its last pixel row, so they map to the last visible
  // row.
  if (Y >= linesInWindow_ * lineHeight_) Y = IntMax(0, linesInWindow_ * lineHeight_ - 1);
  const TPoint display(RoundHalfAway(f), Y / lineHeight_ + topLine_);
  TPoint p = DisplayToCaretColumn(display);
  p.X = IntMax(1, p.X);
  return p;
}

TPoint TCustomCodeEdit::RowColumnToPixels(TPoint RowCol) const {
  // This gives the top-left pixel of a drawn column, and it expects a display column, not a
  // character column. textOffset_ already includes the gutter and the horizontal scroll.
  return TPoint((RowCol.X - 1) * charWidth_ + textOffset_, (RowCol.Y - topLine_) * lineHeight_);
}

int TCustomCodeEdit::CaretXPix() const {
  return RowColumnToPixels(CaretToDisplayColumn(CaretXY())).X;
}

// Only the row is used, so no column conversion is needed.
int TCustomCodeEdit::CaretYPix() const { return RowColumnToPixels(CaretXY()).Y; }

void TCustomCodeEdit::ComputeCaret(int X, int Y) { SetCaretXY(PixelsToRowColumn(X, Y)); }

// ---- scrolling ------------------------------------------------------------------------------

void TCustomCodeEdit::SetLeftChar(int Value) {
  const int maxVal = HasOption(eoScrollPastEol) ? maxLeftChar_ : lines_->GetLengthOfLongestLine();
  Value = IntMax(IntMin(Value, maxVal - charsInWindow_ + 1), 1);
  if (Value == leftChar_) return;
  leftChar_ = Value;
  // textOffset_ must follow every change of leftChar_ or of the gutter. RowColumnToPixels depends
  // on it.
  textOffset_ = gutterWidth_ + 2 - (leftChar_ - 1) * charWidth_;
  UpdateScrollBars();
  InvalidateLines(-1, -1);
  NoteStatusChange(scLeftChar);
}

void TCustomCodeEdit::SetTopLine(int Value) {
  // Without eoScrollPastEof the last page stays full. With 100 lines and 30 visible rows, the top
  // line can be at most 71.
  const int maxVal = HasOption(eoScrollPastEof) ? LineCount() : LineCount() + 1 - linesInWindow_;
  Value = IntMax(IntMin(Value, maxVal), 1);
  if (Value == topLine_) return;
  const int delta = topLine_ - Value;
  topLine_ = Value;
  UpdateScrollBars();
  if (host_ && visible_) {
    // When less than a window is scrolled, the host moves the old picture by delta rows and
    // repaints only the rest. Otherwise the whole control is repainted.
    if (std::abs(delta) < linesInWindow_)
      host_->ScrollWindow(0, lineHeight_ * delta, host_->ClientRect());
    else
      host_->Invalidate();
  }
  NoteStatusChange(scTopLine);
}

void TCustomCodeEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle) {
  if (!host_) return;
  if (rowsJoined_) {
    // The caret's place is one in the text, not a row: it is brought into
    // view when the rows are back.
    joined_.ShowCaret = true;
    joined_.ToMiddle = joined_.ToMiddle || ForceToMiddle;
    return;
  }
  TPaintLockScope lock(*this);
  const int x = CaretToDisplayColumn(CaretXY()).X;
  // The caret may stand on column leftChar_+charsInWindow_ without scrolling. Example: left 1,
  // window 40: a caret at 50 makes the left column 11.
  if (x < leftChar_)
    SetLeftChar(x);
  else if (x > leftChar_ + charsInWindow_)
    SetLeftChar(x - charsInWindow_ + 1);
  // Normal mode scrolls as little as will bring the caret's row into view.
  if (!ForceToMiddle) {
    if (caretY_ < topLine_)
      SetTopLine(caretY_);
    else if (caretY_ > topLine_ + IntMax(1, linesInWindow_) - 1)
      SetTopLine(caretY_ - (linesInWindow_ - 1));
  } else {
    // Centring puts the caret about half a window down. With 30 rows and the caret on 100, either
    // branch sets the top line to 86.
    if (caretY_ < topLine_ - 1)
      SetTopLine(IntMax(1, caretY_ - linesInWindow_ / 2 + 1));
    else if (caretY_ > topLine_ + linesInWindow_ - 2)
      SetTopLine(caretY_ - (linesInWindow_ - 1) + linesInWindow_ / 2);
  }
}

void TCustomCodeEdit::UpdateScrollBars() {
  // Without a host, or while painting is locked, the update is only flagged. DecPaintLock performs
  // it later.
  if (!host_ || paintLock_ > 0) {
    stateFlags_ |= sfScrollbarChanged;
    return;
  }
  stateFlags_ &= uint16_t(~sfScrollbarChanged);
  const bool hideShow = HasOption(eoHideShowScrollbars);
  const bool wantH = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  const bool wantV = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const bool disableArrows = HasOption(eoDisableScrollArrows);

  TScrollInfo h;
  h.Visible = wantH;
  h.Min = 1;
  h.Max = HasOption(eoScrollPastEol) ? maxLeftChar_ : IntMax(lines_->GetLengthOfLongestLine(), 1);
  h.Page = charsInWindow_;
  h.Pos = leftChar_;
  // Under eoHideShowScrollbars a range of a single value is widened by one, with the thumb set at
  // the start.
  if (hideShow && h.Max == h.Min) {
    ++h.Max;
    h.Pos = h.Min;
  }
  if (wantH) {
    const int extra = disableArrows ? leftChar_ : 0;
    bool left = true, right = true;
    // The empty branch leaves both arrows enabled when arrows are not disabled and the text is
    // wider than the window.
    if (!disableArrows && charsInWindow_ < h.Max) {
    } else if (leftChar_ < 2 && charsInWindow_ + extra >= h.Max) {
      left = right = false;
    } else {
      if (leftChar_ > 1 && extra + charsInWindow_ > h.Max) right = false;
      if (leftChar_ <= 1) left = false;
    }
    scrollArrows_[0] = {left, right};
  }
  host_->SetScrollInfo(sbHorizontal, h);

  TScrollInfo v;
  v.Visible = wantV;
  int n = LineCount();
  if (HasOption(eoScrollPastEof)) n += linesInWindow_ - 1;
  if (n > 32767) {
    v.Min = 0;
    v.Max = 32767;
    v.Page = MulDiv(32767, linesInWindow_, n);
    v.Pos = MulDiv(32767, topLine_, n);
  } else {
    v.Min = 1;
    v.Max = IntMax(1, n);
    v.Page = linesInWindow_;
    v.Pos = topLine_;
    if (hideShow && v.Max == v.Min) {
      ++v.Max;
      v.Pos = v.Min;
    }
  }
  if (wantV) {
    bool up = true, down = true;
    if (!disableArrows && LineCount() > linesInWindow_) {
    } else if (topLine_ < 2 && LineCount() <= linesInWindow_) {
      up = down = false;
    } else {
      if (topLine_ < 2) up = false;
      // The down arrow is disabled only when the window's last row is exactly the last line.
      if (LineCount() - topLine_ - linesInWindow_ + 1 == 0) down = false;
    }
    scrollArrows_[1] = {up, down};
  }
  host_->SetScrollInfo(sbVertical, v);
}

void TCustomCodeEdit::Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos) {
  if (Bar == sbHorizontal) {
    // Under eoScrollByOneLess a page keeps one column or row of the old view on screen.
    const int page = HasOption(eoScrollByOneLess) ? charsInWindow_ - 1 : charsInWindow_;
    switch (Code) {
      case scLineUp:
        SetLeftChar(leftChar_ - 1);
        break;
      case scLineDown:
        SetLeftChar(leftChar_ + 1);
        break;
      case scPageUp:
        SetLeftChar(leftChar_ - page);
        break;
      case scPageDown:
        SetLeftChar(leftChar_ + page);
        break;
      case scPosition:
      case scTrack:
        // Only the low 16 bits of Pos are taken as the column.
        SetLeftChar(Pos & 0xFFFF);
        break;
      case scTop:
        SetLeftChar(1);
        break;
      case scBottom:
        SetLeftChar(maxLeftChar_);
        break;
      default:
        break;
    }
  } else {
    const int page = HasOption(eoScrollByOneLess) ? linesInWindow_ - 1 : linesInWindow_;
    switch (Code) {
      case scLineUp:
        SetTopLine(topLine_ - 1);
        break;
      case scLineDown:
        SetTopLine(topLine_ + 1);
        break;
      case scPageUp:
        SetTopLine(topLine_ - page);
        break;
      case scPageDown:
        SetTopLine(topLine_ + page);
        break;
      case scTop:
        SetTopLine(1);
        break;
      case scBottom:
        SetTopLine(LineCount());
        break;
      case scPosition:
      case scTrack: {
        int line = Pos;
        // This undoes the scaling done in UpdateScrollBars when there are more than 32767 lines.
        if (LineCount() > 32767) line = MulDiv(LineCount() + linesInWindow_ - 1, Pos, 32767);
        SetTopLine(line);
        if (HasOption(eoShowScrollHint) && editHost_ && host_) {
          const std::string hint =
              scrollHintFormat_ == shfTopLineOnly
                  ? Format("Top Line: %d", topLine_)
                  : Format("%d - %d", topLine_,
                           topLine_ + IntMin(linesInWindow_, LineCount() - topLine_));
          TFont hintFont;
          const TSize ext = Fonts().TextExtent(hintFont, hint);
          // The hint is at most 200 pixels wide and sits 4 pixels in from the right edge.
          const int hintW = IntMin(200, ext.cx + 6), hintH = ext.cy + 4;
          const TRect client = host_->ClientRect();
          int y = 10;
          if (HasOption(eoScrollHintFollows)) {
            const TScrollInfo info = host_->GetScrollInfo(sbVertical);
            constexpr int h = 17;  // height of a scroll-bar arrow
            const int range = IntMax(1, info.Max);
            // The hint follows the thumb between the two arrows. Example: client height 434 and
            // position 50 of 100 give y = 17 + 200 + hintH/2.
            y = h + RoundHalfAway(double(client.Height() - 2 * h) * info.Pos / range) + hintH / 2;
          }
          const int x = client.Width() - hintW - 4;
          editHost_->ShowScrollHint(hint, editHost_->ClientToScreen(TPoint(x, y)),
                                    scrollHintColor_);
        }
        break;
      }
      case scEndScroll:
        if (editHost_) editHost_->HideScrollHint();
        break;
      default:
        break;
    }
  }
  if (host_) host_->Update();
}

// ---- repainting ---------------------------------------------------------------------------

void TCustomCodeEdit::Invalidate() {
  if (host_ && visible_) host_->Invalidate();
}

void TCustomCodeEdit::InvalidateLines(int FirstLine, int LastLine) {
  if (!host_) return;
  // Text rows are repainted from the gutter's edge to the client's right. Gutter rows use 0 to
  // gutterWidth_, and RepaintLine covers both.
  InvalidateRows(FirstLine, LastLine, gutterWidth_, host_->ClientRect().Right);
}

void TCustomCodeEdit::InvalidateGutterLines(int FirstLine, int LastLine) {
  InvalidateRows(FirstLine, LastLine, 0, gutterWidth_);
}

void TCustomCodeEdit::InvalidateRows(int FirstLine, int LastLine, int Left, int Right) {
  if (!host_ || !visible_) return;
  TRect r;
  // Passing -1, -1 covers the full client height between Left and Right.
  if (FirstLine == -1 && LastLine == -1) {
    r = Rect(Left, 0, Right, host_->ClientRect().Bottom);
  } else {
    if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
    FirstLine = IntMax(FirstLine, topLine_);
    LastLine = IntMin(LastLine, topLine_ + linesInWindow_);
    if (LastLine < FirstLine) return;
    r = Rect(Left, lineHeight_ * (FirstLine - topLine_), Right,
             lineHeight_ * (LastLine - topLine_ + 1));
  }
  if (r.IsEmpty()) return;
  // While the line list is changing the rows are collected and repainted
  // together when the change is finished.
  if (stateFlags_ & sfLinesChanging)
    UnionRect(invalidateRect_, invalidateRect_, r);
  else
    host_->InvalidateRect(r);
}

void TCustomCodeEdit::RepaintLine(int Line) {
  if (!host_ || Line < 1 || Line > LineCount()) return;
  InvalidateRows(Line, Line, 0, host_->ClientRect().Right);
}

void TCustomCodeEdit::DecPaintLock() {
  // The count never drops below zero. Deferred scroll-bar and caret work runs only when it reaches
  // zero.
  if (paintLock_ > 0) --paintLock_;
  if (paintLock_ != 0) return;
  if (host_) {
    if (stateFlags_ & sfScrollbarChanged) UpdateScrollBars();
    if (stateFlags_ & sfCaretChanged) UpdateCaret();
  }
  // Amid an edit the status changes are told once the edit is done.
  if (statusChanges_ != 0 && editDepth_ == 0) FireStatusChange();
}

// ---- the caret's shape and place -------------------------------------------------------------

TCustomCodeEdit::TCaretShape TCustomCodeEdit::CaretShape() const {
  TCaretShape s;
  // The fields are width, height, x offset and y offset. Example: with line height 16, h is 14, a
  // half block is 7 high starting 7 down, and the horizontal line is 2 high at y 14.
  const int h = IntMax(1, lineHeight_ - 2);
  switch (insertMode_ ? insertCaret_ : overwriteCaret_) {
    case ctHorizontalLine:
      s = {charWidth_, 2, 0, lineHeight_ - 2};
      break;
    case ctHalfBlock:
      s = {charWidth_, IntMax(1, h / 2), 0, h / 2};
      break;
    case ctBlock:
      s = {charWidth_, h, 0, 0};
      break;
    default:
      // The default is a 2-pixel bar that starts one pixel left of the column.
      s = {2, h, -1, 0};
      break;
  }
  return s;
}

void TCustomCodeEdit::UpdateCaret() {
  if (!host_) return;
  // Without focus, and unless alwaysShowCaret_ is set, the position is flagged and applied later.
  if (paintLock_ > 0 || (!host_->Focused() && !alwaysShowCaret_)) {
    stateFlags_ |= sfCaretChanged;
    return;
  }
  stateFlags_ &= uint16_t(~sfCaretChanged);
  const TCaretShape shape = CaretShape();
  const int cx = CaretXPix() + shape.OffsetX;
  const int cy = CaretYPix() + shape.OffsetY + 1;
  const TRect client = host_->ClientRect();
  host_->SetCaretPos(cx, cy);
  // The caret is hidden whenever it falls over the gutter or outside the client area, such as
  // after horizontal scrolling.
  if (cx < gutterWidth_ || !client.Contains(IntMax(cx, client.Left), cy) || cx >= client.Right)
    HideCaret();
  else
    ShowCaret();
  // The input-method composition window is kept at the caret.
  if (editHost_) editHost_->SetCompositionPos(cx, cy);
}

void TCustomCodeEdit::HideCaret() {
  // sfCaretVisible mirrors the host caret, so hide and show calls are never repeated.
  if (!(stateFlags_ & sfCaretVisible)) return;
  if (host_) host_->HideCaret();
  stateFlags_ &= uint16_t(~sfCaretVisible);
}

void TCustomCodeEdit::ShowCaret() {
  if (HasOption(eoNoCaret) || (stateFlags_ & sfCaretVisible) || !host_) return;
  host_->ShowCaret();
  stateFlags_ |= sfCaretVisible;
}

void TCustomCodeEdit::InitializeCaret() {
  if (!host_) return;
  const TCaretShape shape = CaretShape();
  // The old caret is hidden before a new one of the current shape is created. A caret is created
  // only when the control is focused or always shows it.
  if (stateFlags_ & sfCaretVisible) host_->HideCaret();
  stateFlags_ &= uint16_t(~sfCaretVisible);
  if (host_->Focused() || alwaysShowCaret_) {
    host_->CreateCaret(shape.Width, shape.Height);
    UpdateCaret();
  }
}

// ---- auto-scroll -----------------------------------------------------------------------------

void TCustomCodeEdit::ComputeScroll(int X, int Y) {
  if (!host_) return;
  const TRect client = host_->ClientRect();
  // Distances past an edge become whole columns. Adding one width makes any overshoot count: X 5
  // pixels past the right edge with charWidth 8 gives (5+8)/8 = 1.
  int dx = X - gutterWidth_ - charsInWindow_ * charWidth_;
  if (dx > 0) dx += charWidth_;
  scrollDeltaX_ = IntMax(dx / charWidth_, 0);
  if (scrollDeltaX_ == 0) {
    int left = X - gutterWidth_;
    // Left of the text, 3 pixels out gives (-3-8)/8 = -1, since the division truncates toward
    // zero.
    if (left < 0) left -= charWidth_;
    scrollDeltaX_ = IntMin(left / charWidth_, 0);
  }
  int dy = Y - linesInWindow_ * lineHeight_;
  if (dy > 0) dy += lineHeight_;
  scrollDeltaY_ = IntMax(dy / lineHeight_, 0);
  if (scrollDeltaY_ == 0) {
    int top = Y;
    if (top < 0) top -= lineHeight_;
    scrollDeltaY_ = IntMin(top / lineHeight_, 0);
  }
  (void)client;
  const bool run = scrollDeltaX_ != 0 || scrollDeltaY_ != 0;
  // autoScrollTimer_ keeps the timer started once. It is stopped when both deltas fall to zero.
  if (run && !autoScrollTimer_) {
    host_->SetTimer(AutoScrollTimerId, AutoScrollInterval);
    autoScrollTimer_ = true;
  } else if (!run && autoScrollTimer_) {
    host_->KillTimer(AutoScrollTimerId);
    autoScrollTimer_ = false;
  }
}

void TCustomCodeEdit::AutoScrollTick() {
  TPaintLockScope lock(*this);
  const TPoint ptr = PointerPos();
  TPoint c = PixelsToRowColumn(ptr.X, ptr.Y);
  // After scrolling, the caret goes to the column just exposed on the pointer's row, and the
  // selection's moving end follows it.
  if (scrollDeltaX_ != 0) {
    SetLeftChar(leftChar_ + scrollDeltaX_);
    int x = leftChar_;
    if (scrollDeltaX_ > 0) x += charsInWindow_;
    SetCaretXY(DisplayToCaretColumn(TPoint(x, c.Y)));
    SetBlockEnd(CaretXY());
  }
  if (scrollDeltaY_ != 0) {
    // Holding Shift scrolls vertically by whole windows.
    if (HeldShift() & ssShift)
      SetTopLine(topLine_ + scrollDeltaY_ * linesInWindow_);
    else
      SetTopLine(topLine_ + scrollDeltaY_);
    int y = topLine_;
    // The caret goes to the first or last visible row, keeping its column.
    if (scrollDeltaY_ > 0) y += linesInWindow_ - 1;
    SetCaretXY(TPoint(caretX_, y));
    SetBlockEnd(CaretXY());
  }
}

void TCustomCodeEdit::Timer(int Id) {
  if (Id == AutoScrollTimerId) AutoScrollTick();
}

void TCustomCodeEdit::CaptureChanged() {
  // Losing mouse capture stops auto-scroll and clears both deltas, so a later tick cannot move the
  // selection.
  if (!autoScrollTimer_) return;
  if (host_) host_->KillTimer(AutoScrollTimerId);
  autoScrollTimer_ = false;
  scrollDeltaX_ = scrollDeltaY_ = 0;
}

TPoint TCustomCodeEdit::PointerPos() const {
  // Without an edit host, the last recorded pointer position is used, and no keys count as held.
  return editHost_ ? editHost_->CursorPos() : lastPointer_;
}

TShiftState TCustomCodeEdit::HeldShift() const {
  return editHost_ ? editHost_->KeyboardShift() : 0;
}

// ---- soft word wrap ---------------------------------------------------------------------------

void TCustomCodeEdit::SetWordWrap(bool Value) {
  if (wordWrap_ == Value) return;
  // Wrapping moves the text between lines; the text stays the same.
  TEditScope edit(*this);
  // Nothing is done when the wrap setting is unchanged.
  ApplyWordWrap(Value);
}

void TCustomCodeEdit::ApplyWordWrap(bool Value) {
  TPaintLockScope lock(*this);
  wordWrap_ = Value;
  if (Value) {
    // Column selection cannot work on wrapped rows, so Alt-column mode is saved and turned off. It
    // is put back when wrap is turned off, but only if it was set before.
    savedAltColumnMode_ = HasOption(eoAltSetsColumnMode);
    options_ &= ~eoAltSetsColumnMode;
    if (selectionMode_ == smColumn) selectionMode_ = smNormal;
  } else if (savedAltColumnMode_) {
    options_ |= eoAltSetsColumnMode;
  }
  // The caret, the selection and the marks stay on their characters; the
  // caret keeps its distance from the top of the window.
  const int d = caretY_ - topLine_;
  const TPoint caret = CaretXY(), anchor = blockBegin_, moving = blockEnd_;
  const TTextPlaces places = TakeTextPlaces();
  // Rows are wrapped at the window's width, or at the default width while the window has none.
  lines_->SetWrapWidth(charsInWindow_ > 0 ? charsInWindow_ : CODE_DEFAULT_WRAP_WIDTH);
  SwitchRows(Value);
  PutTextPlaces(places);
  if (caretX_ != caret.X) NoteStatusChange(scCaretX);
  if (caretY_ != caret.Y) NoteStatusChange(scCaretY);
  if (blockBegin_ != anchor || blockEnd_ != moving) NoteStatusChange(scSelection);
  UpdateLastCaretX();
  stateFlags_ |= sfCaretChanged | sfScrollbarChanged;
  // The rows changed, so the highlighter's stored range states must be rebuilt.
  if (highlighter_) RescanAll();
  if (Value) SetLeftChar(1);
  if (gutter_->ShowLineNumbers() && gutter_->AutoSize()) gutter_->AutoSizeDigitCount(LineCount());
  // Restoring the saved distance d keeps the caret on the same screen row it was on before the
  // rewrap.
  SetTopLine(caretY_ - d);
  EnsureCursorPosVisible();
  UpdateScrollBars();
  Invalidate();
}

void TCustomCodeEdit::SwitchRows(bool Wrapped) {
  // The line list's change notifications would collapse the selection and
  // count lines that are about to be rows again.
  TCodeEditStringList::TListEvent changing = std::move(lines_->OnChanging);
  TCodeEditStringList::TListEvent changed = std::move(lines_->OnChange);
  // TFinally puts the handlers back even if SetWordWrap throws.
  lines_->OnChanging = lines_->OnChange = nullptr;
  TFinally restore([&] {
    lines_->OnChanging = std::move(changing);
    lines_->OnChange = std::move(changed);
  });
  lines_->SetWordWrap(Wrapped);
  // The text is the same: what an edit changes from here on is a window of
  // its lines.
  lines_->BeginChanges();
}

std::vector<int> TCustomCodeEdit::LineHeads() const {
  // The result holds the 0-based indices of rows that start a text line, in order. Example: if
  // rows 2 and 3 continue row 1, the heads are {0, 1, 4}.
  std::vector<int> heads;
  for (int i = 0; i < LineCount(); ++i)
    if (i == 0 || !lines_->IsContinuationLine(i)) heads.push_back(i);
  return heads;
}

TPoint TCustomCodeEdit::RowToText(TPoint P, const std::vector<int>& Heads) const {
  const int count = LineCount();
  if (P.Y < 1 || count == 0) return P;
  // Rows past the end keep their distance past the last text line.
  if (P.Y > count) return TPoint(P.X, int(Heads.size()) + P.Y - count);
  const int row = P.Y - 1;
  // upper_bound counts the heads at or before the row, which gives its 1-based text line.
  const int line = int(std::upper_bound(Heads.begin(), Heads.end(), row) - Heads.begin());
  int x = P.X;
  // On a row that the next one continues, X is held to the row's end, and the lengths of earlier
  // rows of the line are added. Example with heads {0,1,4} and rows 2 and 3 of length 10 and 8:
  // (3,4) becomes (21,2).
  if (row + 1 < count && lines_->IsContinuationLine(row + 1)) x = IntMin(x, LineChars(P.Y) + 1);
  for (int i = Heads[size_t(line - 1)]; i < row; ++i) x += LineChars(i + 1);
  return TPoint(x, line);
}

TPoint TCustomCodeEdit::TextToRow(TPoint P, const std::vector<int>& Heads) const {
  const int count = LineCount();
  if (P.Y < 1 || count == 0) return P;
  if (P.Y > int(Heads.size())) return TPoint(P.X, count + P.Y - int(Heads.size()));
  int row = Heads[size_t(P.Y - 1)], x = P.X;
  while (row + 1 < count && lines_->IsContinuationLine(row + 1)) {
    const int n = LineChars(row + 1);
    // The walk stops while X is at most the row's length plus one, so a boundary stays at the end
    // of the earlier row. Example: (21,2) goes back to (3,4), and (11,2) stays (11,2) rather than
    // (1,3).
    if (x - 1 <= n) break;
    x -= n;
    ++row;
  }
  return TPoint(x, row + 1);
}

TCustomCodeEdit::TTextPlaces TCustomCodeEdit::TakeTextPlaces() const {
  const std::vector<int> heads = LineHeads();
  TTextPlaces places;
  places.Caret = RowToText(CaretXY(), heads);
  places.BlockBegin = RowToText(blockBegin_, heads);
  places.BlockEnd = RowToText(blockEnd_, heads);
  for (int i = 0; i < marks_->Count(); ++i) {
    const TCodeEditMark* m = marks_->Items(i);
    // A mark without a column stands for its whole line.
    places.Marks.push_back(m->Column() >= 1
                               ? RowToText(TPoint(m->Column(), m->Line()), heads)
                               : TPoint(m->Column(), RowToText(TPoint(1, m->Line()), heads).Y));
  }
  return places;
}

void TCustomCodeEdit::PutTextPlaces(const TTextPlaces& Places) {
  const std::vector<int> heads = LineHeads();
  const TPoint caret = TextToRow(Places.Caret, heads);
  caretX_ = caret.X;
  caretY_ = caret.Y;
  blockBegin_ = TextToRow(Places.BlockBegin, heads);
  blockEnd_ = TextToRow(Places.BlockEnd, heads);
  // Marks are matched by index, up to the shorter of the two counts.
  for (int i = 0; i < marks_->Count() && size_t(i) < Places.Marks.size(); ++i) {
    TCodeEditMark* m = marks_->Items(i);
    const TPoint p = Places.Marks[size_t(i)];
    if (p.X >= 1) {
      const TPoint at = TextToRow(p, heads);
      m->SetColumn(at.X);
      m->SetLine(at.Y);
    } else {
      m->SetLine(TextToRow(TPoint(1, p.Y), heads).Y);
    }
  }
}

void TCustomCodeEdit::EnterTextLines() {
  // The depth is counted even when not wrapped, so every call must be paired with LeaveTextLines.
  // Only the outermost call joins the rows, and the paint lock taken here is released there.
  if (textLinesDepth_++ > 0 || !lines_->WordWrap()) return;
  IncPaintLock();
  // The row view is saved, so LeaveTextLines can tell what the change moved and restore the scroll
  // position.
  joined_.RowCaret = CaretXY();
  joined_.RowBlockBegin = blockBegin_;
  joined_.RowBlockEnd = blockEnd_;
  joined_.TopLine = topLine_;
  joined_.LeftChar = leftChar_;
  joined_.LastCaretX = lastCaretX_;
  joined_.ShowCaret = joined_.ToMiddle = false;
  const TTextPlaces places = TakeTextPlaces();
  joined_.Caret = places.Caret;
  SwitchRows(false);
  PutTextPlaces(places);
  rowsJoined_ = true;
}

void TCustomCodeEdit::LeaveTextLines() {
  // rowsJoined_ is cleared before rewrapping so the EnsureCursorPosVisibleEx call at the end acts
  // instead of deferring again.
  if (--textLinesDepth_ > 0 || !rowsJoined_) return;
  rowsJoined_ = false;
  // The lines are wrapped again whatever happens, and the paint lock taken
  // on joining them is given back.
  TFinally unlock([this] { DecPaintLock(); });
  const TTextPlaces places = TakeTextPlaces();
  SwitchRows(true);
  PutTextPlaces(places);
  if (caretX_ != joined_.RowCaret.X) NoteStatusChange(scCaretX);
  if (caretY_ != joined_.RowCaret.Y) NoteStatusChange(scCaretY);
  if (blockBegin_ != joined_.RowBlockBegin || blockEnd_ != joined_.RowBlockEnd)
    NoteStatusChange(scSelection);
  // lastCaretX_ is recomputed only if the caret's text place moved or lastCaretX_ was changed
  // while the rows were joined.
  if (places.Caret != joined_.Caret || lastCaretX_ != joined_.LastCaretX) UpdateLastCaretX();
  stateFlags_ |= sfCaretChanged | sfScrollbarChanged;
  if (highlighter_) RescanAll();
  if (gutter_->ShowLineNumbers() && gutter_->AutoSize()) gutter_->AutoSizeDigitCount(LineCount());
  // What the change did to the view was done on the lines: the view of the
  // rows is as it was, with the caret brought into it where the change
  // asked for that.
  SetLeftChar(joined_.LeftChar);
  SetTopLine(joined_.TopLine);
  if (joined_.ShowCaret) EnsureCursorPosVisibleEx(joined_.ToMiddle);
  Invalidate();
}

}  // namespace qv
