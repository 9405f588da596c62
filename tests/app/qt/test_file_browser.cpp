// The file browser beside the main window (offscreen or under Xvfb,
// dialogs scripted): the filter and the filter list kept for the next
// start, a file added to the folder showing up after the hold-back, opening
// a model in the main window (and not asking for the open one), rename
// that never replaces and refuses separators, delete to the trash that
// keeps the editor's modified state, favourites with their exact paths and
// edited in the input form's folder page (centred on its owner), the root
// folder's items opened by their own paths, the browser's context menu on
// a right click and on the keys, and docking, floating and where it floats.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "MainWindowFixture.h"
#include "app/AppControls.h"
#include "app/FileUnit.h"
#include "app/InputFormHooks.h"
#include "app/PFMainUnit.h"
#include "app/spread/qt/TestUnit.h"
#include "controls/UiShellList.h"
#include "controls/qt/QtUiShell.h"
#include "editor/CodeEdit.h"
#include "editor/qt/QtCodeCompletionProposal.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/QtServices.h"
#include "support/KitAppUtils.h"
#include "support/qt/QtPropInsp.h"

namespace qv {
// The chart classes' registration (chart/VuzIduro.h, whose chart headers
// clash with the list view's alignment names).
void RegisterChartClasses();
namespace {

const std::string kLinear =
    std::string(QV_SOURCE_DIR) + "/examples/Regression Curve Fit/Linear Fit.mff";

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class FileBrowserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::TMainWindowFixture::SetUpWindowSuite("file_browser"); }
  void SetUp() override {
    FormatSettings() = TFormatSettings::Invariant();
    SetDialogService(&dialogs);
    DeleteFile(GetDefaultIniName());
    work = std::string(QV_BINARY_DIR) + "/file_browser_files";
    std::filesystem::remove_all(work);
    ForceDirectories(work + "/sub & more");
    std::filesystem::copy_file(kLinear, work + "/a.mff");
    WriteText(work + "/b.txt", "text\n");
    WriteText(work + "/c.mff", "// c\n");
    main = std::make_unique<TFitForm>();
    main->show();
    QApplication::processEvents();
    browser = std::make_unique<TFileBrowser>(*main);
  }
  void TearDown() override {
    browser.reset();
    main->CodeMemo().SetModified(false);
    main->close();
    main.reset();
    SetDialogService(nullptr);
  }
  TFileForm& Open() {
    if (!browser->IsOpen()) browser->FilePanel1Click();
    TFileForm& f = *browser->Form();
    f.SetFolder(work);
    EXPECT_TRUE(WaitFor([&] { return f.Folder() == work && !Names().empty(); }));
    return f;
  }
  // Runs the event loop until Ready holds (at most Ms); whether it does.
  static bool WaitFor(const std::function<bool()>& Ready, int Ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!Ready()) {
      if (t.elapsed() > Ms) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  TListItem* Item(const std::string& name) {
    TListItems& items = browser->Form()->ShellList().Items();
    for (int i = 0; i < items.Count(); ++i)
      if (Name(items.Item(i)) == name) return &items.Item(i);
    return nullptr;
  }
  // The middle of an item's label in the list's viewport, once laid out.
  QPoint LabelPoint(const std::string& name) {
    QPoint at;
    EXPECT_TRUE(WaitFor([&] {
      TListItem* item = Item(name);
      if (!item || !browser->Form()->UiShellList1->isVisible()) return false;
      const TRect r = item->DisplayRect(drLabel);
      at = QPoint(r.Left + 4, (r.Top + r.Bottom) / 2);
      return r.Right > r.Left;
    }));
    return at;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    TListItems& items = browser->Form()->ShellList().Items();
    for (int i = 0; i < items.Count(); ++i) v.push_back(Name(items.Item(i)));
    return v;
  }
  static std::string Name(TListItem& item) {
    TUiShellListData* d = TUiCustomShellList::ItemData(item);
    return d ? d->DisplayName() : std::string();
  }
  bool Shows(const std::string& name) {
    for (const std::string& n : Names())
      if (n == name) return true;
    return false;
  }
  void Select(const std::string& name) {
    TListItems& items = browser->Form()->ShellList().Items();
    for (int i = 0; i < items.Count(); ++i) {
      TListItem& it = items.Item(i);
      it.SetSelected(Name(it) == name);
      if (Name(it) == name) it.SetFocused(true);
    }
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& e : dialogs.Log())
      if (e.Kind == "Message") m.push_back(e.Text);
    return m;
  }

