// The data sheet window on a real X display, driven with real input:
// - the stand-alone sheet (qvsheet): closing the sheet window while the
//   chart drawn from it is open ends the program, chart and all; the
//   pictures show the data with its selection and marked titles, and the
//   chart's lines;
// - Exit (Escape) in the main window with a modified sheet open asks about
//   the sheet's changes, then ends the program;
// - the question about the sheet's changes left without an answer (Escape,
//   or the box closed with its title bar's close) keeps the sheet and what
//   it holds: in qvsheet, and at the program's end after No to the model's
//   question, where both windows stay;
// - the sheet window first opens clear of the main window's menu;
// - after a text save of a document whose other worksheet holds a text
//   (the warning names both), Yes to leaving's question asks for another
//   file, saying why, instead of writing the text again: cancelled, the
//   window stays open; a sheet document chosen keeps both worksheets;
// - so does Yes to the question of Catch Data in the main window, which
//   replaces the sheet's document only once it is in a file.
// The sheet's files and tools in the window: test_sheet_files.cpp.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DesktopSession.h"
#include "SheetWindowSupport.h"
#include "tests/main/PeerTools.h"

namespace qv::desktop {
namespace {

TEST(DataSheet, ClosingTheSheetWithItsChartOpenEndsTheProgram) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet");
  ASSERT_TRUE(session.Ok()) << session.Error();
  // --demo fills a worksheet and draws its chart in a window beside it.
  pid_t program = session.Start(SheetProgram(), {"--demo"});
  ASSERT_GT(program, 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet");
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  const std::string chart = session.WaitWindow("^Chart$");
  ASSERT_FALSE(chart.empty()) << "no chart window";

  // The sheet shows its data: the selection B1:C13 inverted (dark), its
  // column and row titles marked in CA9C91 (red 0x91, green 0x9C, blue 0xCA).
  TPicture shown;
  ASSERT_TRUE(WaitUntil(
      [&] {
        shown = session.WindowPicture(sheet, session.Folder() + "/sheet.png");
        return !shown.Empty() && shown.Count([](int r, int g, int b) {
          return r == 0x91 && g == 0x9C && b == 0xCA;
        }) > 200;
      },
      kWaitMs))
      << "no marked titles on the sheet (sheet.png)";
  EXPECT_GT(shown.Count([](int r, int g, int b) { return r + g + b < 60; }), 5000)
      << "no selection on the sheet (sheet.png)";
  // The chart shows its two lines in colour (once it has painted them).
  EXPECT_TRUE(WaitUntil(
      [&] {
        return session.WindowPicture(chart, session.Folder() + "/chart.png")
                   .Count([](int r, int g, int b) {
                     return std::max({r, g, b}) - std::min({r, g, b}) > 120;
                   }) > 150;
      },
      kWaitMs))
      << "no coloured lines on the chart (chart.png)";

  // File, Exit (the menu's last item): the keys a user would press.
  ExitSheet(session, sheet);
  const int status = session.WaitExit(program, kWaitMs);
  ASSERT_NE(status, -1) << "the program still runs after the sheet closed";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(session.WaitWindowGone("^Chart$"));
}

// The sheet window first opens beside the main window, or below its menu
// bar where the screen has no room beside it: the main window's menu stays
// in reach. (It opened at the screen's top left, over the menu.) The menu
// bar's bottom is where its menus open.
TEST(DataSheet, TheSheetFirstOpensClearOfTheMainWindowsMenu) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-place");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(QuorvaneProgram(), {}), 0);
  const std::string main = session.WaitWindow("^Quorvane - ");
  ASSERT_FALSE(main.empty());
  // Tools › Spread Sheet Editor.
  ASSERT_TRUE(session.OpenMenu(main, 3)) << "no Tools menu";
  const std::string menu = session.WaitPopUp();
  ASSERT_FALSE(menu.empty()) << "no Tools menu";
  const int menuBottom = session.Geometry(menu).Y;
  session.Key("Return");
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";
  session.Screenshot(session.Folder() + "/sheet-placed.png");
  const auto m = session.Geometry(main), g = session.Geometry(sheet);
  EXPECT_GT(menuBottom, m.Y);
  EXPECT_TRUE(g.X >= m.X + m.Width || g.X + g.Width <= m.X || g.Y >= menuBottom ||
              g.Y + g.Height <= m.Y)
      << "the sheet at " << g.X << "," << g.Y << " " << g.Width << "x" << g.Height
      << " covers the menu of the main window at " << m.X << "," << m.Y << " " << m.Width << "x"
      << menuBottom - m.Y;
}

TEST(DataSheet, ExitWithTheSheetOpenAsksAndEndsTheProgram) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-exit");
  ASSERT_TRUE(session.Ok()) << session.Error();
  pid_t program = session.Start(QuorvaneProgram(), {});
  ASSERT_GT(program, 0);
  const std::string main = session.WaitWindow("^Quorvane - ");
  ASSERT_FALSE(main.empty());
  const std::string sheet = OpenSheetWindow(session, main);
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";
  ASSERT_TRUE(EnterInSheet(session, sheet, "changed"));

