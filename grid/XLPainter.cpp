/*
 * Paints one section's rectangle of cells onto a canvas in layered passes. PaintSection first
 * works out pixel line starts in thread-local scratch arrays, then fills own colours and excludes
 * them from the clip, calls the background routine and draws grid lines. Next come merged blocks
 * and then the remaining positions, both through drawContent and drawFrameAndMarks, and last the
 * client section's border lines. CollectPaintUnions builds the merged-block list a caller puts
 * into the paint record, and PaintSheetBackground is one background routine a caller can plug in.
 * Each pass pushes its own clip, so the exclusions of one pass do not reach the next.
 */
#include "grid/XLPainter.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// Scratch arrays reused between calls, so painting allocates only when a
// call needs more lines than any before it.
struct TScratch {
  std::vector<int> x, y;  // start of each visible column/row, one more at the end
};
// Per thread, so two threads painting at once each use their own arrays; a resize to a smaller
// count keeps the capacity already reserved.
thread_local TScratch scratch;

// Bound in pixels on a scaled font height; drawContent clamps to plus or minus this, so an extreme
// scale or resolution cannot ask the canvas for an absurd font.
constexpr int kMaxFontPixels = 2000;

// A frame source in the paint record overrides the section's own Frame attribute and receives
// FrameData unchanged.
TXLFrame frameAt(const TXLPaintInfo& info, const TXLSection& s, int col, int row) {
  if (info.FrameSource) return info.FrameSource(info.FrameData, s, col, row);
  return s.FrameAt(col, row);
}

// True only when a mark source is set, the mark colour is not clNone and the source reports this
// position; the first two checks keep the callback from being called when marking is off.
bool marked(const TXLPaintInfo& info, int col, int row) {
  return info.MarkSource && info.MarkColor != clNone && info.MarkSource(info.MarkData, col, row);
}

// Linear scan of the record's merged blocks in section coordinates; PaintSection calls it per
// position only when that list is non-empty.
bool insideUnion(const TXLPaintInfo& info, int col, int row) {
  if (!info.Unions) return false;
  for (const TXLPaintUnion& u : *info.Unions)
    if (u.Union->Rect.Contains(col, row)) return true;
  return false;
}

// Maps the six raised and sunken frame kinds to edge flags and draws them on all four sides of r;
// any other frame, frNone included, draws nothing.
void drawEdgeFor(TCanvas& c, TRect r, TXLFrame frame) {
  unsigned edge = 0;
  switch (frame) {
    case frFlatUp:
      edge = BDR_RAISEDINNER;
      break;
    case frFlatDown:
      edge = BDR_SUNKENINNER;
      break;
    case frDeepUp:
      edge = EDGE_RAISED;
      break;
    case frDeepDown:
      edge = EDGE_SUNKEN;
      break;
    case frBevelUp:
      edge = EDGE_BUMP;
      break;
    case frBevelDown:
      edge = EDGE_ETCHED;
      break;
    default:
      return;
  }
  c.DrawEdge(r, edge, BF_RECT);
}

// Frame and diagonals of one position.
void drawFrameAndMarks(const TXLPaintInfo& info, const TXLSection& s, int col, int row,
                       const TRect& r) {
  TCanvas& c = *info.Canvas;
  const TXLCellStyles styles = TXLCellStyles(s.AttrAt(col, row, xaStyles));
  // A hidden position gets no frame edge but still gets its diagonals below.
  if (!(styles & CellStyleBit(csHidden))) drawEdgeFor(c, r, frameAt(info, s, col, row));
  // Two diagonals: the first runs from top-left to bottom-right, the second from top-right to
  // bottom-left, each ending one pixel inside the right and bottom edges.
  const TXLBorder b1 = UnpackBorder(s.AttrAt(col, row, sBias1));
  const TXLBorder b2 = UnpackBorder(s.AttrAt(col, row, sBias2));
  if (b1.Width == 0 && b2.Width == 0) return;
  // When either diagonal is 3 pixels wide, drawing is clipped to r so the thick pen stays within
  // the position; the clip is pushed only then and popped after both lines.
  const bool clip = b1.Width == 3 || b2.Width == 3;
  if (clip) {
    c.PushClip();
    c.IntersectClipRect(r);
  }
  auto line = [&](const TXLBorder& b, int x1, int y1, int x2, int y2) {
    if (b.Width == 0) return;
    c.Pen.SetStyle(psSolid);
    c.Pen.SetWidth(b.Width);
    c.Pen.SetColor(b.Color);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
  };
  line(b1, r.Left, r.Top, r.Right - 1, r.Bottom - 1);
  line(b2, r.Right - 1, r.Top, r.Left, r.Bottom - 1);
  if (clip) c.PopClip();
}