  TScriptedDialogs dialogs;
  std::unique_ptr<TFitForm> main;
  std::unique_ptr<TFileBrowser> browser;
  std::string work;
};

TEST_F(FileBrowserTest, FilterAppliesAndTypedFiltersAreKept) {
  TFileForm& f = Open();
  EXPECT_TRUE(Shows("a.mff"));
  EXPECT_TRUE(Shows("c.mff"));
  EXPECT_FALSE(Shows("b.txt"));
  EXPECT_EQ(StdStr(f.windowTitle()), "File Browse");
  // The list's items give the filter between "." and ")".
  f.FilterBox->setCurrentText("Text Files (*.txt)");
  f.FilterBoxChange();
  EXPECT_TRUE(WaitFor([&] { return Shows("b.txt"); }));
  EXPECT_EQ(f.ShellList().FileFilter(), "*.txt");
  EXPECT_TRUE(Shows("b.txt"));
  EXPECT_FALSE(Shows("a.mff"));
  // A typed filter is kept in the list for the next start.
  f.FilterBox->setCurrentText("*.DAT");
  browser->FilePanel1Click();  // closes
  EXPECT_FALSE(browser->IsOpen());
  TFileForm& again = Open();
  EXPECT_GE(again.FilterBox->findText("*.dat"), 3);
  EXPECT_EQ(StdStr(again.FilterBox->currentText()), "*.dat");
  EXPECT_EQ(again.ShellList().FileFilter(), "*.dat");
  EXPECT_LE(again.FilterBox->count(), 10);
}

TEST_F(FileBrowserTest, FileAddedToTheFolderShowsAfterTheHoldBack) {
  Open();
  ASSERT_FALSE(Shows("new.mff"));
  WriteText(work + "/new.mff", "// new\n");
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(WaitFor([&] { return Shows("new.mff"); }, 6000));
  // Within twice the unfocused hold-back.
  EXPECT_LT(t.elapsed(), 4500);
}

TEST_F(FileBrowserTest, DoubleClickOpensAModelAndTheOpenOneWithoutAsking) {
  TFileForm& f = Open();
  Select("a.mff");
  f.UiShellList1DblClick();
  EXPECT_EQ(main->FileName(), work + "/a.mff");
  EXPECT_EQ(StdStr(main->windowTitle()), "Quorvane - [" + work + "/a.mff]");
  EXPECT_TRUE(Messages().empty());
  // The open model again, unchanged: no question.
  f.UiShellList1DblClick();
  EXPECT_TRUE(Messages().empty());
  // Changed: the save question comes first; Cancel keeps the edits.
  main->CodeMemo().SetModified(true);
  dialogs.PushResult(mrCancel);
  f.UiShellList1DblClick();
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(main->CodeMemo().Modified());
  // Enter in the list opens too.
  main->CodeMemo().SetModified(false);
  Select("c.mff");
  EXPECT_TRUE(f.FormKeyDown(Qt::Key_Return, true, false));
  EXPECT_EQ(main->FileName(), work + "/c.mff");
}

// No to the save question, then a model that cannot be read (a damaged
// collection): the editor keeps its text and its changes' mark, so the
// next close asks about them. (No cleared the mark, and the changes were
// given up with no other model in their place.)
TEST_F(FileBrowserTest, NoThenAModelThatCannotBeReadKeepsTheEditorsChanges) {
  WriteText(work + "/damaged.mff", std::string("&*\x01\x02\x03\x04\x05\x06\x07\x08\xff\xff", 12));
  TFileForm& f = Open();
  ASSERT_TRUE(main->OpenModel(work + "/a.mff"));
  main->CodeMemo().SetCaretXY(TPoint(1, 1));
  main->CodeMemo().SetSelText("// edited\n");
  const std::string first = main->CodeMemo().Lines()[0];
  dialogs.PushResult(mrNo);
  Select("damaged.mff");
  f.UiShellList1DblClick();
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], "File \"a.mff\" has been modified, save it!");
  EXPECT_NE(Messages()[1].find("damaged.mff"), std::string::npos) << Messages()[1];
  EXPECT_TRUE(main->CodeMemo().Modified());
  EXPECT_EQ(main->CodeMemo().Lines()[0], first);
  EXPECT_EQ(main->FileName(), work + "/a.mff");
}

