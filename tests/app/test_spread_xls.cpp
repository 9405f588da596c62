// Excel workbooks in the data sheet: loading a file LibreOffice made,
// appending, saving with the sheet names Excel takes, and our files read
// back by xlrd and LibreOffice.
#include <gtest/gtest.h>

#include <filesystem>

#include "SpreadTestSupport.h"
#include "app/spread/SpreadDocument.h"
#include "platform/core/Process.h"
#include "tests/main/PeerTools.h"

using namespace qv;
using qv::test::DataFile;
using qv::test::OutFile;
using qv::test::SameLongText;
using qv::test::TreeShape;

namespace {

class SpreadXls : public test::SpreadTest {};

std::string XlrdDump(const std::string& file) {
  TProcessResult r =
      RunProcess("/usr/bin/python3",
                 {std::string(QV_SOURCE_DIR) + "/tests/workbook/xlrd_dump.py", file}, 60000);
  EXPECT_TRUE(r.Succeeded()) << r.StdErr;
  return r.StdOut;
}

// Base Folder / Daten, Sub / (daten, Sheet3) with texts; "daten" equals
// "Daten" but for case.
void BuildForSaving(TSpreadDocument& doc) {
  doc.NewDocument(1);
  TSheetTree& tree = doc.Tree();
  tree.Rename(tree.Item(1), "Daten");
  doc.Worksheet(1)->SetCellText(0, 0, "a");
  doc.Worksheet(1)->SetCellFloat(1, 1, 2.5);
  TSheetNode* sub = tree.Add(nullptr, "Sub", -1);
  tree.Selected = sub;
  doc.AddSheet();
  tree.Rename(tree.FindWorksheet(2), "daten");
  doc.Worksheet(2)->SetCellText(2, 3, "zwei");
  tree.Selected = sub;
  doc.AddSheet();
  tree.Rename(tree.FindWorksheet(3), "a/b:c");
  doc.Worksheet(3)->SetCellText(0, 0, "Grüße");
}

}  // namespace

TEST_F(SpreadXls, LoadsAWorkbookLibreOfficeMade) {
  TSpreadDocument doc;
  doc.NewDocument(3);
  doc.SetModified(true);
  ASSERT_TRUE(doc.LoadXls(DataFile("peers_lo.xls")));
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -Messwerte/1 -Leer/2 -Größe/3 ");
  EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(1));
  const TXLSheet& s = *doc.Worksheet(1);
  EXPECT_EQ(s.Title, "Messwerte");
  // The used area ends at K151: 151 rows, at least 50 columns.
  EXPECT_EQ(s.RowCount(), 151);
  EXPECT_EQ(s.ColCount(), 50);
  EXPECT_EQ(s.GetCellText(10, 150), "Ende");
  EXPECT_EQ(s.GetCellText(0, 0), "x");
  EXPECT_EQ(s.GetCellText(0, 1), "0.5");
  EXPECT_EQ(s.GetCellText(1, 2), "-3");
  EXPECT_EQ(s.GetCellText(-1, 150), "151");
  EXPECT_EQ(s.GetCellText(49, -1), "AX");
  const TXLSheet& empty = *doc.Worksheet(2);
  EXPECT_EQ(empty.RowCount(), 100);
  EXPECT_EQ(empty.ColCount(), 50);
  EXPECT_EQ(empty.Section(skClient).CellCount(), 0);
  EXPECT_EQ(doc.Worksheet(3)->GetCellText(0, 0), "Grüße");
  EXPECT_EQ(doc.Worksheet(3)->GetCellText(1, 0), "42");
}

TEST_F(SpreadXls, AppendingNamesNodesAfterTheSheetsAndNumbersAfresh) {
  TSpreadDocument doc;
  doc.NewDocument(2);
  doc.SetModified(false);
  ASSERT_TRUE(doc.AppendXls(DataFile("peers_lo.xls")));
  EXPECT_TRUE(doc.Modified());
  EXPECT_EQ(TreeShape(doc.Tree()),
            "Base Folder/-1 -Sheet1/1 -Sheet2/2 peers_lo.xls/-1 -Messwerte/3 -Leer/4 -Größe/5 ");
  EXPECT_EQ(doc.Worksheet(3)->Name, "Sheet3");
  EXPECT_EQ(doc.Worksheet(3)->GetCellText(10, 150), "Ende");
  // Nothing selected by appending.
  EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(1));
}

