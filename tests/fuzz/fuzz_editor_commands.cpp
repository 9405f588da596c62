// Feeds random command sequences (with text) to the editor control: after
// every command the buffer, caret, selection and marks must be consistent,
// the Modified mark must be set whenever the lines are not those of the
// last save (the target keeps them) and be the one the editor reported
// last (once per change); an undo or redo that changed the text must be
// taken back exactly by the opposite one (whatever changed the lines
// before, the items it recorded fit); and at the end undoing everything
// must give back the text it started with, redoing everything the text it
// ended with and undoing everything again the first text. The first bytes
// choose the options and the start text, the rest are commands, saves
// among them, lines put from outside under the undo history (also lines
// holding a CR or LF) or deleted from outside (a deletion may take the
// caret's line away), handlers that change a line (OnChange once an edit
// is done, OnReplaceText during a prompted Replace All) and options
// switched on or off (the trimming of trailing blanks among them).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/CodeEdit.h"
#include "editor/CodeEditMiscProcs.h"
#include "editor/CodeHighlighterSample.h"
#include "platform/core/NullControlHost.h"
#include "platform/core/RecordingCanvas.h"
#include "platform/core/Services.h"

using namespace qv;

namespace {

struct TReader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  bool Done() const { return n == 0; }
};

const char32_t kAlphabet[] = {U'a', U'b', U'x', U' ', U' ', U'\t',     U'(', U')', U'{', U'}',
                              U'"', U'/', U'_', U'1', U'A', U'\u00E9', U';', U'<', U'>', U'.'};

