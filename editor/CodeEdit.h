// The code editor control: TCustomCodeEdit holds the whole state and
// behaviour of the syntax-highlighting editor (text, caret, selection in
// three modes, scrolling, undo and redo, commands, search and replace,
// marks and bookmarks, clipboard, keyboard and mouse input) without any
// toolkit. TCodeEdit is the class the program places on its windows.
//
// The editor is a TControlCore: a host (the Qt widget, or a test host)
// gives it the client size, focus, timers, scroll bars, caret and cursor
// services, and forwards input to it. View quantities come from there and
// from the font service: the character cell of the font ("M" advance and
// text height) and the client rectangle. Without a host the editor is a
// plain buffer of lines with the full editing behaviour (the engine uses
// hidden editors that way); nothing is scrolled or invalidated then.
//
// Positions are (column, line) TPoints, both 1-based; a column counts
// characters (Unicode code points, a TAB being one). Display columns expand
// TABs to TabWidth stops and serve painting, vertical moves and column
// selections. Line indexes of Lines() are 0-based.
//
// Every editing action is an editor command (CodeEditKeyCmds.h) run by
// ExecuteCommand inside a paint lock: caret, scroll-bar and status work is
// collected and done once when the lock is released, also when a command
// fails. Text changes are recorded on the undo list (CodeEditUndo.h).
//
// Failures: clipboard faults raise ECodeEditError; bad line indexes of the
// line list raise ECodeEditStringList. Commands on a read-only editor that
// would change the text do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/CodeEditMiscClasses.h"
#include "editor/CodeEditMiscProcs.h"
#include "editor/CodeEditSearch.h"
#include "editor/CodeEditTextBuffer.h"
#include "editor/CodeEditTextDrawer.h"
#include "editor/CodeEditUndo.h"
#include "platform/core/ControlCore.h"
#include "platform/core/Forms.h"
#include "platform/core/Services.h"

namespace qv {

class TCustomCodeEdit;
class TClassInfo;
// An undo item's replay as planned, and an undo or redo step's journal
// (editor/CodeEditReplay.cpp).
struct TCodeEditReplayPlan;
struct TCodeEditReplayJournal;

class ECodeEditError : public Exception {
 public:
  using Exception::Exception;
};

// ---- options and small types -------------------------------------------------

using TCodeEditorOptions = uint32_t;
// clang-format off
constexpr TCodeEditorOptions
  eoAltSetsColumnMode = 1u << 0, eoAutoIndent = 1u << 1, eoAutoSizeMaxLeftChar = 1u << 2,
  eoDisableScrollArrows = 1u << 3, eoDragDropEditing = 1u << 4, eoDropFiles = 1u << 5,
  eoEnhanceHomeKey = 1u << 6, eoGroupUndo = 1u << 7, eoHalfPageScroll = 1u << 8,
  eoHideShowScrollbars = 1u << 9, eoKeepCaretX = 1u << 10, eoNoCaret = 1u << 11,
  eoNoSelection = 1u << 12, eoRightMouseMovesCursor = 1u << 13, eoScrollByOneLess = 1u << 14,
  eoScrollHintFollows = 1u << 15, eoScrollPastEof = 1u << 16, eoScrollPastEol = 1u << 17,
  eoShowScrollHint = 1u << 18, eoShowSpecialChars = 1u << 19, eoSmartTabDelete = 1u << 20,
  eoSmartTabs = 1u << 21, eoSpecialLineDefaultFg = 1u << 22, eoTabIndent = 1u << 23,
  eoTabsToSpaces = 1u << 24, eoTrimTrailingSpaces = 1u << 25;
// clang-format on
// eoAutoIndent, eoDragDropEditing, eoGroupUndo, eoScrollPastEol,
// eoShowScrollHint, eoSmartTabDelete, eoSmartTabs, eoTabsToSpaces,
// eoTrimTrailingSpaces.
constexpr TCodeEditorOptions CODE_DEFAULT_OPTIONS = 0x3360092;

enum TCodeEditCaretType : uint8_t { ctVerticalLine, ctHorizontalLine, ctHalfBlock, ctBlock };
enum TScrollHintFormat : uint8_t { shfTopLineOnly, shfTopToBottom };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
// The border: bsNone or bsSingle of the platform's border styles.

// Pending status changes, reported once through OnStatusChange.
using TCodeStatusChanges = uint16_t;
// clang-format off
constexpr TCodeStatusChanges scAll = 1, scCaretX = 2, scCaretY = 4, scLeftChar = 8,
  scTopLine = 16, scInsertMode = 32, scModified = 64, scSelection = 128, scReadOnly = 256;
// clang-format on

// Search options of SearchReplace.
using TCodeSearchOptions = uint8_t;
// clang-format off
constexpr TCodeSearchOptions ssoMatchCase = 1, ssoWholeWord = 2, ssoBackwards = 4,
  ssoEntireScope = 8, ssoSelectedOnly = 16, ssoReplace = 32, ssoReplaceAll = 64, ssoPrompt = 128;
// clang-format on

// The answer to "replace this occurrence?".
enum TCodeReplaceAction : uint8_t { raCancel = 0, raSkip = 1, raReplace = 2, raReplaceAll = 3 };

// Paint-transient notifications: before and after a caret or text change.
enum TTransientType : uint8_t { ttBefore = 0, ttAfter = 1 };

// Commands without a name: the focus came and went.
constexpr TCodeEditorCommand ecGotFocus = 700, ecLostFocus = 701;

// Word-wrap width used while the editor has no window.
constexpr int CODE_DEFAULT_WRAP_WIDTH = 80;

// ---- marks -------------------------------------------------------------------

// A picture in the gutter beside a line; bookmarks are marks numbered 0..9.
// A mark belongs to the editor given at creation; it asks that editor to
// repaint its gutter row when it changes while visible.
class TCodeEditMark {
 public:
  explicit TCodeEditMark(TCustomCodeEdit* AOwner) : edit_(AOwner) {}
  virtual ~TCodeEditMark() = default;
  TCodeEditMark(const TCodeEditMark&) = delete;
  TCodeEditMark& operator=(const TCodeEditMark&) = delete;

  // The owning editor; forgotten (null) once its mark list no longer holds
  // this mark.
  virtual TCustomCodeEdit* Edit();
  int Line() const { return line_; }
  virtual void SetLine(int Value);
  int Column() const { return column_; }
  virtual void SetColumn(int Value) { column_ = Value; }
  int ImageIndex() const { return imageIndex_; }
  virtual void SetImageIndex(int Value);
  int BookmarkNumber() const { return bookmarkNum_; }
  void SetBookmarkNumber(int Value) { bookmarkNum_ = Value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  bool InternalImage() const { return internalImage_; }
  void SetInternalImage(bool Value);
  bool IsBookmark() const { return bookmarkNum_ >= 0; }

 private:
  void RepaintRow(int Line);
  int line_ = 0;
  int column_ = 0;
  int imageIndex_ = 0;
  TCustomCodeEdit* edit_;
  bool visible_ = false;
  bool internalImage_ = false;
  int bookmarkNum_ = -1;
};

// At most this many marks are reported for one line.
constexpr int CODE_MAX_MARKS_PER_LINE = 16;
using TCodeEditMarks = std::array<TCodeEditMark*, CODE_MAX_MARKS_PER_LINE>;

// The editor's marks, in the order they were added. The list owns them.
class TCodeEditMarkList {
 public:
  explicit TCodeEditMarkList(TCustomCodeEdit* AOwner) : edit_(AOwner) {}
  TCodeEditMarkList(const TCodeEditMarkList&) = delete;
  TCodeEditMarkList& operator=(const TCodeEditMarkList&) = delete;

