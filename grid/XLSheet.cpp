/*
 * Holds a grid sheet split into four sections (corner, column titles, row titles and client). Each
 * section is a sparse table of rows of cells, plus attribute planes for lines and per-cell look
 * values, merged blocks, and maps keyed by cell pointer for hints, formulas and pending style
 * indices. TXLSheet maps sheet coordinates to a section, where a negative column or row selects a
 * title section. It also owns the line size lists and two base styles, and passes changes to
 * registered TXLGridLink objects, holding repaints back while BeginUpdate calls are open. Cells
 * are made through CreateCell and PlaceCell and freed through TXLRow::FreeItem into
 * TXLSection::CellFreed, which bulk mode skips. After loading, Loaded must run so stored style
 * indices become style references.
 */
#include "grid/XLSheet.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/core/Canvas.h"
#include "platform/core/Image.h"
#include "platform/core/Services.h"

namespace qv {

namespace {

// The attribute id each plane holds.
constexpr int kPlaneAttr[8] = {0, 1, 4, 5, 8, 9, 10, 11};

// The plane (2-7) of a per-cell attribute id, -1 for the line ids.
int planeOfAttr(int id) {
  // Ids not listed, the line ids among them, give -1. Callers index attrs_ with the result minus
  // 2, so only the six per-cell ids may reach them.
  switch (id) {
    case sBias1:
      return 2;
    case sBias2:
      return 3;
    case xaColor:
      return 4;
    case xaFrame:
      return 5;
    case xaStyles:
      return 6;
    case xaLayout:
      return 7;
    default:
      return -1;
  }
}

// Vertical line ids are kept per column boundary in lines_[0], horizontal ones per row boundary in
// lines_[1].
bool isVerticalLine(int id) { return id == sLeft || id == sRight || id == sVInside; }
bool isHorizontalLine(int id) { return id == sTop || id == sBottom || id == sHInside; }

// Where a line attribute of r lies: on the boundaries a0..a1 (inclusive;
// columns for vertical lines, rows for horizontal ones), each across the
// lines b0..b1-1. None (a0 > a1) for the inner lines of a one-line r.
void lineSpan(int id, const TRect& r, int& a0, int& a1, int& b0, int& b1) {
  // Example: r = (Left 2, Top 1, Right 5, Bottom 4) with sVInside gives a0=3 and a1=4, the inner
  // column boundaries, across rows b0=1 to b1=4. With Right 3 instead, a0=3 and a1=2, so there is
  // no span.
  const bool vert = isVerticalLine(id);
  if (id == sLeft) {
    a0 = a1 = r.Left;
  } else if (id == sRight) {
    a0 = a1 = r.Right;
  } else if (id == sTop) {
    a0 = a1 = r.Top;
  } else if (id == sBottom) {
    a0 = a1 = r.Bottom;
  } else if (vert) {
    a0 = r.Left + 1;
    a1 = r.Right - 1;
  } else {
    a0 = r.Top + 1;
    a1 = r.Bottom - 1;
  }
  // The cross span is the rect's other axis, half-open: rows for vertical lines, columns for
  // horizontal ones.
  b0 = vert ? r.Top : r.Left;
  b1 = vert ? r.Bottom : r.Right;
}

// Reads uniform values: the first one, and whether all equal it.
struct TUniform {
  // first marks that no value has been seen, so the first value sets value instead of being
  // compared.
  bool first = true;
  std::uint32_t value = 0;
  bool uniform = true;
  // false once the values differ (the caller may stop).
  bool add(std::uint32_t v) {
    if (first) {
      first = false;
      value = v;
    } else if (v != value) {
      uniform = false;
    }
    return uniform;
  }
};

}  // namespace

// ---- TXLRow ----------------------------------------------------------------

TXLRow::~TXLRow() { Clear(); }

// After cells moved within first..last, each one gets back its column and owning row. Empty slots
// are skipped.
void TXLRow::Reindex(int first, int last) {
  for (int i = first; i <= last; ++i) {
    if (TXLCell* c = Get(i)) {
      c->col_ = i;
      c->row_ = this;
    }
  }
}

void TXLRow::FreeItem(TXLCell* cell) {
  // In bulk mode (section destruction, ClearAll) the per-cell CellFreed bookkeeping is skipped,
  // because the caller clears the maps and notifies wholesale.
  if (section_ && !section_->bulk_) section_->CellFreed(cell);
  cell->Destroying();
  delete cell;
}

// ---- TXLSection ------------------------------------------------------------

TXLSection::TXLSection(TXLSheet* sheet, TXLSectionKind kind) : sheet_(sheet), kind_(kind) {}

TXLSection::~TXLSection() {
  // Set before Clear so that freeing every cell skips CellFreed and sends no repaint to the sheet.
  bulk_ = true;
  Clear();
}

TXLBaseStyle& TXLSection::BaseStyle() const {
  // Base style 0 serves the client section; style 1 serves all three title sections.
  return sheet_->GetBaseStyle(kind_ == skClient ? 0 : 1);
}

int TXLSection::ColCount() const {
  // The client and column titles span the sheet's columns; the row titles and corner span the
  // title columns. RowCount below mirrors this for rows.
  return kind_ == skColTitles || kind_ == skClient ? sheet_->ColCount() : sheet_->TitleCols();
}

int TXLSection::RowCount() const {
  return kind_ == skRowTitles || kind_ == skClient ? sheet_->RowCount() : sheet_->TitleRows();
}

void TXLSection::ItemCreated(TXLRow* row, int index) {
  row->section_ = this;
  row->index_ = index;
}

TXLCell* TXLSection::CellAt(int col, int row) const {
  // A raw lookup that ignores merged blocks.
  const TXLRow* r = Get(row);
  return r ? r->Get(col) : nullptr;
}

TXLCell* TXLSection::FindCell(int col, int row) const {
  // A position inside a merged block resolves to the block's origin. A block with no origin gives
  // null without looking at CellAt.
  if (!unions_.empty()) {
    if (const TXLUnion* u = UnionAt(col, row)) return u->Origin;
  }
  return CellAt(col, row);
}

TXLCell* TXLSection::GetCell(int col, int row) {
  if (TXLCell* c = FindCell(col, row)) return c;
  // A missing cell is created with the base style's cell class.
  return CreateCell(col, row, BaseStyle().GetCellClass());
}

bool TXLSection::IsNumberedTitle(int col, int row) const {
  // Only the last column of the row titles shows numbers, and only when NumberedRows is on and the
  // row is in range.
  return kind_ == skRowTitles && sheet_->NumberedRows && col == ColCount() - 1 && row >= 0 &&
         row < RowCount();
}

namespace {

// The text cell of a numbered row title, shown for the moment: its number
// goes in without a change reported (it belongs to no sheet's cells).
class TXLNumberCell final : public TXLCString {
 public:
  void Show(int number) {
    char digits[16];
    // snprintf returns a negative count on error, which max turns into an empty text.
    const int n = std::snprintf(digits, sizeof digits, "%d", number);
    // The text goes straight into text_, so no change is reported for it.
    text_.Assign(std::string_view(digits, std::size_t(std::max(n, 0))));
  }
};

}  // namespace

const TXLCell* TXLSection::NumberCell(int col, int row) const {
  // Returns a scratch cell private to the section; later calls reuse and overwrite it, so the
  // pointer shows only the latest number. A stored cell takes priority and gets null here.
  if (!IsNumberedTitle(col, row) || FindCell(col, row)) return nullptr;
  // A merged title shows its origin's text, or none.
  if (!unions_.empty() && UnionAt(col, row)) return nullptr;
  if (!numberRow_) {
    numberRow_ = std::make_unique<TXLRow>();
    // The scratch row points at this section so its cell can find its section like a stored one.
    numberRow_->section_ = const_cast<TXLSection*>(this);
  }
  auto* cell = static_cast<TXLNumberCell*>(numberRow_->Get(col));
  if (!cell) {
    // (The title column moved: the old scratch cell goes without a word
    // to the sheet.)
    numberRow_->section_ = nullptr;
    numberRow_->Clear();
    numberRow_->section_ = const_cast<TXLSection*>(this);
    auto made = std::make_unique<TXLNumberCell>();
    made->props_ |= PropBit(prValue);
    cell = made.get();
    numberRow_->Put(col, std::move(made));
  }
  // The row index follows the asked row, so the cell reports that row as its position.
  numberRow_->index_ = row;
  // Numbers are 1-based: local row 0 shows "1".
  cell->Show(row + 1);
  return cell;
}

TXLCell* TXLSection::CreateCell(int col, int row, TXLCellClassRef cls) {
  // A merged position is redirected to the block's top-left. For example, with block (2,1)-(5,4),
  // CreateCell(3,2) creates the cell at (2,1).
  if (const TXLUnion* u = UnionAt(col, row)) {
    col = u->Rect.Left;
    row = u->Rect.Top;
  }
  if (!Contains(col, row))
    throw EXLGridError(Format("Cell [%d, %d] lies outside the sheet", col, row));
  std::unique_ptr<TXLCell> made = qv::CreateCell(cls);
  made->Created();
  // A numbered title keeps its number until something else is written.
  if (IsNumberedTitle(col, row)) made->SetAsString(std::to_string(row + 1));
  TXLCell* cell = PlaceCell(col, row, std::move(made));
  // The repaint covers the cell's rect, which for a block origin may be more than one cell.
  sheet_->NotifyInvalidate(*this, cell->GetRect(), false);
  sheet_->SetModified(true);
  return cell;
}

TXLCell* TXLSection::PlaceCell(int col, int row, std::unique_ptr<TXLCell> made) {
  TXLCell* cell = made.get();
  // Every block whose top-left is this position gets the new cell as its origin; the loop does not
  // stop at the first match.
  GetOrCreate(row)->Put(col, std::move(made));  // frees a cell that stood there
  for (const auto& u : unions_) {
    if (u->Rect.Left == col && u->Rect.Top == row) {
      u->Origin = cell;
      cell->SetStateFlag(xsUnion, true);
    }
  }
  // Each newly placed cell starts flagged stale.
  cell->SetStateFlag(xsStale, true);
  return cell;
}

TXLCell* TXLSection::SetCellClass(const TPoint& local, TXLCellClassRef cls) {
  // Swaps the cell at a position for one of class cls and carries over value, kept look groups,
  // font, hint, formula and style. The same class returns the old cell unchanged, and no cell
  // means a plain create.
  TXLCell* old = FindCell(local.X, local.Y);
  if (!old) return CreateCell(local.X, local.Y, cls);
  if (old->GetCellClass() == cls) return old;
  std::unique_ptr<TXLCell> made = qv::CreateCell(cls);
  made->Created();
  // The value first: a value the new class cannot hold raises before
  // anything changed. An empty value stays behind.
  const TVariant v = old->GetAsVariant();
  // Counts as empty: an empty variant, or text of length zero.
  const bool emptyValue = v.IsEmpty() || (v.IsText() && v.RawString().empty());
  // A picture or a string list is copied only when both classes hold one, checked in that order.
  // Otherwise the variant is copied unless it is empty.
  if (old->GetAsPicture() && made->GetAsPicture())
    made->SetAsPicture(*old->GetAsPicture());
  else if (old->GetAsStrings() && made->GetAsStrings())
    made->SetAsStrings(old->GetAsStrings()->ToVector());
  else if (!emptyValue)
    made->SetAsVariant(v);
  // What travels with the position: font, look groups kept in the planes,
  // hint, formula and style.
  const TXLProps keep =
      old->Props() & TXLProps(PropBit(prLayout) | PropBit(prColor) | PropBit(prBorder) |
                              PropBit(prFrame) | PropBit(prStyles) | PropBit(prFont));
  if (HasProp(old->Props(), prFont)) made->EditFont().Assign(old->Font());
  // Hint, formula, style and position are read now, because PlaceCell frees the old cell and
  // CellFreed erases its hint and formula entries.
  const std::string hint = old->Hint();
  const std::string formual = old->Formual();
  TXLStyle* style = old->Style();
  const int col = old->Col(), row = old->RowIndex();
  TXLCell* cell = PlaceCell(col, row, std::move(made));  // frees the old cell
  {
    TXLAssigning guard(*cell);
    // The new cell keeps its own prValue bit, set only if the value copy set it, together with the
    // kept groups.
    cell->props_ |= keep | TXLProps(cell->Props() & PropBit(prValue));
    if (style) {
      cell->SetStyleRef(style);
      cell->props_ |= PropBit(prBasedOn);
    }
    if (!hint.empty()) {
      // Hints and formulas are keyed by cell pointer, so they are stored again under the new cell.
      StoreHint(cell, hint);
      cell->props_ |= PropBit(prHint);
    }
    if (!formual.empty()) {
      StoreFormual(cell, formual);
      cell->props_ |= PropBit(prFormual);
    }
  }
  sheet_->NotifyInvalidate(*this, cell->GetRect(), false);
  sheet_->SetModified(true);
  return cell;
}

TXLCell* TXLSection::AssignCell(const TPoint& local, const TXLCell* source) {
  // A null source frees the cell there. A cell of a different class is freed and recreated with
  // the source's class before Assign.
  TXLCell* cell = FindCell(local.X, local.Y);
  if (!source) {
    if (cell) FreeCell(cell);
    return nullptr;
  }
  if (cell && cell->GetCellClass() != source->GetCellClass()) {
    FreeCell(cell);
    cell = nullptr;
  }
  if (!cell) cell = CreateCell(local.X, local.Y, source->GetCellClass());
  cell->Assign(*source);
  return cell;
}

void TXLSection::ClearRect(const TRect& r) {
  // Cells are collected first and freed afterwards, because freeing removes them from the rows
  // being walked.
  std::vector<TXLCell*> doomed;
  ForEachCellIn(r, [&](TXLCell* c) { doomed.push_back(c); });
  for (TXLCell* c : doomed) FreeCell(c);
  // The sheet is marked modified only when some cell was actually freed.
  if (!doomed.empty()) sheet_->SetModified(true);
}

void TXLSection::FreeCell(TXLCell* cell) {
  // A cell not placed in any row is ignored. Remove leads to FreeItem, which deletes the cell.
  if (!cell || !cell->row_) return;
  cell->row_->Remove(cell->col_);
}

void TXLSection::CellFreed(TXLCell* cell) {
  // Only cells flagged as being edited are reported to the links.
  if (cell->State() & xsEditing) {
    for (TXLGridLink* l : sheet_->Links()) l->SheetCellFreed(*cell);
  }
  if (!hints_.empty()) hints_.erase(cell);
  if (!formulas_.empty()) formulas_.erase(cell);
  if (!pendingStyles_.empty()) pendingStyles_.erase(cell);
  TRect r(cell->col_, cell->RowIndex(), cell->col_ + 1, cell->RowIndex() + 1);
  // If the cell was a block origin, the block loses its origin and the whole block is repainted
  // instead of one cell.
  for (const auto& u : unions_) {
    if (u->Origin == cell) {
      u->Origin = nullptr;
      r = u->Rect;
    }
  }
  sheet_->NotifyInvalidate(*this, r, false);
}

void TXLSection::ClearAll() {
  // Editing cells are reported before the bulk clear, because bulk mode skips CellFreed and its
  // link calls.
  if (!sheet_->Links().empty()) {
    ForEachCellIn(TRect(0, 0, INT32_MAX, INT32_MAX), [&](TXLCell* c) {
      if (c->State() & xsEditing)
        for (TXLGridLink* l : sheet_->Links()) l->SheetCellFreed(*c);
    });
  }
  bulk_ = true;
  Clear();
  bulk_ = false;
  // Blocks, planes and maps are reset wholesale; the sheet's modified flag is left to the caller,
  // as ClearSections does.
  unions_.clear();
  for (auto& p : lines_) p.Clear();
  for (auto& p : attrs_) p.Clear();
  hints_.clear();
  formulas_.clear();
  pendingStyles_.clear();
}

std::int64_t TXLSection::CellCount() const {
  std::int64_t n = 0;
  // Counts every stored cell by walking the whole section.
  ForEachCellIn(TRect(0, 0, INT32_MAX, INT32_MAX), [&](TXLCell*) { ++n; });
  return n;
}

// ---- merged blocks ---------------------------------------------------------

TXLUnion* TXLSection::UnionAt(int col, int row) const {
  // A linear scan that returns the first block containing the position.
  for (const auto& u : unions_)
    if (u->Rect.Contains(col, row)) return u.get();
  return nullptr;
}

// Returns any block overlapping r other than except.
TXLUnion* TXLSection::FindUnion(const TRect& r, const TXLUnion* except) const {
  for (const auto& u : unions_) {
    TRect x;
    if (u.get() != except && IntersectRect(x, u->Rect, r)) return u.get();
  }
  return nullptr;
}

bool TXLSection::IsUnion(const TRect& r) const {
  for (const auto& u : unions_)
    if (u->Rect == r) return true;
  return false;
}

TRect TXLSection::ExpandToUnions(const TRect& r) const {
  TRect out = r;
  // Repeats until no pass grows the rect, because a grown rect can reach new blocks. Example:
  // r=(0,0,1,1) grows to block (0,0,2,2), which then overlaps block (1,1,3,3), giving (0,0,3,3).
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& u : unions_) {
      TRect x;
      if (IntersectRect(x, u->Rect, out)) {
        TRect merged;
        UnionRect(merged, out, u->Rect);
        if (!(merged == out)) {
          out = merged;
          grew = true;
        }
      }
    }
  }
  return out;
}

