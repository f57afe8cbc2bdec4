#pragma once

#include <QString>
#include <QThread>

/// Deletes the unpacked volumes and bone surfaces below a folder that nobody has read for more than
/// `ageLimit` days. It starts at once, follows no links and ends with the application.
class CDeleteOldMHA final : public QThread {
 public:
  CDeleteOldMHA(const QString& casesFolder, int ageLimit, QObject* parent = nullptr);
  ~CDeleteOldMHA() override;

 private:
  void run() override;

  const QString m_casesFolder;
  const int m_ageLimit;
};

/// Whether the case file lies in a case folder of the local case store, whose unpacked volumes
/// are cleaned: a case elsewhere, copied to a stick or a share, is left as it came.
bool isInLocalCaseStore(const QString& caseFile);

/// Cleans the case store, if that is where the case lies. The application owns the thread; null if
/// none was started.
CDeleteOldMHA* startCaseFolderCleanup(const QString& caseFile, int ageLimit);
