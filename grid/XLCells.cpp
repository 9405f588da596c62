/*
 * Implements the shared cell machinery: packing of the border, colour and layout words, the look
 * properties that each TXLPersistent reads through its supplier chain, text trimming for drawing,
 * and a cell's union, hint, formula and stream handling. A property group is the object's own when
 * its bit is in props_; otherwise getters ask GetPropSource, which walks the style chain and, for
 * a cell, ends at its section's base style. Setters store a value and then call IncludeProp, which
 * marks the group unless xsAssigning is set. That is why copies made by RefreshGroup and
 * ReadPersistent under TXLAssigning never become own values. TXLCell::IncludeProp adds sheet
 * notifications and the modified flag, and a cell's stream always holds the look, hint, formula,
 * style index and value in that order.
 */
#include "grid/XLCells.h"

#include <algorithm>

#include "grid/XLCellClasses.h"
#include "grid/XLSheet.h"
#include "grid/XLStyles.h"
#include "platform/core/DrawText.h"

namespace qv {

namespace {

// The font Font() returns when no object in the chain has its own font; it is built once, on first
// call.
const TFont& DefaultLookFont() {
  static const TFont font = [] {
    TFont f;
    f.SetName("Arial");
    return f;
  }();
  return font;
}

// Whether two look objects describe the same cell class (editor and format
// indices only mean something within one class).
bool SameClass(const TXLPersistent& a, const TXLPersistent& b) {
  return a.GetCellClass() == b.GetCellClass();
}

}  // namespace

// ---- packing ---------------------------------------------------------------

std::uint32_t PackBorder(const TXLBorder& b) {
  // A word of 0 means no border. Bits 29-30 hold the width, capped at 3, and the colour keeps its
  // other bits, so width 5 is stored as 3. Because the width is at least 1 here, a real border
  // never packs to 0.
  if (b.Color == clNone || b.Width <= 0) return 0;
  return (b.Color & 0x9FFFFFFFu) | (std::uint32_t(std::min(b.Width, 3)) << 29);
}

TXLBorder UnpackBorder(std::uint32_t word) {
  // Reads back bits 29-30 as the width and the colour with those two bits masked off, the reverse
  // of PackBorder.
  if (word == 0) return {};
  return {int((word >> 29) & 3u), TColor(word & 0x9FFFFFFFu)};
}

// 0 is kept for clNone. A colour whose masked value is 0 is stored as 0x20000000 instead, and
// UnpackColor's mask turns that back into 0.
std::uint32_t PackColor(TColor c) {
  if (c == clNone) return 0;
  const std::uint32_t v = c & 0x9FFFFFFFu;
  return v == 0 ? 0x20000000u : v;
}

TColor UnpackColor(std::uint32_t word) {
  if (word == 0) return clNone;
  return TColor(word & 0x9FFFFFFFu);
}

// Bits 0-15 hold the indent, clamped to 0..0xFFFF. Bits 16-19 hold the horizontal alignment, 20-23
// the vertical alignment and 24-27 the wrap mode.
std::uint32_t PackLayout(const TXLLayout& l) {
  return (std::uint32_t(std::clamp(l.Indent, 0, 0xFFFF))) |
         (std::uint32_t(l.HorzAlign & 0xF) << 16) | (std::uint32_t(l.VertAlign & 0xF) << 20) |
         (std::uint32_t(l.WrapMode & 0xF) << 24);
}

TXLLayout UnpackLayout(std::uint32_t word) {
  TXLLayout l;
  l.Indent = int(word & 0xFFFF);
  const unsigned h = (word >> 16) & 0xF, v = (word >> 20) & 0xF, w = (word >> 24) & 0xF;
  // A nibble outside its enum's range reads as haLeft, vaTop or wmClip, so any stored word gives a
  // valid layout.
  l.HorzAlign = h <= haCenter ? THorzAlign(h) : haLeft;
  l.VertAlign = v <= vaCenter ? TVertAlign(v) : vaTop;
  l.WrapMode = w <= wmWrapWords ? TWrapMode(w) : wmClip;
  return l;
}

// ---- classes ---------------------------------------------------------------

bool TXLCellClass::InheritsFrom(const TXLCellClass* other) const {
  // The walk starts at this class itself, so a class inherits from itself.
  for (const TXLCellClass* c = this; c; c = c->Parent)
    if (c == other) return true;
  return false;
}

std::int32_t ClassID(TXLCellClassRef cls) {
  if (!cls) return 0;
  std::int32_t sum = 0;
  // The id is the sum of the name's unsigned bytes. Two names with the same bytes in another order
  // get the same id, and TXLManager::FindClass then returns the first registered one. A null class
  // gives 0.
  for (const char* p = cls->Name; *p; ++p) sum += static_cast<unsigned char>(*p);
  return sum;
}

const TXLCellClass TXLCell::ClassInfo{"TXLCell", nullptr, nullptr};

std::unique_ptr<TXLCell> CreateCell(TXLCellClassRef cls) {
  // A null class, or one with no Create factory, yields a plain TXLCell.
  if (cls && cls->Create) return cls->Create();
  return std::make_unique<TXLCell>();
}

// ---- TXLPersistent ---------------------------------------------------------

const TFont& TXLPersistent::Font() const {
  const TXLPersistent* src = GetPropSource(prFont);
  // Another object supplies the font, so the call follows the chain to the first object that holds
  // prFont.
  if (src && src != this) return src->Font();
  return HasOwnFont() ? *look_->Font : DefaultLookFont();
}

TFont& TXLPersistent::OwnFont() {
  if (!HasOwnFont()) {
    auto f = std::make_unique<TFont>();
    f->Assign(Font());
    // The copy is taken before the handler is attached, so making it does not mark prFont. Later
    // edits through the returned font fire OnChange, which makes the font the object's own.
    f->OnChange = [this](TGraphicsObject*) { IncludeProp(prFont, 0); };
    Look().Font = std::move(f);
  }
  return *look_->Font;
}

TFont& TXLPersistent::EditFont() {
  if (!HasProp(props_, prFont)) {
    // Start from the font in effect, which may have changed since the
    // font object was made.
    const TXLPersistent* src = GetPropSource(prFont);
    // An own font object may still exist while prFont is unset, and it can be out of date. It is
    // refreshed from the supplier with OnChange detached, so the refresh itself marks nothing.
    if (HasOwnFont() && src && src != this) {
      TFont& font = *look_->Font;
      auto saved = std::move(font.OnChange);
      font.OnChange = nullptr;
      font.Assign(src->Font());
      font.OnChange = std::move(saved);
    }
  }
  return OwnFont();
}

void TXLPersistent::SetFont(const TFont& font) {
  EditFont().Assign(font);
  // A style marks prFont directly as well, so it records the group whatever the font's change
  // handler did.
  if (IsStyle()) IncludeProp(prFont, 0);
}

void TXLPersistent::AssignFont(const TFont& source, unsigned mask) {
  TFont& f = EditFont();
  // A mask of 0 copies the whole font. Otherwise bits 0-3 pick single style flags by TFontStyle
  // index, and 16, 32, 64 and 128 pick the name, height, colour and charset. For example, 0x11
  // copies style flag 0 and the name.
  if (mask == 0) {
    f.Assign(source);
    if (IsStyle()) IncludeProp(prFont, 0);
    return;
  }
  TFontStyles st = f.Style();
  for (int b = 0; b < 4; ++b) {
    if (mask & (1u << b)) {
      if (source.Style().Contains(TFontStyle(b)))
        st.Include(TFontStyle(b));
      else
        st.Exclude(TFontStyle(b));
    }
  }
  f.SetStyle(st);
  if (mask & 16) f.SetName(source.Name());
  if (mask & 32) f.SetHeight(source.Height());
  if (mask & 64) f.SetColor(source.Color());
  if (mask & 128) f.SetCharset(source.Charset());
  if (IsStyle()) IncludeProp(prFont, mask);
}

TXLLayout TXLPersistent::Layout() const { return UnpackLayout(Attr(xaLayout)); }

void TXLPersistent::SetLayoutPart(unsigned mask, const TXLLayout& value) {
  // The mask bits are 1 for HorzAlign, 2 for VertAlign, 4 for Indent and 8 for WrapMode. For
  // example, mask 5 takes the horizontal alignment and the indent from value.
  const TXLLayout old = Layout();
  TXLLayout l = old;
  if (mask & 1) l.HorzAlign = value.HorzAlign;
  if (mask & 2) l.VertAlign = value.VertAlign;
  if (mask & 4) l.Indent = std::clamp(value.Indent, 0, 0xFFFF);
  if (mask & 8) l.WrapMode = value.WrapMode;
  // An unchanged layout on a non-style stores and marks nothing. A style always records the group,
  // so it can take over a value equal to the inherited one.
  if (l == old && !IsStyle()) return;
  SetAttr(xaLayout, PackLayout(l));
  IncludeProp(prLayout, mask);
}

void TXLPersistent::SetHorzAlign(THorzAlign v) {
  // Only the mask bit matters in each of these setters; the other fields of the default TXLLayout
  // are ignored by SetLayoutPart.
  TXLLayout l;
  l.HorzAlign = v;
  SetLayoutPart(1, l);
}

void TXLPersistent::SetVertAlign(TVertAlign v) {
  TXLLayout l;
  l.VertAlign = v;
  SetLayoutPart(2, l);
}

void TXLPersistent::SetIndent(int v) {
  TXLLayout l;
  l.Indent = v;
  SetLayoutPart(4, l);
}

void TXLPersistent::SetWrapMode(TWrapMode v) {
  TXLLayout l;
  l.WrapMode = v;
  SetLayoutPart(8, l);
}

TXLSides TXLPersistent::Sides() const {
  TXLSides s = 0;
  for (int side = 0; side < 8; ++side) {
    bool uniform = true;
    // A side counts only when its attribute is non-zero and the same over the whole cell
    // rectangle. A merged block with a border on only part of an edge reads as not set.
    if (GetAttr(side, uniform) != 0 && uniform) s |= TXLSides(1u << side);
  }
  return s;
}

void TXLPersistent::SetSides(TXLSides sides) {
  const TXLSides have = Sides();
  for (int side = 0; side < 8; ++side) {
    const bool want = sides & (1u << side);
    const bool has = have & (1u << side);
    // A side that is added gets a 1-pixel clBlack border. A side that is already present keeps its
    // own width and colour.
    if (want && !has) SetBorder(TXLSide(side), {1, clBlack});
    if (!want && has) SetBorder(TXLSide(side), {});
  }
}

TXLBorder TXLPersistent::Border(TXLSide side) const { return UnpackBorder(Attr(side)); }

void TXLPersistent::SetBorder(TXLSide side, const TXLBorder& b) {
  SetAttr(side, PackBorder(b));
  // The side's bit is passed as the mask for that single side.
  IncludeProp(prBorder, 1u << side);
}

void TXLPersistent::SetBorders(TXLSides sides, const TXLBorder& b) {
  for (int side = 0; side < 8; ++side)
    if (sides & (1u << side)) SetBorder(TXLSide(side), b);
}

int TXLPersistent::Editor() const {
  const TXLPersistent* src = GetPropSource(prControl);
  // Editor and format indices only mean something within one class, so a supplier of another class
  // gives editor 0.
  if (src && src != this) return SameClass(*src, *this) ? src->Editor() : 0;
  return OwnEditor();
}

const std::string& TXLPersistent::OwnFormat() const {
  static const std::string empty;
  return look_ ? look_->Format : empty;
}

void TXLPersistent::StoreFormat(const std::string& v) {
  // Storing an empty format clears it without creating a look block for it.
  if (!v.empty())
    Look().Format = v;
  else if (look_)
    look_->Format.clear();
}

std::string TXLPersistent::Format() const {
  const TXLPersistent* src = GetPropSource(prControl);
  if (src && src != this) return SameClass(*src, *this) ? src->Format() : std::string();
  return OwnFormat();
}

// Before an object assigns one part of the control group itself, it takes
// over the inherited values of the other parts.
static void takeOverControl(TXLPersistent& p, int& editor, std::string& format) {
  // The values are read before anything is stored or marked. Once prControl is set, GetPropSource
  // returns this object and the inherited values can no longer be seen.
  editor = p.Editor();
  format = p.Format();
}

void TXLPersistent::SetEditor(int v) {
  const int count = TXLManager::Instance().EditorCount(GetCellClass());
  // An index outside the class's editor list falls back to 0. For example, with 3 registered
  // editors, 3 and -1 both become 0.
  if (v < 0 || v >= count) v = 0;
  int editor;
  std::string format;
  takeOverControl(*this, editor, format);
  // The inherited format is stored next to the new editor, so setting the editor leaves the format
  // that shows unchanged.
  StoreFormat(format);
  StoreEditor(v);
  IncludeProp(prControl, 2);
}

void TXLPersistent::SetFormat(const std::string& v) {
  int editor;
  std::string format;
  takeOverControl(*this, editor, format);
  // The inherited editor is kept, and FormatChanged runs after the new format is stored.
  StoreEditor(editor);
  StoreFormat(v);
  FormatChanged();
  IncludeProp(prControl, 4);
}

void TXLPersistent::SetProps(TXLProps props) {
  props &= kAllProps;
  const TXLProps old = props_;
  // Setting the same props again does nothing.
  if (props == old) return;
  // Values assigned now and kept: the object takes over what it shows.
  if (!HasProp(old, prFont) && HasProp(props, prFont)) EditFont();
  // Taking over must happen before props_ changes, while the supplier still answers Editor() and
  // Format().
  if (!HasProp(old, prControl) && HasProp(props, prControl)) {
    int editor;
    std::string format;
    takeOverControl(*this, editor, format);
    StoreEditor(editor);
    StoreFormat(format);
  }
  props_ = props;
  // Each group that is no longer the object's own gets its value from the supplier again.
  for (int p = prControl; p <= prStyles; ++p) {
    if (HasProp(old, TXLProp(p)) && !HasProp(props, TXLProp(p))) RefreshGroup(TXLProp(p));
  }
}

TXLFrame TXLPersistent::Frame() const {
  const std::uint32_t v = Attr(xaFrame);
  // Stored values above frBevelDown read as frNone.
  return v <= frBevelDown ? TXLFrame(v) : frNone;
}

void TXLPersistent::SetFrame(TXLFrame v) {
  SetAttr(xaFrame, v);
  IncludeProp(prFrame, 0);
}

TColor TXLPersistent::Color() const { return UnpackColor(Attr(xaColor)); }

void TXLPersistent::SetColor(TColor c) {
  SetAttr(xaColor, PackColor(c));
  IncludeProp(prColor, 0);
}

// Only the low 5 bits are used for the cell styles.
TXLCellStyles TXLPersistent::Styles() const { return TXLCellStyles(Attr(xaStyles) & 0x1F); }

void TXLPersistent::SetStyles(TXLCellStyles v) {
  SetAttr(xaStyles, v & 0x1F);
  IncludeProp(prStyles, 0);
}

void TXLPersistent::IncludeProp(TXLProp prop, unsigned) {
  // While xsAssigning is set, a value copied in from elsewhere is stored but does not become the
  // object's own.
  if (!(state_ & xsAssigning)) props_ |= PropBit(prop);
}

const TXLPersistent* TXLPersistent::GetPropSource(TXLProp prop) const {
  // The first object in the chain, starting at this one and following GetStyle, that holds the
  // group is the supplier.
  for (const TXLPersistent* p = this; p; p = p->GetStyle())
    if (HasProp(p->props_, prop)) return p;
  return nullptr;
}

void TXLPersistent::RefreshGroup(TXLProp prop) {
  // Font and control read through the supplier by themselves.
  if (prop == prFont || prop == prControl || prop == prBasedOn) return;
  const TXLPersistent* src = GetPropSource(prop);
  if (!src || src == this) return;
  // The guard keeps the copied attributes from setting the group's bit.
  TXLAssigning guard(*this);
  AssignPersistent(*src, prop, 0);
}

void TXLPersistent::AssignPersistent(const TXLPersistent& source, TXLProp prop, unsigned mask) {
  switch (prop) {
    case prBasedOn:
      SetStyle(dynamic_cast<TXLStyle*>(source.GetStyle()));
      break;
    case prControl:
      // With mask 0 every part is taken: bit 1 is the class, 2 the editor and 4 the format. The
      // editor and format are copied only when the classes match after the class step.
      if (mask == 0 || (mask & 1)) SetCellClass(source.GetCellClass());
      if (SameClass(source, *this)) {
        if (mask == 0 || (mask & 2)) SetEditor(source.Editor());
        if (mask == 0 || (mask & 4)) SetFormat(source.Format());
      }
      break;
    case prLayout:
      // Mask 0 means all four layout parts (15).
      SetLayoutPart(mask == 0 ? 15u : mask, source.Layout());
      break;
    case prColor:
      SetAttr(xaColor, source.Attr(xaColor));
      IncludeProp(prColor, 0);
      break;
    case prFrame:
      SetAttr(xaFrame, source.Attr(xaFrame));
      IncludeProp(prFrame, 0);
      break;
    case prStyles:
      SetAttr(xaStyles, source.Attr(xaStyles));
      IncludeProp(prStyles, 0);
      break;
    case prFont:
      AssignFont(source.Font(), mask);
      break;
    case prBorder:
      // Borders are copied only from a style, and only the sides that are uniformly set on it. A
      // side the source lacks is left as it is here.
      if (source.IsStyle()) {
        const TXLSides sides = source.Sides();
        for (int side = 0; side < 8; ++side)
          if (sides & (1u << side)) SetBorder(TXLSide(side), source.Border(TXLSide(side)));
      }
      break;
    default:
      break;
  }
}

void TXLPersistent::Assign(const TXLPersistent& source) {
  // Groups are copied in enum order, so prControl (class, editor, format) comes before the groups
  // that follow it.
  for (int p = prControl; p <= prStyles; ++p) {
    if (HasProp(source.Props(), TXLProp(p))) AssignPersistent(source, TXLProp(p), 0);
  }
}

void TXLPersistent::WriteFont(TStream& stream, const TFont& font) {
  // The field order is name, charset, style bits, height and colour. ReadFont reads the same
  // order.
  WriteString(stream, font.Name());
  WriteInteger(stream, font.Charset());
  WriteInteger(stream, static_cast<std::int32_t>(font.Style().Bits()));
  WriteInteger(stream, font.Height());
  WriteInteger(stream, static_cast<std::int32_t>(font.Color()));
}

void TXLPersistent::ReadFont(TStream& stream, TFont& font) {
  // The handler is detached, so loading the font does not mark prFont. An empty stored name
  // becomes Arial.
  auto saved = std::move(font.OnChange);
  font.OnChange = nullptr;
  const std::string name = ReadString(stream);
  font.SetName(name.empty() ? std::string("Arial") : name);
  font.SetCharset(static_cast<std::uint8_t>(ReadInteger(stream)));
  font.SetStyle(TFontStyles::FromBits(static_cast<unsigned>(ReadInteger(stream))));
  font.SetHeight(ReadInteger(stream));
  font.SetColor(static_cast<TColor>(ReadInteger(stream)));
  font.OnChange = std::move(saved);
}

void TXLPersistent::ReadPersistent(TStream& stream, bool withClassId) {
  // The guard keeps every value read from setting a group bit. props_ is then taken straight from
  // the stream, limited to kAllProps.
  TXLAssigning guard(*this);
  props_ = ReadWord(stream) & kAllProps;
  if (HasProp(props_, prFont)) ReadFont(stream, OwnFont());
  if (HasProp(props_, prControl)) {
    if (withClassId) {
      // An unknown class id leaves the cell's class as it is.
      if (TXLCellClassRef cls = TXLManager::Instance().FindClass(ReadInteger(stream)))
        SetStoredCellClass(cls);
    }
    const TXLManager& manager = TXLManager::Instance();
    std::int32_t editor = ReadInteger(stream);
    // The editor is checked against the class that is current now, which may already be the one
    // just read.
    if (editor < 0 || editor >= manager.EditorCount(GetCellClass())) editor = 0;
    const std::int32_t index = ReadInteger(stream);
    std::string format;
    // -1 means a literal format string follows. Any other value is an index into the class's
    // format list, and an index outside that list gives no format.
    if (index == -1) {
      format = ReadString(stream);
    } else if (const TStringList* formats = manager.Formats(GetCellClass())) {
      // An index outside the list means no format.
      if (index >= 0 && index < formats->Count()) format = formats->Get(index);
    }
    StoreEditor(editor);
    StoreFormat(format);
    FormatChanged();
  }
}

void TXLPersistent::WritePersistent(TStream& stream, bool withClassId, TXLProps props) const {
  WriteWord(stream, props);
  // The object's own font is written when it has one; otherwise the font in effect is written.
  if (HasProp(props, prFont)) WriteFont(stream, HasOwnFont() ? *look_->Font : Font());
  if (HasProp(props, prControl)) {
    if (withClassId) WriteInteger(stream, ClassID(GetCellClass()));
    WriteInteger(stream, OwnEditor());
    const std::string& format = OwnFormat();
    // A format found in the class's list is written as its index; for example, a match with entry
    // 2 writes 2. A format that is not in the list is written as -1 followed by the string.
    int index = -1;
    if (const TStringList* formats = TXLManager::Instance().Formats(GetCellClass())) {
      for (int i = 0; i < formats->Count(); ++i) {
        if (formats->Get(i) == format) {
          index = i;
          break;
        }
      }
    }
    WriteInteger(stream, index);
    if (index == -1) WriteString(stream, format);
  }
}

void TXLPersistent::ReadFromStream(TStream& stream) { ReadPersistent(stream, false); }

void TXLPersistent::WriteToStream(TStream& stream) const { WritePersistent(stream, false, props_); }

// ---- TXLValue --------------------------------------------------------------

std::string TXLValue::GetText() const {
  std::string text;
  CalcText(text);
  // The text is now current, so the stale flag is cleared.
  state_ &= std::uint8_t(~xsStale);
  return text;
}

void TXLValue::ValueChanged() {
  // Marks the display text as needing to be calculated again and records prValue.
  SetStateFlag(xsStale, true);
  IncludeProp(prValue, 0);
}

void TXLValue::SetAsVariant(const TVariant&) { ValueChanged(); }

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx. Skipping them keeps every cut on a character
// boundary.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes of the first n characters of s (all of s when it has fewer).
std::size_t FirstChars(std::string_view s, std::size_t n) {
  // For the bytes 'n', 0xC3, 0xA9, '!' (three characters), n = 2 gives 3.
  std::size_t i = 0;
  for (; i < s.size() && n > 0; --n) {
    ++i;
    while (i < s.size() && IsContinuation(s[i])) ++i;
  }
  return i;
}

// Where the last n characters of s start (0 when it has fewer).
std::size_t LastChars(std::string_view s, std::size_t n) {
  // For the same four bytes, n = 1 gives 3 and n = 2 gives 1.
  std::size_t i = s.size();
  for (; i > 0 && n > 0; --n) {
    --i;
    while (i > 0 && IsContinuation(s[i])) --i;
  }
  return i;
}

std::size_t CharCount(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(c); }));
}

