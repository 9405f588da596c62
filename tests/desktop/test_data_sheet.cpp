// The data sheet window on a real X display, driven with real input:
// - the stand-alone sheet (qvsheet): closing the sheet window while the
//   chart drawn from it is open ends the program, chart and all; the
//   pictures show the data with its selection and marked titles, and the
//   chart's lines;
// - in the program: Save As with a name typed without an extension writes
//   the chosen type (a sheet document, an Excel workbook), and each file
//   opens again as that type;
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
//   replaces the sheet's document only once it is in a file;
// - texts of every script typed into a cell survive a sheet document; a
//   cell longer than a workbook cell holds is cut between characters with
//   a warning, and the sheet stays modified; what a damaged file's load
//   skips is shown;
// - the Tools menu converts in the number base of the engine's last run.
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

std::string ExtractExtension(const std::string& Path) {
  return std::filesystem::path(Path).extension().string();
}

std::string FileBytes(const std::string& Path, std::size_t Count) {
  std::ifstream in(Path, std::ios::binary);
  std::string bytes(Count, '\0');
  in.read(bytes.data(), std::streamsize(Count));
  bytes.resize(std::size_t(in.gcount()));
  return bytes;
}

// Tools › Spread Sheet Editor of the main window (the menu bar's fourth
// menu, its first item), the sheet window moved beside the main window as
// a user would; its window, or empty.
std::string OpenSheetWindow(TDesktopSession& Session, const std::string& Main) {
  if (!Session.OpenMenu(Main, 3)) return {};
  Session.Key("Return");
  const std::string sheet = Session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  // The program gives the sheet the keyboard once it is shown: a key meant
  // for another window before then can reach the sheet.
  if (sheet.empty() || !Session.WaitFocus(sheet)) return {};
  Session.XDo({"windowmove", "--sync", sheet, "300", "300"});
  return sheet;
}

// Keeps the picture of a box as Png once it is drawn (light, where a box
// just shown is black); nothing when Png is empty.
void KeepBoxPicture(TDesktopSession& Session, const std::string& Box, const std::string& Png) {
  if (Png.empty()) return;
  WaitUntil(
      [&] {
        return Session.WindowPicture(Box, Png).Count(
                   [](int r, int g, int b) { return r + g + b > 600; }) > 1000;
      },
      kWaitMs);
}

// Waits for a "Warning" box of the session, keeps its picture as Png (none
// when empty) and closes it with Return; false when none came.
bool AcknowledgeWarning(TDesktopSession& Session, const std::string& Png) {
  const std::string warning = Session.WaitWindow("^Warning$");
  if (warning.empty()) return false;
  KeepBoxPicture(Session, warning, Png);
  return Session.CloseWithReturn(warning, "^Warning$");
}

// File, Exit of the sheet window (the menu's last item).
void ExitSheet(TDesktopSession& Session, const std::string& Sheet) {
  ASSERT_TRUE(Session.OpenMenu(Sheet, 0)) << "no File menu";
  Session.Key("Up");
  Session.Key("Return");
}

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

