#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <vector>

#include "anatomy/nerves/nerve_clearance.h"

class QThread;

/// Checks implants against the nerve canals on a thread of its own. A check asked for while one
/// runs waits, replacing any check that waited before it, and runs next: the position an implant
/// was left in is always checked, and only the newest result is reported. Since a waiting check is
/// replaced, each check holds every implant whose clearance is to be known.
class CNerveCollisionDetector : public QObject {
  Q_OBJECT

 public:
  explicit CNerveCollisionDetector(QObject* parent = nullptr);
  /// Waits for the check that runs.
  ~CNerveCollisionDetector() override;

  /// On the GUI thread. The requests' serial is set here; an empty batch reports no implant.
  void startDetection(std::vector<NerveClearanceRequest> batch);
  void startDetection(NerveClearanceRequest request);
  /// A check runs or waits.
  bool isBusy() const { return m_thread != nullptr; }
  /// The newest reported results, one for each implant of the batch, in its order.
  const std::vector<NerveClearanceReport>& lastReports() const { return m_reports; }
  /// The first of them; unmeasured on both sides without one.
  const NerveClearanceReport& lastReport() const;
  /// The serial that the newest request got.
  std::uint64_t lastSerial() const { return m_serial; }

 signals:
  /// On the GUI thread, once no further check waits; the result is `lastReport`.
  void finished();

 private:
  void launch(std::vector<NerveClearanceRequest> batch);
  void onThreadDone();

  std::unique_ptr<QThread> m_thread;
  /// Written by the thread until it ends.
  std::shared_ptr<std::vector<NerveClearanceReport>> m_running;
  std::optional<std::vector<NerveClearanceRequest>> m_waiting;
  std::vector<NerveClearanceReport> m_reports;
  std::uint64_t m_serial = 0;
};
