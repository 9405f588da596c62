/*
 * Implements a line list that packs its head lines into one buffer with their end offsets, keeps
 * lines put later in a map that overrides them, and leaves the tail as unsplit model text. The
 * tail is split by TLineCursor only when needed: counted once for GetCount, and indexed into views
 * for StringAt. Line feeds are counted by CountBreaks, split across the evaluation threads for
 * long texts. Insert and Delete rebuild the list from ToVector, clearing it and packing every line
 * as a head line. That drops the tail and all replacements.
 */
#include "engine/WorkLines.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/EvaluationThreads.h"

namespace qv {

namespace {

// LFs of n bytes and whether a CR stands among them, a block of bytes at
// a time with byte-wide counters that the compiler keeps in vector
// registers.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(QV_NO_TARGET_CLONES)
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#endif
size_t
CountBreaks(const char* p, size_t n, bool& cr) {
  // One block holds at most 240 LFs, so the byte-wide counter cannot wrap past 255 before it is
  // added to count.
  constexpr size_t kBlock = 240;  // a byte counter takes one block
  size_t count = 0;
  unsigned char returns = 0;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    unsigned char lf = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      lf += static_cast<unsigned char>(p[i + j] == '\n');
      returns |= static_cast<unsigned char>(p[i + j] == '\r');
    }
    count += lf;
  }
  for (; i < n; ++i) {
    count += p[i] == '\n';
    returns |= static_cast<unsigned char>(p[i] == '\r');
  }
  cr = returns != 0;
  return count;
}

}  // namespace

size_t CountLineFeeds(std::string_view Text, bool* HasReturn) {
  // Texts under 2 MiB are counted on the calling thread. Longer texts get one piece per evaluation
  // thread, and pieces need no alignment to line breaks, because each LF lies in exactly one
  // piece.
  constexpr size_t kPiece = size_t{1} << 20;  // a text of two or more goes on the threads
  bool cr = false;
  size_t count;
  const int pieces = Text.size() < 2 * kPiece ? 1 : std::max(1, EvaluationThreads());
  if (pieces <= 1) {
    count = CountBreaks(Text.data(), Text.size(), cr);
  } else {
    // Ceiling division makes the pieces cover the whole text. 10 MiB on 4 threads gives pieces of
    // 2621440 bytes; with clamping, trailing pieces may be shorter or empty.
    const size_t each = (Text.size() + pieces - 1) / pieces;
    std::vector<size_t> counts(static_cast<size_t>(pieces), 0);
    // A vector of char rather than vector<bool> gives each thread its own byte to write.
    std::vector<char> returns(static_cast<size_t>(pieces), 0);
    ParallelTasks(pieces, [&](int k) {
      const size_t from = std::min(Text.size(), static_cast<size_t>(k) * each);
      const size_t to = std::min(Text.size(), from + each);
      bool r = false;
      counts[static_cast<size_t>(k)] = CountBreaks(Text.data() + from, to - from, r);
      returns[static_cast<size_t>(k)] = r;
    });
    count = 0;
    for (int k = 0; k < pieces; ++k) {
      count += counts[static_cast<size_t>(k)];
      cr = cr || returns[static_cast<size_t>(k)];
    }
  }
  if (HasReturn) *HasReturn = cr;
  return count;
}

// Without a CR the lines left are the LFs plus one when the text does not end in LF: "a\nb" gives
// 2 and "a\n" gives 1. Any CR makes the count depend on whether it pairs with an LF, so a copy of
// the cursor walks the lines instead.
int TWorkLines::TLineCursor::CountRest() const {
  const std::string_view rest = text_.substr(std::min(at_, text_.size()));
  if (rest.empty()) return 0;
  bool returns = false;
  const size_t feeds = CountLineFeeds(rest, &returns);
  if (!returns)  // one line a LF, and one more when the last has none
    return static_cast<int>(std::min<size_t>(feeds + (rest.back() != '\n'), INT_MAX));
  TLineCursor lines(rest);
  std::string_view line;
  int count = 0;
  while (lines.Next(line)) ++count;
  return count;
}

size_t TWorkLines::TLineCursor::CrBefore(size_t limit) {
  // A window searched ahead of the line: a text without CR is searched
  // once however its lines are taken.
  constexpr size_t kWindow = 64 * 1024;
  const char* base = text_.data();
  const size_t n = text_.size();
  // The cached search range holds only while the cursor lies inside it and has not passed the CR
  // found there.
  if (crAt_ < at_ || at_ < crFrom_ || at_ > crTo_) {
    // The CR found lies behind the line: search again from the line.
    crFrom_ = crTo_ = crAt_ = at_;
  }
  // crAt_ equal to crTo_ means no CR in the range searched so far. The search grows by at least a
  // window until it finds a CR or reaches limit.
  while (crAt_ == crTo_ && crTo_ < limit) {
    const size_t to = std::min(n, std::max(limit, crTo_ + kWindow));
    const void* cr = std::memchr(base + crTo_, '\r', to - crTo_);
    crAt_ = cr ? static_cast<size_t>(static_cast<const char*>(cr) - base) : to;
    crTo_ = to;
  }
  return crAt_ < limit ? crAt_ : limit;
}

