// The data sheet document: new worksheets, showing worksheets, the sheet
// document (".ssf") with folders, appending, the sibling product's ".ogy",
// loads that fail, and the worksheet tree commands of the document.
#include <gtest/gtest.h>

#include "SpreadTestSupport.h"
#include "app/spread/SpreadDocument.h"
#include "grid/XLRanges.h"

using namespace qv;
using qv::test::OutFile;
using qv::test::TreeShape;

namespace {

// Empty fixture over test::SpreadTest; every TEST_F below gets its own instance, so the dialog
// log, the pushed answers and the warnings start afresh in each test.
class SpreadDocument : public test::SpreadTest {};

// Reads a cell through FindCell, not GetCell, so asking never creates a cell; a cell that does not
// exist gives an empty string. The tests use it on title cells: (-1,-1) holds a worksheet's
// selection as "left;top;right;bottom", and (-1,0) holds the index of the selected tree node.
std::string Formula(const TXLSheet& s, int col, int row) {
  const TXLCell* c = s.FindCell(col, row);
  return c ? c->Formual() : std::string();
}

// Base Folder / Sheet1, Data / (Sheet2, Deeper / Sheet3), with texts.
void BuildFolders(TSpreadDocument& doc) {
  // NewDocument(1) leaves Base Folder at Item(0) and Sheet1 at Item(1), which is why Item(1) is
  // shown before writing into the current sheet.
  doc.NewDocument(1);
  TSheetTree& tree = doc.Tree();
  doc.SelectNode(tree.Item(1));
  doc.CurrentSheet()->SetCellText(0, 0, "first");
  // With the top folder selected, NewFolder puts "Data" at the top level beside Base Folder rather
  // than inside it, as the shape checked in the round-trip test shows.
  tree.Selected = tree.Item(0);
  TSheetNode* data = doc.NewFolder();
  doc.Tree().Rename(data, "Data");
  // AddSheet files the new worksheet into the selected folder, so Data must be selected first.
  doc.Tree().Selected = data;
  doc.AddSheet();  // Sheet2 into Data
  doc.CurrentSheet()->SetCellText(1, 2, "second");
  doc.Tree().Selected = data;
  // The -1 state marks the node as a folder; worksheets carry their number instead.
  TSheetNode* deeper = doc.Tree().Add(data, "Deeper", -1);
  doc.Tree().Selected = deeper;
  doc.AddSheet();  // Sheet3 into Deeper
  doc.CurrentSheet()->SetCellText(2, 3, "third");
  // The formula doubles C4, which is cell (2,3) holding "third"; the round trip checks that the
  // text of the formula survives as written.
  doc.CurrentSheet()->GetCell(2, 4)->SetFormual("=C4*2");
}

// Copies the named stream into memory and returns its raw bytes, so the tests can compare the
// stored form byte for byte.
std::string Stream(const TNamedStreams& ns, const std::string& name) {
  TMemoryStream ms;
  ns.GetStream(name, ms);
  return std::string(ms.View());
}

}  // namespace

// Texts of every script, emoji included, survive the sheet document
// whole, with no warning.
TEST_F(SpreadDocument, TextsOfEveryScriptSurviveASheetDocument) {
  // The texts include letters outside Windows-1252 and a four-byte emoji, so they can only survive
  // if the stored form keeps UTF-8 whole.
  const std::string file = OutFile("ssf", "scripts.ssf");
  TSpreadDocument doc;
  doc.NewDocument(1);
  doc.Worksheet(1)->SetCellText(0, 0, "Grüße 😀 中文");
  doc.Worksheet(1)->SetCellText(1, 0, "Größe €");
  doc.Worksheet(1)->GetCell(2, 0)->SetHint("π ≈ 3.14");
  // The flag is set by hand so the check below shows that a save with no loss clears it.
  doc.SetModified(true);
  doc.SaveSsf(file);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(doc.Modified());
  TSpreadDocument back;
  // The false argument reads the file as a sheet document; true is used below for ".ogy" files.
  back.LoadSsf(file, false);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(back.Worksheet(1)->GetCellText(0, 0), "Grüße 😀 中文");
  EXPECT_EQ(back.Worksheet(1)->GetCellText(1, 0), "Größe €");
  EXPECT_EQ(back.Worksheet(1)->FindCell(2, 0)->Hint(), "π ≈ 3.14");
}

