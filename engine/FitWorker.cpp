/*
 * Runs a program model's library in a child process and trades data with it through one shared
 * memory file, mapped here and, at descriptor 3, in the worker: a header, then the data set's rows
 * and values, then the jobs, each jobStride_ bytes apart. Start makes the memory, writes a Load
 * request and spawns the worker; Setup then copies the data and fixes the shape of a job; Reserve,
 * SetJob and Execute run a round trip, and JobStatus and JobOutput read it back. Every command
 * goes through Post, which waits for the worker's reply while watching whether it lives, the time
 * limit and the pump. Each failure that leaves the worker unusable ends in Stop, which resets all
 * of this state.
 */
#include "engine/FitWorker.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/FitWorkerProtocol.h"
#include "platform/core/Process.h"

// Passed to posix_spawn, so the worker gets this program's environment.
extern char** environ;

namespace qv {

namespace fs = std::filesystem;

namespace {

// The mapping is dup2'd onto this number in the child, and the number is also the worker's first
// argument.
constexpr int kWorkerFd = 3;         // the region's descriptor in the worker
// Only Start uses a limit; Setup waits without one, and Execute only has one when its caller gives
// it.
constexpr int kLoadLimitMs = 30000;  // starting the worker and loading the library
// Each FitWorkerAwait waits at most this long before Post checks the worker, the clock and the
// pump.
constexpr int kSliceMs = 10;         // sleep between looks at the worker and the clock

// Rounds up to a multiple of 8 (13 gives 16), so the doubles after the int32 row counts stay
// aligned.
size_t Align8(size_t n) { return (n + 7) / 8 * 8; }

// The error_code overload keeps is_regular_file from throwing on a path that cannot be read.
bool Executable(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

}  // namespace

std::string FitWorkerPath() {
  // A non-empty QV_FITWORKER decides alone: a path that is not executable gives "" rather than a
  // search elsewhere.
  if (const char* e = std::getenv("QV_FITWORKER"); e && *e) return Executable(e) ? e : "";
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path dir = self.parent_path();
    for (const fs::path& p :
         {dir / "qvfitworker", dir / ".." / "libexec" / "quorvane" / "qvfitworker"})
      if (Executable(p)) return p.string();
  }
#ifdef QV_FITWORKER_PATH
  if (Executable(QV_FITWORKER_PATH)) return QV_FITWORKER_PATH;
#endif
  return {};
}

TFitWorker::~TFitWorker() { Stop(); }

// The death text is only taken when the worker was not killed, so ending it on purpose never
// overwrites why it died before; waitpid is retried when a signal interrupts it.
void TFitWorker::Reap(bool Kill) {
  if (pid_ <= 0) return;
  if (Kill) ::kill(pid_, SIGKILL);
  int status = 0;
  pid_t w;
  while ((w = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  if (!Kill && w == pid_) {
    if (WIFEXITED(status))
      deathText_ = "exit code " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
      deathText_ =
          "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  }
  pid_ = -1;
}

void TFitWorker::Stop() {
  Reap(true);
  if (base_) ::munmap(base_, size_);
  base_ = nullptr;
  size_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  library_.clear();
  params_ = outputs_ = mostRows_ = 0;
  jobStride_ = 0;
}

// A non-blocking waitpid: 0 means still running, the pid means it ended, and any other result (an
// error) is reported as "lost".
bool TFitWorker::Alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  const pid_t w = ::waitpid(pid_, &status, WNOHANG);
  if (w == 0) return true;
  if (w == pid_) {
    if (WIFEXITED(status))
      deathText_ = "exit code " + std::to_string(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
      deathText_ =
          "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  } else {
    deathText_ = "lost";
  }
  pid_ = -1;
  return false;
}

// Grows by at least half the current size (4096 mapped, 5000 asked: 6144), so repeated small
// growths stay few. The file is lengthened before the mapping so that the new pages exist; mremap
// may move the mapping, so pointers taken from base_ before a Grow must be taken again.
bool TFitWorker::Grow(size_t Size) {
  if (Size <= size_) return true;
  const size_t size = std::max(Size, size_ + size_ / 2);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
  void* p = base_ ? ::mremap(base_, size_, size, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  base_ = static_cast<char*>(p);
  size_ = size;
  // The header carries the size so the worker can map the same length.
  Header()->MappedSize = size;
  return true;
}

bool TFitWorker::Start(const std::string& Library, std::string& Error, const TPump& Pump) {
  Stop();
  deathText_.clear();
  const std::string exe = FitWorkerPath();
  if (exe.empty()) {
    Error = "The program-model worker \"qvfitworker\" was not found (set QV_FITWORKER).";
    return false;
  }
  const int memfd = ::memfd_create("qv-fitworker", MFD_CLOEXEC);
  if (memfd < 0) {
    Error = std::string("Cannot make the worker's shared memory: ") + std::strerror(errno);
    return false;
  }
  // Never the worker's own number: dup2 onto itself would keep close-on-exec.
  fd_ = ::fcntl(memfd, F_DUPFD_CLOEXEC, 10);
  ::close(memfd);
  if (fd_ < 0 || !Grow(kFitWorkerHeaderSize)) {
    Error = std::string("Cannot make the worker's shared memory: ") + std::strerror(errno);
    Stop();
    return false;
  }
  TFitWorkerHeader* h = Header();
  std::memset(static_cast<void*>(h), 0, kFitWorkerHeaderSize);
  h->Magic = kFitWorkerMagic;
  h->MappedSize = size_;
  h->Command = TFitWorkerCommand::Load;
  h->FailedJob = -1;
  // Stored before the worker starts: Post does not post Load again, and waits for the reply to
  // pass 0.
  request_ = 1;
  h->Request.store(request_);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // dup2 in the child clears close-on-exec on descriptor 3, so the mapping survives the exec.
  posix_spawn_file_actions_adddup2(&fa, fd_, kWorkerFd);
  // What the model writes goes to the program's error output, never into
  // a report on its standard output.
  posix_spawn_file_actions_adddup2(&fa, 2, 1);
  // Its own process group: a Ctrl+C at the terminal is the program's to handle.
  posix_spawnattr_t attr;
  InitOwnGroupSpawnAttributes(attr);
  // The worker gets the descriptor number, this process's id and the library path.
  std::vector<std::string> args = {exe, std::to_string(kWorkerFd), std::to_string(::getpid()),
                                   Library};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number rather than setting errno.
  const int rc = ::posix_spawn(&pid, exe.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    Error = "Cannot run \"" + exe + "\": " + std::strerror(rc);
    Stop();
    return false;
  }
  pid_ = pid;
  library_ = Library;
  switch (Post(Pump, kLoadLimitMs)) {
    case TFitWorkerWait::Done:
      // Status 0 is success; otherwise Text holds the worker's message.
      if (Header()->Status == 0) return true;
      Error = Header()->Text;
      break;
    case TFitWorkerWait::Died:
      Error = "The program-model worker ended (" + deathText_ + ") while loading the library.";
      break;
    case TFitWorkerWait::TimedOut:
      Error = "The program-model worker did not load the library within " +
              std::to_string(kLoadLimitMs / 1000) + " seconds.";
      break;
    case TFitWorkerWait::Abandoned:
      Error = "Loading the library was stopped.";
      break;
  }
  Stop();
  return false;
}

TFitWorkerWait TFitWorker::Post(const TPump& Pump, int TimeLimitMs) {
  TFitWorkerHeader* h = Header();
  // Each other command resets the job counter and posts the next request number, waking the worker
  // if it sleeps.
  if (h->Command != TFitWorkerCommand::Load) {
    h->JobsDone.store(0, std::memory_order_relaxed);
    FitWorkerPost(h->Request, ++request_, h->WorkerAsleep);
  }
  // The worker answers requests in order: until it answers this one, Reply
  // holds the answer to the one before. (Not read from Reply here: the Load
  // request is posted before the worker starts, and a worker quicker than
  // this thread may have answered it already.)
  const uint32_t seen = request_ - 1;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto lastPump = start;
  for (;;) {
    // Spins SpinUs microseconds, then sleeps up to kSliceMs, on Reply moving past seen.
    if (FitWorkerAwait(h->Reply, seen, h->EngineAsleep, SpinUs, kSliceMs))
      return TFitWorkerWait::Done;
    if (!Alive()) {
      Stop();
      return TFitWorkerWait::Died;
    }
    const auto now = Clock::now();
    // A negative limit never ends the wait.
    if (TimeLimitMs >= 0 && now - start >= std::chrono::milliseconds(TimeLimitMs)) {
      Stop();
      return TFitWorkerWait::TimedOut;
    }
    if (Pump && now - lastPump >= std::chrono::milliseconds(PumpIntervalMs)) {
      lastPump = now;
      const bool goOn = Pump();
      // The reply may have come during the pump.
      if (base_ && Header()->Reply.load(std::memory_order_acquire) != seen)
        return TFitWorkerWait::Done;
      if (!goOn) {
        Stop();
        return TFitWorkerWait::Abandoned;
      }
    }
  }
}

TFitWorkerWait TFitWorker::Setup(const Integer1Array& Rows, const Column3Array& XData,
                                 const Double2Array& VCData, int Inputs, int VarConstants,
                                 int Outputs, int Params, std::string& Error, const TPump& Pump) {
  if (!Alive()) {
    Error = "The program-model worker is not running.";
    return TFitWorkerWait::Died;
  }
  const int files = static_cast<int>(Rows.size());
  // Per file, rows times inputs plus the var constants; negative counts give 0. Rows {100, 50}, 2
  // inputs, 3 constants: 203 + 103 = 306 doubles.
  size_t values = 0;
  int most = 0;
  for (int r : Rows) {
    values += static_cast<size_t>(std::max(0, r)) * std::max(0, Inputs) + std::max(0, VarConstants);
    most = std::max(most, r);
  }
  // 3 files: 12 bytes of counts, 16 with alignment.
  const size_t rowsBytes = Align8(sizeof(int32_t) * files);
  if (!Grow(kFitWorkerHeaderSize + rowsBytes + sizeof(double) * values)) {
    Error = std::string("Cannot grow the worker's shared memory: ") + std::strerror(errno);
    return TFitWorkerWait::Died;
  }
  char* at = base_ + kFitWorkerHeaderSize;
  std::memcpy(at, Rows.data(), sizeof(int32_t) * files);
  auto* d = reinterpret_cast<double*>(at + rowsBytes);
  // Inputs are laid out file by file, input by input, row by row; a value the arrays lack is 0.
  for (int f = 0; f < files; ++f)
    for (int i = 0; i < Inputs; ++i)
      for (int r = 0; r < Rows[f]; ++r) {
        const bool have = f < static_cast<int>(XData.size()) &&
                          i < static_cast<int>(XData[f].size()) &&
                          r < static_cast<int>(XData[f][i].size());
        *d++ = have ? XData[f][i][r] : 0.0;
      }
  // After every input value come the var constants, file by file.
  for (int f = 0; f < files; ++f)
    for (int c = 0; c < VarConstants; ++c) {
      const bool have =
          f < static_cast<int>(VCData.size()) && c < static_cast<int>(VCData[f].size());
      *d++ = have ? VCData[f][c] : 0.0;
    }
  TFitWorkerHeader* h = Header();
  h->Command = TFitWorkerCommand::Setup;
  h->Files = files;
  h->Inputs = Inputs;
  h->Outputs = Outputs;
  h->VarConstants = VarConstants;
  h->Params = Params;
  h->MostRows = most;
  const TFitWorkerWait w = Post(Pump, -1);
  // After Abandoned or TimedOut, Post has already ended the worker.
  if (w == TFitWorkerWait::Died)
    Error = "The program-model worker ended (" + deathText_ + ").";
  else if (w != TFitWorkerWait::Done)
    Error = "Handing the data to the library was stopped.";
  else if (Header()->Status != 0) {
    Error = Header()->Text;
    Stop();  // a library that cannot take the data is of no use
    return TFitWorkerWait::Died;
  }
  // The job shape is kept only after a Done. A job is its header, the parameters, then Outputs
  // times MostRows outputs: 4 parameters, 2 outputs, 100 rows give the header plus 32 plus 1600
  // bytes, rounded to 8.
  if (w == TFitWorkerWait::Done) {
    params_ = Params;
    outputs_ = Outputs;
    mostRows_ = most;
    jobStride_ = Align8(sizeof(TFitWorkerJob) + sizeof(double) * Params +
                        sizeof(double) * static_cast<size_t>(Outputs) * most);
  }
  return w;
}

bool TFitWorker::Reserve(int Jobs) {
  // False before a successful Setup; room for at least one job is made.
  if (!base_ || jobStride_ == 0) return false;
  return Grow(kFitWorkerHeaderSize + jobStride_ * static_cast<size_t>(std::max(1, Jobs)));
}

char* TFitWorker::JobAt(int Job) const {
  return base_ + kFitWorkerHeaderSize + jobStride_ * static_cast<size_t>(Job);
}

void TFitWorker::SetJob(int Job, int File, const double* Params) {
  char* job = JobAt(Job);
  reinterpret_cast<TFitWorkerJob*>(job)->File = File;
  // A job the worker never reaches keeps NotReady; with Params null the values already in
  // JobParams stay.
  reinterpret_cast<TFitWorkerJob*>(job)->Status = static_cast<int32_t>(TFitDllStatus::NotReady);
  if (Params) std::memcpy(JobParams(Job), Params, sizeof(double) * params_);
}

double* TFitWorker::JobParams(int Job) {
  return reinterpret_cast<double*>(JobAt(Job) + sizeof(TFitWorkerJob));
}

TFitWorkerWait TFitWorker::Execute(int Jobs, const TPump& Pump, int TimeLimitMs) {
  if (!Alive()) return TFitWorkerWait::Died;
  TFitWorkerHeader* h = Header();
  h->Command = TFitWorkerCommand::Run;
  h->JobCount = static_cast<uint32_t>(Jobs);
  h->JobStride = jobStride_;
  // Reset before each run so that a failed job of an earlier run is not reported again.
  h->FailedJob = -1;
  return Post(Pump, TimeLimitMs);
}

TFitDllStatus TFitWorker::JobStatus(int Job) const {
  return static_cast<TFitDllStatus>(reinterpret_cast<const TFitWorkerJob*>(JobAt(Job))->Status);
}

const double* TFitWorker::JobOutput(int Job) const {
  // The outputs follow the job's parameters.
  return reinterpret_cast<const double*>(JobAt(Job) + sizeof(TFitWorkerJob)) + params_;
}

// -1 when there is no mapping, as after Stop.
int TFitWorker::FailedJob() const { return base_ ? Header()->FailedJob : -1; }

std::string TFitWorker::FirstError() const { return base_ ? std::string(Header()->Text) : ""; }

}  // namespace qv
