/*
 * Implements the grid's value cells (text, lines with a chosen item, link, integer, double,
 * currency, date-time, boolean and picture) and the registry that gives each cell class its
 * display formats and editor kinds. Every setter here compares with the stored value and calls
 * ValueChanged only on a real change. CalcText builds display text from the part of the format
 * before "|", and ReadValue and WriteValue stream the raw value. TXLManager is one instance built
 * on first use: its constructor registers the classes, formats and editors, and a class's index
 * ties together its entries in three parallel lists.
 */
#include "grid/XLCellClasses.h"

#include <algorithm>
#include <cmath>

#include "grid/XLMask.h"
#include "grid/XLSheet.h"
#include "platform/core/Services.h"

namespace qv {

namespace {

// Factory stored in a class record; the number record has none, so no cell is made from that
// record.
template <class T>
std::unique_ptr<TXLCell> make() {
  return std::make_unique<T>();
}

// Lines are joined with CR LF between them and none after the last; an empty list gives an empty
// string.
std::string joinLines(const TStringList& list) {
  std::string out;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) out += "\r\n";
    out += list.Get(i);
  }
  return out;
}

// With no display part the text is shown unchanged, e.g. for the format "|spin".
std::string maskText(const std::string& format, const std::string& text) {
  const std::string display = DisplayFormat(format);
  return display.empty() ? text : FormatMaskText(display, text);
}

}  // namespace

// Each record holds a name, the parent's record and a factory; the link record's parent is the
// text record.
const TXLCellClass TXLCString::ClassInfo{"TXLCString", &TXLCell::ClassInfo, &make<TXLCString>};
const TXLCellClass TXLCStrings::ClassInfo{"TXLCStrings", &TXLCString::ClassInfo,
                                          &make<TXLCStrings>};
const TXLCellClass TXLCUrl::ClassInfo{"TXLCUrl", &TXLCString::ClassInfo, &make<TXLCUrl>};
const TXLCellClass TXLCNumber::ClassInfo{"TXLCNumber", &TXLCell::ClassInfo, nullptr};
const TXLCellClass TXLCInteger::ClassInfo{"TXLCInteger", &TXLCNumber::ClassInfo,
                                          &make<TXLCInteger>};
const TXLCellClass TXLCDouble::ClassInfo{"TXLCDouble", &TXLCNumber::ClassInfo, &make<TXLCDouble>};
const TXLCellClass TXLCCurrency::ClassInfo{"TXLCCurrency", &TXLCNumber::ClassInfo,
                                           &make<TXLCCurrency>};
const TXLCellClass TXLCDateTime::ClassInfo{"TXLCDateTime", &TXLCell::ClassInfo,
                                           &make<TXLCDateTime>};
const TXLCellClass TXLCBoolean::ClassInfo{"TXLCBoolean", &TXLCell::ClassInfo, &make<TXLCBoolean>};
const TXLCellClass TXLCPicture::ClassInfo{"TXLCPicture", &TXLCell::ClassInfo, &make<TXLCPicture>};

// Only the part before the first "|" formats the display: "0.00|spin" gives "0.00", and a format
// without "|" is used whole.
std::string DisplayFormat(const std::string& format) {
  const std::size_t bar = format.find('|');
  return bar == std::string::npos ? format : format.substr(0, bar);
}

// A positive value uses the section before ";". Zero or a negative value gets the whole format
// when there is a non-empty section after ";", otherwise the first section.
std::string FormatNumber(double value, const std::string& displayFormat) {
  const std::size_t semi = displayFormat.find(';');
  std::string picture;
  if (value > 0) {
    picture = semi == std::string::npos ? displayFormat : displayFormat.substr(0, semi);
  } else {
    const bool hasSecond = semi != std::string::npos && semi + 1 < displayFormat.size();
    picture = hasSecond
                  ? displayFormat
                  : (semi == std::string::npos ? displayFormat : displayFormat.substr(0, semi));
  }
  // A "%" in the picture scales the value first: 0.125 with "0.##%" is formatted as 12.5.
  if (picture.find('%') != std::string::npos) value *= 100;
  return FormatFloat(picture, value);
}

// ---- TXLCString and its descendants ----------------------------------------

void TXLCellText::Release() {
  // Only a heap buffer is freed; byte 15 set to 15 then marks an empty inline text, whose last
  // byte holds 15 minus the length.
  if (!OnHeap()) return;
  char* p;
  std::memcpy(&p, bytes_, sizeof p);
  delete[] p;
  bytes_[15] = 15;
}

