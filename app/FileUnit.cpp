/*
 * Builds the file browser widget and the main window's controller that keeps it in a dock panel.
 * TFileForm lays out a tool bar, a folder combo, a shell list and a filter box, and sends its
 * buttons, menu actions and keys through GuardHostCall to its handlers. The constructor runs
 * FormCreate, LoadSettings and FormStorage1RestorePlacement in that order, and FormCloseQuery
 * saves the settings. TFileBrowser creates the form inside the dock panel on FilePanel1Click and
 * destroys it on the next click or when the panel closes, keeping the settings before each
 * destruction. A TPanelWatch on the dock records where the panel floats into the form's
 * FloatingRect, and FloatingPlace reads it back.
 */
#include "app/FileUnit.h"

#include <fcntl.h>

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/AppControls.h"
#include "app/AppPaths.h"
#include "app/PFMainUnit.h"
#include "controls/UiShellList.h"
#include "controls/UiShellOps.h"
#include "controls/qt/QtUiShell.h"
#include "editor/CodeEdit.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtHost.h"
#include "platform/gui/QtPopupMenu.h"
#include "platform/gui/QtWindowPlace.h"
#include "support/KitAppUtils.h"

namespace qv {

namespace {

void ErrorBox(const std::string& text) { Dialogs().MessageBox(text, "Error", mtError, mbOK); }

// Uses the configured examples folder, or an Examples folder under the program folder when
// ExamplesFolder returns an empty string.
std::string ExamplesRoot() {
  std::string e = ExamplesFolder();
  if (e.empty()) e = IncludeTrailingPathDelimiter(ProgramFolder()) + "Examples/";
  return e;
}

// Renames without ever replacing what is there: 0 on success, else errno.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  // The no-replace rename refuses in one step when the target exists. Only EINVAL or ENOSYS, which
  // mean the file system or kernel lacks it, fall through to the check-then-rename path; any other
  // errno is returned as the failure.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the no-replace rename: check, then rename.
  if (FileExists(to) || DirectoryExists(to)) return EEXIST;
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

TFileForm::TFileForm(TFitForm& Main, QWidget* parent) : QWidget(parent), main_(Main) {
  setObjectName("FileForm");
  setWindowTitle("File Browse");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);

  // A tool bar, so that the browser docks narrow: the buttons that do not
  // fit are offered under its extension button.
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Each tool button gets an object name, a tooltip and a text, runs its handler through
  // GuardHostCall under that name, joins the bar and is recorded in controls_, so that
  // EnableControls can disable it.
  auto tool = [&](const char* name, const char* tip, const char* text,
                  std::function<void()> handler) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setToolTip(tip);
    b->setText(text);
    b->setAutoRaise(true);
    connect(b, &QToolButton::clicked, this,
            [name, handler] { GuardHostCall(name, [&] { handler(); }); });
    bar->addWidget(b);
    controls_.push_back(b);
    return b;
  };
  tool("UpButton", "One level up", "Up", [this] { OneLeveUpActionExecute(); });
  tool("ToolButton5", "Icons", "Icons", [this] { SetViewStyle(0); });
  tool("ToolButton6", "Small icons", "Small", [this] { SetViewStyle(1); });
  tool("ToolButton7", "List", "List", [this] { SetViewStyle(2); });
  tool("ToolButton8", "Details", "Details", [this] { SetViewStyle(3); });
  QToolButton* favourites =
      tool("ToolButton3", "Favourite folders", "Favourites", [this] { ToolButton3Click(); });
  // The menu starts with only a separator and the Edit Favourites action; FolderMenuPopup inserts
  // the favourite folders above these two each time the menu opens.
  FolderMenu = new QMenu(this);
  FolderMenu->setObjectName("FolderMenu");
  FolderMenu->addSeparator();
  QAction* edit = FolderMenu->addAction("Edit Favourites...");
  edit->setObjectName("Edit1");
  connect(edit, &QAction::triggered, this,
          [this] { GuardHostCall("Edit1Click", [&] { Edit1Click(); }); });
  connect(FolderMenu, &QMenu::aboutToShow, this,
          [this] { GuardHostCall("FolderMenuPopup", [&] { FolderMenuPopup(); }); });
  // With MenuButtonPopup a click on the button body runs ToolButton3Click, which opens
  // FPanelCaption, and the arrow drops down FolderMenu.
  favourites->setMenu(FolderMenu);
  favourites->setPopupMode(QToolButton::MenuButtonPopup);
  layout->addWidget(bar);