// While a run of the main window reads its model (before its search, with
// the browser's controls still enabled), a double click opens nothing: the
// run keeps the model it reads. (The other model came in, and the run's
// results and Resume went on with a model the editor no longer showed.)
TEST_F(FileBrowserTest, NothingOpensWhileARunReadsTheModel) {
  // A model long enough to read that the window handles events meanwhile.
  std::string text = "variables x, y;\n";
  for (int i = 0; i < 300000; ++i) text += "parameter p" + std::to_string(i) + " [0, 1];\n";
  text += "function y = p0*x;\ndata;\n1 2\n2 3\n3 4\n";
  const std::string model = work + "/many.mff";
  WriteText(model, text);
  TFileForm& f = Open();
  ASSERT_TRUE(main->OpenModel(model));
  std::string during;
  auto* timer = new QTimer(main.get());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, main.get(), [&, timer] {
    if (main->Get<QToolButton>("RunButton")->isEnabled()) return;  // not in the run yet
    timer->stop();
    Select("a.mff");
    f.UiShellList1DblClick();
    during = main->FileName();
    dialogs.PushResult(mrYes);
    main->StopButtonClick();
  });
  timer->start();
  main->RunButtonClick();
  EXPECT_EQ(during, model);
  EXPECT_EQ(main->FileName(), model);
  EXPECT_EQ(main->CodeMemo().Lines()[0], "variables x, y;");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Are you sure to stop optimal search!"});
}

TEST_F(FileBrowserTest, MouseDoubleClickOnAModelOpensItInTheMainWindow) {
  TFileForm& f = Open();
  f.SetViewStyle(3);
  const QPointF at = LabelPoint("a.mff");
  QWidget* list = f.UiShellList1->viewport();
  const QPointF global = list->mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, at, global, Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(list, &e);
  }
  EXPECT_TRUE(WaitFor([&] { return main->FileName() == work + "/a.mff"; }));
  EXPECT_TRUE(Messages().empty());
  ASSERT_TRUE(f.grab().save(QStr(std::string(QV_BINARY_DIR) + "/file-browser.png"), "PNG"));
}

