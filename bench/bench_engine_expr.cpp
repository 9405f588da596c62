// The expression evaluator against hand-written C++ (the limit) and
// muparser, on the same expressions and the same data column. Times are per
// pass over the column; items per second are rows per second.
//
//   Hand/<expr>     compiled C++ loop
//   RowByRow/<expr> one EvaluateCompiled per row (the variables set per row)
//   Column/<expr>   one EvaluateCompiledColumn per pass
//   MuParser/<expr> one Eval per row (when QV_HAVE_MUPARSER)
//
// The machine code of small data sets (engine/expr/ExprMachineCode.h), on
// models of the kinds fitted to them:
//   MachineCodeWrite/<model>  the column call that writes the model's
//                   function (a new data generation and another row count
//                   each time, 16 and 17 rows by turns): items per second
//                   are functions written per second
//   MachineCodeRun/<model>    the quick call that runs the function written
//                   for 16 rows; items per second are rows per second
//
// The set-up of a huge model (100,000 terms, generated) on a small and a
// larger data set:
//   ColumnSetUp/huge/<rows>   the first column call of a freshly compiled
//                   chain (its plan, kept values and buffers, then the
//                   rows), the compilation not timed; counters: the steps
//                   of the chain and the bytes of its buffer
//   ColumnRun/huge/<rows>     a later call with the same data
// (/usr/bin/time -v on --benchmark_filter=ColumnSetUp/huge/6 gives the peak
// memory of the set-up.)
//
// The evaluator's exp alone (engine/expr/ExprElementary.h), at each vector
// width this processor runs (8, 4, 1):
//   Exp/<width>     one block call over 4096 arguments spread over
//                   [-20, 20] (width 1: the rows one by one); counter
//                   ns_per_value
// and its real power the same way:
//   Pow/<width>     one block call over 4096 bases spread over [0.5, 100]
//                   with exponents spread over [-2.9, 2.9] (none an
//                   integer, which the language's rules take)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ParseExpr.h"
#include "engine/expr/ExprElementary.h"
#include "engine/expr/ExprMachineCode.h"

#ifdef QV_HAVE_MUPARSER
#include <muParser.h>
#endif

