// After a successful parse: target columns, compilation of the functions,
// the population set-up and the readable dump of the state.
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <sstream>

#include "engine/FitSettings.h"
#include "engine/FitStatistics.h"
#include "engine/ModelParser.h"
#include "engine/ModelTools.h"
#include "engine/ParseExpr.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"

namespace qv {

using namespace modeltools;

namespace {

// Returns the column of data set f, clamping a too-large column index to the set's last column: a
// set of 3 columns asked for column 5 gives column 2. A data set index past the end, or a set with
// no columns, gives one shared static empty column.
const TDataColumn& ColumnOf(const TEngineState& S, int f, int column) {
  static const TDataColumn empty;
  if (f >= static_cast<int>(S.Model.DataColumns.size())) return empty;
  const Column2Array& set = S.Model.DataColumns[f];
  if (set.empty()) return empty;
  if (column >= static_cast<int>(set.size())) column = static_cast<int>(set.size()) - 1;
  return set[column];
}

// The column as a data set of rows rows takes it: shared when it has
// exactly that many values, else cut or filled up with zeros.
TDataColumn RowsOf(const TDataColumn& column, int rows) {
  if (static_cast<int>(column.size()) == rows) return column;
  // A negative row count gives an empty column. A column of 5 values asked for 3 rows keeps its
  // first 3; asked for 7 rows, it keeps all 5 and adds two zeros.
  Double1Array values(static_cast<size_t>(std::max(0, rows)), 0.0);
  std::copy_n(column.begin(), std::min(column.size(), values.size()), values.begin());
  return TDataColumn(std::move(values));
}

// Stores the target column of output o in data set f, then computes its minimum, maximum, mean,
// all-equal flag and sum of squared deviations. A data set with no PointCount entry has 0 rows, so
// its target is empty and every statistic stays 0.
void SetTarget(TEngineState& S, int f, int o, const TDataColumn& column) {
  const int rows = f < static_cast<int>(S.Model.PointCount.size()) ? S.Model.PointCount[f] : 0;
  // The nested arrays grow on demand so that [f][o] exists; entries added for other outputs stay
  // empty.
  if (S.Model.TargetData.size() <= static_cast<size_t>(f)) S.Model.TargetData.resize(f + 1);
  if (S.Model.TargetData[f].size() <= static_cast<size_t>(o)) S.Model.TargetData[f].resize(o + 1);
  S.Model.TargetData[f][o] = RowsOf(column, rows);
  // The four statistic arrays are grown to the same shape as TargetData, with new cells set to 0.
  for (auto* a :
       {&S.Model.TargetMean, &S.Model.TargetMin, &S.Model.TargetMax, &S.Model.TargetStt}) {
    if (a->size() <= static_cast<size_t>(f)) a->resize(f + 1);
    if ((*a)[f].size() <= static_cast<size_t>(o)) (*a)[f].resize(o + 1, 0.0);
  }
  if (S.Model.TargetEqual.size() <= static_cast<size_t>(f)) S.Model.TargetEqual.resize(f + 1);
  if (S.Model.TargetEqual[f].size() <= static_cast<size_t>(o))
    S.Model.TargetEqual[f].resize(o + 1, false);
  const TDataColumn& target = S.Model.TargetData[f][o];
  double lo = 0, hi = 0;
  // The first row seeds both bounds. Values 3, 1, 4 give lo 1 and hi 4; with no rows both stay 0.
  for (int r = 0; r < rows; ++r) {
    if (r == 0 || target[r] < lo) lo = target[r];
    if (r == 0 || target[r] > hi) hi = target[r];
  }
  // Whether the values are all equal is decided here, once, by the values;
  // their spread too.
  const TValuesMean mean = MeanOfValues(target.data(), rows);
  S.Model.TargetMean[f][o] = mean.Mean;
  S.Model.TargetEqual[f][o] = mean.AllEqual;
  // The squared deviations are summed only when the values differ, so an all-equal column stores
  // an exact 0.
  S.Model.TargetStt[f][o] = mean.AllEqual ? 0 : SquaredDeviations(target.data(), rows, mean.Mean);
  S.Model.TargetMin[f][o] = lo;
  S.Model.TargetMax[f][o] = hi;
}

// Binds the variables (when Variables) and then the parameters to their
// value slots, in definition order: a name bound first keeps its slot.
void BindModelNames(TEngineState& S, bool Variables) {
  // Gives a view of the first n names, with n clamped to [0, names.size()]. With 5 names, a count
  // of 7 gives all 5 and a count of -1 gives none.
  const auto first = [](const String1Array& names, int n) {
    return std::span<const std::string>(names).first(
        static_cast<size_t>(std::clamp<std::ptrdiff_t>(n, 0, std::ssize(names))));
  };
  // The value arrays must already hold as many entries as the counts, because only their data
  // pointers are handed to the parser.
  if (Variables)
    S.Model.Parser->BindVariables(first(S.Model.VariableNames, S.Model.VariableCount),
                                  S.Model.VariableValues.data());
  S.Model.Parser->BindVariables(first(S.Model.ParameterNames, S.Model.ParameterCount),
                                S.Model.ParameterValues.data());
}

}  // namespace

// Splits the columns of each of the DataFileCount data sets into target columns and input columns,
// walking the variables in order. In Program mode a variable is an output when its name appears in
// OutputNames. In any other mode it is an output only when SameText matches it against the current
// function's output name, and it is then stored under CurrentOutput.
void PrepareTargetData(TEngineState& S) {
  S.Model.InputNames.clear();
  const int sets = S.Model.DataFileCount;
  // Each data set starts with an empty input list. Input names are taken only from set 0, so they
  // give the column order shared by every set's inputs.
  S.Model.InputData.assign(sets, {});
  for (int f = 0; f < sets; ++f) {
    // The output counter restarts for each data set. In Program mode an output's index is the
    // number of outputs met so far in variable order, not its place in OutputNames: with variables
    // x, y, z and outputs z, y, y becomes output 0 and z output 1.
    int output = 0;
    for (int v = 0; v < S.Model.VariableCount; ++v) {
      const std::string& name = S.Model.VariableNames[v];
      bool isOutput;
      if (S.Model.ModelMode == TModelMode::Program) {
        isOutput = std::find(S.Model.OutputNames.begin(), S.Model.OutputNames.end(), name) !=
                   S.Model.OutputNames.end();
      } else {
        isOutput = S.Model.CurrentFunction < static_cast<int>(S.Model.FunctionOutputs.size()) &&
                   SameText(S.Model.FunctionOutputs[S.Model.CurrentFunction], name);
      }
      if (isOutput) {
        SetTarget(S, f, S.Model.ModelMode == TModelMode::Program ? output : S.Model.CurrentOutput,
                  ColumnOf(S, f, v));
        ++output;
      } else {
        // Inputs are cut or zero-filled to the set's row count, exactly as targets are.
        S.Model.InputData[f].push_back(RowsOf(ColumnOf(S, f, v), S.Model.PointCount[f]));
        if (f == 0) S.Model.InputNames.push_back(name);
      }
    }
  }
}

// Returns false and shows one warning for the first target column whose sum of squared deviations
// is not finite or is below the smallest normal double. Returns true when every column passes or
// has all-equal values.
bool CheckTargetRange(const TEngineState& S, TFitHost& Host) {
  for (size_t f = 0; f < S.Model.TargetData.size(); ++f)
    for (size_t o = 0; o < S.Model.TargetData[f].size(); ++o) {
      // Values all equal have no spread to lose (DC and R are 0), however
      // large or small they are; values that differ by less than the square
      // root of the smallest normal number leave squared deviations that
      // underflow to 0 or lose their digits, and every statistic built on
      // them with them.
      if (ObservedAllEqual(S.Model, static_cast<int>(f), static_cast<int>(o))) continue;
      const double squares = ObservedStt(S.Model, static_cast<int>(f), static_cast<int>(o));
      // isfinite is false for NaN as well as for infinity, so a NaN sum also counts as too large.
      const bool tooLarge = !std::isfinite(squares);
      // A sum of exactly 0 from values that are not all equal counts as too small. For example,
      // 1e-160 and 2e-160 deviate by 5e-161 each, and their squares sum to 5e-321, which is
      // subnormal.
      const bool tooSmall = squares < std::numeric_limits<double>::min();
      if (!tooLarge && !tooSmall) continue;
      std::string name;
      // In Program mode the name is taken from OutputNames at position o; otherwise it is the
      // current function's output. With no name found, the quoted part of the message is left out.
      if (S.Model.ModelMode == TModelMode::Program) {
        if (o < S.Model.OutputNames.size()) name = S.Model.OutputNames[o];
      } else if (const int k = S.Model.CurrentFunction;
                 k >= 0 && k < static_cast<int>(S.Model.FunctionOutputs.size())) {
        name = S.Model.FunctionOutputs[k];
      }
      Host.ShowMessage(mtWarning, "The observed values" +
                                      (name.empty() ? "" : " of \"" + name + "\"") + " are too " +
                                      (tooLarge ? "large: the sum of their squared deviations "
                                                  "exceeds the largest number"
                                                : "small: the sum of their squared deviations "
                                                  "falls below the smallest normal number") +
                                      ", so RMSE, SSE and DC cannot be computed. Scale the data.");
      return false;
    }
  return true;
}

// Builds a fresh parser, replacing any earlier one, and points its random functions at the run's
// generator. It then compiles the current function's expression and stores its index. An
// out-of-range current function, a negative index, or any std::exception raised while compiling
// ends with one information message and false.
bool CompileFitFunction(TEngineState& S, TFitHost& Host) {
  S.Model.Parser = std::make_unique<TExpressionParser>();
  S.Model.Parser->SetRandomGenerator(&S.Run.Random);
  // The arrays are resized before binding. A resize after binding could move their buffers away
  // from the pointers the parser holds.
  S.Model.VariableValues.resize(S.Model.VariableCount, 0.0);
  S.Model.ParameterValues.resize(S.Model.ParameterCount, 0.0);
  BindModelNames(S, true);
  try {
    if (S.Model.CurrentFunction < 0 || S.Model.CurrentFunction >= S.Model.FunctionCount)
      throw Exception("No function");
    S.Model.CompiledFunction =
        S.Model.Parser->CompileText(S.Model.FunctionExpressions[S.Model.CurrentFunction]);
    if (S.Model.CompiledFunction < 0) throw Exception("Empty function");
    return true;
  } catch (const std::exception&) {
    Host.ShowMessage(mtInformation, "Function expression is uncorrect!");
    return false;
  }
}

// Compiles every constraint and then every objective with only the parameters bound, and stops at
// the first failure.
bool CompileEquationFunctions(TEngineState& S, TFitHost& Host) {
  S.Model.Parser = std::make_unique<TExpressionParser>();
  S.Model.Parser->SetRandomGenerator(&S.Run.Random);
  S.Model.ParameterValues.resize(S.Model.ParameterCount, 0.0);
  BindModelNames(S, false);
  // Every index starts at -1, so the constraints and objectives left after a failed compile keep
  // -1.
  S.Model.ConstraintIndices.assign(S.Model.ConstraintCount, -1);
  S.Model.ObjectiveIndices.assign(S.Model.ObjectiveCount, -1);
  // The compiled index is written straight into the caller's slot through the reference.
  auto compile = [&](const std::string& text, int& index) {
    try {
      index = S.Model.Parser->CompileText(text);
      if (index < 0) throw Exception("Empty expression");
      return true;
    } catch (const std::exception&) {
      // A long expression is quoted by its start, as data rows are: the
      // message stays readable in a message box and on a console.
      Host.ShowMessage(mtInformation, "Function expression \"" + modeltools::TextStart(text, 100) +
                                          "\" is uncorrect!");
      return false;
    }
  };
  for (int c = 0; c < S.Model.ConstraintCount; ++c)
    if (!compile(S.Model.ConstraintTexts[c], S.Model.ConstraintIndices[c])) return false;
  for (int o = 0; o < S.Model.ObjectiveCount; ++o)
    if (!compile(S.Model.ObjectiveTexts[o], S.Model.ObjectiveIndices[o])) return false;
  return true;
}

namespace {

// Formats with 15 significant digits in the stream's default notation, so 0.1 prints as 0.1 and
// 1.0/3 as 0.333333333333333.
std::string Num(double v) {
  std::ostringstream out;
  out.precision(15);
  out << v;
  return out.str();
}

template <class A>
std::string Shape(const A& a) {
  return std::to_string(a.size());
}

// Gives, for each data set, its column count and the row count of its first column. Two sets, one
// with 3 columns of 10 rows and one with none, give [3x10 0x0].
template <class A3>
std::string Shape3(const A3& a) {
  std::string s = "[";
  for (size_t f = 0; f < a.size(); ++f) {
    if (f) s += " ";
    s += std::to_string(a[f].size()) + "x" + (a[f].empty() ? "0" : std::to_string(a[f][0].size()));
  }
  return s + "]";
}

// Joins the names with "|"; an empty list gives an empty string.
std::string Join(const String1Array& a) {
  std::string s;
  for (size_t i = 0; i < a.size(); ++i) s += (i ? "|" : "") + a[i];
  return s;
}

}  // namespace

// Writes the model's state as text, one keyword-led line per fact. Each per-item loop stops at the
// smaller of the count and the size of the matching name array.
std::string DumpModelState(const TEngineState& S) {
  std::ostringstream o;
  o << "ModelMode " << static_cast<int>(S.Model.ModelMode) << "\n";
  o << "ModelTitle " << S.Model.ModelTitle << "\n";
  o << "Exclusive " << (S.Model.Exclusive ? 1 : 0) << "\n";
  o << "Objective " << static_cast<int>(S.Model.Objective) << "\n";
  o << "Variables " << Join(S.Model.VariableNames) << "\n";
  o << "FixedOutputIndex " << S.Model.FixedOutputIndex << "\n";
  o << "OutputCount " << S.Model.OutputCount << "\n";
  o << "OutputNames " << Join(S.Model.OutputNames) << "\n";
  o << "DimCount " << S.Model.DimCount << "\n";
  o << "VarParameterCount " << S.Model.VarParameterCount << "\n";
  for (int p = 0; p < S.Model.ParameterCount && p < static_cast<int>(S.Model.ParameterNames.size());
       ++p) {
    o << "Parameter " << S.Model.ParameterNames[p];
    if (S.Model.IsVarParameter[p]) o << " var";
    if (S.Model.HasInitial[p]) o << " init=" << Num(S.Model.InitialValue[p]);
    if (S.Model.HasRange[p])
      o << " range=" << Num(S.Model.RangeLow[p]) << ":" << Num(S.Model.RangeHigh[p]);
    if (S.Model.HasBound[p]) {
      // A missing side is left blank, so a parameter with only a lower bound of 0 shows bounds=0:.
      o << " bounds=" << (S.Model.HasLower[p] ? Num(S.Model.LowerBound[p]) : std::string("")) << ":"
        << (S.Model.HasUpper[p] ? Num(S.Model.UpperBound[p]) : std::string(""));
    }
    if (S.Model.ParameterDigits[p] >= 0) o << " digits=" << S.Model.ParameterDigits[p];
    if (S.Model.IsInteger[p]) o << " integer";
    o << "\n";
  }
  for (int c = 0; c < S.Model.ConstantCount && c < static_cast<int>(S.Model.ConstantNames.size());
       ++c)
    o << "Constant " << S.Model.ConstantNames[c] << "=" << S.Model.ConstantValues[c] << "\n";
  for (int c = 0;
       c < S.Model.VarConstantCount && c < static_cast<int>(S.Model.VarConstantNames.size()); ++c) {
    o << "VarConstant " << S.Model.VarConstantNames[c] << " =";
    // Prints one value per row of VarConstantValues, and "?" where a row has no entry for this
    // constant.
    for (const auto& row : S.Model.VarConstantValues)
      o << " " << (c < static_cast<int>(row.size()) ? Num(row[c]) : "?");
    o << "\n";
  }
  for (int f = 0;
       f < S.Model.FunctionCount && f < static_cast<int>(S.Model.FunctionExpressions.size()); ++f)
    o << "Function " << S.Model.FunctionOutputs[f] << " <- " << S.Model.FunctionExpressions[f]
      << "\n";
  for (int i = 0; i < S.Model.ObjectiveCount && i < static_cast<int>(S.Model.ObjectiveTexts.size());
       ++i)
    o << "Objective " << S.Model.ObjectiveTexts[i] << "\n";
  for (int i = 0;
       i < S.Model.ConstraintCount && i < static_cast<int>(S.Model.ConstraintTexts.size()); ++i)
    o << "Constraint " << S.Model.ConstraintTexts[i]
      << (S.Model.ConstraintNonStrict[i] ? " <= 0" : " < 0") << "\n";
  o << "DataFileCount " << S.Model.DataFileCount << " TestFileCount " << S.Model.TestFileCount
    << "\n";
  for (int f = 0; f < S.Model.DataFileCount && f < static_cast<int>(S.Model.PointCount.size());
       ++f) {
    o << "DataSet " << f << " rows=" << S.Model.PointCount[f];
    if (f < static_cast<int>(S.Model.DataSetNames.size()) && !S.Model.DataSetNames[f].empty())
      o << " name=" << S.Model.DataSetNames[f];
    if (f < static_cast<int>(S.Model.IsDataFile.size()) && S.Model.IsDataFile[f]) o << " file";
    if (f < static_cast<int>(S.Model.IsTestFile.size()) && S.Model.IsTestFile[f]) o << " test";
    o << "\n";
  }
  o << "DataColumns " << Shape3(S.Model.DataColumns) << "\n";
  o << "TargetData " << Shape3(S.Model.TargetData) << "\n";
  if (S.Model.ModelMode == TModelMode::Program)
    o << "Program " << S.Model.ProgramStart << ":" << S.Model.ProgramEnd
      << (S.Model.BasicProgram ? " vb" : "") << "\n";
  return o.str();
}

}  // namespace qv
