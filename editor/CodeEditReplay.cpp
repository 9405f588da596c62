// The editor control: undo and redo, the replay of undo items.
//
// Every item that changes the text is replayed as a change of one window
// of whole lines: the lines its replay works on become others. Before an
// item is replayed its replay is planned on the lines as they stand, and it
// is made only where
//  - the window's lines are exactly those the item's change left (the hash
//    the item took of them when it was pushed, right after that change),
//    so an undo or redo changes only lines as its step left them, whatever
//    changed the text since (lines put from outside, a handler's change);
//  - the replay the other way, planned on the lines this one leaves, gives
//    the window back exactly, so what the replay records on the other list
//    takes away exactly what it put in (a line holding a CR or a NUL comes
//    back as it was; one whose text cannot come back changes nothing).
// A replay reads the item and the lines only, no option of today's, and
// changes no line outside its window. An undo or redo takes whole steps:
// where an item of a step does not fit, what the step did so far is taken
// back from its journal and the step changes nothing.
#include <algorithm>

#include "editor/CodeEdit.h"
#include "editor/CodeEditPrivate.h"

namespace qv {

using namespace codeedit;

namespace {

// The line break that joins the lines of every text an item holds.
const std::string kBreak = "\r\n";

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

bool IsAfterCaretReason(TCodeChangeReason R) {
  return R == urDeleteAfterCaret || R == urSilentDeleteAfterCaret;
}

// Items replayed (the others, group breaks and block markers, move to the
// other list as they are): those that change the text, and block indent
// items, which select.
bool IsReplayed(TCodeChangeReason R) { return ChangesText(R) || R == urIndent; }

// The lines of a text held by an item: its pieces between CR LF pairs. A
// lone CR or LF, or a NUL, is a character of its line. They go into Lines,
// whose strings are written over (a plan made again and again reuses its
// room).
void SplitLines(const std::string& Text, std::vector<std::string>& Lines) {
  size_t n = 0, from = 0;
  auto piece = [&](size_t To) {
    if (n == Lines.size()) Lines.emplace_back();
    Lines[n++].assign(Text, from, To - from);
  };
  for (size_t at = Text.find(kBreak); at != std::string::npos; at = Text.find(kBreak, from)) {
    piece(at);
    from = at + kBreak.size();
  }
  piece(Text.size());
  Lines.resize(n);
}

std::vector<std::string> SplitLines(const std::string& Text) {
  std::vector<std::string> lines;
  SplitLines(Text, lines);
  return lines;
}

// Whether S is ASCII only, where a character is a byte (most lines of a
// model).
bool IsAscii(std::string_view S) {
  unsigned char any = 0;
  for (const char c : S) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

int Chars(const std::string& S) { return int(IsAscii(S) ? S.size() : UTF8CharCount(S)); }

// The byte where character column X (1-based) of S begins (S.size() past
// its end); Ascii: whether S is ASCII only.
size_t ByteOf(const std::string& S, int X, bool Ascii) {
  const size_t chars = size_t(IntMax(0, X - 1));
  return Ascii ? std::min(chars, S.size()) : UTF8CharToByteIndex(S, chars);
}

size_t ByteOf(const std::string& S, int X) { return ByteOf(S, X, IsAscii(S)); }

// Where text of these lines put in at P ends.
TPoint TextEnd(TPoint P, const std::vector<std::string>& Lines) {
  if (Lines.size() == 1) return TPoint(P.X + Chars(Lines[0]), P.Y);
  return TPoint(Chars(Lines.back()) + 1, P.Y + int(Lines.size()) - 1);
}

// The lines of the text as a replay reads them (1-based). A text without
// lines reads as one empty line, as its first edit makes it. A view over
// another stands for it with the lines First .. First + Removed - 1
// replaced by Put: the text a planned replay leaves, without a copy of the
// rest.
class TReplayText {
 public:
  explicit TReplayText(const TCodeEditStringList& Lines) : lines_(&Lines) {}
  TReplayText(const TReplayText& Base, int First, int Removed, const std::vector<std::string>& Put)
      : base_(&Base), first_(First), removed_(Removed), put_(&Put) {}

  int Count() const {
    return base_ ? base_->Count() - removed_ + int(put_->size()) : IntMax(1, lines_->Count());
  }
  const std::string& Line(int Y) const {
    if (base_) {
      if (Y < first_) return base_->Line(Y);
      if (Y < first_ + int(put_->size())) return (*put_)[size_t(Y - first_)];
      return base_->Line(Y - int(put_->size()) + removed_);
    }
    static const std::string empty;
    return lines_->Count() == 0 ? empty : lines_->Rec(Y - 1).Text;
  }
  uint64_t Hash(int Y) const {
    if (base_) {
      if (Y < first_) return base_->Hash(Y);
      if (Y < first_ + int(put_->size())) return CodeEditTextHash((*put_)[size_t(Y - first_)]);
      return base_->Hash(Y - int(put_->size()) + removed_);
    }
    return lines_->Count() == 0 ? 0 : lines_->LineHash(Y - 1);
  }
  bool HasLine(int Y) const { return Y >= 1 && Y <= Count(); }
  // The characters of line Y, and the byte where its column X begins (a
  // replay reads a line or two several times: the last one's is kept).
  int LineChars(int Y) const {
    Measure(Y);
    return memoChars_;
  }
  size_t LineByte(int Y, int X) const {
    Measure(Y);
    return ByteOf(Line(Y), X, memoAscii_);
  }
  // A place in a line: at most just past its last character.
  bool HasPlace(TPoint P) const { return HasLine(P.Y) && P.X >= 1 && P.X <= LineChars(P.Y) + 1; }

 private:
  void Measure(int Y) const {
    if (Y == memoY_) return;
    const std::string& line = Line(Y);
    memoY_ = Y;
    memoAscii_ = IsAscii(line);
    memoChars_ = memoAscii_ ? int(line.size()) : int(UTF8CharCount(line));
  }
  mutable int memoY_ = 0, memoChars_ = 0;
  mutable bool memoAscii_ = true;
  const TCodeEditStringList* lines_ = nullptr;
  const TReplayText* base_ = nullptr;
  int first_ = 0, removed_ = 0;
  const std::vector<std::string>* put_ = nullptr;
};

// The hash of lines First .. First + Count - 1: of each line in its place
// and of their number. Never 0, which names an item whose lines were not
// there when it was pushed.
uint64_t WindowHash(const TReplayText& T, int First, int Count) {
  auto mix = [](uint64_t X) {
    X ^= X >> 30;
    X *= 0xbf58476d1ce4e5b9ULL;
    X ^= X >> 27;
    X *= 0x94d049bb133111ebULL;
    return X ^ (X >> 31);
  };
  uint64_t h = mix(0x9e3779b97f4a7c15ULL + uint64_t(Count));
  for (int y = First; y < First + Count; ++y) h = mix(h ^ T.Hash(y));
  return h == 0 ? 1 : h;
}

// The text of a block of whole lines First .. Last as a stream: from the
// start of First to the start of the line after Last, or to the end of
// Last where it is the last line.
bool LineBlock(const TReplayText& T, TPoint S, TPoint E, TPoint& From, TPoint& To) {
  const int first = IntMin(S.Y, E.Y), last = IntMax(S.Y, E.Y);
  if (!T.HasLine(first) || !T.HasLine(last)) return false;
  From = TPoint(1, first);
  To = last < T.Count() ? TPoint(1, last + 1) : TPoint(T.LineChars(last) + 1, last);
  return true;
}

// A column block: its display columns [From, To) over lines Y1 .. Y2 (the
// lines past the text left out).
struct TColumnBlock {
  int From = 0, To = 0, Y1 = 0, Y2 = 0;
};

bool ColumnBlockOf(const TReplayText& T, TPoint S, TPoint E, int TabWidth, TColumnBlock& B) {
  B.Y1 = IntMin(S.Y, E.Y);
  B.Y2 = IntMin(IntMax(S.Y, E.Y), T.Count());
  if (!T.HasLine(B.Y1) || S.X < 1 || E.X < 1) return false;
  auto display = [&](TPoint P) {
    return T.HasLine(P.Y) ? DisplayColumnOf(T.Line(P.Y), P.X, TabWidth) : P.X;
  };
  B.From = IntMin(display(S), display(E));
  B.To = IntMax(display(S), display(E));
  return true;
}

// The character columns [First, Last) of a line that a block's display
// columns cover.
void ColumnsIn(const std::string& Line, const TColumnBlock& B, int TabWidth, int& First,
               int& Last) {
  First = CharColumnOf(Line, B.From, TabWidth);
  Last = IntMax(First, CharColumnOf(Line, B.To, TabWidth));
}

}  // namespace

// One item's replay, planned: the window of lines it changes and what
// they become, what it records on the other list, the caret and the
// selection after it, and how the marks move.
struct TCodeEditReplayPlan {
  // Lines First .. First + Removed - 1 become Put; First 0: no text
  // changes.
  int First = 0, Removed = 0;
  std::vector<std::string> Put;
  // The item recorded on the other list.
  TCodeChangeReason Reason = urNothing;
  TCodeSelectionMode Mode = smNormal;
  TPoint Start, End;
  std::string Text;
  bool Trim = false;
  // The caret, and the selection from Anchor to Moving.
  TPoint Caret, Anchor, Moving;
  // Marks: ShiftMarksAfterDelete(DeleteAfter, Deleted), then
  // ShiftMarksAfterInsert(InsertAt, Inserted).
  int DeleteAfter = 0, Deleted = 0, InsertAt = 0, Inserted = 0;

