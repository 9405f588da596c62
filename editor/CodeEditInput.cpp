// The editor control: clipboard, keyboard, mouse, focus, input method and
// drag and drop between editors.
#include <cstdlib>

#include "editor/CodeEdit.h"
#include "editor/CodeEditPrivate.h"

namespace qv {

using namespace codeedit;

// ---- clipboard ----------------------------------------------------------------------------

void TCustomCodeEdit::SetClipboardText(const std::string& Text) {
  // An empty text returns before touching the clipboard, so whatever it held stays there.
  if (Text.empty()) return;
  // Plain text for every program, and the block with its selection mode
  // (one mode byte, the text, a NUL) for editors of this program.
  TClipboardData data;
  data.Text = Text;
  std::string block(1, char(selectionMode_));
  block += Text;
  block += '\0';
  data.Formats[CODE_EDIT_CLIPBOARD_FORMAT] = std::move(block);
  try {
    // Any exception from the clipboard service surfaces as ECodeEditError, so callers see one
    // error type for a failed copy.
    Clipboard().SetData(data);
  } catch (const std::exception&) {
    throw ECodeEditError("Clipboard copy operation failed");
  }
}

// Parses the private block; it fails on an empty block or a mode byte above smColumn, leaving Mode
// and Text untouched. For example, a mode byte followed by 'a', 'b', 'c' and NUL yields that mode
// and "abc"; without a NUL the text runs to the block's end.
bool TCustomCodeEdit::ReadPrivateBlock(const std::string& Block, TCodeSelectionMode& Mode,
                                       std::string& Text) {
  // A mode byte of 0..2 followed by the text up to its NUL.
  if (Block.empty() || static_cast<unsigned char>(Block[0]) > smColumn) return false;
  Mode = TCodeSelectionMode(static_cast<unsigned char>(Block[0]));
  const size_t nul = Block.find('\0', 1);
  Text = Block.substr(1, nul == std::string::npos ? std::string::npos : nul - 1);
  return true;
}

void TCustomCodeEdit::CopyToClipboard() {
  // Without a selection nothing is written, so the clipboard keeps its previous content.
  if (SelAvail()) SetClipboardText(SelText());
}

void TCustomCodeEdit::CutToClipboard() {
  // A read-only editor, or one without a selection, leaves both the text and the clipboard
  // untouched.
  if (readOnly_ || !SelAvail()) return;
  TEditScope edit(*this);
  TTextLinesScope textLines(*this);
  // The selection is read before it is deleted; afterwards SelText would be empty and
  // SetClipboardText would write nothing.
  SetClipboardText(SelText());
  RecordSelectionDeletion(urDelete);
  SetSelTextPrimitiveEx(selectionMode_, std::string(), false);
}

bool TCustomCodeEdit::CanPaste() {
  // True when plain text or the editor's own block is present; whether the block parses is not
  // checked here.
  if (readOnly_) return false;
  TClipboardService& cb = Clipboard();
  return cb.HasText() || cb.HasFormat(CODE_EDIT_CLIPBOARD_FORMAT);
}

void TCustomCodeEdit::PasteFromClipboard() {
  if (readOnly_) return;
  FirePaintTransient(ttBefore);
  // The clipboard is read once, before the paint lock and edit scopes are taken, and the private
  // format is preferred over plain text.
  const TClipboardData data = Clipboard().GetData();
  TPaintLockScope lock(*this);
  TEditScope edit(*this);
  TTextLinesScope textLines(*this);
  pasting_ = true;
  {
    // Whatever happens, the undo block closes and the pasting flag is
    // cleared.
    TUndoBlockScope block(*undoList_);
    TFinally restore([&] { pasting_ = false; });
    auto formatIt = data.Formats.find(CODE_EDIT_CLIPBOARD_FORMAT);
    if (formatIt != data.Formats.end()) {
      TCodeSelectionMode m = smNormal;
      std::string text;
      // A malformed private block aborts the paste with an error; the scopes still close the undo
      // block and clear pasting_.
      if (!ReadPrivateBlock(formatIt->second, m, text))
        throw ECodeEditError("Clipboard paste operation failed.");
      // The deletion of the current selection is recorded inside the open undo block, together
      // with the paste that replaces it.
      if (SelAvail()) RecordSelectionDeletion(urDelete);
      TPoint start = CaretXY();
      if (SelAvail()) {
        start = BlockBegin();
        const TPoint end = BlockEnd();
        // Writing the values back makes the stored anchor and end equal to what BlockBegin and
        // BlockEnd report.
        blockBegin_ = start;
        blockEnd_ = end;
      }
      // A line-mode block is inserted at column 1 of the caret's line, whatever the caret's
      // column.
      if (m == smLine) start.X = 1;
      // Lines pasted as lines end in front of the caret's line: as plain
      // text from column 1 of the first of them, the item takes away
      // exactly what came in (also without a window). A column block
      // records one item per row.
      SetSelTextPrimitiveEx(m, text, false, urPaste, m != smColumn ? urPaste : urNothing);
      if (m == smColumn) {
        const TPoint end = BlockEnd();
        // After a column paste the caret lands one row below the block, at its leftmost column;
        // e.g. start (5,3) and block end (9,6) put it at (5,7).
        SetCaretXY(TPoint(IntMin(start.X, end.X), IntMax(start.Y, end.Y) + 1));
      }
    } else if (data.Text) {
      if (SelAvail()) {
        RecordSelectionDeletion(urDelete);
        const TPoint b = BlockBegin(), e = BlockEnd();
        blockBegin_ = b;
        blockEnd_ = e;
      }
      // Plain text replaces the selection as one recorded paste item.
      ReplaceSelectionRecorded(*data.Text, urPaste);
    }
  }
  // These run after the undo block has closed but while the paint lock and edit scopes are still
  // held.
  EnsureCursorPosVisible();
  NoteStatusChange(scSelection);
  FirePaintTransient(ttAfter);
}

// ---- keyboard ---------------------------------------------------------------------------------

void TCustomCodeEdit::KeyDown(int& Key, TShiftState Shift) {
  // The handler sees the key as a 16-bit code and may change it; setting it to 0 consumes the key,
  // and the flag is cleared so the next character is not dropped.
  uint16_t key = uint16_t(Key);
  if (onKeyDownSlot_) onKeyDownSlot_(this, key, Shift);
  Key = key;
  if (key == 0) {
    stateFlags_ &= uint16_t(~sfIgnoreNextChar);
    return;
  }
  std::unique_ptr<TPoint> data;
  // TranslateKeyCode can fill data with a point; the unique_ptr owns it until CommandProcessor has
  // run.
  const TCodeEditorCommand cmd = TranslateKeyCode(key, Shift, data);
  if (cmd != ecNone) {
    Key = 0;
    // The character event that follows a translated key is swallowed by KeyPress, so a shortcut
    // such as Ctrl plus a letter does not also type that letter.
    stateFlags_ |= sfIgnoreNextChar;
    CommandProcessor(cmd, 0, data.get());
  } else {
    stateFlags_ &= uint16_t(~sfIgnoreNextChar);
  }
}

void TCustomCodeEdit::KeyPress(char32_t& Key) {
  // While imeCount_ is positive each call drops one character instead of inserting it;
  // ImeComposition sets the count to the number of code points it inserted.
  if (imeCount_ > 0) {
    --imeCount_;
    Key = 0;
    return;
  }
  if (stateFlags_ & sfIgnoreNextChar) {
    stateFlags_ &= uint16_t(~sfIgnoreNextChar);
    Key = 0;
    return;
  }
  // The handler may change Key, or set it to 0 to suppress insertion.
  if (onKeyPressSlot_) onKeyPressSlot_(this, Key);
  if (Key != 0) CommandProcessor(ecChar, Key, nullptr);
}

void TCustomCodeEdit::InputText(const std::string& Text) {
  if (Text.empty()) return;
  CommandProcessor(ecImeStr, 0, const_cast<char*>(Text.c_str()));
}

void TCustomCodeEdit::ImeComposition(const std::string& ResultString) {
  if (ResultString.empty()) return;
  // Code points are counted, not bytes: a result of two characters taking six bytes sets imeCount_
  // to 2.
  imeCount_ = int(UTF8CharCount(ResultString));
  std::string buffer = ResultString;
  CommandProcessor(ecImeStr, 0, buffer.data());
}

// ---- focus --------------------------------------------------------------------------------------

void TCustomCodeEdit::FocusIn() {
  CommandProcessor(ecGotFocus, 0, nullptr);
  InitializeCaret();
  // The selection is repainted because hideSelection_ ties its display to focus.
  if (hideSelection_ && SelAvail()) Invalidate();
}

void TCustomCodeEdit::FocusOut() {
  CommandProcessor(ecLostFocus, 0, nullptr);
  // The caret is destroyed only when the host itself has lost focus and alwaysShowCaret_ is off.
  if (host_ && !alwaysShowCaret_ && !host_->Focused()) {
    HideCaret();
    host_->DestroyCaret();
  }
  if (hideSelection_ && SelAvail()) Invalidate();
}

// ---- mouse
// ----------------------------------------------------------------------------------------

void TCustomCodeEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  lastPointer_ = TPoint(X, Y);
  bool wasSelected = false, startDrag = false;
  // With eoRightMouseMovesCursor, a right click outside the selection collapses it to its anchor,
  // so the click can then move the caret.
  if (Button == mbRight && SelAvail() && HasOption(eoRightMouseMovesCursor) &&
      !IsPointInSelection(PixelsToRowColumn(X, Y))) {
    blockEnd_ = blockBegin_;
    InvalidateLines(-1, -1);
    NoteStatusChange(scSelection);
  }
  const TPoint oldBlockBegin = blockBegin_;
  // Any other non-left press with a selection stops here, leaving caret and selection as they are.
  if (Button != mbLeft && SelAvail()) return;
  if (Button == mbLeft) {
    // The press of a double click does nothing here; DblClick selects the word.
    if (Shift & ssDouble) return;
    if (SelAvail()) {
      wasSelected = true;
      // The press position is the origin for the drag threshold in MouseMove and the caret spot
      // DragOver restores on leave.
      mouseDownX_ = X;
      mouseDownY_ = Y;
    }
  }
  if (Button == mbLeft || (Button == mbRight && HasOption(eoRightMouseMovesCursor)))
    ComputeCaret(X, Y);
  if (Button == mbLeft) {
    if (host_) host_->SetCapture();
    stateFlags_ &= uint16_t(~sfWaitForDragging);
    // A press right of the gutter and its 2-pixel margin, inside a normal-mode selection that
    // existed before, waits for a drag instead of moving the caret; other presses go to the
    // clicked position.
    if (wasSelected && HasOption(eoDragDropEditing) && X >= gutterWidth_ + 2 &&
        selectionMode_ == smNormal && IsPointInSelection(CaretXY())) {
      startDrag = true;
    } else {
      TPoint p = CaretXY();
      CommandProcessor(ecGotoXY, 0, &p);
    }
    if (startDrag) {
      stateFlags_ |= sfWaitForDragging;
    } else if (!(stateFlags_ & sfDblClicked)) {
      if (Shift & ssShift) {
        // Shift extends from the selection's previous anchor, so the click sets only the end.
        blockBegin_ = blockEnd_ = oldBlockBegin;
        SetBlockEnd(CaretXY());
      } else {
        // With eoAltSetsColumnMode, Alt picks column mode and its absence normal mode, unless line
        // mode is active.
        if (HasOption(eoAltSetsColumnMode) && selectionMode_ != smLine)
          SetSelectionMode((Shift & ssAlt) ? smColumn : smNormal);
        SetBlockBegin(CaretXY());
      }
    }
  }
  // Set for any button; MouseUp reports a gutter click only when the release is also in the
  // gutter.
  if (X < gutterWidth_) stateFlags_ |= sfGutterClick;
  SetFocus();
}

