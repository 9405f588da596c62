/*
 * Run-time helpers: exceptions built from errno, a memory estimate read from /proc and resource
 * limits, format settings taken from the user's locale, and string and path helpers. The
 * process-wide FormatSettings() is built on first call from ProgramFormatSettings(), which takes
 * dates, names and currency from the locale but keeps the invariant number separators;
 * TakeUserLocale rebuilds it. Plain text functions fold ASCII letters only, while the Ansi
 * variants decode UTF-8 and fold whole code points through a C.UTF-8 locale or a small fallback
 * table. File helpers wrap POSIX calls and std::filesystem and report failure as false, an empty
 * string or -1 instead of throwing.
 */
#include "platform/core/SysUtils.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/core/Codepage.h"
#include "platform/core/UserLocale.h"

namespace qv {

// Throws rather than ending the process; callers recognise it by its type, since the message is
// fixed.
void Abort() { throw EAbort("Operation aborted"); }

std::string SysErrorMessage(int errorCode) {
  char buf[256];
  // GNU strerror_r returns the message pointer (maybe not buf).
  const char* msg = strerror_r(errorCode, buf, sizeof buf);
  return msg ? std::string(msg) : std::string("Unknown error");
}

void RaiseLastOSError(std::string_view context) {
  // errno is copied first because building the message and joining the strings below may change
  // it.
  const int err = errno;
  std::string msg = SysErrorMessage(err);
  if (!context.empty()) msg = std::string(context) + ": " + msg;
  throw EOSError(msg, err);
}

namespace {

// 0 means no fixed figure, so MemoryAvailable reads the system. It is atomic, so it may be set and
// read from different threads without a lock.
std::atomic<std::uint64_t> gMemoryLimit{0};

// The first number on the line of /proc/meminfo or /proc/self/statm that
// starts with key (an empty key: the first line).
bool ReadProcNumber(const char* file, const char* key, std::uint64_t& value) {
  // The "e" mode flag (glibc) opens with close-on-exec, so the descriptor is not inherited by
  // started programs.
  std::FILE* f = std::fopen(file, "re");
  if (!f) return false;
  char line[256];
  bool found = false;
  const size_t keyLength = std::strlen(key);
  while (std::fgets(line, sizeof line, f)) {
    // An empty key has length 0, so the first line always matches. The search stops at the first
    // matching line even when no number follows; then found is false and value becomes 0.
    if (std::strncmp(line, key, keyLength) != 0) continue;
    unsigned long long v = 0;
    found = std::sscanf(line + keyLength, "%llu", &v) == 1;
    value = v;
    break;
  }
  std::fclose(f);
  return found;
}

}  // namespace

std::uint64_t MemoryAvailable() {
  // A non-zero fixed figure wins over every system reading.
  if (const std::uint64_t limit = gMemoryLimit.load()) return limit;
  // UINT64_MAX stands for unknown. It is returned when /proc/meminfo cannot be read and no
  // address-space limit is set.
  std::uint64_t available = UINT64_MAX;
  std::uint64_t kb = 0;
  // MemAvailable is given in kB: 2048000 kB gives 2097152000 bytes.
  if (ReadProcNumber("/proc/meminfo", "MemAvailable:", kb)) available = kb * 1024;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    std::uint64_t pages = 0;
    // The first number of statm is the program's total size in pages. If it cannot be read, pages
    // stays 0 and the whole limit counts as free.
    ReadProcNumber("/proc/self/statm", "", pages);
    // For example, 25000 pages of 4096 bytes are 102400000 bytes used; under a 1 GiB limit,
    // 971341824 bytes remain.
    const std::uint64_t used = pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    const std::uint64_t cap = limit.rlim_cur;
    // A process already at or over its limit gets 0, never a wrapped-around huge value.
    available = std::min(available, cap > used ? cap - used : 0);
  }
  return available;
}

void SetMemoryAvailableLimit(std::uint64_t bytes) { gMemoryLimit.store(bytes); }

std::string MegaBytesText(std::uint64_t bytes) {
  // Rounds up to whole mebibytes: 0 gives "0 MB", 1 and 1048576 give "1 MB", 1048577 gives "2 MB".
  return std::to_string(bytes / (1u << 20) + (bytes % (1u << 20) != 0)) + " MB";
}

// ---------------------------------------------------------------------------
// Format settings

TFormatSettings TFormatSettings::Invariant() { return TFormatSettings(); }

