// The editor control: the selected text, the insertion primitive in the
// three selection modes, indentation helpers, and undo and redo.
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

bool IsAfterCaretReason(TCodeChangeReason R) {
  return R == urDeleteAfterCaret || R == urSilentDeleteAfterCaret;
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
      // The deletion was recorded before: the blanks it leaves at the end
      // of the joined line go after it.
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
      break;
    }
    case smColumn: {
      int from = 0, to = 0;
      ColumnDisplayRange(from, to);
      const int y1 = IntMin(blockBegin_.Y, blockEnd_.Y);
      const int y2 = IntMin(IntMax(blockBegin_.Y, blockEnd_.Y), count);
      for (int y = y1; y <= y2; ++y) {
        int first = 0, last = 0;
        ColumnRange(y, from, to, first, last);
        std::u32string line = U32(LineStr(y));
        const int len = int(line.size());
        if (first > len) continue;
        line.erase(size_t(first - 1), size_t(IntMin(last, len + 1) - first));
        StoreLineTrimmed(y - 1, U8(line));
      }
      SetCaretInternal(DisplayToCaretColumn(TPoint(from, y1)));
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
  int y = IntMax(1, caretY_);
  const bool trim = TrimOn();
  // The lines inserted lose their trailing blanks at once; the line the
  // last piece goes in front of, once the insertion is recorded.
  auto trimmed = [trim](const std::string& s) { return trim ? TrimTrailingSpaces(s) : s; };
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    lines_->Insert(IntMin(y - 1, LineCount()), trimmed(pieces[i]));
    ++y;
  }
  const std::string& last = pieces.back();
  if (y > LineCount()) {
    // A line added after the last: the item, text from column 1, does not
    // take the line away again.
    NoteInexactChange();
    lines_->Add(trimmed(last));
  } else {
    lines_->Put(y - 1, last + LineStr(y));
    if (trim) pendingTrims_.push_back(TPoint(1, y));
  }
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
      undoList_->AddChange(Reason, blockEnd_, blockBegin_, SelTextForUndo(), selectionMode_);
    else
      undoList_->AddChange(Reason, blockBegin_, blockEnd_, SelTextForUndo(), selectionMode_);
    return;
  }
  TUndoBlockScope block(*undoList_);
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
    if (!text.empty())
      undoList_->AddChange(Reason, TPoint(first, y), TPoint(last, y), text, smNormal);
  }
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

// ---- undo and redo -------------------------------------------------------------------------

namespace {

// Items whose replay puts their text in place of their range, both ways.
bool IsReplacementReason(TCodeChangeReason R) {
  return R == urInsert || R == urPaste || R == urDragDropInsert || R == urReplace;
}

// Items of text taken away: undo puts the text back at the earlier point,
// redo takes the range away again.
bool IsDeletionReason(TCodeChangeReason R) {
  return R == urDeleteAfterCaret || R == urDelete || R == urSilentDelete ||
         R == urSilentDeleteAfterCaret || R == urDeleteAll;
}

// Items that change the text (indent items only select, group breaks and
// block markers hold none).
bool HasText(TCodeChangeReason R) {
  return IsReplacementReason(R) || IsDeletionReason(R) || R == urLineBreak || R == urUnindent;
}

// Where undoing a deletion puts its text back: the earlier of the item's
// two points, whichever way the selection was made (for a column block the
// smaller column and the smaller line).
TPoint DeletionInsertPoint(const TCodeEditUndoItem& Item) {
  const TPoint s = Item.ChangeStartPos, e = Item.ChangeEndPos;
  return Item.ChangeSelMode == smColumn ? TPoint(IntMin(s.X, e.X), IntMin(s.Y, e.Y))
                                        : EarlierPoint(s, e);
}

}  // namespace

// While one item is replayed the editor takes the item's selection mode,
// lets the caret stand past line ends and trims no blanks: the item puts in
// and takes away exactly the text it recorded, whatever the options are now.
struct TCustomCodeEdit::TReplayScope {
  TReplayScope(TCustomCodeEdit& E, TCodeSelectionMode Mode)
      : e(E), mode(E.selectionMode_), options(E.options_), replaying(E.replaying_) {
    e.selectionMode_ = Mode;
    e.options_ |= eoScrollPastEol;
    e.replaying_ = true;
  }
  TReplayScope(const TReplayScope&) = delete;
  TReplayScope& operator=(const TReplayScope&) = delete;
  ~TReplayScope() {
    e.selectionMode_ = mode;
    e.options_ = options;
    e.replaying_ = replaying;
  }
  TCustomCodeEdit& e;
  TCodeSelectionMode mode;
  TCodeEditorOptions options;
  bool replaying;
};

