#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/base/log.h"
#include "support/texts/text_cipher.h"
#include "volume/dicom/dicom_export.h"
#include "volume/dicom/patient_axes.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_reference.h"
#include "volume/dicom/tag_dump.h"
#include "volume/histogram.h"
#include "volume/volume_data.h"

namespace {

constexpr char kTagDump[] = "dicomTags_obfuscate2";
/// The series' patient, study and frame of reference, enciphered, for what is derived from it.
constexpr char kReference[] = "dicomReference";
/// What the earlier scans of a difference lost by compression, beside the volume's own series.
constexpr char kEarlierScansLoss[] = "differenceEarlierLoss";

std::string decipheredAttribute(const oxaVolumeData& volume, const char* key) {
  std::string text = attributeText(&volume, key).toStdString();
  return TextScrambler::decipherInPlace(text) ? text : std::string();
}

/// A volume imported before the reference was kept has the name and the ID of its patient, and
/// the study, the frame of reference and the modality in its header dump. One imported before the
/// reference held the modality, or what its first slice says of a lossy compression, has them
/// there too.
DicomReference referenceOf(const oxaVolumeData& volume) {
  const std::string dump = decipheredAttribute(volume, kTagDump);
  if (const std::string stored = decipheredAttribute(volume, kReference); !stored.empty()) {
    DicomReference reference = parseReferenceText(stored);
    const bool lossKept = reference.contains(dicom::kLossyImageCompression);
    for (const DicomTag tag :
         {dicom::kModality, dicom::kLossyImageCompression, dicom::kLossyImageCompressionRatio,
          dicom::kLossyImageCompressionMethod}) {
      if (tag != dicom::kModality && lossKept) continue;
      if (const auto value = tagDumpValue(dump, tag); value && !reference.contains(tag)) {
        reference[tag] = QString::fromLatin1(value->data(), static_cast<int>(value->size()));
      }
    }
    return reference;
  }
  DicomReference reference = referenceFromTagDump(dump);
  for (const auto& [tag, value] : {std::pair{dicom::kPatientName, getDicomPatientName(&volume)},
                                   {dicom::kPatientId, getDicomPatientId(&volume)}}) {
    if (!value.isEmpty()) reference[tag] = value;
  }
  return reference;
}

/// What the voxels lost by compression: the series' loss, and that of the scans that a
/// difference was taken from.
DicomReference lossOf(const oxaVolumeData& volume) {
  return combinedLoss(referenceOf(volume),
                      parseReferenceText(attributeText(&volume, kEarlierScansLoss).toStdString()));
}

/// The series' reference with what the voxels lost.
DicomReference exportedReference(const oxaVolumeData& volume) {
  DicomReference reference = referenceOf(volume);
  for (const DicomTag tag : {dicom::kLossyImageCompression, dicom::kLossyImageCompressionRatio,
                             dicom::kLossyImageCompressionMethod}) {
    reference.erase(tag);
  }
  reference.merge(lossOf(volume));
  return reference;
}

/// The row, the column and the normal of an orientation "r1\\r2\\r3\\c1\\c2\\c3"; nothing
/// unless it holds two unit vectors at right angles.
std::optional<std::array<CVector<double, 3>, 3>> axesOfOrientation(std::string_view text) {
  const QStringList parts =
      QString::fromLatin1(text.data(), static_cast<int>(text.size())).split('\\');
  if (parts.size() != 6) return std::nullopt;
  std::array<double, 6> values{};
  for (int i = 0; i < 6; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(values[i])) return std::nullopt;
  }
  const CVector<double, 3> row(values[0], values[1], values[2]),
      column(values[3], values[4], values[5]);
  if (std::abs(row.length() - 1) > 1e-3 || std::abs(column.length() - 1) > 1e-3 ||
      std::abs(dot(row, column)) > 1e-3) {
    return std::nullopt;
  }
  return std::array{row, column, cross(row, column)};
}

bool writeIfAny(vtkImageData* image, const QString& path, const DicomExportHeader& header,
                DicomCompression compression, QString* error) {
  if (!image) {
    if (error) *error = dicom::DicomData::tr("The volume has no image.");
    return false;
  }
  // Should this fail, the writing says why.
  QFileInfo(path).dir().mkpath(".");
  return writeDicomVolume(*image, path, header, compression, error);
}

}  // namespace

