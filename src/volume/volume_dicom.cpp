#include <QDir>
#include <QFileInfo>

#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/base/log.h"
#include "support/texts/text_cipher.h"
#include "volume/dicom/dicom_export.h"
#include "volume/dicom/series_import.h"
#include "volume/dicom/series_reference.h"
#include "volume/histogram.h"
#include "volume/volume_data.h"

namespace {

constexpr char kTagDump[] = "dicomTags_obfuscate2";
/// The series' patient, study and frame of reference, enciphered, for what is derived from it.
constexpr char kReference[] = "dicomReference";

std::string decipheredAttribute(const oxaVolumeData& volume, const char* key) {
  std::string text = attributeText(&volume, key).toStdString();
  return TextScrambler::decipherInPlace(text) ? text : std::string();
}

/// A volume imported before the reference was kept has the name and the ID of its patient, and
/// the study and the frame of reference in its header dump.
DicomReference referenceOf(const oxaVolumeData& volume) {
  if (const std::string stored = decipheredAttribute(volume, kReference); !stored.empty()) {
    return parseReferenceText(stored);
  }
  DicomReference reference = referenceFromTagDump(decipheredAttribute(volume, kTagDump));
  for (const auto& [tag, value] : {std::pair{dicom::kPatientName, getDicomPatientName(&volume)},
                                   {dicom::kPatientId, getDicomPatientId(&volume)}}) {
    if (!value.isEmpty()) reference[tag] = value;
  }
  return reference;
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
  setStatistics(computeImageHistogram(*m_image));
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
  return series->patient;
}

bool oxaVolumeData::exportDicom(const QString& folder, const QString& identification,
                                QString* error) const {
  // A backslash would part the text into two values.
  const QString text = QString(identification).replace(u'\\', u'/');
  DicomExportHeader header{referenceOf(*this), text};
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

bool oxaVolumeData::writeCompressedCopy(const QString& path, QString* error) const {
  return writeIfAny(m_image, path, {}, DicomCompression::Jpeg, error);
}
