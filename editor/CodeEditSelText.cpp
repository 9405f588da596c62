// The editor control: the selected text, the insertion primitive in the
// three selection modes, and indentation helpers.
#include <algorithm>

#include "editor/CodeEdit.h"
#include "editor/CodeEditPrivate.h"

namespace qv {

using namespace codeedit;

namespace {

std::u32string TrimRight32(std::u32string S) {
  while (!S.empty() && S.back() == U' ') S.pop_back();
  return S;
}

}  // namespace

// ---- small primitives ----------------------------------------------------------------

void TCustomCodeEdit::SetCaretInternal(TPoint P) {
  P.X = IntMax(1, P.X);
  P.Y = IntMax(1, P.Y);
  if (P.X != caretX_) NoteStatusChange(scCaretX);
  if (P.Y != caretY_) NoteStatusChange(scCaretY);
  caretX_ = P.X;
  caretY_ = P.Y;
  UpdateLastCaretX();
  stateFlags_ |= sfCaretChanged | sfScrollbarChanged;
}

void TCustomCodeEdit::SelectRange(TPoint Begin, TPoint End) {
  const int maxY = IntMax(1, LineCount());
  Begin.Y = IntClamp(Begin.Y, 1, maxY);
  End.Y = IntClamp(End.Y, 1, maxY);
  Begin.X = IntMax(1, Begin.X);
  End.X = IntMax(1, End.X);
  const int lo = IntMin(IntMin(Begin.Y, End.Y), IntMin(blockBegin_.Y, blockEnd_.Y));
  const int hi = IntMax(IntMax(Begin.Y, End.Y), IntMax(blockBegin_.Y, blockEnd_.Y));
  if (Begin == blockBegin_ && End == blockEnd_) return;
  blockBegin_ = Begin;
  blockEnd_ = End;
  InvalidateLines(lo, hi);
  NoteStatusChange(scSelection);
}

void TCustomCodeEdit::CollapseSelection(TPoint At) {
  const int lo = IntMin(blockBegin_.Y, blockEnd_.Y), hi = IntMax(blockBegin_.Y, blockEnd_.Y);
  const bool had = SelAvail();
  blockBegin_ = blockEnd_ = At;
  if (had) {
    InvalidateLines(lo, hi);
    NoteStatusChange(scSelection);
  }
}

// ---- column ranges --------------------------------------------------------------------

void TCustomCodeEdit::ColumnDisplayRange(int& From, int& To) const {
  ColumnDisplayRangeOf(blockBegin_, blockEnd_, From, To);
}

void TCustomCodeEdit::ColumnDisplayRangeOf(TPoint Anchor, TPoint Moving, int& From, int& To) const {
  From = CaretToDisplayColumn(Anchor).X;
  To = CaretToDisplayColumn(Moving).X;
  if (From > To) std::swap(From, To);
}

void TCustomCodeEdit::ColumnRange(int Line, int DisplayFrom, int DisplayTo, int& First,
                                  int& Last) const {
  First = DisplayToCaretColumn(TPoint(DisplayFrom, Line)).X;
  Last = DisplayToCaretColumn(TPoint(DisplayTo, Line)).X;
  if (Last < First) Last = First;
}

// ---- the selected text -----------------------------------------------------------------

bool TCustomCodeEdit::BlockHoldsText(TPoint Anchor, TPoint Moving, TCodeSelectionMode Mode) {
  return !(Anchor.X == Moving.X && (Anchor.Y == Moving.Y || Mode == smColumn));
}

std::string TCustomCodeEdit::GetSelTextEx(bool PadColumns) const {
  if (!SelAvail()) return std::string();
  return TextOfBlock(blockBegin_, blockEnd_, selectionMode_, PadColumns);
}

std::string TCustomCodeEdit::TextOfBlock(TPoint Anchor, TPoint Moving, TCodeSelectionMode Mode,
                                         bool PadColumns) const {
  const TPoint b = EarlierPoint(Anchor, Moving), e = LaterPoint(Anchor, Moving);
  const int count = LineCount();
  // Rows of word wrap that continue a line follow it without a break.
  auto breakBefore = [this](int Row) { return lines_->IsContinuationLine(Row - 1) ? "" : "\r\n"; };
  std::string r;
  switch (Mode) {
    case smNormal: {
      if (b.Y < 1 || b.Y > count) return r;
      if (b.Y == e.Y) return CharCopy(LineRef(b.Y), b.X, e.X - b.X);
      r = CharCopy(LineRef(b.Y), b.X);
      for (int y = b.Y + 1; y < e.Y && y <= count; ++y) {
        r += breakBefore(y);
        r += LineRef(y);
      }
      r += breakBefore(e.Y);
      if (e.Y <= count) r += CharCopy(LineRef(e.Y), 1, e.X - 1);
      return r;
    }
    case smLine: {
      const int last = IntMin(e.Y, count);
      for (int y = b.Y; y <= last; ++y) {
        r += LineStr(y);
        if (y < count) r += breakBefore(y + 1);
      }
      return r;
    }
    case smColumn: {
      int from = 0, to = 0;
      ColumnDisplayRangeOf(Anchor, Moving, from, to);
      const int y1 = IntMin(Anchor.Y, Moving.Y), y2 = IntMin(IntMax(Anchor.Y, Moving.Y), count);
      for (int y = y1; y <= y2; ++y) {
        int first = 0, last = 0;
        ColumnRange(y, from, to, first, last);
        std::u32string row = U32(CharCopy(LineStr(y), first, last - first));
        if (PadColumns) row = PadRight(row, last - first);
        r += U8(row);
        if (y < y2) r += "\r\n";
      }
      return r;
    }
  }
  return r;
}

// ---- deleting the selection ---------------------------------------------------------------

void TCustomCodeEdit::DeleteSelection() {
  const TPoint b = BlockBegin(), e = BlockEnd();
  const int count = LineCount();
  switch (selectionMode_) {
    case smNormal: {
      if (b.Y > count) {
        SetCaretInternal(b);
        return;
      }
      const int lastY = IntMin(e.Y, count);
      std::string s = CharCopy(LineStr(b.Y), 1, b.X - 1);
      if (e.Y <= count) s += CharCopy(LineStr(e.Y), e.X);
      lines_->Put(b.Y - 1, s);
      if (lastY > b.Y) lines_->DeleteLines(b.Y, lastY - b.Y);
      SetCaretInternal(b);
      ShiftMarksAfterDelete(b.Y, lastY - b.Y);
      PushPendingDeletion();
      // The blanks the deletion leaves at the end of the joined line go
      // after it.
      if (HasOption(eoScrollPastEol)) TrimLineTail(b.Y);
      break;
    }
    case smLine: {
      const int first = IntMin(b.Y, count), last = IntMin(e.Y, count);
      if (first < 1) break;
      if (last == count) {
        lines_->Put(last - 1, std::string());
        if (last > first) lines_->DeleteLines(first - 1, last - first);
      } else {
        lines_->DeleteLines(first - 1, last - first + 1);
      }
      SetCaretInternal(TPoint(1, first));
      ShiftMarksAfterDelete(first - 1, last - first + 1);
      PushPendingDeletion();
      break;
    }
    case smColumn: {
      int from = 0, to = 0;
      ColumnDisplayRange(from, to);
      const int y1 = IntMin(blockBegin_.Y, blockEnd_.Y);
      const int y2 = IntMin(IntMax(blockBegin_.Y, blockEnd_.Y), count);
      {
        // Each row's item once the row is taken, the rows one action; then
        // the blanks the rows leave at line ends.
        TUndoBlockScope block(*undoList_);
        for (int y = y1; y <= y2; ++y) {
          int first = 0, last = 0;
          ColumnRange(y, from, to, first, last);
          std::u32string line = U32(LineStr(y));
          const int len = int(line.size());
          if (first > len) continue;
          line.erase(size_t(first - 1), size_t(IntMin(last, len + 1) - first));
          lines_->Put(y - 1, U8(line));
          PushPendingDeletion(y);
        }
      }
      SetCaretInternal(DisplayToCaretColumn(TPoint(from, y1)));
      for (int y = y1; y <= y2; ++y) TrimLineTail(y);
      break;
    }
  }
}

// ---- inserting --------------------------------------------------------------------------------

int TCustomCodeEdit::InsertTextNormal(const std::string& Value) {
  EnsureALine();
  const int y = IntClamp(caretY_, 1, LineCount());
  const int x = caretX_;
  const std::u32string line = U32(LineStr(y));
  const std::u32string left =
      PadRight(line.substr(0, size_t(IntMin(x - 1, int(line.size())))), x - 1);
  const std::u32string right =
      x - 1 < int(line.size()) ? line.substr(size_t(x - 1)) : std::u32string();
  const std::vector<std::string> pieces = SplitPieces(Value);
  const int breaks = int(pieces.size()) - 1;
  const bool trim = TrimOn();
  // Where the inserted text (with the blanks that pad a short line) begins.
  lastInsertPos_ = TPoint(IntMin(x, int(line.size()) + 1), y);
  // The line the text starts in keeps what stood left of the caret as it
  // is; the lines the further pieces fill lose their trailing blanks: the
  // lines between, which hold inserted text only, at once, the last, which
  // ends in what stood right of the caret, once the insertion is recorded.
  if (breaks == 0) {
    const std::u32string piece = U32(pieces[0]);
    lines_->Put(y - 1, U8(left + piece + right));
    SetCaretInternal(TPoint(int(left.size() + piece.size()) + 1, y));
    lastInsertEnd_ = CaretXY();
    return 0;
  }
  lines_->Put(y - 1, U8(left + U32(pieces[0])));
  lines_->InsertLines(y, breaks);
  for (int i = 1; i < breaks; ++i) {
    const std::string& piece = pieces[size_t(i)];
    lines_->Put(y - 1 + i, trim ? TrimTrailingSpaces(piece) : piece);
  }
  const std::u32string lastPiece = U32(pieces[size_t(breaks)]), last = lastPiece + right;
  lines_->Put(y - 1 + breaks, U8(last));
  // The text inserted ends before what stood right of the caret, its own
  // blanks included: those the trimming takes are taken from there.
  lastInsertEnd_ = TPoint(int(lastPiece.size()) + 1, y + breaks);
  if (trim) pendingTrims_.push_back(TPoint(1, y + breaks));
  const int lastLen = int((trim ? TrimRight32(last) : last).size());
  const int rightLen = int((trim ? TrimRight32(right) : right).size());
  SetCaretInternal(TPoint(IntMax(1, lastLen + 1 - rightLen), y + breaks));
  return breaks;
}

void TCustomCodeEdit::InsertTextColumn(const std::string& Value, bool AddToUndoList,
                                       TCodeChangeReason Reason) {
  const std::vector<std::string> pieces = SplitPieces(Value);
  const int y = IntMax(1, caretY_);
  const bool record = AddToUndoList || pasting_;
  EnsureALine();
  // Lines missing below the text are added first, as one insertion of line
  // breaks that undo takes away again.
  const int lastNeeded = y + int(pieces.size()) - 1;
  if (lastNeeded > LineCount()) {
    const int count = LineCount();
    const TPoint endOfText(LineChars(count) + 1, count);
    for (int i = count; i < lastNeeded; ++i) lines_->Add(std::string());
    if (record)
      undoList_->AddChange(urInsert, endOfText, TPoint(1, lastNeeded), std::string(), smNormal);
    else
      NoteInexactChange();
  }
  // Every row goes to the caret's display column of its own line.
  const int display = CaretToDisplayColumn(TPoint(caretX_, y)).X;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int line = y + int(i);
    const std::u32string piece = U32(pieces[i]);
    // An empty row leaves its line alone (no blanks pad a short line).
    if (piece.empty()) continue;
    const int x = DisplayToCaretColumn(TPoint(display, line)).X;
    std::u32string s = U32(LineStr(line));
    const int len = int(s.size());
    const int padFrom = IntMin(x, len + 1);
    if (x - 1 <= len)
      s.insert(size_t(x - 1), piece);
    else
      s = PadRight(std::move(s), x - 1) + piece;
    lines_->Put(line - 1, U8(s));
    // The item covers the padding too, so undo leaves the line as it was;
    // blanks trimmed off the line go after it.
    if (record)
      undoList_->AddChange(Reason, TPoint(padFrom, line), TPoint(x + int(piece.size()), line),
                           std::string(), smNormal);
    TrimLineTail(line, 1, record);
  }
  const int lastX = DisplayToCaretColumn(TPoint(display, lastNeeded)).X;
  SetCaretInternal(TPoint(lastX + int(UTF8CharCount(pieces.back())), lastNeeded));
}

