/*
 * Holds the process-wide desktop services and the helpers around them. Clipboard and dialog
 * lookups fall back to an in-memory clipboard and a scripted dialog service when nothing is
 * installed, and the printer has no fallback. File-dialog filters in the
 * "description|patterns|..." form are parsed here, as is the choice of extension for a saved name.
 * TScriptedDialogs logs every request and answers from a FIFO script. The shell opener is spawned
 * detached with its streams on /dev/null, and a detached thread reaps it and posts any failure to
 * the UI queue.
 */
#include "platform/core/Services.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/core/ThreadPost.h"

extern char** environ;

namespace qv {

// ---- clipboard -----------------------------------------------------------

namespace {
// The services of the desktop the program runs on are one per process, as
// the desktop has one clipboard, printer, set of dialogs, event loop and
// shell: the Qt layer installs its own at start and tests install fakes;
// without one the fallbacks below answer.
TClipboardService* g_clipboard = nullptr;
// Null until installed. Printer() then answers null, since there is no fallback printer.
TPrinterService* g_printer = nullptr;
TDialogService* g_dialogs = nullptr;
// Function-local statics, created on first use.
std::function<void()>& Pump() {
  static std::function<void()> pump;
  return pump;
}
std::string& ShellProgram() {
  static std::string program = "xdg-open";
  return program;
}
}  // namespace

// Reads the whole clipboard content through GetData. An absent name gives nullopt, while a format
// stored with no bytes gives an empty string.
std::optional<std::string> TClipboardService::GetFormat(const std::string& name) {
  TClipboardData d = GetData();
  auto it = d.Formats.find(name);
  if (it == d.Formats.end()) return std::nullopt;
  return it->second;
}

// SetData replaces everything, so setting an image drops any text and formats.
void TClipboardService::SetImage(const TImage& image) {
  TClipboardData d;
  d.Image = std::make_shared<TImage>(image);
  SetData(d);
}

// Example: name "X" gives application/x-qt-windows-mime;value="X".
std::string ClipboardFormatMime(const std::string& name) {
  return "application/x-qt-windows-mime;value=\"" + name + "\"";
}

// With nothing installed, the same static fake answers every time. SetClipboardService(nullptr)
// therefore returns to it with its earlier content.
TClipboardService& Clipboard() {
  if (g_clipboard) return *g_clipboard;
  static TFakeClipboard fallback;
  return fallback;
}

void SetClipboardService(TClipboardService* s) { g_clipboard = s; }

TPrinterService* Printer() { return g_printer; }
void SetPrinterService(TPrinterService* s) { g_printer = s; }

// ---- dialogs -------------------------------------------------------------

std::vector<std::pair<std::string, std::vector<std::string>>> ParseFileFilter(
    const std::string& filter) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  // The <= bound keeps a field after a trailing bar: "a|b|" gives "a", "b", "". An empty filter
  // gives one empty field and so no pairs.
  while (start <= filter.size()) {
    std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) bar = filter.size();
    fields.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  // Fields pair up as description then patterns, and an odd last field is dropped. Example:
  // "Text|*.txt; *.log|All|*.*" gives ("Text", [*.txt, *.log]) and ("All", [*.*]).
  for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
    std::vector<std::string> patterns;
    std::size_t s = 0;
    const std::string& f = fields[i + 1];
    while (s <= f.size()) {
      std::size_t semi = f.find(';', s);
      if (semi == std::string::npos) semi = f.size();
      std::string p = f.substr(s, semi - s);
      while (!p.empty() && p.front() == ' ') p.erase(p.begin());
      while (!p.empty() && p.back() == ' ') p.pop_back();
      // Only spaces are trimmed, and empty patterns such as one after a trailing ';' are skipped.
      if (!p.empty()) patterns.push_back(p);
      s = semi + 1;
    }
    out.emplace_back(fields[i], patterns);
  }
  return out;
}

std::string SaveDialogExtension(const std::string& Filter, int FilterIndex,
                                const std::string& DefaultExt) {
  const auto filters = ParseFileFilter(Filter);
  // An index outside 1 to the filter count falls back to DefaultExt.
  if (FilterIndex < 1 || FilterIndex > int(filters.size())) return DefaultExt;
  const auto& patterns = filters[std::size_t(FilterIndex - 1)].second;
  if (patterns.empty()) return DefaultExt;
  const std::string& first = patterns.front();
  // "*.ssf" gives "ssf". "*.*" is rejected for its wildcard, and "*.tar.gz" is rejected for its
  // inner dot.
  if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return DefaultExt;
  const std::string ext = first.substr(2);
  if (ext.find_first_of("*?.") != std::string::npos) return DefaultExt;
  return ext;
}

// Only the last path component is examined. "dir.v1/report" with "txt" gives "dir.v1/report.txt",
// while "a/.cfg" and a name ending in '/' stay unchanged.
std::string WithExtension(const std::string& FileName, const std::string& Extension) {
  if (Extension.empty() || FileName.empty()) return FileName;
  const std::size_t slash = FileName.find_last_of('/');
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  if (name.empty() || name.find('.') != std::string::npos) return FileName;
  return FileName + "." + Extension;
}

// Answers are consumed first-in, first-out.
std::optional<TScriptedDialogs::TAnswer> TScriptedDialogs::Next() {
  if (script_.empty()) return std::nullopt;
  TAnswer a = std::move(script_.front());
  script_.pop_front();
  return a;
}