// Up to 15 bytes stay inline. Longer text lives in a heap buffer, with the pointer at the start, a
// 32-bit length at byte 8 and 0xFF in byte 15.
void TXLCellText::Assign(std::string_view v) {
  if (v.size() <= 15) {
    // The view may point into this cell's own bytes, so it is copied out before Release overwrites
    // them.
    char in[16];
    std::memcpy(in, v.data(), v.size());
    Release();
    std::memcpy(bytes_, in, v.size());
    bytes_[15] = static_cast<char>(15 - v.size());
    return;
  }
  // The length is kept in 32 bits, so longer text is refused before anything changes.
  if (v.size() > UINT32_MAX) throw EXLGridError("Cell text too long");
  // The new buffer is filled before the old one is freed: the view may point into it, and a
  // failing allocation leaves the old text intact.
  char* p = new char[v.size()];
  std::memcpy(p, v.data(), v.size());
  Release();
  const auto n = static_cast<std::uint32_t>(v.size());
  std::memcpy(bytes_, &p, sizeof p);
  std::memcpy(bytes_ + 8, &n, sizeof n);
  bytes_[15] = static_cast<char>(0xFF);
}

void TXLCString::SetAsString(const std::string& v) {
  if (text_.View() == v) return;
  text_.Assign(v);
  ValueChanged();
}

void TXLCString::CalcText(std::string& text) const { text = maskText(Format(), text_.Str()); }

// The stored text can be viewed without a copy only when no display format would change it;
// otherwise false.
bool TXLCString::DisplayTextView(std::string_view& view) const {
  if (!DisplayFormat(Format()).empty()) return false;
  view = text_.View();
  return true;
}

void TXLCString::ReadValue(TStream& stream) { text_.Assign(ReadString(stream)); }

void TXLCString::WriteValue(TStream& stream) const { WriteString(stream, text_.View()); }

std::string TXLCStrings::GetAsString() const { return joinLines(*items_); }

// The text is compared in joined form, so the same lines set again cause no change notice.
void TXLCStrings::SetAsString(const std::string& v) {
  if (v == GetAsString()) return;
  items_->SetText(v);
  ValueChanged();
}

void TXLCStrings::SetAsStrings(const std::vector<std::string>& lines) {
  if (lines == items_->ToVector()) return;
  items_->Clear();
  items_->AddStrings(lines);
  ValueChanged();
}

// For this cell the integer is the chosen item's index.
void TXLCStrings::SetAsInteger(std::int32_t v) {
  if (v == itemIndex_) return;
  itemIndex_ = v;
  ValueChanged();
}

void TXLCStrings::CalcText(std::string& text) const {
  // An index outside the list, such as -1, shows empty text.
  const std::string item =
      itemIndex_ >= 0 && itemIndex_ < items_->Count() ? items_->Get(itemIndex_) : std::string();
  text = maskText(Format(), item);
}

// The fields are read in the order WriteValue writes them: text, index, lines.
void TXLCStrings::ReadValue(TStream& stream) {
  text_.Assign(ReadString(stream));
  itemIndex_ = ReadInteger(stream);
  items_->SetText(ReadString(stream));
}

void TXLCStrings::WriteValue(TStream& stream) const {
  WriteString(stream, text_.View());
  WriteInteger(stream, itemIndex_);
  WriteString(stream, joinLines(*items_));
}

bool TXLCUrl::IsOpenableUrl(const std::string& text) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  for (unsigned char c : t)
    if (c <= ' ' || c == 0x7F) return false;
  const std::string lower = LowerCase(t);
  for (const char* scheme : {"http://", "https://", "mailto:"}) {
    const std::size_t n = std::char_traits<char>::length(scheme);
    if (lower.size() > n && lower.compare(0, n, scheme) == 0) return true;
  }
  return false;
}

void TXLCUrl::DblClick() {
  const std::string text = text_.Str();
  if (IsOpenableUrl(text)) ShellOpen(Trim(text));
}

// ---- numbers ---------------------------------------------------------------

void TXLCNumber::CalcText(std::string& text) const {
  // Every number cell is shown through GetAsFloat, so a number class supplies only its value.
  text = FormatNumber(GetAsFloat(), DisplayFormat(Format()));
}

void TXLCInteger::SetAsInteger(std::int32_t v) {
  if (v == value_) return;
  value_ = v;
  ValueChanged();
}

