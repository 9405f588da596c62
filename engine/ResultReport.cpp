#include "engine/ResultReport.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "engine/EvaluationThreads.h"
#include "engine/ParseExpr.h"
#include "platform/core/SysUtils.h"

namespace qv {

namespace {

// The general routines' masks of 0 to 10 decimals.
std::string FixedMask(int Decimals) {
  return Decimals <= 0 ? std::string("0") : "0." + std::string(static_cast<size_t>(Decimals), '0');
}

using u128 = unsigned __int128;

constexpr uint64_t kPow10[20] = {1ull,
                                 10ull,
                                 100ull,
                                 1000ull,
                                 10000ull,
                                 100000ull,
                                 1000000ull,
                                 10000000ull,
                                 100000000ull,
                                 1000000000ull,
                                 10000000000ull,
                                 100000000000ull,
                                 1000000000000ull,
                                 10000000000000ull,
                                 100000000000000ull,
                                 1000000000000000ull,
                                 10000000000000000ull,
                                 100000000000000000ull,
                                 1000000000000000000ull,
                                 10000000000000000000ull};

// The longest value text the short ways write: a sign, fifteen digits and
// a point, or "0." and three zeros before them, or the exponent form.
constexpr std::ptrdiff_t kValueRoom = 40;

// A finite A > 0 as Mantissa * 2^Exponent.
void Binary(double A, uint64_t& Mantissa, int& Exponent) {
  const uint64_t bits = std::bit_cast<uint64_t>(A);
  const int biased = static_cast<int>(bits >> 52) & 0x7FF;
  Mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0) {
    Exponent = -1074;
  } else {
    Mantissa |= uint64_t{1} << 52;
    Exponent = biased - 1075;
  }
}

// The general routines round the value's decimal expansion half away from
// zero, judging the half by the expansion to 41 significant digits. Exact
// integer arithmetic gives the same result except within a hair of the
// half, where these return false and leave the value to them.
//
// Floor of A * 10^Scale (0 <= Scale <= 18, A * 10^Scale < 2^63) in Whole,
// and whether the rest is past the half in Up; false when the rest is
// within 2^-41 of the half.
bool ScaledParts(double A, int Scale, uint64_t& Whole, bool& Up) {
  uint64_t m = 0;
  int e = 0;
  Binary(A, m, e);
  const u128 p = static_cast<u128>(m) * kPow10[Scale];
  if (e >= 0) {
    Whole = static_cast<uint64_t>(p << e);
    Up = false;
    return true;
  }
  const int s = -e;
  if (s >= 127) {  // far below one unit of the last place: not near the half
    Whole = 0;
    Up = false;
    return true;
  }
  Whole = static_cast<uint64_t>(p >> s);
  const u128 rest = p & ((static_cast<u128>(1) << s) - 1);
  const u128 half = static_cast<u128>(1) << (s - 1);
  const u128 off = rest > half ? rest - half : half - rest;
  if (off <= (half >> 40)) return false;
  Up = rest > half;
  return true;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void PutTwo(char* P, uint64_t Value) { std::memcpy(P, kDigitPairs + 2 * Value, 2); }

// The sixteen decimal digits of Value < 10^16 at P, leading zeros
// included: four independent pieces of four digits, so that the divisions
// (by constants, done as multiplications) do not wait on one another.
void PutSixteen(char* P, uint64_t Value) {
  const uint64_t high = Value / 100000000, low = Value % 100000000;
  const uint64_t q[4] = {high / 10000, high % 10000, low / 10000, low % 10000};
  for (int i = 0; i < 4; ++i) {
    PutTwo(P + 4 * i, q[i] / 100);
    PutTwo(P + 4 * i + 2, q[i] % 100);
  }
}

// The decimal digits of Value < 10^16, at least Width (at most 16) of
// them, ending at End; returns where they start.
char* PutDigits(char* End, uint64_t Value, int Width) {
  char* p = End - 16;
  PutSixteen(p, Value);
  const char* first = End - std::max(Width, 1);
  while (p < first && *p == '0') ++p;
  return p;
}

// The fixed text of a value with 0 to 10 decimals at P; its end, or null
// when the general routines must write it (a value of 10^(15 - Decimals)
// or more, which they round to fifteen significant digits, no number, or
// one within a hair of the half).
char* PutFixed(char* P, double Value, int Decimals) {
  if (Decimals < 0 || Decimals > 10 || !std::isfinite(Value)) return nullptr;
  const double a = std::fabs(Value);
  if (a >= static_cast<double>(kPow10[15 - Decimals])) return nullptr;
  uint64_t n = 0;
  bool up = false;
  if (a != 0 && !ScaledParts(a, Decimals, n, up)) return nullptr;
  n += up;
  // The digits of n (at least one before the point), then the last
  // Decimals of them moved one place on for the point.
  char buf[32];
  char* end = buf + 24;
  char* p = PutDigits(end, n, Decimals + 1);
  if (Decimals > 0) {
    std::memmove(end - Decimals + 1, end - Decimals, static_cast<std::size_t>(Decimals));
    end[-Decimals] = ModelNumberForm().DecimalSeparator;
    ++end;
  }
  if (Value < 0 && n != 0) *P++ = '-';
  const std::size_t length = static_cast<std::size_t>(end - p);
  std::memcpy(P, p, length);
  return P + length;
}

// The shortest text of a value as FloatToStr lays it out, at P: Digits (no
// trailing zeros) times 10^Exponent read as 0.Digits.
char* PutGeneral(char* P, bool Negative, const char* Digits, int Count, int Exponent) {
  const char dec = ModelNumberForm().DecimalSeparator;
  if (Negative) *P++ = '-';
  if (Exponent > 15 || Exponent < -3) {
    *P++ = Digits[0];
    if (Count > 1) {
      *P++ = dec;
      std::memcpy(P, Digits + 1, static_cast<std::size_t>(Count - 1));
      P += Count - 1;
    }
    *P++ = 'E';
    return std::to_chars(P, P + 8, Exponent - 1).ptr;
  }
  if (Exponent <= 0) {
    *P++ = '0';
    *P++ = dec;
    for (int i = 0; i < -Exponent; ++i) *P++ = '0';
    std::memcpy(P, Digits, static_cast<std::size_t>(Count));
    return P + Count;
  }
  if (Count <= Exponent) {
    std::memcpy(P, Digits, static_cast<std::size_t>(Count));
    P += Count;
    for (int i = Count; i < Exponent; ++i) *P++ = '0';
    return P;
  }
  std::memcpy(P, Digits, static_cast<std::size_t>(Exponent));
  P += Exponent;
  *P++ = dec;
  std::memcpy(P, Digits + Exponent, static_cast<std::size_t>(Count - Exponent));
  return P + (Count - Exponent);
}

// The shortest text of 1e-4 <= |Value| < 1e15 (fifteen significant
// digits) at P; null when the general routines must decide.
char* PutShortestExact(char* P, double Value) {
  const double a = std::fabs(Value);
  if (!(a >= 1e-4 && a < 1e15)) return nullptr;
  // k digits before the point: 10^(k-1) <= a < 10^k. A guess from the
  // binary exponent (a >= 2^b, log10(2) ~ 1233 / 4096), put right by the
  // scaled value's number of digits.
  const int b = std::ilogb(a);
  int k = ((b * 1233) >> 12) + 1;
  uint64_t n = 0;
  bool up = false;
  for (int tries = 0;; ++tries) {
    if (tries == 4 || 15 - k < 0 || 15 - k > 18) return nullptr;
    if (!ScaledParts(a, 15 - k, n, up)) return nullptr;
    if (n >= kPow10[15])
      ++k;
    else if (n < kPow10[14])
      --k;
    else
      break;
  }
  n += up;
  int exponent = k;
  if (n == kPow10[15]) {  // 9.99...95 rounds up to the next power of ten
    n = kPow10[14];
    ++exponent;
  }
  char buf[24];
  const char* digits = PutDigits(buf + 16, n, 15);  // n has fifteen digits
  int count = 15;
  while (count > 1 && digits[count - 1] == '0') --count;
  return PutGeneral(P, Value < 0, digits, count, exponent);
}

// The shortest text of any finite value by its expansion to sixteen
// significant digits, at P; null when the sixteenth is a 5 (a possible
// tie at fifteen, which the general routines decide).
char* PutShortestByChars(char* P, double Value) {
  char buf[64];
  const double a = std::fabs(Value);
  const auto longer = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 15);
  if (longer.ec != std::errc() || buf[16] == '5') return nullptr;
  const auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 14);
  if (r.ec != std::errc()) return nullptr;
  // buf: d.dddddddddddddde[+-]x...
  const char* e = buf + 16;
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exponent);
  char digits[15];
  digits[0] = buf[0];
  for (int i = 1; i < 15; ++i) digits[i] = buf[i + 1];
  int n = 15;
  while (n > 1 && digits[n - 1] == '0') --n;
  return PutGeneral(P, Value < 0, digits, n, exponent + 1);
}

