// The curve-fitting model parser (outputs given by function expressions),
// name replacement and the reading of data sets shared with the other
// parsers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>

#include "engine/ModelParser.h"
#include "engine/ModelTools.h"
#include "engine/WorkLines.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

using namespace modeltools;

std::string ReplaceModelNames(const std::string& Text, const std::string& Name,
                              const std::string& Replacement) {
  std::string text = LowerCase(Text);
  const std::string name = LowerCase(Name);
  if (name.empty()) return text;
  size_t from = 0;
  while (true) {
    size_t p = text.find(name, from);
    if (p == std::string::npos) break;
    const size_t end = p + name.size();
    const bool before = p > 0 && IsAsciiAlphaNumeric(text[p - 1]);
    const bool after = end < text.size() && IsAsciiAlphaNumeric(text[end]);
    if (before || after) {
      from = p + 1;
      continue;
    }
    text.replace(p, name.size(), Replacement);
    // Go on after the replacement: a replacement that holds the name itself
    // must not be replaced again and again.
    from = p + Replacement.size();
  }
  return text;
}

void TConstantReplacer::TakeConstants() {
  const size_t count =
      std::min(static_cast<size_t>(std::max(0, model_.ConstantCount)),
               std::min(model_.ConstantNames.size(), model_.ConstantValues.size()));
  if (count == taken_) return;
  if (count < taken_) {
    taken_ = 0;
    words_ = true;
    byName_.clear();
    next_.clear();
    replacements_.clear();
  }
  // A replacement taken through the constants after it may change with
  // each new one.
  ++generation_;
  expanded_.resize(count);
  expandedIn_.resize(count, 0);
  next_.reserve(count);
  replacements_.reserve(count);
  for (; taken_ < count; ++taken_) {
    const std::string& name = model_.ConstantNames[taken_];
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsAsciiAlphaNumeric)) words_ = false;
    const auto [it, added] = byName_.try_emplace(LowerCase(name), taken_, taken_);
    if (!added) {
      next_[it->second.second] = taken_;
      it->second.second = taken_;
    }
    next_.push_back(kNone);
    replacements_.push_back(ConstantReplacement(model_.ConstantValues[taken_]));
  }
}

std::string TConstantReplacer::Apply(std::string_view Text) {
  TakeConstants();
  return ApplyFrom(Text, 0);
}

size_t TConstantReplacer::Find(std::string_view Word, size_t From) const {
  const auto it = byName_.find(std::string(Word));
  if (it == byName_.end()) return kNone;
  size_t c = it->second.first;
  while (c != kNone && c < From) c = next_[c];
  return c;
}

std::string TConstantReplacer::ApplyFrom(std::string_view Text, size_t From) {
  if (From >= taken_) return std::string(Text);
  if (!words_) {
    std::string text(Text);
    for (size_t c = From; c < taken_; ++c)
      text = ReplaceModelNames(text, model_.ConstantNames[c], replacements_[c]);
    return text;
  }
  // Each constant's turn lowers the text and replaces the words of its
  // name: a word is replaced by the first constant of its name at or after
  // From, and what that put in by the constants after it.
  std::string out;
  out.reserve(Text.size());
  std::string word;
  for (size_t i = 0; i < Text.size();) {
    if (!IsAsciiAlphaNumeric(Text[i])) {
      out += LowerCaseChar(Text[i++]);
      continue;
    }
    size_t end = i;
    while (end < Text.size() && IsAsciiAlphaNumeric(Text[end])) ++end;
    word = LowerCase(Text.substr(i, end - i));
    const size_t c = Find(word, From);
    out += c == kNone ? word : Expanded(c);
    i = end;
  }
  return out;
}