// Content of one cell into its rectangle r.
void drawContent(const TXLPaintInfo& info, const TXLSection& s, TXLCell& cell, const TRect& r) {
  // The flag is cleared on every call, even when the checks below draw nothing.
  cell.SetStateFlag(xsReported, false);
  const int col = cell.Col(), row = cell.RowIndex();
  const TXLCellStyles styles = TXLCellStyles(s.AttrAt(col, row, xaStyles));
  // A cell being edited or styled hidden draws neither content nor hint mark.
  if ((cell.State() & xsEditing) || (styles & CellStyleBit(csHidden))) return;
  TCanvas& c = *info.Canvas;
  const TXLFrame frame = frameAt(info, s, col, row);
  // frNone gives up only the right and bottom pixel to the grid lines, flat frames one pixel on
  // each side, deeper frames two.
  TRect content = FrameContentRect(r, frame);
  const TXLLayout layout = UnpackLayout(s.AttrAt(col, row, xaLayout));
  const TFont& font = cell.Font();
  c.Font.Assign(font);
  if (marked(info, col, row)) c.Font.SetStyle(font.Style().Include(fsBold));
  // Sizes are pixels at 96 per inch: a device of another resolution (a
  // printer) draws fonts, check boxes and pictures at the same physical size.
  const long long deviceScale =
      static_cast<long long>(info.ScaleX) * std::max(1, c.PixelsPerInchY()) / 96;
  // Example: ScaleX 100 on a 600-dpi printer gives deviceScale 100*600/96 = 625, so a font height
  // of -13 becomes -13*625/100 = -81, truncated toward zero; on a 96-dpi screen at 100 % the
  // height stays -13.
  const long long scaled = static_cast<long long>(font.Height()) * deviceScale / 100;
  const int h = static_cast<int>(std::clamp<long long>(scaled, -kMaxFontPixels, kMaxFontPixels));
  // A result of 0 falls back to the unscaled height, so a very small scale never yields a zero
  // height.
  c.Font.SetHeight(h == 0 ? font.Height() : h);
  c.SetBkMode(TRANSPARENT);
  // The clip is the content rectangle before the indent narrows it; the indent only narrows the
  // area handed to DrawValue.
  c.PushClip();
  c.IntersectClipRect(content);
  content.Left += layout.Indent;
  content.Right -= layout.Indent;
  TXLDrawInfo di;
  di.Canvas = &c;
  di.Layout = layout;
  di.Font = &font;
  // The scale given to the cell is capped at 100000 percent so it fits an int.
  di.Scale = static_cast<int>(std::min<long long>(deviceScale, 100000));
  di.Frame = frame;
  di.Styles = styles;
  di.Col = col;
  di.Row = row;
  cell.DrawValue(di, content);
  c.PopClip();
  // The hint mark is a red triangle 4 pixels on a side in the top-right corner, drawn after the
  // content clip is popped so it lies over the frame.
  if (info.HintMarks && HasProp(cell.Props(), prHint)) {
    c.Brush.SetStyle(bsSolid);
    c.Brush.SetColor(clRed);
    c.Pen.SetStyle(psSolid);
    c.Pen.SetWidth(1);
    c.Pen.SetColor(clRed);
    const TPoint tri[3] = {{r.Right - 5, r.Top}, {r.Right - 1, r.Top}, {r.Right - 1, r.Top + 4}};
    c.Polygon(tri);
  }
}

// The mode is set to pmCopy as well, so a pen mode left by earlier drawing cannot change the lines
// drawn next.
void setPen(TCanvas& c, int width, TColor color) {
  c.Pen.SetStyle(psSolid);
  c.Pen.SetMode(pmCopy);
  c.Pen.SetWidth(width);
  c.Pen.SetColor(color);
}

}  // namespace

