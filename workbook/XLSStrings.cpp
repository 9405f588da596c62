/*
 * Converts text between UTF-8, the one-byte form of code points 0-255, UTF-16LE and Windows code
 * pages, and reads and writes BIFF8 strings. Code-page decoding goes through iconv, except for
 * ASCII text, 1252, unknown pages and page 1200. Encoding runs the other way through TByteTable, a
 * map from code point to byte built by decoding each byte 0x80-0xFF once per writable page.
 * TCodepageChooser counts characters across Add calls, and Choose tests them against those same
 * tables. The BIFF8 readers take bytes from a TRecordView; the writers append to the caller's
 * string and cut only at character boundaries.
 */
#include "workbook/XLSStrings.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/core/Codepage.h"

namespace qv {

bool FitsLatin1(std::string_view utf8) {
  // ASCII bytes are stepped over one at a time; Utf8Next advances i past a whole multi-byte
  // sequence.
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (Utf8Next(utf8, i) > 0xFF) return false;
  }
  return true;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t cp = Utf8Next(utf8, i);
    // Anything above 0xFF has no single byte here, so it becomes '?', and the output has exactly
    // one byte per code point.
    out += cp <= 0xFF ? static_cast<char>(cp) : '?';
  }
  return out;
}

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // A byte above 0x7F becomes two UTF-8 bytes, for example 0xE9 gives 0xC0|3 = 0xC3 and
      // 0x80|0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string Utf16LEToUtf8(std::string_view bytes) {
  // An odd trailing byte is dropped, since only whole 16-bit units are read.
  std::u16string w(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < w.size(); ++i) w[i] = readLE<uint16_t>(bytes.data() + 2 * i);
  return Utf16ToUtf8(w);
}

std::string Utf8ToUtf16LE(std::string_view utf8) {
  std::u16string w = Utf8ToUtf16(utf8);
  std::string out(w.size() * 2, '\0');
  for (size_t i = 0; i < w.size(); ++i) writeLE<uint16_t>(out.data() + 2 * i, w[i]);
  return out;
}

size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<uint8_t>(utf8[i]);
    if (b < 0x80) {
      ++i;
      ++n;
      continue;
    }
    // A code point above 0xFFFF needs a surrogate pair in UTF-16, so it counts as two units.
    n += Utf8Next(utf8, i) > 0xFFFF ? 2 : 1;
  }
  return n;
}

namespace {

bool isAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  return true;
}

// nullptr means the iconv name is "CP" followed by the number; an empty string means the text is
// read as 1252 without iconv (this covers 1252 itself and every page not listed).
const char* iconvName(int codepage) {
  switch (codepage) {
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869:
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
      return nullptr;  // "CP<n>"
    case 10000:
    case 32768:
      return "MACINTOSH";
    case 65001:
      return "UTF-8";
    default:
      return "";  // read as 1252
  }
}

}  // namespace

std::string DecodeCodepage(int codepage, std::string_view bytes) {
  // Code page 1200 in an 8-bit file (as gnumeric writes Excel 5 files):
  // texts with a zero byte or a byte above 127 are UTF-16LE, plain ASCII
  // texts stay 8-bit.
  if (codepage == 1200) {
    // Text of odd length is never taken as UTF-16LE; even-length text is, when it has a byte above
    // 127 or any zero byte.
    bool wide = bytes.size() % 2 == 0 && !isAscii(bytes);
    for (char c : bytes) wide = wide || (c == '\0' && bytes.size() % 2 == 0);
    return wide ? Utf16LEToUtf8(bytes) : Cp1252ToUtf8(bytes);
  }
  // ASCII reads the same in every page handled here, so iconv is skipped.
  if (isAscii(bytes)) return std::string(bytes);
  const char* name = iconvName(codepage);
  if (name && !*name) return Cp1252ToUtf8(bytes);
  std::string from = name ? std::string(name) : "CP" + std::to_string(codepage);
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  // iconv_open signals an unknown conversion with (iconv_t)-1; such text falls back to 1252.
  if (cd == reinterpret_cast<iconv_t>(-1)) return Cp1252ToUtf8(bytes);
  std::string out;
  std::string in(bytes);
  char* ip = in.data();
  size_t il = in.size();
  char buf[1024];
  while (il > 0) {
    char* op = buf;
    size_t ol = sizeof buf;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    // Whatever iconv wrote before stopping is kept, even when it stopped on an error.
    out.append(buf, static_cast<size_t>(op - buf));
    if (r == static_cast<size_t>(-1)) {
      // E2BIG only means buf is full; its contents were just appended, so the loop calls iconv
      // again with an empty buffer.
      if (errno == E2BIG) continue;
      // An invalid or cut sequence: one replacement character, skip a byte.
      out += "\xEF\xBF\xBD";
      ++ip;
      --il;
    }
  }
  // Code pages 1255 and 1258 hold a character back in case a combining
  // mark follows; the flush gives it out.
  char* op = buf;
  size_t ol = sizeof buf;
  iconv(cd, nullptr, nullptr, &op, &ol);
  out.append(buf, static_cast<size_t>(op - buf));
  iconv_close(cd);
  return out;
}

