// Editing speed of the editor control on large models: typing at the end
// of a 100,000-line model, replacing every one of 100,000 occurrences of a
// word in one step and undoing that step in one undo, and what the
// Modified mark costs: the resident memory
// of a 100 MB text over two saves, a character typed and undone back to
// the save point as the text grows, and typing at the end and at the top
// of a text of 10,000 and of 1,000,000 lines. Then what one long line
// costs the undo: "Yes to all" at the first of up to 10,000 matches on one
// line and the one undo of it, 300 letters typed into the middle of a
// 1 MB line and taken back in one grouped undo or in 300 single ones, and
// a column block of thousands of rows deleted; each with the peak memory
// it takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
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

// A line of /proc/self/status ("VmHWM:", "VmRSS:") in kB.
long ProcStatusKB(const std::string& Key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == Key) {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

// The peak memory an operation takes: how far the process's resident
// high-water mark (VmHWM) rose above the resident memory at Start, in MB.
// Start hands the allocator's free pages back to the system (malloc_trim),
// so that what the operation allocates has to take fresh pages rather than
// reuse resident ones, and then resets the kernel's high-water mark to the
// resident memory of that moment (writing "5" to /proc/self/clear_refs).
// Whatever the operation allocates and writes shows, also what it frees
// again before it ends; memory it reserves but never writes does not, and
// the figure is whole pages. Start and RiseMB belong outside the timing;
// the operation timed then pays for first touching the memory it takes.
// The benchmarks below report the largest rise over their iterations, and
// a failed check leaves the loop at once, with the timing paused (the
// library resumes no timing after an error).
class TPeakMemory {
 public:
  void Start() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = ProcStatusKB("VmHWM:");
  }
  double RiseMB() const { return double(ProcStatusKB("VmHWM:") - start_) / 1024.0; }

 private:
  long start_ = 0;
};

// Seconds per item of an iteration (Count items each), from the timed
// CPU time: equal figures for different counts show that the work is
// linear in them.
benchmark::Counter PerItem(double Count) {
  return benchmark::Counter(
      Count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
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
    if (b->edit.Text() != before || b->edit.CanUndo()) {
      // The timing stays paused: the library resumes none after an error.
      state.SkipWithError("one undo did not give the text back");
      break;
    }
    b.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReplaceAll100kOccurrencesUndone)
    ->Arg(1)
    ->Arg(10)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One line of Matches times "7, 1 ": Matches commas in 5 x Matches bytes.
std::string CommaLine(int Matches) {
  std::string line;
  line.reserve(size_t(Matches) * 5);
  for (int i = 0; i < Matches; ++i) line += "7, 1 ";
  return line;
}

// A Replace All of "," by ";" over one line of state.range(0) commas that
// prompts, answered once with "Yes to all" at the first comma, as the
// Replace dialog's Yes to all does: the Replace is timed, per match too,
// and it must ask once and replace every comma.
void BM_YesToAllOnALongLine(benchmark::State& state) {
  const int matches = int(state.range(0));
  const std::string text = CommaLine(matches);
  TPeakMemory peak;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<TBenchEditor>(text);
    int asked = 0;
    b->edit.OnReplaceText = [&](TCustomCodeEdit*, const std::string&, const std::string&, int, int,
                                TCodeReplaceAction& Action) {
      ++asked;
      Action = raReplaceAll;
    };
    peak.Start();
    state.ResumeTiming();
    const int replaced =
        b->edit.SearchReplace(",", ";", ssoReplaceAll | ssoPrompt | ssoEntireScope);
    state.PauseTiming();
    peakMB = std::max(peakMB, peak.RiseMB());
    if (replaced != matches || asked != 1 ||
        b->edit.Lines().Get(0).find(',') != std::string::npos) {
      state.SkipWithError("Yes to all did not replace every comma after one question");
      break;
    }
    b.reset();
    state.ResumeTiming();
  }
  state.counters["per_match"] = PerItem(matches);
  state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_YesToAllOnALongLine)->Arg(2000)->Arg(8000)->Arg(10000)->Unit(benchmark::kMillisecond);

// One Ctrl+Z after "Yes to all" at the first of 10,000 commas on one line
// of 50 KB: the undo alone is timed, with the peak memory it takes, and it
// must give the line back.
void BM_YesToAllOnALongLineUndone(benchmark::State& state) {
  const std::string text = CommaLine(int(state.range(0)));
  TPeakMemory peak;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto b = std::make_unique<TBenchEditor>(text);
    b->edit.OnReplaceText = [](TCustomCodeEdit*, const std::string&, const std::string&, int, int,
                               TCodeReplaceAction& Action) { Action = raReplaceAll; };
    const int replaced =
        b->edit.SearchReplace(",", ";", ssoReplaceAll | ssoPrompt | ssoEntireScope);
    if (replaced != int(state.range(0))) {
      state.SkipWithError("Yes to all did not replace every comma");
      break;
    }
    peak.Start();
    state.ResumeTiming();
    b->edit.Undo();
    state.PauseTiming();
    peakMB = std::max(peakMB, peak.RiseMB());
    if (b->edit.Lines().Count() != 1 || b->edit.Lines().Get(0) != text) {
      state.SkipWithError("one undo did not give the line back");
      break;
    }
    b.reset();
    state.ResumeTiming();
  }
  state.counters["undo_peak_MB"] = peakMB;
}
BENCHMARK(BM_YesToAllOnALongLineUndone)->Arg(10000)->Unit(benchmark::kMillisecond);

