// Shared by the data sheet tests: fixture paths, a fixture that fixes the
// number format and answers dialogs from a script, small sheet helpers, and
// damaged files built in the test (a sheet document with a cell of an
// unknown class, a workbook with cells past column IV).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/spread/SpreadDocument.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"
#include "support/NamedStreamCol.h"
#include "tests/main/LongText.h"

namespace qv::test {

inline std::string DataFile(const std::string& name) {
  return std::string(QV_TEST_DATA_DIR) + "/" + name;
}

// A path under the test's build folder (the folder is made).
inline std::string OutFile(const std::string& folder, const std::string& name) {
  std::string dir = std::string(QV_BINARY_DIR) + "/" + folder;
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

// "." decimals and a scripted dialog service for every test.
class SpreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FormatSettings() = TFormatSettings::Invariant();
    SetDialogService(&dialogs);
  }
  void TearDown() override { SetDialogService(nullptr); }
  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& e : dialogs.Log())
      if (e.Kind == "Message") out.push_back(e.Text);
    return out;
  }
  // The texts of the warnings the document showed of its files so far
  // ("Warning" boxes with an OK button only).
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const auto& e : dialogs.Log())
      if (e.Kind == "Message" && e.Caption == "Warning" && e.Type == mtWarning && e.Buttons == mbOK)
        out.push_back(e.Text);
    return out;
  }
  TScriptedDialogs dialogs;
};

// Fills the client cells from rows of texts, from (col, row) on.
inline void Put(TXLSheet& sheet, int col, int row,
                const std::vector<std::vector<std::string>>& rows) {
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty())
        sheet.SetCellText(col + static_cast<int>(c), row + static_cast<int>(r), rows[r][c]);
}

// The texts of a column of client cells.
inline std::vector<std::string> Column(const TXLSheet& sheet, int col, int top, int bottom) {
  std::vector<std::string> out;
  for (int r = top; r < bottom; ++r) out.push_back(sheet.GetCellText(col, r));
  return out;
}

// A stream of the collection, replaced or added.
inline void PutStream(TNamedStreams& ns, const std::string& name, const std::string& bytes) {
  TMemoryStream ms(bytes);
  ns.AddStream(name, &ms);
}

// A sheet document (an ".ogy" with ogy) of two worksheets whose first
// holds "Größe €" at A1 (a Windows-1252 text, in the bytes the format
// always held), "lost" at B2, of a cell class no class has, and "kept" at
// C2. tests/app/data/unknown-cell.ssf was made by it.
inline void WriteUnknownCellFile(const std::string& file, bool ogy) {
  const std::string plain = file + ".source.ssf";
  TSpreadDocument doc;
  doc.NewDocument(2);
  doc.Worksheet(1)->SetCellText(0, 0, "Größe €");
  doc.Worksheet(1)->SetCellText(1, 1, "lost");
  doc.Worksheet(1)->SetCellText(2, 1, "kept");
  doc.SaveSsf(plain);
  TNamedStreams ns;
  ns.LoadFromFile(plain);
  std::filesystem::remove(plain);
  auto stream = [&ns](const std::string& name) {
    TMemoryStream ms;
    ns.GetStream(name, ms);
    return std::string(ms.View());
  };
  std::string first = stream("Sheet1");
  std::string length, textCell;
  appendLE<std::int32_t>(length, 4);
  appendLE<std::int32_t>(textCell, 946);
  // The cell record: class id, frame length, Props (2 bytes), the text.
  const std::size_t text = first.find(length + "lost");
  ASSERT_NE(text, std::string::npos);
  ASSERT_EQ(first.substr(text - 10, 4), textCell);
  first.replace(text - 10, 4, std::string("\x92\x10\0\0", 4));  // class id 4242
  if (!ogy) {
    PutStream(ns, "Sheet1", first);
    ns.SaveToFile(file);
    return;
  }
  TNamedStreams sibling;
  PutStream(sibling, "InputSheet", first);
  PutStream(sibling, "OutputSheet", stream("Sheet2"));
  sibling.SaveToFile(file);
}

// An Excel 97 record stream (no compound document) of one sheet holding
// 1.5 at A1 and two numbers past column IV, which a sheet cannot hold.
inline std::string WorkbookPastColumnIV() {
  std::string records;
  auto rec = [&](uint16_t id, std::string body) {
    appendLE<uint16_t>(records, id);
    appendLE<uint16_t>(records, static_cast<uint16_t>(body.size()));
    records += body;
  };
  auto number = [&](uint16_t row, uint16_t col, double v) {
    std::string b;
    appendLE<uint16_t>(b, row);
    appendLE<uint16_t>(b, col);
    appendLE<uint16_t>(b, 15);
    appendLE<double>(b, v);
    rec(0x0203, b);
  };
  std::string bof;
  for (uint16_t w : {0x0600, 0x0010, 6319, 1997}) appendLE<uint16_t>(bof, w);
  appendLE<uint32_t>(bof, 0);
  appendLE<uint32_t>(bof, 262);
  rec(0x0809, bof);
  number(0, 0, 1.5);
  number(0, 256, 2);
  number(3, 1000, 3);
  rec(0x000A, "");
  return records;
}

// The tree as "text/state" per node, indented by level with "-".
inline std::string TreeShape(const TSheetTree& tree) {
  std::string s;
  for (const TSheetNode* n : tree.Items())
    s += std::string(static_cast<size_t>(n->Level()), '-') + n->Text + "/" +
         std::to_string(n->StateIndex) + " ";
  return s;
}

}  // namespace qv::test