// At most keep characters of a run, taken where the alignment shows them.
std::string_view CutRun(std::string_view s, std::size_t keep, THorzAlign align) {
  // The byte count is never below the character count, so a run of at most keep bytes already
  // fits.
  if (s.size() <= keep) return s;
  if (align == haRight) return s.substr(LastChars(s, keep));
  // Centred text keeps keep/2 characters before the middle and the rest after it. For keep 10 that
  // is 5 before and 5 after. mid is first moved back to a character start.
  if (align == haCenter) {
    std::size_t mid = s.size() / 2;
    while (mid > 0 && IsContinuation(s[mid])) --mid;
    const std::size_t from = LastChars(s.substr(0, mid), keep / 2);
    const std::size_t to = mid + FirstChars(s.substr(mid), keep - keep / 2);
    return s.substr(from, to - from);
  }
  return s.substr(0, FirstChars(s, keep));
}

// The words and blank runs of a paragraph from its start onwards, or (back)
// from its end backwards, each cut to keep characters, until about budget
// characters are taken.
std::string TakeWords(std::string_view p, std::size_t keep, std::size_t budget, THorzAlign align,
                      bool back) {
  std::vector<std::string_view> runs;
  std::size_t taken = 0;
  std::size_t pos = back ? p.size() : 0;
  // A run is added while fewer than budget characters are taken, so the result can go past budget
  // by up to one run.
  while (taken < budget && (back ? pos > 0 : pos < p.size())) {
    std::size_t from, to;
    if (back) {
      // Going backwards, the run ends at pos and reaches back over bytes that are all spaces or
      // all non-spaces, like the byte just before pos.
      const bool blank = p[pos - 1] == ' ';
      from = pos;
      while (from > 0 && (p[from - 1] == ' ') == blank) --from;
      to = pos;
      pos = from;
    } else {
      const bool blank = p[pos] == ' ';
      to = pos;
      if (blank) {
        while (to < p.size() && p[to] == ' ') ++to;
      } else {
        to = p.find(' ', pos);
        if (to == std::string_view::npos) to = p.size();
      }
      from = pos;
      pos = to;
    }
    const std::string_view run = CutRun(p.substr(from, to - from), keep, align);
    taken += CharCount(run);
    runs.push_back(run);
  }
  // Runs taken from the end come in reverse order and are put back in text order.
  if (back) std::reverse(runs.begin(), runs.end());
  std::string out;
  for (std::string_view r : runs) out += r;
  return out;
}

