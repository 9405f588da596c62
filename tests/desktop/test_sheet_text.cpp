// Text files in the data sheet window (qvsheet) on a real X display, driven
// with real input, in the session's locale (also a German one, whose own
// decimal separator is the comma: the files read the same):
// - a TAB-separated file with empty fields opens into its columns, a cell's
//   blanks kept;
// - a ";"-separated file with decimal commas opens with each number whole,
//   and saved as text it opens again into the same cells;
// - a text of a million rows shows the last row's number whole after
//   Ctrl+End: the row-title column widens for seven digits.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>

#include "DesktopSession.h"
#include "SheetWindowSupport.h"

namespace qv::desktop {
namespace {

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary);
  out << Bytes;
}

// The sheet window of a text file opened by qvsheet (a large file is read
// before the window maps: TimeoutMs bounds that wait).
std::string SheetWindow(TDesktopSession& Session, const std::string& File,
                        int TimeoutMs = kWaitMs) {
  return Session.WaitWindow("^Quorvane SpreadSheet - \\[" + Literal(File) + "\\]$", TimeoutMs);
}

// Ends a program of the session and waits for it.
void EndProgram(TDesktopSession& Session, pid_t Program) {
  ::kill(Program, SIGTERM);
  EXPECT_NE(Session.WaitExit(Program, kWaitMs), -1) << "the sheet did not end";
}

TEST(SheetText, ATabFileOpensIntoItsColumns) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-sheet-text-tab");
  ASSERT_TRUE(session.Ok()) << session.Error();
  // The sheet's own text save: every cell followed by a TAB, empty cells
  // in the middle and in the first columns, blanks inside a cell.
  const std::string file = session.Folder() + "/tabs.txt";
  WriteFile(file,
            "0\t0.000\t0.000000\t\t45\t\r\n"
            "\t\tnaïve résumé\t\t\t\r\n"
            "x\t\t\t\t\t\r\n");
  pid_t program = session.Start(SheetProgram(), {file});
  ASSERT_GT(program, 0);
  const std::string sheet = SheetWindow(session, file);
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  EXPECT_EQ(CopyCells(session, sheet, 5, 3),
            "0\t0.000\t0.000000\t\t45\r\n"
            "\t\tnaïve résumé\t\t\r\n"
            "x\t\t\t\t\r\n");
  session.WindowPicture(sheet, session.Folder() + "/tabs.png");
  EndProgram(session, program);
}

// File › Save as... as "Text Files" (the dialog's third type).
void SaveAsText(TDesktopSession& Session, const std::string& Sheet, const std::string& Name) {
  SaveAs(Session, Sheet, Name, 2);
}

TEST(SheetText, DecimalCommasStayInTheirCellsAndTheSavedTextOpensAgain) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-sheet-text-semicolon");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string file = session.Folder() + "/messung.csv";
  WriteFile(file,
            "Zeit;Temperatur;Druck\r\n"
            "0;20,00;1013,25\r\n"
            "1;20,5;1012,75\r\n");
  const std::string cells =
      "Zeit\tTemperatur\tDruck\r\n"
      "0\t20,00\t1013,25\r\n"
      "1\t20,5\t1012,75\r\n";
  pid_t program = session.Start(SheetProgram(), {file});
  ASSERT_GT(program, 0);
  const std::string sheet = SheetWindow(session, file);
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  EXPECT_EQ(CopyCells(session, sheet, 3, 3), cells);
  session.WindowPicture(sheet, session.Folder() + "/semicolon.png");

  // Saved as text: every cell followed by a TAB.
  const std::string saved = session.Folder() + "/saved.txt";
  SaveAsText(session, sheet, saved);
  ASSERT_FALSE(SheetWindow(session, saved).empty()) << "the caption does not name saved.txt";
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(saved); }, kWaitMs));
  EXPECT_EQ(FileBytes(saved),
            "Zeit\tTemperatur\tDruck\t\r\n"
            "0\t20,00\t1013,25\t\r\n"
            "1\t20,5\t1012,75\t\r\n");
  EndProgram(session, program);

  // Opened again: the same cells, and nothing beside them.
  pid_t again = session.Start(SheetProgram(), {saved}, "reopen");
  ASSERT_GT(again, 0);
  const std::string reopened = SheetWindow(session, saved);
  ASSERT_FALSE(reopened.empty()) << "the saved text did not open";
  EXPECT_EQ(CopyCells(session, reopened, 4, 4),
            "Zeit\tTemperatur\tDruck\t\r\n"
            "0\t20,00\t1013,25\t\r\n"
            "1\t20,5\t1012,75\t\r\n"
            "\t\t\t\r\n");
  EndProgram(session, again);
}

// The glyphs drawn in a rectangle of a picture: runs of columns holding
// ink (pixels at least Darker than the Background brightness), each with
// the height from its highest to its lowest ink.
struct TInkRun {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  int Height() const { return Bottom - Top + 1; }
};
std::vector<TInkRun> InkRuns(const TPicture& Picture, int X0, int Y0, int X1, int Y1,
                             int Background, int Darker) {
  std::vector<TInkRun> runs;
  bool inRun = false;
  for (int x = X0; x < X1; ++x) {
    int top = Y1, bottom = Y0 - 1;
    for (int y = Y0; y < Y1; ++y)
      if (Picture.Brightness(x, y) <= Background - Darker) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    if (bottom < top) {
      inRun = false;
      continue;
    }
    if (!inRun) runs.push_back({x, x, top, bottom});
    inRun = true;
    TInkRun& run = runs.back();
    run.Right = x;
    run.Top = std::min(run.Top, top);
    run.Bottom = std::max(run.Bottom, bottom);
  }
  return runs;
}

