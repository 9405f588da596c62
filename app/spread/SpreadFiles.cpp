// Delimited text and Excel workbooks of the data sheet document.
#include <algorithm>
#include <cstdint>

#include "app/spread/SpreadDocument.h"
#include "grid/XLRanges.h"
#include "platform/core/Codepage.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "workbook/XLSWorkbook.h"

namespace qv {

namespace {

// A cell text as one field of a TAB-separated line: inner TAB, CR and LF
// become blanks, so that the line keeps its fields.
std::string FieldText(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

void PutField(TXLSheet& sheet, int col, int row, std::string_view text) {
  if (col >= sheet.ColCount()) TSpreadDocument::GrowSheet(sheet, col + 1, sheet.RowCount());
  // An empty field clears an existing cell but makes no new one.
  if (text.empty() && !sheet.FindCell(col, row)) return;
  sheet.SetCellText(col, row, std::string(text));
}

bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Calls f(line) for every line of text: CR, LF and CR LF end a line; a
// last line without an end counts too.
template <class F>
void ForEachLine(std::string_view text, F&& f) {
  size_t start = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    f(text.substr(start, i - start));
    if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) f(text.substr(start));
}

// Fields of a line that holds sep (TAB or ";"): every sep ends a field, so
// empty fields keep their columns, and each field is trimmed at both ends;
// a field's inner blanks, and the other separators, stay in it. With
// lastEnds, a sep at the very end of the line ends the last field and
// opens none (the sheet's own text save follows every cell with a TAB).
// One walk along the line.
template <class Put>
int SplitAt(std::string_view line, char sep, bool lastEnds, int c, Put&& put) {
  constexpr size_t npos = std::string_view::npos;
  size_t s = 0;
  int col = c;
  for (;;) {
    const size_t p = line.find(sep, s);
    if (p == npos) {
      put(col, TrimView(line.substr(s)));
      return col;
    }
    put(col, TrimView(line.substr(s, p - s)));
    s = p + 1;
    if (lastEnds && s == line.size()) return col;
    ++col;
  }
}

// Fields of a line without TAB and ";": apart by commas, else by blanks.
// The rest of the line is the range [s, e); the position of the next ","
// is kept until the rest starts beyond it, so the line is searched once
// and splits in time linear in its length.
template <class Put>
int SplitCommaOrBlank(std::string_view line, int c, Put&& put) {
  constexpr size_t npos = std::string_view::npos;
  size_t next = 0;
  bool searched = false;
  size_t s = 0, e = line.size();
  int col = c;
  for (;;) {
    size_t p = npos;
    if (!searched || (next != npos && next < s)) {
      next = line.find(',', s);
      searched = true;
    }
    if (next != npos && next < e) p = next;
    if (p == npos) {
      // Fields apart by blanks: leading blanks make no empty field.
      const size_t lead = line.find_first_not_of(' ', s);
      if (lead != npos && lead < e && lead > s) {
        const size_t blank = line.find(' ', lead);
        if (blank != npos && blank < e) s = lead;
      }
      p = line.find(' ', s);
      if (p >= e) p = npos;
    }
    if (p == npos) {
      put(col, line.substr(s, e - s));
      return col;
    }
    put(col, TrimView(line.substr(s, p - s)));
    // The rest, trimmed at both ends.
    s = p + 1;
    while (s < e && IsBlankChar(line[s])) ++s;
    while (e > s && IsBlankChar(line[e - 1])) --e;
    ++col;
  }
}

// Splits a line into fields, calling put(column, field) for each from
// column c on; returns the last column. A line holding a TAB is split at
// every TAB (the form the sheet's own text save writes, whose cells may
// hold blanks, ";" and ","), a line holding ";" but no TAB at every ";"
// (numbers with a decimal comma stay whole), any other line at commas or
// else at blanks (columns of numbers apart by blanks).
template <class Put>
int SplitFields(std::string_view line, int c, Put&& put) {
  constexpr size_t npos = std::string_view::npos;
  if (line.find('\t') != npos) return SplitAt(line, '\t', true, c, put);
  if (line.find(';') != npos) return SplitAt(line, ';', false, c, put);
  return SplitCommaOrBlank(line, c, put);
}

std::uint64_t gSheetMemoryLimit = 0;

}  // namespace

void SetSheetMemoryLimit(std::uint64_t bytes) { gSheetMemoryLimit = bytes; }

std::uint64_t SheetMemoryAvailable() {
  return gSheetMemoryLimit ? gSheetMemoryLimit : MemoryAvailable();
}

std::uint64_t TextSheetBytes(std::int64_t lines, std::int64_t cells, std::uint64_t longTextBytes) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(lines, 0)) * kSheetBytesPerLine +
         static_cast<std::uint64_t>(std::max<std::int64_t>(cells, 0)) * kSheetBytesPerCell +
         longTextBytes;
}