void TCustomCodeEdit::MouseMove(TShiftState Shift, int X, int Y) {
  lastPointer_ = TPoint(X, Y);
  // Only moves while the host holds the mouse capture, as taken by a left press, act.
  if (!host_ || !host_->HasCapture()) return;
  if (stateFlags_ & sfWaitForDragging) {
    const TSize th = editHost_ ? editHost_->DragThreshold() : TSize{4, 4};
    // Each axis is checked alone; with the 4 by 4 default, a press at (100,50) and a move to
    // (103,54) reach the vertical threshold and start the drag.
    if (std::abs(mouseDownX_ - X) >= th.cx || std::abs(mouseDownY_ - Y) >= th.cy) {
      stateFlags_ &= uint16_t(~sfWaitForDragging);
      if (editHost_) editHost_->BeginDrag();
    }
    return;
  }
  if (!(Shift & ssLeft)) return;
  const TRect client = host_->ClientRect();
  const TPoint p = PixelsToRowColumn(X, Y);
  TPoint c = CaretXY();
  // The row follows the pointer only inside the client height, and the column only inside the text
  // area; outside them the caret keeps that coordinate and ComputeScroll handles the view.
  if (Y >= 0 && Y < client.Height()) c.Y = p.Y;
  if (X >= gutterWidth_ && X < client.Width())
    c.X = DisplayToCaretColumn(TPoint(CaretToDisplayColumn(p).X, c.Y)).X;
  TPaintLockScope lock(*this);
  SetCaretXY(c);
  SetBlockEnd(CaretXY());
  ComputeScroll(X, Y);
}