namespace {

// Converts a strftime picture ("%d/%m/%Y", "%H:%M:%S") into the
// FormatDateTime picture ("dd/mm/yyyy", "hh:nn:ss"); unknown conversions
// make the whole picture unusable (returns "").
std::string strftimeToPicture(std::string_view f) {
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c != '%') {
      // Literal letters are quoted so that FormatDateTime does not read them as picture letters;
      // separators and other characters pass as they stand.
      if (IsAsciiLetter(c)) {
        out += '"';
        out += c;
        out += '"';
      } else {
        out += c;
      }
      continue;
    }
    // A lone '%' at the end makes the whole picture unusable.
    if (++i >= f.size()) return {};
    c = f[i];
    // glibc's alternate-form and padding flags are skipped and only the conversion letter after
    // them counts, so "%-d" reads as "%d".
    if (c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0') {  // modifiers
      if (++i >= f.size()) return {};
      c = f[i];
    }
    switch (c) {
      case 'd':
        out += "dd";
        break;
      case 'e':
        out += "d";
        break;
      case 'm':
        out += "mm";
        break;
      case 'b':
      case 'h':
        out += "mmm";
        break;
      case 'B':
        out += "mmmm";
        break;
      case 'y':
        out += "yy";
        break;
      case 'Y':
        out += "yyyy";
        break;
      case 'a':
        out += "ddd";
        break;
      case 'A':
        out += "dddd";
        break;
      case 'H':
        out += "hh";
        break;
      case 'I':
        out += "hh";
        break;
      case 'l':
        out += "h";
        break;
      case 'k':
        out += "h";
        break;
      case 'M':
        out += "nn";
        break;
      case 'S':
        out += "ss";
        break;
      case 'p':
        out += "ampm";
        break;
      case 'P':
        out += "ampm";
        break;
      case 'T':
        out += "hh:nn:ss";
        break;
      case 'R':
        out += "hh:nn";
        break;
      case 'D':
        out += "mm/dd/yy";
        break;
      case 'F':
        out += "yyyy-mm-dd";
        break;
      // Time-zone names and offsets have no picture letter and are dropped; any blank left before
      // them is removed by the trim below.
      case 'Z':
      case 'z':
        break;
      case '%':
        out += '%';
        break;
      case 'n':
      case 't':
        out += ' ';
        break;
      // Any other conversion, such as %x or %r, rejects the whole picture, and the caller keeps
      // its default. "%d.%m.%Y" gives "dd.mm.yyyy".
      default:
        return {};
    }
  }
  // Trim blanks left by dropped time-zone conversions.
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Returns the first character that is not an ASCII letter, quote or blank: '.' for "dd.mm.yyyy",
// and the default for a picture made only of letters.
char firstSeparator(const std::string& picture, const char* letters, char def) {
  for (char c : picture) {
    if (!IsAsciiLetter(c) && c != '"' && c != '\'' && c != ' ') return c;
    (void)letters;
  }
  return def;
}

// Removes the picture letters "s" (and the separator before them) from a
// long time picture, giving a short one.
std::string shortTimeOf(const std::string& longTime) {
  // Erases the first "ss" together with the one character before it: "hh:nn:ss" gives "hh:nn" and
  // "hh:nn:ss ampm" gives "hh:nn ampm". A picture without "ss", or one that starts with it, comes
  // back unchanged.
  std::string out = longTime;
  size_t p = out.find("ss");
  if (p != std::string::npos && p > 0) {
    size_t start = p - 1;
    out.erase(start, 3);
  }
  return out;
}

}  // namespace