  // Escape is the main window's Exit: the sheet asks about its changes.
  ASSERT_TRUE(session.Focus(main));
  session.Key("Escape");
  const std::string question = session.WaitWindow("^Warning$");
  ASSERT_FALSE(question.empty()) << "the sheet did not ask about its changes";
  EXPECT_TRUE(session.Running(program));
  session.WindowPicture(question, session.Folder() + "/question.png");
  ASSERT_TRUE(session.Focus(question));
  session.Key("alt+n");
  const int status = session.WaitExit(program, kWaitMs);
  ASSERT_NE(status, -1) << "the program still runs after Exit";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// In qvsheet, "DDD" typed into A1 and the window closed with its title
// bar's close: Escape at the question keeps the window open with "DDD".
// (Escape was No: the window closed, and "DDD" was in no file.)
TEST(DataSheet, EscapeAtTheQuestionOfClosingKeepsTheSheet) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-escape");
  ASSERT_TRUE(session.Ok()) << session.Error();
  pid_t program = session.Start(SheetProgram(), {});
  ASSERT_GT(program, 0);
  const std::string caption = "^Quorvane SpreadSheet - \\[Untitled\\]$";
  const std::string sheet = session.WaitWindow(caption);
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  ASSERT_TRUE(EnterInSheet(session, sheet, "DDD"));
  ASSERT_EQ(CopyCells(session, sheet, 1, 1), "DDD\r\n") << "the text could not be typed";

  ASSERT_TRUE(session.CloseWindow(sheet)) << "the sheet takes no close request";
  const std::string question = session.WaitWindow("^Warning$");
  ASSERT_FALSE(question.empty()) << "the sheet closed without asking";
  EXPECT_TRUE(session.CloseWithKey(question, "^Warning$", "Escape"))
      << "the question stayed after Escape";
  ASSERT_TRUE(session.Running(program)) << "the program ended: \"DDD\" is in no file";
  ASSERT_FALSE(session.TopWindow(caption).empty()) << "the sheet window is gone";
  EXPECT_EQ(CopyCells(session, sheet, 1, 1), "DDD\r\n");
}

// In qvsheet, a text of 70,000 letters saved as big.xls, which holds 65,535
// of them (the warning says so, and the sheet stays modified); File › Exit
// asks, and the question closed with its own title bar's close keeps the
// window open with the whole text. (The close was No: the window closed,
// and the text was in no file whole.)
TEST(DataSheet, TheQuestionOfClosingClosedByItsTitleBarKeepsTheSheet) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-box-closed");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string text(70000, 'a');
  const std::string source = session.Folder() + "/big.txt";
  std::ofstream(source, std::ios::binary) << text << "\r\n";
  pid_t program = session.Start(SheetProgram(), {source});
  ASSERT_GT(program, 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[.*big\\.txt\\]$");
  ASSERT_FALSE(sheet.empty()) << "the text did not open";

  const std::string xls = session.Folder() + "/big";
  SaveAs(session, sheet, xls, 1);
  EXPECT_TRUE(AcknowledgeWarning(session, "")) << "no warning about the cut text";
  const std::string caption = "^Quorvane SpreadSheet - \\[" + Literal(xls + ".xls") + "\\]$";
  ASSERT_FALSE(session.WaitWindow(caption).empty()) << "the caption does not name big.xls";

  ExitSheet(session, sheet);
  const std::string question = session.WaitWindow("^Warning$");
  ASSERT_FALSE(question.empty()) << "the sheet closed without asking";
  ASSERT_TRUE(session.CloseWindow(question)) << "the question takes no close request";
  EXPECT_TRUE(session.WaitWindowGone("^Warning$")) << "the question stayed after its close";
  ASSERT_TRUE(session.Running(program)) << "the program ended: the text is in no file whole";
  ASSERT_FALSE(session.TopWindow(caption).empty()) << "the sheet window is gone";
  const std::string kept = CopyCells(session, sheet, 1, 1);
  // Compared without printing 70,000 letters.
  EXPECT_TRUE(kept == text + "\r\n")
      << kept.size() << " bytes where " << text.size() + 2 << " were expected";
}