void TCustomCodeEdit::MouseUp(TMouseButton, TShiftState, int X, int Y) {
  lastPointer_ = TPoint(X, Y);
  if (host_ && autoScrollTimer_) {
    // Any running auto-scroll timer stops with the release.
    host_->KillTimer(AutoScrollTimerId);
    autoScrollTimer_ = false;
  }
  scrollDeltaX_ = scrollDeltaY_ = 0;
  if (host_) host_->ReleaseCapture();
  if ((stateFlags_ & sfGutterClick) && X < gutterWidth_) {
    DoOnGutterClick(X, Y);
  } else if ((stateFlags_ & sfWaitForDragging) && !(stateFlags_ & sfDblClicked)) {
    // A press inside the selection that never became a drag.
    TPaintLockScope lock(*this);
    ComputeCaret(X, Y);
    SetBlockBegin(CaretXY());
    stateFlags_ &= uint16_t(~sfWaitForDragging);
  }
  // All three press flags are cleared on every release, so the next press starts fresh.
  stateFlags_ &= uint16_t(~(sfDblClicked | sfGutterClick | sfWaitForDragging));
}

void TCustomCodeEdit::DblClick() {
  const TPoint p = PointerPos();
  if (p.X >= gutterWidth_ + 2) {
    if (!HasOption(eoNoSelection)) SetWordBlock(CaretXY());
    if (OnDblClick) OnDblClick(this);
    // Keeps this click's release from collapsing the new word selection in MouseUp, which then
    // clears the flag; releasing capture stops MouseMove from extending it.
    stateFlags_ |= sfDblClicked;
    if (host_) host_->ReleaseCapture();
  } else if (OnDblClick) {
    OnDblClick(this);
  }
}

