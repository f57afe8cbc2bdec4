/*
 * Writes a voxel volume as one enhanced CT file with a frame for each slice. writeDicomVolume()
 * first checks whether the source permits an export; encode() then puts the voxels into a GDCM
 * image, lets the describe functions fill the writer's data set through Elements, compresses the
 * image and writes the file to memory. The disk is touched after that has succeeded. The describe
 * functions share one UID generator, and errors travel as exceptions up to writeDicomVolume(),
 * which turns them into a message and false.
 */
#include "volume/dicom/dicom_export.h"

#include <gdcmImageChangeTransferSyntax.h>
#include <gdcmImageWriter.h>
#include <gdcmSequenceOfItems.h>
#include <gdcmUIDGenerator.h>

#include <QDateTime>
#include <limits>
#include <sstream>

#include "support/files/files.h"
#include "support/settings/version.h"
#include "volume/voxels.h"

namespace {

using namespace dicom;

// A missing element and an empty one look the same to the caller. Trimming lets a padded "01 "
// compare equal to "01".
QString valueOf(const DicomReference& source, DicomTag tag) {
  const auto found = source.find(tag);
  return found == source.end() ? QString() : found->second.trimmed();
}

// Elements that only the export writes.
constexpr DicomTag kContentDate = 0x0008'0023;
constexpr DicomTag kContentTime = 0x0008'0033;
constexpr DicomTag kCodeValue = 0x0008'0100;
constexpr DicomTag kCodingSchemeDesignator = 0x0008'0102;
constexpr DicomTag kCodeMeaning = 0x0008'0104;
constexpr DicomTag kSeriesDescription = 0x0008'103e;
constexpr DicomTag kAnatomicRegionSequence = 0x0008'2218;
constexpr DicomTag kIrradiationEventUid = 0x0008'3010;
constexpr DicomTag kFrameType = 0x0008'9007;
constexpr DicomTag kPixelPresentation = 0x0008'9205;
constexpr DicomTag kVolumetricProperties = 0x0008'9206;
constexpr DicomTag kVolumeBasedCalculationTechnique = 0x0008'9207;
constexpr DicomTag kDeviceSerialNumber = 0x0018'1000;
constexpr DicomTag kSoftwareVersions = 0x0018'1020;
constexpr DicomTag kContentQualification = 0x0018'9004;
constexpr DicomTag kCtImageFrameTypeSequence = 0x0018'9329;
constexpr DicomTag kIrradiationEventSequence = 0x0018'9477;
constexpr DicomTag kInstanceNumber = 0x0020'0013;
constexpr DicomTag kStackId = 0x0020'9056;
constexpr DicomTag kInStackPositionNumber = 0x0020'9057;
constexpr DicomTag kFrameAnatomySequence = 0x0020'9071;
constexpr DicomTag kFrameLaterality = 0x0020'9072;
constexpr DicomTag kFrameContentSequence = 0x0020'9111;
constexpr DicomTag kDimensionIndexValues = 0x0020'9157;
constexpr DicomTag kDimensionOrganizationUid = 0x0020'9164;
constexpr DicomTag kDimensionIndexPointer = 0x0020'9165;
constexpr DicomTag kFunctionalGroupPointer = 0x0020'9167;
constexpr DicomTag kDimensionOrganizationSequence = 0x0020'9221;
constexpr DicomTag kDimensionIndexSequence = 0x0020'9222;
constexpr DicomTag kBurnedInAnnotation = 0x0028'0301;
constexpr DicomTag kWindowCenter = 0x0028'1050;
constexpr DicomTag kWindowWidth = 0x0028'1051;
constexpr DicomTag kRescaleType = 0x0028'1054;
constexpr DicomTag kFrameVoiLutSequence = 0x0028'9132;
constexpr DicomTag kAcquisitionContextSequence = 0x0040'0555;
constexpr DicomTag kPresentationLutShape = 0x2050'0020;

// Four values of one element, separated by backslashes. Image and frame types are both written
// from it, so they agree.
constexpr char kEnhancedCtImageType[] = "DERIVED\\PRIMARY\\VOLUME\\NONE";
/// A derived series is numbered above the one it comes from.
constexpr int kSeriesNumberOffset = 1000;

/// Elements of one data set, added in any order.
class Elements {
 public:
  // Keeps a reference, so the data set must outlive this object. Adding a tag a second time
  // replaces its first value.
  explicit Elements(gdcm::DataSet& data) : m_data(data) {}