// In the program: the model edited, "SHEETTEXT" typed into the data sheet,
// Escape in the main window (its Exit), No to the model's question and
// Escape at the sheet's: the program runs on with both windows, the sheet
// with "SHEETTEXT" and the model with its changes, which the next Exit
// asks about again. (Escape was the sheet's No: the program ended, and
// "SHEETTEXT" was in no file.)
TEST(DataSheet, EscapeAtTheSheetsQuestionAtTheEndKeepsTheProgram) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-escape-exit");
  ASSERT_TRUE(session.Ok()) << session.Error();
  pid_t program = session.Start(QuorvaneProgram(), {});
  ASSERT_GT(program, 0);
  const std::string main = session.WaitWindow("^Quorvane - ");
  ASSERT_FALSE(main.empty()) << "no main window";
  ASSERT_TRUE(session.EditModel(main)) << "the edit did not reach the model";
  const std::string sheet = OpenSheetWindow(session, main);
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";
  ASSERT_TRUE(EnterInSheet(session, sheet, "SHEETTEXT"));

  ASSERT_TRUE(session.Focus(main));
  session.Key("Escape");
  const std::string model = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(model.empty()) << "nothing asked about the changed model";
  ASSERT_TRUE(session.CloseWithKey(model, "^Confirmation$", "alt+n"));
  const std::string question = session.WaitWindow("^Warning$");
  ASSERT_FALSE(question.empty()) << "the sheet did not ask about its changes";
  EXPECT_TRUE(session.CloseWithKey(question, "^Warning$", "Escape"))
      << "the question stayed after Escape";
  ASSERT_TRUE(session.Running(program)) << "the program ended: \"SHEETTEXT\" is in no file";
  EXPECT_FALSE(session.TopWindow("^Quorvane - ").empty()) << "the main window is gone";
  ASSERT_FALSE(session.TopWindow("^Quorvane SpreadSheet - \\[Untitled\\]$").empty())
      << "the sheet window is gone";
  EXPECT_EQ(CopyCells(session, sheet, 1, 1), "SHEETTEXT\r\n");

  // The model's changes are still marked: Exit asks about them again
  // (Escape there is its Cancel).
  ASSERT_TRUE(session.Focus(main));
  session.Key("Escape");
  const std::string again = session.WaitWindow("^Confirmation$");
  ASSERT_FALSE(again.empty()) << "Exit asked nothing about the changed model";
  EXPECT_TRUE(session.CloseWithKey(again, "^Confirmation$", "Escape"));
  EXPECT_TRUE(session.Running(program));
}

// Answers the sheet's question about its changes (the box titled Title)
// with Yes; false when no question came or it stayed.
bool AnswerYes(TDesktopSession& Session, const std::string& Title) {
  const std::string question = Session.WaitWindow(Title);
  EXPECT_FALSE(question.empty()) << "the sheet did not ask about its changes";
  if (question.empty()) return false;
  const bool answered = Session.CloseWithKey(question, Title, "alt+y");
  EXPECT_TRUE(answered) << "the question stayed after Yes";
  return answered;
}

// Answers the question about the sheet's changes (the box titled Title:
// leaving's "Warning" by default) with Yes: a message says why the file
// will not do (its picture kept as Png, none when empty), and the save dialog asks for
// another file; the dialog, or empty.
std::string YesAsksForAnotherFile(TDesktopSession& Session, const std::string& Png,
                                  const std::string& Title = "^Warning$") {
  if (!AnswerYes(Session, Title)) return {};
  const std::string why = Session.WaitWindow("^Information$");
  EXPECT_FALSE(why.empty()) << "nothing said why the file will not do";
  if (why.empty()) return {};
  KeepBoxPicture(Session, why, Png);
  EXPECT_TRUE(Session.CloseWithReturn(why, "^Information$"));
  return Session.WaitWindow("^Save As$");
}

