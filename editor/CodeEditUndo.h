// Undo and redo list of the code editor.
//
// TCodeEditUndoList is a bounded stack of TCodeEditUndoItem records, oldest
// first. The list stores, numbers, bounds and pops items; what an item means
// when it is undone is the editor's business. Items recorded for one user
// action share a change number so that undo and redo take the action whole.
// The bound counts steps, not items: a step is one action (the items of one
// change number, or a bracketed block from a marker to its partner) that
// changes the text, and the oldest steps go whole, so that a step of any
// size stays undoable until newer steps push it out, and what undo and redo
// can reach is always a text that existed. Items that leave the text as it
// is (group breaks, block markers, an insertion of nothing) count for no
// step. The list owns its items; PopItem hands ownership to the caller and
// PushItem takes it back.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/CodeEditTypes.h"

namespace qv {

// Why a change was made; the numbers are what is stored.
enum TCodeChangeReason : uint8_t {
  urInsert = 0,
  urPaste = 1,
  urDragDropInsert = 2,
  urDeleteAfterCaret = 3,
  urDelete = 4,
  urLineBreak = 5,
  urIndent = 6,
  urUnindent = 7,
  urSilentDelete = 8,
  urSilentDeleteAfterCaret = 9,
  urBlock1Begin = 10,
  urBlock1End = 11,
  urBlock2Begin = 12,
  urBlock2End = 13,
  urBlock3Begin = 14,
  urBlock3End = 15,
  urNothing = 16,
  urGroupBreak = 17,
  urDeleteAll = 18,
  urWordWrapOn = 19,
  urWordWrapOff = 20,
  urReplace = 21
};

// Items of these reasons change the text; the others (block indent, group
// breaks, block markers, word wrap) do not.
inline bool ChangesText(TCodeChangeReason R) {
  return R <= urDelete || R == urLineBreak || R == urUnindent || R == urSilentDelete ||
         R == urSilentDeleteAfterCaret || R == urDeleteAll || R == urReplace;
}

inline bool IsBracketMarker(TCodeChangeReason R) { return R >= urBlock1Begin && R <= urBlock3End; }

// The begin marker of a bracket for its end marker, and back.
inline TCodeChangeReason PartnerMarker(TCodeChangeReason R) {
  return TCodeChangeReason((R - urBlock1Begin) % 2 == 0 ? R + 1 : R - 1);
}

class TCodeEditUndoItem {
 public:
  TCodeChangeReason ChangeReason = urNothing;
  TCodeSelectionMode ChangeSelMode = smNormal;
  TPoint ChangeStartPos;
  TPoint ChangeEndPos;
  std::string ChangeStr;
  int32_t ChangeNumber = 0;
  // The name of the text that this item leads to: on the undo list the
  // text once the item is done, on the redo list the text once it is
  // redone. 0 until the item is pushed onto a list, which names it anew;
  // undo and redo carry a name across the two lists (see TextState below).
  int64_t State = 0;
  // Replaying the item may not give exactly the text its name stands for:
  // the edit that recorded it also changed the lines in a way that undo
  // and redo do not repeat (a line added that no item takes away), or the
  // lines changed under it without an item. The
  // editor marks it; the list only keeps the mark.
  bool Inexact = false;
  // The hash of the whole lines that replaying the item works on (undoing
  // it on the undo list, redoing it on the redo list), as they stood when
  // the item was pushed, right after the change it records: the editor
  // takes it then and checks the lines against it before every replay, so
  // that an item changes only lines exactly as its change left them. 0 for
  // an item that changes no text.
  uint64_t Taken = 0;
  // The item records blanks trimmed off the end of a line (the trimming
  // option) right after the change of the item before it, in that item's
  // action: group undo knows an action by the reason of its other items.
  bool Trim = false;

  // Copies every field.
  void Assign(const TCodeEditUndoItem& Source);
};

// Whether replaying the item changes the text: an item of a reason that
// changes it, unless it puts nothing in and takes nothing away (blanks
// typed at the end of a line that the trimming took at once).
bool ItemChangesText(const TCodeEditUndoItem& Item);

class TCodeEditUndoList {
 public:
  using TNotifyEvent = std::function<void(TCodeEditUndoList* Sender)>;

  TCodeEditUndoList();
  ~TCodeEditUndoList();
  TCodeEditUndoList(const TCodeEditUndoList&) = delete;
  TCodeEditUndoList& operator=(const TCodeEditUndoList&) = delete;

  // Records one change; nothing while locked. A Trim item (blanks trimmed,
  // see the item) joins the action of the newest item where no block is
  // open, so undo and redo take it with the change it follows.
  void AddChange(TCodeChangeReason AReason, TPoint AStart, TPoint AEnd,
                 const std::string& ChangeText, TCodeSelectionMode SelMode, bool Trim = false);
  void BeginBlock();
  void EndBlock();
  // Records a urGroupBreak unless the list is empty or already ends in one.
  void AddGroupBreak();
  void Clear();
  void Lock();
  void Unlock();