// A save that cannot keep a text (bytes that are no UTF-8 text) says so,
// and the document stays modified: closing it still asks. A whole save
// then clears the flag.
TEST_F(SpreadDocument, ASaveThatLosesATextSaysSoAndStaysModified) {
  const std::string file = OutFile("ssf", "lossy.ssf");
  TSpreadDocument doc;
  doc.NewDocument(1);
  // The byte 0xFF can never appear in UTF-8, so this text cannot be stored as it stands.
  doc.Worksheet(1)->SetCellText(0, 0, "a\xFF b");
  doc.SetFileCaption(file);
  // The flag starts cleared, so the Modified() check below can only pass if the lossy save set it.
  doc.SetModified(false);
  EXPECT_TRUE(doc.SaveCommand());
  // One warning for the whole save, with the count of affected texts.
  EXPECT_EQ(Warnings(), std::vector<std::string>{"1 text(s) hold bytes that are no UTF-8 text; "
                                                 "they were saved with \"?\" in their place."});
  EXPECT_TRUE(doc.Modified());
  dialogs.ClearLog();
  // Answering No to the question about unsaved changes lets the close go ahead, so CloseQuery
  // returns true; the log shows that the question was asked.
  dialogs.PushResult(mrNo);
  EXPECT_TRUE(doc.CloseQuery());
  EXPECT_EQ(Messages(), std::vector<std::string>{kModifiedQuestion});

  dialogs.ClearLog();
  // A text that is valid UTF-8 makes the next save lossless, and that save clears the flag.
  doc.Worksheet(1)->SetCellText(0, 0, "a b");
  EXPECT_TRUE(doc.SaveCommand());
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(doc.Modified());
}

// A sheet document stored by the program before (tests/app/data): its
// Windows-1252 text is stored in the form the format always held and reads
// as it was; its cell of an unknown class is reported.
TEST_F(SpreadDocument, AStoredSheetDocumentReadsAsBefore) {
  // The file is read twice: first as raw streams to see the stored bytes, then as a document.
  const std::string file = test::DataFile("unknown-cell.ssf");
  TNamedStreams ns;
  ns.LoadFromFile(file);
  std::string text;
  // The stored form is a little-endian 32-bit length followed by single-byte characters: "Größe €"
  // is seven characters, and each is one byte in Windows-1252.
  appendLE<std::int32_t>(text, 7);
  // The literal is split after \xDF because the letter e is a hex digit and would otherwise be
  // read as part of the escape.
  text +=
      "Gr\xF6\xDF"
      "e \x80";
  EXPECT_NE(Stream(ns, "Sheet1").find(text), std::string::npos);
  TSpreadDocument doc;
  doc.LoadSsf(file, false);
  EXPECT_EQ(doc.Worksheet(1)->GetCellText(0, 0), "Größe €");
  // The cell of the unknown class is left out rather than created empty, and the cell stored after
  // it is still read.
  EXPECT_EQ(doc.Worksheet(1)->FindCell(1, 1), nullptr);
  EXPECT_EQ(doc.Worksheet(1)->GetCellText(2, 1), "kept");
  EXPECT_EQ(Warnings(),
            std::vector<std::string>{"1 cell(s) of an unknown cell type were skipped."});
}