TEST_F(FileBrowserTest, RightClickAndTheMenuKeysShowTheBrowsersMenu) {
  TFileForm& f = Open();
  f.SetViewStyle(3);
  // Its items, in order.
  std::vector<std::string> names;
  for (QAction* a : f.ShellMenu->actions())
    if (!a->isSeparator()) names.push_back(StdStr(a->objectName()));
  EXPECT_EQ(names,
            (std::vector<std::string>{"Open1", "OneLeveUpAction", "RenameAction", "DelShellFile",
                                      "IconView1", "ListView1", "ReportView1", "SmallIconView1"}));
  // A right click on an item selects it and brings the menu up, the view
  // in use checked.
  QWidget* list = f.UiShellList1->viewport();
  const QPoint at = LabelPoint("c.mff");
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, QPointF(at), QPointF(list->mapToGlobal(at)), Qt::RightButton,
                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(list, &e);
  }
  ASSERT_TRUE(WaitFor([&] { return f.ShellMenu->isVisible(); }));
  EXPECT_EQ(f.SelectedPath(), work + "/c.mff");
  for (const char* view : {"IconView1", "ListView1", "ReportView1", "SmallIconView1"})
    EXPECT_EQ(f.ShellMenu->findChild<QAction*>(view)->isChecked(),
              std::string(view) == "ReportView1")
        << view;
  // Its Rename asks for the name and renames to the one typed.
  TScriptedDialogs::TAnswer answer;
  answer.Value = "renamed.mff";
  dialogs.Push(answer);
  f.ShellMenu->findChild<QAction*>("RenameAction")->trigger();
  f.ShellMenu->hide();
  ASSERT_FALSE(dialogs.Log().empty());
  EXPECT_EQ(dialogs.Log().back().Text, "Enter New File Name");
  EXPECT_TRUE(FileExists(work + "/renamed.mff"));
  EXPECT_FALSE(FileExists(work + "/c.mff"));
  EXPECT_TRUE(WaitFor([&] { return Shows("renamed.mff"); }));

  // Its other items: Open goes into a folder, One Level Up out of it, the
  // views switch the list, Delete asks first.
  Select("sub & more");
  f.ShellMenu->findChild<QAction*>("Open1")->trigger();
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == work + "/sub & more"; }));
  f.ShellMenu->findChild<QAction*>("OneLeveUpAction")->trigger();
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == work && Shows("a.mff"); }));
  const std::pair<const char*, TViewStyle> views[] = {
      {"IconView1", vsIcon}, {"ListView1", vsList}, {"ReportView1", vsReport}};
  for (const auto& [view, style] : views) {
    f.ShellMenu->findChild<QAction*>(view)->trigger();
    EXPECT_EQ(f.ShellList().ViewStyle(), style) << view;
  }
  dialogs.PushResult(mrNo);
  Select("a.mff");
  f.ShellMenu->findChild<QAction*>("DelShellFile")->trigger();
  EXPECT_EQ(dialogs.Log().back().Text, "Are you sure to delete selected file/folder?");
  EXPECT_TRUE(FileExists(work + "/a.mff"));

  // The menu key and Shift+F10 in the list bring it up for the selection,
  // the small icons checked now.
  f.SetViewStyle(1);
  Select("a.mff");
  f.UiShellList1->setFocus();
  for (auto [key, modifiers] :
       {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
    ASSERT_FALSE(f.ShellMenu->isVisible());
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(f.UiShellList1, &press);
    ASSERT_TRUE(WaitFor([&] { return f.ShellMenu->isVisible(); })) << key;
    EXPECT_TRUE(f.ShellMenu->findChild<QAction*>("SmallIconView1")->isChecked());
    EXPECT_EQ(f.SelectedPath(), work + "/a.mff");
    f.ShellMenu->hide();
  }
}