// Calls take(line) for each line of text from index first up to (not
// including) last. Lines end at CR LF, LF or CR, and as DrawText counts
// them: a text of n breaks has n + 1 lines, the last one empty when the
// text ends with a break.
template <class F>
void ForLines(std::string_view text, std::size_t first, std::size_t last, F&& take) {
  // "a\r\nb\n" gives the lines "a", "b" and "", three in all. Each line starts after its break,
  // and CR LF counts as one break.
  std::size_t index = 0, p = 0;
  while (index < last) {
    std::size_t q = p;
    while (q < text.size() && text[q] != '\r' && text[q] != '\n') ++q;
    if (index >= first) take(text.substr(p, q - p));
    ++index;
    if (q >= text.size()) break;
    p = text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n' ? q + 2 : q + 1;
  }
}

}  // namespace

std::string ShownCellText(std::string_view text, const TXLLayout& layout, int width, int height,
                          int lineHeight) {
  // Characters of a line that can show, and lines that can show, each
  // with some to spare.
  // (An even count keeps a centred run where the whole line puts it.)
  std::size_t keep = static_cast<std::size_t>(std::max(width, 0)) + 8;
  // An odd keep is rounded up by one. Example: width 100 gives keep 108; height 40 and line height
  // 16 give 40/16 + 2 = 4 lines.
  keep += keep & 1;
  const std::size_t lines =
      static_cast<std::size_t>(std::max(height, 0) / std::max(lineHeight, 1)) + 2;
  // With those numbers, texts of up to 4096 + 4*108*4 = 5824 bytes are returned whole. Only longer
  // texts are trimmed.
  if (text.size() <= 4096 + 4 * keep * lines) return std::string(text);

  std::size_t count = 0;
  ForLines(text, 0, SIZE_MAX, [&](std::string_view) { ++count; });
  // The lines the vertical alignment shows: a line takes at least one row,
  // so the first (last) rows shown lie in the first (last) lines; the
  // middle ones are kept evenly around the middle.
  std::size_t first = 0, last = count;
  if (count > lines) {
    if (layout.VertAlign == vaTop) {
      last = lines;
    } else if (layout.VertAlign == vaBottom) {
      first = count - lines;
    } else {
      first = (count - lines) / 2;
      last = count - first;
    }
  }
  const bool wrap = layout.WrapMode == wmWrapWords;
  // Ellipsis text shows its start, so it is cut as if left-aligned.
  const THorzAlign align = layout.WrapMode == wmEllipsis ? haLeft : layout.HorzAlign;
  std::string out;
  bool firstLine = true;
  ForLines(text, first, last, [&](std::string_view line) {
    // Kept lines are joined with LF, whatever their breaks were.
    if (!firstLine) out += '\n';
    firstLine = false;
    if (!wrap) {
      out += CutRun(line, keep, align);
      return;
    }
    // Enough words for more rows than can show, from where the text shows.
    const std::size_t budget = lines * (keep + 1);
    if (layout.VertAlign == vaBottom) {
      out += TakeWords(line, keep, budget, align, true);
    } else if (layout.VertAlign == vaCenter) {
      // A centred line is split at the first space at or after its middle. Half the budget is
      // taken back from the split and half forward from it.
      std::size_t mid = line.find(' ', line.size() / 2);
      if (mid == std::string_view::npos) mid = line.size();
      out += TakeWords(line.substr(0, mid), keep, budget / 2, align, true);
      out += TakeWords(line.substr(mid), keep, budget / 2, align, false);
    } else {
      out += TakeWords(line, keep, budget, align, false);
    }
  });
  return out;
}