  UiShellCombo1 = new TUiShellComboWidget(this);
  UiShellCombo1->setObjectName("UiShellCombo1");
  layout->addWidget(UiShellCombo1);
  UiShellList1 = new TUiShellListWidget(this);
  UiShellList1->setObjectName("UiShellList1");
  layout->addWidget(UiShellList1, 1);
  FilterBox = new QComboBox(this);
  FilterBox->setObjectName("FilterBox");
  FilterBox->setEditable(true);
  FilterBox->setInsertPolicy(QComboBox::NoInsert);
  FilterBox->addItems({"Quorvane Fils (*.mff)", "Text Files (*.txt)", "All Files (*.*)"});
  // On an editable combo this sets the edit text, which matches the list's starting filter set
  // below; LoadSettings may replace both the items and the text.
  FilterBox->setCurrentText("*.mff");
  layout->addWidget(FilterBox);
  // The combo, list and filter box join the tool buttons in controls_; the two menus are not in it
  // and stay enabled.
  controls_.insert(controls_.end(), {UiShellCombo1, UiShellList1, FilterBox});
  connect(FilterBox, &QComboBox::textActivated, this,
          [this] { GuardHostCall("FilterBoxChange", [&] { FilterBoxChange(); }); });

  TUiCustomShellList& list = ShellList();
  list.SetOptions(SloBit(sloAutoFill) | SloBit(sloNonFilesystemAncestors) |
                  SloBit(sloDynamicRefresh) | SloBit(sloOleDrag) | SloBit(sloOleDrop) |
                  SloBit(sloShowHidden));
  list.SetViewStyle(vsSmallIcon);
  list.SetFileFilter("*.mff");
  UiShellCombo1->ShellCombo().SetShellList(&list);
  // Files open through the browser's own double click; the list's own open
  // of a file never runs (folders still navigate).
  list.OnDblClickOpen = [this](bool& handled) {
    handled = true;
    GuardHostCall("UiShellList1DblClick", [&] { UiShellList1DblClick(); });
  };
  // Not guarded. It only forwards the new folder through SetBrowserFolder, and FilePanel1Click
  // later starts a new form in main_.BrowserFolder().
  list.OnFolderChanged = [this] { UiShellList1FolderChanged(); };

