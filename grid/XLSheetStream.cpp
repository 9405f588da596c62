// The sheet's binary property "XLData" and the section records in it.
#include <algorithm>

#include "grid/XLSheet.h"

namespace qv {

namespace {

// ReadDataBody compares only the first three bytes of this magic; the fourth is written but never
// checked.
constexpr char kMagic[4] = {'X', 'L', 'G', 0x16};

// Size lists in stream order: (axis, title) for flag bits 0..3.
constexpr int kSizeOrder[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};

// True when the plane's ForEach gives a nonzero result, which the callback returns for a non-empty
// inner list.
template <class Plane>
bool planeHasEntries(const Plane& plane) {
  return plane.ForEach([](int, auto* inner) { return inner->IsEmpty() ? 0 : 1; }) != 0;
}

// A sheet stream body failed: counted, its text kept.
void noteSkipped(TXLStreamReport& report, const std::exception& e) {
  // Counted once per failed body; the caller's frame.Finish still moves the stream past the
  // record.
  ++report.SkippedRecords;
  report.NoteError(e.what());
}

}  // namespace

// ---- section records -------------------------------------------------------

void TXLSection::WriteSection(TStream& stream) const {
  // Bit 1 means merged blocks follow, bit 2 means cell rows follow, and bit 4<<k means plane k
  // follows (k 0..7, bits 2..9).
  std::int32_t flags = 0;
  if (!unions_.empty()) flags |= 1;
  bool hasCells = false;
  ForEach([&](int, TXLRow* row) {
    hasCells = !row->IsEmpty();
    return hasCells ? 1 : 0;
  });
  // Numbered row titles are written as the text cells they show.
  const int numberCol = ColCount() - 1;
  // numberCol is the section's last column; RowCount() > 0 keeps row 0 a valid point to test the
  // numbered-title rule on.
  const bool numbered = RowCount() > 0 && IsNumberedTitle(numberCol, 0);
  if (hasCells || numbered) flags |= 2;
  for (int k = 0; k < 8; ++k) {
    const bool any = k < 2 ? planeHasEntries(lines_[k]) : planeHasEntries(attrs_[k - 2]);
    if (any) flags |= 4 << k;
  }
  WriteInteger(stream, flags);
  if (flags & 1) {
    // Each block is written as four integers (16 bytes), which the reader's count bound relies on.
    WriteInteger(stream, static_cast<std::int32_t>(unions_.size()));
    for (const auto& u : unions_) {
      WriteInteger(stream, u->Rect.Left);
      WriteInteger(stream, u->Rect.Top);
      WriteInteger(stream, u->Rect.Right);
      WriteInteger(stream, u->Rect.Bottom);
    }
  }
  if (flags & 2) {
    // A cell is written as its column, its class id and a framed body, so a reader can skip a body
    // whose class it cannot find.
    auto writeCell = [&](int col, const TXLCell* cell) {
      WriteInteger(stream, col);
      WriteInteger(stream, ClassID(cell->GetCellClass()));
      TXLFrameWriter frame(stream);
      cell->WriteToStream(stream);
      frame.Close();
    };
    auto writeRow = [&](int rowIndex, const TXLRow* row) {
      const TXLCell* number = numbered ? NumberCell(numberCol, rowIndex) : nullptr;
      // A row with neither cells nor a number is left out; every row written ends with -1.
      if ((!row || row->IsEmpty()) && !number) return;
      WriteInteger(stream, rowIndex);
      if (row) {
        row->ForEach([&](int col, TXLCell* cell) {
          writeCell(col, cell);
          return 0;
        });
      }
      // The title column is the last one: its number follows the cells.
      if (number) writeCell(numberCol, number);
      WriteInteger(stream, -1);
    };
    // With numbering, every row index is visited, so rows without a TXLRow still carry their
    // number; writeRow accepts the null row.
    if (numbered) {
      for (int r = 0; r < RowCount(); ++r) writeRow(r, Get(r));
    } else {
      ForEach([&](int rowIndex, TXLRow* row) {
        writeRow(rowIndex, row);
        return 0;
      });
    }
    // -1 in place of a row index ends the cell rows.
    WriteInteger(stream, -1);
  }
  for (int k = 0; k < 8; ++k) {
    if (!(flags & (4 << k))) continue;
    if (k < 2)
      lines_[k].WriteToStream(stream);
    else
      attrs_[k - 2].WriteToStream(stream);
  }
}

void TXLSection::ReadSection(TStream& stream, TXLStreamReport& report) {
  const std::int32_t flags = ReadInteger(stream);
  if (flags & 1) {
    const std::int32_t n = ReadInteger(stream);
    // Each block takes 16 bytes, so the count cannot exceed what remains; with 160 bytes left, at
    // most 10 blocks pass.
    if (n < 0 || n > stream.Remaining() / 16)
      throw EXLGridError("Corrupt XLGrid stream: bad merged block count");
    for (std::int32_t i = 0; i < n; ++i) {
      TRect r;
      r.Left = ReadInteger(stream);
      r.Top = ReadInteger(stream);
      r.Right = ReadInteger(stream);
      r.Bottom = ReadInteger(stream);
      TRect c;
      const bool inside = IntersectRect(c, r, Extent()) && c == r;
      // A block is kept only if it lies wholly inside the extent, covers more than one cell and
      // overlaps no block read before it; for example, (2,2,3,3) covers one cell and is counted as
      // outside.
      if (!inside || r.Width() * std::int64_t(r.Height()) <= 1 || FindUnion(r)) {
        ++report.OutsideEntries;
        continue;
      }
      AddUnion(r);
    }
  }
  if (flags & 2) ReadCells(stream, report);
  ReadPlanes(stream, flags, report);
}

void TXLSection::ReadCells(TStream& stream, TXLStreamReport& report) {
  for (;;) {
    const std::int32_t row = ReadInteger(stream);
    if (row == -1) break;
    if (row < 0) throw EXLGridError("Corrupt XLGrid stream: bad row index");
    for (;;) {
      const std::int32_t col = ReadInteger(stream);
      if (col == -1) break;
      if (col < 0) throw EXLGridError("Corrupt XLGrid stream: bad column index");
      const std::int32_t id = ReadInteger(stream);
      TXLFrameReader frame(stream);
      TXLCellClassRef cls = TXLManager::Instance().FindClass(id);
      // An unknown class or an out-of-extent point skips the cell; frame.Finish below moves past
      // its body either way.
      if (!cls) {
        ++report.UnknownClasses;
      } else if (!Contains(col, row)) {
        ++report.OutsideEntries;
      } else {
        // Each cell goes to its own position (a cell hidden under a merged
        // block stays where it was written).
        TXLCell* cell = CellAt(col, row);
        // A cell of another class is replaced; one of the same class is reused and overwritten by
        // the body.
        if (cell && cell->GetCellClass() != cls) {
          FreeCell(cell);
          cell = nullptr;
        }
        if (!cell) {
          std::unique_ptr<TXLCell> made = qv::CreateCell(cls);
          made->Created();
          cell = PlaceCell(col, row, std::move(made));
        }
        // A body that fails to read is counted, and the cell stays with whatever it had read.
        try {
          cell->ReadFromStream(frame.Body());
        } catch (const Exception& e) {
          noteSkipped(report, e);
        }
      }
      frame.Finish();
    }
  }
}

// Planes are read in the same bit order in which WriteSection writes them.
void TXLSection::ReadPlanes(TStream& stream, std::int32_t flags, TXLStreamReport&) {
  for (int k = 0; k < 8; ++k) {
    if (!(flags & (4 << k))) continue;
    if (k < 2)
      lines_[k].ReadFromStream(stream);
    else
      attrs_[k - 2].ReadFromStream(stream);
  }
}

// ---- the sheet -------------------------------------------------------------

void TXLSheet::WriteData(TStream& stream) const {
  report_.Clear();
  {
    TXLReportScope scope(report_);
    stream.WriteBuffer(kMagic, 4);
    for (const auto& base : baseStyles_) {
      TXLFrameWriter frame(stream);
      base->WriteToStream(stream);
      frame.Close();
    }
    // Bit b is set when list kSizeOrder[b] is non-empty; if only the data columns hold sizes, the
    // flags are 0x04.
    std::uint8_t sizeFlags = 0;
    for (int bit = 0; bit < 4; ++bit) {
      const TXLSizeList& list = sizes_[kSizeOrder[bit][0]][kSizeOrder[bit][1]];
      if (!list.IsEmpty()) sizeFlags |= std::uint8_t(1u << bit);
    }
    WriteByte(stream, sizeFlags);
    for (int bit = 0; bit < 4; ++bit) {
      if (sizeFlags & (1u << bit))
        sizes_[kSizeOrder[bit][0]][kSizeOrder[bit][1]].WriteToStream(stream);
    }
    // Sections with no columns or no rows write nothing; the reader skips the same sections, so
    // its counts must match these extents.
    for (const auto& s : sections_) {
      if (s->ColCount() > 0 && s->RowCount() > 0) s->WriteSection(stream);
    }
  }
  // The handler takes a non-const sheet, hence the cast on a const write.
  if (!report_.Empty() && OnStreamWarning) OnStreamWarning(const_cast<TXLSheet&>(*this), report_);
}

void TXLSheet::ReadData(TStream& stream) {
  report_.Clear();
  // The scope holds repaints back for the whole read and ends them even when the read throws.
  TXLUpdateScope update(*this);
  {
    TXLReportScope scope(report_);
    ReadDataBody(stream);
  }
  // While the sheet loads as a component, the load reports once at its end.
  if (!report_.Empty() && OnStreamWarning && !loading_) OnStreamWarning(*this, report_);
}

void TXLSheet::ReadDataBody(TStream& stream) {
  // The sections are emptied before the magic is checked, so a refused stream still leaves them
  // empty.
  ClearSections();
  const std::int64_t start = stream.Position();
  char magic[4] = {};
  if (stream.Read(magic, 4) != 4 || magic[0] != 'X' || magic[1] != 'L' || magic[2] != 'G') {
    stream.SetPosition(start);
    throw EXLGridError("Unknown XLGrid Stream format!");
  }
  for (auto& base : baseStyles_) {
    TXLFrameReader frame(stream);
    // A damaged base-style body is counted, and frame.Finish keeps the stream aligned for what
    // follows.
    try {
      base->ReadFromStream(frame.Body());
    } catch (const Exception& e) {
      noteSkipped(report_, e);
    }
    frame.Finish();
  }
  const std::uint8_t sizeFlags = ReadByte(stream);
  for (int bit = 0; bit < 4; ++bit) {
    if (!(sizeFlags & (1u << bit))) continue;
    TXLSizeList& list = sizes_[kSizeOrder[bit][0]][kSizeOrder[bit][1]];
    // The counts come from the sheet's settings, read before this data.
    const int count = list.Count();
    list.ReadFromStream(stream);
    // The count kept from before the read is restored, and ClampSizes(1) raises any stored size
    // below 1.
    list.SetCount(count);
    list.ClampSizes(1);
  }
  // Defaults are set before the sections are read, so plane rows created while reading start from
  // the base styles.
  for (auto& s : sections_) s->UpdatePlaneDefaults();
  for (auto& s : sections_) {
    if (s->ColCount() > 0 && s->RowCount() > 0) s->ReadSection(stream, report_);
  }
  for (auto& s : sections_) {
    // Entries beyond the extents are dropped and counted, and the defaults are set once more on
    // the trimmed planes.
    report_.OutsideEntries += s->TrimToExtents();
    s->UpdatePlaneDefaults();
  }
  for (TXLGridLink* l : links_) l->SheetLayoutChanged(-1);
  for (TXLGridLink* l : links_) l->SheetRead();
  // During a component load, style indices are resolved once at the end of LoadFromStream instead.
  if (!loading_) Loaded();
  SetModified(false);
}

}  // namespace qv