const std::vector<int>& WritableCodepages() {
  // 1252 must stay first: tableOf and TCodepageChooser::Choose fall back to index 0 as 1252.
  static const std::vector<int> pages = {1252, 1250, 1251, 1253, 1254, 1257, 1255, 1256, 1258, 874};
  return pages;
}

namespace {

// The byte of each character a single-byte code page holds above ASCII,
// built once per page from the decoder.
class TByteTable {
 public:
  explicit TByteTable(int codepage) {
    for (int b = 0x80; b <= 0xFF; ++b) {
      const std::string one(1, static_cast<char>(b));
      const std::string utf8 = codepage == 1252 ? Cp1252ToUtf8(one) : DecodeCodepage(codepage, one);
      size_t pos = 0;
      if (utf8.empty()) continue;
      const char32_t cp = Utf8Next(utf8, pos);
      // Decoding that yields more than one code point is skipped as well, so every entry maps one
      // character to one byte.
      if (cp == 0xFFFD || pos != utf8.size()) continue;  // a byte the page leaves undefined
      // emplace keeps the first entry, so when two bytes decode to the same code point the lower
      // byte is used.
      bytes_.emplace(cp, static_cast<uint8_t>(b));
    }
  }
  // The byte of cp, or -1.
  int Byte(char32_t cp) const {
    if (cp < 0x80) return static_cast<int>(cp);
    auto it = bytes_.find(cp);
    return it == bytes_.end() ? -1 : it->second;
  }

 private:
  std::unordered_map<char32_t, uint8_t> bytes_;
};

const TByteTable& tableOf(int codepage) {
  // One table per writable page, made on first use (thread-safe statics).
  static const std::vector<TByteTable> tables = [] {
    std::vector<TByteTable> t;
    for (int cp : WritableCodepages()) t.emplace_back(cp);
    return t;
  }();
  const std::vector<int>& pages = WritableCodepages();
  for (size_t i = 0; i < pages.size(); ++i)
    if (pages[i] == codepage) return tables[i];
  // A page that is not writable gets the 1252 table.
  return tables[0];  // 1252
}

}  // namespace

std::string EncodeCodepage(int codepage, std::string_view utf8, size_t* replaced, size_t maxChars,
                           bool* cut) {
  // For ASCII text, bytes equal characters, so cutting at maxChars bytes cuts at maxChars
  // characters.
  if (isAscii(utf8)) {
    if (cut) *cut = utf8.size() > maxChars;
    return std::string(utf8.substr(0, maxChars));
  }
  const TByteTable& table = tableOf(codepage);
  std::string out;
  out.reserve(std::min(utf8.size(), maxChars));
  size_t pos = 0;
  // Output has one byte per character, so out.size() is the count of characters written; for
  // "héllo" with maxChars 3 the result is "h", 0xE9, "l", with cut set.
  while (pos < utf8.size() && out.size() < maxChars) {
    const int b = table.Byte(Utf8Next(utf8, pos));
    if (b < 0) {
      out += '?';
      // *replaced is only increased, never reset, so counts add up over calls.
      if (replaced) ++*replaced;
    } else {
      out += static_cast<char>(b);
    }
  }
  if (cut) *cut = pos < utf8.size();
  return out;
}

void TCodepageChooser::Add(std::string_view utf8) {
  // ASCII characters are never counted, since every writable page holds them.
  if (isAscii(utf8)) return;
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = Utf8Next(utf8, pos);
    if (cp >= 0x80) ++counts_[cp];
  }
}