char* PutShortest(char* P, double Value) {
  if (Value == 0) {
    *P = '0';
    return P + 1;
  }
  if (!std::isfinite(Value)) return nullptr;
  if (char* end = PutShortestExact(P, Value)) return end;
  return PutShortestByChars(P, Value);
}

}  // namespace

// The general routines round the exact decimal value half away from zero,
// up to 15 significant digits; below that many, the value's binary form
// gives the digits and the rounding exactly, and only values within a hair
// of the half (and those the general routines round otherwise) go to them.
void AppendFixed(std::string& Out, double Value, int Decimals) {
  char buf[kValueRoom];
  if (char* end = PutFixed(buf, Value, Decimals))
    Out.append(buf, end);
  else
    Out += FormatFloat(FixedMask(Decimals), Value, ModelNumberForm());
}

void AppendShortest(std::string& Out, double Value) {
  char buf[kValueRoom];
  if (char* end = PutShortest(buf, Value))
    Out.append(buf, end);
  else
    Out += FloatToStr(Value, ModelNumberForm());
}

void TResultReport::AppendRow(std::string& Out, int k) const {
  // The row is laid out in a buffer and appended in pieces of some
  // hundred bytes; a value the general routines write goes straight on.
  constexpr std::ptrdiff_t kRoom = 512;
  char line[kRoom];
  char* p = std::to_chars(line, line + 16, k + 1).ptr;
  for (const auto& c : Columns) {
    if (line + kRoom - p < kValueRoom + 1) {
      Out.append(line, p);
      p = line;
    }
    *p++ = '\t';
    if (!c.Values || k < 0 || k >= static_cast<int>(c.Values->size())) continue;
    const double v = (*c.Values)[static_cast<std::size_t>(k)];
    if (std::isnan(v)) {
      // A row the best parameters do not compute.
      const std::size_t n = std::strlen(kNotComputableText);
      std::memcpy(p, kNotComputableText, n);
      p += n;
      continue;
    }
    char* end = c.Decimals < 0 ? PutShortest(p, v) : PutFixed(p, v, c.Decimals);
    if (end) {
      p = end;
      continue;
    }
    Out.append(line, p);
    p = line;
    if (c.Decimals < 0)
      AppendShortest(Out, v);
    else
      AppendFixed(Out, v, c.Decimals);
  }
  Out.append(line, p);
}