int TScriptedDialogs::MessageBox(const std::string& text, const std::string& caption,
                                 TMsgDlgType type, TMsgDlgButtons buttons) {
  log_.push_back({"Message", caption, text, type, buttons});
  // Every call is logged even when the script is empty. Without a scripted answer, the box answers
  // its first button's result.
  if (auto a = Next()) return a->Result;
  switch (buttons) {
    case mbYesNo:
    case mbYesNoCancel:
      return mrYes;
    case mbRetryCancel:
      return mrRetry;
    case mbAbortRetryIgnore:
      return mrAbort;
    default:
      return mrOk;
  }
}

TFileDialogResult TScriptedDialogs::FileDialog(const char* kind, const TFileDialogOptions& o) {
  log_.push_back({kind, o.Title, o.Filter});
  TFileDialogResult r;
  if (auto a = Next()) {
    // A scripted mrOk without files still gives a result that is not Ok.
    r.Ok = a->Result == mrOk && !a->Files.empty();
    r.Files = a->Files;
    r.FilterIndex = a->FilterIndex;
  }
  return r;
}

TFileDialogResult TScriptedDialogs::OpenDialog(const TFileDialogOptions& o) {
  return FileDialog("Open", o);
}

TFileDialogResult TScriptedDialogs::SaveDialog(const TFileDialogOptions& o) {
  return FileDialog("Save", o);
}

bool TScriptedDialogs::InputQuery(const std::string& caption, const std::string& prompt,
                                  std::string& value) {
  log_.push_back({"Input", caption, prompt});
  auto a = Next();
  if (!a || a->Result != mrOk) return false;
  value = a->Value;
  return true;
}

bool TScriptedDialogs::ColorDialog(TColor& color) {
  log_.push_back({"Color", "", ""});
  auto a = Next();
  if (!a || a->Result != mrOk) return false;
  color = a->Color;
  return true;
}

bool TScriptedDialogs::FontDialog(TFont& font) {
  log_.push_back({"Font", "", font.Name()});
  auto a = Next();
  if (!a || a->Result != mrOk) return false;
  // An accepted answer without a Font callback leaves the font unchanged but still reports true.
  if (a->Font) a->Font(font);
  return true;
}

bool TScriptedDialogs::PrintDialog(const std::string& title) {
  log_.push_back({"Print", title, ""});
  auto a = Next();
  return a && a->Result == mrOk;
}

bool TScriptedDialogs::SelectFolder(const std::string& caption, std::string& folder) {
  log_.push_back({"Folder", caption, folder});
  auto a = Next();
  if (!a || a->Result != mrOk || a->Value.empty()) return false;
  folder = a->Value;
  return true;
}

int TScriptedDialogs::ShowForm(TFormSpec& form) {
  log_.push_back({"Form", form.Caption, form.Name});
  auto a = Next();
  // With an empty script, the form is left untouched.
  if (!a) return mrCancel;
  if (a->Form) a->Form(form);
  return a->Result;
}

TDialogService& Dialogs() {
  if (g_dialogs) return *g_dialogs;
  static TScriptedDialogs fallback;
  return fallback;
}

void SetDialogService(TDialogService* s) { g_dialogs = s; }

// ---- pump and shell ------------------------------------------------------

void ProcessMessages() {
  // Does nothing until a pump is set.
  if (Pump()) Pump()();
}

void SetMessagePump(std::function<void()> pump) { Pump() = std::move(pump); }

void SetShellOpenProgram(const std::string& program) { ShellProgram() = program; }
const std::string& ShellOpenProgram() { return ShellProgram(); }

namespace {

// Waits for one opener on a thread of its own and reports how it ended.
// Only this pid is waited for, so the program's other children stay with
// whoever started them.
void ReapOpener(pid_t pid, std::function<void(int exitCode)> onFailure) {
  // The thread is detached and owns its copies of the pid and callback. A waitpid error other than
  // EINTR, e.g. the child already reaped elsewhere, ends the thread silently.
  std::thread([pid, report = std::move(onFailure)]() mutable {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return;
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Exit 0 reports nothing. A nonzero exit, or -1 for a signal, is queued to the UI thread,
    // never run on this one.
    if (code != 0 && report) UiQueue().Queue([report = std::move(report), code] { report(code); });
  }).detach();
}

}  // namespace

int StartShellOpener(const std::string& target, const std::string& folder,
                     std::function<void(int exitCode)> onFailure) {
  if (target.empty()) return EINVAL;
  // A copy, so argv stays valid whatever the shell program is later set to.
  const std::string program = ShellProgram();
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(target.c_str()),
                          nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  // The opener's standard streams go to /dev/null rather than to the program's own.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // A session of its own: the application it starts outlives the program
  // and its process group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  // The opener inherits this process's environment unchanged and is searched along PATH.
  const int error = ::posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawnp returns the error number directly, e.g. ENOENT when the program is not found. In
  // that case nothing is reaped and onFailure never runs.
  if (error != 0) return error;
  ReapOpener(pid, std::move(onFailure));
  return 0;
}

bool ShellOpen(const std::string& target, std::function<void(int exitCode)> onFailure) {
  // The opener runs in the current folder.
  return StartShellOpener(target, {}, std::move(onFailure)) == 0;
}

}  // namespace qv
