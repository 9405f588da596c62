// Fuzz target: the model readers reached as the programs reach them: a
// file on disk opened with LoadModelFile (a model file's collection or
// plain text), then the whole reading road of the run (ReadModel: text
// preparation, classification, the parser of its kind). Only messages may
// come out: no exception from the reading, no crash, no hang, and every
// refused model says why.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "engine/CommonUnit.h"
#include "engine/ModelParser.h"
#include "engine/RecordingFitHost.h"
#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "support/ModelFile.h"

using namespace qv;

namespace {

const std::string& Folder() { return fuzz::InputFolder("engine-modelfile"); }

std::string SavedModel(const std::string& text) {
  const std::string file = Folder() + "/seed.mff";
  TStringList l;
  l.SetText(text);
  SaveModelFile(file, l);
  std::string bytes = readFileBytes(file);
  std::filesystem::remove(file);
  return bytes;
}

const char* const kFit =
    "title Linear;\nvariables x, y;\nparameters a [0, 10], b = 1 [-5, 5];\nconst c = 2;\n"
    "function y = a*x+b*c;\ndata;\n1 2\n2 4\n3 6\n";
const char* const kEquation =
    "parameters p(1:3) [0, 1];\nminimum;\nfunctions;\nsum(i=1:3)(p[i]*i);\np1 + p2 <= 1;\n";
const char* const kProgram =
    "variables x, y [output];\nparameters a [0, 2];\nstartprogram;\nfor i := 0 to DataLength - 1 "
    "do\n  y[i] := a*x[i];\nendprogram;\ndata;\n1, 2\n2, 3\n";

}  // namespace

extern "C" void QvFuzzSeeds(std::vector<std::string>* seeds) {
  for (const char* text : {kFit, kEquation, kProgram}) {
    seeds->push_back(text);
    seeds->push_back(SavedModel(text));
  }
  seeds->push_back("{ comment } variables x; // " + std::string(2000, 'c') + "\nfunction y=x;");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  SetMemoryAvailableLimit(64u << 20);
  FormatSettings() = TFormatSettings::Invariant();
  const std::string file = Folder() + "/fuzz.mff";
  fuzz::WriteInput(file, data, size);
  TStringList list;
  try {
    LoadModelFile(file, list);
  } catch (const Exception& e) {
    if (e.Message().empty()) __builtin_trap();
    return 0;
  }
  // Model texts that expand to more than the run reads in a moment are
  // left to the model reader's own tests.
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (int i = 0; i < list.Count(); ++i) {
    bytes += list.StringAt(i).size();
    lines.push_back(list.StringAt(i));
  }
  if (bytes > 65536) return 0;
  TEngineState state;
  state.Model.ModelFolder = "/nonexistent-quorvane-model-folder";
  TRecordingFitHost host;
  try {
    const bool ok = ReadModel(state, host, lines, host.Options);
    if (!ok && host.Messages.empty()) __builtin_trap();  // refused without saying why
    if (ok && !host.Messages.empty()) __builtin_trap();  // accepted after a message
  } catch (...) {
    __builtin_trap();
  }
  return 0;
}
