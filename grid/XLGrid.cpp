/*
 * Implements a spreadsheet-style grid widget shown through four views: the client, the column
 * titles, the row titles and the corner. The views share one scroll position (first_) and the
 * per-axis size lists in sizes_. TXLGrid owns the views and the editor. It scales the sheet's size
 * lists by the zoom, lays out the view bounds, and clamps every view's cursor, selection and
 * scroll position after each change of layout or size. TXLView turns cell ranges into pixels
 * through its size lists and the shared first line, paints its section and the overlays, and
 * passes its input on to the grid. The sheet's notifications call back into the grid to rescale,
 * realign and repaint, and scrolling can be mirrored per axis to a linked partner grid.
 */
#include "grid/XLGrid.h"

#include <algorithm>
#include <climits>

#include "grid/XLEditors.h"
#include "grid/XLPainter.h"
#include "platform/core/Services.h"

namespace qv {

namespace {

// The title frame of the column-title and row-title views: the titles of
// the client's selected columns (rows) raised.
TXLFrame titleFrame(void* data, const TXLSection& section, int col, int row) {
  // data is the view passed as FrameData by Paint; the marked range is always read from the client
  // view's selection, not from this view's own.
  const TXLView& v = *static_cast<const TXLView*>(data);
  const TRect sel = v.Grid().View(skClient).SelRect();
  // The range is half-open: with sel.Left 2 and sel.Right 5, columns 2 to 4 are raised and column
  // 5 is not.
  const bool marked = v.Kind() == skColTitles ? (col >= sel.Left && col < sel.Right)
                                              : (row >= sel.Top && row < sel.Bottom);
  if (marked) {
    const TXLSheet* sheet = section.Sheet();
    return sheet && sheet->FlatTitleSelection ? frFlatUp : frDeepUp;
  }
  // Titles outside the client selection keep the frame their section gives them.
  return section.FrameAt(col, row);
}

// The title marking of the column-title and row-title views: the titles of
// the client's selected columns (rows), the range taken once per paint.
struct TTitleMarks {
  // Columns chooses whether the column or the row index is tested against the half-open range
  // [First, End).
  bool Columns = true;
  int First = 0, End = 0;
};
bool titleMarked(void* data, int col, int row) {
  // data points at a TTitleMarks on Paint's stack, so the pointer is only good while PaintSection
  // runs.
  const TTitleMarks& m = *static_cast<const TTitleMarks*>(data);
  const int line = m.Columns ? col : row;
  return line >= m.First && line < m.End;
}

// The line whose border lies within a pixel of pos (content pixels): the
// line before the boundary; -1 when none.
int borderAt(const TXLSizeList& list, std::int64_t pos) {
  // Returns -1 for an empty list and for a negative position.
  const int count = list.Count();
  if (count <= 0 || pos < 0) return -1;
  const std::int64_t total = list.PositionOf(count);
  // Past the end, only the pixel right after the total counts, as the last line's border: with a
  // total of 300, pos 301 gives count-1 and pos 302 gives -1.
  if (pos >= total) return pos - total <= 1 ? count - 1 : -1;
  std::int64_t start = pos;
  // IndexAt moves start back to the start of the found line, which the two tests below measure
  // from.
  const int index = list.IndexAt(start);
  if (index >= count) return -1;
  const std::int64_t end = start + list.Get(index);
  if (pos - start <= 1 && index >= 1) return index - 1;
  // Within a pixel before the line's end, the line itself: pos 149 ends at 150 and returns 2.
  if (end - pos <= 1) return index;
  return -1;
}

// The scaled copy of a sheet's size list; a default that scales below one
// pixel stays one pixel, so every line keeps a place to be hit.
void scaleList(TXLSizeList& dst, const TXLSizeList& src, int scale) {
  // Sizes are multiplied by scale/100, so 50 pixels at scale 150 become 75.
  dst.AssignScaled(src, scale, 100);
  // Only the case where a default of at least one pixel scaled to zero needs more work: for
  // example a default of 2 at scale 25.
  if (dst.Default() >= 1 || src.Default() < 1) return;
  dst.SetDefault(1);
  // After the new default and count, every line the source visits is put again at its own size
  // scaled from src.
  dst.SetCount(src.Count());
  src.ForEachSlot([&](int index, std::int32_t) {
    dst.Put(index, static_cast<std::int32_t>(std::int64_t(src.Get(index)) * scale / 100));
    return 0;
  });
}

}  // namespace

// ---- scroll arithmetic ---------------------------------------------------

int XLMaxFirstLine(const TXLSizeList& list, int viewExtent) {
  const int count = list.Count();
  int first = count;
  std::int64_t used = 0;
  while (first > 0) {
    const std::int64_t size = list.Get(first - 1);
    if (used + size > viewExtent) break;
    used += size;
    --first;
  }
  // Never past count-1, so at least one line stays in view even when the last line alone is wider
  // than the view. An empty list gives 0.
  return std::min(first, std::max(0, count - 1));
}

// Returns the first line to scroll to so that lines [from, to) are shown, moving as little as it
// can from first.
int XLFirstLineToShow(const TXLSizeList& list, int first, int from, int to, int viewExtent) {
  // A range starting above the view becomes the top of the view.
  if (from < first) return from;
  const std::int64_t end = list.PositionOf(to);
  // The range's end already lies within viewExtent of the current first line: no scrolling.
  if (end - list.PositionOf(first) <= viewExtent) return first;
  // The smallest first line after which [.., to) fits, but not past from.
  int f = to;
  std::int64_t used = 0;
  while (f > from) {
    const std::int64_t size = list.Get(f - 1);
    if (used + size > viewExtent) break;
    used += size;
    --f;
  }
  // Never moves back before first, and never past from, so a range larger than the view shows its
  // start. Example: lines of 20 pixels, first 0, from 10, to 12, extent 100: f walks back five
  // lines to 7, and the result is 7.
  return std::max(first, std::min(f, from));
}

// Returns up to four rectangles covering a minus b. The top and bottom bands take a's full width;
// the side pieces take only the intersection's height, so the pieces never overlap. An empty a
// gives none; a disjoint b gives a itself.
std::vector<TRect> SubtractRect(const TRect& a, const TRect& b) {
  std::vector<TRect> out;
  if (a.IsEmpty()) return out;
  TRect x;
  if (!IntersectRect(x, a, b)) {
    out.push_back(a);
    return out;
  }
  if (a.Top < x.Top) out.emplace_back(a.Left, a.Top, a.Right, x.Top);
  if (x.Bottom < a.Bottom) out.emplace_back(a.Left, x.Bottom, a.Right, a.Bottom);
  if (a.Left < x.Left) out.emplace_back(a.Left, x.Top, x.Left, x.Bottom);
  if (x.Right < a.Right) out.emplace_back(x.Right, x.Top, a.Right, x.Bottom);
  return out;
}

void TXLGridHost::ShowError(const std::string& message) {
  // A modal error box with the application's caption and only an OK button.
  Dialogs().MessageBox(message, "Quorvane", mtError, mbOK);
}

// ---- TXLSelection ----------------------------------------------------------

TXLSection* TXLSelection::GetSection() const { return view_.Section(); }
TRect TXLSelection::GetRect() const { return view_.SelRect(); }
// Goes through Select, so the rectangle is normalized and the cursor may move.
void TXLSelection::SetRect(const TRect& r) { view_.Select(r); }

// Repaints the selection grown by 2 pixels, which also takes in its grid lines. The grid raises
// OnSelChanged only when this view is the active one.
void TXLSelection::Changed() {
  view_.InvalidateCells(view_.SelRect(), 2);
  view_.Grid().SelectionChanged(view_);
}

// ---- TXLView: geometry -----------------------------------------------------

TXLView::TXLView(TXLGrid& grid, TXLSectionKind kind)
    : grid_(grid), kind_(kind), selection_(*this) {}

TXLView::~TXLView() = default;

TXLSection* TXLView::Section() const {
  // No sheet, no section. Each view shows the sheet's section of its own kind.
  return grid_.sheet_ ? &grid_.sheet_->Section(kind_) : nullptr;
}

// Tells whether this view's lines on an axis are title lines. Columns (axis 0) are titles in the
// row-title view and the corner; rows (axis 1) are titles in the column-title view and the corner.
bool TXLView::TitleLines(int axis) const {
  return kind_ == skCorner || kind_ == (axis == 0 ? skRowTitles : skColTitles);
}

// Title columns come from sizes_[0][1], all other columns from sizes_[0][0].
const TXLSizeList& TXLView::Cols() const { return grid_.Sizes(0, TitleLines(0)); }

const TXLSizeList& TXLView::Rows() const { return grid_.Sizes(1, TitleLines(1)); }

// The client scrolls both ways, column titles only across, row titles only down, and the corner
// never.
bool TXLView::ScrollsAxis(int axis) const {
  if (kind_ == skClient) return true;
  return axis == 0 ? kind_ == skColTitles : kind_ == skRowTitles;
}

TPoint TXLView::TopLeft() const {
  return TPoint(ScrollsAxis(0) ? grid_.first_[0] : 0, ScrollsAxis(1) ? grid_.first_[1] : 0);
}

TPoint TXLView::Offset() const {
  const TPoint t = TopLeft();
  // The pixel position of TopLeft within the content, clamped to the coordinate range.
  return TPoint(ClampCoord(Cols().PositionOf(t.X)), ClampCoord(Rows().PositionOf(t.Y)));
}

TSize TXLView::Extent() const {
  return TSize{ClampCoord(Cols().PositionOf(Cols().Count())),
               ClampCoord(Rows().PositionOf(Rows().Count()))};
}

TSize TXLView::ClientSize() const {
  // Without a host the size is zero, and ShowCells then leaves the scroll position alone.
  if (!host_) return {};
  const TRect r = host_->ClientRect();
  return TSize{r.Width(), r.Height()};
}

// Maps a half-open cell rectangle to view pixels relative to the scroll offset. The sums are taken
// in 64 bits and clamped afterwards. Example: columns of 50 pixels with first column 2 put
// cells.Left 3 at 150 - 100 = 50.
TRect TXLView::CellPixels(const TRect& cells) const {
  const TPoint t = TopLeft();
  const std::int64_t ox = Cols().PositionOf(t.X), oy = Rows().PositionOf(t.Y);
  return TRect(ClampCoord(Cols().PositionOf(cells.Left) - ox),
               ClampCoord(Rows().PositionOf(cells.Top) - oy),
               ClampCoord(Cols().PositionOf(cells.Right) - ox),
               ClampCoord(Rows().PositionOf(cells.Bottom) - oy));
}

TRect TXLView::CellRectAt(int col, int row) const {
  const TXLSection* s = Section();
  if (s) {
    // A cell inside a merged union stands for the whole union.
    if (const TXLUnion* u = s->UnionAt(col, row)) return u->Rect;
  }
  return TRect(col, row, col + 1, row + 1);
}

TRect TXLView::CursorRect() const { return CellRectAt(cursor_.X, cursor_.Y); }

// The smallest rectangle covering both the cursor cell (or its union) and the cell at p.
TRect TXLView::SpanTo(const TPoint& p) const {
  TRect r;
  UnionRect(r, CursorRect(), CellRectAt(p.X, p.Y));
  return r;
}

// Normalizes r, clips it to the section, grows it to whole unions, and in row-select mode widens
// it to all columns. When r misses the section entirely, the cursor cell is used instead.
TRect TXLView::NormalizeSel(const TRect& r) const {
  const TXLSection* s = Section();
  if (!s) return r;
  TRect n;
  if (!IntersectRect(n, NormalizedRect(r), s->Extent())) return CursorRect();
  n = s->ExpandToUnions(n);
  if (grid_.HasOption(oRowSelect)) {
    n.Left = 0;
    n.Right = s->ColCount();
  }
  return n;
}

// Tested in order: the open editor of this view, then the sizing borders of title views, then a
// cell. hit keeps its default kind when nothing matches.
TXLHit TXLView::HitTest(int x, int y) const {
  TXLHit hit;
  const TXLSection* s = Section();
  if (!s) return hit;
  const TXLEdit& edit = grid_.Edit();
  if (edit.Attached() && edit.View() == this && edit.HostRect().Contains(x, y)) {
    hit.Kind = TXLHit::hEditor;
    return hit;
  }
  const TPoint t = TopLeft();
  // cx and cy are content pixels: view pixels plus the scroll offset.
  const std::int64_t cx = x + Cols().PositionOf(t.X), cy = y + Rows().PositionOf(t.Y);
  // Only title views and the corner offer sizing borders. Columns are tested first, so a point on
  // both kinds of border sizes a column.
  if (kind_ != skClient) {
    if (grid_.HasOption(oColSizing)) {
      const int line = borderAt(Cols(), cx);
      if (line >= 0) {
        hit.Kind = TXLHit::hColBorder;
        hit.Col = line;
        return hit;
      }
    }
    if (grid_.HasOption(oRowSizing)) {
      const int line = borderAt(Rows(), cy);
      if (line >= 0) {
        hit.Kind = TXLHit::hRowBorder;
        hit.Row = line;
        return hit;
      }
    }
  }
  if (x < 0 || y < 0 || cx < 0 || cy < 0) return hit;
  // IndexAt rewrites its argument, so it gets copies.
  std::int64_t ox = cx, oy = cy;
  const int col = Cols().IndexAt(ox), row = Rows().IndexAt(oy);
  // A point past the last line can give an index at or past the count, which Contains rejects.
  if (!s->Contains(col, row)) return hit;
  hit.Kind = TXLHit::hCell;
  hit.Col = col;
  hit.Row = row;
  return hit;
}

// The rectangle is grown by grow pixels and clipped to the client area before it is invalidated.
void TXLView::InvalidateCells(const TRect& cells, int grow) {
  if (!host_ || cells.IsEmpty()) return;
  TRect r = CellPixels(cells);
  InflateRect(r, grow, grow);
  TRect x;
  const TRect client = host_->ClientRect();
  if (IntersectRect(x, r, client)) host_->InvalidateRect(x);
}

void TXLView::InvalidateAll() {
  if (host_) host_->Invalidate();
}

// ---- TXLView: state ------------------------------------------------------------

void TXLView::SetState(const TPoint& cursor, const TRect& sel, const TPoint& selEnd) {
  // Sets the state raw, with no normalizing, repaint or events. Callers relayout or clip
  // afterwards.
  cursor_ = cursor;
  sel_ = sel;
  selEnd_ = selEnd;
}

// Invalidates only what differs: the parts of the old and new selection that the other doesn't
// cover. Old and new cursor cells are grown by one pixel for the focus rectangle.
void TXLView::RepaintChange(const TRect& oldSel, const TRect& oldCursor) {
  const TRect cur = CursorRect();
  if (oldSel == sel_ && oldCursor == cur) return;
  if (host_) {
    const TRect a = CellPixels(oldSel), b = CellPixels(sel_);
    for (const TRect& r : SubtractRect(a, b)) host_->InvalidateRect(r);
    for (const TRect& r : SubtractRect(b, a)) host_->InvalidateRect(r);
    if (oldCursor != cur) {
      InvalidateCells(oldCursor, 1);
      InvalidateCells(cur, 1);
    }
  }
  if (kind_ == skClient) {
    // The title views mark the selected columns and rows.
    TXLView& ct = grid_.View(skColTitles);
    TXLView& rt = grid_.View(skRowTitles);
    // The column-title view is repainted over its full height for the columns that left or joined
    // the selection.
    if (oldSel.Left != sel_.Left || oldSel.Right != sel_.Right) {
      const int n = ct.Rows().Count();
      ct.InvalidateCells(TRect(oldSel.Left, 0, oldSel.Right, n), 1);
      ct.InvalidateCells(TRect(sel_.Left, 0, sel_.Right, n), 1);
    }
    // Likewise the row-title view across its full width for changed rows.
    if (oldSel.Top != sel_.Top || oldSel.Bottom != sel_.Bottom) {
      const int n = rt.Cols().Count();
      rt.InvalidateCells(TRect(0, oldSel.Top, n, oldSel.Bottom), 1);
      rt.InvalidateCells(TRect(0, sel_.Top, n, sel_.Bottom), 1);
    }
  }
}

void TXLView::Select(const TRect& r) {
  TXLSection* s = Section();
  // An empty section keeps its state untouched.
  if (!s || s->ColCount() <= 0 || s->RowCount() <= 0) return;
  const TRect n = NormalizeSel(r);
  TPoint cursor = cursor_;
  // A cursor outside the new selection moves to its top-left cell, taken as the union's top-left
  // when that cell is merged.
  if (!n.Contains(cursor.X, cursor.Y)) {
    const TRect c = CellRectAt(n.Left, n.Top);
    cursor = c.TopLeft();
  }
  if (cursor != cursor_) {
    // Leaving the cell: an open editor stores first (or the selection stays).
    if (grid_.Edit().Attached() && grid_.Edit().View() == this) grid_.Edit().Detach(true);
  }
  // Captured after the editor has stored, so a store that raises leaves the old state whole.
  const TRect oldSel = sel_, oldCur = CursorRect();
  const bool moved = cursor != cursor_;
  cursor_ = cursor;
  // The moving corner is the one opposite the cursor.
  selEnd_ =
      TPoint(cursor.X == n.Left ? n.Right - 1 : n.Left, cursor.Y == n.Top ? n.Bottom - 1 : n.Top);
  sel_ = n;
  RepaintChange(oldSel, oldCur);
  // Events fire only for the active view, after the repaint is queued.
  if (moved && &grid_.ActiveView() == this) grid_.FireCurChanged();
  if (oldSel != sel_ && &grid_.ActiveView() == this) grid_.FireSelChanged();
}

// ---- TXLView: painting -----------------------------------------------------------

void TXLView::PaintBackground(TCanvas& c, const TRect& r) {
  // Without a section the area is filled plainly: window color for the client, button face for the
  // other views.
  if (r.IsEmpty()) return;
  const TXLSection* s = Section();
  if (!s) {
    c.Brush.SetStyle(bsSolid);
    c.Brush.SetColor(kind_ == skClient ? clWindow : clBtnFace);
    c.FillRect(r);
    return;
  }
  // The background's origin is the negated scroll offset, so it moves with the content.
  TPoint origin = Offset();
  origin = TPoint(-origin.X, -origin.Y);
  PaintSheetBackground(&origin, c, *s, r);
}

// Converts r to content pixels clipped to the content's extent and finds the cells c0..c1 by
// r0..r1. It paints them with PaintSection, then fills the area beyond the content, then draws the
// overlays.
void TXLView::Paint(TCanvas& c, const TRect& r) {
  TXLSection* s = Section();
  if (!s || s->ColCount() <= 0 || s->RowCount() <= 0) {
    PaintBackground(c, r);
    return;
  }
  const TXLSizeList& cols = Cols();
  const TXLSizeList& rows = Rows();
  const TPoint t = TopLeft();
  const std::int64_t ox = cols.PositionOf(t.X), oy = rows.PositionOf(t.Y);
  const std::int64_t ex = cols.PositionOf(cols.Count()), ey = rows.PositionOf(rows.Count());
  const std::int64_t left = std::max<std::int64_t>(0, r.Left + ox);
  const std::int64_t top = std::max<std::int64_t>(0, r.Top + oy);
  const std::int64_t right = std::min<std::int64_t>(ex, r.Right + ox);
  const std::int64_t bottom = std::min<std::int64_t>(ey, r.Bottom + oy);
  // The repaint area lies wholly beyond the content: only background and overlays.
  if (left >= right || top >= bottom) {
    PaintBackground(c, r);
    PaintOverlays(c, r);
    return;
  }
  // right and bottom are exclusive, so the last pixel inside the area is one less. The copies are
  // there because IndexAt rewrites them.
  std::int64_t px0 = left, py0 = top, px1 = right - 1, py1 = bottom - 1;
  const int c0 = cols.IndexAt(px0), r0 = rows.IndexAt(py0);
  // Clamped so a position at the very end cannot name a line past the last.
  const int c1 = std::min(cols.IndexAt(px1), cols.Count() - 1);
  const int r1 = std::min(rows.IndexAt(py1), rows.Count() - 1);
  TXLPaintInfo info;
  info.Cols = &cols;
  info.Rows = &rows;
  info.ScaleX = info.ScaleY = grid_.Scale();
  info.Canvas = &c;
  info.Cells = TRect(c0, r0, c1 + 1, r1 + 1);
  // Pixels covers whole cells, so it can start left of or above r when the first cell is cut.
  info.Pixels =
      TRect(ClampCoord(px0 - ox), ClampCoord(py0 - oy), ClampCoord(cols.PositionOf(c1 + 1) - ox),
            ClampCoord(rows.PositionOf(r1 + 1) - oy));
  // The unions overlapping the painted cells are collected once for this paint.
  const std::vector<TXLPaintUnion> unions =
      CollectPaintUnions(*s, cols, rows, info.Cells, info.Pixels.TopLeft());
  info.Unions = &unions;
  info.VertLines = grid_.HasOption(oVertLines);
  info.HorzLines = grid_.HasOption(oHorzLines);
  info.HintMarks = grid_.ShowHint();
  const TXLEdit& edit = grid_.Edit();
  // Title frames follow the client selection only with Ctl3D on and no editor open in this view.
  if ((kind_ == skColTitles || kind_ == skRowTitles) && grid_.Ctl3D() &&
      !(edit.Attached() && edit.View() == this)) {
    info.FrameSource = titleFrame;
    info.FrameData = this;
  }
  TTitleMarks marks;
  const TXLSheet* sheet = s->Sheet();
  // A SelectedTitleColor of clNone turns the marking of titles off.
  if ((kind_ == skColTitles || kind_ == skRowTitles) && sheet &&
      sheet->SelectedTitleColor != clNone && !(edit.Attached() && edit.View() == this)) {
    const TRect sel = grid_.View(skClient).SelRect();
    marks.Columns = kind_ == skColTitles;
    marks.First = marks.Columns ? sel.Left : sel.Top;
    marks.End = marks.Columns ? sel.Right : sel.Bottom;
    info.MarkSource = titleMarked;
    info.MarkData = &marks;
    info.MarkColor = sheet->SelectedTitleColor;
  }
  TPoint origin(ClampCoord(-ox), ClampCoord(-oy));
  info.Background = PaintSheetBackground;
  info.BackgroundData = &origin;
  PaintSection(*s, info);
  // What lies beyond the content.
  PaintBackground(c, TRect(std::max(r.Left, info.Pixels.Right), r.Top, r.Right, r.Bottom));
  // The strip below takes only the width up to the content's right edge, so the corner below and
  // right is not filled twice.
  PaintBackground(c, TRect(r.Left, std::max(r.Top, info.Pixels.Bottom),
                           std::min(r.Right, info.Pixels.Right), r.Bottom));
  PaintOverlays(c, r);
}

void TXLView::PaintOverlays(TCanvas& c, const TRect& r) {
  TXLSheet* sheet = grid_.Sheet();
  TXLSection* s = Section();
  // Without a sheet or a section there is nothing to overlay.
  if (!sheet || !s) return;
  const TPoint off = Offset();
  // The printed area and its page breaks.
  if (kind_ == skClient && grid_.HasOption(oPrintLayout)) {
    // The break lists hold line indices; the last entry on each axis bounds the printed area.
    const std::vector<int> bx = sheet->PageBreaks(0), by = sheet->PageBreaks(1);
    if (!bx.empty() && !by.empty()) {
      auto px = [&](int line) { return ClampCoord(Cols().PositionOf(line) - off.X); };
      auto py = [&](int line) { return ClampCoord(Rows().PositionOf(line) - off.Y); };
      c.Pen.SetMode(pmCopy);
      c.Pen.SetStyle(psSolid);
      c.Pen.SetColor(clBlack);
      c.Pen.SetWidth(2);
      // A 2-pixel black frame runs from the view's left edge along the printed area's bottom, then
      // up its right side to the top.
      const int lx = px(bx.back()), ly = py(by.back());
      const TPoint frame[3] = {{0, ly}, {lx, ly}, {lx, 0}};
      c.Polyline(frame);
      c.Pen.SetWidth(1);
      c.Pen.SetColor(0xFF0000);
      // Each break is a 1-pixel line just before the break's boundary, drawn only across r.
      for (int b : bx) {
        c.MoveTo(px(b) - 1, r.Top);
        c.LineTo(px(b) - 1, r.Bottom);
      }
      for (int b : by) {
        c.MoveTo(r.Left, py(b) - 1);
        c.LineTo(r.Right, py(b) - 1);
      }
    }
  }
  // The selection inverted, the cursor cell left out.
  const TRect cur = CellPixels(CursorRect());
  const TRect sel = CellPixels(sel_);
  c.Brush.SetStyle(bsSolid);
  c.Brush.SetColor(clBlack);
  c.Pen.SetMode(pmNot);
  // The cursor cell is left out by SubtractRect, and each piece is clipped to r, the area being
  // repainted.
  for (const TRect& part : SubtractRect(sel, cur)) {
    TRect x;
    if (IntersectRect(x, part, r)) c.FillRect(x);
  }
  // The pen mode goes back to copy before anything else is drawn.
  c.Pen.SetMode(pmCopy);
  // The focus rectangle is drawn only while this view's host has focus, one pixel in from the
  // right and bottom so it stays inside the cell.
  if (grid_.HasOption(oDrawFocus) && grid_.ViewFocused(*this) && !s->Extent().IsEmpty()) {
    TRect f = cur;
    f.Right -= 1;
    f.Bottom -= 1;
    c.DrawFocusRect(f);
  }
  // The line of a column or row being sized.
  if ((grid_.trackState_ == tsPressed || grid_.trackState_ == tsDragging) &&
      (grid_.tracking_ == tkColSizing || grid_.tracking_ == tkRowSizing) && grid_.trackView_) {
    const int axis = grid_.tracking_ == tkColSizing ? 0 : 1;
    const TXLView& tv = *grid_.trackView_;
    const TXLSizeList& mine = axis == 0 ? Cols() : Rows();
    const TXLSizeList& theirs = axis == 0 ? tv.Cols() : tv.Rows();
    if (&mine == &theirs) {
      // The line sits at the far edge of sizeLine_, the line being sized.
      const int pos =
          ClampCoord(mine.PositionOf(grid_.sizeLine_ + 1) - (axis == 0 ? off.X : off.Y));
      const TSize cs = ClientSize();
      c.DrawFocusRect(axis == 0 ? TRect(pos - 1, 0, pos, cs.cy) : TRect(0, pos - 1, cs.cx, pos));
    }
  }
}

// ---- TXLView: scroll bars ----------------------------------------------------

void TXLView::UpdateScrollBars() {
  // Only the client view has scroll bars.
  if (!host_ || kind_ != skClient) return;
  // Showing or hiding a bar resizes the view, which asks again: the bars
  // are set once more from the new size.
  if (settingBars_) {
    barsAgain_ = true;
    return;
  }
  settingBars_ = true;
  int rounds = 0;
  do {
    barsAgain_ = false;
    const TSize ext = Extent(), cs = ClientSize();
    const TPoint off = Offset();
    for (int axis = 0; axis < 2; ++axis) {
      std::int64_t extent = axis == 0 ? ext.cx : ext.cy;
      std::int64_t page = axis == 0 ? cs.cx : cs.cy;
      std::int64_t pos = axis == 0 ? off.X : off.Y;
      int mult = 1;
      // The range is halved until it fits 32000, and the factor is kept in scrollMult_ for
      // ViewScroll to undo. An extent of 100000 becomes 25000, with a factor of 4.
      while (extent > 32000) {
        extent /= 2;
        page /= 2;
        pos /= 2;
        mult *= 2;
      }
      scrollMult_[axis] = mult;
      TScrollInfo info;
      info.Min = 0;
      info.Max = static_cast<int>(std::max<std::int64_t>(0, extent - 1));
      info.Page = static_cast<int>(std::max<std::int64_t>(1, page));
      info.Pos = static_cast<int>(pos);
      const TScrollBarKind bar = axis == 0 ? sbHorizontal : sbVertical;
      // Whether a bar shows depends only on the grid's scroll settings.
      info.Visible = grid_.Scrolls().Contains(bar);
      host_->SetScrollInfo(bar, info);
    }
  } while (barsAgain_ && ++rounds < 4);
  settingBars_ = false;
}

// ---- TXLView: input goes to the grid -------------------------------------------

void TXLView::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  // Every input handler passes the view along, so the grid knows where the input came from.
  grid_.ViewMouseDown(*this, b, s, x, y);
}
void TXLView::MouseMove(TShiftState s, int x, int y) { grid_.ViewMouseMove(*this, s, x, y); }
void TXLView::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  grid_.ViewMouseUp(*this, b, s, x, y);
}
bool TXLView::MouseWheel(TShiftState s, int delta, int, int) {
  return grid_.ViewMouseWheel(*this, s, delta);
}
void TXLView::KeyDown(int& key, TShiftState s) { grid_.ViewKeyDown(*this, key, s); }
void TXLView::KeyPress(char32_t& ch) { grid_.ViewKeyPress(*this, ch); }

