/*
 * Implements the expression words: constants, variables, structural tokens, functions and string
 * comparisons. Each word holds the procedure that computes its step. A word list keeps the words
 * sorted by their lower-cased name. Value words share ExprValueProc, which copies a step's first
 * argument into its result, and a block form that copies a whole run.
 */
#include "engine/ParseClass.h"

#include <cstring>
#include <limits>

#include "engine/NumberForms.h"

namespace qv {

namespace {

void StringCompareProc(TExprRec* step) {
  step->Result = static_cast<TLogicalStringOper*>(step->Word)->Compare();
}

}  // namespace

// With every bit set, the exponent is all ones and the fraction is non-zero, which makes a NaN. It
// marks a value not yet given, for empty constant text and for string constants.
double AllOnesNaN() {
  const uint64_t bits = ~uint64_t{0};
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void ExprValueProc(TExprRec* step) { step->Result = *step->Args[0]; }

// Block form of ExprValueProc: copies count values from the first argument array into result.
void ExprValueBlock(double* result, const double* const* args, int count) {
  const double* a = args[0];
  for (int i = 0; i < count; ++i) result[i] = a[i];
}

// ---- TExprWord ------------------------------------------------------------

TExprWord::TExprWord(const std::string& name, TExprProc proc)
    : name_(LowerCase(name)), proc_(proc) {}
TExprWord::~TExprWord() = default;
// Base defaults: a plain word has no text, does not vary, is real, takes no arguments and has no
// value address; subclasses override what differs.
bool TExprWord::IsOperator() const { return false; }
std::string TExprWord::TextValue() const { return std::string(); }
bool TExprWord::IsVarying() const { return false; }
int TExprWord::ResultKind() const { return rkReal; }
int TExprWord::ArgumentCount() const { return 0; }
double* TExprWord::ValueAddress() { return nullptr; }

// ---- Constants and variables ---------------------------------------------

TDoubleConstant::TDoubleConstant(const std::string& name, const std::string& valueText)
    : TExprWord(name, &ExprValueProc),
      value_(valueText.empty() ? AllOnesNaN() : StrToFloat(valueText, ModelNumberForm())) {
  // value_ now holds the text read in the model number form, or the NaN marker when the text was
  // empty.
  SetBlockProc(&ExprValueBlock);
}

TDoubleConstant::TDoubleConstant(const std::string& name, double value)
    : TExprWord(name, &ExprValueProc), value_(value) {
  SetBlockProc(&ExprValueBlock);
}

TBooleanConstant::TBooleanConstant(const std::string& name, double value)
    : TDoubleConstant(name, value) {}
int TBooleanConstant::ResultKind() const { return rkBoolean; }

TGeneratedVariable::TGeneratedVariable(const std::string& name)
    : TDoubleConstant(name, std::string()) {}
// A generated variable starts as the NaN-valued constant but reports itself as varying, with its
// result kind taken from kind_.
bool TGeneratedVariable::IsVarying() const { return true; }
int TGeneratedVariable::ResultKind() const { return kind_; }

TDoubleVariable::TDoubleVariable(const std::string& name, double* address)
    : TExprWord(name, &ExprValueProc), address_(address) {
  SetBlockProc(&ExprValueBlock);
}
bool TDoubleVariable::IsVarying() const { return true; }

TStringConstant::TStringConstant(const std::string& text)
    : TExprWord(text, &ExprValueProc), number_(AllOnesNaN()) {
  // Only one enclosing pair of single quotes is stripped: 'abc' stores abc, while a lone quote is
  // shorter than two characters and is stored as it is.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
    value_ = text.substr(1, text.size() - 2);
  else
    value_ = text;
  SetBlockProc(&ExprValueBlock);
}
int TStringConstant::ResultKind() const { return rkString; }

// ---- Structural words -------------------------------------------------------

TLeftBracket::TLeftBracket(const std::string& name) : TExprWord(name, nullptr) {}
// Brackets and the comma carry no procedure; only their result kind marks them.
int TLeftBracket::ResultKind() const { return rkLeftBracket; }
TRightBracket::TRightBracket(const std::string& name) : TExprWord(name, nullptr) {}
int TRightBracket::ResultKind() const { return rkRightBracket; }
TComma::TComma(const std::string& name) : TExprWord(name, nullptr) {}
int TComma::ResultKind() const { return rkComma; }

// ---- Functions --------------------------------------------------------------

TFunction::TFunction(const std::string& name, int precedence, bool isOperator, int argumentCount,
                     TExprProc proc)
    : TExprWord(name, proc),
      isOperator_(isOperator ? 1 : 0),
      precedence_(precedence),
      argumentCount_(argumentCount) {
  // More than four arguments is refused at construction with a parser error.
  if (argumentCount > 4) throw EParserException("Too many arguments");
}

TFunction::TFunction(const std::string& name, int argumentCount, TExprProc proc)
    : TFunction(name, 0, false, argumentCount, proc) {}

bool TFunction::IsOperator() const { return isOperator_ != 0; }
int TFunction::ArgumentCount() const { return argumentCount_; }
bool TVaryingFunction::IsVarying() const { return true; }
int TBooleanFunction::ResultKind() const { return rkBoolean; }

// ---- String comparison ----------------------------------------------------

TLogicalStringOper::TLogicalStringOper(const std::string& op, TExprWord* left, TExprWord* right)
    : TExprWord(op, &StringCompareProc), code_(0), left_(left), right_(right) {
  // The operator text picks the code Compare switches on: = 0, > 1, < 2, >= 3, <= 4; any other
  // text is a parser error.
  if (op == "=")
    code_ = 0;
  else if (op == ">")
    code_ = 1;
  else if (op == "<")
    code_ = 2;
  else if (op == ">=")
    code_ = 3;
  else if (op == "<=")
    code_ = 4;
  else
    throw EParserException(op + " is not a valid string operand");
}

int TLogicalStringOper::ResultKind() const { return rkBoolean; }

double TLogicalStringOper::Compare() const {
  const std::string a = left_->TextValue();
  const std::string b = right_->TextValue();
  // Byte by byte, unsigned, as zero-terminated strings compare.
  const int c = std::strcmp(a.c_str(), b.c_str());
  // Example: "abc" against "abd" gives c < 0, so < yields 1.0 and >= yields 0.0.
  bool holds = false;
  switch (code_) {
    case 0:
      holds = c == 0;
      break;
    case 1:
      holds = c > 0;
      break;
    case 2:
      holds = c < 0;
      break;
    case 3:
      holds = c >= 0;
      break;
    default:
      holds = c <= 0;
      break;
  }
  return holds ? 1.0 : 0.0;
}

// ---- Word list --------------------------------------------------------------

int TExpressList::Compare(const void* key1, const void* key2) const {
  return std::strcmp(static_cast<const std::string*>(key1)->c_str(),
                     static_cast<const std::string*>(key2)->c_str());
}

// The key is the address of the word's stored name, which Compare casts back to std::string; Find
// passes the address of its own name the same way.
const void* TExpressList::KeyOf(const TOObject* item) const {
  return &static_cast<const TExprWord*>(item)->Name();
}

TExprWord* TExpressList::Insert(std::unique_ptr<TExprWord>& Word) {
  std::unique_ptr<TOObject> item(Word.release());
  TOObject* inserted = TSortedCollection::Insert(item);
  // When the word was taken, item is null and Word is emptied; when it was refused, ownership goes
  // back to the caller through Word.
  Word.reset(static_cast<TExprWord*>(item.release()));  // back to the caller when refused
  return static_cast<TExprWord*>(inserted);
}

TExprWord* TExpressList::Find(const std::string& name) const {
  int i = 0;
  // The match is exact by bytes on the name; the result is the word at the found position.
  if (!Search(&name, i)) return nullptr;
  return Word(i);
}

}  // namespace qv
