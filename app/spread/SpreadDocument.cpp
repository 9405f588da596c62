/*
 * Reads and writes the data sheet document. The document is a tree of nodes and a map from
 * worksheet numbers to worksheets: folders carry state -1, and each worksheet node's state is its
 * number. Loading builds a new tree and map in locals, and TakeOver swaps them in only after the
 * grid has let go of the shown sheet. Appending renumbers the incoming worksheets from the next
 * free number and hangs them under a folder named after the file. Each worksheet keeps its last
 * selection in title cell (-1,-1) as "l;t;r;b", and each holds the selected node's tree index in
 * (-1,0). Library warnings are collected in TFileWarnings and shown once, after a load or save.
 */
#include "app/spread/SpreadDocument.h"

#include <algorithm>

#include "app/spread/SpreadEdits.h"
#include "engine/EngineModel.h"
#include "grid/XLRanges.h"
#include "platform/core/Codepage.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "workbook/XLSWorkbook.h"

namespace qv {

namespace {

// Gives "Sheet" plus the number, e.g. 3 gives "Sheet3". This is both a worksheet's stream name in
// a sheet document and its default name and title.
std::string SheetName(int n) { return "Sheet" + std::to_string(n); }

// The formula of a title cell ("" when the point lies outside the sheet).
std::string TitleFormula(const TXLSheet& sheet, int col, int row) {
  // FindCell gives null for a point with no cell, so the result is then empty.
  const TXLCell* cell = sheet.FindCell(col, row);
  return cell ? cell->Formual() : std::string();
}

void SetTitleFormula(TXLSheet& sheet, int col, int row, const std::string& text) {
  TPoint local;
  // Writes nothing where FindSection does not place the point in a section of the sheet.
  if (!sheet.FindSection(col, row, local)) return;
  sheet.GetCell(col, row)->SetFormual(text);
}

// "l;t;r;b" back to a rectangle held to the sheet; (0,0)-(1,1) for a text
// that is not four integers or a rectangle outside the data cells.
TRect ParseSelection(const std::string& text, const TXLSheet& sheet) {
  // The defaults are the fallback rectangle, so a text that fails part-way leaves no mixed values
  // in use.
  int v[4] = {0, 0, 1, 1};
  size_t pos = 0;
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    // The first three fields end at a ';' and the fourth runs to the end, e.g. "2;3;5;9" gives v =
    // {2,3,5,9}.
    const size_t end = i < 3 ? text.find(';', pos) : text.size();
    if (end == std::string::npos) {
      ok = false;
      break;
    }
    // A field that is not an integer after trimming fails the whole text.
    ok = TryStrToInt(Trim(text.substr(pos, end - pos)), v[i]);
    pos = end + 1;
  }
  const TRect fallback(0, 0, 1, 1);
  if (!ok) return fallback;
  // Clamps to the data cells, e.g. "-2;0;60;4" on a 50-column sheet gives (0,0)-(50,4).
  TRect r(std::max(v[0], 0), std::max(v[1], 0), std::min(v[2], sheet.ColCount()),
          std::min(v[3], sheet.RowCount()));
  // An empty or inverted rectangle after clamping, such as from "5;0;5;3", falls back to
  // (0,0)-(1,1).
  if (r.Left >= r.Right || r.Top >= r.Bottom) return fallback;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// List texts of the sheet document.

std::string EncodeListText(std::string_view utf8) {
  // Utf8Next moves pos on by one code point. If any code point has no cp1252 form, the text is
  // stored as UTF-8 behind a byte-order mark; otherwise it is stored as cp1252.
  for (size_t pos = 0; pos < utf8.size();) {
    if (UnicodeToCp1252(Utf8Next(utf8, pos)) < 0) return "\xEF\xBB\xBF" + std::string(utf8);
  }
  return Utf8ToCp1252(utf8);
}

std::string DecodeListText(std::string_view bytes) {
  // This is the counterpart of EncodeListText: the bytes after the mark go to ToUtf8Guess, and
  // bytes without a mark are read as cp1252.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ToUtf8Guess(bytes.substr(3));
  return Cp1252ToUtf8(bytes);
}

namespace {

// Returns one string per line of the decoded stream. For the image and state lists, line i belongs
// to node i of the tree.
std::vector<std::string> ListLines(const TNamedStreams& streams, const std::string& name) {
  TMemoryStream ms;
  streams.GetStream(name, ms);
  TStringList lines;
  lines.SetText(DecodeListText(ms.View()));
  return lines.ToVector();
}

std::string ListStreamText(const TNamedStreams& streams, const std::string& name) {
  TMemoryStream ms;
  streams.GetStream(name, ms);
  return DecodeListText(ms.View());
}

void AddText(TNamedStreams& streams, const std::string& name, std::string_view utf8) {
  TMemoryStream ms(EncodeListText(utf8));
  streams.AddStream(name, &ms);
}

// Never returns. The loaders call it before TakeOver, so a mismatch in the lists leaves the
// current document in place.
[[noreturn]] void Corrupt() { throw ECorruptFile("File is corrupt."); }

}  // namespace

// ---------------------------------------------------------------------------
// Worksheets, workbooks and what their libraries report.

bool TFileWarnings::Lost() const {
  // A loss is a non-empty library report, any report errors, or any added message flagged Lost.
  return !report_.Empty() || !report_.Errors.empty() ||
         std::any_of(messages_.begin(), messages_.end(), [](const TMessage& m) { return m.Lost; });
}

// The report's messages come first, then the added messages in the order they were added.
std::vector<std::string> TFileWarnings::Lines() const {
  std::vector<std::string> lines = report_.Messages();
  for (const TMessage& m : messages_) lines.push_back(m.Text);
  return lines;
}

// Lines are joined with "\n" only between them. The report's messages are always kept; an added
// message is dropped only when lossesOnly is set and it is not flagged Lost.
std::string TFileWarnings::Join(bool lossesOnly) const {
  std::string text;
  auto add = [&](const std::string& line) { text += (text.empty() ? "" : "\n") + line; };
  for (const std::string& line : report_.Messages()) add(line);
  for (const TMessage& m : messages_)
    if (m.Lost || !lossesOnly) add(m.Text);
  return text;
}

std::string TFileWarnings::Text() const { return Join(false); }

std::string TFileWarnings::LossText() const { return Join(true); }

// The stream is copied into memory before the sheet loads from it. The warning handler holds a
// reference to the caller's warnings, so it is removed right after loading.
std::unique_ptr<TXLSheet> TSpreadDocument::ReadWorksheet(const TNamedStreams& streams,
                                                         const std::string& stream,
                                                         TFileWarnings& warnings) {
  TMemoryStream ms;
  streams.GetStream(stream, ms);
  auto sheet = std::make_unique<TXLSheet>();
  // What the stream skipped is reported once, at the end of the load.
  sheet->OnStreamWarning = [&warnings](TXLSheet&, const TXLStreamReport& report) {
    warnings.Add(report);
  };
  sheet->LoadFromStream(ms);
  sheet->OnStreamWarning = nullptr;
  // The grid marks the selection's titles itself; the sheet numbers its
  // rows (titles the file holds stay).
  ClearTitleMarks(*sheet);
  sheet->NumberedRows = true;
  // A freshly read worksheet counts as unchanged.
  sheet->SetModified(false);
  return sheet;
}

// The sheet is saved to memory and the bytes are added under the stream name. The handler is
// cleared before warnings can go out of scope.
void TSpreadDocument::WriteWorksheet(const TXLSheet& sheet, TNamedStreams& streams,
                                     const std::string& stream, TFileWarnings& warnings) {
  TMemoryStream ms;
  // What the stream could not keep is reported once it is written.
  sheet.OnStreamWarning = [&warnings](TXLSheet&, const TXLStreamReport& report) {
    warnings.Add(report);
  };
  sheet.SaveToStream(ms);
  sheet.OnStreamWarning = nullptr;
  streams.AddStream(stream, &ms);
}

std::unique_ptr<TXLSWorkbook> TSpreadDocument::NewWorkbook(TFileWarnings& warnings) {
  auto workbook = std::make_unique<TXLSWorkbook>();
  // The lambda keeps a reference to warnings, which must outlive every use of this workbook.
  workbook->OnMessage = [&warnings](const std::string& text) { warnings.Add(text); };
  return workbook;
}

// Returns whether a box was shown. SaveSsf uses this result as the document's modified flag.
bool TSpreadDocument::ShowWarnings(const TFileWarnings& warnings) {
  if (warnings.Empty()) return false;
  // No hourglass over a question the user reads.
  view_->SetBusy(false);
  Dialogs().MessageBox(warnings.Text(), "Warning", mtWarning, mbOK);
  return true;
}

int DefaultNumberBase() {
  // Built once, from a default engine model, on the first call; every later call returns the same
  // value.
  static const int base = TEngineModel().GeneBase;
  return base;
}

// ---------------------------------------------------------------------------
// The document.

TSpreadDocument::TSpreadDocument(TSpreadView* view)
    : ownView_(view ? nullptr : std::make_unique<TSpreadView>()),
      view_(view ? view : ownView_.get()) {
  // FileName reads the name back as "Untitled", which SaveCommand treats case-insensitively as
  // having no file yet.
  SetFileCaption("Untitled");
}

TSpreadDocument::~TSpreadDocument() {
  // The grid lets go of the sheet before the sheets go.
  if (view_->ShownSheet()) view_->ShowSheet(nullptr);
}

TXLSheet* TSpreadDocument::Worksheet(int n) const {
  auto it = sheets_.find(n);
  return it == sheets_.end() ? nullptr : it->second.get();
}

// Gives null for a null node, for a folder, and for a worksheet number missing from the map.
TXLSheet* TSpreadDocument::SheetOf(const TSheetNode* node) const {
  return node && node->IsWorksheet() ? Worksheet(node->StateIndex) : nullptr;
}

void TSpreadDocument::SetCaption(const std::string& caption) {
  caption_ = caption;
  view_->CaptionChanged();
}

void TSpreadDocument::SetFileCaption(const std::string& name, const char* prefix) {
  // FileName can find the name again only if prefix contains a '['.
  SetCaption(prefix + name + "]");
}

std::string TSpreadDocument::FileName() const {
  // The caption is prefix + name + "]": the name runs from the prefix's "["
  // to the caption's last "]", so brackets inside a file name stay in it.
  const size_t open = caption_.find('[');
  if (open == std::string::npos) return {};
  const size_t close = caption_.rfind(']');
  if (close == std::string::npos || close <= open) return {};
  // Example: the caption "[my [v2].ssf]" gives "my [v2].ssf". Trim drops spaces around the name.
  return Trim(std::string_view(caption_).substr(open + 1, close - open - 1));
}

// Every new worksheet has one title row and one title column, 50 columns and 200 rows. Its stored
// selection "0;0;1;1" matches the fallback of ParseSelection, and its stored tree index starts at
// "0".
void TSpreadDocument::InitNewWorksheet(TXLSheet& sheet, int n) {
  TXLUpdateScope update(sheet);
  sheet.Name = SheetName(n);
  sheet.Title = SheetName(n);
  sheet.SetTitleRows(1);
  sheet.SetTitleCols(1);
  sheet.SetColCount(50);
  sheet.SetRowCount(200);
  sheet.SetColDefWidth(80);
  sheet.SetSize(-1, 0, 30);
  sheet.SetRowDefHeight(17);
  sheet.BaseClientStyle().EditFont().SetSize(10);
  sheet.BaseTitleStyle().EditFont().SetSize(10);
  LabelTitles(sheet);
  SetTitleFormula(sheet, -1, -1, "0;0;1;1");
  SetTitleFormula(sheet, -1, 0, "0");
  // Set last, so that setting the sheet up does not count as an edit.
  sheet.SetModified(false);
}

// Row titles are written only into cells that already exist in the last title column. A cell
// changes only if its text differs, e.g. row index 4 gets "5". The column titles in row -1 get
// ColumnLetters.
void TSpreadDocument::LabelTitles(TXLSheet& sheet) {
  TXLUpdateScope update(sheet);
  // The sheet numbers its rows itself; a row title that holds a cell of its
  // own gets its number written into it.
  sheet.NumberedRows = true;
  if (sheet.TitleCols() > 0) {
    TXLSection& titles = sheet.Section(skRowTitles);
    const int col = titles.ColCount() - 1;
    std::vector<TXLCell*> cells;
    titles.ForEachCellIn(TRect(col, 0, col + 1, sheet.RowCount()),
                         [&](TXLCell* c) { cells.push_back(c); });
    for (TXLCell* c : cells) {
      const std::string number = std::to_string(c->RowIndex() + 1);
      if (c->GetAsString() != number) c->SetAsString(number);
    }
  }
  if (sheet.TitleRows() > 0)
    for (int c = 0; c < sheet.ColCount(); ++c) sheet.SetCellText(c, -1, ColumnLetters(c));
}

void TSpreadDocument::GrowSheet(TXLSheet& sheet, int cols, int rows) {
  const int oldCols = sheet.ColCount(), oldRows = sheet.RowCount();
  // Never shrinks a sheet; when both counts already fit, nothing changes.
  if (cols <= oldCols && rows <= oldRows) return;
  TXLUpdateScope update(sheet);
  if (cols > oldCols) {
    sheet.SetColCount(cols);
    if (sheet.TitleRows() > 0)
      for (int c = oldCols; c < cols; ++c) sheet.SetCellText(c, -1, ColumnLetters(c));
  }
  if (rows > oldRows) {
    sheet.SetRowCount(rows);
    // The new rows' titles: numbered by the sheet, or written.
    if (sheet.TitleCols() > 0 && !sheet.NumberedRows)
      for (int r = oldRows; r < rows; ++r) sheet.SetCellText(-1, r, std::to_string(r + 1));
  }
}

// Gives one more than the highest number in the tree or among the map's keys. Example: tree nodes
// 1, 2 and 5 and a map key of 7 give 8 and "Sheet8".
TNextSheet TSpreadDocument::NextSheetNumber() const {
  int n = 0;
  for (const TSheetNode* node : tree_.Worksheets()) n = std::max(n, node->StateIndex);
  // Worksheets not (or no longer) in the tree keep their numbers too.
  if (!sheets_.empty()) n = std::max(n, sheets_.rbegin()->first);
  TNextSheet next;
  next.Number = n + 1;
  next.Name = SheetName(next.Number);
  next.Text = next.Name;
  return next;
}

void TSpreadDocument::NewDocument(int count) {
  // The grid drops the shown sheet before the map frees it.
  view_->ShowSheet(nullptr);
  sheets_.clear();
  tree_.Clear();
  fileLoss_.clear();
  TSheetNode* root = tree_.Add(nullptr, "Base Folder", -1);
  for (int n = 1; n <= count; ++n) {
    tree_.Add(root, SheetName(n), n);
    auto sheet = std::make_unique<TXLSheet>();
    InitNewWorksheet(*sheet, n);
    sheets_[n] = std::move(sheet);
  }
  view_->TreeChanged();
  SelectNode(tree_.Item(1));
}

void TSpreadDocument::ClearSheets() {
  // While loading_ is set, SelectionChanged ignores the selection events the grid sends as it
  // empties.
  loading_ = true;
  view_->ShowSheet(nullptr);
  sheets_.clear();
  tree_.Clear();
  view_->TreeChanged();
  loading_ = false;
}

// A folder only becomes the selection. For a worksheet, the pending edit ends on the old sheet
// first, then every sheet stores the new tree index and the sheet's saved selection is restored.
void TSpreadDocument::SelectNode(TSheetNode* node) {
  tree_.Selected = node;
  TXLSheet* sheet = SheetOf(node);
  if (sheet) {
    view_->EndEditing();
    if (view_->ShownSheet() != sheet) view_->ShowSheet(sheet);
    StoreTreeIndex();
    view_->Select(ParseSelection(TitleFormula(*sheet, -1, -1), *sheet));
  }
  view_->TreeChanged();
}

void TSpreadDocument::SelectionChanged() {
  TXLSheet* sheet = view_->ShownSheet();
  if (!sheet || loading_) return;
  // Stored as "l;t;r;b", e.g. (2,3)-(5,9) gives "2;3;5;9", which ParseSelection reads back.
  const TRect r = view_->Selection();
  SetTitleFormula(*sheet, -1, -1,
                  std::to_string(r.Left) + ";" + std::to_string(r.Top) + ";" +
                      std::to_string(r.Right) + ";" + std::to_string(r.Bottom));
}

void TSpreadDocument::StoreTreeIndex() {
  const std::string index = std::to_string(tree_.AbsoluteIndex(tree_.Selected));
  // The index is written into every worksheet, so whichever worksheet comes first in the tree on
  // load carries it for StoredTreeIndex.
  for (auto& [n, sheet] : sheets_) SetTitleFormula(*sheet, -1, 0, index);
}

void TSpreadDocument::TakeOver(TSheetTree& tree, TSheetMap& sheets) {
  loading_ = true;
  view_->ShowSheet(nullptr);
  tree_.Swap(tree);
  // The swapped-in tree's selection is reset, and callers select a node afterwards.
  tree_.Selected = nullptr;
  sheets_.swap(sheets);
  // What a save lost was of the replaced document.
  fileLoss_.clear();
  // The replaced document goes here, after the grid let go of it.
  tree.Clear();
  sheets.clear();
  loading_ = false;
  view_->TreeChanged();
}

// Reads cell (-1,0) of the tree's first worksheet. If there are no worksheets or the text is not
// an integer, the result is 1.
int TSpreadDocument::StoredTreeIndex() const {
  const auto worksheets = tree_.Worksheets();
  int index = 1;
  if (!worksheets.empty()) {
    if (const TXLSheet* first = SheetOf(worksheets.front()))
      if (!TryStrToInt(Trim(TitleFormula(*first, -1, 0)), index)) index = 1;
  }
  return index;
}

// ---------------------------------------------------------------------------
// Sheet documents.

namespace {

// The tree of a sheet document with every node's state and image taken from
// the lists; ECorruptFile when the lists do not fit the tree.
void ReadTreeStreams(const TNamedStreams& streams, TSheetTree& tree) {
  const auto images = ListLines(streams, "ImageID_Data");
  const auto states = ListLines(streams, "StateID_Data");
  tree.LoadText(ListStreamText(streams, "SheetTree_Data"));
  const auto items = tree.Items();
  // Every node needs a state line. Image lines are optional: a missing or non-integer one leaves
  // the node's ImageIndex as it is.
  if (items.size() != states.size()) Corrupt();
  for (size_t i = 0; i < items.size(); ++i) {
    int state = -1, image = -1;
    if (!TryStrToInt(Trim(states[i]), state)) Corrupt();
    // The state decides whether the node is a folder or a worksheet.
    SetNodeKind(*items[i], state);
    if (i < images.size() && TryStrToInt(Trim(images[i]), image)) items[i]->ImageIndex = image;
  }
}

}  // namespace

// The fixed streams InputSheet and OutputSheet become worksheets n and n+1 under parent. If titled
// is set, each takes its stream name as its title.
void TSpreadDocument::ReadOgySheets(const TNamedStreams& streams, TSheetTree& tree,
                                    TSheetNode* parent, TSheetMap& sheets, int n, bool titled,
                                    TFileWarnings& warnings) {
  for (const char* name : {"InputSheet", "OutputSheet"}) {
    tree.Add(parent, name, n);
    auto sheet = ReadWorksheet(streams, name, warnings);
    if (titled) sheet->Title = name;
    sheet->Name = SheetName(n);
    sheets[n++] = std::move(sheet);
  }
}

void TSpreadDocument::ReadSsfInto(const TNamedStreams& streams, bool isOgy, TSheetTree& tree,
                                  TSheetMap& sheets, TFileWarnings& warnings) {
  if (isOgy) {
    ReadOgySheets(streams, tree, tree.Add(nullptr, "Base Folder", -1), sheets, 1, false, warnings);
    return;
  }
  ReadTreeStreams(streams, tree);
  for (const TSheetNode* node : tree.Worksheets()) {
    const int state = node->StateIndex;
    // Two nodes naming one worksheet number make the file corrupt.
    if (sheets.count(state)) Corrupt();  // two nodes of one worksheet
    auto sheet = ReadWorksheet(streams, SheetName(state), warnings);
    sheet->Name = SheetName(state);
    sheets[state] = std::move(sheet);
  }
}

void TSpreadDocument::LoadSsf(const std::string& fileName, bool isOgy) {
  TNamedStreams streams;
  streams.LoadFromFile(fileName);
  LoadSsfStreams(streams, isOgy);
}

// Everything is read into locals before TakeOver, so a throw leaves the old document as it was. If
// the stored index names no item or a folder, the nearest worksheet is selected. The warnings
// appear once the new document is shown.
void TSpreadDocument::LoadSsfStreams(const TNamedStreams& streams, bool isOgy) {
  TSheetTree tree;
  TSheetMap sheets;
  TFileWarnings warnings;
  ReadSsfInto(streams, isOgy, tree, sheets, warnings);
  TakeOver(tree, sheets);
  const int index = StoredTreeIndex();
  TSheetNode* node = tree_.Item(index);
  if (!node || !SheetOf(node)) node = tree_.WorksheetNear(index);
  SelectNode(node);
  modified_ = false;
  ShowWarnings(warnings);
}

// The file's worksheets are renumbered from firstNumber, e.g. a file's 1 and 2 appended where the
// next free number is 4 become 4 and 5.
void TSpreadDocument::AppendSsfInto(const TNamedStreams& streams, const std::string& fileName,
                                    bool isOgy, TSheetTree& tree, TSheetMap& sheets,
                                    int firstNumber, TFileWarnings& warnings) {
  TSheetNode* folder = tree.Add(nullptr, ExtractFileName(fileName), -1);
  if (isOgy) {
    ReadOgySheets(streams, tree, folder, sheets, firstNumber, true, warnings);
    return;
  }
  TSheetTree part;
  ReadTreeStreams(streams, part);
  int n = firstNumber;
  for (TSheetNode* node : part.Items()) {
    node->Text = Trim(node->Text);
    if (!node->IsWorksheet()) continue;
    // The worksheet takes the next free number of this document.
    auto sheet = ReadWorksheet(streams, SheetName(node->StateIndex), warnings);
    // Renumbered only after the stream has been read under the file's own number.
    node->StateIndex = n;
    sheet->Name = SheetName(n);
    sheets[n++] = std::move(sheet);
  }
  // The file's top-level nodes hang below the new folder.
  tree.MoveRootsFrom(part, folder);
}

void TSpreadDocument::AppendSsf(const std::string& fileName, bool isOgy) {
  TNamedStreams streams;
  streams.LoadFromFile(fileName);
  AppendSsfStreams(streams, fileName, isOgy);
}

void TSpreadDocument::AppendSsfStreams(const TNamedStreams& streams, const std::string& fileName,
                                       bool isOgy) {
  // The part is built in locals and moved in only when the whole read has succeeded.
  TSheetTree part;
  TSheetMap sheets;
  TFileWarnings warnings;
  AppendSsfInto(streams, fileName, isOgy, part, sheets, NextSheetNumber().Number, warnings);
  tree_.MoveRootsFrom(part, nullptr);
  for (auto& [n, sheet] : sheets) sheets_[n] = std::move(sheet);
  modified_ = true;
  view_->TreeChanged();
  ShowWarnings(warnings);
}

// Writes one image line and one state line per node, in tree order, with "\r\n" endings.
// Worksheets go under SheetName of their number, which matches what ReadSsfInto reads.
void TSpreadDocument::SaveSsf(const std::string& fileName) {
  lastSaveLoss_.clear();
  view_->EndEditing();
  TNamedStreams streams;
  streams.Compressed = true;
  streams.Encrypted = false;
  std::string images, states;
  TFileWarnings warnings;
  for (const TSheetNode* node : tree_.Items()) {
    images += std::to_string(node->ImageIndex) + "\r\n";
    states += std::to_string(node->StateIndex) + "\r\n";
    if (const TXLSheet* sheet = SheetOf(node))
      WriteWorksheet(*sheet, streams, SheetName(node->StateIndex), warnings);
  }
  AddText(streams, "ImageID_Data", images);
  AddText(streams, "StateID_Data", states);
  AddText(streams, "SheetTree_Data", tree_.SaveText());
  streams.SaveToFile(fileName);
  // What the file could not keep stays unsaved: closing still asks.
  modified_ = ShowWarnings(warnings);
  // SaveCommand copies this text into fileLoss_, and FileShortfall shows it before the next save.
  if (modified_) lastSaveLoss_ = warnings.Text();
}

// ---------------------------------------------------------------------------
// Worksheet tree commands.

TSheetNode* TSpreadDocument::AddSheet() {
  // A new worksheet goes after a selected worksheet, inside a selected folder, or with nothing
  // selected under the first root. If the tree is empty it becomes a root.
  const TNextSheet next = NextSheetNumber();
  TSheetNode* sel = tree_.Selected;
  TSheetNode* node;
  if (sel && sel->IsWorksheet())
    node = tree_.InsertAfter(sel, next.Text, next.Number);
  else if (sel)
    node = tree_.Add(sel, next.Text, next.Number);
  else
    node = tree_.Add(tree_.Empty() ? nullptr : tree_.Roots().front().get(), next.Text, next.Number);
  auto sheet = std::make_unique<TXLSheet>();
  InitNewWorksheet(*sheet, next.Number);
  sheets_[next.Number] = std::move(sheet);
  modified_ = true;
  SelectNode(node);
  return node;
}

TSheetNode* TSpreadDocument::NewFolder() {
  TSheetNode* sel = tree_.Selected;
  // The folder becomes a sibling of the selection, or a root when nothing is selected.
  TSheetNode* node = tree_.Add(sel ? sel->Parent() : nullptr, "New Folder", -1);
  modified_ = true;
  view_->TreeChanged();
  return node;
}

bool TSpreadDocument::DeleteNode(TSheetNode* node) {
  if (!node) return false;
  // Refuses any delete that would leave no worksheet.
  if (tree_.WorksheetsLeftAfterDelete(node) < 1) {
    Dialogs().MessageBox("Document must contain at least one worksheet!", "Error", mtError, mbOK);
    return false;
  }
  const std::string question = "Are you sure to delete \"" + node->Text + "\"" +
                               (node->HasChildren() ? " and all its sub-items?" : "?");
  if (Dialogs().MessageBox(question, "Confirm", mtConfirmation, mbYesNo) != mrYes) return false;
  // The deleted node's position is kept to pick a nearby worksheet afterwards.
  const int from = tree_.AbsoluteIndex(node);
  std::vector<int> doomed;
  for (const TSheetNode* n : tree_.Items())
    if (n->IsWorksheet() && n->IsWithin(node)) doomed.push_back(n->StateIndex);
  TXLSheet* shown = view_->ShownSheet();
  // The grid drops a sheet that is about to be erased before the map frees it.
  for (int n : doomed)
    if (Worksheet(n) == shown) view_->ShowSheet(nullptr);
  tree_.Delete(node);
  for (int n : doomed) sheets_.erase(n);
  modified_ = true;
  TSheetNode* sel = tree_.Selected;
  if (!sel || !sel->IsWorksheet()) sel = tree_.WorksheetNear(from);
  SelectNode(sel);
  return true;
}

void TSpreadDocument::TreeEdited() {
  modified_ = true;
  // Tree edits can shift the selection's index, so the stored index is rewritten.
  StoreTreeIndex();
  view_->TreeChanged();
}

}  // namespace qv