TXLUnion* TXLSection::AddUnion(const TRect& r) {
  // Adds a block with no overlap check and no repaint; Merge supplies both.
  auto u = std::make_unique<TXLUnion>();
  u->Rect = r;
  if (TXLCell* c = CellAt(r.Left, r.Top)) {
    u->Origin = c;
    c->SetStateFlag(xsUnion, true);
  }
  unions_.push_back(std::move(u));
  return unions_.back().get();
}

void TXLSection::RemoveUnion(TXLUnion* u) {
  auto it = std::find_if(unions_.begin(), unions_.end(),
                         [&](const std::unique_ptr<TXLUnion>& p) { return p.get() == u; });
  // A block not in the list is ignored.
  if (it == unions_.end()) return;
  if (u->Origin) u->Origin->SetStateFlag(xsUnion, false);
  // The rect is copied first, because erase destroys the block u points to.
  const TRect r = u->Rect;
  unions_.erase(it);
  sheet_->NotifyInvalidate(*this, r, true);
}

TXLUnion* TXLSection::Merge(const TRect& r) {
  TRect c;
  // r is clipped to the section; a clip of one cell or none makes no block and returns null.
  if (!IntersectRect(c, r, Extent())) return nullptr;
  if (c.Width() * std::int64_t(c.Height()) <= 1) return nullptr;
  // Blocks overlapping the clip are removed first, so blocks never overlap.
  Split(c);
  TXLUnion* u = AddUnion(c);
  MakeUniform(c);
  sheet_->NotifyInvalidate(*this, c, true);
  sheet_->SetModified(true);
  return u;
}