bool TCustomCodeEdit::ItemPlaceInText(const TCodeEditUndoItem& Item, bool Undoing) const {
  const TPoint s = Item.ChangeStartPos, e = Item.ChangeEndPos;
  const TCodeChangeReason reason = Item.ChangeReason;
  const TCodeSelectionMode mode = Item.ChangeSelMode;
  // A text without lines is one empty line, as the first edit makes it.
  const int count = IntMax(1, LineCount());
  auto lineIn = [count](int Y) { return Y >= 1 && Y <= count; };
  // A place in a line: at most just past its last character.
  auto placeIn = [&](TPoint P) { return lineIn(P.Y) && P.X >= 1 && P.X <= LineChars(P.Y) + 1; };
  if (IsReplacementReason(reason) || (IsDeletionReason(reason) && !Undoing))
    return lineIn(s.Y) && lineIn(e.Y) && (mode != smNormal || placeIn(EarlierPoint(s, e)));
  if (IsDeletionReason(reason)) {
    const TPoint at = DeletionInsertPoint(Item);
    if (mode == smNormal) return placeIn(at);
    // Lines taken away with the last line of the text left that line
    // empty: the text goes back in front of it, where it must be empty
    // still.
    if (mode == smLine)
      return lineIn(at.Y) && (SplitPieces(Item.ChangeStr).back().empty() || LineChars(at.Y) == 0);
    return lineIn(at.Y);
  }
  switch (reason) {
    case urLineBreak:
      return lineIn(s.Y) && (!Undoing || lineIn(s.Y + 1));
    case urUnindent:
      return lineIn(s.Y) && lineIn(s.Y + int(SplitPieces(Item.ChangeStr).size()) - 1);
    default:
      return true;
  }
}

std::string TCustomCodeEdit::ReplayTakes(const TCodeEditUndoItem& Item, bool Undoing) const {
  const TPoint s = Item.ChangeStartPos, e = Item.ChangeEndPos;
  const TCodeChangeReason reason = Item.ChangeReason;
  auto lineText = [this](int Y) { return Y >= 1 && Y <= LineCount() ? LineStr(Y) : std::string(); };
  if (IsReplacementReason(reason) || (IsDeletionReason(reason) && !Undoing)) {
    // The range goes, as the selection from start to end in the item's mode.
    const TCodeSelectionMode mode = Item.ChangeSelMode;
    return BlockHoldsText(s, e, mode) ? TextOfBlock(s, e, mode, false) : std::string();
  }
  switch (reason) {
    case urLineBreak:
      // Undo puts the line before the break in place of the two lines it
      // made, redo those two lines in place of it.
      return Undoing ? lineText(s.Y) + "\r\n" + lineText(s.Y + 1) : lineText(s.Y);
    case urUnindent: {
      // One piece of the text a line from the start line on: undo puts the
      // pieces back in front of the lines, redo takes them away again.
      if (Undoing) return std::string();
      const std::vector<std::string> pieces = SplitPieces(Item.ChangeStr);
      std::string taken;
      for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) taken += "\r\n";
        taken += CharCopy(lineText(s.Y + int(i)), 1, int(UTF8CharCount(pieces[i])));
      }
      return taken;
    }
    default:
      // Undoing a deletion puts its text back and takes nothing (the item
      // goes on the undo list as its text is about to go); indent items,
      // group breaks and block markers change no text.
      return std::string();
  }
}

bool TCustomCodeEdit::ItemFits(const TCodeEditUndoItem& Item, bool Undoing) const {
  return ItemPlaceInText(Item, Undoing) &&
         CodeEditTextHash(ReplayTakes(Item, Undoing)) == Item.Taken;
}

