// The elementary functions of the expression evaluator (exp, the
// logarithms, the circular and hyperbolic functions and their inverses,
// atan2 and the real power): exp and the power its own
// (engine/expr/ExprElementaryExp.inc, engine/expr/ExprElementaryPow.inc),
// the others SLEEF's 1-ULP functions.
//
// Every processor computes the same function, bit for bit, so that a model
// gives the same results on any machine, in forms that give the same bits:
// of two lanes for one value (rows, and blocks on a processor without AVX2
// and FMA), of four (blocks and machine code with AVX2 and FMA) and of
// eight (with AVX-512F besides). Exp and the power are built from
// correctly rounded additions and multiplications only, with no fused
// multiply-add; the
// others are SLEEF's deterministic class without fused multiply-add
// ("cinz"). SLEEF's FMA class ("finz") is faster where the processor has
// FMA but is another function (its exp differs in the last bit for about
// one argument in ten), which a processor without FMA cannot compute at
// all.
//
// Faults: the evaluator reads arithmetic faults from the floating-point
// status flags (engine/expr/ExprBuiltins.h), and the routines neither raise
// the flags a C library raises nor keep from raising others on the way
// (in SLEEF's, a conversion of an infinite intermediate raises "invalid").
// Each call therefore puts back the flags it found when the routine changed
// them (a block whose arguments all lie where the vector routine raises
// nothing of its own skips that, engine/expr/ExprElementaryVector.inc) and
// raises, from the arguments and the result, what the C library raises:
//   a NaN from arguments that are not NaN       invalid operation;
//   an infinity from finite arguments           division by zero at a pole
//                                               (ln, log10, arctanh of +-1,
//                                               0 to a negative power),
//                                               overflow otherwise.
// Internal to the engine's expression compiler.
#pragma once

#include <sleef.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/expr/ExprElementaryBlocks.h"
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace qv::expr {

enum class TElementary : uint8_t {
  Exp,
  Ln,
  Log10,
  Sin,
  Cos,
  Tan,
  ArcSin,
  ArcCos,
  ArcTan,
  Sinh,
  Cosh,
  Tanh,
  ArcSinh,
  ArcCosh,
  ArcTanh,
};
constexpr int kElementaryCount = static_cast<int>(TElementary::ArcTanh) + 1;

// The routines chosen for this processor (set before main; narrowed only
// by LimitElementaryWidth); those for one value give the same bits at
// every width.
struct TElementaryRoutines {
  double (*Row[kElementaryCount])(double);
  double (*ArcTan2)(double, double);
  double (*Power)(double, double);
  int BlockWidth;              // rows per routine call in the block functions below: 1, 4 or 8
  TElementaryBlocks Blocks;    // the block loops of that width (null for width 1)
  TElementaryKernels Kernels;  // the machine code's routines (null without AVX2 and FMA)
};
static_assert(kElementaryFunctions == kElementaryCount);
extern const TElementaryRoutines& gElementary;

// The widths the routines come in, as BlockWidth: 8 (AVX-512F besides
// AVX2 and FMA), 4 (AVX2 and FMA) and 1 (neither: scalar routines only,
// and no machine code). Those this process uses, widest first; 1 is always
// among them. A process uses every width its processor can run, or only
// those up to the one that the environment variable QV_ELEMENTARY_WIDTH
// names when it starts: "avx2" (4) or "none" (1), so that the whole
// program, tests included, runs as on a processor without the wider
// instructions ("avx512" and other values set no limit).
std::vector<int> ElementaryWidths();
// For tests, so that each width runs on a processor that has a wider one:
// the routines of the widest of ElementaryWidths() that is not wider than
// width (1 for anything below 4; a width above the widest gives the
// widest). Returns the width now in force. Call it only while nothing
// evaluates; a chain compiled or evaluated before keeps what it computed
// then (folded constants, kept values, machine code), so compile again
// after a change.
int LimitElementaryWidth(int width);

// Floating-point status of the SSE unit (flags and modes).
inline unsigned ElementaryStatus() {
#if defined(__SSE__)
  return _mm_getcsr();
#else
  return static_cast<unsigned>(std::fetestexcept(FE_ALL_EXCEPT));
#endif
}
inline void RestoreElementaryStatus(unsigned status) {
#if defined(__SSE__)
  _mm_setcsr(status);
#else
  std::feclearexcept(FE_ALL_EXCEPT);
  std::feraiseexcept(static_cast<int>(status));
#endif
}

// Raises the faults in flags (of FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW). On
// x86-64 through SSE arithmetic that makes the fault (0/0, 1/0,
// DBL_MAX*DBL_MAX), so the flags land in the SSE status register, where the
// evaluator's own SSE steps raise theirs (the C library's feraiseexcept
// sets some of them in the x87 status word instead). The operations are
// written in assembly so the compiler can neither fold nor drop them.
inline void RaiseFaultFlags(int flags) {
#if defined(__x86_64__)
  if (flags & FE_INVALID) {
    double z = 0.0;
    __asm__ volatile("divsd %0, %0" : "+x"(z));
  }
  if (flags & FE_DIVBYZERO) {
    double one = 1.0;
    const double z = 0.0;
    __asm__ volatile("divsd %1, %0" : "+x"(one) : "x"(z));
  }
  if (flags & FE_OVERFLOW) {
    double m = DBL_MAX;
    __asm__ volatile("mulsd %0, %0" : "+x"(m));
  }
#else
  if (flags) std::feraiseexcept(flags);
#endif
}

// Raises what the C library raises for result r of arguments whose
// finiteness and NaN-ness are given (see the top of this file).
inline void RaiseElementaryFault(bool argumentNaN, bool argumentsFinite, bool pole, double r) {
  if (std::isnan(r) && !argumentNaN)
    RaiseFaultFlags(FE_INVALID);
  else if (std::isinf(r) && argumentsFinite)
    RaiseFaultFlags(pole ? FE_DIVBYZERO : FE_OVERFLOW);
}

constexpr bool IsPole(TElementary k) {
  return k == TElementary::Ln || k == TElementary::Log10 || k == TElementary::ArcTanh;
}

// One value of function K, with the C library's fault flags.
template <TElementary K>
inline double ElementaryRow(double a) {
  const unsigned status = ElementaryStatus();
  const double r = gElementary.Row[static_cast<int>(K)](a);
  constexpr unsigned kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
  if ((ElementaryStatus() ^ status) & kFlags) RestoreElementaryStatus(status);
  if (!std::isfinite(r)) RaiseElementaryFault(std::isnan(a), std::isfinite(a), IsPole(K), r);
  return r;
}

// arctan2(a, b), with the C library's fault flags.
double ElementaryArcTan2(double a, double b);
// a^b by the evaluator's pow for an exponent that is not an integer (the language's
// power handles the integers itself); a NaN argument gives NaN.
double ElementaryPower(double a, double b);

// The same over n rows: r[i] = K(a[i]), bit for bit as ElementaryRow, with
// the flags the rows one by one would leave.
void ElementaryBlock(TElementary K, double* r, const double* a, int n);
void ElementaryArcTan2Block(double* r, const double* a, const double* b, int n);
// The language's real power over n rows (PowerRow for one row: the
// rules of exponent 0, base 0 and integral exponents, else
// ElementaryPower), with exponent column b, or one exponent *b for every
// row when ScalarExponent.
void ElementaryPowerBlock(double* r, const double* a, const double* b, int n, bool ScalarExponent,
                          double (*PowerRow)(double, double));

// RaiseFaultFlags for the vector files, which share no inline function.
void RaiseFaultFlagsOutOfLine(int flags);

}  // namespace qv::expr