  // The browser's own context menu (the list's shell menu stays off): a
  // right click, the menu key and Shift+F10 in the list bring it up.
  ShellMenu = new QMenu(this);
  ShellMenu->setObjectName("ShellMenu");
  auto item = [&](const char* name, const char* caption, std::function<void()> handler) {
    QAction* a = ShellMenu->addAction(caption);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this,
            [name, handler] { GuardHostCall(name, [&] { handler(); }); });
    return a;
  };
  item("Open1", "&Open", [this] { Open1Click(); });
  item("OneLeveUpAction", "One &Level Up", [this] { OneLeveUpActionExecute(); });
  ShellMenu->addSeparator();
  item("RenameAction", "Rena&me", [this] { RenameActionExecute(); });
  item("DelShellFile", "&Delete", [this] { DelShellFileExecute(); });
  ShellMenu->addSeparator();
  const char* views[] = {"IconView1", "ListView1", "ReportView1", "SmallIconView1"};
  const char* captions[] = {"&Icons", "L&ist", "De&tails", "&Small Icons"};
  // Tags follow the menu order. IconView1Click turns a tag into SetViewStyle's order, and
  // ShellMenuPopup reads the tag back with ComponentTag to tick the current view.
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = item(views[tag], captions[tag], [this, tag] { IconView1Click(tag); });
    a->setCheckable(true);
    SetComponentTag(a, tag);
  }
  connect(ShellMenu, &QMenu::aboutToShow, this,
          [this] { GuardHostCall("ShellMenuPopup", [&] { ShellMenuPopup(); }); });
  list.PopupMenu = std::make_shared<TQtPopupMenu>(ShellMenu);
  // The list has a window of its own named after it.
  UiShellList1->setWindowTitle("UiShellList1");
  NameNativeWindow(UiShellList1);
  // Key presses in the list and in the filter's line edit reach eventFilter, which passes them to
  // FormKeyDown.
  UiShellList1->installEventFilter(this);
  FilterBox->lineEdit()->installEventFilter(this);

  // The input form's folder page ("Folder Selection"), as the main window
  // reaches it.
  EditFavourites = [this](std::vector<std::string>& Folders, int& Ticked) {
    const auto& hook = main_.Hooks().EditFavourites;
    // With no hook set on the main window this reports a cancel, so Edit1Click leaves the
    // favourites unchanged.
    return hook && hook(Folders, Ticked);
  };
  // The order matters. FormCreate fills the default favourites, LoadSettings replaces them and the
  // filters with saved ones, and only then is the loaded filter text applied to the list.
  FormCreate();
  LoadSettings();
  FormStorage1RestorePlacement();
}

TFileForm::~TFileForm() = default;

TUiCustomShellList& TFileForm::ShellList() { return UiShellList1->ShellList(); }

std::string TFileForm::Folder() { return ShellList().FolderPath(); }

