/*
 * Stores the editor's lines as records that carry text, object, highlighter range, cached
 * tab-expanded length, flags, a continuation mark and a 48-bit text hash. Every edit keeps three
 * things current. A polynomial fingerprint of the whole text, the sum of hash(line i) times R^i
 * modulo 2^61 - 1, is patched through BeginSplice before the list changes and EndSplice after it.
 * When kept, a change window collects the old texts of the lines touched, filled by ChangeAt
 * before any text is overwritten. A cached longest line is kept or dropped. With soft word wrap
 * the fingerprint goes stale and is rebuilt on demand by joining each line's rows. A buffered
 * writer, and loading with line-break detection, move the text to and from files.
 */
#include "editor/CodeEditTextBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/core/Codepage.h"

namespace qv {

// ---- the text's fingerprint -------------------------------------------------

namespace {

// Arithmetic modulo the prime 2^61 - 1, and the fingerprint's base R (any
// number from 2 to the prime - 2 does) with its inverse.
constexpr uint64_t kPrime = (uint64_t(1) << 61) - 1;

// Both inputs are below the prime, so the sum is below twice the prime and fits in 64 bits; one
// subtraction reduces it.
constexpr uint64_t AddMod(uint64_t A, uint64_t B) {
  const uint64_t r = A + B;
  return r >= kPrime ? r - kPrime : r;
}

constexpr uint64_t SubMod(uint64_t A, uint64_t B) { return A >= B ? A - B : A + kPrime - B; }

// Since 2^61 is 1 modulo the prime, the low 61 bits plus the bits above them equal the product
// modulo it. For inputs below the prime the result is under twice the prime, so one subtraction
// suffices.
constexpr uint64_t MulMod(uint64_t A, uint64_t B) {
  const unsigned __int128 z = static_cast<unsigned __int128>(A) * B;
  const uint64_t r = (uint64_t(z) & kPrime) + uint64_t(z >> 61);
  return r >= kPrime ? r - kPrime : r;
}

// Square and multiply: one squaring per bit of E.
constexpr uint64_t PowMod(uint64_t A, uint64_t E) {
  uint64_t r = 1;
  for (; E > 0; E >>= 1) {
    if (E & 1) r = MulMod(r, A);
    A = MulMod(A, A);
  }
  return r;
}

constexpr uint64_t kBase = 0x0a3c5e7f91b2d4e7ULL % kPrime;
// By Fermat's little theorem A^(p-2) is A's inverse modulo the prime p; the static_assert checks
// this at compile time.
constexpr uint64_t kBaseInverse = PowMod(kBase, kPrime - 2);
static_assert(MulMod(kBase, kBaseInverse) == 1);

// A hash of bytes that may come in pieces (the rows of a line give the
// hash of the line): eight bytes a step. Each step is a one-to-one map of
// the state for a given word, so two texts of one length that differ in
// one word of eight bytes never meet before the last bits are dropped.
class TTextHash {
 public:
  // Words are cut at absolute byte offsets of all bytes added so far, so adding a text in pieces
  // gives the same hash as adding it whole. This is what lets the rows of a wrapped line be hashed
  // as that line.
  void Add(std::string_view S) {
    std::size_t i = 0;
    length_ += S.size();
    // Bytes left over from the last call are completed to a word first.
    if (pending_ > 0) {
      while (pending_ < 8 && i < S.size()) Take(S[i++]);
      if (pending_ < 8) return;
      Step(tail_);
      tail_ = 0;
      pending_ = 0;
    }
    for (; i + 8 <= S.size(); i += 8) {
      uint64_t w = 0;
      std::memcpy(&w, S.data() + i, 8);
      // Words are read as little-endian on every machine, so the hash does not depend on byte
      // order.
      if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
      Step(w);
    }
    while (i < S.size()) Take(S[i++]);
  }
  // 48 bits: 0 for no bytes at all, never 0 for some.
  uint64_t Finish() const {
    if (length_ == 0) return 0;
    uint64_t h = state_;
    // The unfinished tail and the total length go in last; the length tells apart texts that
    // differ only in trailing zero bytes.
    h = Mix(h, tail_);
    h = Mix(h, length_);
    // The finishing mix of MurmurHash3: every bit reaches every other.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    // Keeps 48 bits; a zero is mapped to 1 so that 0 stays reserved for empty text.
    h >>= 16;
    return h != 0 ? h : 1;
  }

 private:
  // Multiplying W by an odd constant, XOR, rotation and a second odd multiplier are each
  // invertible, so each step is a one-to-one map of the state.
  static uint64_t Mix(uint64_t H, uint64_t W) {
    return std::rotl(H ^ (W * 0x9e3779b97f4a7c15ULL), 29) * 0xbf58476d1ce4e5b9ULL;
  }
  void Step(uint64_t W) { state_ = Mix(state_, W); }
  void Take(char C) { tail_ |= uint64_t(static_cast<unsigned char>(C)) << (8 * pending_++); }

