#pragma once

#include <QThread>

#include <memory>

#include "guide/compute/guide_computation.h"
#include "kernel/mesh/flat_mesh.h"

class oxaStent;

/// The template's computation on a thread of its own, on a snapshot taken on the GUI thread. It
/// stops between its steps once the template's stop request is set; its signals are queued to the
/// thread that made it.
class computeStentThread final : public QThread {
  Q_OBJECT

 public:
  /// Clears the stop request here rather than when the thread runs, so that a stop asked for as
  /// soon as the computation is begun still counts. The template must outlive the thread.
  computeStentThread(oxaStent& stent, GuideSnapshot snapshot, QObject* parent = nullptr);
  ~computeStentThread() override;

  /// Once the thread has finished.
  GuideResult takeResult() { return std::move(m_result); }
  /// Where the thread could not start, as where the system has none left to give: the result
  /// then says so.
  void notStarted();

 signals:
  void progressRangeChanged(int maximum);
  void progressValueChanged(int value);
  void updatePreview(std::shared_ptr<const CFlatMesh> mesh);
  /// The plate of a mucosal support that its job has finished.
  void mucosaSolidFinished(std::shared_ptr<const CFlatMesh> mesh);

 protected:
  void run() override;

 private:
  const oxaStent& m_stent;
  GuideSnapshot m_snapshot;
  GuideResult m_result;
};

/// Gives the template the result of its computation: the new template when one was built, and
/// else none, so that a template of an earlier design is never taken for the current one.
void takeGuideResult(oxaStent& stent, GuideResult& result);