const std::string& TConstantReplacer::Expanded(size_t Index) {
  // The constants a replacement names come after it; they are expanded
  // first, the last one first, without a call per link of a long chain.
  std::vector<size_t> pending{Index};
  while (!pending.empty()) {
    const size_t c = pending.back();
    if (expandedIn_[c] == generation_) {
      pending.pop_back();
      continue;
    }
    const std::string& text = replacements_[c];
    bool ready = true;
    for (size_t i = 0; i < text.size();) {
      if (!IsAsciiAlphaNumeric(text[i])) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < text.size() && IsAsciiAlphaNumeric(text[end])) ++end;
      const size_t k = Find(LowerCase(std::string_view(text).substr(i, end - i)), c + 1);
      if (k != kNone && expandedIn_[k] != generation_) {
        pending.push_back(k);
        ready = false;
      }
      i = end;
    }
    if (!ready) continue;
    expanded_[c] = ApplyFrom(text, c + 1);
    expandedIn_[c] = generation_;
    pending.pop_back();
  }
  return expanded_[Index];
}

namespace {

// Turns "y = E" / "E = y" / "L = R" into the expression whose value the
// output takes (the right side of a function statement).
std::string RewriteSide(const std::string& side, const std::string& y) {
  size_t eq = side.find('=');
  if (eq == std::string::npos) return side;
  std::string l = Trim(side.substr(0, eq)), r = Trim(side.substr(eq + 1));
  if (SameText(l, y)) return r;
  if (SameText(r, y)) return l;
  return l + "-(" + r + ")+(" + y + ")";
}

// The variables by name, letter case ignored: the last variable of a name.
// The first few function statements look through the list; the later ones
// in a map made once, so that many function statements of a model of many
// variables do not each look through them all.
class TVariablesByName {
 public:
  explicit TVariablesByName(const TEngineModel& Model) : model_(Model) {}
  // The last variable named Name (any letter case), or null.
  const std::string* Find(const std::string& Name) {
    const String1Array& names = model_.VariableNames;
    if (++finds_ <= kLooks) {
      for (size_t i = names.size(); i-- > 0;)
        if (SameText(names[i], Name)) return &names[i];
      return nullptr;
    }
    for (; taken_ < names.size(); ++taken_) last_[LowerCase(names[taken_])] = taken_;
    const auto it = last_.find(LowerCase(Name));
    return it == last_.end() ? nullptr : &names[it->second];
  }

 private:
  static constexpr int kLooks = 8;
  const TEngineModel& model_;
  int finds_ = 0;
  size_t taken_ = 0;
  std::unordered_map<std::string, size_t> last_;
};

void ReadFunction(TEngineState& S, const std::string& f, TVariablesByName& Variables) {
  S.Model.FunctionTexts.push_back(f);
  std::string y;
  if (S.Model.FixedOutputIndex >= 0 && S.Model.FixedOutputIndex < S.Model.VariableCount) {
    y = S.Model.VariableNames[S.Model.FixedOutputIndex];
  } else if (S.Model.VariableCount > 0) {
    y = S.Model.VariableNames.back();
    size_t eq = f.find('=');
    if (eq != std::string::npos)
      if (const std::string* v = Variables.Find(Trim(f.substr(0, eq)))) y = *v;
  }
  std::string output = y, expression;
  if (!StartsText("if", Trim(f))) {
    size_t eq = f.find('=');
    if (eq == std::string::npos) {
      expression = f + "+(" + y + ")";
    } else {
      std::string l = Trim(f.substr(0, eq)), r = Trim(f.substr(eq + 1));
      if (SameText(l, y)) {
        output = l;
        expression = r;
      } else if (SameText(r, y)) {
        output = r;
        expression = l;
      } else {
        expression = l + "-(" + r + ")+(" + y + ")";
      }
    }
  } else {
    size_t open = f.find('('), first = f.find(','), last = f.rfind(',');
    if (open == std::string::npos || first == std::string::npos || first < open || first == last) {
      // Not of the if(c, a, b) shape: the compiler reports it later.
      expression = f;
    } else {
      std::string c = f.substr(open + 1, first - open - 1);
      std::string a = f.substr(first + 1, last - first - 1);
      std::string b = f.substr(last + 1);
      if (!b.empty()) b.pop_back();
      expression = "If(" + c + "," + RewriteSide(a, y) + "," + RewriteSide(b, y) + ")";
    }
  }
  S.Model.FunctionOutputs.push_back(output);
  S.Model.FunctionExpressions.push_back(expression);
  S.Model.FunctionCount = static_cast<int>(S.Model.FunctionTexts.size());
}

}  // namespace