void TXLView::InputText(const std::string& text) {
  // Text of an input method: opens the editor on the cursor cell as typing does.
  TXLEdit& edit = grid_.Edit();
  if (!edit.Attached()) {
    TXLSection* s = Section();
    // Text for a cell that cannot be edited is dropped.
    if (!s || !grid_.CanEdit(*s, cursor_.X, cursor_.Y)) return;
    if (&grid_.ActiveView() != this) grid_.SetActive(*this);
    // Mode 1, the same mode a typed key opens the editor in.
    grid_.SetEditMode(1);
  }
  edit.TypeText(text);
}

void TXLView::FocusIn() {
  // A focused view becomes the active one; its cursor cell is repainted for the focus rectangle.
  if (&grid_.ActiveView() != this) grid_.SetActive(*this);
  InvalidateCells(CursorRect(), 1);
}

void TXLView::FocusOut() { InvalidateCells(CursorRect(), 1); }

void TXLView::Resize(int, int) {
  // Only the client's size bounds the scroll limits and the bars.
  if (kind_ == skClient) {
    grid_.ClipViews();
    UpdateScrollBars();
  }
}

void TXLView::Scroll(TScrollBarKind bar, TScrollCode code, int pos) {
  grid_.ViewScroll(*this, bar, code, pos);
}

