// The menus, tool bars and commands of the data sheet window.
#include <QApplication>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>

#include "app/spread/SpreadGlyphs.h"
#include "app/spread/qt/SpreadIcons.h"
#include "app/spread/qt/SpreadUnit.h"
#include "controls/qt/QtUiLists.h"
#include "grid/XLPicture.h"
#include "grid/qt/QtXLGrid.h"
#include "platform/core/Services.h"
#include "platform/gui/QtPopupMenu.h"
#include "platform/gui/QtServices.h"
#include "support/qt/QtColorPicker.h"

namespace qv {

// Builds the menu bar, the hidden Tools menu and the grid's pop-up menu. Every item goes through
// the local add helper, so its command runs inside Run with the item's caption. This must run
// before BuildToolBars, which attaches recentMenu_ to the Open button. The Edit menu's paste
// actions must exist before the pop-up's Special Paste menu is shown, because that menu copies
// their enabled state.
void TSpreadForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  // The caption pointer is kept both as the action's text and as the name handed to Run. A
  // shortcut is set only when the key sequence is non-empty, so items without one get no default
  // binding.
  auto add = [this](QMenu* menu, const char* text, const std::function<void()>& f,
                    const QKeySequence& key = {}) {
    QAction* a = menu->addAction(text);
    if (!key.isEmpty()) a->setShortcut(key);
    connect(a, &QAction::triggered, this, [this, f, text] { Run(text, f); });
    return a;
  };

