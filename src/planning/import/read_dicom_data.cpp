/*
 * Imports a DICOM series into a new volume, passing its progress on as a signal and asking for an
 * end once the stop flag is set. An exception becomes the last message and leaves the volume null.
 */
#include "planning/import/read_dicom_data.h"

#include "volume/dicom/series_import.h"
#include "volume/volume_data.h"

CReadDicomData::CReadDicomData(std::string seriesKey, std::span<const DicomFile> files)
    : m_seriesKey(std::move(seriesKey)), m_files(files) {}

// A QThread must not be destroyed while it runs, so the reading is stopped and awaited first.
CReadDicomData::~CReadDicomData() {
  stop();
  wait();
}

void CReadDicomData::read() try {
  const DicomImportListener listener{[this](int percent) {
                                       emit setProgress(percent);
                                       return !m_stop;
                                     },
                                     [this](const QString& text) { m_messages << text; }};
  const auto volume = std::make_shared<oxaVolumeData>();
  if (const auto patient = volume->importDicomSeries(m_seriesKey, m_files, {}, listener)) {
    m_birthday = QString::fromStdString(patient->birthDate);
    m_volume = volume;
  }
} catch (const std::exception& error) {
  m_messages << error.what();
}