void TXLSection::Split(const TRect& r) {
  while (TXLUnion* u = FindUnion(r)) RemoveUnion(u);
}

void TXLSection::MakeUniform(const TRect& c) {
  // Outer lines and the bias values are kept only when uniform across the block and are otherwise
  // cleared. Inner lines are always cleared, and the per-cell groups take the top-left cell's
  // values.
  for (int id : {int(sLeft), int(sRight), int(sTop), int(sBottom), int(sBias1), int(sBias2)}) {
    bool uniform = true;
    GetAttr(c, id, uniform);
    if (!uniform) WriteAttrExact(c, id, 0);
  }
  WriteAttrExact(c, sVInside, 0);
  WriteAttrExact(c, sHInside, 0);
  for (int id : {xaColor, xaFrame, xaStyles, xaLayout})
    WriteAttrExact(c, id, AttrAt(c.Left, c.Top, id));
}

// ---- attribute planes ------------------------------------------------------

std::uint32_t TXLSection::GetAttr(const TRect& r, int id, bool& uniform) const {
  // Returns the first value met and sets uniform to false, never to true, when values differ. An
  // empty rect or unknown id gives 0 and leaves uniform untouched.
  if (r.IsEmpty() || id < 0 || id >= kXLAttrCount) return 0;
  TUniform u;
  if (isVerticalLine(id) || isHorizontalLine(id)) {
    const auto& plane = lines_[isVerticalLine(id) ? 0 : 1];
    int a0, a1, b0, b1;
    lineSpan(id, r, a0, a1, b0, b1);
    // Inner lines of a one-line rect lie nowhere and read as 0.
    if (a0 > a1) return 0;
    for (int a = a0; a <= a1 && u.uniform; ++a) {
      const TSList* inner = plane.Get(a);
      for (int b = b0; b < b1; ++b)
        if (!u.add(inner ? static_cast<std::uint32_t>(inner->Get(b)) : 0u)) break;
    }
  } else {
    const auto& plane = attrs_[planeOfAttr(id) - 2];
    for (int row = r.Top; row < r.Bottom && u.uniform; ++row) {
      const TDefSList* list = plane.Get(row);
      if (!list) {
        // A row with no list counts its plane default once for the whole row.
        u.add(static_cast<std::uint32_t>(plane.Default()));
        continue;
      }
      for (int col = r.Left; col < r.Right; ++col)
        if (!u.add(static_cast<std::uint32_t>(list->Get(col)))) break;
    }
  }
  if (!u.uniform) uniform = false;
  return u.value;
}

