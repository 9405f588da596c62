// The program's windows as main builds them (CreateProgramWindows): every
// hook a window exposes is set by the program's own wiring, so no command
// of the shipped program is left without its window or falls back on a
// stand-in.
#include <functional>

#include "app/PFMainUnit.h"
#include "app/ProgramWindows.h"
#include "app/SettingsPage.h"
#include "editor/CodeEditDialogs.h"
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