TFormatSettings TFormatSettings::FromLocale() {
  TFormatSettings fs = Invariant();
  // An empty locale name takes every category from the environment. When that locale cannot be
  // created, the invariant settings come back untouched.
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return fs;
  auto info = [&](nl_item item) -> std::string {
    const char* s = nl_langinfo_l(item, loc);
    return s ? std::string(s) : std::string();
  };
  const std::string dec = info(RADIXCHAR);
  if (dec.size() == 1) fs.DecimalSeparator = dec[0];
  const std::string thou = info(THOUSEP);
  // A one-byte separator is taken as it stands; when the locale gives none, the character opposite
  // the decimal separator is used.
  if (thou.size() == 1) {
    fs.ThousandSeparator = thou[0];
  } else if (!thou.empty()) {
    fs.ThousandSeparator = ' ';  // multi-byte separators (narrow no-break space)
  } else {
    fs.ThousandSeparator = fs.DecimalSeparator == ',' ? '.' : ',';
  }
  // Keeps the two separators distinct: a locale giving ',' for both ends with '.' for thousands.
  if (fs.ThousandSeparator == fs.DecimalSeparator)
    fs.ThousandSeparator = fs.DecimalSeparator == ',' ? '.' : ',';
  fs.ListSeparator = fs.DecimalSeparator == ',' ? ';' : ',';

  const std::string d = strftimeToPicture(info(D_FMT));
  if (!d.empty()) {
    fs.ShortDateFormat = d;
    // The date separator is read back from the converted picture, so it always agrees with
    // ShortDateFormat.
    fs.DateSeparator = firstSeparator(d, "dmy", '/');
  }
  const std::string t = strftimeToPicture(info(T_FMT));
  if (!t.empty()) {
    fs.LongTimeFormat = t;
    fs.ShortTimeFormat = shortTimeOf(t);
    fs.TimeSeparator = firstSeparator(t, "hns", ':');
  }
  const std::string am = info(AM_STR), pm = info(PM_STR);
  // Both markers are needed; a locale that leaves either one empty keeps the default AM and PM.
  if (!am.empty() && !pm.empty()) {
    fs.TimeAMString = am;
    fs.TimePMString = pm;
  }
  static const nl_item abmon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                    ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item mon[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                  MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item abday[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  static const nl_item day[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  for (int i = 0; i < 12; ++i) {
    std::string a = info(abmon[i]), b = info(mon[i]);
    // Names that are not valid UTF-8, as from a locale with another character set, are skipped so
    // that the defaults remain. Index 0 is Sunday for the day names, as in the default arrays.
    if (!a.empty() && IsValidUtf8(a)) fs.ShortMonthNames[i] = a;
    if (!b.empty() && IsValidUtf8(b)) fs.LongMonthNames[i] = b;
  }
  for (int i = 0; i < 7; ++i) {
    std::string a = info(abday[i]), b = info(day[i]);
    if (!a.empty() && IsValidUtf8(a)) fs.ShortDayNames[i] = a;
    if (!b.empty() && IsValidUtf8(b)) fs.LongDayNames[i] = b;
  }
  const std::string cur = info(CRNCYSTR);
  // For example, "+kr" gives "kr" with formats 3 and 8, while "-$" gives "$" with 0 and 1; any
  // prefix other than '+' also takes 0 and 1.
  if (cur.size() > 1 && IsValidUtf8(cur.substr(1))) {
    // "-$" symbol before, "+kr" after, ".": replaces the radix.
    fs.CurrencyString = cur.substr(1);
    fs.CurrencyFormat = cur[0] == '+' ? 3 : 0;
    fs.NegCurrFormat = cur[0] == '+' ? 8 : 1;
  }
  freelocale(loc);
  return fs;
}

// Dates, names, AM/PM strings and currency follow the user, but the number separators are forced
// back to '.', ',' and ','.
TFormatSettings ProgramFormatSettings() {
  TFormatSettings fs = TFormatSettings::FromLocale();
  const TFormatSettings numbers = TFormatSettings::Invariant();
  fs.DecimalSeparator = numbers.DecimalSeparator;
  fs.ThousandSeparator = numbers.ThousandSeparator;
  fs.ListSeparator = numbers.ListSeparator;
  return fs;
}

// LC_NUMERIC is set to "C" so that the C library's own number conversions also use '.'. The
// settings are then rebuilt in place, because the static copy may already have been made.
void TakeUserLocale() {
  setlocale(LC_NUMERIC, "C");
  FormatSettings() = ProgramFormatSettings();
}

TFormatSettings& FormatSettings() {
  // Built on the first call and returned by reference, so an assignment through it, as in
  // TakeUserLocale, changes it for every later caller.
  static TFormatSettings settings = ProgramFormatSettings();
  return settings;
}

// ---------------------------------------------------------------------------
// Strings

namespace {
// Every control character and the space count as blank; bytes of 0x80 and above, which are parts
// of UTF-8 sequences, do not.
inline bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Letters beyond ASCII take Unicode's simple case mapping, from the C.UTF-8
// character table that every glibc system carries (libc-bin), whatever the
// user's own locale: names that differ only in the case of their letters
// (Ä/ä, Ł/ł, Č/č, Σ/σ) compare equal as in Windows' own comparisons. The
// mapping is one character to one character (ß stays ß).
locale_t UnicodeCaseLocale() {
  // Created once and never freed. A null result sends foldUpper and foldLower to the fallback
  // tables instead.
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return l;
}

// Where the C.UTF-8 table is missing: Latin-1, the Windows-1252 extras, and
// the basic Greek and Cyrillic letters.
char32_t tableUpper(char32_t c) {
  // Each range is shifted by the fixed distance between its small and capital blocks, with
  // excluded members left alone; single pairs outside such blocks are listed one by one.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
  if (c == 0xFF) return 0x178;
  if (c == 0x153) return 0x152;
  if (c == 0x161) return 0x160;
  if (c == 0x17E) return 0x17D;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;  // Greek
  if (c >= 0x430 && c <= 0x44F) return c - 32;                // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}
char32_t tableLower(char32_t c) {
  // The inverse of tableUpper over the same ranges and pairs.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  if (c == 0x178) return 0xFF;
  if (c == 0x152) return 0x153;
  if (c == 0x160) return 0x161;
  if (c == 0x17D) return 0x17E;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  return c;
}

char32_t foldUpper(char32_t c) {
  // ASCII is folded directly, so plain letters never depend on the locale lookup.
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (const locale_t l = UnicodeCaseLocale()) return static_cast<char32_t>(towupper_l(c, l));
  return tableUpper(c);
}
char32_t foldLower(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  if (const locale_t l = UnicodeCaseLocale()) return static_cast<char32_t>(towlower_l(c, l));
  return tableLower(c);
}

template <class F>
std::string mapCodePoints(std::string_view s, F f) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    const size_t start = pos;
    char32_t cp = Utf8Next(s, pos);
    // A one-byte step that decoded to U+FFFD from a byte of 0x80 or more is a malformed byte, and
    // it is copied unchanged. A real U+FFFD in the text is three bytes long, fails this test and
    // is folded normally.
    if (cp == 0xFFFD && pos == start + 1 && static_cast<unsigned char>(s[start]) >= 0x80) {
      out += s[start];  // keep malformed bytes as they are
      continue;
    }
    Utf8Append(out, f(cp));
  }
  return out;
}
}  // namespace

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && isBlank(s[b])) ++b;
  while (e > b && isBlank(s[e - 1])) --e;
  // An all-blank or empty text gives an empty view.
  return s.substr(b, e - b);
}
std::string Trim(std::string_view s) { return std::string(TrimView(s)); }
std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && isBlank(s[b])) ++b;
  return std::string(s.substr(b));
}
std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && isBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}
std::string UpperCase(std::string_view s) {
  std::string r(s);
  // Only a to z change, and UTF-8 bytes pass untouched, so the result keeps the same length and
  // byte positions.
  for (char& c : r) c = UpperCaseChar(c);
  return r;
}
std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = LowerCaseChar(c);
  return r;
}
std::string AnsiUpperCase(std::string_view s) { return mapCodePoints(s, foldUpper); }
std::string AnsiLowerCase(std::string_view s) { return mapCodePoints(s, foldLower); }

int CompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  // std::string_view compares bytes as unsigned char; the result is clamped to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // "abc" against "ABD" compares "ABC" with "ABD" and gives -1. Because letters are folded to
    // capitals, '_' (0x5F) sorts after every letter.
    const unsigned char x = static_cast<unsigned char>(UpperCaseChar(a[i]));
    const unsigned char y = static_cast<unsigned char>(UpperCaseChar(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter one is smaller: "ab" comes before "abc".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Each side advances through its own bytes, so texts of different byte lengths can still
    // compare equal. Code points are ordered by number, not by any language's collation.
    const char32_t x = foldUpper(Utf8Next(a, i));
    const char32_t y = foldUpper(Utf8Next(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  // The text with code points left over is the greater one.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}
// Byte order, which for valid UTF-8 is the same as code-point order.
int AnsiCompareStr(std::string_view a, std::string_view b) { return CompareStr(a, b); }
bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }
bool StartsText(std::string_view sub, std::string_view s) {
  return s.size() >= sub.size() && SameText(s.substr(0, sub.size()), sub);
}
int Pos(std::string_view sub, std::string_view s, int offset) {
  // offset is 1-based. An offset one past the end is allowed and finds nothing; a larger or
  // non-positive offset, or an empty sub, gives 0 without searching.
  if (offset < 1 || sub.empty() || static_cast<size_t>(offset - 1) > s.size()) return 0;
  const size_t p = s.find(sub, static_cast<size_t>(offset - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string StringReplace(std::string_view s, std::string_view oldPattern,
                          std::string_view newPattern, unsigned flags) {
  // An empty pattern would match at every position without advancing, so the text comes back
  // unchanged.
  if (oldPattern.empty()) return std::string(s);
  const bool ic = flags & rfIgnoreCase;
  // With rfIgnoreCase the search runs on ASCII upper-case copies, but the pieces are copied from
  // the original s. This works because UpperCase keeps byte positions, so unmatched text keeps its
  // case.
  const std::string hay = ic ? UpperCase(s) : std::string(s);
  const std::string pat = ic ? UpperCase(oldPattern) : std::string(oldPattern);
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t p = hay.find(pat, from);
    if (p == std::string::npos) break;
    out.append(s.substr(from, p - from));
    out.append(newPattern);
    // The search resumes after each match, so inserted text is never searched again: "aaa" with
    // "a" replaced by "aa" under rfReplaceAll gives "aaaaaa".
    from = p + pat.size();
    if (!(flags & rfReplaceAll)) break;
  }
  out.append(s.substr(from));
  return out;
}

std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }
std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += c;
  }
  out += quote;
  return out;
}
std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string out;
  size_t i = 1;
  while (i < s.size()) {
    if (s[i] == quote) {
      // A doubled quote inside is one literal quote. The first single quote ends the text and
      // anything after it is dropped: "'a''b'c" gives "a'b".
      if (i + 1 < s.size() && s[i + 1] == quote) {
        out += quote;
        i += 2;
        continue;
      }
      return out;  // closing quote
    }
    out += s[i++];
  }
  return out;  // no closing quote: the rest
}
std::string StringOfChar(char c, int count) {
  // A zero or negative count gives an empty string.
  return count > 0 ? std::string(static_cast<size_t>(count), c) : std::string();
}

// ---------------------------------------------------------------------------
// File names

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  // An empty path becomes "/".
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}
std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}
std::string ExtractFilePath(std::string_view fileName) {
  const size_t p = fileName.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(fileName.substr(0, p + 1));
}
std::string ExtractFileDir(std::string_view fileName) {
  const size_t p = fileName.rfind('/');
  if (p == std::string_view::npos) return {};
  // The root keeps its slash: "/x" gives "/", while "a/b" gives "a".
  if (p == 0) return "/";
  return std::string(fileName.substr(0, p));
}
std::string ExtractFileName(std::string_view fileName) {
  const size_t p = fileName.rfind('/');
  return std::string(p == std::string_view::npos ? fileName : fileName.substr(p + 1));
}
std::string ExtractFileExt(std::string_view fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t dot = fileName.rfind('.');
  // A dot before the last slash belongs to a directory, so "dir.d/file" has no extension;
  // "/home/.bashrc" gives ".bashrc".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(fileName.substr(dot));
}
std::string ChangeFileExt(std::string_view fileName, std::string_view ext) {
  const size_t slash = fileName.rfind('/');
  size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    dot = fileName.size();
  return std::string(fileName.substr(0, dot)) + std::string(ext);
}
std::string ExpandFileName(std::string_view fileName) {
  std::error_code ec;
  // Relative names are joined to the current directory, and "." and ".." are then resolved as
  // text, without following links. On error the name comes back unchanged.
  auto p = std::filesystem::absolute(std::filesystem::path(std::string(fileName)), ec);
  if (ec) return std::string(fileName);
  return p.lexically_normal().string();
}
bool FileExists(const std::string& fileName) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file counts as a file.
  return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
bool DirectoryExists(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool ForceDirectories(const std::string& dir) {
  if (dir.empty()) return false;
  std::error_code ec;
  // The error code is not checked: success is judged by whether the directory exists afterwards,
  // which also covers a directory that was already there.
  std::filesystem::create_directories(dir, ec);
  return DirectoryExists(dir);
}
bool DeleteFile(const std::string& fileName) { return ::unlink(fileName.c_str()) == 0; }
bool RenameFile(const std::string& oldName, const std::string& newName) {
  if (::access(newName.c_str(), F_OK) == 0) return false;  // never replaces
  return ::rename(oldName.c_str(), newName.c_str()) == 0;
}
std::string GetCurrentDir() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}
int64_t FileSizeOf(const std::string& fileName) {
  struct stat st;
  // Directories and other entries that are not regular files count as absent, the same as missing
  // ones.
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace qv
