#pragma once

#include <QStringList>
#include <QThread>
#include <atomic>
#include <memory>
#include <span>

#include "volume/dicom/dicom_file.h"

class oxaVolumeData;

/// Reads a series into a volume of its own. `stop` ends it at its next step. The results are for
/// the owner's thread, after it has finished.
class CReadDicomData : public QThread {
  Q_OBJECT

 public:
  /// The files must outlive the thread.
  CReadDicomData(std::string seriesKey, std::span<const DicomFile> files);
  ~CReadDicomData() override;

  /// Null after a failure or an interruption.
  const std::shared_ptr<oxaVolumeData>& volume() const { return m_volume; }
  const QString& getBirthday() const { return m_birthday; }
  /// The warnings and, last, the reason for a failure.
  const QStringList& messages() const { return m_messages; }
  /// What the thread does, here, for where it cannot start.
  void read();
  /// Also where the reading runs on the owner's thread, from an event that its progress lets run.
  void stop() {
    m_stop = true;
    requestInterruption();
  }

 signals:
  void setProgress(int percent);

 private:
  void run() override { read(); }

  std::string m_seriesKey;
  std::span<const DicomFile> m_files;
  std::shared_ptr<oxaVolumeData> m_volume;
  QString m_birthday;
  QStringList m_messages;
  std::atomic<bool> m_stop = false;
};