// ---- TXLGrid: life -------------------------------------------------------------

TXLGrid::TXLGrid() {
  // The client view first.
  views_[skClient] = std::make_unique<TXLView>(*this, skClient);
  views_[skColTitles] = std::make_unique<TXLView>(*this, skColTitles);
  views_[skRowTitles] = std::make_unique<TXLView>(*this, skRowTitles);
  views_[skCorner] = std::make_unique<TXLView>(*this, skCorner);
  // The client view starts active.
  active_ = views_[skClient].get();
  // The editor is made before Relayout, which ends by placing it.
  edit_ = std::make_unique<TXLEdit>(*this);
  // There is no sheet yet, so the size lists are emptied.
  Relayout(-1);
}

TXLGrid::~TXLGrid() {
  // destroying_ keeps OnSheetChanged quiet in SetSheet and SheetDestroying.
  destroying_ = true;
  // The owner's handlers may already be gone: nothing is reported from here.
  ClearEvents();
  // The editor tries to store its value. If storing raises, it is dropped, so no exception leaves
  // the destructor.
  try {
    edit_->Detach(true);
  } catch (...) {
    edit_->Drop();
  }
  // Unlinking both axes clears the partners' pointers back to this grid.
  SetLink(0, nullptr);
  SetLink(1, nullptr);
  // The sheet stops sending notifications to this grid.
  if (sheet_) sheet_->RemoveLink(this);
  sheet_ = nullptr;
  if (host_ && timerOn_) host_->KillTimer(kXLAutoScrollTimer);
  edit_.reset();
}

