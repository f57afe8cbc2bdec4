#pragma once

#include <QThread>
#include <atomic>

#include "volume/dicom/series_search.h"

/// The thread of one search for DICOM series. It knows nothing of the dialog that started it.
class SearchDicomDlg : public QThread {
  Q_OBJECT

 public:
  SearchDicomDlg(const QString& folder, QObject* parent);
  /// Stops the search and waits for it.
  ~SearchDicomDlg() override;

  /// The search ends at its next folder or within a few dozen files.
  void terminateNext() { m_terminateNext = true; }

  /// For after `finished`. Nothing when the search was stopped.
  std::optional<DicomSearchResult> takeResult() { return std::exchange(m_result, std::nullopt); }

 signals:
  /// The folder or file that the search has come to.
  void signal_setDirName(const QString& path);

 private:
  void run() override;

  const QString m_dirName;
  std::atomic<bool> m_terminateNext = false;
  std::optional<DicomSearchResult> m_result;
};