void TFileForm::SetFolder(const std::string& Path) {
  try {
    // An exception from the list's path change is shown in an error box instead of leaving the
    // handler.
    ShellList().Folder().SetPath(Path);
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

std::string TFileForm::SelectedPath() {
  TListItem* item = ShellList().Selected();
  if (!item) return {};
  TUiShellListData* d = TUiCustomShellList::ItemData(*item);
  // Also empty when the selected item carries no shell data.
  return d ? d->Path() : std::string();
}

// ---- creation and settings ---------------------------------------------------------

void TFileForm::FormCreate() {
  const std::string examples = ExamplesRoot();
  // Defaults are used only while no favourites exist: the examples folder itself, then four
  // folders named under it.
  if (LBox.empty()) {
    LBox.push_back(ExcludeTrailingPathDelimiter(examples));
    for (const char* f :
         {"Auto-calibration", "Equation Solve", "Optimization", "Regression Curve Fit"})
      LBox.push_back(examples + f);
  }
  FPanelCaption = ExcludeTrailingPathDelimiter(examples);
}

std::string TFileForm::SettingsFile() { return GetDefaultIniName(); }

void TFileForm::LoadSettings() {
  try {
    TIniSettings ini(SettingsFile());
    const std::string filter = ini.ReadString(Section, "FilterText", "");
    // A count of 0 or a value that is not a number keeps the three built-in items. At most the
    // first 10 saved filters are read, which matches the cap FormCloseQuery keeps.
    const int items = StrToIntDef(ini.ReadString(Section, "FilterCount", "0"), 0);
    if (items > 0) {
      FilterBox->clear();
      for (int i = 0; i < items && i < 10; ++i)
        FilterBox->addItem(QStr(ini.ReadString(Section, "Filter" + std::to_string(i), "")));
    }
    if (!filter.empty()) FilterBox->setCurrentText(QStr(filter));
    const int favourites = StrToIntDef(ini.ReadString(Section, "FavouriteCount", "0"), 0);
    if (favourites > 0) {
      // Saved favourites replace the defaults from FormCreate; no cap applies to them.
      LBox.clear();
      for (int i = 0; i < favourites; ++i)
        LBox.push_back(ini.ReadString(Section, "Favourite" + std::to_string(i), ""));
    }
    const std::string fpanel = ini.ReadString(Section, "FPanel", "");
    if (!fpanel.empty()) FPanelCaption = fpanel;
    // "left,top,right,bottom" of where it floated.
    int pos[4] = {0, 0, 0, 0};
    const std::string norm = ini.ReadString(Section, "NormPos", "");
    std::size_t at = 0;
    int parts = 0;
    // Splits the value at commas into four trimmed integers and stops at the first part that is
    // not a number. "10,20,270,580" parses fully and gives a top left of (10,20) and a bottom
    // right of (269,579), so the rectangle is 260 by 560. An empty or short value leaves parts
    // below 4 and FloatingRect unchanged.
    for (; parts < 4 && at <= norm.size(); ++parts) {
      const std::size_t comma = std::min(norm.find(',', at), norm.size());
      if (!TryStrToInt(Trim(norm.substr(at, comma - at)), pos[parts])) break;
      at = comma + 1;
    }
    // The stored right and bottom lie one past the edge, hence the -1 here and the +1 in
    // SaveSettings. A zero or negative width or height is ignored.
    if (parts == 4 && pos[2] > pos[0] && pos[3] > pos[1])
      FloatingRect = QRect(QPoint(pos[0], pos[1]), QPoint(pos[2] - 1, pos[3] - 1));
  } catch (const std::exception&) {
    // An unreadable settings file leaves the defaults.
  }
}

void TFileForm::SaveSettings() {
  try {
    TIniSettings ini(SettingsFile());
    // Erasing first drops Filter and Favourite keys beyond the new counts, and drops NormPos when
    // FloatingRect is empty.
    ini.EraseSection(Section);
    ini.WriteString(Section, "FilterText", StdStr(FilterBox->currentText()));
    ini.WriteString(Section, "FilterCount", std::to_string(FilterBox->count()));
    for (int i = 0; i < FilterBox->count(); ++i)
      ini.WriteString(Section, "Filter" + std::to_string(i), StdStr(FilterBox->itemText(i)));
    ini.WriteString(Section, "FavouriteCount", std::to_string(LBox.size()));
    for (std::size_t i = 0; i < LBox.size(); ++i)
      ini.WriteString(Section, "Favourite" + std::to_string(i), LBox[i]);
    ini.WriteString(Section, "FPanel", FPanelCaption);
    if (FloatingRect.isValid())
      ini.WriteString(Section, "NormPos",
                      std::to_string(FloatingRect.left()) + "," +
                          std::to_string(FloatingRect.top()) + "," +
                          std::to_string(FloatingRect.right() + 1) + "," +
                          std::to_string(FloatingRect.bottom() + 1));
    ini.Flush();
  } catch (const std::exception& e) {
    ErrorBox(e.what());
  }
}

void TFileForm::FormStorage1RestorePlacement() {
  // Applies a non-blank loaded filter text to the list; FilterBoxChange itself ignores text with
  // nothing after a dot.
  if (!Trim(StdStr(FilterBox->currentText())).empty()) FilterBoxChange();
}

void TFileForm::FormCloseQuery() {
  // A typed filter joins the list only if, once lower-cased, it has a character after its first
  // dot, is none of the three built-in patterns and is not already an item (compared without
  // case), so "*.CSV" is kept as "*.csv". It goes right after the three built-in items, so newer
  // typed filters come first and the cap below drops the oldest from the end.
  const std::string text = LowerCase(Trim(StdStr(FilterBox->currentText())));
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos && dot + 1 < text.size() && text != "*.txt" && text != "*.mff" &&
      text != "*.*" && FilterBox->findText(QStr(text), Qt::MatchFixedString) < 0) {
    if (FilterBox->count() == 3)
      FilterBox->addItem(QStr(text));
    else
      FilterBox->insertItem(std::min(3, FilterBox->count()), QStr(text));
    FilterBox->setCurrentText(QStr(text));
  }
  while (FilterBox->count() > 10) FilterBox->removeItem(FilterBox->count() - 1);
  SaveSettings();
}

// ---- opening -------------------------------------------------------------------------

void TFileForm::UiShellList1DblClick() {
  // A run keeps its model: nothing else comes into the editor while it
  // reads, builds or searches it.
  if (main_.RunActive()) return;
  const std::string path = SelectedPath();
  if (path.empty() || !FileExists(path)) return;
  // Another file, or the open one with unsaved changes, may replace the
  // editor's text only after the save question.
  const bool same = path == main_.FileName();
  // The save question runs when a different file is chosen or the open one is modified, and a
  // false answer cancels. Double-clicking the open, unmodified file reopens it without a question.
  if ((!same || main_.CodeMemo().Modified()) && !main_.CodeModifiyCheck()) return;
  main_.OpenModel(path);
}

void TFileForm::Open1Click() {
  const std::string path = SelectedPath();
  if (path.empty()) return;
  // Folders navigate. A .mff file, in any case of the extension, takes the double-click path with
  // its run and save checks. Any other file goes to the system's opener, with its own folder as
  // the working directory.
  if (DirectoryExists(path)) {
    SetFolder(path);
  } else if (LowerCase(ExtractFileExt(path)) == ".mff") {
    UiShellList1DblClick();
  } else {
    auto report = [](int code) {
      const std::string message = ShellExecuteErrorMessage(code);
      if (!message.empty()) ErrorBox(message);
    };
    const int code = ShellExecuteOpen(path, ExtractFileDir(path), report);
    // A returned code of 32 or less goes to report, which shows a box only when
    // ShellExecuteErrorMessage has a message for that code.
    if (code <= 32) report(code);
  }
}

void TFileForm::UiShellList1FolderChanged() { main_.SetBrowserFolder(Folder()); }

void TFileForm::OneLeveUpActionExecute() {
  // Strips trailing slashes but keeps a lone root slash, then cuts at the last slash. "/home/a/"
  // gives "/home", "/home" gives "/" and "/" stays "/". A path with no slash does nothing.
  std::string path = Folder();
  if (path.empty()) return;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  SetFolder(slash == 0 ? "/" : path.substr(0, slash));
}

void TFileForm::FilterBoxChange() {
  // Takes everything after the first dot, drops each ')' and trims, then filters on "*." plus the
  // result. "Text Files (*.txt)" gives "*.txt", and "All Files (*.*)" gives "*.*". Text with no
  // dot, or with only ')' and spaces after it, leaves the filter as it was.
  const std::string text = Trim(StdStr(FilterBox->currentText()));
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos || dot + 1 >= text.size()) return;
  std::string part;
  for (char c : text.substr(dot + 1))
    if (c != ')') part += c;
  part = Trim(part);
  if (part.empty()) return;
  ShellList().SetFileFilter("*." + part);
}