bool TCustomCodeEdit::MouseWheel(TShiftState Shift, int WheelDelta, int, int) {
  int step;
  if (Shift & ssCtrl) {
    step = linesInWindow_;
    // eoHalfPageScroll halves the Ctrl step; e.g. 25 visible lines give 12.
    if (HasOption(eoHalfPageScroll)) step >>= 1;
  } else {
    step = editHost_ ? editHost_->WheelScrollLines() : 3;
  }
  // A step of -1 from the host, or one taller than the window, becomes one window of lines.
  if (step == -1 || step > linesInWindow_) step = linesInWindow_;
  wheelAccumulator_ += WheelDelta;
  // Deltas accumulate at 120 per notch, so two deltas of 60 scroll once and any remainder carries
  // over; a positive delta moves the top line up.
  const int notches = wheelAccumulator_ / 120;
  wheelAccumulator_ %= 120;
  if (notches != 0) SetTopLine(topLine_ - step * notches);
  if (host_) host_->Update();
  return true;
}

void TCustomCodeEdit::DoOnGutterClick(int X, int Y) {
  // The click flags are cleared even when no handler is set.
  stateFlags_ &= uint16_t(~(sfDblClicked | sfGutterClick));
  if (!OnGutterClick) return;
  const int line = PixelsToRowColumn(X, Y).Y;
  if (line < 1 || line > LineCount()) return;
  TCodeEditMarks marks;
  marks_->GetMarksForLine(line, marks);
  TCodeEditMark* clicked = nullptr;
  int x = 0;
  // Marks sit side by side, each Xoffset wide; the first whose right edge passes X is the clicked
  // one, and a null entry ends the list. With Xoffset 12 and X 20, the second mark (edge 24) is
  // chosen.
  for (TCodeEditMark* m : marks) {
    if (!m) break;
    x += bookMarkOpt_->Xoffset();
    if (x > X) {
      clicked = m;
      break;
    }
  }
  OnGutterClick(this, X, Y, line, clicked);
}