TPoint TCustomCodeEdit::ReplayReplacement(const TCodeEditUndoItem& Item,
                                          TCodeEditUndoList& Inverse) {
  const TPoint from = EarlierPoint(Item.ChangeStartPos, Item.ChangeEndPos);
  SetCaretInternal(from);
  SelectRange(Item.ChangeStartPos, Item.ChangeEndPos);
  const std::string removed = SelTextForUndo();
  SetSelTextPrimitiveEx(Item.ChangeSelMode, Item.ChangeStr, false);
  const TPoint after = CaretXY();
  Inverse.AddChange(Item.ChangeReason, from, after, removed, Item.ChangeSelMode, Item.Trim);
  return after;
}

void TCustomCodeEdit::ReplayItem(std::unique_ptr<TCodeEditUndoItem> Item, bool Undoing) {
  TCodeEditUndoList& inverse = Undoing ? *redoList_ : *undoList_;
  TReplayScope scope(*this, Item->ChangeSelMode);
  TPaintLockScope lock(*this);
  const TPoint s = Item->ChangeStartPos, e = Item->ChangeEndPos;
  const TCodeChangeReason reason = Item->ChangeReason;
  if (IsReplacementReason(reason)) {
    const TPoint after = ReplayReplacement(*Item, inverse);
    if (Undoing) {
      SetCaretInternal(EarlierPoint(s, e));
      blockBegin_ = blockEnd_ = CaretXY();
    } else if (Item->ChangeSelMode == smColumn) {
      SelectRange(EarlierPoint(s, e), after);
    } else {
      blockBegin_ = blockEnd_ = after;
    }
    return;
  }
  if (IsDeletionReason(reason)) {
    if (Undoing) {
      const TPoint at = DeletionInsertPoint(*Item);
      blockBegin_ = blockEnd_ = at;
      SetCaretInternal(at);
      SetSelTextPrimitiveEx(Item->ChangeSelMode, Item->ChangeStr, false);
      // Redo takes away exactly what came in: in normal mode the text from
      // the insertion point to its end, whatever end the item recorded.
      const TPoint end = Item->ChangeSelMode == smNormal ? CaretXY() : e;
      const TPoint caret = IsAfterCaretReason(reason) ? s : e;
      if (reason == urSilentDelete || reason == urSilentDeleteAfterCaret)
        blockBegin_ = blockEnd_ = caret;
      else
        SelectRange(s, e);
      SetCaretInternal(caret);
      if (Item->ChangeSelMode == smNormal)
        inverse.AddChange(reason, at, end, std::string(), smNormal, Item->Trim);
      else
        inverse.AddChange(reason, s, e, std::string(), Item->ChangeSelMode, Item->Trim);
      if (reason == urDeleteAll) {
        SetCaretInternal(TPoint(1, 1));
        blockEnd_ = TPoint(1, 1);
      }
    } else {
      SelectRange(s, e);
      const std::string removed = SelTextForUndo();
      SetSelTextPrimitiveEx(Item->ChangeSelMode, std::string(), false);
      inverse.AddChange(reason, s, e, removed, Item->ChangeSelMode, Item->Trim);
      blockBegin_ = blockEnd_ = CaretXY();
    }
    EnsureCursorPosVisible();
    return;
  }
  switch (reason) {
    case urLineBreak: {
      // The item's text is what its replay puts in: the line before the
      // break on the undo list, the two lines the break made on the redo
      // list. What the replay takes is recorded on the other list.
      const std::string taken = ReplayTakes(*Item, Undoing);
      lines_->BeginUpdate();
      {
        TFinally endUpdate([this] { lines_->EndUpdate(); });
        if (Undoing) {
          lines_->Delete(s.Y);
          lines_->Put(s.Y - 1, Item->ChangeStr);
          ShiftMarksAfterDelete(s.Y, 1);
        } else {
          EnsureALine();
          const std::vector<std::string> two = SplitPieces(Item->ChangeStr);
          const std::string first = two.empty() ? std::string() : two.front();
          const std::string second = two.size() < 2 ? std::string() : two[1];
          // A break at the start of a line (or in an empty line) put the
          // new line before it, as the marks of that line know.
          if (s.X == 1 || taken.empty()) {
            lines_->Insert(s.Y - 1, first);
            lines_->Put(s.Y, second);
            ShiftMarksAfterInsert(s.Y, 1);
          } else {
            lines_->Put(s.Y - 1, first);
            lines_->Insert(s.Y, second);
            ShiftMarksAfterInsert(s.Y + 1, 1);
          }
        }
      }
      SetCaretInternal(Undoing ? s : e);
      blockBegin_ = blockEnd_ = CaretXY();
      inverse.AddChange(reason, s, e, taken, Item->ChangeSelMode);
      EnsureCursorPosVisible();
      break;
    }
    case urIndent:
      inverse.AddChange(reason, s, e, Item->ChangeStr, Item->ChangeSelMode);
      SetCaretInternal(e);
      SelectRange(s, e);
      break;
    case urUnindent: {
      if (Undoing) {
        blockBegin_ = blockEnd_ = TPoint(1, s.Y);
        SetCaretInternal(TPoint(1, s.Y));
        selectionMode_ = smColumn;
        SetSelTextPrimitiveEx(smColumn, Item->ChangeStr, false);
        SetCaretInternal(s);
        SelectRange(s, e);
      } else {
        const std::vector<std::string> pieces = SplitPieces(Item->ChangeStr);
        lines_->BeginUpdate();
        {
          TFinally endUpdate([this] { lines_->EndUpdate(); });
          for (size_t i = 0; i < pieces.size(); ++i) {
            const int line = s.Y + int(i);
            const int cut = int(UTF8CharCount(pieces[i]));
            if (cut > 0) lines_->Put(line - 1, CharCopy(LineStr(line), cut + 1));
          }
        }
        const int lastCut = int(UTF8CharCount(pieces.back()));
        const TPoint b(IntMax(1, s.X - tabWidth_), s.Y), en(IntMax(1, e.X - lastCut), e.Y);
        SetCaretInternal(en);
        SelectRange(b, en);
      }
      inverse.AddChange(reason, s, e, Item->ChangeStr, smColumn);
      break;
    }
    default:
      // Group breaks and block markers move to the other list.
      inverse.PushItem(std::move(Item));
      break;
  }
}