  uint64_t state_ = 0x243f6a8885a308d3ULL;
  // tail_ holds up to 7 bytes of an unfinished word, little-endian; pending_ counts them.
  uint64_t tail_ = 0;
  unsigned pending_ = 0;
  // Counts every byte added, across all calls.
  uint64_t length_ = 0;
};

// The hash takes no room of its own in a record.
static_assert(sizeof(TCodeEditStringRec) == sizeof(std::string) + sizeof(void*) + 16);

uint64_t HashText(std::string_view S) {
  TTextHash h;
  h.Add(S);
  return h.Finish();
}

// The 48-bit hash is kept as a 16-bit high part and a 32-bit low part. Example: 0x123456789ABC is
// stored as 0x1234 and 0x56789ABC.
uint64_t HashOf(const TCodeEditStringRec& Rec) {
  return uint64_t(Rec.TextHashHigh) << 32 | Rec.TextHashLow;
}

void SetHash(TCodeEditStringRec& Rec, uint64_t Hash) {
  Rec.TextHashHigh = uint16_t(Hash >> 32);
  Rec.TextHashLow = uint32_t(Hash);
}

}  // namespace

uint64_t CodeEditTextHash(std::string_view S) { return HashText(S); }

// ---- buffered file writer ---------------------------------------------------

TCodeEditFiler::TCodeEditFiler() : buffer_(16384, '\0') {}

// The break is chosen here; WriteLine appends it after each line.
void TCodeEditFiler::SetFileFormat(TCodeEditFileFormat Value) {
  fileFormat_ = Value;
  switch (Value) {
    case sffDos:
      lineBreak_ = "\r\n";
      break;
    case sffUnix:
      lineBreak_ = "\n";
      break;
    case sffMac:
      lineBreak_ = "\r";
      break;
  }
}

TCodeEditFileWriter::TCodeEditFileWriter(const std::string& FileName)
    : stream_(std::make_unique<TAtomicFileStream>(FileName)) {}

TCodeEditFileWriter::~TCodeEditFileWriter() = default;

// Writes the buffered bytes, if any, to the stream and empties the buffer.
void TCodeEditFileWriter::Flush() {
  if (bufPtr_ > 0 && stream_) {
    stream_->WriteBuffer(buffer_.data(), static_cast<int64_t>(bufPtr_));
    bufPtr_ = 0;
  }
}

void TCodeEditFileWriter::Write(const std::string& S) {
  // When the string does not fit, the buffer is flushed first, and it grows when the string alone
  // exceeds its size.
  if (bufPtr_ + S.size() > buffer_.size()) {
    Flush();
    if (S.size() > buffer_.size()) buffer_.resize(S.size());
  }
  std::copy(S.begin(), S.end(), buffer_.begin() + std::ptrdiff_t(bufPtr_));
  bufPtr_ += S.size();
}

void TCodeEditFileWriter::WriteLine(const std::string& S) {
  const size_t need = S.size() + lineBreak_.size();
  if (bufPtr_ + need > buffer_.size()) {
    Flush();
    if (need > buffer_.size()) buffer_.resize(need);
  }
  std::copy(S.begin(), S.end(), buffer_.begin() + std::ptrdiff_t(bufPtr_));
  bufPtr_ += S.size();
  std::copy(lineBreak_.begin(), lineBreak_.end(), buffer_.begin() + std::ptrdiff_t(bufPtr_));
  bufPtr_ += lineBreak_.size();
}

// Commit is the only place that commits the stream; a writer destroyed before it never commits.
void TCodeEditFileWriter::Commit() {
  Flush();
  if (stream_) {
    stream_->Commit();
    stream_.reset();
  }
}

// ---- TCodeEditStringList ----------------------------------------------------

TCodeEditStringList::TCodeEditStringList() : convertTabsProc_(GetBestConvertTabsProc(8)) {}

// The callbacks are cleared so that nothing is called while the list is being destroyed.
TCodeEditStringList::~TCodeEditStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

void TCodeEditStringList::ListIndexError(int Index) const {
  throw ECodeEditStringList(Format("Invalid stringlist index %d", Index));
}

// Fires OnChanging when updating begins and OnChange when it ends.
void TCodeEditStringList::SetUpdateState(bool Updating) {
  if (Updating) {
    if (OnChanging) OnChanging(this);
  } else {
    if (OnChange) OnChange(this);
  }
}

void TCodeEditStringList::Grow() {
  // Example: capacity goes 0, 16, 32, 48, 64, 80, then 100.
  capacity_ += capacity_ < 65 ? 16 : capacity_ / 4;
  list_.reserve(size_t(capacity_));
}

// The capacity is never set below the line count, and the reserve only grows.
void TCodeEditStringList::SetCapacity(int NewCapacity) {
  if (NewCapacity < GetCount()) NewCapacity = GetCount();
  capacity_ = NewCapacity;
  if (size_t(capacity_) > list_.capacity()) list_.reserve(size_t(capacity_));
}

// Out-of-range reads give an empty string, a null object or range 0 rather than throwing; Rec and
// the setters throw instead.
std::string TCodeEditStringList::Get(int Index) const {
  if (Index < 0 || Index >= GetCount()) return std::string();
  return list_[size_t(Index)].Text;
}

void* TCodeEditStringList::GetObject(int Index) const {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return list_[size_t(Index)].Object;
}

int32_t TCodeEditStringList::GetRange(int Index) const {
  if (Index < 0 || Index >= GetCount()) return 0;
  return list_[size_t(Index)].Range;
}

const TCodeEditStringRec& TCodeEditStringList::Rec(int Index) const {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  return list_[size_t(Index)];
}

uint64_t TCodeEditStringList::LineHash(int Index) const { return HashOf(Rec(Index)); }

void TCodeEditStringList::PutRange(int Index, int32_t ARange) {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  list_[size_t(Index)].Range = ARange;
}

void TCodeEditStringList::PutObject(int Index, void* AObject) {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  // Unlike PutRange, setting an object runs inside an update, so the change callbacks fire.
  BeginUpdate();
  list_[size_t(Index)].Object = AObject;
  EndUpdate();
}

// The order matters: ChangeAt saves old texts before anything moves, BeginSplice reads the records
// before the insert, and EndSplice folds in the new one after it. A range of -1 and the unknown
// flag leave the range and expanded length to be worked out later.
void TCodeEditStringList::InsertItem(int Index, const std::string& S, bool Continued) {
  ChangeAt(Index, 0);
  if (GetCount() >= capacity_) Grow();
  const TSplice splice = BeginSplice(size_t(Index), 0);
  TCodeEditStringRec rec;
  rec.Text = S;
  rec.Range = -1;
  rec.ExpandedLength = -1;
  rec.Flags = sfExpandedLengthUnknown;
  rec.Continued = Continued;
  SetHash(rec, HashText(S));
  list_.insert(list_.begin() + Index, std::move(rec));
  EndSplice(splice, size_t(Index), 1);
  Changed(1);
  // A longest line at or after the insert point has moved down one index.
  if (indexOfLongestLine_ >= Index) ++indexOfLongestLine_;
  NoteLineLength(Index, S);
}

int TCodeEditStringList::ExpandedLengthOf(const std::string& S) const {
  bool hasTabs = false;
  const std::string expanded = convertTabsProc_(S, tabWidth_, hasTabs);
  return static_cast<int>(
      UTF8CharCount(hasTabs ? std::string_view(expanded) : std::string_view(S)));
}

void TCodeEditStringList::NoteLineLength(int Index, const std::string& S) {
  // The cached longest line stays known when the changed line cannot
  // change the answer of a full scan (the first line of greatest length).
  if (indexOfLongestLine_ < 0) return;
  const int len = ExpandedLengthOf(S);
  if (Index == indexOfLongestLine_) {
    if (len >= longestLength_)
      longestLength_ = len;
    else
      indexOfLongestLine_ = -1;
  } else if (len > longestLength_ || (len == longestLength_ && Index < indexOfLongestLine_)) {
    indexOfLongestLine_ = Index;
    longestLength_ = len;
  }
}

std::vector<std::string> TCodeEditStringList::WrapPieces(const std::string& S) const {
  // Each piece ends after the last break character that lets it fit the
  // wrap width, or after the first one beyond it when none does; a rest
  // without a break character stays whole.
  if (!wordWrap_) return {S};
  // at holds byte offsets, so pieces are cut only between whole UTF-8 characters.
  std::vector<size_t> at;  // byte offset of each character, and of the end
  std::vector<bool> isBreak;
  at.reserve(S.size() + 1);
  isBreak.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    at.push_back(i);
    const char32_t c = UTF8NextChar(S, i);
    isBreak.push_back(c == U'\t' || c == U' ' || c == U',' || c == U';' || c == U'>');
  }
  at.push_back(S.size());
  const size_t len = isBreak.size(), width = size_t(wrapWidth_);
  std::vector<std::string> pieces;
  size_t from = 0;
  // Example with width 10, "aaaa bbbb cccc": the break at character 10, a space, fits, so the
  // pieces are "aaaa bbbb " and "cccc". A break in the very last character is not used, so a piece
  // is never left empty.
  while (len - from > width) {
    size_t cut = 0;  // characters of the piece
    for (size_t i = width; i >= 1 && cut == 0; --i)
      if (isBreak[from + i - 1]) cut = i;
    for (size_t i = width + 1; cut == 0 && from + i < len; ++i)
      if (isBreak[from + i - 1]) cut = i;
    if (cut == 0) break;
    pieces.push_back(S.substr(at[from], at[from + cut] - at[from]));
    from += cut;
  }
  pieces.push_back(S.substr(at[from]));
  return pieces;
}