TEST_F(SpreadXls, AFileThatIsNoWorkbookLeavesTheDocument) {
  const std::string file = OutFile("xls", "not-a-workbook.xls");
  writeFileAtomic(file, "plain text, not a workbook\r\n");
  TSpreadDocument doc;
  doc.NewDocument(2);
  doc.Worksheet(2)->SetCellText(0, 0, "kept");
  doc.SetModified(true);
  EXPECT_FALSE(doc.LoadXls(file));
  EXPECT_FALSE(doc.AppendXls(file));
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Falied to load file \"" + file + "\"!",
                                                  "Falied to append file \"" + file + "\"!"}));
  EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -Sheet1/1 -Sheet2/2 ");
  EXPECT_EQ(doc.Worksheet(2)->GetCellText(0, 0), "kept");
  EXPECT_TRUE(doc.Modified());
}

TEST_F(SpreadXls, SheetNamesExcelTakes) {
  struct Case {
    const char* text;
    const char* name;
    // What was changed: characters lost to the length limit (Cut), refused
    // characters replaced, apostrophes dropped, an empty text, the name
    // taken before that the text equals but for case.
    TSheetNameChange change;
  };
  const Case cases[] = {
      {"Daten", "Daten", {}},
      {"daten", "daten (2)", {.EqualTo = "Daten"}},
      {"DATEN", "DATEN (3)", {.EqualTo = "Daten"}},
      {"a/b:c?*[x]\\", "a_b_c___x__", {.Replaced = true}},
      {"'quoted'", "quoted", {.Apostrophes = true}},
      {"   ", "Sheet6", {.Empty = true}},
      {"An overly long sheet name of more than 31 characters",
       "An overly long sheet name of mo",
       {.Cut = true}},
      // Excel counts UTF-16 units: a character beyond the basic plane
      // takes two and is never parted.
      {"Messreihe \xF0\x9F\x98\x80 Temperatur \xC3\xA4 Druck 2",
       "Messreihe \xF0\x9F\x98\x80 Temperatur \xC3\xA4 Druck",
       {.Cut = true}},
      {"Sheet of emoji \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
       "Sheet of emoji \xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80"
       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
       {.Cut = true}},
      // Excel compares names ignoring the case of every letter, not only
      // of ASCII ones.
      {"\xC3\x84pfel", "\xC3\x84pfel", {}},                                  // Äpfel
      {"\xC3\xA4pfel", "\xC3\xA4pfel (2)", {.EqualTo = "\xC3\x84pfel"}},     // äpfel
      {"\xCE\xA9mega", "\xCE\xA9mega", {}},                                  // Ωmega
      {"\xCF\x89MEGA", "\xCF\x89MEGA (2)", {.EqualTo = "\xCE\xA9mega"}},     // ωMEGA
      {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x81\xC3\xB3\x64\xC5\xBA", {}},  // Łódź
      {"\xC5\x82\xC3\x93\x44\xC5\xB9",
       "\xC5\x82\xC3\x93\x44\xC5\xB9 (2)",  // łÓDŹ
       {.EqualTo = "\xC5\x81\xC3\xB3\x64\xC5\xBA"}},
      {"Exactly thirty-one characters!!", "Exactly thirty-one characters!!", {}},
      // Room for the number is made by cutting the name.
      {"exactly thirty-one characters!!",
       "exactly thirty-one characte (2)",
       {.Cut = true, .EqualTo = "Exactly thirty-one characters!!"}},
      // Only apostrophes: nothing is left, and the name is made anew.
      {"''", "Sheet18", {.Apostrophes = true}},
  };
  std::vector<std::string> taken;
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TSheetNameChange change;
    change.Cut = !c.change.Cut;
    taken.push_back(ValidSheetName(c.text, index++, taken, &change));
    EXPECT_EQ(taken.back(), c.name);
    EXPECT_EQ(change.Cut, c.change.Cut);
    EXPECT_EQ(change.Replaced, c.change.Replaced);
    EXPECT_EQ(change.Apostrophes, c.change.Apostrophes);
    EXPECT_EQ(change.Empty, c.change.Empty);
    EXPECT_EQ(change.EqualTo, c.change.EqualTo);
    EXPECT_EQ(change.Renamed(), taken.back() != c.text);
  }
}

