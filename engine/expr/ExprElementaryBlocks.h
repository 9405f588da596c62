// The vector block loops of the elementary functions, one set per width:
// four rows per routine call in engine/expr/ExprElementaryAvx2.cpp (a processor
// with AVX2 and FMA), eight in engine/expr/ExprElementaryAvx512.cpp (one that
// also has AVX-512F), both from one body (engine/expr/ExprElementaryVector.inc).
// Those files are built with the wider instructions, so this header holds
// declarations only: no inline function that other files share.
#pragma once

#include <cstdint>

namespace qv::expr {

// One instruction of the program that computes the argument of an
// elementary function (ProgramBlock below): a fused program of one
// accumulator (engine/expr/ExprFused.h), run on a vector of rows at a time
// in registers instead of a pass over the block per instruction. Each form
// computes the same IEEE operations in the same order as its fused loop:
//   Load      a = X
//   Pair      a = X op2 Y
//   Acc       a = a op X, or X op a when Reversed
//   PairAcc   a = (X op2 Y) op S, or S op (X op2 Y) when Reversed
//   Term      a = a op (X op2 Y), or (X op2 Y) op a when Reversed
//   Neg, Square, Cube
//   Sum       the sum loop of Terms products, Lead and Sub as PickSumLoop.
// Operations are numbered as the fused programs' (add, sub, mul, div);
// XS and YS: X and Y are one value for every row. Operands are ptr[Args[i]]
// (a column, or one value where the form says so).
enum : uint8_t {
  kLaneNone,
  kLaneLoad,
  kLanePair,
  kLaneAcc,
  kLanePairAcc,
  kLaneTerm,
  kLaneNeg,
  kLaneSquare,
  kLaneCube,
  kLaneSum
};
constexpr int kLaneArgs = 9;  // operands of one instruction at most
// Codes of one program at most as ProgramBlock runs it: one per
// instruction, two for a pair taken with a value (PairAcc) and for a term,
// one per product of a sum and one for its lead.
constexpr int kMaxLaneCodes = 16;

// (No member initialisers: a constructor would be an inline function that
// the files of the wider instructions share; made as TLaneStep{}.)
struct TLaneStep {
  uint8_t Form;
  uint8_t Op, Op2;
  bool Reversed, XS, YS;
  uint8_t Terms, Lead, Sub;
  uint32_t Args[kLaneArgs];
};

// The contracts of ElementaryBlock, ElementaryArcTan2Block and
// ElementaryPowerBlock (engine/expr/ExprElementary.h); Pole: an infinity from a
// finite argument is a division by zero.
struct TElementaryBlocks {
  void (*Block)(int K, bool Pole, double* r, const double* a, int n);
  void (*ArcTan2)(double* r, const double* a, const double* b, int n);
  void (*Power)(double* r, const double* a, const double* b, int n, bool ScalarExponent,
                double (*PowerRow)(double, double));
};

// Block of the function K on the argument that the program code (count
// instructions, operands through ptr) computes for each row, in one pass:
// the arguments are also stored at a, and each row's values and faults (the
// program's and the function's) are those of the program's fused loops
// followed by Block. ProgramBlockOf<W>: that of the block loops W rows wide
// (4 or 8), only for a processor with the instructions of their file.
using TProgramBlock = void (*)(int K, bool Pole, double* r, double* a, const TLaneStep* code,
                               int count, const double* const* ptr, int n);
template <int W>
TProgramBlock ProgramBlockOf();
template <>
TProgramBlock ProgramBlockOf<4>();
template <>
TProgramBlock ProgramBlockOf<8>();
// The values of a program (code, count instructions, operands through ptr)
// for n rows into r, and their squares (r - target)^2 added to the sixteen
// running sums lanes, row i to lanes[i % 16] in row order, as the column
// evaluation adds them; each row's values and faults those of the
// program's fused loops followed by that sum. ProgramSquaresOf<W> as
// ProgramBlockOf<W>.
using TProgramSquares = void (*)(double* r, const TLaneStep* code, int count,
                                 const double* const* ptr, int n, const double* target,
                                 double* lanes);
template <int W>
TProgramSquares ProgramSquaresOf();
template <>
TProgramSquares ProgramSquaresOf<4>();
template <>
TProgramSquares ProgramSquaresOf<8>();

// The routines of a chain's machine code (engine/expr/ExprMachineCode.h), by
// the vector convention of System V: eight rows as two halves of four,
// lo and hi (the power's exponents after them), in ymm0 and ymm1 (ymm2 and
// ymm3); the results of lo returned in ymm0 and those of hi stored at
// high (rdi); the lanes whose result the routine cannot vouch for (an
// argument outside the range where the routine raises nothing of its own, a
// result that calls for a fault, a row the language's power rules decide)
// added, lane i as bit i, to *bad (rsi). Declared without their vector
// types, which only the files built with them use:
//   __m256d f(__m256d lo, __m256d hi, double* high, unsigned* bad);
//   __m256d power(__m256d alo, __m256d ahi, __m256d blo, __m256d bhi,
//                 double* high, unsigned* bad).
// Per function in the order of TElementary, null where no argument is
// worth the call (arcsin, arccos, arcsinh: their routines raise on
// ordinary arguments).
constexpr int kElementaryFunctions = 15;
using TElementaryKernel = const void*;
// Where the vectors are eight rows wide, the machine code calls the
// routine itself (Wide, by the same convention with a 512-bit vector in
// zmm0) and judges its arguments against the quiet range [QuietLow,
// QuietHigh] and its results for finiteness as the routines above do.
struct TElementaryKernels {
  TElementaryKernel Function[kElementaryFunctions];
  TElementaryKernel Power;
  TElementaryKernel Wide[kElementaryFunctions];
  double QuietLow[kElementaryFunctions], QuietHigh[kElementaryFunctions];
};

// Only for a processor with the instructions of each file.
TElementaryBlocks ElementaryBlocksAvx2();
TElementaryBlocks ElementaryBlocksAvx512();
TElementaryKernels ElementaryKernelsAvx2();
TElementaryKernels ElementaryKernelsAvx512();

}  // namespace qv::expr
