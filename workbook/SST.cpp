/*
 * Keeps the shared strings in one byte pool, with a slot per entry giving the offsets of its
 * characters, runs and extended data. Unless NoDuplicateSearch is set, add first looks the text up
 * in an open-addressing table of entry numbers, so an equal text returns its old index with
 * UseCount raised. Read fills entries from the SST record and its CONTINUE records through
 * TContinueReader, widening a string to UTF-16 when a later part of it is wide. Read does not
 * update the table, so indexed_ falls behind entries_ and the next add rebuilds it. Write emits
 * both counts and every entry, splitting characters, runs and extended data across CONTINUE
 * records and patching each record's length afterwards.
 */
#include "workbook/SST.h"

#include <algorithm>

#include "platform/core/Codepage.h"
#include "platform/core/SysUtils.h"
#include "workbook/XLSStream.h"
#include "workbook/XLSStrings.h"

namespace qv {

uint16_t TSST2::Hash(std::string_view bytes) {
  uint16_t h = 0;
  for (char c : bytes) {
    h = static_cast<uint16_t>((h << 5) | (h >> 11));
    // Example for "AB": 0 rotates to 0 and XOR 0x41 gives 0x41; 0x41 rotates to 0x820 and XOR 0x42
    // gives 0x862.
    h ^= static_cast<uint8_t>(c);
  }
  return h;
}

uint64_t TSST2::keyHash(uint8_t type, std::string_view chars) {
  // Only type bit 0 (the width) enters the key, so rich or extended entries with the same
  // characters hash alike. The final fold mixes high bits into the low bits that the table mask
  // keeps.
  uint64_t h = 0xcbf29ce484222325ull ^ (type & 1u);
  for (char c : chars) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3ull;
  return h ^ (h >> 29);
}

int64_t TSST2::findEntry(uint8_t type, std::string_view chars, bool cut, uint64_t hash) const {
  if (table_.empty()) return -1;
  // The table size is always a power of two (1024 doubled), so the mask selects a slot.
  const size_t mask = table_.size() - 1;
  // Linear probing ends at the first empty slot. An empty slot always exists because the table is
  // kept at most half full. Width bit, Cut flag and bytes must all match, and the first match in
  // probe order is returned.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t e = table_[i];
    if (e == kEmpty) return -1;
    const TSlot& x = entries_[e];
    if ((x.Type & 1) == (type & 1) && x.Cut == cut && this->chars(x) == chars) return e;
  }
}

void TSST2::insertIndex(uint32_t index, uint64_t hash) {
  // Keeps the load at most one half. With 1024 slots and indexed_ at 511, (512)*2 is not above
  // 1024, so the entry is inserted. At 512 the next insert gives 1026 and triggers a rebuild.
  if ((indexed_ + 1) * 2 > table_.size()) {
    rebuildIndex();
    // add has already pushed the new entry into entries_, so the rebuild placed it, and probing
    // again would store it twice.
    if (index < indexed_) return;  // the rebuild took it in
  }
  const size_t mask = table_.size() - 1;
  size_t i = hash & mask;
  while (table_[i] != kEmpty) i = (i + 1) & mask;
  table_[i] = index;
  ++indexed_;
}

void TSST2::rebuildIndex() {
  // Smallest power of two that is at least 1024 and at least twice the entries plus two, e.g. 600
  // entries give 1202, hence 2048.
  size_t size = 1024;
  while (size < entries_.size() * 2 + 2) size *= 2;
  table_.assign(size, kEmpty);
  indexed_ = 0;
  const size_t mask = size - 1;
  for (uint32_t e = 0; e < entries_.size(); ++e) {
    const TSlot& x = entries_[e];
    // Earlier entries win: a later duplicate (read from a file) stays out.
    uint64_t h = keyHash(x.Type, chars(x));
    size_t i = h & mask;
    bool dup = false;
    for (; table_[i] != kEmpty; i = (i + 1) & mask) {
      const TSlot& y = entries_[table_[i]];
      if ((y.Type & 1) == (x.Type & 1) && y.Cut == x.Cut && chars(y) == chars(x)) {
        dup = true;
        break;
      }
    }
    // A duplicate found in the probe run is not stored, so findEntry returns the earliest equal
    // entry.
    if (!dup) table_[i] = e;
  }
  // Set to all entries, counting the duplicates left out, so add does not rebuild again until
  // entries are appended without being indexed.
  indexed_ = entries_.size();
}