  QMenu* file = bar->addMenu("&File");
  add(
      file, "New", [this] { NewCommand(); }, QKeySequence("Ctrl+N"));
  add(file, "Open", [this] { OpenCommand(); });
  // Left empty here; RefreshRecentMenu fills it each time it is about to show, so the list always
  // reflects doc_.RecentFiles at that moment.
  recentMenu_ = file->addMenu("Reopen");
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] { RefreshRecentMenu(); });
  add(file, "Input File...", [this] { InputFileCommand(); });
  add(file, "Save", [this] { SaveCommand(); });
  add(file, "Save as...", [this] { SaveAsCommand(); });
  file->addSeparator();
  add(file, "Print", [this] { PrintCommand(); });
  file->addSeparator();
  add(file, "Exit", [this] {
    EndEditing();
    close();
  });

  QMenu* view = bar->addMenu("&View");
  treeAction_ = add(
      view, "WorkSheet Tree", [this] { ToggleTree(); }, QKeySequence("Ctrl+W"));
  // Checkable and checked at start; ToggleTree is the command the action runs.
  treeAction_->setCheckable(true);
  treeAction_->setChecked(true);

  QMenu* edit = bar->addMenu("&Edit");
  add(
      edit, "Cut", [this] { CutCommand(); }, QKeySequence("Ctrl+X"));
  add(
      edit, "Copy", [this] { CopyCommand(); }, QKeySequence("Ctrl+C"));
  add(
      edit, "Paste", [this] { PasteCommand(); }, QKeySequence("Ctrl+V"));
  pasteMenu_ = edit->addMenu("Paste Special");
  pasteAllAction_ = add(
      pasteMenu_, "Paste All", [this] { PasteAllCommand(); }, QKeySequence("Ctrl+Shift+V"));
  reversePasteAction_ = add(pasteMenu_, "Reverse Paste", [this] { ReversePasteCommand(); });
  pastePictureAction_ = add(pasteMenu_, "Paste Picture", [this] { PastePictureCommand(); });
  connect(pasteMenu_, &QMenu::aboutToShow, this, [this] { RefreshPasteMenu(); });
  edit->addSeparator();
  add(edit, "Insert Rows", [this] { InsertRowsCommand(); });
  add(edit, "Insert Columns", [this] { InsertColsCommand(); });
  add(edit, "Delete Rows", [this] { DeleteRowsCommand(); });
  add(edit, "Delete Columns", [this] { DeleteColsCommand(); });
  edit->addSeparator();
  add(edit, "Add Sheet", [this] { AddSheetCommand(); });
  edit->addSeparator();
  // Mode 1 closes up empty cells vertically and mode 2 horizontally, matching the captions;
  // DeleteEmptyCells hands the mode on to CloseUpCells.
  add(edit, "Delete Empty Cell Vertically", [this] { DeleteEmptyCells(1); });
  add(edit, "Delete Empty Cell Horizonally", [this] { DeleteEmptyCells(2); });

  QMenu* format = bar->addMenu("F&ormat");
  add(format, "Font...", [this] { FontCommand(); });
  format->addSeparator();
  // The argument selects the quantity SizeCommand edits: 0 row count, 1 column count, 2 row
  // height, 3 column width.
  add(format, "Row Number", [this] { SizeCommand(0); });
  add(format, "Col Number", [this] { SizeCommand(1); });
  add(format, "Row Height", [this] { SizeCommand(2); });
  add(format, "Col Width", [this] { SizeCommand(3); });
  format->addSeparator();
  add(format, "Border Color...", [this] { BorderColorCommand(); });
  borderWidthMenu_ = format->addMenu("Border Width");
  const char* widths[] = {"Single", "Medium", "Double"};
  // Widths 1 to 3 map to actions 0 to 2, so action index i stands for width i + 1; the aboutToShow
  // handler below uses the same mapping to check the current borderWidth_.
  for (int w = 1; w <= 3; ++w) {
    QAction* a = add(borderWidthMenu_, widths[w - 1], [this, w] { BorderWidthCommand(w); });
    a->setCheckable(true);
  }
  connect(borderWidthMenu_, &QMenu::aboutToShow, this, [this] {
    const auto actions = borderWidthMenu_->actions();
    for (int i = 0; i < actions.size(); ++i) actions[i]->setChecked(i + 1 == borderWidth_);
  });

  ToolsMenu = bar->addMenu("&Tools");
  add(
      ToolsMenu, "Bin to Oct", [this] { ConvertCommand(bcBinToOct); }, QKeySequence("F7"));
  add(
      ToolsMenu, "Oct to Bin", [this] { ConvertCommand(bcOctToBin); }, QKeySequence("F8"));
  add(ToolsMenu, "2 to 10", [this] { ConvertCommand(bcToDecimal); });
  add(ToolsMenu, "10 to 2", [this] { ConvertCommand(bcFromDecimal); });
  add(
      ToolsMenu, "Color",
      [this] {
        const bool show = !FontColorButton->isVisible();
        FontColorButton->setVisible(show);
        BackColorButton->setVisible(show);
      },
      QKeySequence("Ctrl+Alt+C"));
  // Hidden, with its shortcuts still working.
  for (QAction* a : ToolsMenu->actions()) addAction(a);
  // The actions were also added to the window just above, which is what keeps their shortcuts live
  // while the menu itself is invisible.
  ToolsMenu->menuAction()->setVisible(false);

  // The grid's pop-up menu.
  gridMenu_ = new QMenu(this);
  // The pop-up's Cut, Copy and Paste have no shortcuts here; the Edit menu's actions already carry
  // them.
  add(gridMenu_, "Cut", [this] { CutCommand(); });
  add(gridMenu_, "Copy", [this] { CopyCommand(); });
  add(gridMenu_, "Paste", [this] { PasteCommand(); });
  QMenu* special = gridMenu_->addMenu("Special Paste");
  add(
      special, "Paste All", [this] { PasteAllCommand(); }, QKeySequence("Ctrl+Shift+V"));
  add(special, "Reverse Paste", [this] { ReversePasteCommand(); });
  add(special, "Paste Picture", [this] { PastePictureCommand(); });
  // RefreshPasteMenu sets the Edit menu's three actions, and their state is copied to this menu's
  // actions by position. Indices 0 to 2 follow the order of the add calls just above, so
  // reordering those items breaks the copy.
  connect(special, &QMenu::aboutToShow, this, [this, special] {
    RefreshPasteMenu();
    const auto a = special->actions();
    a[0]->setEnabled(pasteAllAction_->isEnabled());
    a[1]->setEnabled(reversePasteAction_->isEnabled());
    a[2]->setEnabled(pastePictureAction_->isEnabled());
  });
  gridMenu_->addSeparator();
  add(gridMenu_, "Input File...", [this] { InputFileCommand(); });
  add(gridMenu_, "Format Data", [this] { FormatDataCommand(); });
  add(gridMenu_, "Export Selection to File...", [this] { ExportSelectionCommand(); });
  gridMenu_->addSeparator();
  add(gridMenu_, "Swap Vertically", [this] { SwapSelection(1); });
  add(gridMenu_, "Swap Horizontally", [this] { SwapSelection(2); });
  QMenu* select = gridMenu_->addMenu("Select");
  // A second run of -1 means only the first run is applied. Each action is also added to the
  // window so its Alt shortcut works without opening the menu.
  auto selectItem = [&](const char* text, TSelectRun a, int b, const char* key) {
    QAction* act = add(
        select, text, [this, a, b] { ExtendSelection(a, b); }, QKeySequence(key));
    addAction(act);
  };
  selectItem("Down", srDown, -1, "Alt+Down");
  selectItem("Up", srUp, -1, "Alt+Up");
  selectItem("Right", srRight, -1, "Alt+Right");
  selectItem("Left", srLeft, -1, "Alt+Left");
  // Extends the selection down first and then right from the result.
  selectItem("Down and Right", srDown, srRight, "Alt+PgDown");
  selectItem("Up and Right", srUp, srRight, "Alt+PgUp");
  worksheetMenu_ = gridMenu_->addMenu("Worksheet");
  // The grid shows gridMenu_ through this wrapper on a right click; the window keeps ownership of
  // the QMenu as its parent.
  MDIGrid->Grid().PopupMenu = std::make_shared<TQtPopupMenu>(gridMenu_);
}