int TCodeEditStringList::InsertWrapped(int Index, const std::string& S) {
  const std::vector<std::string> pieces = WrapPieces(S);
  // Rows after the first are marked as continuations of the line.
  for (size_t i = 0; i < pieces.size(); ++i) InsertItem(Index + int(i), pieces[i], i > 0);
  return int(pieces.size());
}

int TCodeEditStringList::Add(const std::string& S) {
  BeginUpdate();
  const int index = GetCount();
  InsertWrapped(index, S);
  // OnAdded gets the index of the line's first row and the text before wrapping.
  if (OnAdded) OnAdded(this, index, S);
  EndUpdate();
  return index;
}

void TCodeEditStringList::AddStrings(const TStrings& AStrings) {
  const int n = AStrings.Count();
  if (n <= 0) return;
  BeginUpdate();
  const int first = GetCount();
  ChangeAt(first, 0);
  const int need = first + n;
  // The capacity is rounded up to a multiple of 16: a need of 37 gives 48.
  SetCapacity((need + 15) / 16 * 16);
  const TSplice splice = BeginSplice(size_t(first), 0);
  // The records are appended directly under one splice, with no wrapping and no continuation
  // marks.
  for (int i = 0; i < n; ++i) {
    TCodeEditStringRec rec;
    rec.Text = AStrings.Get(i);
    rec.Object = AStrings.GetObject(i);
    rec.Range = -1;
    rec.ExpandedLength = -1;
    rec.Flags = sfExpandedLengthUnknown;
    SetHash(rec, HashText(rec.Text));
    list_.push_back(std::move(rec));
  }
  EndSplice(splice, size_t(first), size_t(n));
  Changed(n);
  indexOfLongestLine_ = -1;
  if (OnAdded) OnAdded(this, first, std::string());
  EndUpdate();
}

