// Opening a delimited text of N rows of two numbers in the data sheet
// window, from the call to the window at rest again, beside gnumeric's
// ssconvert reading the same file.
//
// Each run is a process of its own, so that its peak memory is its own:
//   BM_SheetWindowOpen/N  this program again with --open-in-window FILE: a
//                         data sheet window (Qt, offscreen) opens FILE the
//                         way its Open command does (the whole block
//                         selected, its titles marked) and paints it once.
//                         The time is from the open to the window at rest;
//                         "process_s" is the whole process with Qt's
//                         start-up.
//   BM_SsconvertOpen/N    gnumeric's converter reads FILE and writes it back
//                         as text (to a file removed afterwards); the time
//                         is the whole process, writing included (it has
//                         no window).
// Counters: "peak_MB" the run's peak resident memory (wait4), "load1" the
// machine's one-minute load average when the run began. Runs alternate
// (ours, gnumeric's, ours, ...) for three rounds; the figures below are
// the medians of each.
//
// Figures (this machine: 8 cores shared with other builds, load 9-22;
// RelWithDebInfo; medians of 3 runs A B A B):
//                               open to rest   process    peak
//   before (titles marked cell by cell, a cell per row title)
//   BM_SheetWindowOpen/1000000    6346 ms       6.8 s     714 MB   (load 17-22)
//   after
//   BM_SheetWindowOpen/1000000    1343 ms       1.7 s     219 MB   (load 9-14)
//   BM_SsconvertOpen/1000000     33381 ms      33.4 s     428 MB   (load 9-14)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/spread/qt/SpreadUnit.h"
#include "grid/qt/QtXLGrid.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtServices.h"

extern char** environ;

namespace {

// The file of rows lines "x,y" in the temporary folder, written once.
std::string TwoColumnFile(int rows) {
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("qv_bench_window_two_columns_" + std::to_string(rows) + ".csv"))
                               .string();
  if (!std::filesystem::exists(name)) {
    std::string text;
    text.reserve(std::size_t(rows) * 20);
    for (int r = 0; r < rows; ++r)
      text += std::to_string(r) + "." + std::to_string(r % 97) + "," +
              std::to_string((r * 7919) % 100000) + ".5\n";
    qv::writeFileAtomic(name, text);
  }
  return name;
}

double Load1() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

struct TRun {
  bool Ok = false;
  double Seconds = 0;  // the whole process
  double PeakMB = 0;   // its peak resident memory
  std::string Output;  // what it wrote to stdout
};

// Runs the program with its arguments, stdout to a file, and waits for it.
TRun Run(const std::vector<std::string>& args) {
  TRun run;
  char outName[] = "/tmp/qv_bench_window_XXXXXX";
  const int out = mkstemp(outName);
  if (out < 0) return run;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(out);
  if (rc == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.PeakMB = double(usage.ru_maxrss) / 1024;
      run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
  }
  std::ifstream in(outName);
  std::getline(in, run.Output);
  std::remove(outName);
  return run;
}

std::string Self() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

void BM_SheetWindowOpen(benchmark::State& state) {
  const std::string file = TwoColumnFile(int(state.range(0)));
  const double load = Load1();
  double process = 0, peak = 0;
  for (auto _ : state) {
    const TRun run = Run({Self(), "--open-in-window", file});
    if (!run.Ok) {
      state.SkipWithError("the window did not open the file");
      return;
    }
    state.SetIterationTime(std::atof(run.Output.c_str()));
    process = run.Seconds;
    peak = run.PeakMB;
  }
  state.counters["process_s"] = process;
  state.counters["peak_MB"] = peak;
  state.counters["load1"] = load;
}

void BM_SsconvertOpen(benchmark::State& state) {
  const std::string file = TwoColumnFile(int(state.range(0)));
  if (!std::filesystem::exists("/usr/bin/ssconvert")) {
    state.SkipWithError("gnumeric's ssconvert is not installed");
    return;
  }
  const double load = Load1();
  double peak = 0;
  for (auto _ : state) {
    const std::string back = file + ".back.csv";
    const TRun run = Run({"ssconvert", "--export-type=Gnumeric_stf:stf_csv", file, back});
    std::filesystem::remove(back);
    if (!run.Ok) {
      state.SkipWithError("ssconvert failed");
      return;
    }
    state.SetIterationTime(run.Seconds);
    peak = run.PeakMB;
  }
  state.counters["peak_MB"] = peak;
  state.counters["load1"] = load;
}

// A, B, A, B...: the two alternate, so that a change of the machine's load
// falls on both.
void Register(int rows) {
  for (int round = 0; round < 3; ++round) {
    benchmark::RegisterBenchmark("BM_SheetWindowOpen", BM_SheetWindowOpen)
        ->Arg(rows)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SsconvertOpen", BM_SsconvertOpen)
        ->Arg(rows)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

// The child: the window opens the file; prints the seconds from the open
// to the window at rest.
int OpenInWindow(int argc, char** argv, const std::string& file) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  qv::InstallQtServices();
  qv::FormatSettings() = qv::TFormatSettings::Invariant();
  qv::TSpreadForm& form = qv::ShowSpreadForm();
  form.resize(900, 600);
  QApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  const bool ok = form.OpenFile(file);
  // At rest: every event the open caused handled, the grid painted.
  QApplication::processEvents();
  form.MDIGrid->repaint();
  QApplication::processEvents();
  const double seconds = double(timer.nsecsElapsed()) * 1e-9;
  std::printf("%.6f\n", seconds);
  std::fflush(stdout);
  form.SetModified(false);
  // The process ends without freeing the sheet, as a user's window does
  // when the program quits.
  std::_Exit(ok ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--open-in-window") == 0)
    return OpenInWindow(argc, argv, argv[2]);
  Register(1000000);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