// Builds the single tool bar. Every button's command runs inside Run with the button's hint, as in
// BuildMenus. It relies on recentMenu_ already existing, so BuildMenus must run first.
void TSpreadForm::BuildToolBars() {
  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar");
  bar->setIconSize(QSize(16, 16));
  auto add = [&](const char* hint, const QIcon& icon, const std::function<void()>& f) {
    QAction* a = bar->addAction(icon, hint);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, [this, f, hint] { Run(hint, f); });
    return a;
  };
  QStyle* s = style();
  add("New", s->standardIcon(QStyle::SP_FileIcon), [this] { NewCommand(); });
  QAction* open =
      add("Open", s->standardIcon(QStyle::SP_DialogOpenButton), [this] { OpenCommand(); });
  // Clicking the Open button opens a file, and its arrow shows the Reopen list. The cast fails
  // quietly if the bar shows the action some other way.
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(open))) {
    b->setMenu(recentMenu_);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  add("Save", s->standardIcon(QStyle::SP_DialogSaveButton), [this] { SaveCommand(); });
  bar->addSeparator();
  add("Cut", ClipboardIcon(0), [this] { CutCommand(); });
  add("Copy", ClipboardIcon(1), [this] { CopyCommand(); });
  add("Paste", ClipboardIcon(2), [this] { PasteCommand(); });
  bar->addSeparator();
  add("Insert Rows", GridIcon(true, true), [this] { InsertRowsCommand(); });
  add("Insert Columns", GridIcon(false, true), [this] { InsertColsCommand(); });
  add("Delete Rows", GridIcon(true, false), [this] { DeleteRowsCommand(); });
  add("Delete Columns", GridIcon(false, false), [this] { DeleteColsCommand(); });
  bar->addSeparator();
  add("Ascending sort", SortIcon(true), [this] { SortSelection(1); });
  add("Descending sort", SortIcon(false), [this] { SortSelection(2); });
  add("Draw chart", ChartIcon(), [this] { DrawChartCommand(); });
  bar->addSeparator();

  // Two color pickers. Both OnChange and OnClick apply the shown color, so picking a color and
  // clicking the button again both recolor the selection.
  FontColorButton = new TQtColorPickerButton(bar);
  BackColorButton = new TQtColorPickerButton(bar);
  for (TQtColorPickerButton* b : {FontColorButton, BackColorButton}) {
    b->Button().SetCustomText("More...");
    b->Button().SetDefaultText("Default");
    b->setToolTip(b == FontColorButton ? "Font color" : "Back color");
    b->setFixedSize(36, 24);
    bar->addWidget(b);
  }
  // The start colors are the default window text and window colors; the glyphs are drawn once here
  // and redrawn on each change.
  FontColorButton->Button().SetSelectionColor(clWindowText);
  BackColorButton->Button().SetSelectionColor(clWindow);
  RedrawColorGlyph(FontColorButton, true);
  RedrawColorGlyph(BackColorButton, false);
  FontColorButton->Button().OnChange = [this] { Run("FontColor", [&] { FontColorChanged(); }); };
  FontColorButton->Button().OnClick = [this] { Run("FontColor", [&] { FontColorChanged(); }); };
  BackColorButton->Button().OnChange = [this] { Run("BackColor", [&] { BackColorChanged(); }); };
  BackColorButton->Button().OnClick = [this] { Run("BackColor", [&] { BackColorChanged(); }); };
  // Choosing "Default" resets the picker to its start color before applying it, so the selection
  // gets the default color rather than the last one picked.
  FontColorButton->Button().OnDefaultSelect = [this] {
    FontColorButton->Button().SetSelectionColor(clWindowText);
    Run("FontColor", [&] { FontColorChanged(); });
  };
  BackColorButton->Button().OnDefaultSelect = [this] {
    BackColorButton->Button().SetSelectionColor(clWindow);
    Run("BackColor", [&] { BackColorChanged(); });
  };
  bar->addSeparator();

  // Scale: the button sets 100 %, its drop-down a chosen scale.
  QAction* scale = add("Scale", ScaleIcon(), [this] { ScaleCommand(100); });
  // The menu's entries call ScaleCommand directly, not through Run.
  scaleMenu_ = new QMenu(this);
  // Captions are "&25%" to "&500%"; the "&" makes the first digit the accelerator.
  for (int v : {25, 50, 75, 100, 125, 150, 200, 300, 400, 500}) {
    QAction* a = scaleMenu_->addAction(QString("&%1%").arg(v));
    a->setCheckable(true);
    // For example, "&125%" becomes "125" and sets scale 125.
    connect(a, &QAction::triggered, this, [this, a] {
      // The caption without "&" and "%".
      QString t = a->text();
      t.remove('&').remove('%');
      ScaleCommand(t.toInt());
    });
  }
  // Only the entry equal to the grid's current scale is checked. A scale not in the list, set some
  // other way, leaves every entry unchecked.
  connect(scaleMenu_, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : scaleMenu_->actions()) {
      QString t = a->text();
      t.remove('&').remove('%');
      a->setChecked(t.toInt() == MDIGrid->Grid().Scale());
    }
  });
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(scale))) {
    b->setMenu(scaleMenu_);
    b->setPopupMode(QToolButton::MenuButtonPopup);
  }
  bar->addSeparator();

  // The four buttons pass kinds 0 to 3, which MergeCommand maps to merge, row merge, column merge
  // and split.
  mergeAction_ = add("Merge", MergeIcon(0), [this] { MergeCommand(0); });
  lineMergeAction_ = add("Line Merge", MergeIcon(1), [this] { MergeCommand(1); });
  rowMergeAction_ = add("Row Merge", MergeIcon(2), [this] { MergeCommand(2); });
  splitAction_ = add("Split", MergeIcon(3), [this] { MergeCommand(3); });

  // Alignment and borders: buttons with drop-downs of pictures.
  alignButton_ = new QToolButton(bar);
  // InstantPopup: the button itself only opens the menu of nine alignments and has no default
  // action.
  alignButton_->setToolTip("Alignment");
  alignButton_->setPopupMode(QToolButton::InstantPopup);
  alignButton_->setIcon(GlyphIcon(AlignGlyph(0)));
  auto* alignMenu = new QMenu(alignButton_);
  // Tag t encodes the vertical alignment as t / 3 and the horizontal one as t % 3. For example,
  // tag 5 is vertical index 1 (center) and horizontal index 2 (right); see AlignCommand.
  for (int tag = 0; tag < 9; ++tag) {
    QAction* a = alignMenu->addAction(GlyphIcon(AlignGlyph(tag)), "");
    connect(a, &QAction::triggered, this,
            [this, tag] { Run("Align", [&] { AlignCommand(tag); }); });
  }
  alignButton_->setMenu(alignMenu);
  bar->addWidget(alignButton_);

  borderButton_ = new QToolButton(bar);
  borderButton_->setToolTip("Borders");
  // MenuButtonPopup: clicking the button repeats the last border tag, and the arrow picks a new
  // one.
  borderButton_->setPopupMode(QToolButton::MenuButtonPopup);
  borderButton_->setIcon(GlyphIcon(BorderGlyph(borderTag_)));
  auto* borderMenu = new QMenu(borderButton_);
  for (int tag = 0; tag < 10; ++tag) {
    QAction* a = borderMenu->addAction(GlyphIcon(BorderGlyph(tag)), "");
    // Entry 3 is shown but can never be chosen.
    a->setEnabled(tag != 3);
    connect(a, &QAction::triggered, this,
            [this, tag] { Run("Border", [&] { BorderCommand(tag); }); });
  }
  connect(borderButton_, &QToolButton::clicked, this,
          [this] { Run("Border", [&] { BorderCommand(borderTag_); }); });
  borderButton_->setMenu(borderMenu);
  bar->addWidget(borderButton_);
}

