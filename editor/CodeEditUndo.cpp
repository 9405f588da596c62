/*
 * Keeps the editor's undo items as a stack of owned items, each with a change number and, unless
 * it is a group break, a State naming the text it leaves. AddChange builds items (none while
 * locked), and BeginBlock/EndBlock make the items between them share one number. PushItem, PopItem
 * and PutBack move items, and NoteStepPushed/NoteStepPopped keep runs_ in step: a run is the items
 * of one change number, or a bracket marker with everything up to its partner, and a run holding a
 * text-changing item counts as one step. EnsureMaxEntries drops whole oldest runs once the steps
 * exceed maxUndoActions_, moving base_ to the State the newest dropped item named.
 */
#include "editor/CodeEditUndo.h"

#include <algorithm>
#include <atomic>

namespace qv {

// Insert-like items count when they span positions or carry text; a line break counts even with no
// text; other text-changing reasons need text.
bool ItemChangesText(const TCodeEditUndoItem& Item) {
  const TCodeChangeReason r = Item.ChangeReason;
  if (!ChangesText(r)) return false;
  if (r == urInsert || r == urPaste || r == urDragDropInsert || r == urReplace)
    return Item.ChangeStartPos != Item.ChangeEndPos || !Item.ChangeStr.empty();
  return r == urLineBreak || !Item.ChangeStr.empty();
}

void TCodeEditUndoItem::Assign(const TCodeEditUndoItem& Source) {
  ChangeReason = Source.ChangeReason;
  ChangeSelMode = Source.ChangeSelMode;
  ChangeStartPos = Source.ChangeStartPos;
  ChangeEndPos = Source.ChangeEndPos;
  ChangeStr = Source.ChangeStr;
  ChangeNumber = Source.ChangeNumber;
  State = Source.State;
  Inexact = Source.Inexact;
  Taken = Source.Taken;
  Trim = Source.Trim;
}

TCodeEditUndoList::TCodeEditUndoList() = default;

int64_t TCodeEditUndoList::NewState() {
  // One counter for the whole process, so States from different lists never coincide; the first
  // value handed out is 1.
  static std::atomic<int64_t> last{0};
  return ++last;
}
TCodeEditUndoList::~TCodeEditUndoList() = default;

void TCodeEditUndoList::AdvanceChangeNumber() {
  // Wraps around like a 32-bit counter; 0 means "no number" and is skipped.
  uint32_t n = static_cast<uint32_t>(nextChangeNumber_) + 1u;
  // Example: from -1 the unsigned sum wraps to 0 and is bumped to 1; from INT32_MAX it becomes
  // INT32_MIN through the cast.
  if (n == 0) n = 1;
  nextChangeNumber_ = static_cast<int32_t>(n);
}

void TCodeEditUndoList::AddChange(TCodeChangeReason AReason, TPoint AStart, TPoint AEnd,
                                  const std::string& ChangeText, TCodeSelectionMode SelMode,
                                  bool Trim) {
  // While locked the change is not recorded at all; Lock and Unlock nest by count.
  if (lockCount_ > 0) return;
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->Trim = Trim;
  item->ChangeReason = AReason;
  item->ChangeSelMode = SelMode;
  item->ChangeStartPos = AStart;
  item->ChangeEndPos = AEnd;
  item->ChangeStr = ChangeText;
  // Inside a block every item takes the block's number; a trimming item joins the newest item's
  // step; otherwise the item takes the next number, which advances only when no block is open.
  if (blockChangeNumber_ != 0) {
    item->ChangeNumber = blockChangeNumber_;
  } else if (Trim && !items_.empty()) {
    item->ChangeNumber = items_.back()->ChangeNumber;
  } else {
    item->ChangeNumber = nextChangeNumber_;
    if (blockCount_ == 0) AdvanceChangeNumber();
  }
  PushItem(std::move(item));
}

void TCodeEditUndoList::BeginBlock() {
  ++blockCount_;
  // nextChangeNumber_ does not move while a block is open, so an inner BeginBlock sets the same
  // number again and the whole nest shares one.
  blockChangeNumber_ = nextChangeNumber_;
}

void TCodeEditUndoList::EndBlock() {
  if (blockCount_ <= 0) return;
  --blockCount_;
  // Only the outermost EndBlock clears the block number and advances it, so the next change starts
  // a new step; unmatched calls are ignored.
  if (blockCount_ == 0) {
    blockChangeNumber_ = 0;
    AdvanceChangeNumber();
  }
}

void TCodeEditUndoList::AddGroupBreak() {
  if (items_.empty() || items_.back()->ChangeReason == urGroupBreak) return;
  AddChange(urGroupBreak, TPoint(0, 0), TPoint(0, 0), std::string(), smNormal);
}

void TCodeEditUndoList::Clear() {
  items_.clear();
  runs_.clear();
  countedSteps_ = 0;
  inexactBelow_ = 0;
  fullUndoImpossible_ = false;
  NewBase();
}

int64_t TCodeEditUndoList::TextState() const {
  // The newest item that is not a break names the current text; with none, base_ does.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if ((*it)->ChangeReason != urGroupBreak) return (*it)->State;
  return base_;
}

void TCodeEditUndoList::MarkSavePoint() { savePoint_ = TextState(); }

void TCodeEditUndoList::LoseSavePoint() { savePoint_ = kNoSavePoint; }

void TCodeEditUndoList::Lock() { ++lockCount_; }

void TCodeEditUndoList::Unlock() {
  if (lockCount_ > 0) --lockCount_;
}

TCodeEditUndoItem* TCodeEditUndoList::PeekItem() const {
  return items_.empty() ? nullptr : items_.back().get();
}

std::unique_ptr<TCodeEditUndoItem> TCodeEditUndoList::PopItem() {
  if (items_.empty()) return nullptr;
  std::unique_ptr<TCodeEditUndoItem> item = std::move(items_.back());
  items_.pop_back();
  NoteStepPopped(*item);
  // inexactBelow_ counts the leading items already marked; it must not exceed the size, or items
  // pushed in place of popped ones would be skipped by MarkAllInexact.
  inexactBelow_ = std::min(inexactBelow_, items_.size());
  return item;
}

void TCodeEditUndoList::PushItem(std::unique_ptr<TCodeEditUndoItem> Item) {
  if (!Item) return;
  const bool isBreak = Item->ChangeReason == urGroupBreak;
  // A break gets no State; other items keep any State they already carry.
  if (!isBreak && Item->State == 0) Item->State = NewState();
  items_.push_back(std::move(Item));
  NoteStepPushed(*items_.back());
  ++pushCount_;
  // With a maximum of 0 this empties the list, the new item included, and OnAdded still fires.
  EnsureMaxEntries();
  if (!isBreak && OnAdded) OnAdded(this);
}

void TCodeEditUndoList::PutBack(std::unique_ptr<TCodeEditUndoItem> Item) {
  if (!Item) return;
  // Unlike PushItem: no new State, no pushCount_, no trimming to the maximum and no OnAdded.
  items_.push_back(std::move(Item));
  NoteStepPushed(*items_.back());
}

void TCodeEditUndoList::NamePushed(uint64_t Pushed, bool First, int64_t State) {
  const uint64_t count = items_.size();
  if (Pushed == 0) return;
  // Example: 5 pushed, 3 left: with First there is nothing to name; otherwise Pushed becomes 3 and
  // the newest non-break among them is named.
  if (Pushed > count) {
    // Dropped at the maximum as they came: the newest went last, and the
    // base is where it left the text.
    if (!First && count == 0) base_ = State;
    if (First || count == 0) return;
    Pushed = count;
  }
  const size_t from = static_cast<size_t>(count - Pushed);
  if (First) {
    for (size_t i = from; i < count; ++i)
      if (items_[i]->ChangeReason != urGroupBreak) {
        items_[i]->State = State;
        return;
      }
  } else {
    for (size_t i = count; i-- > from;)
      if (items_[i]->ChangeReason != urGroupBreak) {
        items_[i]->State = State;
        return;
      }
  }
}

TCodeChangeReason TCodeEditUndoList::GetLastChangeReason() const {
  return items_.empty() ? urNothing : items_.back()->ChangeReason;
}

void TCodeEditUndoList::SetMaxUndoActions(int Value) {
  if (Value < 0) Value = 0;
  if (Value != maxUndoActions_) {
    maxUndoActions_ = Value;
    EnsureMaxEntries();
  }
}

void TCodeEditUndoList::Release() {
  if (holdCount_ > 0 && --holdCount_ == 0) EnsureMaxEntries();
}

void TCodeEditUndoList::NoteStepPushed(const TCodeEditUndoItem& Item) {
  TRun* run = runs_.empty() ? nullptr : &runs_.back();
  // An open bracket takes everything up to its partner; an action, the
  // items of its number.
  const bool joins = run && (run->Open != urNothing ? !run->Closed
                                                    : !IsBracketMarker(Item.ChangeReason) &&
                                                          Item.ChangeNumber == run->Number);
  // Example: items numbered 7, 7, 8 make the runs [7, 7] and [8]; a closed bracket takes no more,
  // so the next item starts a new run.
  if (!joins) {
    runs_.emplace_back();
    run = &runs_.back();
    run->Number = Item.ChangeNumber;
    if (IsBracketMarker(Item.ChangeReason)) run->Open = Item.ChangeReason;
  } else if (run->Open != urNothing && Item.ChangeReason == PartnerMarker(run->Open)) {
    run->Closed = true;
  }
  ++run->Items;
  // A run counts as a step once, at its first text-changing item; runs of only breaks or empty
  // changes count none.
  if (ItemChangesText(Item) && run->Texts++ == 0) ++countedSteps_;
}

void TCodeEditUndoList::NoteStepPopped(const TCodeEditUndoItem& Item) {
  if (runs_.empty()) return;
  TRun& run = runs_.back();
  // The step is counted out when its last text-changing item goes.
  if (ItemChangesText(Item) && run.Texts > 0 && --run.Texts == 0) --countedSteps_;
  // The partner went: the bracket is open again (the marker that opened it
  // is the run's first item, and goes with its last).
  if (run.Open != urNothing && run.Items > 1 && Item.ChangeReason == PartnerMarker(run.Open))
    run.Closed = false;
  if (--run.Items == 0) runs_.pop_back();
}

void TCodeEditUndoList::RecountSteps() {
  runs_.clear();
  countedSteps_ = 0;
  for (const auto& item : items_) NoteStepPushed(*item);
}

void TCodeEditUndoList::EnsureMaxEntries() {
  // While held, trimming waits until the last Release.
  if (holdCount_ > 0) return;
  if (maxUndoActions_ == 0) {
    if (!items_.empty()) DropOldest(items_.size());
    return;
  }
  // The oldest step goes, with the runs before it that count for none,
  // until the steps left are no more than the maximum.
  while (countedSteps_ > maxUndoActions_) {
    size_t count = 0, i = 0;
    while (runs_[i].Texts == 0) count += runs_[i++].Items;
    count += runs_[i].Items;
    // DropOldest does not count steps out, so the one dropped step is counted out here.
    --countedSteps_;
    DropOldest(count);
  }
}

void TCodeEditUndoList::DropOldest(size_t Count) {
  // Undoing every item left now ends where the newest dropped item left
  // the text, which that item names.
  for (size_t i = Count; i-- > 0;)
    if (items_[i]->ChangeReason != urGroupBreak) {
      base_ = items_[i]->State;
      break;
    }
  items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(Count));
  // The runs that held them go (the steps among them are counted out by
  // the caller, or all of them where the list is emptied).
  size_t left = Count;
  // A run larger than what is left to remove stays at the front.
  while (left > 0 && !runs_.empty() && runs_.front().Items <= left) {
    left -= runs_.front().Items;
    runs_.pop_front();
  }
  if (items_.empty()) {
    runs_.clear();
    countedSteps_ = 0;
  }
  // The marked prefix shrinks by the items dropped from the front.
  inexactBelow_ -= std::min(inexactBelow_, Count);
  fullUndoImpossible_ = true;
}