// A workbook save writes the sheet names Excel takes: one cut to 31
// characters is named in the save's warning (the document then stays
// modified), and two names equal but for the case of a letter beyond ASCII
// (Äpfel, äpfel) are told apart by a number, which the same warning names.
// (The name was cut without a word, and both names were written, which
// Excel refuses.)
TEST_F(SpreadXls, SheetNamesCutOrEqualButForCaseAreMadeDistinctWithAWarning) {
  const std::string file = OutFile("spread-xls", "names.xls");
  const std::string longName = "Temperaturmessungen im Labor am 12. Mai";
  TSpreadDocument doc;
  doc.NewDocument(3);
  TSheetTree& tree = doc.Tree();
  tree.Rename(tree.Item(1), "\xC3\x84pfel");
  tree.Rename(tree.Item(2), "\xC3\xA4pfel");
  tree.Rename(tree.Item(3), longName);
  for (int n = 1; n <= 3; ++n) doc.Worksheet(n)->SetCellText(0, 0, std::to_string(n));
  doc.SetModified(false);
  EXPECT_FALSE(doc.SaveXls(file));
  EXPECT_EQ(Warnings(),
            std::vector<std::string>{
                "Sheet name \"\xC3\xA4pfel\" was saved as \"\xC3\xA4pfel (2)\": Excel takes no "
                "two sheet names that differ only in case, and \"\xC3\x84pfel\" is taken\n"
                "Sheet name \"" +
                longName +
                "\" was cut to \"Temperaturmessungen im Labor am\": Excel "
                "takes at most 31 characters"});
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(doc.Modified());

  TSpreadDocument back;
  ASSERT_TRUE(back.LoadXls(file));
  EXPECT_EQ(
      TreeShape(back.Tree()),
      "Base Folder/-1 -\xC3\x84pfel/1 -\xC3\xA4pfel (2)/2 -Temperaturmessungen im Labor am/3 ");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(back.Worksheet(n)->GetCellText(0, 0), std::to_string(n));

  // Names that fit save without a word.
  dialogs.ClearLog();
  tree.Rename(tree.Item(2), "Birnen");
  tree.Rename(tree.Item(3), "Druck");
  EXPECT_TRUE(doc.SaveXls(file));
  EXPECT_TRUE(Messages().empty());
}