  // Takes the mark; returns its index, then fires OnChange.
  int Add(std::unique_ptr<TCodeEditMark> Mark);
  // Hands the mark back to the caller (null when it is not in the list);
  // fires OnChange when it was.
  std::unique_ptr<TCodeEditMark> Remove(TCodeEditMark* Mark);
  int IndexOf(const TCodeEditMark* Mark) const;
  int Count() const { return static_cast<int>(items_.size()); }
  TCodeEditMark* Items(int Index) const;
  // The marks of Line in list order, at most 16; the rest of the array is
  // null.
  void GetMarksForLine(int Line, TCodeEditMarks& Marks) const;
  TCustomCodeEdit* Edit() const { return edit_; }

  std::function<void(TCodeEditMarkList* Sender)> OnChange;

 private:
  TCustomCodeEdit* edit_;
  std::vector<std::unique_ptr<TCodeEditMark>> items_;
};

// ---- events ------------------------------------------------------------------

using TCodeEditNotifyEvent = std::function<void(TCustomCodeEdit* Sender)>;
using TProcessCommandEvent = std::function<void(
    TCustomCodeEdit* Sender, TCodeEditorCommand& Command, char32_t& AChar, void* Data)>;
using TContextHelpEvent = std::function<void(TCustomCodeEdit* Sender, const std::string& Word)>;
// Canvas is null outside painting: a handler that wants to draw over the
// text invalidates what it needs and draws in OnPaint.
using TPaintTransient =
    std::function<void(TCustomCodeEdit* Sender, TCanvas* Canvas, TTransientType TransientType)>;
using TPaintEvent = std::function<void(TCustomCodeEdit* Sender, TCanvas& ACanvas)>;
using TReplaceTextEvent = std::function<void(TCustomCodeEdit* Sender, const std::string& ASearch,
                                             const std::string& AReplace, int Line, int Column,
                                             TCodeReplaceAction& Action)>;
using TSpecialLineColorsEvent =
    std::function<void(TCustomCodeEdit* Sender, int Line, bool& Special, TColor& FG, TColor& BG)>;
using TStatusChangeEvent = std::function<void(TCustomCodeEdit* Sender, TCodeStatusChanges Changes)>;
using TGutterClickEvent =
    std::function<void(TCustomCodeEdit* Sender, int X, int Y, int Line, TCodeEditMark* Mark)>;
// May replace the mark or drop it (reset it to null).
using TPlaceMarkEvent =
    std::function<void(TCustomCodeEdit* Sender, std::unique_ptr<TCodeEditMark>& Mark)>;
using TClearMarkEvent = std::function<void(TCustomCodeEdit* Sender, TCodeEditMark& Mark)>;
using TDropFilesEvent = std::function<void(TCustomCodeEdit* Sender, int X, int Y,
                                           const std::vector<std::string>& Files)>;
// May point Engine at a search engine of the caller's own (not owned).
using TSearchEngineEvent = std::function<void(TCustomCodeEdit* Sender, TCodeEditSearch*& Engine)>;
// A hooked command handler: called before (AfterProcessing false) and after
// each command; setting Handled turns the command into ecNone.
using THookedCommandEvent = TCodeEvent<TCustomCodeEdit* /*Sender*/, bool /*AfterProcessing*/,
                                       bool& /*Handled*/, TCodeEditorCommand& /*Command*/,
                                       char32_t& /*AChar*/, void* /*Data*/, void* /*HandlerData*/>;

// One registered command hook: the handler and its own data pointer.
struct THookedCommandHandlerEntry {
  THookedCommandEvent Event;
  void* Data = nullptr;
  bool Equals(const THookedCommandEvent& AEvent, void* AData) const {
    return Event.SameAs(AEvent) && Data == AData;
  }
};

// ---- host services beyond those of every control ----------------------------

// What the editor needs of its window besides TControlHost. The editor's
// widget implements it; without one, drags never start, the pointer is taken
// to be where the last mouse event was, no modifier is held, and screen
// coordinates equal client coordinates.
class TCodeEditHost {
 public:
  virtual ~TCodeEditHost() = default;
  // Starts dragging the selection (the drop arrives through DragDrop of the
  // target editor).
  virtual void BeginDrag() = 0;
  // The mouse pointer in client coordinates and the modifiers held now.
  virtual TPoint CursorPos() const = 0;
  virtual TShiftState KeyboardShift() const = 0;
  virtual TPoint ClientToScreen(TPoint P) const = 0;
  // Minimum pointer travel that starts a drag.
  virtual TSize DragThreshold() const { return TSize{4, 4}; }
  // The input method's composition window goes to this client point.
  virtual void SetCompositionPos(int X, int Y) {
    (void)X;
    (void)Y;
  }
  // The hint shown while the vertical thumb is dragged (screen position of
  // its top-left corner); HideScrollHint removes it.
  virtual void ShowScrollHint(const std::string& Text, TPoint ScreenPos, TColor Color) {
    (void)Text;
    (void)ScreenPos;
    (void)Color;
  }
  virtual void HideScrollHint() {}
  // Lines scrolled per wheel notch (-1: a page).
  virtual int WheelScrollLines() const { return 3; }
  // BorderStyle or the file-drop option (eoDropFiles) changed: the window
  // follows them.
  virtual void WindowStyleChanged() {}
};

// Drag-and-drop states of DragOver.
enum TDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };

// ---- the editor ---------------------------------------------------------------

class TCustomCodeEdit : public TControlCore {
 public:
  TCustomCodeEdit();
  ~TCustomCodeEdit() override;
  TCustomCodeEdit(const TCustomCodeEdit&) = delete;
  TCustomCodeEdit& operator=(const TCustomCodeEdit&) = delete;