  // Newest item (still owned by the list), or nullptr.
  TCodeEditUndoItem* PeekItem() const;
  // Newest item removed from the list (the caller owns it), or nullptr.
  std::unique_ptr<TCodeEditUndoItem> PopItem();
  // Puts back an item taken by PopItem as it was, without a new name or
  // OnAdded (a step that failed gives back what it took).
  void PutBack(std::unique_ptr<TCodeEditUndoItem> Item);
  // Appends an item (the list takes it), enforces the maximum and fires
  // OnAdded unless the item is a group break. An item without a name
  // (State 0) gets a new one, which no other text has.
  //
  // The maximum is a number of steps (see the top of this file): while the
  // list holds more, its oldest steps go whole, with the items before them
  // that count for none. A step of any size stays whole (a Replace All of
  // many matches is one step); a maximum of 0 keeps nothing.
  void PushItem(std::unique_ptr<TCodeEditUndoItem> Item);
  // Holds the maximum back until the matching Release: an undo or redo
  // step records its items whole first, so that a step taken back leaves
  // the list as it was. Release enforces it.
  void Hold() { ++holdCount_; }
  void Release();
  // Items pushed since the list was made (a count that only grows, also
  // while items are dropped at the maximum).
  uint64_t PushCount() const { return pushCount_; }
  // Gives the name State to one of the last Pushed items: the first of
  // them (First), or the newest; group breaks are passed over. Undo names
  // the first item it records on the redo list after the text it undid,
  // which the redo of that item brings back; redo names the newest item it
  // records on the undo list after the text it redid. Where that item was
  // dropped at the maximum, the list's base takes the name.
  void NamePushed(uint64_t Pushed, bool First, int64_t State);

  bool CanUndo() const { return !items_.empty(); }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The steps on the list, as the maximum counts them.
  int StepCount() const { return countedSteps_; }
  TCodeChangeReason GetLastChangeReason() const;
  int MaxUndoActions() const { return maxUndoActions_; }
  // A negative value counts as 0; a new maximum is enforced at once (whole
  // steps, as PushItem), unless it is held.
  void SetMaxUndoActions(int Value);
  bool FullUndoImpossible() const { return fullUndoImpossible_; }

  // The save point: the text as it was last opened or saved. A text is
  // known by its name, the State of the newest item (group breaks aside)
  // that made it; with no item, by the list's base, the text where the list
  // began or where its dropped items left it. Every item has a name of its
  // own, so a partly undone action is known apart from the whole one, and
  // a list cut at the maximum still names each text that undo and redo can
  // reach. A new list stands at its save point.
  // MarkSavePoint: the text as it stands now is the one in the file.
  void MarkSavePoint();
  // No text that undo or redo can bring back is the one in the file.
  void LoseSavePoint();
  // Whether the text is the one at the save point. A cleared list (Clear)
  // starts from a new base: where the way back to the save point is gone,
  // this stays false until the next MarkSavePoint.
  bool AtSavePoint() const { return TextState() == savePoint_; }
  // The name of the text the list stands at.
  int64_t TextState() const;
  int BlockChangeNumber() const { return blockChangeNumber_; }
  // Items recorded while the number is not 0 take it (the editor gives the
  // redo list the number of the action being undone, and back).
  void SetBlockChangeNumber(int32_t Value) { blockChangeNumber_ = Value; }
  int BlockCount() const { return blockCount_; }
  int LockCount() const { return lockCount_; }
  int NextChangeNumber() const { return nextChangeNumber_; }
  // Item by age, 0 = oldest (nullptr outside the list).
  TCodeEditUndoItem* Items(int Index) const;
  // Marks every item Inexact. The list knows how many of its oldest items
  // it marked so (an item is never unmarked), so each item is visited once
  // while it stays on the list.
  void MarkAllInexact();

  // Copies every item and the numbering, block, lock, limit and save point
  // state (the copy's texts have the names of the source's).
  void Assign(const TCodeEditUndoList& Source);

  TNotifyEvent OnAdded;

 private:
  void EnsureMaxEntries();
  // Drops the Count oldest items.
  void DropOldest(size_t Count);
  // The steps' bookkeeping, item by item as they are pushed and popped.
  void NoteStepPushed(const TCodeEditUndoItem& Item);
  void NoteStepPopped(const TCodeEditUndoItem& Item);
  void RecountSteps();
  void AdvanceChangeNumber();
  // A name that no text has had yet (names are positive and never reused
  // within the program, so lists that exchange items cannot mix them up).
  static int64_t NewState();
  void NewBase() { base_ = NewState(); }

  int32_t blockChangeNumber_ = 0;
  int blockCount_ = 0;
  bool fullUndoImpossible_ = false;
  std::deque<std::unique_ptr<TCodeEditUndoItem>> items_;
  int lockCount_ = 0;
  int maxUndoActions_ = 1024;
  int32_t nextChangeNumber_ = 1;
  uint64_t pushCount_ = 0;
  // The oldest items that MarkAllInexact marked and that are still here.
  size_t inexactBelow_ = 0;
  // The items in runs, oldest first, as undo and redo take them: an action
  // (a change number), or a bracket from a marker (Open) up to its partner.
  // Texts: its items that change the text; a run with any is a step.
  struct TRun {
    size_t Items = 0, Texts = 0;
    int32_t Number = 0;
    TCodeChangeReason Open = urNothing;
    bool Closed = false;
  };
  std::deque<TRun> runs_;
  int countedSteps_ = 0;
  int holdCount_ = 0;
  // The name of the text with no item; 0 for the text the list began with.
  int64_t base_ = 0;
  // The name of the text in the file, or a name no text has when the way
  // back to it is lost.
  int64_t savePoint_ = 0;
  static constexpr int64_t kNoSavePoint = -1;
};

}  // namespace qv