std::uint32_t TXLSection::AttrAt(int col, int row, int id) const {
  // Per-cell planes are read directly; line ids go through GetAttr on a 1x1 rect.
  const int k = planeOfAttr(id);
  if (k >= 2) {
    const TDefSList* list = attrs_[k - 2].Get(row);
    return static_cast<std::uint32_t>(list ? list->Get(col) : attrs_[k - 2].Default());
  }
  bool u = true;
  return GetAttr(TRect(col, row, col + 1, row + 1), id, u);
}

void TXLSection::WriteAttrExact(const TRect& g, int id, std::uint32_t value) {
  // Writes exactly g, with no block expansion and no repaint.
  if (isVerticalLine(id) || isHorizontalLine(id)) {
    auto& plane = lines_[isVerticalLine(id) ? 0 : 1];
    int a0, a1, b0, b1;
    lineSpan(id, g, a0, a1, b0, b1);
    for (int a = a0; a <= a1; ++a) {
      // A missing line list is not created just to hold zeros.
      if (value == 0 && !plane.Get(a)) continue;
      TSList* inner = plane.GetOrCreate(a);
      for (int b = b0; b < b1; ++b) inner->Put(b, static_cast<std::int32_t>(value));
    }
    return;
  }
  auto& plane = attrs_[planeOfAttr(id) - 2];
  for (int row = g.Top; row < g.Bottom; ++row) {
    // A missing row list is not created just to hold the plane default.
    if (!plane.Get(row) && static_cast<std::int32_t>(value) == plane.Default()) continue;
    TDefSList* list = plane.GetOrCreate(row);
    for (int col = g.Left; col < g.Right; ++col) list->Put(col, static_cast<std::int32_t>(value));
  }
}