  // ---- TControlCore ----
  // Attaching a host is creating the window: sizes, gutter and scroll bars
  // are brought up to date. Detaching leaves the editor a plain buffer.
  void SetHost(TControlHost* AHost) override;
  void SetEditHost(TCodeEditHost* AHost) { editHost_ = AHost; }
  TCodeEditHost* EditHost() const { return editHost_; }
  bool HandleAllocated() const { return host_ != nullptr; }
  void Paint(TCanvas& C, const TRect& R) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  bool MouseWheel(TShiftState Shift, int WheelDelta, int X, int Y) override;
  void KeyDown(int& Key, TShiftState Shift) override;
  void KeyPress(char32_t& Key) override;
  // Committed input-method text: inserted once as ecImeStr.
  void InputText(const std::string& Text) override;
  void FocusIn() override;
  void FocusOut() override;
  void Resize(int Width, int Height) override;
  void Timer(int Id) override;
  // The window lost the mouse capture to another window (or the mouse was
  // taken away while selecting): the auto-scroll timer stops, so that the
  // selection does not go on growing without the button held.
  void CaptureChanged();
  void Scroll(TScrollBarKind Bar, TScrollCode Code, int Pos) override;
  bool WantsAllKeys() const override { return true; }
  // Whether TAB is wanted while Shift is the state (WM_GETDLGCODE).
  bool WantsTab(TShiftState Shift) const { return wantTabs_ && !(Shift & ssCtrl); }
  // An input-method result string whose characters are also delivered one
  // by one afterwards (KeyPress drops that many).
  void ImeComposition(const std::string& ResultString);
  // The mouse cursor for a client point (the set-cursor message).
  TCursor CursorAt(int X, int Y) const;

  // ---- text ----
  TCodeEditStringList& Lines() { return *lines_; }
  const TCodeEditStringList& Lines() const { return *lines_; }
  void SetLines(const TStrings& Value) { lines_->Assign(Value); }
  std::string Text() const { return lines_->Text(); }
  void SetText(const std::string& Value) { lines_->SetText(Value); }
  // The caret's line (empty when the caret line is outside the text).
  std::string LineText() const;
  void SetLineText(const std::string& Value);
  // Empties the text and both undo lists and clears the modified flag.
  void ClearText();

  // ---- caret and selection ----
  int CaretX() const { return caretX_; }
  int CaretY() const { return caretY_; }
  TPoint CaretXY() const { return TPoint(caretX_, caretY_); }
  void SetCaretX(int Value) { SetCaretXY(TPoint(Value, caretY_)); }
  void SetCaretY(int Value) { SetCaretXY(TPoint(caretX_, Value)); }
  virtual void SetCaretXY(TPoint Value) { SetCaretXYEx(true, Value); }
  virtual void SetCaretXYEx(bool CallEnsureCursorPos, TPoint Value);
  // The remembered display column of vertical moves.
  int LastCaretX() const { return lastCaretX_; }
  // Anchor and moving end as stored.
  TPoint BlockBeginRaw() const { return blockBegin_; }
  TPoint BlockEndRaw() const { return blockEnd_; }
  // The selection in text order.
  TPoint BlockBegin() const;
  TPoint BlockEnd() const;
  void SetBlockBegin(TPoint Value);
  void SetBlockEnd(TPoint Value);
  bool SelAvail() const;
  void SelectAll();
  // Column rows shorter than the block are padded with blanks unless
  // eoTrimTrailingSpaces is set.
  std::string SelText() const { return GetSelTextEx(!HasOption(eoTrimTrailingSpaces)); }
  // Replaces the selection (or inserts at the caret) as one undo block.
  void SetSelText(const std::string& Value);
  // The word around the caret (the selection is left collapsed).
  std::string GetWordAtCursor();
  void SetWordBlock(TPoint Value);
  std::string GetWordAtRowCol(TPoint XY) const;
  bool IsPointInSelection(TPoint Value) const;
  // 1-based offsets in the whole text (line breaks count 2).
  int GetSelStart() const;
  int GetSelEnd() const;
  // Caret, anchor and end in that order, inside a paint lock.
  void PlaceCaretAndSelection(TPoint Caret, TPoint Begin, TPoint End);

  // ---- positions and pixels ----
  TPoint PixelsToRowColumn(int X, int Y) const;
  // Client pixel of a (display column, line) position.
  TPoint RowColumnToPixels(TPoint RowCol) const;
  int CaretXPix() const;
  int CaretYPix() const;
  void ComputeCaret(int X, int Y);
  // Character column <-> display column of a point on its own line; lines
  // outside the text leave the point as it is.
  TPoint CaretToDisplayColumn(TPoint P) const;
  TPoint DisplayToCaretColumn(TPoint P) const;
  // Token under a point: false without a highlighter or outside the text.
  bool TokenAtPosition(TPoint XY, std::string& Token, int& TokenKind, int& Start,
                       TCodeHighlighterAttributes*& Attri);
  bool TokenAtPosition(TPoint XY, std::string& Token, TCodeHighlighterAttributes*& Attri);

  // ---- scrolling and view ----
  int TopLine() const { return topLine_; }
  void SetTopLine(int Value);
  int LeftChar() const { return leftChar_; }
  void SetLeftChar(int Value);
  int LinesInWindow() const { return linesInWindow_; }
  int CharsInWindow() const { return charsInWindow_; }
  int CharWidth() const { return charWidth_; }
  int LineHeight() const { return lineHeight_; }
  int GutterWidth() const { return gutterWidth_; }
  int TextOffset() const { return textOffset_; }
  void EnsureCursorPosVisible() { EnsureCursorPosVisibleEx(false); }
  void EnsureCursorPosVisibleEx(bool ForceToMiddle);
  void UpdateScrollBars();
  // Whether the scroll bar arrows are enabled, as the last update left them
  // (the first: left or up; the second: right or down).
  std::pair<bool, bool> ScrollArrows(TScrollBarKind Bar) const {
    return scrollArrows_[Bar == sbHorizontal ? 0 : 1];
  }
  void InvalidateLines(int FirstLine, int LastLine);
  void InvalidateGutterLines(int FirstLine, int LastLine);
  void InvalidateGutter() { InvalidateGutterLines(-1, -1); }
  void Invalidate();
  void RepaintLine(int Line);
  void IncPaintLock() { ++paintLock_; }
  void DecPaintLock();
  int PaintLock() const { return paintLock_; }
  // Soft word wrap at the window width (CODE_DEFAULT_WRAP_WIDTH without a
  // window).
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool Value);

  // ---- caret shape ----
  void UpdateCaret();
  void InitializeCaret();
  void HideCaret();
  void ShowCaret();
  // Size of the caret of the type in use and the offset added to the
  // caret's pixel position.
  struct TCaretShape {
    int Width = 0, Height = 0, OffsetX = 0, OffsetY = 0;
  };
  TCaretShape CaretShape() const;
  bool AlwaysShowCaret() const { return alwaysShowCaret_; }
  void SetAlwaysShowCaret(bool Value);

