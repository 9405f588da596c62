// Fuzz target: the data sheet's open of a delimited text file and its save
// as text, through the document's Open road (OpenFile): the memory weighed
// before a cell is made, the line splitter, the sheet growing. Every input
// must open or be refused with a message, leaving the document as it was;
// a sheet that opened saves to a text that opens again into the same cells
// (each cell's text trimmed at its ends, as the splitter trims fields).
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "app/spread/SpreadDocument.h"
#include "platform/core/Classes.h"
#include "platform/core/Services.h"
#include "platform/core/SysUtils.h"

using namespace qv;

namespace {

const std::string& Folder() { return fuzz::InputFolder("text"); }

// Whether every cell of a has its text, trimmed at both ends, in b. (A
// byte-order mark that begins the first cell begins the saved file, where
// it is read as the file's own.)
bool CellsIn(const TXLSheet& a, const TXLSheet& b) {
  bool same = true;
  const TXLSection& cells = a.Section(skClient);
  cells.ForEachCellIn(cells.Extent(), [&](TXLCell* cell) {
    const std::string text = cell->GetAsString();
    const std::string there = b.GetCellText(cell->Col(), cell->RowIndex());
    std::string_view mine = TrimView(text), theirs = TrimView(there);
    if (cell->Col() == 0 && cell->RowIndex() == 0) {
      for (std::string_view* t : {&mine, &theirs})
        if (t->substr(0, 3) == "\xEF\xBB\xBF") *t = TrimView(t->substr(3));
    }
    if (mine != theirs) same = false;
  });
  return same;
}

}  // namespace

extern "C" void QvFuzzSeeds(std::vector<std::string>* seeds) {
  seeds->push_back("x;y\r\n1;2\r\n2;4\r\n3;6\r\n");
  seeds->push_back("a,b\tc;d \t\n   12   3.5\n\n1;2,3;4,5\r");
  seeds->push_back(
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\t\xE9t\xE9\n" +
      std::string(300, 'w') + ";z\n");
  seeds->push_back("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11\t12\t13\t14\t15\t16\t17\t18\t19\t20\n");
  seeds->push_back("Zeit;Temperatur;Druck\r\n0;20,00;1013,25\r\n");
  seeds->push_back("0\t0.000\t0.000000\t\t45\t\r\n\t\tnaïve résumé\t\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TScriptedDialogs dialogs;
  SetDialogService(&dialogs);
  dialogs.ClearLog();
  // The sheet's memory held small: large sheets are refused quickly.
  SetSheetMemoryLimit(32u << 20);
  FormatSettings() = TFormatSettings::Invariant();
  const std::string file = Folder() + "/fuzz.csv";
  fuzz::WriteInput(file, data, size);
  TSpreadDocument doc;
  doc.NewDocument(1);
  doc.SetFileCaption("kept.ssf");
  if (!doc.OpenFile(file)) {
    // Refused with a message, and the document is the one it was.
    if (dialogs.Log().empty() || dialogs.Log().back().Text.empty()) __builtin_trap();
    if (doc.FileName() != "kept.ssf" || doc.CurrentSheet() == nullptr) __builtin_trap();
    return 0;
  }
  if (!dialogs.Log().empty()) __builtin_trap();  // opened after a message
  // Saving flushes to disk: only some inputs are saved and opened again.
  if (size % 8 != 0) return 0;
  const std::string saved = Folder() + "/saved.txt";
  doc.SaveText(saved);
  TSpreadDocument again;
  again.NewDocument(1);
  if (!again.OpenFile(saved)) __builtin_trap();
  const TXLSheet& first = *doc.CurrentSheet();
  const TXLSheet& second = *again.CurrentSheet();
  if (!CellsIn(first, second) || !CellsIn(second, first)) __builtin_trap();
  return 0;
}
