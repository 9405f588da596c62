// The main window: construction, life cycle, keyboard, status bar and the
// settings kept between runs.
#include "app/PFMainUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/AppControls.h"
#include "app/AppPaths.h"
#include "app/FileTypes.h"
#include "app/ModelCompletion.h"
#include "app/ModelHighlighter.h"
#include "app/SettingsPage.h"
#include "chart/Chart.h"
#include "chart/qt/ChartWidget.h"
#include "controls/qt/QtUiTabs.h"
#include "editor/CodeCompletionProposal.h"
#include "editor/CodeEditDialogs.h"
#include "editor/CodeEditHighlighter.h"
#include "editor/CodeEditPrint.h"
#include "editor/qt/CodeEditWidget.h"
#include "platform/core/Services.h"
#include "platform/core/ShortCuts.h"
#include "platform/core/SysUtils.h"
#include "support/ModelFile.h"
#include "support/NamedStreamCol.h"
#include "support/Placemnt.h"
#include "support/qt/QtFormWindow.h"
#include "support/qt/QtPropInsp.h"

namespace qv {

namespace {

// Whole-window cursor brackets for the hourglass.
struct TBusyCursor {
  // Pushes one wait cursor onto the application's override-cursor stack, and the destructor pops
  // exactly one. A scope that leaves by an exception still restores the cursor. Nested busy scopes
  // stay balanced.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// Each entry is "Component.Property", resolved through the components registered in
// RegisterComponents. SetupStorage adds these entries to the form storage. The static list is
// built on the first call and handed out by reference afterwards.
const std::vector<std::string>& TFitForm::StoredPropertyNames() {
  // Several entries hold state rather than values. "LeftPanel.Caption" is the result memo's height
  // as text, and "LDockPanel.Caption" is the examples folder. Tags such as "Panel11.Tag" (the list
  // measure) and "FilePanel1.Tag" (whether the file browser was open) are also state. Restoring
  // them restores layout and modes as well as entries.
  static const std::vector<std::string> names = {"ReopenFileList.Items",
                                                 "ResultMemo.Height",
                                                 "FitChart.Tag",
                                                 "Panel11.Tag",
                                                 "LeftPanel.Width",
                                                 "LeftPanel.Tag",
                                                 "LeftPanel.Caption",
                                                 "LDockPanel.Tag",
                                                 "LDockPanel.Caption",
                                                 "FilePanel1.Tag",
                                                 "LSplitter.Tag",
                                                 "RadioGroup2.ItemIndex",
                                                 "BinCheckBox.ItemIndex",
                                                 "PopulationBox2.Text",
                                                 "PCBox2.Text",
                                                 "PMBox2.Text",
                                                 "CTGroup2.Tag",
                                                 "CTGroup3.Tag",
                                                 "STGroup2.Tag",
                                                 "ComboBox2.Text",
                                                 "BinBox.Tag",
                                                 "TSBox2.Checked",
                                                 "TSEdit2.Text",
                                                 "SchemeBox.Tag",
                                                 "DESizeBox.Text",
                                                 "PCBox3.Text",
                                                 "PMBox3.Text",
                                                 "SizeBox1.Text",
                                                 "SizeBox.Text",
                                                 "ZUDSchemeBox.Tag",
                                                 "InterBox.Text",
                                                 "C1Box.Text",
                                                 "C2Box.Text",
                                                 "VmaCheckBox.Checked",
                                                 "ComboBox6.Text",
                                                 "RB1.Checked",
                                                 "RB2.Checked",
                                                 "RB3.Checked",
                                                 "RB4.Checked",
                                                 "ComboBox1.Text",
                                                 "SSEEdit.Text",
                                                 "REdit.Text",
                                                 "CBB2.Text",
                                                 "SREdit.Text",
                                                 "SREdit1.Text",
                                                 "ComboBox3.Tag",
                                                 "NSizeBox.Text",
                                                 "NSizeBox2.Text",
                                                 "DEGroup.ItemIndex",
                                                 "Label24.Caption",
                                                 "DEOptionGroup.ItemIndex",
                                                 "SearchOption.ItemIndex"};
  return names;
}

// engine_ is created in the initializer list before the body runs, because the host's run
// controller binds to *engine_. The body's build order also matters. Actions must exist before the
// menus look them up by name. The pages must exist before RegisterComponents collects the named
// children. The storage comes last, so its restore writes over the values that FormCreate set.
TFitForm::TFitForm(std::vector<std::string> Args, TFitFormHooks Hooks, QWidget* parent)
    : QMainWindow(parent),
      args_(std::move(Args)),
      hooks_(std::move(Hooks)),
      engine_(std::make_unique<TEngineState>()),
      cns_(std::make_unique<TNamedStreams>()),
      openDialog_(std::make_shared<TFileDialogOptions>()),
      saveDialog_(std::make_shared<TFileDialogOptions>()) {
  setObjectName("FitForm");
  setWindowTitle("Quorvane - [Untitled]");
  resize(900, 660);
  SetupModelCollection(*cns_);
  // The host and its controller take references to this window and its engine, so they need
  // engine_ to exist first.
  host_ = CreateFitFormHost(*this);
  BuildActions();
  BuildMenus();
  BuildToolBar();
  BuildPages();
  BuildStatusBar();
  // Takes one snapshot of the named children. Objects created later are found only through
  // Component's fallback search.
  RegisterComponents();
  FormCreate();
  // Loaded restores the stored properties, so the values restored here win over the defaults
  // FormCreate just set.
  SetupStorage();
  // The filter sees the events of every object in the application. eventFilter therefore keeps
  // only this window's keys and the three popup owners.
  qApp->installEventFilter(this);
}

// The filter goes first so no event reaches a half-destroyed window. storage_ is reset before
// formWindow_ because the storage was built on that window. The highlighter is detached because
// the editor widget is a Qt child, deleted by the base destructor after highlighter_, a member, is
// already gone.
TFitForm::~TFitForm() {
  qApp->removeEventFilter(this);
  if (formWindow_) formWindow_->NotifyDestroying();
  storage_.reset();
  formWindow_.reset();
  FreeSeries();
  if (codeMemo_) codeMemo_->Edit().SetHighlighter(nullptr);
}

// ---- building -------------------------------------------------------------

QAction* TFitForm::MakeAction(const std::string& Name, const std::string& Caption,
                              const std::string& Shortcut, std::function<void()> Handler) {
  // The window owns the action as its Qt parent. actions_ only indexes it by name.
  auto* a = new QAction(QStr(Caption), this);
  a->setObjectName(QStr(Name));
  if (!Shortcut.empty()) {
    a->setShortcut(QKeySequence(QStr(Shortcut)));
    // The shortcut fires while any widget of this window has focus, and not from other top-level
    // windows.
    a->setShortcutContext(Qt::WindowShortcut);
  }
  // Name and Handler are captured by value because the arguments die when MakeAction returns.
  // GuardHostCall receives the action's name with each call.
  if (Handler)
    connect(a, &QAction::triggered, this,
            [Name, Handler] { GuardHostCall(Name.c_str(), [&] { Handler(); }); });
  // A second action made under the same name takes over the map entry. The older action stays
  // alive as a child but can no longer be reached through Action.
  actions_[Name] = a;
  return a;
}

// Returns nullptr for a name that BuildActions never made. Most callers dereference the result at
// once, so every name they pass must match one made here.
QAction* TFitForm::Action(const std::string& Name) const {
  auto it = actions_.find(Name);
  return it == actions_.end() ? nullptr : it->second;
}

void TFitForm::BuildActions() {
  MakeAction("NewAction", "New", "", [this] { NewActionExecute(); });
  MakeAction("OpenAction", "Open...", "", [this] { OpenActionExecute(); });
  MakeAction("SaveAction", "Save", "Ctrl+S", [this] { SaveActionExecute(); });
  MakeAction("SaveAsAction", "Save as...", "", [this] { SaveAsActionExecute(); });
  MakeAction("Print1", "Print", "", [this] { PrintButtonClick(); });
  MakeAction("ExitAction", "Exit", "", [this] { ExitActionExecute(); });
  MakeAction("UndoAction", "Undo", "Ctrl+Z", [this] { UndoActionExecute(); });
  MakeAction("RedoAction", "Redo", "", [this] { RedoActionExecute(); });
  MakeAction("CutAction", "Cut", "Ctrl+X", [this] { CutActionExecute(); });
  MakeAction("CopyAction", "Copy", "Ctrl+C", [this] { CopyActionExecute(); });
  MakeAction("PasteAction", "Paste", "Ctrl+V", [this] { PasteActionExecute(); });
  MakeAction("SearchAction", "Search", "Ctrl+F", [this] { SearchReplaceText(false); });
  MakeAction("SearchNextAction", "Search Next", "F3", [this] { SearchNextActionExecute(); });
  MakeAction("SearchPrevAction", "Search Previous", "Shift+F3",
             [this] { SearchPrevActionExecute(); });
  MakeAction("ReplaceAction", "Replace", "Ctrl+R", [this] { SearchReplaceText(true); });
  MakeAction("GoToLine1", "Go To Line...", "Ctrl+G", [this] { GoToLine1Click(); });
  MakeAction("SelectAllAction", "Select All", "Ctrl+A", [this] { SelectAllActionExecute(); });
  MakeAction("InsertTime1", "Insert Time", "F5", [this] { InsertTime1Click(); });
  MakeAction("Run1", "Run", "F9", [this] { RunButtonClick(); });
  // Stop stays disabled until LockRunCommands or SetRunningState(true) enables it.
  MakeAction("Stop1", "Stop", "F10", [this] { StopButtonClick(); })->setEnabled(false);
  // Resume is offered only after a search has ended, when SetRunningState(false) enables it. A
  // population change in the settings page disables it again.
  MakeAction("ResumeBT", "Resume", "F8", [this] { Resume1Click(); })->setEnabled(false);
  MakeAction("D23Analysis", "2D-3D Analysis", "", [this] {
    if (hooks_.ShowChartAnalysis) hooks_.ShowChartAnalysis();
  })->setEnabled(false);
  MakeAction("ShowSheetAction", "Spread Sheet Editor", "", [this] { ShowSheetActionExecute(); });
  MakeAction("InspectAction", "Object Inspector", "Ctrl+O", [this] {
    InspectActionExecute();
  })->setCheckable(true);
  // The checked state shows the file browser. Its Tag records at close whether the browser was
  // open, and FormStorage1RestorePlacement reopens it from that Tag.
  MakeAction("FilePanel1", "File Browse", "Ctrl+B", [this] {
    if (hooks_.ToggleFileBrowser) hooks_.ToggleFileBrowser();
  })->setCheckable(true);
  MakeAction("Content1", "Content", "F1", [this] { Content1Click(); });
  MakeAction("HomePage1", "Olbra Software Home Page", "", [this] { HomePage1Click(); });
  MakeAction("About1", "About", "", [this] { About1Click(); });
  // The popup menus' own items.
  MakeAction("Cut1", "Cut", "", [this] { CutActionExecute(); });
  // The popup menus get their own actions for the editing commands, so each one can carry its own
  // placement Tag without touching the main menu's.
  MakeAction("Copy2", "Copy", "", [this] { CopyActionExecute(); });
  MakeAction("Paste1", "Paste", "", [this] { PasteActionExecute(); });
  MakeAction("SelectAll1", "Select All", "", [this] { SelectAllActionExecute(); });
  MakeAction("InsertFileName1", "Insert File Name...", "", [this] { InsertFileName1Click(); });
  MakeAction("InsertFileData1", "Insert File Data...", "", [this] { InsertFileData1Click(); });
  MakeAction("InsertTime2", "Insert Time", "", [this] { InsertTime1Click(); });
  MakeAction("LineLineChart1", "Line-Line Chart", "", [this] { LineLineChart1Click(0); });
  MakeAction("PointLineChart1", "Point-Line Chart", "", [this] { LineLineChart1Click(2); });
  MakeAction("XYChart1", "X-Y Chart", "", [this] { LineLineChart1Click(1); });
  MakeAction("SaveChart1", "Save Chart", "", [this] { SaveChart1Click(); });
  MakeAction("Save2", "Save", "", [this] { Save2Click(); });
  MakeAction("Print2", "Print", "", [this] { Print2Click(); });
  MakeAction("CatchData1", "Catch Data", "", [this] { CatchDataClick(); });
  MakeAction("ViewChromosomes1", "View Chromosomes", "", [this] { ViewChromosomes1Click(); });
  // The results lists' menu.
  MakeAction("R1", "R", "", [this] { R1Click(0); })->setCheckable(true);
  // R1Click receives the measure index 0 to 3. These are the same indexes MeasureName maps to "R",
  // "DC", "RMSE" and "SSE".
  MakeAction("DC1", "DC", "", [this] { R1Click(1); })->setCheckable(true);
  MakeAction("RMSE1", "RMSE", "", [this] { R1Click(2); })->setCheckable(true);
  MakeAction("SSE1", "SSE", "", [this] { R1Click(3); })->setCheckable(true);
  MakeAction("ViewItem", "View", "", [this] { ViewActionExecute(); });
  MakeAction("CatchData", "Catch Data", "", [this] { CatchDataClick(); });
  MakeAction("Copy3", "Copy", "", [this] { Copy3Click(); });
  MakeAction("CopyAll1", "Copy All", "", [this] { CopyAll1Click(); });
  for (const char* n : {"LineLineChart1", "PointLineChart1", "XYChart1"})
    Action(n)->setCheckable(true);
  SetComponentTag(Action("LineLineChart1"), 2);
  SetComponentTag(Action("XYChart1"), 3);
  SetComponentTag(Action("PointLineChart1"), 4);
  // Each measure action's Tag is its measure index, so R1 gets 0 and SSE1 gets 3.
  for (int i = 0; i < 4; ++i)
    SetComponentTag(Action(std::array{"R1", "DC1", "RMSE1", "SSE1"}[i]), i);
}

void TFitForm::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu1");
  file1_ = bar->addMenu("File");
  file1_->setObjectName("File1");
  for (const char* n : {"NewAction", "OpenAction", "SaveAction", "SaveAsAction", "Print1"})
    file1_->addAction(Action(n));
  file1_->addSeparator();
  file1_->addAction(Action("ExitAction"));
  // Each aboutToShow handler runs just before its menu opens, so the items reflect the window's
  // state at that moment.
  connect(file1_, &QMenu::aboutToShow, this, [this] { File1Click(); });