TEST(DataSheet, SaveAsWithoutAnExtensionWritesTheChosenType) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-save-as");
  ASSERT_TRUE(session.Ok()) << session.Error();
  pid_t program = session.Start(QuorvaneProgram(), {});
  ASSERT_GT(program, 0);
  const std::string main = session.WaitWindow("^Quorvane - ");
  ASSERT_FALSE(main.empty());
  const std::string sheet = OpenSheetWindow(session, main);
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";
  ASSERT_TRUE(session.Focus(sheet));
  session.Type("kept");
  session.Key("Return");

  // "Spread Sheet Files (*.ssf)", the first type, and "Excel File (*.xls)".
  const std::string ssf = session.Folder() + "/sorted3", xls = session.Folder() + "/sorted4";
  SaveAs(session, sheet, ssf, 0);
  ASSERT_FALSE(session.WaitWindow("^Quorvane SpreadSheet - \\[" + ssf + "\\.ssf\\]$").empty())
      << "the caption does not name sorted3.ssf";
  SaveAs(session, sheet, xls, 1);
  ASSERT_FALSE(session.WaitWindow("^Quorvane SpreadSheet - \\[" + xls + "\\.xls\\]$").empty())
      << "the caption does not name sorted4.xls";
  EXPECT_FALSE(std::filesystem::exists(ssf));
  EXPECT_FALSE(std::filesystem::exists(xls));
  EXPECT_FALSE(std::filesystem::exists(ssf + ".csv"));
  // A compressed stream collection, and a compound document.
  EXPECT_EQ(FileBytes(ssf + ".ssf", 2), "& ");
  EXPECT_EQ(FileBytes(xls + ".xls", 4), std::string("\xD0\xCF\x11\xE0", 4));

  // Each opens again as its type: the sheet document as a data editor
  // document, the workbook by its sheets; both hold the typed text.
  struct TReopen {
    std::string File, Caption;
  };
  for (const TReopen& r :
       {TReopen{ssf + ".ssf", "^Quorvane Data Editor - \\[" + ssf + "\\.ssf\\]$"},
        TReopen{xls + ".xls", "^Quorvane SpreadSheet - \\[" + xls + "\\.xls\\]$"}}) {
    SCOPED_TRACE(r.File);
    pid_t again = session.Start(SheetProgram(), {r.File}, "reopen");
    ASSERT_GT(again, 0);
    const std::string window = session.WaitWindow(r.Caption);
    ASSERT_FALSE(window.empty()) << "not opened as its type";
    EXPECT_EQ(CopyCells(session, window, 1, 1), "kept\r\n");
    // Above the other windows, it shows its current cell A1: the titles of
    // column A and row 1 marked in CA9C91. (Raised again while waiting: a
    // window of the session that appears late on a busy machine is put
    // above it.)
    const std::string png = session.Folder() + "/reopened" + ExtractExtension(r.File) + ".png";
    EXPECT_TRUE(WaitUntil(
        [&] {
          session.XDo({"windowraise", window});
          return session.WindowPicture(window, png).Count([](int red, int green, int blue) {
            return red == 0x91 && green == 0x9C && blue == 0xCA;
          }) > 200;
        },
        kWaitMs))
        << "no marked titles on the sheet (" << png << ")";
    // Ended before the next one opens, so that it cannot cover it.
    ::kill(again, SIGTERM);
    EXPECT_NE(session.WaitExit(again, kWaitMs), -1) << "the reopened sheet did not end";
  }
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
  ASSERT_TRUE(session.Focus(sheet));
  session.Type("changed");
  session.Key("Return");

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
  ASSERT_TRUE(session.Focus(sheet));
  session.Type("DDD");
  session.Key("Return");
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