// ---------------------------------------------------------------------------
// File commands.

void TSpreadForm::NewCommand() { doc_.NewCommand(); }

// Pending cell edits are committed before the document opens another file; the status bar is then
// refreshed for the new sheet.
void TSpreadForm::OpenCommand() {
  EndEditing();
  doc_.OpenCommand();
  ShowSelectionInfo();
}

// Rebuilt on every show. Each file action captures its own name by value, so it reopens that file
// even after the list changes.
void TSpreadForm::RefreshRecentMenu() {
  recentMenu_->clear();
  const std::string current = doc_.FileName();
  for (size_t i = 0; i < doc_.RecentFiles.size(); ++i) {
    const std::string f = doc_.RecentFiles[i];
    // "&&": an "&" in a file name is shown, not taken as a shortcut mark.
    QAction* a = recentMenu_->addAction(QString::fromStdString(f).replace("&", "&&"));
    a->setCheckable(true);
    // Only the first entry can be checked, and only when it is the file now open.
    a->setChecked(i == 0 && f == current);
    connect(a, &QAction::triggered, this,
            [this, f] { Run("Reopen", [&] { doc_.ReopenCommand(f); }); });
  }
  recentMenu_->addSeparator();
  // Clearing empties the list; the next show then holds only the separator and "Clear".
  connect(recentMenu_->addAction("Clear"), &QAction::triggered, this,
          [this] { doc_.RecentFiles.clear(); });
}