int SplitTextLine(TXLSheet& sheet, int c, int r, std::string_view line) {
  return SplitFields(line, c,
                     [&](int col, std::string_view text) { PutField(sheet, col, r, text); });
}

// ---------------------------------------------------------------------------
// Delimited text.

TRect TSpreadDocument::ReadText(int c0, int r0, TXLSheet& sheet, const std::string& fileName) {
  // A file larger than the memory left is not read at all, nor is anything
  // but a regular file (a device never ends, a pipe may never deliver).
  // The lines are read in place from the file's text (UTF-8, else
  // Windows-1252), without a copy of each line.
  const std::string bytes = readFileBytes(fileName, SheetMemoryAvailable());
  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string converted;
  if (!IsValidUtf8(text)) {
    converted = Cp1252ToUtf8(text);
    text = converted;
  }
  // The cells the text makes, counted before any is made: a text whose
  // sheet would not fit in the memory left is refused, rather than read
  // until the machine runs out.
  int count = 0;
  std::int64_t cells = 0;
  std::uint64_t longTexts = 0;
  ForEachLine(text, [&](std::string_view line) {
    ++count;
    SplitFields(line, c0, [&](int, std::string_view field) {
      cells += field.empty() ? 0 : 1;
      // A text longer than a cell holds in place takes a block of its own.
      if (field.size() > 15) longTexts += field.size() + 16;
    });
  });
  const std::uint64_t need = TextSheetBytes(count, cells, longTexts);
  const std::uint64_t available = SheetMemoryAvailable();
  if (need > available) {
    throw EOutOfMemory("File \"" + fileName + "\" is too large to open: its " +
                       std::to_string(count) + " lines would take about " + MegaBytesText(need) +
                       " of memory, and only " + MegaBytesText(available) + " are available!");
  }
  int lastCol = c0;
  TXLUpdateScope update(sheet);
  if (count > sheet.RowCount() - r0) sheet.SetRowCount(r0 + count);
  if (c0 >= sheet.ColCount()) GrowSheet(sheet, c0 + 1, sheet.RowCount());
  int i = 0;
  ForEachLine(text, [&](std::string_view line) {
    lastCol = std::max(lastCol, SplitTextLine(sheet, c0, r0 + i, line));
    ++i;
  });
  LabelTitles(sheet);
  return TRect(c0, r0, lastCol + 1, r0 + std::max(count, 1));
}

void TSpreadDocument::ImportText(int c0, int r0, TXLSheet& sheet, const std::string& fileName) {
  const TRect block = ReadText(c0, r0, sheet, fileName);
  modified_ = true;
  if (view_->ShownSheet() == &sheet) {
    view_->SetCurrentCell(block.TopLeft());
    view_->Select(block);
  }
}

void TSpreadDocument::WriteLines(const std::string& fileName, TXLSheet& sheet,
                                 const TRect& cells) const {
  std::string out;
  const TXLSection& client = sheet.Section(skClient);
  for (int r = cells.Top; r < cells.Bottom; ++r) {
    for (int c = cells.Left; c < cells.Right; ++c) {
      // A merged block's text stands once, at its origin.
      if (const TXLCell* cell = client.CellAt(c, r)) out += FieldText(cell->GetAsString());
      out += '\t';
    }
    out += "\r\n";
  }
  writeFileAtomic(fileName, out);
}

