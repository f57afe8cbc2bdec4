#pragma once

#include <QString>
#include <QThread>
#include <cstdint>
#include <memory>
#include <vector>

class ON_Layer;
class ON_Object;
class oxaDocument;

/// Which voxels were last read from or written to which file. A file is never trusted for merely
/// being there: it may be left from another patient.
struct VolumeFileState {
  static VolumeFileState of(const oxaDocument& model, const QString& path);
  bool operator==(const VolumeFileState&) const = default;

  QString path = {};
  std::vector<std::uint64_t> voxelTimes = {};
};

/// Writes the volume file from a snapshot, so the case may change meanwhile.
class CWriteDicomData final : public QThread {
 public:
  CWriteDicomData(oxaDocument& model, const QString& path, int maxMBOnSave);
  ~CWriteDicomData() override;

  /// Once the thread has finished: the message for the user, or empty if the file is written.
  const QString& writeError() const { return m_writeError; }
  /// What the thread does, here, for where it cannot start.
  void write();

 private:
  void run() override { write(); }

  std::vector<std::unique_ptr<ON_Object>> m_volumes;
  std::unique_ptr<ON_Layer> m_caseLayer;
  const QString m_path;
  const int m_maxMBOnSave;
  QString m_writeError;
};
