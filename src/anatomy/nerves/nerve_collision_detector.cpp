#include "anatomy/nerves/nerve_collision_detector.h"

#include <QThread>
#include <exception>

namespace {

// A measure that breaks off is reported as failed, so that no earlier "clear" stands for it.
NerveClearanceReport measureOrFail(const NerveClearanceRequest& request) {
  try {
    return measureNerveClearance(request);
  } catch (const std::exception&) {
    NerveClearanceReport failed;
    failed.serial = request.serial;
    failed.implant = request.implant;
    failed.failed = true;
    return failed;
  }
}

}  // namespace

CNerveCollisionDetector::CNerveCollisionDetector(QObject* parent) : QObject(parent) {}

CNerveCollisionDetector::~CNerveCollisionDetector() {
  if (m_thread) m_thread->wait();
}

const NerveClearanceReport& CNerveCollisionDetector::lastReport() const {
  static const NerveClearanceReport kNone;
  return m_reports.empty() ? kNone : m_reports.front();
}

void CNerveCollisionDetector::startDetection(NerveClearanceRequest request) {
  std::vector<NerveClearanceRequest> batch;
  batch.push_back(std::move(request));
  startDetection(std::move(batch));
}

void CNerveCollisionDetector::startDetection(std::vector<NerveClearanceRequest> batch) {
  ++m_serial;
  for (NerveClearanceRequest& request : batch) request.serial = m_serial;
  if (m_thread) {
    m_waiting = std::move(batch);
    return;
  }
  launch(std::move(batch));
}

void CNerveCollisionDetector::launch(std::vector<NerveClearanceRequest> batch) {
  auto result = std::make_shared<std::vector<NerveClearanceReport>>();
  m_running = result;
  const auto measure = [result, batch = std::make_shared<const decltype(batch)>(std::move(batch))] {
    result->reserve(batch->size());
    for (const NerveClearanceRequest& request : *batch) result->push_back(measureOrFail(request));
  };
  m_thread.reset(QThread::create(measure));
  // Queued, so that the thread has ended when the result is taken and the next check starts.
  connect(m_thread.get(), &QThread::finished, this, &CNerveCollisionDetector::onThreadDone,
          Qt::QueuedConnection);
  m_thread->start();
  if (m_thread->isRunning() || m_thread->isFinished()) return;
  // A thread that could not start, as where the system has none left to give, never finishes: the
  // check is made here, and reported as the thread's would be.
  measure();
  QMetaObject::invokeMethod(this, &CNerveCollisionDetector::onThreadDone, Qt::QueuedConnection);
}

void CNerveCollisionDetector::onThreadDone() {
  if (!m_thread) return;
  m_thread->wait();
  m_thread.reset();
  std::vector<NerveClearanceReport> done = std::move(*m_running);
  m_running.reset();
  if (m_waiting) {
    std::vector<NerveClearanceRequest> next = std::move(*m_waiting);
    m_waiting.reset();
    launch(std::move(next));
    return;
  }
  m_reports = std::move(done);
  emit finished();
}