  // ---- commands ----
  void CommandProcessor(TCodeEditorCommand Command, char32_t AChar, void* Data);
  virtual void ExecuteCommand(TCodeEditorCommand Command, char32_t AChar, void* Data);
  // The command bound to a key (two-key bindings through the remembered
  // first key); for the marker commands MarkerPos is set to the caret.
  TCodeEditorCommand TranslateKeyCode(uint16_t Code, TShiftState Shift,
                                      std::unique_ptr<TPoint>& MarkerPos);
  void AddCommandHook(const THookedCommandEvent& Handler, void* HandlerData);
  void RemoveCommandHook(const THookedCommandEvent& Handler, void* HandlerData);
  int CommandHookCount() const { return static_cast<int>(hookedCommandHandlers_.size()); }
  void Undo();
  void Redo();
  bool CanUndo() const { return !readOnly_ && undoList_->CanUndo(); }
  bool CanRedo() const { return !readOnly_ && redoList_->CanUndo(); }
  bool CanPaste();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // Puts Text on the clipboard as plain text and as the editor's own block
  // (with the selection mode); nothing for an empty text.
  void SetClipboardText(const std::string& Text);
  void RemoveSelectedText();
  // Replaces the selection by Value in Mode (no undo item of its own);
  // nothing on a read-only editor.
  void SetSelTextPrimitive(TCodeSelectionMode Mode, const std::string& Value);
  // Caret and selection BB..BE in column mode, then the primitive. With
  // AddToUndoList the block taken away and the rows put in are recorded as
  // one action.
  void SetSelTextColumn(TPoint BB, TPoint BE, bool AddToUndoList, const std::string& Value);
  int SearchReplace(const std::string& ASearch, const std::string& AReplace,
                    TCodeSearchOptions AOptions);
  TCodeEditSearch* SearchEngine() const { return searchEngine_; }

  // Word positions from the caret.
  virtual TPoint NextWordStart();
  virtual TPoint WordStartAtCaret();
  virtual TPoint WordEndAtCaret();
  virtual TPoint PreviousWordStart();
  bool IsIdentChar(char32_t C) const;
  // Matching bracket of the bracket at P, (0, 0) when none.
  virtual TPoint MatchingBracketAt(TPoint P, bool AdjustForTabs);
  virtual TPoint MatchingBracketAtCaret() { return MatchingBracketAt(CaretXY(), false); }
  virtual void JumpToMatchingBracket();

  // ---- indentation helpers ----
  int LeftSpaces(const std::string& Line) const { return LeftSpacesEx(Line, false); }
  int LeftSpacesEx(const std::string& Line, bool WantTabs) const;
  std::string GetLeftSpacing(int CharCount, bool WantTabs) const;

  // ---- marks and bookmarks ----
  TCodeEditMarkList& Marks() { return *marks_; }
  TCodeEditMark* Bookmark(int Index) const {
    return Index >= 0 && Index < 10 ? bookmarks_[size_t(Index)] : nullptr;
  }
  // The bookmark's position; false when it is not set.
  bool GetBookMark(int BookMark, int& X, int& Y) const;
  bool IsBookmark(int BookMark) const { return Bookmark(BookMark) != nullptr; }
  void SetBookMark(int BookMark, int X, int Y);
  void ClearBookMark(int BookMark);
  void GotoBookMark(int BookMark);
  void ShiftMarksAfterDelete(int First, int Count);
  void ShiftMarksAfterInsert(int First, int Count);

