// Our Excel 97, 5 and 4.0 files read by other programs: xlrd (its values
// printed by xlrd_dump.py), gnumeric's ssconvert and LibreOffice Calc
// (each converting our file to an Excel 97 file of its own, which we then
// read), and the qvxls tool converting between the versions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "WorkbookTestSupport.h"
#include "platform/core/Classes.h"
#include "platform/core/Process.h"
#include "tests/main/PeerTools.h"
#include "workbook/DecodeFormula.h"
#include "workbook/XLSDump.h"
#include "workbook/XLSWorkbook.h"

using namespace qv;

namespace {

// OutFile creates the peer-out folder under the build folder and returns the path of a file "x" in
// it. ExtractFileDir then strips that name, leaving the folder. Every call runs create_directories
// again, which does nothing once the folder exists.
std::string outDir() { return ExtractFileDir(test::OutFile("peer-out", "x")); }

// A program counts as installed when FindPeerProgram returns a non-empty path.
bool have(const std::string& program) { return !test::FindPeerProgram(program).empty(); }

// A workbook whose texts fit Windows-1252, so that every version keeps them.
void Fill(TXLSWorkbook& wb) {
  // Row 0 of the first sheet holds four labels and rows 1 to 20 hold numbers. Column B is r/8, so
  // r=3 gives 0.375. Column C is r*1234.5+0.1, so r=2 gives 2469.1. Column D runs from 45001 to
  // 45020.
  TSheet& s = wb.Sheets[0];
  s.SetName("Werte");
  const char* labels[] = {"Name", "Wert", "Größe", "Zeit"};
  for (int c = 0; c < 4; ++c) s.SetCellText(c, 0, labels[c]);
  for (int r = 1; r <= 20; ++r) {
    s.SetCellText(0, r, "Zeile " + std::to_string(r));
    s.SetFloat(1, r, r / 8.0, -1);
    s.SetFloat(2, r, r * 1234.5 + 0.1, -1);
    s.SetFloat(3, r, 45000 + r, -1);
  }
  // A Boolean in E2 and error code 7 in E3; ErrorCodeToText(7) gives "#DIV/0!".
  s.SetBoolean(4, 1, true, -1);
  s.SetError(4, 2, 7, -1);
  // The stored result must equal what the formula in F2 computes: B2 is 1/8 = 0.125, and 0.125*2 =
  // 0.25.
  TFormulaResult fr;
  fr.Number = 0.25;
  s.SetFormula(5, 1, -1, wb.EncodeText("B2*2", 8224), fr);
  // The second sheet is left out of every Excel 4.0 comparison, since those compare only
  // firstSheet of the expected dump.
  TSheet& z = wb.Sheets.Add();
  z.SetName("Zweite Seite");
  z.SetFloat(0, 0, -1.5e-7, -1);
  z.SetCellText(2, 3, "Ende");
}

// Values without the sheet-name lines.
std::string valuesOnly(const std::string& dump) {
  // Each kept line gets a newline, including a last line that had none, so "a" and "a\n" give the
  // same result. Lines starting "## " are dropped. This lets a file that names its sheet
  // differently still compare equal.
  std::string out;
  size_t p = 0;
  while (p < dump.size()) {
    size_t e = dump.find('\n', p);
    std::string line = dump.substr(p, e - p);
    if (line.rfind("## ", 0) != 0) out += line + "\n";
    p = e == std::string::npos ? dump.size() : e + 1;
  }
  return out;
}

// Keeps everything before the second "## " header, including the newline that ends the first
// sheet's last line. A dump with one sheet comes back whole.
std::string firstSheet(const std::string& dump) {
  size_t second = dump.find("\n## ");
  return second == std::string::npos ? dump : dump.substr(0, second + 1);
}

struct TVersionFile {
  TExcelVersion Version;
  std::string Name;
};

// The same workbook is written three times and its version is switched before each Write.
// Afterwards it is left at Excel 4.0, so callers take their expected dump before calling this.
std::vector<TVersionFile> writeAll(TXLSWorkbook& wb) {
  std::vector<TVersionFile> files = {
      {xvExcel97, "ours97.xls"}, {xvExcel50, "ours5.xls"}, {xvExcel40, "ours4.xls"}};
  for (auto& f : files) {
    wb.SetVersion(f.Version);
    wb.Filename = outDir() + "/" + f.Name;
    wb.Write();
  }
  return files;
}

// Reads a file with a fresh en-US workbook and throws its messages away. The dump then uses the
// same form as DumpWorkbook of the original, so the two can be compared as strings.
std::string readDump(const std::string& file) {
  TXLSWorkbook wb(LocaleSettings::EnUS());
  wb.OnMessage = [](const std::string&) {};
  wb.Filename = file;
  wb.Read();
  return DumpWorkbook(wb);
}

}  // namespace