namespace {

// The characters of a line: its bytes when they are all ASCII.
std::size_t CharCount(std::string_view S) {
  unsigned char any = 0;
  for (const char c : S) any |= static_cast<unsigned char>(c);
  // OR-ing all bytes leaves the high bit clear only when every byte is ASCII, and then bytes are
  // characters.
  return any < 0x80 ? S.size() : UTF8CharCount(S);
}

}  // namespace

void TCodeEditStringList::AddLines(std::size_t Count,
                                   const std::function<void(std::size_t, std::string&)>& Line,
                                   const TRangeRunner& Ranges) {
  if (Count == 0) return;
  BeginUpdate();
  // With word wrap each line goes through Add so it gets split into rows.
  if (wordWrap_) {
    std::string text;
    for (std::size_t i = 0; i < Count; ++i) {
      text.clear();
      Line(i, text);
      Add(text);
    }
    EndUpdate();
    return;
  }
  const int first = GetCount();
  ChangeAt(first, 0);
  const std::size_t need = list_.size() + Count;
  if (need > static_cast<std::size_t>(capacity_))
    SetCapacity(static_cast<int>((need + 15) / 16 * 16));
  const TSplice splice = BeginSplice(size_t(first), 0);
  list_.resize(need);
  TCodeEditStringRec* added = list_.data() + first;
  // Fills records [from, to) of the appended block through the Line callback, hashing each one.
  // When Ranges is given it decides how the Count indices are split among calls to fill.
  const auto fill = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      TCodeEditStringRec& rec = added[i];
      rec.Range = -1;
      rec.ExpandedLength = -1;
      rec.Flags = sfExpandedLengthUnknown;
      Line(i, rec.Text);
      SetHash(rec, HashText(rec.Text));
    }
  };
  if (Ranges)
    Ranges(Count, fill);
  else
    fill(0, Count);
  EndSplice(splice, size_t(first), Count);
  Changed(int(Count));
  // The first of the widest appended lines, by character count, is the text passed to OnAdded.
  std::size_t widest = 0, widestChars = 0;
  for (std::size_t i = 0; i < Count; ++i) {
    const std::size_t chars = CharCount(added[i].Text);
    if (i == 0 || chars > widestChars) widest = i, widestChars = chars;
  }
  // As after as many Adds: the longest line is worked out when asked for.
  indexOfLongestLine_ = -1;
  if (OnAdded) OnAdded(this, first, added[widest].Text);
  EndUpdate();
}

void TCodeEditStringList::Insert(int Index, const std::string& S) {
  // Index may equal the count, which appends.
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  BeginUpdate();
  InsertWrapped(Index, S);
  if (OnInserted) OnInserted(this, Index, S);
  EndUpdate();
}

void TCodeEditStringList::InsertLines(int Index, int NumLines) {
  if (NumLines <= 0) return;
  if (Index < 0 || Index > GetCount()) ListIndexError(Index);
  BeginUpdate();
  ChangeAt(Index, 0);
  while (GetCount() + NumLines > capacity_) Grow();
  const TSplice splice = BeginSplice(size_t(Index), 0);
  list_.insert(list_.begin() + Index, size_t(NumLines), TCodeEditStringRec());
  EndSplice(splice, size_t(Index), size_t(NumLines));
  Changed(NumLines);
  indexOfLongestLine_ = -1;
  if (OnAdded) OnAdded(this, Index, std::string());
  EndUpdate();
}

void TCodeEditStringList::Put(int Index, const std::string& S) {
  // Putting at the count, or at 0 in an empty list, appends instead.
  if ((Index == 0 && GetCount() == 0) || Index == GetCount()) {
    Add(S);
    return;
  }
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  // Unchanged text returns at once, without callbacks or change records.
  if (list_[size_t(Index)].Text == S) return;
  BeginUpdate();
  ChangeAt(Index, 1);
  TCodeEditStringRec& rec = list_[size_t(Index)];
  rec.Text = S;
  rec.Flags = sfExpandedLengthUnknown;
  rec.ExpandedLength = -1;
  // Rehash folds the difference between the old and new hash into the fingerprint at this line's
  // power.
  Rehash(size_t(Index));
  NoteLineLength(Index, S);
  if (OnPutted) OnPutted(this, Index, S);
  EndUpdate();
}

void TCodeEditStringList::Delete(int Index) {
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  BeginUpdate();
  ChangeAt(Index, 1);
  const TSplice splice = BeginSplice(size_t(Index), 1);
  list_.erase(list_.begin() + Index);
  EndSplice(splice, size_t(Index), 0);
  Changed(-1);
  // Deleting the longest line drops the cache, and a longest line after it moves up one.
  if (indexOfLongestLine_ == Index)
    indexOfLongestLine_ = -1;
  else if (indexOfLongestLine_ > Index)
    --indexOfLongestLine_;
  if (OnDeleted) OnDeleted(this, Index);
  EndUpdate();
}