// The file is chosen before editing ends, so cancelling leaves the cell editor untouched. The text
// is imported at the current cell, and a negative coordinate is raised to 0; for example, a
// current cell of (-1, 3) imports at (0, 3).
void TSpreadForm::InputFileCommand() {
  TFileDialogOptions o;
  o.Filter = kTextFileFilter;
  const TFileDialogResult res = Dialogs().OpenDialog(o);
  if (!res.Ok || res.FileName().empty()) return;
  EndEditing();
  TXLSheet* sheet = CurrentSheet();
  if (!sheet) return;
  const TPoint p = CurrentCell();
  doc_.ImportText(std::max(p.X, 0), std::max(p.Y, 0), *sheet, res.FileName());
}

void TSpreadForm::SaveCommand() { Save(); }

void TSpreadForm::SaveAsCommand() {
  EndEditing();
  doc_.SaveAsCommand();
}

// Returns false only when the dialog is cancelled. If the printer service is not the Qt printer,
// it returns true at once with the full range 1..pages and shows no dialog.
bool AskPrintRange(QWidget* parent, int pages, int& from, int& to) {
  from = 1;
  to = pages;
  auto* qt = dynamic_cast<TQtPrinter*>(Printer());
  if (!qt) return true;
  QPrinter& p = qt->QPrinterObject();
  // The printer object is shared, so the copy count and page bounds are reset on each call.
  p.setCopyCount(1);
  p.setFromTo(1, pages);
  QPrintDialog dialog(&p, parent);
  dialog.setMinMax(1, pages);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  dialog.setPrintRange(QAbstractPrintDialog::AllPages);
  if (dialog.exec() != QDialog::Accepted) return false;
  // "Print to file" in the dialog: the printer writes that PDF.
  if (p.outputFormat() == QPrinter::PdfFormat && !p.outputFileName().isEmpty())
    qt->SetOutputFile(p.outputFileName().toStdString());
  // The range changes only for an explicit page range. The end is kept at least as large as the
  // start: for example, from 4 to 2 becomes 4..4.
  if (dialog.printRange() == QAbstractPrintDialog::PageRange && p.fromPage() > 0) {
    from = p.fromPage();
    to = std::max(p.fromPage(), p.toPage());
  }
  return true;
}

// Page rectangles are recomputed for the current printer before counting, so the count matches
// that printer's page size. The count is at least 1. Without a PrintRangeAsker every page prints,
// and the printer's availability is checked only after the range has been asked.
void TSpreadForm::PrintCommand() {
  TXLSheet* sheet = CurrentSheet();
  if (!sheet) return;
  EndEditing();
  TPrinterService* printer = Printer();
  sheet->UpdatePageRect(printer);
  const int pages = std::max(1, sheet->GetPageCount());
  int from = 1, to = pages;
  if (PrintRangeAsker && !PrintRangeAsker(pages, from, to)) return;
  if (!printer || !printer->Available()) {
    Dialogs().MessageBox("Printer selected is not valid", "Error", mtError, mbOK);
    return;
  }
  sheet->Print(*printer, from, to);
}

// ---------------------------------------------------------------------------
// Clipboard.

void TSpreadForm::CutCommand() {
  // Copies first, so copyKind_ and the clipboard hold the cut cells before their formulas and
  // contents are cleared.
  TXLSelection* sel = MDIGrid->Grid().Selection();
  if (!sel) return;
  CopyCommand();
  sel->ClearFormual();
  sel->Clear();
  doc_.SetModified(true);
}

// Editing ends first so the clipboard gets the committed text. copyKind_ comes from the data
// selection: for example, one cell gives 1, and cells B2:D2 (one row, three columns) give 2. The
// selection goes both to the system clipboard and to the grid's internal copy used by Paste All.
void TSpreadForm::CopyCommand() {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  if (!sel) return;
  EndEditing();
  copyKind_ = CopyKind(DataSelection());
  sel->CopyToClipboard();
  sel->Copy();
}

