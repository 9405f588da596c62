// Shared by the fuzz targets that open files from disk as the programs do:
// a folder of the process's own for the inputs, and an input written there
// as a plain file.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/core/Classes.h"

namespace qv::fuzz {

// A folder under the temporary folder, named by Tag and the process id,
// made on first use.
inline const std::string& InputFolder(const std::string& Tag) {
  static const std::string dir = [&] {
    const std::string d = std::filesystem::temp_directory_path().string() + "/qv-fuzz-" + Tag +
                          "-" + std::to_string(::getpid());
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// Writes the input as the whole file Path (a plain write: no flush to disk
// per input).
inline void WriteInput(const std::string& Path, const uint8_t* Data, size_t Size) {
  TFileStream f(Path, fmCreate);
  f.Write(Data, static_cast<int64_t>(Size));
}

}  // namespace qv::fuzz