// What a load skips (here a cell of a class no class has) is shown once
// the file is read, by every road a sheet document or ".ogy" file comes in;
// the rest of the worksheet is there.
TEST_F(SpreadDocument, WhatALoadSkipsIsShown) {
  // Both files are written with one cell of an unknown class; the bool argument picks which of the
  // two formats is written.
  const std::string ssf = OutFile("ssf", "unknown-cell.ssf");
  const std::string ogy = OutFile("ssf", "unknown-cell.ogy");
  test::WriteUnknownCellFile(ssf, false);
  test::WriteUnknownCellFile(ogy, true);
  struct TCase {
    const char* name;
    std::function<void(TSpreadDocument&)> read;
    // Loading replaces the document, so the damaged worksheet becomes number 1; appending keeps
    // the Sheet1 made by NewDocument(1), so it arrives as number 2.
    int sheet;  // the worksheet read from the damaged stream
  };
  // Each entry is one way into the document; "open" goes through OpenFile, which must also succeed
  // despite the skipped cell.
  const TCase cases[] = {
      {"load", [&](TSpreadDocument& d) { d.LoadSsf(ssf, false); }, 1},
      {"append", [&](TSpreadDocument& d) { d.AppendSsf(ssf, false); }, 2},
      {"load .ogy", [&](TSpreadDocument& d) { d.LoadSsf(ogy, true); }, 1},
      {"append .ogy", [&](TSpreadDocument& d) { d.AppendSsf(ogy, true); }, 2},
      {"open", [&](TSpreadDocument& d) { EXPECT_TRUE(d.OpenFile(ssf)); }, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.ClearLog();
    TSpreadDocument doc;
    doc.NewDocument(1);
    c.read(doc);
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"1 cell(s) of an unknown cell type were skipped."});
    // Exactly one message: the skipped cell is reported once per read, not once per stream or per
    // cell class.
    EXPECT_EQ(Messages().size(), 1u);
    // ASSERT stops the case before the checks below would dereference a missing worksheet.
    ASSERT_NE(doc.Worksheet(c.sheet), nullptr);
    EXPECT_EQ(doc.Worksheet(c.sheet)->FindCell(1, 1), nullptr);
    EXPECT_EQ(doc.Worksheet(c.sheet)->GetCellText(2, 1), "kept");
  }
}

TEST_F(SpreadDocument, NewDocumentBuildsWorksheetsWithTheirDefaults) {
  TSpreadDocument doc;
  doc.NewDocument(3);
  // TreeShape writes each node as its text, one dash per level below the top, and its state: -1
  // for a folder, the worksheet number otherwise.
  EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -Sheet1/1 -Sheet2/2 -Sheet3/3 ");
  // The first worksheet, not the folder, is shown after NewDocument.
  EXPECT_EQ(doc.Tree().Selected, doc.Tree().Item(1));
  TXLSheet* s = doc.CurrentSheet();
  ASSERT_EQ(s, doc.Worksheet(1));
  EXPECT_EQ(s->Name, "Sheet1");
  EXPECT_EQ(s->Title, "Sheet1");
  EXPECT_EQ(s->ColCount(), 50);
  EXPECT_EQ(s->RowCount(), 200);
  EXPECT_EQ(s->TitleCols(), 1);
  EXPECT_EQ(s->TitleRows(), 1);
  EXPECT_EQ(s->ColDefWidth(), 80);
  // Size of the title column: column -1 is the title column, so this is its width, not that of a
  // client column.
  EXPECT_EQ(s->GetSize(-1, 0), 30);
  EXPECT_EQ(s->RowDefHeight(), 17);
  EXPECT_EQ(s->BaseClientStyle().Font().Size(), 10);
  EXPECT_EQ(s->BaseTitleStyle().Font().Size(), 10);
  // Column titles count in letters: 25 is Z, 26 starts the two-letter run at AA, and 49 = 26 + 23
  // gives AX.
  EXPECT_EQ(s->GetCellText(0, -1), "A");
  EXPECT_EQ(s->GetCellText(25, -1), "Z");
  EXPECT_EQ(s->GetCellText(26, -1), "AA");
  EXPECT_EQ(s->GetCellText(49, -1), "AX");
  EXPECT_EQ(s->GetCellText(-1, 0), "1");
  EXPECT_EQ(s->GetCellText(-1, 199), "200");
  // A new worksheet stores A1 as its selection: left 0, top 0, right 1, bottom 1, with right and
  // bottom exclusive.
  EXPECT_EQ(Formula(*s, -1, -1), "0;0;1;1");
  // Showing a worksheet tells every worksheet the selected node's index.
  EXPECT_EQ(Formula(*doc.Worksheet(3), -1, 0), "1");
  // With worksheets 1 to 3 present, the next number is 4 and its name follows it.
  EXPECT_EQ(doc.NextSheetNumber().Number, 4);
  EXPECT_EQ(doc.NextSheetNumber().Name, "Sheet4");
}

