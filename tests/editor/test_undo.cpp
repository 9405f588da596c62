#include <gtest/gtest.h>

#include "editor/CodeEditUndo.h"

using namespace qv;

namespace {

void AddInsert(TCodeEditUndoList& list, const std::string& text) {
  list.AddChange(urInsert, TPoint(1, 1), TPoint(1 + int(text.size()), 1), text, smNormal);
}

}  // namespace

TEST(UndoList, CapacityDropsOldestAndMarksFullUndoImpossible) {
  TCodeEditUndoList list;
  int added = 0;
  list.OnAdded = [&](TCodeEditUndoList*) { ++added; };
  list.SetMaxUndoActions(3);
  for (const char* t : {"a", "b", "c", "d", "e"}) AddInsert(list, t);
  EXPECT_EQ(added, 5);
  ASSERT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(list.Items(0)->ChangeStr, "c");
  EXPECT_EQ(list.PeekItem()->ChangeStr, "e");
  EXPECT_TRUE(list.FullUndoImpossible());
  list.Clear();
  EXPECT_FALSE(list.FullUndoImpossible());
  EXPECT_FALSE(list.CanUndo());
  EXPECT_EQ(list.GetLastChangeReason(), urNothing);

  // A negative maximum counts as 0 and empties the list at once.
  AddInsert(list, "x");
  list.SetMaxUndoActions(-5);
  EXPECT_EQ(list.MaxUndoActions(), 0);
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_TRUE(list.FullUndoImpossible());
}

TEST(UndoList, BlocksShareOneChangeNumber) {
  TCodeEditUndoList list;
  AddInsert(list, "first");  // number 1
  list.BeginBlock();
  list.BeginBlock();  // nested: still one action
  AddInsert(list, "a");
  list.AddChange(urDelete, TPoint(1, 1), TPoint(2, 1), "b", smColumn);
  list.EndBlock();
  AddInsert(list, "c");
  list.EndBlock();
  list.EndBlock();  // unbalanced EndBlock is ignored
  AddInsert(list, "after");

  ASSERT_EQ(list.ItemCount(), 5);
  EXPECT_EQ(list.Items(0)->ChangeNumber, 1);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(list.Items(i)->ChangeNumber, 2) << i;
  EXPECT_EQ(list.Items(4)->ChangeNumber, 3);
  EXPECT_EQ(list.Items(2)->ChangeSelMode, smColumn);
  EXPECT_EQ(list.BlockCount(), 0);
  EXPECT_EQ(list.BlockChangeNumber(), 0);
}

TEST(UndoList, GroupBreaks) {
  TCodeEditUndoList list;
  int added = 0;
  list.OnAdded = [&](TCodeEditUndoList*) { ++added; };
  list.AddGroupBreak();  // empty list: nothing
  EXPECT_EQ(list.ItemCount(), 0);
  AddInsert(list, "a");
  list.AddGroupBreak();
  list.AddGroupBreak();  // only one break in a row
  ASSERT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.GetLastChangeReason(), urGroupBreak);
  EXPECT_EQ(list.PeekItem()->ChangeStartPos, TPoint(0, 0));
  EXPECT_EQ(added, 1);  // a break does not fire OnAdded
}