void TXLCInteger::ReadValue(TStream& stream) { value_ = ReadInteger(stream); }

void TXLCInteger::WriteValue(TStream& stream) const { WriteInteger(stream, value_); }

void TXLCDouble::SetAsFloat(double v) {
  if (v == value_) return;
  value_ = v;
  ValueChanged();
}

void TXLCDouble::ReadValue(TStream& stream) { value_ = ReadDouble(stream); }

void TXLCDouble::WriteValue(TStream& stream) const { WriteDouble(stream, value_); }

void TXLCCurrency::SetAsCurrency(std::int64_t v) {
  if (v == value_) return;
  value_ = v;
  ValueChanged();
}

// The currency value is streamed as a raw little-endian 64-bit integer.
void TXLCCurrency::ReadValue(TStream& stream) { value_ = stream.ReadLE<std::int64_t>(); }

void TXLCCurrency::WriteValue(TStream& stream) const { stream.WriteLE<std::int64_t>(value_); }

// ---- date and time ---------------------------------------------------------

void TXLCDateTime::SetAsDateTime(TDateTime v) {
  if (v == value_) return;
  value_ = v;
  ValueChanged();
}

// Text is tried as date-time, then date, then time; text none of them accepts, and every non-text
// value, go through VarToFloat.
void TXLCDateTime::SetAsVariant(const TVariant& v) {
  if (v.IsText()) {
    TDateTime dt;
    if (TryStrToDateTime(v.RawString(), dt) || TryStrToDate(v.RawString(), dt) ||
        TryStrToTime(v.RawString(), dt)) {
      SetAsDateTime(dt);
      return;
    }
  }
  SetAsDateTime(VarToFloat(v));
}

void TXLCDateTime::CalcText(std::string& text) const {
  const std::string display = DisplayFormat(Format());
  text = FormatDateTime(display.empty() ? std::string_view("ddddd tt") : display, value_);
}

void TXLCDateTime::ReadValue(TStream& stream) { value_ = ReadDouble(stream); }

void TXLCDateTime::WriteValue(TStream& stream) const { WriteDouble(stream, value_); }

// ---- Boolean ---------------------------------------------------------------

void TXLCBoolean::SetAsBoolean(bool v) {
  if (v == value_) return;
  value_ = v;
  ValueChanged();
}

// With "True;False", true shows "True" and false "False"; a format without ";" shows its whole
// text for true and empty text for false.
void TXLCBoolean::CalcText(std::string& text) const {
  const std::string display = DisplayFormat(Format());
  if (display.empty()) {
    text = value_ ? "True" : "False";
    return;
  }
  const std::size_t semi = display.find(';');
  if (value_)
    text = display.substr(0, semi);
  else
    text = semi == std::string::npos ? std::string() : display.substr(semi + 1);
}

void TXLCBoolean::DrawValue(TXLDrawInfo& info, const TRect& r) {
  // A display format draws the value as text; otherwise a check box is drawn.
  if (!DisplayFormat(Format()).empty()) {
    TXLValue::DrawValue(info, r);
    return;
  }
  if (!info.Canvas) return;
  // 13 pixels at 100% scale: a scale of 150 gives 13*150/100 = 19.
  const int size = 13 * info.Scale / 100;
  DrawCheckBox(*info.Canvas, PlaceContent(r, size, size, wmClip, info.Layout), value_);
}

void TXLCBoolean::KeyPress(char32_t& key) {
  // Space toggles the value and is consumed by setting the key to 0.
  if (key == U' ') {
    SetAsBoolean(!value_);
    key = 0;
  }
}

// Stored as 1 or 0; any non-zero integer reads as true.
void TXLCBoolean::ReadValue(TStream& stream) { value_ = ReadInteger(stream) != 0; }

void TXLCBoolean::WriteValue(TStream& stream) const { WriteInteger(stream, value_ ? 1 : 0); }

// ---- picture ---------------------------------------------------------------

void TXLCPicture::SetAsPicture(const TXLPicture& p) {
  if (p == *picture_) return;
  *picture_ = p;
  ValueChanged();
}

void TXLCPicture::DrawValue(TXLDrawInfo& info, const TRect& r) {
  const TImage* img = picture_->Image();
  if (!img || !info.Canvas) return;
  const int w = picture_->Width() * info.Scale / 100;
  const int h = picture_->Height() * info.Scale / 100;
  // Icons are drawn at their scaled size; other pictures follow the layout's wrap mode.
  const TWrapMode fit = picture_->IsIcon() ? wmClip : info.Layout.WrapMode;
  const TRect place = PlaceContent(r, w, h, fit, info.Layout);
  if (!place.IsEmpty()) info.Canvas->StretchDraw(place, *img);
}

