// Fuzz target: the whole open of a model file, from a file on disk, as the
// main window and qvrun open it (LoadModelFile): the collection header,
// deciphering, expanding, the two streams and the text. Every input must
// either load or fail with the program's exception carrying a message; a
// model that loads saves again into a collection that gives the same
// lines back.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "platform/core/Classes.h"
#include "support/ModelFile.h"
#include "support/NamedStreamCol.h"

using namespace qv;

namespace {

const std::string& Folder() { return fuzz::InputFolder("modelfile"); }

// The bytes of a model file saved with the given lines.
std::string SavedModel(const std::vector<std::string>& lines) {
  const std::string file = Folder() + "/seed.mff";
  TStringList l(lines);
  SaveModelFile(file, l);
  std::string bytes = readFileBytes(file);
  std::filesystem::remove(file);
  return bytes;
}

}  // namespace

extern "C" void QvFuzzSeeds(std::vector<std::string>* seeds) {
  seeds->push_back(SavedModel({"Title \"Decay\";", "Parameters b1, b2;", "Variable x, y;",
                               "Function y = b1*exp(-b2*x); // Gr\xC3\xB6\xC3\x9F"
                               "e",
                               "Data;", "1 2", "2 3"}));
  seeds->push_back(SavedModel({}));
  seeds->push_back(SavedModel({std::string(3000, 'c') + "\t", "", "caf\xE9"}));
  seeds->push_back("Title \"plain\";\r\nVariable x, y;\r\n");
  seeds->push_back("\xEF\xBB\xBFTitle \"bom\";\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A declared length far beyond the input is refused as too large rather
  // than expanded: each input stays small and quick.
  SetMemoryAvailableLimit(64u << 20);
  const std::string file = Folder() + "/fuzz.mff";
  fuzz::WriteInput(file, data, size);
  TStringList lines;
  bool collection = false;
  try {
    collection = LoadModelFile(file, lines);
  } catch (const Exception& e) {
    if (e.Message().empty()) __builtin_trap();
    return 0;
  }
  if (!collection) return 0;
  // Saved again (in memory, as SaveModelFile builds it), the lines come
  // back as they were.
  TNamedStreams again;
  SetupModelCollection(again);
  again.AddBytes("headfile", "Quorvane File\r\nVersion 1.0\r\n");
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) text += lines.StringAt(i) + "\r\n";
  again.AddBytes("quorvanefile", text);
  TMemoryStream saved;
  again.SaveToStream(saved);
  TNamedStreams back;
  SetupModelCollection(back);
  back.LoadFromBytes(saved.View());
  TMemoryStream model;
  back.GetStream("quorvanefile", model);
  TStringList reread;
  reread.LoadFromStream(model);
  if (reread.Count() != lines.Count()) __builtin_trap();
  for (int i = 0; i < lines.Count(); ++i)
    if (reread.StringAt(i) != lines.StringAt(i)) __builtin_trap();
  return 0;
}
