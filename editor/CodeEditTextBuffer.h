// The editor's line buffer and its text files.
//
// TCodeEditStringList is the text store behind the editor's Lines: an
// ordered list of UTF-8 lines (0-based indexes) that also keeps, per line,
// the highlighter's scanner state at the line's end (the range), a cached
// tab-expanded length and, in soft word-wrap mode, whether the line
// continues the previous one. Loading accepts CR LF, LF and CR breaks (a
// NUL also ends a line) and remembers the style for saving; a file that is
// not valid UTF-8 is read as Windows-1252. Saving always writes logical
// lines (continuation lines joined) and goes through the atomic writer: a
// failed save raises and leaves the old file as it was.
//
// The list keeps a fingerprint of the text (TextFingerprint): every
// change of the lines, whatever makes it, goes through the list's own
// operations, and each of them brings the fingerprint up to date at the
// cost of the lines it changes (a line's hash is kept in its record),
// and where lines come or go, of the shorter side of the others (no more
// than the list's move of the later records costs).
//
// Failures: a bad index raises ECodeEditStringList "Invalid stringlist
// index %d"; file errors propagate from the stream classes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/CodeEditMiscProcs.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

class ECodeEditStringList : public Exception {
 public:
  using Exception::Exception;
};

// Line-break style of a text file: CR LF, LF or CR.
enum TCodeEditFileFormat : uint8_t { sffDos = 0, sffUnix = 1, sffMac = 2 };

// Per-line flags.
constexpr uint8_t sfHasTabs = 1;    // the text holds a TAB
constexpr uint8_t sfHasNoTabs = 2;  // the text holds none
constexpr uint8_t sfExpandedLengthUnknown = 4;

struct TCodeEditStringRec {
  std::string Text;
  void* Object = nullptr;
  int32_t Range = 0;
  int ExpandedLength = 0;
  bool Continued = false;  // continues the previous line (soft wrap)
  uint8_t Flags = 0;
  // The hash of Text, 48 bits (0 for an empty text, never 0 for another),
  // in what would be the record's padding: see TCodeEditStringList.
  uint16_t TextHashHigh = 0;
  uint32_t TextHashLow = 0;
};

// The lines of a text in 16 bytes: the number of lines and the sum over
// the lines of hash(line i) * R^i modulo 2^61 - 1 (i from 0, R a fixed
// number). Equal texts have equal fingerprints; of two texts that differ,
// the fingerprints are equal by chance only (about one in 2^48 where a
// line's hash meets another's, else n / 2^61 for n lines), and a line
// moved or two lines swapped change it as any other change does.
struct TCodeEditTextFingerprint {
  uint64_t Sum = 0;
  int64_t Lines = 0;
  bool operator==(const TCodeEditTextFingerprint&) const = default;
};

// The hash the list keeps of each line, of any text: 48 bits, 0 for an
// empty text and never 0 for another.
uint64_t CodeEditTextHash(std::string_view S);

// Buffered writing of lines to a file, through an atomic file stream.
// Commit() writes what is buffered and puts the file in place; it raises
// when the data could not be written. A writer destroyed without Commit()
// leaves the target file untouched.
class TCodeEditFiler {
 public:
  TCodeEditFiler();
  virtual ~TCodeEditFiler() = default;
  TCodeEditFiler(const TCodeEditFiler&) = delete;
  TCodeEditFiler& operator=(const TCodeEditFiler&) = delete;
  virtual void Flush() {}
  TCodeEditFileFormat FileFormat() const { return fileFormat_; }
  void SetFileFormat(TCodeEditFileFormat Value);
  size_t BufferSize() const { return buffer_.size(); }

 protected:
  std::string buffer_;  // fixed-size buffer; bufPtr_ bytes in use
  size_t bufPtr_ = 0;
  TCodeEditFileFormat fileFormat_ = sffUnix;
  std::string lineBreak_ = "\n";
};

class TCodeEditFileWriter : public TCodeEditFiler {
 public:
  explicit TCodeEditFileWriter(const std::string& FileName);
  ~TCodeEditFileWriter() override;
  void Flush() override;
  void Write(const std::string& S);
  void WriteLine(const std::string& S);
  void Commit();

