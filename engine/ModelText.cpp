// Model text preparation and the classification of the run command.
#include <chrono>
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

// Block comments removed, in one pass, as rounds that each remove the first
// one would remove them: a "{" opens a comment and the first "}" after it
// closes it (a "}" before any "{" is text); a comment without its "}" runs
// to the end of the text. A line that a comment touches keeps what stands
// outside comments and goes when that is blank; a line that no comment
// touches stays as it is, a blank one too.
void StripBlockComments(std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  bool inComment = false;
  for (std::string& line : lines) {
    if (!inComment && line.find('{') == std::string::npos) {
      out.push_back(std::move(line));
      continue;
    }
    std::string kept;
    for (size_t at = 0;;) {
      if (inComment) {
        const size_t close = line.find('}', at);
        if (close == std::string::npos) break;
        inComment = false;
        at = close + 1;
      } else {
        const size_t open = line.find('{', at);
        kept.append(line, at, open == std::string::npos ? std::string::npos : open - at);
        if (open == std::string::npos) break;
        inComment = true;
        at = open + 1;
      }
    }
    if (!Trim(kept).empty()) out.push_back(std::move(kept));
  }
  lines.swap(out);
}

std::string Replace(std::string s, char from, char to) {
  for (char& c : s)
    if (c == from) c = to;
  return s;
}

bool EndsStatement(std::string_view line) { return EndsWith(TrimView(line), ";"); }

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
    StripBlockComments(lines);
  }

  // Tabs and line comments, up to the program block or the data. (A long
  // line is looked at in place: a copy of it costs more than the look.)
  for (size_t i = 0; have(i); ++i) {
    std::string& line = lines[i];
    if (line.find('\t') != std::string::npos) line = Trim(Replace(line, '\t', ' '));
    const std::string_view s = TrimView(line);
    if (StopsPreparation(s)) break;
    if (s.find("//") != std::string_view::npos) line = CutComment(s);
  }

  // Joining: a statement that does not end with ";" takes the following
  // lines, unchanged, up to the one that does.
  std::vector<bool> deleted;
  const auto isDeleted = [&](size_t i) { return i < deleted.size() && deleted[i]; };
  for (size_t i = 0; have(i); ++i) {
    if (isDeleted(i)) continue;
    const std::string_view s = lines[i];
    if (StopsPreparation(s)) break;
    if (TrimView(s).empty() || EndsStatement(s)) continue;
    std::string joined = LowerCase(s);
    for (size_t j = i + 1; have(j); ++j) {
      joined += lines[j];
      if (deleted.size() <= j) deleted.resize(j + 1, false);
      deleted[j] = true;
      if (EndsStatement(lines[j])) break;
    }
    lines[i] = std::move(joined);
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

void BeginModelRead(TEngineState& State) {
  State.Run.ReadWork = 0;
  State.Run.ReadPumpedAt = TRunClock::now();
}

bool ModelReadStopped(TEngineState& State, TFitHost& Host, size_t Work) {
  TRunState& R = State.Run;
  R.ReadWork += Work + kReadStepWork;
  if (R.ReadWork < kReadPollWork) return false;
  R.ReadWork = 0;
  const TRunClock::time_point now = TRunClock::now();
  if (now - R.ReadPumpedAt < std::chrono::milliseconds(kReadPumpIntervalMs)) return false;
  R.ReadPumpedAt = now;
  Host.ProcessMessages();
  return R.StopCode == scUserStop;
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
  BeginModelRead(State);
  PrepareModelText(State, CodeLines);
  return ReadPreparedModel(State, Host, Entries);
}

bool ReadModelText(TEngineState& State, TFitHost& Host, std::string Text,
                   const TFitSettings& Entries) {
  State.Run.Resuming = false;
  State.Model.ModelMode = TModelMode::None;
  BeginModelRead(State);
  PrepareModelTextFrom(State, std::move(Text));
  return ReadPreparedModel(State, Host, Entries);
}

}  // namespace qv
