// Reading one data row of many fields, as a model's inline data or a data
// file gives it: the column count of the first row, then every field read
// into the data columns. Time per row; items per second are fields per
// second, and the fitted complexity shows that the time grows with the
// row's length alone (O(N)), however the fields are separated.
//
//   DataRow/Blanks/<fields>      "1.25 2.5 ..." (no ";", "," or tab)
//   DataRow/Semicolons/<fields>  "1.25;2.5;..."
//   DataRow/Tabs/<fields>        "1.25<tab>2.5<tab>..."
//
// And reading a model of many parameters, one definition a line, up to its
// compiled function (the names bound to the expression parser): time per
// model, items per second are parameters per second; the fitted complexity
// shows the time growing with the number of parameters alone.
//
//   ParameterList/<parameters>   "parameters p0 [0, 1],<newline>p1 [0, 1],..."
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/CommonUnit.h"
#include "engine/ModelParser.h"
#include "engine/RecordingFitHost.h"
#include "platform/core/SysUtils.h"

namespace {

std::string Row(int Fields, char Separator) {
  std::string row;
  for (int i = 0; i < Fields; ++i) {
    if (i) row += Separator;
    row += std::to_string(i % 1000) + ".25";
  }
  return row;
}

void DataRow(benchmark::State& state, char Separator) {
  const int fields = static_cast<int>(state.range(0));
  const std::string row = Row(fields, Separator);
  qv::TRecordingFitHost host;
  for (auto _ : state) {
    qv::TEngineState s;
    s.Model.VariableCount = fields;
    s.Model.OutputCount = 1;
    s.Model.DataFileCount = 1;
    const bool ok = qv::SplitDataRow(s, host, row, 0, 0);
    if (!ok || s.Model.ValuesRead != fields) state.SkipWithError("the row was not read");
    benchmark::DoNotOptimize(s.Model.DataColumns.data());
  }
  state.SetItemsProcessed(state.iterations() * fields);
  state.SetComplexityN(fields);
}

void Blanks(benchmark::State& state) { DataRow(state, ' '); }
void Semicolons(benchmark::State& state) { DataRow(state, ';'); }
void Tabs(benchmark::State& state) { DataRow(state, '\t'); }

void ParameterList(benchmark::State& state) {
  const int parameters = static_cast<int>(state.range(0));
  std::vector<std::string> lines = {"variables x, y;", "parameters p0 [0, 1],"};
  for (int i = 1; i < parameters; ++i)
    lines.push_back("p" + std::to_string(i) + " [0, 1]" + (i + 1 < parameters ? "," : ";"));
  for (const char* l : {"function y = p0*x + p1;", "data;", "1 2", "2 3", "3 4"})
    lines.push_back(l);
  qv::FormatSettings() = qv::TFormatSettings::Invariant();
  qv::TRecordingFitHost host;
  for (auto _ : state) {
    qv::TEngineState s;
    const bool ok = qv::ReadModel(s, host, lines, host.Options);
    if (ok) qv::PrepareTargetData(s);
    if (!ok || !qv::CompileFitFunction(s, host) || s.Model.ParameterCount != parameters)
      state.SkipWithError("the model was not read");
  }
  state.SetItemsProcessed(state.iterations() * parameters);
  state.SetComplexityN(parameters);
}

}  // namespace

BENCHMARK(ParameterList)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(Blanks)
    ->Name("DataRow/Blanks")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(Semicolons)
    ->Name("DataRow/Semicolons")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(Tabs)
    ->Name("DataRow/Tabs")
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 19)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