// In qvsheet, "two" in A1 of Sheet2 and "one" in A1 of Sheet1, saved as
// text: the file holds Sheet1, and a warning says that Sheet2 was not
// saved. File › Exit asks; Yes opens Save As (after a message saying why)
// instead of writing the text file again, and nothing ends. Cancelled, the
// window stays open; a sheet document chosen the next time keeps Sheet2,
// and the program ends. (Yes wrote the text again and ended: "two" was in
// no file.)
TEST(DataSheet, YesToSaveAfterATextSaveOfTwoWorksheetsAsksForAnotherFile) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-text-yes");
  ASSERT_TRUE(session.Ok()) << session.Error();
  pid_t program = session.Start(SheetProgram(), {});
  ASSERT_GT(program, 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  ShowWorksheet(session, sheet, 2);
  session.Key("ctrl+Home");
  session.Type("two");
  session.Key("Return");
  ShowWorksheet(session, sheet, 1);
  session.Key("ctrl+Home");
  session.Type("one");
  session.Key("Return");
  ASSERT_EQ(CopyCells(session, sheet, 1, 1), "one\r\n");

  const std::string text = session.Folder() + "/out.txt";
  SaveAs(session, sheet, text, 2);
  EXPECT_TRUE(AcknowledgeWarning(session, session.Folder() + "/text-warning.png"))
      << "nothing said that Sheet2 was not saved";
  const std::string caption = "^Quorvane SpreadSheet - \\[" + Literal(text) + "\\]$";
  ASSERT_FALSE(session.WaitWindow(caption).empty()) << "the caption does not name out.txt";
  EXPECT_EQ(FileBytes(text, 100), "one\t\r\n");

  // Leaving: Yes asks for another file; cancelled, nothing ends.
  ExitSheet(session, sheet);
  std::string dialog = YesAsksForAnotherFile(session, session.Folder() + "/why.png");
  ASSERT_FALSE(dialog.empty()) << "no save dialog after Yes";
  EXPECT_TRUE(session.Running(program));
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("Escape");
  ASSERT_TRUE(session.WaitWindowGone("^Save As$"));
  // The window still takes keys once the close has been refused.
  EXPECT_EQ(CopyCells(session, sheet, 1, 1), "one\r\n");
  EXPECT_TRUE(session.Running(program));
  EXPECT_FALSE(session.TopWindow(caption).empty()) << "the sheet window is gone";
  EXPECT_EQ(FileBytes(text, 100), "one\t\r\n");

  // Again, and a sheet document chosen: saved, the program ends.
  ExitSheet(session, sheet);
  dialog = YesAsksForAnotherFile(session, session.Folder() + "/why-again.png");
  ASSERT_FALSE(dialog.empty()) << "no save dialog after Yes";
  ASSERT_TRUE(session.Focus(dialog));
  const std::string kept = session.Folder() + "/kept.ssf";
  session.Key("ctrl+a");
  session.Type(kept);
  session.Key("Return");
  const int status = session.WaitExit(program, 30000);
  ASSERT_NE(status, -1) << "the program still runs after the save";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(FileBytes(text, 100), "one\t\r\n");

  pid_t again = session.Start(SheetProgram(), {kept}, "reopen");
  ASSERT_GT(again, 0);
  const std::string reopened =
      session.WaitWindow("^Quorvane Data Editor - \\[" + Literal(kept) + "\\]$");
  ASSERT_FALSE(reopened.empty()) << "the sheet document did not open";
  ShowWorksheet(session, reopened, 2);
  EXPECT_EQ(CopyCells(session, reopened, 1, 1), "two\r\n");
}

// Catch Data from the result text's pop-up menu (the results page's
// largest white area), its item above the last. The main window is raised
// above the sheet first, so that the click reaches its own text.
void CatchData(TDesktopSession& Session, const std::string& Main) {
  Session.XDo({"windowraise", Main});
  ASSERT_TRUE(Session.Focus(Main));
  ASSERT_TRUE(Session.ClickArea(Main, 3)) << "no result text";
  ASSERT_FALSE(Session.WaitPopUp().empty()) << "no pop-up menu on the result text";
  Session.Key("Up");
  Session.Key("Up");
  Session.Key("Return");
  ASSERT_TRUE(Session.WaitNoPopUp()) << "the menu stayed open";
}

