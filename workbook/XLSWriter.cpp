/*
 * Writes the in-memory workbook as an Excel 97, Excel 5 or Excel 4.0 file. TXLSWriter::Write
 * chooses the version and hands it to a fresh TImpl. TImpl::Write first settles everything that
 * can fail or that the globals must name before the stream is opened: the row limits, the code
 * page of 8-bit texts, which defined names can be carried, and what each formula becomes. For
 * Excel 5 and 97 it then writes the globals substream, whose BOUNDSHEET offset fields are patched
 * later, followed by the chart sheets kept from reading and each worksheet; Excel 4.0 gets a
 * single sheet substream. Counters filled along the way (cut texts, formulas written as values,
 * replaced characters) are reported through ShowMessage only after the stream closes, and any
 * exception abandons the stream.
 */
#include "workbook/XLSWriter.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/core/Codepage.h"
#include "workbook/DecodeFormula.h"
#include "workbook/MSODrawing.h"
#include "workbook/XLSRecordBuilder.h"
#include "workbook/XLSRecords.h"
#include "workbook/XLSStrings.h"
#include "workbook/XLSWorkbook.h"

namespace qv {

namespace {

// The default XF records of a new workbook, as the versions write them.
const char* const kXF97[] = {
    "00000000F5FF200000000000000000000000C020", "01000000F5FF200000F40000000000000000C020",
    "02000000F5FF200000F40000000000000000C020", "00000000F5FF200000F40000000000000000C020",
    "000000000100200000000000000000000000C020", "00002A00F5FF200000000000000000000000C020",
    "00002B00F5FF200000000000000000000000C020", "00002C00F5FF200000000000000000000000C020",
    "00002D00F5FF200000000000000000000000C020", "00000900F5FF200000000000000000000000C020"};
// Ten rows per table, one for each group that defaultRow maps the 21 default XF indexes onto.
// Excel 97 rows are 40 hex digits (20 bytes), Excel 5 rows 16 bytes and Excel 4.0 rows 12 bytes,
// the same sizes that xfs writes for the workbook's own formats.
const char* const kXF5[] = {"00000000F5FF2000C020000000000000", "01000000F5FF20F4C020000000000000",
                            "02000000F5FF20F4C020000000000000", "00000000F5FF20F4C020000000000000",
                            "0000000001002000C020000000000000", "00002A00F5FF20F8C020000000000000",
                            "00002B00F5FF20F8C020000000000000", "00002C00F5FF20F8C020000000000000",
                            "00002D00F5FF20F8C020000000000000", "00000900F5FF20F8C020000000000000"};
const char* const kXF4[] = {"0000F5FF200000CE00000000", "0100F5FF20F400CE00000000",
                            "0200F5FF20F400CE00000000", "0000F5FF20F400CE00000000",
                            "00000100200000CE00000000", "0008F5FF20F800CE00000000",
                            "0006F5FF20F800CE00000000", "000CF5FF20F800CE00000000",
                            "000AF5FF20F800CE00000000", "000DF5FF20F800CE00000000"};

// Turns hexadecimal text into bytes, two digits per byte with the high digit first. Characters
// other than 0-9 and uppercase A-F are skipped, and a trailing unpaired digit is dropped: "0A1"
// gives the single byte 0x0A.
std::string hexBytes(const char* hex) {
  std::string out;
  int hi = -1;
  for (const char* p = hex; *p; ++p) {
    int v;
    char c = *p;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    // hi holds the first digit of a pair and is -1 between pairs, so a skipped character never
    // splits a pair.
    if (hi < 0) {
      hi = v;
    } else {
      out += static_cast<char>(hi * 16 + v);
      hi = -1;
    }
  }
  return out;
}

// The XF table rows by default XF index: 0; 1, 2; 3, 4; 5-14; 15; 16-20.
int defaultRow(int xf) {
  if (xf == 0) return 0;
  if (xf <= 2) return 1;
  if (xf <= 4) return 2;
  if (xf <= 14) return 3;
  if (xf == 15) return 4;
  return 5 + (xf - 16);
}

// Token forms that differ: Excel 97, Excel 5, Excel 2.1-4.0.
int tokenFamily(TExcelVersion v) { return v >= xvExcel97 ? 2 : v == xvExcel50 ? 1 : 0; }

}  // namespace

// Used for one file: the planning steps fill fields that the writing steps read later, so a TImpl
// is built per Write call.
class TXLSWriter::TImpl {
 public:
  // Keeps a reference to the workbook, which must outlive the writer.
  TImpl(TXLSWorkbook& wb, TExcelVersion v) : wb_(wb), v_(v) {}

  void Write(const std::string& fileName, TStream* target);

 private:
  // True for Excel 97 and later; it picks the BIFF8 layouts throughout the writer.
  bool b8() const { return v_ >= xvExcel97; }
  // The default empty builder gives a record with no body, as EOF and OBJPROJ need.
  void rec(uint16_t id, const TRecordBuilder& b = {}) { s_.WriteRecord(id, b.Str()); }
  // The value is truncated to 16 bits.
  void word(uint16_t id, unsigned v) { s_.WriteWordRecord(id, static_cast<uint16_t>(v)); }
  void boolean(uint16_t id, bool v) { word(id, v ? 1 : 0); }
  void bof(uint16_t type);
  // An 8-bit text for Excel 4.0 and 5 in the file's code page (one byte a
  // character), cut to max characters; the characters written that the
  // page lacks are counted (those cut away are not written, so not
  // counted).
  std::string text8(const std::string& utf8, size_t max, bool* cut = nullptr) {
    // replaced_ accumulates over every call, so the final message counts the whole file.
    return EncodeCodepage(codepage_, utf8, &replaced_, max, cut);
  }
  // A cell text or string result of Excel 4.0 and 5, which hold at most
  // 255 characters; longer ones are cut there and counted.
  std::string cellText8(const std::string& utf8) {
    // The cut flag is set only when the text was longer than 255 characters.
    bool cut = false;
    std::string b = text8(utf8, 255, &cut);
    if (cut) ++cutTexts_;
    return b;
  }
  // A counted string as the version writes it; with countCut a text cut
  // to what the count holds is counted among the cut texts.
  void counted(TRecordBuilder& b, const std::string& t, bool count16, bool countCut = false) {
    // Excel 97 hands the text to AppendBIFF8String with the workbook's WriteUnicodeStrings choice.
    // Older versions write a one- or two-byte count of the 8-bit bytes followed by the bytes.
    if (b8()) {
      bool cut = false;
      AppendBIFF8String(b.Str(), t, count16, wb_.WriteUnicodeStrings, &cut);
      if (cut && countCut) ++cutTexts_;
    } else {
      // In 8-bit versions a text cut here is not added to cutTexts_, even with countCut; only its
      // replaced characters are counted, through text8.
      std::string x = text8(t, count16 ? 0xFFFF : 0xFF);
      if (count16)
        b.U16(static_cast<unsigned>(x.size()));
      else
        b.U8(static_cast<unsigned>(x.size()));
      b.Bytes(x);
    }
  }
  int cellXF(int format) const;
  int columnXF(int format) const;
  // The sheets the version writes (Excel 4.0: the first only).
  int sheetsWritten() const {
    // std::min gives 0 when the workbook has no sheets, so the loops that use it do nothing.
    return v_ <= xvExcel40 ? std::min(1, wb_.Sheets.Count()) : wb_.Sheets.Count();
  }
  void checkRows();
  void chooseCodepage();
  void planNames();
  void planFormulas();
  void externSheets5();
  void names5();
  // Formula text in this version's tokens, or "" when the encoder refuses
  // it or its tokens read back as another formula.
  std::string encodeAnew(const std::string& text, int col, int row);
  std::string formulaText(const TFormulaCell& c);
  unsigned fontCharset(unsigned charset) const;

  void globals();
  void fonts();
  void formats();
  void xfs();
  void styles();
  void names();
  void window1(int chartSheets);
  void calcSettings(const TSheet& sh);
  void gridSettings(const TSheet& sh);
  void wsbool(const TSheet& sh);
  void pageSetup(const TPrintSettings& ps);
  void dimensions(const TSheet& sh);
  void window2(const TSheet& sh, bool first);
  void selection();
  void sheetStart(TSheet& sh, int index);
  void cells(TSheet& sh);
  void formulaCell(TFormulaCell& c);
  void stringRecord(const std::string& text);
  void sheetEnd(TSheet& sh, int index);
  void drawings(TSheet& sh);
  void validations(TSheet& sh);
  void mergedCells(TSheet& sh);
  void hyperlinks(TSheet& sh);
  void excel4();

