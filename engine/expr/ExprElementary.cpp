// The choice of routines for this processor (the evaluator's exp, SLEEF's
// for the others), and the row and block forms of the elementary functions
// built on them.
#include "engine/expr/ExprElementary.h"

#include <sleef.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
namespace qv::expr {
namespace {
// The two lanes of the evaluator's exp (engine/expr/ExprElementaryExp.inc)
// in SSE2.
struct TExpLanes {
  using X = __m128d;
  using U = unsigned long long __attribute__((vector_size(16)));
  static X Gather(const double* t, U j) { return _mm_setr_pd(t[j[0]], t[j[1]]); }
  template <class M>
  static bool All(M m) {
    return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 3;
  }
};
}  // namespace
}  // namespace qv::expr
#include "engine/expr/ExprElementaryExp.inc"
#include "engine/expr/ExprElementaryPow.inc"
#endif

namespace qv::expr {

namespace {

// Every width computes the evaluator's own exp and, for the other
// functions, SLEEF's deterministic class without fused multiply-add, which
// every processor runs and whose forms (scalar, two, four and eight lanes)
// give the same bits. One value goes through the two-lane form (of SSE4.1
// from width 4 on, else of SSE2), which costs about half what the scalar
// form, built for the oldest processors, costs; blocks go through the
// vectors of four and eight. (SLEEF's FMA class is another function: its
// results differ in the last bit for some arguments, and a processor
// without FMA cannot compute them.)
#if defined(__SSE2__)
template <auto F>
double Lane(double a) {
  return _mm_cvtsd_f64(F(_mm_set1_pd(a)));
}
// One value of exp through its two-lane form, at every width.
double ExpRow(double a) { return _mm_cvtsd_f64(ExpLanes<TExpLanes>(_mm_set1_pd(a))); }
#define QV_EXP_ROW(form) &ExpRow
// One value of the power through its two-lane form
// (engine/expr/ExprElementaryPow.inc), at every width.
double PowRow(double a, double b) {
  return _mm_cvtsd_f64(PowLanes<TExpLanes>(_mm_set1_pd(a), _mm_set1_pd(b)));
}
#define QV_POW_ROW(form) &PowRow
template <auto F>
double Lanes(double a, double b) {
  return _mm_cvtsd_f64(F(_mm_set1_pd(a), _mm_set1_pd(b)));
}
#define QV_ROW(f, form) &Lane<&Sleef_cinz_##f##d2_u10##form>
#define QV_PAIR(f, form) &Lanes<&Sleef_cinz_##f##d2_u10##form>
#else
template <auto F>
double Lane(double a) {
  return F(a);
}
template <auto F>
double Lanes(double a, double b) {
  return F(a, b);
}
#define QV_ROW(f, form) &Lane<&Sleef_cinz_##f##d1_u10purec>
#define QV_PAIR(f, form) &Lanes<&Sleef_cinz_##f##d1_u10purec>
#define QV_EXP_ROW(form) QV_ROW(exp, form)
#define QV_POW_ROW(form) QV_PAIR(pow, form)
#endif
#define QV_ROUTINES(form)                                                               \
  TElementaryRoutines {                                                                 \
    {QV_EXP_ROW(form),    QV_ROW(log, form),   QV_ROW(log10, form), QV_ROW(sin, form),  \
     QV_ROW(cos, form),   QV_ROW(tan, form),   QV_ROW(asin, form),  QV_ROW(acos, form), \
     QV_ROW(atan, form),  QV_ROW(sinh, form),  QV_ROW(cosh, form),  QV_ROW(tanh, form), \
     QV_ROW(asinh, form), QV_ROW(acosh, form), QV_ROW(atanh, form)},                    \
        QV_PAIR(atan2, form), QV_POW_ROW(form), 1, {nullptr, nullptr, nullptr}, {}      \
  }
constexpr TElementaryRoutines kRowRoutines = QV_ROUTINES(sse2);
#if defined(__x86_64__) || defined(__i386__)
constexpr TElementaryRoutines kRowRoutinesSse4 = QV_ROUTINES(sse4);
#endif
#undef QV_ROUTINES
#undef QV_PAIR
#undef QV_ROW
#undef QV_EXP_ROW
#undef QV_POW_ROW

TElementaryRoutines gRoutines = kRowRoutines;

// The widest width this processor can run.
int ProcessorWidth() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) return 1;
  return __builtin_cpu_supports("avx512f") ? 8 : 4;
#else
  return 1;
#endif
}