void TSpreadForm::PasteCommand() {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  TXLSheet* sheet = CurrentSheet();
  if (!sel || !sheet) return;
  EndEditing();
  // The kind is used once. Resetting it means a second Paste takes the plain clipboard path.
  const int kind = copyKind_;
  copyKind_ = 0;
  const TRect r = DataSelection();
  // Plain paste at the current cell when nothing fillable was copied or the target is one cell.
  // PasteFromClipboard reports the end column and row, and the new selection covers at least the
  // current cell even if nothing was pasted.
  if (kind == 0 || (r.Width() == 1 && r.Height() == 1)) {
    const TPoint p = CurrentCell();
    TXLSectionRange at(&sheet->Section(skClient), TRect(p.X, p.Y, p.X + 1, p.Y + 1));
    int col = 0, row = 0;
    at.PasteFromClipboard(col, row);
    Select(TRect(p.X, p.Y, std::max(col, p.X + 1), std::max(row, p.Y + 1)));
  } else {
    // For a fill, the source is the current cell at paste time, and the rectangle is grown to
    // include it. For example, selection columns 2..2 and rows 5..8 with current cell (2, 4) give
    // a rectangle whose top row is 4.
    const TPoint src = CurrentCell();
    TRect rect = r;
    rect.Left = std::min(rect.Left, src.X);
    rect.Top = std::min(rect.Top, src.Y);
    rect.Right = std::max(rect.Right, src.X + 1);
    rect.Bottom = std::max(rect.Bottom, src.Y + 1);
    // An EFormulaError from the fill leaves this method here, so the modified flag and status bar
    // below are not updated.
    FillFromSource(formulas_, *sheet, rect, src, kind);
  }
  doc_.SetModified(true);
  ShowSelectionInfo();
}

// Called when either paste menu is about to show. Paste All depends on the grid's internal copy,
// and the other two depend on what the system clipboard holds.
void TSpreadForm::RefreshPasteMenu() {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  pasteAllAction_->setEnabled(sel && sel->CanPaste());
  reversePasteAction_->setEnabled(Clipboard().HasText());
  pastePictureAction_->setEnabled(Clipboard().HasImage());
}

void TSpreadForm::PasteAllCommand() {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  // CanPaste is checked again because the Ctrl+Shift+V shortcut can fire without the menu having
  // been refreshed.
  if (!sel || !sel->CanPaste()) return;
  EndEditing();
  sel->Paste();
  doc_.SetModified(true);
}

void TSpreadForm::ReversePasteCommand() {
  TXLSheet* sheet = CurrentSheet();
  if (!sheet) return;
  EndEditing();
  const TPoint p = CurrentCell();
  TXLSectionRange at(&sheet->Section(skClient), TRect(p.X, p.Y, p.X + 1, p.Y + 1));
  int col = 0, row = 0;
  // The reported end column and row are not used, so the selection stays as it was, unlike in
  // PasteCommand.
  at.PasteReversed(col, row);
  doc_.SetModified(true);
}

void TSpreadForm::PastePictureCommand() {
  TXLSheet* sheet = CurrentSheet();
  auto image = Clipboard().GetData().Image;
  if (!sheet || !image) return;
  EndEditing();
  const TPoint p = CurrentCell();
  TXLPicture pic;
  pic.SetImage(*image);
  // The cell's class is switched to a picture cell first; SetCellClass returns the cell, which
  // then takes the image.
  sheet->Section(skClient)
      .SetCellClass(TPoint(p.X, p.Y), &TXLCPicture::ClassInfo)
      ->SetAsPicture(pic);
  doc_.SetModified(true);
}

// ---------------------------------------------------------------------------
// Cell commands.

void TSpreadForm::CutCellCommand(const std::function<void(TXLSheet&, const TRect&)>& f) {
  // Shared frame for the row, column, swap and close-up commands: commit editing, run the
  // operation on the data selection after CutSelection, then mark the document modified.
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  EndEditing();
  f(*s, CutSelection(*s, DataSelection()));
  doc_.SetModified(true);
}

void TSpreadForm::InsertRowsCommand() { CutCellCommand(InsertRows); }
void TSpreadForm::InsertColsCommand() { CutCellCommand(InsertCols); }
void TSpreadForm::DeleteRowsCommand() { CutCellCommand(DeleteRows); }
void TSpreadForm::DeleteColsCommand() { CutCellCommand(DeleteCols); }

void TSpreadForm::DeleteEmptyCells(int mode) {
  CutCellCommand([mode](TXLSheet& s, const TRect& r) { CloseUpCells(s, r, mode); });
}

void TSpreadForm::SwapSelection(int mode) {
  CutCellCommand([mode](TXLSheet& s, const TRect& r) { SwapCells(s, r, mode); });
}