void TXLValue::DrawValue(TXLDrawInfo& info, const TRect& r) {
  if (!info.Canvas) return;
  TCanvas& c = *info.Canvas;
  // The text held in the cell is read in place; only what can show of it
  // is copied, measured and drawn.
  std::string_view held;
  std::string whole;
  // A cell that can lend its text in place is drawn from it without a copy. Either way the stale
  // flag ends up cleared.
  if (DisplayTextView(held)) {
    state_ &= std::uint8_t(~xsStale);
  } else {
    whole = GetText();
    held = whole;
  }
  // An empty text draws nothing.
  if (held.empty()) return;
  const std::string text =
      ShownCellText(held, info.Layout, r.Width(), r.Height(), c.GetTextMetrics().tmHeight);
  unsigned flags = DT_NOPREFIX | DT_NOCLIP | DT_EXPANDTABS;
  if (info.Layout.HorzAlign == haRight) flags |= DT_RIGHT;
  if (info.Layout.HorzAlign == haCenter) flags |= DT_CENTER;
  if (info.Layout.WrapMode == wmEllipsis) flags |= DT_END_ELLIPSIS;
  if (info.Layout.WrapMode == wmWrapWords) flags |= DT_WORDBREAK;
  TRect box = r;
  if (info.Layout.VertAlign != vaTop) {
    // The text is measured in a rectangle 65535 high so the measurement is not cut short. Example:
    // r from 0 to 40 and h 16 centres the text at top 12.
    TRect calc(r.Left, r.Top, r.Right, r.Top + 65535);
    const int h = DrawText(c, text, calc, flags | DT_CALCRECT);
    if (info.Layout.VertAlign == vaBottom)
      box.Top = r.Bottom - h;
    else
      box.Top = (r.Top + r.Bottom - h) / 2;
  }
  DrawText(c, text, box, flags);
}

