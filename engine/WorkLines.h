// The prepared model text the parsers read (TEngineModel::WorkLines): one
// line per entry, kept packed. A model with a million data rows would
// otherwise hold a string and a list entry per row, more than its numbers
// take once read; here the characters of every line stand one after another
// in one buffer, with where each line ends. A line replaced later (the
// program block of a Basic model is translated in place) is kept aside.
//
// The lines that the text preparation leaves as they are (the rows after a
// data line) may instead stay in the model's own text, the tail: lines
// split at CR, LF and CR LF as a list's text is, found only when asked for
// by index, and read in order in place (TailText). Once a parser has read
// them into its data set it may give the tail up (TakeTail).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Classes.h"

namespace qv {

// The LFs of Text, counted in one pass that also tells whether it holds a
// CR; a long text is counted in pieces on the evaluation threads.
size_t CountLineFeeds(std::string_view Text, bool* HasReturn = nullptr);

class TWorkLines final : public TStrings {
 public:
  TWorkLines() = default;
  explicit TWorkLines(const std::vector<std::string>& lines) { Pack(lines); }
  // The lines Head, then the lines of Text from its byte TailFrom on.
  TWorkLines(const std::vector<std::string>& Head, std::string Text, size_t TailFrom);
  // The tail's lines are views into the list's own text.
  TWorkLines(const TWorkLines&) = delete;
  TWorkLines& operator=(const TWorkLines&) = delete;

  std::string Get(int index) const override;
  // The line without a copy, valid until the list changes.
  std::string_view StringAt(int index) const;
  int GetCount() const override;
  void Put(int index, const std::string& s) override;
  // Inserting or deleting a line packs the whole text again.
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

  // The index of the tail's first line (Count() when there is no tail),
  // and the tail's text from there to the end, its lines unsplit.
  int TailStart() const { return static_cast<int>(ends_.size()); }
  std::string_view TailText() const;
  // Gives the tail's lines and their memory up; TailTaken() then says
  // that they were there.
  void TakeTail();
  bool TailTaken() const { return tailTaken_; }

  // The lines of a text as a list's text splits them (at CR, LF and CR LF;
  // a break at the end makes no empty last line), one after another.
  // The text is searched for CR only as far as lines are taken, a window
  // at a time: a cursor that takes a few lines of a long text reads no
  // more of it than those.
  class TLineCursor {
   public:
    explicit TLineCursor(std::string_view Text) : text_(Text) {}
    bool Next(std::string_view& Line);
    size_t Position() const { return at_; }  // where the next line starts
    // The lines left, counted without taking them.
    int CountRest() const;

   private:
    // The first CR in [at_, limit), or limit when there is none.
    size_t CrBefore(size_t limit);

    std::string_view text_;
    size_t at_ = 0;
    // [crFrom_, crTo_) was searched: crAt_ is its first CR, or crTo_.
    size_t crFrom_ = 0, crTo_ = 0, crAt_ = 0;
  };

 private:
  void Pack(const std::vector<std::string>& lines);
  void CheckIndex(int index) const;
  void IndexTail() const;

  std::string text_;                     // every head line's characters in order
  std::vector<size_t> ends_;             // where each head line ends in text_
  std::map<int, std::string> replaced_;  // lines put after packing
  std::string tail_;                     // the model's text; the tail from tailFrom_ on
  size_t tailFrom_ = 0;
  mutable int tailCount_ = -1;                       // lines of the tail, counted once asked for
  mutable std::vector<std::string_view> tailLines_;  // the tail's lines, found once asked for
  bool tailTaken_ = false;
};

}  // namespace qv