// Example: (0,0,64,20) becomes (0,0,63,19) with frNone, (1,1,63,19) with a flat frame and
// (2,2,62,18) with any other frame.
TRect FrameContentRect(const TRect& r, TXLFrame frame) {
  TRect c = r;
  switch (frame) {
    case frNone:
      c.Right -= 1;
      c.Bottom -= 1;
      break;
    case frFlatUp:
    case frFlatDown:
      InflateRect(c, -1, -1);
      break;
    default:
      InflateRect(c, -2, -2);
      break;
  }
  return c;
}

// Keeps the merged blocks that overlap cells and turns each block's whole rectangle, including
// parts outside cells, into pixels. Each edge is its line's position minus the position of cells'
// first line, plus origin, so a block starting two columns left of the area gets a Left before
// origin.X. Sums are 64-bit and clamped to the coordinate range.
std::vector<TXLPaintUnion> CollectPaintUnions(const TXLSection& section, const TXLSizeList& cols,
                                              const TXLSizeList& rows, const TRect& cells,
                                              const TPoint& origin) {
  std::vector<TXLPaintUnion> out;
  if (section.Unions().empty()) return out;
  const std::int64_t x0 = cols.PositionOf(cells.Left), y0 = rows.PositionOf(cells.Top);
  for (const auto& u : section.Unions()) {
    TRect x;
    if (!IntersectRect(x, u->Rect, cells)) continue;
    TXLPaintUnion pu;
    pu.Union = u.get();
    pu.Pixels.Left = ClampCoord(origin.X + cols.PositionOf(u->Rect.Left) - x0);
    pu.Pixels.Right = ClampCoord(origin.X + cols.PositionOf(u->Rect.Right) - x0);
    pu.Pixels.Top = ClampCoord(origin.Y + rows.PositionOf(u->Rect.Top) - y0);
    pu.Pixels.Bottom = ClampCoord(origin.Y + rows.PositionOf(u->Rect.Bottom) - y0);
    out.push_back(pu);
  }
  return out;
}

// The base colour is filled first, so without a sheet or picture that is all that shows.
void PaintSheetBackground(void* data, TCanvas& canvas, const TXLSection& section, const TRect& r) {
  const TXLBaseStyle& base = section.BaseStyle();
  canvas.Brush.SetStyle(bsSolid);
  canvas.Brush.SetColor(UnpackColor(base.RawAttr(xaColor)));
  canvas.FillRect(r);
  const TXLSheet* sheet = section.Sheet();
  if (!sheet) return;
  const TXLPicture& pic = const_cast<TXLSheet*>(sheet)->Background();
  const TImage* img = pic.Image();
  if (!img || img->Empty()) return;
  // Without data the tiles start at r's top-left, so they follow r instead of staying fixed to the
  // content.
  const TPoint origin = data ? *static_cast<const TPoint*>(data) : r.TopLeft();
  const int w = img->Width(), h = img->Height();
  // The first tile at or before r's top-left on the grid anchored at origin.
  auto floorTo = [](std::int64_t v, std::int64_t o, std::int64_t step) {
    const std::int64_t d = v - o;
    // Rounds down, not toward zero: with origin 10, step 32 and v 0, d is -10 and q is
    // -((10+31)/32) = -1, so tiling starts at -22, which covers v.
    const std::int64_t q = d >= 0 ? d / step : -((-d + step - 1) / step);
    return o + q * step;
  };
  // Whole tiles are drawn from the rounded start until they pass r's right and bottom edges; a
  // partly visible tile is drawn whole.
  for (std::int64_t y = floorTo(r.Top, origin.Y, h); y < r.Bottom; y += h)
    for (std::int64_t x = floorTo(r.Left, origin.X, w); x < r.Right; x += w)
      canvas.Draw(static_cast<int>(x), static_cast<int>(y), *img);
}

