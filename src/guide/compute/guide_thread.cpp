/*
 * Runs the template's computation on a worker thread and hands its result back to the template.
 * The constructor clears the stop request, run computes from the snapshot while an observer turns
 * progress and meshes into signals, and takeGuideResult stores what came out. The compute state is
 * the one thing the worker polls on the live template.
 */
#include "guide/compute/guide_thread.h"

#include <pthread.h>

#include "guide/stent.h"
#include "kernel/base/log.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

/// A platform thread's stack, ten times over: the booleans recurse deeply.
uint tenfoldStack() {
  pthread_attr_t attributes;
  // Stays at 8 MiB if the attributes cannot be initialised, which makes the result 80 MiB.
  std::size_t size = 8u << 20;
  if (pthread_attr_init(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
  }
  return static_cast<uint>(10 * size);
}

class ThreadObserver final : public GuideObserver {
 public:
  ThreadObserver(computeStentThread& thread, const oxaStent& stent)
      : m_thread(thread), m_stent(stent) {}

  void setProgressRange(int maximum) override { emit m_thread.progressRangeChanged(maximum); }
  void setProgressValue(int value) override { emit m_thread.progressValueChanged(value); }
  void preview(const CFlatMesh& mesh) override {
    // The signal carries a copy, as a queued receiver may run after the computation has changed or
    // dropped its mesh.
    emit m_thread.updatePreview(std::make_shared<const CFlatMesh>(mesh));
  }
  void mucosaSolid(const CFlatMesh& mesh) override {
    emit m_thread.mucosaSolidFinished(std::make_shared<const CFlatMesh>(mesh));
  }
  bool isCancelled() const override { return m_stent.getComputeState() == 1; }

 private:
  computeStentThread& m_thread;
  const oxaStent& m_stent;
};

}  // namespace

computeStentThread::computeStentThread(oxaStent& stent, GuideSnapshot snapshot, QObject* parent)
    : QThread(parent), m_stent(stent), m_snapshot(std::move(snapshot)) {
  // Queued signals can carry the mesh pointer only once its type is registered.
  qRegisterMetaType<std::shared_ptr<const CFlatMesh>>("std::shared_ptr<const CFlatMesh>");
  stent.setComputeState(0);
  setStackSize(tenfoldStack());
}

// Blocks until run has returned, since run uses the members; it does not ask the computation to
// stop.
computeStentThread::~computeStentThread() { wait(); }

void computeStentThread::run() {
  ThreadObserver observer(*this, m_stent);
  // An exception that left run would end the whole program, so any becomes a failed result.
  try {
    m_result = computeGuideMesh(m_snapshot, observer);
  } catch (...) {
    logfile::diagnostics() << "caught an exception in computeStent.\n";
    m_result = {GuideStatus::failed,
                nullptr,
                nullptr,
                tr("The template could not be built: the computation failed unexpectedly."),
                {},
                {},
                {}};
  }
}

void computeStentThread::notStarted() {
  m_result = {GuideStatus::failed, nullptr, nullptr, noThreadLeftText(), {}, {}, {}};
}

void takeGuideResult(oxaStent& stent, GuideResult& result) {
  if (result.ok()) {
    stent.setResult(std::move(result.templateMesh), std::move(result.reductionGuide));
  } else {
    stent.setResult(nullptr, nullptr);
  }
}