  Elements& text(DicomTag tag, gdcm::VR::VRType vr, std::string value) {
    // DICOM values have an even length: "1" gets one padding character, "CT" gets none. UIDs are
    // padded with a zero byte, other texts with a space.
    value.append(value.size() % 2, vr == gdcm::VR::UI ? '\0' : ' ');
    return bytes(tag, vr, value);
  }
  Elements& text(DicomTag tag, gdcm::VR::VRType vr, const QString& value) {
    return text(tag, vr, value.toStdString());
  }
  Elements& text(DicomTag tag, gdcm::VR::VRType vr, const char* value) {
    return text(tag, vr, std::string(value));
  }
  Elements& number(DicomTag tag, double value) {
    // A decimal string may have 16 characters. Ten significant digits fit with sign, point and a
    // two-digit exponent: -1.234567891e-05 takes exactly 16.
    return text(tag, gdcm::VR::DS, QString::number(value, 'g', 10));
  }
  Elements& unsignedLongs(DicomTag tag, std::initializer_list<std::uint32_t> values) {
    std::string value;
    for (const std::uint32_t v : values) value.append(reinterpret_cast<const char*>(&v), 4);
    return bytes(tag, gdcm::VR::UL, value);
  }
  /// Tags as values, group then element.
  Elements& tags(DicomTag tag, std::initializer_list<DicomTag> values) {
    std::string value;
    for (const DicomTag v : values) {
      // The group must come first, each half in its own byte order. 0x00209056 is stored as 20 00
      // 56 90 on a little-endian machine; copied as one 32-bit number it would be 56 90 20 00,
      // with the element in front.
      const std::uint16_t halves[2] = {static_cast<std::uint16_t>(v >> 16),
                                       static_cast<std::uint16_t>(v)};
      value.append(reinterpret_cast<const char*>(halves), 4);
    }
    return bytes(tag, gdcm::VR::AT, value);
  }
  /// A sequence of these items; none makes it empty.
  Elements& sequence(DicomTag tag, const std::vector<gdcm::DataSet>& items) {
    const gdcm::SmartPointer<gdcm::SequenceOfItems> sequence = new gdcm::SequenceOfItems;
    // Sequence, items and element are given undefined lengths, which are closed by delimiters, so
    // the size of nested data need not be worked out here.
    sequence->SetLengthToUndefined();
    for (const gdcm::DataSet& data : items) {
      gdcm::Item item;
      item.SetVLToUndefined();
      item.SetNestedDataSet(data);
      sequence->AddItem(item);
    }
    gdcm::DataElement element{gdcm::Tag(tag)};
    element.SetVR(gdcm::VR::SQ);
    element.SetValue(*sequence);
    element.SetVLToUndefined();
    m_data.Replace(element);
    return *this;
  }
  Elements& sequence(DicomTag tag, const gdcm::DataSet& item) {
    return sequence(tag, std::vector{item});
  }

 private:
  Elements& bytes(DicomTag tag, gdcm::VR::VRType vr, const std::string& value) {
    gdcm::DataElement element(gdcm::Tag(tag), 0, vr);
    element.SetByteValue(value.data(), static_cast<std::uint32_t>(value.size()));
    m_data.Replace(element);
    return *this;
  }