// ---- rename and delete ---------------------------------------------------------------

void TFileForm::RenameActionExecute() {
  const std::string oldPath = SelectedPath();
  if (oldPath.empty()) return;
  const std::string oldName = ExtractFileName(oldPath);
  std::string name = oldName;
  // The dialog starts from the old name. A cancel, a blank answer or the unchanged name ends
  // quietly, and a name with '/' or equal to "." or ".." is refused because it would point outside
  // the folder.
  if (!Dialogs().InputQuery("File Rename", "Enter New File Name", name)) return;
  name = Trim(name);
  if (name.empty() || name == oldName) return;
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    ErrorBox("\"" + name + "\" is not a valid file name.");
    return;
  }
  const std::string folder = ExtractFileDir(oldPath);
  const std::string newPath = IncludeTrailingPathDelimiter(folder) + name;
  // An existing file or folder with the new name counts as EEXIST without any rename attempt, and
  // RenameNoReplace refuses an existing target again when it renames.
  const int error =
      FileExists(newPath) || DirectoryExists(newPath) ? EEXIST : RenameNoReplace(oldPath, newPath);
  if (error == EEXIST) {
    ErrorBox("File of \"" + name + "\" existed, try anothre name!");
    return;
  }
  if (error != 0) {
    ErrorBox("Failed to rename file!");
  } else if (oldPath == main_.FileName()) {
    main_.ModelFileRenamed(newPath);
  }
  ShellList().Refresh();
}