// ---- Data sets (shared with the program parser) ------------------------------------

std::string ResolveDataFileName(const TEngineState& S, const std::string& Name) {
  std::string name = Trim(Name);
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  std::filesystem::path p(name);
  if (p.is_relative() && !S.Model.ModelFolder.empty())
    p = std::filesystem::path(S.Model.ModelFolder) / p;
  return p.string();
}

bool ReadDataFile(const std::string& FileName, TFileText& Text, std::string* Error,
                  const TReadStop& Stop) {
  auto fail = [&](const std::string& why) {
    if (Error) *Error = FileName + ": " + why;
    return false;
  };
  auto unreadable = [&](int err) {
    return fail(std::string("cannot be read (") + std::strerror(err) + ")");
  };
  std::error_code ec;
  const auto status = std::filesystem::status(FileName, ec);
  if (!std::filesystem::exists(status)) return fail("no such file");
  if (std::filesystem::is_directory(status)) return fail("a folder, not a file");
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  // Opened without waiting for a writer, and looked at again once open: a
  // name that has become a pipe in between would block the open for ever.
  const int fd = ::open(FileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unreadable(errno);
  struct TCloser {
    int fd;
    ~TCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return unreadable(errno);
  if (S_ISDIR(st.st_mode)) return fail("a folder, not a file");
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The size found now is all that is read: a file that grows meanwhile
  // gives what it held when it was opened. A file larger than the memory
  // left is refused before anything is taken for it.
  const auto size = static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0));
  const std::uint64_t available = MemoryAvailable();
  if (size > available || size > std::uint64_t(PTRDIFF_MAX))
    return fail("too large to open: it holds " + MegaBytesText(size) + ", and only " +
                MegaBytesText(available) + " of memory are available");
  // The whole file in one block, not cleared first, read in pieces: a stop
  // is looked at between them, so that a file of gigabytes does not hold
  // it up until its end.
  Text.Bytes.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!Text.Bytes)
    return fail("too large to open: its " + MegaBytesText(size) + " do not fit in the memory left");
  size_t done = 0;
  while (done < size) {
    const size_t part = static_cast<size_t>(std::min<std::uint64_t>(size - done, kDataReadPiece));
    const ssize_t n = ::read(fd, Text.Bytes.get() + done, part);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      Text = TFileText();
      return unreadable(err);
    }
    if (n == 0) break;  // the file became shorter
    done += static_cast<size_t>(n);
    if (Stop && Stop(static_cast<size_t>(n))) {
      Text = TFileText();
      if (Error) Error->clear();
      return false;
    }
  }
  Text.Size = done;
  return true;
}