 private:
  std::unique_ptr<TAtomicFileStream> stream_;
};

class TCodeEditStringList : public TStrings {
 public:
  using TListEvent = std::function<void(TCodeEditStringList* Sender)>;
  using TStringListChangeEvent =
      std::function<void(TCodeEditStringList* Sender, int Index, const std::string& S)>;
  using TStringListDeleteEvent = std::function<void(TCodeEditStringList* Sender, int Index)>;

  TCodeEditStringList();
  ~TCodeEditStringList() override;

  // TStrings primitives. Get outside 0..Count-1 gives "". Put of a line's
  // own text changes nothing (and tells no one).
  std::string Get(int Index) const override;
  int GetCount() const override { return static_cast<int>(list_.size()); }
  void* GetObject(int Index) const override;
  void Put(int Index, const std::string& S) override;
  void PutObject(int Index, void* AObject) override;
  int Add(const std::string& S) override;
  void Insert(int Index, const std::string& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;
  void AddStrings(const TStrings& AStrings);
  // Runs Fill(First, Last) over ranges of [0, Count) that together cover
  // it once, as many at the same time as it likes (on other threads).
  using TRangeRunner = std::function<void(
      std::size_t Count, const std::function<void(std::size_t First, std::size_t Last)>& Fill)>;
  // Appends Count lines as Add appends each one after the other, in one
  // step: Line(i, Text) writes the text of new line i straight into its
  // record (Text comes empty), the records are made at once, and OnAdded
  // fires once, with the first new index and the line of the most
  // characters (what a control sizes its width by). Given Ranges, the
  // lines are written through it, so Line must then be safe to call for
  // different lines at the same time. With word wrap on, each line is
  // added by Add, which wraps it.
  void AddLines(std::size_t Count, const std::function<void(std::size_t, std::string&)>& Line,
                const TRangeRunner& Ranges = nullptr);

  int Capacity() const { return capacity_; }
  void SetCapacity(int NewCapacity);

  // Own operations (0-based line indexes).
  std::string GetExpandedString(int Index);
  int GetLengthOfLongestLine();
  int32_t GetRange(int Index) const;
  void PutRange(int Index, int32_t ARange);
  // Index must lie in 0..Count (checked).
  void InsertLines(int Index, int NumLines);
  void DeleteLines(int Index, int NumLines);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int Value);
  const TCodeEditStringRec& Rec(int Index) const;
  // The hash the list keeps of line Index (CodeEditTextHash of its text).
  uint64_t LineHash(int Index) const;

