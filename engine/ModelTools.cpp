// Text helpers of the model readers.
#include "engine/ModelTools.h"

#include <cmath>

#include "engine/NumberForms.h"
#include "engine/ParseExpr.h"
#include "platform/core/SysUtils.h"

namespace qv::modeltools {

// Compares the first prefix.size() bytes of s; substr clamps to s, so a prefix longer than s fails
// the comparison.
bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size check comes first because a suffix longer than s would make the start offset wrap
  // around.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string CutComment(std::string_view s) {
  size_t p = s.find("//");
  return Trim(p == std::string_view::npos ? s : s.substr(0, p));
}

std::string RemoveBlanks(std::string_view s) {
  std::string r;
  // Keeps only bytes above the space code; the unsigned cast keeps UTF-8 bytes (0x80 and up) and
  // drops control characters.
  for (char c : s)
    if (static_cast<unsigned char>(c) > ' ') r += c;
  return r;
}

bool IsWordChar(char c) { return IsAsciiAlphaNumeric(c) || c == '_'; }

std::string TextStart(std::string_view Text, size_t Shown) {
  if (Text.size() <= Shown) return std::string(Text);
  // Text[n] is the first byte left out; while it is a UTF-8 continuation byte (10xxxxxx), the cut
  // moves back, so it falls before a lead byte.
  size_t n = Shown;
  while (n > 0 && (static_cast<unsigned char>(Text[n]) & 0xC0) == 0x80) --n;
  return std::string(Text.substr(0, n)) + "...";
}

bool TryNumber(const std::string& s, double& value) {
  // The plain decimal form of the settings boxes: no hexadecimal, no "inf"
  // or "nan", "." before the fraction whatever the locale.
  return ReadSettingNumber(s, value);
}

bool TryValue(const std::string& s, double& value, TRandomGenerator* Random) {
  if (TryNumber(s, value)) return true;
  std::string t = Trim(s);
  if (t.empty()) return false;
  try {
    TExpressionParser parser;
    parser.SetRandomGenerator(Random);
    int index = parser.CompileText(t);
    // A negative index means the text did not compile.
    if (index < 0) return false;
    double v = parser.EvaluateCompiled(index);
    // A NaN result counts as failure and leaves value unchanged.
    if (std::isnan(v)) return false;
    value = v;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// The first Count characters of the trimmed line, lower case: all that the
// tests of a line's start look at, without a copy of a long line.
std::string LowerStart(std::string_view line, size_t Count) {
  // substr clamps Count to the trimmed length, so a short line is taken whole.
  return LowerCase(TrimView(line).substr(0, Count));
}

}  // namespace

bool IsDataLine(std::string_view line) {
  const std::string l = LowerStart(line, 9);
  if (StartsWith(l, "datafile")) return true;
  if (!StartsWith(l, "data")) return false;
  // "data" counts only as a whole word: "data", "data;" and "data 1" qualify, "database" does not.
  return l.size() == 4 || !IsWordChar(l[4]);
}

bool IsProgramStart(std::string_view line) {
  return StartsWith(LowerStart(line, 12), "startprogram");
}

std::string Keyword(std::string_view line) {
  const std::string_view t = TrimView(line);
  // With no blank or ";", find_first_of gives npos and the whole trimmed text is the keyword.
  return LowerCase(t.substr(0, t.find_first_of(" ;")));
}

std::string StatementText(std::string_view line) {
  const std::string_view t = TrimView(line);
  size_t b = t.find(' ');
  if (b == std::string_view::npos) return "";
  size_t e = t.find(';', b + 1);
  size_t first = t.find(';');
  // A ";" before the first blank means the statement has no text: "end; x" gives "", while "const
  // a=1;" gives "a=1".
  if (first != std::string_view::npos && first < b) return "";
  return std::string(
      t.substr(b + 1, e == std::string_view::npos ? std::string_view::npos : e - b - 1));
}

std::string ConstantReplacement(const std::string& value) {
  double v = 0;
  // A signed value is bracketed too, so a constant c of "-2" put into "a-c" gives "a-(-2)" rather
  // than "a--2".
  if (!value.empty() && value[0] != '-' && value[0] != '+' && TryNumber(value, v)) return value;
  return "(" + value + ")";
}

std::vector<std::string> SplitAtCommas(std::string_view s, TCommaBrackets Brackets) {
  const bool round = Brackets == TCommaBrackets::RoundAndSquare;
  const bool square = Brackets != TCommaBrackets::None;
  std::vector<std::string> parts;
  int roundDepth = 0, squareDepth = 0;
  std::string cur;
  for (char c : s) {
    if (round && c == '(')
      ++roundDepth;
    else if (round && c == ')')
      --roundDepth;
    else if (square && c == '[')
      ++squareDepth;
    else if (square && c == ']')
      --squareDepth;
    // With round brackets hidden, "f(a,b),c" splits into "f(a,b)" and "c"; a surplus closing
    // bracket leaves a depth below zero, and commas still split there.
    if (c == ',' && roundDepth <= 0 && squareDepth <= 0) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last field is always added, so an empty s gives one empty field.
  parts.push_back(cur);
  return parts;
}

TTextWords::TTextWords(const std::vector<std::string>& Texts) : texts_(Texts) {
  for (const std::string& t : texts_) {
    const std::string_view text(t);
    for (size_t i = 0; i < text.size();) {
      if (!IsWordChar(text[i])) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < text.size() && IsWordChar(text[end])) ++end;
      // The words are views into texts_, which is why the texts must outlive the object.
      words_.insert(text.substr(i, end - i));
      i = end;
    }
  }
}

bool TTextWords::Occurs(std::string_view Name) const {
  if (words_.count(Name)) return true;
  // The substring search finds names inside longer words and names that are not whole words.
  for (const std::string& t : texts_)
    if (t.find(Name) != std::string::npos) return true;
  return false;
}

}  // namespace qv::modeltools
