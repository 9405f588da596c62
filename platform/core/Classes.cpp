/*
 * Provides the string lists, streams and file access the rest of the program builds on. TStrings
 * builds lookup, name=value access, text splitting and loading on a few virtual element
 * operations, which TStringList implements over a vector of string and object pairs, adding
 * sorting, binary search and change events bracketed by an update count. TStream turns short reads
 * and writes into exceptions; TMemoryStream keeps its bytes in a string, TFileStream works on a
 * descriptor. Whole files are read only when regular and within a size limit, and saves write a
 * temporary file beside the target, fsync it and rename it over the target.
 */
#include "platform/core/Classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/core/Codepage.h"

namespace qv {

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Put(int index, const std::string& s) {
  // The object is saved before Delete removes it along with the line, and is reattached by
  // InsertObject.
  void* obj = GetObject(index);
  Delete(index);
  InsertObject(index, s, obj);
}

// The base list keeps no objects: every object reads as null and storing one is ignored.
void* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, void*) {}

// Insert comes first, so a list that keeps no objects still gets the line.
void TStrings::InsertObject(int index, const std::string& s, void* object) {
  Insert(index, s);
  PutObject(index, object);
}

int TStrings::Add(const std::string& s) {
  // The line goes at the current count, which is also the index returned.
  const int i = GetCount();
  Insert(i, s);
  return i;
}

int TStrings::AddObject(const std::string& s, void* object) {
  const int i = Add(s);
  PutObject(i, object);
  return i;
}

void TStrings::AddStrings(const TStrings& other) {
  TStringsUpdate update(*this);
  const int n = other.GetCount();  // other may be this list
  for (int i = 0; i < n; ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::AddStrings(const std::vector<std::string>& lines) {
  TStringsUpdate update(*this);
  for (const auto& s : lines) Add(s);
}

void TStrings::Assign(const TStrings& source) {
  // Without this guard, Clear would empty the source before it is copied.
  if (&source == this) return;
  TStringsUpdate update(*this);
  Clear();
  // LineBreak and NameValueSeparator are copied too, so Text and Values of the copy behave like
  // the source's.
  LineBreak = source.LineBreak;
  NameValueSeparator = source.NameValueSeparator;
  AddStrings(source);
}

void TStrings::Exchange(int index1, int index2) {
  TStringsUpdate update(*this);
  // Both lines and objects are read before either is overwritten; PutObject follows each Put to
  // set the object whatever Put did with it.
  const std::string s1 = Get(index1), s2 = Get(index2);
  void* o1 = GetObject(index1);
  void* o2 = GetObject(index2);
  Put(index1, s2);
  PutObject(index1, o2);
  Put(index2, s1);
  PutObject(index2, o1);
}

void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  TStringsUpdate update(*this);
  const std::string s = Get(curIndex);
  void* obj = GetObject(curIndex);
  // newIndex is checked before the removal and used after it: moving index 0 of a, b, c to 2
  // deletes a and inserts it at 2 of b, c, giving b, c, a.
  if (newIndex < 0 || newIndex >= GetCount()) Error("List index out of bounds (%d)", newIndex);
  Delete(curIndex);
  InsertObject(newIndex, s, obj);
}

int TStrings::IndexOf(const std::string& s) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const void* object) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

std::vector<std::string> TStrings::ToVector() const {
  std::vector<std::string> v;
  const int n = GetCount();
  v.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v.push_back(Get(i));
  return v;
}

bool TStrings::Equals(const TStrings& other) const {
  const int n = GetCount();
  if (n != other.GetCount()) return false;
  for (int i = 0; i < n; ++i)
    if (Get(i) != other.Get(i)) return false;
  return true;
}

std::string TStrings::Text() const {
  std::string out;
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    out += Get(i);
    // Every line, the last included, ends with LineBreak: "a" and "b" with "\n" give "a\nb\n".
    out += LineBreak;
  }
  return out;
}