void TFileForm::DelShellFileExecute() {
  TListItem* item = ShellList().Selected();
  if (!item) return;
  // The row is taken before the delete so that the selection can move to the item now at that row,
  // or to the last item. With five items, deleting row 4 leaves four, and row 3 is selected.
  const int row = item->Index();
  if (Dialogs().MessageBox("Are you sure to delete selected file/folder?", "Confirmation",
                           mtConfirmation, mbYesNo) != mrYes)
    return;
  // To the trash; the editor's text and its modified state stay as they
  // are, so unsaved work in it can still be saved.
  ShellList().InvokeVerb("delete");
  TListItems& items = ShellList().Items();
  if (items.Count() > 0) {
    TListItem& next = items.Item(std::min(row, items.Count() - 1));
    next.SetSelected(true);
    next.SetFocused(true);
  }
}

// ---- views ---------------------------------------------------------------------------

void TFileForm::SetViewStyle(int Style) {
  static const TViewStyle styles[] = {vsIcon, vsSmallIcon, vsList, vsReport};
  if (Style >= 0 && Style < 4) ShellList().SetViewStyle(styles[Style]);
}

void TFileForm::IconView1Click(int Tag) {
  // Turns menu order into SetViewStyle's order: tag 1 (list) gives style 2 and tag 3 (small icons)
  // gives style 1.
  static const int styles[] = {0, 2, 3, 1};
  if (Tag >= 0 && Tag < 4) SetViewStyle(styles[Tag]);
}

void TFileForm::ShellMenuPopup() {
  static const TViewStyle byTag[] = {vsIcon, vsList, vsReport, vsSmallIcon};
  for (QAction* a : ShellMenu->actions())
    if (a->isCheckable()) a->setChecked(byTag[ComponentTag(a) & 3] == ShellList().ViewStyle());
}

// ---- favourites ------------------------------------------------------------------------

void TFileForm::ToolButton3Click() {
  // With no stored folder it falls back to the examples folder.
  OpenFavouriteFolder(FPanelCaption.empty() ? ExcludeTrailingPathDelimiter(ExamplesRoot())
                                            : FPanelCaption);
}

void TFileForm::FolderMenuPopup() {
  const QList<QAction*> actions = FolderMenu->actions();
  // Removes the favourites added last time and keeps the final two actions, the separator and Edit
  // Favourites. With three favourites there are five actions, and indices 0 to 2 go.
  for (int i = 0; i + 2 < actions.size(); ++i) {
    FolderMenu->removeAction(actions[i]);
    actions[i]->deleteLater();
  }
  // The new items go above the separator in LBox order. If the menu has no actions, before is null
  // and insertAction appends.
  QAction* before = FolderMenu->actions().value(0);
  const std::string current = Folder();
  for (const std::string& folder : LBox) {
    // The caption shows "&" as itself; the folder travels as the action's
    // data, so it is used exactly as stored.
    QString caption = QStr(folder);
    caption.replace("&", "&&");
    auto* a = new QAction(caption, FolderMenu);
    a->setData(QStr(folder));
    a->setCheckable(true);
    // Ticks the favourite that equals the current folder, ignoring case and a trailing delimiter.
    a->setChecked(
        AnsiSameText(ExcludeTrailingPathDelimiter(folder), ExcludeTrailingPathDelimiter(current)));
    connect(a, &QAction::triggered, this, [this, folder] {
      GuardHostCall("OpenFavouriteFolder", [&] { OpenFavouriteFolder(folder); });
    });
    FolderMenu->insertAction(before, a);
  }
}

