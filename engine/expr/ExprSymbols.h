// What the stages of the expression compiler and evaluator take from the
// parser that runs them (engine/ParseExpr.h): the symbol table a
// compilation reads and adds to, and the binding of a variable to a column
// of values. The parser owns one table and fills it; the stages see the
// table alone, never the parser.
#pragma once

#include <memory>

#include "engine/OObjects.h"
#include "engine/ParseClass.h"

namespace qv {

// One column of a column evaluation: the variable bound to Address takes
// Values[row] for each row.
struct TColumnBinding {
  double* Address;
  const double* Values;
};

namespace expr {

// The words of one parser and how it reads a text.
struct TWordTable {
  TWordTable() : Words(30), Constants(10) {}
  TWordTable(const TWordTable&) = delete;
  TWordTable& operator=(const TWordTable&) = delete;

  // Every word a text may name: the built-in words, the bound variables
  // and the variables that compilations made for names no word had.
  TExpressList Words;
  // Literals, string constants and folded constants made while compiling.
  TOCollection Constants;
  char Marker = '$';  // introduces a hexadecimal literal
  char ArgumentSeparator = ',';
  char DecimalSeparator = '.';
  // Constant sub-trees are folded into constants while compiling.
  bool FoldConstants = true;

  // Adds a word; a name already present keeps the old word and the new one
  // is freed.
  void Add(std::unique_ptr<TExprWord> Word) { Words.Insert(Word); }
};

}  // namespace expr
}  // namespace qv