  TXLSWorkbook& wb_;
  TExcelVersion v_;
  TXLSStream s_;
  // When false, 21 default XF records precede the workbook's formats, so format i is written as XF
  // i + 21.
  bool readRoad_ = false;              // the XF records read stand in the collection
  // Each entry is the stream position of the 4-byte offset field of a BOUNDSHEET record. globals
  // fills the list, and Write patches each field when the sheet's substream starts.
  std::vector<int64_t> sheetOffsets_;  // BOUNDSHEET offset fields of the sheets
  // The same for the chart sheets kept from reading; their BOUNDSHEET records come before those of
  // the worksheets.
  std::vector<int64_t> chartOffsets_;
  // Counts the drawings written so far; drawing n uses shapeBases_[n - 1].
  int nextDrawing_ = 0;
  // The first shape id of each drawing, one per sheet that has objects, in sheet order.
  std::vector<uint32_t> shapeBases_;
  // The number of drawing objects on each sheet; drawings() writes nothing for a sheet whose count
  // is 0.
  std::vector<int> objectsPerSheet_;
  // The code page of 8-bit texts (Excel 4.0 and 5) and the characters it
  // could not hold.
  int codepage_ = 1252;
  // Counted across texts and re-encoded formulas, and reported after Close.
  size_t replaced_ = 0;
  // Cell texts and string results cut to what the version holds: 255
  // characters before Excel 97, 65535 in Excel 97.
  int cutTexts_ = 0;
  // Formula texts decoded while choosing the code page, for encoding the
  // formulas anew in this version's form.
  std::unordered_map<const TFormulaCell*, std::string> formulaTexts_;
  // What each formula cell is written as: its tokens in this version's
  // form, or its value (with the shared-string index of a string value of
  // Excel 97, which goes into the table before it is written).
  struct TFormulaPlan {
    // Extra holds the bytes written after the tokens; it is cleared when the tokens are encoded
    // anew.
    std::string Tokens, Extra;
    bool AsValue = false;
    // Set only for Excel 97 string results that are written as values.
    uint32_t StringIndex = 0;
  };
  // Keyed by cell address, so cells must stay in place between planFormulas and cells().
  std::unordered_map<const TFormulaCell*, TFormulaPlan> plans_;
  int asValues_ = 0;                       // formulas written as their values
  std::vector<std::string> asValueCells_;  // the first of them, as Sheet!A1
  bool sheetRefs5_ = false;                // an Excel 5 formula refers to a sheet
  // The definitions of the defined names in this version's form, and
  // whether every name could be carried (else no name is written, and the
  // formulas that use names are written as their values).
  std::vector<std::string> nameTokens_;
  // False for Excel 4.0 and whenever one definition cannot be re-encoded.
  bool namesCarried_ = false;
  // When set, globals writes the Excel 5 link table ahead of the NAME records.
  bool nameSheetRefs5_ = false;  // an Excel 5 name refers to a sheet
};

// Three layouts. Excel 4.0 uses BOF4 with three words. Excel 5 uses BOF8 with version 0x0500 and
// four words. Excel 97 uses version 0x0600 and adds two 32-bit fields, the first of which is 0x10
// when IsMac is set.
void TXLSWriter::TImpl::bof(uint16_t type) {
  if (v_ <= xvExcel40) {
    s_.WriteRecord(biff::BOF4, TRecordBuilder().U16(0).U16(type).U16(6319).Str());
  } else if (v_ == xvExcel50) {
    s_.WriteRecord(biff::BOF8, TRecordBuilder().U16(0x0500).U16(type).U16(3515).U16(1998).Str());
  } else {
    s_.WriteRecord(biff::BOF8, TRecordBuilder()
                                   .U16(0x0600)
                                   .U16(type)
                                   .U16(6319)
                                   .U16(1997)
                                   .U32(wb_.IsMac ? 0x10 : 0)
                                   .U32(262)
                                   .Str());
  }
}

// Out-of-range formats fall back to XF 15. Otherwise the index is shifted past the default XFs
// when those are written: format 3 of a new workbook becomes XF 24, and format -1 becomes XF 15.
int TXLSWriter::TImpl::cellXF(int format) const {
  if (format < 0 || format >= wb_.Formats.Count()) return 15;
  return readRoad_ ? format : format + 21;
}

// Gives the same XF as cellXF for every format index: negative or too-large indexes give 15, and
// the others give format or format + 21.
int TXLSWriter::TImpl::columnXF(int format) const {
  if (format < 0) return 15;
  if (readRoad_) return format < wb_.Formats.Count() ? format : 15;
  return format < wb_.Formats.Count() ? format + 21 : 15;
}

// Rows the version can hold: a write never makes a file that its version
// cannot hold, so a sheet with rows past the limit (cells or row records)
// is refused before anything is written, naming the sheet and the limit.
void TXLSWriter::TImpl::checkRows() {
  // Example: Excel 5 holds 16384 rows, so a row record at 0-based row 16384 gives last = 16384 >=
  // limit, and the message reports 16385 rows.
  const int limit = MaxRows(v_);
  for (int i = 0; i < sheetsWritten(); ++i) {
    TSheet& sh = wb_.Sheets.GetItem(i);
    // Refreshes LastRow before it is read.
    sh.CalcDimensions();
    // An empty sheet starts at -1, so only its row records can exceed the limit.
    int last = sh.Cells.Count() > 0 ? sh.LastRow : -1;
    for (const TRowRecord& r : sh.Rows) last = std::max(last, r.Row);
    if (last >= limit) throw EXLSError(TooManyRowsMessage(sh.Name(), last + 1, v_));
  }
}

// Text of a formula whose tokens are written anew for this version.
std::string TXLSWriter::TImpl::formulaText(const TFormulaCell& c) {
  // Prefers the text decoded in chooseCodepage, so a formula is decoded only once. Otherwise it
  // decodes the read tokens relative to the cell's own position.
  auto it = formulaTexts_.find(&c);
  if (it != formulaTexts_.end()) return it->second;
  return wb_.DecodeTokens(c.Tokens, wb_.FormulaVersion, c.Col(), c.Row(), c.Extra);
}

// Excel 4.0 and 5 store 8-bit text in the code page that their CODEPAGE
// record names: the one that holds every character of the texts written
// (1252 when it does), else 1252 and the characters it lacks become "?"
// (counted, and reported once the file is written).
void TXLSWriter::TImpl::chooseCodepage() {
  // Resets every counter and cache before each file. Excel 97 stops here because its texts are
  // Unicode, leaving codepage_ at 1252.
  codepage_ = 1252;
  replaced_ = 0;
  cutTexts_ = 0;
  formulaTexts_.clear();
  if (b8()) return;
  TCodepageChooser chooser;
  chooser.Add(wb_.UserName);
  for (int i = 0; i < wb_.Fonts.Count(); ++i) chooser.Add(wb_.Fonts.Item(i).Name);
  for (int i = 0; i < wb_.Formats.NumberFormatCount(); ++i)
    chooser.Add(wb_.Formats.NumberFormatText(i));
  // Formula texts matter for the page only when the tokens will be encoded anew. Array formulas
  // are skipped because planFormulas writes them as values when the forms differ.
  const bool reencode = tokenFamily(wb_.FormulaVersion) != tokenFamily(v_);
  for (int i = 0; i < sheetsWritten(); ++i) {
    TSheet& sh = wb_.Sheets.GetItem(i);
    // Excel 4.0 writes no sheet name, so the name does not affect the choice of page.
    if (v_ > xvExcel40) chooser.Add(sh.Name());
    chooser.Add(sh.PrintSettings.Header());
    chooser.Add(sh.PrintSettings.Footer());
    sh.Cells.ForEach([&](TCell& c) {
      const int type = c.CellType();
      if (type == ctString) {
        chooser.Add(wb_.Sheets.SST.GetString(static_cast<TStringCell&>(c).Index));
      } else if (type >= ctNumberFormula) {
        // String results are written as text too (as STRING or LABEL), so they take part in the
        // choice.
        if (type == ctStringFormula) chooser.Add(static_cast<TStringFormulaCell&>(c).Value);
        if (reencode && type != ctArrayFormula) {
          auto& f = static_cast<TFormulaCell&>(c);
          std::string text = formulaText(f);
          chooser.Add(text);
          // The cached text is keyed by cell address and reused by formulaText in planFormulas.
          formulaTexts_.emplace(&f, std::move(text));
        }
      }
    });
  }
  // With no texts added, or when every text fits, this is the page the chooser settles on; the
  // file's CODEPAGE record names it.
  codepage_ = chooser.Choose().Codepage;
}

// Temporarily switches the workbook's shared encoder to this version and code page and encodes
// with room for 8000 bytes. It then decodes the tokens back and keeps them only when the round
// trip reproduces the text. The encoder's version and page are restored on both success and
// EXLSError.
std::string TXLSWriter::TImpl::encodeAnew(const std::string& text, int col, int row) {
  const TExcelVersion keep = wb_.Encoder.Version;
  const int keepPage = wb_.Encoder.Codepage;
  wb_.Encoder.Version = v_;
  wb_.Encoder.Codepage = codepage_;
  // Reset so that only this formula's replaced characters are added, and only when its tokens are
  // accepted.
  wb_.Encoder.Replaced = 0;
  std::string tokens;
  try {
    tokens = wb_.Encoder.Encode(text, 8000);
    // Tokens that read back as another formula are never written (the
    // texts of Excel 5 and 4.0 as the file's code page holds them:
    // characters it lacks are counted and reported apart).
    std::string expected = text;
    // For 8-bit versions the expected text has passed through the code page and back. A character
    // that the page lacks already reads as "?", so the substitution alone does not reject the
    // formula.
    if (!b8()) expected = DecodeCodepage(codepage_, EncodeCodepage(codepage_, text, nullptr));
    // The decoder uses the encoder's list separator, the locale's decimal separator and the cell's
    // position, so relative references decode to the same text they were encoded from.
    TDecodeOptions o;
    o.ListSeparator = wb_.Encoder.ListSeparator;
    o.DecimalSeparator = wb_.Locale.Format.DecimalSeparator;
    o.BaseCol = col;
    o.BaseRow = row;
    o.Codepage = codepage_;
    const std::string back = DecodeFormulaTokens(
        v_, tokens,
        [this](int kind, int index, int nameIndex) { return wb_.NameText(kind, index, nameIndex); },
        o);
    // Any difference leaves the tokens empty, which callers take to mean "write as a value".
    if (back != expected)
      tokens.clear();
    else
      replaced_ += wb_.Encoder.Replaced;
  } catch (const EXLSError&) {
    tokens.clear();
  }
  // Restored so that formulas typed later encode in the workbook's own version.
  wb_.Encoder.Version = keep;
  wb_.Encoder.Codepage = keepPage;
  return tokens;
}

// The defined names this version writes: Excel 97 to Excel 97 as read;
// otherwise each definition is encoded anew from its text (in Excel 5
// always, since its references to sheets go through this file's link
// table). When one cannot be, no name is written. Excel 4.0 files get none.
void TXLSWriter::TImpl::planNames() {
  const TNameDefs& nd = wb_.NameDefs;
  nameTokens_.clear();
  nameSheetRefs5_ = false;
  // Excel 4.0 carries no names; returning with the list empty makes every formula that uses a name
  // be written as its value.
  namesCarried_ = v_ > xvExcel40;
  if (!namesCarried_) return;
  const bool otherForm = tokenFamily(wb_.FormulaVersion) != tokenFamily(v_);
  // Same token form and Excel 97: the definitions are copied as read, with no re-encoding.
  if (!otherForm && b8()) {
    for (const TWorkbookName& n : nd.Names) nameTokens_.push_back(n.Tokens);
    return;
  }
  // Area names made in this program hold Excel 97 tokens; Excel 5 files
  // carry only the names read from a file.
  for (int i = 0; i < wb_.AreaNames.Count(); ++i)
    if (wb_.AreaNames.Item(i).LinkedName < 0 && !b8()) namesCarried_ = false;
  for (const TWorkbookName& n : nd.Names) {
    if (!namesCarried_) break;
    // Each definition is decoded at base cell 0,0 and encoded anew. One failure clears
    // namesCarried_, the loop stops at the next pass, and the cleanup below drops every token
    // already made.
    std::string tokens = encodeAnew(wb_.DecodeTokens(n.Tokens, wb_.FormulaVersion, 0, 0), 0, 0);
    if (tokens.empty()) namesCarried_ = false;
    // Checked on the new Excel 5 tokens, because these are what reach the file's link table.
    if (v_ == xvExcel50 && (TokenLinks(v_, tokens) & lkSheets)) nameSheetRefs5_ = true;
    nameTokens_.push_back(std::move(tokens));
  }
  if (!namesCarried_) nameTokens_.clear();
}

// Decides, before anything is written, what each formula becomes in this
// version: its tokens as read when they are of this version's form, else
// tokens encoded anew from its text; its value when the version cannot hold
// it (names that are not carried, other sheets in Excel 4.0, array formulas
// of another form, functions that came after the version) or when the
// encoder refuses its text or writes tokens that read back as another
// formula. Encoding first registers the sheets that formulas refer to, so
// that the link tables of the globals name them.
void TXLSWriter::TImpl::planFormulas() {
  plans_.clear();
  asValues_ = 0;
  asValueCells_.clear();
  sheetRefs5_ = false;
  const bool otherForm = tokenFamily(wb_.FormulaVersion) != tokenFamily(v_);
  for (int i = 0; i < sheetsWritten(); ++i) {
    TSheet& sh = wb_.Sheets.GetItem(i);
    sh.Cells.ForEach([&](TCell& cell) {
      const int type = cell.CellType();
      if (type < ctNumberFormula) return;
      auto& c = static_cast<TFormulaCell&>(cell);
      TFormulaPlan plan;
      // The tokens as read are the default; the branches below replace them or mark the cell as a
      // value.
      plan.Tokens = c.Tokens;
      plan.Extra = c.Extra;
      // Links are taken from the original tokens in FormulaVersion form, before any re-encoding.
      const int links = TokenLinks(wb_.FormulaVersion, c.Tokens);
      if (type == ctArrayFormula && otherForm) {
        plan.AsValue = true;
      } else if ((links & lkNames) && !namesCarried_) {
        plan.AsValue = true;
      } else if ((links & lkSheets) && v_ <= xvExcel40) {
        plan.AsValue = true;  // an Excel 4.0 file holds one sheet
      } else if (otherForm || (v_ == xvExcel50 && (links & lkSheets))) {
        plan.Tokens = encodeAnew(formulaText(c), c.Col(), c.Row());
        plan.Extra.clear();
        // An empty result from encodeAnew means it was refused or did not read back the same.
        plan.AsValue = plan.Tokens.empty();
      }
      // Functions that came after the version are unknown to its readers.
      if (!plan.AsValue && HighestFunction(v_, plan.Tokens) > LastFunctionOf(v_))
        plan.AsValue = true;
      if (plan.AsValue) {
        ++asValues_;
        // Only the first ten cells are named; asValues_ still counts every one.
        if (asValueCells_.size() < 10)
          asValueCells_.push_back(QuotedSheetName(sh.Name()) + "!" +
                                  RefToText(c.Col(), c.Row(), false, false));
        // An Excel 97 string value is added to the shared strings now, so the table written in
        // globals already holds it.
        if (b8() && type == ctStringFormula)
          plan.StringIndex = wb_.Sheets.SST.AddString(static_cast<TStringFormulaCell&>(c).Value);
      } else if (v_ == xvExcel50 && (TokenLinks(v_, plan.Tokens) & lkSheets)) {
        sheetRefs5_ = true;
      }
      plans_.emplace(&c, std::move(plan));
    });
  }
}

void TXLSWriter::TImpl::Write(const std::string& fileName, TStream* target) {
  // The read XF records are reused only when a file was read and at least 16 formats exist;
  // otherwise the default XFs are written first.
  readRoad_ = !wb_.NotRead && wb_.Formats.Count() >= 16;
  // The order matters. checkRows refuses before anything is opened. chooseCodepage sets the page
  // that encodeAnew uses. planNames decides namesCarried_, which planFormulas tests.
  checkRows();
  chooseCodepage();
  planNames();
  planFormulas();
  s_.TargetStream = target;
  s_.ExtraObjects = wb_.PreserveMacros ? &wb_.ExtraObjects : nullptr;
  s_.OpenWrite(fileName, v_);
  // Example: 1000 cells give 65536 + 20000 bytes, plus the string pool and 4 bytes per shared
  // string.
  size_t estimate = 65536;
  for (int i = 0; i < wb_.Sheets.Count(); ++i)
    estimate += static_cast<size_t>(wb_.Sheets.GetItem(i).Cells.Count()) * 20;
  s_.Reserve(estimate + wb_.Sheets.SST.PoolSize() +
             static_cast<size_t>(wb_.Sheets.SST.Count()) * 4);
  // The shared string table breaks records at this version's body limit while writing; the
  // workbook's own limit is put back on both paths.
  wb_.Sheets.SST.MaxRecordSize = MaxRecordBody(v_);
  try {
    if (v_ <= xvExcel40) {
      excel4();
    } else {
      globals();
      // Chart sheets kept from reading (Excel 97 only).
      if (b8()) {
        // Kept chart sheets come first, in the same order as their BOUNDSHEET records, and each is
        // patched to the position where its BOF starts.
        for (int i = 0; i < wb_.InFileCharts.Count(); ++i) {
          s_.PatchLong(chartOffsets_[static_cast<size_t>(i)], static_cast<uint32_t>(s_.Position()));
          bof(biff::stChart);
          wb_.InFileCharts.Item(i).WriteAll(s_);
          rec(biff::EOF_);
        }
      }
      for (int i = 0; i < wb_.Sheets.Count(); ++i) {
        TSheet& sh = wb_.Sheets.GetItem(i);
        // Recomputed so that DIMENSIONS matches the current cells.
        sh.CalcDimensions();
        s_.PatchLong(sheetOffsets_[static_cast<size_t>(i)], static_cast<uint32_t>(s_.Position()));
        sheetStart(sh, i);
        cells(sh);
        sheetEnd(sh, i);
      }
    }
  } catch (...) {
    wb_.Sheets.SST.MaxRecordSize = wb_.MaxRecordSize();
    s_.Abandon();
    throw;
  }
  wb_.Sheets.SST.MaxRecordSize = wb_.MaxRecordSize();
  s_.Close();
  // Messages come after Close, so they are shown only for a file that was written.
  if (cutTexts_ > 0 && b8())
    wb_.ShowMessage(Format("%d text(s) longer than 65535 characters were cut to fit in the %s file",
                           cutTexts_, VersionName(v_)));
  else if (cutTexts_ > 0)
    wb_.ShowMessage(Format("%d text(s) longer than 255 characters were cut to 255 in the %s file",
                           cutTexts_, VersionName(v_)));
  if (asValues_ > 0) {
    std::string cells;
    // The cells are joined with ", ", and ", ..." follows when more than ten were written as
    // values: 12 cells give ten names then ", ...".
    for (const std::string& c : asValueCells_) cells += (cells.empty() ? "" : ", ") + c;
    if (asValues_ > static_cast<int>(asValueCells_.size())) cells += ", ...";
    wb_.ShowMessage(Format("%d formula(s) written as values: %s", asValues_, cells));
  }
  if (replaced_ > 0)
    wb_.ShowMessage(Format(
        "%d character(s) fit no single Windows code page and were written as \"?\" (code page "
        "1252)",
        static_cast<int>(replaced_)));
}

// ---------------------------------------------------------------------------
// Workbook globals

void TXLSWriter::TImpl::globals() {
  const int sheets = wb_.Sheets.Count();
  // Kept chart sheets are written only in Excel 97.
  const int chartSheets = b8() ? wb_.InFileCharts.Count() : 0;
  const bool extra = wb_.PreserveMacros && wb_.ExtraObjects.Count() > 0;
  bof(biff::stGlobals);

  // WRITEACCESS: 112 bytes filled with blanks.
  {
    // The body is always 112 bytes: the user name is copied over the start and the rest stays
    // blank.
    std::string body(112, ' ');
    TRecordBuilder u;
    if (b8()) {
      // Names outside Latin-1 take two bytes per character, so they are cut to 54 characters
      // rather than 109, which keeps the count and the characters within the 112 bytes.
      bool wide = !FitsLatin1(wb_.UserName);
      size_t n = 0;
      std::string chars;
      n = AppendBIFF8Chars(chars, wb_.UserName, wide, wide ? 54 : 109);
      u.U16(static_cast<unsigned>(n)).Bytes(chars);
    } else {
      // A count byte plus at most 111 bytes fills at most 112.
      std::string t = text8(wb_.UserName, 111);
      u.U8(static_cast<unsigned>(t.size())).Bytes(t);
    }
    std::memcpy(body.data(), u.Str().data(), std::min<size_t>(u.Size(), body.size()));
    s_.WriteRecord(biff::WRITEACCESS, body);
  }
  // Excel 97 strings are Unicode; older files carry 8-bit text in the
  // code page chosen for their texts.
  word(biff::CODEPAGE, b8() ? 1200 : static_cast<unsigned>(codepage_));
  if (b8()) {
    word(biff::DSF, 0);
    TRecordBuilder tab;
    // TABID lists one id per sheet, chart sheets included, numbered from 1.
    for (int i = 1; i <= sheets + chartSheets; ++i) tab.U16(static_cast<unsigned>(i));
    rec(biff::TABID, tab);
    // The project records are written only when macro objects are kept and there are any.
    if (extra) {
      rec(biff::OBJPROJ);
      TRecordBuilder cn;
      cn.U16(12).U8(0).Bytes("ThisWorkbook");
      rec(biff::CODENAME, cn);
      word(biff::FNGROUPCOUNT, 14);
    }
  }
  boolean(biff::WINDOWPROTECT, wb_.BookProtected);
  bool anyProtected = false;
  // A single PROTECT record is written when any sheet is protected.
  for (int i = 0; i < sheets; ++i)
    anyProtected |= wb_.Sheets.GetItem(i).Options.Contains(soProtected);
  if (anyProtected) word(biff::PROTECT, 1);
  word(biff::PASSWORD, 0);
  if (b8()) {
    boolean(biff::PROT4REV, wb_.Prot4Rev);
    word(biff::PROT4REVPASS, 0);
  }
  // window1 receives the chart sheet count so that the selected tab skips past the kept chart
  // sheets.
  window1(chartSheets);
  boolean(biff::BACKUP, wb_.Backup);
  word(biff::HIDEOBJ, wb_.OptionsDialog.ShowObjects);
  boolean(biff::DATEMODE, wb_.Date1904);
  // PRECISION is 0 when precision as displayed is on and 1 otherwise.
  word(biff::PRECISION, wb_.OptionsDialog.PrecisionAsDisplayed ? 0 : 1);
  boolean(biff::REFRESHALL, wb_.RefreshAll);
  boolean(biff::BOOKBOOL, wb_.OptionsDialog.SaveExtLinkVal);
  fonts();
  formats();
  xfs();
  styles();
  // Only Excel 5 writes PALETTE: 56 colours from entries 8 to 63, each cut to its low 24 bits.
  if (v_ == xvExcel50) {
    TRecordBuilder p;
    p.U16(56);
    for (int i = 8; i < 64; ++i) p.U32(wb_.Palette[static_cast<size_t>(i)] & 0xFFFFFF);
    rec(biff::PALETTE, p);
  }
  if (b8()) word(biff::USESELFS, 0);

  // BOUNDSHEET: offsets are patched when each substream starts.
  auto boundSheet = [&](const std::string& name, unsigned options) {
    TRecordBuilder b;
    b.U32(0).U16(options);
    if (b8()) {
      std::string chars;
      size_t n = AppendBIFF8Chars(chars, name, wb_.WriteUnicodeStrings, 255);
      b.U8(static_cast<unsigned>(n)).Bytes(chars);
    } else {
      std::string t = text8(name, 255);
      b.U8(static_cast<unsigned>(t.size())).Bytes(t);
    }
    // The 4 added bytes skip the record header (id and length), so the position points at the
    // offset field itself.
    int64_t at = s_.Position() + 4;
    rec(biff::BOUNDSHEET, b);
    return at;
  };
  chartOffsets_.clear();
  sheetOffsets_.clear();
  // Chart sheets come first; Write patches chartOffsets_ before sheetOffsets_ in this same order.
  for (int i = 0; i < chartSheets; ++i)
    chartOffsets_.push_back(boundSheet(wb_.InFileCharts.Item(i).Name, 0x0200));
  for (int i = 0; i < sheets; ++i)
    sheetOffsets_.push_back(boundSheet(wb_.Sheets.GetItem(i).Name(), 0));
  // The Excel 5 link table is written before the names only when a name refers to a sheet.
  if (v_ == xvExcel50) {
    if (nameSheetRefs5_) externSheets5();
    names5();
  }

  if (b8()) {
    // A new workbook writes 1 and the locale's country code; a read one writes back the two values
    // it was read with.
    if (wb_.NotRead)
      rec(biff::COUNTRY,
          TRecordBuilder().U16(1).U16(static_cast<unsigned>(wb_.Locale.CountryCode)));
    else
      rec(biff::COUNTRY, TRecordBuilder()
                             .U16(static_cast<unsigned>(wb_.Country[0]))
                             .U16(static_cast<unsigned>(wb_.Country[1])));
    names();
    // The drawing group, when any sheet has notes, pictures or charts.
    objectsPerSheet_.assign(static_cast<size_t>(sheets), 0);
    std::vector<int> perDrawing;
    for (int i = 0; i < sheets; ++i) {
      TSheet& sh = wb_.Sheets.GetItem(i);
      int n = sh.Notes.Count() + sh.SheetPictures.Count() + sh.Charts.Count();
      for (int k = 0; k < sh.InFileCharts.Count(); ++k)
        if (!sh.InFileCharts.Item(k).Records.empty()) ++n;
      objectsPerSheet_[static_cast<size_t>(i)] = n;
      if (n > 0) perDrawing.push_back(n);
    }
    // The bases are computed from the same per-drawing counts as the group, so drawing ids and
    // shape ids agree.
    shapeBases_ = TMSOWriteDrawing::ShapeIdBases(perDrawing);
    nextDrawing_ = 0;
    if (!perDrawing.empty()) {
      std::string group = TMSOWriteDrawing::WriteGroup(perDrawing, wb_.Pictures);
      // The drawing group can exceed one record, so it goes out through continue records of at
      // most 8224 bytes.
      s_.BeginContinueRecord(8224);
      s_.WriteHeader(biff::MSODRAWINGGROUP, 0);
      s_.WriteData(group);
      s_.EndContinueRecord();
    }
    // Written after planFormulas, so string values of formulas written as values are already in
    // the table.
    wb_.Sheets.SST.Write(s_);
  }
  rec(biff::EOF_);
}

// The link table of Excel 5 formulas that refer to other sheets, which
// Excel 5 keeps in each sheet substream: EXTERNCOUNT, then one EXTERNSHEET
// per sheet, in sheet order, each naming a sheet of this workbook (type 3).
// A 3-D reference to sheet n refers to record n + 1 (as the index
// -(n + 1)) and to the sheet's position n.
void TXLSWriter::TImpl::externSheets5() {
  // One EXTERNSHEET per sheet in sheet order, so record n + 1 refers to sheet position n.
  word(biff::EXTERNCOUNT, static_cast<unsigned>(wb_.Sheets.Count()));
  for (int i = 0; i < wb_.Sheets.Count(); ++i) {
    // Each sheet name is cut to 255 bytes in the file's code page; its length byte precedes the
    // type byte.
    const std::string name = text8(wb_.Sheets.GetItem(i).Name(), 255);
    rec(biff::EXTERNSHEET,
        TRecordBuilder().U8(static_cast<unsigned>(name.size())).U8(3).Bytes(name));
  }
}

// NAME records of Excel 5: the layout of Excel 97 with the name as 8-bit
// text and no encoding byte, and the definitions in Excel 5 tokens.
void TXLSWriter::TImpl::names5() {
  // When names are not carried, Excel 5 files get no NAME records at all.
  if (!namesCarried_) return;
  const TNameDefs& nd = wb_.NameDefs;
  for (size_t i = 0; i < nd.Names.size(); ++i) {
    const TWorkbookName& n = nd.Names[i];
    const std::string text = text8(n.Name, 255);
    // nameTokens_ holds one entry per defined name in the same order, as planNames pushes them.
    const std::string& tokens = nameTokens_[i];
    // The layout is options, shortcut, name length, token length, a zero word, the tab index, four
    // zero bytes, the name, then the tokens.
    rec(biff::NAME, TRecordBuilder()
                        .U16(n.Options)
                        .U8(n.Shortcut)
                        .U8(static_cast<unsigned>(text.size()))
                        .U16(static_cast<unsigned>(tokens.size()))
                        .U16(0)
                        .U16(static_cast<unsigned>(n.TabIndex))
                        .U32(0)
                        .Bytes(text)
                        .Bytes(tokens));
  }
}

// The character set of an Excel 5 font: readers take a font's character
// set for the code page of the texts in its cells, so an ANSI font says the
// set of the file's code page when that is not 1252.
unsigned TXLSWriter::TImpl::fontCharset(unsigned charset) const {
  // Excel 97 and fonts that already name a set keep their charset. Example: an ANSI font written
  // with code page 1251 gets set 204.
  if (b8() || charset != 0) return charset;
  switch (codepage_) {
    case 1250:
      return 238;
    case 1251:
      return 204;
    case 1253:
      return 161;
    case 1254:
      return 162;
    case 1255:
      return 177;
    case 1256:
      return 178;
    case 1257:
      return 186;
    case 1258:
      return 163;
    case 874:
      return 222;
    default:
      return 0;
  }
}

void TXLSWriter::TImpl::fonts() {
  for (int i = 0; i < wb_.Fonts.Count(); ++i) {
    // The skipped index still counts, so font 5 of the list is written as the fifth record.
    if (i == 4) continue;  // BIFF has no font number 4
    const TXFont& f = wb_.Fonts.Item(i);
    TRecordBuilder b;
    // Size is clamped to 1..409 points and stored in twentieths: 10 points gives 200.
    b.U16(static_cast<unsigned>(std::clamp(f.Size, 1, 409) * 20));
    // Excel 4.0 keeps style and underline as bits of one option word: bold 1, italic 2, underline
    // 4, strikeout 8.
    if (v_ <= xvExcel40) {
      unsigned o = 0;
      if (f.Style.Contains(xfsBold)) o |= 1;
      if (f.Style.Contains(xfsItalic)) o |= 2;
      if (f.Underline != xulNone) o |= 4;
      if (f.Style.Contains(xfsStrikeOut)) o |= 8;
      b.U16(o).U16(f.Color);
      counted(b, f.Name, false);
      rec(biff::FONT3, b);
      continue;
    }
    // Later versions give bold as a weight (700 or 400) and underline as its own byte, looked up
    // in kUnderline by the underline value, which covers indexes 0 to 4.
    unsigned o = 0;
    if (f.Style.Contains(xfsItalic)) o |= 2;
    if (f.Style.Contains(xfsStrikeOut)) o |= 8;
    static const unsigned kUnderline[] = {0, 1, 2, 0x21, 0x22};
    b.U16(o)
        .U16(f.Color)
        .U16(f.Style.Contains(xfsBold) ? 700 : 400)
        .U16(f.SubSuperScript)
        .U8(kUnderline[f.Underline])
        .U8(0)
        .U8(fontCharset(f.Charset))
        .U8(0);
    counted(b, f.Name, false);
    rec(biff::FONT, b);
  }
}

void TXLSWriter::TImpl::formats() {
  const TCellFormats& cf = wb_.Formats;
  for (int i = 0; i < cf.NumberFormatCount(); ++i) {
    const std::string& t = cf.NumberFormatText(i);
    TRecordBuilder b;
    // Excel 4.0 refers to formats by position, so every entry is written, with an empty one as
    // "General".
    if (v_ <= xvExcel40) {
      // Excel 4.0 numbers its formats by position: the whole list goes.
      std::string x = text8(t.empty() ? "General" : t, 255);
      b.U16(0).U8(static_cast<unsigned>(x.size())).Bytes(x);
      rec(biff::FORMAT, b);
      continue;
    }
    // Later versions skip empty formats and built-ins below 50 whose text is unchanged. The index
    // is written as the format number so the XFs still refer to it.
    if (t.empty() || (i < 50 && t == TCellFormats::BuiltinNumberFormat(i))) continue;
    b.U16(static_cast<unsigned>(i));
    if (b8()) {
      AppendBIFF8String(b.Str(), t, true, false);
    } else {
      std::string x = text8(t, 255);
      b.U8(static_cast<unsigned>(x.size())).Bytes(x);
    }
    rec(biff::FORMAT, b);
  }
}

void TXLSWriter::TImpl::xfs() {
  const uint16_t id = v_ <= xvExcel40 ? biff::XF4 : biff::XF;
  // 21 default XFs come first, taken from the version's table through defaultRow.
  if (!readRoad_) {
    const char* const* table = b8() ? kXF97 : v_ == xvExcel50 ? kXF5 : kXF4;
    for (int i = 0; i < 21; ++i) s_.WriteRecord(id, hexBytes(table[defaultRow(i)]));
  }
  for (int i = 0; i < wb_.Formats.Count(); ++i) {
    const TCellFormat& f = wb_.Formats.Item(i);
    // The buffer is zeroed and sized for the largest layout; only the 20, 16 or 12 bytes of the
    // version are written.
    uint8_t b[20] = {};
    if (b8()) {
      f.ToXF8(b);
      s_.WriteRecord(id, b, 20);
    } else if (v_ == xvExcel50) {
      f.ToXF5(b);
      s_.WriteRecord(id, b, 16);
    } else {
      f.ToXF4(b);
      s_.WriteRecord(id, b, 12);
    }
  }
}

void TXLSWriter::TImpl::styles() {
  // Read STYLE records are written back unchanged, matching the XF records read.
  if (readRoad_) {
    for (int i = 0; i < wb_.Styles.Count(); ++i) s_.WriteRecord(biff::STYLE, wb_.Styles.Item(i));
    return;
  }
  // A new workbook gets six fixed STYLE records.
  static const char* const kStyles[] = {"108003FF", "118006FF", "128004FF",
                                        "138007FF", "008000FF", "148005FF"};
  for (const char* st : kStyles) s_.WriteRecord(biff::STYLE, hexBytes(st));
}

void TXLSWriter::TImpl::names() {
  TNameDefs& nd = wb_.NameDefs;
  const int sheets = wb_.Sheets.Count();
  // Charts refer to the workbook's own sheets through the internal SUPBOOK.
  if (wb_.ChartCount() > 0) {
    int sb = nd.InternalSupBookIndex(sheets);
    nd.FindOrAddExternSheet(sb, 0, 0);
  }
  bool pendingArea = false;
  for (int i = 0; i < wb_.AreaNames.Count(); ++i)
    pendingArea |= wb_.AreaNames.Item(i).LinkedName < 0;
  // Area names made in this program need the internal SUPBOOK to exist before the tables are
  // written.
  if (pendingArea) nd.InternalSupBookIndex(sheets);
  for (const TSupBook& b : nd.SupBooks) {
    TRecordBuilder r;
    // The internal SUPBOOK writes the current sheet count and its raw marker bytes; an external
    // one writes its sheet count, file name and sheet names.
    if (b.IsInternal()) {
      r.U16(
          static_cast<unsigned>(b.FileName == TNameDefs::InternalSupBook ? sheets : b.SheetCount));
      r.Bytes(b.FileName);
    } else {
      r.U16(static_cast<unsigned>(b.SheetNames.size()));
      AppendBIFF8String(r.Str(), b.FileName, true, false);
      for (const std::string& n : b.SheetNames) AppendBIFF8String(r.Str(), n, true, false);
    }
    rec(biff::SUPBOOK, r);
    for (const TExternName& en : b.Names) {
      TRecordBuilder e;
      e.U16(en.Options).U16(0).U16(0);
      std::string chars;
      size_t n = AppendBIFF8Chars(chars, en.Name, false, 255);
      e.U8(static_cast<unsigned>(n)).Bytes(chars);
      // Tokens follow only for externs whose options are below 2.
      if (en.Options < 2) e.U16(static_cast<unsigned>(en.Tokens.size())).Bytes(en.Tokens);
      rec(biff::EXTERNNAME, e);
    }
  }
  // EXTERNCOUNT and EXTERNSHEET are written even when no name is carried, because formulas and
  // charts use them.
  if (!nd.SupBooks.empty()) word(biff::EXTERNCOUNT, static_cast<unsigned>(nd.SupBooks.size()));
  if (!nd.ExternSheets.empty()) {
    TRecordBuilder e;
    e.U16(static_cast<unsigned>(nd.ExternSheets.size()));
    for (const TExternSheet& x : nd.ExternSheets)
      e.U16(static_cast<unsigned>(x.SupBook))
          .U16(static_cast<unsigned>(x.FirstSheet))
          .U16(static_cast<unsigned>(x.LastSheet));
    rec(biff::EXTERNSHEET, e);
  }
  auto name = [&](uint16_t options, uint8_t shortcut, int ixals, int tab, const std::string& text,
                  const std::string& tokens) {
    std::string chars;
    size_t n = AppendBIFF8Chars(chars, text, false, 255);
    TRecordBuilder r;
    r.U16(options)
        .U8(shortcut)
        .U8(static_cast<unsigned>(n))
        .U16(static_cast<unsigned>(tokens.size()))
        .U16(static_cast<unsigned>(ixals))
        .U16(static_cast<unsigned>(tab))
        .U32(0)
        .Bytes(chars)
        .Bytes(tokens);
    rec(biff::NAME, r);
  };
  if (!namesCarried_) return;
  // The read ExternSheet index is kept only for definitions written as read; re-encoded ones get
  // 0.
  const bool asRead = tokenFamily(wb_.FormulaVersion) == tokenFamily(v_);
  for (size_t i = 0; i < nd.Names.size(); ++i) {
    const TWorkbookName& n = nd.Names[i];
    name(n.Options, n.Shortcut, asRead ? n.ExternSheet : 0, n.TabIndex, n.Name, nameTokens_[i]);
  }
  for (int i = 0; i < wb_.AreaNames.Count(); ++i) {
    const TAreaName& a = wb_.AreaNames.Item(i);
    // Area names made here come after the defined names, with their own Excel 97 tokens.
    if (a.LinkedName < 0) name(a.Options, 0, 0, a.TabIndex, a.AreaName(), a.Tokens);
  }
}

// ---------------------------------------------------------------------------
// Sheets

// WINDOW1: Excel 4.0 has position, size and a hidden flag; later versions
// add the options and the tabs (the selected tab after the chart sheets).
void TXLSWriter::TImpl::window1(int chartSheets) {
  const TWorkbookData& w = wb_.Workbook;
  TRecordBuilder b;
  b.U16(static_cast<unsigned>(w.Left))
      .U16(static_cast<unsigned>(w.Top))
      .U16(static_cast<unsigned>(w.Width))
      .U16(static_cast<unsigned>(w.Height));
  // Excel 4.0 writes only position, size and a hidden byte.
  if (v_ <= xvExcel40) {
    rec(biff::WINDOW1, b.U8(w.Options.Contains(woHidden) ? 1 : 0));
    return;
  }
  unsigned o = 0;
  if (w.Options.Contains(woHidden)) o |= 0x01;
  if (w.Options.Contains(woIconized)) o |= 0x02;
  if (w.Options.Contains(woHScroll)) o |= 0x08;
  if (w.Options.Contains(woVScroll)) o |= 0x10;
  if (w.Options.Contains(woTabs)) o |= 0x20;
  // The selected tab is shifted by the number of chart sheets, because those are listed first.
  rec(biff::WINDOW1,
      b.U16(o).U16(static_cast<unsigned>(w.SelectedTab + chartSheets)).U16(0).U16(1).U16(600));
}

// The calculation settings of a sheet: CALCMODE to SAVERECALC.
void TXLSWriter::TImpl::calcSettings(const TSheet& sh) {
  const TCalcMode cm = wb_.OptionsDialog.CalcMode;
  // cmAutoExTables is written as 0xFFFF.
  word(biff::CALCMODE, cm == cmManual ? 0 : cm == cmAutomatic ? 1 : 0xFFFF);
  // The count comes from the sheet, not from OptionsDialog.
  word(biff::CALCCOUNT, static_cast<unsigned>(sh.CalcCount));
  // 1 for A1 references, 0 when the sheet is in R1C1 mode.
  word(biff::REFMODE, sh.Options.Contains(soR1C1Mode) ? 0 : 1);
  boolean(biff::ITERATION, sh.Options.Contains(soIteration));
  rec(biff::DELTA, TRecordBuilder().F64(sh.Delta));
  boolean(biff::SAVERECALC, wb_.SaveRecalc);
}

// PRINTHEADERS to DEFAULTROWHEIGHT.
void TXLSWriter::TImpl::gridSettings(const TSheet& sh) {
  const TPrintSettings& ps = sh.PrintSettings;
  boolean(biff::PRINTHEADERS, ps.Options.Contains(psoRowColHeading));
  boolean(biff::PRINTGRIDLINES, ps.Options.Contains(psoGridlines));
  word(biff::GRIDSET, static_cast<unsigned>(sh.GridSet));
  rec(biff::GUTS, TRecordBuilder()
                      .U16(static_cast<unsigned>(sh.Guts[0]))
                      .U16(static_cast<unsigned>(sh.Guts[1]))
                      .U16(static_cast<unsigned>(sh.Guts[2]))
                      .U16(static_cast<unsigned>(sh.Guts[3])));
  // A sheet without its own height writes option 0 with height 255.
  if (sh.DefaultRowHeight != 0)
    rec(biff::DEFAULTROWHEIGHT,
        TRecordBuilder().U16(1).U16(static_cast<unsigned>(sh.DefaultRowHeight)));
  else
    rec(biff::DEFAULTROWHEIGHT, TRecordBuilder().U16(0).U16(255));
}

void TXLSWriter::TImpl::wsbool(const TSheet& sh) {
  unsigned o = 0;
  const TWorkspaceOptions& w = sh.WorkspaceOptions;
  if (w.Contains(woShowAutoBreaks)) o |= 0x0001;
  if (w.Contains(woApplyStyles)) o |= 0x0020;
  if (w.Contains(woRowSumsBelow)) o |= 0x0040;
  if (w.Contains(woFitToPage)) o |= 0x0100;
  // The outline symbol option sets two bits at once.
  if (w.Contains(woOutlineSymbols)) o |= 0x0600;
  word(biff::WSBOOL, o);
}

// HEADER, FOOTER, HCENTER, VCENTER, the margins that are set and SETUP.
void TXLSWriter::TImpl::pageSetup(const TPrintSettings& ps) {
  // HEADER and FOOTER are always written; an empty text gives an empty body.
  for (int k = 0; k < 2; ++k) {
    const std::string& t = k == 0 ? ps.Header() : ps.Footer();
    TRecordBuilder b;
    // The count is 16-bit in Excel 97 and 8-bit before.
    if (!t.empty()) counted(b, t, b8());
    rec(k == 0 ? biff::HEADER : biff::FOOTER, b);
  }
  boolean(biff::HCENTER, ps.Options.Contains(psoHorizCenter));
  boolean(biff::VCENTER, ps.Options.Contains(psoVertCenter));
  // A negative margin means "not set", so no record is written for it.
  if (ps.MarginLeft >= 0) rec(biff::LEFTMARGIN, TRecordBuilder().F64(ps.MarginLeft));
  if (ps.MarginRight >= 0) rec(biff::RIGHTMARGIN, TRecordBuilder().F64(ps.MarginRight));
  if (ps.MarginTop >= 0) rec(biff::TOPMARGIN, TRecordBuilder().F64(ps.MarginTop));
  if (ps.MarginBottom >= 0) rec(biff::BOTTOMMARGIN, TRecordBuilder().F64(ps.MarginBottom));
  unsigned o = 0;
  if (ps.Options.Contains(psoLeftToRight)) o |= 0x01;
  if (ps.Options.Contains(psoPortrait)) o |= 0x02;
  if (ps.Options.Contains(psoNoColor)) o |= 0x08;
  if (ps.Options.Contains(psoDraftQuality)) o |= 0x10;
  if (ps.Options.Contains(psoNotes)) o |= 0x20;
  // The resolution is written twice, followed by the header and footer margins and the number of
  // copies.
  rec(biff::SETUP, TRecordBuilder()
                       .U16(static_cast<unsigned>(ps.PaperSize))
                       .U16(static_cast<unsigned>(ps.ScalingFactor))
                       .U16(static_cast<unsigned>(ps.StartingPage))
                       .U16(1)
                       .U16(1)
                       .U16(o)
                       .U16(static_cast<unsigned>(ps.Resolution))
                       .U16(static_cast<unsigned>(ps.Resolution))
                       .F64(ps.HeaderMargin)
                       .F64(ps.FooterMargin)
                       .U16(static_cast<unsigned>(ps.Copies)));
}

// DIMENSIONS: an empty sheet has none.
void TXLSWriter::TImpl::dimensions(const TSheet& sh) {
  const bool empty = sh.Cells.Count() == 0;
  // Bounds are inclusive first and exclusive last: cells in A1:C5 give rows 0..5 and columns 0..3.
  const unsigned r1 = empty ? 0 : static_cast<unsigned>(sh.FirstRow);
  const unsigned r2 = empty ? 0 : static_cast<unsigned>(sh.LastRow + 1);
  const unsigned c1 = empty ? 0 : static_cast<unsigned>(sh.FirstCol);
  const unsigned c2 = empty ? 0 : static_cast<unsigned>(sh.LastCol + 1);
  // Excel 97 widens the row fields to 32 bits.
  if (b8())
    rec(biff::DIMENSIONS, TRecordBuilder().U32(r1).U32(r2).U16(c1).U16(c2).U16(0));
  else
    rec(biff::DIMENSIONS, TRecordBuilder().U16(r1).U16(r2).U16(c1).U16(c2).U16(0));
}

// WINDOW2 (0x0200 marks the selected first sheet) and SELECTION.
void TXLSWriter::TImpl::window2(const TSheet& sh, bool first) {
  // 0x04A0 is always set; the sheet's view options add bits to it.
  unsigned o = 0x04A0;
  if (sh.Options.Contains(soShowFormulas)) o |= 0x01;
  if (sh.Options.Contains(soGridlines)) o |= 0x02;
  if (sh.Options.Contains(soRowColHeadings)) o |= 0x04;
  if (sh.Options.Contains(soFrozenPanes)) o |= 0x08;
  if (sh.Options.Contains(soShowZeros)) o |= 0x10;
  if (first) o |= 0x0200;
  // Excel 97 adds the grid colour, the preview zoom and a normal zoom of 100.
  if (b8())
    rec(biff::WINDOW2, TRecordBuilder()
                           .U16(o)
                           .U16(0)
                           .U16(0)
                           .U32(64)
                           .U16(static_cast<unsigned>(sh.ZoomPreview))
                           .U16(100)
                           .U32(0));
  else
    rec(biff::WINDOW2, TRecordBuilder().U16(o).U16(0).U16(0).U32(0));
}

void TXLSWriter::TImpl::selection() {
  rec(biff::SELECTION,
      TRecordBuilder().U8(3).U16(0).U16(0).U16(0).U16(1).U16(0).U16(0).U8(0).U8(0));
}

void TXLSWriter::TImpl::sheetStart(TSheet& sh, int) {
  bof(biff::stWorksheet);
  calcSettings(sh);
  gridSettings(sh);
  wsbool(sh);
  const TPrintSettings& ps = sh.PrintSettings;
  if (!ps.HorizPagebreaks.empty()) {
    TRecordBuilder b;
    b.U16(static_cast<unsigned>(ps.HorizPagebreaks.size()));
    for (const auto& p : ps.HorizPagebreaks) {
      // Break positions are stored one past the 0-based index; Excel 97 adds the column or row
      // span of each break.
      b.U16(static_cast<unsigned>(p.Row + 1));
      if (b8()) b.U16(static_cast<unsigned>(p.Col1 + 1)).U16(static_cast<unsigned>(p.Col2 + 1));
    }
    rec(biff::HORIZONTALPAGEBREAKS, b);
  }
  if (!ps.VertPagebreaks.empty()) {
    TRecordBuilder b;
    b.U16(static_cast<unsigned>(ps.VertPagebreaks.size()));
    for (const auto& p : ps.VertPagebreaks) {
      b.U16(static_cast<unsigned>(p.Col + 1));
      if (b8()) b.U16(static_cast<unsigned>(p.Row1 + 1)).U16(static_cast<unsigned>(p.Row2 + 1));
    }
    rec(biff::VERTICALPAGEBREAKS, b);
  }
  pageSetup(ps);
  // Every sheet carries the Excel 5 link table when any formula refers to a sheet.
  if (v_ == xvExcel50 && sheetRefs5_) externSheets5();
  boolean(biff::PROTECT, sh.Options.Contains(soProtected));
  if (sh.DefaultColWidth > 0) word(biff::DEFCOLWIDTH, static_cast<unsigned>(sh.DefaultColWidth));
  for (int i = 0; i < sh.ColumnFormats.Count(); ++i) {
    const TColumnFormat& c = sh.ColumnFormats.Item(i);
    // Hidden is bit 0, the outline level is bits 8 to 10, and collapsed is 0x1000.
    unsigned o = (c.Hidden ? 1u : 0u) | (static_cast<unsigned>(c.OutlineLevel() & 7) << 8) |
                 (c.CollapsedOutline ? 0x1000u : 0u);
    // Column bounds are clamped to 255.
    rec(biff::COLINFO, TRecordBuilder()
                           .U16(static_cast<unsigned>(std::min(c.Col1(), 255)))
                           .U16(static_cast<unsigned>(std::min(c.Col2(), 255)))
                           .U16(static_cast<unsigned>(c.Width()))
                           .U16(static_cast<unsigned>(columnXF(c.FormatIndex())))
                           .U16(o)
                           .U16(0));
  }
  dimensions(sh);
  for (const TRowRecord& r : sh.Rows) {
    // 0x100 is set on every ROW record.
    unsigned options = static_cast<unsigned>(r.Options) | 0x100;
    unsigned xf = static_cast<unsigned>(r.Format);
    // A row format survives only with the read XFs and when it is in range; otherwise the row gets
    // XF 15 and bit 0x80 is cleared.
    if (!readRoad_ || xf >= static_cast<unsigned>(wb_.Formats.Count())) {
      xf = 15;
      options &= ~0x80u;
    }
    rec(biff::ROW, TRecordBuilder()
                       .U16(static_cast<unsigned>(r.Row))
                       .U16(static_cast<unsigned>(r.Col1))
                       .U16(static_cast<unsigned>(r.Col2))
                       .U16(static_cast<unsigned>(r.Height))
                       .U16(0)
                       .U16(0)
                       .U16(options)
                       .U16(xf));
  }
}

void TXLSWriter::TImpl::cells(TSheet& sh) {
  TSST2& sst = wb_.Sheets.SST;
  // The buffer is reused for each cell: a 4-byte record header (id and length) at 0, then row,
  // column and XF.
  uint8_t b[32];
  sh.Cells.ForEach([&](TCell& c) {
    const auto row = static_cast<uint16_t>(c.Row()), col = static_cast<uint16_t>(c.Col());
    const auto xf = static_cast<uint16_t>(cellXF(c.FormatIndex));
    writeLE<uint16_t>(b + 4, row);
    writeLE<uint16_t>(b + 6, col);
    writeLE<uint16_t>(b + 8, xf);
    switch (c.CellType()) {
      case ctBlank:
        writeLE<uint16_t>(b, biff::BLANK);
        writeLE<uint16_t>(b + 2, 6);
        // BLANK is a 10-byte record: a 4-byte header and a 6-byte body.
        s_.Write(b, 10);
        break;
      case ctFloat:
        writeLE<uint16_t>(b, biff::NUMBER);
        writeLE<uint16_t>(b + 2, 14);
        writeLE<double>(b + 10, static_cast<TFloatCell&>(c).Value);
        s_.Write(b, 18);
        break;
      case ctString: {
        uint32_t index = static_cast<TStringCell&>(c).Index;
        // Excel 97 writes the shared string index; texts that the table cut are counted here.
        if (b8()) {
          if (sst.WasCut(index)) ++cutTexts_;
          writeLE<uint16_t>(b, biff::LABELSST);
          writeLE<uint16_t>(b + 2, 10);
          writeLE<uint32_t>(b + 10, index);
          s_.Write(b, 14);
        } else {
          std::string t = cellText8(sst.GetString(index));
          writeLE<uint16_t>(b, biff::LABEL);
          // The body length is 8 plus the text bytes, and the text count sits at offset 10: a
          // 5-byte text gives a body of 13.
          writeLE<uint16_t>(b + 2, static_cast<uint16_t>(8 + t.size()));
          writeLE<uint16_t>(b + 10, static_cast<uint16_t>(t.size()));
          s_.Write(b, 12);
          s_.Write(t);
        }
        break;
      }
      case ctBoolean:
      case ctError: {
        bool isError = c.CellType() == ctError;
        uint8_t value =
            isError ? static_cast<TErrorCell&>(c).Value : static_cast<TBooleanCell&>(c).Value;
        if (isError) {
          // Error value 0 is refused; the exception aborts the whole write through Write's
          // handler.
          if (value == 0)
            throw EXLSError(Format("Invalid error value in cell %d:%d", c.Row(), c.Col()));
          value = static_cast<uint8_t>(ErrorIndexToCode(value));
        }
        writeLE<uint16_t>(b, biff::BOOLERR);
        writeLE<uint16_t>(b + 2, 8);
        b[10] = value;
        // The second byte tells BOOLERR whether the value is an error (1) or a boolean (0).
        b[11] = isError ? 1 : 0;
        s_.Write(b, 12);
        break;
      }
      default:
        formulaCell(static_cast<TFormulaCell&>(c));
        break;
    }
  });
}

void TXLSWriter::TImpl::formulaCell(TFormulaCell& c) {
  const int type = c.CellType();
  auto found = plans_.find(&c);
  // Every formula cell of a written sheet has a plan, so this return only skips sheets the version
  // does not write.
  if (found == plans_.end()) return;  // a sheet this version does not write
  const TFormulaPlan& plan = found->second;
  const bool asValue = plan.AsValue;
  const std::string& tokens = plan.Tokens;
  const std::string& extra = plan.Extra;
  const uint16_t row = static_cast<uint16_t>(c.Row()), col = static_cast<uint16_t>(c.Col());
  const uint16_t xf = static_cast<uint16_t>(cellXF(c.FormatIndex));
  // The 8-byte result holds a number, or a kind in byte 0 (0 text, 1 boolean, 2 error) with its
  // value in byte 2 and 0xFF in the last two bytes.
  uint8_t res[8] = {};
  std::string stringResult;
  bool hasString = false;
  switch (type) {
    case ctNumberFormula:
      writeLE<double>(res, static_cast<TNumberFormulaCell&>(c).Value);
      break;
    case ctArrayFormula:
      writeLE<double>(res, static_cast<TArrayFormulaCell&>(c).Value);
      break;
    case ctStringFormula:
      res[6] = res[7] = 0xFF;
      stringResult = static_cast<TStringFormulaCell&>(c).Value;
      hasString = true;
      break;
    case ctBooleanFormula:
      res[0] = 1;
      res[2] = static_cast<TBooleanFormulaCell&>(c).Value;
      res[6] = res[7] = 0xFF;
      break;
    case ctErrorFormula:
      res[0] = 2;
      res[2] = static_cast<uint8_t>(ErrorIndexToCode(static_cast<TErrorFormulaCell&>(c).Value));
      res[6] = res[7] = 0xFF;
      break;
    default:
      break;
  }
  // A formula written as a value becomes the plain cell record of its result, with no tokens.
  if (asValue) {
    TRecordBuilder b;
    b.U16(row).U16(col).U16(xf);
    switch (type) {
      case ctStringFormula:
        if (b8()) {
          // Uses the string index that planFormulas added to the shared strings.
          if (wb_.Sheets.SST.WasCut(plan.StringIndex)) ++cutTexts_;
          rec(biff::LABELSST, b.U32(plan.StringIndex));
        } else {
          std::string t = cellText8(stringResult);
          rec(biff::LABEL, b.U16(static_cast<unsigned>(t.size())).Bytes(t));
        }
        return;
      case ctBooleanFormula:
      case ctErrorFormula:
        rec(biff::BOOLERR, b.U8(res[2]).U8(type == ctErrorFormula ? 1 : 0));
        return;
      default:
        // Number and array formulas both write their double result as NUMBER.
        rec(biff::NUMBER, b.Bytes(std::string_view(reinterpret_cast<const char*>(res), 8)));
        return;
    }
  }
  TRecordBuilder b;
  b.U16(row).U16(col).U16(xf).Bytes(std::string_view(reinterpret_cast<const char*>(res), 8));
  b.U16(wb_.Sheets.GetItem(0).RecalcFormulas ? 3 : 0);
  // Excel 5 and 97 add four zero bytes after the option word; Excel 4.0 does not.
  if (v_ >= xvExcel50) b.U32(0);
  // Extra follows the tokens and is empty when the tokens were encoded anew.
  b.U16(static_cast<unsigned>(tokens.size())).Bytes(tokens).Bytes(extra);
  rec(v_ >= xvExcel50 ? biff::FORMULA : biff::FORMULA4, b);
  // ARRAY follows an array formula and STRING follows a string result, each right after its
  // FORMULA record.
  if (type == ctArrayFormula) {
    s_.WriteRecord(biff::ARRAY, static_cast<TArrayFormulaCell&>(c).ArrayTokens);
  } else if (hasString) {
    stringRecord(stringResult);
  }
}

// STRING: in Excel 97 a text longer than one record goes on in CONTINUE
// records, each starting with its option byte, cut between characters.
void TXLSWriter::TImpl::stringRecord(const std::string& text) {
  TRecordBuilder sr;
  if (b8()) {
    // countCut is set so that a result cut to 65535 characters counts among the cut texts.
    counted(sr, text, true, true);
  } else {
    const std::string t = cellText8(text);
    sr.U16(static_cast<unsigned>(t.size())).Bytes(t);
  }
  const size_t maxBody = static_cast<size_t>(MaxRecordBody(v_));
  // 8-bit versions always fit, because cellText8 caps the text at 255 bytes.
  if (!b8() || sr.Size() <= maxBody) {
    rec(biff::STRING, sr);
    return;
  }
  std::string_view body = sr.Str();
  // The option byte sits after the 16-bit count; bit 0 set means two bytes per character.
  const char option = body[2];
  const size_t unit = (option & 1) ? 2 : 1;
  // A part of UTF-16 characters ends before the first half of a surrogate
  // pair whose second half would start the next part.
  auto whole = [&](size_t at, size_t bytes) {
    // 8-bit parts and the last part need no adjustment.
    if (unit == 1 || at + bytes >= body.size()) return bytes;
    return 2 * WholeUtf16Units(body.substr(at), bytes / 2);
  };
  // With a limit of 8224 and two-byte characters, the first part takes 3 + 8220 bytes and each
  // later part 8222 bytes after its own option byte, less 2 when a surrogate pair would be split.
  size_t take = 3 + whole(3, (maxBody - 3) / unit * unit);
  s_.WriteRecord(biff::STRING, body.substr(0, take));
  // take is reassigned in the body before at advances, so each step moves past exactly the part
  // just written.
  for (size_t at = take; at < body.size(); at += take) {
    take = whole(at, std::min(body.size() - at, (maxBody - 1) / unit * unit));
    std::string part(1, option);
    part += body.substr(at, take);
    s_.WriteRecord(biff::CONTINUE, part);
  }
}

void TXLSWriter::TImpl::sheetEnd(TSheet& sh, int index) {
  // Only Excel 97 writes drawings, together with the validations, merged cells and links below.
  if (b8()) drawings(sh);
  // Excel 5 sheets carry their own WINDOW1 with no chart offset.
  if (v_ < xvExcel97) window1(0);
  window2(sh, index == 0);
  // SCL is written as the zoom over 100, only when the zoom is set and not 100.
  if (sh.Zoom > 0 && sh.Zoom != 100)
    rec(biff::SCL, TRecordBuilder().U16(static_cast<unsigned>(sh.Zoom)).U16(100));
  // The frozen row and column are written as the split and as the top-left cell of the other pane.
  if (sh.FrozenRow > 0 || sh.FrozenCol > 0)
    rec(biff::PANE, TRecordBuilder()
                        .U16(static_cast<unsigned>(sh.FrozenCol))
                        .U16(static_cast<unsigned>(sh.FrozenRow))
                        .U16(static_cast<unsigned>(sh.FrozenRow))
                        .U16(static_cast<unsigned>(sh.FrozenCol))
                        .U16(3));
  selection();
  // Each sheet gets a CODENAME record of its own name when macro objects are kept.
  if (b8() && wb_.PreserveMacros && wb_.ExtraObjects.Count() > 0) {
    TRecordBuilder cn;
    AppendBIFF8String(cn.Str(), sh.Name(), true, false);
    rec(biff::CODENAME, cn);
  }
  if (b8()) {
    validations(sh);
    mergedCells(sh);
    hyperlinks(sh);
  }
  rec(biff::EOF_);
}

void TXLSWriter::TImpl::drawings(TSheet& sh) {
  const int index = wb_.Sheets.IndexOf(&sh);
  // No objects means no drawing, and nextDrawing_ does not advance, which matches the counts in
  // globals.
  if (index < 0 || objectsPerSheet_[static_cast<size_t>(index)] == 0) return;
  std::vector<TDrawingObject> objects;
  // Objects go in the order notes, pictures, kept charts, new charts; the records written below
  // use pieces.Before in that same order.
  for (int i = 0; i < sh.Notes.Count(); ++i) {
    TDrawingObject o;
    o.Kind = TDrawingObject::okNote;
    o.Anchor = sh.Notes.Item(i).Anchor;
    objects.push_back(o);
  }
  for (int i = 0; i < sh.SheetPictures.Count(); ++i) {
    TSheetPicture& p = sh.SheetPictures.Item(i);
    // Anchors are computed when first needed.
    if (!p.AnchorComputed) sh.ComputePictureAnchor(p);
    TDrawingObject o;
    o.Kind = TDrawingObject::okPicture;
    o.Anchor = p.Anchor;
    o.PictureIndex = wb_.Pictures.IndexOf(p.Picture()) + 1;
    o.PictureName = p.Name;
    objects.push_back(o);
  }
  std::vector<const TXLSInFileChart*> kept;
  for (int i = 0; i < sh.InFileCharts.Count(); ++i) {
    const TXLSInFileChart& c = sh.InFileCharts.Item(i);
    if (c.Records.empty()) continue;
    kept.push_back(&c);
    TDrawingObject o;
    o.Kind = TDrawingObject::okChart;
    o.Anchor = c.Anchor;
    objects.push_back(o);
  }
  for (int i = 0; i < sh.Charts.Count(); ++i) {
    TDrawingObject o;
    o.Kind = TDrawingObject::okChart;
    o.Anchor = sh.Charts.Item(i).Anchor;
    objects.push_back(o);
  }
  // Drawing ids start at 1 in sheet order, the same order as the counts that shapeBases_ was built
  // from.
  const int drawingId = ++nextDrawing_;
  TDrawingPieces pieces = TMSOWriteDrawing::WriteDrawing(
      drawingId, shapeBases_[static_cast<size_t>(drawingId - 1)], objects);
  auto cmo = [](TRecordBuilder& b, unsigned type, unsigned id) {
    // Writes a common object subrecord of 18 bytes: type, id, option bits and 12 zero bytes.
    b.U16(0x0015).U16(18).U16(type).U16(id).U16(0x0011).Zeros(12);
  };
  size_t k = 0;
  unsigned objId = 0;
  // Notes: shape, OBJ, text box, TXO, text and formatting runs.
  for (int i = 0; i < sh.Notes.Count(); ++i, ++k) {
    TNote& n = sh.Notes.Item(i);
    s_.WriteRecord(biff::MSODRAWING, pieces.Before[k]);
    TRecordBuilder ob;
    // Notes come first, so note i gets object id i + 1, which the NOTE records below use.
    cmo(ob, 25, ++objId);
    ob.U16(0x000D).U16(22).Zeros(22).U16(0).U16(0);
    rec(biff::OBJ, ob);
    n.ObjId = static_cast<int>(objId);
    s_.WriteRecord(biff::MSODRAWING, pieces.TextBox[k]);
    std::string text;
    // Lines are joined with '\n', carriage returns are dropped, and the result is trimmed.
    for (size_t l = 0; l < n.Text.size(); ++l) {
      if (l) text += '\n';
      for (char ch : n.Text[l])
        if (ch != '\r') text += ch;
    }
    text = Trim(text);
    std::u16string w = Utf8ToUtf16(text);
    // The length is capped at 0xFFFF UTF-16 units without splitting a surrogate pair.
    const size_t cch = WholeUtf16Units(w, 0xFFFF);
    rec(biff::TXO, TRecordBuilder()
                       .U16(0x0212)
                       .U16(0)
                       .Zeros(6)
                       .U16(static_cast<unsigned>(cch))
                       .U16(cch ? 16 : 0)
                       .Zeros(4));
    if (cch > 0) {
      // The text in CONTINUE records, each starting with its own flag.
      bool wide = !FitsLatin1(text);
      // 4000 two-byte or 8000 one-byte characters keep each record at about 8000 bytes of text.
      const size_t perRecord = wide ? 4000 : 8000;
      for (size_t at = 0; at < cch;) {
        // Each record holds whole characters: readers decode each alone.
        const size_t len = WholeUtf16Units(std::u16string_view(w).substr(at, cch - at), perRecord);
        TRecordBuilder cb;
        cb.U8(wide ? 1 : 0);
        for (size_t j = 0; j < len; ++j) {
          if (wide)
            cb.U16(w[at + j]);
          else
            cb.U8(w[at + j] & 0xFF);
        }
        rec(biff::CONTINUE, cb);
        at += len;
      }
      // Two 8-byte runs: the first at character 0 and the second at cch, which makes the 16 bytes
      // declared above.
      rec(biff::CONTINUE,
          TRecordBuilder().U16(0).U16(0).U32(0).U16(static_cast<unsigned>(cch)).U16(0).U32(0));
    }
  }
  for (int i = 0; i < sh.SheetPictures.Count(); ++i, ++k) {
    s_.WriteRecord(biff::MSODRAWING, pieces.Before[k]);
    TRecordBuilder ob;
    cmo(ob, 8, ++objId);
    // A picture's OBJ adds its own subrecords after the common one.
    ob.U16(0x0007).U16(2).U16(0xFFFF).U16(0x0008).U16(2).U16(0x0001).U16(0).U16(0);
    rec(biff::OBJ, ob);
  }
  for (const TXLSInFileChart* c : kept) {
    s_.WriteRecord(biff::MSODRAWING, pieces.Before[k++]);
    TRecordBuilder ob;
    cmo(ob, 5, ++objId);
    ob.U16(0).U16(0);
    rec(biff::OBJ, ob);
    // A kept chart's substream follows its OBJ record directly.
    bof(biff::stChart);
    c->WriteAll(s_);
    rec(biff::EOF_);
  }
  for (int i = 0; i < sh.Charts.Count(); ++i) {
    s_.WriteRecord(biff::MSODRAWING, pieces.Before[k++]);
    TRecordBuilder ob;
    cmo(ob, 5, ++objId);
    ob.U16(0).U16(0);
    rec(biff::OBJ, ob);
    bof(biff::stChart);
    sh.Charts.Item(i).WriteRecords(s_);
    rec(biff::EOF_);
  }
  // NOTE records of the notes bound to cells.
  for (int i = 0; i < sh.Notes.Count(); ++i) {
    const TNote& n = sh.Notes.Item(i);
    // Only notes bound to a cell get a NOTE record.
    if (!n.Bound) continue;
    TRecordBuilder nb;
    nb.U16(static_cast<unsigned>(n.CellRow()))
        .U16(static_cast<unsigned>(n.CellCol()))
        .U16(n.Shown ? 0x02 : 0)
        .U16(static_cast<unsigned>(i + 1));
    // The author of every note is the workbook's UserName.
    AppendBIFF8String(nb.Str(), wb_.UserName, true, false);
    nb.U8(0);
    rec(biff::NOTE, nb);
  }
}

void TXLSWriter::TImpl::validations(TSheet& sh) {
  int count = 0;
  // Only validations with at least one area are counted and written.
  for (int i = 0; i < sh.Validations.Count(); ++i) count += !sh.Validations.Item(i).Areas.empty();
  if (count == 0) return;
  rec(biff::DVAL,
      TRecordBuilder().U16(4).Zeros(8).U32(0xFFFFFFFF).U32(static_cast<uint32_t>(count)));
  for (int i = 0; i < sh.Validations.Count(); ++i) {
    const TDataValidation& v = sh.Validations.Item(i);
    if (v.Areas.empty()) continue;
    TRecordBuilder b;
    // The type goes in the low bits, the style is shifted 4 and the operator 20, added to
    // 0x000C0100. Example: type 1, style 0, operator 2 gives 0x002C0101.
    b.U32(0x000C0100u + v.ValidationType + (static_cast<uint32_t>(v.ValidationStyle) << 4) +
          (static_cast<uint32_t>(v.ValidationOperator) << 20));
    // The four texts go in the order input title, error title, input message, error message.
    for (const std::string* t : {&v.InputTitle, &v.ErrorTitle, &v.InputMsg, &v.ErrorMsg})
      AppendBIFF8String(b.Str(), *t, true, false);
    // Each formula is written as its length, a zero word, then its tokens.
    for (const std::string* f : {&v.Tokens1, &v.Tokens2})
      b.U16(static_cast<unsigned>(f->size())).U16(0).Bytes(*f);
    b.U16(static_cast<unsigned>(v.Areas.size()));
    for (const TArea& a : v.Areas)
      b.U16(static_cast<unsigned>(a.Row1))
          .U16(static_cast<unsigned>(a.Row2))
          .U16(static_cast<unsigned>(a.Col1))
          .U16(static_cast<unsigned>(a.Col2));
    rec(biff::DV, b);
  }
}

void TXLSWriter::TImpl::mergedCells(TSheet& sh) {
  const int n = sh.MergedCells.Count();
  // Each area takes 8 bytes after a 2-byte count: a limit of 8224 gives 1027 areas per record, and
  // more go in further records.
  const int per = (MaxRecordBody(v_) - 2) / 8;
  for (int at = 0; at < n; at += per) {
    int cnt = std::min(per, n - at);
    TRecordBuilder b;
    b.U16(static_cast<unsigned>(cnt));
    for (int i = at; i < at + cnt; ++i) {
      const TMergedCell& m = sh.MergedCells.Item(i);
      b.U16(static_cast<unsigned>(m.Row1))
          .U16(static_cast<unsigned>(m.Row2))
          .U16(static_cast<unsigned>(m.Col1))
          .U16(static_cast<unsigned>(m.Col2));
    }
    rec(biff::MERGEDCELLS, b);
  }
}

void TXLSWriter::TImpl::hyperlinks(TSheet& sh) {
  static const char kStdLink[16] = {'\xD0', '\xC9', '\xEA', '\x79', '\xF9', '\xBA', '\xCE', '\x11',
                                    '\x8C', '\x82', '\x00', '\xAA', '\x00', '\x4B', '\xA9', '\x0B'};
  static const char kUrlMoniker[16] = {'\xE0', '\xC9', '\xEA', '\x79', '\xF9', '\xBA',
                                       '\xCE', '\x11', '\x8C', '\x82', '\x00', '\xAA',
                                       '\x00', '\x4B', '\xA9', '\x0B'};
  for (const THyperlink& h : sh.Hyperlinks) {
    // Text holds the description and address separated by a tab; a link without a tab is not
    // written.
    size_t tab = h.Text.find('\t');
    if (tab == std::string::npos) continue;
    std::u16string desc = Utf8ToUtf16(h.Text.substr(0, tab));
    std::u16string addr = Utf8ToUtf16(h.Text.substr(tab + 1));
    // The key holds the row above the low 8 bits and the column in them: 0x0503 gives row 5,
    // column 3.
    const unsigned row = h.Key >> 8, col = h.Key & 0xFF;
    TRecordBuilder b;
    // Each link covers one cell.
    b.U16(row).U16(row).U16(col).U16(col);
    b.Bytes(std::string_view(kStdLink, 16)).U32(2).U32(0x17);
    // The description length counts UTF-16 units including the terminating zero.
    b.U32(static_cast<uint32_t>(desc.size() + 1));
    for (char16_t ch : desc) b.U16(ch);
    b.U16(0);
    b.Bytes(std::string_view(kUrlMoniker, 16));
    // The address length is in bytes including the 2-byte terminator: "ab" gives 6.
    b.U32(static_cast<uint32_t>(addr.size() * 2 + 2));
    for (char16_t ch : addr) b.U16(ch);
    b.U16(0);
    rec(biff::HLINK, b);
  }
}

// ---------------------------------------------------------------------------
// Excel 4.0: one worksheet in a plain file

void TXLSWriter::TImpl::excel4() {
  // Excel 4.0 writes only the first sheet, in one substream with no globals.
  TSheet& sh = wb_.Sheets.GetItem(0);
  sh.CalcDimensions();
  bof(biff::stWorksheet);
  {
    // The 112-byte WRITEACCESS body starts with a count byte followed by up to 111 bytes of the
    // name.
    std::string body(112, ' ');
    std::string t = text8(wb_.UserName, 111);
    body[0] = static_cast<char>(t.size());
    std::memcpy(body.data() + 1, t.data(), t.size());
    s_.WriteRecord(biff::WRITEACCESS, body);
  }
  word(biff::CODEPAGE, static_cast<unsigned>(codepage_));
  calcSettings(sh);
  word(biff::PRECISION, wb_.OptionsDialog.PrecisionAsDisplayed ? 0 : 1);
  boolean(biff::DATEMODE, wb_.Date1904);
  gridSettings(sh);
  word(biff::HIDEOBJ, wb_.OptionsDialog.ShowObjects);
  wsbool(sh);
  fonts();
  pageSetup(sh.PrintSettings);
  boolean(biff::BACKUP, wb_.Backup);
  formats();
  boolean(biff::WINDOWPROTECT, wb_.BookProtected);
  xfs();
  styles();
  if (sh.DefaultColWidth > 0) word(biff::DEFCOLWIDTH, static_cast<unsigned>(sh.DefaultColWidth));
  dimensions(sh);
  // Formulas follow the plans made for sheet 0.
  cells(sh);
  window1(0);
  window2(sh, true);
  selection();
  rec(biff::EOF_);
}

// ---------------------------------------------------------------------------

std::string TooManyRowsMessage(const std::string& sheet, int rows, TExcelVersion version) {
  // Example: sheet "Data" with 16385 rows written as Excel 5 names the version and its MaxRows
  // limit of 16384.
  return Format("Sheet \"%s\" has %d rows; %s files hold at most %d rows per sheet", sheet.c_str(),
                rows, VersionName(version), MaxRows(version));
}

// Keeps a reference; the workbook must outlive the writer.
TXLSWriter::TXLSWriter(TXLSWorkbook& workbook) : wb_(workbook) {}
TXLSWriter::~TXLSWriter() = default;

void TXLSWriter::Write(TStream* target) {
  TExcelVersion v = wb_.Version();
  // Refused before a TImpl exists, so nothing is planned or opened.
  if (v == xvExcel21 || v == xvExcel30) throw EXLSError("Can not write Excel 2.1/3.0 files");
  if (v == xvNone || v == xvExcelUnknown) v = xvExcel97;
  // A fresh TImpl per call starts with empty plans and zero counters.
  TImpl impl(wb_, v);
  impl.Write(wb_.Filename, target);
}

}  // namespace qv
