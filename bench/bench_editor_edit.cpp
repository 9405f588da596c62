// Editing speed of the editor control on large models: typing at the end
// of a 100,000-line model, replacing every one of 100,000 occurrences of a
// word in one step and undoing that step in one undo, and what the
// Modified mark costs: the resident memory
// of a 100 MB text over two saves, a character typed and undone back to
// the save point as the text grows, and typing at the end and at the top
// of a text of 10,000 and of 1,000,000 lines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "editor/CodeEdit.h"
#include "editor/CodeHighlighterSample.h"
#include "platform/core/NullControlHost.h"
#include "platform/core/RecordingCanvas.h"

using namespace qv;

namespace {

// A model of Lines lines, each with the word "alpha" PerLine times.
std::string ModelText(int Lines, int PerLine) {
  std::string text;
  text.reserve(size_t(Lines) * 48);
  for (int i = 0; i < Lines; ++i) {
    text += "y" + std::to_string(i) + " = ";
    for (int k = 0; k < PerLine; ++k) text += k ? " + alpha" : "alpha";
    text += " * exp(-k * x); { note }\r\n";
  }
  return text;
}

// Lines lines of about 42 bytes each in a file (CR LF included), put into
// the editor as the program opens a file: the undo lists emptied, saved.
void OpenModel(TCodeEdit& Edit, int Lines) {
  Edit.Lines().AddLines(size_t(Lines), [](std::size_t i, std::string& s) {
    s = "y" + std::to_string(1000000 + i) + " = alpha * exp(-k * x); { note }";
  });
  Edit.EmptyUndoLists();
}

// The resident memory of the process in MB.
double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The resident memory with a text of 2.4 million lines (100 MB as a file)
// loaded, once it is saved (as opening a file does), and once a character
// was typed and it is saved again. The save is the editor's part of it,
// the mark made clear: the file itself is written elsewhere. Registered
// first, so that no memory that another benchmark freed takes what a save
// might allocate.
void BM_ResidentMemoryOfA100MBTextOverTwoSaves(benchmark::State& state) {
  for (auto _ : state) {
    TCodeEdit edit;
    OpenModel(edit, 2400000);
    const double loaded = ResidentMB();
    edit.SetModified(false);
    const double once = ResidentMB();
    edit.CommandProcessor(ecChar, U'q', nullptr);
    edit.SetModified(false);
    const double twice = ResidentMB();
    state.counters["rss_loaded_MB"] = loaded;
    state.counters["rss_saved_once_MB"] = once;
    state.counters["rss_saved_twice_MB"] = twice;
    state.counters["rss_twice_to_loaded"] = twice / loaded;
    if (edit.Modified()) state.SkipWithError("the saved text is marked modified");
  }
}
BENCHMARK(BM_ResidentMemoryOfA100MBTextOverTwoSaves)->Iterations(1)->Unit(benchmark::kMillisecond);

// One character typed at the end of the text and undone, back at the save
// point, per iteration; the argument is the number of lines.
void BM_CharacterTypedAndUndoneToTheSavePoint(benchmark::State& state) {
  TCodeEdit edit;
  OpenModel(edit, int(state.range(0)));
  edit.SetModified(false);
  edit.CommandProcessor(ecEditorBottom, 0, nullptr);
  edit.CommandProcessor(ecLineEnd, 0, nullptr);
  for (auto _ : state) {
    edit.CommandProcessor(ecChar, U'q', nullptr);
    edit.Undo();
  }
  if (edit.Modified()) state.SkipWithError("undo did not clear the mark at the save point");
  state.counters["lines"] = double(edit.Lines().Count());
}
BENCHMARK(BM_CharacterTypedAndUndoneToTheSavePoint)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// Typing, per character, with a line break after every 64 characters, in
// a text of state.range(0) lines at its end (range(1) 0) or on its first
// line (1): what each change of the lines costs as the text grows, the
// Modified mark's upkeep included.
void BM_TypingInALongText(benchmark::State& state) {
  TCodeEdit edit;
  OpenModel(edit, int(state.range(0)));
  edit.SetModified(false);
  if (state.range(1) == 0) {
    edit.CommandProcessor(ecEditorBottom, 0, nullptr);
    edit.CommandProcessor(ecLineEnd, 0, nullptr);
  }
  const std::string word = "param + ";
  size_t n = 0;
  for (auto _ : state) {
    edit.CommandProcessor(ecChar, char32_t(word[n % word.size()]), nullptr);
    if (++n % 64 == 0) edit.CommandProcessor(ecLineBreak, U'\r', nullptr);
  }
  if (!edit.Modified()) state.SkipWithError("the typed text is not marked modified");
  state.SetItemsProcessed(int64_t(n));
  state.counters["lines"] = double(edit.Lines().Count());
}
BENCHMARK(BM_TypingInALongText)
    ->Args({10000, 0})
    ->Args({1000000, 0})
    ->Args({10000, 1})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMicrosecond);

