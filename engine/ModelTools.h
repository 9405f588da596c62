// Small text helpers shared by the model readers (internal to the engine).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/EngineModel.h"
#include "engine/EngineTypes.h"
#include "engine/FitHost.h"

namespace qv {

class TEngineState;
class TRandomGenerator;

namespace modeltools {

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);
// The text before the first "//", trimmed.
std::string CutComment(std::string_view s);
// Every blank (and other white space) removed.
std::string RemoveBlanks(std::string_view s);
bool IsWordChar(char c);  // letter, digit or "_"
// A text as a message quotes it: the whole text when it has at most Shown
// bytes, else its start (cut before a character, not inside one) and "...".
std::string TextStart(std::string_view Text, size_t Shown);
// A data row as a message quotes it: at most its first 100 bytes.
inline std::string RowExcerpt(std::string_view Row) { return TextStart(Row, 100); }
// A plain number in the model language's one number form (no expression).
bool TryNumber(const std::string& s, double& value);
// A number, else the value of the text compiled as an expression of
// numbers and built-in words, whose "random" and "randg" draw from Random
// (the engine's generator; null: a generator of the expression's own).
// False when neither works or the result is not a number.
bool TryValue(const std::string& s, double& value, TRandomGenerator* Random = nullptr);
// Whether a prepared line starts a data section ("data" as a word,
// "datafile", any letter case) or the program block ("startprogram").
bool IsDataLine(std::string_view line);
bool IsProgramStart(std::string_view line);
// Keyword of a statement (text before the first blank or ";", lower case)
// and its text (between that blank and the first ";").
std::string Keyword(std::string_view line);
std::string StatementText(std::string_view line);
// The replacement text of a constant: the value text itself when it is an
// unsigned plain number, else the value in brackets, so that the value
// keeps its meaning inside a larger expression.
std::string ConstantReplacement(const std::string& value);
// Which brackets hide the commas inside them from SplitAtCommas.
enum class TCommaBrackets { None, Square, RoundAndSquare };
// The fields between the commas of s that stand outside the given brackets;
// empty fields are kept, nothing is trimmed.
std::vector<std::string> SplitAtCommas(std::string_view s,
                                       TCommaBrackets Brackets = TCommaBrackets::None);
// Top-level split at "," (outside round and square brackets).
inline std::vector<std::string> SplitTopLevel(std::string_view s) {
  return SplitAtCommas(s, TCommaBrackets::RoundAndSquare);
}

// Whether a name stands in any of a list of texts, as plain text (also
// inside a longer word). A name that is a whole word of some text (a run of
// letters, digits and "_") is found in the set of those words, at the same
// cost for many names as for one; any other name is looked for in each
// text. The texts must outlive the object.
class TTextWords {
 public:
  explicit TTextWords(const std::vector<std::string>& Texts);
  bool Occurs(std::string_view Name) const;

 private:
  const std::vector<std::string>& texts_;
  std::unordered_set<std::string_view> words_;
};

}  // namespace modeltools

// The constants of a model put into a text as whole words: Apply gives what
// ReplaceModelNames gives when it is called with each constant in turn
// (its name, ConstantReplacement of its value), in declaration order, the
// text lower case but for what the last constant put in. When every name is
// a word of ASCII letters and digits, that is one pass over the text: each
// word is replaced by the first constant of its name (letter case
// ignored), whose replacement has itself been taken through the constants
// after it, once. Otherwise the constants are put in one after another.
// The constants are those the model holds at each call (ConstantCount),
// which may have grown since the last.
class TConstantReplacer {
 public:
  explicit TConstantReplacer(const TEngineModel& Model) : model_(Model) {}
  std::string Apply(std::string_view Text);

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // Takes in the constants declared since the last call.
  void TakeConstants();
  // Text through the constants From.. in turn.
  std::string ApplyFrom(std::string_view Text, size_t From);
  // The constant of the lower-case word Word first at or after From, or
  // kNone.
  size_t Find(std::string_view Word, size_t From) const;
  // The replacement of constant Index taken through the constants after it.
  const std::string& Expanded(size_t Index);

  const TEngineModel& model_;
  size_t taken_ = 0;
  bool words_ = true;  // every name taken is a word of ASCII letters and digits
  // The first and the last constant of each lower-case name, and for each
  // constant the next one of its name (kNone: none).
  std::unordered_map<std::string, std::pair<size_t, size_t>> byName_;
  std::vector<size_t> next_;
  std::vector<std::string> replacements_;  // ConstantReplacement of each
  // Expanded of each constant, valid where made in this generation: a new
  // constant may change any of them.
  std::vector<std::string> expanded_;
  std::vector<unsigned> expandedIn_;
  unsigned generation_ = 1;
};

// SplitDataRow that also tells whether it has shown a message itself (the
// column-count warning), so that the caller adds no second one.
bool SplitDataRowChecked(TEngineState& State, TFitHost& Host, std::string_view Text, int Column,
                         int Row, bool& Reported);
