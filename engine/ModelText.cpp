// Model text preparation and the classification of the run command.
#include <cstdint>
#include <string_view>

#include "engine/ModelParser.h"
#include "engine/ModelTools.h"
#include "engine/SearchSettings.h"
#include "engine/WorkLines.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

using namespace modeltools;

namespace {

// One round of block-comment removal. Returns false when no line holds "{".
bool StripOneBlockComment(std::vector<std::string>& lines) {
  const int n = static_cast<int>(lines.size());
  int startLine = -1;
  size_t startPos = 0;
  for (int i = 0; i < n; ++i) {
    size_t p = lines[i].find('{');
    if (p != std::string::npos) {
      startLine = i;
      startPos = p;
      break;
    }
  }
  if (startLine < 0) return false;
  // The closing "}" is searched after the "{" on the start line, so that a
  // "}" standing before the "{" cannot keep the comment from ever ending.
  int endLine = -1;
  size_t endPos = 0;
  for (int i = startLine; i < n; ++i) {
    size_t p = lines[i].find('}', i == startLine ? startPos + 1 : 0);
    if (p != std::string::npos) {
      endLine = i;
      endPos = p;
      break;
    }
  }
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (int i = 0; i < n; ++i) {
    const bool inRange = i >= startLine && (endLine < 0 || i <= endLine);
    if (!inRange) {
      out.push_back(lines[i]);
      continue;
    }
    std::string s;
    if (i == startLine && i == endLine)
      s = lines[i].substr(0, startPos) + lines[i].substr(endPos + 1);
    else if (i == startLine)
      s = lines[i].substr(0, startPos);
    else if (i == endLine)
      s = lines[i].substr(endPos + 1);
    if (!Trim(s).empty()) out.push_back(s);
  }
  lines.swap(out);
  return true;
}

std::string Replace(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

bool EndsStatement(const std::string& line) { return EndsWith(Trim(line), ";"); }

}  // namespace

namespace {

// The lines of the text being prepared, taken one after another as the
// passes need them. What no pass took stays where it is: the rest of the
// text (Rest), which the work lines keep as their tail.
class TSourceLines {
 public:
  virtual ~TSourceLines() = default;
  virtual bool Next(std::string& Line) = 0;
  // Whether a "{" stands anywhere in the text: then every line is taken.
  virtual bool HasBrace() const = 0;
  // Whether the lines not taken read back the same from one text of them.
  virtual bool RestIsText() const = 0;
  // The text of the lines not taken, and where they start in it.
  virtual std::string Rest(size_t& From) = 0;
};

class TVectorLines : public TSourceLines {
 public:
  explicit TVectorLines(const std::vector<std::string>& Lines) : lines_(Lines) {}
  bool Next(std::string& Line) override {
    if (at_ >= lines_.size()) return false;
    Line = lines_[at_++];
    return true;
  }
  bool HasBrace() const override {
    for (const std::string& l : lines_)
      if (l.find('{') != std::string::npos) return true;
    return false;
  }
  std::string Rest(size_t& From) override {
    From = 0;
    size_t size = 0;
    for (size_t i = at_; i < lines_.size(); ++i) size += lines_[i].size() + 1;
    std::string rest;
    rest.reserve(size);
    for (; at_ < lines_.size(); ++at_) {
      rest += lines_[at_];
      rest += '\n';
    }
    return rest;
  }
  // A line holding a break of its own cannot stand in a text of lines.
  bool RestIsText() const override {
    for (size_t i = at_; i < lines_.size(); ++i)
      if (lines_[i].find_first_of("\r\n") != std::string::npos) return false;
    return true;
  }

 private:
  const std::vector<std::string>& lines_;
  size_t at_ = 0;
};

class TTextLines : public TSourceLines {
 public:
  explicit TTextLines(std::string Text) : text_(std::move(Text)), cursor_(text_) {}
  bool Next(std::string& Line) override {
    std::string_view line;
    if (!cursor_.Next(line)) return false;
    Line.assign(line);
    return true;
  }
  bool HasBrace() const override { return text_.find('{') != std::string::npos; }
  bool RestIsText() const override { return true; }
  std::string Rest(size_t& From) override {
    From = cursor_.Position();
    return std::move(text_);
  }

