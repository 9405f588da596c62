// The memory an undo or redo takes: one step costs in proportion to what it
// changed (its text and the lines it changed), whatever the number of its
// items; and a step that runs out of memory at any point either completes
// or changes nothing, with both undo lists as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "tests/main/AllocationCount.h"

using namespace qv;
using namespace qv::test;

namespace {

constexpr long long kMiB = 1 << 20;

}  // namespace

// One undo of a step of many items in one long line holds a few copies of
// that line at most, never one per item; its redo likewise. Each road's
// step: letters typed one by one (each an action, group undo takes them
// together), replacements answered one by one at a prompt (the same), and
// a Replace All answered "Yes to all" at the first match.
TEST(CodeEditUndoMemory, OneUndoHoldsWhatItsStepChangedNotACopyPerItem) {
  const auto repeated = [](const std::string& Piece, int Times) {
    std::string s;
    for (int i = 0; i < Times; ++i) s += Piece;
    return s;
  };
  // Every "," taken away, each answer at the prompt the one given.
  const auto commasAnswered = [](TCodeReplaceAction Answer) {
    return [Answer](TEditorFixture& f) {
      f.edit.OnReplaceText = [Answer](TCustomCodeEdit*, const std::string&, const std::string&, int,
                                      int, TCodeReplaceAction& Action) { Action = Answer; };
      f.edit.SearchReplace(",", "", ssoReplaceAll | ssoPrompt | ssoEntireScope);
    };
  };
  const struct {
    const char* Name;
    std::string Line;
    std::function<void(TEditorFixture&)> Edit;
  } roads[] = {
      {"100 letters typed into a line of 256 KB", std::string(1 << 18, 'x'),
       [](TEditorFixture& f) {
         f.Goto(100000, 1);
         for (int i = 0; i < 100; ++i) f.Type("q");
       }},
      {"400 replacements asked one by one in a line of 22 KB",
       repeated("abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopq, ", 400),
       commasAnswered(raReplace)},
      {"Yes to all at the first of 10,000 matches in a line of 50 KB", repeated("7, 1 ", 10000),
       commasAnswered(raReplaceAll)},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.Name);
    TEditorFixture f;
    f.edit.Lines().Add(road.Line);
    f.edit.Lines().Add("end");
    f.edit.EmptyUndoLists();
    f.edit.SetModified(false);
    road.Edit(f);
    const std::string edited = f.edit.Lines().Get(0);
    ASSERT_TRUE(edited != road.Line);
    const long long line = (long long)std::max(road.Line.size(), edited.size());
    const long long undo = PeakBytesHeldBy([&] { f.edit.Undo(); });
    // (Lines of this length are compared, not shown.)
    EXPECT_TRUE(f.edit.Lines().Get(0) == road.Line) << f.edit.UndoList().ItemCount();
    EXPECT_FALSE(f.edit.CanUndo());
    EXPECT_LT(undo, 8 * line + kMiB);
    const long long redo = PeakBytesHeldBy([&] { f.edit.Redo(); });
    EXPECT_TRUE(f.edit.Lines().Get(0) == edited);
    EXPECT_LT(redo, 8 * line + kMiB);
  }
}

namespace {

// What an undo list holds, item by item, every field.
std::vector<std::string> Held(const TCodeEditUndoList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.ItemCount(); ++i) {
    const TCodeEditUndoItem& t = *L.Items(i);
    r.push_back(std::to_string(t.ChangeReason) + "/" + std::to_string(t.ChangeSelMode) + " " +
                std::to_string(t.ChangeStartPos.X) + "," + std::to_string(t.ChangeStartPos.Y) +
                "-" + std::to_string(t.ChangeEndPos.X) + "," + std::to_string(t.ChangeEndPos.Y) +
                " #" + std::to_string(t.ChangeNumber) + " @" + std::to_string(t.State) + " " +
                std::to_string(t.Taken) + (t.Inexact ? "!" : "") + (t.Trim ? "t" : "") + " " +
                t.ChangeStr);
  }
  return r;
}

struct TSnapshot {
  std::string Text;
  std::vector<std::string> Undo, Redo;
  TPoint Caret;
  bool operator==(const TSnapshot&) const = default;
};

TSnapshot Take(TEditorFixture& F) {
  return {F.Lines(), Held(F.edit.UndoList()), Held(F.edit.RedoList()), F.edit.CaretXY()};
}

}  // namespace

// A failure to allocate at any point of an undo or of a redo (each
// allocation of the step failed in turn, once): the step either completes,
// as the same step without a failure does, or changes nothing, the text,
// the caret and both lists exactly as they were, and the failure reaches
// the caller. The step is a Replace All that puts line breaks into long
// lines, after edits of other kinds that fill both lists.
TEST(CodeEditUndoMemory, AStepThatRunsOutOfMemoryCompletesOrChangesNothing) {
  const char* const text =
      "alpha alpha alpha alpha|beta gamma beta gamma beta gamma|delta delta delta delta";
  auto edit = [](TEditorFixture& f) {
    f.Goto(3, 1);
    f.Type("xy");
    f.Select(TPoint(2, 2), TPoint(4, 2));
    f.Key(VK_RETURN);
    TClipboardData d;
    d.Text = "p\r\nq";
    f.clipboard.SetData(d);
    f.Cmd(ecPaste);
    f.edit.SetSelTextColumn(TPoint(1, 1), TPoint(2, 3), true, "C\r\nD\r\nE");
    f.edit.SearchReplace("ta", "Ta at the end of a long line\r\nand more",
                         ssoReplaceAll | ssoEntireScope);
  };
  for (const bool undoing : {true, false}) {
    SCOPED_TRACE(undoing ? "undo" : "redo");
    auto replay = [undoing](TEditorFixture& f) { undoing ? f.edit.Undo() : f.edit.Redo(); };
    auto prepare = [&](TEditorFixture& f) {
      f.edit.SetOptions(f.edit.Options() & ~eoGroupUndo);
      edit(f);
      f.edit.Undo();
      f.edit.Undo();
      f.edit.Redo();
      if (undoing) f.edit.Redo();
    };
    // The step without a failure.
    TEditorFixture plain(text);
    prepare(plain);
    const std::string before = plain.Lines();
    replay(plain);
    const std::string done = plain.Lines();
    ASSERT_NE(done, before);
    bool completedWithoutFailure = false;
    long long n = 0;
    for (; !completedWithoutFailure && n < 100000; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
      TEditorFixture f(text);
      prepare(f);
      const TSnapshot start = Take(f);
      ASSERT_EQ(start.Text, before);
      bool failed = false;
      {
        TFailedAllocation failure(n);
        try {
          replay(f);
        } catch (const std::bad_alloc&) {
          failed = true;
        }
        completedWithoutFailure = !failure.Happened();
      }
      if (failed && f.Lines() != done) {
        const TSnapshot now = Take(f);
        EXPECT_EQ(now.Text, start.Text);
        EXPECT_EQ(now.Undo, start.Undo);
        EXPECT_EQ(now.Redo, start.Redo);
        ASSERT_EQ(now.Caret, start.Caret);
        // Nothing lost: the step can be made again.
        replay(f);
      }
      ASSERT_EQ(f.Lines(), done);
      // And taken back by the other.
      undoing ? f.edit.Redo() : f.edit.Undo();
      ASSERT_EQ(f.Lines(), before);
    }
    EXPECT_TRUE(completedWithoutFailure);
    // Every place where the step allocates was tried.
    EXPECT_GT(n, 50);
  }
}