void TXLGrid::ClearEvents() {
  OnColDblClick = OnRowDblClick = OnCellClick = OnCellDblClick = nullptr;
  OnSelChanged = OnCurChanged = OnSheetChanged = OnEditModeChanged = OnScaleChanged = nullptr;
  OnMouseDown = OnMouseUp = nullptr;
  OnMouseMove = nullptr;
}

void TXLGrid::SetHost(TXLGridHost* host) {
  if (host_ == host) return;
  // The auto-scroll timer belongs to the old host and stops with it.
  if (host_ && timerOn_) host_->KillTimer(kXLAutoScrollTimer);
  timerOn_ = false;
  if (host_) {
    edit_->Drop();
    edit_ = std::make_unique<TXLEdit>(*this);  // the editor's control went with the host
  }
  host_ = host;
  // The four views are placed on the new host at once.
  if (host_) AlignViews();
}

void TXLGrid::SetSheet(TXLSheet* sheet) {
  if (sheet == sheet_) return;
  // The editor stores into the old sheet first. If storing raises, the grid stays on the old
  // sheet.
  edit_->Detach(true);
  CancelTracking();
  if (sheet_) sheet_->RemoveLink(this);
  sheet_ = sheet;
  if (sheet_) sheet_->AddLink(this);
  // Scroll position and every view's cursor and selection go back to the first cell before the
  // relayout.
  first_[0] = first_[1] = 0;
  for (auto& v : views_) v->SetState(TPoint(0, 0), TRect(0, 0, 1, 1), TPoint(0, 0));
  SetActive(View(skClient));
  Relayout(-1);
  if (!destroying_ && OnSheetChanged) OnSheetChanged(*this);
}