namespace {

constexpr int kRows = 4096;

struct TData {
  std::vector<double> X, Y;
  TData() {
    for (int r = 0; r < kRows; ++r) {
      X.push_back(0.01 + 10.0 * r / kRows);
      Y.push_back(std::sin(r * 0.37) * 3);
    }
  }
};
const TData& Data() {
  static TData d;
  return d;
}

// Parameters of the models.
double pa = 2.5, pb = 0.3, pc = 1.25;
double b1 = 1.1, b2 = 0.2, b3 = 0.03, b4 = 0.004, b5 = 0.5, b6 = 0.06, b7 = 0.007;

struct TCase {
  const char* Name;
  const char* Ours;  // our text
  const char* Mu;    // muparser's text of the same expression
  void (*Hand)(const double* x, const double* y, double* out, int n);
};

void HandExp(const double* x, const double*, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = pa * std::exp(-pb * x[i]) + pc;
}
void HandRise(const double* x, const double*, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = b1 * (1 - std::exp(-b2 * x[i]));
}
void HandRational(const double* x, const double*, double* out, int n) {
  for (int i = 0; i < n; ++i) {
    const double v = x[i];
    out[i] =
        (b1 + b2 * v + b3 * v * v + b4 * v * v * v) / (1 + b5 * v + b6 * v * v + b7 * v * v * v);
  }
}
void HandTrig(const double* x, const double* y, double* out, int n) {
  for (int i = 0; i < n; ++i)
    out[i] = std::sin(x[i]) * std::cos(y[i]) + x[i] * x[i] / (1 + y[i] * y[i]);
}
void HandIf(const double* x, const double* y, double* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = (x[i] > y[i] ? pa * x[i] : pb * y[i]) + pc;
}

const TCase kCases[] = {
    {"exp_decay", "a*exp(-b*x)+c", "a*exp(-b*x)+c", &HandExp},
    {"exp_rise", "b1*(1-exp(-b2*x))", "b1*(1-exp(-b2*x))", &HandRise},
    {"rational", "(b1+b2*x+b3*x^2+b4*x^3)/(1+b5*x+b6*x^2+b7*x^3)",
     "(b1+b2*x+b3*x^2+b4*x^3)/(1+b5*x+b6*x^2+b7*x^3)", &HandRational},
    {"trig", "sin(x)*cos(y)+x^2/(1+y^2)", "sin(x)*cos(y)+x^2/(1+y^2)", &HandTrig},
    {"if", "if(x > y, a*x, b*y)+c", "(x > y ? a*x : b*y)+c", &HandIf},
};

void BindAll(qv::TExpressionParser& p, double* x, double* y) {
  p.BindVariable("x", x);
  p.BindVariable("y", y);
  p.BindVariable("a", &pa);
  p.BindVariable("b", &pb);
  p.BindVariable("c", &pc);
  double* bs[] = {&b1, &b2, &b3, &b4, &b5, &b6, &b7};
  for (int i = 0; i < 7; ++i) p.BindVariable("b" + std::to_string(i + 1), bs[i]);
}

void BM_Hand(benchmark::State& state, const TCase* c) {
  const TData& d = Data();
  std::vector<double> out(kRows);
  for (auto _ : state) {
    c->Hand(d.X.data(), d.Y.data(), out.data(), kRows);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

// A case compiled by our parser, with its variables x and y bound.
struct TCompiled {
  double x = 0, y = 0;
  qv::TExpressionParser p;
  int index;
  explicit TCompiled(const TCase* c) {
    BindAll(p, &x, &y);
    index = p.CompileText(c->Ours);
  }
};

void BM_RowByRow(benchmark::State& state, const TCase* c) {
  const TData& d = Data();
  TCompiled e(c);
  std::vector<double> out(kRows);
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) {
      e.x = d.X[static_cast<size_t>(r)];
      e.y = d.Y[static_cast<size_t>(r)];
      out[static_cast<size_t>(r)] = e.p.EvaluateCompiled(e.index);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Column(benchmark::State& state, const TCase* c) {
  const TData& d = Data();
  TCompiled e(c);
  std::vector<double> out(kRows);
  const qv::TColumnBinding b[] = {{&e.x, d.X.data()}, {&e.y, d.Y.data()}};
  for (auto _ : state) {
    if (e.p.EvaluateCompiledColumn(e.index, kRows, b, 2, out.data()) != kRows)
      state.SkipWithError("fault");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

#ifdef QV_HAVE_MUPARSER
void BM_MuParser(benchmark::State& state, const TCase* c) {
  const TData& d = Data();
  double x = 0, y = 0;
  mu::Parser p;
  p.DefineVar("x", &x);
  p.DefineVar("y", &y);
  p.DefineVar("a", &pa);
  p.DefineVar("b", &pb);
  p.DefineVar("c", &pc);
  double* bs[] = {&b1, &b2, &b3, &b4, &b5, &b6, &b7};
  for (int i = 0; i < 7; ++i) p.DefineVar("b" + std::to_string(i + 1), bs[i]);
  p.SetExpr(c->Mu);
  std::vector<double> out(kRows);
  p.Eval();  // parse once before timing
  for (auto _ : state) {
    for (int r = 0; r < kRows; ++r) {
      x = d.X[static_cast<size_t>(r)];
      y = d.Y[static_cast<size_t>(r)];
      out[static_cast<size_t>(r)] = p.Eval();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
#endif

// Models fitted to small data sets, from one exponential to a sum of
// three and a long polynomial ratio.
struct TSmallModel {
  const char* Name;
  const char* Text;
};
const TSmallModel kSmallModels[] = {
    {"exp_rise", "b1*(1-exp(-b2*x))"},
    {"rational", "(b1+b2*x+b3*x^2+b4*x^3)/(1+b5*x+b6*x^2+b7*x^3)"},
    {"three_exp", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
    {"gauss", "b1*exp(-b2*x) + b3*exp(-(x-b4)^2/b5^2) + b6*exp(-(x-b7)^2/c^2)"},
    {"long_rational",
     "(b1 + b2*x + b3*x^2 + b4*x^3 + b5*x^4 + b6*x^5 + b7*x^6)/(1 + a*x + b*x^2 + c*x^3 + "
     "b1*x^4 + b2*x^5 + b3*x^6) + (b4 - b5*x)^3/(b6 + x^2) - b7*x*y + (a + b*y)/(c + x)"},
};
constexpr int kSmallRows = 16;

// A small model compiled by our parser, x and y bound to their columns.
struct TSmallCompiled {
  double x = 0, y = 0;
  qv::TExpressionParser p;
  int index;
  std::vector<double> out = std::vector<double>(kSmallRows + 1);
  qv::TColumnBinding b[2];
  explicit TSmallCompiled(const TSmallModel* m) {
    BindAll(p, &x, &y);
    index = p.CompileText(m->Text);
    b[0] = {&x, Data().X.data()};
    b[1] = {&y, Data().Y.data()};
  }
  int Column(int rows, uint64_t generation) {
    return p.EvaluateCompiledColumn(index, rows, b, 2, out.data(), generation);
  }
};

void BM_MachineCodeWrite(benchmark::State& state, const TSmallModel* m) {
  TSmallCompiled e(m);
  uint64_t generation = 1;
  const uint64_t before = qv::expr::MachineCodeMade();
  for (auto _ : state) {
    const int rows = kSmallRows + static_cast<int>(generation & 1);
    if (e.Column(rows, ++generation) != rows) state.SkipWithError("fault");
    benchmark::DoNotOptimize(e.out.data());
  }
  if (qv::expr::MachineCodeMade() - before != static_cast<uint64_t>(state.iterations()))
    state.SkipWithError("no machine code for every call");
  state.SetItemsProcessed(state.iterations());
}

void BM_MachineCodeRun(benchmark::State& state, const TSmallModel* m) {
  TSmallCompiled e(m);
  if (e.Column(kSmallRows, 1) != kSmallRows) return state.SkipWithError("fault");
  for (auto _ : state) {
    if (!e.p.EvaluateCompiledColumnQuick(e.index, kSmallRows, e.b, 2, e.out.data(), 1))
      return state.SkipWithError("no machine code");
    benchmark::DoNotOptimize(e.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kSmallRows);
}

// A model of Terms terms in x, y and the parameters: mostly parameter (or
// number) times column, with an exponential, a power and a ratio now and
// then, as a generated model file would have.
std::string HugeModelText(int Terms) {
  std::string text = "a*x";
  for (int k = 1; k < Terms; ++k) {
    const std::string n = std::to_string(k % 97 + 1);
    switch (k % 10) {
      case 3:
        text += " + b1*exp(-x/" + n + ")";
        break;
      case 6:
        text += " - (y - " + n + ")^2*b2";
        break;
      case 9:
        text += " + b3*x/(y*y + " + n + ")";
        break;
      default:
        text += (k % 2 ? " + b" : " - b") + std::to_string(k % 7 + 1) + "*" + (k % 3 ? "x" : "y");
    }
  }
  return text;
}
constexpr int kHugeTerms = 100000;
const std::string& HugeModel() {
  static const std::string text = HugeModelText(kHugeTerms);
  return text;
}

void BM_ColumnSetUp(benchmark::State& state, int rows) {
  std::vector<double> out(static_cast<size_t>(rows));
  uint64_t generation = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      double x = 0, y = 0;
      auto p = std::make_unique<qv::TExpressionParser>();
      BindAll(*p, &x, &y);
      const int index = p->CompileText(HugeModel());
      const qv::TColumnBinding b[] = {{&x, Data().X.data()}, {&y, Data().Y.data()}};
      state.ResumeTiming();
      if (p->EvaluateCompiledColumn(index, rows, b, 2, out.data(), ++generation) != rows)
        state.SkipWithError("fault");
      benchmark::DoNotOptimize(out.data());
      state.PauseTiming();
      state.counters["steps"] = p->StepCount(index);
      state.counters["buffer_bytes"] = static_cast<double>(p->ColumnBufferBytes(index));
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ColumnRun(benchmark::State& state, int rows) {
  std::vector<double> out(static_cast<size_t>(rows));
  double x = 0, y = 0;
  qv::TExpressionParser p;
  BindAll(p, &x, &y);
  const int index = p.CompileText(HugeModel());
  const qv::TColumnBinding b[] = {{&x, Data().X.data()}, {&y, Data().Y.data()}};
  if (p.EvaluateCompiledColumn(index, rows, b, 2, out.data(), 1) != rows)
    return state.SkipWithError("fault");
  for (auto _ : state) {
    if (p.EvaluateCompiledColumn(index, rows, b, 2, out.data(), 1) != rows)
      state.SkipWithError("fault");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// Times block(r, a) over kRows values at each width, as ns_per_value.
template <class Block>
void TimeElementaryBlock(benchmark::State& state, int width, Block block) {
  qv::expr::LimitElementaryWidth(width);
  std::vector<double> r(kRows);
  for (auto _ : state) {
    block(r.data());
    benchmark::DoNotOptimize(r.data());
    benchmark::ClobberMemory();
  }
  qv::expr::LimitElementaryWidth(qv::expr::ElementaryWidths().front());
  state.counters["ns_per_value"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kRows * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Exp(benchmark::State& state, int width) {
  std::vector<double> a(kRows);
  for (int i = 0; i < kRows; ++i) a[static_cast<size_t>(i)] = -20.0 + 40.0 * i / kRows;
  TimeElementaryBlock(state, width, [&](double* r) {
    qv::expr::ElementaryBlock(qv::expr::TElementary::Exp, r, a.data(), kRows);
  });
}

void BM_Pow(benchmark::State& state, int width) {
  std::vector<double> a(kRows), b(kRows);
  for (int i = 0; i < kRows; ++i) {
    a[static_cast<size_t>(i)] = 0.5 + 99.5 * i / kRows;
    b[static_cast<size_t>(i)] = -2.9 + 5.8 * (i + 0.5) / kRows;
  }
  TimeElementaryBlock(state, width, [&](double* r) {
    qv::expr::ElementaryPowerBlock(r, a.data(), b.data(), kRows, false, &qv::expr::ElementaryPower);
  });
}

int RegisterAll() {
  for (const TCase& c : kCases) {
    const std::string n = c.Name;
    benchmark::RegisterBenchmark(("Hand/" + n).c_str(), BM_Hand, &c);
    benchmark::RegisterBenchmark(("Column/" + n).c_str(), BM_Column, &c);
    benchmark::RegisterBenchmark(("RowByRow/" + n).c_str(), BM_RowByRow, &c);
#ifdef QV_HAVE_MUPARSER
    benchmark::RegisterBenchmark(("MuParser/" + n).c_str(), BM_MuParser, &c);
#endif
  }
  for (const TSmallModel& m : kSmallModels) {
    const std::string n = m.Name;
    benchmark::RegisterBenchmark(("MachineCodeWrite/" + n).c_str(), BM_MachineCodeWrite, &m);
    benchmark::RegisterBenchmark(("MachineCodeRun/" + n).c_str(), BM_MachineCodeRun, &m);
  }
  for (const int width : qv::expr::ElementaryWidths())
    benchmark::RegisterBenchmark(("Exp/" + std::to_string(width)).c_str(), BM_Exp, width);
  for (const int width : qv::expr::ElementaryWidths())
    benchmark::RegisterBenchmark(("Pow/" + std::to_string(width)).c_str(), BM_Pow, width);
  for (const int rows : {6, 300}) {
    const std::string n = "/huge/" + std::to_string(rows);
    benchmark::RegisterBenchmark(("ColumnSetUp" + n).c_str(), BM_ColumnSetUp, rows)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("ColumnRun" + n).c_str(), BM_ColumnRun, rows)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}
const int kRegistered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