TEST(Peers, XlrdReadsOurFiles) {
  QV_REQUIRE_PEER(test::HavePythonModule("xlrd"), "python3-xlrd");
  TXLSWorkbook wb(LocaleSettings::EnUS());
  Fill(wb);
  // Taken before writeAll, which leaves the workbook at Excel 4.0.
  std::string expected = DumpWorkbook(wb);
  for (const auto& f : writeAll(wb)) {
    SCOPED_TRACE(f.Name);
    TProcessResult r = RunProcess(
        "/usr/bin/python3",
        {std::string(QV_SOURCE_DIR) + "/tests/workbook/xlrd_dump.py", outDir() + "/" + f.Name},
        60000);
    ASSERT_TRUE(r.Succeeded()) << r.StdErr;
    // An Excel 4.0 file holds one sheet, so it is held to the first sheet's values only and its
    // sheet-name lines are ignored.
    if (f.Version == xvExcel40)
      EXPECT_EQ(valuesOnly(r.StdOut), valuesOnly(firstSheet(expected)));
    else
      EXPECT_EQ(r.StdOut, expected);
  }
}

TEST(Peers, GnumericReadsOurFiles) {
  QV_REQUIRE_PEER(have("ssconvert"), "gnumeric's ssconvert");
  TXLSWorkbook wb(LocaleSettings::EnUS());
  Fill(wb);
  std::string expected = DumpWorkbook(wb);
  for (const auto& f : writeAll(wb)) {
    SCOPED_TRACE(f.Name);
    std::string back = outDir() + "/gnumeric-" + f.Name;
    // Removing the earlier output means a file left from a previous run cannot be read in place of
    // this run's conversion.
    std::filesystem::remove(back);
    TProcessResult r = RunProcess(
        "ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", outDir() + "/" + f.Name, back}, 120000);
    ASSERT_TRUE(r.Succeeded()) << r.StdErr;
    std::string got = readDump(back);
    if (f.Version == xvExcel40)
      EXPECT_EQ(valuesOnly(got), valuesOnly(firstSheet(expected)));
    else
      EXPECT_EQ(got, expected);
  }
}

TEST(Peers, LibreOfficeReadsOurFiles) {
  QV_REQUIRE_PEER(have("soffice"), "LibreOffice");
  TXLSWorkbook wb(LocaleSettings::EnUS());
  Fill(wb);
  std::string expected = DumpWorkbook(wb);
  auto files = writeAll(wb);
  // All three files go through one soffice run. Each output keeps its source's file name in this
  // folder, which is why it is read back by f.Name.
  std::string conv = outDir() + "/libreoffice";
  std::filesystem::remove_all(conv);
  // A profile folder under the build folder. Every LibreOffice test here shares it.
  std::vector<std::string> args = {"-env:UserInstallation=file://" + outDir() + "/lo-profile",
                                   "--headless",
                                   "--convert-to",
                                   "xls:MS Excel 97",
                                   "--outdir",
                                   conv};
  for (const auto& f : files) args.push_back(outDir() + "/" + f.Name);
  TProcessResult r = RunProcess("soffice", args, 300000);
  ASSERT_TRUE(r.Succeeded()) << r.StdErr;
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    std::string got = readDump(conv + "/" + f.Name);
    if (f.Version == xvExcel40)
      EXPECT_EQ(valuesOnly(got), valuesOnly(firstSheet(expected)));
    else
      EXPECT_EQ(got, expected);
  }
}