void TXLSection::SetAttr(const TRect& r, int id, std::uint32_t value) {
  if (id < 0 || id >= kXLAttrCount) return;
  // The rect grows to whole blocks, so a block always keeps one value, then is clipped to the
  // section.
  TRect g = ExpandToUnions(r);
  if (!IntersectRect(g, g, Extent())) return;
  // A color of 0 stands for the base style's color.
  if (id == xaColor && value == 0) value = BaseStyle().RawAttr(xaColor);
  WriteAttrExact(g, id, value);
  TRect repaint = g;
  // Line ids touch neighbours across the rect's edges, so the repaint is widened by one cell on
  // each side.
  if (id <= sBottom || id == sHInside || id == sVInside) InflateRect(repaint, 1, 1);
  sheet_->NotifyInvalidate(*this, repaint, id < 4);
  sheet_->SetModified(true);
}

void TXLSection::UpdatePlaneDefaults() {
  const TXLBaseStyle& base = BaseStyle();
  // Per-cell planes 2..7 take their defaults from the base style attribute kPlaneAttr lists for
  // each plane.
  for (int k = 2; k < 8; ++k)
    attrs_[k - 2].SetPlaneDefault(static_cast<std::int32_t>(base.RawAttr(kPlaneAttr[k])));
}

int TXLSection::TrimToExtents() {
  // Returns how many non-empty plane lists and entries were dropped. Cells beyond the extents and
  // shrunken blocks are dropped too but not counted.
  const int cols = ColCount(), rows = RowCount();
  int dropped = 0;
  // Cells beyond the extents.
  SetCount(rows);
  ForEach([&](int, TXLRow* row) {
    row->SetCount(cols);
    return 0;
  });
  // Blocks are cut back; one that keeps a single cell goes.
  for (std::size_t i = 0; i < unions_.size();) {
    TXLUnion* u = unions_[i].get();
    TRect c;
    if (!IntersectRect(c, u->Rect, Extent()) || c.Width() * std::int64_t(c.Height()) <= 1) {
      RemoveUnion(u);
      continue;
    }
    u->Rect = c;
    ++i;
  }
  // Plane entries: lines may lie on the boundary after the last line.
  auto countAbove = [](auto& plane, int keep) {
    int n = 0;
    plane.ForEach([&](int index, auto* inner) {
      if (index > keep) n += inner->IsEmpty() ? 0 : 1;
      return 0;
    });
    plane.SetCount(keep + 1);
    return n;
  };
  dropped += countAbove(lines_[0], cols);
  lines_[0].ForEach([&](int, TSList* inner) {
    dropped += inner->TruncateAt(rows);
    return 0;
  });
  dropped += countAbove(lines_[1], rows);
  lines_[1].ForEach([&](int, TSList* inner) {
    dropped += inner->TruncateAt(cols);
    return 0;
  });
  for (auto& plane : attrs_) {
    dropped += countAbove(plane, rows - 1);
    plane.ForEach([&](int, TDefSList* inner) {
      dropped += inner->TruncateAt(cols);
      return 0;
    });
  }
  return dropped;
}

// ---- hints and formulas ----------------------------------------------------

const std::string* TXLSection::FindHint(const TXLCell* cell) const {
  // Hints and formulas are keyed by cell pointer and have no entry for a cell without one.
  auto it = hints_.find(cell);
  return it == hints_.end() ? nullptr : &it->second;
}

const std::string* TXLSection::FindFormual(const TXLCell* cell) const {
  auto it = formulas_.find(cell);
  return it == formulas_.end() ? nullptr : &it->second;
}

void TXLSection::StoreHint(const TXLCell* cell, const std::string& text) {
  // Empty text erases the entry, so no empty hint is ever stored; StoreFormual does the same.
  if (text.empty())
    hints_.erase(cell);
  else
    hints_[cell] = text;
}