// ---- zoom and settings -----------------------------------------------------------

int TXLGrid::ToPixels(int v) const {
  // A 64-bit product avoids overflow: 50 at scale 150 gives 75.
  if (scale_ == 100) return v;
  return static_cast<int>(std::int64_t(v) * scale_ / 100);
}

int TXLGrid::FromPixels(int v) const {
  // The inverse truncates: 75 at scale 150 gives 50, and so does 76.
  if (scale_ == 100) return v;
  return static_cast<int>(std::int64_t(v) * 100 / scale_);
}

void TXLGrid::SetScale(int scale) {
  // Out-of-range scales are clamped. The relayout rescales every size list and the editor takes
  // the new scale.
  scale = std::clamp(scale, kXLMinScale, kXLMaxScale);
  if (scale == scale_) return;
  scale_ = scale;
  Relayout(-1);
  edit_->UpdateLook();
  if (OnScaleChanged) OnScaleChanged(*this);
}

void TXLGrid::SetOptions(TXLOptions options) {
  const TXLOptions old = options_;
  options_ = options;
  // XOR of the bit sets keeps only the options that changed.
  const TXLOptions changed = TXLOptions::FromBits(old.Bits() ^ options.Bits());
  if (changed.Empty()) return;
  // The title options change the view bounds; row selection changes every selection's width
  // through ClipViews.
  if (changed.Contains(oTitleCols) || changed.Contains(oTitleRows)) AlignViews();
  if (changed.Contains(oRowSelect)) ClipViews();
  for (auto& v : views_) v->InvalidateAll();
}

void TXLGrid::SetScrolls(TXLScrolls scrolls) {
  scrolls_ = scrolls;
  View(skClient).UpdateScrollBars();
}

void TXLGrid::SetCtl3D(bool v) {
  if (ctl3D_ == v) return;
  ctl3D_ = v;
  View(skColTitles).InvalidateAll();
  View(skRowTitles).InvalidateAll();
}

void TXLGrid::SetShowHint(bool v) {
  if (showHint_ == v) return;
  showHint_ = v;
  for (auto& view : views_) view->InvalidateAll();
}

bool TXLGrid::ViewFocused(const TXLView& v) const { return v.Host() && v.Host()->Focused(); }

// ---- layout ----------------------------------------------------------------

void TXLGrid::Relayout(int axis) {
  // axis -1 rescales both axes. For each axis, t 0 is the content list and t 1 the title list.
  for (int a = 0; a < 2; ++a) {
    if (axis >= 0 && a != axis) continue;
    for (int t = 0; t < 2; ++t) {
      TXLSizeList& list = sizes_[a][t];
      if (sheet_) {
        scaleList(list, sheet_->SizeList(a, t == 1), scale_);
      } else {
        // Without a sheet the lists are emptied.
        list.SetDefault(0);
        list.SetCount(0);
      }
    }
  }
  // A row count of more digits widens the numbered titles: refitted
  // whatever axis changed.
  FitNumberTitles();
  // Order matters: the bounds need the title sizes, the clipping needs the client's size, and the
  // bars and editor need both.
  AlignViews();
  ClipViews();
  for (auto& v : views_) v->InvalidateAll();
  View(skClient).UpdateScrollBars();
  edit_->UpdatePlacement();
}