void TCodeEditStringList::DeleteLines(int Index, int NumLines) {
  if (NumLines <= 0) return;
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  // NumLines is cut down to the lines that exist from Index on.
  NumLines = std::min(NumLines, GetCount() - Index);
  BeginUpdate();
  ChangeAt(Index, NumLines);
  const TSplice splice = BeginSplice(size_t(Index), size_t(NumLines));
  list_.erase(list_.begin() + Index, list_.begin() + Index + NumLines);
  EndSplice(splice, size_t(Index), 0);
  Changed(-NumLines);
  EndUpdate();
  indexOfLongestLine_ = -1;
  if (OnDeleted) OnDeleted(this, Index);
}

void TCodeEditStringList::Clear() {
  if (list_.empty()) return;
  BeginUpdate();
  LoseChanges();
  list_.clear();
  list_.shrink_to_fit();
  // A sum of 0 is the fingerprint of no lines, matching TermSum over an empty range.
  textSum_ = 0;
  textLines_ = 0;
  textStale_ = false;
  capacity_ = 0;
  indexOfLongestLine_ = -1;
  if (OnCleared) OnCleared(this);
  EndUpdate();
}

void TCodeEditStringList::Exchange(int Index1, int Index2) {
  if (Index1 < 0 || Index1 >= GetCount()) ListIndexError(Index1);
  if (Index2 < 0 || Index2 >= GetCount()) ListIndexError(Index2);
  BeginUpdate();
  // A swap is not one contiguous change, so the change window is given up.
  LoseChanges();
  std::swap(list_[size_t(Index1)], list_[size_t(Index2)]);
  if (wordWrap_) {
    textStale_ = true;
  } else {
    // Each line's term moves to the other's power.
    const uint64_t h1 = HashOf(list_[size_t(Index1)]), h2 = HashOf(list_[size_t(Index2)]);
    const uint64_t p1 = PowerOf(size_t(Index1)), p2 = PowerOf(size_t(Index2));
    // After the swap, h1 sits at power p1 and h2 at p2, where before it was h2 at p1 and h1 at p2.
    // New minus old is h1 p1 + h2 p2 - h2 p1 - h1 p2 = (h1 - h2)(p1 - p2).
    textSum_ = AddMod(textSum_, MulMod(SubMod(h1, h2), SubMod(p1, p2)));
  }
  if (indexOfLongestLine_ == Index1)
    indexOfLongestLine_ = Index2;
  else if (indexOfLongestLine_ == Index2)
    indexOfLongestLine_ = Index1;
  EndUpdate();
}

// ---- the change window ------------------------------------------------------

void TCodeEditStringList::KeepChanges(bool On) {
  // Turning keeping on or off also empties the window.
  changes_.Kept = On;
  BeginChanges();
}

void TCodeEditStringList::BeginChanges() {
  changes_.Lost = false;
  changes_.Any = false;
  changes_.First = changes_.Count = 0;
  changes_.Old.clear();
}

// The window covers the contiguous old lines [First, First + Count), with their old texts in Old.
// It is widened at the front and the back until it also covers [Index, Index + Removed).
void TCodeEditStringList::ChangeAt(int Index, int Removed) {
  TChangeWindow& w = changes_;
  if (!w.Kept || w.Lost) return;
  // Rows of word wrap are no lines of the text.
  if (wordWrap_) {
    w.Lost = true;
    return;
  }
  if (!w.Any) {
    w.Any = true;
    w.First = Index;
    w.Count = 0;
    w.Old.clear();
  }
  // The old text of a line taken in: those about to change are moved out,
  // the others (between two changes) copied.
  auto old = [&](int I) {
    std::string& text = list_[size_t(I)].Text;
    // Texts about to be replaced are moved out, which leaves them empty until the caller writes
    // them; lines between two changes are copied because they stay.
    return I >= Index && I < Index + Removed ? std::move(text) : text;
  };
  if (Index < w.First) {
    std::vector<std::string> before;
    before.reserve(size_t(w.First - Index));
    for (int i = Index; i < w.First; ++i) before.push_back(old(i));
    w.Old.insert(w.Old.begin(), std::make_move_iterator(before.begin()),
                 std::make_move_iterator(before.end()));
    w.Count += w.First - Index;
    w.First = Index;
  }
  // With Removed 0, an insert, the window still reaches up to Index, so it stays contiguous with
  // the insert point.
  const int end = std::max(Index, Index + Removed);
  for (int i = w.First + w.Count; i < end; ++i) {
    w.Old.push_back(old(i));
    ++w.Count;
  }
}

// ---- the fingerprint's upkeep -----------------------------------------------

TCodeEditTextFingerprint TCodeEditStringList::TextFingerprint() const {
  // Without wrap, textSum_ is kept current by every edit, and each record is a line.
  if (!wordWrap_) return {textSum_, int64_t(list_.size())};
  if (textStale_) {
    // The lines of the text: a line of one row has that row's hash, one of
    // several rows the hash of their texts one after the other.
    uint64_t sum = 0, power = 1;
    int64_t lines = 0;
    const std::size_t n = list_.size();
    for (std::size_t i = 0; i < n;) {
      std::size_t next = i + 1;
      while (next < n && list_[next].Continued) ++next;
      uint64_t hash = HashOf(list_[i]);
      // The rows are hashed one after another with TTextHash, which gives the same value as
      // hashing the joined line, so the fingerprint matches the unwrapped text.
      if (next > i + 1) {
        TTextHash joined;
        for (std::size_t k = i; k < next; ++k) joined.Add(list_[k].Text);
        hash = joined.Finish();
      }
      sum = AddMod(sum, MulMod(hash, power));
      power = MulMod(power, kBase);
      ++lines;
      i = next;
    }
    textSum_ = sum;
    textLines_ = lines;
    textStale_ = false;
  }
  return {textSum_, textLines_};
}

