#pragma once

#include <QObject>
#include <memory>
#include <optional>

#include "anatomy/nerves/nerve_clearance.h"

class QThread;

/// Checks implants against the nerve canals on a thread of its own. A check asked for while one
/// runs waits, replacing any check that waited before it, and runs next: the position an implant
/// was left in is always checked, and only the newest result is reported.
class CNerveCollisionDetector : public QObject {
  Q_OBJECT

 public:
  explicit CNerveCollisionDetector(QObject* parent = nullptr);
  /// Waits for the check that runs.
  ~CNerveCollisionDetector() override;

  /// On the GUI thread. The request's serial is set here.
  void startDetection(NerveClearanceRequest request);
  /// A check runs or waits.
  bool isBusy() const { return m_thread != nullptr; }
  /// The newest reported result; unmeasured on both sides before the first.
  const NerveClearanceReport& lastReport() const { return m_report; }
  /// The serial that the newest request got.
  std::uint64_t lastSerial() const { return m_serial; }

 signals:
  /// On the GUI thread, once no further check waits; the result is `lastReport`.
  void finished();

 private:
  void launch(NerveClearanceRequest request);
  void onThreadDone();

  std::unique_ptr<QThread> m_thread;
  std::shared_ptr<NerveClearanceReport> m_running;  ///< Written by the thread until it ends.
  std::optional<NerveClearanceRequest> m_waiting;
  NerveClearanceReport m_report;
  std::uint64_t m_serial = 0;
};