uint32_t TSST2::add(uint8_t type, std::string_view text, uint16_t length, bool cut) {
  // Counts every call, including those that find a duplicate.
  ++TotalCount;
  uint64_t h = 0;
  if (!NoDuplicateSearch) {
    // Entries appended by Read, or while NoDuplicateSearch was on, are not in the table yet.
    if (indexed_ != entries_.size()) rebuildIndex();
    h = keyHash(type, text);
    int64_t e = findEntry(type, text, cut, h);
    if (e >= 0) {
      // A duplicate adds no pool bytes; only its use count grows.
      ++entries_[static_cast<size_t>(e)].UseCount;
      return static_cast<uint32_t>(e);
    }
  }
  // A new entry never has runs or extended data: RunBytes and ExtBytes stay 0.
  TSlot e;
  e.At = pool_.size();
  e.CharBytes = static_cast<uint32_t>(text.size());
  e.Hash = Hash(text);
  e.UseCount = 1;
  e.Length = length;
  e.Type = type;
  e.Cut = cut;
  pool_ += text;
  entries_.push_back(e);
  auto i = static_cast<uint32_t>(entries_.size() - 1);
  // With the search off, h was never computed and the table is left behind, to be rebuilt on the
  // next searched add.
  if (!NoDuplicateSearch) insertIndex(i, h);
  return i;
}

uint32_t TSST2::AddString(std::string_view utf8, bool wide) {
  // One byte per character, so cutting the byte string at 0xFFFF cuts at 65535 characters.
  if (!wide && FitsLatin1(utf8)) {
    std::string b = Utf8ToLatin1(utf8);
    const bool cut = b.size() > 0xFFFF;
    if (cut) b.resize(0xFFFF);
    auto n = static_cast<uint16_t>(b.size());
    return add(0, b, n, cut);
  }
  std::string w = Utf8ToUtf16LE(utf8);
  // WholeUtf16Units keeps a surrogate pair whole, so n may be 65534. The comparison of n * 2 with
  // the byte size then detects the cut.
  const size_t n = WholeUtf16Units(std::string_view(w), 0xFFFF);
  const bool cut = n * 2 < w.size();
  w.resize(n * 2);
  return add(1, w, static_cast<uint16_t>(n), cut);
}

uint32_t TSST2::AddWideString(std::u16string_view text) {
  const size_t n = WholeUtf16Units(text, 0xFFFF);
  std::string w(n * 2, '\0');
  // Each UTF-16 unit is written little-endian into the two bytes the pool stores.
  for (size_t i = 0; i < n; ++i) writeLE<uint16_t>(w.data() + 2 * i, text[i]);
  return add(1, w, static_cast<uint16_t>(n), n < text.size());
}

TSSTEntry TSST2::Entry(uint32_t index) const {
  if (index >= entries_.size())
    throw EXLSError(Format("SST index out of range (%d:%d)", index, entries_.size()));
  const TSlot& e = entries_[index];
  TSSTEntry x;
  x.Hash = e.Hash;
  x.UseCount = e.UseCount;
  x.Length = e.Length;
  x.Type = e.Type;
  // The three parts lie back to back in the pool at At, At + CharBytes and At + CharBytes +
  // RunBytes.
  std::string_view all(pool_);
  x.Chars = all.substr(e.At, e.CharBytes);
  x.Runs = all.substr(e.At + e.CharBytes, e.RunBytes);
  x.Ext = all.substr(e.At + e.CharBytes + e.RunBytes, e.ExtBytes);
  x.Cut = e.Cut;
  return x;
}