// Returns at once for a record without a canvas or size lists, or with an empty Cells rectangle;
// Right below Left counts as empty.
void PaintSection(TXLSection& section, TXLPaintInfo& info) {
  if (!info.Canvas || !info.Cols || !info.Rows) return;
  TCanvas& c = *info.Canvas;
  const TRect cells = info.Cells;
  const int ncols = std::max(0, cells.Right - cells.Left);
  const int nrows = std::max(0, cells.Bottom - cells.Top);
  if (ncols == 0 || nrows == 0) return;

  // 1. Line starts of the visible columns and rows, one more at the end.
  std::vector<int>& xs = scratch.x;
  std::vector<int>& ys = scratch.y;
  xs.resize(std::size_t(ncols) + 1);
  ys.resize(std::size_t(nrows) + 1);
  // Each start is a running 64-bit sum clamped per entry: columns 64 and 80 wide, starting at x
  // 10, give xs {10, 74, 154}, so right is 154.
  std::int64_t at = info.Pixels.Left;
  xs[0] = ClampCoord(at);
  for (int i = 0; i < ncols; ++i) xs[i + 1] = ClampCoord(at += info.Cols->Get(cells.Left + i));
  at = info.Pixels.Top;
  ys[0] = ClampCoord(at);
  for (int j = 0; j < nrows; ++j) ys[j + 1] = ClampCoord(at += info.Rows->Get(cells.Top + j));
  const int right = xs[ncols], bottom = ys[nrows];

  const TXLBaseStyle& base = section.BaseStyle();
  const TColor baseRGB = ColorToRGB(UnpackColor(base.RawAttr(xaColor)));
  // This clip is popped before the merged blocks are drawn, so the exclusions of own colours and
  // merged blocks limit only the background and the grid lines.
  c.PushClip();

  // 2. Own colours (a marked position's is the mark colour), excluded from
  // the clip.
  const auto& colorPlane = section.AttrPlane(4);
  // The colour pass runs when marking is on, when any row stores colours of its own, or when the
  // plane's default differs from the base colour; otherwise every position has the base colour and
  // there is nothing to fill.
  const bool marking = info.MarkSource && info.MarkColor != clNone;
  if (marking || !colorPlane.IsEmpty() ||
      colorPlane.Default() != static_cast<std::int32_t>(base.RawAttr(xaColor))) {
    bool haveBrush = false;
    TColor brush = 0;
    for (int j = 0; j < nrows; ++j) {
      const int row = cells.Top + j;
      const TDefSList* list = colorPlane.Get(row);
      for (int i = 0; i < ncols; ++i) {
        const std::uint32_t word =
            static_cast<std::uint32_t>(list ? list->Get(cells.Left + i) : colorPlane.Default());
        const TColor color =
            marking && marked(info, cells.Left + i, row) ? info.MarkColor : UnpackColor(word);
        if (color == clNone) continue;
        const TColor rgb = ColorToRGB(color);
        // Compared as RGB, so a system colour that resolves to the base colour is skipped too and
        // left to the background.
        if (rgb == baseRGB) continue;
        // The brush changes only when the colour differs from the previous fill.
        if (!haveBrush || rgb != brush) {
          c.Brush.SetStyle(bsSolid);
          c.Brush.SetColor(rgb);
          brush = rgb;
          haveBrush = true;
        }
        // Starting one pixel left of and above the position covers the grid lines before it;
        // excluding the fill keeps the background and the grid lines off it.
        const TRect fill(xs[i] - 1, ys[j] - 1, xs[i + 1], ys[j + 1]);
        c.FillRect(fill);
        c.ExcludeClipRect(fill);
      }
    }
  }

  // 3. The background routine.
  if (info.Background) info.Background(info.BackgroundData, c, section, info.Pixels);

  // 4. Merged blocks keep the grid lines out.
  if (info.Unions) {
    // The block's last pixel column and row stay in the clip, so grid lines along its right and
    // bottom edges are still drawn.
    for (const TXLPaintUnion& u : *info.Unions)
      c.ExcludeClipRect(
          TRect(u.Pixels.Left, u.Pixels.Top, u.Pixels.Right - 1, u.Pixels.Bottom - 1));
  }

  // 5. Grid lines.
  if (ColorToRGB(UnpackColor(base.RawAttr(xaColor))) != ColorToRGB(base.LinesColor()) &&
      info.ScaleX > 25) {
    // Grid lines are drawn only when their colour differs from the base colour and ScaleX is above
    // 25 percent.
    setPen(c, 1, base.LinesColor());
    if (info.HorzLines) {
      for (int j = 0; j <= nrows; ++j) {
        // Lines sit one pixel before each row start: j = 0 draws the line above the first row, and
        // j = nrows draws it along the area's last pixel row.
        const int y = ys[j] - 1;
        if (y >= bottom) break;
        c.MoveTo(info.Pixels.Left - 1, y);
        c.LineTo(right, y);
      }
    }
    if (info.VertLines) {
      for (int i = 0; i <= ncols; ++i) {
        const int x = xs[i] - 1;
        if (x >= right) break;
        c.MoveTo(x, info.Pixels.Top - 1);
        c.LineTo(x, bottom);
      }
    }
  }

  // 6. Merged blocks: content, frame and marks over the whole block.
  c.PopClip();
  // A fresh clip: the grid-line exclusions are gone, and each block drawn here is excluded so the
  // per-position pass below cannot paint over it.
  c.PushClip();
  if (info.Unions) {
    for (const TXLPaintUnion& u : *info.Unions) {
      // Content and frame span the block's whole pixel rectangle and take their attributes from
      // its top-left position; a block without an origin cell still gets its frame and diagonals.
      if (u.Union->Origin) drawContent(info, section, *u.Union->Origin, u.Pixels);
      drawFrameAndMarks(info, section, u.Union->Rect.Left, u.Union->Rect.Top, u.Pixels);
      c.ExcludeClipRect(u.Pixels);
    }
  }

  // 7. The other positions, row by row.
  const bool anyUnions = info.Unions && !info.Unions->empty();
  for (int j = 0; j < nrows; ++j) {
    const int row = cells.Top + j;
    const TXLRow* rowList = section.Get(row);
    for (int i = 0; i < ncols; ++i) {
      const int col = cells.Left + i;
      // Positions inside a collected block are skipped, and so is a cell flagged xsUnion even when
      // its block was not collected.
      if (anyUnions && insideUnion(info, col, row)) continue;
      const TRect r(xs[i], ys[j], xs[i + 1], ys[j + 1]);
      TXLCell* cell = rowList ? rowList->Get(col) : nullptr;
      if (cell && (cell->State() & xsUnion)) continue;
      // A numbered row title without a cell shows its number (the
      // section's scratch cell, drawn and let go).
      if (!cell) cell = const_cast<TXLCell*>(section.NumberCell(col, row));
      if (cell) drawContent(info, section, *cell, r);
      // Frame and diagonals are drawn for every remaining position, with or without a cell.
      drawFrameAndMarks(info, section, col, row, r);
    }
  }

  // 8. The cells' own border lines, client section only.
  c.PopClip();
  // A fresh clip again, so border lines are drawn over merged blocks and everything else.
  c.PushClip();
  if (section.Kind() == skClient) {
    bool havePen = false;
    std::uint32_t penWord = 0;
    // The first call sets a black one-pixel pen and records it; later calls change the pen only
    // when the repacked border differs from the current one, so runs of equal borders keep one
    // pen.
    auto usePen = [&](std::uint32_t word) {
      const TXLBorder b = UnpackBorder(word);
      const std::uint32_t key = PackBorder(b);
      if (!havePen) {
        setPen(c, 1, clBlack);
        havePen = true;
        penWord = PackBorder({1, clBlack});
      }
      if (key != penWord) {
        setPen(c, b.Width, b.Color);
        penWord = key;
      }
    };
    // Plane 0 holds one list per column line, indexed by row; a word of 0 means no border on that
    // segment.
    const auto& vert = section.LinePlane(0);
    for (int i = 0; i <= ncols; ++i) {
      const TSList* inner = vert.Get(cells.Left + i);
      if (!inner || inner->IsEmpty()) continue;
      for (int j = 0; j < nrows; ++j) {
        const std::uint32_t word = static_cast<std::uint32_t>(inner->Get(cells.Top + j));
        if (word == 0) continue;
        usePen(word);
        // Each segment runs on the grid-line pixel column before column i, from the row's last
        // pixel up to the pixel above the row, so it meets the horizontal segments at both ends.
        c.MoveTo(xs[i] - 1, ys[j + 1] - 1);
        c.LineTo(xs[i] - 1, ys[j] - 1);
      }
    }
    // Plane 1 is the same per row line; each segment runs right to left along the pixel row above
    // row j.
    const auto& horz = section.LinePlane(1);
    for (int j = 0; j <= nrows; ++j) {
      const TSList* inner = horz.Get(cells.Top + j);
      if (!inner || inner->IsEmpty()) continue;
      for (int i = 0; i < ncols; ++i) {
        const std::uint32_t word = static_cast<std::uint32_t>(inner->Get(cells.Left + i));
        if (word == 0) continue;
        usePen(word);
        c.MoveTo(xs[i + 1] - 1, ys[j] - 1);
        c.LineTo(xs[i] - 1, ys[j] - 1);
      }
    }
  }
  c.PopClip();
}

}  // namespace qv