TCodepageChooser::TChoice TCodepageChooser::Choose() const {
  TChoice c;
  // When counts_ is empty, every page passes, so 1252 is chosen with Replaced 0.
  for (int page : WritableCodepages()) {
    const TByteTable& table = tableOf(page);
    bool all = true;
    for (const auto& [cp, n] : counts_)
      if (table.Byte(cp) < 0) {
        all = false;
        break;
      }
    if (all) {
      c.Codepage = page;
      return c;
    }
  }
  const TByteTable& table = tableOf(1252);
  // Every occurrence of a character 1252 lacks adds to Replaced, matching what EncodeCodepage
  // would count for 1252.
  for (const auto& [cp, n] : counts_)
    if (table.Byte(cp) < 0) c.Replaced += n;
  return c;
}

std::string ReadBIFF8Chars(const TRecordView& r, size_t off, size_t count, size_t* consumed) {
  uint8_t opt = r.U8(off);
  size_t p = off + 1;
  uint16_t runs = 0;
  uint32_t ext = 0;
  // The run count (16-bit) comes before the extended size (32-bit) when both flags are set.
  if (opt & 0x08) {
    runs = r.U16(p);
    p += 2;
  }
  if (opt & 0x04) {
    ext = r.U32(p);
    p += 4;
  }
  std::string text;
  if (opt & 0x01) {
    text = Utf16LEToUtf8(r.Bytes(p, count * 2));
    p += count * 2;
  } else {
    text = Latin1ToUtf8(r.Bytes(p, count));
    p += count;
  }
  // Runs (4 bytes each) and extended data are skipped, not decoded; with 2 runs and opt 0x09, 3
  // narrow characters take 1+2+3+8 = 14 bytes.
  size_t tail = size_t(runs) * 4 + ext;
  r.Need(p, tail);
  p += tail;
  if (consumed) *consumed = p - off;
  return text;
}

std::string ReadBIFF8String(const TRecordView& r, size_t off, bool count16, size_t* consumed) {
  size_t count = count16 ? r.U16(off) : r.U8(off);
  size_t head = count16 ? 2 : 1;
  size_t used = 0;
  std::string s = ReadBIFF8Chars(r, off + head, count, &used);
  if (consumed) *consumed = head + used;
  return s;
}

namespace {

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

size_t WholeUtf16Units(std::u16string_view text, size_t units) {
  if (units >= text.size()) return text.size();
  // Dropping a trailing high surrogate keeps the pair whole: with units 3 and a high surrogate at
  // index 2, 2 is returned.
  if (units > 0 && IsHighSurrogate(text[units - 1])) return units - 1;
  return units;
}

size_t WholeUtf16Units(std::string_view utf16le, size_t units) {
  const size_t total = utf16le.size() / 2;
  if (units >= total) return total;
  if (units > 0 && IsHighSurrogate(readLE<uint16_t>(utf16le.data() + 2 * (units - 1))))
    return units - 1;
  return units;
}

size_t AppendBIFF8Chars(std::string& out, std::string_view utf8, bool wide, size_t maxChars,
                        bool* cut) {
  // The narrow form has one byte per character, so resizing to maxChars bytes cannot part a
  // character.
  if (!wide && FitsLatin1(utf8)) {
    std::string b = Utf8ToLatin1(utf8);
    if (cut) *cut = b.size() > maxChars;
    if (b.size() > maxChars) b.resize(maxChars);
    out += '\0';
    out += b;
    return b.size();
  }
  std::string w = Utf8ToUtf16LE(utf8);
  const size_t n = WholeUtf16Units(std::string_view(w), maxChars);
  // n counts UTF-16 units, and the return value is in units too, which is what the BIFF8 count
  // field holds.
  if (cut) *cut = n * 2 < w.size();
  w.resize(n * 2);
  out += '\x01';
  out += w;
  return n;
}

void AppendBIFF8String(std::string& out, std::string_view utf8, bool count16, bool wide,
                       bool* cut) {
  size_t countPos = out.size();
  // The count is written as zero first and filled in once AppendBIFF8Chars reports how many
  // characters it kept.
  out.append(count16 ? 2 : 1, '\0');
  size_t n = AppendBIFF8Chars(out, utf8, wide, count16 ? 0xFFFF : 0xFF, cut);
  if (count16)
    writeLE<uint16_t>(out.data() + countPos, static_cast<uint16_t>(n));
  else
    out[countPos] = static_cast<char>(n);
}

}  // namespace qv