// Types Text into A1 of worksheet Index of the sheet.
void TypeIntoA1(TDesktopSession& Session, const std::string& Sheet, int Index,
                const std::string& Text) {
  ShowWorksheet(Session, Sheet, Index);
  Session.Key("ctrl+Home");
  Session.Type(Text);
  Session.Key("Return");
}

// Whether the sheet document File opened in qvsheet holds Text in A1 of
// its worksheet Index.
void ExpectSheetDocumentHolds(TDesktopSession& Session, const std::string& File, int Index,
                              const std::string& Text) {
  pid_t program = Session.Start(SheetProgram(), {File}, "reopen");
  ASSERT_GT(program, 0);
  const std::string window =
      Session.WaitWindow("^Quorvane Data Editor - \\[" + Literal(File) + "\\]$");
  ASSERT_FALSE(window.empty()) << "the sheet document did not open";
  ShowWorksheet(Session, window, Index);
  EXPECT_EQ(CopyCells(Session, window, 1, 1), Text + "\r\n");
  ::kill(program, SIGTERM);
  EXPECT_NE(Session.WaitExit(program, kWaitMs), -1) << "the reopened sheet did not end";
}

// The save dialog Dialog cancelled: the sheet keeps its document (its
// caption Caption, and Text in A1 of Sheet2).
void CancelKeepsTheDocument(TDesktopSession& Session, const std::string& Dialog,
                            const std::string& Sheet, const std::string& Caption,
                            const std::string& Text) {
  ASSERT_TRUE(Session.Focus(Dialog));
  Session.Key("Escape");
  ASSERT_TRUE(Session.WaitWindowGone("^Save As$"));
  EXPECT_FALSE(Session.TopWindow(Caption).empty()) << "the sheet's document was replaced";
  ShowWorksheet(Session, Sheet, 2);
  EXPECT_EQ(CopyCells(Session, Sheet, 1, 1), Text + "\r\n");
}

// Catch Data while the sheet's document is in no file whole, Yes, and the
// save dialog that follows (after a message saying why the file will not
// do) cancelled: the sheet keeps its document (its caption Caption, and
// Text in A1 of Sheet2).
void CatchDataThenCancel(TDesktopSession& Session, const std::string& Main,
                         const std::string& Sheet, const std::string& Caption,
                         const std::string& Text) {
  ASSERT_NO_FATAL_FAILURE(CatchData(Session, Main));
  const std::string dialog = YesAsksForAnotherFile(Session, "", "^Confirmation$");
  ASSERT_FALSE(dialog.empty()) << "no save dialog after Yes";
  ASSERT_NO_FATAL_FAILURE(CancelKeepsTheDocument(Session, dialog, Sheet, Caption, Text));
}