void TCustomCodeEdit::Undo() {
  if (readOnly_) return;
  TTextLinesScope textLines(*this);
  UndoOrRedo(true);
}

void TCustomCodeEdit::Redo() {
  if (readOnly_) return;
  TTextLinesScope textLines(*this);
  UndoOrRedo(false);
}

void TCustomCodeEdit::UndoOrRedo(bool Undoing) {
  TCodeEditUndoList& from = Undoing ? *undoList_ : *redoList_;
  TCodeEditUndoList& to = Undoing ? *redoList_ : *undoList_;
  // Where an item no longer fits, what the step did so far is taken back:
  // the items it recorded on the other list, the caret and the selection.
  const uint64_t toPushes = to.PushCount();
  const TPoint caret = CaretXY(), anchor = blockBegin_, moving = blockEnd_;
  bool fits = true;
  // A handler that changes the lines as an item is recorded (OnChange)
  // ends the step there: what it did stands, and the items after it were
  // recorded on other lines.
  const uint64_t handlerChanges = handlerLineChanges_;
  // One item replayed, where its place holds what it recorded. The text it
  // leaves keeps its name: undo gives the name of the text it undid to the
  // first item it records on the redo list (the text that redoing them all
  // brings back), redo gives the name of the text it redid to the newest
  // item it records on the undo list.
  auto step = [&] {
    const TCodeEditUndoItem* item = from.PeekItem();
    if (!ItemFits(*item, Undoing)) {
      fits = false;
      return false;
    }
    const int64_t state = item->State;
    const bool named = item->ChangeReason != urGroupBreak;
    const bool inexact = item->Inexact;
    const uint64_t before = to.PushCount();
    ReplayItem(from.PopItem(), Undoing);
    if (named) to.NamePushed(to.PushCount() - before, Undoing, state);
    // An inexact item leaves the text off the record. No item fits the
    // lines then, the one it recorded on the other list neither, so
    // replaying any of them does the same.
    if (inexact) {
      offRecord_ = true;
      MarkHistoryInexact();
    }
    return true;
  };
  auto moveBreaks = [&] {
    while (from.PeekItem() && from.PeekItem()->ChangeReason == urGroupBreak) {
      from.PopItem();
      to.AddGroupBreak();
    }
  };
  TPaintLockScope lock(*this);
  TEditScope edit(*this);
  editReplayed_ = true;
  moveBreaks();
  const TCodeEditUndoItem* top = from.PeekItem();
  if (!top) return;
  // The reason of the action on top of the list: that of its newest item
  // other than blanks trimmed after its change.
  auto actionReason = [&from] {
    const TCodeEditUndoItem* newest = from.PeekItem();
    for (int i = from.ItemCount() - 1; i >= 0; --i) {
      const TCodeEditUndoItem* item = from.Items(i);
      if (item->ChangeNumber != newest->ChangeNumber) break;
      if (!item->Trim) return item->ChangeReason;
    }
    return newest->ChangeReason;
  };
  const TCodeChangeReason r = actionReason();
  const int32_t c = top->ChangeNumber;
  // What is recorded on the other list meanwhile shares the action's number.
  const int32_t savedNumber = to.BlockChangeNumber();
  to.SetBlockChangeNumber(c);
  inRedo_ = !Undoing;
  TFinally restore([&] {
    to.SetBlockChangeNumber(savedNumber);
    inRedo_ = false;
    UpdateModified();
  });
  // A bracketed action goes whole: undo runs from an end marker back to its
  // begin marker, redo from a begin marker forward to its end marker.
  const bool bracket = Undoing ? (r == urBlock1End || r == urBlock2End || r == urBlock3End)
                               : (r == urBlock1Begin || r == urBlock2Begin || r == urBlock3Begin);
  const TCodeChangeReason partner = TCodeChangeReason(Undoing ? r - 1 : r + 1);
  const bool groups = HasOption(eoGroupUndo) && r != urIndent && r != urUnindent;
  // The action of the item replayed last: it goes whole. Group undo then
  // takes the next action of the same reason whole too, but never crosses
  // the text in the file, so that one undo does not take back both what
  // was typed after a save and what was typed before it.
  int32_t action = c;
  if (step()) {
    while (const TCodeEditUndoItem* next = from.PeekItem()) {
      if (handlerLineChanges_ != handlerChanges) break;
      if (bracket) {
        if (next->ChangeReason == partner) break;
      } else if (next->ChangeNumber != action) {
        if (!groups || actionReason() != r || undoList_->AtSavePoint()) break;
        action = next->ChangeNumber;
      }
      if (!step()) break;
    }
  }
  if (fits && handlerLineChanges_ == handlerChanges) {
    moveBreaks();
    if (bracket && from.GetLastChangeReason() == partner) step();
  }
  if (!fits) TakeBackStep(Undoing, to.PushCount() - toPushes, caret, anchor, moving);
  // Items that no longer fit the lines (lines deleted from outside since
  // they were recorded) may leave the caret or the selection below the
  // text, where the next edit would not find them.
  if (caretY_ > IntMax(1, LineCount())) BringCaretIntoText();
  const int last = IntMax(1, LineCount());
  if (blockBegin_.Y > last || blockEnd_.Y > last) CollapseSelection(CaretXY());
}

