#include "volume/inflate.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <memory>

std::optional<std::string> inflateBytes(std::string_view deflated, DeflateFraming framing,
                                        std::size_t limit) {
  constexpr std::size_t kStep = 1 << 20;
  constexpr int kDetectHeader = 32;
  z_stream stream{};
  const int windowBits = framing == DeflateFraming::None ? -MAX_WBITS : MAX_WBITS + kDetectHeader;
  if (inflateInit2(&stream, windowBits) != Z_OK) return std::nullopt;
  const std::unique_ptr<z_stream, decltype(&inflateEnd)> ending(&stream, inflateEnd);

  std::string plain;
  int status = Z_OK;
  while (status == Z_OK && stream.total_out <= limit) {
    plain.resize(stream.total_out + kStep);
    stream.next_in = reinterpret_cast<const Bytef*>(deflated.data()) + stream.total_in;
    stream.avail_in = static_cast<uInt>(std::min(deflated.size() - stream.total_in, kStep));
    stream.next_out = reinterpret_cast<Bytef*>(plain.data()) + stream.total_out;
    stream.avail_out = kStep;
    status = inflate(&stream, Z_NO_FLUSH);
  }
  if (status != Z_STREAM_END || stream.total_out > limit) return std::nullopt;
  plain.resize(stream.total_out);
  return plain;
}
