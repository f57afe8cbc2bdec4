/*
 * Runs one folder search on its own thread, reporting each path by signal; the same callback reads
 * the atomic stop flag and so ends the search.
 */
#include "dialogs/dicom/search_dicom_thread.h"

#include "kernel/base/log.h"

SearchDicomDlg::SearchDicomDlg(const QString& folder, QObject* parent)
    : QThread(parent), m_dirName(folder) {}

SearchDicomDlg::~SearchDicomDlg() {
  // The request must precede the wait, which would otherwise last until the whole search is done.
  terminateNext();
  wait();
}

// An exception that left run would end the program; a failed search is logged instead and leaves
// no result.
void SearchDicomDlg::run() try {
  m_result = findDicomSeries(m_dirName.toStdString(), [this](const std::string& path) {
    emit signal_setDirName(QString::fromStdString(path));
    return !m_terminateNext;
  });
} catch (const std::exception& failure) {
  logfile::diagnostics() << "The DICOM search failed: " << failure.what() << '\n';
}