void TXLSection::StoreFormual(const TXLCell* cell, const std::string& text) {
  if (text.empty())
    formulas_.erase(cell);
  else
    formulas_[cell] = text;
}

void TXLSection::ClearFormuals(const TRect& r) {
  // Cells are collected first, because SetFormual changes formulas_ while it runs.
  std::vector<TXLCell*> cells;
  ForEachCellIn(r, [&](TXLCell* c) {
    if (HasProp(c->Props(), prFormual)) cells.push_back(c);
  });
  for (TXLCell* c : cells) c->SetFormual({});
}

TPoint TXLSection::ToSheetPoint(const TPoint& p) const {
  // Title sections lie at negative sheet coordinates. For example, with TitleRows 2, row 0 of the
  // column titles is sheet row -2. This is the inverse of FindSection.
  TPoint out = p;
  if (kind_ == skColTitles || kind_ == skCorner) out.Y -= sheet_->TitleRows();
  if (kind_ == skRowTitles || kind_ == skCorner) out.X -= sheet_->TitleCols();
  return out;
}

TRect TXLSection::ToSheetRect(const TRect& r) const {
  const TPoint tl = ToSheetPoint(r.TopLeft());
  // Only the top-left moves; width and height stay the same.
  return TRect(tl.X, tl.Y, tl.X + r.Width(), tl.Y + r.Height());
}

void TXLSection::ResolveStyleIndices(TXLStyler* styler) {
  // A null styler, or an index it does not resolve, leaves the cell with no style and clears
  // prBasedOn. The pending list is emptied afterwards.
  for (const auto& [c, index] : pendingStyles_) {
    auto* cell = const_cast<TXLCell*>(c);
    TXLStyle* style = styler ? styler->Styles(index) : nullptr;
    TXLAssigning guard(*cell);
    cell->SetStyleRef(style);
    if (!style) cell->props_ &= TXLProps(~PropBit(prBasedOn));
  }
  pendingStyles_.clear();
}

// ---- TXLSheet --------------------------------------------------------------

TXLSheet::TXLSheet() {
  baseStyles_[0] = std::make_unique<TXLBaseStyle>(this, 0);
  baseStyles_[1] = std::make_unique<TXLBaseStyle>(this, 1);
  for (int k = 0; k < 4; ++k) sections_[k] = std::make_unique<TXLSection>(this, TXLSectionKind(k));
  background_ = std::make_unique<TXLPicture>();
  // Axis 0 (columns) defaults to 60 and axis 1 (rows) to 15, with 5 body lines and 1 title line on
  // each axis.
  for (int axis = 0; axis < 2; ++axis)
    for (auto& list : sizes_[axis]) list.SetDefault(axis == 0 ? 60 : 15);
  sizes_[0][0].SetCount(5);
  sizes_[1][0].SetCount(5);
  sizes_[0][1].SetCount(1);
  sizes_[1][1].SetCount(1);
  for (auto& s : sections_) s->UpdatePlaneDefaults();
  UpdatePageRect(Printer());
  // Reset last, because the setup calls above may set it.
  modified_ = false;
}

TXLSheet::~TXLSheet() {
  destroying_ = true;
  // The links are copied, so a link may call RemoveLink from SheetDestroying without disturbing
  // the loop.
  const std::vector<TXLGridLink*> links = links_;
  for (TXLGridLink* l : links) l->SheetDestroying();
  links_.clear();
  for (auto& s : sections_) s.reset();
  if (styler_) {
    auto& list = styler_->sheets_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    styler_ = nullptr;
  }
}

void TXLSheet::SetLineCount(int axis, bool title, int n) {
  // A negative count clamps to 0 and an unchanged count does nothing.
  n = std::max(0, n);
  TXLSizeList& list = sizes_[axis][title ? 1 : 0];
  const int old = list.Count();
  if (n == old) return;
  list.SetCount(n);
  if (n < old) {
    // The sections holding these lines lose what lies beyond.
    int kinds[2];
    // Axis 0 is columns. Fewer title columns trim the row titles and corner; fewer body columns
    // trim the column titles and client, and rows go the other way round.
    if (axis == 0) {
      kinds[0] = title ? skRowTitles : skColTitles;
      kinds[1] = title ? skCorner : skClient;
    } else {
      kinds[0] = title ? skColTitles : skRowTitles;
      kinds[1] = title ? skCorner : skClient;
    }
    for (int k : kinds) sections_[k]->TrimToExtents();
  }
  NotifyLayout(axis);
  SetModified(true);
}

void TXLSheet::SetDefSize(int axis, int v) {
  // The default is at least 1. A change is reported when a default differs or a list holds
  // entries.
  v = std::max(1, v);
  bool changed = false;
  for (auto& list : sizes_[axis]) {
    if (list.Default() != v || !list.IsEmpty()) {
      list.SetDefault(v);
      changed = true;
    }
  }
  if (!changed) return;
  NotifyLayout(axis);
  SetModified(true);
}

void TXLSheet::SetMaxSize(int axis, int v) {
  // 0 means no cap. A cap below the body default lowers the defaults through SetDefSize and
  // returns without touching stored sizes.
  v = std::max(0, v);
  maxSize_[axis] = v;
  if (v == 0) return;
  if (v < sizes_[axis][0].Default()) {
    SetDefSize(axis, v);
    return;
  }
  bool changed = false;
  for (auto& list : sizes_[axis]) {
    std::vector<int> larger;
    // Indices are collected first, so Put does not run while slots are being walked.
    list.ForEachSlot([&](int index, std::int32_t) {
      if (list.Get(index) > v) larger.push_back(index);
      return 0;
    });
    for (int index : larger) list.Put(index, v);
    changed = changed || !larger.empty();
  }
  if (changed) {
    NotifyLayout(axis);
    SetModified(true);
  }
}