TEST(UndoList, LockPopPushAndAssign) {
  TCodeEditUndoList list;
  list.Lock();
  AddInsert(list, "ignored");
  EXPECT_EQ(list.ItemCount(), 0);
  list.Unlock();
  list.Unlock();  // more unlocks than locks stay at 0
  EXPECT_EQ(list.LockCount(), 0);
  AddInsert(list, "a");
  AddInsert(list, "b");

  auto item = list.PopItem();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->ChangeStr, "b");
  TCodeEditUndoList redo;
  redo.PushItem(std::move(item));
  redo.PushItem(nullptr);
  EXPECT_EQ(redo.ItemCount(), 1);

  // Copies hold every field: the item's place and text, its name, the hash
  // of its lines, whether it trims and whether it is inexact.
  TCodeEditUndoItem* a = list.Items(0);
  a->ChangeSelMode = smColumn;
  a->State = 77;
  a->Taken = 0x1234567890ULL;
  a->Trim = true;
  a->Inexact = true;
  auto same = [](const TCodeEditUndoItem& x, const TCodeEditUndoItem& y) {
    return x.ChangeReason == y.ChangeReason && x.ChangeSelMode == y.ChangeSelMode &&
           x.ChangeStartPos == y.ChangeStartPos && x.ChangeEndPos == y.ChangeEndPos &&
           x.ChangeStr == y.ChangeStr && x.ChangeNumber == y.ChangeNumber && x.State == y.State &&
           x.Taken == y.Taken && x.Trim == y.Trim && x.Inexact == y.Inexact;
  };
  TCodeEditUndoItem itemCopy;
  itemCopy.Assign(*a);
  EXPECT_TRUE(same(itemCopy, *a));
  TCodeEditUndoList copy;
  AddInsert(copy, "old");
  list.SetMaxUndoActions(7);
  copy.Assign(list);
  ASSERT_EQ(copy.ItemCount(), 1);
  EXPECT_TRUE(same(*copy.Items(0), *a));
  EXPECT_EQ(copy.TextState(), list.TextState());
  EXPECT_NE(copy.Items(0), list.Items(0));
  EXPECT_EQ(copy.MaxUndoActions(), 7);
  EXPECT_EQ(copy.NextChangeNumber(), list.NextChangeNumber());
  EXPECT_EQ(list.PopItem()->ChangeStr, "a");
  EXPECT_EQ(list.PopItem(), nullptr);
}