  gdcm::DataSet& m_data;
};

/// A data set that `fill` gives its elements, for an item of a sequence.
template <class Fill>
gdcm::DataSet item(const Fill& fill) {
  // `fill` works on this local data set through a reference and must not keep the Elements it is
  // given beyond its own call. Calls nest, which builds sequences within sequences from the inside
  // out.
  gdcm::DataSet data;
  Elements elements(data);
  fill(elements);
  return data;
}

void describeVoxels(vtkImageData& source, gdcm::Image& image) {
  const VoxelGrid grid = gridOf(source);
  // The third dimension becomes the number of frames, so one image holds the whole volume.
  image.SetNumberOfDimensions(3);
  for (unsigned axis = 0; axis < 3; ++axis) {
    image.SetDimension(axis, grid.size[axis]);
    image.SetSpacing(axis, grid.spacing[axis]);
    image.SetOrigin(axis, grid.origin[axis]);
  }
  image.SetPixelFormat(gdcm::PixelFormat::INT16);
  image.SetPhotometricInterpretation(gdcm::PhotometricInterpretation::MONOCHROME2);
  // The image starts out uncompressed, in the form in which the voxels are attached below;
  // encode() converts it afterwards.
  image.SetTransferSyntax(gdcm::TransferSyntax::ExplicitVRLittleEndian);

  const auto voxels = voxelsOf(source);
  gdcm::DataElement pixelData{gdcm::Tag(kPixelData)};
  // The length fits into 32 bits because encode() refuses larger volumes before it calls this.
  pixelData.SetByteValue(reinterpret_cast<const char*>(voxels.data()),
                         static_cast<std::uint32_t>(voxels.size_bytes()));
  image.SetDataElement(pixelData);
}

QString seriesNumberAfter(const DicomReference& source) {
  bool ok = false;
  const auto found = source.find(kSeriesNumber);
  const long long number = found == source.end() ? 0 : found->second.trimmed().toLongLong(&ok);
  // "3" becomes 1003; a missing, unreadable or negative number becomes 1000. The upper bound keeps
  // the sum within a signed 32-bit number: the largest number accepted, 2147482647, gives
  // 2147483647.
  return QString::number(ok && number >= 0 && number < (1ll << 31) - kSeriesNumberOffset
                             ? number + kSeriesNumberOffset
                             : kSeriesNumberOffset);
}

/// The patient, the study and the frame of reference of the source; new UIDs where it has none.
void describeSource(const DicomReference& source, gdcm::UIDGenerator& uids, Elements& e) {
  // Unlike valueOf(), this hands on the text untrimmed, so names and descriptions are written as
  // the source has them.
  const auto of = [&](DicomTag tag) {
    const auto found = source.find(tag);
    return found == source.end() ? QString() : found->second;
  };
  const auto uidOf = [&](DicomTag tag) {
    const QString uid = of(tag).trimmed();
    // A blank UID counts as missing. Without the source's study UID the export forms a study of
    // its own, and without its frame of reference its positions are not tied to those of other
    // series.
    return uid.isEmpty() ? std::string(uids.Generate()) : uid.toStdString();
  };
  e.text(kPatientName, gdcm::VR::PN, of(kPatientName))
      .text(kPatientId, gdcm::VR::LO, of(kPatientId))
      .text(kPatientBirthDate, gdcm::VR::DA, of(kPatientBirthDate))
      .text(kPatientSex, gdcm::VR::CS, of(kPatientSex))
      .text(kStudyUid, gdcm::VR::UI, uidOf(kStudyUid))
      .text(kStudyDate, gdcm::VR::DA, of(kStudyDate))
      .text(kStudyTime, gdcm::VR::TM, of(kStudyTime))
      .text(kReferringPhysicianName, gdcm::VR::PN, of(kReferringPhysicianName))
      .text(kStudyId, gdcm::VR::SH, of(kStudyId))
      .text(kAccessionNumber, gdcm::VR::SH, of(kAccessionNumber))
      .text(kFrameOfReferenceUid, gdcm::VR::UI, uidOf(kFrameOfReferenceUid))
      .text(kPositionReferenceIndicator, gdcm::VR::LO, of(kPositionReferenceIndicator))
      .text(kPatientPosition, gdcm::VR::CS, of(kPatientPosition));
  // The texts above are written even when they are empty; the issuer and the study's description
  // are left out instead.
  if (const QString issuer = of(kIssuerOfPatientId); !issuer.isEmpty()) {
    e.text(kIssuerOfPatientId, gdcm::VR::LO, issuer);
  }
  if (const QString description = of(kStudyDescription); !description.isEmpty()) {
    e.text(kStudyDescription, gdcm::VR::LO, description);
  }
}

/// The new series, its one instance and the equipment that made it.
void describeSeries(const DicomExportHeader& header, gdcm::UIDGenerator& uids, Elements& e) {
  // Read once, so that date and time belong to the same moment even around midnight.
  const QDateTime now = QDateTime::currentDateTime();
  // ISO_IR 192 stands for UTF-8, which is what Elements::text() makes of a QString; the two must
  // change together. The series description is cut to 64 characters, the most that an LO value may
  // have.
  e.text(kSpecificCharacterSet, gdcm::VR::CS, "ISO_IR 192")
      .text(kSopClassUid, gdcm::VR::UI,
            gdcm::MediaStorage::GetMSString(gdcm::MediaStorage::EnhancedCTImageStorage))
      .text(kSopInstanceUid, gdcm::VR::UI, uids.Generate())
      .text(kSeriesUid, gdcm::VR::UI, uids.Generate())
      .text(kSeriesNumber, gdcm::VR::IS, seriesNumberAfter(header.source))
      .text(kSeriesDescription, gdcm::VR::LO, header.seriesDescription.left(64))
      .text(kInstanceNumber, gdcm::VR::IS, "1")
      .text(kContentDate, gdcm::VR::DA, now.toString("yyyyMMdd"))
      .text(kContentTime, gdcm::VR::TM, now.toString("hhmmss"))
      .text(kModality, gdcm::VR::CS, "CT")
      // GDCM looks for it in the data set before it writes what the image says.
      .text(kPhotometricInterpretation, gdcm::VR::CS, "MONOCHROME2")
      .text(kManufacturer, gdcm::VR::LO, "Tarvelune AG")
      .text(kInstitutionName, gdcm::VR::LO, "Tarvelune AG planning tool")
      .text(kModelName, gdcm::VR::LO, "Tarvelune")
      .text(kDeviceSerialNumber, gdcm::VR::LO, "0")
      .text(kSoftwareVersions, gdcm::VR::LO, getVersionString());
}

/// A derived volume, shown as is: what the image says of itself under `typeTag`, and each frame
/// the same of itself.
void describeType(DicomTag typeTag, Elements& e) {
  e.text(typeTag, gdcm::VR::CS, kEnhancedCtImageType)
      .text(kPixelPresentation, gdcm::VR::CS, "MONOCHROME")
      .text(kVolumetricProperties, gdcm::VR::CS, "VOLUME")
      .text(kVolumeBasedCalculationTechnique, gdcm::VR::CS, "NONE");
}

/// The file itself is compressed without loss, but what was lost in the source is lost in it too.
/// A source that says "lossy" names the method and the ratio, or the export refuses it.
void describeCompression(const DicomReference& source, Elements& e) {
  // A source without this element, or with another value in it, is described as not lossy.
  if (valueOf(source, kLossyImageCompression) != "01") {
    e.text(kLossyImageCompression, gdcm::VR::CS, "00");
    return;
  }
  e.text(kLossyImageCompression, gdcm::VR::CS, "01")
      .text(kLossyImageCompressionRatio, gdcm::VR::DS, valueOf(source, kLossyImageCompressionRatio))
      .text(kLossyImageCompressionMethod, gdcm::VR::CS,
            valueOf(source, kLossyImageCompressionMethod));
}

void describeImage(const DicomReference& source, Elements& e) {
  describeType(kImageType, e);
  describeCompression(source, e);
  // The vector is spelled out because a bare {} would fit both overloads of sequence(). The
  // element is thus present with no items.
  e.text(kContentQualification, gdcm::VR::CS, "PRODUCT")
      .text(kBurnedInAnnotation, gdcm::VR::CS, "NO")
      .text(kPresentationLutShape, gdcm::VR::CS, "IDENTITY")
      .sequence(kAcquisitionContextSequence, std::vector<gdcm::DataSet>{});
}

/// Frames are ordered by one stack and their place in it.
void describeDimensions(gdcm::UIDGenerator& uids, Elements& e) {
  // Copied into a string because the generator reuses its buffer at the next call. The
  // organisation and both indices must carry this same UID, or the indices would refer to an
  // organisation that the file does not define.
  const std::string organisation = uids.Generate();
  const auto index = [&](DicomTag pointer) {
    return item([&](Elements& d) {
      // Names the element that serves as index and the functional group that holds it;
      // describeFrames() puts the stack and the position into that group.
      d.text(kDimensionOrganizationUid, gdcm::VR::UI, organisation)
          .tags(kDimensionIndexPointer, {pointer})
          .tags(kFunctionalGroupPointer, {kFrameContentSequence});
    });
  };
  // The order of the two indices, stack and then position, is the order of the numbers in each
  // frame's kDimensionIndexValues. Changing one requires changing the other.
  e.sequence(kDimensionOrganizationSequence, item([&](Elements& d) {
               d.text(kDimensionOrganizationUid, gdcm::VR::UI, organisation);
             }))
      .sequence(kDimensionIndexSequence, {index(kStackId), index(kInStackPositionNumber)});
}

void describeFrames(const DicomExportHeader& header, const VoxelGrid& grid,
                    gdcm::UIDGenerator& uids, Elements& e) {
  // What holds for the whole volume is written once here, and the frames below add just their
  // place in the stack. This keeps the header small for volumes of many slices.
  const gdcm::DataSet shared = item([&](Elements& groups) {
    groups
        .sequence(kPixelMeasures, item([&](Elements& d) {
                    // Thickness and distance both come from the grid's third spacing, which
                    // describes slices that touch without gap or overlap.
                    d.number(kSliceThickness, grid.spacing[2])
                        .number(kSpacingBetweenSlices, grid.spacing[2]);
                  }))
        .sequence(kFrameVoiLutSequence, item([&](Elements& d) {
                    // A window narrower than 1 is not valid for DICOM's linear window function, so
                    // a width of 0 is written as 1.
                    d.number(kWindowCenter, header.windowCentre)
                        .number(kWindowWidth, std::max(header.windowWidth, 1.0));
                  }))
        .sequence(kPixelValueTransformation,
                  item([](Elements& d) { d.text(kRescaleType, gdcm::VR::LO, "HU"); }))
        .sequence(kCtImageFrameTypeSequence, item([](Elements& d) { describeType(kFrameType, d); }))
        .sequence(kFrameAnatomySequence, item([](Elements& d) {
                    d.sequence(kAnatomicRegionSequence, item([](Elements& code) {
                                 code.text(kCodeValue, gdcm::VR::SH, "69536005")
                                     .text(kCodingSchemeDesignator, gdcm::VR::SH, "SCT")
                                     .text(kCodeMeaning, gdcm::VR::LO, "Head");
                               }))
                        .text(kFrameLaterality, gdcm::VR::CS, "U");
                  }))
        .sequence(kIrradiationEventSequence, item([&](Elements& d) {
                    // Generated once for the shared groups, so the frames all refer to the same
                    // event.
                    d.text(kIrradiationEventUid, gdcm::VR::UI, uids.Generate());
                  }));
  });
  e.sequence(kSharedGroups, shared);

  std::vector<gdcm::DataSet> frames;
  for (int k = 0; k < grid.size[2]; ++k) {
    // DICOM counts places from 1 and the loop from 0: the third slice, k = 2, gets place 3 and the
    // index values 1 and 3, the 1 being its stack.
    const auto place = static_cast<std::uint32_t>(k + 1);
    frames.push_back(item([&](Elements& groups) {
      groups.sequence(kFrameContentSequence, item([&](Elements& d) {
                        d.text(kStackId, gdcm::VR::SH, "1")
                            .unsignedLongs(kInStackPositionNumber, {place})
                            .unsignedLongs(kDimensionIndexValues, {1, place});
                      }));
    }));
  }
  // The items must stand in the order of the slices in the pixel data, as the item at position k
  // describes frame k.
  e.sequence(kPerFrameGroups, frames);
}

std::string encode(vtkImageData& source, const DicomExportHeader& header,
                   DicomCompression compression) {
  // The finished file is handed on with its size as an int, which sets this limit.
  constexpr std::size_t kLargestFile = std::numeric_limits<int>::max();
  // Checked before anything is copied. A tenth is left for the header, so 1932735276 bytes of
  // voxels may pass: with two bytes a voxel, 3686 slices of 512 x 512. The size of the finished
  // file is checked again below.
  if (voxelsOf(source).size_bytes() > kLargestFile / 10 * 9) {
    throw DicomError(DicomData::tr("The volume is too large for one DICOM file."));
  }
  gdcm::ImageWriter writer;
  describeVoxels(source, writer.GetImage());
  gdcm::UIDGenerator uids;
  // Refers to the writer's own data set, so what the describe functions add goes straight into the
  // file.
  Elements elements(writer.GetFile().GetDataSet());
  describeSource(header.source, uids, elements);
  describeSeries(header, uids, elements);
  describeImage(header.source, elements);
  describeDimensions(uids, elements);
  describeFrames(header, gridOf(source), uids, elements);

  gdcm::ImageChangeTransferSyntax compressor;
  // Both choices are lossless, which describeCompression() relies on when it writes "00" for a
  // source without loss.
  compressor.SetTransferSyntax(compression == DicomCompression::Jpeg
                                   ? gdcm::TransferSyntax::JPEGLosslessProcess14_1
                                   : gdcm::TransferSyntax::RLELossless);
  compressor.SetInput(writer.GetImage());
  std::ostringstream bytes;
  writer.SetStream(bytes);
  if (compressor.Change()) {
    // The writer still holds the uncompressed image until this replaces it.
    writer.SetImage(compressor.GetOutput());
    // Moving the stream lets its buffer be taken over instead of copied, which matters for a file
    // that may approach 2 GB.
    if (writer.Write() && bytes.view().size() < kLargestFile) return std::move(bytes).str();
  }
  // A failed compression, a failed write and a file that came out too large all end here.
  throw DicomError(DicomData::tr("The volume could not be encoded as DICOM."));
}

}  // namespace