void TSST2::AddRef(uint32_t index) {
  if (index >= entries_.size())
    throw EXLSError(Format("SST index out of range (%d:%d)", index, entries_.size()));
  ++entries_[index].UseCount;
  ++TotalCount;
}

std::string TSST2::GetString(uint32_t index) const {
  if (index >= entries_.size()) return {};
  const TSlot& e = entries_[index];
  // Type bit 0 selects the decoder: set means UTF-16LE, clear means one byte per code point.
  return (e.Type & 1) ? Utf16LEToUtf8(chars(e)) : Latin1ToUtf8(chars(e));
}

void TSST2::Clear() {
  // MaxRecordSize and NoDuplicateSearch keep their values.
  entries_.clear();
  pool_.clear();
  table_.clear();
  indexed_ = 0;
  TotalCount = 0;
}

namespace {

// Reads the body of a record and the CONTINUE records after it as one
// sequence of parts, never past the end of the record sequence.
class TContinueReader {
 public:
  // remaining_ is the count of bytes left in the current record's body.
  TContinueReader(TXLSStream& s, int remaining) : s_(s), remaining_(remaining) {}

  int Remaining() const { return remaining_; }
  // Moves to the next CONTINUE record; raises when there is none.
  void NextRecord() {
    TBIFFHeader h;
    if (!s_.ReadHeader(h) || h.RecId != biff::CONTINUE)
      throw EXLSError("CONTINUE record is missing in SST");
    remaining_ = h.Length;
    // The whole record must lie inside the stream, so the direct reads of Data() below stay in
    // range.
    if (s_.Position() + remaining_ > s_.Size()) throw EXLSError("record too short");
  }
  // Appends n bytes to out, across CONTINUE records without flag bytes.
  void Append(std::string& out, size_t n) {
    while (n > 0) {
      if (remaining_ == 0) NextRecord();
      // k is limited by both the bytes wanted and the bytes left in this record, and the loop goes
      // on into the next CONTINUE.
      size_t k = std::min<size_t>(n, static_cast<size_t>(remaining_));
      out.append(reinterpret_cast<const char*>(s_.Data() + s_.Position()), k);
      s_.Seek(static_cast<int64_t>(k), 1);
      remaining_ -= static_cast<int>(k);
      n -= k;
    }
  }
  template <class T>
  T Get() {
    // Read byte by byte, so a number split across a CONTINUE boundary is still read whole; no
    // option byte is skipped there.
    char b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) {
      if (remaining_ == 0) NextRecord();
      b[i] = static_cast<char>(s_.Data()[s_.Position()]);
      s_.Seek(1, 1);
      --remaining_;
    }
    return readLE<T>(b);
  }
  // Skips what is left of the current record.
  void Finish() {
    s_.Seek(remaining_, 1);
    remaining_ = 0;
  }

 private:
  TXLSStream& s_;
  int remaining_;
};

}  // namespace