TSize TXLCPicture::GetExtent(TCanvas&) const {
  // A picture claims width only when it is not empty and the cell clips; its width includes the
  // indent.
  if (picture_->Empty() || WrapMode() != wmClip) return {0, 0};
  return {picture_->Width() + Indent(), picture_->Height()};
}

void TXLCPicture::ReadValue(TStream& stream) { picture_->ReadData(stream); }

void TXLCPicture::WriteValue(TStream& stream) const { picture_->WriteData(stream); }

// ---- placement and the check box -------------------------------------------

TRect PlaceContent(const TRect& r, int w, int h, TWrapMode fit, const TXLLayout& layout) {
  // Word wrap fills the whole rectangle before the size is looked at; a size of zero or less
  // places nothing.
  if (fit == wmWrapWords) return r;
  if (w <= 0 || h <= 0) return TRect();
  // Ellipsis mode scales to fit while keeping the aspect ratio and centres along the other axis: a
  // 20x20 picture in a 100x50 rectangle gets kx=5, ky=2.5, so it becomes 50 wide, full height,
  // centred horizontally.
  if (fit == wmEllipsis) {
    const double kx = double(r.Width()) / w;
    const double ky = double(r.Height()) / h;
    if (kx <= ky) {
      const int nh = static_cast<int>(std::lround(h * kx));
      const int top = (r.Top + r.Bottom - nh) / 2;
      return TRect(r.Left, top, r.Right, top + nh);
    }
    const int nw = static_cast<int>(std::lround(w * ky));
    const int left = (r.Left + r.Right - nw) / 2;
    return TRect(left, r.Top, left + nw, r.Bottom);
  }
  // Other modes keep the natural size aligned as the layout says, and may reach beyond the
  // rectangle.
  int left = r.Left, top = r.Top;
  if (layout.HorzAlign == haRight) left = r.Right - w;
  if (layout.HorzAlign == haCenter) left = (r.Left + r.Right - w) / 2;
  if (layout.VertAlign == vaBottom) top = r.Bottom - h;
  if (layout.VertAlign == vaCenter) top = (r.Top + r.Bottom - h) / 2;
  return TRect(left, top, left + w, top + h);
}

void DrawCheckBox(TCanvas& canvas, const TRect& box, bool checked) {
  if (box.IsEmpty()) return;
  canvas.Brush.SetStyle(bsSolid);
  canvas.Brush.SetColor(clWindow);
  canvas.FillRect(box);
  canvas.Brush.SetColor(clBtnShadow);
  canvas.FrameRect(box);
  if (!checked) return;
  // The tick: two strokes through the inner square, three pixels thick at
  // the natural 13-pixel size.
  const int s = box.Width();
  const int x = box.Left, y = box.Top;
  canvas.Pen.SetColor(clWindowText);
  canvas.Pen.SetStyle(psSolid);
  // Stroke width and spacing grow with the box: s=13 gives pen 1 and three strokes at k=0,1,2;
  // s=26 gives pen 2, thick 6, strokes at k=0,2,4.
  canvas.Pen.SetWidth(std::max(1, s / 13));
  const int thick = std::max(3, s * 3 / 13);
  for (int k = 0; k < thick; k += std::max(1, s / 13)) {
    const TPoint pts[3] = {{x + s * 3 / 13, y + s * 5 / 13 + k},
                           {x + s * 5 / 13, y + s * 7 / 13 + k},
                           {x + s * 10 / 13, y + s * 2 / 13 + k}};
    canvas.Polyline(pts);
  }
}

// ---- the registry ----------------------------------------------------------

TXLManager& TXLManager::Instance() {
  // A function-local static: built on the first call and only once.
  static TXLManager manager;
  return manager;
}