int TCustomCodeEdit::InsertTextLine(const std::string& Value) {
  const std::vector<std::string> pieces = SplitPieces(Value);
  const bool trim = TrimOn();
  // The lines inserted lose their trailing blanks at once; the line the
  // last piece goes in front of, once the insertion is recorded.
  auto trimmed = [trim](const std::string& s) { return trim ? TrimTrailingSpaces(s) : s; };
  EnsureALine();
  int y = IntMax(1, caretY_);
  if (y > LineCount()) {
    // The caret below the text: the pieces become lines after its last
    // line, which is text put in at that line's end after a line break,
    // and so recorded.
    const int count = LineCount();
    lastInsertPos_ = TPoint(LineChars(count) + 1, count);
    for (const std::string& piece : pieces) lines_->Add(trimmed(piece));
    lastInsertEnd_ = TPoint(LineChars(LineCount()) + 1, LineCount());
    SetCaretInternal(TPoint(int(UTF8CharCount(pieces.back())) + 1, LineCount()));
    return int(pieces.size()) - 1;
  }
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    lines_->Insert(y - 1, trimmed(pieces[i]));
    ++y;
  }
  const std::string& last = pieces.back();
  lines_->Put(y - 1, last + LineStr(y));
  if (trim) pendingTrims_.push_back(TPoint(1, y));
  SetCaretInternal(TPoint(int(UTF8CharCount(last)) + 1, y));
  lastInsertEnd_ = CaretXY();
  return int(pieces.size()) - 1;
}