std::vector<const TSheetNode*> TSpreadDocument::OtherFilledWorksheets() const {
  std::vector<const TSheetNode*> nodes;
  const TXLSheet* shown = view_->ShownSheet();
  for (const TSheetNode* node : tree_.Worksheets()) {
    const TXLSheet* sheet = SheetOf(node);
    if (!sheet || sheet == shown) continue;
    bool filled = false;
    const TXLSection& client = sheet->Section(skClient);
    client.ForEachCellIn(client.Extent(),
                         [&](TXLCell* cell) { filled = filled || !cell->GetAsString().empty(); });
    if (filled) nodes.push_back(node);
  }
  return nodes;
}

std::string TSpreadDocument::QuotedNames(const std::vector<const TSheetNode*>& nodes) {
  std::string text;
  for (const TSheetNode* node : nodes) text += (text.empty() ? "\"" : ", \"") + node->Text + "\"";
  return text;
}

std::string TSpreadDocument::ShownWorksheetName() const {
  const TXLSheet* shown = view_->ShownSheet();
  for (const TSheetNode* node : tree_.Worksheets())
    if (SheetOf(node) == shown) return node->Text;
  return shown ? shown->Name : std::string();
}

void TSpreadDocument::SaveText(const std::string& fileName) {
  view_->EndEditing();
  TXLSheet* sheet = view_->ShownSheet();
  if (!sheet) return;
  int lastCol = 0, lastRow = 0;
  sheet->Section(skClient).ForEachCellIn(sheet->Section(skClient).Extent(), [&](TXLCell* cell) {
    if (cell->GetAsString().empty()) return;
    lastCol = std::max(lastCol, cell->Col());
    lastRow = std::max(lastRow, cell->RowIndex());
  });
  WriteLines(fileName, *sheet, TRect(0, 0, lastCol + 1, lastRow + 1));
  // A text file holds the shown worksheet only. Empty worksheets lose
  // nothing; when others hold texts, the user is told which worksheet was
  // written and which were not, and the document keeps its modified flag,
  // so that closing it still asks about the others instead of dropping
  // them without a word.
  const std::vector<const TSheetNode*> others = OtherFilledWorksheets();
  if (others.empty()) {
    modified_ = false;
    return;
  }
  TFileWarnings warnings;
  warnings.Add("Only the worksheet \"" + ShownWorksheetName() +
               "\" was saved: a text file holds one worksheet. Not saved: " + QuotedNames(others) +
               ".");
  ShowWarnings(warnings);
}

void TSpreadDocument::ExportSelection(const std::string& fileName) {
  view_->EndEditing();
  TXLSheet* sheet = view_->ShownSheet();
  if (!sheet) return;
  TRect r;
  if (!IntersectRect(r, view_->Selection(), TRect(0, 0, sheet->ColCount(), sheet->RowCount())))
    r = TRect(0, 0, 0, 0);
  WriteLines(fileName, *sheet, r);
}

// ---------------------------------------------------------------------------
// Excel workbooks.

void TSpreadDocument::ReadXlsInto(const std::string& fileName, TSheetTree& tree, TSheetNode* folder,
                                  TSheetMap& sheets, int firstNumber, TFileWarnings& warnings) {
  const std::unique_ptr<TXLSWorkbook> book = NewWorkbook(warnings);
  TXLSWorkbook& workbook = *book;
  workbook.Filename = fileName;
  workbook.Read();
  int n = firstNumber;
  for (int i = 0; i < workbook.Sheets.Count(); ++i, ++n) {
    TSheet& source = workbook.Sheets.GetItem(i);
    tree.Add(folder, source.Name(), n);
    source.CalcDimensions();
    auto sheet = std::make_unique<TXLSheet>();
    InitNewWorksheet(*sheet, n);
    TXLUpdateScope update(*sheet);
    sheet->Title = source.Name();
    sheet->SetRowCount(std::max(100, source.LastRow + 1));
    sheet->SetColCount(std::max(50, source.LastCol + 1));
    LabelTitles(*sheet);
    if (source.Cells.Count() > 0) {
      try {
        for (int c = source.FirstCol; c <= source.LastCol; ++c)
          sheet->SetSize(c, 0, source.ColWidthPixels(c));
      } catch (const std::exception&) {
        // A column that cannot be measured keeps the default widths.
      }
    }
    source.Cells.ForEach([&](TCell& cell) {
      const std::string text = source.CellText(cell);
      if (!text.empty()) sheet->SetCellText(cell.Col(), cell.Row(), text);
    });
    sheet->SetModified(false);
    sheets[n] = std::move(sheet);
  }
}