uint64_t TCodeEditStringList::PowerOf(std::size_t Index) const {
  // The last power is cached, so stepping one index up or down costs a single multiply; any other
  // index is computed from scratch.
  if (Index == powerIndex_) return powerValue_;
  if (Index == powerIndex_ + 1)
    powerValue_ = MulMod(powerValue_, kBase);
  else if (Index + 1 == powerIndex_)
    powerValue_ = MulMod(powerValue_, kBaseInverse);
  else
    powerValue_ = PowMod(kBase, Index);
  powerIndex_ = Index;
  return powerValue_;
}

// Returns the sum of hash(i) times R^i for i in [From, To).
uint64_t TCodeEditStringList::TermSum(std::size_t From, std::size_t To) const {
  if (From >= To) return 0;
  // Four sums side by side, of the records 4m + r after From (r = 0..3)
  // by the powers of R^4, so that each product need not wait for the one
  // before; then R^r times each.
  constexpr uint64_t kBase2 = MulMod(kBase, kBase), kBase3 = MulMod(kBase2, kBase),
                     kBase4 = MulMod(kBase2, kBase2);
  const TCodeEditStringRec* rec = list_.data() + From;
  const std::size_t count = To - From, whole = count / 4 * 4;
  uint64_t sums[4] = {0, 0, 0, 0};
  // Example with six records: lanes 0 and 1 start with records 4 and 5 and lanes 2 and 3 with 0.
  // One Horner step gives h0 + h4 R^4, h1 + h5 R^4, h2 and h3. Combining them with R^0 to R^3
  // gives h0 through h5 times R^0 through R^5.
  for (std::size_t r = 0; whole + r < count; ++r) sums[r] = HashOf(rec[whole + r]);
  for (std::size_t i = whole; i > 0;) {
    i -= 4;
    for (std::size_t r = 0; r < 4; ++r)
      sums[r] = AddMod(MulMod(sums[r], kBase4), HashOf(rec[i + r]));
  }
  const uint64_t sum = AddMod(AddMod(sums[0], MulMod(sums[1], kBase)),
                              AddMod(MulMod(sums[2], kBase2), MulMod(sums[3], kBase3)));
  // The sum was built from R^0, so it is lifted to From's power.
  return MulMod(sum, PowerOf(From));
}

void TCodeEditStringList::Rehash(std::size_t Index) {
  TCodeEditStringRec& rec = list_[Index];
  const uint64_t was = HashOf(rec), now = HashText(rec.Text);
  SetHash(rec, now);
  // With wrap, row hashes are not line hashes, so the sum is only marked stale.
  if (wordWrap_)
    textStale_ = true;
  else if (now != was)
    textSum_ = AddMod(textSum_, MulMod(SubMod(now, was), PowerOf(Index)));
}

TCodeEditStringList::TSplice TCodeEditStringList::BeginSplice(std::size_t Index,
                                                              std::size_t Removed) const {
  TSplice splice;
  splice.Removed = Removed;
  if (wordWrap_) return splice;
  // Before holds the terms of the records before Index, and After those of the records after the
  // removed range, still at their old powers. Only the shorter side is summed; the other comes
  // from the total by subtraction. Example: 100 records, Index 90, Removed 2: the 8 records after
  // 92 are summed.
  const std::size_t end = Index + Removed, count = list_.size();
  const uint64_t removed = TermSum(Index, end);
  // No more work than moving the later records, which the change does.
  if (Index <= count - end) {
    splice.Before = TermSum(0, Index);
    splice.After = SubMod(SubMod(textSum_, splice.Before), removed);
  } else {
    splice.After = TermSum(end, count);
    splice.Before = SubMod(SubMod(textSum_, splice.After), removed);
  }
  return splice;
}

void TCodeEditStringList::EndSplice(const TSplice& Splice, std::size_t Index,
                                    std::size_t Inserted) {
  if (wordWrap_) {
    textStale_ = true;
    return;
  }
  // The later records moved by Inserted - Removed places.
  const uint64_t shift = Inserted >= Splice.Removed
                             ? PowMod(kBase, Inserted - Splice.Removed)
                             : PowMod(kBaseInverse, Splice.Removed - Inserted);
  textSum_ =
      AddMod(AddMod(Splice.Before, TermSum(Index, Index + Inserted)), MulMod(Splice.After, shift));
}

void TCodeEditStringList::RecountText() {
  textSum_ = TermSum(0, list_.size());
  textStale_ = false;
}

// ---- tabs and the longest line ---------------------------------------------