// The maximum counts steps and drops whole ones, the oldest first, so that
// a step of any size stays undoable until newer steps push it out, and what
// undo and redo reach is a text that existed: a script of items, a letter
// each, one action a run of the same letter; '[' and ']' (or ']' and '[', as
// a redo list holds them) a bracket's markers, which undo and redo take with
// all between them; '.' a group break and '_' an item that puts nothing in,
// neither of which changes the text or counts for a step.
TEST(UndoList, TheMaximumCountsWholeSteps) {
  const struct {
    const char* Name;
    int Max;
    const char* Script;
    const char* Kept;
    int Lowered;  // the maximum set afterwards (-1: none)
    const char* KeptAfter;
  } cases[] = {
      {"steps of one item", 3, "abcde", "cde", -1, ""},
      {"an older step goes whole", 1, "aaabb", "bb", -1, ""},
      {"steps of more items than the maximum stay", 2, "aaaaabbbbb", "aaaaabbbbb", -1, ""},
      {"the oldest of them goes whole", 2, "aaaaabbbbbc", "bbbbbc", -1, ""},
      {"group breaks count for no step", 3, "a.b.c.", "a.b.c.", -1, ""},
      {"with the oldest step the breaks before it go", 2, ".a.b.c", ".b.c", -1, ""},
      {"items that put nothing in count for no step", 3, "a_b_c_", "a_b_c_", -1, ""},
      {"a bracket and all within it is one step", 2, "a[bc]d", "[bc]d", -1, ""},
      {"a bracket goes whole", 1, "a[bc]d", "d", -1, ""},
      {"a bracket as the redo list holds it", 2, "a]cb[d", "]cb[d", -1, ""},
      {"an empty bracket counts for no step", 1, "a[]b", "[]b", -1, ""},
      {"a lowered maximum drops whole steps", 10, "aabbbcc", "aabbbcc", 1, "cc"},
      {"a maximum of 0 keeps nothing", 10, "a.bb", "a.bb", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCodeEditUndoList list;
    list.SetMaxUndoActions(c.Max);
    char open = 0;
    for (const char* p = c.Script; *p; ++p) {
      if (*p != open && open) list.EndBlock();
      open = 0;
      switch (*p) {
        case '[':
        case ']':
          list.AddChange(*p == '[' ? urBlock1Begin : urBlock1End, TPoint(1, 1), TPoint(1, 1), "",
                         smNormal);
          continue;
        case '.':
          list.AddGroupBreak();
          continue;
        case '_':
          list.AddChange(urInsert, TPoint(2, 1), TPoint(2, 1), "", smNormal);
          continue;
        default:
          break;
      }
      if (p == c.Script || p[-1] != *p) list.BeginBlock();
      open = *p;
      list.AddChange(urInsert, TPoint(1, 1), TPoint(2, 1), std::string(1, *p), smNormal);
    }
    if (open) list.EndBlock();
    auto kept = [&] {
      std::string r;
      for (int i = 0; i < list.ItemCount(); ++i) {
        const TCodeEditUndoItem* item = list.Items(i);
        switch (item->ChangeReason) {
          case urBlock1Begin:
            r += "[";
            break;
          case urBlock1End:
            r += "]";
            break;
          case urGroupBreak:
            r += ".";
            break;
          default:
            r += item->ChangeStr.empty() ? "_" : item->ChangeStr;
        }
      }
      return r;
    };
    EXPECT_EQ(kept(), c.Kept);
    EXPECT_EQ(list.FullUndoImpossible(), std::string(c.Kept) != c.Script);
    if (c.Lowered < 0) continue;
    list.SetMaxUndoActions(c.Lowered);
    EXPECT_EQ(kept(), c.KeptAfter);
    EXPECT_TRUE(list.FullUndoImpossible());
  }
}

// A held list keeps every item until it is released: an undo or redo step
// records its items whole on the other list first.
TEST(UndoList, AHeldListDropsNothingUntilItIsReleased) {
  TCodeEditUndoList list;
  list.SetMaxUndoActions(2);
  for (const char* t : {"a", "b"}) AddInsert(list, t);
  list.Hold();
  list.Hold();
  for (const char* t : {"c", "d"}) AddInsert(list, t);
  list.SetMaxUndoActions(1);
  list.Release();
  EXPECT_EQ(list.ItemCount(), 4);
  EXPECT_EQ(list.StepCount(), 4);
  // Items popped while held go as if never pushed.
  list.PopItem();
  list.Release();
  ASSERT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.PeekItem()->ChangeStr, "c");
  list.Release();  // more releases than holds change nothing
  AddInsert(list, "e");
  ASSERT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.PeekItem()->ChangeStr, "e");
}

// ---- Change numbering of the undo list across blocks, nesting and wrap-around.

namespace {
void Change(TCodeEditUndoList& l, TCodeChangeReason r = urInsert) {
  l.AddChange(r, TPoint(1, 1), TPoint(2, 1), "x", smNormal);
}
std::vector<int> Numbers(const TCodeEditUndoList& l) {
  std::vector<int> r;
  for (int i = 0; i < l.ItemCount(); ++i) r.push_back(l.Items(i)->ChangeNumber);
  return r;
}
}  // namespace

TEST(UndoList, ChangeNumbers) {
  // Script: c = change, b = BeginBlock, e = EndBlock, g = group break.
  struct Case {
    const char* script;
    std::vector<int> numbers;
  } cases[] = {
      {"ccc", {1, 2, 3}},
      {"cbcce", {1, 2, 2}},
      {"bccec", {1, 1, 2}},
      {"bcbceec", {1, 1, 2}},      // nested blocks share the outer number
      {"bcbcecec", {1, 1, 1, 2}},  // a change after the inner end still belongs to the block
      {"bec", {2}},                // an empty block still uses up a number
      {"ee c", {1}},               // EndBlock without a block does nothing
      {"cgcgg", {1, 2, 3, 4}},     // group breaks take numbers too, but only one in a row
      // Blanks trimmed join the action of the change they follow and take
      // no number of their own, in a block too; on an empty list they
      // start one.
      {"ctc", {1, 1, 2}},
      {"bctecc", {1, 1, 2, 3}},
      {"tc", {1, 2}},
  };
  for (const Case& c : cases) {
    TCodeEditUndoList l;
    for (const char* p = c.script; *p; ++p) {
      switch (*p) {
        case 'c':
          Change(l);
          break;
        case 'b':
          l.BeginBlock();
          break;
        case 'e':
          l.EndBlock();
          break;
        case 'g':
          l.AddGroupBreak();
          break;
        case 't':
          l.AddChange(urSilentDelete, TPoint(2, 1), TPoint(3, 1), " ", smNormal, true);
          break;
        default:
          break;
      }
    }
    EXPECT_EQ(Numbers(l), c.numbers) << c.script;
  }
}