void TCustomCodeEdit::SetSelTextPrimitive(TCodeSelectionMode Mode, const std::string& Value) {
  TEditScope edit(*this);
  TTextLinesScope textLines(*this);
  // Nothing of it is recorded, the blanks it trims neither.
  LockUndoLists();
  TFinally unlock([this] { UnlockUndoLists(); });
  SetSelTextPrimitiveEx(Mode, Value, false);
}

void TCustomCodeEdit::SetSelTextPrimitiveEx(TCodeSelectionMode Mode, const std::string& Value,
                                            bool AddToUndoList, TCodeChangeReason ColumnReason,
                                            TCodeChangeReason RecordAs) {
  // The deletion's items recorded for it go with it, or not at all.
  TFinally dropPending([this] {
    pendingDeletion_.clear();
    pendingPushed_ = 0;
  });
  if (readOnly_) return;
  TPaintLockScope lock(*this);
  pendingTrims_.clear();
  lines_->BeginUpdate();
  TFinally endUpdate([this] { lines_->EndUpdate(); });
  if (SelAvail()) {
    DeleteSelection();
    blockBegin_ = blockEnd_ = CaretXY();
  }
  if (Mode == smLine) caretX_ = 1;
  // Nothing inserted past the end of a line (blanks trimmed by the
  // deletion) or of the text is inserted at its end.
  lastInsertPos_ = CaretXY();
  if (Value.empty()) {
    lastInsertPos_.Y = IntClamp(caretY_, 1, IntMax(1, LineCount()));
    lastInsertPos_.X = IntClamp(caretX_, 1, LineChars(lastInsertPos_.Y) + 1);
  }
  lastInsertEnd_ = lastInsertPos_;
  if (!Value.empty()) {
    const int startY = caretY_;
    switch (Mode) {
      case smNormal: {
        const int n = InsertTextNormal(Value);
        ShiftMarksAfterInsert(startY + 1, n);
        break;
      }
      case smColumn:
        InsertTextColumn(Value, AddToUndoList, ColumnReason);
        break;
      case smLine: {
        const int n = InsertTextLine(Value);
        ShiftMarksAfterInsert(startY, n);
        break;
      }
    }
    EnsureCursorPosVisible();
  }
  // The insertion recorded, then the blanks it leaves at line ends.
  if (RecordAs != urNothing && Mode != smColumn)
    undoList_->AddChange(RecordAs, lastInsertPos_, lastInsertEnd_, std::string(), smNormal);
  TrimPending();
  if (caretY_ < 1) caretY_ = 1;
}