// The pixel width the last row number needs in the row titles. Zero when rows aren't numbered, or
// when there are no title columns or rows.
int TXLGrid::NumberTitleWidth() const {
  if (!sheet_ || !sheet_->NumberedRows || sheet_->TitleCols() <= 0 || sheet_->RowCount() <= 0)
    return 0;
  const int last = sheet_->RowCount() - 1;
  // The cell whose font the last row's number is measured in; no such cell gives 0.
  const TXLCell* cell = sheet_->ValueCell(-1, last);
  if (!cell) return 0;
  // The font as the painter sets it for a marked title.
  TFont font;
  font.Assign(cell->Font());
  font.SetStyle(font.Style().Include(fsBold));
  // The font height follows the zoom and is clamped to ±2000; a result of 0 keeps the font's own
  // height. Example: -12 at scale 150 becomes -18.
  const std::int64_t scaled = std::int64_t(font.Height()) * scale_ / 100;
  const int h = static_cast<int>(std::clamp<std::int64_t>(scaled, -2000, 2000));
  if (h != 0) font.SetHeight(h);
  TControlHost* host = View(skRowTitles).Host();
  // Measured with the row-title host's fonts while the view is attached, else with the global font
  // service.
  TFontService& fonts = host ? host->Fonts() : FontService();
  // No number of the sheet is wider than its widest digit written as many
  // times as the last number has digits.
  char widest = '0';
  int widestPx = -1;
  for (char d = '0'; d <= '9'; ++d) {
    const int px = fonts.TextExtent(font, std::string(1, d)).cx;
    if (px > widestPx) {
      widestPx = px;
      widest = d;
    }
  }
  // For 1234 rows the last number, 1234, has four digits, so the widest digit is measured four
  // times over.
  const std::string digits(std::to_string(std::int64_t(last) + 1).size(), widest);
  const TXLSection& titles = sheet_->Section(skRowTitles);
  // The indent of the last title column on the last row counts on both sides.
  const int indent = UnpackLayout(titles.AttrAt(titles.ColCount() - 1, last, xaLayout)).Indent;
  // A raised frame takes 2 pixels on each side, and 2 more on each side
  // keep the digits off it.
  constexpr int kFramePixels = 2 * (2 + 2);
  return fonts.TextExtent(font, digits).cx + kFramePixels + 2 * indent;
}

// Returns true only when the title width changed, so callers realign the views.
bool TXLGrid::FitNumberTitles() {
  if (!sheet_ || !sheet_->NumberedRows) return false;
  TXLSizeList& titles = sizes_[0][1];
  const int line = sheet_->TitleCols() - 1;
  if (line < 0 || line >= titles.Count()) return false;
  // The sheet's own scaled width, at least one pixel, is a floor: the numbered title never gets
  // narrower than it.
  const int own = std::max(1, ToPixels(sheet_->SizeList(0, true).Get(line)));
  const int width = std::max(own, NumberTitleWidth());
  if (titles.Get(line) == width) return false;
  titles.Put(line, width);
  return true;
}

void TXLGrid::Resize(int width, int height) {
  // Negative sizes count as zero.
  size_ = TSize{std::max(0, width), std::max(0, height)};
  AlignViews();
}

// The title strips are as wide and as tall as their size lists, and only when the title options
// are on; both are clamped to the grid's size. The corner sits at the top left, the column titles
// along the top, the row titles down the left side, and the client takes the rest.
void TXLGrid::AlignViews() {
  const int w = size_.cx, h = size_.cy;
  int tw = 0, th = 0;
  if (sheet_ && HasOption(oTitleCols))
    tw = ClampCoord(sizes_[0][1].PositionOf(sizes_[0][1].Count()));
  if (sheet_ && HasOption(oTitleRows))
    th = ClampCoord(sizes_[1][1].PositionOf(sizes_[1][1].Count()));
  tw = std::min(tw, w);
  th = std::min(th, h);
  bounds_[skCorner] = TRect(0, 0, tw, th);
  bounds_[skColTitles] = TRect(tw, 0, w, th);
  bounds_[skRowTitles] = TRect(0, th, tw, h);
  bounds_[skClient] = TRect(tw, th, w, h);
  // A strip with no width or height is hidden, and an active view that becomes hidden hands over
  // to the client.
  const bool visible[4] = {th > 0, tw > 0, tw > 0 && th > 0, true};
  if (!visible[active_->Kind()]) SetActive(View(skClient));
  if (host_)
    for (int k = 0; k < 4; ++k) host_->PlaceView(k, bounds_[k], visible[k]);
}

int TXLGrid::MaxFirst(int axis) const {
  // The limit comes from the client's size in the scrolled direction.
  const TSize cs = View(skClient).ClientSize();
  return XLMaxFirstLine(sizes_[axis][0], axis == 0 ? cs.cx : cs.cy);
}

// Run after counts or sizes change. Each cursor is clamped into its section and moved to its
// union's top-left. The selection is normalized again, and reset to the cursor cell if it lost the
// cursor. The moving corner is clamped. No repaint and no events happen here.
void TXLGrid::ClipViews() {
  for (auto& v : views_) {
    const TXLSection* s = v->Section();
    if (!s) continue;
    const int cols = s->ColCount(), rows = s->RowCount();
    TPoint c = v->cursor_;
    c.X = std::clamp(c.X, 0, std::max(0, cols - 1));
    c.Y = std::clamp(c.Y, 0, std::max(0, rows - 1));
    if (cols > 0 && rows > 0) c = v->CellRectAt(c.X, c.Y).TopLeft();
    v->cursor_ = c;
    v->sel_ = v->NormalizeSel(v->sel_);
    if (!v->sel_.Contains(c.X, c.Y)) v->sel_ = v->NormalizeSel(v->CursorRect());
    v->selEnd_.X = std::clamp(v->selEnd_.X, 0, std::max(0, cols - 1));
    v->selEnd_.Y = std::clamp(v->selEnd_.Y, 0, std::max(0, rows - 1));
  }
  const int c = std::clamp(first_[0], 0, MaxFirst(0));
  const int r = std::clamp(first_[1], 0, MaxFirst(1));
  // The scroll position is clamped and applied only when the clamping changed it.
  if (c != first_[0] || r != first_[1]) ScrollTo(c, r);
}

// ---- scrolling -----------------------------------------------------------------

void TXLGrid::ScrollTo(int col, int row, bool fromLink) {
  col = std::clamp(col, 0, MaxFirst(0));
  row = std::clamp(row, 0, MaxFirst(1));
  const bool dc = col != first_[0], dr = row != first_[1];
  if (!dc && !dr) return;
  TPoint before[4];
  for (int k = 0; k < 4; ++k) before[k] = views_[k]->Offset();
  first_[0] = col;
  first_[1] = row;
  for (int k = 0; k < 4; ++k) {
    TXLView& v = *views_[k];
    // Views that don't scroll on a changed axis are left as they are.
    if (!v.Host() || !((dc && v.ScrollsAxis(0)) || (dr && v.ScrollsAxis(1)))) continue;
    const TPoint after = v.Offset();
    v.Host()->ScrollWindow(before[k].X - after.X, before[k].Y - after.Y, v.Host()->ClientRect());
  }
  View(skClient).UpdateScrollBars();
  edit_->UpdatePlacement();
  // A scroll made for a partner is not passed on any further.
  if (fromLink) return;
  for (int axis = 0; axis < 2; ++axis) {
    TXLGrid* partner = links_[axis];
    // following_ is set on both grids, so the partner's own ScrollTo cannot echo back. The partner
    // takes this grid's line on the linked axis only and keeps its other axis.
    if (!partner || !(axis == 0 ? dc : dr) || partner->following_) continue;
    following_ = true;
    partner->following_ = true;
    partner->ScrollTo(axis == 0 ? col : partner->first_[0], axis == 1 ? row : partner->first_[1],
                      true);
    partner->following_ = false;
    following_ = false;
  }
}