// Sorts the rows of the data selection; direction 1 is ascending, as the tool bar passes. The busy
// state is cleared by TRestore on every return after it is set, including the early ones.
void TSpreadForm::SortSelection(int direction) {
  TXLSheet* s = CurrentSheet();
  // With the tree focused the sort changes no cell.
  if (!s || SheetTreeWidget->hasFocus()) return;
  SetBusy(true);
  struct TRestore {
    TSpreadForm* f;
    ~TRestore() { f->SetBusy(false); }
  } restore{this};
  EndEditing();
  const TRect r = DataSelection();
  if (r.Width() < 1 || r.Height() < 1) return;
  int key = 0;
  // A key column is asked for only when the range spans several columns; the choices are the
  // header texts from row -1. Busy is off while the asker runs so the window can take input. A
  // negative key cancels, and without an asker the key is 0.
  if (r.Width() > 1) {
    std::vector<std::string> titles;
    for (int c = r.Left; c < r.Right; ++c) titles.push_back(s->GetCellText(c, -1));
    SetBusy(false);
    key = SortKeyAsker ? SortKeyAsker(titles) : 0;
    SetBusy(true);
    if (key < 0) return;
  }
  SortRows(*s, r, key, direction == 1);
  doc_.SetModified(true);
}

void TSpreadForm::ExtendSelection(TSelectRun first, int second) {
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  // The first run always applies; a second of -1 is skipped.
  TRect r = qv::ExtendSelection(*s, DataSelection(), first);
  if (second >= 0) r = qv::ExtendSelection(*s, r, static_cast<TSelectRun>(second));
  const TPoint cur = CurrentCell();
  MDIGrid->Grid().SelectRange(r.Left, r.Top, r.Right, r.Bottom);
  (void)cur;
}

// The dialog starts from the current cell's font, but the chosen font goes to the whole selection.
void TSpreadForm::FontCommand() {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  TXLSheet* s = CurrentSheet();
  if (!sel || !s) return;
  const TPoint p = CurrentCell();
  TFont font = s->GetCell(p.X, p.Y)->Font();
  if (!Dialogs().FontDialog(font)) return;
  sel->SetFont(font);
  doc_.SetModified(true);
}

// Returns true with no dialog when no client cell at column >= cols or row >= rows holds non-blank
// text. For example, reducing to 10 rows with "5" in row index 12 asks first; cells holding only
// spaces are ignored. The current sheet must exist; callers check it.
bool TSpreadForm::AskShrink(int cols, int rows) {
  TXLSheet* s = CurrentSheet();
  bool lost = false;
  s->Section(skClient).ForEachCellIn(s->Section(skClient).Extent(), [&](TXLCell* c) {
    if ((c->Col() >= cols || c->RowIndex() >= rows) && !Trim(c->GetAsString()).empty()) lost = true;
  });
  if (!lost) return true;
  return Dialogs().MessageBox("Cells beyond the new size hold data that will be lost. Continue?",
                              "Confirm", mtConfirmation, mbYesNo) == mrYes;
}

// The dialog is pre-filled with the current value: counts for 0 and 1, the selection's top row
// height for 2, and its left column width for 3. A non-number or a value below 1 does nothing.
// Only shrinking a count asks for confirmation.
void TSpreadForm::SizeCommand(int which) {
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  EndEditing();
  static const char* names[] = {"Row Number", "Column Number", "Row Height", "Column Width"};
  const TRect r = DataSelection();
  int current = 0;
  switch (which) {
    case 0:
      current = s->RowCount();
      break;
    case 1:
      current = s->ColCount();
      break;
    case 2:
      current = s->GetSize(r.Top, 1);
      break;
    default:
      current = s->GetSize(r.Left, 0);
  }
  std::string value = std::to_string(current);
  if (!Dialogs().InputQuery(std::string("Input ") + names[which], "", value)) return;
  int v = 0;
  if (!TryStrToInt(Trim(value), v) || v < 1) return;
  switch (which) {
    case 0:
      if (v < s->RowCount() && !AskShrink(s->ColCount(), v)) return;
      s->SetRowCount(v);
      break;
    case 1:
      if (v < s->ColCount() && !AskShrink(v, s->RowCount())) return;
      s->SetColCount(v);
      break;
    case 2:
      for (int y = r.Top; y < r.Bottom; ++y) s->SetSize(y, 1, v);
      break;
    default:
      for (int x = r.Left; x < r.Right; ++x) s->SetSize(x, 0, v);
  }
  // Headers are relabelled after any change so the row and column titles match the new size.
  TSpreadDocument::LabelTitles(*s);
  doc_.SetModified(true);
}

void TSpreadForm::FormatDataCommand() {
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  std::string value = "2";
  if (!Dialogs().InputQuery("Input Box", "Digit number", value)) return;
  int digits = 0;
  // Zero digits is accepted; negatives and non-numbers cancel silently.
  if (!TryStrToInt(Trim(value), digits) || digits < 0) return;
  EndEditing();
  FormatNumbers(*s, DataSelection(), digits);
  doc_.SetModified(true);
}