bool TDataFileRows::Next(std::string_view& Row) {
  while (!rest_.empty()) {
    const size_t end = rest_.find('\n');
    std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    ++line_;
    // A UTF-8 byte-order mark, as some editors and spreadsheets write it,
    // is no part of the first value.
    if (line_ == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    // A row is split like a row of a "data" section: "//" starts a comment,
    // and a line that is empty without it, a heading "// x y", is no row.
    const std::string_view t = TrimView(line.substr(0, line.find("//")));
    if (t.empty()) continue;
    Row = t;
    return true;
  }
  return false;
}

std::string DataFileErrorMessage(const std::string& ShownName, const std::string& Path,
                                 const std::string& Why) {
  std::error_code ec;
  const bool present = std::filesystem::exists(std::filesystem::status(Path, ec));
  return (present ? "Cannot open file " + ShownName + "." : "File " + ShownName + " not exist!") +
         "\n" + Why;
}

bool ReadDataFileText(const std::string& FileName, TFileText& Text,
                      std::vector<std::string_view>& Rows, std::vector<int>* LineNumbers,
                      std::string* Error, const TReadStop& Stop) {
  if (!ReadDataFile(FileName, Text, Error, Stop)) return false;
  // One row per line at most: room for them all at once.
  const std::string_view text = Text.View();
  const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  Rows.reserve(Rows.size() + lines);
  if (LineNumbers) LineNumbers->reserve(LineNumbers->size() + lines);
  TDataFileRows rows(text);
  std::string_view row;
  while (rows.Next(row)) {
    if (Stop && Stop(row.size())) {
      if (Error) Error->clear();
      return false;
    }
    Rows.push_back(row);
    if (LineNumbers) LineNumbers->push_back(rows.Line());
  }
  return true;
}

bool ReadDataFileLines(const std::string& FileName, std::vector<std::string>& Rows,
                       std::vector<int>* LineNumbers, std::string* Error, const TReadStop& Stop) {
  TFileText text;
  std::vector<std::string_view> rows;
  if (!ReadDataFileText(FileName, text, rows, LineNumbers, Error, Stop)) return false;
  Rows.insert(Rows.end(), rows.begin(), rows.end());
  return true;
}

namespace {

// count columns of rows zeros, each filled in place (a column of a large
// data set is megabytes: the storage of a column already there is used
// again).
void ZeroColumns(Double2Array& columns, int count, int rows) {
  columns.resize(static_cast<size_t>(std::max(0, count)));
  for (Double1Array& c : columns) c.assign(static_cast<size_t>(std::max(0, rows)), 0.0);
}

// count columns of rows zeros, kept once however many hold them.
void ZeroColumns(Column2Array& columns, int count, int rows) {
  columns.assign(static_cast<size_t>(std::max(0, count)),
                 TDataColumn(Double1Array(static_cast<size_t>(std::max(0, rows)), 0.0)));
}

// The calculated values of the member being evaluated and of the best one,
// and the statistics of the target and calculated columns, per data set.
void SizeResultArrays(TEngineState& S) {
  const int sets = S.Model.DataFileCount;
  S.Model.Calculated.assign(sets, {});
  S.Pop.BestCalculated.assign(sets, {});
  for (int f = 0; f < sets; ++f) {
    const int rows = S.Model.PointCount[f];
    ZeroColumns(S.Model.Calculated[f], S.Model.OutputCount, rows);
    ZeroColumns(S.Pop.BestCalculated[f], S.Model.OutputCount, rows);
  }
  for (auto* a : {&S.Model.TargetMean, &S.Model.TargetMin, &S.Model.TargetMax,
                  &S.Pop.CalculatedMean, &S.Pop.CalculatedMin, &S.Pop.CalculatedMax})
    a->assign(sets, Double1Array(S.Model.OutputCount, 0.0));
  S.Model.TargetEqual.assign(sets, Boolean1Array(S.Model.OutputCount, true));
  S.Model.TargetStt.assign(sets, Double1Array(S.Model.OutputCount, 0.0));
}

}  // namespace

void ApplyExclusive(TEngineState& S) {
  S.Model.Exclusive = true;
  // The parameters after the statement need both bounds; the run's coding
  // is decided with the settings (ReadSearchSettings).
  S.Model.EncodeDecode = true;
}

void ClearModelLists(TEngineState& S) {
  S.Model.ModelTitle.clear();
  S.Model.Exclusive = false;
  for (auto* a : {&S.Model.VariableNames, &S.Model.ParameterNames, &S.Model.ConstantNames,
                  &S.Model.ConstantValues, &S.Model.FunctionTexts, &S.Model.FunctionOutputs,
                  &S.Model.FunctionExpressions, &S.Model.OutputNames, &S.Model.InputNames,
                  &S.Model.VarConstantNames, &S.Model.DataSetNames})
    a->clear();
  for (auto* a : {&S.Model.ParameterValues, &S.Model.LowerBound, &S.Model.UpperBound,
                  &S.Model.RangeLow, &S.Model.RangeHigh, &S.Model.InitialValue})
    a->clear();
  for (auto* a : {&S.Model.HasLower, &S.Model.HasUpper, &S.Model.HasBound, &S.Model.HasInitial,
                  &S.Model.HasRange, &S.Model.IsInteger, &S.Model.IsVarParameter,
                  &S.Model.IsDataFile, &S.Model.IsTestFile})
    a->clear();
  S.Model.ParameterDigits.clear();
  for (TNameSet* names : {&S.Model.VariableNameSet, &S.Model.ParameterNameSet,
                          &S.Model.ConstantNameSet, &S.Model.VarConstantNameSet})
    names->Clear();
  S.Model.PointCount.clear();
}

void SizeDataArrays(TEngineState& S, int Inputs) {
  const int sets = S.Model.DataFileCount;
  S.Model.DataColumns.assign(sets, {});
  S.Model.InputData.assign(sets, {});
  S.Model.TargetData.assign(sets, {});
  for (int f = 0; f < sets; ++f) {
    const int rows = S.Model.PointCount[f];
    // Columns written value by value: each its own.
    S.Model.DataColumns[f].resize(
        static_cast<size_t>(std::max({S.Model.VariableCount, S.Model.ColumnCount, 0})));
    for (TDataColumn& c : S.Model.DataColumns[f])
      c = TDataColumn(Double1Array(static_cast<size_t>(std::max(0, rows)), 0.0));
    ZeroColumns(S.Model.InputData[f], Inputs, rows);
    ZeroColumns(S.Model.TargetData[f], S.Model.OutputCount, rows);
  }
  SizeResultArrays(S);
}

namespace {

// The rows of one data set in order: the lines of a data file's text, or
// the work lines after an inline set's data line, each cut at "//" and
// trimmed, the empty ones skipped; those in the work lines' tail are read
// where they stand in the model's text.
class TSetRows {
 public:
  TSetRows(bool File, std::string_view Text, const TWorkLines& Work, int DataLine)
      : file_(File),
        fileRows_(Text),
        work_(Work),
        line_(DataLine),
        tailText_(File ? std::string_view() : Work.TailText()),
        tail_(tailText_) {
    // A data line in the tail (after data files the preparation stopped
    // at): its rows start after it there.
    std::string_view skipped;
    for (int i = Work.TailStart(); i <= DataLine && !File; ++i) tail_.Next(skipped);
  }

  bool Next(std::string_view& Row) {
    if (file_) return fileRows_.Next(Row);
    std::string_view line;
    while (++line_ < work_.TailStart() ? (line = work_.StringAt(line_), true) : tail_.Next(line)) {
      const std::string_view r = TrimView(line.substr(0, line.find("//")));
      if (r.empty()) continue;
      Row = r;
      return true;
    }
    return false;
  }
  // The file line of the row given last.
  int Line() const { return fileRows_.Line(); }
  // The text of the rows after the row given last, when they stand in one
  // piece: the rest of a data file, or of the model's text for inline rows
  // read where they stand (none while inline rows come from work lines);
  // Skip gives them up.
  std::string_view Rest() const {
    if (file_) return fileRows_.Rest();
    if (line_ + 1 < work_.TailStart()) return {};
    return tailText_.substr(tail_.Position());
  }
  void Skip() {
    if (file_)
      fileRows_.Skip();
    else
      tail_ = TWorkLines::TLineCursor(std::string_view());
  }

 private:
  bool file_;
  TDataFileRows fileRows_;
  const TWorkLines& work_;
  int line_;
  std::string_view tailText_;
  TWorkLines::TLineCursor tail_;
};

}  // namespace

bool ParseFunctionModel(TEngineState& S, TFitHost& Host) {
  S.Model.OutputCount = 1;
  S.Model.CurrentOutput = S.Model.VariableCount = S.Model.FunctionCount = S.Model.ConstantCount =
      S.Model.DataFileCount = S.Model.CurrentFile = 0;
  S.Model.ParameterCount = S.Model.VarParameterCount = S.Model.VarConstantCount =
      S.Model.ColumnCount = 0;
  S.Model.FixedOutputIndex = -1;
  ClearModelLists(S);
  S.Model.VarConstantValues.clear();
  TWorkLines& work = S.Model.WorkLines();
  // The inline rows that an earlier reading of these same lines took out of
  // them (a resumed run reads the model again): its columns stay.
  Column2Array inlineColumns;
  if (work.TailTaken() && !S.Model.DataColumns.empty())
    inlineColumns = std::move(S.Model.DataColumns.back());
  S.Model.DataColumns.clear();
  S.Model.InputData.clear();

  // Data sets in order: a file name, or the work line after which inline
  // rows follow.
  struct TSet {
    bool File;
    std::string Name;
    int Line;
  };
  std::vector<TSet> sets;

  TVariablesByName variables(S.Model);
  const int lineCount = work.Count();
  for (int i = 0; i < lineCount; ++i) {
    // The line is looked at where it stands: of a long line only the text
    // of its statement is copied.
    const std::string_view trimmed = TrimView(work.StringAt(i));
    if (ModelReadStopped(S, Host, trimmed.size())) return false;
    if (StartsWith(trimmed, "//") || TrimView(trimmed.substr(0, trimmed.find("//"))).empty())
      continue;
    const std::string lower = LowerCase(trimmed.substr(0, 9));  // how the line starts
    const std::string key = Keyword(trimmed);
    const std::string text = StatementText(trimmed);
    if (StartsWith(lower, "datafile")) {
      // The text preparation keeps "//" on the data lines; a note after the
      // file name is not part of it.
      std::string name = CutComment(trimmed).substr(8);
      name = Trim(name);
      if (!name.empty() && name.back() == ';') name.pop_back();
      name = Trim(name);
      sets.push_back({true, ResolveDataFileName(S, name), i});
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
      S.Model.DataSetNames.push_back(name);
      S.Model.IsDataFile.push_back(true);
      continue;
    }
    if (IsDataLine(trimmed)) {
      sets.push_back({false, "", i});
      S.Model.DataSetNames.push_back("");
      S.Model.IsDataFile.push_back(false);
      break;
    }
    bool ok = true;
    if (key == "title") {
      S.Model.ModelTitle = text;
    } else if (key == "variable" || key == "variables") {
      ok = ReadVariableList(S, Host, text);
    } else if (key == "parameter" || key == "parameters") {
      ok = ReadParameterList(S, Host, text, 0);
    } else if (key == "constant" || key == "const") {
      ok = ReadConstantList(S, Host, text);
    } else if (StartsWith(lower, "exclusive")) {
      if (LowerCase(trimmed.substr(9)).find("=true") != std::string::npos) {
        ApplyExclusive(S);
      }
    } else if (key == "function") {
      ReadFunction(S, text, variables);
    }
    if (!ok) return false;
  }
  S.Model.DataFileCount = static_cast<int>(sets.size());
  S.Model.IsTestFile.assign(S.Model.DataFileCount, false);

  // Constants go into the expressions as whole words.
  TConstantReplacer constants(S.Model);
  for (auto& e : S.Model.FunctionExpressions) {
    if (ModelReadStopped(S, Host, e.size())) return false;
    e = LowerCase(constants.Apply(e));
  }

  if (S.Model.VariableCount == 0) {
    Host.ShowMessage(mtError, "No variables defined!");
    return false;
  }
  if (S.Model.ParameterCount == 0) {
    Host.ShowMessage(mtError, "No parameters defined!");
    return false;
  }
  S.Model.DimCount = S.Model.ParameterCount;
  S.Model.VariableValues.assign(S.Model.VariableCount, 0.0);
  S.Model.ParameterValues.assign(S.Model.ParameterCount, 0.0);
  S.Model.PointCount.assign(S.Model.DataFileCount, 0);

  // The rows of every data set, each checked alike whether inline or from a
  // file, read in one pass where they stand: in the file's text, or in the
  // prepared text after the data line. Every set is looked at first, so
  // that one with fewer than three rows is reported before any row is
  // read, and its lines are counted, so that each column is made once with
  // room for all of its rows.
  std::vector<TFileText> fileTexts(S.Model.DataFileCount);
  for (int f = 0; f < S.Model.DataFileCount; ++f) {
    if (sets[f].File) {
      std::string why;
      bool stopped = false;
      const TReadStop stop = [&](size_t Bytes) {
        return stopped = ModelReadStopped(S, Host, Bytes);
      };
      if (!ReadDataFile(sets[f].Name, fileTexts[f], &why, stop)) {
        if (stopped) return false;
        Host.ShowMessage(mtWarning, DataFileErrorMessage("\"" + S.Model.DataSetNames[f] + "\"",
                                                         sets[f].Name, why));
        return false;
      }
    }
    const bool kept = !sets[f].File && work.TailTaken();
    if (kept) {
      S.Model.PointCount[f] = inlineColumns.empty() ? 0 : static_cast<int>(inlineColumns[0].size());
      if (S.Model.PointCount[f] >= 3) continue;
    }
    TSetRows rows(sets[f].File, fileTexts[f].View(), work, sets[f].Line);
    std::string_view row;
    int count = 0;
    while (!kept && count < 3 && rows.Next(row)) ++count;
    if (count < 3) {
      Host.ShowMessage(mtError, "There are no enougth data for processing!");
      return false;
    }
    // At most one row a line: the room its columns take (the rows are
    // counted as they are read).
    S.Model.PointCount[f] =
        sets[f].File
            ? static_cast<int>(std::min<size_t>(CountLineFeeds(fileTexts[f].View()) + 1, INT_MAX))
            : std::max(0, lineCount - sets[f].Line - 1);
  }
  if (S.Model.DataFileCount == 0) {
    // Without data there is nothing to fit.
    Host.ShowMessage(mtError, "There are no enougth data for processing!");
    return false;
  }
  S.Model.DataColumns.assign(S.Model.DataFileCount, {});
  for (int f = 0; f < S.Model.DataFileCount; ++f) {
    S.Model.CurrentFile = f;
    if (!sets[f].File && work.TailTaken()) {
      if (f == 0) S.Model.ColumnCount = static_cast<int>(inlineColumns.size());
      S.Model.DataColumns[f] = std::move(inlineColumns);
      continue;
    }
    TSetRows rows(sets[f].File, fileTexts[f].View(), work, sets[f].Line);
    TDataRowReader reader(S, Host, static_cast<size_t>(S.Model.PointCount[f]));
    std::string_view row;
    int r = 0;
    for (; rows.Next(row); ++r) {
      if (ModelReadStopped(S, Host, row.size())) return false;
      S.Model.ValuesRead = 0;
      bool reported = false;
      if (!reader.Append(row, reported) || S.Model.ValuesRead != S.Model.VariableCount) {
        // Where: the file and its line, or the row of inline data.
        const std::string where = sets[f].File
                                      ? sets[f].Name + ", line " + std::to_string(rows.Line())
                                      : "data row " + std::to_string(r + 1);
        if (!reported)
          Host.ShowMessage(mtError, "Read data error!\n" + where + ": " + RowExcerpt(row));
        return false;
      }
      // The first row read: the rows after it of a large file or data
      // section of plain rows are read on the evaluation threads, all at
      // once.
      if (r == 0) {
        const long more = reader.AppendPlainRows(rows.Rest(), S.Model.VariableCount);
        if (more >= 0) {
          r += static_cast<int>(more);
          rows.Skip();
        }
      }
    }
    S.Model.PointCount[f] = r;
    // The file's text is read: its memory goes before the next set's
    // columns and the result arrays take theirs.
    fileTexts[f] = TFileText();
  }
  // Inline rows read from the model's own text leave it before the result
  // arrays take their memory: the data set holds them now, and a run that
  // reads these lines again keeps its columns.
  if (!sets.back().File && sets.back().Line < work.TailStart() && !work.TailText().empty())
    work.TakeTail();
  S.Model.CurrentFile = 0;
  S.Model.RowCount = S.Model.PointCount[0];
  // The columns of the first function: its target and its inputs, shared
  // with the columns read; the result arrays beside them.
  SizeResultArrays(S);
  S.Model.TargetData.assign(S.Model.DataFileCount, {});
  S.Model.CurrentFunction = 0;
  PrepareTargetData(S);
  // The functions are fitted to the first data set alone; a user who gives
  // more believes them all fitted, so the run says once which one it fits
  // and goes on (a resumed run reads the same model again and says nothing
  // new). Only the last set can stand inline: the first of several is a file.
  if (S.Model.DataFileCount > 1 && !S.Run.Resuming)
    Host.ShowMessage(mtWarning, "Only the first of the " + std::to_string(S.Model.DataFileCount) +
                                    " data sets, \"" + S.Model.DataSetNames[0] +
                                    "\", is fitted; a program model fits several data sets "
                                    "together.");
  return true;
}

}  // namespace qv
