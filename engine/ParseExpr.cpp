// The expression parser's own operations: its words, compiling a text
// once, and evaluating a compiled chain for one row or for columns.
#include "engine/ParseExpr.h"

#include <cmath>

#include "engine/expr/ExprBuiltins.h"
#include "engine/expr/ExprChain.h"

namespace qv {

using expr::TChain;

// The separators are copied from the model number form before the built-in words are registered,
// and those words receive the address of the pointer member random_ rather than the generator it
// points at now.
TExpressionParser::TExpressionParser() {
  table_.DecimalSeparator = ModelNumberForm().DecimalSeparator;
  table_.ArgumentSeparator = ModelNumberForm().ListSeparator;
  expr::RegisterBuiltinWords(table_, &random_);
}

// The chains go first because their steps point at words through TExprRec::Word; the created
// constants and the word list that own those words are cleared only after.
TExpressionParser::~TExpressionParser() {
  ClearCompiled();
  table_.Constants.Clear();
  table_.Words.Clear();
}

void TExpressionParser::BindVariable(const std::string& name, double* address) {
  table_.Add(std::make_unique<TDoubleVariable>(name, address));
}

void TExpressionParser::BindVariables(std::span<const std::string> names, double* addresses) {
  std::vector<std::unique_ptr<TOObject>> words;
  words.reserve(names.size());
  // The addresses are read as an array parallel to names: names[i] binds to addresses[i], so the
  // array must hold at least names.size() doubles.
  for (size_t i = 0; i < names.size(); ++i)
    words.push_back(std::make_unique<TDoubleVariable>(names[i], addresses + i));
  table_.Words.InsertAll(words);  // what stays in words is freed here
}

// Texts are keyed by their lower-case form, so after "A+b" gets index 0, "a+B" returns 0 again
// without compiling. A new chain's index is the count of chains before it.
int TExpressionParser::CompileText(const std::string& text) {
  if (text.empty()) return -1;
  const std::string key = LowerCase(text);
  auto it = indexByText_.find(key);
  if (it != indexByText_.end()) {
    currentIndex_ = it->second;
    current_ = compiled_[static_cast<size_t>(it->second)].get();
    return it->second;
  }
  // Compile runs before any member changes, so a syntax error thrown here leaves compiled_,
  // indexByText_ and current_ as they were.
  expr::TCompiler compiler(table_, text);
  std::unique_ptr<TChain> chain = compiler.Compile();
  const int index = static_cast<int>(compiled_.size());
  current_ = chain.get();
  compiled_.push_back(std::move(chain));
  indexByText_.emplace(key, index);
  currentIndex_ = index;
  return index;
}

TChain* TExpressionParser::ChainAt(int index) const {
  if (index < 0 || index >= static_cast<int>(compiled_.size()))
    throw EParserException(Format("List index out of bounds (%d)", index));
  return compiled_[static_cast<size_t>(index)].get();
}

// The fault flags are cleared before the run and tested once after it. The value is read first and
// thrown away when a flag is set, and current_ still names the faulting chain.
double TExpressionParser::EvaluateCompiled(int index) {
  if (index < 0) return AllOnesNaN();
  TChain* c = ChainAt(index);
  current_ = c;
  currentIndex_ = index;
  expr::PrepareFaultFlags();
  expr::RunSteps(*c);
  const double v = c->Last()->Result;
  if (expr::FaultFlags() != 0) throw EParserException(expr::TakeFaultMessage());
  return v;
}

std::string TExpressionParser::ResultAsText(int index) {
  const double v = EvaluateCompiled(index);
  // The index guard is needed because a negative index returns NaN without setting current_. For
  // example, 1.05 gives "True", 0.5 is formatted as a number, and NaN fails both comparisons and
  // is formatted too.
  if (index >= 0 && current_->Last()->Word->ResultKind() == rkBoolean) {
    if (std::isgreater(v, -0.1) && std::isless(v, 0.1)) return "False";
    if (std::isgreater(v, 0.9) && std::isless(v, 1.1)) return "True";
  }
  return Format(ModelNumberForm(), "%.10g", v);
}

int TExpressionParser::EvaluateCompiledColumn(int index, int rowCount,
                                              const TColumnBinding* bindings, int bindingCount,
                                              double* results, uint64_t DataGeneration) {
  // A negative rowCount returns 0 and writes nothing.
  if (rowCount <= 0) return rowCount < 0 ? 0 : rowCount;
  if (index < 0) {
    for (int r = 0; r < rowCount; ++r) results[r] = AllOnesNaN();
    return rowCount;
  }
  // An in-range index skips ChainAt; an out-of-range one goes through it only to raise its bounds
  // error.
  TChain* c = index < static_cast<int>(compiled_.size())
                  ? compiled_[static_cast<size_t>(index)].get()
                  : ChainAt(index);
  current_ = c;
  currentIndex_ = index;
  return expr::EvaluateColumn(*c, rowCount, bindings, bindingCount, results, DataGeneration);
}

int TExpressionParser::EvaluateCompiledColumnSquares(int index, int rowCount,
                                                     const TColumnBinding* bindings,
                                                     int bindingCount, double* results,
                                                     int ChunkRows, const double* target,
                                                     double& Squares, uint64_t DataGeneration) {
  // This covers the cases the chunked path does not take. Without results, a positive rowCount
  // returns 0, and otherwise Squares becomes 0. With results, the rows run as one column and the
  // squares are added row after row; an index below 0 makes every result NaN and so Squares NaN.
  if (rowCount <= 0 || index < 0 || ChunkRows <= 0) {
    if (!results) {
      // Nothing to sum, or rows that only run one by one.
      if (rowCount > 0) return 0;
      Squares = 0;
      return rowCount;
    }
    const int done =
        EvaluateCompiledColumn(index, rowCount, bindings, bindingCount, results, DataGeneration);
    if (done >= rowCount) {
      double sum = 0;
      for (int r = 0; r < rowCount; ++r) sum += (results[r] - target[r]) * (results[r] - target[r]);
      Squares = sum;
    }
    return done;
  }
  TChain* c = ChainAt(index);
  current_ = c;
  currentIndex_ = index;
  return expr::EvaluateColumnChunks(*c, rowCount, bindings, bindingCount, results, ChunkRows,
                                    target, Squares, DataGeneration);
}

void TExpressionParser::ClearCompiled() {
  compiled_.clear();
  indexByText_.clear();
  current_ = nullptr;
  currentIndex_ = -1;
}

int TExpressionParser::ResultKind(int index) const {
  // Unlike the other inspectors, which go through ChainAt, a bad index here gives -1 instead of
  // raising.
  if (index < 0 || index >= static_cast<int>(compiled_.size())) return -1;
  return compiled_[static_cast<size_t>(index)]->Last()->Word->ResultKind();
}

const std::string& TExpressionParser::CompiledText(int index) const { return ChainAt(index)->Text; }

int TExpressionParser::StepCount(int index) const { return ChainAt(index)->Count; }

size_t TExpressionParser::ColumnBufferBytes(int index) const {
  // This is capacity, not size, so it counts storage reserved by earlier, larger calls.
  return ChainAt(index)->Buffer.capacity() * sizeof(double);
}

TExprWord* TExpressionParser::FindWord(const std::string& name) const {
  // The name is lower-cased because the list stores lower-case names and compares them
  // case-sensitively.
  return table_.Words.Find(LowerCase(name));
}

}  // namespace qv