void TSST2::Read(TXLSStream& stream) {
  TBIFFHeader h;
  if (!stream.ReadHeader(h)) throw EXLSError("record too short");
  // The SST body must lie whole in the stream before any byte is read.
  if (stream.Position() + h.Length > stream.Size()) throw EXLSError("record too short");
  TContinueReader r(stream, h.Length);
  // The reference total comes from the file, replacing any count kept before.
  TotalCount = r.Get<uint32_t>();
  uint32_t unique = r.Get<uint32_t>();
  // Every string takes at least three bytes of the records that follow.
  const size_t streamLeft = static_cast<size_t>(stream.Size() - stream.Position());
  // unique comes from the file, so the reservation is capped by what the stream can hold. A claim
  // of 4 billion strings with 300 bytes left reserves 100 entries.
  entries_.reserve(entries_.size() + std::min<size_t>(unique, streamLeft / 3));
  pool_.reserve(pool_.size() + std::min<size_t>(size_t(unique) * 8, streamLeft));
  for (uint32_t n = 0; n < unique; ++n) {
    uint16_t length = r.Get<uint16_t>();
    uint8_t opt = r.Get<uint8_t>();
    // Allowed values combine bits 0, 2 and 3 only, so the largest is 13.
    if ((opt & 0x02) || opt > 13)
      throw EXLSError(Format("STT: Unhandled string type in Read (%.2X) # %d", opt, n + 1));
    // The run count and the extended-data size come before the characters.
    uint16_t runs = (opt & 0x08) ? r.Get<uint16_t>() : 0;
    uint32_t ext = (opt & 0x04) ? r.Get<uint32_t>() : 0;
    TSlot e;
    e.At = pool_.size();
    e.Length = length;
    // Type keeps the option bits as read; the width bit may still be set below.
    e.Type = opt;
    // Characters, part by part: each CONTINUE inside them starts with an
    // option byte of its own telling the width of its part; one UTF-16
    // part makes the whole string UTF-16.
    bool wide = opt & 0x01;
    bool partWide = wide;
    size_t left = length;
    while (left > 0) {
      // A string cut at a record boundary goes on in a CONTINUE whose first byte gives the width
      // of that part.
      if (r.Remaining() == 0) {
        r.NextRecord();
        partWide = r.Get<uint8_t>() & 0x01;
        // The pool bytes already read are one byte per character; each gets a zero high byte,
        // which is its UTF-16LE form.
        if (partWide && !wide) {
          // Widen what was read so far.
          std::string narrow = pool_.substr(e.At);
          pool_.resize(e.At);
          for (char c : narrow) {
            pool_ += c;
            pool_ += '\0';
          }
          wide = true;
        }
      }
      auto avail = static_cast<size_t>(r.Remaining());
      size_t k;
      if (partWide) {
        // A wide part takes whole units. With one byte left, k is 0: Finish drops that byte and
        // the next pass moves to the following CONTINUE.
        k = std::min(left, avail / 2);
        if (k == 0) {
          r.Finish();  // a stray odd byte cannot hold a character
          continue;
        }
        r.Append(pool_, k * 2);
      } else {
        k = std::min(left, avail);
        // A narrow part after the string became wide is widened byte by byte, so all characters
        // share one width.
        if (wide) {
          std::string b;
          r.Append(b, k);
          for (char c : b) {
            pool_ += c;
            pool_ += '\0';
          }
        } else {
          r.Append(pool_, k);
        }
      }
      left -= k;
    }
    if (wide) e.Type |= 0x01;
    // Measured from the pool, so it equals Length or 2 * Length.
    e.CharBytes = static_cast<uint32_t>(pool_.size() - e.At);
    e.Hash = Hash(std::string_view(pool_).substr(e.At, e.CharBytes));
    // Runs and extended data are copied raw after the characters, across CONTINUE records without
    // option bytes.
    r.Append(pool_, size_t(runs) * 4);
    e.RunBytes = runs * 4u;
    r.Append(pool_, ext);
    e.ExtBytes = ext;
    e.UseCount = 0;
    entries_.push_back(e);
  }
  // Skips whatever is left of the last record after the final string.
  r.Finish();
}