TEST(Peers, LibreOfficeKeepsNotesPicturesAndCharts) {
  QV_REQUIRE_PEER(have("soffice"), "LibreOffice");
  TXLSWorkbook wb(LocaleSettings::EnUS());
  wb.OnMessage = [](const std::string&) {};
  TSheet& s = wb.Sheets[0];
  for (int r = 0; r < 5; ++r) {
    s.SetCellText(0, r, "K" + std::to_string(r));
    // Column B holds the squares 0, 1, 4, 9, 16, which the chart's series plots against the labels
    // in column A.
    s.SetFloat(1, r, r * r, -1);
  }
  // The note sits on B2, the picture in column E (index 4). The picture is taken from dot.png and
  // linked to the sheet by its name.
  TNote& n = s.Notes.Add();
  n.SetCellCol(1);
  n.SetCellRow(1);
  n.Text = {"Eine Notiz"};
  TXLSPicture& p = wb.Pictures.Add();
  p.SetFromMemory(readFileBytes(test::DataFile("dot.png")), ptPNG);
  TSheetPicture& sp = s.SheetPictures.Add();
  sp.SetPictureName(p.Name);
  sp.SetCol(4);
  TXLSChart& c = s.Charts.Add();
  c.Title = "Quadrate";
  TChartSerie& sr = c.Series.Add();
  sr.SetArea("'Sheet 1'!$B$1:$B$5");
  sr.SetCategories("'Sheet 1'!$A$1:$A$5");
  wb.Filename = outDir() + "/drawings.xls";
  wb.Write();
  std::string conv = outDir() + "/libreoffice-drawings";
  std::filesystem::remove_all(conv);
  // Converted to xlsx, a zip of XML parts, so that the note, picture and chart can each be found
  // by part name.
  TProcessResult r =
      RunProcess("soffice",
                 {"-env:UserInstallation=file://" + outDir() + "/lo-profile", "--headless",
                  "--convert-to", "xlsx", "--outdir", conv, wb.Filename},
                 300000);
  ASSERT_TRUE(r.Succeeded()) << r.StdErr;
  // The script prints every zip entry name, sorted, and then the first comments part. The three
  // checks below look for the image, the chart part and the note text in that output.
  TProcessResult z = RunProcess("/usr/bin/python3",
                                {"-c",
                                 "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nfor n in "
                                 "sorted(z.namelist()): print(n)\n"
                                 "print(z.read('xl/comments1.xml').decode())",
                                 conv + "/drawings.xlsx"},
                                60000);
  ASSERT_TRUE(z.Succeeded()) << z.StdErr;
  EXPECT_NE(z.StdOut.find("xl/media/image1.png"), std::string::npos) << z.StdOut;
  EXPECT_NE(z.StdOut.find("xl/charts/chart1.xml"), std::string::npos) << z.StdOut;
  EXPECT_NE(z.StdOut.find("Eine Notiz"), std::string::npos) << z.StdOut;
}

