// The column evaluation of a chain: every row of a set of bound columns,
// a block of rows at a time, by the chain's column plan; the same values
// and the same first faulting row as one evaluation per row.
//
// One evaluation runs these steps:
//   plan        the plan for the variables the bindings address (made again
//               only when they change);
//   invariants  the steps that read only bound columns and constants, kept
//               while those columns hold the same values;
//               a call of the data generation, bindings and rows of the
//               last one skips these two;
//   once        the steps that are the same for every row;
//   blocks      the varying steps over each block of rows; a block in which
//               some row raised is run again row by row to find that row.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/EvaluationThreads.h"
#include "engine/expr/ExprBuiltins.h"
#include "engine/expr/ExprChain.h"
#include "engine/expr/ExprElementary.h"
#include "engine/expr/ExprMachineCode.h"
#include "engine/expr/ExprQuickColumn.h"

namespace qv::expr {

namespace {

// The sum of (c - t)^2 over the rows of a chunk is formed in sixteen
// running sums, row i of the chunk going to sum i mod 16 in row order, then
// added pairwise: a fixed order, whatever thread runs the chunk, that keeps
// sixteen additions in flight instead of one. AddSquares adds n rows that
// start at a multiple of 16 within their chunk. No product and sum are
// contracted into one rounding (the fused multiply-add of some processors),
// so every processor and vector width forms the same bits.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
#endif
constexpr int kSquareLanes = 16;
inline void AddSquaresHere(double* __restrict lane, const double* __restrict c,
                           const double* __restrict t, int n) {
  int i = 0;
  for (; i + kSquareLanes <= n; i += kSquareLanes)
    for (int j = 0; j < kSquareLanes; ++j) {
      const double d = c[i + j] - t[i + j];
      lane[j] += d * d;
    }
  for (int j = 0; i + j < n; ++j) {
    const double d = c[i + j] - t[i + j];
    lane[j] += d * d;
  }
}
// The same, built also for wider vectors and picked when the program
// starts: for rows enough to pay for the call.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__) && \
    !defined(QV_NO_TARGET_CLONES)
__attribute__((target_clones("avx512f", "avx2", "default"), optimize("fp-contract=off")))
#endif
void AddSquares(double* __restrict lane, const double* __restrict c, const double* __restrict t,
                int n) {
  AddSquaresHere(lane, c, t, n);
}
double SumOfLanes(const double* lane) {
  double pair[kSquareLanes / 2];
  for (int j = 0; j < kSquareLanes / 2; ++j) pair[j] = lane[2 * j] + lane[2 * j + 1];
  const double q0 = pair[0] + pair[1], q1 = pair[2] + pair[3];
  const double q2 = pair[4] + pair[5], q3 = pair[6] + pair[7];
  return (q0 + q1) + (q2 + q3);
}
// The same sum of the rows of one chunk, for the few rows of a small data
// set as for many. Each running sum starts with its first row's square (0
// plus it is that square), and sums that no row reached are left out of the
// pairwise additions (adding their 0 would leave the other as it is): up to
// sixteen rows are N squares added pairwise, written out for each N.
template <int N>
inline double PairwiseSquares(const double* c, const double* t) {
  double s[N];
#pragma GCC unroll 16
  for (int j = 0; j < N; ++j) {
    const double d = c[j] - t[j];
    s[j] = d * d;
  }
#pragma GCC unroll 4
  for (int m = N; m > 1; m = (m + 1) / 2) {
#pragma GCC unroll 8
    for (int k = 0; 2 * k + 1 < m; ++k) s[k] = s[2 * k] + s[2 * k + 1];
    if (m % 2 != 0) s[m / 2] = s[m - 1];
  }
  return s[0];
}
template <int... N>
inline double ShortSquares(const double* c, const double* t, int n,
                           std::integer_sequence<int, N...>) {
  double sum = 0;
  // The one N with n == N + 1 sets the sum; the fold stops there.
  static_cast<void>(((n == N + 1 ? (sum = PairwiseSquares<N + 1>(c, t), true) : false) || ...));
  return sum;
}
constexpr int kShortSquares = 4 * kSquareLanes;  // past it, by AddSquares
// Up to kShortSquares rows (more than sixteen): the sixteen sums as eight
// pairs of two lanes, each named so that it stays in a register; the last
// group's rows past the end are differences of 0.
using TPair = double __attribute__((vector_size(16)));
inline TPair PairAt(const double* p) {
  TPair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline double ShortLaneSquares(const double* c, const double* t, int n) {
  TPair lane[kSquareLanes / 2];
#pragma GCC unroll 8
  for (int k = 0; k < kSquareLanes / 2; ++k) {
    const TPair d = PairAt(c + 2 * k) - PairAt(t + 2 * k);
    lane[k] = d * d;
  }
  int i = kSquareLanes;
  for (; i + kSquareLanes <= n; i += kSquareLanes) {
#pragma GCC unroll 8
    for (int k = 0; k < kSquareLanes / 2; ++k) {
      const TPair d = PairAt(c + i + 2 * k) - PairAt(t + i + 2 * k);
      lane[k] += d * d;
    }
  }
  if (i < n) {
#pragma GCC unroll 8
    for (int k = 0; k < kSquareLanes / 2; ++k) {
      const int r = i + 2 * k;
      const TPair d = r + 1 < n ? PairAt(c + r) - PairAt(t + r)
                      : r < n   ? TPair{c[r] - t[r], 0.0}
                                : TPair{0.0, 0.0};
      lane[k] += d * d;
    }
  }
  double pair[kSquareLanes / 2];
  for (int k = 0; k < kSquareLanes / 2; ++k) pair[k] = lane[k][0] + lane[k][1];
  const double q0 = pair[0] + pair[1], q1 = pair[2] + pair[3];
  const double q2 = pair[4] + pair[5], q3 = pair[6] + pair[7];
  return (q0 + q1) + (q2 + q3);
}
inline double SquaresOf(const double* c, const double* t, int n) {
  if (n <= kSquareLanes)
    return ShortSquares(c, t, n, std::make_integer_sequence<int, kSquareLanes>());
  if (n <= kShortSquares) return ShortLaneSquares(c, t, n);
  double lane[kSquareLanes];
  for (int j = 0; j < kSquareLanes; ++j) {
    const double d = c[j] - t[j];
    lane[j] = d * d;
  }
  AddSquares(lane, c + kSquareLanes, t + kSquareLanes, n - kSquareLanes);
  return SumOfLanes(lane);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
static_assert(kBlockRows % kSquareLanes == 0, "blocks start at a multiple of the lanes");
static_assert(kMachineCodeMaxRows <= kEvaluationChunkRows, "machine code rows make one chunk");

// Rows of a block from which an elementary function computes its
// argument's program in its own pass (TChain::TUnit::Lanes).
constexpr int kLaneRows = 32;

// The ProgramBlock of the block loops in force (TChain::TUnit::Lanes), or
// null where the routines run one value at a time; the same of
// ProgramSquares (TChain::SquareLanes).
TProgramBlock ProgramBlockInForce() {
#if defined(__x86_64__) || defined(__i386__)
  if (gElementary.BlockWidth == 8) return ProgramBlockOf<8>();
  if (gElementary.BlockWidth == 4) return ProgramBlockOf<4>();
#endif
  return nullptr;
}
TProgramSquares ProgramSquaresInForce() {
#if defined(__x86_64__) || defined(__i386__)
  if (gElementary.BlockWidth == 8) return ProgramSquaresOf<8>();
  if (gElementary.BlockWidth == 4) return ProgramSquaresOf<4>();
#endif
  return nullptr;
}

// The bound variables take the values of one row.
void SetRow(const TColumnBinding* bindings, int bindingCount, int row) {
  for (int b = 0; b < bindingCount; ++b) *bindings[b].Address = bindings[b].Values[row];
}

// Runs the chain's machine code: false when it gave up. With target,
// *squares is the sum of (results - target)^2 as SquaresOf forms it.
bool RunMachineCode(TChain& c, const TColumnBinding* bindings, double* results,
                    const double* target = nullptr, double* squares = nullptr) {
  return MachineCodeRan(c, c.Machine->Run(bindings, results, c.Invariant.data(), target, squares));
}

class TColumnEvaluation {
 public:
  TColumnEvaluation(TChain& chain, int rowCount, const TColumnBinding* bindings, int bindingCount,
                    double* results, uint64_t generation)
      : c_(chain),
        rowCount_(rowCount),
        bindings_(bindings),
        bindingCount_(bindingCount),
        results_(results),
        generation_(generation) {}

  int Run() {
    if (!c_.ColumnReady) {
      for (int r = 0; r < rowCount_; ++r)
        if (!RunRow(r)) {
          SetRow(r);
          return r;
        }
      return rowCount_;
    }
    Prepare();
    // A small data set with machine code: all rows in one function, unless
    // it finds some row that may raise, which the steps below then decide.
    if (c_.Machine && generation_ != 0 && MachineCodeEnabled() &&
        MachineCodeMayRun(c_, rowCount_, true) && RunMachineCode(c_, bindings_, results_))
      return rowCount_;
    // The flags are neither cleared before nor read after the uniform
    // steps: the first block reads them, and a flag set by the uniform
    // steps (a fault of every row) or left from before makes that block run
    // again row by row, each row judged alone.
    RunOnceSteps();
    FillSpread(c_.Buffer.data());
    const int faulted = RunBlocksFrom(0);
    if (faulted < rowCount_) return faulted;
    SetRow(rowCount_ - 1);
    return rowCount_;
  }

 private:
  // The bound variables take the values of one row.
  void SetRow(int row) { expr::SetRow(bindings_, bindingCount_, row); }

  // One row alone, as EvaluateCompiled runs it; false when it raises.
  bool RunRow(int row) {
    SetRow(row);
    PrepareFaultFlags();
    RunSteps(c_);
    if (FaultFlags() != 0) {
      ClearFaultFlags();
      return false;
    }
    results_[row] = c_.Last()->Result;
    return true;
  }

  // The plan, the kept values and the bound columns' operands for this
  // call's bindings, unless they are ready.
  void Prepare() {
    if (Ready(c_, rowCount_, bindings_, bindingCount_, generation_)) return;
    UpdatePlan();
    PlaceColumnBuffer(c_, rowCount_);
    UpdateInvariants();
    BindOperands();
    UpdateMachineCode();
    c_.ReadyGeneration = generation_;
    c_.ReadyBindings.assign(bindings_, bindings_ + bindingCount_);
    c_.ReadyRows = rowCount_;
  }
  // The machine code of a small data set, made once for the bindings and
  // rows of the plan. Only a call with a data generation (a search loop's)
  // makes it and may run it: a call without one (the rows after a row that
  // raised, say) neither uses nor replaces it.
  void UpdateMachineCode() {
    if (generation_ == 0) return;
    if (rowCount_ < kMachineCodeMinRows || rowCount_ > kMachineCodeMaxRows ||
        !MachineCodeEnabled()) {
      c_.Machine.reset();
      c_.MachineRows = -1;
      return;
    }
    if (c_.MachineRows == rowCount_ && c_.MachineBindingCount == bindingCount_ &&
        c_.MachineBinding == c_.ExternalBinding)
      return;
    c_.Machine = TMachineCode::Make(c_, rowCount_, bindingCount_);
    c_.MachineBindingCount = bindingCount_;
    c_.MachineSkip = c_.MachineBackoff = 0;
    c_.MachineRows = rowCount_;
    c_.MachineBinding = c_.ExternalBinding;
  }

  // The plan depends only on which variables the bindings address: made
  // again when they differ from the last call's.
  void UpdatePlan() {
    bool sameBindings =
        c_.HaveLast && static_cast<size_t>(bindingCount_) == c_.LastAddresses.size();
    for (int b = 0; sameBindings && b < bindingCount_; ++b)
      sameBindings = bindings_[b].Address == c_.LastAddresses[static_cast<size_t>(b)];
    if (sameBindings) return;
    const size_t ext = c_.Externals.size();
    c_.ExternalBinding.assign(ext, -1);
    for (size_t e = 0; e < ext; ++e)
      for (int b = 0; b < bindingCount_; ++b)
        if (bindings_[b].Address == c_.Externals[e]) c_.ExternalBinding[e] = b;
    if (c_.PlanBinding.empty() || c_.PlanBinding != c_.ExternalBinding) MakeColumnPlan(c_);
    c_.LastAddresses.resize(static_cast<size_t>(bindingCount_));
    for (int b = 0; b < bindingCount_; ++b)
      c_.LastAddresses[static_cast<size_t>(b)] = bindings_[b].Address;
    c_.HaveLast = true;
  }

  // The bound column that external e of the chain reads.
  const double* ExternalColumn(int e) const {
    return bindings_[c_.ExternalBinding[static_cast<size_t>(e)]].Values;
  }

  // Invariant steps: computed again only when the columns they read differ
  // from the copy taken when they were computed. Row by row with the step
  // procedures (the same bits as the blocks); the first row that raises is
  // remembered, as that row raises in every evaluation.
  void UpdateInvariants() {
    if (c_.InvariantColumns <= 0) return;
    const size_t rows = static_cast<size_t>(rowCount_);
    bool same = c_.InvariantRows == rowCount_;
    for (size_t j = 0; same && j < c_.InvariantExternals.size(); ++j)
      same = std::memcmp(c_.Snapshot.data() + j * rows, ExternalColumn(c_.InvariantExternals[j]),
                         rows * sizeof(double)) == 0;
    if (same) return;
    // Every value of both is written below (each kept step in every row,
    // each column copied whole): they are not filled first.
    c_.Invariant.clear();
    c_.Invariant.resize(static_cast<size_t>(c_.InvariantColumns) * rows);
    c_.Snapshot.clear();
    c_.Snapshot.resize(c_.InvariantExternals.size() * rows);
    for (size_t j = 0; j < c_.InvariantExternals.size(); ++j)
      std::memcpy(c_.Snapshot.data() + j * rows, ExternalColumn(c_.InvariantExternals[j]),
                  rows * sizeof(double));
    c_.InvariantFault = rowCount_;
    for (int r = 0; r < rowCount_; ++r) {
      SetRow(r);
      PrepareFaultFlags();
      for (int k : c_.InvariantRunSteps) {
        TExprRec* st = &c_.Steps[static_cast<size_t>(k)];
        st->Proc(st);
        if (c_.StepClass[static_cast<size_t>(k)] == kStepInvariant)
          c_.Invariant[static_cast<size_t>(c_.InvariantAt[static_cast<size_t>(k)]) * rows +
                       static_cast<size_t>(r)] = st->Result;
      }
      if (FaultFlags() != 0) {
        ClearFaultFlags();
        if (c_.InvariantFault == rowCount_) c_.InvariantFault = r;
      }
    }
    c_.InvariantRows = rowCount_;
    for (const auto& [o, column] : c_.InvariantOperands)
      c_.OperandBase[static_cast<size_t>(o)] =
          c_.Invariant.data() + static_cast<size_t>(column) * rows;
  }

  // The uniform steps, once.
  void RunOnceSteps() {
    for (int k : c_.OnceSteps) {
      TExprRec* st = &c_.Steps[static_cast<size_t>(k)];
      st->Proc(st);
    }
  }

  // The uniform steps on flags cleared first; false when they raised.
  bool RunOnceStepsAlone() {
    PrepareFlags();
    RunOnceSteps();
    if (Flags(c_) == 0) return true;
    ClearFaultFlags();
    return false;
  }

  // The fault flags the chain's block evaluation can raise: the SSE ones
  // alone when its steps raise nowhere else.
  static int Flags(const TChain& c) { return c.SseFaults ? SseFaultFlags() : FaultFlags(); }
  void PrepareFlags() const {
    if (Flags(c_) != 0) ClearFaultFlags();
  }

 public:
  // The blocks split into chunks of ChunkRows rows run on the evaluation
  // threads (engine/EvaluationThreads.h); with every row evaluated, Squares
  // is the sum of (results - target)^2, each chunk's by SquaresOf, the
  // chunks' in chunk order.
  // Without results, the rows' values go no further than the block that
  // forms their squares; then a fault, or a chain that cannot run in
  // blocks, ends the call with a return below rowCount that is not the row
  // that raised.
  int RunChunks(int ChunkRows, const double* target, double& Squares) {
    // Without a column plan, or when the steps that are the same for every
    // row raise, the rows run one by one on this thread.
    auto alone = [&](int done) {
      if (done >= rowCount_) Squares = ChunkSquares(ChunkRows, target);
      return done;
    };
    if (!c_.ColumnReady) return results_ ? alone(Run()) : 0;
    // Rows too few to share, or no thread to share them with: on this
    // thread, in the chain's own buffer.
    if (results_ && (rowCount_ < kParallelRows || EvaluationThreads() <= 1))
      return RunChunksHere(ChunkRows, target, Squares);
    Prepare();
    // The chunks run on other threads, whose flags do not show a fault of
    // the uniform steps: these are judged here first.
    if (!RunOnceStepsAlone()) return results_ ? alone(RunRowsFrom(0)) : 0;
    const int chunks = (rowCount_ + ChunkRows - 1) / ChunkRows;
    std::vector<int> faulted(static_cast<size_t>(chunks), -1);
    std::vector<double> sums(static_cast<size_t>(chunks), 0.0);
    ParallelTasks(chunks, [&](int k) {
      // This thread's own buffer, and the operands that read the buffer
      // (step results, spread values) pointed into it.
      thread_local TColumnStore buffer;
      thread_local std::vector<const double*> base, moved;
      buffer.clear();  // as Buffer: written before it is read
      buffer.resize(c_.Buffer.size());
      base.assign(c_.OperandBase.begin(), c_.OperandBase.end());
      moved.resize(c_.Operands.size());
      const double* shared = c_.Buffer.data();
      for (const double*& b : base)
        if (b >= shared && b < shared + c_.Buffer.size()) b = buffer.data() + (b - shared);
      FillSpread(buffer.data());
      const int from = k * ChunkRows;
      const int to = std::min(rowCount_, from + ChunkRows);
      double lanes[kSquareLanes] = {};
      const int stop =
          results_
              ? RunRange<true>(from, to, buffer.data(), base.data(), moved.data(), target, lanes)
              : RunRange<false>(from, to, buffer.data(), base.data(), moved.data(), target, lanes);
      if (stop < to) {
        faulted[static_cast<size_t>(k)] = stop;
        ClearFaultFlags();
        return;
      }
      sums[static_cast<size_t>(k)] = SumOfLanes(lanes);
    });
    for (int k = 0; k < chunks; ++k)
      if (faulted[static_cast<size_t>(k)] >= 0) {
        if (!results_) return faulted[static_cast<size_t>(k)];
        // From the first block in which some row raised on, one thread
        // finds that row as RunBlocks does.
        FillSpread(c_.Buffer.data());
        PrepareFlags();
        return RunBlocksFrom(faulted[static_cast<size_t>(k)]);
      }
    double sum = 0;
    for (double part : sums) sum += part;
    Squares = sum;
    SetRow(rowCount_ - 1);
    return rowCount_;
  }

 private:
  // RunChunks with results, every chunk on this thread: each block's
  // squares added to its chunk's running sums while the block's values are
  // at hand (by the machine code of a small data set as it computes them
  // when its rows make one chunk, else in a pass over its results). Calls
  // with results only.
  int RunChunksHere(int ChunkRows, const double* target, double& Squares) {
    Prepare();
    const bool summed = rowCount_ <= ChunkRows && SumsSquares(rowCount_);
    double squares = 0;
    if (c_.Machine && generation_ != 0 && MachineCodeEnabled() &&
        MachineCodeMayRun(c_, rowCount_, true) &&
        RunMachineCode(c_, bindings_, results_, summed ? target : nullptr, &squares)) {
      Squares = summed ? squares : ChunkSquares(ChunkRows, target);
      return rowCount_;
    }
    RunOnceSteps();  // a fault of theirs shows in the first block's flags
    FillSpread(c_.Buffer.data());
    double sum = 0;
    for (int from = 0; from < rowCount_; from += ChunkRows) {
      const int to = std::min(rowCount_, from + ChunkRows);
      double lanes[kSquareLanes] = {};
      const int stop = RunRange(from, to, c_.Buffer.data(), c_.OperandBase.data(),
                                c_.OperandPtr.data(), target, lanes);
      if (stop < to) {
        // Some row of the block at stop raised, or a flag was set by the
        // uniform steps or left from before: that block's rows one by one,
        // then the blocks after it, decide, and the sum is formed again from
        // the values when no row raised.
        const int end = std::min(rowCount_, stop + kBlockRows);
        for (int r = stop; r < end; ++r)
          if (!RunRow(r)) {
            SetRow(r);
            return r;
          }
        const int done = end < rowCount_ ? RunBlocksFrom(end) : rowCount_;
        if (done < rowCount_) return done;
        SetRow(rowCount_ - 1);
        Squares = ChunkSquares(ChunkRows, target);
        return rowCount_;
      }
      sum += SumOfLanes(lanes);
    }
    Squares = sum;
    SetRow(rowCount_ - 1);
    return rowCount_;
  }

  // The sum of (results - target)^2 as RunChunks forms it, on this thread.
  double ChunkSquares(int ChunkRows, const double* target) const {
    return ColumnSquares(results_, target, rowCount_, ChunkRows);
  }

  // Rows [from, rowCount) one by one: the first that raises, or rowCount.
  int RunRowsFrom(int from) {
    for (int r = from; r < rowCount_; ++r)
      if (!RunRow(r)) {
        SetRow(r);
        return r;
      }
    SetRow(rowCount_ - 1);
    return rowCount_;
  }

  // Where the bound columns start in this evaluation.
  void BindOperands() {
    for (const auto& [o, b] : c_.ColumnOperands) c_.OperandBase[o] = bindings_[b].Values;
  }

  // Values read once per call that a block procedure needs as a column,
  // spread over their columns of a buffer laid out as Buffer.
  void FillSpread(double* buffer) const {
    const size_t stride = static_cast<size_t>(c_.BufferRows);
    double* castBuf = buffer + static_cast<size_t>(c_.StepColumns) * stride;
    const int fill = rowCount_ < kBlockRows ? rowCount_ : kBlockRows;
    for (const int o : c_.BroadcastOperands) {
      const TChain::TOperand& op = c_.Operands[static_cast<size_t>(o)];
      double* buf = castBuf + static_cast<size_t>(op.Index) * stride;
      const double v = *op.Value;
      for (int i = 0; i < fill; ++i) buf[i] = v;
    }
  }

  // The blocks from row from (the start of a block) on, in Buffer: a block
  // in which some row raised is run again row by row to find that row.
  int RunBlocksFrom(int from) {
    for (;;) {
      const int stop =
          RunRange(from, rowCount_, c_.Buffer.data(), c_.OperandBase.data(), c_.OperandPtr.data());
      if (stop >= rowCount_) return rowCount_;
      const int end = std::min(rowCount_, stop + kBlockRows);
      for (int r = stop; r < end; ++r)
        if (!RunRow(r)) {
          SetRow(r);
          return r;
        }
      if (end >= rowCount_) return rowCount_;
      from = end;
    }
  }

  // The blocks of rows [from, to) (from the start of a block) with the step
  // results, spread values and accumulators in buffer (laid out as Buffer,
  // spread values filled), the operands starting at base (those in the
  // buffer pointing into buffer) and moved as room for their block starts.
  // Returns to when no row raised, else the first row of the first block
  // whose end found a fault flag set (the flags then cleared). The flags are
  // read once per block and not cleared first (reading them costs as much
  // as several rows): a flag left from before the range shows as a fault of
  // its first block, which the caller runs again row by row, each row
  // judged alone. Touches no state shared with another range: ranges run on
  // several threads at once.
  // With lanes, each block's (results - target)^2 are added to the sixteen
  // running sums of a chunk that starts at from, while the block's results
  // are at hand; unless Written (results null), the last step's values stay in
  // its own column of the buffer and are summed from there.
  template <bool Written = true>
  int RunRange(int from, int to, double* buffer, const double* const* base, const double** moved,
               const double* target = nullptr, double* lanes = nullptr) const {
    const TChain& c = c_;
    const size_t operands = c.Operands.size();
    const int last = c.Count - 1;
    const TFusedInstr* code = c.Code.data();
    double* const results = results_;
    // Elementary functions that compute their argument's program
    // (TChain::TUnit::Lanes), where the routines run on vectors.
    const TProgramBlock program = ProgramBlockInForce();
    const TProgramSquares squares = lanes && c.SquareLanes >= 0 ? ProgramSquaresInForce() : nullptr;
    const TChain::TUnit* const lastUnit = &c.Units.back();
    // The last step is the last unit's.
    double* const lastBuf = buffer + c.Units.back().Out;
    for (int row0 = from; row0 < to; row0 += kBlockRows) {
      const int n = to - row0 < kBlockRows ? to - row0 : kBlockRows;
      double* const lastOut = Written ? results + row0 : lastBuf;
      const double* const* ptr = base;
      if (row0 > 0) {
        for (size_t o = 0; o < operands; ++o)
          moved[o] = base[o] + static_cast<size_t>(row0) * c.OperandRowed[o];
        ptr = moved;
      }
      // Blocks of a few rows run the programs and the functions alone: the
      // one pass pays for itself from some tens of rows on.
      const bool inPass = program && n >= kLaneRows;
      // The last unit's values and their squares in one pass.
      const bool squaredHere = squares && n >= kLaneRows;
      for (const TChain::TUnit& u : c.Units) {
        if ((u.Feeds && inPass) || (squaredHere && &u == lastUnit)) continue;
        double* out = u.Step == last ? lastOut : buffer + u.Out;
        if (u.Lanes >= 0 && inPass) {
          program(u.Elementary, u.Pole, out, buffer + u.ArgOut, c.LaneCode.data() + u.Lanes,
                  u.LaneCount, ptr, n);
        } else if (u.Proc) {
          const double* args[4] = {nullptr, nullptr, nullptr, nullptr};
          const TOperandId* ids = c.UnitArgs.data() + u.First;
          for (int i = 0; i < u.Count; ++i) args[i] = ptr[ids[i]];
          u.Proc(out, args, n);
        } else {
          for (const TFusedInstr* in = code + u.First, *end = in + u.Count; in != end; ++in) {
            double* acc = in->Depth == 0 ? out : buffer + c.AccumulatorAt[in->Depth];
            in->Loop(acc, ptr, in->Args, n);
          }
        }
      }
      if (squaredHere)
        squares(lastOut, c.LaneCode.data() + c.SquareLanes, c.SquareLaneCount, ptr, n,
                target + row0, lanes);
      else if (lanes)
        AddSquares(lanes, lastOut, target + row0, n);
      const bool invariantFault =
          c.InvariantFault >= row0 && c.InvariantFault < row0 + n && c.InvariantColumns > 0;
      if (Flags(c) != 0 || invariantFault) {
        ClearFaultFlags();
        return row0;
      }
    }
    return to;
  }

  TChain& c_;
  const int rowCount_;
  const TColumnBinding* const bindings_;
  const int bindingCount_;
  double* const results_;
  const uint64_t generation_;
};

}  // namespace

double QuickSquaresOf(const double* results, const double* target, int rowCount) {
  return SquaresOf(results, target, rowCount);
}

int EvaluateColumn(TChain& chain, int rowCount, const TColumnBinding* bindings, int bindingCount,
                   double* results, uint64_t DataGeneration) {
  return TColumnEvaluation(chain, rowCount, bindings, bindingCount, results, DataGeneration).Run();
}

double ColumnSquares(const double* results, const double* target, int rowCount, int ChunkRows) {
  double sum = 0;
  for (int from = 0; from < rowCount; from += ChunkRows) {
    const int to = std::min(rowCount, from + ChunkRows);
    sum += SquaresOf(results + from, target + from, to - from);
  }
  return sum;
}

int EvaluateColumnChunks(TChain& chain, int rowCount, const TColumnBinding* bindings,
                         int bindingCount, double* results, int ChunkRows, const double* target,
                         double& Squares, uint64_t DataGeneration) {
  return TColumnEvaluation(chain, rowCount, bindings, bindingCount, results, DataGeneration)
      .RunChunks(ChunkRows, target, Squares);
}

}  // namespace qv::expr