void TFileForm::OpenFavouriteFolder(const std::string& Folder) {
  // A missing folder is reported and every equal entry is removed from LBox; FPanelCaption keeps
  // its value.
  if (!DirectoryExists(Folder)) {
    ErrorBox("The folder of \"" + Folder + "\" does not existed!");
    LBox.erase(std::remove(LBox.begin(), LBox.end(), Folder), LBox.end());
    return;
  }
  SetFolder(Folder);
}

void TFileForm::Edit1Click() {
  // Edits a copy so a cancel leaves LBox untouched. ticked starts as the index of FPanelCaption
  // (the last match if it appears twice), or -1 when it is absent, and the editor may change both.
  std::vector<std::string> folders = LBox;
  int ticked = -1;
  for (std::size_t i = 0; i < folders.size(); ++i)
    if (folders[i] == FPanelCaption) ticked = int(i);
  if (!EditFavourites || !EditFavourites(folders, ticked)) return;
  LBox = folders;
  // A tick out of range after editing keeps the old FPanelCaption.
  if (ticked >= 0 && ticked < int(folders.size())) FPanelCaption = folders[std::size_t(ticked)];
}

// ---- keys, closing, enabling ------------------------------------------------------------

bool TFileForm::FormKeyDown(int Key, bool ListFocused, bool FilterFocused) {
  if (Key == Qt::Key_Delete && ListFocused) {
    DelShellFileExecute();
    return true;
  }
  if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
    if (ListFocused) {
      UiShellList1DblClick();
      return true;
    }
    if (FilterFocused) {
      FilterBoxChange();
      return true;
    }
  }
  return false;
}

bool TFileForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    // Only key presses are examined, and the watched object tells which control has the focus. A
    // key that FormKeyDown uses is consumed; everything else passes on.
    const int key = static_cast<QKeyEvent*>(e)->key();
    bool handled = false;
    GuardHostCall("FormKeyDown", [&] {
      handled = FormKeyDown(key, watched == UiShellList1, watched == FilterBox->lineEdit());
    });
    if (handled) return true;
  }
  return QWidget::eventFilter(watched, e);
}

void TFileForm::EnableControls(bool Enabled) {
  for (QWidget* w : controls_) w->setEnabled(Enabled);
}

// ---- the main window's side ----------------------------------------------------------------

namespace {

// What the browser follows of its dock panel: the close button of its
// title bar, and where it floats.
class TPanelWatch : public QObject {
 public:
  // Parented to the panel, so Qt deletes it together with the panel.
  TPanelWatch(QDockWidget* panel, std::function<void()> closed, std::function<void()> moved)
      : QObject(panel), panel_(panel), closed_(std::move(closed)), moved_(std::move(moved)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == panel_) {
      // A close is reported through GuardHostCall. Moves and resizes count only while the panel
      // floats and is visible, so docked layout changes never overwrite the floating place.
      if (e->type() == QEvent::Close)
        GuardHostCall("FormClose", [&] { closed_(); });
      else if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && panel_->isFloating() &&
               panel_->isVisible())
        moved_();
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  QDockWidget* panel_;
  std::function<void()> closed_;
  std::function<void()> moved_;
};

// A first floating size: a narrow column as tall as the main window.
constexpr int kFloatingWidth = 260;
constexpr int kFloatingMaxHeight = 560;

}  // namespace