TEST(Peers, LongExcel97TextsReachThePeers) {
  // A text cell, string results and a note longer than one record, whose
  // characters go on in CONTINUE records. The formulas give their results,
  // as the peers that recalculate them find.
  TXLSWorkbook wb(LocaleSettings::EnUS());
  wb.OnMessage = [](const std::string&) {};
  TSheet& s = wb.Sheets[0];
  s.SetName("Lang");
  // "Ωμέγα " is 6 characters, so wide is 8996 characters. Its Greek letters need 16-bit
  // characters, while the other texts are 9000 single-byte characters.
  const std::string wide = "Ωμέγα " + std::string(8990, 'b');
  s.SetCellText(0, 0, std::string(9000, 'a'));
  TFormulaResult r;
  // The stored string results match what each formula computes. r is reused for the second
  // formula, so its Type stays ctStringFormula.
  r.Type = ctStringFormula;
  r.Text = wide;
  s.SetFormula(0, 1, -1, wb.EncodeText("\"Ωμέγα \"&REPT(\"b\",8990)", 8224), r);
  r.Text = std::string(9000, 'c');
  s.SetFormula(0, 2, -1, wb.EncodeText("REPT(\"c\",9000)", 8224), r);
  TNote& n = s.Notes.Add();
  n.SetCellCol(1);
  n.Text = {wide};
  wb.Filename = outDir() + "/long97.xls";
  wb.Write();
  const std::string expected = DumpWorkbook(wb);
  // Unlike QV_REQUIRE_PEER, which guards a whole test, each peer's part here runs only when
  // UsePeer returns true. The peers that are present are still checked.
  if (test::UsePeer(test::HavePythonModule("xlrd"), "python3-xlrd")) {
    TProcessResult x = RunProcess(
        "/usr/bin/python3",
        {std::string(QV_SOURCE_DIR) + "/tests/workbook/xlrd_dump.py", wb.Filename}, 60000);
    ASSERT_TRUE(x.Succeeded()) << x.StdErr;
    EXPECT_EQ(x.StdOut, expected);
  }
  if (test::UsePeer(have("soffice"), "LibreOffice")) {
    std::string conv = outDir() + "/libreoffice-long";
    std::filesystem::remove_all(conv);
    TProcessResult lo =
        RunProcess("soffice",
                   {"-env:UserInstallation=file://" + outDir() + "/lo-profile", "--headless",
                    "--convert-to", "xls:MS Excel 97", "--outdir", conv, wb.Filename},
                   300000);
    ASSERT_TRUE(lo.Succeeded()) << lo.StdErr;
    TXLSWorkbook back(LocaleSettings::EnUS());
    back.OnMessage = [](const std::string&) {};
    back.Filename = conv + "/long97.xls";
    back.Read();
    // LibreOffice's own Excel files carry no string results of formulas
    // (it writes them as 0), so only the text cell and the note are
    // compared.
    EXPECT_EQ(back.Sheets[0].GetCellText(0, 0), std::string(9000, 'a'));
    // ASSERT rather than EXPECT, so that Item(0) is never reached on a sheet without notes.
    ASSERT_EQ(back.Sheets[0].Notes.Count(), 1);
    EXPECT_EQ(back.Sheets[0].Notes.Item(0).Text, std::vector<std::string>{wide});
  }
  if (test::UsePeer(have("ssconvert"), "gnumeric's ssconvert")) {
    std::string back = outDir() + "/gnumeric-long97.xls";
    std::filesystem::remove(back);
    TProcessResult g =
        RunProcess("ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", wb.Filename, back}, 120000);
    ASSERT_TRUE(g.Succeeded()) << g.StdErr;
    EXPECT_EQ(readDump(back), expected);
  }
}

// Texts with characters outside the 16-bit range (surrogate pairs) where a
// record ends and where a text is cut to the 65535 characters a cell holds:
// xlrd, which decodes each record's part of a text alone, reads every text.
TEST(Peers, XlrdReadsSurrogatePairsAtRecordEndsAndCuts) {
  QV_REQUIRE_PEER(test::HavePythonModule("xlrd"), "python3-xlrd");
  // A four-byte UTF-8 character, which takes a surrogate pair (two 16-bit units) in UTF-16.
  const std::string emoji = "\xF0\x9F\x98\x80";
  TXLSWorkbook wb(LocaleSettings::EnUS());
  std::vector<std::string> messages;
  wb.OnMessage = [&](const std::string& m) { messages.push_back(m); };
  TSheet& s = wb.Sheets[0];
  std::string pairs = "a";
  // The leading "a" shifts every pair by one unit. The text is 1 + 5000*2 = 10001 units long.
  for (int i = 0; i < 5000; ++i) pairs += emoji;
  s.SetCellText(0, 0, pairs);
  // 65534 + 2 = 65536 units is one more than a cell holds. As the expected dump below shows, the
  // whole pair is dropped, leaving 65534 characters rather than half a pair.
  s.SetCellText(0, 1, std::string(65534, 'x') + emoji);
  s.SetCellText(0, 2, "Grüße " + emoji + " 中文");
  wb.Filename = outDir() + "/pairs97.xls";
  wb.Write();
  // Only the text in A2 is longer than a cell holds, and the write reports exactly one message.
  EXPECT_EQ(messages.size(), 1u);
  TProcessResult x =
      RunProcess("/usr/bin/python3",
                 {std::string(QV_SOURCE_DIR) + "/tests/workbook/xlrd_dump.py", wb.Filename}, 60000);
  ASSERT_TRUE(x.Succeeded()) << x.StdErr.substr(0, 2000);
  const std::string expected = DumpWorkbook(wb);
  // The dump must hold all three texts on consecutive lines, the second cut to its 65534 'x'
  // characters.
  EXPECT_NE(
      expected.find("\n" + pairs + "\n" + std::string(65534, 'x') + "\nGrüße " + emoji + " 中文\n"),
      std::string::npos);
  EXPECT_TRUE(test::SameLongText(x.StdOut, expected));
}