  QMenu* edit = bar->addMenu("Edit");
  edit->setObjectName("Edit1");
  for (const char* n : {"UndoAction", "RedoAction"}) edit->addAction(Action(n));
  edit->addSeparator();
  for (const char* n : {"CutAction", "CopyAction", "PasteAction"}) edit->addAction(Action(n));
  edit->addSeparator();
  for (const char* n :
       {"SearchAction", "SearchNextAction", "SearchPrevAction", "ReplaceAction", "GoToLine1"})
    edit->addAction(Action(n));
  edit->addSeparator();
  for (const char* n : {"SelectAllAction", "InsertTime1"}) edit->addAction(Action(n));
  connect(edit, &QMenu::aboutToShow, this, [this, edit] { Edit1Click(edit); });

  QMenu* program = bar->addMenu("Program");
  program->setObjectName("Program1");
  for (const char* n : {"Run1", "Stop1", "ResumeBT"}) program->addAction(Action(n));
  program->addSeparator();
  program->addAction(Action("D23Analysis"));
  // Program1Click copies the toolbar buttons' enabled states onto the Program menu items. The
  // buttons are the state that the run code keeps up to date.
  connect(program, &QMenu::aboutToShow, this, [this] { Program1Click(); });

  QMenu* tools = bar->addMenu("Tools");
  tools->setObjectName("Tools1");
  for (const char* n : {"ShowSheetAction", "InspectAction", "FilePanel1"})
    tools->addAction(Action(n));
  // The Tools menu uses the same refresh as Edit, handed its own menu.
  connect(tools, &QMenu::aboutToShow, this, [this, tools] { Edit1Click(tools); });