namespace {

std::optional<QString> densitiesRefusal(const DicomReference& source) {
  const QString modality = valueOf(source, kModality);
  // A source that does not name its modality is let through, as nothing then speaks against
  // densities.
  if (modality.isEmpty()) return std::nullopt;
  const std::optional<QString> image = imageOfNoDensities(modality);
  if (!image) return std::nullopt;
  return DicomData::tr(
             "The volume was read from %1 (modality %2): its grey values are no densities. The "
             "DICOM export writes a CT and would call them Hounsfield units, which other programs "
             "would take as densities, so the volume is not exported.")
      .arg(*image, modality);
}

// A file that says its image was compressed with loss must name the method and the ratio: the
// standard has no value for "not known", and made-up ones would mislead whoever reads the file.
std::optional<QString> unsaidLossRefusal(const DicomReference& source) {
  const std::optional<QString> unsaid = unsaidOfLoss(source);
  if (!unsaid) return std::nullopt;
  return DicomData::tr(
             "The series that the volume was read from says that it was compressed with loss, but "
             "not %1. A DICOM file that says so must name both the method and the ratio of the "
             "compression, and made-up values would mislead whoever reads it, so the volume is "
             "not exported.")
      .arg(*unsaid);
}

}  // namespace

// Nothing is returned in two cases: the source does not claim a loss, or it names both ratio and
// method. Otherwise the answer is a phrase to put into a sentence: with a method but no ratio it
// is "how much", with a ratio but no method "how".
std::optional<QString> unsaidOfLoss(const DicomReference& source) {
  if (valueOf(source, kLossyImageCompression) != "01") return std::nullopt;
  const bool ratio = !valueOf(source, kLossyImageCompressionRatio).isEmpty();
  const bool method = !valueOf(source, kLossyImageCompressionMethod).isEmpty();
  if (ratio && method) return std::nullopt;
  return !ratio && !method ? DicomData::tr("how or how much")
         : !ratio          ? DicomData::tr("how much")
                           : DicomData::tr("how");
}