// qvsheet started under a file-size limit smaller than a workbook (prlimit,
// as a shell's ulimit -f would), a text opened and saved as an Excel
// workbook: the save fails with its reason in an error box (error.png), no
// workbook is left, and the sheet goes on with the text. (SIGXFSZ, at its
// default, ended the program at the write.)
TEST(DataSheet, ASaveBeyondTheFileSizeLimitSaysWhyAndKeepsTheSheet) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-file-size-limit");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string source = session.Folder() + "/small.txt";
  std::ofstream(source, std::ios::binary) << "LIMITED\r\n";
  pid_t program = session.Start("prlimit", {"--fsize=1000", SheetProgram(), source});
  ASSERT_GT(program, 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[.*small\\.txt\\]$");
  ASSERT_FALSE(sheet.empty()) << "the text did not open";

  const std::string xls = session.Folder() + "/small";
  SaveAs(session, sheet, xls, 1);
  const std::string box = session.WaitWindow("^Error$");
  ASSERT_FALSE(box.empty()) << (session.Running(program) ? "no error box"
                                                         : "the program ended at the save");
  session.WindowPicture(box, session.Folder() + "/error.png");
  ASSERT_TRUE(session.CloseWithKey(box, "^Error$", "Return"));
  ASSERT_TRUE(session.Running(program));
  EXPECT_FALSE(std::filesystem::exists(xls + ".xls"));
  EXPECT_EQ(CopyCells(session, sheet, 1, 1), "LIMITED\r\n");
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
  ASSERT_TRUE(session.Focus(sheet));
  session.Type("SHEETTEXT");
  session.Key("Return");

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

// Texts of every script typed into a cell are saved whole in a sheet
// document, without a warning, and read back as typed. (Characters outside
// Windows-1252 came back as "?", without a word.)
TEST(DataSheet, TextsOfEveryScriptSurviveASheetDocument) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-scripts");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(SheetProgram(), {}), 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  const std::string text = "Grüße 😀 中文";
  ASSERT_TRUE(session.Focus(sheet));
  session.Type(text);
  session.Key("Return");
  ASSERT_EQ(CopyCells(session, sheet, 1, 1), text + "\r\n") << "the text could not be typed";

  const std::string ssf = session.Folder() + "/scripts";
  SaveAs(session, sheet, ssf, 0);
  ASSERT_FALSE(session.WaitWindow("^Quorvane SpreadSheet - \\[" + ssf + "\\.ssf\\]$").empty())
      << "the caption does not name scripts.ssf";
  EXPECT_TRUE(session.TopWindow("^Warning$").empty()) << "a warning after a whole save";

  pid_t again = session.Start(SheetProgram(), {ssf + ".ssf"}, "reopen");
  ASSERT_GT(again, 0);
  const std::string window = session.WaitWindow("^Quorvane Data Editor - \\[" + ssf + "\\.ssf\\]$");
  ASSERT_FALSE(window.empty()) << "the sheet document did not open";
  EXPECT_EQ(CopyCells(session, window, 1, 1), text + "\r\n");
  session.WindowScreenshot(window, session.Folder() + "/reopened.png");
}

// Cells longer than a workbook cell holds (70,000 letters; 65,534 letters
// and an emoji, whose two UTF-16 halves the limit falls between) are cut
// between characters when saved as an Excel workbook: a warning says so,
// the sheet stays modified (leaving it asks), and xlrd reads the file.
// (They were cut without a word, the emoji in two, and xlrd failed.)
TEST(DataSheet, ALongCellSavedAsAWorkbookIsCutWithAWarning) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-long");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string source = session.Folder() + "/long.txt";
  std::ofstream(source, std::ios::binary) << std::string(70000, 'a') << "\r\n"
                                          << std::string(65534, 'b') << emoji << "\r\n";
  pid_t program = session.Start(SheetProgram(), {source});
  ASSERT_GT(program, 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[.*long\\.txt\\]$");
  ASSERT_FALSE(sheet.empty()) << "the text did not open";

  const std::string xls = session.Folder() + "/long";
  SaveAs(session, sheet, xls, 1);
  EXPECT_TRUE(AcknowledgeWarning(session, session.Folder() + "/cut-warning.png"))
      << "no warning about the cut texts";
  ASSERT_FALSE(session.WaitWindow("^Quorvane SpreadSheet - \\[" + xls + "\\.xls\\]$").empty());

  // Leaving asks about the changes the file could not hold.
  ExitSheet(session, sheet);
  const std::string question = session.WaitWindow("^Warning$");
  ASSERT_FALSE(question.empty()) << "the sheet closed without asking";
  session.WindowScreenshot(question, session.Folder() + "/question.png");
  ASSERT_TRUE(session.Focus(question));
  session.Key("alt+n");
  EXPECT_NE(session.WaitExit(program, kWaitMs), -1) << "the sheet did not close";

  QV_REQUIRE_PEER(test::HavePythonModule("xlrd"), "python3-xlrd");
  TProcessResult x = RunProcess(
      "/usr/bin/python3",
      {std::string(QV_SOURCE_DIR) + "/tests/workbook/xlrd_dump.py", xls + ".xls"}, 60000);
  ASSERT_TRUE(x.Succeeded()) << x.StdErr.substr(0, 2000);
  const std::string expected =
      "## Sheet1\n" + std::string(65535, 'a') + "\n" + std::string(65534, 'b') + "\n";
  // Compared without printing 130,000 letters.
  EXPECT_TRUE(x.StdOut == expected)
      << x.StdOut.size() << " bytes where " << expected.size() << " were expected";
}