std::optional<DicomPatient> oxaVolumeData::importDicomSeries(const std::string& name,
                                                             std::span<const DicomFile> files,
                                                             const DicomImportOptions& options,
                                                             const DicomImportListener& listener) {
  auto series = readDicomSeries(files, options, listener);
  if (!series) return std::nullopt;

  setName(name.empty() ? ON_UuidToString(ON_CreateUuid()) : name);
  setImage(series->image);
  setStatistics(series->statistics ? *series->statistics : computeImageHistogram(*m_image));
  logfile::diagnostics() << "Default Bone Level=" << getUpperQuantile() << '\n';

  setDicomPatientName(this, series->patient.name);
  setDicomPatientId(this, series->patient.id);
  if (const auto& date = series->patient.studyDateText) {
    setAttribute(this, date->empty() ? "Unknown Study Date" : date->c_str(), "DicomDate");
  }
  TextScrambler::encipherInPlace(series->tagDump);
  setAttribute(this, series->tagDump.c_str(), kTagDump);
  std::string reference = referenceText(series->reference);
  TextScrambler::encipherInPlace(reference);
  setAttribute(this, reference.c_str(), kReference);
  setAttribute(this, "false", kMirroredAlongZ);
  setAttribute(this, "false", kDifference);
  setAttribute(this, "", kEarlierScansLoss);
  return series->patient;
}

std::optional<QString> oxaVolumeData::dicomExportRefusal() const {
  // A file holds no mark for a mirror image: under the series' patient axes, or under any others,
  // a viewer shows it as the patient, left and right exchanged. Mirrored back, the voxels are the
  // series' again and go out as it holds the patient.
  if (isMirroredAlongZ()) {
    const QString button = QCoreApplication::translate("ToolBar", "invert cranial-caudal");
    return dicom::DicomData::tr(
               "The CT of this case is mirrored: its slices lie in the reverse of the series' "
               "order, which exchanges the patient's left and right. A DICOM file gives its voxels "
               "the patient's axes, so other programs would show the mirror image as the patient, "
               "with left and right told wrong. The volume is not exported; mirrored back with "
               "\"%1\" in the 3-D view's settings, it can be.")
        .arg(button);
  }
  return ::dicomExportRefusal(exportedReference(*this));
}

bool oxaVolumeData::exportDicom(const QString& folder, const QString& identification,
                                QString* error) const {
  // Before the folder is made.
  if (const std::optional<QString> refusal = dicomExportRefusal()) {
    if (error) *error = *refusal;
    return false;
  }
  // A backslash would part the text into two values.
  const QString text = QString(identification).replace(u'\\', u'/');
  DicomExportHeader header{exportedReference(*this), text};
  if (holdsDifference()) header.seriesDescription = "Difference of two scans: " + text;
  if (header.source[dicom::kPatientName].isEmpty()) header.source[dicom::kPatientName] = text;
  // What the views show at first.
  const Interval window = m_significantRange.length() >= 1 ? m_significantRange : m_fullRange;
  if (window.length() >= 1) {
    header.windowCentre = (window.start + window.end) / 2;
    header.windowWidth = window.length();
  }
  return writeIfAny(m_image, QDir(folder).filePath("singleFileDicom.dcm"), header,
                    DicomCompression::RunLength, error);
}

std::optional<double> oxaVolumeData::droppedTurnDegrees() const {
  // Since the import keeps the turn it also keeps the series' reference.
  if (!m_image || !attributeText(this, kReference).isEmpty()) return std::nullopt;
  const std::string dump = decipheredAttribute(*this, kTagDump);
  const auto orientation = tagDumpValue(dump, dicom::kImageOrientation);
  const auto axes = orientation ? axesOfOrientation(*orientation) : std::nullopt;
  if (!axes) return std::nullopt;
  // That build laid the stack's axes along the patient's nearest ones.
  const VoxelGrid grid = gridOf(*m_image);
  StackTurn turn = turnOfAxes(*axes, {});
  std::array<double, 3> extents{}, spacing{};
  for (int axis = 0; axis < 3; ++axis) {
    const int along = turn.order[axis];
    extents[axis] = (grid.size[along] - 1) * grid.spacing[along];
    spacing[axis] = grid.spacing[along];
  }
  turn = turnOfAxes(*axes, extents);
  if (turn.isNearlyStraight(spacing)) return std::nullopt;
  return turn.degrees;
}

bool oxaVolumeData::writeCompressedCopy(const QString& path, QString* error) const {
  DicomExportHeader header;
  header.source = lossOf(*this);
  if (const std::optional<QString> unsaid = unsaidOfLoss(header.source)) {
    if (error) {
      *error = dicom::DicomData::tr(
                   "A scan that the volume was made of says that it was compressed with loss, but "
                   "not %1. A DICOM file that says so must name both the method and the ratio of "
                   "the compression, and made-up values would mislead whoever reads it, so %2 is "
                   "not written.")
                   .arg(*unsaid, QFileInfo(path).fileName());
    }
    return false;
  }
  return writeIfAny(m_image, path, header, DicomCompression::Jpeg, error);
}

void oxaVolumeData::takeOverLossOf(const oxaVolumeData& earlier) {
  const DicomReference loss = combinedLoss(
      parseReferenceText(attributeText(this, kEarlierScansLoss).toStdString()), lossOf(earlier));
  setAttribute(this, QString::fromStdString(referenceText(loss)), kEarlierScansLoss);
}