void TCustomCodeEdit::TakeBackStep(bool Undoing, uint64_t Pushed, TPoint Caret, TPoint Anchor,
                                   TPoint Moving) {
  TCodeEditUndoList& from = Undoing ? *undoList_ : *redoList_;
  TCodeEditUndoList& to = Undoing ? *redoList_ : *undoList_;
  // The items the step recorded on the other list, newest first, replayed
  // the other way and recorded nowhere: each takes back one item of the
  // step, so the lines are as they were before it. Where the maximum
  // dropped one, or one does not fit either (a handler changed the lines
  // amid the step), the lines stay as they are and no item fits them.
  bool whole = uint64_t(to.ItemCount()) >= Pushed;
  {
    LockUndoLists();
    TFinally unlock([this] { UnlockUndoLists(); });
    for (uint64_t i = 0; i < Pushed && whole; ++i) {
      std::unique_ptr<TCodeEditUndoItem> item = to.PopItem();
      const TCodeChangeReason reason = item->ChangeReason;
      if (!HasText(reason)) continue;
      if (!ItemFits(*item, !Undoing)) {
        whole = false;
        break;
      }
      ReplayItem(std::move(item), !Undoing);
    }
  }
  // The history that no longer fits the lines goes; the text is marked as
  // changed off the record until the next save.
  from.Clear();
  if (whole) {
    SetCaretInternal(Caret);
    SelectRange(Anchor, Moving);
  } else {
    to.Clear();
  }
  offRecord_ = true;
}

}  // namespace qv