// The widest width this process uses (see ElementaryWidths): the
// processor's, or a narrower one that QV_ELEMENTARY_WIDTH names.
int gProcessWidth = 1;

// The width a value of QV_ELEMENTARY_WIDTH names; 8 (no limit) for none
// or another value.
int NamedWidth(const char* name) {
  const std::string_view n = name ? name : "";
  if (n == "none") return 1;
  if (n == "avx2") return 4;
  return 8;
}

// The routines of the widest width this process runs up to limit.
void ChooseElementaryRoutines(int limit) {
  const int width = std::min(gProcessWidth, limit);
  gRoutines = kRowRoutines;
  if (width < 4) return;
#if defined(__x86_64__) || defined(__i386__)
  gRoutines = kRowRoutinesSse4;
  gRoutines.BlockWidth = 4;
  gRoutines.Blocks = ElementaryBlocksAvx2();
  gRoutines.Kernels = ElementaryKernelsAvx2();
  if (width < 8) return;
  gRoutines.BlockWidth = 8;
  gRoutines.Blocks = ElementaryBlocksAvx512();
  gRoutines.Kernels = ElementaryKernelsAvx512();
#endif
}

// Chosen before the program's own static objects are made.
__attribute__((constructor(101))) void ChooseElementaryRoutinesAtStart() {
  gProcessWidth = std::min(ProcessorWidth(), NamedWidth(std::getenv("QV_ELEMENTARY_WIDTH")));
  ChooseElementaryRoutines(gProcessWidth);
}

constexpr unsigned kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

template <TElementary K>
void RowsOf(double* r, const double* a, int n) {
  for (int i = 0; i < n; ++i) r[i] = ElementaryRow<K>(a[i]);
}
using TRows = void (*)(double*, const double*, int);
template <size_t... I>
constexpr auto MakeRowsTable(std::index_sequence<I...>) {
  return std::array<TRows, sizeof...(I)>{&RowsOf<static_cast<TElementary>(I)>...};
}
constexpr auto kRows = MakeRowsTable(std::make_index_sequence<kElementaryCount>());

}  // namespace

const TElementaryRoutines& gElementary = gRoutines;

std::vector<int> ElementaryWidths() {
  std::vector<int> widths;
  for (int w : {8, 4, 1})
    if (w <= gProcessWidth) widths.push_back(w);
  return widths;
}

int LimitElementaryWidth(int width) {
  ChooseElementaryRoutines(width);
  return gRoutines.BlockWidth;
}

void RaiseFaultFlagsOutOfLine(int flags) { RaiseFaultFlags(flags); }

double ElementaryArcTan2(double a, double b) {
  const unsigned status = ElementaryStatus();
  const double r = gElementary.ArcTan2(a, b);
  if ((ElementaryStatus() ^ status) & kFlags) RestoreElementaryStatus(status);
  if (!std::isfinite(r))
    RaiseElementaryFault(std::isnan(a) || std::isnan(b), std::isfinite(a) && std::isfinite(b),
                         false, r);
  return r;
}

double ElementaryPower(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return a + b;
  const unsigned status = ElementaryStatus();
  const double r = gElementary.Power(a, b);
  if ((ElementaryStatus() ^ status) & kFlags) RestoreElementaryStatus(status);
  if (!std::isfinite(r))
    RaiseElementaryFault(false, std::isfinite(a) && std::isfinite(b), a == 0.0, r);
  return r;
}

void ElementaryBlock(TElementary K, double* r, const double* a, int n) {
  if (gElementary.Blocks.Block)
    gElementary.Blocks.Block(static_cast<int>(K), IsPole(K), r, a, n);
  else
    kRows[static_cast<size_t>(K)](r, a, n);
}

void ElementaryArcTan2Block(double* r, const double* a, const double* b, int n) {
  if (gElementary.Blocks.ArcTan2) return gElementary.Blocks.ArcTan2(r, a, b, n);
  for (int i = 0; i < n; ++i) r[i] = ElementaryArcTan2(a[i], b[i]);
}

void ElementaryPowerBlock(double* r, const double* a, const double* b, int n, bool ScalarExponent,
                          double (*PowerRow)(double, double)) {
  if (gElementary.Blocks.Power)
    return gElementary.Blocks.Power(r, a, b, n, ScalarExponent, PowerRow);
  for (int i = 0; i < n; ++i) r[i] = PowerRow(a[i], ScalarExponent ? *b : b[i]);
}

}  // namespace qv::expr