namespace {

// Calls take(line) for each line of text, split at CR LF, LF or CR; a last
// line without a break counts, an empty text has no line.
template <class F>
void forEachTextLine(std::string_view text, F&& take) {
  const char* const end = text.data() + text.size();
  const char* p = text.data();
  while (p < end) {
    const char* q = p;
    while (q < end && *q != '\r' && *q != '\n') ++q;
    // Example: "a\r\nb\n\nc" yields "a", "b", "", "c"; a trailing break adds no empty line.
    take(std::string_view(p, static_cast<size_t>(q - p)));
    // A CR directly followed by LF is one break.
    if (q < end && *q == '\r' && q + 1 < end && q[1] == '\n') ++q;
    p = q < end ? q + 1 : end;
  }
}

}  // namespace

void TStrings::SetText(std::string_view text) {
  TStringsUpdate update(*this);
  Clear();
  // The lines replace the list's contents; the list's own LineBreak is left as it is.
  forEachTextLine(text, [&](std::string_view line) { Add(std::string(line)); });
}

std::string TStrings::Names(int index) const {
  const std::string s = Get(index);
  // The name ends at the first separator: "a=b=c" has name "a" and value "b=c"; a line without one
  // has an empty name and an empty value.
  const size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string s = Get(index);
  const size_t p = s.find(NameValueSeparator);
  return p == std::string::npos ? std::string() : s.substr(p + 1);
}

int TStrings::IndexOfName(std::string_view name) const {
  const int n = GetCount();
  for (int i = 0; i < n; ++i) {
    const std::string s = Get(i);
    const size_t p = s.find(NameValueSeparator);
    // Lines without a separator are never matched, not even by an empty name.
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0)
      return i;
  }
  return -1;
}

std::string TStrings::Values(std::string_view name) const {
  const int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValue(std::string_view name, std::string_view value) {
  const int i = IndexOfName(name);
  // An empty value removes the line of that name, if any; a non-empty one replaces the line in
  // place or is appended.
  if (!value.empty()) {
    std::string line(name);
    line += NameValueSeparator;
    line += value;
    if (i < 0)
      Add(line);
    else
      Put(i, line);
  } else if (i >= 0) {
    Delete(i);
  }
}

void TStrings::BeginUpdate() {
  // The state changes only around the outermost bracket: SetUpdateState(true) runs before the
  // count rises from 0, and SetUpdateState(false) after it falls back to 0.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored.
  if (updateCount_ <= 0) return;
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

namespace {
std::string detectLineBreak(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') return "\n";
    // The first break found decides: "a\r\nb\nc" gives "\r\n".
    if (text[i] == '\r') return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
  }
  return {};
}

}  // namespace

void TStrings::LoadFromBytes(std::string_view bytes) {
  // A leading UTF-8 mark is dropped before the test.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The lines are taken from the bytes themselves; only text that is not
  // UTF-8 (Windows-1252) is converted first.
  std::string converted;
  std::string_view text = bytes;
  // The test covers the whole text: one invalid byte makes every byte be read as Windows-1252.
  if (!IsValidUtf8(text)) {
    converted = Cp1252ToUtf8(text);
    text = converted;
  }
  const std::string lb = detectLineBreak(text);
  TStringsUpdate update(*this);
  // A text without a break keeps the list's LineBreak.
  if (!lb.empty()) LineBreak = lb;
  SetText(text);
}

void TStrings::LoadFromFile(const std::string& fileName) { LoadFromBytes(readFileBytes(fileName)); }

void TStrings::SaveToFile(const std::string& fileName) const { writeFileAtomic(fileName, Text()); }

void TStrings::LoadFromStream(TStream& stream) {
  // The bytes from the position to the end; a position past the end gives 0.
  const int64_t n = std::max<int64_t>(stream.Size() - stream.Position(), 0);
  // A memory stream lends its bytes; any other stream is read once.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    const int64_t pos = memory->Position();
    LoadFromBytes(memory->View().substr(static_cast<size_t>(pos), static_cast<size_t>(n)));
    // The position moves past the bytes as if they had been read.
    memory->SetPosition(pos + n);
    return;
  }
  LoadFromBytes(stream.ReadBytes(n));
}