TFileBrowser::TFileBrowser(TFitForm& Main) : main_(Main) {
  // Without a dock panel nothing is watched, and FilePanel1Click later does nothing.
  if (QDockWidget* dock = main_.DockPanel()) {
    panelWatch_ = new TPanelWatch(
        dock, [this] { Closed(); },
        [this, dock] {
          // Stores the frame's top left with the widget's size, which is the form FloatingPlace
          // expects. Nothing is stored while no form is open.
          if (form_) form_->FloatingRect = QRect(dock->frameGeometry().topLeft(), dock->size());
        });
    dock->installEventFilter(panelWatch_);
  }
}

TFileBrowser::~TFileBrowser() {
  if (form_) KeepSettings();
  // panelWatch_ is a QPointer, so it is null if the panel has already deleted it, and the delete
  // then does nothing.
  delete panelWatch_;
}

QRect TFileBrowser::FloatingPlace() const {
  QScreen* screen = main_.screen();
  const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  QRect last = form_ ? form_->FloatingRect : QRect();
  // A remembered rectangle is used only if it is at least 80 by 80 and overlaps the available
  // area; it is then shrunk to fit and moved in. On a 1920 by 1040 area at (0,0), a 260-wide
  // rectangle at left 1800 moves to left 1660. Without a screen a 1024 by 768 area is assumed.
  if (last.isValid() && last.width() >= 80 && last.height() >= 80 && avail.intersects(last)) {
    // Where it floated last, moved back onto the screen as far as needed.
    last.setSize(last.size().boundedTo(avail.size()));
    last.moveLeft(std::clamp(last.left(), avail.left(), avail.right() + 1 - last.width()));
    last.moveTop(std::clamp(last.top(), avail.top(), avail.bottom() + 1 - last.height()));
    return last;
  }
  // A narrow column as tall as the main window, beside it.
  return PlaceBeside(
      main_, QSize(kFloatingWidth, std::min(main_.frameGeometry().height(), kFloatingMaxHeight)));
}

void TFileBrowser::FilePanel1Click() {
  // Toggles the browser: a second click closes it. The form becomes the dock's widget and takes
  // its title. Docked, it is sized to the main window's dock width; floating, it takes
  // FloatingPlace.
  if (form_) {
    Close();
    return;
  }
  QDockWidget* dock = main_.DockPanel();
  if (!dock) return;
  form_ = std::make_unique<TFileForm>(main_, dock);
  dock->setWindowTitle(form_->windowTitle());
  dock->setWidget(form_.get());
  if (main_.DockFlag()) {
    dock->setFloating(false);
    dock->show();
    main_.resizeDocks({dock}, {main_.DockWidth()}, Qt::Horizontal);
  } else {
    dock->setFloating(true);
    // Placed by its frame, sized by its contents.
    const QRect place = FloatingPlace();
    dock->resize(place.size());
    dock->move(place.topLeft());
    dock->show();
    // Once shown its frame is known: the frame goes where it was meant to.
    if (dock->frameGeometry().topLeft() != place.topLeft()) dock->move(place.topLeft());
  }
  const std::string start = main_.BrowserFolder();
  // Starts in the folder the main window last recorded, if that folder still exists.
  if (!start.empty() && DirectoryExists(start)) form_->SetFolder(start);
}

void TFileBrowser::KeepSettings() { form_->FormCloseQuery(); }

void TFileBrowser::Close() {
  if (!form_) return;
  KeepSettings();
  // form_ is emptied before hiding, so IsOpen is already false and any call to Closed during the
  // hide finds no form.
  std::unique_ptr<TFileForm> form = std::move(form_);
  if (QDockWidget* dock = main_.DockPanel()) dock->hide();
  form->hide();
  form.reset();
}

void TFileBrowser::Closed() {
  if (!form_) return;
  KeepSettings();
  // The panel is in the middle of closing; the form goes after that.
  form_.release()->deleteLater();
}

void TFileBrowser::EnableControls(bool Enabled) {
  if (form_) form_->EnableControls(Enabled);
}

}  // namespace qv