// Excel 5 and 4.0 files of texts outside Windows-1252 name the code page
// that holds them; every peer reads the texts back unchanged.
TEST(Peers, EightBitCodePagesReachThePeers) {
  const bool xlrd = test::UsePeer(test::HavePythonModule("xlrd"), "python3-xlrd");
  const bool gnumeric = test::UsePeer(have("ssconvert"), "gnumeric (ssconvert)");
  const bool libreoffice = test::UsePeer(have("soffice"), "LibreOffice (soffice)");
  // The test is skipped only when none of the three peers is available. Otherwise each available
  // peer runs its own part below.
  if (!xlrd && !gnumeric && !libreoffice) GTEST_SKIP() << "no peer is installed";
  struct TCase {
    const char* name;
    TExcelVersion version;
    std::vector<std::string> texts;
    // gnumeric 1.12 drops the last character of 1255 texts and garbles
    // 1258 ones, and reads Excel 4.0 text as 1252 whatever the CODEPAGE
    // record says: its own faults, which the other peers do not share.
    bool gnumeric = true;
  };
  const TCase cases[] = {
      // clang-format off
      {"cp1250", xvExcel50, {"Łódź", "Ćma žluť"}},
      {"cp1251", xvExcel50, {"Привет", "Ёж"}},
      {"cp1253", xvExcel50, {"Ωμέγα", "Δt"}},
      {"cp1254", xvExcel50, {"İstanbul", "ğş"}},
      {"cp1257", xvExcel50, {"Ąžuolų", "Rīga"}},
      {"cp1255", xvExcel50, {"שלום", "עולם"}, false},
      {"cp1256", xvExcel50, {"مرحبا", "عالم"}},
      {"cp1258", xvExcel50, {"ưu Đ", "ơn"}, false},
      {"cp874", xvExcel50, {"สวัสดี", "โลก"}},
      {"cp1252", xvExcel50, {"Größe", "€ 5"}},
      {"cp1253-4", xvExcel40, {"Ωμέγα", "Δt"}, false},
      {"cp1251-4", xvExcel40, {"Привет", "Ёж"}, false},
      // clang-format on
  };
  std::vector<std::string> files, expected;
  for (const TCase& c : cases) {
    TXLSWorkbook wb(LocaleSettings::EnUS());
    TSheet& s = wb.Sheets[0];
    // The sheet is named after the first text, so the sheet name also passes through the code
    // page.
    s.SetName(c.texts[0]);
    for (size_t i = 0; i < c.texts.size(); ++i) s.SetCellText(static_cast<int>(i), 0, c.texts[i]);
    s.SetFloat(0, 1, 2.5, -1);
    wb.SetVersion(c.version);
    wb.Filename = outDir() + "/" + c.name + ".xls";
    wb.Write();
    files.push_back(wb.Filename);
    expected.push_back(DumpWorkbook(wb));
  }
  // Excel 4.0 files are compared without their sheet-name lines, as in the tests above.
  auto compare = [&](size_t i, const std::string& got) {
    if (cases[i].version == xvExcel40)
      EXPECT_EQ(valuesOnly(got), valuesOnly(expected[i]));
    else
      EXPECT_EQ(got, expected[i]);
  };
  if (xlrd) {
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(std::string("xlrd ") + cases[i].name);
      TProcessResult r = RunProcess(
          "/usr/bin/python3",
          {std::string(QV_SOURCE_DIR) + "/tests/workbook/xlrd_dump.py", files[i]}, 60000);
      ASSERT_TRUE(r.Succeeded()) << r.StdErr;
      compare(i, r.StdOut);
    }
  }
  if (gnumeric) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (!cases[i].gnumeric) continue;
      SCOPED_TRACE(std::string("gnumeric ") + cases[i].name);
      const std::string back = outDir() + "/gnumeric-" + cases[i].name + ".xls";
      std::filesystem::remove(back);
      TProcessResult r =
          RunProcess("ssconvert", {"-T", "Gnumeric_Excel:excel_biff8", files[i], back}, 120000);
      ASSERT_TRUE(r.Succeeded()) << r.StdErr;
      compare(i, readDump(back));
    }
  }
  if (libreoffice) {
    const std::string conv = outDir() + "/libreoffice-codepages";
    std::filesystem::remove_all(conv);
    std::vector<std::string> args = {"-env:UserInstallation=file://" + outDir() + "/lo-profile",
                                     "--headless",
                                     "--convert-to",
                                     "xls:MS Excel 97",
                                     "--outdir",
                                     conv};
    // Every case's file goes through one soffice run. Each output keeps its source's name, which
    // is how the loop below finds it.
    args.insert(args.end(), files.begin(), files.end());
    TProcessResult r = RunProcess("soffice", args, 300000);
    ASSERT_TRUE(r.Succeeded()) << r.StdErr;
    for (size_t i = 0; i < files.size(); ++i) {
      SCOPED_TRACE(std::string("LibreOffice ") + cases[i].name);
      compare(i, readDump(conv + "/" + cases[i].name + ".xls"));
    }
  }
}

