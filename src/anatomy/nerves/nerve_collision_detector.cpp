#include "anatomy/nerves/nerve_collision_detector.h"

#include <QThread>

CNerveCollisionDetector::CNerveCollisionDetector(QObject* parent) : QObject(parent) {}

CNerveCollisionDetector::~CNerveCollisionDetector() {
  if (m_thread) m_thread->wait();
}

void CNerveCollisionDetector::startDetection(NerveClearanceRequest request) {
  request.serial = ++m_serial;
  if (m_thread) {
    m_waiting = std::move(request);
    return;
  }
  launch(std::move(request));
}

void CNerveCollisionDetector::launch(NerveClearanceRequest request) {
  auto result = std::make_shared<NerveClearanceReport>();
  m_running = result;
  m_thread.reset(QThread::create(
      [result, request = std::move(request)] { *result = measureNerveClearance(request); }));
  // Queued, so that the thread has ended when the result is taken and the next check starts.
  connect(m_thread.get(), &QThread::finished, this, &CNerveCollisionDetector::onThreadDone,
          Qt::QueuedConnection);
  m_thread->start();
}

void CNerveCollisionDetector::onThreadDone() {
  if (!m_thread) return;
  m_thread->wait();
  m_thread.reset();
  const NerveClearanceReport done = *m_running;
  m_running.reset();
  if (m_waiting) {
    NerveClearanceRequest next = std::move(*m_waiting);
    m_waiting.reset();
    launch(std::move(next));
    return;
  }
  m_report = done;
  emit finished();
}