TEST(SheetText, TheLastOfAMillionRowNumbersShowsWhole) {
  TDesktopSession session(std::string(QV_BINARY_DIR) + "/session-sheet-text-million");
  ASSERT_TRUE(session.Ok()) << session.Error();
  const std::string file = session.Folder() + "/million.csv";
  {
    std::string text;
    text.reserve(20u << 20);
    for (int r = 0; r < 1000000; ++r)
      text += std::to_string(r) + "," + std::to_string(r % 997) + ".5\n";
    WriteFile(file, text);
  }
  pid_t program = session.Start(SheetProgram(), {file});
  ASSERT_GT(program, 0);
  // Reading a million rows takes minutes in a sanitized build on a busy
  // machine: the window and its painted last row get a longer bound.
  constexpr int kMillionWaitMs = 5 * kWaitMs;
  const std::string sheet = SheetWindow(session, file, kMillionWaitMs);
  ASSERT_FALSE(sheet.empty()) << "no sheet window";
  ASSERT_TRUE(session.Focus(sheet));
  session.Key("ctrl+End");

  // The cursor's row title is marked in CA9C91 (red 0x91, green 0x9C, blue
  // 0xCA): the marked pixels lowest in the window are the last row's
  // title, the leftmost of them its column.
  auto marked = [](int r, int g, int b) { return r == 0x91 && g == 0x9C && b == 0xCA; };
  struct TTitle {
    int Left = 0, Right = -1, Top = 0, Bottom = -1;
    std::vector<TInkRun> Glyphs;
    std::string Shape;  // the glyphs as x-x/height, for the messages
    int Tallest = 0;
  };
  // The marked title lowest in a picture and its glyphs; none (Right < 0)
  // when no title is marked below the column titles.
  auto findTitle = [&](const TPicture& shown) {
    TTitle t;
    int bottom = -1;
    for (int y = shown.Height - 1; y >= 0 && bottom < 0; --y)
      if (shown.Count(marked, 0, y, shown.Width, y + 1) > 0) bottom = y;
    if (bottom <= shown.Height / 2) return t;
    int top = bottom;
    while (top > 0 && shown.Count(marked, 0, top - 1, shown.Width, top) > 0) --top;
    t.Top = top;
    t.Bottom = bottom;
    t.Left = shown.Width;
    for (int y = top; y <= bottom; ++y)
      for (int x = 0; x < shown.Width; ++x)
        if (marked(shown.At(x, y)[0], shown.At(x, y)[1], shown.At(x, y)[2])) {
          t.Left = std::min(t.Left, x);
          t.Right = std::max(t.Right, x);
        }
    if (t.Left >= t.Right) {
      t.Right = -1;
      return t;
    }
    const int background = 0x91 + 0x9C + 0xCA;
    t.Glyphs = InkRuns(shown, t.Left, top, t.Right + 1, bottom + 1, background, 250);
    for (const TInkRun& g : t.Glyphs) {
      t.Tallest = std::max(t.Tallest, g.Height());
      t.Shape += " " + std::to_string(g.Left) + "-" + std::to_string(g.Right) + "/" +
                 std::to_string(g.Height());
    }
    return t;
  };
  // The picture is taken until the last row's title is shown with seven
  // glyphs: a picture taken while the window was still painting (a busy
  // machine, a sanitized build) shows only part of it. The checks below
  // hold for the last picture taken, which a title cut for good fails.
  const std::string png = session.Folder() + "/million.png";
  TTitle title;
  const bool settled = WaitUntil(
      [&] {
        const TPicture shown = session.WindowPicture(sheet, png);
        if (shown.Empty()) return false;
        title = findTitle(shown);
        return title.Right >= 0 && title.Glyphs.size() == 7u;
      },
      kMillionWaitMs);
  ASSERT_GE(title.Right, 0) << "no marked row title at the bottom of the sheet (" << png << ")";
  // The title holds "1000000": seven glyphs of the digits' height, none cut
  // off at the title's edges, and no ellipsis (dots below the digits'
  // height).
  EXPECT_TRUE(settled);
  EXPECT_EQ(title.Glyphs.size(), 7u) << "glyphs (x-x/height):" << title.Shape << " in " << png;
  for (const TInkRun& g : title.Glyphs)
    EXPECT_GE(g.Height() * 4, title.Tallest * 3) << "a glyph lower than a digit:" << title.Shape;
  ASSERT_FALSE(title.Glyphs.empty());
  EXPECT_GT(title.Glyphs.front().Left, title.Left) << title.Shape;
  EXPECT_LT(title.Glyphs.back().Right, title.Right) << title.Shape;
  // Wider than the 30 pixels of a new worksheet's title column.
  EXPECT_GT(title.Right - title.Left + 1, 30);
  EndProgram(session, program);
}

}  // namespace
}  // namespace qv::desktop