// What a load skips or leaves out is shown: a sheet document stored by the
// program before (tests/app/data/unknown-cell.ssf: a Windows-1252 text, and
// a cell of a class no class has), and an Excel file with a cell past
// column IV. The rest of each file is there, as it was stored. (Both were
// dropped without a word.)
TEST(DataSheet, WhatALoadSkipsIsShown) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-skipped");
  ASSERT_TRUE(session.Ok()) << session.Error();
  std::string wide;
  auto rec = [&](std::uint16_t id, const std::string& body) {
    for (std::uint16_t w : {id, std::uint16_t(body.size())}) wide += {char(w & 0xFF), char(w >> 8)};
    wide += body;
  };
  auto word = [](std::uint16_t w) { return std::string{char(w & 0xFF), char(w >> 8)}; };
  const std::string oneAndAHalf("\0\0\0\0\0\0\xF8\x3F", 8);  // 1.5
  rec(0x0809, word(0x0600) + word(0x0010) + word(6319) + word(1997) + std::string(4, '\0') +
                  word(262) + word(0));
  rec(0x0203, word(0) + word(0) + word(15) + oneAndAHalf);
  rec(0x0203, word(0) + word(300) + word(15) + oneAndAHalf);
  rec(0x000A, "");
  const std::string xls = session.Folder() + "/wide.xls";
  std::ofstream(xls, std::ios::binary) << wide;
  const std::string ssf = std::string(QV_SOURCE_DIR) + "/tests/app/data/unknown-cell.ssf";

  for (const std::string& file : {ssf, xls}) {
    SCOPED_TRACE(file);
    pid_t program = session.Start(SheetProgram(), {file});
    ASSERT_GT(program, 0);
    const std::string png =
        session.Folder() + "/skipped-" + std::filesystem::path(file).stem().string() + ".png";
    EXPECT_TRUE(AcknowledgeWarning(session, png)) << "no warning about what was skipped";
    const std::string sheet = session.WaitWindow("\\[" + file + "\\]$");
    ASSERT_FALSE(sheet.empty()) << "the file did not open";
    EXPECT_EQ(CopyCells(session, sheet, 3, 2),
              file == ssf ? "Größe €\t\t\r\n\t\tkept\r\n" : "1.5\t\t\r\n\t\t\r\n");
    ::kill(program, SIGTERM);
    EXPECT_NE(session.WaitExit(program, kWaitMs), -1);
  }
}

// The Tools menu's conversions ("Bin to Oct", F7) read the digits in the
// number base of the engine's last run: "Ordering" (an exclusive model,
// base-N genes) run with "Base of Encode" 3 makes "11" the number 4. (The
// sheet converted in base 2 whatever the engine's base: 3.)
TEST(DataSheet, TheToolsConvertInTheEnginesNumberBase) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-base");
  ASSERT_TRUE(session.Ok()) << session.Error();
  // "Base of Encode" at its second item, "3", as the settings keep it.
  const std::string config = session.Folder() + "/config/quorvane";
  std::filesystem::create_directories(config);
  std::ofstream(config + "/Quorvane.INI") << "[TFitForm]\nBinBox_Tag=1\n";
  const std::string model = ExamplesFolder() + "Optimization/Ordering.mff";
  const std::string main = session.StartMainWindow({model}, ".*Ordering");
  ASSERT_FALSE(main.empty()) << session.Error();
  session.Key("F9");
  // The report, read through the clipboard once the run has finished.
  ASSERT_FALSE(session.AreaText(main, {"====== Finished ======"}).empty()) << "the run did not end";

  const std::string sheet = OpenSheetWindow(session, main);
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";
  ASSERT_TRUE(session.Focus(sheet));
  session.Type("11");
  session.Key("Return");
  session.Key("ctrl+Home");
  // F7 puts what it converted on the clipboard.
  EXPECT_EQ(session.Copy("F7"), "4\r\n");
  session.WindowScreenshot(sheet, session.Folder() + "/converted.png");
}

}  // namespace
}  // namespace qv::desktop
