// Cell commands of the data sheet: sort, reverse, close up, row and column
// insertion and deletion, selection runs, number formatting, borders and
// colours, and the base conversions.
#include <gtest/gtest.h>

#include "SpreadTestSupport.h"
#include "app/spread/SpreadEdits.h"
#include "grid/XLRanges.h"

using namespace qv;
using qv::test::Column;
using qv::test::Put;

namespace {

// Gives each test a fresh sheet set up as worksheet 1, so it is 50 columns by 200 rows with its
// titles.
class SpreadEdits : public test::SpreadTest {
 protected:
  // The base SetUp runs first, before the sheet is built.
  void SetUp() override {
    test::SpreadTest::SetUp();
    TSpreadDocument::InitNewWorksheet(sheet, 1);
  }
  TXLSheet sheet;
};

}  // namespace

// Each case sorts one column of keys and compares that column afterwards.
TEST_F(SpreadEdits, SortOrders) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;
    bool ascending;
    std::vector<std::string> sorted;
  };
  // Numbers sort by value and ahead of texts, and texts sort by bytes, so "A" (0x41) comes before
  // "b" (0x62); empty cells stay last in both directions.
  const Case cases[] = {
      {"texts by their bytes, numbers by value",
       {"10", "9", "b", "A"},
       true,
       {"9", "10", "A", "b"}},
      {"descending", {"10", "9", "b", "A"}, false, {"b", "A", "10", "9"}},
      {"negative and decimal numbers",
       {"2.5", "-1", "10", "-20"},
       true,
       {"-20", "-1", "2.5", "10"}},
      {"empty keys stay last", {"", "3", "", "x", "1"}, true, {"1", "3", "x", "", ""}},
      {"empty keys stay last descending", {"", "3", "", "x", "1"}, false, {"x", "3", "1", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TXLSheet s;
    TSpreadDocument::InitNewWorksheet(s, 1);
    // Empty keys are left without a cell rather than given an empty text.
    for (size_t i = 0; i < c.keys.size(); ++i)
      if (!c.keys[i].empty()) s.SetCellText(0, static_cast<int>(i), c.keys[i]);
    const int n = static_cast<int>(c.keys.size());
    // TRect is left, top, right, bottom with right and bottom exclusive, so this covers column 0,
    // rows 0 to n-1, and the key is column 0.
    SortRows(s, TRect(0, 0, 1, n), 0, c.ascending);
    EXPECT_EQ(Column(s, 0, 0, n), c.sorted);
  }
}

TEST_F(SpreadEdits, SortMovesWholeRowsOfWholeCells) {
  // Key in column B; column A holds a number cell and a formula.
  Put(sheet, 0, 0, {{"", "3", "three"}, {"", "1", "one"}, {"", "2", "two"}});
  // Cell A1 is made a number cell of class TXLCDouble holding 0.5.
  sheet.Section(skClient).SetCellClass(TPoint(0, 0), &TXLCDouble::ClassInfo)->SetAsFloat(0.5);
  sheet.GetCell(0, 1)->SetFormual("=B2");
  sheet.SetCellText(0, 1, "1");
  sheet.SetCellText(0, 2, "007");
  // Keys 3, 1, 2 put old rows 1, 2, 0 in that order: A1 gets the formula cell, A2 "007", A3 the
  // number cell.
  SortRows(sheet, TRect(0, 0, 3, 3), 1, true);
  EXPECT_EQ(Column(sheet, 2, 0, 3), (std::vector<std::string>{"one", "two", "three"}));
  // The formula moves as it is; "=B2" is not rewritten for its new row.
  EXPECT_EQ(sheet.FindCell(0, 0)->Formual(), "=B2");
  // The text "007" stays a text; the number stays a number.
  EXPECT_EQ(sheet.GetCellText(0, 1), "007");
  EXPECT_EQ(sheet.FindCell(0, 2)->GetCellClass(), &TXLCDouble::ClassInfo);
  EXPECT_EQ(sheet.GetCellFloat(0, 2), 0.5);
  // Cells outside the rectangle stay where they are.
  sheet.SetCellText(3, 0, "outside");
  // Descending by the texts of column C: "two" > "three" > "one" by bytes; column D lies outside
  // the rectangle because right is exclusive.
  SortRows(sheet, TRect(0, 0, 3, 3), 2, false);
  EXPECT_EQ(sheet.GetCellText(3, 0), "outside");
  EXPECT_EQ(Column(sheet, 2, 0, 3), (std::vector<std::string>{"two", "three", "one"}));
}

TEST_F(SpreadEdits, SwapAndCloseUp) {
  Put(sheet, 0, 0, {{"a", "b", "c"}, {"d", "", "f"}});
  // Mode 1 reverses the order of the rows in the rectangle; the empty cell moves like any other.
  SwapCells(sheet, TRect(0, 0, 3, 2), 1);
  EXPECT_EQ(Column(sheet, 0, 0, 2), (std::vector<std::string>{"d", "a"}));
  EXPECT_EQ(Column(sheet, 1, 0, 2), (std::vector<std::string>{"", "b"}));
  // Mode 2 reverses each row left to right: after the first swap row 0 is d, empty, f, so f lands
  // in A1 and a lands at (2,1).
  SwapCells(sheet, TRect(0, 0, 3, 2), 2);
  EXPECT_EQ(sheet.GetCellText(0, 0), "f");
  EXPECT_EQ(sheet.GetCellText(2, 1), "a");

  TXLSheet t;
  TSpreadDocument::InitNewWorksheet(t, 1);
  Put(t, 0, 0, {{"1", "", "x"}, {"", "", "y"}, {"2", "z", ""}});
  // A text of only blanks counts as empty for closing up.
  t.SetCellText(1, 1, "   ");
  // Mode 1 moves each column's filled cells up: column B holds empty, blanks, z, which becomes z
  // followed by two empty cells.
  CloseUpCells(t, TRect(0, 0, 3, 3), 1);
  EXPECT_EQ(Column(t, 0, 0, 3), (std::vector<std::string>{"1", "2", ""}));
  EXPECT_EQ(Column(t, 1, 0, 3), (std::vector<std::string>{"z", "", ""}));
  EXPECT_EQ(Column(t, 2, 0, 3), (std::vector<std::string>{"x", "y", ""}));
  // Mode 2 moves each row's filled cells left: row 1 is 2, empty, y, which becomes 2, y, empty.
  CloseUpCells(t, TRect(0, 0, 3, 3), 2);
  EXPECT_EQ(t.GetCellText(0, 0), "1");
  EXPECT_EQ(t.GetCellText(1, 0), "z");
  EXPECT_EQ(t.GetCellText(2, 0), "x");
  EXPECT_EQ(t.GetCellText(0, 1), "2");
  EXPECT_EQ(t.GetCellText(1, 1), "y");
}

TEST_F(SpreadEdits, WholeColumnSelectionsAreCutToTheData) {
  Put(sheet, 1, 0, {{"a"}, {""}, {"c"}});
  // A selection as tall as the sheet is cut to the last filled row of its columns: row 2 holds
  // "c", so the bottom becomes 3.
  EXPECT_EQ(CutSelection(sheet, TRect(0, 0, 2, 200)), TRect(0, 0, 2, 3));
  // With nothing in the column, one row is kept.
  EXPECT_EQ(CutSelection(sheet, TRect(3, 0, 4, 200)), TRect(3, 0, 4, 1));
  // A selection shorter than the sheet is left as it is.
  EXPECT_EQ(CutSelection(sheet, TRect(1, 1, 2, 5)), TRect(1, 1, 2, 5));
  // A selection as wide as the sheet is cut in the same way to the last filled column.
  EXPECT_EQ(CutSelection(sheet, TRect(0, 2, 50, 3)), TRect(0, 2, 2, 3));
  // Reversing a whole column reverses the data, not 200 rows.
  SwapCells(sheet, CutSelection(sheet, TRect(1, 0, 2, 200)), 1);
  EXPECT_EQ(Column(sheet, 1, 0, 3), (std::vector<std::string>{"c", "", "a"}));
}

TEST_F(SpreadEdits, InsertAndDeleteRowsAndColumns) {
  Put(sheet, 0, 0, {{"r0"}, {"r1"}, {"r2"}});
  sheet.SetCellText(4, 199, "last");
  // Two empty rows at rows 1 and 2 push r1 and r2 down.
  InsertRows(sheet, TRect(0, 1, 1, 3));
  EXPECT_EQ(Column(sheet, 0, 0, 5), (std::vector<std::string>{"r0", "", "", "r1", "r2"}));
  // The sheet grew instead of losing the last row's text.
  EXPECT_EQ(sheet.RowCount(), 202);
  EXPECT_EQ(sheet.GetCellText(4, 201), "last");
  EXPECT_EQ(sheet.GetCellText(-1, 201), "202");
  DeleteRows(sheet, TRect(0, 1, 1, 3));
  EXPECT_EQ(Column(sheet, 0, 0, 3), (std::vector<std::string>{"r0", "r1", "r2"}));
  EXPECT_EQ(sheet.GetCellText(4, 199), "last");

  TXLSheet t;
  TSpreadDocument::InitNewWorksheet(t, 1);
  Put(t, 0, 0, {{"c0", "c1", "c2"}});
  // One empty column at column 1 pushes c1 and c2 right.
  InsertCols(t, TRect(1, 0, 2, 1));
  EXPECT_EQ(t.GetCellText(1, 0), "");
  EXPECT_EQ(t.GetCellText(2, 0), "c1");
  // Nothing sits in the last column here, and the count stays 50.
  EXPECT_EQ(t.ColCount(), 50);
  // Columns 0 and 1 go: c0 and the inserted blank column.
  DeleteCols(t, TRect(0, 0, 2, 1));
  EXPECT_EQ(t.GetCellText(0, 0), "c1");
  EXPECT_EQ(t.GetCellText(1, 0), "c2");
}

TEST_F(SpreadEdits, MovingCellsRefusesMergedBlocks) {
  Put(sheet, 0, 0, {{"a", "b"}, {"c", "d"}});
  // A1 and B1 become one merged block.
  sheet.Section(skClient).Merge(TRect(0, 0, 2, 1));
  // The sort throws instead of splitting the block, and the cells are left as they were.
  EXPECT_THROW(SortRows(sheet, TRect(0, 0, 2, 2), 0, true), EXLGridError);
  EXPECT_EQ(sheet.GetCellText(0, 0), "a");
}

TEST_F(SpreadEdits, SelectionRuns) {
  // The data start at C3 and, row by row, read: a b, blank c, d blank, two blanks, e blank.
  Put(sheet, 2, 2, {{"a", "b"}, {"", "c"}, {"d", ""}, {"", ""}, {"e", ""}});
  // The run goes on while the next row holds something in the selected columns: rows 3 and 4 do,
  // row 5 is blank in both, so the bottom becomes 5.
  EXPECT_EQ(ExtendSelection(sheet, TRect(2, 2, 4, 3), srDown), TRect(2, 2, 4, 5));
  // In column C alone, row 3 is blank, so the selection does not grow.
  EXPECT_EQ(ExtendSelection(sheet, TRect(2, 2, 3, 3), srDown), TRect(2, 2, 3, 3));
  // The starting cell may itself be blank: upward from D5, rows 4 and 3 of column D hold c and b.
  EXPECT_EQ(ExtendSelection(sheet, TRect(3, 4, 4, 5), srUp), TRect(3, 2, 4, 5));
  EXPECT_EQ(ExtendSelection(sheet, TRect(1, 2, 2, 3), srRight), TRect(1, 2, 4, 3));
  EXPECT_EQ(ExtendSelection(sheet, TRect(4, 2, 5, 3), srLeft), TRect(2, 2, 5, 3));
}

TEST_F(SpreadEdits, FormatNumbers) {
  Put(sheet, 0, 0, {{"3.14159", "word", " 2 ", "1e3"}});
  // Returns how many cells it changed: three numbers, with the word left alone.
  EXPECT_EQ(FormatNumbers(sheet, TRect(0, 0, 4, 1), 2), 3);
  EXPECT_EQ(sheet.GetCellText(0, 0), "3.14");
  EXPECT_EQ(sheet.GetCellText(1, 0), "word");
  EXPECT_EQ(sheet.GetCellText(2, 0), "2.00");
  // Blanks around a number and exponent notation are both accepted and written with the given two
  // decimals.
  EXPECT_EQ(sheet.GetCellText(3, 0), "1000.00");
}

TEST_F(SpreadEdits, BordersAndColours) {
  const TXLBorder current{2, clRed};
  TXLSectionRange cell(&sheet.Section(skClient), TRect(1, 1, 2, 2));
  // Tag 9 sets the sBias1 edge to the current width and colour.
  ApplyBorderTag(sheet, TRect(1, 1, 2, 2), 9, current);
  EXPECT_EQ(cell.Border(sBias1).Width, 2);
  EXPECT_EQ(cell.Border(sBias1).Color, clRed);
  // The same tag on a cell that already has that edge clears it.
  ApplyBorderTag(sheet, TRect(1, 1, 2, 2), 9, current);
  EXPECT_EQ(cell.Border(sBias1).Width, 0);
  // Tag 2 sets only the top edge; the other diagonal is left at 0.
  ApplyBorderTag(sheet, TRect(1, 1, 2, 2), 2, current);
  EXPECT_EQ(cell.Border(sTop).Width, 2);
  EXPECT_EQ(cell.Border(sBias2).Width, 0);
  ApplyBorderTag(sheet, TRect(1, 1, 2, 2), 0, current);
  EXPECT_EQ(cell.Border(sTop).Width, 0);

  // A colour other than the base one also gives the cell a gray left edge of width 1.
  ApplyBackColor(sheet, TRect(1, 1, 2, 2), clYellow);
  EXPECT_EQ(cell.Color(), clYellow);
  EXPECT_EQ(cell.Border(sLeft).Width, 1);
  EXPECT_EQ(cell.Border(sLeft).Color, clGray);
  // Going back to the base client colour removes that edge.
  ApplyBackColor(sheet, TRect(1, 1, 2, 2), sheet.BaseClientStyle().Color());
  EXPECT_EQ(cell.Border(sLeft).Width, 0);

  sheet.SetCellText(1, 1, "x");
  // The font colour goes to the cell that holds the text.
  ApplyFontColor(sheet, TRect(1, 1, 2, 2), clBlue);
  EXPECT_EQ(sheet.FindCell(1, 1)->Font().Color(), clBlue);
}

// Sheet documents of earlier versions stored the marks of the selected
// titles (bold on CA9C91) with the titles; the grid now draws the marks from
// the selection, and a document read back carries none.
TEST_F(SpreadEdits, TitleMarksStoredByEarlierVersionsAreCleared) {
  // Column B's title and row 3's title are given the bold and colour marks.
  for (const TPoint& p : {TPoint(1, -1), TPoint(-1, 2)}) {
    TXLCell* cell = sheet.GetCell(p.X, p.Y);
    cell->EditFont().SetStyle(cell->Font().Style().Include(fsBold));
    cell->SetColor(kSelectedTitleColor);
  }
  const std::string file = test::OutFile("edits", "marked-titles.ssf");
  {
    TSpreadDocument doc;
    doc.NewDocument(1);
    TXLSheet& stored = *doc.Worksheet(1);
    for (const TPoint& p : {TPoint(1, -1), TPoint(-1, 2)}) {
      TXLCell* cell = stored.GetCell(p.X, p.Y);
      cell->EditFont().SetStyle(cell->Font().Style().Include(fsBold));
      cell->SetColor(kSelectedTitleColor);
    }
    doc.SaveSsf(file);
  }
  // The fixture's own sheet is cleared directly, while the saved copy is cleared when it is read
  // back.
  ClearTitleMarks(sheet);
  TSpreadDocument back;
  back.LoadSsf(file, false);
  // Both roads must end with plain titles: no bold, the button face colour, and the titles' texts
  // unchanged.
  for (TXLSheet* s : {&sheet, back.Worksheet(1)}) {
    for (const TPoint& p : {TPoint(1, -1), TPoint(-1, 2)}) {
      const TXLCell* cell = s->FindCell(p.X, p.Y);
      ASSERT_NE(cell, nullptr);
      EXPECT_FALSE(cell->Font().Style().Contains(fsBold));
      EXPECT_EQ(cell->Color(), clBtnFace);
    }
    EXPECT_EQ(s->GetCellText(1, -1), "B");
    EXPECT_EQ(s->GetCellText(-1, 2), "3");
  }
}

TEST_F(SpreadEdits, BaseConversions) {
  Put(sheet, 0, 0, {{"5.25", "1101", ""}, {"1101.01", "-3", "x"}});
  // Cells of a row are joined by tabs and rows end in CRLF; an empty cell or one that cannot be
  // converted gives an empty field.
  EXPECT_EQ(ConvertCells(sheet, TRect(0, 0, 3, 2), bcOctToBin, 2),
            "1101.11001\t110001001101\t\r\n110001001101.1\t011\t\r\n");
  // As base 2, 1101 is 8 + 4 + 1 = 13.
  EXPECT_EQ(ConvertCells(sheet, TRect(1, 0, 2, 1), bcToDecimal, 2), "13\r\n");
  EXPECT_EQ(ConvertCells(sheet, TRect(0, 1, 1, 2), bcBinToOct, 2), "5.1\r\n");
  // 1101 = 2·512 + 1·64 + 1·8 + 5, so it reads 2115 in base 8.
  EXPECT_EQ(ConvertCells(sheet, TRect(1, 0, 2, 2), bcFromDecimal, 8), "2115\r\n3\r\n");
  sheet.SetCellText(0, 0, "1e30");
  // A value of 1e30 gives an empty field.
  EXPECT_EQ(ConvertCells(sheet, TRect(0, 0, 1, 1), bcFromDecimal, 2), "\r\n");
}

TEST_F(SpreadEdits, ChartFromTheSelection) {
  // Column B holds t, 1, 3, blank, 5 and column C holds u, 2, 4, 9, 6, from row 0.
  Put(sheet, 1, 0, {{"t", "u"}, {"1", "2"}, {"3", "4"}, {"", "9"}, {"5", "6"}});
  // A header of texts names the series; the data end at the first empty
  // cell of the first column.
  TChartData d = ChartFromSelection(sheet, TRect(1, 0, 3, 5));
  EXPECT_EQ(d.Error, "");
  ASSERT_EQ(d.Series.size(), 2u);
  EXPECT_EQ(d.Series[0].Title, "t");
  EXPECT_EQ(d.Series[1].Title, "u");
  EXPECT_EQ(d.Series[1].Values, (std::vector<double>{2, 4}));
  // Numbers from the first row: the column titles name the series.
  d = ChartFromSelection(sheet, TRect(1, 1, 3, 4));
  ASSERT_EQ(d.Series.size(), 2u);
  EXPECT_EQ(d.Series[0].Title, "B");
  EXPECT_EQ(d.Series[0].Values, (std::vector<double>{1, 3}));
  // A header and a single data row are not enough.
  d = ChartFromSelection(sheet, TRect(1, 0, 3, 2));
  EXPECT_EQ(d.Error, "No enough data for drawing chart!");
  sheet.SetCellText(2, 2, "x");
  // A text inside the data makes the whole chart fail, reports the cell and leaves no series.
  d = ChartFromSelection(sheet, TRect(1, 0, 3, 5));
  EXPECT_EQ(d.Error, "Wrong chart data value!");
  EXPECT_EQ(d.BadCell, TPoint(2, 2));
  EXPECT_TRUE(d.Series.empty());
}