std::string TResultReport::Line(std::size_t i) const {
  std::string line;
  AppendLine(i, line);
  return line;
}

void TResultReport::AppendLine(std::size_t i, std::string& Out) const {
  if (i < Lines.size()) {
    Out += Lines[i];
    return;
  }
  i -= Lines.size();
  if (i < TableHead.size()) {
    Out += TableHead[i];
    return;
  }
  i -= TableHead.size();
  if (i < static_cast<std::size_t>(Rows)) {
    AppendRow(Out, static_cast<int>(i));
    return;
  }
  i -= static_cast<std::size_t>(Rows);
  if (i < Tail.size()) Out += Tail[i];
}

std::vector<std::string> TResultReport::AllLines() const {
  std::vector<std::string> all;
  all.reserve(LineCount());
  ForEachLine([&](const std::string& l) { all.push_back(l); });
  return all;
}

void TResultReport::Write(std::ostream& Out) const {
  constexpr std::size_t kBlock = 1 << 16;
  std::string block;
  block.reserve(kBlock + 256);
  const auto write = [&](const std::string& text) {
    Out.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  const auto flush = [&] {
    if (block.size() < kBlock) return;
    write(block);
    block.clear();
  };
  const auto line = [&](const std::string& l) {
    block += l;
    block += '\n';
    flush();
  };
  for (const auto& l : Lines) line(l);
  for (const auto& l : TableHead) line(l);
  // The table's rows are written straight into the block. A large table
  // is laid out on the evaluation threads some thousand rows at a time,
  // each thread its own run of rows, and the runs are written in order:
  // the text is the same, and only those rows are held at once.
  const int threads = Rows >= kParallelRows ? EvaluationThreads() : 1;
  if (threads > 1) {
    constexpr int kRunRows = 16384;
    write(block);
    block.clear();
    std::vector<std::string> runs(static_cast<std::size_t>(threads));
    for (int first = 0; first < Rows; first += threads * kRunRows) {
      ParallelTasks(threads, [&](int t) {
        // Laid out in a string of the task's own (the threads' strings side
        // by side would share cache lines) and handed over whole.
        std::string run = std::move(runs[static_cast<std::size_t>(t)]);
        run.clear();
        const int from = first + t * kRunRows;
        const int to = std::min(Rows, from + kRunRows);
        for (int k = from; k < to; ++k) {
          AppendRow(run, k);
          run += '\n';
        }
        runs[static_cast<std::size_t>(t)] = std::move(run);
      });
      for (const std::string& run : runs) write(run);
    }
  } else {
    for (int k = 0; k < Rows; ++k) {
      AppendRow(block, k);
      block += '\n';
      flush();
    }
  }
  for (const auto& l : Tail) line(l);
  write(block);
}

}  // namespace qv