void TCustomCodeEdit::SetSelTextColumn(TPoint BB, TPoint BE, bool AddToUndoList,
                                       const std::string& Value) {
  TPaintLockScope lock(*this);
  TEditScope edit(*this);
  SetCaretInternal(BB);
  blockBegin_ = BB;
  blockEnd_ = BE;
  // The places given are those of the rows.
  TTextLinesScope textLines(*this);
  selectionMode_ = smColumn;
  if (AddToUndoList) {
    // The block taken away is recorded with the rows put in, as one action.
    TUndoBlockScope block(*undoList_);
    if (SelAvail() && !readOnly_) RecordSelectionDeletion(urDelete);
    SetSelTextPrimitiveEx(smColumn, Value, true);
  } else {
    LockUndoLists();
    TFinally unlock([this] { UnlockUndoLists(); });
    SetSelTextPrimitiveEx(smColumn, Value, false);
  }
  NoteStatusChange(scSelection);
}

void TCustomCodeEdit::SetSelText(const std::string& Value) {
  if (readOnly_) return;
  TEditScope edit(*this);
  TTextLinesScope textLines(*this);
  TUndoBlockScope block(*undoList_);
  if (SelAvail()) RecordSelectionDeletion(urDelete);
  const TPoint b = BlockBegin(), e = BlockEnd();
  blockBegin_ = b;
  blockEnd_ = e;
  ReplaceSelectionRecorded(Value, urInsert);
}