int TXLSheet::GetSize(int index, int axis) const {
  if (axis < 0 || axis > 1) return 0;
  if (index >= 0) return sizes_[axis][0].Get(index);
  return sizes_[axis][1].Get(-index - 1);
}

void TXLSheet::SetSize(int index, int axis, int size) {
  if (axis < 0 || axis > 1) return;
  TXLSizeList& list = sizes_[axis][index >= 0 ? 0 : 1];
  const int line = index >= 0 ? index : -(index + 1);
  if (line >= list.Count()) return;
  // -1 asks for a fitted size, measured by FitSize on the canvas of a 1x1 image.
  if (size == -1) {
    TImage measure(1, 1);
    size = FitSize(index, axis, measure.Canvas());
  }
  size = SizingRule(axis, index, size);
  if (list.Get(line) == size) return;
  list.Put(line, size);
  // Links get the index as passed, negative for title lines.
  for (TXLGridLink* l : links_) l->SheetSizeChanged(axis, index);
  SetModified(true);
}

int TXLSheet::SizingRule(int axis, int index, int size) {
  if (OnSizing) OnSizing(*this, TXLAxis(axis), index, size);
  // The cap applies only when it is at least 1, and the result is never below 1.
  if (maxSize_[axis & 1] >= 1 && size > maxSize_[axis & 1]) size = maxSize_[axis & 1];
  return std::max(1, size);
}

TXLSection* TXLSheet::FindSection(int col, int row, TPoint& local) {
  return const_cast<TXLSection*>(std::as_const(*this).FindSection(col, row, local));
}

const TXLSection* TXLSheet::FindSection(int col, int row, TPoint& local) const {
  // Example: with TitleCols 2, (-1, 3) is row titles local (1, 3). Null means the local point is
  // outside that section.
  int kind;
  local = TPoint(col, row);
  if (col < 0 && row < 0) {
    kind = skCorner;
    local = TPoint(col + TitleCols(), row + TitleRows());
  } else if (col < 0) {
    kind = skRowTitles;
    local.X = col + TitleCols();
  } else if (row < 0) {
    kind = skColTitles;
    local.Y = row + TitleRows();
  } else {
    kind = skClient;
  }
  const TXLSection* s = sections_[kind].get();
  return s->Contains(local.X, local.Y) ? s : nullptr;
}

TXLCell* TXLSheet::GetCell(int col, int row) {
  TPoint local;
  TXLSection* s = FindSection(col, row, local);
  // Throws rather than create a cell outside every section.
  if (!s) throw EXLGridError(Format("Cell [%d, %d] lies outside the sheet", col, row));
  return s->GetCell(local.X, local.Y);
}

TXLCell* TXLSheet::FindCell(int col, int row) const {
  TPoint local;
  const TXLSection* s = FindSection(col, row, local);
  return s ? s->FindCell(local.X, local.Y) : nullptr;
}

const TXLCell* TXLSheet::ValueCell(int col, int row) const {
  TPoint local;
  const TXLSection* s = FindSection(col, row, local);
  if (!s) return nullptr;
  if (const TXLCell* c = s->FindCell(local.X, local.Y)) return c;
  // Falls back to the numbered scratch cell, so readers see row numbers that were never stored.
  return s->NumberCell(local.X, local.Y);
}

double TXLSheet::GetCellFloat(int col, int row) const {
  const TXLCell* c = ValueCell(col, row);
  return c ? c->GetAsFloat() : 0.0;
}

std::string TXLSheet::GetCellText(int col, int row) const {
  const TXLCell* c = ValueCell(col, row);
  return c ? c->GetAsString() : std::string();
}

TVariant TXLSheet::GetCellVariant(int col, int row) const {
  const TXLCell* c = ValueCell(col, row);
  return c ? c->GetAsVariant() : TVariant();
}

// Each setter creates the cell when it is missing and throws outside the sheet.
void TXLSheet::SetCellFloat(int col, int row, double v) { GetCell(col, row)->SetAsFloat(v); }

void TXLSheet::SetCellInteger(int col, int row, std::int32_t v) {
  GetCell(col, row)->SetAsInteger(v);
}

void TXLSheet::SetCellText(int col, int row, const std::string& v) {
  GetCell(col, row)->SetAsString(v);
}

void TXLSheet::SetCellVariant(int col, int row, const TVariant& v) {
  GetCell(col, row)->SetAsVariant(v);
}

std::int64_t TXLSheet::ForEachCell(
    const TRect& r, const std::function<int(TXLCell&, const TPoint& sheetPos)>& f) const {
  // Sections are visited by kind, 0 to 3. r is clipped to each section's extent in sheet space,
  // and cells are collected before f runs so f may free them. f gets sheet positions, and its
  // results are summed.
  std::int64_t sum = 0;
  for (int k = 0; k < 4; ++k) {
    const TXLSection& s = *sections_[k];
    const TRect extent = s.ToSheetRect(s.Extent());
    TRect x;
    if (!IntersectRect(x, extent, r)) continue;
    const int dx = extent.Left, dy = extent.Top;
    const TRect local(x.Left - dx, x.Top - dy, x.Right - dx, x.Bottom - dy);
    std::vector<TXLCell*> cells;
    s.ForEachCellIn(local, [&](TXLCell* c) { cells.push_back(c); });
    for (TXLCell* c : cells) sum += f(*c, TPoint(c->Col() + dx, c->RowIndex() + dy));
  }
  return sum;
}