struct TBenchEditor {
  TFakeFontService fonts{8, 16};
  TNullControlHost host{Rect(0, 0, 800, 600), &fonts};
  TCodeSampleSyn highlighter;
  TCodeEdit edit;
  explicit TBenchEditor(const std::string& Text) {
    edit.SetText(Text);
    edit.SetHighlighter(&highlighter);
    edit.SetHost(&host);
  }
  ~TBenchEditor() {
    edit.SetHost(nullptr);
    edit.SetHighlighter(nullptr);
  }
};

// Arg 1: without eoScrollPastEol, where the horizontal scroll range follows
// the longest line.
void BM_TypeAtEndOf100kLineModel(benchmark::State& state) {
  TBenchEditor b(ModelText(100000, 1));
  if (state.range(0) == 1) b.edit.SetOptions(b.edit.Options() & ~eoScrollPastEol);
  b.edit.CommandProcessor(ecEditorBottom, 0, nullptr);
  const std::string word = "param + ";
  size_t n = 0;
  for (auto _ : state) {
    const char c = word[n % word.size()];
    b.edit.CommandProcessor(ecChar, char32_t(c), nullptr);
    if (++n % 64 == 0) b.edit.CommandProcessor(ecLineBreak, U'\r', nullptr);
  }
  state.SetItemsProcessed(int64_t(n));
  state.counters["lines"] = double(b.edit.Lines().Count());
}
BENCHMARK(BM_TypeAtEndOf100kLineModel)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Lines x words per line = 100,000 occurrences.
void BM_ReplaceAll100kOccurrences(benchmark::State& state) {
  const int perLine = int(state.range(0));
  const std::string text = ModelText(100000 / perLine, perLine);
  int replaced = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<TBenchEditor>(text);
    state.ResumeTiming();
    replaced = b->edit.SearchReplace("alpha", "beta", ssoReplaceAll | ssoEntireScope);
    state.PauseTiming();
    b.reset();
    state.ResumeTiming();
  }
  state.counters["replaced"] = replaced;
}
BENCHMARK(BM_ReplaceAll100kOccurrences)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One undo of a Replace All of 100,000 occurrences (lines x words per
// line), which the undo maximum keeps whole: the undo alone is timed, and
// it must give the text back.
void BM_ReplaceAll100kOccurrencesUndone(benchmark::State& state) {
  const int perLine = int(state.range(0));
  const std::string text = ModelText(100000 / perLine, perLine);
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<TBenchEditor>(text);
    const std::string before = b->edit.Text();
    b->edit.SearchReplace("alpha", "beta", ssoReplaceAll | ssoEntireScope);
    state.ResumeTiming();
    b->edit.Undo();
    state.PauseTiming();
    if (b->edit.Text() != before || b->edit.CanUndo())
      state.SkipWithError("one undo did not give the text back");
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReplaceAll100kOccurrencesUndone)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