void TXLValue::AssignPersistent(const TXLPersistent& source, TXLProp prop, unsigned mask) {
  if (prop == prValue) {
    // A source that is not a value is ignored. A picture is copied first; a string list is copied
    // only when both sides hold one; anything else goes through a variant.
    if (const auto* v = dynamic_cast<const TXLValue*>(&source)) {
      if (TXLPicture* pic = v->GetAsPicture())
        SetAsPicture(*pic);
      else if (TStringList* items = v->GetAsStrings(); items && GetAsStrings())
        SetAsStrings(items->ToVector());
      else
        SetAsVariant(v->GetAsVariant());
      // The format is copied only between cells of the same class, and only when it differs.
      if (v->GetCellClass() == GetCellClass() && v->Format() != Format()) SetFormat(v->Format());
    }
    return;
  }
  TXLPersistent::AssignPersistent(source, prop, mask);
}

// ---- TXLProCell ------------------------------------------------------------

std::uint32_t TXLProCell::GetAttr(int id, bool& uniform) const {
  const TXLSection* s = GetSection();
  // Without a section every attribute reads as 0 and uniform is left unchanged.
  if (!s) return 0;
  return s->GetAttr(GetRect(), id, uniform);
}

void TXLProCell::SetAttr(int id, std::uint32_t value) {
  if (TXLSection* s = GetSection()) s->SetAttr(GetRect(), id, value);
}