bool TSpreadDocument::LoadXls(const std::string& fileName) {
  TSheetTree tree;
  TSheetMap sheets;
  TFileWarnings warnings;
  try {
    TSheetNode* root = tree.Add(nullptr, "Base Folder", -1);
    ReadXlsInto(fileName, tree, root, sheets, 1, warnings);
  } catch (const std::exception&) {
    view_->SetBusy(false);
    Dialogs().MessageBox("Falied to load file \"" + fileName + "\"!", "Information", mtInformation,
                         mbOK);
    return false;
  }
  TakeOver(tree, sheets);
  SelectNode(tree_.Item(1) ? tree_.Item(1) : tree_.WorksheetNear(0));
  modified_ = false;
  ShowWarnings(warnings);
  return true;
}

bool TSpreadDocument::AppendXls(const std::string& fileName) {
  TSheetTree part;
  TSheetMap sheets;
  TFileWarnings warnings;
  try {
    TSheetNode* folder = part.Add(nullptr, ExtractFileName(fileName), -1);
    ReadXlsInto(fileName, part, folder, sheets, NextSheetNumber().Number, warnings);
  } catch (const std::exception&) {
    view_->SetBusy(false);
    Dialogs().MessageBox("Falied to append file \"" + fileName + "\"!", "Information",
                         mtInformation, mbOK);
    return false;
  }
  tree_.MoveRootsFrom(part, nullptr);
  for (auto& [n, sheet] : sheets) sheets_[n] = std::move(sheet);
  modified_ = true;
  view_->TreeChanged();
  ShowWarnings(warnings);
  return true;
}

namespace {

// The save's line about a sheet name the workbook takes another way than
// the node's text: its old and new name, and why.
std::string SheetNameMessage(const std::string& text, const std::string& name,
                             const TSheetNameChange& change) {
  std::vector<std::string> why;
  if (change.Replaced) why.push_back("Excel takes none of : \\ / ? * [ ] in a sheet name");
  if (change.Apostrophes) why.push_back("Excel takes no apostrophe at either end of a sheet name");
  if (change.Empty) why.push_back("Excel takes no empty sheet name");
  if (!change.EqualTo.empty())
    why.push_back("Excel takes no two sheet names that differ only in case, and \"" +
                  change.EqualTo + "\" is taken");
  if (change.Cut) why.push_back("Excel takes at most 31 characters");
  std::string reasons;
  for (const std::string& w : why) reasons += (reasons.empty() ? "" : "; ") + w;
  // A name cut for no other reason keeps the words it always had.
  const bool onlyCut = change.Cut && why.size() == 1;
  return "Sheet name \"" + text + "\" was " + (onlyCut ? "cut to" : "saved as") + " \"" + name +
         "\": " + reasons;
}

}  // namespace

