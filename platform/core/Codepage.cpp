/*
 * Converts text between Windows-1252 bytes, UTF-8 and UTF-16, with U+FFFD standing in for anything
 * malformed. Utf8Next is the decoder every UTF-8 reader here uses: on a malformed sequence it
 * returns U+FFFD and moves on by one byte, so every caller's loop always advances. Utf8Append is
 * the shared encoder, and it turns surrogates and values above 0x10FFFF into U+FFFD. ToUtf8Guess
 * keeps bytes that already form valid UTF-8 and otherwise reads them as Windows-1252.
 */
#include "platform/core/Codepage.h"

#include <cstdint>
#include <cstring>

namespace qv {

namespace {
// Code points of the bytes 0x80..0x9F; the five bytes Windows-1252 leaves
// undefined map to the C1 control of the same value, as Windows does.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};
}  // namespace

char32_t Cp1252ToUnicode(uint8_t byte) {
  // Only 0x80..0x9F differ from Latin-1; every other byte is its own code point.
  if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
  return byte;
}

int UnicodeToCp1252(char32_t cp) {
  // ASCII and 0xA0..0xFF are their own bytes; anything else is looked up in kHigh, so the C1
  // values the table maps to themselves, such as 0x81, also round-trip.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  // No Windows-1252 byte exists for this code point; Utf8ToCp1252 writes '?' in its place.
  return -1;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // A byte above 0x7F grows to two or three UTF-8 bytes, so a quarter extra is reserved as a
  // guess.
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char c : bytes) Utf8Append(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t cp = Utf8Next(utf8, pos);
    const int b = UnicodeToCp1252(cp);
    // For example, "é" (C3 A9) decodes to 0xE9 and is written as the single byte 0xE9.
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

char32_t Utf8Next(std::string_view s, size_t& pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  // Precondition: pos < s.size(); every caller loops only while that holds.
  const unsigned char b0 = at(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int len;
  char32_t cp;
  char32_t min;
  // C0 and C1 could only start overlong two-byte forms, and F5..FF would exceed 0x10FFFF. A stray
  // continuation byte 80..BF also falls to the else branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  // The sequence is cut off by the end of the input.
  if (pos + static_cast<size_t>(len) > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < len; ++i) {
    const unsigned char b = at(pos + static_cast<size_t>(i));
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the next call reads the offending byte as a lead of its
      // own.
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // min rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. F4 90 80 80 exceeds
  // 0x10FFFF, and ED A0 80 gives the surrogate 0xD800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<size_t>(len);
  return cp;
}

void Utf8Append(std::string& out, char32_t cp) {
  // For example, 0xE9 gives 0xC0 | 3 = C3 and 0x80 | 0x29 = A9.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view s) {
  size_t pos = 0;
  const size_t n = s.size();
  while (pos < n) {
    // Plain ASCII, most of any text (a model's data rows all of it), is
    // passed over eight bytes at a time.
    for (uint64_t word; pos + 8 <= n; pos += 8) {
      std::memcpy(&word, s.data() + pos, 8);
      // Any byte with its high bit set ends the fast path; that byte is then checked one at a time
      // below.
      if (word & 0x8080808080808080u) break;
    }
    if (pos >= n) break;
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    const char32_t cp = Utf8Next(s, pos);
    if (cp == 0xFFFD && pos == start + 1) {
      // a literal U+FFFD takes three bytes; one byte means malformed
      return false;
    }
  }
  return true;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0, pos = 0;
  while (pos < s.size()) {
    // Each malformed byte counts as one character, because Utf8Next advances past it alone.
    Utf8Next(s, pos);
    ++n;
  }
  return n;
}

std::string ToUtf8Guess(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Cp1252ToUtf8(bytes);
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = Utf8Next(utf8, pos);
    // For example, U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 &
    // 0x3FF = 0x200 gives DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = utf16[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate without a following low one becomes U+FFFD, and the unit after it is read
      // on its own.
      if (i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
        ++i;
      } else {
        c = 0xFFFD;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    Utf8Append(out, c);
  }
  return out;
}

}  // namespace qv