TCursor TCustomCodeEdit::CursorAt(int X, int Y) const {
  if (X <= gutterWidth_) return gutter_->Cursor();
  if (HasOption(eoDragDropEditing)) {
    // Pixels become a 1-based display column past the gutter and a 2-pixel margin; e.g. with
    // leftChar_ 1, charWidth_ 8 and X = gutterWidth_ + 2 + 24, it gives column 4.
    const TPoint display((X + (leftChar_ - 1) * charWidth_ - gutterWidth_ - 2) / charWidth_ + 1,
                         Y / lineHeight_ + topLine_);
    // Over the selection, the arrow replaces the text cursor when drag editing is on.
    if (IsPointInSelection(DisplayToCaretColumn(display))) return crArrow;
  }
  return cursor_;
}

// ---- drag and drop between editors
// ---------------------------------------------------------------------

void TCustomCodeEdit::DragOver(TCustomCodeEdit* Source, int X, int Y, TDragState State,
                               bool& Accept, TShiftState Shift) {
  // A drop is refused when the source is null or either editor is read-only.
  Accept = Source != nullptr && !Source->ReadOnly() && !readOnly_;
  if (!Accept) return;
  dragCursor_ = (Shift & ssCtrl) ? crMultiDrag : crDrag;
  // Leaving the editor puts the caret back at the original press position.
  if (State == dsDragLeave)
    ComputeCaret(mouseDownX_, mouseDownY_);
  else
    ComputeCaret(X, Y);
}

void TCustomCodeEdit::DragDrop(TCustomCodeEdit* Source, int X, int Y, TShiftState Shift) {
  if (readOnly_ || !Source || !Source->SelAvail()) return;
  TPaintLockScope lock(*this);
  TEditScope edit(*this);
  ComputeCaret(X, Y);
  TTextLinesScope textLines(*this);
  TPoint newPos = CaretXY();
  const bool same = Source == this;
  bool dropAfter = false, doDrop = true, move = false;
  if (same) {
    // Within one editor a plain drop moves and Ctrl copies; from another editor only Shift moves.
    move = !(Shift & ssCtrl);
    const TPoint b = BlockBegin(), e = BlockEnd();
    dropAfter = LaterPoint(newPos, e) == newPos && newPos != e;
    const bool dropBefore = EarlierPoint(newPos, b) == newPos && newPos != b;
    // A drop inside the selection, or on its edges, does nothing.
    doDrop = dropAfter || dropBefore;
  } else {
    move = (Shift & ssShift) != 0;
  }
  if (!doDrop) return;
  TUndoBlockScope block(*undoList_);
  const std::string text = Source->SelText();
  // Removing the selection first shifts the text after it, so a later drop point is moved back:
  // selection (3,2) to (5,4) with a drop at (8,4) gives (6,2); in line mode a drop below loses the
  // selection's full line count.
  if (move && same) {
    const TPoint b = BlockBegin(), e = BlockEnd();
    RecordSelectionDeletion(urDelete);
    SetSelTextPrimitiveEx(selectionMode_, std::string(), false);
    if (dropAfter && selectionMode_ == smNormal) {
      // The drop point moves with the text that followed the selection.
      if (newPos.Y == e.Y) newPos.X = b.X + (newPos.X - e.X);
      newPos.Y -= e.Y - b.Y;
    } else if (dropAfter && selectionMode_ == smLine) {
      newPos.Y -= e.Y - b.Y + 1;
    }
  } else if (move) {
    // The source's selection is emptied after its text was read.
    Source->SetSelText(std::string());
  }
  const TCodeEditorOptions saved = options_;
  // eoScrollPastEol is forced on so the caret can sit past a line end at the drop point; only that
  // bit is restored afterwards, even on exception.
  options_ |= eoScrollPastEol;
  TFinally restore(
      [this, saved] { options_ = (options_ & ~eoScrollPastEol) | (saved & eoScrollPastEol); });
  SetCaretXY(newPos);
  SetBlockBegin(newPos);
  ReplaceSelectionRecorded(text, same ? urDragDropInsert : urInsert);
  // The inserted text becomes the selection, from the drop point to the caret after insertion.
  SetBlockEnd(CaretXY());
  TPoint p = lastInsertPos_;
  CommandProcessor(ecSelGotoXY, 0, &p);
}

void TCustomCodeEdit::DropFiles(int X, int Y, const std::vector<std::string>& Files) {
  if (OnDropFiles) OnDropFiles(this, X, Y, Files);
}

}  // namespace qv