void TStrings::SaveToStream(TStream& stream) const { stream.WriteString(Text()); }

int TStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return AnsiCompareText(a, b);
}

void TStrings::Error(std::string_view msgFormat, int data) const {
  // Always throws, with data formatted into msgFormat, as in "List index out of bounds (%d)".
  throw EStringListError(Format(msgFormat, data));
}

// ---------------------------------------------------------------------------
// TStringList

TStringList::TStringList(std::vector<std::string> lines) {
  items_.reserve(lines.size());
  // The strings are moved out of lines; every object starts null.
  for (auto& s : lines) items_.push_back(Item{std::move(s), nullptr});
}

void TStringList::checkIndex(int index) const {
  if (index < 0 || index >= GetCount()) Error("List index out of bounds (%d)", index);
}

std::string TStringList::Get(int index) const {
  checkIndex(index);
  return items_[static_cast<size_t>(index)].s;
}

// The reference stays valid only until the list next changes.
const std::string& TStringList::StringAt(int index) const {
  checkIndex(index);
  return items_[static_cast<size_t>(index)].s;
}

void TStringList::Put(int index, const std::string& s) {
  // A sorted list refuses Put, which could break its order.
  if (sorted_) Error("Operation not allowed on sorted list", 0);
  checkIndex(index);
  // Each change is bracketed by Changing and Changed, which fire the handlers only outside an
  // update.
  Changing();
  items_[static_cast<size_t>(index)].s = s;
  Changed();
}

void* TStringList::GetObject(int index) const {
  checkIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, void* object) {
  checkIndex(index);
  Changing();
  items_[static_cast<size_t>(index)].object = object;
  Changed();
}