  QMenu* help = bar->addMenu("Help");
  help->setObjectName("Help1");
  help->addAction(Action("Content1"));
  help->addAction(Action("HomePage1"));
  help->addSeparator();
  help->addAction(Action("About1"));

  // Starts empty and is filled when it opens. It becomes the Open button's drop-down in
  // BuildToolBar, so it must exist before that call.
  filePopupMenu_ = new QMenu(this);
  filePopupMenu_->setObjectName("FilePopupMenu");
  connect(filePopupMenu_, &QMenu::aboutToShow, this, [this] { FilePopupMenuPopup(); });

  editPopupMenu_ = new QMenu(this);
  editPopupMenu_->setObjectName("EditPopupMenu");
  // Tags say where each item shows: -1 everywhere, 0 the editor, 1 the
  // result memo, 2 to 4 the chart (the chart kind + 2).
  SetComponentTag(Action("Cut1"), 0);
  SetComponentTag(Action("Copy2"), -1);
  SetComponentTag(Action("Paste1"), 0);
  SetComponentTag(Action("SelectAll1"), 0);
  editPopupMenu_->addAction(Action("Cut1"));
  editPopupMenu_->addAction(Action("Copy2"));
  editPopupMenu_->addAction(Action("Paste1"));
  editPopupMenu_->addAction(Action("SelectAll1"));
  QMenu* insert = editPopupMenu_->addMenu("Insert");
  insert->setObjectName("Insert1");
  // The submenu's own action gets a name and Tag 0, so it is placed like the editor-only items.
  insert->menuAction()->setObjectName("InsertItem");
  SetComponentTag(insert->menuAction(), 0);
  for (const char* n : {"InsertFileName1", "InsertFileData1", "InsertTime2"})
    insert->addAction(Action(n));
  for (const char* n : {"LineLineChart1", "PointLineChart1", "XYChart1", "SaveChart1"})
    editPopupMenu_->addAction(Action(n));
  SetComponentTag(Action("SaveChart1"), 2);
  for (const char* n : {"Save2", "Print2", "CatchData1"}) {
    SetComponentTag(Action(n), 1);
    editPopupMenu_->addAction(Action(n));
  }
  SetComponentTag(Action("ViewChromosomes1"), -2);
  editPopupMenu_->addSeparator();
  editPopupMenu_->addAction(Action("ViewChromosomes1"));
  // The popup opens inside ShowPopup's exec, so popupComponent_ already names the widget it was
  // asked on when this runs.
  connect(editPopupMenu_, &QMenu::aboutToShow, this, [this] { EditPopupMenuPopup(); });

