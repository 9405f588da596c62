// The elementary functions over a block of rows must give, bit for bit, what
// their rows one by one give, and leave the same fault flags, at every
// vector width the processor offers and whichever route (with or without
// saving the status register) a block takes; and every width computes the
// same function, the bits of the narrowest. The width can be narrowed to
// each one the processor has, and only to those.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ExprTestSupport.h"
#include "engine/expr/ExprElementary.h"
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace qv::expr {
namespace {

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Each test runs at every vector width this processor can run, the
// routines narrowed to it: the block loops of eight and four rows and the
// scalar loops, each against the rows of the same routines.
class ElementaryBlockTest : public exprtest::WidthFixture {};

template <TElementary K>
double RowOf(double a) {
  return ElementaryRow<K>(a);
}
using TRow = double (*)(double);
constexpr TRow kRows[] = {
    &RowOf<TElementary::Exp>,     &RowOf<TElementary::Ln>,      &RowOf<TElementary::Log10>,
    &RowOf<TElementary::Sin>,     &RowOf<TElementary::Cos>,     &RowOf<TElementary::Tan>,
    &RowOf<TElementary::ArcSin>,  &RowOf<TElementary::ArcCos>,  &RowOf<TElementary::ArcTan>,
    &RowOf<TElementary::Sinh>,    &RowOf<TElementary::Cosh>,    &RowOf<TElementary::Tanh>,
    &RowOf<TElementary::ArcSinh>, &RowOf<TElementary::ArcCosh>, &RowOf<TElementary::ArcTanh>,
};
static_assert(std::size(kRows) == kElementaryCount);

// Ordinary values, both signs, tiny, subnormal, huge, the zeros, the
// infinities, NaN, the poles and domain edges, and values just inside and
// past the ranges where the vector routines stay quiet or the result
// overflows.
const double kPayloadNaN = std::bit_cast<double>(0xfff8000000000123ull);
const double kAboveOne = 1 + DBL_EPSILON, kBelowOne = 1 - DBL_EPSILON / 2;
const double kSpecial[] = {
    0.7,       -0.7,      1.0,       -1.0,        2.5,    -3.25,   1e-300,  -1e-300,  4.9e-324,
    -2e-310,   DBL_MIN,   0.0,       -0.0,        1e300,  -1e300,  DBL_MAX, -DBL_MAX, INFINITY,
    -INFINITY, NAN,       -NAN,      kPayloadNaN, 708.9,  709.7,   709.8,   710.0,    711.0,
    -712.0,    -745.2,    -900.0,    -999.0,      1000.0, -1000.0, -1500.0, 5e8,      -5e8,
    4e9,       -7e9,      1e10,      1e150,       1e200,  1e280,   2e289,   1e308,    kAboveOne,
    kBelowOne, 1.0000001, 0.9999999, 1e-20,       -1e-20,
};

// The block's lanes: ordinary values of this function's domain that raise
// nothing, with the special value v at position at.
std::vector<double> Fixture(int K, int n, double v, int at) {
  std::vector<double> a(static_cast<size_t>(n));
  const double base = K == static_cast<int>(TElementary::ArcCosh) ? 1.5 : 0.125;
  for (int i = 0; i < n; ++i) a[static_cast<size_t>(i)] = base + 0.0625 * (i % 11);
  if (at >= 0) a[static_cast<size_t>(at)] = v;
  return a;
}

const int kLengths[] = {1, 3, 7, 8, 9, 17, 256};

// Expects the block's bits and flags to be those of the rows one by one.
template <class Rows, class Block>
void ExpectSameAsRows(int n, Rows rows, Block block, const std::string& what) {
  std::vector<double> expected(static_cast<size_t>(n)), got(static_cast<size_t>(n));
  std::feclearexcept(FE_ALL_EXCEPT);
  rows(expected.data());
  const int rowFlags = std::fetestexcept(kFaults);
  std::feclearexcept(FE_ALL_EXCEPT);
  block(got.data());
  const int blockFlags = std::fetestexcept(kFaults);
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(blockFlags, rowFlags) << what;
  for (int i = 0; i < n; ++i)
    ASSERT_TRUE(SameBits(got[static_cast<size_t>(i)], expected[static_cast<size_t>(i)]))
        << what << " row " << i << ": " << got[static_cast<size_t>(i)] << " vs "
        << expected[static_cast<size_t>(i)];
}

TEST_P(ElementaryBlockTest, EveryFunctionGivesTheBitsAndFlagsOfItsRows) {
  for (int K = 0; K < kElementaryCount; ++K)
    for (int n : kLengths)
      // No special value (the quiet route), then each special value first
      // and last in the block (the last lands in a partial group).
      for (int s = -1; s < static_cast<int>(std::size(kSpecial)); ++s)
        for (int at : {0, n - 1}) {
          if (s < 0 && at > 0) continue;
          const double v = s < 0 ? 0.0 : kSpecial[s];
          const std::vector<double> a = Fixture(K, n, v, s < 0 ? -1 : at);
          ExpectSameAsRows(
              n,
              [&](double* r) {
                for (int i = 0; i < n; ++i) r[i] = kRows[K](a[static_cast<size_t>(i)]);
              },
              [&](double* r) { ElementaryBlock(static_cast<TElementary>(K), r, a.data(), n); },
              std::string("function ") + std::to_string(K) + " n " + std::to_string(n) + " value " +
                  std::to_string(v) + " at " + std::to_string(at));
        }
}

// Pairs of arguments for atan2 and the power: the special values against
// an ordinary value and against each other.
std::vector<std::pair<double, double>> SpecialPairs() {
  std::vector<std::pair<double, double>> p;
  for (double x : kSpecial) {
    p.push_back({x, 0.75});
    p.push_back({0.75, x});
    p.push_back({x, x});
    p.push_back({x, -2.5});
    p.push_back({-2.5, x});
  }
  return p;
}

TEST_P(ElementaryBlockTest, ArcTan2GivesTheBitsAndFlagsOfItsRows) {
  const auto pairs = SpecialPairs();
  for (int n : kLengths)
    for (int s = -1; s < static_cast<int>(pairs.size()); ++s)
      for (int at : {0, n - 1}) {
        if (s < 0 && at > 0) continue;
        std::vector<double> a = Fixture(0, n, 0, -1), b = Fixture(0, n, 0, -1);
        for (double& x : b) x = 1.5 - x;
        if (s >= 0) {
          a[static_cast<size_t>(at)] = pairs[static_cast<size_t>(s)].first;
          b[static_cast<size_t>(at)] = pairs[static_cast<size_t>(s)].second;
        }
        ExpectSameAsRows(
            n,
            [&](double* r) {
              for (int i = 0; i < n; ++i)
                r[i] = ElementaryArcTan2(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
            },
            [&](double* r) { ElementaryArcTan2Block(r, a.data(), b.data(), n); },
            std::string("n ") + std::to_string(n) + " pair " + std::to_string(s) + " at " +
                std::to_string(at));
      }
}

// The rules a power row applies before the elementary power (as the
// language's power does): exponent 0, base 0, a small integral exponent
// and NaN go elsewhere, here to the C library's pow.
double PowerRow(double a, double b) {
  if (b == 0.0 || a == 0.0 || std::isnan(a) || std::isnan(b) ||
      (std::trunc(b) == b && std::fabs(b) <= 2147483647.0))
    return std::pow(a, b);
  return ElementaryPower(a, b);
}

TEST_P(ElementaryBlockTest, PowerGivesTheBitsAndFlagsOfItsRows) {
  auto pairs = SpecialPairs();
  // Inside and past the quiet range of bases and exponents, and integral
  // exponents among the others.
  for (double e : {9.5, 10.0, -10.5, 30.5, 3.0, -2.0})
    for (double x : {1e-20, 1e20, 2e20, 1e-21, 50.0, -50.0}) pairs.push_back({x, e});
  for (bool scalar : {false, true})
    for (int n : kLengths)
      for (int s = -1; s < static_cast<int>(pairs.size()); ++s)
        for (int at : {0, n - 1}) {
          if (s < 0 && at > 0) continue;
          std::vector<double> a = Fixture(0, n, 0, -1), b(static_cast<size_t>(n), 1.375);
          if (!scalar)
            for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = 0.5 + 0.25 * (i % 5);
          if (s >= 0) {
            a[static_cast<size_t>(at)] = pairs[static_cast<size_t>(s)].first;
            if (scalar)
              std::fill(b.begin(), b.end(), pairs[static_cast<size_t>(s)].second);
            else
              b[static_cast<size_t>(at)] = pairs[static_cast<size_t>(s)].second;
          }
          ExpectSameAsRows(
              n,
              [&](double* r) {
                for (int i = 0; i < n; ++i)
                  r[i] = PowerRow(a[static_cast<size_t>(i)], b[static_cast<size_t>(i)]);
              },
              [&](double* r) { ElementaryPowerBlock(r, a.data(), b.data(), n, scalar, &PowerRow); },
              std::string(scalar ? "scalar" : "column") + " n " + std::to_string(n) + " pair " +
                  std::to_string(s) + " at " + std::to_string(at));
        }
}

// Every width computes one and the same function, so that a model gives
// the same results on every processor. Each argument here is one where
// SLEEF's FMA class gives another last bit than the class without FMA that
// every width computes (the bits given are the latter's): a width or a
// processor that took the other class shows here. exp and pow are the
// evaluator's own: the argument of exp and the second pair of pow are ones
// where both of SLEEF's classes give another last bit (the bits given are
// the correctly rounded result, as the long double routine gives it). The
// rows and blocks of each width must give those bits, and over a spread of
// each function's arguments the bits that the scalar routines of a
// processor without AVX2 give.
struct TPinned {
  int K;  // a TElementary, or kArcTan2 or kPower
  double A, B;
  uint64_t Bits;
};
constexpr int kArcTan2 = kElementaryCount, kPower = kElementaryCount + 1;
constexpr TPinned kPinned[] = {
    {static_cast<int>(TElementary::Exp), -3.732902, 0, 0x3f987f5a20a9f8f3},
    {static_cast<int>(TElementary::Ln), 11.46722, 0, 0x40038414a8e5e43f},
    {static_cast<int>(TElementary::Log10), 90.887339, 0, 0x3fff5607a61fed40},
    {static_cast<int>(TElementary::Sin), 1.381646, 0, 0x3fef6de3edc328d7},
    {static_cast<int>(TElementary::Cos), -3.550619, 0, 0xbfed5c3ac6b74b91},
    {static_cast<int>(TElementary::Tan), -8.640444, 0, 0x3fefee9527729c1e},
    {static_cast<int>(TElementary::ArcSin), 0.49727, 0, 0x3fe0a7854b0fbc0c},
    {static_cast<int>(TElementary::ArcCos), 0.690993, 0, 0x3fe9da996235b7aa},
    {static_cast<int>(TElementary::ArcTan), -0.655608, 0, 0xbfe291e0fd5b1000},
    {static_cast<int>(TElementary::Sinh), -1.077762, 0, 0xbff4c82c15c86c32},
    {static_cast<int>(TElementary::Cosh), 1.77604, 0, 0x40084d8b9d46ad3f},
    {static_cast<int>(TElementary::Tanh), 0.293584, 0, 0x3fd2447cf1dfba45},
    {static_cast<int>(TElementary::ArcSinh), -0.232944, 0, 0xbfcd8db5ae1ed871},
    {static_cast<int>(TElementary::ArcCosh), 3.244026, 0, 0x3ffd866621d80d27},
    {static_cast<int>(TElementary::ArcTanh), -0.469268, 0, 0xbfe04acd8694315f},
    {kArcTan2, -4.287292, 4.42577, 0xbfe89fcbc8b96b2d},
    {kPower, 6.221811, 1.658883, 0x4034bff69fde11d9},
    {kPower, 5.236769, 0.323275, 0x3ffb537135a8a565},
};

// Function K over rows a (and b), as rows one by one or as one block.
std::vector<double> Evaluate(int K, const std::vector<double>& a, const std::vector<double>& b,
                             bool block) {
  const int n = static_cast<int>(a.size());
  std::vector<double> r(a.size());
  if (K == kArcTan2 && block) {
    ElementaryArcTan2Block(r.data(), a.data(), b.data(), n);
  } else if (K == kPower && block) {
    ElementaryPowerBlock(r.data(), a.data(), b.data(), n, false, &ElementaryPower);
  } else if (block) {
    ElementaryBlock(static_cast<TElementary>(K), r.data(), a.data(), n);
  } else {
    for (size_t i = 0; i < a.size(); ++i)
      r[i] = K == kArcTan2 ? ElementaryArcTan2(a[i], b[i])
             : K == kPower ? ElementaryPower(a[i], b[i])
                           : kRows[K](a[i]);
  }
  return r;
}

TEST_P(ElementaryBlockTest, EveryWidthComputesTheSameFunction) {
  for (const TPinned& p : kPinned) {
    // The pinned argument alone, in a group of eight and in a partial
    // group, amid ordinary arguments of the function.
    for (int n : {1, 8, 11}) {
      std::vector<double> a(static_cast<size_t>(n), p.A), b(static_cast<size_t>(n), p.B);
      for (int i = 0; i < n - 1; ++i) a[static_cast<size_t>(i)] = p.A * (1 + 0.01 * (i + 1));
      for (bool block : {false, true}) {
        const double got = Evaluate(p.K, a, b, block).back();
        EXPECT_EQ(std::bit_cast<uint64_t>(got), p.Bits)
            << "function " << p.K << " of " << p.A << (block ? " in a block of " : " in rows of ")
            << n << ": " << got;
      }
    }
    // A spread of arguments (within the domain of the inverse functions),
    // against the scalar routines of the narrowest width.
    const bool unit = p.K == static_cast<int>(TElementary::ArcSin) ||
                      p.K == static_cast<int>(TElementary::ArcCos) ||
                      p.K == static_cast<int>(TElementary::ArcTanh);
    std::vector<double> a, b;
    for (int i = 0; i < 4000; ++i) {
      const double t = (i + 0.5) / 4000;
      if (unit)
        a.push_back(2 * t - 1);
      else if (p.K == static_cast<int>(TElementary::ArcCosh))
        a.push_back(1 + 20 * t);
      else
        a.push_back(p.A * (0.01 + 3 * t));
      b.push_back(p.B * (0.5 + t));
    }
    ASSERT_EQ(LimitElementaryWidth(1), 1);
    const std::vector<double> narrowest = Evaluate(p.K, a, b, false);
    ASSERT_EQ(LimitElementaryWidth(GetParam()), GetParam());
    for (bool block : {false, true}) {
      const std::vector<double> got = Evaluate(p.K, a, b, block);
      for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(SameBits(got[i], narrowest[i]))
            << "function " << p.K << (block ? " block" : " row") << " of " << a[i] << ", " << b[i]
            << ": " << got[i] << " vs " << narrowest[i] << " without AVX2";
    }
  }
}

// exp is the evaluator's own routine. Its arguments for the tests below:
// uniform over the whole range where the result is neither 0 nor
// infinite, log-uniform magnitudes from the subnormal up to 1 of both
// signs, and runs of neighbouring doubles at the edges: 0, +-1, +-tiny,
// the overflow threshold (709.782712893384), where the result turns
// subnormal (-708.39) and rounds to zero (-745.13), the ends of the range
// where 2^k goes straight into the exponent field (-707, 709), and the
// points where the table index changes.
std::vector<double> ExpArguments() {
  std::vector<double> a;
  std::mt19937_64 random(20261212);
  std::uniform_real_distribution<double> whole(-746.0, 710.0), magnitude(-1074.0, 0.0);
  for (int i = 0; i < 200000; ++i) a.push_back(whole(random));
  for (int i = 0; i < 40000; ++i) {
    const double m = std::exp2(magnitude(random));
    a.push_back(i % 2 ? m : -m);
  }
  const double ln2 = 0.6931471805599453;
  // 0, +-1, +-tiny, the ends of the direct exponent range; the last finite
  // result, DBL_MIN, the smallest subnormal, the first zero; table index
  // steps.
  std::vector<double> edges = {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               4.9e-324,
                               -4.9e-324,
                               1e-300,
                               -1e-300,
                               1e-17,
                               -1e-17,
                               -707.0,
                               709.0,
                               709.782712893384,
                               -708.39641853226408,
                               -745.1332191019411,
                               -745.1332191019412};
  for (double k : {1.0, -1.0, 3.0, 255.0}) edges.push_back(k * ln2 / 512);
  for (double e : edges) {
    double up = e, down = e;
    for (int i = 0; i < 200; ++i) {
      a.push_back(up);
      a.push_back(down);
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, -INFINITY);
    }
  }
  return a;
}

// The distance of r from the true value e (long double) in units in the
// last place of the double nearest e (subnormal units below DBL_MIN); an
// infinite r is right (0) where |e| overflows a double.
double Ulps(double r, long double e) {
  if (std::isinf(r)) return fabsl(e) > static_cast<long double>(DBL_MAX) ? 0.0 : 1e9;
  int m = 0;
  frexpl(e, &m);
  const long double ulp = ldexpl(1.0L, std::max(m - 53, -1074));
  return static_cast<double>(fabsl(static_cast<long double>(r) - e) / ulp);
}
double ExpUlps(double r, double x) { return Ulps(r, expl(static_cast<long double>(x))); }

// Within one unit in the last place of exp everywhere (in fact half a unit
// and a little), and the same bits in rows and blocks at every width as
// the rows of a processor without AVX2: mixing, within one vector,
// arguments whose result is subnormal or overflows with ordinary ones
// changes no bit.
TEST_P(ElementaryBlockTest, ExpIsWithinOneUlpAndTheSameAtEveryWidth) {
  const std::vector<double> a = ExpArguments();
  const std::vector<double> b(a.size(), 0.0);
  const int exp = static_cast<int>(TElementary::Exp);
  ASSERT_EQ(LimitElementaryWidth(1), 1);
  const std::vector<double> narrowest = Evaluate(exp, a, b, false);
  ASSERT_EQ(LimitElementaryWidth(GetParam()), GetParam());
  std::feclearexcept(FE_ALL_EXCEPT);
  double worst = 0.0, worstAt = 0.0;
  for (size_t i = 0; i < a.size(); ++i)
    if (const double u = ExpUlps(narrowest[i], a[i]); u > worst) worst = u, worstAt = a[i];
  EXPECT_LE(worst, 1.0) << "exp(" << worstAt << ")";
  for (bool block : {false, true}) {
    const std::vector<double> got = Evaluate(exp, a, b, block);
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(SameBits(got[i], narrowest[i]))
          << (block ? "block" : "row") << " exp(" << a[i] << "): " << got[i] << " vs "
          << narrowest[i] << " without AVX2";
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The special values of exp and the faults they raise, as the C library's:
// overflow only where a finite argument's result overflows, none where it
// underflows to zero or for the infinities and NaN; the same from rows and
// blocks at every width.
TEST_P(ElementaryBlockTest, ExpGivesTheSpecialValuesAndFaultsOfTheCLibrary) {
  struct TCase {
    double X, Result;
    int Flags;
  } const kCases[] = {
      {INFINITY, INFINITY, 0},
      {-INFINITY, 0.0, 0},
      {NAN, NAN, 0},
      {0.0, 1.0, 0},
      {-0.0, 1.0, 0},
      {4.9e-324, 1.0, 0},
      {-4.9e-324, 1.0, 0},
      {709.782712893384, 0x1.fffffffffff2ap+1023, 0},
      {std::nextafter(709.782712893384, INFINITY), INFINITY, FE_OVERFLOW},
      {710.0, INFINITY, FE_OVERFLOW},
      {1e300, INFINITY, FE_OVERFLOW},
      {DBL_MAX, INFINITY, FE_OVERFLOW},
      {-708.39641853226408, 0x1.000000000007cp-1022, 0},
      {-745.1332191019411, 0x0.0000000000001p-1022, 0},
      {-745.1332191019412, 0.0, 0},
      {-746.0, 0.0, 0},
      {-1e300, 0.0, 0},
      {-DBL_MAX, 0.0, 0},
  };
  for (const TCase& c : kCases)
    for (bool block : {false, true}) {
      std::vector<double> a(block ? 11 : 1, 0.5), r(a.size());
      a.back() = c.X;
      std::feclearexcept(FE_ALL_EXCEPT);
      if (block)
        ElementaryBlock(TElementary::Exp, r.data(), a.data(), static_cast<int>(a.size()));
      else
        r[0] = ElementaryRow<TElementary::Exp>(c.X);
      const int flags = std::fetestexcept(kFaults);
      std::feclearexcept(FE_ALL_EXCEPT);
      const char* how = block ? "block" : "row";
      EXPECT_EQ(flags, c.Flags) << how << " exp(" << c.X << ")";
      if (std::isnan(c.Result))
        EXPECT_TRUE(std::isnan(r.back())) << how;
      else
        EXPECT_TRUE(SameBits(r.back(), c.Result))
            << how << " exp(" << c.X << ") = " << r.back() << ", not " << c.Result;
    }
}

// pow is the evaluator's own routine too. Its arguments for the tests
// below (pairs of base and exponent): bases log-uniform over the whole
// positive range, subnormal ones included, with exponents that put the
// result anywhere from below the least subnormal to beyond the largest
// double; bases near 1 (within 2^-52 to 1/2) with exponents as large as
// keeps the result finite; ordinary bases with ordinary exponents, with
// integral ones (of both signs of base) and with halves; and runs of
// neighbouring exponents where the result overflows, turns subnormal and
// rounds to zero.
std::vector<std::pair<double, double>> PowArguments() {
  std::vector<std::pair<double, double>> p;
  std::mt19937_64 random(20261213);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 60000; ++i) {
    const double x = std::exp2(-1074.0 + 2097.9 * unit(random));
    const double y = (-1080.0 + 2110.0 * unit(random)) / std::log2(x);
    if (std::isfinite(y)) p.push_back({x, y});
    const double near = 1 + (unit(random) - 0.5) * std::exp2(-52.0 * unit(random));
    p.push_back({near, (unit(random) - 0.5) * 1400 / std::fabs(std::log(near))});
    const double x2 = 100 * unit(random), y2 = 20 * (unit(random) - 0.5);
    p.push_back({x2, y2});
    p.push_back({i % 2 ? -x2 : x2, std::round(8 * y2)});
    p.push_back({x2, std::round(8 * y2) + 0.5});
  }
  for (double x : {10.0, 0.1, 3.7}) {
    const double l = static_cast<double>(logl(static_cast<long double>(x)));
    for (double edge : {709.782712893384, -708.3964185322641, -745.1332191019411}) {
      double y = edge / l;
      for (int i = 0; i < 100; ++i, y = std::nextafter(y, INFINITY)) p.push_back({x, y});
    }
  }
  return p;
}

// Within one unit in the last place of powl everywhere (in fact about half
// a unit, 0.75 where the result is subnormal), and the same bits in rows
// and blocks at every width as the rows of a processor without AVX2:
// mixing, within one vector, arguments whose result is subnormal,
// overflows, or that the language's rules take (integral exponents) with
// ordinary ones changes no bit.
TEST_P(ElementaryBlockTest, PowIsWithinOneUlpAndTheSameAtEveryWidth) {
  const auto pairs = PowArguments();
  std::vector<double> a, b;
  for (const auto& [x, y] : pairs) a.push_back(x), b.push_back(y);
  ASSERT_EQ(LimitElementaryWidth(1), 1);
  const std::vector<double> narrowest = Evaluate(kPower, a, b, false);
  ASSERT_EQ(LimitElementaryWidth(GetParam()), GetParam());
  std::feclearexcept(FE_ALL_EXCEPT);
  double worst = 0.0;
  size_t worstAt = 0;
  for (size_t i = 0; i < a.size(); ++i)
    if (const double u = Ulps(narrowest[i], powl(static_cast<long double>(a[i]), b[i])); u > worst)
      worst = u, worstAt = i;
  EXPECT_LE(worst, 1.0) << "pow(" << a[worstAt] << ", " << b[worstAt] << ")";
  for (bool block : {false, true}) {
    const std::vector<double> got = Evaluate(kPower, a, b, block);
    for (size_t i = 0; i < a.size(); ++i)
      ASSERT_TRUE(SameBits(got[i], narrowest[i]))
          << (block ? "block" : "row") << " pow(" << a[i] << ", " << b[i] << "): " << got[i]
          << " vs " << narrowest[i] << " without AVX2";
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The special values of the power and the faults they raise, as the C
// library's: NaN and "invalid" for a negative base to a power that is not
// an integer; 0 to a negative power infinite with "division by zero"
// (negative for -0 to an odd power); the infinities as base or exponent;
// the sign of a negative base to an odd power beyond the integers the
// language takes itself; "overflow" only where a finite pair's result
// overflows, nothing where it rounds to zero (a NaN argument gives NaN
// before the routine). The same from rows and blocks at every width.
TEST_P(ElementaryBlockTest, PowGivesTheSpecialValuesAndFaultsOfTheCLibrary) {
  const double kOddHuge = 2147483649.0, kEvenHuge = 4294967296.0;
  struct TCase {
    double X, Y, Result;
    int Flags;
  } const kCases[] = {
      {-2.0, 0.5, NAN, FE_INVALID},
      {-DBL_MAX, -1.5, NAN, FE_INVALID},
      {NAN, 0.5, NAN, 0},
      {0.5, NAN, NAN, 0},
      {0.0, -0.5, INFINITY, FE_DIVBYZERO},
      {-0.0, -0.5, INFINITY, FE_DIVBYZERO},
      {-0.0, -kOddHuge, -INFINITY, FE_DIVBYZERO},
      {0.0, 0.5, 0.0, 0},
      {-0.0, 0.5, 0.0, 0},
      {-0.0, kOddHuge, -0.0, 0},
      {INFINITY, 0.5, INFINITY, 0},
      {INFINITY, -0.5, 0.0, 0},
      {-INFINITY, 0.5, INFINITY, 0},
      {-INFINITY, -0.5, 0.0, 0},
      {-INFINITY, kOddHuge, -INFINITY, 0},
      {-INFINITY, -kOddHuge, -0.0, 0},
      {0.5, INFINITY, 0.0, 0},
      {2.0, INFINITY, INFINITY, 0},
      {0.5, -INFINITY, INFINITY, 0},
      {2.0, -INFINITY, 0.0, 0},
      {-0.5, INFINITY, 0.0, 0},
      {-1.0, INFINITY, 1.0, 0},
      {-1.0, -INFINITY, 1.0, 0},
      {1.0, INFINITY, 1.0, 0},
      {1.0, 1e300, 1.0, 0},
      {-1.0, kOddHuge, -1.0, 0},
      {-1.0, 9007199254740994.0, 1.0, 0},
      {-2.0, kOddHuge, -INFINITY, FE_OVERFLOW},
      {-2.0, kEvenHuge, INFINITY, FE_OVERFLOW},
      {-0.5, kOddHuge, -0.0, 0},
      {-0x1.000001ad7f29bp+0, kOddHuge, -0x1.c2d02a3948591p+309, 0},
      {2.0, 0.5, 0x1.6a09e667f3bcdp+0, 0},
      {4.0, 0.5, 2.0, 0},
      {4.0, -0.5, 0.5, 0},
      {1 + DBL_EPSILON, 0x1p60, 0x1.41c7a8814be19p+369, 0},
      {0x1p-1074, 0.5, 0x1p-537, 0},
      {0x1p-1074, -0.5, 0x1p537, 0},
      {DBL_MAX, 1 - DBL_EPSILON / 2, 0x1.ffffffffffd39p+1023, 0},
      {DBL_MAX, 1.0000001, INFINITY, FE_OVERFLOW},
      {1e300, 1.5, INFINITY, FE_OVERFLOW},
      {10.0, 308.5, INFINITY, FE_OVERFLOW},
      {1.5, 1e300, INFINITY, FE_OVERFLOW},
      {0.5, -1e300, INFINITY, FE_OVERFLOW},
      {0.5, 1e300, 0.0, 0},
      {10.0, -330.5, 0.0, 0},
      {2.0, -1073.5, 0x1p-1074, 0},
      {2.0, -1075.5, 0.0, 0},
  };
  for (const TCase& c : kCases)
    for (bool block : {false, true}) {
      std::vector<double> a(block ? 11 : 1, 1.5), b(a.size(), 0.75), r(a.size());
      a.back() = c.X;
      b.back() = c.Y;
      std::feclearexcept(FE_ALL_EXCEPT);
      if (block)
        ElementaryPowerBlock(r.data(), a.data(), b.data(), static_cast<int>(a.size()), false,
                             &ElementaryPower);
      else
        r[0] = ElementaryPower(c.X, c.Y);
      const int flags = std::fetestexcept(kFaults);
      std::feclearexcept(FE_ALL_EXCEPT);
      const char* how = block ? "block" : "row";
      EXPECT_EQ(flags, c.Flags) << how << " pow(" << c.X << ", " << c.Y << ")";
      if (std::isnan(c.Result))
        EXPECT_TRUE(std::isnan(r.back())) << how << " pow(" << c.X << ", " << c.Y << ")";
      else
        EXPECT_TRUE(SameBits(r.back(), c.Result))
            << how << " pow(" << c.X << ", " << c.Y << ") = " << r.back() << ", not " << c.Result;
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ElementaryBlockTest, ::testing::ValuesIn(ElementaryWidths()),
                         exprtest::WidthName);

// A limit gives the widest width the processor has that is not above it
// (1, without AVX2 and FMA, below 4), never a wider one, with the block
// loops and machine-code routines of that width; a limit at or above the
// processor's width gives back its own choice. (That the rows give the
// same bits at every width, EveryWidthComputesTheSameFunction shows.)
TEST(ElementaryWidthTest, NarrowsToTheWidthsTheProcessorHasOnly) {
  const std::vector<int> widths = ElementaryWidths();
  ASSERT_FALSE(widths.empty());
  ASSERT_EQ(widths.back(), 1);
  const int own = widths.front();
  EXPECT_EQ(gElementary.BlockWidth, own);
  constexpr int kExp = static_cast<int>(TElementary::Exp);
  for (int limit : {16, 9, 8, 7, 5, 4, 3, 2, 1, 0, -1, 8}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    int expected = 1;
    for (int w : widths)
      if (w <= limit) {
        expected = w;
        break;
      }
    ASSERT_EQ(LimitElementaryWidth(limit), expected);
    ASSERT_EQ(gElementary.BlockWidth, expected);
    if (expected == 1) {
      EXPECT_EQ(gElementary.Blocks.Block, nullptr);
      EXPECT_EQ(gElementary.Kernels.Function[kExp], nullptr);
      EXPECT_EQ(gElementary.Kernels.Power, nullptr);
      continue;
    }
    const TElementaryBlocks blocks =
        expected == 8 ? ElementaryBlocksAvx512() : ElementaryBlocksAvx2();
    const TElementaryKernels kernels =
        expected == 8 ? ElementaryKernelsAvx512() : ElementaryKernelsAvx2();
    EXPECT_EQ(gElementary.Blocks.Block, blocks.Block);
    EXPECT_EQ(gElementary.Blocks.ArcTan2, blocks.ArcTan2);
    EXPECT_EQ(gElementary.Blocks.Power, blocks.Power);
    EXPECT_EQ(gElementary.Kernels.Function[kExp], kernels.Function[kExp]);
    EXPECT_EQ(gElementary.Kernels.Power, kernels.Power);
    // Only eight lanes have SLEEF's own routines for the machine code.
    EXPECT_EQ(gElementary.Kernels.Wide[kExp] != nullptr, expected == 8);
  }
  EXPECT_EQ(LimitElementaryWidth(own), own);
}

// Each fault is raised alone, and on x86-64 in the SSE status register.
TEST(ElementaryFaultTest, RaiseFaultFlagsRaisesEachFaultAlone) {
  for (int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_INVALID | FE_OVERFLOW, 0}) {
    std::feclearexcept(FE_ALL_EXCEPT);
    RaiseFaultFlags(flag);
    EXPECT_EQ(std::fetestexcept(kFaults), flag) << flag;
#if defined(__x86_64__)
    // The SSE register's flag bits are those of <fenv.h> on x86-64.
    EXPECT_EQ(static_cast<int>(_mm_getcsr()) & kFaults, flag) << flag;
#endif
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace qv::expr
