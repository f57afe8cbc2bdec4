/*
 * Writes values and whole files as raw bytes.
 */
#pragma once

#include <bit>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace phantom {

static_assert(std::endian::native == std::endian::little, "STL and DICOM are written as in memory");

// Copies the value as it lies in memory, padding included, so it suits only plain data without
// pointers.
template <class Value>
void appendBytes(std::string& bytes, const Value& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

inline void writeFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream stream(file, std::ios::binary);
  // Flushed before the check, so that a failed write shows there.
  stream << bytes << std::flush;
  if (!stream) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace phantom