void TCodeEditUndoList::MarkAllInexact() {
  // Only items past the marked prefix are touched, so repeated calls cost only the new items.
  for (size_t i = inexactBelow_; i < items_.size(); ++i) items_[i]->Inexact = true;
  inexactBelow_ = items_.size();
}

TCodeEditUndoItem* TCodeEditUndoList::Items(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(items_.size())) return nullptr;
  return items_[static_cast<size_t>(Index)].get();
}

void TCodeEditUndoList::Assign(const TCodeEditUndoList& Source) {
  if (&Source == this) return;
  items_.clear();
  // The copies are marked again by the next MarkAllInexact, which starts from 0.
  inexactBelow_ = 0;
  for (const auto& src : Source.items_) {
    auto item = std::make_unique<TCodeEditUndoItem>();
    item->Assign(*src);
    items_.push_back(std::move(item));
  }
  blockChangeNumber_ = Source.blockChangeNumber_;
  blockCount_ = Source.blockCount_;
  fullUndoImpossible_ = Source.fullUndoImpossible_;
  lockCount_ = Source.lockCount_;
  maxUndoActions_ = Source.maxUndoActions_;
  nextChangeNumber_ = Source.nextChangeNumber_;
  pushCount_ = Source.pushCount_;
  // runs_ and countedSteps_ are rebuilt from the copied items; holdCount_ and OnAdded stay as they
  // are.
  RecountSteps();
  base_ = Source.base_;
  savePoint_ = Source.savePoint_;
}

}  // namespace qv
