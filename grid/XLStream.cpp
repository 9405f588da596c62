/*
 * Encodes the grid's binary values and frames its records. Integers, doubles, bytes and words go
 * through the stream's little-endian reads and writes. A string goes out as a length and its
 * bytes: in Windows-1252 when every code point has a 1252 byte, otherwise as the UTF-8 mark plus
 * UTF-8, and ReadString applies the same test in reverse. A thread-local pointer names the report
 * of the innermost live TXLReportScope, so WriteString counts lossy strings without a report being
 * passed down. TXLFrameWriter patches a reserved length on Close, and TXLFrameReader checks it and
 * gives the body a window ending at the frame's end.
 */
#include "grid/XLStream.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Codepage.h"

namespace qv {

namespace {

// Null while no scope is alive; being thread_local, two threads saving at once count into their
// own reports.
thread_local TXLStreamReport* currentReport = nullptr;

// The cap on TXLStreamReport::Errors, applied by NoteError.
constexpr std::size_t kMaxKeptErrors = 5;

}  // namespace

std::int32_t ReadInteger(TStream& stream) { return stream.ReadLE<std::int32_t>(); }

void WriteInteger(TStream& stream, std::int32_t value) { stream.WriteLE<std::int32_t>(value); }

double ReadDouble(TStream& stream) { return stream.ReadLE<double>(); }

void WriteDouble(TStream& stream, double value) { stream.WriteLE<double>(value); }

std::uint8_t ReadByte(TStream& stream) { return stream.ReadLE<std::uint8_t>(); }

void WriteByte(TStream& stream, std::uint8_t value) { stream.WriteLE<std::uint8_t>(value); }

std::uint16_t ReadWord(TStream& stream) { return stream.ReadLE<std::uint16_t>(); }

void WriteWord(TStream& stream, std::uint16_t value) { stream.WriteLE<std::uint16_t>(value); }

namespace {

// The UTF-8 byte-order mark: a string whose bytes begin with it and are
// UTF-8 after it holds UTF-8 text.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::string ReadString(TStream& stream) {
  const std::int32_t n = ReadInteger(stream);
  // A zero or negative length reads as the empty string and consumes only the 4 length bytes.
  if (n < 1) return {};
  // Checked before ReadBytes allocates, so a damaged length such as 2000000000 fails at once
  // instead of reserving memory.
  if (n > stream.Remaining()) throw EReadError("Stream read error");
  const std::string bytes = stream.ReadBytes(n);
  const std::string_view view(bytes);
  // Example: bytes EF BB BF 41 read as "A"; EF BB BF FF fails the UTF-8 test, so all four bytes,
  // mark included, are converted from Windows-1252.
  if (view.substr(0, 3) == kUtf8Mark && IsValidUtf8(view.substr(3)))
    return std::string(view.substr(3));
  return Cp1252ToUtf8(bytes);
}

void WriteString(TStream& stream, std::string_view utf8) {
  // Bytes that are no UTF-8 text cannot be kept: each malformed byte
  // becomes "?", and the string is counted.
  std::string text;
  if (!IsValidUtf8(utf8)) {
    text.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
      const std::size_t start = pos;
      const char32_t cp = Utf8Next(utf8, pos);
      // A malformed byte is passed over alone (a real U+FFFD takes three).
      if (cp == 0xFFFD && pos == start + 1)
        text += '?';
      else
        Utf8Append(text, cp);
    }
    // Counted once per string, however many bytes were replaced.
    if (TXLStreamReport* r = TXLReportScope::Current()) ++r->LossyStrings;
    // From here utf8 views the repaired text, which lives until the function returns.
    utf8 = text;
  }
  std::string bytes;
  bytes.reserve(utf8.size());
  bool whole = true;
  // Stops at the first code point with no Windows-1252 byte; the partial bytes are then replaced
  // below.
  for (std::size_t pos = 0; pos < utf8.size() && whole;) {
    const int b = UnicodeToCp1252(Utf8Next(utf8, pos));
    if (b < 0)
      whole = false;
    else
      bytes += static_cast<char>(b);
  }
  // Windows-1252 as the format always held it; a text the code page cannot
  // hold, or whose bytes would begin like the mark, as the mark and UTF-8.
  if (!whole || std::string_view(bytes).substr(0, 3) == kUtf8Mark) {
    // Example: "Ω" has no 1252 byte, so it is written as EF BB BF CE A9 with length 5; "é" stays
    // the single byte E9.
    bytes = kUtf8Mark;
    bytes += utf8;
  }
  // The length counts the mark bytes too.
  WriteInteger(stream, static_cast<std::int32_t>(bytes.size()));
  stream.WriteString(bytes);
}

// ---------------------------------------------------------------------------

