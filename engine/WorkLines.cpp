#include "engine/WorkLines.h"

#include <algorithm>
#include <cstring>

namespace qv {

TWorkLines::TLineCursor::TLineCursor(std::string_view Text)
    : text_(Text), returns_(Text.find('\r') != std::string_view::npos) {}

int TWorkLines::TLineCursor::CountRest() const {
  const std::string_view rest = text_.substr(std::min(at_, text_.size()));
  if (rest.empty()) return 0;
  if (!returns_)  // one line a LF, and one more when the last has none
    return static_cast<int>(std::count(rest.begin(), rest.end(), '\n') + (rest.back() != '\n'));
  TLineCursor lines(rest);
  std::string_view line;
  int count = 0;
  while (lines.Next(line)) ++count;
  return count;
}

bool TWorkLines::TLineCursor::Next(std::string_view& Line) {
  const size_t n = text_.size();
  if (at_ >= n) return false;
  const char* base = text_.data();
  // The line ends at the first CR or LF: the next LF, unless a CR comes
  // before it; CR LF is one break.
  const void* lf = std::memchr(base + at_, '\n', n - at_);
  const size_t limit = lf ? static_cast<size_t>(static_cast<const char*>(lf) - base) : n;
  const void* cr = returns_ ? std::memchr(base + at_, '\r', limit - at_) : nullptr;
  size_t end = limit, next = lf ? limit + 1 : n;
  if (cr) {
    end = static_cast<size_t>(static_cast<const char*>(cr) - base);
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
  text_.swap(text);
  ends_.swap(ends);
  replaced_.clear();
}

std::string_view TWorkLines::TailText() const { return std::string_view(tail_).substr(tailFrom_); }

int TWorkLines::GetCount() const {
  if (tailCount_ < 0) tailCount_ = TLineCursor(TailText()).CountRest();
  return static_cast<int>(ends_.size()) + tailCount_;
}

void TWorkLines::IndexTail() const {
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
  tailCount_ = -1;
  std::vector<std::string_view>().swap(tailLines_);
  tailTaken_ = false;
}

}  // namespace qv