void TSpreadForm::ExportSelectionCommand() {
  TFileDialogOptions o;
  o.Filter = kCsvFileFilter;
  o.DefaultExt = "csv";
  // The file need not exist, since this writes a new one; a name typed without an extension gets
  // ".csv".
  o.FileMustExist = false;
  const TFileDialogResult res = Dialogs().SaveDialog(o);
  if (!res.Ok || res.FileName().empty()) return;
  doc_.ExportSelection(res.FileName());
}

void TSpreadForm::DrawChartCommand() {
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  EndEditing();
  // Uses the full selection, not the data selection. On error the current cell moves to the
  // offending cell when one is given (X >= 0) before the message appears. With no ChartShower a
  // valid chart is built but not shown.
  const TChartData chart = ChartFromSelection(*s, Selection());
  if (!chart.Error.empty()) {
    if (chart.BadCell.X >= 0) SetCurrentCell(chart.BadCell);
    Dialogs().MessageBox(chart.Error, "Error", mtError, mbOK);
    return;
  }
  if (ChartShower) ChartShower(chart.Series);
}

void TSpreadForm::ScaleCommand(int scale) { MDIGrid->Grid().SetScale(scale); }

// Kinds 0 to 3 match the four tool bar buttons; any other kind splits. The buttons' state is
// refreshed after the change.
void TSpreadForm::MergeCommand(int kind) {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  if (!sel) return;
  EndEditing();
  switch (kind) {
    case 0:
      sel->Merge();
      break;
    case 1:
      sel->MergeRows();
      break;
    case 2:
      sel->MergeCols();
      break;
    default:
      sel->Split();
  }
  doc_.SetModified(true);
  UpdateMergeButtons();
}

// Tag must be 0..8. For example, tag 0 is bottom-left and tag 8 is top-right. The button's icon
// follows the last tag chosen.
void TSpreadForm::AlignCommand(int tag) {
  TXLSelection* sel = MDIGrid->Grid().Selection();
  if (!sel) return;
  static const TVertAlign verts[] = {vaBottom, vaCenter, vaTop};
  static const THorzAlign horzs[] = {haLeft, haCenter, haRight};
  sel->SetVertAlign(verts[tag / 3]);
  sel->SetHorzAlign(horzs[tag % 3]);
  alignButton_->setIcon(GlyphIcon(AlignGlyph(tag)));
  doc_.SetModified(true);
}

void TSpreadForm::BorderCommand(int tag) {
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  // The tag is remembered so a plain click on the border button repeats it. The border uses the
  // current width and color.
  borderTag_ = tag;
  borderButton_->setIcon(GlyphIcon(BorderGlyph(tag)));
  ApplyBorderTag(*s, DataSelection(), tag, TXLBorder{borderWidth_, borderColor_});
  doc_.SetModified(true);
}

// A new color is applied at once with the last border tag; cancelling changes nothing.
void TSpreadForm::BorderColorCommand() {
  TColor c = borderColor_;
  if (!Dialogs().ColorDialog(c)) return;
  borderColor_ = c;
  BorderCommand(borderTag_);
}

void TSpreadForm::BorderWidthCommand(int width) {
  // Values outside 1..3 are clamped, so 5 becomes 3; the last border tag is then reapplied with
  // the new width.
  borderWidth_ = std::clamp(width, 1, 3);
  BorderCommand(borderTag_);
}

void TSpreadForm::RedrawColorGlyph(TQtColorPickerButton* button, bool fontButton) {
  const TColor c = button->Button().SelectionColor();
  // The outline is black when the color equals clBtnFace, and otherwise the color itself.
  const TColor outline = c == clBtnFace ? clBlack : c;
  button->Button().SetGlyph(
      IndicatorGlyph(fontButton ? FontColorGlyph() : BackColorGlyph(), c, outline));
}

// The glyph is redrawn even when there is no sheet; the color then goes to the data selection.
void TSpreadForm::FontColorChanged() {
  RedrawColorGlyph(FontColorButton, true);
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  ApplyFontColor(*s, DataSelection(), FontColorButton->Button().SelectionColor());
  doc_.SetModified(true);
}

void TSpreadForm::BackColorChanged() {
  RedrawColorGlyph(BackColorButton, false);
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  ApplyBackColor(*s, DataSelection(), BackColorButton->Button().SelectionColor());
  doc_.SetModified(true);
}

// The base comes from the optional NumberBase callback, or DefaultNumberBase when none is set. The
// text ConvertCells returns is put on the clipboard, and the document is not marked modified here.
void TSpreadForm::ConvertCommand(TBaseConversion kind) {
  TXLSheet* s = CurrentSheet();
  if (!s) return;
  EndEditing();
  const int base = NumberBase ? NumberBase() : DefaultNumberBase();
  Clipboard().SetText(ConvertCells(*s, CutSelection(*s, DataSelection()), kind, base));
}

}  // namespace qv