namespace {

// The cells of a workbook as a peer reads them, by sheet name, row and
// column: formulas as "=" and their text in the peer's own syntax, other
// cells as their values.
using TPeerCells = std::map<std::tuple<std::string, int, int>, std::string>;

// LibreOffice's text export of every sheet with formulas: one file
// "<base>-<sheet>.csv" per sheet, fields separated by TAB, quoted with '"'.
TPeerCells readLibreOfficeSheets(const std::string& dir, const std::string& base) {
  TPeerCells cells;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(base + "-", 0) != 0 || e.path().extension() != ".csv") continue;
    // Strips "<base>-" and ".csv". For base "gn_formulas8" and file "gn_formulas8-Data.csv" (21
    // characters), substr(13, 21-12-5) gives "Data".
    const std::string sheet = name.substr(base.size() + 1, name.size() - base.size() - 5);
    const std::string text = readFileBytes(e.path().string());
    int row = 0, col = 0;
    std::string field;
    bool quoted = false;
    // The loop runs one step past the end with a made-up '\n'. That way the last field and row are
    // stored even when the file has no final newline.
    for (size_t i = 0; i <= text.size(); ++i) {
      const char c = i < text.size() ? text[i] : '\n';
      if (quoted) {
        // Inside quotes, "" stands for one quote, while a TAB or newline stays part of the field.
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          field += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == '\t' || c == '\n') {
        // Empty fields are not stored, so an empty cell and a missing key read the same to the
        // comparisons.
        if (!field.empty()) cells[{sheet, row, col}] = field;
        field.clear();
        if (c == '\t') {
          ++col;
        } else {
          ++row;
          col = 0;
        }
      } else {
        field += c;
      }
    }
  }
  return cells;
}

std::string xmlText(std::string s) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  // "&amp;" comes last, so "&amp;lt;" becomes "&lt;" and not "<". Each search goes on after the
  // replacement text, so text just put in is never scanned again.
  for (const auto& [from, to] : kEntities)
    for (size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += std::strlen(to))
      s.replace(p, std::strlen(from), to);
  return s;
}

std::string attribute(const std::string& tag, const std::string& name) {
  // The name is matched with a leading space and ="... For ` Row="12"`, the value starts
  // name.size()+3 characters past the space and runs to the next quote. A missing attribute gives
  // "".
  size_t p = tag.find(" " + name + "=\"");
  if (p == std::string::npos) return "";
  p += name.size() + 3;
  return tag.substr(p, tag.find('"', p) - p);
}