  void Collapse(TPoint At) { Caret = Anchor = Moving = At; }
  void Select(TPoint A, TPoint M, TPoint C) {
    Anchor = A;
    Moving = M;
    Caret = C;
  }
};

// What an undo or redo step did so far, to take it back: each replay made,
// as the item that takes it back exactly (what it recorded on the other
// list, which its plan checked), and each item the step took from its
// list; the caret, the selection and the marks' lines before the step. It
// holds what the step changed, never a copy of a line it did not take.
struct TCodeEditReplayJournal {
  std::vector<TCodeEditUndoItem> Inverses;
  std::vector<std::unique_ptr<TCodeEditUndoItem>> Taken;
  TPoint Caret, Anchor, Moving;
  std::vector<int> MarkLines;
  // Room for one more of each, so that noting a change already made
  // cannot fail.
  void Reserve() {
    if (Inverses.size() == Inverses.capacity()) Inverses.reserve(2 * Inverses.size() + 8);
    if (Taken.size() == Taken.capacity()) Taken.reserve(2 * Taken.size() + 8);
  }
};

namespace {

using TReplayPlan = TCodeEditReplayPlan;

// The window that replaying Item works on, as ReplayPlan plans it: false
// where its places are not in the text.
bool ReplayWindow(const TReplayText& T, const TCodeEditUndoItem& Item, bool Undoing, int TabWidth,
                  int& First, int& Count) {
  const TPoint s = Item.ChangeStartPos, e = Item.ChangeEndPos;
  const TCodeChangeReason reason = Item.ChangeReason;
  const TCodeSelectionMode mode = Item.ChangeSelMode;
  auto span = [&](TPoint A, TPoint B) {
    if (!T.HasPlace(A) || !T.HasPlace(B) || EarlierPoint(A, B) != A) return false;
    First = A.Y;
    Count = B.Y - A.Y + 1;
    return true;
  };
  // Rows put in from line Y on; lines missing below the text are added.
  auto rows = [&](int Y) {
    if (!T.HasLine(Y)) return false;
    First = Y;
    Count = IntMin(Y + int(SplitLines(Item.ChangeStr).size()) - 1, T.Count()) - Y + 1;
    return true;
  };
  const bool takes = IsReplacementReason(reason) || (IsDeletionReason(reason) && !Undoing);
  if (takes && mode == smColumn) {
    TColumnBlock b;
    if (!ColumnBlockOf(T, s, e, TabWidth, b)) return false;
    First = b.Y1;
    Count = b.Y2 - b.Y1 + 1;
    if (IsReplacementReason(reason)) {
      const int rowsEnd = IntMin(b.Y1 + int(SplitLines(Item.ChangeStr).size()) - 1, T.Count());
      Count = IntMax(b.Y2, rowsEnd) - b.Y1 + 1;
    }
    return true;
  }
  if (takes) {
    TPoint a = EarlierPoint(s, e), b = LaterPoint(s, e);
    if (mode == smLine && !LineBlock(T, s, e, a, b)) return false;
    return span(a, b);
  }
  if (IsDeletionReason(reason)) {
    if (mode == smColumn) return rows(IntMin(s.Y, e.Y));
    const TPoint at = mode == smLine ? TPoint(1, IntMin(s.Y, e.Y)) : EarlierPoint(s, e);
    return span(at, at);
  }
  switch (reason) {
    case urLineBreak:
      First = s.Y;
      Count = Undoing ? 2 : 1;
      return T.HasLine(First) && T.HasLine(First + Count - 1);
    case urUnindent:
      First = s.Y;
      Count = int(SplitLines(Item.ChangeStr).size());
      return T.HasLine(First) && T.HasLine(First + Count - 1);
    default:
      First = Count = 0;
      return true;
  }
}

// The lines First .. First + Count - 1 of T.
std::vector<std::string> WindowLines(const TReplayText& T, int First, int Count) {
  std::vector<std::string> lines;
  lines.reserve(size_t(Count));
  for (int y = First; y < First + Count; ++y) lines.push_back(T.Line(y));
  return lines;
}

// The text from A to B (places in their lines, A not after B) becomes
// Text: the window A.Y .. B.Y; Removed gets what stood there. Returns where
// Text ends once put in.
TPoint PlanStream(const TReplayText& T, TPoint A, TPoint B, const std::string& Text, TReplayPlan& R,
                  std::string& Removed) {
  const std::string& first = T.Line(A.Y);
  const std::string& last = T.Line(B.Y);
  const size_t a = T.LineByte(A.Y, A.X), b = T.LineByte(B.Y, B.X);
  if (A.Y == B.Y) {
    Removed.assign(first, a, b - a);
  } else {
    Removed.assign(first, a);
    for (int y = A.Y + 1; y < B.Y; ++y) Removed.append(kBreak).append(T.Line(y));
    Removed.append(kBreak).append(last, 0, b);
  }
  R.First = A.Y;
  R.Removed = B.Y - A.Y + 1;
  SplitLines(Text, R.Put);
  const TPoint end = TextEnd(A, R.Put);
  R.Put.front().insert(0, first, 0, a);
  R.Put.back().append(last, b, std::string::npos);
  R.DeleteAfter = A.Y;
  R.Deleted = B.Y - A.Y;
  R.InsertAt = A.Y + 1;
  R.Inserted = int(R.Put.size()) - 1;
  return end;
}

// A column block taken out of the window Lines (which starts at line
// B.Y1); Removed gets its rows as they stood (not padded).
void TakeColumnBlock(std::vector<std::string>& Lines, const TColumnBlock& B, int TabWidth,
                     std::string& Removed) {
  Removed.clear();
  for (int y = B.Y1; y <= B.Y2; ++y) {
    std::string& line = Lines[size_t(y - B.Y1)];
    int first = 0, last = 0;
    ColumnsIn(line, B, TabWidth, first, last);
    const size_t from = ByteOf(line, first), to = ByteOf(line, last);
    if (y > B.Y1) Removed += kBreak;
    Removed += line.substr(from, to - from);
    line.erase(from, to - from);
  }
}

// Rows put in at display column Display from the first line of the window
// Lines on, lines added below it as needed: an empty row leaves its line
// alone, a line too short is padded. Returns where the last row ends.
TPoint PutColumnRows(std::vector<std::string>& Lines, int FirstLine, int Display,
                     const std::vector<std::string>& Rows, int TabWidth) {
  if (Lines.size() < Rows.size()) Lines.resize(Rows.size());
  TPoint end(1, FirstLine);
  for (size_t i = 0; i < Rows.size(); ++i) {
    std::string& line = Lines[i];
    const int x = CharColumnOf(line, Display, TabWidth);
    end = TPoint(x + Chars(Rows[i]), FirstLine + int(i));
    if (Rows[i].empty()) continue;
    const int len = Chars(line);
    if (x - 1 > len) line.append(size_t(x - 1 - len), ' ');
    line.insert(ByteOf(line, x), Rows[i]);
  }
  return end;
}

// Plans replaying Item on the text T (undoing it, or redoing it): false
// where its places are not in the text. Only the item and the lines count.
bool PlanReplay(const TReplayText& T, const TCodeEditUndoItem& Item, bool Undoing, int TabWidth,
                TReplayPlan& R) {
  const TPoint s = Item.ChangeStartPos, e = Item.ChangeEndPos;
  const TCodeChangeReason reason = Item.ChangeReason;
  const TCodeSelectionMode mode = Item.ChangeSelMode;
  int first = 0, count = 0;
  if (!ReplayWindow(T, Item, Undoing, TabWidth, first, count)) return false;
  // A plan made anew, the room of its lines kept.
  std::vector<std::string> put = std::move(R.Put);
  std::string removed = std::move(R.Text);
  R = TReplayPlan();
  R.Put = std::move(put);
  R.Reason = reason;
  R.Trim = Item.Trim;
  // The window's lines become Lines, the other list's item a column one.
  auto putColumns = [&](std::vector<std::string> Lines) {
    R.First = first;
    R.Removed = count;
    R.Put = std::move(Lines);
    R.Mode = smColumn;
  };
  if (IsReplacementReason(reason)) {
    const TPoint from = EarlierPoint(s, e);
    if (mode == smColumn) {
      // The block goes, and the item's rows come in where it began.
      TColumnBlock b;
      ColumnBlockOf(T, s, e, TabWidth, b);
      std::vector<std::string> lines = WindowLines(T, first, count);
      TakeColumnBlock(lines, b, TabWidth, removed);
      const TPoint after = PutColumnRows(lines, b.Y1, b.From, SplitLines(Item.ChangeStr), TabWidth);
      putColumns(std::move(lines));
      R.Start = from;
      R.End = after;
      R.Text = removed;
      if (Undoing)
        R.Collapse(from);
      else
        R.Select(from, after, after);
      return true;
    }
    TPoint a = EarlierPoint(s, e), b = LaterPoint(s, e);
    if (mode == smLine) LineBlock(T, s, e, a, b);
    const TPoint after = PlanStream(T, a, b, Item.ChangeStr, R, removed);
    R.Start = a;
    R.End = after;
    R.Text = std::move(removed);
    R.Collapse(Undoing ? a : after);
    return true;
  }
  if (IsDeletionReason(reason) && Undoing) {
    // The text comes back; the redo takes exactly what came in.
    const TPoint caret = IsAfterCaretReason(reason) ? s : e;
    if (reason == urSilentDelete || reason == urSilentDeleteAfterCaret)
      R.Collapse(caret);
    else
      R.Select(s, e, caret);
    if (reason == urDeleteAll) R.Select(s, TPoint(1, 1), TPoint(1, 1));
    if (mode == smColumn) {
      std::vector<std::string> lines = WindowLines(T, first, count);
      const int y = IntMin(s.Y, e.Y);
      const int display = DisplayColumnOf(T.Line(y), IntMin(s.X, e.X), TabWidth);
      PutColumnRows(lines, y, display, SplitLines(Item.ChangeStr), TabWidth);
      putColumns(std::move(lines));
      R.Start = s;
      R.End = e;
      return true;
    }
    const TPoint at = mode == smLine ? TPoint(1, IntMin(s.Y, e.Y)) : EarlierPoint(s, e);
    R.End = PlanStream(T, at, at, Item.ChangeStr, R, removed);
    // Lines put back as lines go in front of the line at the insertion
    // point, whose marks move down with it.
    if (mode == smLine) R.InsertAt = at.Y;
    R.Start = at;
    return true;
  }
  if (IsDeletionReason(reason)) {
    R.Mode = mode;
    R.Start = s;
    R.End = e;
    if (mode == smColumn) {
      TColumnBlock b;
      ColumnBlockOf(T, s, e, TabWidth, b);
      std::vector<std::string> lines = WindowLines(T, first, count);
      TakeColumnBlock(lines, b, TabWidth, R.Text);
      R.Collapse(TPoint(CharColumnOf(lines.front(), b.From, TabWidth), b.Y1));
      putColumns(std::move(lines));
      return true;
    }
    TPoint a = EarlierPoint(s, e), b = LaterPoint(s, e);
    if (mode == smLine) LineBlock(T, s, e, a, b);
    PlanStream(T, a, b, std::string(), R, R.Text);
    if (mode == smLine) {
      // Marks of the lines taken go to the line above them.
      R.DeleteAfter = a.Y - 1;
      R.Deleted = IntMax(s.Y, e.Y) - a.Y + 1;
    }
    R.Collapse(a);
    return true;
  }
  R.Mode = mode;
  R.Start = s;
  R.End = e;
  switch (reason) {
    case urLineBreak:
      // Undo puts the line before the break in place of the two lines it
      // made, redo those two lines in place of it: the item's text is what
      // its replay puts in, the other list's what it took.
      R.First = first;
      R.Removed = count;
      R.Text = T.Line(first);
      if (Undoing) {
        R.Text += kBreak + T.Line(first + 1);
        R.Put = {Item.ChangeStr};
        R.DeleteAfter = first;
        R.Deleted = 1;
        R.Collapse(s);
      } else {
        R.Put = SplitLines(Item.ChangeStr);
        // A break at the start of a line (or in an empty line) put the new
        // line before it, as the marks of that line know.
        R.InsertAt = (s.X == 1 || R.Text.empty()) ? first : first + 1;
        R.Inserted = int(R.Put.size()) - 1;
        R.Collapse(e);
      }
      return true;
    case urUnindent: {
      // One piece of the text a line from the start line on: undo puts the
      // pieces back in front of the lines, redo takes them away again.
      const std::vector<std::string> pieces = SplitLines(Item.ChangeStr);
      R.First = first;
      R.Removed = count;
      R.Mode = smColumn;
      R.Text = Item.ChangeStr;
      R.Put.clear();
      for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& line = T.Line(first + int(i));
        R.Put.push_back(Undoing ? pieces[i] + line
                                : line.substr(ByteOf(line, Chars(pieces[i]) + 1)));
      }
      if (Undoing) {
        R.Select(s, e, s);
      } else {
        const TPoint b(IntMax(1, s.X - TabWidth), s.Y),
            en(IntMax(1, e.X - Chars(pieces.back())), e.Y);
        R.Select(b, en, en);
      }
      return true;
    }
    default:
      // A block indent item selects what it indented.
      R.Put.clear();
      R.Text = Item.ChangeStr;
      R.Select(s, e, e);
      return true;
  }
}

}  // namespace

uint64_t TCustomCodeEdit::ReplayWindowHash(const TCodeEditUndoItem& Item, bool Undoing) const {
  if (!ChangesText(Item.ChangeReason)) return 0;
  const TReplayText text(*lines_);
  int first = 0, count = 0;
  if (!ReplayWindow(text, Item, Undoing, tabWidth_, first, count)) return 0;
  return WindowHash(text, first, count);
}

bool TCustomCodeEdit::PlanFits(const TCodeEditUndoItem& Item, bool Undoing,
                               TCodeEditReplayPlan& Plan) const {
  const TReplayText text(*lines_);
  if (!PlanReplay(text, Item, Undoing, tabWidth_, Plan)) return false;
  if (Plan.First == 0) return true;
  // The lines are those the item's change left.
  if (WindowHash(text, Plan.First, Plan.Removed) != Item.Taken) return false;
  // The replay the other way, planned on what this one leaves, gives them
  // back exactly.
  TCodeEditUndoItem inverse;
  inverse.ChangeReason = Plan.Reason;
  inverse.ChangeSelMode = Plan.Mode;
  inverse.ChangeStartPos = Plan.Start;
  inverse.ChangeEndPos = Plan.End;
  inverse.ChangeStr = Plan.Text;
  const TReplayText after(text, Plan.First, Plan.Removed, Plan.Put);
  TReplayPlan back;
  if (!PlanReplay(after, inverse, !Undoing, tabWidth_, back)) return false;
  if (back.First != Plan.First || back.Removed != int(Plan.Put.size()) ||
      int(back.Put.size()) != Plan.Removed)
    return false;
  for (int i = 0; i < Plan.Removed; ++i)
    if (back.Put[size_t(i)] != text.Line(Plan.First + i)) return false;
  return true;
}

uint64_t TCustomCodeEdit::RecordedWindowHash(const TCodeEditUndoItem& Item) const {
  if (!ChangesText(Item.ChangeReason)) return 0;
  const TCodeEditStringList::TChangeWindow& changed = lines_->Changes();
  if (changed.Lost) return 0;
  const TReplayText text(*lines_);
  // Planned again for every item an edit records: the plan's room is kept.
  static thread_local TReplayPlan plan;
  if (!PlanReplay(text, Item, true, tabWidth_, plan) || plan.First == 0) return 0;
  // The lines before the change: those the change window holds in place of
  // its lines, which the undo's window must take in.
  const int first = plan.First - 1, end = first + plan.Removed;  // 0-based
  int from = first, to = first;
  static const std::vector<std::string> none;
  const std::vector<std::string>* old = &none;
  if (changed.Any) {
    from = changed.First;
    to = changed.First + changed.Count;
    if (from < first || to > end) return 0;
    old = &changed.Old;
  }
  if (plan.Put.size() != size_t(from - first) + old->size() + size_t(end - to)) return 0;
  size_t k = 0;
  for (int i = first; i < from; ++i)
    if (plan.Put[k++] != text.Line(i + 1)) return 0;
  for (const std::string& line : *old)
    if (plan.Put[k++] != line) return 0;
  for (int i = to; i < end; ++i)
    if (plan.Put[k++] != text.Line(i + 1)) return 0;
  return WindowHash(text, plan.First, plan.Removed);
}

void TCustomCodeEdit::ApplyReplay(TCodeEditReplayPlan& Plan) {
  if (Plan.First > 0) {
    // A text without lines is one empty line, as the first edit makes it.
    EnsureALine();
    // The window's lines as they stand, until it is put whole: a change of
    // the lines that fails half way (memory) puts them back.
    std::vector<std::string> old = WindowLines(TReplayText(*lines_), Plan.First, Plan.Removed);
    const int count = lines_->Count();
    try {
      PutWindow(Plan.First, Plan.Removed, Plan.Put);
    } catch (...) {
      PutWindow(Plan.First, Plan.Removed + lines_->Count() - count, old);
      throw;
    }
    ShiftMarksAfterDelete(Plan.DeleteAfter, Plan.Deleted);
    ShiftMarksAfterInsert(Plan.InsertAt, Plan.Inserted);
  }
}

void TCustomCodeEdit::PutWindow(int First, int Removed, const std::vector<std::string>& Lines) {
  lines_->BeginUpdate();
  TFinally endUpdate([this] { lines_->EndUpdate(); });
  const int put = int(Lines.size()), kept = IntMin(Removed, put);
  for (int i = 0; i < kept; ++i) lines_->Put(First - 1 + i, Lines[size_t(i)]);
  if (put > Removed) {
    const int at = First - 1 + Removed;
    lines_->InsertLines(at, put - Removed);
    for (int i = Removed; i < put; ++i) lines_->Put(at + i - Removed, Lines[size_t(i)]);
  } else if (Removed > put) {
    lines_->DeleteLines(First - 1 + put, Removed - put);
  }
}

void TCustomCodeEdit::Undo() {
  if (readOnly_) return;
  // The edit holds the rows joined into lines: its handlers run once the
  // rows are wrapped again.
  TEditScope edit(*this);
  TTextLinesScope textLines(*this);
  UndoOrRedo(true);
}

void TCustomCodeEdit::Redo() {
  if (readOnly_) return;
  TEditScope edit(*this);
  TTextLinesScope textLines(*this);
  UndoOrRedo(false);
}

void TCustomCodeEdit::UndoOrRedo(bool Undoing) {
  TCodeEditUndoList& from = Undoing ? *undoList_ : *redoList_;
  TCodeEditUndoList& to = Undoing ? *redoList_ : *undoList_;
  TPaintLockScope lock(*this);
  editReplayed_ = true;
  // The lists keep every item of the step until it is whole: where it is
  // taken back, the other list is as it was.
  from.Hold();
  to.Hold();
  TFinally release([&] {
    from.Release();
    to.Release();
  });
  // Where an item no longer fits, or the step fails (memory), what the
  // step did so far is taken back: the lines from the journal, the items
  // it recorded on the other list, the caret, the selection and the marks.
  TCodeEditReplayJournal journal;
  journal.Caret = CaretXY();
  journal.Anchor = blockBegin_;
  journal.Moving = blockEnd_;
  for (int i = 0; i < marks_->Count(); ++i) journal.MarkLines.push_back(marks_->Items(i)->Line());
  const uint64_t toPushes = to.PushCount();
  // A step taken back leaves the lines as they were: the edit changed none.
  const bool changeWasPending = changePending_, linesWereChanged = editChangedLines_;
  bool fits = true, replayedText = false, inexact = false;
  // One item replayed, where it fits; each change is noted in the journal
  // as soon as it is made, so that a failure at any point of the step can
  // take back exactly what it did. The text the item leaves keeps its name:
  // undo gives the name of the text it undid to the first item it records
  // on the redo list (the text that redoing them all brings back), redo
  // gives the name of the text it redid to the newest item it records on
  // the undo list.
  auto step = [&] {
    const TCodeEditUndoItem* item = from.PeekItem();
    const int64_t state = item->State;
    const bool named = item->ChangeReason != urGroupBreak;
    inexact = inexact || item->Inexact;
    const uint64_t before = to.PushCount();
    journal.Reserve();
    if (IsReplayed(item->ChangeReason)) {
      TReplayPlan plan;
      if (!PlanFits(*item, Undoing, plan)) {
        fits = false;
        return false;
      }
      TCodeEditUndoItem inverse;
      inverse.ChangeReason = plan.Reason;
      inverse.ChangeSelMode = plan.Mode;
      inverse.ChangeStartPos = plan.Start;
      inverse.ChangeEndPos = plan.End;
      inverse.ChangeStr = std::move(plan.Text);
      inverse.Trim = plan.Trim;
      ApplyReplay(plan);
      journal.Inverses.push_back(std::move(inverse));
      journal.Taken.push_back(from.PopItem());
      replayedText = replayedText || plan.First > 0;
      SetCaretInternal(plan.Caret);
      SelectRange(plan.Anchor, plan.Moving);
      const TCodeEditUndoItem& made = journal.Inverses.back();
      to.AddChange(made.ChangeReason, made.ChangeStartPos, made.ChangeEndPos, made.ChangeStr,
                   made.ChangeSelMode, made.Trim);
    } else {
      // Group breaks and block markers move to the other list, into the
      // step's action there like every item the step records, so that the
      // step the other way takes them all whole.
      auto moved = std::make_unique<TCodeEditUndoItem>();
      moved->Assign(*item);
      moved->ChangeNumber = to.BlockChangeNumber();
      to.PushItem(std::move(moved));
      journal.Taken.push_back(from.PopItem());
    }
    if (named) to.NamePushed(to.PushCount() - before, Undoing, state);
    return true;
  };
  auto moveBreaks = [&] {
    while (from.PeekItem() && from.PeekItem()->ChangeReason == urGroupBreak) {
      journal.Reserve();
      to.AddGroupBreak();
      journal.Taken.push_back(from.PopItem());
    }
  };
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
  const int32_t savedNumber = to.BlockChangeNumber();
  inRedo_ = !Undoing;
  replayingStep_ = true;
  TFinally restore([&] {
    to.SetBlockChangeNumber(savedNumber);
    inRedo_ = false;
    replayingStep_ = false;
    UpdateModified();
  });
  try {
    moveBreaks();
    const TCodeEditUndoItem* top = from.PeekItem();
    if (!top) return;
    const TCodeChangeReason r = actionReason();
    const int32_t c = top->ChangeNumber;
    // What is recorded on the other list meanwhile shares the action's
    // number.
    to.SetBlockChangeNumber(c);
    // A bracketed action goes whole: undo runs from an end marker back to
    // its begin marker, redo from a begin marker forward to its end marker.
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
        if (bracket) {
          if (next->ChangeReason == partner) break;
        } else if (next->ChangeNumber != action) {
          if (!groups || actionReason() != r || undoList_->AtSavePoint()) break;
          action = next->ChangeNumber;
        }
        if (!step()) break;
      }
    }
    if (fits) {
      moveBreaks();
      if (bracket && from.GetLastChangeReason() == partner) step();
    }
  } catch (...) {
    // Out of memory amid the step: the text and both lists go back to what
    // they were, and the failure goes on to the caller.
    TakeBackStep(Undoing, to.PushCount() - toPushes, journal, false);
    changePending_ = changeWasPending;
    editChangedLines_ = linesWereChanged;
    throw;
  }
  if (!fits) {
    TakeBackStep(Undoing, to.PushCount() - toPushes, journal, true);
    // The text did not change: OnChange has nothing to tell.
    changePending_ = changeWasPending;
    editChangedLines_ = linesWereChanged;
  } else if (inexact) {
    // An inexact item leaves the text off the record. No item fits the
    // lines then, the one it recorded on the other list neither, so
    // replaying any of them does the same.
    offRecord_ = true;
    MarkHistoryInexact();
  }
  // The caret and the selection stay in the text (an item pushed from
  // outside may name places below it).
  if (caretY_ > IntMax(1, LineCount())) BringCaretIntoText();
  const int last = IntMax(1, LineCount());
  if (blockBegin_.Y > last || blockEnd_.Y > last) CollapseSelection(CaretXY());
  if (fits && replayedText) EnsureCursorPosVisible();
}

