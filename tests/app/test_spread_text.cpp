// Delimited text of the data sheet: the line splitter, importing (with the
// sheet growing to hold the file), exporting the sheet and the selection.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "SpreadTestSupport.h"
#include "app/spread/SpreadDocument.h"

using namespace qv;
using qv::test::OutFile;

namespace {

class SpreadText : public test::SpreadTest {};

std::vector<std::string> Row(const TXLSheet& s, int row, int from, int to) {
  std::vector<std::string> out;
  for (int c = from; c < to; ++c) out.push_back(s.GetCellText(c, row));
  return out;
}

}  // namespace

TEST_F(SpreadText, LineSplitter) {
  struct Case {
    const char* line;
    std::vector<std::string> cells;
  };
  const Case cases[] = {
      {"1;2;3", {"1", "2", "3", ""}},
      {"two words", {"two", "words", "", ""}},
      {"whole", {"whole", "", "", ""}},
      {"a, b ;c", {"a, b", "c", "", ""}},
      {"1\t2\t3", {"1", "2", "3", ""}},
      {"a;;b", {"a", "", "b", ""}},
      {"x ; y", {"x", "y", "", ""}},
      // Blank-separated columns aligned to the right make no empty field.
      {"   12   3.5", {"12", "3.5", "", ""}},
      {"", {"", "", "", ""}},
      // Commas split a line without TAB and ";", and then blanks.
      {"1,2,3", {"1", "2", "3", ""}},
      {"1, 2 ,3", {"1", "2", "3", ""}},
      {"a,b c", {"a", "b", "c", ""}},
      // A line with ";" but no TAB splits at ";" only: decimal commas and
      // blanks stay in their fields.
      {"1;2,3", {"1", "2,3", "", ""}},
      {"1;2,3;4,5", {"1", "2,3", "4,5", ""}},
      {"0;20,00;1013,25", {"0", "20,00", "1013,25", ""}},
      {"1;2 3", {"1", "2 3", "", ""}},
      {";a", {"", "a", "", ""}},
      {"u v;w", {"u v", "w", "", ""}},
      // A line with a TAB splits at every TAB: empty fields keep their
      // columns, and ";", "," and blanks stay in their fields.
      {"a,b\tc;d \t", {"a,b", "c;d", "", ""}},
      {"p;q\tr,s\tt", {"p;q", "r,s", "t", ""}},
      {"0\t0.000\t0.000000\t\t45\t", {"0", "0.000", "0.000000", ""}},
      {"\t\tx", {"", "", "x", ""}},
      {"a\t\t\tb", {"a", "", "", "b"}},
      {"1\tnaïve résumé", {"1", "naïve résumé", "", ""}},
      {" x \t y  z ", {"x", "y  z", "", ""}},
      {"1,2\t", {"1,2", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TXLSheet s;
    TSpreadDocument::InitNewWorksheet(s, 1);
    SplitTextLine(s, 1, 2, c.line);
    EXPECT_EQ(Row(s, 2, 1, 5), c.cells);
    EXPECT_EQ(s.GetCellText(0, 2), "");
  }
}

// The last column a line reaches: every separator opens a field, but a TAB
// at the very end of a line only ends the last one (the sheet's own text
// save follows every cell with a TAB).
TEST_F(SpreadText, TheLastColumnALineReaches) {
  struct Case {
    const char* line;
    int last;
  };
  const Case cases[] = {
      {"", 2},
      {"x", 2},
      {"a b", 3},
      {"1,2,", 4},
      {"1;2;", 4},
      {";", 3},
      {"\t", 2},
      {"a\t", 2},
      {"a\tb\t", 3},
      {"a\t\t\t", 4},
      {"\t\t\tb", 5},
      {"a\tb\t ", 4},
      {"0\t0.000\t0.000000\t\t45\t", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TXLSheet s;
    TSpreadDocument::InitNewWorksheet(s, 1);
    EXPECT_EQ(SplitTextLine(s, 2, 0, c.line), c.last);
  }
}

TEST_F(SpreadText, FieldsBeyondTheLastColumnGrowTheSheet) {
  TXLSheet s;
  TSpreadDocument::InitNewWorksheet(s, 1);
  std::string line;
  for (int i = 0; i < 55; ++i) line += std::to_string(i) + ";";
  line += "last";
  EXPECT_EQ(SplitTextLine(s, 0, 0, line), 55);
  EXPECT_EQ(s.ColCount(), 56);
  EXPECT_EQ(s.GetCellText(55, 0), "last");
  EXPECT_EQ(s.GetCellText(54, -1), "BC");
}

TEST_F(SpreadText, ImportGrowsTheRowsAndSelectsTheBlock) {
  const std::string five = OutFile("text", "five.csv");
  writeFileAtomic(five, "1,2\r\n3,4\r\n5,6,7\r\n8\r\n9,10\r\n");
  TSpreadDocument doc;
  doc.NewDocument(1);
  doc.SetModified(false);
  TXLSheet& s = *doc.CurrentSheet();
  doc.ImportText(1, 198, s, five);
  EXPECT_EQ(s.RowCount(), 203);
  EXPECT_EQ(s.GetCellText(-1, 202), "203");
  EXPECT_EQ(s.GetCellText(3, 200), "7");
  EXPECT_EQ(s.GetCellText(1, 202), "9");
  EXPECT_EQ(doc.View().Selection(), TRect(1, 198, 4, 203));
  EXPECT_TRUE(doc.Modified());

  std::string many;
  for (int i = 0; i < 150; ++i) many += std::to_string(i) + "\n";
  const std::string file = OutFile("text", "many.txt");
  writeFileAtomic(file, many);
  TXLSheet t;
  TSpreadDocument::InitNewWorksheet(t, 2);
  doc.ImportText(0, 0, t, file);
  EXPECT_EQ(t.RowCount(), 200);
  EXPECT_EQ(t.GetCellText(0, 149), "149");
  // Not shown: the grid's selection stays.
  EXPECT_EQ(doc.View().Selection(), TRect(1, 198, 4, 203));
}

TEST_F(SpreadText, ImportReadsUtf8AndWindows1252) {
  const std::string utf8 = OutFile("text", "utf8.txt");
  writeFileAtomic(utf8,
                  "\xEF\xBB\xBFGr\xC3\xB6\xC3\x9F"
                  "e;\xCE\x94\n");
  const std::string ansi = OutFile("text", "ansi.txt");
  writeFileAtomic(ansi,
                  "Gr\xF6\xDF"
                  "e;x\n");
  TXLSheet s;
  TSpreadDocument::InitNewWorksheet(s, 1);
  TSpreadDocument doc;
  doc.ImportText(0, 0, s, utf8);
  EXPECT_EQ(Row(s, 0, 0, 2), (std::vector<std::string>{"Größe", "Δ"}));
  doc.ImportText(0, 1, s, ansi);
  EXPECT_EQ(Row(s, 1, 0, 2), (std::vector<std::string>{"Größe", "x"}));
}

TEST_F(SpreadText, SaveTextWritesEveryTextFollowedByATab) {
  const std::string file = OutFile("text", "out.txt");
  TSpreadDocument doc;
  doc.NewDocument(1);
  TXLSheet& s = *doc.CurrentSheet();
  doc.SetModified(true);
  doc.SaveText(file);
  EXPECT_EQ(readFileBytes(file), "\t\r\n");
  EXPECT_FALSE(doc.Modified());

  s.SetCellText(0, 0, "a");
  s.SetCellText(2, 1, "c\twith tab");
  s.SetCellFloat(1, 2, 2.5);
  s.SetCellText(3, 2, "   ");
  s.SetCellText(0, 3, "merged");
  s.Section(skClient).Merge(TRect(0, 3, 2, 4));
  doc.SaveText(file);
  EXPECT_EQ(readFileBytes(file),
            "a\t\t\t\t\r\n"
            "\t\tc with tab\t\t\r\n"
            "\t2.5\t\t   \t\r\n"
            "merged\t\t\t\t\r\n");

  doc.SetModified(true);
  doc.View().Select(TRect(1, 1, 3, 3));
  doc.ExportSelection(file);
  EXPECT_EQ(readFileBytes(file), "\tc with tab\t\r\n2.5\t\t\r\n");
  EXPECT_TRUE(doc.Modified());
}

// A text file holds the shown worksheet only. Empty worksheets beside it
// lose nothing: the save is whole and the document unmodified. Other
// worksheets holding texts are named in a warning with the one written,
// and the document stays modified. (A new document's empty sheets kept
// every text save modified, and the worksheets left out went unmentioned.)
TEST_F(SpreadText, ATextSaveNamesTheWorksheetsItLeavesOut) {
  struct Case {
    std::vector<int> filled;  // worksheets holding a text
    int shown;
    const char* warning;  // "" for none
  };
  const Case cases[] = {
      {{1}, 1, ""},
      {{1, 2},
       1,
       "Only the worksheet \"Sheet1\" was saved: a text file holds one worksheet. Not saved: "
       "\"Sheet2\"."},
      {{1, 2, 3},
       2,
       "Only the worksheet \"Sheet2\" was saved: a text file holds one worksheet. Not saved: "
       "\"Sheet1\", \"Sheet3\"."},
  };
  const std::string file = OutFile("text", "shown.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    dialogs.ClearLog();
    TSpreadDocument doc;
    doc.NewDocument(3);
    // A cell of an empty text holds nothing to lose.
    doc.Worksheet(3)->SetCellText(4, 4, "");
    for (int n : c.filled) doc.Worksheet(n)->SetCellText(0, 0, "in " + std::to_string(n));
    doc.SelectNode(doc.Tree().FindWorksheet(c.shown));
    doc.SetModified(true);
    doc.SaveText(file);
    EXPECT_EQ(readFileBytes(file), "in " + std::to_string(c.shown) + "\t\r\n");
    const bool lossy = *c.warning != '\0';
    EXPECT_EQ(Warnings(), lossy ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    EXPECT_EQ(Messages().size(), lossy ? 1u : 0u);
    EXPECT_EQ(doc.Modified(), lossy);
  }
}

// What the sheet saves as text opens into the same cells, whatever they
// hold: empty cells before, between and after others, a first column left
// empty, blanks, ";" and "," inside a cell, letters beyond ASCII, numbers
// with a decimal comma. Only the blanks at a cell's ends, and TAB, CR and
// LF in it (saved as blanks), do not come back.
TEST_F(SpreadText, TheSheetsOwnTextOpensIntoTheSameCells) {
  using TRows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* what;
    TRows cells;
    TRows back = {};  // empty: the same as cells
  };
  const Case cases[] = {
      {"empty cells in the middle", {{"0", "0.000", "0.000000", "", "45"}, {"", "x", "", "", "y"}}},
      {"a first column left empty", {{"", "1", "2"}, {"", "", "3"}, {"", "4", ""}}},
      {"blanks inside a cell", {{"naïve résumé", "two  blanks"}}},
      {"separators inside a cell",
       {{"1;2,3", "a, b", "x;y", ",", ";"}, {"20,00", "1013,25", "", ""}}},
      {"letters beyond ASCII", {{"Größe", "Δt", "日"}}},
      {"a line of one empty column", {{"a", "b"}, {"", ""}, {"", "c"}}},
      {"blanks at a cell's ends", {{" padded ", "   ", "x"}}, {{"padded", "", "x"}}},
      {"TAB, CR and LF inside a cell", {{"a\tb", "c\r\nd"}}, {{"a b", "c  d"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TRows& back = c.back.empty() ? c.cells : c.back;
    // The block saved: up to the last column and row holding a text.
    int cols = 0, rows = 0;
    for (size_t r = 0; r < c.cells.size(); ++r)
      for (size_t col = 0; col < c.cells[r].size(); ++col)
        if (!c.cells[r][col].empty()) {
          cols = std::max(cols, int(col) + 1);
          rows = std::max(rows, int(r) + 1);
        }
    auto expectCells = [&](const TXLSheet& s, int col, int row) {
      for (int r = 0; r < int(back.size()); ++r)
        EXPECT_EQ(Row(s, row + r, col, col + int(back[size_t(r)].size())), back[size_t(r)])
            << "row " << r;
      // Nothing beside or below the block.
      for (int r = 0; r <= rows; ++r) EXPECT_EQ(s.GetCellText(col + cols, row + r), "");
      for (int k = 0; k <= cols; ++k) EXPECT_EQ(s.GetCellText(col + k, row + rows), "");
    };
    // Saved, then opened as a document: the block read is selected, no
    // column more.
    const std::string file = OutFile("text", "roundtrip.txt");
    TSpreadDocument doc;
    doc.NewDocument(1);
    TXLSheet& s = *doc.CurrentSheet();
    test::Put(s, 0, 0, c.cells);
    doc.SaveText(file);
    TSpreadDocument again;
    again.NewDocument(1);
    ASSERT_TRUE(again.OpenFile(file));
    expectCells(*again.CurrentSheet(), 0, 0);
    EXPECT_EQ(again.View().Selection(), TRect(0, 0, cols, rows));

    // A selection exported, and imported elsewhere.
    doc.View().Select(TRect(0, 0, cols, rows));
    doc.ExportSelection(file);
    TXLSheet u;
    TSpreadDocument::InitNewWorksheet(u, 2);
    doc.ImportText(1, 5, u, file);
    expectCells(u, 1, 5);
    EXPECT_EQ(u.GetCellText(0, 5), "");
  }
}

TEST_F(SpreadText, ATextThatCannotBeReadFailsWithTheReason) {
  TSpreadDocument doc;
  doc.NewDocument(1);
  EXPECT_THROW(doc.ImportText(0, 0, *doc.CurrentSheet(), OutFile("text", "absent.txt")),
               EFOpenError);
}

// Memory for a text is weighed before a cell is made: a file whose sheet
// would not fit in what is left (here a fixed limit in place of the
// system's), or that is itself larger, is refused with a message, and the
// document stays as it was.
TEST_F(SpreadText, ATextThatWouldNotFitInMemoryIsRefused) {
  struct LimitGuard {
    ~LimitGuard() { SetSheetMemoryLimit(0); }
  } guard;
  constexpr int kLines = 5000;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += std::to_string(i) + "; " + std::to_string(2 * i) + "\n";
  const std::string file = OutFile("text", "weighed.csv");
  writeFileAtomic(file, text);
  // Two cells a line.
  const std::uint64_t need = TextSheetBytes(kLines, 2 * kLines);
  ASSERT_GT(need, text.size());
  struct Case {
    std::uint64_t limit;
    bool opens;
    const char* why;
  };
  const Case cases[] = {
      {need, true, "would take about"},
      {need - 1, false, "would take about"},
      {text.size() - 1, false, "it holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    SetSheetMemoryLimit(c.limit);
    TSpreadDocument doc;
    doc.NewDocument(1);
    doc.SetFileCaption("kept.ssf");
    doc.SetModified(true);
    const size_t shown = Messages().size();
    EXPECT_EQ(doc.OpenFile(file), c.opens);
    if (c.opens) {
      EXPECT_EQ(doc.CurrentSheet()->GetCellText(1, kLines - 1), std::to_string(2 * (kLines - 1)));
      continue;
    }
    ASSERT_EQ(Messages().size(), shown + 1);
    EXPECT_NE(Messages().back().find("is too large to open"), std::string::npos);
    EXPECT_NE(Messages().back().find(c.why), std::string::npos);
    EXPECT_EQ(doc.FileName(), "kept.ssf");
    EXPECT_TRUE(doc.Modified());
    // Importing into a worksheet is refused before the sheet grows.
    TXLSheet& s = *doc.CurrentSheet();
    EXPECT_THROW(doc.ImportText(0, 0, s, file), EOutOfMemory);
    EXPECT_EQ(s.RowCount(), 200);
    EXPECT_EQ(s.FindCell(0, 0), nullptr);
  }
}

// A pipe is no document: whatever its name says, opening one is refused at
// once with the reason, without waiting for a writer, and the document
// stays as it was.
TEST_F(SpreadText, APipeIsRefusedWithoutWaiting) {
  for (const char* name : {"pipe.csv", "pipe.txt", "pipe.ssf", "pipe.ogy", "pipe.xls"}) {
    SCOPED_TRACE(name);
    const std::string file = OutFile("text", name);
    std::filesystem::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    TSpreadDocument doc;
    doc.NewDocument(1);
    doc.CurrentSheet()->SetCellText(1, 1, "kept");
    doc.SetFileCaption("kept.ssf");
    doc.SetModified(true);
    const size_t shown = Messages().size();
    EXPECT_FALSE(doc.OpenFile(file));
    ASSERT_EQ(Messages().size(), shown + 1);
    // A workbook that fails says so in its own words.
    const std::string reason = std::string(name) == "pipe.xls"
                                   ? "Falied to load file \"" + file + "\"!"
                                   : "\"" + file + "\". Not a regular file";
    EXPECT_NE(Messages().back().find(reason), std::string::npos) << Messages().back();
    EXPECT_EQ(doc.FileName(), "kept.ssf");
    EXPECT_TRUE(doc.Modified());
    EXPECT_EQ(doc.CurrentSheet()->GetCellText(1, 1), "kept");
    std::filesystem::remove(file);
  }
}