void TXLSheet::BeginUpdate() { ++updateCount_; }

void TXLSheet::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. At zero the links refresh to cover the
  // repaints that were held back.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) {
    for (TXLGridLink* l : links_) l->SheetRefresh();
  }
}

void TXLSheet::ClearSections() {
  for (auto& s : sections_) s->ClearAll();
  SetModified(true);
}

void TXLSheet::SetModified(bool v) {
  // OnModified fires only on an actual change.
  if (v == modified_) return;
  modified_ = v;
  if (OnModified) OnModified(*this);
}

void TXLSheet::Loaded() {
  // Must follow loading so pending style indices become style references.
  for (auto& s : sections_) s->ResolveStyleIndices(styler_);
}

void TXLSheet::SetStyler(TXLStyler* styler) {
  if (styler == styler_) return;
  TXLStyler* old = styler_;
  std::vector<std::pair<TXLCell*, std::string>> aliases;
  auto styledCells = [&]() {
    std::vector<TXLCell*> cells;
    for (auto& s : sections_)
      s->ForEachCellIn(TRect(0, 0, INT32_MAX, INT32_MAX), [&](TXLCell* c) {
        if (c->Style()) cells.push_back(c);
      });
    return cells;
  };
  // Between two stylers outside loading, styles are carried by alias: each alias is remembered and
  // the reference detached, then looked up again in the new styler. Removing the styler clears
  // styles, except during destruction.
  if (old && styler && !loading_) {
    for (TXLCell* c : styledCells()) {
      aliases.emplace_back(c, c->Style()->Alias());
      TXLAssigning guard(*c);
      c->SetStyleRef(nullptr);
    }
  } else if (old && !styler && !destroying_) {
    for (TXLCell* c : styledCells()) c->SetStyle(nullptr);
  }
  if (old) {
    auto& list = old->sheets_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  styler_ = styler;
  if (styler_) styler_->sheets_.push_back(this);
  for (auto& [cell, alias] : aliases) {
    TXLStyle* s = styler_->FindByAlias(alias);
    if (s) {
      cell->SetStyleRef(s);
      // Groups prLayout..prStyles that the cell does not set itself are refreshed from the newly
      // found style.
      for (int p = prLayout; p <= prStyles; ++p)
        if (!HasProp(cell->Props(), TXLProp(p))) cell->RefreshGroup(TXLProp(p));
    } else {
      // An alias the new styler lacks leaves the cell without a style.
      cell->SetStyle(nullptr);
    }
  }
  if (OnStylerChanged) OnStylerChanged(*this);
}

void TXLSheet::AddLink(TXLGridLink* link) {
  // Null and duplicate links are ignored.
  if (link && std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TXLSheet::RemoveLink(TXLGridLink* link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TXLSheet::NotifyInvalidate(TXLSection& section, const TRect& r, bool lines) {
  // Repaints are dropped during an update; EndUpdate's SheetRefresh covers them.
  if (updateCount_ > 0 || links_.empty()) return;
  for (TXLGridLink* l : links_) l->SheetInvalidateRect(section, r, lines);
}

void TXLSheet::NotifyCellChanged(TXLCell& cell, TXLProp prop) {
  for (TXLGridLink* l : links_) l->SheetCellChanged(cell, prop);
}

void TXLSheet::NotifyLayout(int axis) {
  for (TXLGridLink* l : links_) l->SheetLayoutChanged(axis);
}

void TXLSheet::NotifyBackground() {
  for (TXLGridLink* l : links_) l->SheetBackgroundChanged();
}

void TXLSheet::SetBackground(const TXLPicture& picture) {
  *background_ = picture;
  NotifyBackground();
  SetModified(true);
}

void TXLSheet::CellValueChanged(TXLCell& cell) {
  if (!OnCellChanged) return;
  // Only cells with the csNotify style bit fire the callback, with the cell's rect in sheet
  // coordinates.
  if (!(cell.Styles() & CellStyleBit(csNotify))) return;
  const TXLSection* s = cell.GetSection();
  if (s) OnCellChanged(*this, s->ToSheetRect(cell.GetRect()));
}

void TXLSheet::BaseStyleChanged(int index) {
  for (auto& s : sections_) {
    // Base style 0 affects only the client section and style 1 only the three title sections.
    if ((s->Kind() == skClient) != (index == 0)) continue;
    s->UpdatePlaneDefaults();
    NotifyInvalidate(*s, s->Extent(), true);
  }
  SetModified(true);
}

// ---- the clipboard sheet ---------------------------------------------------

namespace {
std::unique_ptr<TXLSheet>& clipboardSheetHolder() {
  // A function-local static, built on first use and destroyed at program exit.
  static std::unique_ptr<TXLSheet> sheet;
  return sheet;
}
}  // namespace

TXLSheet& ClipboardSheet() {
  auto& holder = clipboardSheetHolder();
  if (!holder) {
    // The clipboard sheet has no title lines and starts unmodified, because the setup calls mark
    // it modified.
    holder = std::make_unique<TXLSheet>();
    holder->SetTitleCols(0);
    holder->SetTitleRows(0);
    holder->SetModified(false);
  }
  return *holder;
}

// Tells whether the clipboard sheet exists, without creating it.
bool HasClipboardSheet() { return clipboardSheetHolder() != nullptr; }

}  // namespace qv