// A worksheet that the workbook save renames (a name equal to an earlier
// one but for case, one holding characters Excel refuses, one quoted) is
// named in the save's one warning with its old and new name, and why. A
// rename loses no cell: the save is whole (the document saved, and the
// workbook still a file that holds the document, so that Yes to the
// modified question writes it again). A name cut, or a text cut in the
// same save, is a loss, and only the loss is why the file falls short; so
// is a name of 31 characters cut to make room for the number that tells it
// from an earlier one. (Renamed worksheets were written without a word.)
TEST_F(SpreadXls, WorksheetsTheSaveRenamesAreNamedInItsWarning) {
  const std::string refused = "Excel takes none of : \\ / ? * [ ] in a sheet name";
  struct TCase {
    const char* name;
    std::vector<std::string> sheets;   // the worksheets' node texts
    bool longText;                     // a text too long for a workbook cell
    std::vector<std::string> warning;  // the lines of the save's warning
    std::string loss;                  // part of why the file falls short ("" none)
  };
  const TCase cases[] = {
      {"equal but for case",
       {"\xC3\x84pfel", "\xC3\xA4pfel"},
       false,
       {"Sheet name \"\xC3\xA4pfel\" was saved as \"\xC3\xA4pfel (2)\": Excel takes no two "
        "sheet names that differ only in case, and \"\xC3\x84pfel\" is taken"},
       ""},
      {"equal but for case at the length limit: the number takes the place of the end",
       {"Exactly thirty-one characters!!", "exactly thirty-one characters!!"},
       false,
       {"Sheet name \"exactly thirty-one characters!!\" was saved as \"exactly thirty-one "
        "characte (2)\": Excel takes no two sheet names that differ only in case, and \"Exactly "
        "thirty-one characters!!\" is taken; Excel takes at most 31 characters"},
       "was saved as \"exactly thirty-one characte (2)\""},
      {"refused characters",
       {"a/b:c?"},
       false,
       {"Sheet name \"a/b:c?\" was saved as \"a_b_c_\": " + refused},
       ""},
      {"apostrophes",
       {"'quoted'"},
       false,
       {"Sheet name \"'quoted'\" was saved as \"quoted\": Excel takes no apostrophe at either end "
        "of a sheet name"},
       ""},
      {"renamed and cut",
       {"Messungen/Labor vom 12. Mai bis Juni"},
       false,
       {"Sheet name \"Messungen/Labor vom 12. Mai bis Juni\" was saved as \"Messungen_Labor vom "
        "12. Mai bis\": " +
        refused + "; Excel takes at most 31 characters"},
       "was saved as \"Messungen_Labor vom 12. Mai bis\""},
      {"renamed, and a text cut",
       {"a/b", "Druck"},
       true,
       {"Sheet name \"a/b\" was saved as \"a_b\": " + refused,
        "1 text(s) longer than 65535 characters were cut to fit in the Excel 97 file"},
       "1 text(s) longer than 65535 characters were cut"},
      {"names that fit", {"Daten", "Druck"}, false, {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = OutFile("spread-xls-renamed", std::string(c.name) + ".xls");
    TSpreadDocument doc;
    doc.NewDocument(int(c.sheets.size()));
    for (std::size_t i = 0; i < c.sheets.size(); ++i) {
      doc.Tree().Rename(doc.Tree().Item(int(i) + 1), c.sheets[i]);
      doc.Worksheet(int(i) + 1)->SetCellText(0, 0, "cell " + std::to_string(i + 1));
    }
    if (c.longText) doc.Worksheet(2)->SetCellText(0, 1, std::string(70000, 'a'));
    doc.SetFileCaption(file);
    doc.SetModified(true);
    dialogs.ClearLog();
    EXPECT_TRUE(doc.SaveCommand());
    std::string warning;
    for (const std::string& line : c.warning) warning += (warning.empty() ? "" : "\n") + line;
    EXPECT_EQ(Warnings(),
              warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{warning});
    EXPECT_EQ(Messages().size(), Warnings().size());
    EXPECT_EQ(doc.Modified(), !c.loss.empty());
    const std::string shortfall = doc.FileShortfall();
    if (c.loss.empty()) {
      EXPECT_EQ(shortfall, "");
    } else {
      EXPECT_NE(shortfall.find(c.loss), std::string::npos) << shortfall;
      // A rename alone is no part of the reason.
      if (c.longText) {
        EXPECT_EQ(shortfall.find("was saved as"), std::string::npos) << shortfall;
      }
    }
    // Every cell is in the file.
    TSpreadDocument back;
    ASSERT_TRUE(back.LoadXls(file));
    for (std::size_t i = 0; i < c.sheets.size(); ++i)
      EXPECT_EQ(back.Worksheet(int(i) + 1)->GetCellText(0, 0), "cell " + std::to_string(i + 1));
  }
}

TEST_F(SpreadXls, SavedWorkbookReadsBackWithItsSheetsInTreeOrder) {
  const std::string file = OutFile("xls", "saved.xls");
  TSpreadDocument doc;
  BuildForSaving(doc);
  doc.SetModified(true);
  EXPECT_TRUE(doc.SaveXls(file));
  EXPECT_EQ(Warnings(), std::vector<std::string>{
                            "Sheet name \"daten\" was saved as \"daten (2)\": Excel takes no two "
                            "sheet names that differ only in case, and \"Daten\" is taken\n"
                            "Sheet name \"a/b:c\" was saved as \"a_b_c\": Excel takes none of : "
                            "\\ / ? * [ ] in a sheet name"});

  TSpreadDocument back;
  ASSERT_TRUE(back.LoadXls(file));
  EXPECT_EQ(TreeShape(back.Tree()), "Base Folder/-1 -Daten/1 -daten (2)/2 -a_b_c/3 ");
  EXPECT_EQ(back.Worksheet(1)->GetCellText(0, 0), "a");
  EXPECT_EQ(back.Worksheet(1)->GetCellText(1, 1), "2.5");
  EXPECT_EQ(back.Worksheet(2)->GetCellText(2, 3), "zwei");
  EXPECT_EQ(back.Worksheet(3)->GetCellText(0, 0), "Grüße");

  QV_REQUIRE_PEER(test::HavePythonModule("xlrd"), "python3-xlrd");
  EXPECT_EQ(XlrdDump(file),
            "## Daten\na\t\n\t2.5\n## daten (2)\n\t\t\n\t\t\n\t\t\n\t\tzwei\n## a_b_c\nGrüße\n");
}

TEST_F(SpreadXls, LibreOfficeReadsTheSavedWorkbook) {
  QV_REQUIRE_PEER(!test::FindPeerProgram("soffice").empty(), "LibreOffice");
  const std::string file = OutFile("xls-lo", "for-libreoffice.xls");
  TSpreadDocument doc;
  BuildForSaving(doc);
  doc.SaveXls(file);
  const std::string dir = ExtractFileDir(file);
  const std::string conv = dir + "/converted";
  std::filesystem::remove_all(conv);
  TProcessResult r =
      RunProcess("soffice",
                 {"-env:UserInstallation=file://" + dir + "/lo-profile", "--headless",
                  "--convert-to", "xls:MS Excel 97", "--outdir", conv, file},
                 300000);
  ASSERT_TRUE(r.Succeeded()) << r.StdErr;
  TSpreadDocument back;
  ASSERT_TRUE(back.LoadXls(conv + "/for-libreoffice.xls"));
  EXPECT_EQ(TreeShape(back.Tree()), "Base Folder/-1 -Daten/1 -daten (2)/2 -a_b_c/3 ");
  EXPECT_EQ(back.Worksheet(1)->GetCellText(1, 1), "2.5");
  EXPECT_EQ(back.Worksheet(2)->GetCellText(2, 3), "zwei");
  EXPECT_EQ(back.Worksheet(3)->GetCellText(0, 0), "Grüße");
}

TEST_F(SpreadXls, TreesWithoutWorksheetsAndSheetsTooWideForExcel) {
  const std::string file = OutFile("xls", "edge.xls");
  TSpreadDocument doc;
  doc.NewDocument(0);
  doc.SaveXls(file);
  TSpreadDocument back;
  ASSERT_TRUE(back.LoadXls(file));
  EXPECT_EQ(back.WorksheetCount(), 1);

  // A text past column IV cannot be written: nothing is, the old file stays.
  const std::string before = readFileBytes(file);
  doc.NewDocument(1);
  TSpreadDocument::GrowSheet(*doc.Worksheet(1), 300, 200);
  doc.Worksheet(1)->SetCellText(299, 0, "far");
  EXPECT_ANY_THROW(doc.SaveXls(file));
  EXPECT_EQ(readFileBytes(file), before);

  // A worksheet longer than a workbook sheet: refused, naming the worksheet
  // and the limit; the old file stays. The last row a sheet holds is
  // written.
  doc.NewDocument(1);
  doc.Tree().Rename(doc.Tree().Item(1), "Messung");
  TSpreadDocument::GrowSheet(*doc.Worksheet(1), 2, 65537);
  doc.Worksheet(1)->SetCellText(0, 65535, "last");
  doc.SaveXls(file);
  TSpreadDocument longBack;
  ASSERT_TRUE(longBack.LoadXls(file));
  EXPECT_EQ(longBack.Worksheet(1)->GetCellText(0, 65535), "last");
  const std::string written = readFileBytes(file);
  doc.Worksheet(1)->SetCellText(1, 65536, "one too many");
  try {
    doc.SaveXls(file);
    ADD_FAILURE() << "saved";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(),
                 "Sheet \"Messung\" has 65537 rows; Excel 97 files hold at most 65536 rows per "
                 "sheet");
  }
  EXPECT_EQ(readFileBytes(file), written);
}

// An Excel 97 file whose cells go past column IV: the data sheet loads
// what a sheet holds and says how many cells were left out.
TEST_F(SpreadXls, CellsPastColumnIVAreCountedWhenLoading) {
  const std::string file = OutFile("spread-xls", "wide.xls");
  writeFileAtomic(file, test::WorkbookPastColumnIV());
  TSpreadDocument doc;
  doc.NewDocument(1);
  ASSERT_TRUE(doc.LoadXls(file));
  EXPECT_EQ(doc.Worksheet(1)->GetCellText(0, 0), "1.5");
  const std::vector<std::string> leftOut{
      "2 cell(s) past column IV were left out: a sheet holds 256 columns"};
  // The document's warning, once the file is read.
  EXPECT_EQ(Warnings(), leftOut);
  EXPECT_EQ(Messages(), leftOut);
  dialogs.ClearLog();
  ASSERT_TRUE(doc.AppendXls(file));
  EXPECT_EQ(doc.Worksheet(2)->GetCellText(0, 0), "1.5");
  EXPECT_EQ(Warnings(), leftOut);
  EXPECT_EQ(Messages(), leftOut);
}

// A cell longer than a workbook cell holds (65535 characters, UTF-16
// units) is cut between characters, never between the halves of a
// surrogate pair (which no reader could decode): the save says so, and the
// document stays modified, so that closing it still asks.
TEST_F(SpreadXls, ACutTextIsShownAndTheDocumentStaysModified) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  const std::string file = OutFile("spread-xls", "long.xls");
  TSpreadDocument doc;
  doc.NewDocument(1);
  doc.Worksheet(1)->SetCellText(0, 0, std::string(70000, 'a'));
  doc.Worksheet(1)->SetCellText(0, 1, std::string(65534, 'b') + emoji);
  doc.Worksheet(1)->SetCellText(0, 2, "Grüße " + emoji + " 中文");
  doc.SetFileCaption(file);
  doc.SetModified(false);
  EXPECT_TRUE(doc.SaveCommand());
  EXPECT_EQ(Warnings(), std::vector<std::string>{"2 text(s) longer than 65535 characters were "
                                                 "cut to fit in the Excel 97 file"});
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(doc.Modified());
  dialogs.ClearLog();
  dialogs.PushResult(mrNo);
  EXPECT_TRUE(doc.CloseQuery());
  EXPECT_EQ(Messages(), std::vector<std::string>{kModifiedQuestion});

  TSpreadDocument back;
  ASSERT_TRUE(back.LoadXls(file));
  EXPECT_TRUE(SameLongText(back.Worksheet(1)->GetCellText(0, 0), std::string(65535, 'a')));
  EXPECT_TRUE(SameLongText(back.Worksheet(1)->GetCellText(0, 1), std::string(65534, 'b')));
  EXPECT_EQ(back.Worksheet(1)->GetCellText(0, 2), "Grüße " + emoji + " 中文");

  // A whole save clears the flag again.
  doc.Worksheet(1)->SetCellText(0, 0, "short");
  doc.Worksheet(1)->SetCellText(0, 1, "short");
  dialogs.ClearLog();
  EXPECT_TRUE(doc.SaveCommand());
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(doc.Modified());

  QV_REQUIRE_PEER(test::HavePythonModule("xlrd"), "python3-xlrd");
  doc.Worksheet(1)->SetCellText(0, 1, std::string(65534, 'b') + emoji);
  doc.SaveXls(file);
  EXPECT_TRUE(SameLongText(XlrdDump(file), "## Sheet1\nshort\n" + std::string(65534, 'b') +
                                               "\nGrüße " + emoji + " 中文\n"));
}
