// The data sheet's files and tools on a real X display, driven with real
// input:
// - in the program: Save As with a name typed without an extension writes
//   the chosen type (a sheet document, an Excel workbook), and each file
//   opens again as that type; a save beyond the file-size limit says why
//   and keeps the sheet;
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

TEST(SheetFiles, SaveAsWithoutAnExtensionWritesTheChosenType) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-save-as");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string main = session.StartMainWindow({});
  ASSERT_FALSE(main.empty()) << session.Error();
  const std::string sheet = OpenSheetWindow(session, main);
  ASSERT_FALSE(sheet.empty()) << "no data sheet window";
  ASSERT_TRUE(EnterInSheet(session, sheet, "kept"));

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

// qvsheet started under a file-size limit smaller than a workbook (prlimit,
// as a shell's ulimit -f would), a text opened and saved as an Excel
// workbook: the save fails with its reason in an error box (error.png), no
// workbook is left, and the sheet goes on with the text. (SIGXFSZ, at its
// default, ended the program at the write.)
TEST(SheetFiles, ASaveBeyondTheFileSizeLimitSaysWhyAndKeepsTheSheet) {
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

// Texts of every script typed into a cell are saved whole in a sheet
// document, without a warning, and read back as typed. (Characters outside
// Windows-1252 came back as "?", without a word.)
TEST(SheetFiles, TextsOfEveryScriptSurviveASheetDocument) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-data-sheet-scripts");
  ASSERT_TRUE(session.Ok()) << session.Error();
  ASSERT_GT(session.Start(SheetProgram(), {}), 0);
  const std::string sheet = session.WaitWindow("^Quorvane SpreadSheet - \\[Untitled\\]$");
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  const std::string text = "Grüße 😀 中文";
  ASSERT_TRUE(EnterInSheet(session, sheet, text));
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
TEST(SheetFiles, ALongCellSavedAsAWorkbookIsCutWithAWarning) {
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
TEST(SheetFiles, WhatALoadSkipsIsShown) {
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
TEST(SheetFiles, TheToolsConvertInTheEnginesNumberBase) {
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
  ASSERT_TRUE(EnterInSheet(session, sheet, "11"));
  session.Key("ctrl+Home");
  // F7 puts what it converted on the clipboard.
  EXPECT_EQ(session.Copy("F7"), "4\r\n");
  session.WindowScreenshot(sheet, session.Folder() + "/converted.png");
}

}  // namespace
}  // namespace qv::desktop