TEST_F(FileBrowserTest, DocksAndFloatsAsTheUserChoosesAndKeepsTheChoice) {
  QDockWidget* dock = main->DockPanel();
  ASSERT_NE(dock, nullptr);
  // The first time it floats beside the main window, clear of its menu and
  // tool bar, on the screen.
  TFileForm& f = Open();
  EXPECT_EQ(dock->widget(), &f);
  EXPECT_TRUE(dock->isFloating());
  EXPECT_TRUE(dock->isVisible());
  EXPECT_EQ(StdStr(dock->windowTitle()), "File Browse");
  const QRect placed = dock->frameGeometry();
  auto global = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  EXPECT_FALSE(placed.intersects(global(main->menuBar())));
  for (QToolBar* bar : main->findChildren<QToolBar*>()) {
    if (bar->isVisible() && bar->window() == main.get()) {
      EXPECT_FALSE(placed.intersects(global(bar)))
          << StdStr(bar->objectName()) << " " << global(bar).y() << "+" << bar->height() << " "
          << placed.y();
    }
  }
  EXPECT_TRUE(main->screen()->availableGeometry().contains(placed));
  EXPECT_FALSE(main->DockFlag());

  // Where the user moved it, it floats the next time.
  dock->move(placed.topLeft() + QPoint(7, 5));
  const QRect moved = dock->frameGeometry();
  browser->FilePanel1Click();
  EXPECT_FALSE(browser->IsOpen());
  EXPECT_FALSE(dock->isVisible());
  Open();
  EXPECT_TRUE(dock->isFloating());
  EXPECT_EQ(dock->frameGeometry(), moved);

  // Dropped on the main window's left edge it docks there; the choice and
  // the width the user gives it hold for the next time.
  dock->setFloating(false);
  EXPECT_TRUE(main->DockFlag());
  EXPECT_EQ(main->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
  // Before the user chose a width, the default one.
  EXPECT_TRUE(WaitFor([&] { return dock->width() == 180; })) << dock->width();
  const int width = dock->width() + 60;
  main->resizeDocks({dock}, {width}, Qt::Horizontal);
  ASSERT_TRUE(WaitFor([&] { return dock->width() == width; }));
  main->LSplitterMoved();
  EXPECT_EQ(main->DockWidth(), width);
  browser->FilePanel1Click();
  Open();
  EXPECT_FALSE(dock->isFloating());
  EXPECT_TRUE(WaitFor([&] { return dock->width() == width; }));

  // Its title bar's close button closes the browser as the menu does.
  dock->close();
  EXPECT_TRUE(WaitFor([&] { return !browser->IsOpen(); }));
  Open();
  EXPECT_FALSE(dock->isFloating());

  // Floated again, it stays floating; the main window keeps the choice in
  // its settings.
  dock->setFloating(true);
  EXPECT_FALSE(main->DockFlag());
  browser.reset();
  main->close();
  TIniSettings ini(GetDefaultIniName());
  EXPECT_EQ(ini.ReadString("TFitForm", "LSplitter_Tag", ""), "0");
  EXPECT_EQ(ini.ReadString("TFitForm", "LDockPanel_Tag", ""), std::to_string(width));
}

TEST_F(FileBrowserTest, RenameNeverReplacesAndFollowsTheOpenModel) {
  TFileForm& f = Open();
  Select("a.mff");
  f.UiShellList1DblClick();
  struct Case {
    std::string name, message;
  } refused[] = {{"c.mff", "File of \"c.mff\" existed, try anothre name!"},
                 {"x/y.mff", "\"x/y.mff\" is not a valid file name."}};
  for (const Case& c : refused) {
    dialogs.ClearLog();
    TScriptedDialogs::TAnswer a;
    a.Value = c.name;
    dialogs.Push(a);
    Select("a.mff");
    f.RenameActionExecute();
    ASSERT_EQ(Messages().size(), 1u) << c.name;
    EXPECT_EQ(Messages()[0], c.message);
    EXPECT_TRUE(FileExists(work + "/a.mff"));
    EXPECT_EQ(FileSizeOf(work + "/c.mff"), 5);
  }
  TScriptedDialogs::TAnswer a;
  a.Value = "renamed.mff";
  dialogs.Push(a);
  Select("a.mff");
  f.RenameActionExecute();
  EXPECT_FALSE(FileExists(work + "/a.mff"));
  EXPECT_TRUE(FileExists(work + "/renamed.mff"));
  EXPECT_EQ(main->FileName(), work + "/renamed.mff");
  EXPECT_EQ(StdStr(main->windowTitle()), "Quorvane - [" + work + "/renamed.mff]");
}

TEST_F(FileBrowserTest, DeleteGoesToTheTrashAndKeepsTheEditorsChanges) {
  TFileForm& f = Open();
  Select("a.mff");
  f.UiShellList1DblClick();
  main->CodeMemo().SetModified(true);
  // No: nothing happens.
  dialogs.PushResult(mrNo);
  Select("a.mff");
  f.DelShellFileExecute();
  EXPECT_TRUE(FileExists(work + "/a.mff"));
  dialogs.PushResult(mrYes);
  Select("a.mff");
  f.DelShellFileExecute();
  EXPECT_FALSE(FileExists(work + "/a.mff"));
  const std::string trash = std::string(getenv("XDG_DATA_HOME")) + "/Trash";
  EXPECT_TRUE(FileExists(trash + "/files/a.mff"));
  EXPECT_TRUE(FileExists(trash + "/info/a.mff.trashinfo"));
  // The editor's unsaved text is still marked as changed.
  EXPECT_TRUE(main->CodeMemo().Modified());
  EXPECT_EQ(dialogs.Log()[dialogs.Log().size() - 1].Text,
            "Are you sure to delete selected file/folder?");
  std::filesystem::remove_all(trash);
}

TEST_F(FileBrowserTest, FavouritesKeepTheirPathsExactly) {
  TFileForm& f = Open();
  ASSERT_GE(f.LBox.size(), 5u);
  EXPECT_NE(f.LBox[4].find("Regression Curve Fit"), std::string::npos);
  const std::string odd = work + "/sub & more";
  f.LBox = {odd, work + "/gone"};
  f.FolderMenuPopup();
  const QList<QAction*> actions = f.FolderMenu->actions();
  ASSERT_EQ(actions.size(), 4);  // two folders, the separator, Edit
  EXPECT_EQ(StdStr(actions[0]->data().toString()), odd);
  EXPECT_EQ(StdStr(actions[0]->text()), work + "/sub && more");
  actions[0]->trigger();
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == odd; }));
  f.FolderMenuPopup();
  EXPECT_TRUE(f.FolderMenu->actions()[0]->isChecked());
  // A folder that has gone is reported and dropped.
  f.OpenFavouriteFolder(work + "/gone");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "The folder of \"" + work + "/gone\" does not existed!");
  EXPECT_EQ(f.LBox, std::vector<std::string>{odd});
  // Editing: the ticked folder becomes the favourites button's.
  f.EditFavourites = [&](std::vector<std::string>& folders, int& ticked) {
    folders.push_back(work);
    ticked = 1;
    return true;
  };
  f.Edit1Click();
  EXPECT_EQ(f.LBox, (std::vector<std::string>{odd, work}));
  EXPECT_EQ(f.FPanelCaption, work);
  f.SetFolder(odd);
  f.ToolButton3Click();
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == work; }));
}

