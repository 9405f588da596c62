// Reading a model of many declarations, from its text to the parsed state
// (the text prepared, the statements read, the names checked for repeats,
// the data rows read): time per model, items per second are declarations
// per second. The work grows with the number of declarations alone (the
// fitted complexity is O(N), and the instructions of four times the
// declarations are four times as many): 200000 variables take about ten
// times as long as 20000, where they took a hundred times. The other kinds
// take twenty to thirty times as long at ten times the size (a hundred
// times and more before): their names and values outgrow the processor's
// caches on the way.
//
//   Variables/<n>     "variables x0, x1, ..., y;" on one line, and three data
//                     rows of n + 1 values
//   Constants/<n>     "constant c0=0, c1=1, ...;" and a function that names
//                     every constant
//   VarConstants/<n>  "varconstant k0[0, 1], k1[0, 1], ...;" in a program
//                     model of two data sets
//   Objective/<n>     an optimisation model whose objective, one line, is
//                     the sum of n parameters, each named in it
#include <benchmark/benchmark.h>

#include <string>

#include "engine/CommonUnit.h"
#include "engine/ModelParser.h"
#include "engine/RecordingFitHost.h"
#include "platform/core/SysUtils.h"

namespace {

std::string VariablesModel(int n) {
  std::string text = "title Variables;\nvariables ";
  for (int i = 0; i < n; ++i) text += "x" + std::to_string(i) + ",";
  text += "y;\nparameters a [0, 1];\nfunction y = a*x0;\ndata;\n";
  for (int r = 1; r <= 3; ++r) {
    const std::string value = std::to_string(r) + " ";
    for (int i = 0; i <= n; ++i) text += value;
    text += "\n";
  }
  return text;
}

std::string ConstantsModel(int n) {
  std::string text = "title Constants;\nvariables x, y;\nparameters a [0, 1];\nconstant ";
  std::string sum;
  for (int i = 0; i < n; ++i) {
    const std::string name = "c" + std::to_string(i);
    text += (i ? "," : "") + name + "=" + std::to_string(i % 10);
    sum += "+" + name;
  }
  text += ";\nfunction y = a*x" + sum + ";\ndata;\n1 2\n2 3\n3 4\n";
  return text;
}

std::string VarConstantsModel(int n) {
  std::string text = "title VarConstants;\nvariables x, y;\nparameters a [0, 1];\nvarconstant ";
  for (int i = 0; i < n; ++i) text += (i ? ",k" : "k") + std::to_string(i) + "[0, 1]";
  text += ";\nstartprogram;\ny := a*x;\nendprogram;\ndata;\n1 2\n2 3\n3 4\ndata;\n1 2\n2 3\n3 4\n";
  return text;
}

std::string ObjectiveModel(int n) {
  std::string text = "title Objective;\nparameters ";
  std::string sum;
  for (int i = 0; i < n; ++i) {
    const std::string name = "p" + std::to_string(i);
    text += (i ? "," : "") + name + " [0, 1]";
    sum += (i ? "+" : "") + name;
  }
  text += ";\nminimum;\nfunction " + sum + ";\n";
  return text;
}

// The declarations the model read holds: the variables but the output, the
// constants, the var-constants or the parameters.
int Variables(const qv::TEngineModel& M) { return M.VariableCount - 1; }
int Constants(const qv::TEngineModel& M) { return M.ConstantCount; }
int VarConstants(const qv::TEngineModel& M) { return M.VarConstantCount; }
int Parameters(const qv::TEngineModel& M) { return M.ParameterCount; }

template <std::string (*Model)(int), int (*Declared)(const qv::TEngineModel&)>
void ReadModel(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string text = Model(n);
  qv::FormatSettings() = qv::TFormatSettings::Invariant();
  qv::TRecordingFitHost host;
  for (auto _ : state) {
    qv::TEngineState s;
    if (!qv::ReadModelText(s, host, text, host.Options)) {
      state.SkipWithError(host.Messages.empty() ? "the model was not read"
                                                : host.Messages.back().Text.c_str());
      break;
    }
    if (Declared(s.Model) != n) {
      state.SkipWithError("the model was read without all of its declarations");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(ReadModel<VariablesModel, Variables>)
    ->Name("Variables")
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ReadModel<ConstantsModel, Constants>)
    ->Name("Constants")
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ReadModel<VarConstantsModel, VarConstants>)
    ->Name("VarConstants")
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(ReadModel<ObjectiveModel, Parameters>)
    ->Name("Objective")
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
