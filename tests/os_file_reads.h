// Opening and reading through the file seam, for the os_file tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/os_file.h"

// Everything the handle still delivers, in reads of `chunk` bytes.
inline std::string readRest(brax::os::Handle handle, std::int32_t chunk) {
  std::string bytes;
  std::vector<char> buffer(static_cast<std::size_t>(chunk));
  std::int32_t count = 0;
  do {
    EXPECT_EQ(brax::os::readFile(handle, buffer.data(), chunk, &count), 0);
    bytes.append(buffer.data(), static_cast<std::size_t>(count));
  } while (count > 0);
  return bytes;
}

// The code of an open that is released again at once.
inline std::uint16_t openOnly(const std::string& name, brax::os::OpenMode mode) {
  brax::os::File handle;
  std::uint16_t code = brax::os::openFile(name.c_str(), mode, handle);
  if (code == 0) brax::os::closeFile(handle);
  return code;
}

// A row of a failed-open table: opening `name` in `mode` gives `code`.
struct OpenCase {
  const char* label;
  std::string name;
  brax::os::OpenMode mode;
  std::uint16_t code;
};

inline void expectOpenCodes(const std::vector<OpenCase>& cases) {
  for (const OpenCase& c : cases) EXPECT_EQ(openOnly(c.name, c.mode), c.code) << c.label;
}