TEST_F(FileBrowserTest, FavouritesAreEditedInTheFolderSelectionForm) {
  ConnectInputForm(main->Hooks());
  TFileForm& f = Open();
  const std::string sub = work + "/sub & more";
  f.LBox = {work, sub};
  f.FPanelCaption = sub;
  std::string title;
  QRect shown, owner;
  main->activateWindow();
  ASSERT_TRUE(WaitFor([&] { return QApplication::activeWindow() == main.get(); }));
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TTestForm*>(QApplication::activeModalWidget());
    if (!form) {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
      return;
    }
    title = form->windowTitle().toStdString();
    shown = form->frameGeometry();
    owner = main->frameGeometry();
    EXPECT_EQ(form->ListBox1->count(), 2);
    EXPECT_EQ(form->ListBox1->item(1)->checkState(), Qt::Checked);
    form->ListBox1->item(0)->setCheckState(Qt::Checked);
    TScriptedDialogs::TAnswer a;
    a.Value = "/";
    dialogs.Push(a);
    form->AddButtonClick();
    form->accept();
  });
  f.Edit1Click();
  EXPECT_EQ(title, "Folder Selection");
  // Centred on the window it was opened from.
  EXPECT_LE((shown.center() - owner.center()).manhattanLength(), 6)
      << shown.x() << "," << shown.y() << " in " << owner.x() << "," << owner.y();
  EXPECT_EQ(f.LBox, (std::vector<std::string>{work, sub, "/"}));
  EXPECT_EQ(f.FPanelCaption, work);
  // The favourites menu lists them, the ticked one checked when open.
  f.SetFolder(work);
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == work; }));
  f.FolderMenuPopup();
  const QList<QAction*> actions = f.FolderMenu->actions();
  ASSERT_EQ(actions.size(), 5);
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_FALSE(actions[1]->isChecked());
}

TEST_F(FileBrowserTest, RootFolderItemsHaveTheirOwnPaths) {
  TFileForm& f = Open();
  f.FilterBox->setCurrentText("*.*");
  f.FilterBoxChange();
  f.SetFolder("/");
  ASSERT_TRUE(WaitFor([&] { return Shows("usr"); }));
  Select("usr");
  EXPECT_EQ(f.SelectedPath(), "/usr");
  f.Open1Click();
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == "/usr"; }));
  f.OneLeveUpActionExecute();
  EXPECT_TRUE(WaitFor([&] { return f.Folder() == "/"; }));
  // Views from the menu's tags and the check mark.
  f.IconView1Click(2);
  f.ShellMenuPopup();
  EXPECT_EQ(f.ShellList().ViewStyle(), vsReport);
  EXPECT_TRUE(f.ShellMenu->findChild<QAction*>("ReportView1")->isChecked());
  EXPECT_FALSE(f.ShellMenu->findChild<QAction*>("IconView1")->isChecked());
}

TEST_F(FileBrowserTest, ControlsFollowTheSearchState) {
  TFileForm& f = Open();
  browser->EnableControls(false);
  EXPECT_FALSE(f.UiShellList1->isEnabled());
  EXPECT_FALSE(f.FilterBox->isEnabled());
  browser->EnableControls(true);
  EXPECT_TRUE(f.UiShellList1->isEnabled());
  // The folder shown is where the browser opens next time.
  EXPECT_EQ(main->BrowserFolder(), work);
}

}  // namespace
}  // namespace qv
