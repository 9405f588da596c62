// The editor control: the command processor and the commands that move the
// caret, delete, break lines, type, scroll and toggle bookmarks.
#include <algorithm>

#include "editor/CodeEdit.h"
#include "editor/CodeEditPrivate.h"

namespace qv {

using namespace codeedit;

// ---- dispatch ------------------------------------------------------------------------

void TCustomCodeEdit::FireProcessCommand(TCodeEditorCommand& Command, char32_t& AChar, void* Data) {
  // Commands at or above ecUserFirst go only to OnProcessUserCommand, and all others go only to
  // OnProcessCommand. Command and AChar are passed by reference, so a handler can replace the
  // command, or cancel it by setting it to ecNone, which CommandProcessor checks next.
  THandlerScope handler(*this);
  if (Command >= ecUserFirst) {
    if (OnProcessUserCommand) OnProcessUserCommand(this, Command, AChar, Data);
  } else if (OnProcessCommand) {
    OnProcessCommand(this, Command, AChar, Data);
  }
}

// This event receives the command as it stands after every handler and hook, which may be ecNone
// if the command was cancelled.
void TCustomCodeEdit::FireCommandProcessed(TCodeEditorCommand Command, char32_t AChar, void* Data) {
  if (!OnCommandProcessed) return;
  THandlerScope handler(*this);
  OnCommandProcessed(this, Command, AChar, Data);
}

void TCustomCodeEdit::NotifyCommandHooks(bool AfterProcessing, TCodeEditorCommand& Command,
                                         char32_t& AChar, void* Data) {
  // A copy: a handler may register or unregister handlers.
  const std::vector<THookedCommandHandlerEntry> entries = hookedCommandHandlers_;
  // Each hook is called even after an earlier one has reported the command as handled. Because
  // Command is passed by reference, a later hook sees any change an earlier hook made. If any hook
  // reports handled, the command becomes ecNone. After execution, that change only alters what
  // OnCommandProcessed receives.
  THandlerScope handler(*this);
  bool handled = false;
  for (const THookedCommandHandlerEntry& e : entries) {
    bool h = false;
    e.Event.Code(this, AfterProcessing, h, Command, AChar, Data, e.Data);
    handled = handled || h;
  }
  if (handled) Command = ecNone;
}

// An empty handler is ignored. A handler and data pair that is already registered is not added a
// second time, so each pair appears at most once.
void TCustomCodeEdit::AddCommandHook(const THookedCommandEvent& Handler, void* HandlerData) {
  if (!Handler) return;
  for (size_t i = hookedCommandHandlers_.size(); i-- > 0;)
    if (hookedCommandHandlers_[i].Equals(Handler, HandlerData)) return;
  hookedCommandHandlers_.push_back({Handler, HandlerData});
}

// Only the first match found, searching from the end, is removed. Since AddCommandHook refuses
// duplicates, there is at most one match anyway.
void TCustomCodeEdit::RemoveCommandHook(const THookedCommandEvent& Handler, void* HandlerData) {
  for (size_t i = hookedCommandHandlers_.size(); i-- > 0;)
    if (hookedCommandHandlers_[i].Equals(Handler, HandlerData)) {
      hookedCommandHandlers_.erase(hookedCommandHandlers_.begin() + std::ptrdiff_t(i));
      return;
    }
}

// The order is: the user handler, the hooks with AfterProcessing false, execution, the hooks with
// AfterProcessing true, and then OnCommandProcessed. Only commands 1 through 1000 are executed, so
// user commands pass through the handlers and hooks alone. OnCommandProcessed fires even when the
// command was cancelled.
void TCustomCodeEdit::CommandProcessor(TCodeEditorCommand Command, char32_t AChar, void* Data) {
  FireProcessCommand(Command, AChar, Data);
  if (Command != ecNone) {
    NotifyCommandHooks(false, Command, AChar, Data);
    if (Command >= 1 && Command <= 1000) ExecuteCommand(Command, AChar, Data);
    NotifyCommandHooks(true, Command, AChar, Data);
  }
  FireCommandProcessed(Command, AChar, Data);
}

TCodeEditorCommand TCustomCodeEdit::TranslateKeyCode(uint16_t Code, TShiftState Shift,
                                                     std::unique_ptr<TPoint>& MarkerPos) {
  // Only Shift, Alt and Ctrl count in a binding, so other shift-state bits cannot stop a match.
  Shift &= ssShift | ssAlt | ssCtrl;
  TCodeEditorCommand cmd = ecNone;
  int i = -1;
  // When a key is pending from the last call, the pair (pending key, this key) is tried first, and
  // a single-key binding only if no pair matches.
  if (lastKey_ != 0) i = keystrokes_->FindKeycode2(lastKey_, lastShiftState_, Code, Shift);
  if (i < 0) i = keystrokes_->FindKeycode(Code, Shift);
  if (i >= 0) cmd = keystrokes_->Items(i)->Command();
  // A key in this range that has no binding is remembered as a possible first key of a pair. For
  // example, an unbound code 75 makes the next key be looked up as the second key of a pair
  // starting with 75. Any other result clears the pending key.
  if (cmd == ecNone && Code >= 30 && Code <= 145) {
    lastKey_ = Code;
    lastShiftState_ = Shift;
  } else {
    lastKey_ = 0;
    lastShiftState_ = 0;
  }
  // A set-marker command records the caret position at the moment the key is pressed. The caller
  // owns that point and can pass it as Data, which DoToggleMarker then uses.
  if (cmd >= ecSetMarker0 && cmd <= ecSetMarker9) MarkerPos = std::make_unique<TPoint>(CaretXY());
  return cmd;
}

namespace {

// The commands that change the text on their own (undo, redo and the
// clipboard commands go through members that do).
bool ChangesText(TCodeEditorCommand Command) {
  // ExecuteCommand uses this to decide whether the text-lines scope is active. Commands not listed
  // here either leave the text alone or change it through members that handle this themselves.
  switch (Command) {
    case ecDeleteLastChar:
    case ecDeleteChar:
    case ecDeleteWord:
    case ecDeleteEOL:
    case ecDeleteLastWord:
    case ecDeleteBOL:
    case ecDeleteLine:
    case ecLineBreak:
    case ecInsertLine:
    case ecChar:
    case ecImeStr:
    case ecBlockIndent:
    case ecBlockUnindent:
    case ecTab:
    case ecShiftTab:
    case ecUpperCase:
    case ecLowerCase:
    case ecToggleCase:
    case ecTitleCase:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TCustomCodeEdit::ExecuteCommand(TCodeEditorCommand Command, char32_t AChar, void* Data) {
  // The whole command runs under one paint lock and one edit scope, so a command made of several
  // steps is repainted once.
  TPaintLockScope lock(*this);
  TEditScope edit(*this);
  // With word wrap on, a change is made on the lines of the text.
  TTextLinesScope textLines(*this, ChangesText(Command) && !readOnly_);
  // This relies on the 18 selecting variants having consecutive values starting at ecSelection.
  // Each Sel case below shares its code with the plain command and differs only in this flag.
  const bool sel = Command >= ecSelection && Command <= ecSelection + 17;
  // The host is asked to update only when one is attached. Vertical moves and scrolls call this,
  // while horizontal moves do not.
  auto update = [this] {
    if (host_) host_->Update();
  };
  switch (Command) {
    case ecLeft:
    case ecSelLeft:
      MoveCaretByColumns(-1, sel);
      break;
    case ecRight:
    case ecSelRight:
      MoveCaretByColumns(1, sel);
      break;
    case ecPageLeft:
    case ecSelPageLeft:
      // Moves by one window width of characters. Because DX is not -1 or 1, this never wraps to
      // another line and is only clamped.
      MoveCaretByColumns(-charsInWindow_, sel);
      break;
    case ecPageRight:
    case ecSelPageRight:
      MoveCaretByColumns(charsInWindow_, sel);
      break;
    case ecLineStart:
    case ecSelLineStart:
      MoveCaretToLineStart(sel);
      break;
    case ecLineEnd:
    case ecSelLineEnd:
      // The column just past the line's last character.
      MoveCaretWithSelection(CaretXY(), TPoint(LineChars(caretY_) + 1, caretY_), sel);
      break;
    case ecUp:
    case ecSelUp:
      MoveCaretByLines(-1, sel);
      update();
      break;
    case ecDown:
    case ecSelDown:
      MoveCaretByLines(1, sel);
      update();
      break;
    case ecPageUp:
    case ecPageDown:
    case ecSelPageUp:
    case ecSelPageDown:
      DoPageMove(Command);
      update();
      break;
    case ecPageTop:
    case ecSelPageTop:
      MoveCaretWithSelection(CaretXY(), TPoint(caretX_, topLine_), sel);
      update();
      break;
    case ecPageBottom:
    case ecSelPageBottom:
      MoveCaretWithSelection(CaretXY(), TPoint(caretX_, topLine_ + linesInWindow_ - 1), sel);
      update();
      break;
    case ecEditorTop:
    case ecSelEditorTop:
      MoveCaretWithSelection(CaretXY(), TPoint(1, 1), sel);
      update();
      break;
    case ecEditorBottom:
    case ecSelEditorBottom: {
      const int count = LineCount();
      MoveCaretWithSelection(CaretXY(),
                             count > 0 ? TPoint(LineChars(count) + 1, count) : TPoint(1, 1), sel);
      update();
      break;
    }
    case ecGotoXY:
    case ecSelGotoXY:
      // Data must point to a TPoint. Without one, the command does nothing.
      if (Data) {
        MoveCaretWithSelection(CaretXY(), *static_cast<const TPoint*>(Data), sel);
        update();
      }
      break;
    case ecWordLeft:
    case ecSelWordLeft:
      MoveCaretWithSelection(CaretXY(), PreviousWordStart(), sel);
      break;
    case ecWordRight:
    case ecSelWordRight:
      MoveCaretWithSelection(CaretXY(), NextWordStart(), sel);
      break;
    case ecSelectAll:
      SelectAll();
      break;
    case ecDeleteLastChar:
      if (!readOnly_) DoBackspace();
      break;
    case ecDeleteChar:
      if (!readOnly_) DoDeleteChar();
      break;
    case ecDeleteWord:
    case ecDeleteEOL:
    case ecDeleteLastWord:
    case ecDeleteBOL:
      if (!readOnly_) DoDeleteRange(Command);
      break;
    case ecDeleteLine:
      if (!readOnly_) DoDeleteLine();
      break;
    case ecClearAll:
      if (!readOnly_) ClearText();
      break;
    case ecLineBreak:
    case ecInsertLine:
      if (!readOnly_) DoLineBreak(Command);
      break;
    case ecChar:
      // Characters below 32 and DEL (127) are never typed as text. Tabs and line breaks arrive
      // through their own commands instead.
      if (!readOnly_ && AChar >= 32 && AChar != 127) DoTypeText(std::u32string(1, AChar));
      break;
    case ecImeStr:
      if (!readOnly_ && Data) {
        // Data is read as a char string and converted. An empty string types nothing.
        const std::u32string text = U32(static_cast<const char*>(Data));
        if (!text.empty()) DoTypeText(text);
      }
      break;
    case ecUndo:
      if (!readOnly_) Undo();
      break;
    case ecRedo:
      if (!readOnly_) Redo();
      break;
    case ecCut:
      // Cut needs a selection and a writable text. Copy is allowed on read-only text, since it
      // changes nothing.
      if (!readOnly_ && SelAvail()) CutToClipboard();
      break;
    case ecCopy:
      CopyToClipboard();
      break;
    case ecPaste:
      if (!readOnly_) PasteFromClipboard();
      break;
    case ecScrollUp:
    case ecScrollDown:
      DoScrollLine(Command);
      break;
    case ecScrollLeft:
      SetLeftChar(leftChar_ - 1);
      update();
      break;
    case ecScrollRight:
      SetLeftChar(leftChar_ + 1);
      update();
      break;
    case ecInsertMode:
      SetInsertMode(true);
      break;
    case ecOverwriteMode:
      SetInsertMode(false);
      break;
    case ecToggleMode:
      SetInsertMode(!insertMode_);
      break;
    case ecNormalSelect:
      SetSelectionMode(smNormal);
      break;
    case ecColumnSelect:
      // With word wrap on, column selection is not available, so normal selection is used instead.
      SetSelectionMode(wordWrap_ ? smNormal : smColumn);
      break;
    case ecLineSelect:
      SetSelectionMode(smLine);
      break;
    case ecMatchBracket:
      JumpToMatchingBracket();
      break;
    case ecContextHelp:
      if (OnContextHelp) {
        THandlerScope handler(*this);
        OnContextHelp(this, GetWordAtCursor());
      }
      break;
    case ecBlockIndent:
      if (!readOnly_) IndentSelectedLines();
      break;
    case ecBlockUnindent:
      if (!readOnly_) UnindentSelectedLines();
      break;
    case ecTab:
      if (!readOnly_) InsertTabAtCaret();
      break;
    case ecShiftTab:
      if (!readOnly_) RemoveTabBeforeCaret();
      break;
    case ecUpperCase:
    case ecLowerCase:
    case ecToggleCase:
    case ecTitleCase:
      if (!readOnly_) ChangeCaseOfWord(Command);
      break;
    default:
      // Each marker command family covers ten consecutive values, and the bookmark index is the
      // offset from the first one. When bookmark keys are disabled, both families do nothing.
      if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
        if (bookMarkOpt_->EnableKeys()) GotoBookMark(Command - ecGotoMarker0);
      } else if (Command >= ecSetMarker0 && Command <= ecSetMarker9) {
        if (bookMarkOpt_->EnableKeys())
          DoToggleMarker(Command - ecSetMarker0, static_cast<const TPoint*>(Data));
      }
      break;
  }
}

// ---- caret movement -------------------------------------------------------------------------

void TCustomCodeEdit::MoveCaretWithSelection(TPoint From, TPoint To, bool SelectionCommand) {
  // A group break here means typing after a caret move starts a new undo group.
  if (HasOption(eoGroupUndo)) undoList_->AddGroupBreak();
  TPaintLockScope lock(*this);
  // The anchor is set to From only when there is no selection yet, so repeated selecting moves
  // extend from the original anchor. A plain move collapses the block to the target. The block is
  // set before the caret.
  if (SelectionCommand) {
    if (!SelAvail()) SetBlockBegin(From);
    SetBlockEnd(To);
  } else {
    SetBlockBegin(To);
  }
  SetCaretXY(To);
}

// Without eoScrollPastEol, a step of exactly one column wraps between lines and a move to the
// right is clamped to one past the line's end. For example, on the line "abc" (n=3) with x=4, a
// step right goes to (1,y+1). On the last line, t=min(5,4)=4 and the caret stays. With
// eoScrollPastEol, the only limit is column 1.
void TCustomCodeEdit::MoveCaretByColumns(int DX, bool SelectionCommand) {
  const int x = caretX_, y = caretY_;
  const int n = LineChars(y);
  const bool lineChange = !HasOption(eoScrollPastEol);
  TPoint target;
  if (DX == -1 && x == 1 && y > 1 && lineChange) {
    target = TPoint(LineChars(y - 1) + 1, y - 1);
  } else if (DX == 1 && x > n && lineChange && y < LineCount()) {
    target = TPoint(1, y + 1);
  } else {
    int t = IntMax(1, x + DX);
    if (DX >= 1 && lineChange) t = IntMin(t, n + 1);
    target = TPoint(t, y);
  }
  MoveCaretWithSelection(CaretXY(), target, SelectionCommand);
}

void TCustomCodeEdit::MoveCaretByLines(int DY, bool SelectionCommand) {
  int y = caretY_ + DY;
  if (DY < 0)
    y = IntMax(1, y);
  else
    y = IntMax(1, IntMin(y, LineCount()));
  // The move keeps the display column rather than the character index, so tabs on either line do
  // not shift the caret sideways.
  int display = CaretToDisplayColumn(CaretXY()).X;
  if (y != caretY_ && HasOption(eoKeepCaretX)) display = lastCaretX_;
  const TPoint target = DisplayToCaretColumn(TPoint(display, y));
  // lastCaretX_ is put back after the move, so a run of vertical moves keeps aiming at the column
  // it started from.
  const int saved = lastCaretX_;
  MoveCaretWithSelection(CaretXY(), target, SelectionCommand);
  lastCaretX_ = saved;
}

void TCustomCodeEdit::MoveCaretToLineStart(bool SelectionCommand) {
  int target = 1;
  // The key toggles between the first non-blank character and column 1. For the line "    foo"
  // (k=4): a caret at 8 gives 8-1>4, so it goes to 5. A caret at 5 goes to 1, a caret at 1 goes to
  // 5, and a caret at 3 (inside the indent) goes to 1.
  if (HasOption(eoEnhanceHomeKey)) {
    const std::u32string line = U32(LineStr(caretY_));
    int k = 0;
    while (k < int(line.size()) && (line[size_t(k)] == U' ' || line[size_t(k)] == U'\t')) ++k;
    target = (caretX_ - 1 > k || caretX_ == 1) ? k + 1 : 1;
  }
  MoveCaretWithSelection(CaretXY(), TPoint(target, caretY_), SelectionCommand);
}

void TCustomCodeEdit::DoPageMove(TCodeEditorCommand Command) {
  // For example, 30 visible lines with eoHalfPageScroll and eoScrollByOneLess give 15-1=14 lines.
  // The top line moves first and the caret then moves by the same count, so the caret keeps its
  // row on screen unless it is clamped.
  int n = linesInWindow_;
  if (HasOption(eoHalfPageScroll)) n >>= 1;
  if (HasOption(eoScrollByOneLess)) --n;
  if (Command == ecPageUp || Command == ecSelPageUp) n = -n;
  SetTopLine(topLine_ + n);
  MoveCaretByLines(n, Command == ecSelPageUp || Command == ecSelPageDown);
}

void TCustomCodeEdit::DoScrollLine(TCodeEditorCommand Command) {
  // When the caret is off screen, the command only brings it into view and does not scroll.
  if (caretY_ < topLine_ || caretY_ >= topLine_ + linesInWindow_) {
    ScrollCaretIntoView();
    return;
  }
  if (Command == ecScrollUp) {
    SetTopLine(topLine_ - 1);
    // After the view scrolls, a caret that has fallen out of the window is pulled back to the
    // nearest visible row. Both checks read topLine_ after SetTopLine has updated it.
    if (caretY_ > topLine_ + linesInWindow_ - 1)
      MoveCaretByLines(topLine_ + linesInWindow_ - 1 - caretY_, false);
  } else {
    SetTopLine(topLine_ + 1);
    if (caretY_ < topLine_) MoveCaretByLines(topLine_ - caretY_, false);
  }
  ScrollCaretIntoView();
  if (host_) host_->Update();
}

// ---- word positions ---------------------------------------------------------------------------

TPoint TCustomCodeEdit::NextWordStart() {
  // Inside the line, this skips the rest of the current word and then any non-identifier
  // characters, so it may stop at len+1. For example, in "foo  bar" a caret at 2 skips "oo" to 4
  // and then the blanks to 6. At or past the line's end, it goes to the first identifier character
  // of the next line, or to column 1 if that line has none. On the last line, the caret stays.
  const int y = caretY_;
  if (y < 1 || y > LineCount()) return CaretXY();
  const std::u32string line = U32(LineStr(y));
  const int len = int(line.size());
  int x = caretX_;
  if (x <= len) {
    if (IsIdentChar(line[size_t(x - 1)]))
      while (x <= len && IsIdentChar(line[size_t(x - 1)])) ++x;
    while (x <= len && !IsIdentChar(line[size_t(x - 1)])) ++x;
    return TPoint(x, y);
  }
  if (y < LineCount()) {
    const std::u32string next = U32(LineStr(y + 1));
    int p = 1;
    while (p <= int(next.size()) && !IsIdentChar(next[size_t(p - 1)])) ++p;
    return TPoint(p > int(next.size()) ? 1 : p, y + 1);
  }
  return CaretXY();
}

TPoint TCustomCodeEdit::WordStartAtCaret() {
  const int y = caretY_;
  if (y < 1 || y > LineCount()) return CaretXY();
  const std::u32string line = U32(LineStr(y));
  // A caret past the line's end is treated as if it were at len+1.
  int x = IntMin(caretX_, int(line.size()) + 1);
  while (x > 1 && IsIdentChar(line[size_t(x - 2)])) --x;
  return TPoint(x, y);
}

TPoint TCustomCodeEdit::WordEndAtCaret() {
  const int y = caretY_;
  if (y < 1 || y > LineCount()) return CaretXY();
  const std::u32string line = U32(LineStr(y));
  const int len = int(line.size());
  int x = IntMin(caretX_, len + 1);
  while (x <= len && IsIdentChar(line[size_t(x - 1)])) ++x;
  return TPoint(x, y);
}

TPoint TCustomCodeEdit::PreviousWordStart() {
  const int y = caretY_;
  if (y < 1 || y > LineCount()) return CaretXY();
  const std::u32string line = U32(LineStr(y));
  // For example, in "foo  bar" a caret at 6 passes the blanks at 5 and 4, then "foo", and returns
  // (1,y). With nothing but blanks before the caret, or a caret at column 1, it goes to the end of
  // the previous line, or to (1,1) on the first line.
  int x = IntMin(caretX_, int(line.size()) + 1);
  if (x > 1) {
    int p = x - 1;  // 1-based position of the character before the caret
    while (p >= 1 && !IsIdentChar(line[size_t(p - 1)])) --p;
    if (p >= 1) {
      while (p >= 1 && IsIdentChar(line[size_t(p - 1)])) --p;
      return TPoint(p + 1, y);
    }
  }
  if (y > 1) return TPoint(LineChars(y - 1) + 1, y - 1);
  return TPoint(1, 1);
}

// ---- deleting
// ------------------------------------------------------------------------------------

void TCustomCodeEdit::DoBackspace() {
  FirePaintTransientLocked(ttBefore, true);
  // TFinally makes sure the "after" notification is sent even when the method returns early or a
  // step throws.
  TFinally after([this] { FirePaintTransientLocked(ttAfter, true); });
  if (SelAvail()) {
    DeleteSelectionForCommand();
    return;
  }
  if (LineCount() == 0) return;
  const int x = caretX_, y = IntMin(caretY_, LineCount());
  std::u32string t = U32(LineStr(y));
  const int n = int(t.size());
  const TPoint old = CaretXY();
  std::string deleted;
  int trimFrom = 0;  // the line left is trimmed from this column on
  // Past the end of the line, eoSmartTabDelete moves the caret to the line's end. On an empty
  // line, it moves the caret to the indent of the nearest non-empty line above whose indent is
  // less than x-1. For example, x=9 under a line indented by 4 goes to 5.
  if (x > n + 1) {
    // Past the end of the line nothing is deleted; the caret only moves.
    int target = x - 1;
    if (HasOption(eoSmartTabDelete)) {
      if (n > 0) {
        target = n + 1;
      } else {
        target = 1;
        for (int i = y - 1; i >= 1; --i) {
          const std::string above = LineStr(i);
          if (above.empty()) continue;
          const int s = LeftSpacesEx(above, true);
          if (s < x - 1) {
            target = s + 1;
            break;
          }
        }
      }
    }
    SetCaretXY(TPoint(target, y));
  } else if (x == 1) {
    // The caret is placed before the lines change. Line y is deleted, its marks are shifted, and
    // its text is appended to line y-1. Index y-2 still holds line y-1, because only a later line
    // was removed.
    if (y > 1) {
      const int prevLen = LineChars(y - 1);
      const std::string rest = LineStr(y);
      lines_->BeginUpdate();
      {
        TFinally endUpdate([this] { lines_->EndUpdate(); });
        SetCaretInternal(TPoint(prevLen + 1, y - 1));
        lines_->Delete(y - 1);
        ShiftMarksAfterDelete(y - 1, 1);
        lines_->Put(y - 2, LineStr(y - 1) + rest);
      }
      deleted = "\r\n";
      // The line joined loses the blanks it ended in (those of the line
      // above stay), after the item of the break.
      trimFrom = prevLen + 1;
    }
  } else {
    // Without eoAutoIndent, s stays 0. Since x is at least 2 here, the unindent below then never
    // applies.
    int s = 0;
    if (HasOption(eoAutoIndent))
      while (s < n && IsBlank(t[size_t(s)])) ++s;
    int removeFrom = x - 2, count = 1;  // 0-based start and length of the cut
    // Only a blank just before the caret, with the caret exactly at the end of the indent, removes
    // indentation rather than one character.
    if (IsBlank(t[size_t(x - 2)]) && x - 1 == s) {
      if (HasOption(eoSmartTabDelete)) {
        // The indent shrinks to that of the nearest non-empty line above with a smaller indent. If
        // there is no such line, target stays 0 and the whole indent goes.
        int target = 0;
        for (int i = y - 1; i >= 1; --i) {
          const std::u32string above = U32(LineStr(i));
          if (above.empty()) continue;
          int k = 0;
          while (k < int(above.size()) && IsBlank(above[size_t(k)])) ++k;
          if (k < s) {
            target = k;
            break;
          }
        }
        removeFrom = target;
        count = s - target;
      } else {
        // One tab stop back, stopping after a TAB.
        const int c = CaretToDisplayColumn(old).X;
        // b is the distance back to the previous tab stop in display columns. With tabWidth_ 4,
        // c=9 gives 8%4=0, so b=4. c=7 gives b=2.
        int b = (c - 1) % tabWidth_;
        if (b == 0) b = tabWidth_;
        int k = 0, width = 0;
        while (k < s) {
          const char32_t ch = t[size_t(x - 2 - k)];
          ++k;
          if (ch == U'\t') break;
          if (++width >= b) break;
        }
        removeFrom = x - 1 - k;
        count = k;
      }
      if (count <= 0) {
        removeFrom = x - 2;
        count = 1;
      }
    }
    deleted = U8(t.substr(size_t(removeFrom), size_t(count)));
    t.erase(size_t(removeFrom), size_t(count));
    lines_->Put(y - 1, U8(t));
    SetCaretInternal(TPoint(x - count, y));
    trimFrom = 1;
  }
  // The undo item runs from the new caret to the old one. Blanks left at the end of the edited
  // line are then trimmed from trimFrom on.
  if (!deleted.empty()) undoList_->AddChange(urSilentDelete, CaretXY(), old, deleted, smNormal);
  if (trimFrom > 0) TrimLineTail(CaretXY().Y, trimFrom);
  ScrollCaretIntoView();
}

void TCustomCodeEdit::DoDeleteChar() {
  // Unlike DoBackspace, this uses the notifications that do not take the lock.
  FirePaintTransient(ttBefore);
  TFinally after([this] { FirePaintTransient(ttAfter); });
  if (SelAvail()) {
    DeleteSelectionForCommand();
    return;
  }
  UpdateLastCaretX();
  if (LineCount() == 0) return;
  const int x = caretX_, y = IntMin(caretY_, LineCount());
  std::u32string t = U32(LineStr(y));
  const int n = int(t.size());
  // Inside the line, the character at the caret goes, and the item covers x to x+1.
  if (x <= n) {
    const std::string deleted = U8(t.substr(size_t(x - 1), 1));
    t.erase(size_t(x - 1), 1);
    lines_->Put(y - 1, U8(t));
    undoList_->AddChange(urSilentDeleteAfterCaret, CaretXY(), TPoint(x + 1, y), deleted, smNormal);
    TrimLineTail(y);
  } else if (y < LineCount()) {
    // The next line joins this one at the caret. The blanks that fill the
    // gap come first, each change recorded once it is made, so undo takes
    // the join back and then the blanks.
    TUndoBlockScope block(*undoList_);
    // For example, on "ab" (n=2) with x=5, the line first becomes "ab  " and is recorded as a
    // replacement, and then the next line is appended. On the last line, a caret past the end
    // deletes nothing.
    if (x - n - 1 > 0) {
      lines_->Put(y - 1, U8(PadRight(t, x - 1)));
      undoList_->AddChange(urReplace, TPoint(x, y), TPoint(n + 1, y), std::string(), smNormal);
    }
    lines_->BeginUpdate();
    {
      TFinally endUpdate([this] { lines_->EndUpdate(); });
      lines_->Put(y - 1, LineStr(y) + LineStr(y + 1));
      lines_->Delete(y);
      ShiftMarksAfterDelete(y, 1);
    }
    undoList_->AddChange(urSilentDeleteAfterCaret, CaretXY(), TPoint(1, y + 1), "\r\n", smNormal);
  }
}

void TCustomCodeEdit::DoDeleteRange(TCodeEditorCommand Command) {
  FirePaintTransient(ttBefore);
  TFinally after([this] { FirePaintTransient(ttAfter); });
  if (LineCount() == 0) return;
  const int y = IntMin(caretY_, LineCount());
  const int len = LineChars(y);
  TPoint other;
  switch (Command) {
    case ecDeleteWord:
      // Pulling the caret back to the line's end first makes NextWordStart continue onto the next
      // line instead of returning the caret unchanged.
      if (caretX_ > len + 1) SetCaretInternal(TPoint(len + 1, y));
      other = NextWordStart();
      break;
    case ecDeleteEOL:
      other = TPoint(len + 1, y);
      break;
    case ecDeleteLastWord:
      other = PreviousWordStart();
      break;
    default:
      other = TPoint(1, y);
      break;
  }
  const TPoint caret = CaretXY();
  if (other == caret) return;
  const bool forward = Command == ecDeleteWord || Command == ecDeleteEOL;
  // The range is deleted by briefly making it a normal-mode selection. The TFinally restores the
  // user's selection mode even if the deletion throws.
  const TCodeSelectionMode savedMode = selectionMode_;
  selectionMode_ = smNormal;
  TFinally restore([this, savedMode] { selectionMode_ = savedMode; });
  blockBegin_ = caret;
  blockEnd_ = other;
  const std::string text = SelText();
  if (text.empty()) {
    blockBegin_ = blockEnd_ = caret;
    SetBlockBegin(caret);
    return;
  }
  // The item holds the text from a place in the line: a caret past the
  // line's end counts from its end. The deletion records it once made.
  const TPoint inLine(IntMin(caret.X, len + 1), y);
  if (forward)
    RecordDeletion(urSilentDeleteAfterCaret, inLine, other, text, smNormal);
  else
    RecordDeletion(urSilentDelete, other, inLine, text, smNormal);
  SetSelTextPrimitiveEx(smNormal, std::string(), false);
  // The caret ends at the earlier of the two ends, whichever way the deletion ran.
  SetCaretXY(EarlierPoint(caret, other));
}

void TCustomCodeEdit::DoDeleteLine() {
  const int count = LineCount();
  // An empty text, or a single empty line, leaves nothing to delete.
  if (count == 0 || (count == 1 && LineStr(1).empty())) return;
  FirePaintTransient(ttBefore);
  // The matching "after" notification comes too, also when a step fails.
  TFinally after([this] { FirePaintTransient(ttAfter); });
  if (SelAvail()) SetBlockBegin(CaretXY());
  const int y = IntMin(caretY_, count);
  // The item's range is exactly the text that goes (with one line break),
  // so redo takes away the same; it is recorded once the line is gone.
  TPoint start(1, y), end(1, y + 1);
  std::string text = LineStr(y) + "\r\n";
  if (y == count && count > 1) {
    start = TPoint(LineChars(y - 1) + 1, y - 1);
    end = TPoint(LineChars(y) + 1, y);
    text = "\r\n" + LineStr(y);
  } else if (y == count) {
    end = TPoint(LineChars(y) + 1, y);
    text = LineStr(y);
  }
  if (count == 1)
    lines_->Put(0, std::string());
  else
    lines_->Delete(y - 1);
  undoList_->AddChange(urDeleteAfterCaret, start, end, text, smNormal);
  // Marks below the deleted line move up one. The caret goes to column 1 of the line that now has
  // its number.
  ShiftMarksAfterDelete(y - 1, 1);
  SetCaretXY(TPoint(1, y));
}

// ---- line breaks
// ------------------------------------------------------------------------------------

void TCustomCodeEdit::DoLineBreak(TCodeEditorCommand Command) {
  // A selection is deleted first, with its own undo item, so the break replaces it.
  if (SelAvail()) {
    RecordSelectionDeletion(urDelete);
    SetSelTextPrimitiveEx(selectionMode_, std::string(), false);
  }
  EnsureALine();
  const int y = IntMin(caretY_, LineCount());
  const int x = caretX_;
  const std::string original = LineStr(y);
  const std::u32string t = U32(original);
  const int n = int(t.size());
  const bool lineBreak = Command == ecLineBreak;
  const bool autoIndent = HasOption(eoAutoIndent);
  // The undo item keeps the whole line as it was, so undo restores it
  // exactly, blanks included.
  const TPoint caret(x, y);
  TPoint newCaret = caret;
  int firstInserted = y;
  lines_->BeginUpdate();
  {
    TFinally endUpdate([this] { lines_->EndUpdate(); });
    // The caret is inside the line. The left part stays on line y, trimmed if trimming is on, and
    // the right part goes to a new line y+1. That new line is indented by the left spacing of the
    // left part when eoAutoIndent is set.
    if (n > 0 && x <= n && x > 1) {
      const std::u32string left = t.substr(0, size_t(x - 1)), right = t.substr(size_t(x - 1));
      // The item holds the line, so undo brings blanks trimmed here back,
      // and redo puts back the two lines as they are.
      const std::string kept = U8(left);
      lines_->Put(y - 1, TrimOn() ? TrimTrailingSpaces(kept) : kept);
      const int w = autoIndent ? LeftSpacesEx(U8(left), true) : 0;
      const std::string indent = GetLeftSpacing(w, true);
      lines_->Insert(y, indent + U8(right));
      if (lineBreak) newCaret = TPoint(int(indent.size()) + 1, y + 1);
      firstInserted = y + 1;
    } else if (n > 0 && x == 1) {
      lines_->Insert(y - 1, std::string());
      if (lineBreak) newCaret = TPoint(1, y + 1);
      firstInserted = y;
    } else if (n > 0) {
      std::u32string indent;
      if (autoIndent)
        for (int i = y; i >= 1; --i) {
          const std::u32string above = U32(LineStr(i));
          if (above.empty()) continue;
          size_t k = 0;
          while (k < above.size() && IsBlank(above[k])) ++k;
          indent = above.substr(0, k);
          break;
        }
      lines_->Insert(y, lineBreak ? U8(indent) : std::string());
      if (lineBreak) newCaret = TPoint(int(indent.size()) + 1, y + 1);
      firstInserted = y + 1;
    } else {
      int i = 0;
      if (autoIndent)
        for (int k = y - 1; k >= 1; --k) {
          const std::string above = LineStr(k);
          if (above.empty()) continue;
          i = LeftSpacesEx(above, true);
          break;
        }
      lines_->Insert(y - 1, std::string());
      if (lineBreak) newCaret = TPoint(i + 1, y + 1);
      firstInserted = y;
    }
    // Marks from the first inserted line onward move down one.
    ShiftMarksAfterInsert(firstInserted, 1);
    // The item ends where the caret goes (where it was for ecInsertLine), so
    // redo knows which of the two commands made the break.
    undoList_->AddChange(urLineBreak, caret, newCaret, original, smNormal);
  }
  // For ecInsertLine, newCaret still equals the caret's old position.
  SetCaretXY(newCaret);
  SetBlockBegin(CaretXY());
  ScrollCaretIntoView();
  UpdateLastCaretX();
}

// ---- typing
// --------------------------------------------------------------------------------------

void TCustomCodeEdit::DoTypeText(const std::u32string& Text) {
  FirePaintTransient(ttBefore);
  TFinally after([this] { FirePaintTransient(ttAfter); });
  // Text that holds line breaks (an input method may send one) goes in as
  // a block, like a paste.
  if (SelAvail() || Text.find_first_of(U"\r\n") != std::u32string::npos) {
    SetSelText(U8(Text));
    if (Text.size() > 1) InvalidateGutter();
    return;
  }
  EnsureALine();
  const int y = IntMin(caretY_, LineCount());
  const int x = caretX_;
  std::u32string t = U32(LineStr(y));
  const int n = int(t.size());
  const int len = int(Text.size());
  const TCodeEditorOptions savedOptions = options_;
  // eoScrollPastEol is forced on so the caret can be placed past the line's end. Only that bit is
  // restored, which keeps any other option change made meanwhile.
  options_ |= eoScrollPastEol;
  TFinally restore([this, savedOptions] {
    options_ = (options_ & ~eoScrollPastEol) | (savedOptions & eoScrollPastEol);
  });
  // A caret past the end of the line: the gap fills with blanks (the
  // left-spacing string on an empty line), which undo takes away again.
  int at = x - 1;  // 0-based index of the first typed character
  bool padded = false;
  // For example, on "ab" with x=6, three spaces are added and at=5. On an empty line,
  // GetLeftSpacing builds the gap instead.
  if (n < x - 1) {
    const std::string pad =
        n == 0 ? GetLeftSpacing(x - 1, true) : std::string(size_t(x - 1 - n), ' ');
    t += U32(pad);
    at = int(t.size());
    padded = true;
  }
  std::string replaced;
  // In overwrite mode, characters are replaced only up to the line's end and the rest of the text
  // is inserted. For example, "XYZ" typed at index 3 of "hello" gives over=min(3,2)=2 and the
  // result "helXYZ". The replaced text goes into the undo item.
  if (insertMode_ || at >= int(t.size())) {
    t.insert(size_t(at), Text);
  } else {
    const int over = IntMin(len, int(t.size()) - at);
    replaced = U8(t.substr(size_t(at), size_t(over)));
    t.replace(size_t(at), size_t(over), Text);
  }
  const TPoint start(at + 1, y), stop(at + 1 + len, y);
  TUndoBlockScope block(*undoList_);
  const std::string line = U8(t);
  // For example, a space typed after "ab" makes "ab ", which trims back to "ab". That gives the
  // current line, so only the caret moves, and any padding is never written either.
  if (TrimOn() && TrimTrailingSpaces(line) == LineStr(y)) {
    // Blanks typed at the end of a line that ends in none go again at
    // once: the line stays as it is, and the item puts nothing in at its
    // end.
    SetCaretInternal(stop);
    undoList_->AddChange(urInsert, TPoint(n + 1, y), TPoint(n + 1, y), std::string(), smNormal);
  } else {
    // The blanks that pad a short line, then the text: each change
    // recorded once it is made.
    if (padded) {
      lines_->Put(y - 1, U8(t.substr(0, size_t(at))));
      undoList_->AddChange(urReplace, start, TPoint(n + 1, y), std::string(), smNormal);
    }
    lines_->Put(y - 1, line);
    SetCaretInternal(stop);
    undoList_->AddChange(urInsert, start, stop, replaced, smNormal);
    // Blanks at the end of the line go after it.
    TrimLineTail(y);
  }
  // A blank typed at the last column, which the trimming takes, leaves the
  // caret there: the caret passes MaxLeftChar only after a line as long.
  if (caretX_ > maxLeftChar_ && caretX_ > LineChars(y) + 1)
    SetCaretInternal(TPoint(IntMax(maxLeftChar_, LineChars(y) + 1), y));
  // When the caret reaches the right edge, the view jumps by the window width minus one, capped at
  // 25 and at least 1. For example, 80 visible characters give 25, and 10 give 9.
  if (host_ && CaretToDisplayColumn(CaretXY()).X >= leftChar_ + charsInWindow_)
    SetLeftChar(leftChar_ + IntMax(1, IntMin(25, charsInWindow_ - 1)));
}

// ---- bookmarks from the keyboard
// -------------------------------------------------------------------

void TCustomCodeEdit::DoToggleMarker(int Index, const TPoint* Data) {
  // The position comes from Data (the point recorded by TranslateKeyCode when the key was pressed)
  // or, without Data, from the current caret.
  const TPoint p = Data ? *Data : CaretXY();
  // Pressing the key on the line the bookmark is already on clears it. Pressing it on any other
  // line moves the bookmark there.
  if (TCodeEditMark* m = Bookmark(Index)) {
    const int oldLine = m->Line();
    ClearBookMark(Index);
    if (oldLine != p.Y) SetBookMark(Index, p.X, p.Y);
  } else {
    SetBookMark(Index, p.X, p.Y);
  }
}

}  // namespace qv