TEST(UndoList, EventsBoundsAndAssign) {
  TCodeEditUndoList l;
  int added = 0;
  l.OnAdded = [&](TCodeEditUndoList*) { ++added; };
  Change(l);
  l.AddGroupBreak();
  Change(l, urDelete);
  EXPECT_EQ(added, 2);  // no event for the group break
  EXPECT_EQ(l.GetLastChangeReason(), urDelete);
  l.SetMaxUndoActions(1);
  EXPECT_EQ(l.ItemCount(), 2);
  EXPECT_EQ(l.Items(0)->ChangeReason, urGroupBreak);
  EXPECT_TRUE(l.FullUndoImpossible());
  l.PushItem(nullptr);
  EXPECT_EQ(l.ItemCount(), 2);

  TCodeEditUndoList copy;
  copy.Assign(l);
  EXPECT_EQ(copy.ItemCount(), 2);
  EXPECT_EQ(copy.StepCount(), 1);
  EXPECT_EQ(copy.MaxUndoActions(), 1);
  EXPECT_TRUE(copy.FullUndoImpossible());
  EXPECT_EQ(Numbers(copy), Numbers(l));
  EXPECT_EQ(copy.Items(1)->ChangeStr, "x");
  EXPECT_NE(copy.Items(1), l.Items(1));  // own items
  Change(copy);
  ASSERT_EQ(copy.ItemCount(), 1);             // the maximum was copied too
  EXPECT_EQ(copy.Items(0)->ChangeNumber, 4);  // and so was the next number
  EXPECT_EQ(l.ItemCount(), 2);

  TCodeEditUndoList empty;
  EXPECT_EQ(empty.GetLastChangeReason(), urNothing);
  EXPECT_EQ(empty.PopItem(), nullptr);
  EXPECT_EQ(empty.PeekItem(), nullptr);
}

// Marking every item Inexact reaches the items pushed since the last
// marking, also after items were popped or dropped at the maximum, and
// after the list was cleared.
TEST(UndoList, MarkAllInexactReachesEveryItemOnTheList) {
  TCodeEditUndoList list;
  list.SetMaxUndoActions(4);
  auto allMarked = [&] {
    for (int i = 0; i < list.ItemCount(); ++i)
      if (!list.Items(i)->Inexact) return false;
    return true;
  };
  for (const char* t : {"a", "b", "c"}) AddInsert(list, t);
  list.MarkAllInexact();
  EXPECT_TRUE(allMarked());
  list.PopItem();
  list.PopItem();
  AddInsert(list, "d");
  AddInsert(list, "e");
  EXPECT_FALSE(allMarked());
  list.MarkAllInexact();
  EXPECT_TRUE(allMarked());
  for (const char* t : {"f", "g", "h"}) AddInsert(list, t);  // "a", "d" dropped
  ASSERT_EQ(list.Items(0)->ChangeStr, "e");
  list.MarkAllInexact();
  EXPECT_TRUE(allMarked());
  list.Clear();
  AddInsert(list, "i");
  list.MarkAllInexact();
  EXPECT_TRUE(allMarked());
}
