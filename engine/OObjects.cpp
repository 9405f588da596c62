/*
 * Implements the owning, non-owning and sorted object lists over std::vector. Every indexed access
 * is checked against Count and reported through one EListError helper. The owning list moves
 * unique_ptrs in and out, so AtDelete and Remove hand an item back while AtFree and Clear destroy
 * it. The sorted list builds on the owning one. Search is the single binary search that IndexOf,
 * Insert, InsertAll and InsertReplacing use to find a key's first position or its insertion point,
 * ordered by the subclass's Compare over KeyOf.
 */
#include "engine/OObjects.h"

#include <algorithm>
#include <iterator>

#include "platform/core/Classes.h"

namespace qv {

namespace {
[[noreturn]] void IndexError(int index) {
  throw EListError(Format("List index out of bounds (%d)", index));
}
}  // namespace

// ---- TOCollection -------------------------------------------------------------

TOCollection::TOCollection(int capacity) {
  if (capacity > 0) items_.reserve(static_cast<size_t>(capacity));
}

// Destruction goes through Clear, so items are freed in index order from an already emptied list.
TOCollection::~TOCollection() { Clear(); }

TOObject* TOCollection::At(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<size_t>(index)].get();
}

int TOCollection::Add(std::unique_ptr<TOObject> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

void TOCollection::AtInsert(int index, std::unique_ptr<TOObject> item) {
  // Inserting accepts index == Count, which appends; reading and deleting stop at Count - 1.
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(items_.begin() + index, std::move(item));
}

std::unique_ptr<TOObject> TOCollection::AtDelete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  std::unique_ptr<TOObject> item = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  return item;
}

void TOCollection::AtFree(int index) { AtDelete(index).reset(); }

std::unique_ptr<TOObject> TOCollection::Remove(const TOObject* item) {
  const int i = IndexOf(item);
  return i >= 0 ? AtDelete(i) : nullptr;
}

void TOCollection::Clear() {
  // Take the items out first so that an item's destructor that looks at the
  // list never sees a half-freed one; free them in index order.
  std::vector<std::unique_ptr<TOObject>> items;
  items.swap(items_);
  for (auto& item : items) item.reset();
}

int TOCollection::IndexOf(const TOObject* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return static_cast<int>(i);
  return -1;
}

// ---- TNoOwnerCollection -------------------------------------------------------

TNoOwnerCollection::TNoOwnerCollection(int capacity) {
  if (capacity > 0) items_.reserve(static_cast<size_t>(capacity));
}

TOObject* TNoOwnerCollection::At(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[static_cast<size_t>(index)];
}

int TNoOwnerCollection::Add(TOObject* item) {
  items_.push_back(item);
  return Count() - 1;
}

void TNoOwnerCollection::AtInsert(int index, TOObject* item) {
  if (index < 0 || index > Count()) IndexError(index);
  items_.insert(items_.begin() + index, item);
}

void TNoOwnerCollection::AtDelete(int index) {
  if (index < 0 || index >= Count()) IndexError(index);
  items_.erase(items_.begin() + index);
}

int TNoOwnerCollection::IndexOf(const TOObject* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == item) return static_cast<int>(i);
  return -1;
}

// ---- TSortedCollection --------------------------------------------------------

TSortedCollection::TSortedCollection(int capacity) : TOCollection(capacity) {}

const void* TSortedCollection::KeyOf(const TOObject* item) const { return item; }

// On an equal key hi still moves below mid, so with Duplicates the search keeps narrowing left to
// the first equal key; without them lo = mid puts lo above hi and ends the loop. Example, keys
// 1,3,3,5: searching 3 gives index 1 either way; searching 4 moves lo to 3 and returns false with
// insertion point 3.
bool TSortedCollection::Search(const void* key, int& index) const {
  int lo = 0;
  int hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = Compare(KeyOf(ItemAt(static_cast<size_t>(mid))), key);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        if (!Duplicates) lo = mid;  // stop at this position
      }
    }
  }
  index = lo;
  return found;
}

int TSortedCollection::IndexOf(const TOObject* item) const {
  int i = 0;
  if (!Search(KeyOf(item), i)) return -1;
  if (!Duplicates) return ItemAt(static_cast<size_t>(i)) == item ? i : -1;
  const void* key = KeyOf(item);
  // Search gave the first equal key, so this walk covers only the run of equal keys and stops at
  // the first different one.
  for (; i < Count(); ++i) {
    const TOObject* at = ItemAt(static_cast<size_t>(i));
    if (at == item) return i;
    if (Compare(KeyOf(at), key) != 0) break;
  }
  return -1;
}

TOObject* TSortedCollection::Insert(std::unique_ptr<TOObject>& Item) {
  int i = 0;
  // Item is moved only after this check, so a refused item stays in the caller's pointer
  // untouched.
  if (Search(KeyOf(Item.get()), i) && !Duplicates) return nullptr;
  TOObject* inserted = Item.get();
  AtInsert(i, std::move(Item));
  return inserted;
}

void TSortedCollection::InsertAll(std::vector<std::unique_ptr<TOObject>>& Items) {
  if (Duplicates) {
    // Equal keys go in before the ones present, one by one as Insert puts
    // them.
    for (auto& item : Items)
      if (item) Insert(item);
    return;
  }
  // The new items in key order, equal keys in their order in Items, so that
  // the first of them is the one taken.
  std::vector<size_t> order;
  order.reserve(Items.size());
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]) order.push_back(i);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return Compare(KeyOf(Items[a].get()), KeyOf(Items[b].get())) < 0;
  });
  std::vector<std::unique_ptr<TOObject>> taken;
  taken.reserve(order.size());
  int at = 0;
  for (size_t i : order) {
    const void* key = KeyOf(Items[i].get());
    // The stable sort puts equal keys side by side in Items order, so comparing with the last
    // taken item keeps the first of them; the rest stay in Items.
    if (!taken.empty() && Compare(KeyOf(taken.back().get()), key) == 0) continue;
    if (Search(key, at)) continue;
    taken.push_back(std::move(Items[i]));
  }
  if (taken.empty()) return;
  std::vector<std::unique_ptr<TOObject>>& items = this->Items();
  std::vector<std::unique_ptr<TOObject>> merged;
  merged.reserve(items.size() + taken.size());
  // No taken key equals a present one, and both inputs are sorted, so this is one linear pass with
  // no ties to break.
  std::merge(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()),
             std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()),
             std::back_inserter(merged),
             [&](const std::unique_ptr<TOObject>& a, const std::unique_ptr<TOObject>& b) {
               return Compare(KeyOf(a.get()), KeyOf(b.get())) < 0;
             });
  items.swap(merged);
}

std::unique_ptr<TOObject> TSortedCollection::InsertReplacing(std::unique_ptr<TOObject> Item) {
  int i = 0;
  std::unique_ptr<TOObject> old;
  // With Duplicates only the first equal entry is taken out. Without them the key is now absent,
  // so the Insert below takes Item.
  if (Search(KeyOf(Item.get()), i)) old = AtDelete(i);
  Insert(Item);
  return old;
}

}  // namespace qv