std::optional<QString> dicomExportRefusal(const DicomReference& source) {
  // When both reasons apply, the user is told of the densities alone, which no added compression
  // details could mend.
  if (auto refusal = densitiesRefusal(source)) return refusal;
  return unsaidLossRefusal(source);
}

bool writeDicomVolume(vtkImageData& image, const QString& path, const DicomExportHeader& header,
                      DicomCompression compression, QString* error) {
  try {
    // Asked here too, whatever the caller has checked, since describeCompression() copies ratio
    // and method without looking whether they are empty. Throwing sends a refusal down the same
    // path as a failed encoding, before the file at `path` is touched.
    if (const std::optional<QString> refusal = dicomExportRefusal(header.source)) {
      throw DicomError(*refusal);
    }
    const std::string bytes = encode(image, header, compression);
    // The byte array borrows the string's memory without a copy, so `bytes` must live until
    // replaceFile() returns. The cast to int holds because encode() returns less than the largest
    // int.
    return replaceFile(path, QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())),
                       error);
  } catch (const std::exception& failure) {
    // DicomError stores its text as UTF-8, hence the conversion. Other standard exceptions, such
    // as running out of memory on a large volume, are reported this way as well; `error` may be
    // null.
    if (error) *error = QString::fromUtf8(failure.what());
    return false;
  }
}