void TXLGrid::ScrollBy(int axis, int lines) {
  // lines may be negative; ScrollTo clamps the result.
  if (axis == 0)
    ScrollTo(first_[0] + lines, first_[1]);
  else
    ScrollTo(first_[0], first_[1] + lines);
}

void TXLGrid::ShowCells(TXLView& v, const TRect& r) {
  const TSize cs = v.ClientSize();
  int col = first_[0], row = first_[1];
  // Only axes the view scrolls, and only when it has a size, are moved.
  if (v.ScrollsAxis(0) && cs.cx > 0)
    col = XLFirstLineToShow(sizes_[0][0], first_[0], r.Left, r.Right, cs.cx);
  if (v.ScrollsAxis(1) && cs.cy > 0)
    row = XLFirstLineToShow(sizes_[1][0], first_[1], r.Top, r.Bottom, cs.cy);
  ScrollTo(col, row);
}

// Line codes step one line. Page codes move by the view's pixel size, but always at least one
// line. The track and position codes map the bar position back to a line.
void TXLGrid::ViewScroll(TXLView& v, TScrollBarKind bar, TScrollCode code, int pos) {
  if (!sheet_) return;
  const int axis = bar == sbHorizontal ? 0 : 1;
  const TXLSizeList& list = sizes_[axis][0];
  const TSize cs = v.ClientSize();
  const int page = std::max(1, axis == 0 ? cs.cx : cs.cy);
  int first = first_[axis];
  switch (code) {
    case scLineUp:
      --first;
      break;
    case scLineDown:
      ++first;
      break;
    case scPageUp: {
      std::int64_t off = std::max<std::int64_t>(0, list.PositionOf(first) - page);
      const std::int64_t want = off;
      first = list.IndexAt(off);
      if (off < want) ++first;  // a line cut at the top stays out
      first = std::min(first, first_[axis] - 1);
      break;
    }
    case scPageDown: {
      std::int64_t off = list.PositionOf(first) + page;
      first = std::max(list.IndexAt(off), first + 1);
      break;
    }
    case scTop:
      first = 0;
      break;
    case scBottom:
      first = MaxFirst(axis);
      break;
    case scTrack:
      // Dragging the thumb scrolls live only with oTracking; other codes are ignored.
      if (!HasOption(oTracking)) return;
      [[fallthrough]];
    case scPosition: {
      // The bar's position is multiplied back by the factor UpdateScrollBars divided the range by.
      std::int64_t off = std::int64_t(pos) * v.scrollMult_[axis];
      first = list.IndexAt(off);
      break;
    }
    default:
      return;
  }
  if (axis == 0)
    ScrollTo(first, first_[1]);
  else
    ScrollTo(first_[0], first);
}

// ---- links -----------------------------------------------------------------------

void TXLGrid::SetLink(int axis, TXLGrid* other) {
  // Links are symmetric, one partner per axis. Linking to itself means unlinking. The old partner,
  // and the new partner's previous partner, are cut loose before the pair is formed.
  if (other == this) other = nullptr;
  TXLGrid* old = links_[axis];
  if (old == other) return;
  if (old) old->links_[axis] = nullptr;
  if (other) {
    TXLGrid* theirs = other->links_[axis];
    if (theirs && theirs != this) theirs->links_[axis] = nullptr;
    other->links_[axis] = this;
  }
  links_[axis] = other;
  if (other) {
    // The new partner then takes this grid's line on the linked axis.
    other->following_ = true;
    other->ScrollTo(axis == 0 ? first_[0] : other->first_[0],
                    axis == 1 ? first_[1] : other->first_[1], true);
    other->following_ = false;
  }
}

// ---- cursor and selection ------------------------------------------------------------

TPoint TXLGrid::GetCurCell() const {
  // The active view's cursor in sheet coordinates; without a section the view's own coordinates
  // are returned.
  const TXLSection* s = active_->Section();
  if (!s) return active_->Cursor();
  return s->ToSheetPoint(active_->Cursor());
}

void TXLGrid::SetActive(TXLView& v) {
  if (active_ == &v) return;
  // Focus moves to the new view only if the grid held it, in a view or in the editor.
  const bool focused = host_ && (ViewFocused(*active_) || host_->EditorFocused());
  TXLView* old = active_;
  active_ = &v;
  // The old cursor is repainted so its focus rectangle goes away.
  old->InvalidateCells(old->CursorRect(), 1);
  if (host_) host_->ActiveViewChanged(v.Kind());
  if (focused && v.Host()) v.Host()->SetFocus();
}

void TXLGrid::SetCurCell(int col, int row) {
  if (!sheet_) return;
  TPoint local;
  // Sheet coordinates are mapped to a section and a point local to it; a cell in no section is
  // ignored.
  TXLSection* s = sheet_->FindSection(col, row, local);
  if (!s) return;
  TXLView& v = View(s->Kind());
  // An editor open in another view stores before that view loses activity.
  if (&v != active_ && edit_->Attached()) edit_->Detach(true);
  SetActive(v);
  MoveCursor(v, local, false);
}

// Null without a sheet.
TXLSelection* TXLGrid::Selection() { return sheet_ ? &active_->Selection() : nullptr; }

void TXLGrid::SelectRange(int left, int top, int right, int bottom) {
  active_->Select(TRect(left, top, right, bottom));
}

void TXLGrid::FireSelChanged() {
  if (OnSelChanged) OnSelChanged(*this);
}

void TXLGrid::FireCurChanged() {
  if (OnCurChanged) OnCurChanged(*this);
}

void TXLGrid::SelectionChanged(TXLView& v) {
  if (&v == active_) FireSelChanged();
}

bool TXLGrid::Neighbour(const TXLView& v, const TPoint& from, TXLDirection dir, TPoint& to) const {
  // The view's own neighbour wins. Only when it finds none do the wrap keys apply.
  if (v.Neighbour(from, dir, to)) return true;
  // With wrap keys Right and Left go on in the next or previous row.
  const TXLSection* s = v.Section();
  if (!s || !HasOption(oWrapKeys)) return false;
  const TRect cell = v.CellRectAt(from.X, from.Y);
  // Measured from the union's edges. Right from a cell whose Bottom is 3 goes to (0,3); left from
  // a cell whose Top is 3 goes to the last column of row 2.
  if (dir == dRight && cell.Bottom < s->RowCount()) {
    to = TPoint(0, cell.Bottom);
    return true;
  }
  if (dir == dLeft && cell.Top > 0) {
    to = TPoint(s->ColCount() - 1, cell.Top - 1);
    return true;
  }
  return false;
}