void TStringList::insertItem(int index, const std::string& s, void* object) {
  Changing();
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Insert(int index, const std::string& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(int index, const std::string& s, void* object) {
  if (sorted_) Error("Operation not allowed on sorted list", 0);
  // index may equal the count, which appends.
  if (index < 0 || index > GetCount()) Error("List index out of bounds (%d)", index);
  insertItem(index, s, object);
}

int TStringList::Add(const std::string& s) { return AddObject(s, nullptr); }

int TStringList::AddObject(const std::string& s, void* object) {
  int index;
  if (!sorted_) {
    index = GetCount();
  } else if (Find(s, index)) {
    switch (duplicates_) {
      case dupIgnore:
        return index;
      case dupError:
        Error("String list does not allow duplicates", 0);
      case dupAccept:
        break;
    }
  }
  insertItem(index, s, object);
  return index;
}

void TStringList::Delete(int index) {
  checkIndex(index);
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

void TStringList::Exchange(int index1, int index2) {
  checkIndex(index1);
  checkIndex(index2);
  Changing();
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
  Changed();
}

int TStringList::IndexOf(const std::string& s) const {
  // Unsorted lists are searched linearly, sorted ones by Find's binary search.
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

void TStringList::SetText(std::string_view text) {
  // A sorted list takes each line through Add, so the order and the duplicates rule apply.
  if (sorted_) {
    TStrings::SetText(text);
    return;
  }
  // Each line is copied once, straight into its place in the list.
  TStringsUpdate update(*this);
  Clear();
  Changing();
  forEachTextLine(text, [&](std::string_view line) {
    // Lines are appended directly, with one Changing and Changed pair around the whole load.
    items_.push_back(Item{std::string(line), nullptr});
  });
  Changed();
}

void TStringList::Assign(const TStrings& source) {
  if (&source == this) return;
  if (auto* sl = dynamic_cast<const TStringList*>(&source)) {
    TStringsUpdate update(*this);
    Clear();
    // sorted_ is off while the base Assign appends, so the lines keep the source's order, already
    // sorted if the source was; it is restored afterwards. Case sensitivity and the duplicates
    // rule are copied first.
    sorted_ = false;
    caseSensitive_ = sl->caseSensitive_;
    duplicates_ = sl->duplicates_;
    TStrings::Assign(source);
    sorted_ = sl->sorted_;
    return;
  }
  TStrings::Assign(source);
}

bool TStringList::Find(const std::string& s, int& index) const {
  bool found = false;
  // Binary search on the sorted items; when s is absent, index ends where s would be inserted.
  // Example for a, b, c: "bb" gives index 2 and false.
  int lo = 0, hi = GetCount() - 1;
  while (lo <= hi) {
    const int i = (lo + hi) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(i)].s, s);
    if (c < 0) {
      lo = i + 1;
    } else {
      hi = i - 1;
      if (c == 0) {
        found = true;
        // With duplicates refused the search stops at the match; with dupAccept it goes on left,
        // so index ends at the first equal string. For a, b, c and "b", index is 1 and the result
        // true.
        if (duplicates_ != dupAccept) lo = i;
      }
    }
  }
  index = lo;
  return found;
}

void TStringList::Sort() {
  CustomSort([](TStringList& list, int i, int j) {
    return list.CompareStrings(list.items_[static_cast<size_t>(i)].s,
                               list.items_[static_cast<size_t>(j)].s);
  });
}

void TStringList::CustomSort(const std::function<int(TStringList&, int, int)>& compare) {
  // Fewer than two items are already in order and fire no change.
  if (items_.size() < 2) return;
  Changing();
  // Sort a permutation with the caller's index-based comparison, then apply it.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  // stable_sort keeps equal strings in their current order; the comparison sees the items in their
  // places, since none moves before the permutation is complete.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(std::move(items_[static_cast<size_t>(i)]));
  // Items are moved, not copied.
  items_ = std::move(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  // Turning sorting on sorts first; turning it off keeps the current order.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  // A change of case rules can change the order, so a sorted list is sorted again.
  if (sorted_) Sort();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::SetUpdateState(bool updating) {
  // Called at the outermost BeginUpdate, while the count is still 0, and at the last EndUpdate,
  // once it is 0 again, so a batch of changes announces one Changing and one Changed.
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  // While an update is in progress the handlers stay silent.
  if (UpdateCount() == 0 && OnChange) OnChange();
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging();
}

// ---------------------------------------------------------------------------
// TStream

int64_t TStream::Size() {
  // Seeks to the end and back, leaving the position where it was.
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

// The base stream cannot be resized; streams that can override SetSize.
void TStream::SetSize(int64_t) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A negative count or a short read throws; a count of 0 reads nothing.
  if (count < 0 || (count > 0 && Read(buffer, count) != count))
    throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  // A failure goes through the virtual WriteFailed, which the file streams override to name the
  // file and the system error.
  if (count < 0 || (count > 0 && Write(buffer, count) != count)) WriteFailed();
}

void TStream::WriteFailed() { throw EWriteError("Stream write error"); }

std::string TStream::ReadBytes(int64_t count) {
  // Checked before the string is allocated, so a damaged count cannot reserve memory.
  if (count < 0 || count > Remaining()) throw EReadError("Stream read error");
  std::string s(static_cast<size_t>(count), '\0');
  ReadBuffer(s.data(), count);
  return s;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    // A count of 0 copies the whole source from its start, whatever its position was.
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  // 64 KiB per chunk on the stack; each chunk must be read and written whole, or an exception ends
  // the copy.
  char buf[65536];
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, sizeof buf);
    source.ReadBuffer(buf, n);
    WriteBuffer(buf, n);
    count -= n;
  }
  return total;
}

// ---------------------------------------------------------------------------
// TMemoryStream

TMemoryStream::TMemoryStream(std::string_view bytes) : data_(bytes) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  // Reading at or past the end returns 0 bytes.
  if (count <= 0 || pos_ >= size) return 0;
  const int64_t n = std::min(count, size - pos_);
  std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
  pos_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = pos_ + count;
  // Writing past the end grows the data, zero-filling any gap: at position 10 of 4 bytes, a 2-byte
  // write gives 12 bytes with bytes 4 to 9 zero.
  if (end > Size()) data_.resize(static_cast<size_t>(end));
  std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
  pos_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? pos_ : Size();
  const int64_t p = base + offset;
  // Positions past the end are allowed; only negative ones throw.
  if (p < 0) throw EStreamError("Invalid stream position");
  pos_ = p;
  return pos_;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  data_.resize(static_cast<size_t>(newSize));
  // Shrinking below the position pulls the position back to the new end.
  if (pos_ > newSize) pos_ = newSize;
}

void TMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  // The whole source is copied from its start, and the stream then reads from 0.
  source.SetPosition(0);
  const int64_t n = source.Size();
  std::string d(static_cast<size_t>(n), '\0');
  source.ReadBuffer(d.data(), n);
  data_ = std::move(d);
  pos_ = 0;
}