std::vector<std::string> TXLStreamReport::Messages() const {
  std::vector<std::string> out;
  if (SkippedRecords > 0)
    out.push_back(
        Format("%d damaged record(s) could not be read and were skipped.", SkippedRecords));
  if (UnknownClasses > 0)
    out.push_back(Format("%d cell(s) of an unknown cell type were skipped.", UnknownClasses));
  if (OutsideEntries > 0)
    out.push_back(Format("%d entr(ies) lying outside the sheet were dropped.", OutsideEntries));
  if (LossyStrings > 0)
    out.push_back(Format(
        "%d text(s) hold bytes that are no UTF-8 text; they were saved with \"?\" in their place.",
        LossyStrings));
  for (const std::string& e : Errors) out.push_back(e);
  return out;
}

void TXLStreamReport::Add(const TXLStreamReport& other) {
  SkippedRecords += other.SkippedRecords;
  UnknownClasses += other.UnknownClasses;
  LossyStrings += other.LossyStrings;
  OutsideEntries += other.OutsideEntries;
  // Merged texts pass through NoteError, so the cap and the duplicate filter still hold for the
  // sum.
  for (const std::string& e : other.Errors) NoteError(e);
}

void TXLStreamReport::NoteError(const std::string& text) {
  // A text already kept is not kept again; once five are kept, further texts are dropped.
  if (Errors.size() < kMaxKeptErrors &&
      std::find(Errors.begin(), Errors.end(), text) == Errors.end())
    Errors.push_back(text);
}

// The destructor restores the previous pointer, so nesting holds as long as scopes end in reverse
// order of creation, as stack objects do.
TXLReportScope::TXLReportScope(TXLStreamReport& report) : previous_(currentReport) {
  currentReport = &report;
}

TXLReportScope::~TXLReportScope() { currentReport = previous_; }

TXLStreamReport* TXLReportScope::Current() { return currentReport; }

// ---------------------------------------------------------------------------

TXLFrameWriter::TXLFrameWriter(TStream& stream) : stream_(stream), start_(stream.Position()) {
  // Placeholder, overwritten by Close once the body's size is known.
  WriteInteger(stream_, 0);
}

TXLFrameWriter::~TXLFrameWriter() {
  if (!closed_) {
    try {
      Close();
    } catch (...) {
      // Unwinding already: the stream is abandoned by the caller.
    }
  }
}

void TXLFrameWriter::Close() {
  // Set first so that a Close that throws is not retried by the destructor.
  closed_ = true;
  const std::int64_t end = stream_.Position();
  // The length includes the 4 length bytes: a frame starting at 100 with a 10-byte body ends at
  // 114 and records 14.
  const std::int64_t length = end - start_;
  if (length > INT32_MAX) throw EXLGridError("XLGrid record too large to save");
  stream_.SetPosition(start_);
  WriteInteger(stream_, static_cast<std::int32_t>(length));
  stream_.SetPosition(end);
}

std::int64_t TXLFrameReader::ReadFrameEnd(TStream& stream) {
  const std::int64_t start = stream.Position();
  const std::int32_t length = ReadInteger(stream);
  // A length below 4 cannot cover its own field; the rest must fit in what remains after the
  // length. Example: at 100 a length of 14 needs 10 bytes remaining and gives end 114.
  if (length < 4 || length - 4 > stream.Remaining())
    throw EXLGridError("Corrupt XLGrid stream: bad record length");
  return start + length;
}

// Members initialize in declaration order, so start_ takes the position before ReadFrameEnd
// advances past the length.
TXLFrameReader::TXLFrameReader(TStream& stream)
    : stream_(stream),
      start_(stream.Position() + 4),
      end_(ReadFrameEnd(stream)),
      body_(stream, start_, end_) {}

// Skips whatever the body reader left unread.
void TXLFrameReader::Finish() { stream_.SetPosition(end_); }

std::int64_t TXLFrameReader::TWindow::Read(void* buffer, std::int64_t count) {
  // Clamped to what is left of the window: with start 104, end 114, pos 8 and count 100, n is 2.
  const std::int64_t n = std::max<std::int64_t>(0, std::min(count, end_ - start_ - pos_));
  if (n == 0) return 0;
  // The base position is set on every read, since the base stream may have been moved between
  // reads.
  base_.SetPosition(start_ + pos_);
  const std::int64_t got = base_.Read(buffer, n);
  pos_ += got;
  return got;
}

// The window only reads: a Write returns 0, so WriteBuffer on it fails.
std::int64_t TXLFrameReader::TWindow::Write(const void*, std::int64_t) { return 0; }

std::int64_t TXLFrameReader::TWindow::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t p = offset;
  if (origin == soCurrent) p += pos_;
  if (origin == soEnd) p += end_ - start_;
  // Targets outside [0, size] are clamped rather than rejected.
  pos_ = std::clamp<std::int64_t>(p, 0, end_ - start_);
  return pos_;
}

}  // namespace qv