  listBoxMenu_ = new QMenu(this);
  listBoxMenu_->setObjectName("ListBoxMenu");
  for (const char* n : {"R1", "DC1", "RMSE1", "SSE1"}) listBoxMenu_->addAction(Action(n));
  // Unlike the other separators, this one is named, so it can be reached by name together with the
  // View item that follows it.
  QAction* sep = listBoxMenu_->addSeparator();
  sep->setObjectName("ViewSeparator");
  listBoxMenu_->addAction(Action("ViewItem"));
  listBoxMenu_->addSeparator();
  for (const char* n : {"CatchData", "Copy3", "CopyAll1"}) listBoxMenu_->addAction(Action(n));
  connect(listBoxMenu_, &QMenu::aboutToShow, this, [this] { ListBoxMenuPopup(); });
}

// The table drives the bar: an entry with a null Name becomes a separator, and every other entry
// becomes a button wired to its handler.
void TFitForm::BuildToolBar() {
  toolBar_ = addToolBar("ToolBar1");
  toolBar_->setObjectName("ToolBar1");
  toolBar_->setMovable(false);
  struct TButton {
    const char* Name;
    const char* Hint;
    const char* Text;
    const char* Theme;
    QStyle::StandardPixmap Pixmap;
    std::function<void()> Handler;
  };
  // SP_CustomBase is not a real standard pixmap. Here it marks buttons that have no style fallback
  // icon.
  const QStyle::StandardPixmap none = QStyle::SP_CustomBase;
  const std::vector<TButton> buttons = {
      {"NewButton", "New", "New", "document-new", QStyle::SP_FileIcon,
       [this] { NewActionExecute(); }},
      {"OpenButton", "Open", "Open", "document-open", QStyle::SP_DialogOpenButton,
       [this] { OpenActionExecute(); }},
      {"SaveButton", "Save", "Save", "document-save", QStyle::SP_DialogSaveButton,
       [this] { SaveActionExecute(); }},
      {nullptr, nullptr, nullptr, nullptr, none, {}},
      {"CutButton", "Cut", "Cut", "edit-cut", none, [this] { CutActionExecute(); }},
      {"CopyButton", "Copy", "Copy", "edit-copy", none, [this] { CopyActionExecute(); }},
      {"PasteButton", "Paste", "Paste", "edit-paste", none, [this] { PasteActionExecute(); }},
      {"UndoButton", "Undo", "Undo", "edit-undo", QStyle::SP_ArrowBack,
       [this] { UndoActionExecute(); }},
      {"RedoButton", "Redo", "Redo", "edit-redo", QStyle::SP_ArrowForward,
       [this] { RedoActionExecute(); }},
      {"SearchButton", "Search", "Search", "edit-find", none, [this] { SearchReplaceText(false); }},
      {"ReplaceButton", "Replace", "Replace", "edit-find-replace", none,
       [this] { SearchReplaceText(true); }},
      {"PrintButton", "Print", "Print", "document-print", none, [this] { PrintButtonClick(); }},
      {nullptr, nullptr, nullptr, nullptr, none, {}},
      {"SheetButton", "Spread Sheet Editor", "Sheet", "x-office-spreadsheet", none,
       [this] { ShowSheetActionExecute(); }},
      {nullptr, nullptr, nullptr, nullptr, none, {}},
      {"RunButton", "Start Search (F9)", "Run", "media-playback-start", QStyle::SP_MediaPlay,
       [this] { RunButtonClick(); }},
      {"ResumeBT1", "Resume (F8)", "Resume", "media-seek-forward", QStyle::SP_MediaSeekForward,
       [this] { Resume1Click(); }},
      {"StopButton", "Stop Search (F10)", "Stop", "media-playback-stop", QStyle::SP_MediaStop,
       [this] { StopButtonClick(); }},
      {"charttestbt", "2D-3D Analysis", "2D-3D", "", none,
       [this] {
         if (hooks_.ShowChartAnalysis) hooks_.ShowChartAnalysis();
       }},
      {nullptr, nullptr, nullptr, nullptr, none, {}},
      {"ExitButton", "Exit (Esc)", "Exit", "application-exit", QStyle::SP_DialogCloseButton,
       [this] { ExitActionExecute(); }},
  };
  for (const TButton& b : buttons) {
    if (!b.Name) {
      toolBar_->addSeparator();
      continue;
    }
    auto* tb = new QToolButton(toolBar_);
    tb->setObjectName(b.Name);
    tb->setToolTip(b.Hint);
    tb->setText(b.Text);
    // The theme icon is tried first, then the style's pixmap. A button left with neither shows as
    // text only.
    QIcon icon = QIcon::fromTheme(b.Theme);
    if (icon.isNull() && b.Pixmap != none) icon = style()->standardIcon(b.Pixmap);
    tb->setIcon(icon);
    tb->setToolButtonStyle(icon.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
    tb->setAutoRaise(true);
    // The name and handler are copied out of the table so the lambda does not refer to the vector,
    // which is destroyed when this function returns.
    const std::string name = b.Name;
    const auto handler = b.Handler;
    connect(tb, &QToolButton::clicked, this,
            [name, handler] { GuardHostCall(name.c_str(), [&] { handler(); }); });
    toolBar_->addWidget(tb);
    // SetRunningState enables the buttons whose Tag equals 1 while running and those with Tag 0
    // otherwise. During a run only Stop (Tag 1) is usable, and after it every other button is.
    SetComponentTag(tb, name == "StopButton" ? 1 : 0);
  }
  // The Open button becomes a split button: a click opens a file, and its arrow shows
  // filePopupMenu_.
  auto* open = toolBar_->findChild<QToolButton*>("OpenButton");
  open->setMenu(filePopupMenu_);
  open->setPopupMode(QToolButton::MenuButtonPopup);
  // These three are offered only once a run exists to stop, resume or analyse.
  for (const char* n : {"ResumeBT1", "StopButton", "charttestbt"})
    toolBar_->findChild<QToolButton*>(n)->setEnabled(false);
}

void TFitForm::BuildPages() {
  auto* central = new QSplitter(Qt::Horizontal, this);
  central->setObjectName("LSplitter");
  central->setChildrenCollapsible(false);
  setCentralWidget(central);

  BuildDockPanel();

  pages_ = new TUiPageControlWidget(central);
  pages_->setObjectName("PageControl1");
  central->addWidget(pages_);
  central->setStretchFactor(0, 1);

  // The page indexes are 0 for the program, 1 for the settings and 2 for the results.
  // SetActivePageIndex(-1) picks the last page, which is the results page.
  QWidget* program = pages_->AddPage("Program");
  program->setObjectName("TabSheet1");
  auto* pl = new QVBoxLayout(program);
  pl->setContentsMargins(0, 0, 0, 0);
  codeMemo_ = new TCodeEditWidget(program);
  codeMemo_->setObjectName("CodeMemo");
  codeMemo_->Edit().SetName("CodeMemo");
  pl->addWidget(codeMemo_);

  QWidget* settings = pages_->AddPage("Settlemetns");
  settings->setObjectName("TabSheet2");
  settingsPage_ = new TSettingsPage(settings);
  auto* sl = new QVBoxLayout(settings);
  sl->setContentsMargins(0, 0, 0, 0);
  sl->addWidget(settingsPage_);
  settingsPage_->IsActivePage = [this] { return ActivePageIndex() == 1; };
  // Any population change withdraws Resume from both the button and the menu.
  settingsPage_->OnPopulationChanged = [this] {
    if (auto* b = Get<QToolButton>("ResumeBT1")) b->setEnabled(false);
    Action("ResumeBT")->setEnabled(false);
  };
  // The page keeps a pointer into saveDialog_. The shared options object lives as long as the
  // window, which keeps the pointer valid.
  settingsPage_->DialogFolder = &saveDialog_->InitialDir;

  QWidget* results = pages_->AddPage("Results");
  results->setObjectName("TabSheet3");
  BuildResultsPage(results);
  pages_->PageControl().OnChange = [this] {
    GuardHostCall("PageControl1Change", [&] { PageControl1Change(); });
  };

  BuildInspector();
  central->addWidget(inspectPanel_);
}

// The layout is splitter2_ across, holding the lists' panel (both lists stacked in splitter4_) and
// splitter1_. splitter1_ holds the result memo above panel11_, which contains the chart.
void TFitForm::BuildResultsPage(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter2_ = new QSplitter(Qt::Horizontal, page);
  splitter2_->setObjectName("Splitter2");
  layout->addWidget(splitter2_);

  leftPanel_ = new QWidget(splitter2_);
  leftPanel_->setObjectName("LeftPanel");
  auto* ll = new QVBoxLayout(leftPanel_);
  ll->setContentsMargins(0, 0, 0, 0);
  splitter4_ = new QSplitter(Qt::Vertical, leftPanel_);
  splitter4_->setObjectName("Splitter4");
  ll->addWidget(splitter4_);
  // Each list has a name column and a measure column. FormShow renames the measure column to the
  // stored measure.
  auto makeList = [this](const char* name, const char* caption) {
    auto* list = new QTreeWidget(splitter4_);
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setHeaderLabels({caption, "R"});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->header()->setStretchLastSection(true);
    splitter4_->addWidget(list);
    connect(list, &QTreeWidget::customContextMenuRequested, this,
            [this, list, name](const QPoint& p) {
              ShowPopup(name, listBoxMenu_, list->viewport()->mapToGlobal(p));
            });
    return list;
  };
  functionList_ = makeList("FunctionListBox", "Functions");
  outItemList_ = makeList("OutItemList", "Output Items");
  // While a run reads its model (the read pumps the window), the lists still
  // show the last run: a click on them must not point the engine elsewhere.
  connect(functionList_, &QTreeWidget::itemSelectionChanged, this, [this] {
    // Selection changes are ignored in three cases: when the list's signals are blocked, when
    // nothing is selected, and while a run is reading its model before its search starts. In
    // function mode the click acts only when the Tag is not 0. LayoutListsForRun and
    // RestoreFunctionItems set Tag 0 while the functions still have to run, and RunCommand sets it
    // back to 1 afterwards.
    GuardHostCall("FunctionListBoxChange", [&] {
      if (functionList_->signalsBlocked() || functionList_->selectedItems().isEmpty()) return;
      if (inRun_ && !SearchRunning()) return;
      if (engine_->Model.ModelMode == TModelMode::Function ? ComponentTag(functionList_) != 0
                                                           : engine_->Model.DataFileCount > 0)
        FunctionListBoxClick();
    });
  });
  connect(functionList_, &QTreeWidget::itemDoubleClicked, this,
          [this] { GuardHostCall("FunctionListBoxDblClick", [&] { FunctionListBoxDblClick(); }); });
  connect(outItemList_, &QTreeWidget::itemSelectionChanged, this, [this] {
    GuardHostCall("OutItemListChange", [&] {
      if (outItemList_->signalsBlocked() || outItemList_->selectedItems().isEmpty()) return;
      if (inRun_ && !SearchRunning()) return;
      // Output items are navigable only when the model has data files.
      if (engine_->Model.DataFileCount > 0) OutItemListClick();
    });
  });
  // The lists' panel stays hidden until LayoutListsForRun decides that a run needs it.
  leftPanel_->setVisible(false);
  splitter2_->addWidget(leftPanel_);

  splitter1_ = new QSplitter(Qt::Vertical, splitter2_);
  splitter1_->setObjectName("Splitter1");
  splitter2_->addWidget(splitter1_);
  splitter2_->setStretchFactor(1, 1);
  resultMemo_ = new TCodeEditWidget(splitter1_);
  resultMemo_->setObjectName("ResultMemo");
  resultMemo_->Edit().SetName("ResultMemo");
  splitter1_->addWidget(resultMemo_);
  // FormShow, FormStorage1RestorePlacement and PrepareResultPage read this height back from
  // LeftPanel's caption.
  connect(splitter1_, &QSplitter::splitterMoved, this, [this] {
    // Splitter1Moved: the memo's height is kept in LeftPanel's caption.
    SetComponentCaption(leftPanel_, std::to_string(resultMemo_->height()));
  });

  panel11_ = new QWidget(splitter1_);
  panel11_->setObjectName("Panel11");
  auto* cl = new QVBoxLayout(panel11_);
  cl->setContentsMargins(0, 0, 0, 0);
  fitChart_ = new TChartWidget(panel11_);
  fitChart_->setObjectName("FitChart");
  cl->addWidget(fitChart_);
  splitter1_->addWidget(panel11_);
  splitter1_->setStretchFactor(1, 1);
  // The chart panel stays hidden until PrepareResultPage shows it, and that method returns early
  // once the panel is visible.
  panel11_->setVisible(false);
}

void TFitForm::BuildInspector() {
  inspectPanel_ = new QWidget(this);
  inspectPanel_->setObjectName("InspectPanel");
  auto* l = new QVBoxLayout(inspectPanel_);
  l->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  objComboBox_ = new QComboBox(inspectPanel_);
  objComboBox_->setObjectName("ObjComboBox");
  top->addWidget(objComboBox_, 1);
  auto* close = new QToolButton(inspectPanel_);
  close->setObjectName("SpeedButton4");
  close->setToolTip("Close inspector");
  close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  connect(close, &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
  top->addWidget(close);
  l->addLayout(top);
  objInspec_ = new TQtPropInspector(inspectPanel_);
  objInspec_->setObjectName("ObjInspec");
  l->addWidget(objInspec_, 1);
  inspectPanel_->setVisible(false);
  inspectPanel_->setMinimumWidth(200);
  // activated fires only on a user's choice, not when the code sets the index.
  connect(objComboBox_, &QComboBox::activated, this,
          [this](int) { GuardHostCall("ObjComboBoxChange", [&] { ObjComboBoxChange(); }); });
  // The MouseButtonPress case of eventFilter refreshes the combo's items. It then lets the press
  // through, so the drop-down still opens.
  objComboBox_->installEventFilter(this);  // the drop-down (ObjComboBoxDropDown)
  // A handler can set CanChange to false to refuse an edit before the inspector applies it.
  objInspec_->Inspector().OnChanging = [this](TPropInspector&, TPropertyEditor& Prop,
                                              bool& CanChange) {
    ObjInspecChanging(Prop, CanChange);
  };
  objInspec_->Inspector().OnChange = [this](TPropInspector&, TPropertyEditor&) {
    ObjInspecChange();
  };
}

void TFitForm::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  const int widths[] = {110, 70, 80, 130, 110, 200};
  // There are six panels. Panel 0 shows the line count and caret, 1 the modified mark, 2 the
  // editor mode, 3 the run state, 4 the file size and 5 the file time. Only the last panel
  // stretches.
  for (int i = 0; i < 6; ++i) {
    auto* l = new QLabel(bar);
    l->setObjectName(QStr("StatusPanel" + std::to_string(i)));
    l->setMinimumWidth(widths[i]);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    bar->addWidget(l, i == 5 ? 1 : 0);
    statusPanels_[std::size_t(i)] = l;
  }
}

void TFitForm::RegisterComponents() {
  // Every named object of the window, for the stored properties.
  for (QObject* o : findChildren<QObject*>()) {
    // If names repeat, the first object found keeps the name.
    const std::string name = StdStr(o->objectName());
    if (!name.empty() && !components_.Find(name)) components_.Add(name, o);
  }
  // The reopen list is not a QObject. It is registered with the window and its own address, so
  // "ReopenFileList.Items" reaches reopenFiles_.
  components_.Add("ReopenFileList", this, &reopenFiles_);
  components_.Add("FilePanel1", Action("FilePanel1"));
  // An empty LeftPanel caption means no memo height is stored, and the readers then fall back to
  // their defaults. FormCreate later fills LDockPanel's caption.
  for (const char* n : {"LeftPanel", "LDockPanel"}) SetComponentCaption(Component(n), "");
}

// Names are looked up in order: registered components first, then actions, then any named
// descendant.
QObject* TFitForm::Component(const std::string& Name) const {
  if (TFormComponent* c = components_.Find(Name)) return c->Object();
  if (QAction* a = Action(Name)) return a;
  return FindNamedObject(this, Name);
}

TCodeEdit& TFitForm::CodeMemo() { return codeMemo_->Edit(); }

// Copies the lines one string each, so the run works on a snapshot of the editor's text.
std::vector<std::string> TFitForm::CodeLines() {
  const TStrings& code = CodeMemo().Lines();
  std::vector<std::string> lines;
  lines.reserve(std::size_t(code.Count()));
  for (int i = 0; i < code.Count(); ++i) lines.push_back(code[i]);
  return lines;
}

// While read-only, EditorModeText reports "Read Only" in status panel 2.
void TFitForm::ShowEditorRunning(bool Running) {
  CodeMemo().SetReadOnly(Running);
  CodeMemo().SetColor(Running ? TColor(0xE1E1E1) : clWindow);
}

void TFitForm::ClearChartFoot() { FitChart().Foot().Text().Clear(); }
TCodeEdit& TFitForm::ResultMemo() { return resultMemo_->Edit(); }
TChart& TFitForm::FitChart() { return static_cast<TChart&>(fitChart_->Chart()); }

// ---- creation -----------------------------------------------------------------

void TFitForm::FormCreate() {
  // The reopen list is cut to ten entries by repeatedly deleting the eleventh. A list of 13 loses
  // three entries.
  programFolder_ = ProgramFolder();
  filePopupMenu_->clear();
  while (reopenFiles_.Count() > 10) reopenFiles_.Delete(10);
  SetActivePageIndex(0);
  RegisterLegacyFileType();
  {
    // The design values of the two lists' Tags stay; only the shown index
    // changes (the restore puts the stored index back).
    for (TSettingName n : {TSettingName::SelectionType, TSettingName::CrossoverType}) {
      // Index 3 is set with signals blocked, so no change handler runs.
      auto* box = settingsPage_->Get<QComboBox>(n);
      const int tag = ComponentTag(box);
      const QSignalBlocker block(box);
      box->setCurrentIndex(3);
      SetComponentTag(box, tag);
    }
  }
  openDialog_->InitialDir = ModelFolder();
  saveDialog_->InitialDir = openDialog_->InitialDir;
  // Stage mode 1 at start pairs with StageCompilerKitAtClose's mode 0 in FormClose.
  StageCompilerKitAtStart();
  highlighter_ = CreateModelHighlighter();
  // The window owns the highlighter, and the destructor detaches it before it is freed.
  CodeMemo().SetHighlighter(highlighter_.get());
  // The printing of both editors: one copy, a boxed and shaded header with
  // the model's name and the page, the print date in the footer, in colour
  // on white.
  codeEditPrint_ = std::make_unique<TCodeEditPrint>();
  codeEditPrint_->SetCopies(1);
  codeEditPrint_->SetColors(true);
  codeEditPrint_->SetColor(clWhite);
  for (THeaderFooter* hf : {static_cast<THeaderFooter*>(&codeEditPrint_->Header()),
                            static_cast<THeaderFooter*>(&codeEditPrint_->Footer())}) {
    hf->DefaultFont().SetName("Arial");
    hf->DefaultFont().SetHeight(-13);
  }
  codeEditPrint_->Header().SetFrameTypes(ftBox | ftShaded);
  // Print fields such as $TITLE$ and $PAGENUM$ are written as placeholders, to be filled in when a
  // page is printed.
  codeEditPrint_->Header().Add("$TITLE$", nullptr, hfaLeft, 1);
  codeEditPrint_->Header().Add("Page $PAGENUM$ of $PAGECOUNT$", nullptr, hfaRight, 1);
  codeEditPrint_->Footer().Add("$DATETIME$", nullptr, hfaRight, 1);
  // The model editor's two completion lists.
  functionCompletion_ = std::make_unique<TCodeCompletionProposal>();
  // Both completion objects are members, so they live as long as the editor they serve.
  SetupFunctionCompletion(*functionCompletion_, CodeMemo());
  keyWordCompletion_ = std::make_unique<TCodeCompletionProposal>();
  SetupKeyWordCompletion(*keyWordCompletion_, CodeMemo());
  const std::string exe = ProgramFile();
  // Both registered types point at this program. FormShow opens a ".mff" argument, and FormPaint
  // opens an ".ssf" one.
  RegisterFileType(".mff", "QuorvaneFile", "Quorvane File", exe, programFolder_ + "Quorvane");
  RegisterFileType(".ssf", "QuorvaneSheetFile", "Quorvane Sheet File", exe,
                   programFolder_ + "Quorvane");
  // The engine's random source is seeded once per window. Runs then draw from it without
  // reseeding.
  SeedEngineRandom();
  // The examples folder is kept in the dock panel's caption, which is a stored property. The
  // storage's restore may replace this value.
  SetComponentCaption(Component("LDockPanel"), ExamplesFolder());

  TCodeEdit& code = CodeMemo();
  code.OnChange = [this](TCustomCodeEdit*) { CodeMemoChange(); };
  code.OnStatusChange = [this](TCustomCodeEdit*, TCodeStatusChanges) { CodeMemoStatusChange(); };
  // Files dropped from other programs open as the model (CodeMemoDropFiles).
  code.SetOptions(code.Options() | eoDropFiles);
  // Drop-files events reach this handler only with eoDropFiles set on the line above.
  code.OnDropFiles = [this](TCustomCodeEdit*, int, int, const std::vector<std::string>& Files) {
    CodeMemoDropFiles(Files);
  };
  code.OnReplaceText = [this](TCustomCodeEdit*, const std::string& Search,
                              const std::string& Replace, int Line, int Column,
                              TCodeReplaceAction& Action) {
    // CodeMemoReplaceText's integer answer becomes the editor's replace action: replace, skip and
    // the like.
    Action = TCodeReplaceAction(CodeMemoReplaceText(Search, Replace, Line, Column));
  };
  // The result chart: no title or legend, the measures written left-aligned
  // in a fixed font under the plot.
  TChart& chart = FitChart();
  // The chart has no title and no legend. The measures are written left-aligned in a fixed font in
  // the foot.
  chart.Title().SetVisible(false);
  chart.Legend().SetVisible(false);
  chart.SetView3D(false);
  chart.Foot().SetAlignment(taLeftJustify);
  chart.Foot().Font().SetName("Courier New");
  // The result text: no gutter and no right margin line.
  ResultMemo().Gutter().SetVisible(false);
  // SetRightEdge(0) removes the right margin line from the result text.
  ResultMemo().SetRightEdge(0);
  for (QWidget* w : {static_cast<QWidget*>(codeMemo_), static_cast<QWidget*>(resultMemo_),
                     static_cast<QWidget*>(fitChart_)})
    w->installEventFilter(this);
  // Tag 1 lets clicks on the function list act in function mode. A run's layout sets 0 while
  // functions are pending.
  SetComponentTag(functionList_, 1);
}

void TFitForm::SetupStorage() {
  // The form window wraps this QMainWindow for the storage and routes its show and close-query
  // hooks to FormShow and FormCloseQuery.
  formWindow_ = std::make_unique<TQtFormWindow>(this, "TFitForm");
  formWindow_->SetMainForm(true);
  formWindow_->ComponentLookup = [this](const std::string& n) { return components_.Lookup(n); };
  formWindow_->OnShow = [this] { FormShow(); };
  formWindow_->OnCloseQuery = [this](bool& CanClose) { CanClose = FormCloseQuery(); };
  storage_ = std::make_unique<TFormStorage>(formWindow_.get());
  // Only the listed paths are saved and restored. A path whose component cannot be looked up has
  // nothing to bind to.
  for (const std::string& n : StoredPropertyNames()) storage_->StoredProps().Add(n);
  storage_->OnRestorePlacement = [this](TFormPlacement&) { FormStorage1RestorePlacement(); };
  // Loaded performs the restore, including the placement hook. All components and hooks must be
  // set before this call.
  storage_->Loaded();
}

// ---- showing ----------------------------------------------------------------

void TFitForm::FormShow() {
  // Show events can repeat, so shown_ limits this to the first show. With no argument a new model
  // opens. A ".mff" argument is opened, and a failed open falls back to a new model. A ".ssf"
  // argument is left to FormPaint.
  if (shown_) return;
  shown_ = true;
  if (args_.empty()) {
    NewActionExecute();
  } else {
    const std::string& name = args_.front();
    if (LowerCase(ExtractFileExt(name)) == ".mff") {
      TBusyCursor busy;
      // Pump(true) bypasses the pump interval, so the wait cursor and the window appear before a
      // slow load.
      Pump(true);
      if (!OpenModel(name)) NewActionExecute();
    }
  }
  // The measure column is titled from panel11_'s Tag. For example, Tag 2 gives "RMSE", and any Tag
  // outside 0 to 2 gives "SSE".
  functionList_->headerItem()->setText(1, QStr(MeasureName(ComponentTag(panel11_))));
  settingsPage_->Control(TSettingName::GaVariantMga)->setVisible(false);
  int height = 0;
  // The stored memo height is used only when it parses to a positive number. The chart keeps at
  // least one pixel.
  if (TryStrToInt(ComponentCaption(leftPanel_), height) && height > 0)
    splitter1_->setSizes({height, std::max(1, splitter1_->height() - height)});
  // The model editor takes the keys a user types first.
  codeMemo_->setFocus(Qt::OtherFocusReason);
  // A zero-delay timer runs FormPaint once the event loop has finished showing the window.
  QTimer::singleShot(0, this, [this] { GuardHostCall("FormPaint", [&] { FormPaint(); }); });
}

// Runs once, and only for an ".ssf" argument. Without the sheet hook the user is told the sheet
// window is missing.
void TFitForm::FormPaint() {
  if (painted_) return;
  painted_ = true;
  if (args_.empty()) return;
  const std::string& name = args_.front();
  if (LowerCase(ExtractFileExt(name)) != ".ssf") return;
  TBusyCursor busy;
  Pump(true);
  if (hooks_.OpenSheetFile)
    hooks_.OpenSheetFile(name);
  else
    Dialogs().MessageBox("The data sheet window is not available in this program.", "Information",
                         mtInformation, mbOK);
}

// The restored reopen list may exceed ten entries again, so it is cut once more. The combo indexes
// are rebuilt from their stored Tags, and the memo height is reapplied. The file browser reopens
// when the Tag written at close was above 0.
void TFitForm::FormStorage1RestorePlacement() {
  while (reopenFiles_.Count() > 10) reopenFiles_.Delete(10);
  settingsPage_->RestoreIndexesFromTags();
  int height = 0;
  if (TryStrToInt(ComponentCaption(leftPanel_), height) && height > 0)
    splitter1_->setSizes({height, std::max(1, splitter1_->height() - height)});
  if (ComponentTag(Action("FilePanel1")) > 0 && hooks_.ToggleFileBrowser)
    hooks_.ToggleFileBrowser();
}

// ---- closing --------------------------------------------------------------------

bool TFitForm::FormCloseQuery() {
  // A close during a run cannot finish here because the search loop is still on the stack. After a
  // "Yes", StopSearch only sets the stop flags, and the model may be saved. Setting closeAfterRun_
  // then lets RunCommand's CloseAfterRun post close() once the run has unwound. This call returns
  // false, and the second close query takes the idle path.
  if (SearchRunning() || inRun_) {
    if (Dialogs().MessageBox("The procedure of optimization is running, stop it?", "Warning",
                             mtWarning, mbYesNo) != mrYes)
      return false;
    StopSearch();
    // A changed model is saved before the window goes. When that save does
    // not happen (its dialog cancelled, the file not written), the search
    // stays stopped and the window stays open with the model, as a close
    // while idle does.
    if (CodeMemo().Modified() && !SaveActionExecute()) return false;
    // The library files are cleaned now, and FormClose cleans them again on the final close.
    CleanLibFilesAtClose();
    // The search loop unwinds first; the window closes when it has.
    closeAfterRun_ = true;
    return false;
  }
  // If the unsaved-changes question is answered with Cancel or a failed save, the window stays
  // open.
  if (!CodeModifiyCheck()) return false;
  // The program ends with the main window: the data sheet window closes
  // first, asking about its unsaved changes.
  if (hooks_.CloseSheet && !hooks_.CloseSheet()) return false;
  // The window closes: changes the user chose not to save go with it.
  CodeMemo().SetModified(false);
  // The browser is closed and its state kept in FilePanel1's Tag, so the next start's restore can
  // reopen it.
  const bool browserOpen = hooks_.FileBrowserOpen && hooks_.FileBrowserOpen();
  if (browserOpen && hooks_.ToggleFileBrowser) hooks_.ToggleFileBrowser();
  SetComponentTag(Action("FilePanel1"), browserOpen ? 1 : 0);
  // The settings file keeps the user's own gene coding, not an exclusive
  // model's.
  settingsPage_->ShowUserCoding();
  return true;
}

void TFitForm::closeEvent(QCloseEvent* e) {
  // FormCloseQuery ran in the placement's hook; the window closes now.
  if (!closing_) {
    // closing_ makes FormClose run once even if close events repeat.
    closing_ = true;
    GuardHostCall("FormClose", [&] { FormClose(); });
  }
  QMainWindow::closeEvent(e);
}

void TFitForm::FormClose() {
  // The library files are cleaned before the compiler kit is staged in its closing mode.
  CleanLibFilesAtClose();
  StageCompilerKitAtClose();
}

bool TFitForm::CodeModifiyCheck() {
  // A hidden window or an unmodified model passes without a question.
  if (!isVisible() || !CodeMemo().Modified()) return true;
  const std::string name = fileName_.empty() ? "Untitled" : ExtractFileName(fileName_);
  const int answer = Dialogs().MessageBox("File \"" + name + "\" has been modified, save it!",
                                          "Confirmation", mtConfirmation, mbYesNoCancel);
  // A box closed without a button (mrNone) counts as Cancel.
  if (answer == mrCancel || answer == mrNone) return false;
  // "Yes" goes on only when the model was saved (the save clears the
  // mark). "No" leaves the changes marked: they are given up when another
  // model has replaced this one (the load clears the mark) or the window
  // closes; an open that fails keeps them, and the next close asks again.
  if (answer == mrYes && !SaveActionExecute()) return false;
  return true;
}

void TFitForm::ExitActionExecute() { close(); }

// ---- status bar ---------------------------------------------------------------

void TFitForm::SetStatus(int Panel, const std::string& Text) {
  // Panel must be 0 to 5, an index into the six labels built in BuildStatusBar.
  statusPanels_[std::size_t(Panel)]->setText(QStr(Text));
}

std::string TFitForm::StatusText(int Panel) const {
  return StdStr(statusPanels_[std::size_t(Panel)]->text());
}

std::string TFitForm::EditorModeText() {
  if (CodeMemo().ReadOnly()) return "Read Only";
  return CodeMemo().InsertMode() ? "Insert" : "Overwrite";
}

void TFitForm::CodeMemoStatusChange() {
  TCodeEdit& code = CodeMemo();
  const TPoint caret = code.CaretXY();
  if (caret.X >= 1 && caret.Y >= 1)
    SetStatus(0, std::to_string(code.Lines().Count()) + Format(" %6d:%3d ", caret.Y, caret.X));
  else
    SetStatus(0, "");
  SetStatus(1, code.Modified() ? "Modified" : "");
  SetStatus(2, EditorModeText());
  // While a search runs, panel 3 keeps SetRunningState's "Running Search..." text.
  if (!SearchRunning()) SetStatus(3, "");
}

void TFitForm::ShowFileInfo(const std::string& Name, bool Show) {
  if (!Show) {
    SetStatus(4, "");
    SetStatus(5, "");
    return;
  }
  const int64_t size = FileSizeOf(Name);
  // A negative size means the file could not be sized, and both file panels are cleared.
  if (size < 0) {
    SetStatus(4, "");
    SetStatus(5, "");
    return;
  }
  // Sizes under 1000 are shown in bytes. Larger sizes are rounded to the nearest thousand: 1499
  // gives (1499+500)/1000 = 1KB, and 1500 gives 2KB.
  SetStatus(4, "Size: " + (size < 1000 ? std::to_string(size) + " Bytes"
                                       : std::to_string((size + 500) / 1000) + "KB"));
  SetStatus(5, "Modified: " + DateTimeToStr(FileModifiedTime(Name)));
}

// ---- keys and pages --------------------------------------------------------------

void TFitForm::FormKeyDown(QKeyEvent* e, bool& Handled) {
  const int key = e->key();
  // Only unmodified keys count. The keypad flag is masked out, so keypad Enter acts like Return.
  const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!plain) return;
  // F9 runs only when idle, and F10 stops only while StopAllowed holds. Esc closes through the
  // normal close query.
  if (key == Qt::Key_F9 && !SearchRunning() && !inRun_) {
    Handled = true;
    RunButtonClick();
  } else if (key == Qt::Key_F10 && StopAllowed()) {
    Handled = true;
    StopButtonClick();
  } else if (key == Qt::Key_Escape) {
    Handled = true;
    ExitActionExecute();
  } else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ActivePageIndex() != 0) {
    // A key of the file browser's list or filter belongs to the browser.
    QWidget* focus = QApplication::focusWidget();
    const std::string focusName = focus ? StdStr(focus->objectName()) : std::string();
    if (focusName == "UiShellList1" || focusName == "FilterBox") return;
    Handled = true;
    if (StopAllowed())
      StopButtonClick();
    else
      RunButtonClick();
  }
}

// The filter is installed application-wide. Keys are taken only for this window, only when no
// popup is open, and only at the focused widget or at the window when nothing has focus. This
// keeps a key propagating to parents from acting twice.
bool TFitForm::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress: {
      auto* w = qobject_cast<QWidget*>(watched);
      if (!w || w->window() != this || QApplication::activePopupWidget()) break;
      // The key reaches the filter once per receiver; only the first counts.
      if (w != QApplication::focusWidget() &&
          !(QApplication::focusWidget() == nullptr && w == this))
        break;
      bool handled = false;
      GuardHostCall("FormKeyDown", [&] { FormKeyDown(static_cast<QKeyEvent*>(e), handled); });
      if (handled) return true;
      break;
    }
    case QEvent::ContextMenu: {
      auto* c = static_cast<QContextMenuEvent*>(e);
      // Context menus of the editor, the result memo and the chart all open the edit popup with
      // the widget's name. Returning true stops the widget's own menu.
      if (watched == codeMemo_ || watched == resultMemo_ || watched == fitChart_) {
        ShowPopup(StdStr(watched->objectName()), editPopupMenu_, c->globalPos());
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress:
      if (watched == objComboBox_)
        GuardHostCall("ObjComboBoxDropDown", [&] { ObjComboBoxDropDown(); });
      break;
    default:
      break;
  }
  return QMainWindow::eventFilter(watched, e);
}

void TFitForm::ShowPopup(const std::string& Name, QMenu* Menu, const QPoint& Global) {
  popupComponent_ = Name;
  // exec blocks until the menu closes. The menu's aboutToShow handler and any chosen command run
  // inside it while popupComponent_ is set.
  Menu->exec(Global);
  // The commands of the menu ran inside exec; the keyboard's commands act
  // on the focused control again.
  popupComponent_.clear();
}

int TFitForm::ActivePageIndex() const { return pages_->PageControl().ActivePageIndex(); }

void TFitForm::SetActivePageIndex(int Index) {
  TUiPageControl& pages = pages_->PageControl();
  // Any negative index selects the last page, which is the results page in a run.
  if (Index < 0) Index = pages.PageCount() - 1;
  pages.SetActivePageIndex(Index);
}

void TFitForm::Program1Click() {
  const std::pair<const char*, const char*> pairs[] = {{"Run1", "RunButton"},
                                                       {"Stop1", "StopButton"},
                                                       {"ResumeBT", "ResumeBT1"},
                                                       {"D23Analysis", "charttestbt"}};
  // The menu item is enabled exactly when its toolbar button is. There are four pairs.
  for (const auto& [item, button] : pairs)
    Action(item)->setEnabled(Get<QToolButton>(button)->isEnabled());
}

void TFitForm::ShowSheetActionExecute() {
  bool created = false;
  // Without the hook, the user gets a message and nothing else happens.
  if (!hooks_.ShowSheet) {
    Dialogs().MessageBox("The data sheet window is not available in this program.", "Information",
                         mtInformation, mbOK);
    return;
  }
  // The wait cursor stands until ShowSheet returns. ShowSheet can set created to report that it
  // made the window.
  TBusyCursor busy;
  hooks_.ShowSheet(created);
}

std::string TFitForm::MeasureName(int Measure) {
  // Cases 0 to 2 give "R", "DC" and "RMSE". Every other value, 3 and out-of-range values alike,
  // gives "SSE".
  switch (Measure) {
    case 0:
      return "R";
    case 1:
      return "DC";
    case 2:
      return "RMSE";
    default:
      return "SSE";
  }
}

}  // namespace qv