// The same, a sheet document File chosen in the save dialog: it holds Text
// in A1 of Sheet2, and the results take the sheet's place.
void CatchDataThenSaveAs(TDesktopSession& Session, const std::string& Main,
                         const std::string& Sheet, const std::string& File,
                         const std::string& Text) {
  ASSERT_NO_FATAL_FAILURE(CatchData(Session, Main));
  const std::string dialog = YesAsksForAnotherFile(Session, "", "^Confirmation$");
  ASSERT_FALSE(dialog.empty()) << "no save dialog after Yes";
  ASSERT_TRUE(Session.Focus(dialog));
  Session.Key("ctrl+a");
  Session.Type(File);
  Session.Key("Return");
  ASSERT_FALSE(Session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$").empty())
      << "the results did not take the sheet's place";
  EXPECT_NE(CopyCells(Session, Sheet, 1, 2).find("Obs. y"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(ExpectSheetDocumentHolds(Session, File, 2, Text));
}

// After a run, the data sheet holds what no file holds whole, and Catch
// Data is chosen: the question comes as the main window asks
// ("Confirmation"), and Yes goes the sheet's own road.
// - "two" in Sheet2, "one" in Sheet1, saved as text (the warning says
//   Sheet2 was not saved), then "more" in B1: Yes says why the text file
//   will not do and opens Save As. Cancelled, the sheet keeps its document
//   (and "two"), the text file is as it was; chosen again, a sheet document
//   holds "two" and the results take the sheet's place.
// - That untitled document with "twob" in Sheet2: Yes opens Save As; a text
//   file chosen holds Sheet1 alone (its warning), and the question comes
//   again; Yes says why and opens Save As. Cancelled, "twob" stays; a sheet
//   document chosen holds it, and the results take the sheet's place.
// (Yes wrote the text file again, or the one chosen, and replaced the
// document: "two" and "twob" were in no file.)
TEST(DataSheet, CatchDataReplacesTheSheetOnlyOnceItsDocumentIsInAFile) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-catch");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string model = ExamplesFolder() + "Regression Curve Fit/Linear Fit.mff";
  const std::string main = session.StartMainWindow({model}, ".*Linear Fit");
  ASSERT_FALSE(main.empty()) << session.Error();
  // No pictures of the boxes are kept: while two windows of a program lie
  // under it, a box reads back black from this X server, which has no
  // window manager, however long it stands.
  session.Key("F9");
  // The run has ended once its report holds the stop reason and the table.
  ASSERT_FALSE(session.AreaText(main, {"Stop Reason: ", "====== Output Results ====="}).empty())
      << "the run did not end";
  // The text read, its selection is left (Catch Data is offered where the
  // text shows white).
  session.Key("ctrl+Home");
  const std::string sheet = OpenSheetWindow(session, main);
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";

  TypeIntoA1(session, sheet, 2, "two");
  TypeIntoA1(session, sheet, 1, "one");
  const std::string text = session.Folder() + "/one.txt";
  SaveAs(session, sheet, text, 2);
  EXPECT_TRUE(AcknowledgeWarning(session, "")) << "nothing said that Sheet2 was not saved";
  const std::string caption = "^Quorvane SpreadSheet - \\[" + Literal(text) + "\\]$";
  ASSERT_FALSE(session.WaitWindow(caption).empty()) << "the caption does not name one.txt";
  ASSERT_TRUE(session.Focus(sheet));
  session.Key("ctrl+Home");
  session.Key("Right");
  session.Type("more");
  session.Key("Return");

  // Yes: why the text file will not do, and Save As; cancelled, nothing
  // changes. Again, and a sheet document chosen: it holds "two", and the
  // results are in the sheet.
  ASSERT_NO_FATAL_FAILURE(CatchDataThenCancel(session, main, sheet, caption, "two"));
  EXPECT_EQ(FileBytes(text, 100), "one\t\r\n");
  ASSERT_NO_FATAL_FAILURE(
      CatchDataThenSaveAs(session, main, sheet, session.Folder() + "/kept.ssf", "two"));
  EXPECT_EQ(FileBytes(text, 100), "one\t\r\n");

  // The untitled document with "twob" in Sheet2, Sheet1 shown.
  TypeIntoA1(session, sheet, 2, "twob");
  ShowWorksheet(session, sheet, 1);
  ASSERT_NO_FATAL_FAILURE(CatchData(session, main));
  ASSERT_TRUE(AnswerYes(session, "^Confirmation$"));
  std::string dialog = session.WaitWindow("^Save As$");
  ASSERT_FALSE(dialog.empty()) << "no save dialog after Yes";
  const std::string fresh = session.Folder() + "/fresh.txt";
  ASSERT_TRUE(session.Focus(dialog));
  session.Key("ctrl+a");
  session.Type(fresh);
  session.Key("Return");
  EXPECT_TRUE(AcknowledgeWarning(session, "")) << "nothing said that Sheet2 was not saved";
  dialog = YesAsksForAnotherFile(session, "", "^Confirmation$");
  ASSERT_FALSE(dialog.empty()) << "the question did not come again";
  ASSERT_NO_FATAL_FAILURE(CancelKeepsTheDocument(
      session, dialog, sheet, "^Quorvane SpreadSheet - \\[" + Literal(fresh) + "\\]$", "twob"));

  ASSERT_NO_FATAL_FAILURE(
      CatchDataThenSaveAs(session, main, sheet, session.Folder() + "/keptb.ssf", "twob"));
}

}  // namespace
}  // namespace qv::desktop