  // ---- state ----
  // Whether the text differs from the one last opened or saved: every
  // change, an undo or a redo included, that leaves the undo list's save
  // point sets it; an undo or redo that comes back to it clears it. A
  // change of the lines that undo and redo do not repeat exactly (lines
  // set from outside, an edit that recorded nothing, the line an edit of
  // an empty text adds first) sets it until the next save, and so does an
  // undo or redo past such an edit or of anything recorded before a change
  // from outside: the mark may then stay on a text that came back to the
  // saved one. It is never clear on another text (but for a chance of
  // about one in 2^48 that two texts share a fingerprint): besides the
  // record, the mark asks the lines' fingerprint
  // (TCodeEditStringList::TextFingerprint), which every change of the
  // lines updates, whatever made it (a handler during an edit), and is
  // clear only while it is the one taken at the save. No copy of the text
  // is kept. SetModified(false) makes the text as it stands the save point
  // (Open, Save, New, ClearText) and keeps its fingerprint;
  // SetModified(true) marks a text that no undo brings back to the saved
  // one.
  bool Modified() const { return modified_; }
  void SetModified(bool Value);
  virtual bool GetReadOnly() const { return readOnly_; }
  bool ReadOnly() const { return GetReadOnly(); }
  virtual void SetReadOnly(bool Value);
  TCodeEditorOptions Options() const { return options_; }
  void SetOptions(TCodeEditorOptions Value);
  bool HasOption(TCodeEditorOptions Option) const { return (options_ & Option) != 0; }
  TCodeSelectionMode SelectionMode() const { return selectionMode_; }
  void SetSelectionMode(TCodeSelectionMode Value);
  bool InsertMode() const { return insertMode_; }
  void SetInsertMode(bool Value);
  TCodeEditCaretType InsertCaret() const { return insertCaret_; }
  void SetInsertCaret(TCodeEditCaretType Value);
  TCodeEditCaretType OverwriteCaret() const { return overwriteCaret_; }
  void SetOverwriteCaret(TCodeEditCaretType Value);
  int TabWidth() const { return tabWidth_; }
  void SetTabWidth(int Value);
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool Value) { wantTabs_ = Value; }
  int ExtraLineSpacing() const { return extraLineSpacing_; }
  void SetExtraLineSpacing(int Value);
  int MaxLeftChar() const { return maxLeftChar_; }
  void SetMaxLeftChar(int Value);
  int MaxUndo() const { return undoList_->MaxUndoActions(); }
  void SetMaxUndo(int Value);
  int RightEdge() const { return rightEdge_; }
  void SetRightEdge(int Value);
  TColor RightEdgeColor() const { return rightEdgeColor_; }
  void SetRightEdgeColor(TColor Value);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool Value);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Value);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle Value);
  TColor ScrollHintColor() const { return scrollHintColor_; }
  void SetScrollHintColor(TColor Value) { scrollHintColor_ = Value; }
  TScrollHintFormat ScrollHintFormat() const { return scrollHintFormat_; }
  void SetScrollHintFormat(TScrollHintFormat Value) { scrollHintFormat_ = Value; }
  // The component's name (the window's name for the editor).
  const std::string& Name() const { return name_; }
  void SetName(const std::string& Value) { name_ = Value; }
  TColor Color() const { return color_; }
  void SetColor(TColor Value);
  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor Value) { cursor_ = Value; }
  // A proportional font is replaced by "Courier New" with its size, colour
  // and style.
  const TFont& Font() const { return font_; }
  void SetFont(const TFont& Value);
  TCodeGutter& Gutter() { return *gutter_; }
  void SetGutter(const TCodeGutter& Value) { gutter_->Assign(Value); }
  TCodeSelectedColor& SelectedColor() { return *selectedColor_; }
  TCodeBookMarkOpt& BookMarkOptions() { return *bookMarkOpt_; }
  TCodeEditKeyStrokes& Keystrokes() { return *keystrokes_; }
  // Null clears the bindings.
  void SetKeystrokes(const TCodeEditKeyStrokes* Value);
  virtual void SetDefaultKeystrokes() { keystrokes_->ResetDefaults(); }
  TCodeCustomHighlighter* Highlighter() const { return highlighter_; }
  // The highlighter is not owned; it must outlive its use here or be set to
  // null (or reported through HighlighterRemoved) first.
  void SetHighlighter(TCodeCustomHighlighter* Value);
  // The highlighter is being destroyed.
  void HighlighterRemoved();
  TCodeEditUndoList& UndoList() { return *undoList_; }
  TCodeEditUndoList& RedoList() { return *redoList_; }
  void EmptyUndoLists();
  void LockUndoLists();
  void UnlockUndoLists();
  TCodeInternalImage* InternalImages() const { return internalImages_.get(); }
  // All text output of painting goes through the drawer; its cell is the
  // editor's character cell.
  TheTextDrawer& TextDrawer() const { return *textDrawer_; }
  static std::string TrimTrailingSpaces(const std::string& S);
  static int RoundHalfAway(double Value);

  // ---- keyboard chain and focus takers ----
  void AddKeyDownHandler(const TCodeKeyDownHandler& Handler) {
    kbdHandler_->AddKeyDownHandler(Handler);
  }
  void RemoveKeyDownHandler(const TCodeKeyDownHandler& Handler) {
    kbdHandler_->RemoveKeyDownHandler(Handler);
  }
  void AddKeyPressHandler(const TCodeKeyPressHandler& Handler) {
    kbdHandler_->AddKeyPressHandler(Handler);
  }
  void RemoveKeyPressHandler(const TCodeKeyPressHandler& Handler) {
    kbdHandler_->RemoveKeyPressHandler(Handler);
  }
  void SetOnKeyDown(TKeyEvent Value) { kbdHandler_->SetOnKeyDown(std::move(Value)); }
  void SetOnKeyPress(TKeyPressEvent Value) { kbdHandler_->SetOnKeyPress(std::move(Value)); }
  // Controls that take the focus in the editor's place (the completion
  // pop-up); SetFocus gives it to the last one added.
  void AddFocusTaker(void* Control);
  void RemoveFocusTaker(void* Control);
  virtual void SetFocus();
  std::function<void(void* Control)> OnFocusTaker;
  // Told once, with the editor as sender, when the editor is being
  // destroyed: components serving the editor let go of it there.
  void AddDestroyListener(const TCodeNotifyEvent& Listener) { destroyListeners_.Add(Listener); }
  void RemoveDestroyListener(const TCodeNotifyEvent& Listener) {
    destroyListeners_.Remove(Listener);
  }

  // ---- drag and drop between editors ----
  void DragOver(TCustomCodeEdit* Source, int X, int Y, TDragState State, bool& Accept,
                TShiftState Shift);
  void DragDrop(TCustomCodeEdit* Source, int X, int Y, TShiftState Shift);
  TCursor DragCursor() const { return dragCursor_; }
  void DropFiles(int X, int Y, const std::vector<std::string>& Files);

  // ---- events ----
  TCodeEditNotifyEvent OnChange;
  TClearMarkEvent OnClearBookmark;
  TProcessCommandEvent OnCommandProcessed;
  TContextHelpEvent OnContextHelp;
  TDropFilesEvent OnDropFiles;
  TGutterClickEvent OnGutterClick;
  TPaintEvent OnPaint;
  TPlaceMarkEvent OnPlaceBookmark;
  TProcessCommandEvent OnProcessCommand;
  TProcessCommandEvent OnProcessUserCommand;
  TReplaceTextEvent OnReplaceText;
  TSpecialLineColorsEvent OnSpecialLineColors;
  TStatusChangeEvent OnStatusChange;
  TPaintTransient OnPaintTransient;
  TSearchEngineEvent OnSearchEngineOverride;
  TCodeEditNotifyEvent OnDblClick;

  // ---- event operations ----
  bool AskSpecialLineColors(int Line, TColor& Foreground, TColor& Background);
  TCodeReplaceAction AskReplaceText(const std::string& ASearch, const std::string& AReplace,
                                    int Line, int Column);
  void NoteStatusChange(TCodeStatusChanges Changes);
  TCodeStatusChanges PendingStatusChanges() const { return statusChanges_; }
  void FirePaintTransient(TTransientType Type) { FirePaintTransientLocked(Type, false); }
  virtual void FirePaintTransientLocked(TTransientType Type, bool Lock);
  // The gutter's size follows a change of its settings.
  void GutterChanged();

 protected:
  virtual void FirePlaceBookmark(std::unique_ptr<TCodeEditMark>& Mark);
  virtual void FireClearBookmark(TCodeEditMark& Mark);
  virtual void FireProcessCommand(TCodeEditorCommand& Command, char32_t& AChar, void* Data);
  virtual void FireCommandProcessed(TCodeEditorCommand Command, char32_t AChar, void* Data);
  virtual void NotifyCommandHooks(bool AfterProcessing, TCodeEditorCommand& Command,
                                  char32_t& AChar, void* Data);
  virtual void FireStatusChange();
  virtual void FirePaint(TCanvas& C);
  virtual void DoOnGutterClick(int X, int Y);
  // Painting of the two areas; the clip is in client pixels, lines and
  // columns are the ranges the clip covers.
  virtual void PaintGutter(TCanvas& C, const TRect& Clip, int FirstLine, int LastLine);
  virtual void PaintTextLines(TCanvas& C, const TRect& Clip, int FirstLine, int LastLine,
                              int FirstCol, int LastCol);
  // The bookmark and mark pictures of the painted lines.
  void PaintGutterMarks(TCanvas& C, int FirstLine, int LastLine);
  // The highlighter painting uses: none when it is switched off.
  TCodeCustomHighlighter* ActiveHighlighter() const {
    return highlighter_ && highlighter_->Enabled() ? highlighter_ : nullptr;
  }
  // The control's colour, or the background of the highlighter's
  // whitespace attribute when it sets one.
  TColor EditorBackground() const;

 private:
  friend class TCodeEditMark;
  // One paint of the text area (CodeEditPaint.cpp).
  class TLinePainter;

  // Line access (1-based lines).
  int LineCount() const { return lines_->Count(); }
  std::string LineStr(int Line) const { return lines_->Get(Line - 1); }
  // The line itself, not a copy (1 <= Line <= LineCount()).
  const std::string& LineRef(int Line) const { return lines_->Rec(Line - 1).Text; }
  int LineChars(int Line) const;
  // Puts S as line Index (0-based), then trims its trailing blanks when
  // trimming is on (TrimLineTail).
  void StoreLineTrimmed(int Index, const std::string& S);
  // Trimming is a change of the text like any other: the blanks at the end
  // of line Line (1-based), from column From on, go when trimming is on,
  // and with Record their deletion is recorded as an undo item (Trim) in
  // the action of the newest item, the change that left them there. So
  // every edit calls it right after it recorded that change, and undo and
  // redo give back exactly the text of each step; replays trim nothing.
  void TrimLineTail(int Line, int From = 1, bool Record = true);
  // Trims the lines that an insertion left to be trimmed once it is
  // recorded (pendingTrims_).
  void TrimPending();
  // An edit of an empty text gives it one empty line first.
  void EnsureALine();

  // Line-list handlers.
  void LinesChanging();
  void LinesChanged();
  void ListAdded(int Index, const std::string& S);
  void ListInserted(int Index, const std::string& S);
  void ListPutted(int Index, const std::string& S);
  void ListDeleted(int Index);
  void ListCleared();
  // Lines changed from outside may have taken the caret's line away, or
  // shortened it (and an undo of items recorded before them may leave it
  // below the text): the caret comes back into the text as SetCaretXY
  // places it, on the last line when its own is gone, past the line's end
  // only with eoScrollPastEol. With word wrap on it keeps its place in the
  // text (its column on the last line of the text, not on the last row).
  void BringCaretIntoText();
  // After lines were added or deleted at Index: the ranges from the line
  // before it on, until a stored range agrees again.
  void RescanFrom(int Index);
  int ScanFrom(int Index);
  void RescanAll();

  // Invalidates the rows of the lines between Left and Right ((-1, -1): all
  // rows).
  void InvalidateRows(int FirstLine, int LastLine, int Left, int Right);

  // Sizes and fonts.
  void FontChanged();
  void SizeOrFontChanged(bool FontChanged);
  void SetGutterWidth(int Value);
  void RecalcCharExtent();
  TFontService& Fonts() const;

  // Caret movement.
  void MoveCaretByColumns(int DX, bool SelectionCommand);
  void MoveCaretByLines(int DY, bool SelectionCommand);
  void MoveCaretWithSelection(TPoint From, TPoint To, bool SelectionCommand);
  void MoveCaretToLineStart(bool SelectionCommand);
  void ScrollCaretIntoView() { EnsureCursorPosVisible(); }
  void UpdateLastCaretX();
  bool SelectionSpansLines() const;

  // Text primitives.
  // Caret fields, status bits and the remembered column, without clamping
  // or scrolling.
  void SetCaretInternal(TPoint P);
  // Anchor and end as given (lines clamped to the text), repainted.
  void SelectRange(TPoint Begin, TPoint End);
  // The selection shrinks to the point At; the rows it covered are
  // repainted.
  void CollapseSelection(TPoint At);
  // Trailing blanks are trimmed (eoTrimTrailingSpaces), and recorded.
  bool TrimOn() const { return HasOption(eoTrimTrailingSpaces); }
  void DeleteSelection();
  std::string GetSelTextEx(bool PadColumns) const;
  // The text of the block from Anchor to Moving in Mode, as GetSelTextEx
  // reads a selection, and whether that block holds any (as SelAvail).
  std::string TextOfBlock(TPoint Anchor, TPoint Moving, TCodeSelectionMode Mode,
                          bool PadColumns) const;
  static bool BlockHoldsText(TPoint Anchor, TPoint Moving, TCodeSelectionMode Mode);
  // The selected text exactly as it stands (column rows never padded): what
  // undo puts back.
  std::string SelTextForUndo() const { return GetSelTextEx(false); }
  // Records the deletion of the selection: one item from the anchor to the
  // moving end (urDeleteAfterCaret from the end to the anchor) holding the
  // text, or for a column block one item per row with that row's exact
  // characters, so undo puts every row back where it was whatever TABs the
  // lines hold. An edit records exactly what it did, each item right after
  // its change: the items wait (RecordDeletion) until the insertion
  // primitive has taken the selection away, which pushes them then
  // (PushPendingDeletion), before the blanks it trims and the text it puts
  // in (the rows of a column block each once it is taken); a primitive
  // that deletes nothing drops them.
  void RecordSelectionDeletion(TCodeChangeReason Reason);
  void RecordDeletion(TCodeChangeReason Reason, TPoint Start, TPoint End, const std::string& Text,
                      TCodeSelectionMode Mode);
  // Pushes the items of the deletion just made (of line Line only, a row
  // of a column block, or all).
  void PushPendingDeletion(int Line = 0);
  int InsertTextNormal(const std::string& Value);
  // Records one item per row (and one for lines added below the text) when
  // asked or while pasting.
  void InsertTextColumn(const std::string& Value, bool AddToUndoList, TCodeChangeReason Reason);
  int InsertTextLine(const std::string& Value);
  // RecordAs (not urNothing): the insertion in normal or line mode is
  // recorded as one item of that reason, from where it began (the blanks
  // padding a short line included; line-mode text as normal text from
  // column 1) to where the text put in ends; then the blanks it leaves at
  // the end of a line go, recorded after it.
  void SetSelTextPrimitiveEx(TCodeSelectionMode Mode, const std::string& Value, bool AddToUndoList,
                             TCodeChangeReason ColumnReason = urPaste,
                             TCodeChangeReason RecordAs = urNothing);
  // Replaces the selection in the current mode and records the insertion
  // as Reason: one item for normal and line mode (line-mode text is
  // recorded as normal text from column 1, which is exactly what came in),
  // one item per row for column mode.
  void ReplaceSelectionRecorded(const std::string& Value, TCodeChangeReason Reason);
  void DeleteSelectionForCommand();
  // Column-mode character range [First, Last) of a line for the display
  // columns of the selection.
  void ColumnRange(int Line, int DisplayFrom, int DisplayTo, int& First, int& Last) const;
  void ColumnDisplayRange(int& From, int& To) const;
  void ColumnDisplayRangeOf(TPoint Anchor, TPoint Moving, int& From, int& To) const;

  // Undo execution (CodeEditReplay.cpp): one step of Undo or Redo (an
  // action, a group of like changes, or a bracketed block). Each item is
  // replayed as a change of a window of whole lines, planned first from the
  // item and the lines alone (no option of today's) and made only where it
  // fits (PlanFits): the window's lines are exactly those the item's change
  // left (the hash it took of them when it was pushed, Item.Taken from
  // ReplayWindowHash), and the replay the other way, planned on the lines
  // this one leaves, gives them back exactly. Where an item of a step does
  // not fit, the step is taken back from its journal and changes nothing,
  // the list it came from is emptied, and the text stays marked modified.
  void UndoOrRedo(bool Undoing);
  // The hash of the lines that replaying Item (undoing it, or redoing it)
  // works on, as they stand; 0 for an item that changes no text.
  uint64_t ReplayWindowHash(const TCodeEditUndoItem& Item, bool Undoing) const;
  bool PlanFits(const TCodeEditUndoItem& Item, bool Undoing, TCodeEditReplayPlan& Plan) const;
  // ReplayWindowHash of Item, just recorded on the undo list by an edit,
  // where undoing it gives back exactly the lines its change found (the
  // line list's change window); 0 (it never fits) where not.
  uint64_t RecordedWindowHash(const TCodeEditUndoItem& Item) const;
  // Makes a planned replay's change of the lines and moves the marks with
  // it: the window is put whole, or (where putting it fails) as it was.
  void ApplyReplay(TCodeEditReplayPlan& Plan);
  // Lines First .. First + Removed - 1 become Lines.
  void PutWindow(int First, int Removed, const std::vector<std::string>& Lines);
  // Takes back what a step did so far (Pushed items were recorded on the
  // other list since it began): Refused, it met an item that does not fit,
  // and the list it came from is emptied; else it failed (memory), and the
  // items it took go back on that list as they were.
  void TakeBackStep(bool Undoing, uint64_t Pushed, TCodeEditReplayJournal& Journal, bool Refused);

  // ---- word wrap: the rows and the lines of the text ----
  // With word wrap on, Lines holds rows: a line of the text is its first
  // row and the rows that continue it, each row ending in the break
  // character where the line was broken. Everything that changes the text
  // works on the lines of the text instead: a TTextLinesScope joins the
  // rows into lines for the time of the change, with the caret, the
  // selection and the marks carried to their places in the text, and then
  // wraps the lines again and carries the places back. So the change, the
  // trimming of a line's trailing blanks and the undo items it records
  // (places in the text, whatever the rows are when they are replayed) are
  // what they are without word wrap. Scopes nest; the outermost one joins
  // and wraps.
  struct TTextLinesScope;
  struct TTextPlaces {
    TPoint Caret, BlockBegin, BlockEnd;
    std::vector<TPoint> Marks;  // (column, line) of each mark
  };
  void EnterTextLines();
  void LeaveTextLines();
  // The first row (0-based) of each line of the text.
  std::vector<int> LineHeads() const;
  // A (column, row) place as a (column, line) place of the text, and back.
  // A place past the end of a row that another continues is its end; a
  // place where a line is broken goes to the end of the earlier row.
  TPoint RowToText(TPoint P, const std::vector<int>& Heads) const;
  TPoint TextToRow(TPoint P, const std::vector<int>& Heads) const;
  TTextPlaces TakeTextPlaces() const;
  // Sets the caret, the selection and the marks (no status change noted).
  void PutTextPlaces(const TTextPlaces& Places);
  // Word wrap of the line list switched: the text stays as it is, so the
  // handlers of changed lines are left out.
  void SwitchRows(bool Wrapped);

  // Commands.
  void DoBackspace();
  void DoDeleteChar();
  void DoDeleteRange(TCodeEditorCommand Command);
  void DoDeleteLine();
  void DoLineBreak(TCodeEditorCommand Command);
  // Typed text (one character, or an input-method string) at the caret.
  void DoTypeText(const std::u32string& Text);
  void DoScrollLine(TCodeEditorCommand Command);
  void DoPageMove(TCodeEditorCommand Command);
  void DoToggleMarker(int Index, const TPoint* Data);

  // Tab, indent, case.
  void InsertTabAtCaret();
  void RemoveTabBeforeCaret();
  void IndentSelectedLines();
  void UnindentSelectedLines();
  void ChangeCaseOfWord(TCodeEditorCommand Command);

  // Mouse helpers.
  void ComputeScroll(int X, int Y);
  void AutoScrollTick();
  TPoint PointerPos() const;
  TShiftState HeldShift() const;

  // Clipboard block.
  bool ReadPrivateBlock(const std::string& Block, TCodeSelectionMode& Mode, std::string& Text);
  void UndoListItemAdded(TCodeEditUndoList* Sender);
  // The modified flag: clear where the undo list names the saved text, no
  // change went off the record since the save, and the lines' fingerprint
  // is the saved one. Runs after every change of the lines from outside
  // (LinesChanged), of the undo lists, and at the end of every edit of the
  // editor's own, which covers the changes made during it (a handler's
  // too), so the flag reported (scModified, once per change of it) is
  // always the current one.
  void UpdateModified();
  void ApplyWordWrap(bool Value);

  // The record of the text: without a copy of the saved text, the undo
  // list's name of the text tells whether it is the saved one, as long as
  // every change of the lines is one that its undo items take back and
  // redo exactly. The editor's own edits (commands, undo and redo, the
  // selected text set, search and replace, paste, drop, word wrap) run in
  // a TEditScope; lines that change outside one come from outside. A
  // change from outside, and an edit that changes the lines but records no
  // item, leave the record: the text is modified until the next save, and
  // every item on the two lists is marked Inexact, as none fits the lines
  // any more. An edit that records items but also changes the lines in a
  // way that replaying them does not repeat (a line added that no item
  // takes away) calls NoteInexactChange: the text is modified
  // until the next save, and the edit's own items are marked Inexact (all
  // items, where the edit was an undo or redo). Replaying an Inexact item
  // leaves the record. Items recorded after a save fit the saved text, so
  // undoing them back to the save point clears the mark, where the lines'
  // fingerprint agrees: a road that the record does not see (a handler
  // that changed a line amid an edit) leaves it set.
  // Everything an edit records is one action (an undo block held from its
  // start to its end), so that one undo takes the edit whole: a command
  // that replaces the selection, say, with the deletion and what it puts
  // in. NextEditAction ends the action of the edit in progress and begins
  // another, where the edit asks the user between its changes (each
  // replacement a prompt allowed is one action of its own); not where an
  // outer edit or a block of the caller's holds it together.
  struct TEditScope;
  void BeginEdit();
  void EndEdit();
  void NextEditAction();
  void NoteInexactChange();
  void LeaveRecord();
  void MarkHistoryInexact();
  // The lines changed (the line list's handlers).
  void NoteLinesChanged();
  // A handler of the editor's events runs: the lines it changes are
  // counted, so that a search and replace over the text knows when the
  // places it found no longer hold, and lines it changes itself (not
  // through an edit of the editor's own) are changed from outside, also
  // where it runs while an edit is open.
  struct THandlerScope {
    explicit THandlerScope(TCustomCodeEdit& E)
        : e(E), editDepth(E.handlerEditDepth_), changes(E.handlerLineChanges_) {
      ++e.handlerDepth_;
      e.handlerEditDepth_ = e.editDepth_;
    }
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;
    ~THandlerScope() {
      --e.handlerDepth_;
      e.handlerEditDepth_ = editDepth;
      // The edit goes on from the lines the handler left.
      if (e.handlerLineChanges_ != changes) e.lines_->BeginChanges();
    }
    TCustomCodeEdit& e;
    int editDepth;
    uint64_t changes;
  };
  // Lines change from outside: no edit of the editor's own is open, or a
  // handler changes them outside an edit it began.
  bool ChangingFromOutside() const {
    return editDepth_ == 0 || (handlerDepth_ > 0 && editDepth_ <= handlerEditDepth_);
  }
  // OnChange, once an edit's items are recorded and the edit is done.
  void FireChange();
  // The status changes and OnChange that wait for the edit in progress are
  // told now (at its end, or where a handler runs between its changes).
  void FlushEditNotifications();
  int handlerDepth_ = 0;
  int handlerEditDepth_ = 0;
  bool changePending_ = false;
  uint64_t handlerLineChanges_ = 0;

  // ---- state ----
  std::unique_ptr<TCodeEditStringList> lines_;
  std::unique_ptr<TCodeEditUndoList> undoList_;
  std::unique_ptr<TCodeEditUndoList> redoList_;
  std::unique_ptr<TCodeSelectedColor> selectedColor_;
  std::unique_ptr<TCodeBookMarkOpt> bookMarkOpt_;
  std::unique_ptr<TCodeGutter> gutter_;
  std::unique_ptr<TCodeEditKeyStrokes> keystrokes_;
  std::unique_ptr<TCodeEditMarkList> marks_;
  std::unique_ptr<TCodeEditKbdHandler> kbdHandler_;
  std::unique_ptr<TCodeInternalImage> internalImages_;
  std::unique_ptr<TCodeEditSearch> ownSearchEngine_;
  std::unique_ptr<TheTextDrawer> textDrawer_;
  TCanvas* paintCanvas_ = nullptr;  // while painting
  TCodeEditSearch* searchEngine_ = nullptr;
  TCodeCustomHighlighter* highlighter_ = nullptr;
  TCodeEditHost* editHost_ = nullptr;
  TKeyEvent onKeyDownSlot_;
  TKeyPressEvent onKeyPressSlot_;
  std::vector<void*> focusTakers_;
  TCodeNotifyEventChain destroyListeners_{this};
  std::vector<THookedCommandHandlerEntry> hookedCommandHandlers_;
  std::array<TCodeEditMark*, 10> bookmarks_{};

  TFont font_;
  TFont internalFont_;
  TPoint blockBegin_{1, 1};
  TPoint blockEnd_{1, 1};
  int caretX_ = 1;
  int caretY_ = 1;
  int lastCaretX_ = 1;
  int charsInWindow_ = 0;
  int charWidth_ = 8;
  int charHeight_ = 16;
  int lineHeight_ = 16;
  int linesInWindow_ = 0;
  int leftChar_ = 1;
  int topLine_ = 1;
  int gutterWidth_ = 0;
  int textOffset_ = 2;
  int paintLock_ = 0;
  int paintTransientLock_ = 0;
  uint16_t stateFlags_ = 0;
  TCodeStatusChanges statusChanges_ = 0;
  int imeCount_ = 0;
  int mouseDownX_ = 0;
  int mouseDownY_ = 0;
  int scrollDeltaX_ = 0;
  int scrollDeltaY_ = 0;
  int wheelAccumulator_ = 0;
  TPoint lastPointer_;
  TRect invalidateRect_;
  bool wordWrap_ = false;
  // Text-lines scopes open, and whether the outermost joined the rows.
  int textLinesDepth_ = 0;
  bool rowsJoined_ = false;
  // The rows' view, caret and selection as the rows were joined, and the
  // caret's place in the text then; whether the caret was to be brought
  // into view meanwhile (and to the middle).
  struct {
    TPoint RowCaret, RowBlockBegin, RowBlockEnd, Caret;
    int TopLine = 1, LeftChar = 1, LastCaretX = 1;
    bool ShowCaret = false, ToMiddle = false;
  } joined_;
  bool savedAltColumnMode_ = false;
  bool showSpecialChars_ = false;
  bool pasting_ = false;
  bool alwaysShowCaret_ = false;
  bool autoScrollTimer_ = false;
  bool inRedo_ = false;
  // An undo or redo step replays items: the items it records are checked
  // as they are planned.
  bool replayingStep_ = false;
  TPoint lastInsertPos_{1, 1};  // where the primitive inserted last
  // Where the text it inserted ends: the caret after it, but before the
  // blanks of a last line that the trimming takes.
  TPoint lastInsertEnd_{1, 1};
  // The lines that the insertion in progress leaves to be trimmed once it
  // is recorded ((From, Line) each, as TrimLineTail takes them).
  std::vector<TPoint> pendingTrims_;
  // The items of the deletion of the selection to come (RecordDeletion).
  struct TPendingDeletion {
    TCodeChangeReason Reason;
    TPoint Start, End;
    std::string Text;
    TCodeSelectionMode Mode;
  };
  std::vector<TPendingDeletion> pendingDeletion_;
  // Those pushed so far, from the first.
  size_t pendingPushed_ = 0;
  bool modified_ = false;
  // The fingerprint of the lines at the last save (or open, or clear).
  TCodeEditTextFingerprint savedText_;
  // The lines changed off the record since the last save: the text may not
  // be the one the undo list's name stands for.
  bool offRecord_ = false;
  // Items that carry a change of the text, recorded on either list so far.
  uint64_t itemsRecorded_ = 0;
  // The editor's own edit in progress: its depth, and what the outermost
  // one has seen so far.
  int editDepth_ = 0;
  uint64_t editItemsRecorded_ = 0;  // itemsRecorded_ when it began
  uint64_t editUndoPushes_ = 0;     // the undo list's push count then
  bool editChangedLines_ = false;
  bool editInexact_ = false;
  bool editReplayed_ = false;
  bool readOnly_ = false;
  bool insertMode_ = true;
  bool wantTabs_ = false;
  bool hideSelection_ = false;
  bool visible_ = true;
  bool destroying_ = false;
  uint16_t lastKey_ = 0;
  TShiftState lastShiftState_ = 0;
  TCodeEditorOptions options_ = CODE_DEFAULT_OPTIONS;
  TCodeSelectionMode selectionMode_ = smNormal;
  TCodeEditCaretType insertCaret_ = ctVerticalLine;
  TCodeEditCaretType overwriteCaret_ = ctBlock;
  int tabWidth_ = 8;
  int extraLineSpacing_ = 0;
  int maxLeftChar_ = 1024;
  int rightEdge_ = 80;
  TColor rightEdgeColor_ = clSilver;
  std::string name_;
  TColor color_ = clWindow;
  TColor scrollHintColor_ = clInfoBk;
  TScrollHintFormat scrollHintFormat_ = shfTopLineOnly;
  TScrollStyle scrollBars_ = ssBoth;
  TBorderStyle borderStyle_ = bsSingle;
  TCursor cursor_ = crIBeam;
  TCursor dragCursor_ = crDrag;
  std::array<std::pair<bool, bool>, 2> scrollArrows_{{{true, true}, {true, true}}};
};

// The editor as the program's windows place it. Its published properties
// (editor/CodeEditClasses.cpp) are what the object inspector shows and
// edits: the editor's own settings with its gutter, selection colours,
// bookmark options, font and lines.
class TCodeEdit : public TCustomCodeEdit {
 public:
  TCodeEdit() = default;
  // The description of the class (registered on the first call).
  static const TClassInfo& ClassInfo();
};

// The registered name of the editor's private clipboard block.
extern const char* const CODE_EDIT_CLIPBOARD_FORMAT;  // "CodeEdit Control Block Type"

}  // namespace qv