TXLSheet* TXLProCell::Sheet() const {
  const TXLSection* s = GetSection();
  return s ? s->Sheet() : nullptr;
}

void TXLProCell::SetWidth(int w) {
  TRect r = GetRect();
  // Width and height are kept at 1 or more; the cell itself decides where its rectangle starts.
  r.Right = r.Left + std::max(1, w);
  SetRect(r);
}

void TXLProCell::SetHeight(int h) {
  TRect r = GetRect();
  r.Bottom = r.Top + std::max(1, h);
  SetRect(r);
}

// ---- TXLCell ---------------------------------------------------------------

int TXLCell::RowIndex() const { return row_ ? row_->Index() : 0; }

TXLSection* TXLCell::GetSection() const { return row_ ? row_->Section() : nullptr; }

TRect TXLCell::GetRect() const {
  // Only a cell flagged as a block origin looks through its section's unions; otherwise the
  // rectangle is its own 1x1 square.
  if (state_ & xsUnion) {
    if (const TXLSection* s = GetSection()) {
      for (const auto& u : s->Unions())
        if (u->Origin == this) return u->Rect;
    }
  }
  const int r = RowIndex();
  return TRect(col_, r, col_ + 1, r + 1);
}

void TXLCell::SetRect(const TRect& r) {
  TXLSection* s = GetSection();
  if (!s) return;
  // The top-left corner always stays at the cell, and the size comes from r, at least 1x1, cut to
  // the section's extent. For example, a 3x1 r at column 2, row 5 gives (2, 5, 5, 6).
  TRect want(col_, RowIndex(), col_ + std::max(1, r.Width()), RowIndex() + std::max(1, r.Height()));
  IntersectRect(want, want, s->Extent());
  TXLUnion* own = nullptr;
  for (const auto& u : s->Unions())
    if (u->Origin == this) own = u.get();
  // A rectangle larger than one cell makes or resizes the block; a single cell removes any block
  // this cell owns.
  if (want.Width() >= 2 || want.Height() >= 2) {
    // Blocks that the new rectangle would overlap go.
    while (TXLUnion* other = s->FindUnion(want, own)) s->RemoveUnion(other);
    if (own) {
      const TRect old = own->Rect;
      own->Rect = want;
      if (TXLSheet* sh = s->Sheet()) {
        TRect both;
        // The old and new rectangles together are invalidated, so cells the block no longer covers
        // are drawn again.
        UnionRect(both, old, want);
        sh->NotifyInvalidate(*s, both, true);
      }
    } else {
      own = s->AddUnion(want);
      own->Origin = this;
      if (TXLSheet* sh = s->Sheet()) sh->NotifyInvalidate(*s, want, true);
    }
    SetStateFlag(xsUnion, true);
  } else {
    if (own) s->RemoveUnion(own);
    SetStateFlag(xsUnion, false);
  }
  if (TXLSheet* sh = s->Sheet()) sh->SetModified(true);
}

