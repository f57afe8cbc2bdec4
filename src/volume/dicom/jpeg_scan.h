#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace dicom {

/// A Huffman table as a JPEG stream defines it: how many codes there are of each length from 1 to
/// 16 bits, and their values in the order of the codes.
struct JpegHuffmanTable {
  std::array<std::uint8_t, 16> counts{};
  std::vector<std::uint8_t> values;
};

/// Whether the entropy-coded data of a lossless scan of one component without restart markers,
/// which `data` begins with, holds a difference for each of `samples` samples. The decoders behind
/// GDCM fill a scan that ends early, or has a code that no table knows, and let that pass with a
/// warning.
bool holdsEverySample(std::string_view data, const JpegHuffmanTable& table, std::uint64_t samples);

/// Likewise for a sequential scan of one component in blocks of 8 x 8, by its tables of the first
/// coefficient and of the others: whether it holds each of `blocks` blocks.
bool holdsEveryBlock(std::string_view data, const JpegHuffmanTable& first,
                     const JpegHuffmanTable& others, std::uint64_t blocks);

}  // namespace dicom
