#include <QDir>
#include <QFileInfo>

#include "casefile/texts/protected_text.h"
#include "casefile/texts/user_strings.h"
#include "kernel/base/log.h"
#include "support/texts/text_cipher.h"
#include "volume/dicom/dicom_export.h"
#include "volume/dicom/series_import.h"
#include "volume/histogram.h"
#include "volume/volume_data.h"

namespace {

bool writeIfAny(vtkImageData* image, const QString& path, const QString& patientName,
                DicomCompression compression, QString* error) {
  if (!image) {
    if (error) *error = dicom::DicomData::tr("The volume has no image.");
    return false;
  }
  // Should this fail, the writing says why.
  QFileInfo(path).dir().mkpath(".");
  return writeDicomVolume(*image, path, patientName, compression, error);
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
  setAttribute(this, series->tagDump.c_str(), "dicomTags_obfuscate2");
  return series->patient;
}

bool oxaVolumeData::exportDicom(const QString& folder, const QString& patientName,
                                QString* error) const {
  return writeIfAny(m_image, QDir(folder).filePath("singleFileDicom.dcm"), patientName,
                    DicomCompression::RunLength, error);
}

bool oxaVolumeData::writeCompressedCopy(const QString& path, QString* error) const {
  return writeIfAny(m_image, path, {}, DicomCompression::Jpeg, error);
}