void TMemoryStream::SaveToStream(TStream& dest) const { dest.WriteString(data_); }

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  data_ = readFileBytes(fileName);
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  writeFileAtomic(fileName, data_);
}

// ---------------------------------------------------------------------------
// Files

namespace {

[[noreturn]] void throwOpen(const std::string& name, int err) {
  throw EFOpenError("Cannot open file \"" + name + "\". " + SysErrorMessage(err));
}
[[noreturn]] void throwCreate(const std::string& name, int err) {
  throw EFCreateError("Cannot create file \"" + name + "\". " + SysErrorMessage(err));
}

// The reason given for a folder, a device, a pipe or a socket where a file
// was expected.
constexpr const char* kNotRegular = "Not a regular file";

// Opens an existing file for reading or writing without blocking (a FIFO
// with no writer would block the open for ever) and refuses anything but
// a regular file: a device such as /dev/zero never ends, and a pipe may
// never deliver. On success the descriptor is blocking again and st holds
// the file's status.
int openRegular(const std::string& name, int flags, struct stat& st) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from hanging; O_CLOEXEC closes the
  // descriptor across exec.
  const int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throwOpen(name, errno);
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throwOpen(name, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    // A folder gets the system's EISDIR text; any other non-regular file gets kNotRegular.
    if (S_ISDIR(st.st_mode)) throwOpen(name, EISDIR);
    throw EFOpenError("Cannot open file \"" + name + "\". " + kNotRegular);
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // Back to blocking reads and writes, now that the file is known to be regular.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Repeats a read or a write until count bytes are through, the end of the
// file or an error; an interrupted call is repeated. Returns the bytes done.
template <class TChar, class TCall>
int64_t transferAll(int fd, TChar* p, int64_t count, TCall call) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t r =
        call(fd, p + done, static_cast<size_t>(std::min<int64_t>(count - done, 1 << 30)));
    if (r < 0) {
      if (errno == EINTR) continue;
      // Any other error ends the loop with errno still set, for the caller to read.
      break;
    }
    // A result of 0 is the end of the file.
    if (r == 0) break;
    done += r;
  }
  return done;
}

int64_t readAll(int fd, void* buffer, int64_t count) {
  return transferAll(fd, static_cast<char*>(buffer), count, ::read);
}

int64_t writeAll(int fd, const void* buffer, int64_t count) {
  return transferAll(fd, static_cast<const char*>(buffer), count, ::write);
}

mode_t processUmask() {
  // Read without changing it (umask() would race with other threads).
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned m;
      // The line reads "Umask:" and an octal value; the space in the format also skips the tab.
      // Without the file, 022 is assumed.
      if (std::sscanf(line, "Umask: %o", &m) == 1) {
        std::fclose(f);
        return static_cast<mode_t>(m);
      }
    }
    std::fclose(f);
  }
  return 022;
}