std::string Piece(TReader& r) {
  std::string s;
  const int len = r.Byte() % 6;
  for (int i = 0; i < len; ++i) {
    const uint8_t b = r.Byte();
    if (b % 9 == 0)
      s += (b & 16) ? "\r\n" : "\n";
    else
      UTF8AppendChar(s, kAlphabet[b % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
  }
  return s;
}

std::string gTrace;  // the operations of the current input, for the report

const uint8_t* gData = nullptr;
size_t gSize = 0;

[[noreturn]] void Fail(const char* what, const TCustomCodeEdit& e) {
  fprintf(stderr, "after: %s\n", gTrace.c_str());
  if (const char* dump = getenv("QV_FUZZ_DUMP")) {
    if (FILE* f = fopen(dump, "wb")) {
      fwrite(gData, 1, gSize, f);
      fclose(f);
    }
  }
  fprintf(stderr, "invariant broken: %s\ncaret (%d,%d) lines %d\n", what, e.CaretX(), e.CaretY(),
          e.Lines().Count());
  for (int i = 0; i < e.Lines().Count(); ++i) fprintf(stderr, "[%s]\n", e.Lines().Get(i).c_str());
  std::abort();
}

// BreaksSet: lines holding a CR or LF were set from outside.
void CheckInvariants(TCustomCodeEdit& e, bool BreaksSet) {
  const int count = e.Lines().Count();
  for (int i = 0; i < count; ++i) {
    const std::string& s = e.Lines().Rec(i).Text;
    if (!BreaksSet && s.find_first_of("\r\n") != std::string::npos) Fail("line holds a break", e);
    if (!IsValidUTF8Text(s)) Fail("line is not UTF-8", e);
  }
  if (e.CaretY() < 1 || e.CaretY() > std::max(1, count)) Fail("caret line", e);
  // The column limit is MaxLeftChar; without eoScrollPastEol it is the
  // caret line's length + 1, which a line longer than MaxLeftChar passes.
  const int caretLine =
      e.CaretY() <= count ? int(UTF8CharCount(e.Lines().Rec(e.CaretY() - 1).Text)) : 0;
  if (e.CaretX() < 1 || e.CaretX() > std::max(e.MaxLeftChar(), caretLine + 1))
    Fail("caret column", e);
  for (TPoint p : {e.BlockBeginRaw(), e.BlockEndRaw()})
    if (p.Y < 1 || p.Y > std::max(1, count) || p.X < 1) Fail("selection end", e);
  if (e.TopLine() < 1 || e.LeftChar() < 1) Fail("view", e);
  if (e.PaintLock() != 0) Fail("paint lock left held", e);
  for (int i = 0; i < e.Marks().Count(); ++i)
    if (e.Marks().Items(i)->Line() < 1) Fail("mark on line 0", e);
  for (int i = 0; i < 10; ++i)
    if (e.Bookmark(i) && e.Marks().IndexOf(e.Bookmark(i)) < 0)
      Fail("bookmark not in the mark list", e);
}

// The lines, an empty list as one empty line (the line an edit of an
// empty text adds first).
std::vector<std::string> Normal(const TCustomCodeEdit& e) {
  std::vector<std::string> v;
  for (int i = 0; i < e.Lines().Count(); ++i) v.push_back(e.Lines().Get(i));
  if (v.empty()) v.push_back(std::string());
  return v;
}

std::vector<std::string> Exact(const TCustomCodeEdit& e) {
  std::vector<std::string> v;
  for (int i = 0; i < e.Lines().Count(); ++i) v.push_back(e.Lines().Get(i));
  return v;
}

// With QV_FUZZ_VERBOSE set, each undo or redo step and the lines after it
// go to standard error.
void Trace(const char* What, const TCodeEditUndoItem* It) {
  if (!getenv("QV_FUZZ_VERBOSE") || !It) return;
  fprintf(stderr, "%s reason %d (%d,%d)-(%d,%d) mode %d [%s] #%d\n", What, It->ChangeReason,
          It->ChangeStartPos.X, It->ChangeStartPos.Y, It->ChangeEndPos.X, It->ChangeEndPos.Y,
          It->ChangeSelMode, It->ChangeStr.c_str(), It->ChangeNumber);
}

void TraceLines(const TCustomCodeEdit& e) {
  if (!getenv("QV_FUZZ_VERBOSE")) return;
  for (const auto& l : Normal(e)) fprintf(stderr, " [%s]", l.c_str());
  fprintf(stderr, "\n");
}

}  // namespace

extern "C" void QvFuzzSeeds(std::vector<std::string>* seeds) {
  seeds->push_back(
      std::string("\x02\x10\x07\x33\x44\x55\x66\x77\x88\x99\x01\x02\x03\x04\x05\x06", 16));
  seeds->push_back(std::string("\x81\x04\x20\x41\x15\x28\x09\x37\x12\x22\x05\x31\x2e\x0f", 14));
  seeds->push_back(std::string("\x44\x08\x31\x31\x05\x06\x07\x08\x1c\x1d\x1e\x1f\x20\x21\x22", 15));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  TReader r{data, size};
  TFakeFontService fonts(8, 16);
  TFakeClipboard clipboard;
  SetClipboardService(&clipboard);
  struct TRestore {
    ~TRestore() { SetClipboardService(nullptr); }
  } restoreClipboard;
  // A window of 30 x 10 cells of 8 x 16 pixels.
  TNullControlHost host(Rect(0, 0, 30 + 2 + 30 * 8, 10 * 16), &fonts);
  TCodeSampleSyn highlighter;
  gTrace.clear();
  gData = data;
  gSize = size;
  if (const char* last = getenv("QV_FUZZ_LAST")) {
    // Each input is written before it runs: after a crash the file holds it.
    if (FILE* f = fopen(last, "wb")) {
      fwrite(data, 1, size, f);
      fclose(f);
    }
  }
  {
    // The handlers change a line when a step arms them, once: OnChange
    // adds (1) or puts (2) handlerLine at handlerIndex, OnReplaceText puts
    // it and answers from replaceAnswers, two bits a question.
    int changeHandler = 0;
    bool replaceHandler = false;
    int handlerIndex = 0;
    std::string handlerLine;
    unsigned replaceAnswers = 0;
    bool reported = false;  // the mark as the status changes told it
    TCodeEdit e;
    e.OnStatusChange = [&](TCustomCodeEdit*, TCodeStatusChanges c) {
      if (c & scModified) reported = !reported;
    };
    const uint8_t flags = r.Byte();
    const uint8_t more = r.Byte();
    TCodeEditorOptions options = CODE_DEFAULT_OPTIONS;
    if (flags & 1) options &= ~eoTrimTrailingSpaces;
    if (flags & 2) options &= ~eoScrollPastEol;
    if (flags & 4) options |= eoTabIndent;
    if (flags & 8) options &= ~eoTabsToSpaces;
    if (flags & 16) options &= ~eoAutoIndent;
    if (flags & 32) options &= ~(eoSmartTabs | eoSmartTabDelete);
    if (more & 1) options |= eoScrollPastEof;
    if (more & 2) options |= eoEnhanceHomeKey | eoKeepCaretX;
    if (more & 4) options |= eoHalfPageScroll | eoScrollByOneLess;
    e.SetOptions(options);
    e.SetTabWidth(1 + (more >> 5));
    e.SetMaxUndo(1 << 20);
    if (flags & 64) e.SetHighlighter(&highlighter);
    if (flags & 128) e.SetHost(&host);
    e.SetInsertMode(!(more & 8));

    // The start text: no trailing blanks, so trimming cannot change it.
    const int lineCount = r.Byte() % 6;
    for (int i = 0; i < lineCount; ++i) {
      std::string line;
      const int len = r.Byte() % 12;
      for (int k = 0; k < len; ++k)
        UTF8AppendChar(line, kAlphabet[r.Byte() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))]);
      while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
      e.Lines().Add(line);
    }
    std::vector<std::string> start = Normal(e);
    e.EmptyUndoLists();
    // The start text is the one in the file: the Modified mark is clear
    // only while the lines are exactly these (until the next save).
    e.SetModified(false);
    std::vector<std::string> saved = Exact(e);
    // Lines changed from outside or by a handler: undo and redo need not
    // give back what they took.
    bool offTheRecord = false;
    bool breaksSet = false;
    e.OnChange = [&](TCustomCodeEdit* E) {
      const int act = changeHandler;
      changeHandler = 0;
      const int count = E->Lines().Count();
      if (act == 1) E->Lines().Insert(handlerIndex % (count + 1), handlerLine);
      if (act == 2 && count > 0) E->Lines().Put(handlerIndex % count, handlerLine);
    };
    e.OnReplaceText = [&](TCustomCodeEdit* E, const std::string&, const std::string&, int, int,
                          TCodeReplaceAction& Action) {
      if (replaceHandler && E->Lines().Count() > 0)
        E->Lines().Put(handlerIndex % E->Lines().Count(), handlerLine);
      replaceHandler = false;
      const TCodeReplaceAction answers[] = {raSkip, raReplace, raReplaceAll, raReplace};
      Action = answers[replaceAnswers & 3];
      replaceAnswers = (replaceAnswers >> 2) | ((replaceAnswers & 3) << 6);
    };

    static const TCodeEditorCommand kCommands[] = {
        ecLeft,         ecRight,          ecUp,           ecDown,           ecWordLeft,
        ecWordRight,    ecLineStart,      ecLineEnd,      ecPageUp,         ecPageDown,
        ecEditorTop,    ecEditorBottom,   ecSelLeft,      ecSelRight,       ecSelUp,
        ecSelDown,      ecSelWordLeft,    ecSelWordRight, ecSelLineStart,   ecSelLineEnd,
        ecSelPageDown,  ecSelEditorTop,   ecSelectAll,    ecDeleteLastChar, ecDeleteChar,
        ecDeleteWord,   ecDeleteLastWord, ecDeleteBOL,    ecDeleteEOL,      ecDeleteLine,
        ecLineBreak,    ecInsertLine,     ecUndo,         ecRedo,           ecCut,
        ecCopy,         ecPaste,          ecBlockIndent,  ecBlockUnindent,  ecTab,
        ecShiftTab,     ecUpperCase,      ecLowerCase,    ecToggleCase,     ecTitleCase,
        ecMatchBracket, ecNormalSelect,   ecColumnSelect, ecLineSelect,     ecToggleMode,
        ecScrollUp,     ecScrollDown,     ecScrollLeft,   ecScrollRight,    ecPageLeft,
        ecSelPageRight};
    constexpr int kCommandCount = int(sizeof(kCommands) / sizeof(kCommands[0]));
    int steps = 0;
    while (!r.Done() && steps++ < 200) {
      const uint8_t op = r.Byte();
      gTrace += " " + std::to_string(op);
      if (op < 100) {
        e.CommandProcessor(ecChar, kAlphabet[op % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))],
                           nullptr);
      } else if (op < 100 + kCommandCount) {
        const TCodeEditorCommand command = kCommands[op - 100];
        const bool replay = command == ecUndo || command == ecRedo;
        // What an undo or redo that changes the text leaves is taken back by
        // the opposite one, where that takes exactly the items it recorded
        // (group undo may take more where the other list held some), also
        // where lines holding a CR or LF were set from outside (they come
        // back as they were, or the replay changes nothing).
        const std::vector<std::string> before = Normal(e);
        TCodeEditUndoList& from = command == ecUndo ? e.UndoList() : e.RedoList();
        TCodeEditUndoList& to = command == ecUndo ? e.RedoList() : e.UndoList();
        const bool alone = !e.HasOption(eoGroupUndo) || !to.CanUndo();
        const int fromItems = from.ItemCount(), toItems = to.ItemCount();
        if (replay && getenv("QV_FUZZ_VERBOSE")) {
          for (int i = 0; i < from.ItemCount(); ++i) Trace("  from", from.Items(i));
          for (int i = 0; i < to.ItemCount(); ++i) Trace("  to", to.Items(i));
        }
        try {
          e.CommandProcessor(command, 0, nullptr);
        } catch (const ECodeEditError&) {
          // A clipboard block of an unknown mode is refused.
        }
        const std::vector<std::string> after = Normal(e);
        // An undo or redo that finds an item's place changed refuses: it
        // records nothing and empties its list. Only the editor changed this
        // text, so every item fits.
        const bool refused = replay && !e.ReadOnly() && fromItems > 0 && from.ItemCount() == 0 &&
                             to.ItemCount() == toItems;
        if (refused && !offTheRecord && !breaksSet)
          Fail("an undo or redo refused on a text that only the editor changed", e);
        if (replay && alone && !e.ReadOnly() && after != before) {
          e.CommandProcessor(command == ecUndo ? ecRedo : ecUndo, 0, nullptr);
          if (Normal(e) != before) Fail("an undo or redo is not taken back by the other", e);
          // Made again, where group undo does not take more: the group
          // breaks moved at the end of a step take the step's number.
          e.CommandProcessor(command, 0, nullptr);
          if (!e.HasOption(eoGroupUndo) && Normal(e) != after)
            Fail("an undo or redo is not made again after it", e);
        }
      } else if (op == 255) {
        // Saved: these lines are now the ones in the file.
        e.SetModified(false);
        saved = Exact(e);
      } else if (op == 247) {
        // A line put through Lines, no undo item for it.
        if (e.Lines().Count() > 0) {
          const int index = r.Byte() % e.Lines().Count();
          std::string line = Piece(r);
          line.erase(std::remove_if(line.begin(), line.end(),
                                    [](char c) { return c == '\r' || c == '\n'; }),
                     line.end());
          e.Lines().Put(index, line);
          offTheRecord = true;
        }
      } else if (op == 242) {
        // Lines deleted through Lines, from one on to the end or one alone.
        if (e.Lines().Count() > 0) {
          const int index = r.Byte() % e.Lines().Count();
          if (r.Byte() & 1)
            e.Lines().DeleteLines(index, e.Lines().Count() - index);
          else
            e.Lines().Delete(index);
          offTheRecord = true;
        }
      } else if (op == 246) {
        const TCodeEditorOptions switched[] = {eoTrimTrailingSpaces, eoAutoIndent,
                                               eoScrollPastEol,      eoGroupUndo,
                                               eoTabsToSpaces,       eoSmartTabs};
        e.SetOptions(e.Options() ^ switched[r.Byte() % 6]);
      } else if (op == 245) {
        // A line holding a CR or LF put or inserted through Lines.
        const uint8_t b = r.Byte();
        const std::string line = Piece(r) + ((b & 2) ? "\r" : "\n") + Piece(r);
        if ((b & 1) && e.Lines().Count() > 0)
          e.Lines().Put(b % e.Lines().Count(), line);
        else
          e.Lines().Insert((b >> 1) % (e.Lines().Count() + 1), line);
        offTheRecord = breaksSet = true;
      } else if (op == 244) {
        // A character typed, and the OnChange handler adds or puts a line.
        const uint8_t b = r.Byte();
        changeHandler = 1 + (b & 1);
        handlerIndex = b >> 1;
        handlerLine = Piece(r);
        handlerLine.erase(std::remove_if(handlerLine.begin(), handlerLine.end(),
                                         [](char c) { return c == '\r' || c == '\n'; }),
                          handlerLine.end());
        e.CommandProcessor(ecChar, kAlphabet[r.Byte() % (sizeof(kAlphabet) / sizeof(kAlphabet[0]))],
                           nullptr);
        changeHandler = 0;
        offTheRecord = true;
      } else if (op == 243) {
        // A prompted Replace All, and the OnReplaceText handler puts a line.
        const std::string what = Piece(r), with = Piece(r);
        handlerIndex = r.Byte();
        handlerLine = "put by the handler";
        replaceAnswers = r.Byte();
        replaceHandler = true;
        e.SearchReplace(what.substr(0, what.find_first_of("\r\n")), with,
                        ssoReplaceAll | ssoPrompt | ssoEntireScope);
        replaceHandler = false;
        offTheRecord = true;
      } else {
        switch (op % 8) {
          case 0:
          case 1: {
            TPoint p(1 + r.Byte() % 14, 1 + r.Byte() % 8);
            e.CommandProcessor((op & 8) ? ecSelGotoXY : ecGotoXY, 0, &p);
            break;
          }
          case 2:
            e.SetSelText(Piece(r));
            break;
          case 3: {
            std::string ime = Piece(r);
            if (!ime.empty()) e.CommandProcessor(ecImeStr, 0, ime.data());
            break;
          }
          case 4: {
            const std::string what = Piece(r), with = Piece(r);
            const uint8_t o = r.Byte();
            e.SearchReplace(what.substr(0, what.find_first_of("\r\n")), with,
                            TCodeSearchOptions(o & ~ssoPrompt));
            break;
          }
          case 5: {
            TPoint p(1 + r.Byte() % 10, 1 + r.Byte() % 8);
            const TCodeEditorCommand c = (op & 8) ? ecSetMarker0 : ecGotoMarker0;
            e.CommandProcessor(TCodeEditorCommand(c + r.Byte() % 10), 0, (op & 16) ? &p : nullptr);
            break;
          }
          case 6: {
            // A column or line block on the clipboard, as another editor
            // of the program would put it.
            TClipboardData d;
            const std::string text = Piece(r) + "\r\n" + Piece(r);
            d.Text = text;
            d.Formats[CODE_EDIT_CLIPBOARD_FORMAT] = std::string(1, char(r.Byte() % 4)) + text;
            clipboard.SetData(d);
            break;
          }
          default: {
            const int x = r.Byte() * 2, y = r.Byte();
            e.MouseDown(mbLeft, (op & 16) ? ssShift : 0, x, y);
            e.MouseMove(ssLeft, x + r.Byte() % 40, y + r.Byte() % 40);
            e.MouseUp(mbLeft, 0, x, y);
            break;
          }
        }
      }
      if (getenv("QV_FUZZ_VERBOSE"))
        fprintf(stderr, "op %d sel %d caret (%d,%d) block (%d,%d)-(%d,%d):", op, e.SelectionMode(),
                e.CaretX(), e.CaretY(), e.BlockBeginRaw().X, e.BlockBeginRaw().Y, e.BlockEndRaw().X,
                e.BlockEndRaw().Y);
      TraceLines(e);
      CheckInvariants(e, breaksSet);
      if (!e.Modified() && Exact(e) != saved)
        Fail("the Modified mark is clear on a changed text", e);
      if (reported != e.Modified()) Fail("the Modified mark reported is not the one held", e);
    }
    // Undo takes back only what it recorded.
    if (e.UndoList().FullUndoImpossible() || offTheRecord) return 0;
    e.SetReadOnly(false);
    // Whatever is still on the redo list first, so the redo list is empty.
    int guard = 0;
    while (e.RedoList().CanUndo() && guard++ < 10000) e.Redo();
    CheckInvariants(e, breaksSet);
    const std::vector<std::string> final = Normal(e);
    guard = 0;
    while (e.UndoList().CanUndo() && guard++ < 10000) {
      Trace("undo", e.UndoList().PeekItem());
      e.Undo();
      TraceLines(e);
    }
    CheckInvariants(e, breaksSet);
    if (Normal(e) != start) {
      fprintf(stderr, "undo-all did not restore the start text\nstart:\n");
      for (const auto& s : start) fprintf(stderr, "[%s]\n", s.c_str());
      Fail("undo-all", e);
    }
    // And redoing everything gives the edited text back, and undoing
    // everything again the start text.
    guard = 0;
    while (e.RedoList().CanUndo() && guard++ < 10000) {
      Trace("redo", e.RedoList().PeekItem());
      e.Redo();
      TraceLines(e);
    }
    CheckInvariants(e, breaksSet);
    if (Normal(e) != final) {
      fprintf(stderr, "redo-all did not restore the edited text\nedited:\n");
      for (const auto& s : final) fprintf(stderr, "[%s]\n", s.c_str());
      Fail("redo-all", e);
    }
    guard = 0;
    while (e.UndoList().CanUndo() && guard++ < 10000) e.Undo();
    if (Normal(e) != start) Fail("undo-all after redo-all", e);
  }
  return 0;
}