// A line of 1 MB: "7, 1 " over and over, ending in "7, 1;" so that no
// trailing space is there for typing on the line to trim.
std::string OneMBLine() {
  std::string line = CommaLine(200000);
  line.back() = ';';
  return line;
}

// A text of the one line Line, put in as a file is opened (the undo lists
// empty), the caret in the middle of the line: without eoScrollPastEol, as
// with it the caret stops at the MaxLeftChar column (1024). False when the
// caret did not get there.
bool OpenOneLongLine(TCodeEdit& Edit, const std::string& Line) {
  Edit.SetOptions(Edit.Options() & ~eoScrollPastEol);
  Edit.Lines().AddLines(1, [&](std::size_t, std::string& s) { s = Line; });
  Edit.EmptyUndoLists();
  TPoint middle(int(Line.size() / 2) + 1, 1);
  Edit.CommandProcessor(ecGotoXY, 0, &middle);
  return Edit.CaretXY() == middle;
}

// Line with Count letters q typed at its middle.
std::string TypedIntoTheMiddle(const std::string& Line, int Count) {
  std::string typed = Line;
  typed.insert(Line.size() / 2, size_t(Count), 'q');
  return typed;
}

constexpr int kTypedLetters = 300;

// 300 letters typed one by one into the middle of a 1 MB line, with group
// undo on (the default): the typing is timed, with its peak memory.
void BM_TypingInTheMiddleOfA1MBLine(benchmark::State& state) {
  const std::string line = OneMBLine();
  const std::string typed = TypedIntoTheMiddle(line, kTypedLetters);
  TPeakMemory peak;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto edit = std::make_unique<TCodeEdit>();
    if (!OpenOneLongLine(*edit, line)) {
      state.SkipWithError("the caret did not get to the middle of the line");
      break;
    }
    peak.Start();
    state.ResumeTiming();
    for (int i = 0; i < kTypedLetters; ++i) edit->CommandProcessor(ecChar, U'q', nullptr);
    state.PauseTiming();
    peakMB = std::max(peakMB, peak.RiseMB());
    if (edit->Lines().Count() != 1 || edit->Lines().Get(0) != typed) {
      state.SkipWithError("the letters were not typed");
      break;
    }
    edit.reset();
    state.ResumeTiming();
  }
  state.counters["per_letter"] = PerItem(kTypedLetters);
  state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_TypingInTheMiddleOfA1MBLine)->Unit(benchmark::kMillisecond)->Iterations(3);

// Those 300 letters taken back: state.range(0) 1 with group undo on, in
// one Ctrl+Z; 0 with group undo off, in 300. The undos alone are timed,
// with the peak memory they take, and they must give the line back and
// leave nothing to undo.
void BM_TypingInTheMiddleOfA1MBLineUndone(benchmark::State& state) {
  const bool grouped = state.range(0) == 1;
  const std::string line = OneMBLine();
  const std::string typed = TypedIntoTheMiddle(line, kTypedLetters);
  TPeakMemory peak;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto edit = std::make_unique<TCodeEdit>();
    if (!grouped) edit->SetOptions(edit->Options() & ~eoGroupUndo);
    if (!OpenOneLongLine(*edit, line)) {
      state.SkipWithError("the caret did not get to the middle of the line");
      break;
    }
    for (int i = 0; i < kTypedLetters; ++i) edit->CommandProcessor(ecChar, U'q', nullptr);
    if (edit->Lines().Get(0) != typed) {
      state.SkipWithError("the letters were not typed");
      break;
    }
    const int undos = grouped ? 1 : kTypedLetters;
    peak.Start();
    state.ResumeTiming();
    for (int i = 0; i < undos; ++i) edit->Undo();
    state.PauseTiming();
    peakMB = std::max(peakMB, peak.RiseMB());
    if (edit->Lines().Count() != 1 || edit->Lines().Get(0) != line || edit->CanUndo()) {
      state.SkipWithError(grouped ? "one undo did not give the line back"
                                  : "300 undos did not give the line back");
      break;
    }
    edit.reset();
    state.ResumeTiming();
  }
  state.counters["undos"] = grouped ? 1 : kTypedLetters;
  state.counters["undo_peak_MB"] = peakMB;
}
BENCHMARK(BM_TypingInTheMiddleOfA1MBLineUndone)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A column block of state.range(0) rows (columns 5 to 7 of every line
// "abcdefg") deleted with Delete: timed, per row too, with its peak
// memory; every line must be left "abcd".
void BM_ColumnBlockDeleted(benchmark::State& state) {
  const int rows = int(state.range(0));
  TPeakMemory peak;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto edit = std::make_unique<TCodeEdit>();
    edit->Lines().AddLines(size_t(rows), [](std::size_t, std::string& s) { s = "abcdefg"; });
    edit->EmptyUndoLists();
    edit->SetSelectionMode(smColumn);
    TPoint from(5, 1), to(8, rows);
    edit->CommandProcessor(ecGotoXY, 0, &from);
    edit->CommandProcessor(ecSelGotoXY, 0, &to);
    peak.Start();
    state.ResumeTiming();
    edit->CommandProcessor(ecDeleteChar, 0, nullptr);
    state.PauseTiming();
    peakMB = std::max(peakMB, peak.RiseMB());
    bool kept = edit->Lines().Count() == rows;
    for (int i = 0; kept && i < rows; ++i) kept = edit->Lines().Get(i) == "abcd";
    if (!kept) {
      state.SkipWithError("the column block was not deleted from every row");
      break;
    }
    edit.reset();
    state.ResumeTiming();
  }
  state.counters["per_row"] = PerItem(rows);
  state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_ColumnBlockDeleted)->Arg(4000)->Arg(32000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
