#include "volume/dicom/lossy_compression.h"

#include <map>
#include <set>

namespace {

using namespace dicom;

/// The bytes in front of a stream's entropy-coded data are few; this many hold them.
constexpr std::uint64_t kHeadBytes = 4096;

unsigned byteAt(std::string_view bytes, std::size_t at) {
  return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

unsigned bigEndian16(std::string_view bytes, std::size_t at) {
  return byteAt(bytes, at) << 8 | byteAt(bytes, at + 1);
}

/// What a stream tells of its compression: the method of a kind that may lose, and whether it did.
struct StreamLoss {
  QString method;
  bool lossy = false;
};

/// Walks the segments of a JPEG or JPEG-LS stream up to its first scan.
std::optional<StreamLoss> lossOfJpeg(std::string_view stream) {
  bool jpegLs = false;
  for (std::size_t at = 2; at + 4 <= stream.size();) {
    if (byteAt(stream, at) != 0xff) return std::nullopt;
    const unsigned marker = byteAt(stream, at + 1);
    if (marker == 0xff) {
      ++at;
      continue;
    }
    // The frames of the discrete cosine transform; 0xc3, 0xc7, 0xcb and 0xcf are lossless.
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc &&
        marker % 4 != 3) {
      return StreamLoss{"ISO_10918_1", true};
    }
    if (marker == 0xf7) jpegLs = true;
    if (marker == 0xda) {
      if (!jpegLs) return std::nullopt;
      // JPEG-LS keeps the error it allows behind the scan's components.
      const unsigned components = byteAt(stream, at + 4);
      return StreamLoss{"ISO_14495_1", byteAt(stream, at + 5 + 2 * components) > 0};
    }
    at += 2 + bigEndian16(stream, at + 2);
  }
  return std::nullopt;
}

/// Looks for the coding style of a JPEG 2000 code stream. The 9-7 wavelet is irreversible; the
/// 5-3 one loses only where the stream leaves out layers, which it does not tell.
std::optional<StreamLoss> lossOfJpeg2000(std::string_view stream) {
  const std::size_t start = stream.find("\xff\x4f\xff\x51");
  if (start == std::string_view::npos) return std::nullopt;
  for (std::size_t at = start + 2; at + 14 <= stream.size();) {
    const unsigned marker = bigEndian16(stream, at);
    if (marker == 0xff52) return StreamLoss{"ISO_15444_1", byteAt(stream, at + 13) == 0};
    if (marker >> 8 != 0xff || marker == 0xff90) break;
    at += 2 + bigEndian16(stream, at + 2);
  }
  return StreamLoss{"ISO_15444_1", false};
}

bool holdsStreams(const DicomFile& file) {
  return file.encapsulated && !file.pixelRanges.empty() && !file.pixelRanges[0].empty();
}

std::optional<StreamLoss> lossOfStreams(const DicomFile& file) {
  if (!holdsStreams(file)) return std::nullopt;
  const DicomFile::ByteRange& first = file.pixelRanges[0][0];
  std::string head(std::min(first.length, kHeadBytes), '\0');
  try {
    file.read(first.offset, head);
  } catch (const DicomError&) {
    return std::nullopt;
  }
  return head.starts_with("\xff\xd8") ? lossOfJpeg(head) : lossOfJpeg2000(head);
}

/// The bytes of the images of the files that hold streams, as they were and as they are stored.
/// A series is compressed by the ratio of their sums: its slices, each compressed by its own, may
/// differ by half, and the first is no better a choice than any other.
struct StreamBytes {
  std::uint64_t original = 0;
  std::uint64_t compressed = 0;

  void add(const DicomFile& file) {
    if (!holdsStreams(file)) return;
    for (const auto& fragments : file.pixelRanges) {
      for (const DicomFile::ByteRange& fragment : fragments) compressed += fragment.length;
    }
    const DicomDataSet& header = file.header;
    original += static_cast<std::uint64_t>(file.columns()) * file.rows() *
                header.unsignedShort(kSamplesPerPixel, 1) *
                (header.unsignedShort(kBitsAllocated, 16) / 8) * file.frames();
  }

  /// Empty where there is nothing to tell.
  QString ratio() const {
    if (compressed == 0 || original == 0) return {};
    return QString::number(static_cast<double>(original) / static_cast<double>(compressed), 'f', 2);
  }
};

QString trimmedText(const DicomDataSet& header, DicomTag tag) {
  return QString::fromStdString(header.text(tag).value_or("")).trimmed();
}

/// Whether the file's transfer syntax admits JPEG 2000 without loss alone.
bool isLosslessJpeg2000(const DicomFile& file) {
  static const std::set<std::string> kLossless{"1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.92",
                                               "1.2.840.10008.1.2.4.201",
                                               "1.2.840.10008.1.2.4.202"};
  return kLossless.contains(file.header.text(kTransferSyntax).value_or(""));
}

}  // namespace

std::optional<LossyCompression> lossyCompressionOf(const SliceStack& stack) {
  const DicomFile* last = nullptr;
  std::optional<LossyCompression> lossy, possible;
  bool ratioOfStreams = false;
  StreamBytes bytes;
  for (const DicomImageLocation& slice : stack.slices) {
    if (!slice.file || slice.file == last) continue;
    last = slice.file;
    bytes.add(*slice.file);
    if (lossy) continue;
    const DicomDataSet& header = slice.file->header;
    const std::optional<StreamLoss> stream = lossOfStreams(*slice.file);
    const QString flag = trimmedText(header, kLossyImageCompression);
    if (flag != "01" && !(stream && stream->lossy)) {
      if (!possible && flag.isEmpty() && stream && stream->method == "ISO_15444_1" &&
          !isLosslessJpeg2000(*slice.file)) {
        possible = LossyCompression{{}, stream->method, true};
      }
      continue;
    }
    lossy = LossyCompression{trimmedText(header, kLossyImageCompressionRatio),
                             trimmedText(header, kLossyImageCompressionMethod)};
    // A header that says "lossy" of a stream of a kind that may lose speaks of that stream; the
    // ratio that it leaves out is that of the series' streams.
    ratioOfStreams = lossy->ratio.isEmpty() && stream;
    if (lossy->method.isEmpty() && stream) lossy->method = stream->method;
  }
  if (lossy) {
    if (ratioOfStreams) lossy->ratio = bytes.ratio();
    return lossy;
  }
  if (possible) possible->ratio = bytes.ratio();
  return possible;
}

QString lossyMethodName(const QString& method) {
  static const std::map<QString, QString> kNames{
      {"ISO_10918_1", "JPEG"},   {"ISO_14495_1", "JPEG-LS"}, {"ISO_15444_1", "JPEG 2000"},
      {"ISO_15444_15", "HTJ2K"}, {"ISO_13818_2", "MPEG-2"},  {"ISO_14496_10", "H.264"},
      {"ISO_23008_2", "HEVC"}};
  QStringList names;
  for (const QString& code : method.split('\\', Qt::SkipEmptyParts)) {
    const auto found = kNames.find(code.trimmed());
    names << (found == kNames.end() ? code.trimmed() : found->second);
  }
  return names.join(", ");
}