// Appends the rows of the data set CurrentFile to its DataColumns one
// after another, a value to each column from the first. The first row of
// the model counts the columns (ColumnCount) as SplitDataRowChecked does;
// the first row of the set makes its columns, each with room for RowsRoom
// values. Append is false when a field is not a number or there are more
// fields than columns (no message), or after the column-count warning
// (Reported). The set's columns belong to the reader while it reads.
class TDataRowReader {
 public:
  TDataRowReader(TEngineState& State, TFitHost& Host, size_t RowsRoom);
  bool Append(std::string_view Row, bool& Reported);
  // A text of rows of less than this many bytes is read row by row.
  static constexpr size_t kPlainTextBytes = size_t{1} << 20;
  // The rows of Text after the first row (its lines, blank ones skipped),
  // read on the evaluation threads when every row is of plain numbers
  // between blanks, Values of them: the count of rows added, each as Append
  // adds it. -1, nothing added, for any other text, a small one, or one
  // thread: Append then reads its rows one by one.
  long AppendPlainRows(std::string_view Text, int Values);

 private:
  // A row of plain numbers between blanks, read without looking for the
  // other separators; false (nothing stored) for any other row.
  bool AppendPlain(std::string_view Text);

  TEngineState& state_;
  TFitHost& host_;
  size_t room_;
  std::vector<Double1Array*> columns_;
};
// A number of a data row, read where it stands: what TryNumber takes, with
// the same value.
bool ReadDataNumber(std::string_view Text, double& Value);
// A "datafile" name without surrounding double quotes, relative names
// resolved against the model's folder.
std::string ResolveDataFileName(const TEngineState& S, const std::string& Name);
// The rows of a data file: its lines cut at "//" (a comment) and trimmed,
// those that are empty then skipped (a UTF-8 byte-order mark skipped too),
// with their 1-based line numbers in the file when LineNumbers is given.
// False when the file is missing, not a file, or cannot be read; Error then
// says which ("<file>: no such file", "<file>: cannot be read (...)").
// Stop, when given, is asked after each piece of the file read and each
// row, with the bytes it took: true ends the read with false and an empty
// Error (the model reader's stop, ModelReadStopped).
using TReadStop = std::function<bool(size_t Bytes)>;
bool ReadDataFileLines(const std::string& FileName, std::vector<std::string>& Rows,
                       std::vector<int>* LineNumbers = nullptr, std::string* Error = nullptr,
                       const TReadStop& Stop = {});
// The bytes of a file in one block, which is not cleared before they are
// read into it.
struct TFileText {
  std::unique_ptr<char[]> Bytes;
  size_t Size = 0;
  std::string_view View() const { return {Bytes.get(), Size}; }
};
// The whole text of a data file, read into one block in pieces of
// kDataReadPiece bytes (Stop asked after each); false (Error as there) when
// it is missing, not a regular file (a pipe is refused without waiting for
// a writer), larger than the memory available ("<file>: too large to open:
// it holds N MB, and only M MB of memory are available"), or cannot be
// read. No more is read than the size the file had when it was opened.
bool ReadDataFile(const std::string& FileName, TFileText& Text, std::string* Error,
                  const TReadStop& Stop = {});
// A piece takes a few milliseconds from the page cache, and some tens from
// a slow disk: a stop is seen well within a second.
constexpr size_t kDataReadPiece = size_t{4} << 20;
// The message of a data file that could not be read: "File "<name>" not
// exist!" when nothing stands under its path, else "Cannot open file
// "<name>"." (a folder, a pipe, a file too large or unreadable); Why, the
// reader's reason, follows on the next line.
std::string DataFileErrorMessage(const std::string& ShownName, const std::string& Path,
                                 const std::string& Why);
// The rows of a data file's text one after another, as ReadDataFileLines
// gives them (each line cut at "//" and trimmed, empty ones skipped, a
// UTF-8 byte-order mark before the first skipped), in place: Line() is the
// 1-based line in the file of the row given last.
class TDataFileRows {
 public:
  explicit TDataFileRows(std::string_view Text) : rest_(Text) {}
  bool Next(std::string_view& Row);
  int Line() const { return line_; }
  // The text after the row given last; Skip gives up the rest.
  std::string_view Rest() const { return rest_; }
  void Skip() { rest_ = {}; }

 private:
  std::string_view rest_;
  int line_ = 0;
};
// The same rows as views into Text, which holds the whole file: one read
// and no copy per row (a data file may have millions of rows).
bool ReadDataFileText(const std::string& FileName, TFileText& Text,
                      std::vector<std::string_view>& Rows, std::vector<int>* LineNumbers,
                      std::string* Error, const TReadStop& Stop = {});
// Empties the title, the exclusive flag and the lists every model reader
// fills (names, texts, bounds and their flags, digits, data-set sizes); the
// counts and the lists of one kind of model are the reader's own.
void ClearModelLists(TEngineState& S);
// Sizes DataColumns, InputData ([f][Inputs][rows]) and the output arrays
// per data set from PointCount.
void SizeDataArrays(TEngineState& S, int Inputs);
// An "exclusive" statement: the model runs the encode-decode genetic
// algorithm with whole genes (ReadSearchSettings decides the run's coding
// from the flag); the parameters read after it need both bounds.
void ApplyExclusive(TEngineState& S);
// The refusal of a parameter without both bounds in encode-decode mode.
std::string NoGeneBoundsMessage(const std::string& Parameter);
}  // namespace qv