TEST_F(SpreadDocument, EachWorksheetKeepsItsSelection) {
  TSpreadDocument doc;
  doc.NewDocument(2);
  // The view is selected directly, and SelectionChanged is what copies the selection into the
  // worksheet's corner cell.
  doc.View().Select(TRect(2, 3, 5, 7));
  doc.SelectionChanged();
  EXPECT_EQ(Formula(*doc.Worksheet(1), -1, -1), "2;3;5;7");
  doc.SelectNode(doc.Tree().Item(2));
  // Showing the second worksheet restores that worksheet's own stored A1 selection, not the first
  // worksheet's.
  EXPECT_EQ(doc.View().Selection(), TRect(0, 0, 1, 1));
  EXPECT_EQ(Formula(*doc.Worksheet(2), -1, 0), "2");
  doc.SelectNode(doc.Tree().Item(1));
  EXPECT_EQ(doc.View().Selection(), TRect(2, 3, 5, 7));
  // A stored selection that no longer fits the sheet falls back to A1.
  doc.Worksheet(1)->GetCell(-1, -1)->SetFormual("40;190;60;250");
  // Switching away and back makes the document read the stored text in the corner cell again.
  doc.SelectNode(doc.Tree().Item(2));
  doc.SelectNode(doc.Tree().Item(1));
  // The edges that were too large are cut to the sheet's 50 columns and 200 rows, while left and
  // top are kept.
  EXPECT_EQ(doc.View().Selection(), TRect(40, 190, 50, 200));
  // Text that does not parse as four numbers gives A1 instead.
  doc.Worksheet(1)->GetCell(-1, -1)->SetFormual("garbage");
  doc.SelectNode(doc.Tree().Item(2));
  doc.SelectNode(doc.Tree().Item(1));
  EXPECT_EQ(doc.View().Selection(), TRect(0, 0, 1, 1));
}

TEST_F(SpreadDocument, SheetDocumentRoundTripWithFolders) {
  const std::string file = OutFile("ssf", "folders.ssf");
  TSpreadDocument doc;
  BuildFolders(doc);
  EXPECT_EQ(TreeShape(doc.Tree()),
            "Base Folder/-1 -Sheet1/1 Data/-1 -Sheet2/2 -Deeper/-1 --Sheet3/3 ");
  doc.View().Select(TRect(2, 3, 4, 5));
  doc.SelectionChanged();
  doc.SaveSsf(file);
  EXPECT_FALSE(doc.Modified());

  // Streams: one per worksheet, the lists for every node.
  TNamedStreams ns;
  ns.LoadFromFile(file);
  // Six streams: three worksheets and three node lists; folders get no worksheet stream.
  EXPECT_EQ(ns.Count(), 6);
  // One line per node in tree order, each ending in CRLF: 2 for a folder, 0 for a worksheet.
  EXPECT_EQ(Stream(ns, "ImageID_Data"), "2\r\n0\r\n2\r\n0\r\n2\r\n0\r\n");
  // Same order as the tree: -1 for each folder, otherwise the worksheet number, which names the
  // worksheet's stream.
  EXPECT_EQ(Stream(ns, "StateID_Data"), "-1\r\n1\r\n-1\r\n2\r\n-1\r\n3\r\n");
  // Nesting is written as one leading tab per level below the top.
  EXPECT_EQ(Stream(ns, "SheetTree_Data"),
            "Base Folder\r\n\tSheet1\r\nData\r\n\tSheet2\r\n\tDeeper\r\n\t\tSheet3\r\n");
  // Nothing is stored under Sheet0, so reading it gives no bytes.
  EXPECT_TRUE(Stream(ns, "Sheet0").empty());

  TSpreadDocument back;
  // Loading into a document that already has three worksheets and unsaved changes shows that the
  // load replaces everything and clears the flag.
  back.NewDocument(3);
  back.SetModified(true);
  back.LoadSsf(file, false);
  EXPECT_FALSE(back.Modified());
  EXPECT_EQ(TreeShape(back.Tree()), TreeShape(doc.Tree()));
  // Three worksheets from the file, not three plus the three made by NewDocument.
  EXPECT_EQ(back.WorksheetCount(), 3);
  EXPECT_EQ(back.Worksheet(1)->GetCellText(0, 0), "first");
  EXPECT_EQ(back.Worksheet(2)->GetCellText(1, 2), "second");
  EXPECT_EQ(back.Worksheet(3)->GetCellText(2, 3), "third");
  EXPECT_EQ(Formula(*back.Worksheet(3), 2, 4), "=C4*2");
  EXPECT_EQ(back.Worksheet(3)->Name, "Sheet3");
  // The node shown when saving is shown again, with its selection.
  EXPECT_EQ(back.Tree().Selected, back.Tree().Item(5));
  EXPECT_EQ(back.CurrentSheet(), back.Worksheet(3));
  EXPECT_EQ(back.View().Selection(), TRect(2, 3, 4, 5));
}

