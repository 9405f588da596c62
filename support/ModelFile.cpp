#include "support/ModelFile.h"

#include "platform/core/Classes.h"
#include "platform/core/Codepage.h"

namespace qv {
namespace {

// The lines of a list, each ended by CR LF, whatever the list's own break.
std::string CrLfText(const TStrings& lines) {
  std::string text;
  for (int i = 0; i < lines.Count(); ++i) {
    text += lines[i];
    text += "\r\n";
  }
  return text;
}

// The model text's lines, taken from the bytes in place.
void LoadText(TStrings& lines, std::string_view bytes) { lines.LoadFromBytes(bytes); }

// The text LoadText gives lines of: without a UTF-8 byte-order mark, then
// UTF-8 (Windows-1252 when the bytes are not valid UTF-8), as
// TStrings::LoadFromBytes takes it.
std::string DecodedText(std::string Bytes) {
  if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) Bytes.erase(0, 3);
  return IsValidUtf8(Bytes) ? std::move(Bytes) : Cp1252ToUtf8(Bytes);
}

}  // namespace

void SetupModelCollection(TNamedStreams& Collection) {
  Collection.Compressed = true;
  Collection.Encrypted = true;
  Collection.Key = ModelFileKey;
  Collection.OnAskForKey = [](TNamedStreams&, std::string& key) { key = ModelFileKey; };
}

void SaveModelFile(TNamedStreams& Collection, const std::string& FileName, const TStrings& Lines) {
  Collection.Clear();
  TStringList head;
  head.Add("Quorvane File");
  head.Add("Version 1.0");
  Collection.AddBytes("headfile", CrLfText(head));
  Collection.AddBytes("quorvanefile", CrLfText(Lines));
  Collection.SaveToFile(FileName);
}

void SaveModelFile(const std::string& FileName, const TStrings& Lines) {
  TNamedStreams collection;
  SetupModelCollection(collection);
  SaveModelFile(collection, FileName, Lines);
}

namespace {

// The model stream of a collection file's bytes, as LoadModelFile reads it
// (FileName names the file in messages).
std::string ModelStream(TNamedStreams& Collection, const std::string& Bytes,
                        const std::string& FileName) {
  Collection.Clear();
  Collection.LoadFromBytes(Bytes, FileName);

  TMemoryStream head;
  Collection.GetStream("headfile", head);
  TStringList headLines;
  headLines.LoadFromStream(head);
  // The two header lines are not compared with anything, but a collection
  // without them is not a model file.
  if (headLines.Count() < 2) {
    if (Collection.OnCorrupt) Collection.OnCorrupt(Collection);
    throw ECorruptFile(SFileCorrupt);
  }
  TMemoryStream model;
  Collection.GetStream("quorvanefile", model);
  return std::string(model.View());
}

}  // namespace

bool LoadModelFile(TNamedStreams& Collection, const std::string& FileName, TStrings& Lines) {
  const std::string bytes = readFileBytes(FileName);
  if (!TNamedStreams::HasCollectionHeader(bytes)) {
    LoadText(Lines, bytes);
    return false;
  }
  LoadText(Lines, ModelStream(Collection, bytes, FileName));
  return true;
}

bool LoadModelText(const std::string& FileName, std::string& Text) {
  std::string bytes = readFileBytes(FileName);
  if (!TNamedStreams::HasCollectionHeader(bytes)) {
    Text = DecodedText(std::move(bytes));
    return false;
  }
  TNamedStreams collection;
  SetupModelCollection(collection);
  Text = DecodedText(ModelStream(collection, bytes, FileName));
  return true;
}

bool LoadModelFile(const std::string& FileName, TStrings& Lines) {
  TNamedStreams collection;
  SetupModelCollection(collection);
  return LoadModelFile(collection, FileName, Lines);
}

}  // namespace qv