bool TWorkLines::TLineCursor::Next(std::string_view& Line) {
  const size_t n = text_.size();
  if (at_ >= n) return false;
  const char* base = text_.data();
  // The line ends at the first CR or LF: the next LF, unless a CR comes
  // before it; CR LF is one break.
  const void* lf = std::memchr(base + at_, '\n', n - at_);
  const size_t limit = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : n;
  const size_t cr = CrBefore(limit);
  // For "a\r\nb", the LF is at 2 and the CR at 1, so the line is "a" and the next one starts at 3.
  // For "a\rb\n", the CR at 1 is not next to the LF, so the line is "a" and the next one starts at
  // 2.
  size_t end = limit, next = lf ? limit + 1 : n;
  if (cr < limit) {
    end = cr;
    next = end + 1 == limit && lf ? limit + 1 : end + 1;
  }
  Line = text_.substr(at_, end - at_);
  at_ = next;
  return true;
}

TWorkLines::TWorkLines(const std::vector<std::string>& Head, std::string Text, size_t TailFrom)
    : tail_(std::move(Text)), tailFrom_(TailFrom < tail_.size() ? TailFrom : tail_.size()) {
  Pack(Head);
}

void TWorkLines::Pack(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& l : lines) size += l.size();
  std::string text;
  text.reserve(size);
  std::vector<size_t> ends;
  ends.reserve(lines.size());
  for (const std::string& l : lines) {
    text += l;
    ends.push_back(text.size());
  }
  // Replacements are dropped because their indices referred to the previous layout.
  text_.swap(text);
  ends_.swap(ends);
  replaced_.clear();
}

std::string_view TWorkLines::TailText() const { return std::string_view(tail_).substr(tailFrom_); }

int TWorkLines::GetCount() const {
  // The tail count is cached until Clear resets it to -1 or TakeTail sets it to 0.
  if (tailCount_ < 0) tailCount_ = TLineCursor(TailText()).CountRest();
  return static_cast<int>(ends_.size()) + tailCount_;
}

void TWorkLines::IndexTail() const {
  // Built once. The views point into tail_, which is why copying the list is deleted.
  if (!tailLines_.empty() || TailText().empty()) return;
  TLineCursor lines(TailText());
  std::string_view line;
  while (lines.Next(line)) tailLines_.push_back(line);
}

void TWorkLines::CheckIndex(int index) const {
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
}

std::string_view TWorkLines::StringAt(int index) const {
  CheckIndex(index);
  // A replaced line overrides both head and tail lines.
  if (!replaced_.empty())
    if (const auto it = replaced_.find(index); it != replaced_.end()) return it->second;
  const size_t i = static_cast<size_t>(index);
  if (i >= ends_.size()) {
    IndexTail();
    return tailLines_[i - ends_.size()];
  }
  const size_t from = i == 0 ? 0 : ends_[i - 1];
  return std::string_view(text_).substr(from, ends_[i] - from);
}

std::string TWorkLines::Get(int index) const { return std::string(StringAt(index)); }

void TWorkLines::Put(int index, const std::string& s) {
  CheckIndex(index);
  replaced_[index] = s;
}

// An index equal to Count appends the line.
void TWorkLines::Insert(int index, const std::string& s) {
  if (index < 0 || index > GetCount()) Error("List index out of bounds (%d)", index);
  std::vector<std::string> lines = ToVector();
  lines.insert(lines.begin() + index, s);
  Clear();
  Pack(lines);
}

void TWorkLines::Delete(int index) {
  CheckIndex(index);
  std::vector<std::string> lines = ToVector();
  lines.erase(lines.begin() + index);
  Clear();
  Pack(lines);
}

// Swapping with empty containers releases their memory. The count of 0 leaves only the head lines,
// so replacements at tail indices are dropped.
void TWorkLines::TakeTail() {
  std::vector<std::string_view>().swap(tailLines_);
  std::string().swap(tail_);
  tailFrom_ = 0;
  tailCount_ = 0;
  tailTaken_ = true;
  for (auto it = replaced_.begin(); it != replaced_.end();)
    it = it->first >= TailStart() ? replaced_.erase(it) : std::next(it);
}

void TWorkLines::Clear() {
  text_.clear();
  text_.shrink_to_fit();
  ends_.clear();
  ends_.shrink_to_fit();
  replaced_.clear();
  std::string().swap(tail_);
  tailFrom_ = 0;
  // The -1 makes the next GetCount count the tail again.
  tailCount_ = -1;
  std::vector<std::string_view>().swap(tailLines_);
  tailTaken_ = false;
}

}  // namespace qv