void TCustomCodeEdit::TakeBackStep(bool Undoing, uint64_t Pushed, TCodeEditReplayJournal& Journal,
                                   bool Refused) {
  TCodeEditUndoList& from = Undoing ? *undoList_ : *redoList_;
  TCodeEditUndoList& to = Undoing ? *redoList_ : *undoList_;
  // Each replay of the step is taken back by the item it recorded, newest
  // first, so the text is exactly as it was before the step: each was
  // checked, as it was planned, to give back exactly the lines it changed.
  TReplayPlan plan;
  for (auto it = Journal.Inverses.rbegin(); it != Journal.Inverses.rend(); ++it)
    if (PlanReplay(TReplayText(*lines_), *it, !Undoing, tabWidth_, plan)) ApplyReplay(plan);
  for (size_t i = 0; i < Journal.MarkLines.size() && int(i) < marks_->Count(); ++i)
    marks_->Items(int(i))->SetLine(Journal.MarkLines[i]);
  // The items the step recorded go again.
  for (uint64_t i = 0; i < Pushed && to.CanUndo(); ++i) to.PopItem();
  if (Refused) {
    // The history that no longer fits the lines goes, and the text is
    // marked as changed off the record until the next save.
    from.Clear();
    offRecord_ = true;
  } else {
    // The items the step took go back as they were.
    for (auto it = Journal.Taken.rbegin(); it != Journal.Taken.rend(); ++it)
      from.PutBack(std::move(*it));
  }
  SetCaretInternal(Journal.Caret);
  SelectRange(Journal.Anchor, Journal.Moving);
}

}  // namespace qv