// gnumeric's own file (gzip-compressed XML) of a workbook: cells whose
// expression repeats an earlier one carry only its ExprID.
TPeerCells readGnumericSheets(const std::string& file) {
  // gzip -dc writes the decompressed XML to standard output, which is parsed below as plain text.
  TProcessResult z = RunProcess("gzip", {"-dc", file}, 60000);
  EXPECT_TRUE(z.Succeeded()) << z.StdErr;
  const std::string& x = z.StdOut;
  TPeerCells cells;
  std::map<std::string, std::string> shared;
  // Each sheet runs from its start tag to its closing tag. The next search starts at that closing
  // tag.
  for (size_t s = 0; (s = x.find("<gnm:Sheet ", s)) != std::string::npos;) {
    const size_t end = x.find("</gnm:Sheet>", s);
    // The name is the first gnm:Name after the sheet tag. 10 is the length of "<gnm:Name>".
    const size_t n = x.find("<gnm:Name>", s) + 10;
    const std::string sheet = xmlText(x.substr(n, x.find('<', n) - n));
    // A cell search that finds nothing returns npos, which is past end, so the loop stops at the
    // sheet's last cell.
    for (size_t c = x.find("<gnm:Cell ", s); c < end; c = x.find("<gnm:Cell ", c + 1)) {
      const size_t close = x.find('>', c);
      const std::string tag = x.substr(c, close - c);
      std::string text;
      // A self-closing cell tag ends in '/' and has no text.
      if (tag.back() != '/')
        text = xmlText(x.substr(close + 1, x.find("</gnm:Cell>", close) - close - 1));
      const std::string id = attribute(tag, "ExprID");
      // The first cell with a given ExprID carries the expression and records it. A later cell
      // with only that ID takes it, which relies on the file listing the defining cell first.
      if (!id.empty()) {
        if (text.empty())
          text = shared[id];
        else
          shared[id] = text;
      }
      cells[{sheet, std::stoi(attribute(tag, "Row")), std::stoi(attribute(tag, "Col"))}] = text;
    }
    s = end;
  }
  return cells;
}

}  // namespace