// p is clamped into the section and moved to its union's top-left before anything changes.
bool TXLGrid::MoveCursor(TXLView& v, TPoint p, bool extend, TXLDirection dir, bool show) {
  TXLSection* s = v.Section();
  if (!s || s->ColCount() <= 0 || s->RowCount() <= 0) return false;
  p.X = std::clamp(p.X, 0, s->ColCount() - 1);
  p.Y = std::clamp(p.Y, 0, s->RowCount() - 1);
  p = v.CellRectAt(p.X, p.Y).TopLeft();
  if (dir != dNone) lastDir_ = dir;
  const bool editing = edit_->Attached() && edit_->View() == &v;
  // Extending keeps the cursor, so the editor closes unless oPermEdit is set. A plain move closes
  // it only if the cursor actually moves.
  const bool leaving = extend ? editing && !HasOption(oPermEdit) : p != v.cursor_ && editing;
  if (leaving) edit_->Detach(true);  // raises when the value cannot be stored
  const TRect oldSel = v.sel_, oldCur = v.CursorRect();
  const TPoint oldCursor = v.cursor_;
  TRect shown;
  if (extend) {
    v.selEnd_ = p;
    v.sel_ = v.NormalizeSel(v.SpanTo(p));
    shown = v.CellRectAt(p.X, p.Y);
  } else {
    v.cursor_ = p;
    v.selEnd_ = p;
    v.sel_ = v.NormalizeSel(v.CursorRect());
    shown = v.CursorRect();
  }
  // The repaint and the scrolling happen before the editor reopens, so it opens at the new
  // placement.
  v.RepaintChange(oldSel, oldCur);
  if (show) ShowCells(v, shown);
  // With oPermEdit the editor reopens on the new cell in mode 1.
  if (leaving && !extend && HasOption(oPermEdit) && CanEdit(*s, p.X, p.Y)) {
    if (TXLCell* cell = s->GetCell(p.X, p.Y)) edit_->Attach(v, *cell, 1);
  }
  // Events fire only for the active view.
  if (&v == active_) {
    if (oldCursor != v.cursor_) FireCurChanged();
    if (oldSel != v.sel_) FireSelChanged();
  }
  return true;
}

// Storing the editor's value raises before any state changes, so a failed move leaves cursor and
// selection as they were.
bool TXLGrid::TryMove(TXLView& v, const TPoint& p, bool extend, TXLDirection dir, bool show) {
  try {
    return MoveCursor(v, p, extend, dir, show);
  } catch (const std::exception& e) {
    ReportError(e);
    return false;
  }
}

void TXLGrid::ReportError(const std::exception& e) {
  if (!host_) return;
  // The message comes from the exception's text.
  host_->ShowError(e.what());
  // The editor stays open with its text: the keys go on to it.
  if (edit_->Attached()) host_->FocusEditor();
}

// ---- editing ---------------------------------------------------------------------

int TXLGrid::EditMode() const { return edit_->Mode(); }

void TXLGrid::SetEditMode(int mode) {
  // A mode of zero or less closes the editor, storing its value.
  if (mode <= 0) {
    edit_->Detach(true);
    return;
  }
  // An open editor only changes its mode.
  if (edit_->Attached()) {
    edit_->SetMode(mode);
    return;
  }
  TXLSection* s = active_->Section();
  if (!s) return;
  const TPoint p = active_->Cursor();
  if (!CanEdit(*s, p.X, p.Y)) return;
  // Otherwise it opens on the active cursor, but only when that cell can be edited and exists.
  if (TXLCell* cell = s->GetCell(p.X, p.Y)) edit_->Attach(*active_, *cell, mode);
}

// No editing with a read-only sheet or grid, or outside the section. A merged cell takes the
// read-only style of its union's top-left cell. The cell's class (or the base style's, with no
// cell) must have at least one registered editor.
bool TXLGrid::CanEdit(const TXLSection& section, int col, int row) const {
  if (!sheet_ || sheet_->ReadOnly || HasOption(oReadOnly)) return false;
  if (!section.Contains(col, row)) return false;
  const TXLCell* cell = section.FindCell(col, row);
  TPoint at(col, row);
  if (const TXLUnion* u = section.UnionAt(col, row)) at = u->Rect.TopLeft();
  if (section.AttrAt(at.X, at.Y, xaStyles) & CellStyleBit(csReadOnly)) return false;
  const TXLCellClassRef cls = cell ? cell->GetCellClass() : section.BaseStyle().GetCellClass();
  return TXLManager::Instance().EditorCount(cls) > 0;
}

// ---- notifications from the sheet ---------------------------------------------------

void TXLGrid::SheetInvalidateRect(TXLSection& section, const TRect& r, bool lines) {
  // Changes that touch lines are grown by 2 pixels, the rest by 1.
  View(section.Kind()).InvalidateCells(r, lines ? 2 : 1);
}

void TXLGrid::SheetCellChanged(TXLCell& cell, TXLProp prop) {
  if (edit_->Cell() != &cell) return;
  // Only the editor's own cell matters, and only changes to its control, layout or font.
  if (prop == prControl || prop == prLayout || prop == prFont) edit_->UpdateLook();
}

void TXLGrid::SheetCellFreed(TXLCell& cell) {
  // A freed cell under the editor gets the editor dropped, not detached.
  if (edit_->Cell() == &cell) edit_->Drop();
}

// An axis out of range means both.
void TXLGrid::SheetLayoutChanged(int axis) { Relayout(axis < 0 || axis > 1 ? -1 : axis); }

void TXLGrid::SheetSizeChanged(int axis, int index) {
  if (!sheet_ || axis < 0 || axis > 1) return;
  const bool title = index < 0;
  const int line = title ? -index - 1 : index;
  TXLSizeList& list = sizes_[axis][title ? 1 : 0];
  // Lines past the scaled list are ignored.
  if (line >= list.Count()) return;
  list.Put(line, ToPixels(sheet_->SizeList(axis, title).Get(line)));
  // A changed title column can change the numbered titles' width.
  if (title && axis == 0) FitNumberTitles();
  if (title) AlignViews();
  // Only views that use the changed list are repainted in full.
  for (auto& v : views_) {
    const TXLSizeList& mine = axis == 0 ? v->Cols() : v->Rows();
    if (&mine != &list) continue;
    v->InvalidateAll();
  }
  ClipViews();
  View(skClient).UpdateScrollBars();
  edit_->UpdatePlacement();
}

void TXLGrid::SheetBackgroundChanged() {
  for (auto& v : views_) v->InvalidateAll();
}

void TXLGrid::SheetPageRectChanged() {
  if (HasOption(oPrintLayout)) View(skClient).InvalidateAll();
}

void TXLGrid::SheetDestroying() {
  // Unlike SetSheet, the editor is dropped and the grid does not unlink from the sheet, which is
  // going away.
  edit_->Drop();
  CancelTracking();
  sheet_ = nullptr;
  first_[0] = first_[1] = 0;
  for (auto& v : views_) v->SetState(TPoint(0, 0), TRect(0, 0, 1, 1), TPoint(0, 0));
  SetActive(View(skClient));
  Relayout(-1);
  if (!destroying_ && OnSheetChanged) OnSheetChanged(*this);
}

void TXLGrid::SheetRefresh() {
  // What changed between BeginUpdate and EndUpdate (the titles' font or
  // indent) may ask for another width of the numbered titles.
  if (FitNumberTitles()) {
    AlignViews();
    ClipViews();
    View(skClient).UpdateScrollBars();
    edit_->UpdatePlacement();
  }
  // Every view repaints whether or not the width changed.
  for (auto& v : views_) v->InvalidateAll();
}

// A freshly read sheet gets a full relayout of both axes.
void TXLGrid::SheetRead() { Relayout(-1); }

}  // namespace qv