TEST_F(SpreadDocument, NamesOutsideWindows1252SurviveTheTreeStream) {
  const std::string file = OutFile("ssf", "names.ssf");
  TSpreadDocument doc;
  doc.NewDocument(2);
  doc.Tree().Rename(doc.Tree().Item(1), "Größe");
  // Δ has no Windows-1252 byte, so this name needs the other form of the list text.
  doc.Tree().Rename(doc.Tree().Item(2), "Δ data");
  doc.SaveSsf(file);
  TSpreadDocument back;
  back.LoadSsf(file, false);
  EXPECT_EQ(back.Tree().Item(1)->Text, "Größe");
  EXPECT_EQ(back.Tree().Item(2)->Text, "Δ data");
  // Windows-1252 where it suffices, as the older program wrote it.
  EXPECT_EQ(EncodeListText("Größe\r\n"),
            "Gr\xF6\xDF"
            "e\r\n");
  // Literal split after \xDF because e would otherwise be read as a hex digit of the escape.
  EXPECT_EQ(DecodeListText("Gr\xF6\xDF"
                           "e"),
            "Größe");
  // A name outside Windows-1252 must decode back to itself.
  EXPECT_EQ(DecodeListText(EncodeListText("Δ")), "Δ");
}

TEST_F(SpreadDocument, ATreeIndexThatIsNoNumberSelectsNodeOne) {
  const std::string file = OutFile("ssf", "index.ssf");
  TSpreadDocument doc;
  doc.NewDocument(2);
  doc.SelectNode(doc.Tree().Item(2));
  // Written after SelectNode, since selecting a node writes its index into every worksheet and
  // would replace this text.
  doc.Worksheet(1)->GetCell(-1, 0)->SetFormual("x");
  doc.SaveSsf(file);
  TSpreadDocument back;
  back.LoadSsf(file, false);
  // An index that is no number falls back to node 1, the first worksheet.
  EXPECT_EQ(back.Tree().Selected, back.Tree().Item(1));
  // An index naming a folder shows the worksheet after it.
  doc.Worksheet(1)->GetCell(-1, 0)->SetFormual("0");
  doc.SaveSsf(file);
  back.LoadSsf(file, false);
  EXPECT_EQ(back.Tree().Selected, back.Tree().Item(1));
}