void TSST2::Write(TXLSStream& s) const {
  // The floor of 32 keeps room for a string header and an option byte in every record.
  const int64_t maxRec = std::max(MaxRecordSize, 32);
  int64_t headerPos = s.Position();
  // Written with length 0; the real body length is patched in when the record closes.
  s.WriteHeader(biff::SST, 0);
  int64_t used = 0;
  auto closeAndContinue = [&]() {
    // The length word sits 2 bytes into the header, after the record id.
    s.PatchWord(headerPos + 2, static_cast<uint16_t>(used));
    headerPos = s.Position();
    s.WriteHeader(biff::CONTINUE, 0);
    used = 0;
  };
  auto put = [&](const void* p, int64_t n) {
    s.Write(p, n);
    used += n;
  };
  // Writes a block that may be split; an option byte starts each
  // CONTINUE when optByte >= 0. unit keeps UTF-16 units whole; with
  // wholePairs a record never ends between the two halves of a surrogate
  // pair either (readers such as xlrd decode each record's part alone).
  auto putSplit = [&](std::string_view bytes, int optByte, int64_t unit, bool wholePairs) {
    int64_t at = 0, total = static_cast<int64_t>(bytes.size());
    while (at < total) {
      int64_t room = maxRec - used;
      int64_t k = std::min(room, total - at);
      // A part that will not fit whole is cut to a multiple of unit. Example: 7 bytes of room for
      // UTF-16 characters gives k = 6.
      if (k < total - at) k -= k % unit;
      // If the last whole unit is a high surrogate, WholeUtf16Units drops it, so 6 becomes 4.
      if (wholePairs && k < total - at)
        k = 2 * static_cast<int64_t>(WholeUtf16Units(bytes.substr(static_cast<size_t>(at)),
                                                     static_cast<size_t>(k / 2)));
      // k can be 0 when less than one unit fits. The next record then starts with an option byte
      // and at least 31 free bytes, so the loop always progresses.
      if (k > 0) put(bytes.data() + at, k);
      at += k;
      if (at < total) {
        closeAndContinue();
        if (optByte >= 0) {
          // The option byte repeats the entry's width bit; no part is ever narrowed.
          uint8_t b = static_cast<uint8_t>(optByte);
          put(&b, 1);
        }
      }
    }
  };
  uint32_t counts[2] = {TotalCount, static_cast<uint32_t>(entries_.size())};
  char cb[8];
  writeLE<uint32_t>(cb, counts[0]);
  writeLE<uint32_t>(cb + 4, counts[1]);
  put(cb, 8);
  for (size_t n = 1; n <= entries_.size(); ++n) {
    TSSTEntry e = Entry(static_cast<uint32_t>(n - 1));
    if (e.Type > 13 || (e.Type & 0x02))
      throw EXLSError(
          Format("STT: Unhandled string type in Write (%.2X) # %d", e.Type, static_cast<int>(n)));
    // A string header (count, option byte, run count, extended size: at most 9 bytes) is never
    // split. A record started here has no option byte, because it begins with a header.
    if (maxRec - used <= 15) closeAndContinue();
    char hb[9];
    int hn = 0;
    writeLE<uint16_t>(hb, e.Length);
    hb[2] = static_cast<char>(e.Type);
    hn = 3;
    if (e.Type & 0x08) {
      // The run count is the run bytes divided by 4.
      writeLE<uint16_t>(hb + hn, static_cast<uint16_t>(e.Runs.size() / 4));
      hn += 2;
    }
    if (e.Type & 0x04) {
      writeLE<uint32_t>(hb + hn, static_cast<uint32_t>(e.Ext.size()));
      hn += 4;
    }
    put(hb, hn);
    // Characters get an option byte in each continuation. Wide characters move in 2-byte units
    // with surrogate pairs kept whole; narrow ones move in single bytes.
    putSplit(e.Chars, (e.Type & 1) ? 1 : 0, (e.Type & 1) ? 2 : 1, (e.Type & 1) != 0);
    // Runs move in whole 4-byte runs and extended data byte by byte, neither with an option byte.
    putSplit(e.Runs, -1, 4, false);
    putSplit(e.Ext, -1, 1, false);
  }
  // Closes the last record, which closeAndContinue did not patch.
  s.PatchWord(headerPos + 2, static_cast<uint16_t>(used));
  // Patching moved the position back, so the stream is set to its end for the next writes.
  s.Seek(0, 2);
}

}  // namespace qv
