// The program model parser: variables, data sets (inline and files, with
// test sets), parameters, var-parameters, var-constants and the block of
// procedural code between "startprogram" and "endprogram".
#include <algorithm>

#include "engine/ModelParser.h"
#include "engine/ModelTools.h"
#include "engine/VB3Pas.h"
#include "engine/WorkLines.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

using namespace modeltools;

namespace {

// One data line of the text with the rows gathered for it. Sets are kept in text order until test
// sets are moved behind fitted ones, and they are copied into the model only after every check has
// passed.
struct TDataSet {
  bool File = false;
  bool Test = false;
  std::string Name;  // file name as written, or the label
  std::string Path;  // resolved file name
  int Line = -1;     // work line of the data line
  std::vector<std::string> Rows;
  Double1Array VarConstants;
};

// Setting ProgramStart to 0 and ProgramEnd to -1 makes the block empty, so every loop from
// ProgramStart to ProgramEnd runs zero times when the text has no startprogram line.
void ResetProgramState(TEngineState& S) {
  S.Model.OutputCount = S.Model.CurrentOutput = S.Model.VariableCount = S.Model.ParameterCount =
      S.Model.ConstantCount = 0;
  S.Model.VarConstantCount = S.Model.VarParameterCount = S.Model.DataFileCount =
      S.Model.CurrentFile = S.Model.TestFileCount = 0;
  S.Model.FunctionCount = S.Model.ColumnCount = 0;
  S.Model.FixedOutputIndex = -1;
  S.Model.BasicProgram = false;
  S.Model.ProgramStart = 0;
  S.Model.ProgramEnd = -1;
  ClearModelLists(S);
  S.Model.BasicArrayNames.clear();
  S.Model.VarConstantValues.clear();
  S.Model.DataSetLines.clear();
}

// Var-parameters take the last slots, whatever the order of the statements,
// so that the per-data-set blocks of a member line up with them.
void MoveVarParametersLast(TEngineState& S) {
  // Plain parameters come first in their declared order, then var-parameters. Example: A (var), B,
  // C (var) gives order {1, 0, 2}, so the slots hold B, A, C.
  std::vector<int> order;
  for (int p = 0; p < S.Model.ParameterCount; ++p)
    if (!S.Model.IsVarParameter[p]) order.push_back(p);
  for (int p = 0; p < S.Model.ParameterCount; ++p)
    if (S.Model.IsVarParameter[p]) order.push_back(p);
  // The lambda copies the array first, so every read comes from the old order; each permuted array
  // needs at least ParameterCount entries.
  auto permute = [&](auto& a) {
    auto copy = a;
    for (size_t i = 0; i < order.size(); ++i) a[i] = copy[order[i]];
  };
  permute(S.Model.ParameterNames);
  permute(S.Model.ParameterValues);
  permute(S.Model.LowerBound);
  permute(S.Model.UpperBound);
  permute(S.Model.RangeLow);
  permute(S.Model.RangeHigh);
  permute(S.Model.InitialValue);
  permute(S.Model.HasLower);
  permute(S.Model.HasUpper);
  permute(S.Model.HasBound);
  permute(S.Model.HasInitial);
  permute(S.Model.HasRange);
  permute(S.Model.IsInteger);
  permute(S.Model.IsVarParameter);
  permute(S.Model.ParameterDigits);
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Reads the text in several passes. It finds the block, then reads statements and data lines,
// inline rows and the Basic translation, checks the result, reads per-set statements and matches
// names against the block. Last it reorders the sets, stores them and reads every row. Each
// failure shows one message and returns false. A stopped read returns false without a message.
bool ParseProgramModel(TEngineState& S, TFitHost& Host) {
  ResetProgramState(S);
  TWorkLines& work = S.Model.WorkLines();
  const int lineCount = work.Count();

  // The program block.
  int startLine = -1, endLine = -1;
  for (int i = 0; i < lineCount; ++i) {
    std::string l = LowerCase(Trim(work[i]));
    // The byte count passed here feeds ModelReadStopped; when the read is stopped, the function
    // returns false without showing a message.
    if (ModelReadStopped(S, Host, l.size())) return false;
    // Only the first startprogram line counts, and endprogram is looked for only after it.
    if (startLine < 0 && StartsWith(l, "startprogram")) {
      startLine = i;
      size_t b = l.find('['), e = l.find(']');
      // "startprogram [vb]" marks a Basic block. The line is already lower-cased, so "[VB]" works
      // too.
      if (b != std::string::npos && e != std::string::npos && e > b &&
          Trim(l.substr(b + 1, e - b - 1)) == "vb")
        S.Model.BasicProgram = true;
    } else if (startLine >= 0 && StartsWith(l, "endprogram")) {
      endLine = i;
      break;
    }
  }
  if (startLine >= 0) {
    S.Model.ProgramStart = startLine + 1;
    S.Model.ProgramEnd = (endLine >= 0 ? endLine : lineCount) - 1;
  }
  // The startprogram and endprogram lines themselves are outside inBlock.
  auto inBlock = [&](int i) { return startLine >= 0 && i > startLine && i <= S.Model.ProgramEnd; };

  // Statements and data lines.
  std::vector<TDataSet> sets;
  for (int i = 0; i < lineCount; ++i) {
    if (inBlock(i)) continue;
    const std::string raw = Trim(work[i]);
    if (ModelReadStopped(S, Host, raw.size())) return false;
    if (StartsWith(raw, "//")) continue;
    const std::string line = CutComment(raw);
    if (line.empty()) continue;
    const std::string lower = LowerCase(line);
    // "datafile" is tested first because it also starts with "data"; the keyword is then cut by
    // its length, 8 or 4 characters.
    const bool isFile = StartsWith(lower, "datafile");
    if (isFile || StartsWith(lower, "data")) {
      TDataSet set;
      set.File = isFile;
      set.Line = i;
      std::string text = Trim(line.substr(isFile ? 8 : 4));
      if (!text.empty() && text.back() == ';') text.pop_back();
      text = Trim(text);
      // A bracket mark of "test" or "t" in any case makes a test set, and any other bracket text
      // is dropped. Example: "datafile run2.txt [Test];" gives the name "run2.txt" and a test set.
      size_t b = text.find('[');
      if (b != std::string::npos) {
        size_t e = text.find(']', b);
        std::string mark = LowerCase(
            Trim(text.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1)));
        set.Test = mark == "test" || mark == "t";
        text = Trim(text.substr(0, b));
      }
      if (set.Test) ++S.Model.TestFileCount;
      if (isFile) {
        set.Name = text;
        set.Path = ResolveDataFileName(S, text);
        std::string why;
        bool stopped = false;
        // The callback records whether the read was stopped, so that a stop returns quietly while
        // other read errors show a warning.
        const TReadStop stop = [&](size_t Bytes) {
          return stopped = ModelReadStopped(S, Host, Bytes);
        };
        if (!ReadDataFileLines(set.Path, set.Rows, nullptr, &why, stop)) {
          if (stopped) return false;
          Host.ShowMessage(mtWarning, DataFileErrorMessage(Quoted(text), set.Path, why));
          return false;
        }
      } else {
        if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
          text = text.substr(1, text.size() - 2);
        // An unnamed inline set gets a one-based number, for example "Data file - 2" for the
        // second data line.
        set.Name = text.empty() ? "Data file - " + std::to_string(sets.size() + 1) : text;
      }
      sets.push_back(std::move(set));
      continue;
    }
    // Once a data line has been seen, the remaining lines are inline rows gathered below, so
    // statements must come before the first data line.
    if (!sets.empty()) continue;  // rows of inline data
    // Line numbers in messages are one-based.
    if (!EndsWith(line, ";")) {
      Host.ShowMessage(mtInformation, "Miss \";\" in the end of line " + std::to_string(i + 1));
      return false;
    }
    const std::string key = Keyword(line);
    const std::string text = StatementText(line);
    bool ok = true;
    // This pass reads only title, variable and constant statements; var-constants and parameters
    // wait for the per-set pass below, since they need the number of sets.
    if (key == "title")
      S.Model.ModelTitle = text;
    else if (key == "variable" || key == "variables")
      ok = ReadVariableList(S, Host, text);
    else if (key == "const" || key == "constant")
      ok = ReadConstantList(S, Host, text);
    if (!ok) return false;
  }
  S.Model.DataFileCount = static_cast<int>(sets.size());

  // Inline rows: every non-empty line after the data line up to the next
  // data line (or the end of the text).
  for (int f = 0; f < S.Model.DataFileCount; ++f) {
    if (sets[f].File) continue;
    // An inline set's rows end at the next data line, whether inline or file, or at the end of the
    // text.
    const int stop = f + 1 < S.Model.DataFileCount ? sets[f + 1].Line : lineCount;
    for (int i = sets[f].Line + 1; i < stop; ++i) {
      // Block lines and the startprogram and endprogram lines are skipped, so a block placed after
      // inline data does not become rows.
      if (inBlock(i) || i == startLine || i == endLine) continue;
      std::string r = CutComment(work[i]);
      if (ModelReadStopped(S, Host, r.size())) return false;
      if (!r.empty()) sets[f].Rows.push_back(r);
    }
  }

  // The Basic block is cut, trimmed and lower-cased, then translated and written back into the
  // work lines, so the name checks below and BuildFitDllSource see the translated text.
  if (S.Model.BasicProgram && S.Model.ProgramEnd >= S.Model.ProgramStart) {
    std::vector<std::string> block;
    for (int i = S.Model.ProgramStart; i <= S.Model.ProgramEnd; ++i)
      block.push_back(Trim(LowerCase(CutComment(work[i]))));
    TranslateBasicProgram(block, S.Model.VariableNames, S.Model.BasicArrayNames);
    for (int i = S.Model.ProgramStart; i <= S.Model.ProgramEnd; ++i)
      work.Put(i, block[i - S.Model.ProgramStart]);
  }

  // With no output statement, the last variable becomes the only output.
  if (S.Model.OutputCount == 0 && S.Model.VariableCount > 0) {
    S.Model.OutputCount = 1;
    S.Model.OutputNames = {S.Model.VariableNames.back()};
  }
  if (S.Model.DataFileCount == 0) {
    Host.ShowMessage(mtWarning, "No file data!");
    return false;
  }
  if (S.Model.VariableCount == 0) {
    Host.ShowMessage(mtWarning, "No variables defined!");
    return false;
  }

  // Per-data-set statements (they need the number of data sets).
  for (int i = 0; i < lineCount; ++i) {
    // Per-set statements are read only above the program block and above the first data line.
    if (i >= startLine && startLine >= 0) break;
    const std::string line = CutComment(work[i]);
    if (ModelReadStopped(S, Host, line.size())) return false;
    if (line.empty()) continue;
    if (IsDataLine(line)) break;
    const std::string key = Keyword(line);
    const std::string text = StatementText(line);
    bool ok = true;
    if (key == "varconst" || key == "varconstant")
      ok = ReadVarConstantList(S, Host, text);
    else if (key == "parameter" || key == "parameters")
      ok = ReadParameterList(S, Host, text, 0);
    else if (key == "varpar" || key == "varparameter")
      ok = ReadParameterList(S, Host, text, 1);
    if (!ok) return false;
  }
  if (S.Model.ParameterCount == 0) {
    Host.ShowMessage(mtInformation, "No Parameters or VarParameter defined!");
    return false;
  }
  // The reorder comes before any parameter index is stored or used below.
  MoveVarParametersLast(S);

  // leftSides holds the text before ":=" on each block line; outputs are looked for only there.
  std::vector<std::string> block, leftSides;
  for (int i = S.Model.ProgramStart; i <= S.Model.ProgramEnd && i < lineCount; ++i) {
    block.push_back(LowerCase(work[i]));
    const size_t a = block.back().find(":=");
    if (a != std::string::npos) leftSides.push_back(block.back().substr(0, a));
  }
  const TTextWords blockWords(block), leftWords(leftSides);
  // Each parameter name, plain or var, must be found in the lower-cased block.
  for (int p = 0; p < S.Model.ParameterCount; ++p) {
    const std::string name = LowerCase(S.Model.ParameterNames[p]);
    if (ModelReadStopped(S, Host, name.size())) return false;
    if (!blockWords.Occurs(name)) {
      Host.ShowMessage(mtWarning,
                       std::string(S.Model.IsVarParameter[p] ? "ParConst of " : "Parameter of ") +
                           Quoted(S.Model.ParameterNames[p]) +
                           " declared, but not find in program code!");
      return false;
    }
  }
  for (const auto& out : S.Model.OutputNames) {
    const std::string name = LowerCase(out);
    if (ModelReadStopped(S, Host, name.size())) return false;
    if (!leftWords.Occurs(name)) {
      Host.ShowMessage(mtWarning, "Not find output item " + Quoted(out) +
                                      " in the left side of any program line code!");
      return false;
    }
  }

  // With test sets and var-parameters, the fitted sets come first.
  for (int f = 0; f < S.Model.DataFileCount; ++f)
    sets[f].VarConstants = f < static_cast<int>(S.Model.VarConstantValues.size())
                               ? S.Model.VarConstantValues[f]
                               : Double1Array{};
  // stable_partition keeps the relative order: D1, T1, D2 becomes D1, D2, T1. This runs only when
  // there are both test sets and var-parameters.
  if (S.Model.TestFileCount > 0 && S.Model.VarParameterCount > 0)
    std::stable_partition(sets.begin(), sets.end(), [](const TDataSet& d) { return !d.Test; });

  S.Model.IsDataFile.clear();
  S.Model.IsTestFile.clear();
  S.Model.DataSetNames.clear();
  S.Model.DataSetLines.clear();
  S.Model.PointCount.clear();
  S.Model.VarConstantValues.assign(S.Model.DataFileCount, {});
  S.Model.RowCount = 0;
  for (int f = 0; f < S.Model.DataFileCount; ++f) {
    S.Model.IsDataFile.push_back(sets[f].File);
    S.Model.IsTestFile.push_back(sets[f].Test);
    S.Model.DataSetNames.push_back(sets[f].Name);
    S.Model.DataSetLines.push_back(sets[f].Line);
    S.Model.PointCount.push_back(static_cast<int>(sets[f].Rows.size()));
    S.Model.VarConstantValues[f] = sets[f].VarConstants;
    // RowCount is the largest row count over all sets.
    S.Model.RowCount = std::max(S.Model.RowCount, S.Model.PointCount[f]);
  }
  S.Model.VariableValues.assign(S.Model.VariableCount, 0.0);
  S.Model.ParameterValues.assign(S.Model.ParameterCount, 0.0);
  // Inputs are the variables that are not outputs.
  const int inputs = S.Model.VariableCount - S.Model.OutputCount;
  SizeDataArrays(S, inputs);
  S.Model.InputNames.clear();

  for (int f = 0; f < S.Model.DataFileCount; ++f) {
    S.Model.CurrentFile = f;
    int columns = -1;
    for (int r = 0; r < S.Model.PointCount[f]; ++r) {
      if (ModelReadStopped(S, Host, sets[f].Rows[r].size())) return false;
      S.Model.ValuesRead = 0;
      bool reported = false;
      const bool ok = SplitDataRowChecked(S, Host, sets[f].Rows[r], 0, r, reported);
      if (reported) return false;
      // A file row must hold exactly VariableCount values. Inline rows need at least the input
      // count, and every row must match the first row's count.
      if (sets[f].File) {
        if (!ok || S.Model.ValuesRead != S.Model.VariableCount) {
          Host.ShowMessage(mtWarning, "Read data file error!");
          return false;
        }
        continue;
      }
      if (!ok) {
        Host.ShowMessage(mtWarning, "Read data error!");
        return false;
      }
      if (columns < 0) {
        columns = S.Model.ValuesRead;
        if (columns < inputs) {
          Host.ShowMessage(mtWarning,
                           "Wrong defination of Variables, no enough data value columns!");
          return false;
        }
      } else if (S.Model.ValuesRead != columns) {
        Host.ShowMessage(mtWarning, "Read data error!\rThe data column number is different!");
        return false;
      }
    }
    // An inline set keeps only the columns its rows hold, so that a
    // variable at or beyond its last column takes the last column of the
    // data (target preparation) rather than a column of zeros.
    if (columns > 0 && columns < static_cast<int>(S.Model.DataColumns[f].size()))
      S.Model.DataColumns[f].resize(columns);
  }
  S.Model.CurrentFile = 0;

  // Each var-parameter takes one extra slot for every set after the first. Example: 3 parameters,
  // 1 of them var, and 4 sets give 3 + 1 * 3 = 6 dimensions.
  const bool perSet = S.Model.VarParameterCount > 0 && S.Model.DataFileCount > 1;
  S.Model.DimCount =
      perSet ? S.Model.ParameterCount + S.Model.VarParameterCount * (S.Model.DataFileCount - 1)
             : S.Model.ParameterCount;
  return true;
}

}  // namespace qv
