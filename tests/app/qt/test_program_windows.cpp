// The program's windows as main builds them (CreateProgramWindows): every
// hook a window exposes is set by the program's own wiring, so no command
// of the shipped program is left without its window or falls back on a
// stand-in; and every report through which a library of the data sheet
// tells of a loss, a skipped record or a fallback reaches the user.
#include <QPointer>
#include <QTimer>
#include <functional>

#include "SpreadTestSupport.h"
#include "app/PFMainUnit.h"
#include "app/ProgramWindows.h"
#include "app/SettingsPage.h"
#include "chart/VeZazera.h"
#include "editor/CodeEditDialogs.h"
#include "grid/qt/QtXLGrid.h"
#include "tests/app/qt/MainWindowFixture.h"

namespace qv {
namespace {

class ProgramWindowsTest : public test::TMainWindowFixture {
 public:
  static void SetUpTestSuite() { SetUpWindowSuite("program_windows"); }

 protected:
  void SetUp() override { SetUpWindow("program_windows"); }
  void TearDown() override {
    if (windows) {
      windows->Form->CodeMemo().SetModified(false);
      windows->Form->close();
      windows.reset();
    }
    TMainWindowFixture::TearDown();
  }
  std::unique_ptr<TProgramWindows> windows;
};

TEST_F(ProgramWindowsTest, EveryHookOfTheMainWindowIsSet) {
  windows = CreateProgramWindows({});
  TFitForm& main = *windows->Form;
  std::size_t listed = 0;
  main.Hooks().ForEach([&](const char* name, const auto& hook) {
    ++listed;
    EXPECT_TRUE(static_cast<bool>(hook)) << name << " is not set by the program";
  });
  // The list holds every member of the hooks.
  EXPECT_EQ(listed * sizeof(std::function<void()>), sizeof(TFitFormHooks));

  // The search commands show the editor's own dialogs.
  using TSearchRunner = bool (*)(TTextReplaceDialog&, bool);
  using TConfirmRunner = int (*)(TConfirmReplaceDialog&);
  ASSERT_TRUE(main.RunSearchDialog);
  ASSERT_TRUE(main.ConfirmReplace);
  ASSERT_NE(main.RunSearchDialog.target<TSearchRunner>(), nullptr);
  EXPECT_EQ(*main.RunSearchDialog.target<TSearchRunner>(), &ShowSearchDialog);
  ASSERT_NE(main.ConfirmReplace.target<TConfirmRunner>(), nullptr);
  EXPECT_EQ(*main.ConfirmReplace.target<TConfirmRunner>(), &ShowConfirmReplace);

  // The settings page reports to the window.
  EXPECT_TRUE(main.SettingsPage().IsActivePage);
  EXPECT_TRUE(main.SettingsPage().OnPopulationChanged);
}

// The data sheet of the shipped program: every worksheet its document reads
// or writes has its stream report read, every workbook it reads or writes
// has its messages taken, and each reaches the user as the document's own
// warning once the file is done; and each data sheet window the program
// makes converts in its engine's current number base. Each road is run
// with a file that makes its library report, so a road that leaves its
// report unread, or a window whose base is left to a stand-in, fails here.
TEST_F(ProgramWindowsTest, EveryWarningHookOfTheDataSheetIsSet) {
  windows = CreateProgramWindows({});
  TFitForm& main = *windows->Form;
  bool created = false;
  ASSERT_NE(main.Hooks().ShowSheet(created), nullptr);
  ASSERT_NE(SpreadForm, nullptr);
  TSpreadForm& sheet = *SpreadForm;
  TSpreadDocument& doc = sheet.Document();

  // A chart stream's obsolete property is told in the program's own box.
  EXPECT_TRUE(TChartValueList::ShowMessageHook)
      << "the chart value list's message (ShowMessageHook) reaches nobody";
  // The sheet streams' reports (OnStreamWarning) and the workbook's
  // messages (OnMessage) are checked below by every road that raises one.

  // The Tools menu's number base is the engine's, as it is when used.
  ASSERT_TRUE(sheet.NumberBase) << "the data sheet's number base is left to a stand-in";
  for (int base : {3, 8, 10}) {
    main.Engine().Model.GeneBase = base;
    EXPECT_EQ(sheet.NumberBase(), base);
  }
  main.Engine().Model.GeneBase = 3;
  doc.NewDocument(1);
  sheet.PutCell(0, 0, "11");
  sheet.MDIGrid->Grid().SetCurCell(0, 0);
  sheet.ConvertCommand(bcBinToOct);
  EXPECT_EQ(Clipboard().AsText(), "4\r\n");
  // So does the population's own window (View Chromosomes).
  int populationBase = -1;
  QTimer look;
  look.setInterval(10);
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* population = qobject_cast<TSpreadForm*>(w);
      if (!population || population == SpreadForm || !population->isVisible()) continue;
      populationBase = population->NumberBase ? population->NumberBase() : 0;
      look.stop();
      population->close();
    }
  });
  look.start();
  main.Engine().Model.GeneBase = 7;
  main.Hooks().ShowChromosomes({{"1", "2"}});
  EXPECT_EQ(populationBase, 7);

  const std::string ssf = work + "unknown-cell.ssf", ogy = work + "unknown-cell.ogy";
  test::WriteUnknownCellFile(ssf, false);
  test::WriteUnknownCellFile(ogy, true);
  const std::string wide = work + "wide.xls";
  writeFileAtomic(wide, test::WorkbookPastColumnIV());
  const std::string skipped = "1 cell(s) of an unknown cell type were skipped.";
  const std::string leftOut = "2 cell(s) past column IV were left out: a sheet holds 256 columns";
  struct TRoad {
    const char* name;
    std::function<void()> run;
    std::string warning;
    bool modified;  // after the road: a save that lost something stays modified
  };
  const TRoad roads[] = {
      {"save .ssf",
       [&] {
         doc.NewDocument(1);
         doc.Worksheet(1)->SetCellText(0, 0, "a\xFF b");
         doc.SaveSsf(work + "lossy.ssf");
       },
       "1 text(s) hold bytes that are no UTF-8 text; they were saved with \"?\" in their place.",
       true},
      {"load .ssf", [&] { doc.LoadSsf(ssf, false); }, skipped, false},
      {"append .ssf", [&] { doc.AppendSsf(ssf, false); }, skipped, true},
      {"load .ogy", [&] { doc.LoadSsf(ogy, true); }, skipped, false},
      {"append .ogy", [&] { doc.AppendSsf(ogy, true); }, skipped, true},
      {"save .xls",
       [&] {
         doc.NewDocument(1);
         doc.SetModified(false);
         doc.Worksheet(1)->SetCellText(0, 0, std::string(70000, 'a'));
         doc.SaveXls(work + "long.xls");
       },
       "1 text(s) longer than 65535 characters were cut to fit in the Excel 97 file", true},
      {"save .xls sheet name",
       [&] {
         doc.NewDocument(1);
         doc.SetModified(false);
         doc.Tree().Rename(doc.Tree().Item(1), "Messungen aus dem Labor vom 12. Mai");
         doc.SaveXls(work + "named.xls");
       },
       "Sheet name \"Messungen aus dem Labor vom 12. Mai\" was cut to \"Messungen aus dem Labor "
       "vom 12.\": Excel takes at most 31 characters",
       true},
      {"save text",
       [&] {
         doc.NewDocument(2);
         doc.SetModified(true);
         doc.Worksheet(2)->SetCellText(0, 0, "two");
         doc.SaveText(work + "one.txt");
       },
       "Only the worksheet \"Sheet1\" was saved: a text file holds one worksheet. Not saved: "
       "\"Sheet2\".",
       true},
      {"load .xls", [&] { ASSERT_TRUE(doc.LoadXls(wide)); }, leftOut, false},
      {"append .xls", [&] { ASSERT_TRUE(doc.AppendXls(wide)); }, leftOut, true},
  };
  for (const TRoad& road : roads) {
    SCOPED_TRACE(road.name);
    dialogs.ClearLog();
    road.run();
    ASSERT_EQ(dialogs.Log().size(), 1u) << "the library's report did not reach the user";
    const auto& shown = dialogs.Log().front();
    EXPECT_EQ(shown.Kind, "Message");
    EXPECT_EQ(shown.Caption, "Warning");
    EXPECT_EQ(shown.Type, mtWarning);
    EXPECT_EQ(shown.Text, road.warning);
    EXPECT_EQ(doc.Modified(), road.modified);
  }
  doc.SetModified(false);
}

// The model editor has the keyboard when the window first shows, so a user
// types into the model without clicking it first.
TEST_F(ProgramWindowsTest, TheModelEditorHasTheKeysWhenTheWindowShows) {
  windows = CreateProgramWindows({});
  TFitForm& main = *windows->Form;
  main.show();
  QWidget* editor = main.findChild<QWidget*>("CodeMemo");
  ASSERT_NE(editor, nullptr);
  // The window's focus child: the widget that has the keys whenever the
  // window is active.
  QWidget* focus = main.focusWidget();
  EXPECT_TRUE(focus == editor || editor->isAncestorOf(focus))
      << (focus ? focus->objectName().toStdString() : std::string("no widget"));
}

}  // namespace
}  // namespace qv