TXLManager::TXLManager() {
  // Classes must be registered before their formats are added, since Formats returns null for an
  // unknown class and the lambda dereferences it. The link and picture classes get no formats or
  // editors here.
  RegisterClasses({&TXLCString::ClassInfo, &TXLCStrings::ClassInfo, &TXLCInteger::ClassInfo,
                   &TXLCDouble::ClassInfo, &TXLCCurrency::ClassInfo, &TXLCDateTime::ClassInfo,
                   &TXLCBoolean::ClassInfo, &TXLCPicture::ClassInfo, &TXLCUrl::ClassInfo});
  auto formats = [this](TXLCellClassRef cls, std::vector<std::string> list) {
    Formats(cls)->AddStrings(list);
  };
  formats(&TXLCString::ClassInfo, {""});
  formats(&TXLCInteger::ClassInfo, {"0", "0|spin"});
  formats(&TXLCDouble::ClassInfo,
          {"0", "0|spin", "0.00", "0.00|spin", "#,##0", "#,##0|spin", "#,##0.00", "#,##0.00|spin",
           "0.##%", "0.##%|spin", "0.00%", "0.00%|spin"});
  formats(&TXLCCurrency::ClassInfo, {"$# ##0", "$# ##0|spin", "$# ##0.00", "$# ##0.00|spin"});
  formats(&TXLCDateTime::ClassInfo,
          {"DD.MM.YYYY", "DD.MM.YY", "DD.MM", "MM.YY", "HH.MM.SS", "h:nn AM/PM", "h:nn:ss AM/PM",
           "h:nn", "h:nn:ss", "DD.MM.YYYY h:nn"});
  formats(&TXLCBoolean::ClassInfo, {"True;False"});
  // The order of the kinds given is each kind's editor index; a kind already listed for the class
  // is not added again.
  RegisterEditors({&TXLCString::ClassInfo}, {ekPickEdit, ekMemo, ekMaskEdit});
  RegisterEditors({&TXLCStrings::ClassInfo}, {ekMemo, ekPickEdit, ekComboBox});
  RegisterEditors({&TXLCInteger::ClassInfo, &TXLCDouble::ClassInfo, &TXLCCurrency::ClassInfo},
                  {ekNumEdit});
  RegisterEditors({&TXLCDateTime::ClassInfo}, {ekPickEdit, ekDateEdit, ekTimeEdit});
}

int TXLManager::IndexOf(TXLCellClassRef cls) const {
  for (std::size_t i = 0; i < classes_.size(); ++i)
    if (classes_[i] == cls) return static_cast<int>(i);
  return -1;
}

// A linear search by ClassID; null when no registered class has the id.
TXLCellClassRef TXLManager::FindClass(std::int32_t id) const {
  for (TXLCellClassRef c : classes_)
    if (ClassID(c) == id) return c;
  return nullptr;
}

// Registering again returns the existing index; a new class gets an entry in each of the three
// lists, which keeps them the same length.
int TXLManager::RegisterClass(TXLCellClassRef cls) {
  const int i = IndexOf(cls);
  if (i >= 0) return i;
  classes_.push_back(cls);
  editors_.emplace_back();
  auto list = std::make_unique<TStringList>();
  // Formats differing only in case, such as "DD.MM" and "dd.mm", stay separate entries.
  list->SetCaseSensitive(true);
  formats_.push_back(std::move(list));
  return static_cast<int>(classes_.size()) - 1;
}

void TXLManager::RegisterClasses(const std::vector<TXLCellClassRef>& classes) {
  for (TXLCellClassRef c : classes) RegisterClass(c);
}

void TXLManager::RegisterEditors(const std::vector<TXLCellClassRef>& cellClasses,
                                 const std::vector<TXLEditorKind>& editors) {
  for (TXLCellClassRef c : cellClasses) {
    auto& list = editors_[RegisterClass(c)];
    for (TXLEditorKind e : editors)
      if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
  }
}

TXLEditorKind TXLManager::GetEditorClass(TXLCellClassRef cls, int index) const {
  const int i = IndexOf(cls);
  // An unknown class or an index outside its editor list gives ekNone.
  if (i < 0 || index < 0 || index >= static_cast<int>(editors_[i].size())) return ekNone;
  return editors_[i][index];
}

int TXLManager::EditorCount(TXLCellClassRef cls) const {
  const int i = IndexOf(cls);
  return i < 0 ? 0 : static_cast<int>(editors_[i].size());
}

const TStringList* TXLManager::Formats(TXLCellClassRef cls) const {
  const int i = IndexOf(cls);
  return i < 0 ? nullptr : formats_[i].get();
}

TStringList* TXLManager::Formats(TXLCellClassRef cls) {
  const int i = IndexOf(cls);
  return i < 0 ? nullptr : formats_[i].get();
}

}  // namespace qv