void TCustomCodeEdit::ReplaceSelectionRecorded(const std::string& Value, TCodeChangeReason Reason) {
  if (selectionMode_ == smColumn)
    SetSelTextPrimitiveEx(smColumn, Value, true, Reason);
  else
    SetSelTextPrimitiveEx(selectionMode_, Value, false, urPaste, Reason);
}

void TCustomCodeEdit::RemoveSelectedText() {
  if (SelAvail()) SetSelText(std::string());
}

void TCustomCodeEdit::RecordSelectionDeletion(TCodeChangeReason Reason) {
  if (selectionMode_ == smNormal) {
    // Past the end of a line there is no text: the ends are taken to the
    // line ends (of the one empty line of a text without lines), so the
    // item says exactly what goes.
    for (TPoint* p : {&blockBegin_, &blockEnd_})
      if (p->Y >= 1 && p->Y <= IntMax(1, LineCount())) p->X = IntMin(p->X, LineChars(p->Y) + 1);
  }
  if (selectionMode_ != smColumn) {
    if (Reason == urDeleteAfterCaret)
      RecordDeletion(Reason, blockEnd_, blockBegin_, SelTextForUndo(), selectionMode_);
    else
      RecordDeletion(Reason, blockBegin_, blockEnd_, SelTextForUndo(), selectionMode_);
    return;
  }
  int from = 0, to = 0;
  ColumnDisplayRange(from, to);
  const int y1 = IntMin(blockBegin_.Y, blockEnd_.Y);
  const int y2 = IntMin(IntMax(blockBegin_.Y, blockEnd_.Y), LineCount());
  for (int y = y1; y <= y2; ++y) {
    int first = 0, last = 0;
    ColumnRange(y, from, to, first, last);
    const int len = LineChars(y);
    if (first > len) continue;
    last = IntMin(last, len + 1);
    const std::string text = CharCopy(LineStr(y), first, last - first);
    if (!text.empty()) RecordDeletion(Reason, TPoint(first, y), TPoint(last, y), text, smNormal);
  }
}

void TCustomCodeEdit::RecordDeletion(TCodeChangeReason Reason, TPoint Start, TPoint End,
                                     const std::string& Text, TCodeSelectionMode Mode) {
  pendingDeletion_.push_back(TPendingDeletion{Reason, Start, End, Text, Mode});
}

void TCustomCodeEdit::PushPendingDeletion(int Line) {
  // The rows of a column block are recorded and taken in the order of
  // their lines: those of the line are next, and each is looked at once.
  auto push = [this](const TPendingDeletion& d) {
    undoList_->AddChange(d.Reason, d.Start, d.End, d.Text, d.Mode);
  };
  std::vector<TPendingDeletion>& pending = pendingDeletion_;
  size_t& next = pendingPushed_;
  while (next < pending.size() && (Line == 0 || pending[next].Start.Y == Line))
    push(pending[next++]);
  if (next == pending.size() || Line == 0 || pending[next].Start.Y > Line) return;
  // Items out of that order: those of the line go, in the order they
  // were recorded.
  const auto kept =
      std::stable_partition(pending.begin() + std::ptrdiff_t(next), pending.end(),
                            [Line](const TPendingDeletion& d) { return d.Start.Y != Line; });
  for (auto d = kept; d != pending.end(); ++d) push(*d);
  pending.erase(kept, pending.end());
}

void TCustomCodeEdit::DeleteSelectionForCommand() {
  const bool backwards =
      EarlierPoint(blockEnd_, blockBegin_) == blockEnd_ && blockEnd_ != blockBegin_;
  RecordSelectionDeletion(backwards ? urDeleteAfterCaret : urDelete);
  SetSelTextPrimitiveEx(selectionMode_, std::string(), false);
}

// ---- indentation -------------------------------------------------------------------------------

int TCustomCodeEdit::LeftSpacesEx(const std::string& Line, bool WantTabs) const {
  if (Line.empty() || !HasOption(eoAutoIndent)) return 0;
  int n = 0;
  for (size_t i = 0; i < Line.size();) {
    const char32_t c = UTF8NextChar(Line, i);
    if (!IsBlank(c)) break;
    n += (c == U'\t' && WantTabs) ? tabWidth_ : 1;
  }
  return n;
}

std::string TCustomCodeEdit::GetLeftSpacing(int CharCount, bool WantTabs) const {
  CharCount = IntMax(0, CharCount);
  if (WantTabs && !HasOption(eoTabsToSpaces) && CharCount >= tabWidth_)
    return std::string(size_t(CharCount / tabWidth_), '\t') +
           std::string(size_t(CharCount % tabWidth_), ' ');
  return std::string(size_t(CharCount), ' ');
}

}  // namespace qv