TEST_F(SpreadDocument, AppendingASheetDocumentRenumbersItsWorksheets) {
  const std::string file = OutFile("ssf", "append-source.ssf");
  {
    TSpreadDocument source;
    BuildFolders(source);
    source.SaveSsf(file);
  }
  TSpreadDocument doc;
  doc.NewDocument(3);
  doc.Worksheet(1)->SetCellText(0, 0, "mine");
  // The appended tree goes into a new top-level folder named after the file, after the three
  // existing worksheets.
  doc.AppendSsf(file, false);
  EXPECT_TRUE(doc.Modified());
  // Appended worksheets are numbered on from the highest present: 1 to 3 become 4 to 6, and the
  // nodes keep their texts.
  EXPECT_EQ(TreeShape(doc.Tree()),
            "Base Folder/-1 -Sheet1/1 -Sheet2/2 -Sheet3/3 append-source.ssf/-1 -Base Folder/-1 "
            "--Sheet1/4 -Data/-1 --Sheet2/5 --Deeper/-1 ---Sheet3/6 ");
  EXPECT_EQ(doc.Worksheet(1)->GetCellText(0, 0), "mine");
  EXPECT_EQ(doc.Worksheet(4)->GetCellText(0, 0), "first");
  // The worksheet's Name follows its new number, while the node text stays "Sheet1".
  EXPECT_EQ(doc.Worksheet(4)->Name, "Sheet4");
  EXPECT_EQ(doc.Worksheet(6)->GetCellText(2, 3), "third");
  EXPECT_EQ(doc.Worksheet(6)->Name, "Sheet6");
  // Appended twice: fresh numbers again.
  doc.AppendSsf(file, false);
  // The second append takes 7 to 9, so no number clashes with the first append.
  EXPECT_EQ(doc.WorksheetCount(), 9);
  EXPECT_EQ(doc.Worksheet(9)->GetCellText(2, 3), "third");
}

TEST_F(SpreadDocument, SiblingProductFilesLoadAndAppend) {
  const std::string file = OutFile("ogy", "run.ogy");
  {
    TNamedStreams ns;
    // Builds an ".ogy" by hand: one stream per worksheet, named by the sheet, and no node lists at
    // all.
    for (const char* name : {"InputSheet", "OutputSheet"}) {
      TXLSheet s;
      s.Name = name;
      s.Title = std::string(name) + " title";
      s.SetColCount(3);
      s.SetRowCount(4);
      s.SetCellText(1, 2, std::string("in ") + name);
      TMemoryStream ms;
      s.SaveToStream(ms);
      ns.AddStream(name, &ms);
    }
    ns.SaveToFile(file);
  }
  TSpreadDocument doc;
  // With no node lists, one node per stream is made under Base Folder, its text being the stream
  // name.
  doc.LoadSsf(file, true);
  EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -InputSheet/1 -OutputSheet/2 ");
  // Worksheets are renamed by number, while Title keeps what the stream held.
  EXPECT_EQ(doc.Worksheet(1)->Name, "Sheet1");
  EXPECT_EQ(doc.Worksheet(2)->Name, "Sheet2");
  EXPECT_EQ(doc.Worksheet(1)->Title, "InputSheet title");
  EXPECT_EQ(doc.Worksheet(2)->GetCellText(1, 2), "in OutputSheet");
  EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(1));

  doc.AppendSsf(file, true);
  EXPECT_EQ(TreeShape(doc.Tree()),
            "Base Folder/-1 -InputSheet/1 -OutputSheet/2 run.ogy/-1 -InputSheet/3 "
            "-OutputSheet/4 ");
  // After an append, Title holds the stream name rather than the stored title.
  EXPECT_EQ(doc.Worksheet(3)->Title, "InputSheet");
  EXPECT_EQ(doc.Worksheet(4)->Name, "Sheet4");
  EXPECT_EQ(doc.Worksheet(4)->GetCellText(1, 2), "in OutputSheet");
}

