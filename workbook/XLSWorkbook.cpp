/*
 * Holds a workbook's sheets, pictures, names, fonts, formats and palette, and connects them to the
 * reader, the writer and the formula encoder and decoder. Reading clears the workbook and lets
 * TXLSReader fill it; writing hands it to TXLSWriter, except for Excel 2.1 and 3.0. The
 * constructor hooks Encoder's lookups to this object, so encoding a formula can add supbooks,
 * extern sheets and add-in names to NameDefs. Decoding resolves references back to text through
 * NameText, which uses the same 1-based numbering that NameIndexOf gives. SetVersion keeps the SST
 * record size and the encoder's version in step.
 */
#include "workbook/XLSWorkbook.h"

#include "platform/core/Codepage.h"
#include "platform/core/Services.h"
#include "workbook/DecodeFormula.h"
#include "workbook/XLSReader.h"
#include "workbook/XLSWriter.h"

namespace qv {

LocaleSettings LocaleSettings::EnUS() {
  LocaleSettings l;
  l.Format = TFormatSettings::Invariant();
  l.Format.ShortDateFormat = "M/d/yyyy";
  l.Format.ShortTimeFormat = "h:nn AM/PM";
  l.Format.LongTimeFormat = "h:nn:ss AM/PM";
  // Both presets set CountryCode to 1, whatever the system's locale.
  l.CountryCode = 1;
  return l;
}

LocaleSettings LocaleSettings::FromSystem() {
  LocaleSettings l;
  l.Format = FormatSettings();
  l.CountryCode = 1;
  return l;
}

void TOptionsDialog::SetUserName(const std::string& v) {
  if (Utf8Length(v) <= 255) {
    userName_ = v;
    return;
  }
  size_t pos = 0;
  // Utf8Next is called 255 times, so pos ends after the 255th code point and substr keeps only
  // whole characters.
  for (int i = 0; i < 255; ++i) Utf8Next(v, pos);
  userName_ = v.substr(0, pos);
}

TXLSWorkbook::TXLSWorkbook(const LocaleSettings& locale)
    : Locale(locale),
      Pictures(this),
      AreaNames(this, &NameDefs),
      Palette(DefaultXLSPalette()),
      Sheets(this) {
  Encoder.ListSeparator = Locale.Format.ListSeparator;
  Encoder.DecimalSeparator = Locale.Format.DecimalSeparator;
  // The lambdas capture this, so they are valid only for the lifetime of this workbook.
  Encoder.NameIndex = [this](const std::string& n) { return NameIndexOf(n); };
  Encoder.SheetIndex = [this](const std::string& n) { return SheetIndexOf(n); };
  Encoder.SheetNumber = [this](const std::string& n) { return SheetNumberOf(n); };
  Encoder.ExternName = [this](const std::string& n, int& es, int& ni) {
    return RegisterExternName(n, es, ni);
  };
  // A new workbook starts with one sheet.
  Sheets.Add();
  SetVersion(xvExcel97);
}

TXLSWorkbook::~TXLSWorkbook() {
  Sheets.Clear();
  if (PictureOptions.Contains(poDeleteTempFiles))
    for (int i = 0; i < Pictures.Count(); ++i) Pictures.Item(i).DeleteTempFile();
}

void TXLSWorkbook::SetVersion(TExcelVersion v) {
  version_ = v;
  Sheets.SST.MaxRecordSize = MaxRecordBody(v);
  Encoder.Version = v;
}

void TXLSWorkbook::SetFuncArgSeparator(char c) {
  // '\0' restores the locale's list separator; DecodeTokens reads this same field, so the change
  // also affects decoded formulas.
  Encoder.ListSeparator = c == '\0' ? Locale.Format.ListSeparator : c;
}

TXFont* TXLSWorkbook::Font() {
  if (Fonts.Count() == 0) {
    ShowMessage("No Fonts");
    return nullptr;
  }
  // Font 0 is the workbook's default font; with no fonts a message is shown and nullptr returned.
  return &Fonts.Item(0);
}

void TXLSWorkbook::SetFont(const TXFont& f) {
  if (Fonts.Count() == 0) {
    ShowMessage("No Fonts");
    return;
  }
  Fonts.Item(0).Assign(f);
}

void TXLSWorkbook::ShowMessage(const std::string& text) {
  if (OnMessage)
    OnMessage(text);
  else
    Dialogs().MessageBox(text, "", mtWarning, mbOK);
}

void TXLSWorkbook::Clear() {
  // Sheets first: their pictures refer to the workbook's pictures.
  Sheets.Clear();
  for (int i = 0; i < Pictures.Count(); ++i) {
    TXLSPicture& p = Pictures.Item(i);
    if (PictureOptions.Contains(poDeleteTempFiles)) p.DeleteTempFile();
  }
  Pictures.Clear();
  AreaNames.Clear();
  NotRead = true;
  Palette = DefaultXLSPalette();
  NameDefs.Clear();
  ExtraObjects.Clear();
  Formats.Clear();
  Fonts.Clear();
  Styles.Clear();
  InFileCharts.Clear();
  Date1904 = false;
  IsMac = false;
  // FormulaVersion follows the version set by SetVersion.
  FormulaVersion = version_;
  Country = {0, 0};
}

void TXLSWorkbook::Read() { ReadFromBytes(readFileBytes(Filename)); }

void TXLSWorkbook::ReadFromBytes(std::string fileBytes) {
  Clear();
  // The file's fonts fill an empty list.
  Fonts.MakeEmpty();
  TXLSReader reader(*this);
  try {
    reader.ReadBytes(std::move(fileBytes));
  } catch (...) {
    if (Fonts.Count() == 0) Fonts.Clear();
    // The exception is rethrown after the font list is restored, so OnAfterRead runs only after a
    // read that succeeds.
    throw;
  }
  if (Fonts.Count() == 0) Fonts.Clear();
  if (OnAfterRead) OnAfterRead(*this);
}

void TXLSWorkbook::Write() {
  if (version_ == xvExcel21 || version_ == xvExcel30)
    throw EXLSError("Can not write Excel 2.1/3.0 files");
  TXLSWriter w(*this);
  w.Write();
}

std::string TXLSWorkbook::WriteToBytes() {
  if (version_ == xvExcel21 || version_ == xvExcel30)
    throw EXLSError("Can not write Excel 2.1/3.0 files");
  TMemoryStream ms;
  TXLSWriter w(*this);
  w.Write(&ms);
  // The stream's bytes are copied into the returned string.
  return std::string(ms.View());
}

int TXLSWorkbook::NoteCount() const {
  int n = 0;
  for (int i = 0; i < Sheets.Count(); ++i) n += Sheets.GetItem(i).Notes.Count();
  return n;
}

int TXLSWorkbook::SheetPictureCount() const {
  int n = 0;
  for (int i = 0; i < Sheets.Count(); ++i) n += Sheets.GetItem(i).SheetPictures.Count();
  return n;
}

int TXLSWorkbook::ChartCount() const {
  int n = 0;
  for (int i = 0; i < Sheets.Count(); ++i)
    n += Sheets.GetItem(i).Charts.Count() + Sheets.GetItem(i).InFileCharts.Count();
  return n;
}

// ---------------------------------------------------------------------------
// Formula services

std::string TXLSWorkbook::DecodeTokens(std::string_view tokens) {
  // Tokens are taken as Excel 97 tokens relative to cell 0,0.
  return DecodeTokens(tokens, xvExcel97, 0, 0);
}

std::string TXLSWorkbook::DecodeTokens(std::string_view tokens, TExcelVersion v, int baseCol,
                                       int baseRow, std::string_view extra) {
  TDecodeOptions o;
  o.ListSeparator = Encoder.ListSeparator;
  o.DecimalSeparator = Locale.Format.DecimalSeparator;
  o.BaseCol = baseCol;
  o.BaseRow = baseRow;
  o.Codepage = Codepage();
  return DecodeFormulaTokens(
      v, tokens,
      [this](int kind, int index, int nameIndex) { return NameText(kind, index, nameIndex); }, o,
      extra);
}

std::string TXLSWorkbook::EncodeText(const std::string& text, size_t capacity) {
  std::string t = text;
  // One leading '=' is removed before encoding.
  if (!t.empty() && t[0] == '=') t.erase(0, 1);
  return Encoder.Encode(t, capacity);
}

std::string TXLSWorkbook::NameText(int kind, int index, int nameIndex) {
  if (kind == 3) {
    if (index >= 0 && index < Sheets.Count()) return QuotedSheetName(Sheets.GetItem(index).Name());
    return "#REF";
  }
  // Kind 2 with nameIndex below 1 is resolved here only when the extern sheet points to the
  // internal supbook; text is built such as Sheet1:Sheet3!, or "#REF!" when the first sheet is out
  // of range.
  if (kind == 2 && nameIndex < 1 && index >= 0 &&
      index < static_cast<int>(NameDefs.ExternSheets.size())) {
    const TExternSheet& es = NameDefs.ExternSheets[static_cast<size_t>(index)];
    if (es.SupBook >= 0 && es.SupBook < static_cast<int>(NameDefs.SupBooks.size()) &&
        NameDefs.SupBooks[static_cast<size_t>(es.SupBook)].IsInternal()) {
      if (es.FirstSheet >= 0 && es.FirstSheet < Sheets.Count()) {
        std::string s = QuotedSheetName(Sheets.GetItem(es.FirstSheet).Name());
        if (es.LastSheet != es.FirstSheet && es.LastSheet >= 0 && es.LastSheet < Sheets.Count())
          s += ":" + QuotedSheetName(Sheets.GetItem(es.LastSheet).Name());
        return s + "!";
      }
      return "#REF!";
    }
  }
  if (kind == 0 && index > static_cast<int>(NameDefs.Names.size())) {
    // Indices past the defined names count into AreaNames: with 4 names, index 6 gives area name
    // 1, the reverse of NameIndexOf.
    int a = index - static_cast<int>(NameDefs.Names.size()) - 1;
    if (a >= 0 && a < AreaNames.Count()) return AreaNames.Item(a).AreaName();
  }
  return NameDefs.GetNameText(kind, index, nameIndex);
}

int TXLSWorkbook::SheetIndexOf(const std::string& name) {
  // Only a quoted name containing [ and ] is treated as external; a quoted name without brackets
  // returns -1.
  if (name.size() > 2 && name.front() == '\'' && name.back() == '\'') {
    std::string inner = name.substr(1, name.size() - 2);
    size_t lb = inner.find('['), rb = inner.find(']');
    if (lb == std::string::npos || rb == std::string::npos || rb < lb) return -1;
    // The brackets are removed and the path joined with the book name, so 'C:\d\[B.xls]Data' gives
    // FileName C:\d\B.xls and sheet Data.
    std::string path = inner.substr(0, lb) + inner.substr(lb + 1, rb - lb - 1);
    std::string sheet = inner.substr(rb + 1);
    TSupBook b;
    b.FileName = path;
    b.SheetNames.push_back(sheet);
    b.SheetCount = 1;
    // Each call appends a new supbook, and its extern sheet refers to sheet 0 of it.
    NameDefs.SupBooks.push_back(b);
    return NameDefs.AddExternSheet(static_cast<int>(NameDefs.SupBooks.size()) - 1, 0, 0);
  }
  // The match is case-insensitive.
  std::string up = AnsiUpperCase(name);
  for (int i = 0; i < Sheets.Count(); ++i) {
    if (AnsiUpperCase(Sheets.GetItem(i).Name()) == up) {
      int sb = NameDefs.InternalSupBookIndex(Sheets.Count());
      return NameDefs.FindOrAddExternSheet(sb, i, i);
    }
  }
  return -1;
}

// Gives the plain sheet position and, unlike SheetIndexOf, creates no extern sheet.
int TXLSWorkbook::SheetNumberOf(const std::string& name) const {
  const std::string up = AnsiUpperCase(name);
  for (int i = 0; i < Sheets.Count(); ++i)
    if (AnsiUpperCase(Sheets.GetItem(i).Name()) == up) return i;
  return -1;
}

int TXLSWorkbook::NameIndexOf(const std::string& name) {
  for (size_t i = 0; i < NameDefs.Names.size(); ++i)
    if (AnsiSameText(NameDefs.Names[i].Name, name)) return static_cast<int>(i) + 1;
  int a = AreaNames.Find(name);
  if (a >= 0) return static_cast<int>(NameDefs.Names.size()) + a + 1;
  return 0;
}

bool TXLSWorkbook::RegisterExternName(const std::string& name, int& externSheet, int& nameIndex) {
  // Called only for its effect on SupBooks; the internal supbook is in place before an add-in
  // supbook is appended.
  NameDefs.InternalSupBookIndex(Sheets.Count());
  int sb = -1;
  for (size_t i = 0; i < NameDefs.SupBooks.size(); ++i)
    if (NameDefs.SupBooks[i].FileName == TNameDefs::AddInSupBook) sb = static_cast<int>(i);
  if (sb < 0) {
    NameDefs.SupBooks.push_back({TNameDefs::AddInSupBook, 1, {}, {}});
    sb = static_cast<int>(NameDefs.SupBooks.size()) - 1;
  }
  auto& names = NameDefs.SupBooks[static_cast<size_t>(sb)].Names;
  int found = -1;
  for (size_t i = 0; i < names.size(); ++i)
    if (AnsiSameText(names[i].Name, name)) found = static_cast<int>(i);
  if (found < 0) {
    names.push_back({0, name, std::string("\x1C\x17", 2)});
    found = static_cast<int>(names.size()) - 1;
  }
  externSheet = NameDefs.FindOrAddExternSheet(sb, 0xFFFE, 0xFFFE);
  // nameIndex is 1-based; the function always reports success.
  nameIndex = found + 1;
  return true;
}

}  // namespace qv