TXLPersistent* TXLCell::GetStyle() const { return Style(); }

void TXLCell::SetStyle(TXLStyle* style) {
  if (style) {
    const TXLSheet* sheet = Sheet();
    // A style can only come from the sheet's own styler; a cell with no sheet cannot take a style
    // at all.
    if (!sheet || style->Styler() != sheet->Styler())
      throw EXLGridError("Cannot use Style from disconnected Styler!");
  }
  if (style == Style() && !(state_ & xsStyle)) return;
  SetStyleRef(style);
  IncludeProp(prBasedOn, 0);
  if (Style()) {
    // Groups the cell does not own take their values from the new style.
    for (int p = prLayout; p <= prStyles; ++p) {
      if (!HasProp(props_, TXLProp(p))) RefreshGroup(TXLProp(p));
    }
  }
}

const TXLPersistent* TXLCell::BaseStyle() const {
  const TXLSection* s = GetSection();
  return s ? &s->BaseStyle() : nullptr;
}

const TXLPersistent* TXLCell::GetPropSource(TXLProp prop) const {
  // When no object in the chain has the group, the section's base style supplies it.
  if (const TXLPersistent* p = TXLPersistent::GetPropSource(prop)) return p;
  return BaseStyle();
}

void TXLCell::IncludeProp(TXLProp prop, unsigned mask) {
  TXLSheet* sheet = Sheet();
  // Removing the style keeps only the hint, formula and value bits, unless an assignment is under
  // way. The cleared groups are then reloaded from the base style.
  if (prop == prBasedOn && !Style()) {
    if (!(state_ & xsAssigning))
      props_ &= TXLProps(PropBit(prHint) | PropBit(prFormual) | PropBit(prValue));
    for (int p = prLayout; p <= prStyles; ++p) {
      if (!HasProp(props_, TXLProp(p))) RefreshGroup(TXLProp(p));
    }
    if (sheet) sheet->SetModified(true);
    return;
  }
  TXLPersistent::IncludeProp(prop, mask);
  if (!sheet) return;
  // Colour, border and frame changes skip these notifications but still set the modified flag.
  if (prop != prColor && prop != prBorder && prop != prFrame) {
    // Once xsReported is set, the cell is not reported again until that flag is cleared.
    if (!(state_ & xsReported) && !sheet->Links().empty()) {
      SetStateFlag(xsReported, true);
      sheet->NotifyInvalidate(*GetSection(), GetRect(), false);
    }
    if ((prop == prControl || prop == prLayout || prop == prFont) && (state_ & xsEditing) &&
        !(state_ & xsAssigning))
      sheet->NotifyCellChanged(*this, prop);
    if (prop == prValue) sheet->CellValueChanged(*this);
  }
  sheet->SetModified(true);
}