TEST_F(SpreadDocument, LoadsThatFailLeaveTheDocumentAsItWas) {
  const std::string good = OutFile("bad", "good.ssf");
  {
    TSpreadDocument d;
    d.NewDocument(2);
    d.SaveSsf(good);
  }
  struct Case {
    const char* name;
    std::function<void(TNamedStreams&)> damage;
    // False when appending must succeed because it numbers the worksheets afresh.
    bool appendFails = true;
  };
  // Writes the given bytes under the given stream name, replacing what the good file held.
  auto put = [](TNamedStreams& ns, const std::string& name, const std::string& bytes) {
    TMemoryStream ms(bytes);
    ns.AddStream(name, &ms);
  };
  // Each case damages one stream of a good two-worksheet file in its own way: a worksheet stream
  // that is empty or not a worksheet, too few state lines for the three nodes, a state that is not
  // a number, and one worksheet number used by two nodes.
  const Case cases[] = {
      {"a worksheet stream missing", [&](TNamedStreams& ns) { put(ns, "Sheet2", ""); }},
      {"a worksheet stream damaged", [&](TNamedStreams& ns) { put(ns, "Sheet2", "TPF0junk"); }},
      {"fewer state lines than nodes",
       [&](TNamedStreams& ns) { put(ns, "StateID_Data", "-1\r\n1\r\n"); }},
      {"a state that is no number",
       [&](TNamedStreams& ns) { put(ns, "StateID_Data", "-1\r\n1\r\nzwei\r\n"); }},
      // Appending numbers the worksheets afresh: the stream may serve twice.
      {"two nodes of one worksheet",
       [&](TNamedStreams& ns) { put(ns, "StateID_Data", "-1\r\n1\r\n1\r\n"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = OutFile("bad", "damaged.ssf");
    TNamedStreams ns;
    ns.LoadFromFile(good);
    c.damage(ns);
    ns.SaveToFile(file);
    TSpreadDocument doc;
    doc.NewDocument(3);
    doc.Worksheet(3)->SetCellText(0, 0, "kept");
    doc.SetModified(true);
    // The document has three worksheets, a text in the third and unsaved changes, so the checks
    // below can see whether the failed load touched anything.
    EXPECT_ANY_THROW(doc.LoadSsf(file, false));
    if (c.appendFails) {
      EXPECT_ANY_THROW(doc.AppendSsf(file, false));
    }
    // An append that succeeds adds nodes, so the tree shape is compared only when both calls
    // failed.
    if (c.appendFails) {
      EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -Sheet1/1 -Sheet2/2 -Sheet3/3 ");
    }
    EXPECT_EQ(doc.Worksheet(3)->GetCellText(0, 0), "kept");
    // Even a successful append leaves Sheet1 shown.
    EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(1));
    EXPECT_TRUE(doc.Modified());
  }
  // A file that is no stream collection at all.
  const std::string text = OutFile("bad", "plain.ssf");
  // Text with no stream-collection structure at all.
  writeFileAtomic(text, "just some text\r\n");
  TSpreadDocument doc;
  doc.NewDocument(1);
  try {
    doc.LoadSsf(text, false);
    FAIL();
  } catch (const ECorruptFile& e) {
    // The exception type and its message are what callers can show.
    EXPECT_STREQ(e.what(), "File is corrupt.");
  }
  // The worksheet made by NewDocument(1) is still there.
  EXPECT_EQ(doc.WorksheetCount(), 1);
}

TEST_F(SpreadDocument, AddSheetGoesAfterTheSelectedWorksheetOrIntoTheFolder) {
  TSpreadDocument doc;
  doc.NewDocument(2);
  doc.SetModified(false);
  doc.SelectNode(doc.Tree().Item(1));
  // With Sheet1 selected, the new worksheet goes directly after it, takes the next number 3,
  // becomes selected, and marks the document modified.
  TSheetNode* added = doc.AddSheet();
  EXPECT_TRUE(doc.Modified());
  // Tree order and worksheet number differ from here on: Sheet3 sits before Sheet2.
  EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -Sheet1/1 -Sheet3/3 -Sheet2/2 ");
  EXPECT_EQ(doc.Tree().Selected, added);
  EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(3));
  EXPECT_EQ(doc.Worksheet(3)->ColCount(), 50);
  // With the folder selected, the new worksheet goes to the end of that folder.
  doc.SelectNode(doc.Tree().Item(0));
  doc.AddSheet();
  EXPECT_EQ(TreeShape(doc.Tree()), "Base Folder/-1 -Sheet1/1 -Sheet3/3 -Sheet2/2 -Sheet4/4 ");
  // The number never repeats, even when the highest worksheet went.
  dialogs.PushResult(mrYes);
  ASSERT_TRUE(doc.DeleteNode(doc.Tree().FindWorksheet(4)));
  // With worksheets 1 to 3 left, the next number is 4 again.
  EXPECT_EQ(doc.NextSheetNumber().Number, 4);
}

TEST_F(SpreadDocument, DeleteKeepsAWorksheetAndAsksFirst) {
  TSpreadDocument doc;
  BuildFolders(doc);  // Base Folder / Sheet1, Data / (Sheet2, Deeper / Sheet3)
  TSheetTree& tree = doc.Tree();
  // Item(2) is the Data folder, which holds Sheet2 and, through Deeper, Sheet3.
  TSheetNode* data = tree.Item(2);
  // No: nothing goes.
  dialogs.PushResult(mrNo);
  // The question names the folder and warns about its contents; No leaves everything as it was.
  EXPECT_FALSE(doc.DeleteNode(data));
  EXPECT_EQ(Messages().back(), "Are you sure to delete \"Data\" and all its sub-items?");
  EXPECT_EQ(doc.WorksheetCount(), 3);
  // A folder holding all but one worksheet may go; its worksheets go too.
  doc.SelectNode(tree.Item(5));
  dialogs.PushResult(mrYes);
  EXPECT_TRUE(doc.DeleteNode(data));
  // Deleting Data removes Deeper and both worksheets in it, leaving Sheet1 selected and shown.
  EXPECT_EQ(TreeShape(tree), "Base Folder/-1 -Sheet1/1 ");
  EXPECT_EQ(doc.WorksheetCount(), 1);
  EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(1));
  EXPECT_EQ(tree.Selected, tree.Item(1));
  // The last worksheet stays, and so does the folder holding it.
  for (TSheetNode* n : {tree.Item(1), tree.Item(0)}) {
    dialogs.ClearLog();
    EXPECT_FALSE(doc.DeleteNode(n));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Document must contain at least one worksheet!"});
  }
  EXPECT_EQ(doc.WorksheetCount(), 1);
}