void TCodeEditStringList::ExpandString(int Index) {
  TCodeEditStringRec& rec = list_[size_t(Index)];
  // An empty line is known at once to have no tabs and length 0.
  if (rec.Text.empty()) {
    rec.Flags = sfHasNoTabs;
    rec.ExpandedLength = 0;
    return;
  }
  bool hasTabs = false;
  const std::string expanded = convertTabsProc_(rec.Text, tabWidth_, hasTabs);
  rec.ExpandedLength = static_cast<int>(UTF8CharCount(expanded));
  rec.Flags = hasTabs ? sfHasTabs : sfHasNoTabs;
}

std::string TCodeEditStringList::GetExpandedString(int Index) {
  if (Index < 0 || Index >= GetCount()) return std::string();
  TCodeEditStringRec& rec = list_[size_t(Index)];
  // A line known to have no tabs is returned as it is; any other is expanded again on every call,
  // which also refreshes its cached length.
  if (rec.Flags & sfHasNoTabs) return rec.Text;
  bool hasTabs = false;
  std::string expanded = convertTabsProc_(rec.Text, tabWidth_, hasTabs);
  rec.ExpandedLength = static_cast<int>(UTF8CharCount(expanded));
  rec.Flags = hasTabs ? sfHasTabs : sfHasNoTabs;
  return expanded;
}

int TCodeEditStringList::GetLengthOfLongestLine() {
  // The full scan runs only when the cache is unset. It uses > so the first longest line wins;
  // when every line is empty the index stays -1, 0 is returned, and the next call scans again.
  if (indexOfLongestLine_ < 0) {
    longestLength_ = 0;
    for (int i = 0; i < GetCount(); ++i) {
      if (list_[size_t(i)].Flags & sfExpandedLengthUnknown) ExpandString(i);
      if (list_[size_t(i)].ExpandedLength > longestLength_) {
        longestLength_ = list_[size_t(i)].ExpandedLength;
        indexOfLongestLine_ = i;
      }
    }
  }
  return indexOfLongestLine_ >= 0 && indexOfLongestLine_ < GetCount() ? longestLength_ : 0;
}

void TCodeEditStringList::SetTabWidth(int Value) {
  if (Value == tabWidth_) return;
  tabWidth_ = Value;
  convertTabsProc_ = GetBestConvertTabsProc(tabWidth_);
  indexOfLongestLine_ = -1;
  for (auto& rec : list_) {
    rec.ExpandedLength = -1;
    // Every cached expansion is invalid under a new width. Clearing sfHasNoTabs makes
    // GetExpandedString expand each line again.
    rec.Flags = uint8_t((rec.Flags & ~sfHasNoTabs) | sfExpandedLengthUnknown);
  }
}

// ---- soft word wrap ---------------------------------------------------------

bool TCodeEditStringList::IsContinuationLine(int Index) const {
  if (Index < 0 || Index >= GetCount()) return false;
  return list_[size_t(Index)].Continued;
}

void TCodeEditStringList::WrapLine(int Index) {
  std::vector<std::string> pieces = WrapPieces(list_[size_t(Index)].Text);
  // A line that fits stays as it is.
  if (pieces.size() == 1) return;
  LoseChanges();
  TCodeEditStringRec& rec = list_[size_t(Index)];
  // The first piece stays in the line's own record, which keeps its object and range; the rest
  // become continuation rows after it.
  rec.Text = std::move(pieces[0]);
  rec.Flags = sfExpandedLengthUnknown;
  rec.ExpandedLength = -1;
  Rehash(size_t(Index));
  for (size_t i = 1; i < pieces.size(); ++i) InsertItem(Index + int(i), pieces[i], true);
}

int TCodeEditStringList::RewrapParagraph(int Index) {
  if (!wordWrap_) return Index;
  if (Index < 0 || Index >= GetCount()) ListIndexError(Index);
  // The paragraph runs from the first row that is not a continuation (or row 0) to the last
  // continuation row after it.
  int first = Index;
  while (first > 0 && list_[size_t(first)].Continued) --first;
  int last = Index;
  while (last + 1 < GetCount() && list_[size_t(last + 1)].Continued) ++last;
  std::string text = list_[size_t(first)].Text;
  for (int i = first + 1; i <= last; ++i) text += list_[size_t(i)].Text;
  // The extra rows are deleted from the end, so earlier indices stay valid while deleting.
  for (int i = last; i > first; --i) Delete(i);
  BeginUpdate();
  LoseChanges();
  TCodeEditStringRec& rec = list_[size_t(first)];
  rec.Text = text;
  rec.Flags = sfExpandedLengthUnknown;
  rec.ExpandedLength = -1;
  Rehash(size_t(first));
  WrapLine(first);
  indexOfLongestLine_ = -1;
  EndUpdate();
  // Returns the index of the paragraph's first row, which may lie before Index.
  return first;
}