// Every formula of a workbook made by gnumeric (references to another
// sheet, each function family, strings, Booleans, errors, ranges, a name,
// the percent operator) converted by qvxls 97->97, 97->5, 5->97, 5->5 and
// 97->4, and read back by LibreOffice and by gnumeric: each reads the
// formula as it reads it in the source, or, where the target cannot hold
// it, reads its value and the tool's message names the cell.
TEST(Peers, FormulasSurviveEveryConversion) {
  const bool libreoffice = test::UsePeer(have("soffice"), "LibreOffice (soffice)");
  const bool gnumeric = test::UsePeer(have("ssconvert"), "gnumeric (ssconvert)");
  if (!libreoffice && !gnumeric) GTEST_SKIP() << "no peer is installed";
  const std::string dir = outDir() + "/conversions";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  struct TConversion {
    const char* from;
    const char* format;
    std::string out;
    std::string message;  // what qvxls said
  };
  std::vector<TConversion> conversions = {
      {"gn_formulas8", "97", "", ""}, {"gn_formulas8", "5", "", ""}, {"gn_formulas5", "97", "", ""},
      {"gn_formulas5", "5", "", ""},  {"gn_formulas8", "4", "", ""},
  };
  std::vector<std::string> files;
  for (const char* source : {"gn_formulas8", "gn_formulas5"}) {
    files.push_back(dir + "/" + source + ".xls");
    // The fixtures are copied into the working folder, so the peers' outputs for sources and
    // conversions all land in one folder under their base names.
    std::filesystem::copy_file(test::DataFile(std::string(source) + ".xls"), files.back());
  }
  for (TConversion& c : conversions) {
    // The "gn_" prefix is dropped: "gn_formulas8" converted to "97" becomes "formulas8_to_97".
    c.out = std::string(c.from).substr(3) + "_to_" + c.format;
    TProcessResult r = RunProcess(
        QVXLS_PATH,
        {"convert", dir + "/" + c.from + ".xls", dir + "/" + c.out + ".xls", "--format", c.format},
        60000);
    ASSERT_EQ(r.ExitCode, 0) << r.StdErr;
    // The tool's standard error is kept, because it names the formulas that the target could not
    // hold.
    c.message = r.StdErr;
    files.push_back(dir + "/" + c.out + ".xls");
  }
  // The cells the message names after "written as values: ".
  auto named = [](const std::string& message) {
    std::set<std::string> cells;
    size_t p = message.find("written as values: ");
    if (p == std::string::npos) return cells;
    std::string list = message.substr(p + 19);
    list = list.substr(0, list.find('\n'));
    for (size_t a = 0; a < list.size();) {
      size_t e = list.find(", ", a);
      if (e == std::string::npos) e = list.size();
      cells.insert(list.substr(a, e - a));
      a = e + 2;
    }
    return cells;
  };
  auto compare = [&](const TPeerCells& source, const TPeerCells& target, const TConversion& c) {
    SCOPED_TRACE(std::string(c.from) + " --format " + c.format);
    // Excel 4.0 holds the first sheet, whatever the peer calls it.
    std::string onlySheet;
    // All of an Excel 4.0 target's cells come from its one sheet, so the name of the last key is
    // that sheet's name.
    if (std::string(c.format) == "4")
      for (const auto& [key, text] : target) onlySheet = std::get<0>(key);
    std::set<std::string> values;
    int formulas = 0;
    for (const auto& [key, text] : source) {
      if (text.empty() || text[0] != '=') continue;
      const auto& [sheet, row, col] = key;
      // Only source sheet Data is expected in an Excel 4.0 target. Formulas of other sheets are
      // skipped, not counted as values.
      if (!onlySheet.empty() && sheet != "Data") continue;
      ++formulas;
      auto it = target.find({onlySheet.empty() ? sheet : onlySheet, row, col});
      const std::string got = it == target.end() ? "" : it->second;
      // A target cell that still holds a formula must read exactly as in the source. Any other
      // cell, including an empty one, counts as written as a value.
      if (!got.empty() && got[0] == '=') {
        EXPECT_EQ(got, text) << sheet << " " << RefToText(col, row, false, false);
      } else {
        values.insert(sheet + "!" + RefToText(col, row, false, false));
      }
    }
    EXPECT_GT(formulas, 50);
    // The cells the tool names must be exactly the cells that lost their formulas: none missing,
    // none extra.
    EXPECT_EQ(named(c.message), values) << c.message;
    if (!values.empty()) {
      EXPECT_NE(c.message.find(std::to_string(values.size()) + " formula(s) written as values: "),
                std::string::npos)
          << c.message;
    }
  };
  if (libreoffice) {
    const std::string csv = dir + "/libreoffice";
    // Filter options that ask for the per-sheet, TAB-separated export that readLibreOfficeSheets
    // parses.
    std::vector<std::string> args = {"-env:UserInstallation=file://" + outDir() + "/lo-profile",
                                     "--headless",
                                     "--convert-to",
                                     "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,"
                                     "false,true,false,-1",
                                     "--outdir",
                                     csv};
    args.insert(args.end(), files.begin(), files.end());
    TProcessResult r = RunProcess("soffice", args, 300000);
    ASSERT_TRUE(r.Succeeded()) << r.StdErr;
    for (const TConversion& c : conversions)
      compare(readLibreOfficeSheets(csv, c.from), readLibreOfficeSheets(csv, c.out), c);
  }
  if (gnumeric) {
    for (const std::string& f : files) {
      // Each file is saved as gnumeric's own .gnumeric file beside it, and readGnumericSheets
      // reads that file back.
      TProcessResult r = RunProcess("ssconvert", {f, ChangeFileExt(f, ".gnumeric")}, 120000);
      ASSERT_TRUE(r.Succeeded()) << r.StdErr;
    }
    for (const TConversion& c : conversions)
      compare(readGnumericSheets(dir + "/" + c.from + ".gnumeric"),
              readGnumericSheets(dir + "/" + c.out + ".gnumeric"), c);
  }
}