TEST_F(SpreadDocument, DeletingAFolderSelectsTheNextWorksheetAfterIt) {
  TSpreadDocument doc;
  doc.NewDocument(1);
  TSheetTree& tree = doc.Tree();
  TSheetNode* empty = tree.Add(nullptr, "Empty", -1);
  TSheetNode* after = tree.Add(nullptr, "After", -1);
  tree.Selected = after;
  doc.AddSheet();  // Sheet2 into After
  // The empty folder is shown, so deleting it has to pick another node.
  doc.SelectNode(empty);
  dialogs.PushResult(mrYes);
  ASSERT_TRUE(doc.DeleteNode(empty));
  // A folder with nothing in it gets the shorter question, without "and all its sub-items".
  EXPECT_EQ(Messages().back(), "Are you sure to delete \"Empty\"?");
  // The worksheet after the deleted folder is chosen, not Sheet1 before it.
  EXPECT_EQ(tree.Selected, tree.FindWorksheet(2));
  EXPECT_EQ(doc.CurrentSheet(), doc.Worksheet(2));
}

TEST_F(SpreadDocument, GrowSheetTitlesWhatItAdds) {
  TXLSheet s;
  TSpreadDocument::InitNewWorksheet(s, 1);
  // Grows the sheet from 50×200 to 52×203 and writes titles for what it adds.
  TSpreadDocument::GrowSheet(s, 52, 203);
  EXPECT_EQ(s.ColCount(), 52);
  EXPECT_EQ(s.RowCount(), 203);
  // Column 51 = 26 + 25 gives AZ; row 202 is titled 203 because row titles count from 1.
  EXPECT_EQ(s.GetCellText(51, -1), "AZ");
  EXPECT_EQ(s.GetCellText(-1, 202), "203");
  // Smaller sizes never shrink the sheet.
  TSpreadDocument::GrowSheet(s, 10, 10);
  EXPECT_EQ(s.ColCount(), 52);
  EXPECT_EQ(s.RowCount(), 203);
}
