#pragma once

#include <QCoreApplication>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

/// Group in the upper half, element in the lower.
using DicomTag = std::uint32_t;

namespace dicom {
constexpr DicomTag kTransferSyntax = 0x0002'0010;
constexpr DicomTag kSpecificCharacterSet = 0x0008'0005;
constexpr DicomTag kImageType = 0x0008'0008;
constexpr DicomTag kSopClassUid = 0x0008'0016;
constexpr DicomTag kSopInstanceUid = 0x0008'0018;
constexpr DicomTag kStudyDate = 0x0008'0020;
constexpr DicomTag kSeriesDate = 0x0008'0021;
constexpr DicomTag kAcquisitionDate = 0x0008'0022;
constexpr DicomTag kStudyTime = 0x0008'0030;
constexpr DicomTag kAccessionNumber = 0x0008'0050;
constexpr DicomTag kModality = 0x0008'0060;
constexpr DicomTag kConversionType = 0x0008'0064;
constexpr DicomTag kManufacturer = 0x0008'0070;
constexpr DicomTag kInstitutionName = 0x0008'0080;
constexpr DicomTag kReferringPhysicianName = 0x0008'0090;
constexpr DicomTag kStudyDescription = 0x0008'1030;
constexpr DicomTag kModelName = 0x0008'1090;
constexpr DicomTag kPatientName = 0x0010'0010;
constexpr DicomTag kPatientId = 0x0010'0020;
constexpr DicomTag kIssuerOfPatientId = 0x0010'0021;
constexpr DicomTag kPatientBirthDate = 0x0010'0030;
constexpr DicomTag kPatientSex = 0x0010'0040;
constexpr DicomTag kSliceThickness = 0x0018'0050;
constexpr DicomTag kSpacingBetweenSlices = 0x0018'0088;
constexpr DicomTag kImagerPixelSpacing = 0x0018'1164;
constexpr DicomTag kScannedPixelSpacing = 0x0018'2010;
constexpr DicomTag kPatientPosition = 0x0018'5100;
constexpr DicomTag kStudyUid = 0x0020'000d;
constexpr DicomTag kSeriesUid = 0x0020'000e;
constexpr DicomTag kStudyId = 0x0020'0010;
constexpr DicomTag kSeriesNumber = 0x0020'0011;
constexpr DicomTag kAcquisitionNumber = 0x0020'0012;
constexpr DicomTag kImagePosition = 0x0020'0032;
constexpr DicomTag kImageOrientation = 0x0020'0037;
constexpr DicomTag kFrameOfReferenceUid = 0x0020'0052;
constexpr DicomTag kPositionReferenceIndicator = 0x0020'1040;
constexpr DicomTag kPlanePosition = 0x0020'9113;
constexpr DicomTag kPlaneOrientation = 0x0020'9116;
constexpr DicomTag kSamplesPerPixel = 0x0028'0002;
constexpr DicomTag kPhotometricInterpretation = 0x0028'0004;
constexpr DicomTag kPlanarConfiguration = 0x0028'0006;
constexpr DicomTag kNumberOfFrames = 0x0028'0008;
constexpr DicomTag kRows = 0x0028'0010;
constexpr DicomTag kColumns = 0x0028'0011;
constexpr DicomTag kPixelSpacing = 0x0028'0030;
constexpr DicomTag kBitsAllocated = 0x0028'0100;
constexpr DicomTag kBitsStored = 0x0028'0101;
constexpr DicomTag kHighBit = 0x0028'0102;
constexpr DicomTag kPixelRepresentation = 0x0028'0103;
constexpr DicomTag kPixelPaddingValue = 0x0028'0120;
constexpr DicomTag kPixelPaddingRangeLimit = 0x0028'0121;
constexpr DicomTag kRescaleIntercept = 0x0028'1052;
constexpr DicomTag kRescaleSlope = 0x0028'1053;
constexpr DicomTag kLossyImageCompression = 0x0028'2110;
constexpr DicomTag kLossyImageCompressionRatio = 0x0028'2112;
constexpr DicomTag kLossyImageCompressionMethod = 0x0028'2114;
constexpr DicomTag kPixelMeasures = 0x0028'9110;
constexpr DicomTag kPixelValueTransformation = 0x0028'9145;
constexpr DicomTag kSharedGroups = 0x5200'9229;
constexpr DicomTag kPerFrameGroups = 0x5200'9230;
constexpr DicomTag kPixelData = 0x7fe0'0010;

/// Gives the import's messages their translation context.
struct DicomData {
  Q_DECLARE_TR_FUNCTIONS(DicomData)
};
}  // namespace dicom

/// Why DICOM data cannot be used, in words for the user.
class DicomError : public std::runtime_error {
 public:
  explicit DicomError(const QString& reason) : std::runtime_error(reason.toStdString()) {}
  QString reason() const { return QString::fromUtf8(what()); }
};

/// The data elements of a header, or of one item of a sequence.
struct DicomDataSet {
  struct Element {
    std::string bytes;  ///< 16-bit numbers are little-endian, whatever the file's order.
    std::vector<DicomDataSet> items;
  };
  std::map<DicomTag, Element> elements;

  /// The value without its padding; nothing when the element is absent.
  std::optional<std::string> text(DicomTag tag) const;
  /// The values of a decimal or integer string; empty unless all are finite numbers.
  std::vector<double> numbers(DicomTag tag) const;
  double number(DicomTag tag, double fallback) const;
  int unsignedShort(DicomTag tag, int fallback) const;
  /// Null when the sequence has no such item.
  const DicomDataSet* item(DicomTag sequence, std::size_t index = 0) const;

  /// Where a frame's attributes of one functional group are: in the frame's own groups, in the
  /// shared ones, or else in this data set itself.
  const DicomDataSet& functionalGroup(DicomTag group, int frame) const;
};
