// The short way of a small data set (TExpressionParser::
// EvaluateCompiledColumnQuick) and the tests the column evaluation shares
// with it: inline, so that the fitness of a candidate runs them without a
// call of its own. A candidate of a small data set costs some tens of
// nanoseconds, and a call that saves registers and passes arguments on the
// stack was a good part of them.
//
// Internal to the engine's expression compiler; the column evaluator
// (engine/expr/ExprColumnEval.cpp) uses the same tests.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/expr/ExprChain.h"
#include "engine/expr/ExprMachineCode.h"

namespace qv::expr {

// Whether the plan, the kept values and the bound columns' operands of the
// chain are ready for a call of these rows, bindings and data generation.
// Within one data generation the columns at the same places hold the same
// values, so a call of the generation, bindings and rows of the last one
// finds them ready.
inline bool Ready(const TChain& c, int rowCount, const TColumnBinding* bindings, int bindingCount,
                  uint64_t generation) {
  if (generation == 0 || generation != c.ReadyGeneration || rowCount != c.ReadyRows ||
      c.ReadyBindings.size() != static_cast<size_t>(bindingCount))
    return false;
  for (int b = 0; b < bindingCount; ++b)
    if (c.ReadyBindings[static_cast<size_t>(b)].Address != bindings[b].Address ||
        c.ReadyBindings[static_cast<size_t>(b)].Values != bindings[b].Values)
      return false;
  return true;
}

// Whether the chain's machine code, made for these rows, may run: not when
// the kept values raised in some row (the rows then run as usual, which
// finds it), nor while it is left aside after giving up. A call of the
// column evaluation counts as one of the calls it is left aside for (a
// short way that gives up is followed by one).
inline bool MachineCodeMayRun(TChain& c, int rowCount, bool count) {
  if (c.MachineSkip > 0) {
    if (count) --c.MachineSkip;
    return false;
  }
  return c.InvariantColumns == 0 || c.InvariantFault >= rowCount;
}
// After a run of the chain's machine code: done, or given up, which
// leaves it aside for twice as many calls as the last time (at most
// kMaxBackoff).
inline bool MachineCodeRan(TChain& c, bool done) {
  constexpr int kMaxBackoff = 1024;
  if (done) {
    c.MachineBackoff = 0;
    return true;
  }
  c.MachineBackoff = std::min(kMaxBackoff, std::max(1, 2 * c.MachineBackoff));
  c.MachineSkip = c.MachineBackoff;
  return false;
}

// The sum of (results - target)^2 over rowCount rows in the fixed order of
// the column evaluation (rows past those the machine code sums itself).
double QuickSquaresOf(const double* results, const double* target, int rowCount);

// What the short way on one chain gives back, in registers (xmm0 and rax):
// Done as EvaluateCompiledColumnQuick says, and with target, Squares the
// sum of (results - target)^2 in the fixed order.
struct TQuickColumn {
  double Squares;
  bool Done;
};

// The short way on one chain. The machine code leaves the bound variables
// on the last row itself.
inline TQuickColumn QuickColumn(TChain& chain, int rowCount, const TColumnBinding* bindings,
                                int bindingCount, double* results, uint64_t DataGeneration,
                                const double* target) {
  if (!chain.Machine || !Ready(chain, rowCount, bindings, bindingCount, DataGeneration) ||
      !MachineCodeEnabled() || !MachineCodeMayRun(chain, rowCount, false))
    return {0, false};
  // The machine code's rows are fewer than a chunk's (of the fitness): it
  // sums their squares as the column evaluation does, or they are summed
  // here.
  const bool summed = target && SumsSquares(rowCount);
  const TMachineRun run =
      chain.Machine->Call(bindings, results, chain.Invariant.data(), summed ? target : nullptr);
  if (!MachineCodeRan(chain, run.Failed == 0)) return {0, false};
  if (summed) return {run.Squares, true};
  return {target ? QuickSquaresOf(results, target, rowCount) : 0, true};
}

}  // namespace qv::expr