// The file an atomic save replaces: a symbolic link is followed so that the
// link stays and its target gets the new contents.
std::string resolveTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // realpath resolves every link in the chain; when it fails, as for a link to a missing file,
    // the path itself is returned.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      std::string r(real);
      std::free(real);
      return r;
    }
  }
  return path;
}

// The longest name the folder's file system takes (NAME_MAX, 255 bytes on
// most).
size_t MaxFileNameLength(const std::string& dir) {
  const long n = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 when the limit is unknown, and NAME_MAX is used instead.
  return n > 0 ? static_cast<size_t>(n) : NAME_MAX;
}

// The temporary file of a save of name: "." + name + ".tmp-XXXXXX" (the
// X's made unique by mkostemp), with name cut short (before a character,
// not inside one) where the whole would be longer than the folder takes,
// so that every name that can be saved has a temporary name that fits.
std::string TempFileName(const std::string& name, size_t maxLength) {
  static constexpr std::string_view kSuffix = ".tmp-XXXXXX";
  std::string stem = name;
  if (1 + stem.size() + kSuffix.size() > maxLength) {
    // Example: maxLength 255 and a 250-byte name give 262 > 255, so 243 bytes are kept; keep then
    // steps back over UTF-8 continuation bytes so the cut falls before a character. "book.xls"
    // stays whole as ".book.xls.tmp-XXXXXX".
    size_t keep = maxLength > 1 + kSuffix.size() ? maxLength - 1 - kSuffix.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    stem.resize(keep);
  }
  return "." + stem + std::string(kSuffix);
}

// Whether an existing file may be written by this process. The rename of
// an atomic save needs only the folder's write permission, so a read-only
// file would be replaced without this check. Root passes access(2) for
// every file, so the mode bits decide for the owner and for root: a file
// whose owner (or, for root, nobody) has write permission is read-only.
bool mayWrite(const std::string& path, const struct stat& st) {
  const uid_t uid = ::geteuid();
  // The owner is judged by the owner write bit alone.
  if (uid == st.st_uid) return (st.st_mode & S_IWUSR) != 0;
  // Root may write when any write bit is set.
  if (uid == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  // Anyone else is checked with the effective ids.
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Creates the temporary file next to target; returns its descriptor and
// name, or raises EFCreateError. An existing target that may not be
// written is refused before anything is created.
int createTemp(const std::string& target, std::string& tempPath) {
  std::string dir = ExtractFilePath(target);
  std::string name = ExtractFileName(target);
  if (name.empty()) throwCreate(target, EISDIR);
  struct stat old;
  if (::stat(target.c_str(), &old) == 0) {
    if (S_ISDIR(old.st_mode)) throwCreate(target, EISDIR);
    // A save replaces the target by a new file: a device or a pipe would
    // be replaced, not written, so it is refused like a folder.
    if (!S_ISREG(old.st_mode))
      throw EFCreateError("Cannot create file \"" + target + "\". " + kNotRegular);
    if (!mayWrite(target, old)) throwCreate(target, EACCES);
  }
  const size_t longest = MaxFileNameLength(dir);
  // A name longer than the folder allows is refused before any file is made.
  if (name.size() > longest) throwCreate(target, ENAMETOOLONG);
  tempPath = dir + TempFileName(name, longest);
  // mkostemp replaces the X's and creates the file with mode 0600, hence the fchmod below.
  const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
  if (fd < 0) throwCreate(target, errno);
  struct stat st;
  // A new file gets 0666 less the umask, as an ordinary create would; an existing target's
  // permission bits, setuid, setgid and sticky included, are kept.
  mode_t mode = 0666 & ~processUmask();
  // The target is looked up again, now that the temporary file exists, for its current mode.
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      ::unlink(tempPath.c_str());
      throwCreate(target, EISDIR);
    }
    mode = st.st_mode & 07777;
  }
  ::fchmod(fd, mode);
  return fd;
}

