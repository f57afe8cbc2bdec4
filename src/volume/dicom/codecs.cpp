#include "volume/dicom/codecs.h"

#include <gdcmImage.h>
#include <gdcmSequenceOfFragments.h>
#include <gdcmTrace.h>

#include <QtEndian>
#include <mutex>
#include <optional>

#include "volume/dicom/data_set.h"
#include "volume/dicom/jpeg_scan.h"

namespace dicom {
namespace {

[[noreturn]] void throwDamaged() {
  throw DicomError(DicomData::tr("The compressed image is damaged."));
}

void require(bool condition) {
  if (!condition) throwDamaged();
}

template <class Number>
Number bigEndianAt(std::string_view bytes, std::size_t offset) {
  require(offset + sizeof(Number) <= bytes.size());
  return qFromBigEndian<Number>(bytes.data() + offset);
}

/// Spreads one run-length segment over every `stride`th byte of `out`.
void unpackSegment(std::string_view packed, char* out, std::size_t count, std::size_t stride) {
  for (std::size_t done = 0, at = 0; done < count;) {
    require(at < packed.size());
    const int code = static_cast<std::int8_t>(packed[at++]);
    if (code == -128) continue;
    const std::size_t run = std::min<std::size_t>(std::abs(code) + 1, count - done);
    const std::size_t consumed = code >= 0 ? run : 1;
    require(at + consumed <= packed.size());
    for (std::size_t i = 0; i < run; ++i) out[done++ * stride] = packed[code >= 0 ? at + i : at];
    at += consumed;
  }
}

std::string decodeRunLengths(std::string_view stream, FrameLayout& layout) {
  constexpr std::size_t kHeaderBytes = 64;
  constexpr std::size_t kBestRatio = 64;
  const auto entry = [&](std::size_t i) { return qFromLittleEndian<quint32>(&stream[4 * i]); };
  const std::size_t width = layout.bytesPerSample;
  const std::size_t segments = layout.samplesPerPixel * width;
  require(stream.size() > kHeaderBytes && entry(0) == segments &&
          layout.bytes() <= kBestRatio * stream.size());

  std::string samples(layout.bytes(), '\0');
  for (std::size_t segment = 0; segment < segments; ++segment) {
    const std::size_t begin = entry(segment + 1);
    const std::size_t end = segment + 1 < segments ? entry(segment + 2) : stream.size();
    require(begin < end && end <= stream.size());
    // The segments of a sample come with its highest byte first.
    const std::size_t byte = segment / width * width + (width - 1 - segment % width);
    unpackSegment(stream.substr(begin, end - begin), &samples[byte], layout.pixels(), segments);
  }
  layout.planar = false;
  return samples;
}

/// What a stream says about itself.
struct StreamFormat {
  gdcm::TransferSyntax::TSType syntax = gdcm::TransferSyntax::JPEG2000;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  int components = 0;
  int precision = 0;
  bool isSigned = false;
};

StreamFormat formatOfJpeg2000(std::string_view stream) {
  const auto number = [&](std::size_t at) {
    return std::int64_t{bigEndianAt<quint32>(stream, at)};
  };
  const int depth = bigEndianAt<quint8>(stream, 42);
  const int components = bigEndianAt<quint16>(stream, 40);
  require(number(16) == 0 && number(20) == 0);
  for (int i = 0; i < components; ++i) {
    require(bigEndianAt<quint8>(stream, 42 + 3 * i) == depth &&
            bigEndianAt<quint16>(stream, 43 + 3 * i) == 0x0101);
  }
  return {gdcm::TransferSyntax::JPEG2000,
          number(8),
          number(12),
          components,
          (depth & 0x7f) + 1,
          depth >= 0x80};
}

/// By their class (0 for differences and first coefficients, 1 for the others) times 16 plus
/// their number.
void readHuffmanTables(std::string_view data, std::map<int, JpegHuffmanTable>& tables) {
  while (!data.empty()) {
    const int kind = bigEndianAt<quint8>(data, 0);
    JpegHuffmanTable table;
    std::size_t codes = 0;
    for (std::size_t length = 0; length < 16; ++length) {
      table.counts[length] = bigEndianAt<quint8>(data, 1 + length);
      codes += table.counts[length];
    }
    require(kind >> 4 <= 1 && (kind & 0xf) <= 3 && 17 + codes <= data.size());
    table.values.assign(data.begin() + 17, data.begin() + 17 + codes);
    tables[kind] = std::move(table);
    data.remove_prefix(17 + codes);
  }
}

bool isStandAloneMarker(int marker) {
  return marker == 0xff01 || (marker >= 0xffd0 && marker <= 0xffd7);
}

// GDCM's JPEG decoders end the process on any warning that the header of a stream gives: bytes
// between two segments, a header cut short, a JFIF segment of another major version or an Adobe
// segment with an unknown colour transform. So the header is walked here, up to its first scan.
StreamFormat formatOfJpeg(std::string_view stream) {
  using Syntax = gdcm::TransferSyntax;
  const std::map<int, Syntax::TSType> kFrameMarkers{
      {0xffc0, Syntax::JPEGBaselineProcess1},
      {0xffc1, Syntax::JPEGExtendedProcess2_4},
      {0xffc2, Syntax::JPEGFullProgressionProcess10_12},
      {0xffc3, Syntax::JPEGLosslessProcess14},
      {0xfff7, Syntax::JPEGLSNearLossless}};
  require(stream.starts_with("\xff\xd8"));
  std::optional<StreamFormat> format;
  std::optional<int> jfifMajor, adobeTransform;
  std::map<int, JpegHuffmanTable> tables;
  int restartInterval = 0;
  for (std::size_t at = 2;;) {
    // Fill bytes may stand in front of a marker, and nothing else.
    require(bigEndianAt<quint8>(stream, at) == 0xff);
    while (bigEndianAt<quint8>(stream, at + 1) == 0xff) ++at;
    const int marker = bigEndianAt<quint16>(stream, at);
    require(marker != 0xff00);
    if (isStandAloneMarker(marker)) {
      at += 2;
      continue;
    }
    const std::size_t length = bigEndianAt<quint16>(stream, at + 2);
    require(length >= 2 && at + 2 + length <= stream.size());
    const std::string_view data = stream.substr(at + 4, length - 2);
    if (const auto found = kFrameMarkers.find(marker); found != kFrameMarkers.end()) {
      format = {found->second, bigEndianAt<quint16>(stream, at + 7),
                bigEndianAt<quint16>(stream, at + 5), bigEndianAt<quint8>(stream, at + 9),
                bigEndianAt<quint8>(stream, at + 4)};
    } else if (marker == 0xffc4) {
      readHuffmanTables(data, tables);
    } else if (marker == 0xffdd) {
      require(data.size() == 2);
      restartInterval = bigEndianAt<quint16>(data, 0);
    } else if (marker == 0xffe0 && data.size() >= 14 && data.starts_with({"JFIF\0", 5})) {
      jfifMajor = static_cast<quint8>(data[5]);
    } else if (marker == 0xffee && data.size() >= 12 && data.starts_with("Adobe")) {
      adobeTransform = static_cast<quint8>(data[11]);
    } else if (marker == 0xffda) {
      require(format.has_value());
      // The JPEG-LS decoder reads neither segment.
      if (format->syntax != Syntax::JPEGLSNearLossless) {
        require(jfifMajor.value_or(1) == 1);
        // Three components are RGB or YCbCr by the transform, four CMYK or YCCK.
        if (adobeTransform && format->components == 3) require(*adobeTransform <= 1);
        if (adobeTransform && format->components == 4)
          require(*adobeTransform == 0 || *adobeTransform == 2);
      }
      // A grey image, as a CT's, is looked at to its last sample or block; one with restart
      // markers is left to the decoder, as no writer at hand makes them to test against.
      if (format->components == 1 && restartInterval == 0 && data.size() == 6 && data[0] == 1) {
        const std::string_view scan = stream.substr(at + 2 + length);
        const int selectors = static_cast<quint8>(data[2]);
        const auto table = [&](int key) -> const JpegHuffmanTable& {
          const auto found = tables.find(key);
          require(found != tables.end());
          return found->second;
        };
        if (format->syntax == Syntax::JPEGLosslessProcess14) {
          require(holdsEverySample(scan, table(selectors >> 4),
                                   static_cast<std::uint64_t>(format->columns) * format->rows));
        } else if (format->syntax == Syntax::JPEGBaselineProcess1 ||
                   format->syntax == Syntax::JPEGExtendedProcess2_4) {
          const auto blocksAlong = [](std::int64_t pixels) { return (pixels + 7) / 8; };
          require(holdsEveryBlock(scan, table(selectors >> 4), table(0x10 | (selectors & 0xf)),
                                  static_cast<std::uint64_t>(blocksAlong(format->columns) *
                                                             blocksAlong(format->rows))));
        }
      }
      return *format;
    }
    at += 2 + length;
  }
}

std::string decodeWithGdcm(std::string_view stream, const StreamFormat& format,
                           FrameLayout& layout) {
  // GDCM trusts the image description that it is given, so that must be the stream's own.
  require(format.columns == layout.columns && format.rows == layout.rows &&
          format.components == layout.samplesPerPixel && format.precision >= 2 &&
          format.precision <= 16);
  layout.bytesPerSample = format.precision > 8 ? 2 : 1;
  layout.planar = false;
  if (layout.photometric == "YBR_RCT" || layout.photometric == "YBR_ICT")
    layout.photometric = "RGB";
  if (layout.photometric == "YBR_FULL_422") layout.photometric = "YBR_FULL";

  static std::once_flag silenced;
  std::call_once(silenced, [] { gdcm::Trace::WarningOff(), gdcm::Trace::ErrorOff(); });

  gdcm::Fragment fragment;
  fragment.SetByteValue(stream.data(), static_cast<std::uint32_t>(stream.size()));
  const auto fragments = gdcm::SequenceOfFragments::New();
  fragments->AddFragment(fragment);
  gdcm::DataElement pixelData{gdcm::Tag(kPixelData)};
  pixelData.SetValue(*fragments);
  pixelData.SetVLToUndefined();

  using Photometric = gdcm::PhotometricInterpretation;
  gdcm::Image image;
  image.SetNumberOfDimensions(2);
  image.SetColumns(layout.columns);
  image.SetRows(layout.rows);
  image.SetPixelFormat(gdcm::PixelFormat(format.components, 8 * layout.bytesPerSample,
                                         format.precision, format.precision - 1, format.isSigned));
  image.SetPhotometricInterpretation(format.components == 1        ? Photometric::MONOCHROME2
                                     : layout.photometric == "RGB" ? Photometric::RGB
                                                                   : Photometric::YBR_FULL);
  image.SetTransferSyntax(format.syntax);
  image.SetDataElement(pixelData);

  require(layout.bytes() < std::numeric_limits<std::int32_t>::max());
  std::string samples(layout.bytes() + 1, '\0');  // GDCM rounds up to an even length.
  try {
    require(image.GetBuffer(samples.data()));
  } catch (const gdcm::Exception&) {
    throwDamaged();
  }
  samples.pop_back();
  return samples;
}

}  // namespace

std::uint64_t shortestJpegStream(const std::string& transferSyntax, const FrameLayout& layout) {
  const auto eighths = [](std::uint64_t count) { return (count + 7) / 8; };
  if (transferSyntax == "1.2.840.10008.1.2.4.57" || transferSyntax == "1.2.840.10008.1.2.4.70") {
    return eighths(layout.pixels() * static_cast<std::uint64_t>(layout.samplesPerPixel));
  }
  if (transferSyntax == "1.2.840.10008.1.2.4.50" || transferSyntax == "1.2.840.10008.1.2.4.51") {
    return eighths(2 * eighths(layout.columns) * eighths(layout.rows));
  }
  return 0;
}

std::string decompressFrame(std::string_view stream, const std::string& transferSyntax,
                            FrameLayout& layout) {
  if (transferSyntax == "1.2.840.10008.1.2.5") return decodeRunLengths(stream, layout);

  constexpr std::string_view kJpegFamily = "1.2.840.10008.1.2.4.";
  if (!transferSyntax.starts_with(kJpegFamily) || transferSyntax.size() != kJpegFamily.size() + 2) {
    // The syntax's UID is what the one who exports the series again can act on.
    throw DicomError(
        DicomData::tr(
            "The image is compressed in a way that is not supported (transfer syntax %1).")
            .arg(QString::fromStdString(transferSyntax)));
  }
  // Some writers leave the boxes of a JP2 file in front of the code stream.
  const std::size_t codeStream = stream.find("\xff\x4f\xff\x51");
  if (!stream.starts_with("\xff\xd8") && codeStream != std::string_view::npos) {
    stream.remove_prefix(codeStream);
    return decodeWithGdcm(stream, formatOfJpeg2000(stream), layout);
  }
  return decodeWithGdcm(stream, formatOfJpeg(stream), layout);
}

}  // namespace dicom
