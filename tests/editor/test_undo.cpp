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

// The maximum drops whole actions, the oldest first, so that what undo and
// redo reach is a text that existed: a script of items, a letter each, one
// action a run of the same letter; '[' and ']' (or ']' and '[', as a redo
// list holds them) a bracket's markers, which undo and redo take with all
// between them. The newest action stays whole, also where it alone holds
// more items than the maximum, except at a maximum of 0.
TEST(UndoList, TheMaximumDropsWholeActionsOnly) {
  const struct {
    const char* Name;
    int Max;
    const char* Script;
    const char* Kept;
    int Lowered;  // the maximum set afterwards (-1: none)
    const char* KeptAfter;
  } cases[] = {
      {"actions of one item", 3, "abcde", "cde", -1, ""},
      {"an older action goes whole", 4, "aaabb", "bb", -1, ""},
      {"the newest action alone longer than the maximum", 2, "abbbb", "bbbb", -1, ""},
      {"the newest action growing past the maximum", 3, "aaaaaa", "aaaaaa", -1, ""},
      {"a long action goes whole once a newer one comes", 3, "aaaaab", "b", -1, ""},
      {"a bracket and all within it", 3, "a[bc]d", "d", -1, ""},
      {"the newest bracket stays whole", 3, "a[bc]", "[bc]", -1, ""},
      {"a bracket as the redo list holds it", 3, "a]cb[d", "d", -1, ""},
      {"a lowered maximum drops whole actions", 10, "aabbbcc", "aabbbcc", 4, "cc"},
      {"a lowered maximum keeps the newest action whole", 10, "abbbb", "abbbb", 2, "bbbb"},
      {"a maximum of 0 keeps nothing", 10, "abb", "abb", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCodeEditUndoList list;
    list.SetMaxUndoActions(c.Max);
    char open = 0;
    for (const char* p = c.Script; *p; ++p) {
      if (*p != open && open) list.EndBlock();
      open = 0;
      if (*p == '[' || *p == ']') {
        list.AddChange(*p == '[' ? urBlock1Begin : urBlock1End, TPoint(1, 1), TPoint(1, 1), "",
                       smNormal);
        continue;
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
        r += item->ChangeReason == urBlock1Begin ? "["
             : item->ChangeReason == urBlock1End ? "]"
                                                 : item->ChangeStr;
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
  l.SetMaxUndoActions(2);
  EXPECT_EQ(l.ItemCount(), 2);
  EXPECT_EQ(l.Items(0)->ChangeReason, urGroupBreak);
  EXPECT_TRUE(l.FullUndoImpossible());
  l.PushItem(nullptr);
  EXPECT_EQ(l.ItemCount(), 2);

  TCodeEditUndoList copy;
  copy.Assign(l);
  EXPECT_EQ(copy.ItemCount(), 2);
  EXPECT_EQ(copy.MaxUndoActions(), 2);
  EXPECT_TRUE(copy.FullUndoImpossible());
  EXPECT_EQ(Numbers(copy), Numbers(l));
  EXPECT_EQ(copy.Items(1)->ChangeStr, "x");
  EXPECT_NE(copy.Items(1), l.Items(1));  // own items
  Change(copy);
  EXPECT_EQ(copy.Items(1)->ChangeNumber, 4);  // next number was copied too
  EXPECT_EQ(copy.ItemCount(), 2);             // and so was the maximum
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