void syncDir(const std::string& target) {
  // A name without a folder lies in the current folder.
  const std::string dir = ExtractFileDir(target);
  const char* path = dir.empty() ? "." : dir.c_str();
  const int dfd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// fsync, close and rename; on failure removes the temporary file and raises.
void finishTemp(int fd, const std::string& tempPath, const std::string& target) {
  int err = 0;
  // EINVAL means the descriptor cannot be synced, which is not counted as a failure.
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  // The rename happens only if the sync and the close succeeded; otherwise the target is left as
  // it was.
  if (err == 0 && ::rename(tempPath.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tempPath.c_str());
    throw EWriteError("Cannot write file \"" + target + "\". " + SysErrorMessage(err));
  }
  // Syncing the folder makes the rename itself durable; its errors are not reported.
  syncDir(target);
}

}  // namespace

namespace {

// Reads the whole of a regular file, refusing one larger than *limit (no
// limit given: the memory available, asked only for files over 64 MB).
std::string readRegularFile(const std::string& path, const std::uint64_t* limit) {
  struct stat st;
  const int fd = openRegular(path, O_RDONLY, st);
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  constexpr std::uint64_t kAlwaysRead = std::uint64_t{64} << 20;
  // Example with no limit: a 10 MB file is always read; a 100 MB file must fit in
  // MemoryAvailable().
  const std::uint64_t most = limit ? *limit : size <= kAlwaysRead ? size : MemoryAvailable();
  if (size > most) {
    ::close(fd);
    throw EOutOfMemory("File \"" + path + "\" is too large to open: it holds " +
                       MegaBytesText(size) + ", and only " + MegaBytesText(most) +
                       " of memory are available!");
  }
  // Read straight into the text, and no more than the size checked: a
  // file that grows meanwhile gives what it held when it was opened.
  std::string out;
  try {
    // The allocation can still fail after the check; std::bad_alloc becomes EOutOfMemory.
    out.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    throw EOutOfMemory("File \"" + path + "\" is too large to open: its " + MegaBytesText(size) +
                       " do not fit in the memory left!");
  }
  // Cleared so that a short read at the end of the file, which leaves errno 0, is told apart from
  // a failed one.
  errno = 0;
  const int64_t n = readAll(fd, out.data(), static_cast<int64_t>(out.size()));
  if (n < static_cast<int64_t>(out.size()) && errno != 0) {
    const int e = errno;
    ::close(fd);
    throw EReadError("Cannot read file \"" + path + "\". " + SysErrorMessage(e));
  }
  // A file that shrank meanwhile gives only the bytes read.
  out.resize(static_cast<size_t>(n));
  ::close(fd);
  return out;
}

}  // namespace

std::string readFileBytes(const std::string& path) { return readRegularFile(path, nullptr); }

std::string readFileBytes(const std::string& path, std::uint64_t limit) {
  return readRegularFile(path, &limit);
}

void writeFileAtomic(const std::string& path, std::string_view bytes) {
  // A link is saved through to its target.
  const std::string target = resolveTarget(path);
  std::string tempPath;
  const int fd = createTemp(target, tempPath);
  if (writeAll(fd, bytes.data(), static_cast<int64_t>(bytes.size())) !=
      static_cast<int64_t>(bytes.size())) {
    // A short write with errno 0 reports EIO.
    const int e = errno ? errno : EIO;
    ::close(fd);
    ::unlink(tempPath.c_str());
    throw EWriteError("Cannot write file \"" + target + "\". " + SysErrorMessage(e));
  }
  finishTemp(fd, tempPath, target);
}

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  // fmCreate is read from the high byte of mode; it truncates or creates the path without the
  // regular-file check an open makes.
  if ((mode & 0xFF00) == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throwCreate(fileName, errno);
    return;
  }
  int flags = 0;
  // The low two bits pick the access; any other value opens for reading only.
  switch (mode & 3) {
    case fmOpenWrite:
      flags |= O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  struct stat st;
  fd_ = openRegular(fileName, flags, st);
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  return count <= 0 ? 0 : readAll(fd_, buffer, count);
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  errno = 0;
  const int64_t n = writeAll(fd_, buffer, count);
  // The error is kept for WriteFailed, which reports it by name.
  if (n != count) writeError_ = errno ? errno : EIO;
  return n;
}