 private:
  std::string text_;
  TWorkLines::TLineCursor cursor_;
};

bool StopsPreparation(std::string_view s) { return IsProgramStart(s) || IsDataLine(s); }

// The preparation: block comments, tabs and line comments, then the
// joining of statements. The passes stop at the program block or the data,
// so that the lines after the last one they took are left as they are: a
// million rows of data are not copied line by line.
void Prepare(TEngineState& State, TSourceLines& Source) {
  std::vector<std::string> lines;
  const auto have = [&](size_t i) {
    std::string line;
    while (lines.size() <= i && Source.Next(line)) lines.push_back(std::move(line));
    return i < lines.size();
  };
  if (Source.HasBrace()) {
    // Block comments may stand anywhere: every line is taken.
    have(SIZE_MAX - 1);
    // Every round removes at least one "{", so this ends.
    while (StripOneBlockComment(lines)) {
    }
  }

  // Tabs and line comments, up to the program block or the data.
  for (size_t i = 0; have(i); ++i) {
    std::string& line = lines[i];
    if (line.find('\t') != std::string::npos) line = Trim(Replace(line, '\t', ' '));
    std::string s = Trim(line);
    if (StopsPreparation(s)) break;
    if (s.find("//") != std::string::npos) line = CutComment(s);
  }

  // Joining: a statement that does not end with ";" takes the following
  // lines, unchanged, up to the one that does.
  std::vector<bool> deleted;
  const auto isDeleted = [&](size_t i) { return i < deleted.size() && deleted[i]; };
  for (size_t i = 0; have(i); ++i) {
    if (isDeleted(i)) continue;
    std::string s = LowerCase(lines[i]);
    if (StopsPreparation(s)) break;
    if (Trim(s).empty() || EndsStatement(s)) continue;
    std::string joined = s;
    for (size_t j = i + 1; have(j); ++j) {
      joined += lines[j];
      if (deleted.size() <= j) deleted.resize(j + 1, false);
      deleted[j] = true;
      if (EndsStatement(lines[j])) break;
    }
    lines[i] = joined;
  }
  // The joined lines leave, the others keep their order.
  if (!deleted.empty()) {
    size_t kept = 0;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!isDeleted(i)) {
        if (kept != i) lines[kept] = std::move(lines[i]);
        ++kept;
      }
    lines.resize(kept);
  }

  if (!Source.RestIsText()) have(SIZE_MAX - 1);
  size_t from = 0;
  std::string rest = Source.Rest(from);
  State.Model.SetWorkLines(lines, std::move(rest), from);
}

}  // namespace

void PrepareModelText(TEngineState& State, const std::vector<std::string>& CodeLines) {
  TVectorLines source(CodeLines);
  Prepare(State, source);
}

void PrepareModelTextFrom(TEngineState& State, std::string Text) {
  TTextLines source(std::move(Text));
  Prepare(State, source);
}

TModelMode ClassifyModel(const TEngineState& State) {
  const TWorkLines& work = State.Model.WorkLines();
  bool variables = false, program = false;
  for (int i = 0; i < work.Count(); ++i) {
    std::string s = LowerCase(CutComment(work[i]));
    // Keywords count only at the start of a statement: "variable" inside a
    // title does not make a fitting model.
    std::string key = Keyword(s);
    size_t bracket = key.find('[');
    if (bracket != std::string::npos) key = key.substr(0, bracket);
    if (key == "variable" || key == "variables") variables = true;
    if (StartsWith(s, "startprogram")) program = true;
    if (StartsWith(s, "datafile") || StartsWith(s, "data")) break;
  }
  if (!variables) return program ? TModelMode::None : TModelMode::Equation;
  return program ? TModelMode::Program : TModelMode::Function;
}

namespace {

bool ReadPreparedModel(TEngineState& State, TFitHost& Host, const TFitSettings& Entries) {
  const TModelMode mode = ClassifyModel(State);
  if (mode == TModelMode::None) {
    Host.ShowMessage(mtInformation, "Wrong codes, no thing will be executed!");
    return false;
  }
  State.Model.ModelMode = mode;
  // The parameter readers ask for both bounds in encode-decode mode; the
  // run's gene coding is decided with the other settings.
  State.Model.EncodeDecode = EncodeDecodeChosen(Entries);
  switch (mode) {
    case TModelMode::Function:
      return ParseFunctionModel(State, Host);
    case TModelMode::Equation:
      return ParseEquationModel(State, Host);
    default:
      return ParseProgramModel(State, Host);
  }
}

}  // namespace

bool ReadModel(TEngineState& State, TFitHost& Host, const std::vector<std::string>& CodeLines,
               const TFitSettings& Entries) {
  State.Run.Resuming = false;
  State.Model.ModelMode = TModelMode::None;
  PrepareModelText(State, CodeLines);
  return ReadPreparedModel(State, Host, Entries);
}

bool ReadModelText(TEngineState& State, TFitHost& Host, std::string Text,
                   const TFitSettings& Entries) {
  State.Run.Resuming = false;
  State.Model.ModelMode = TModelMode::None;
  PrepareModelTextFrom(State, std::move(Text));
  return ReadPreparedModel(State, Host, Entries);
}

}  // namespace qv
