// The published properties of the editor and of the option objects it
// publishes, for the object inspector: each in declaration order, with the
// defaults of a new editor.
#include "editor/CodeEdit.h"
#include "editor/CodeEditMiscClasses.h"
#include "platform/core/PublishedProps.h"

namespace qv {

namespace {

// Each Type... helper registers its type on the first call only, through a function-local static,
// and later calls return that same reference. The names are given in list order, so moving one
// changes which value that name stands for in the inspector.
const TTypeInfo& TypeBorderStyle() {
  static const TTypeInfo& t = RegisterEnumType("TBorderStyle", {"bsNone", "bsSingle"});
  return t;
}

const TTypeInfo& TypeCaretType() {
  static const TTypeInfo& t = RegisterEnumType(
      "TCodeEditCaretType", {"ctVerticalLine", "ctHorizontalLine", "ctHalfBlock", "ctBlock"});
  return t;
}

const TTypeInfo& TypeScrollHintFormat() {
  static const TTypeInfo& t =
      RegisterEnumType("TScrollHintFormat", {"shfTopLineOnly", "shfTopToBottom"});
  return t;
}

const TTypeInfo& TypeScrollStyle() {
  static const TTypeInfo& t =
      RegisterEnumType("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  return t;
}

const TTypeInfo& TypeSelectionMode() {
  static const TTypeInfo& t =
      RegisterEnumType("TCodeSelectionMode", {"smNormal", "smLine", "smColumn"});
  return t;
}

// The 26 options, bit number = ordinal.
const TTypeInfo& TypeEditorOptions() {
  // The element enum is registered before the set type, because the set is built from it. Bit i of
  // an options value corresponds to the i-th name in this list, so a new option has to go in at
  // the position that matches its ordinal.
  static const TTypeInfo& element =
      RegisterEnumType("TCodeEditorOption", {"eoAltSetsColumnMode",    "eoAutoIndent",
                                             "eoAutoSizeMaxLeftChar",  "eoDisableScrollArrows",
                                             "eoDragDropEditing",      "eoDropFiles",
                                             "eoEnhanceHomeKey",       "eoGroupUndo",
                                             "eoHalfPageScroll",       "eoHideShowScrollbars",
                                             "eoKeepCaretX",           "eoNoCaret",
                                             "eoNoSelection",          "eoRightMouseMovesCursor",
                                             "eoScrollByOneLess",      "eoScrollHintFollows",
                                             "eoScrollPastEof",        "eoScrollPastEol",
                                             "eoShowScrollHint",       "eoShowSpecialChars",
                                             "eoSmartTabDelete",       "eoSmartTabs",
                                             "eoSpecialLineDefaultFg", "eoTabIndent",
                                             "eoTabsToSpaces",         "eoTrimTrailingSpaces"});
  // Options is published as this set, so the inspector shows one flag for each of the names above.
  static const TTypeInfo& set = RegisterSetType("TCodeEditorOptions", element);
  return set;
}

// The colors used for selected text. Each Default applies to the property registered just before
// it.
const TClassInfo& SelectedColorInfo() {
  using S = TCodeSelectedColor;
  static const TClassInfo& info =
      TClassBuilder<S>("TCodeSelectedColor")
          .Property("Background", TypeInfoColor(), &S::Background, &S::SetBackground)
          .Default(clHighlight)
          .Property("Foreground", TypeInfoColor(), &S::Foreground, &S::SetForeground)
          .Default(clHighlightText)
          .Register();
  return info;
}

// Font has a getter that returns a mutable reference and has no setter. The inspector therefore
// edits the gutter's own font in place and never replaces it with another font object.
const TClassInfo& GutterInfo() {
  using G = TCodeGutter;
  static const TClassInfo& info =
      TClassBuilder<G>("TCodeGutter")
          .Property("AutoSize", TypeInfoBoolean(), &G::AutoSize, &G::SetAutoSize)
          .Default(false)
          .Property("Color", TypeInfoColor(), &G::Color, &G::SetColor)
          .Default(clBtnFace)
          .Property("Cursor", TypeInfoCursor(), &G::Cursor, &G::SetCursor)
          .Default(crDefault)
          .Property("DigitCount", TypeInfoInteger(), &G::DigitCount, &G::SetDigitCount)
          .Default(4)
          .Property("Font", ClassInfoFont(), [](G& g) -> TFont& { return g.Font(); })
          .Property("LeadingZeros", TypeInfoBoolean(), &G::LeadingZeros, &G::SetLeadingZeros)
          .Default(false)
          .Property("LeftOffset", TypeInfoInteger(), &G::LeftOffset, &G::SetLeftOffset)
          .Default(16)
          .Property("RightOffset", TypeInfoInteger(), &G::RightOffset, &G::SetRightOffset)
          .Default(2)
          .Property("ShowLineNumbers", TypeInfoBoolean(), &G::ShowLineNumbers,
                    &G::SetShowLineNumbers)
          .Default(false)
          .Property("UseFontStyle", TypeInfoBoolean(), &G::UseFontStyle, &G::SetUseFontStyle)
          .Default(true)
          .Property("Visible", TypeInfoBoolean(), &G::Visible, &G::SetVisible)
          .Default(true)
          .Property("Width", TypeInfoInteger(), &G::Width, &G::SetWidth)
          .Default(30)
          .Property("ZeroStart", TypeInfoBoolean(), &G::ZeroStart, &G::SetZeroStart)
          .Default(false)
          .Register();
  return info;
}

// Like the gutter, this object is reached through the editor's BookMarkOptions property by
// reference. The values given here are what a new editor holds.
const TClassInfo& BookMarkOptionsInfo() {
  using B = TCodeBookMarkOpt;
  static const TClassInfo& info =
      TClassBuilder<B>("TCodeBookMarkOpt")
          .Property("DrawBookmarksFirst", TypeInfoBoolean(), &B::DrawBookmarksFirst,
                    &B::SetDrawBookmarksFirst)
          .Default(true)
          .Property("EnableKeys", TypeInfoBoolean(), &B::EnableKeys, &B::SetEnableKeys)
          .Default(true)
          .Property("GlyphsVisible", TypeInfoBoolean(), &B::GlyphsVisible, &B::SetGlyphsVisible)
          .Default(true)
          .Property("LeftMargin", TypeInfoInteger(), &B::LeftMargin, &B::SetLeftMargin)
          .Default(2)
          .Property("Xoffset", TypeInfoInteger(), &B::Xoffset, &B::SetXoffset)
          .Default(12)
          .Register();
  return info;
}

}  // namespace

// The builder is typed on TCodeEdit, but every accessor is a member of TCustomCodeEdit, so the
// list applies to anything derived from it. BookMarkOptions, Gutter, Lines and SelectedColor have
// getters that return references and no setters, so their own properties are edited on the
// editor's objects. Name is marked Stored(false), which keeps it out of what is stored with the
// editor's other properties.
const TClassInfo& TCodeEdit::ClassInfo() {
  using E = TCustomCodeEdit;
  // Built once and shared by every call. The registration order is the declaration order that the
  // inspector lists.
  static const TClassInfo& info =
      TClassBuilder<TCodeEdit>("TCodeEdit")
          .Component()
          .Property("Name", TypeInfoComponentName(), &E::Name, &E::SetName)
          .Stored(false)
          .Property("Color", TypeInfoColor(), &E::Color, &E::SetColor)
          .Default(clWindow)
          // A font's own properties change it in place (the editor follows
          // through the font's change event); a whole font is taken as
          // SetFont takes it.
          .Property(
              "Font", ClassInfoFont(), [](E& e) -> const TFont& { return e.Font(); },
              [](E& e, const TFont& f) { e.SetFont(f); })
          .Property("BookMarkOptions", BookMarkOptionsInfo(),
                    [](E& e) -> TCodeBookMarkOpt& { return e.BookMarkOptions(); })
          .Property("BorderStyle", TypeBorderStyle(), &E::BorderStyle, &E::SetBorderStyle)
          .Default(bsSingle)
          .Property("ExtraLineSpacing", TypeInfoInteger(), &E::ExtraLineSpacing,
                    &E::SetExtraLineSpacing)
          .Default(0)
          .Property("Gutter", GutterInfo(), [](E& e) -> TCodeGutter& { return e.Gutter(); })
          .Property("HideSelection", TypeInfoBoolean(), &E::HideSelection, &E::SetHideSelection)
          .Default(false)
          .Property("InsertCaret", TypeCaretType(), &E::InsertCaret, &E::SetInsertCaret)
          .Default(ctVerticalLine)
          .Property("InsertMode", TypeInfoBoolean(), &E::InsertMode, &E::SetInsertMode)
          .Default(true)
          .Property("Lines", ClassInfoStrings(), [](E& e) -> TStrings& { return e.Lines(); })
          .Property("MaxLeftChar", TypeInfoInteger(), &E::MaxLeftChar, &E::SetMaxLeftChar)
          .Default(1024)
          .Property("MaxUndo", TypeInfoInteger(), &E::MaxUndo, &E::SetMaxUndo)
          .Default(1024)
          .Property("Options", TypeEditorOptions(), &E::Options, &E::SetOptions)
          .Default(CODE_DEFAULT_OPTIONS)
          .Property("OverwriteCaret", TypeCaretType(), &E::OverwriteCaret, &E::SetOverwriteCaret)
          .Default(ctBlock)
          .Property("ReadOnly", TypeInfoBoolean(), &E::ReadOnly,
                    [](E& e, bool v) { e.SetReadOnly(v); })
          .Default(false)
          .Property("RightEdge", TypeInfoInteger(), &E::RightEdge, &E::SetRightEdge)
          .Default(80)
          .Property("RightEdgeColor", TypeInfoColor(), &E::RightEdgeColor, &E::SetRightEdgeColor)
          .Default(clSilver)
          .Property("ScrollHintColor", TypeInfoColor(), &E::ScrollHintColor, &E::SetScrollHintColor)
          .Default(clInfoBk)
          .Property("ScrollHintFormat", TypeScrollHintFormat(), &E::ScrollHintFormat,
                    &E::SetScrollHintFormat)
          .Default(shfTopLineOnly)
          .Property("ScrollBars", TypeScrollStyle(), &E::ScrollBars, &E::SetScrollBars)
          .Default(ssBoth)
          .Property("SelectedColor", SelectedColorInfo(),
                    [](E& e) -> TCodeSelectedColor& { return e.SelectedColor(); })
          .Property("SelectionMode", TypeSelectionMode(), &E::SelectionMode, &E::SetSelectionMode)
          .Default(smNormal)
          .Property("TabWidth", TypeInfoInteger(), &E::TabWidth, &E::SetTabWidth)
          .Default(8)
          .Property("WantTabs", TypeInfoBoolean(), &E::WantTabs, &E::SetWantTabs)
          .Default(false)
          .Register();
  return info;
}

}  // namespace qv