void TFileStream::WriteFailed() {
  throw EWriteError("Cannot write file \"" + fileName_ + "\". " +
                    SysErrorMessage(writeError_ ? writeError_ : EIO));
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position");
  return static_cast<int64_t>(r);
}

void TFileStream::SetSize(int64_t newSize) {
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
    throw EStreamError("Cannot set the size of \"" + fileName_ + "\". " + SysErrorMessage(errno));
  // The position is pulled back to the new end when the file shrinks below it.
  if (Position() > newSize) Seek(newSize, soBeginning);
}

// ---------------------------------------------------------------------------
// TAtomicFileStream

TAtomicFileStream::TAtomicFileStream(const std::string& path) : path_(resolveTarget(path)) {
  // All writes go to the temporary file beside the target, which is not touched until Commit.
  fd_ = createTemp(path_, tempPath_);
}

// A stream destroyed without Commit removes its temporary file and leaves the target as it was.
TAtomicFileStream::~TAtomicFileStream() { discard(); }

void TAtomicFileStream::discard() noexcept {
  // fd_ and tempPath_ are cleared, so a second call does nothing.
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

int64_t TAtomicFileStream::Read(void* buffer, int64_t count) {
  if (fd_ < 0 || count <= 0) return 0;
  return readAll(fd_, buffer, count);
}

int64_t TAtomicFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (fd_ < 0) {
    // Writes after Commit or discard fail with EBADF.
    if (writeError_ == 0) writeError_ = EBADF;
    return 0;
  }
  errno = 0;
  const int64_t n = writeAll(fd_, buffer, count);
  if (n != count) {
    // The first failure is the reason; a later write may fail otherwise.
    if (!failed_) writeError_ = errno ? errno : EIO;
    failed_ = true;
  }
  return n;
}

void TAtomicFileStream::WriteFailed() {
  throw EWriteError("Cannot write file \"" + path_ + "\". " +
                    SysErrorMessage(writeError_ ? writeError_ : EIO));
}

int64_t TAtomicFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (fd_ < 0) throw EStreamError("Invalid stream position");
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (r < 0) throw EStreamError("Invalid stream position");
  return static_cast<int64_t>(r);
}

void TAtomicFileStream::SetSize(int64_t newSize) {
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(newSize)) != 0) {
    // A failed resize also makes Commit refuse.
    failed_ = true;
    throw EStreamError("Cannot set the size of \"" + path_ + "\"");
  }
}

void TAtomicFileStream::Commit() {
  if (fd_ < 0)
    throw EWriteError("Cannot write file \"" + path_ +
                      "\". The file was already saved or discarded");
  // After any failed write or resize the temporary file is removed and the target stays unchanged.
  if (failed_) {
    const int e = writeError_ ? writeError_ : EIO;
    discard();
    throw EWriteError("Cannot write file \"" + path_ + "\". " + SysErrorMessage(e));
  }
  const int fd = fd_;
  // fd_ and tempPath_ are cleared before finishTemp, which closes the descriptor and on failure
  // removes the temporary file itself, so the destructor does neither a second time.
  fd_ = -1;
  const std::string temp = tempPath_;
  tempPath_.clear();
  finishTemp(fd, temp, path_);
}

// Returns the bytes written, fewer on an error or when write returns 0.
int64_t WriteAll(int Fd, const void* Buffer, int64_t Count) { return writeAll(Fd, Buffer, Count); }

}  // namespace qv