std::string ValidSheetName(std::string_view text, int index, const std::vector<std::string>& taken,
                           TSheetNameChange* change) {
  TSheetNameChange changed;
  // Excel refuses : \ / ? * [ ] in a sheet name, an apostrophe at either
  // end, and more than 31 characters.
  std::string name;
  for (char c : Trim(text)) {
    const bool refused = std::string_view(":\\/?*[]").find(c) != std::string::npos;
    changed.Replaced = changed.Replaced || refused;
    name += refused ? '_' : c;
  }
  const std::size_t quoted = name.size();
  while (!name.empty() && name.front() == '\'') name.erase(0, 1);
  while (!name.empty() && name.back() == '\'') name.pop_back();
  changed.Apostrophes = name.size() < quoted;
  // Excel counts a name's length in UTF-16 units: a character beyond the
  // basic plane takes two, and is never parted.
  auto cut = [](std::string s, size_t units) {
    size_t pos = 0, n = 0;
    while (pos < s.size()) {
      size_t next = pos;
      const size_t w = Utf8Next(s, next) > 0xFFFF ? 2 : 1;
      if (n + w > units) break;
      n += w;
      pos = next;
    }
    s.resize(pos);
    return s;
  };
  const std::string whole = name;
  name = cut(name, 31);
  size_t kept = name.size();
  changed.Empty = whole.empty() && !changed.Apostrophes;
  if (name.empty()) name = "Sheet" + std::to_string(index + 1);
  // Excel takes no two names that differ only in the case of their
  // letters, whatever the letters (Äpfel, äpfel).
  auto equal = [&](const std::string& s) {
    return std::find_if(taken.begin(), taken.end(),
                        [&](const std::string& t) { return AnsiSameText(t, s); });
  };
  if (const auto other = equal(name); other != taken.end()) changed.EqualTo = *other;
  std::string result = name;
  for (int k = 2; equal(result) != taken.end(); ++k) {
    const std::string suffix = " (" + std::to_string(k) + ")";
    const std::string base = cut(name, 31 - suffix.size());
    if (!whole.empty()) kept = std::min(kept, base.size());
    result = base + suffix;
  }
  changed.Cut = kept < whole.size();
  if (change) *change = changed;
  return result;
}

bool TSpreadDocument::SaveXls(const std::string& fileName) {
  lastSaveLoss_.clear();
  view_->EndEditing();
  TFileWarnings warnings;
  const std::unique_ptr<TXLSWorkbook> book = NewWorkbook(warnings);
  TXLSWorkbook& workbook = *book;
  workbook.Filename = fileName;
  workbook.WriteUnicodeStrings = true;
  workbook.Sheets.Clear();
  workbook.Clear();
  std::vector<std::string> names;
  int k = 0;
  try {
    for (const TSheetNode* node : tree_.Worksheets()) {
      const TXLSheet* sheet = SheetOf(node);
      if (!sheet) continue;
      if (k > 0) workbook.Sheets.Add();
      TSheet& target = workbook.Sheets.GetItem(k);
      TSheetNameChange change;
      names.push_back(ValidSheetName(node->Text, k, names, &change));
      // A name cut loses characters, and the document stays unsaved; any
      // other change only renames, and the user is told of it.
      if (change.Cut)
        warnings.Add(SheetNameMessage(Trim(node->Text), names.back(), change));
      else if (change.Renamed())
        warnings.AddNote(SheetNameMessage(Trim(node->Text), names.back(), change));
      target.SetName(names.back());
      // A worksheet longer than a workbook sheet is refused, naming it and
      // the limit, before anything is written.
      int rows = 0;
      sheet->Section(skClient).ForEachCellIn(sheet->Section(skClient).Extent(), [&](TXLCell* cell) {
        const std::string text = cell->GetAsString();
        if (text.empty()) return;
        rows = std::max(rows, cell->RowIndex() + 1);
        if (cell->RowIndex() < MaxRows(workbook.Version()))
          target.SetCellText(cell->Col(), cell->RowIndex(), text);
      });
      if (rows > MaxRows(workbook.Version()))
        throw EXLSError(TooManyRowsMessage(names.back(), rows, workbook.Version()));
      ++k;
    }
  } catch (const EXLSError& e) {
    // The workbook refused the document (too many rows, a cell past its
    // last column): no file of this kind holds it.
    lastSaveLoss_ = e.what();
    throw;
  }
  workbook.Write();
  // A text or name the file could not hold whole stays unsaved: closing
  // still asks. A sheet renamed is told, and the file holds every cell.
  ShowWarnings(warnings);
  if (!warnings.Lost()) return true;
  lastSaveLoss_ = warnings.LossText();
  modified_ = true;
  return false;
}

}  // namespace qv