void TCodeEditStringList::SetWordWrap(bool Value) {
  if (Value == wordWrap_) return;
  wordWrap_ = Value;
  BeginUpdate();
  LoseChanges();
  // The records are moved into a new list in one pass: a line keeps its
  // object and range in its first row, and gets them back when its rows
  // are joined. The text stays as it is, and so does its fingerprint; the
  // rows split or joined get the hashes of their new texts.
  std::vector<TCodeEditStringRec> rows;
  rows.reserve(list_.size());
  auto textChanged = [](TCodeEditStringRec& rec) {
    rec.Flags = sfExpandedLengthUnknown;
    rec.ExpandedLength = -1;
  };
  if (wordWrap_) {
    // textSum_ is left alone: it still holds the line-based sum, which TextFingerprint returns
    // under wrap while the sum is not stale.
    textLines_ = int64_t(list_.size());
    for (TCodeEditStringRec& rec : list_) {
      std::vector<std::string> pieces = WrapPieces(rec.Text);
      if (pieces.size() > 1) {
        rec.Text = std::move(pieces[0]);
        textChanged(rec);
        SetHash(rec, HashText(rec.Text));
      }
      rows.push_back(std::move(rec));
      for (size_t i = 1; i < pieces.size(); ++i) {
        TCodeEditStringRec piece;
        piece.Text = std::move(pieces[i]);
        piece.Range = -1;
        piece.Continued = true;
        textChanged(piece);
        SetHash(piece, HashText(piece.Text));
        rows.push_back(std::move(piece));
      }
    }
  } else {
    bool joined = false;  // rows were joined to the line rows.back()
    auto lineDone = [&] {
      // A line with rows joined onto it gets the hash of its joined text; the other lines keep
      // theirs.
      if (joined) SetHash(rows.back(), HashText(rows.back().Text));
      joined = false;
    };
    for (TCodeEditStringRec& rec : list_) {
      if (rec.Continued && !rows.empty()) {
        rows.back().Text += rec.Text;
        textChanged(rows.back());
        joined = true;
      } else {
        lineDone();
        // A continuation row at the very top (no line before it) is a line.
        rec.Continued = false;
        rows.push_back(std::move(rec));
      }
    }
    lineDone();
  }
  list_ = std::move(rows);
  // Edits made while wrapped left the sum stale; now that each record is a line again, a full
  // recount restores it.
  if (!wordWrap_ && textStale_) RecountText();
  capacity_ = std::max(capacity_, GetCount());
  indexOfLongestLine_ = -1;
  EndUpdate();
}

// ---- files ------------------------------------------------------------------

void TCodeEditStringList::LoadFromFile(const std::string& FileName) {
  LoadFromBytes(readFileBytes(FileName));
}

void TCodeEditStringList::LoadFromStream(TStream& Stream) {
  Stream.SetPosition(0);
  const std::string bytes = Stream.ReadBytes(Stream.Size());
  LoadFromBytes(bytes);
}

void TCodeEditStringList::LoadFromBytes(std::string_view Bytes) {
  LoseChanges();
  // ToUtf8Guess turns the bytes into UTF-8 before they are split into lines.
  const std::string text = ToUtf8Guess(Bytes);
  BeginUpdate();
  try {
    Clear();
    bool sawCR = false, sawLF = false;
    size_t p = 0;
    const size_t size = text.size();
    while (p < size) {
      size_t start = p;
      while (p < size && text[p] != '\0' && text[p] != '\n' && text[p] != '\r') ++p;
      Add(text.substr(start, p - start));
      if (p < size && text[p] == '\r') {
        ++p;
        sawCR = true;
      }
      if (p < size && text[p] == '\n') {
        ++p;
        sawLF = true;
      }
      if (p < size && text[p] == '\0') ++p;
    }
    // Only CR gives Mac and only LF gives Unix; both kinds, or no break at all, give DOS.
    if (sawCR && !sawLF)
      fileFormat_ = sffMac;
    else if (sawLF && !sawCR)
      fileFormat_ = sffUnix;
    else
      fileFormat_ = sffDos;
  } catch (...) {
    // EndUpdate is balanced before the exception goes on, so the update count stays even.
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::vector<std::string> TCodeEditStringList::LogicalLines() const {
  std::vector<std::string> lines;
  lines.reserve(list_.size());
  for (const auto& rec : list_) {
    // Rows of a line are joined; a continuation row at the top, with no line before it, stands as
    // its own line.
    if (rec.Continued && !lines.empty())
      lines.back() += rec.Text;
    else
      lines.push_back(rec.Text);
  }
  return lines;
}

// Any format other than Unix or Mac writes CRLF.
static const char* BreakOf(TCodeEditFileFormat Format) {
  switch (Format) {
    case sffUnix:
      return "\n";
    case sffMac:
      return "\r";
    default:
      return "\r\n";
  }
}

std::string TCodeEditStringList::SaveToBytes() const {
  const std::vector<std::string> lines = LogicalLines();
  const std::string br = BreakOf(fileFormat_);
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + br.size();
  std::string out;
  out.reserve(total);
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    // A break follows every line but the last, which gets one only with appendNewLineAtEof_. An
    // empty list gives no bytes.
    if (i + 1 < lines.size() || appendNewLineAtEof_) out += br;
  }
  return out;
}

void TCodeEditStringList::SaveToStream(TStream& Stream) {
  const std::string bytes = SaveToBytes();
  Stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TCodeEditStringList::SaveToFile(const std::string& FileName) {
  TCodeEditFileWriter writer(FileName);
  writer.SetFileFormat(fileFormat_);
  const std::vector<std::string> lines = LogicalLines();
  for (size_t i = 0; i < lines.size(); ++i) {
    // Writes the same layout as SaveToBytes through the buffered writer; the file is committed
    // only after the last line.
    if (i + 1 < lines.size() || appendNewLineAtEof_)
      writer.WriteLine(lines[i]);
    else
      writer.Write(lines[i]);
  }
  writer.Commit();
}

}  // namespace qv