  // The fingerprint of the text as a save writes it: its lines, rows that
  // continue a line joined to it. With word wrap off it is kept up to date
  // by every change; with it on, a change of the rows has it worked out
  // again over the whole text when it is next asked for (the editor's own
  // edits join the rows into lines for their time, so they keep it).
  TCodeEditTextFingerprint TextFingerprint() const;

  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);
  int WrapWidth() const { return wrapWidth_; }
  void SetWrapWidth(int Value) { wrapWidth_ = Value < 1 ? 1 : Value; }
  // Joins the paragraph holding Index and wraps it again; returns the
  // index of its first line.
  int RewrapParagraph(int Index);
  bool IsContinuationLine(int Index) const;

  // Files. LoadFromStream reads the whole stream from position 0 and only
  // then replaces the lines. SaveToFile raises (EFCreateError/EWriteError)
  // when the file cannot be written completely.
  void LoadFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream);
  void LoadFromBytes(std::string_view Bytes);
  void SaveToFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);
  // The bytes SaveToStream writes.
  std::string SaveToBytes() const;

  TCodeEditFileFormat FileFormat() const { return fileFormat_; }
  void SetFileFormat(TCodeEditFileFormat Value) { fileFormat_ = Value; }
  bool AppendBreakAtEnd() const { return appendNewLineAtEof_; }
  void SetAppendBreakAtEnd(bool Value) { appendNewLineAtEof_ = Value; }

  // The change window: while the list keeps one (KeepChanges), the lines
  // changed since it began are one window of lines, First .. First + Count
  // - 1 (0-based), which now stand where the lines Old stood; lines between
  // two changes are taken into it as they are. Changes the window cannot
  // follow (the lines cleared, exchanged, loaded or wrapped) lose it until
  // it begins anew. The editor keeps one while it edits, to check that each
  // undo item it records describes exactly the change just made.
  struct TChangeWindow {
    bool Kept = false;
    bool Lost = false;
    bool Any = false;  // a line changed
    int First = 0, Count = 0;
    std::vector<std::string> Old;
  };
  // On: keeps a window from now on; Off: keeps none.
  void KeepChanges(bool On);
  // The lines as they stand begin a new window (where one is kept).
  void BeginChanges();
  const TChangeWindow& Changes() const { return changes_; }

  TListEvent OnChange;
  TListEvent OnChanging;
  TStringListChangeEvent OnAdded;
  TStringListChangeEvent OnInserted;
  TStringListChangeEvent OnPutted;
  TStringListDeleteEvent OnDeleted;
  TListEvent OnCleared;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  [[noreturn]] void ListIndexError(int Index) const;
  void Grow();
  void InsertItem(int Index, const std::string& S, bool Continued);
  // Inserts S at Index split into wrap pieces; returns the piece count.
  int InsertWrapped(int Index, const std::string& S);
  // The rows S takes with word wrap on (S alone with it off).
  std::vector<std::string> WrapPieces(const std::string& S) const;
  void WrapLine(int Index);
  void ExpandString(int Index);
  int ExpandedLengthOf(const std::string& S) const;
  // Keeps the cached longest line up to date for a line put or inserted at
  // Index.
  void NoteLineLength(int Index, const std::string& S);
  std::vector<std::string> LogicalLines() const;

  // The fingerprint's upkeep. Rehash stores the hash of the record's text
  // and, with word wrap off, puts the line's new term into the sum; with
  // it on, every change leaves the sum stale. A change that removes
  // Removed records at Index and puts others there takes the sums of the
  // records before and after them first (BeginSplice: the shorter side is
  // summed, the other is what remains of the whole) and puts the sum
  // together again with the new records and the later ones moved
  // (EndSplice).
  struct TSplice {
    uint64_t Before = 0, After = 0;
    std::size_t Removed = 0;
  };
  void Rehash(std::size_t Index);
  // Before Removed lines at Index change (are put, deleted, or Index is
  // where lines go in): the window takes them in, and the lines between.
  void ChangeAt(int Index, int Removed);
  // After the change: Delta lines more stand in the window.
  void Changed(int Delta) {
    if (changes_.Kept && !changes_.Lost) changes_.Count += Delta;
  }
  void LoseChanges() { changes_.Lost = changes_.Kept; }
  TChangeWindow changes_;
  TSplice BeginSplice(std::size_t Index, std::size_t Removed) const;
  void EndSplice(const TSplice& Splice, std::size_t Index, std::size_t Inserted);
  // The sum of the terms of records [From, To).
  uint64_t TermSum(std::size_t From, std::size_t To) const;
  // The sum worked out anew over every record (word wrap off).
  void RecountText();
  // R^Index; the last power is kept, so that a change at the same line or
  // at the next one (typing, adding lines at the end) costs one product.
  uint64_t PowerOf(std::size_t Index) const;

  // With word wrap off: the sum over the records. With it on: the sum and
  // the line count over the lines of the text, stale after a change of
  // the rows until TextFingerprint works them out again.
  mutable uint64_t textSum_ = 0;
  mutable int64_t textLines_ = 0;
  mutable bool textStale_ = false;
  mutable std::size_t powerIndex_ = 0;
  mutable uint64_t powerValue_ = 1;

  bool wordWrap_ = false;
  int wrapWidth_ = 80;
  std::vector<TCodeEditStringRec> list_;
  int capacity_ = 0;
  TCodeEditFileFormat fileFormat_ = sffDos;
  bool appendNewLineAtEof_ = true;
  TConvertTabsProc convertTabsProc_;
  int indexOfLongestLine_ = -1;
  int longestLength_ = 0;  // expanded length of that line
  int tabWidth_ = 8;
};

}  // namespace qv