void TXLCell::AssignPersistent(const TXLPersistent& source, TXLProp prop, unsigned mask) {
  // A source that is not a cell clears the hint or formula.
  if (prop == prHint || prop == prFormual) {
    const auto* cell = dynamic_cast<const TXLCell*>(&source);
    if (prop == prHint) SetHint(cell ? cell->Hint() : std::string());
    if (prop == prFormual) SetFormual(cell ? cell->Formual() : std::string());
    return;
  }
  TXLValue::AssignPersistent(source, prop, mask);
}

void TXLCell::Assign(const TXLPersistent& source) {
  const auto* src = dynamic_cast<const TXLCell*>(&source);
  if (!src) {
    TXLPersistent::Assign(source);
    return;
  }
  const TXLSheet* sheet = Sheet();
  // The source's style is taken only when it belongs to this sheet's styler.
  if (TXLStyle* style = src->Style(); style && sheet && style->Styler() == sheet->Styler())
    SetStyle(style);
  // Editor and format indices are copied only between cells of the same class.
  if (HasProp(src->Props(), prControl) && SameClass(*src, *this)) {
    StoreEditor(src->OwnEditor());
    StoreFormat(src->OwnFormat());
    FormatChanged();
    IncludeProp(prControl, 0);
  }
  if (HasProp(src->Props(), prFont)) {
    EditFont().Assign(src->Font());
    IncludeProp(prFont, 0);
  }
  AssignPersistent(*src, prValue, 0);
  SetHint(src->Hint());
  SetFormual(src->Formual());
}

std::string TXLCell::Hint() const {
  if (!HasProp(props_, prHint)) return {};
  const TXLSection* s = GetSection();
  const std::string* h = s ? s->FindHint(this) : nullptr;
  return h ? *h : std::string();
}

void TXLCell::SetHint(const std::string& text) {
  TXLSection* s = GetSection();
  if (!s) return;
  // Clearing a hint that does not exist does nothing. Otherwise IncludeProp reports the change and
  // marks the sheet modified, and the bit it sets is removed straight after.
  if (text.empty()) {
    if (!HasProp(props_, prHint) && !s->FindHint(this)) return;
    s->StoreHint(this, {});
    IncludeProp(prHint, 0);
    props_ &= TXLProps(~PropBit(prHint));
    return;
  }
  s->StoreHint(this, text);
  IncludeProp(prHint, 0);
}

std::string TXLCell::Formual() const {
  if (!HasProp(props_, prFormual)) return {};
  const TXLSection* s = GetSection();
  const std::string* f = s ? s->FindFormual(this) : nullptr;
  return f ? *f : std::string();
}

void TXLCell::SetFormual(const std::string& text) {
  TXLSection* s = GetSection();
  if (!s) return;
  // Clearing works as it does for the hint.
  if (text.empty()) {
    if (!HasProp(props_, prFormual) && !s->FindFormual(this)) return;
    s->StoreFormual(this, {});
    IncludeProp(prFormual, 0);
    props_ &= TXLProps(~PropBit(prFormual));
    return;
  }
  s->StoreFormual(this, text);
  IncludeProp(prFormual, 0);
}

TSize TXLCell::GetExtent(TCanvas& canvas) const {
  const std::string text = GetText();
  if (text.empty()) return {0, 0};
  // The canvas's font is changed to the cell's font before measuring.
  canvas.Font.Assign(Font());
  TRect r(0, 0, 0, 0);
  DrawText(canvas, text, r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
  // Two pixels of margin are added on each axis, and the indent is added to the width.
  return {r.Width() + 2 + Indent(), r.Height() + 2};
}

void TXLCell::ReadFromStream(TStream& stream) {
  ReadPersistent(stream, false);
  TXLSection* s = GetSection();
  TXLAssigning guard(*this);
  if (HasProp(props_, prHint)) {
    const std::string h = ReadString(stream);
    if (s) s->StoreHint(this, h);
    // An empty hint read from the stream does not keep its bit.
    if (h.empty()) props_ &= TXLProps(~PropBit(prHint));
  }
  if (HasProp(props_, prFormual)) {
    const std::string f = ReadString(stream);
    if (s) s->StoreFormual(this, f);
    if (f.empty()) props_ &= TXLProps(~PropBit(prFormual));
  }
  if (HasProp(props_, prBasedOn)) {
    const std::int32_t index = ReadInteger(stream);
    // The style is stored only as an index; the section resolves it later from pendingStyles_.
    if (s) s->pendingStyles_[this] = index;
  }
  ReadValue(stream);
  // The display text is recalculated from the value just read.
  SetStateFlag(xsStale, true);
}

void TXLCell::WriteToStream(TStream& stream) const {
  TXLProps props = props_;
  const TXLStyler* styler = nullptr;
  if (const TXLSheet* sheet = Sheet()) styler = sheet->Styler();
  const int styleIndex = Style() && styler ? styler->IndexOf(Style()) : -1;
  // A style that the sheet's styler does not hold is not written. Dropping its bit makes the
  // reader expect no style index.
  if (styleIndex < 0) props &= TXLProps(~PropBit(prBasedOn));
  WritePersistent(stream, false, props);
  // The order matches ReadFromStream: look, hint, formula, style index, value.
  if (HasProp(props, prHint)) WriteString(stream, Hint());
  if (HasProp(props, prFormual)) WriteString(stream, Formual());
  if (HasProp(props, prBasedOn)) WriteInteger(stream, styleIndex);
  WriteValue(stream);
}

}  // namespace qv
