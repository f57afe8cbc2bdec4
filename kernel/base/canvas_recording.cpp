/*
 * Each call made while recording becomes a closure that holds its arguments by value and repeats
 * the same call on the canvas that `replay` hands it. The closures sit in one list in call order,
 * so settings, batches and saved states take effect on the target just as they were issued.
 */
#include "kernel/base/canvas_recording.h"

// The list is left as it is, so a recording can be replayed repeatedly. `target` must be another
// canvas: replaying onto this one would append to the list during the loop.
void CanvasRecording::replay(Canvas& target) const {
  for (const auto& call : m_calls) call(target);
}

void CanvasRecording::begin(Primitive primitive) {
  m_calls.emplace_back([primitive](Canvas& canvas) { canvas.begin(primitive); });
}

void CanvasRecording::end() {
  m_calls.emplace_back([](Canvas& canvas) { canvas.end(); });
}

void CanvasRecording::setColour(const Colour& colour) {
  m_calls.emplace_back([colour](Canvas& canvas) { canvas.setColour(colour); });
}

void CanvasRecording::setMaterial(Side side, const Colour& colour) {
  m_calls.emplace_back([side, colour](Canvas& canvas) { canvas.setMaterial(side, colour); });
}

void CanvasRecording::setLighting(bool on) {
  m_calls.emplace_back([on](Canvas& canvas) { canvas.setLighting(on); });
}

void CanvasRecording::setDepthTest(bool on) {
  m_calls.emplace_back([on](Canvas& canvas) { canvas.setDepthTest(on); });
}

void CanvasRecording::setPointSize(double size) {
  m_calls.emplace_back([size](Canvas& canvas) { canvas.setPointSize(size); });
}

void CanvasRecording::setLineWidth(double width) {
  m_calls.emplace_back([width](Canvas& canvas) { canvas.setLineWidth(width); });
}

void CanvasRecording::pushState() {
  m_calls.emplace_back([](Canvas& canvas) { canvas.pushState(); });
}

void CanvasRecording::popState() {
  m_calls.emplace_back([](Canvas& canvas) { canvas.popState(); });
}

std::array<double, 16> CanvasRecording::modelToClip() const {
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The closure goes through the public `vertex`, because a derived class may not call the protected
// `addVertex` through a `Canvas&`.
void CanvasRecording::addVertex(const Point3d& position) {
  m_calls.emplace_back([position](Canvas& canvas) { canvas.vertex(position); });
}

void CanvasRecording::setNormal(const Vec3d& direction) {
  m_calls.emplace_back([direction](Canvas& canvas) { canvas.normal(direction); });
}
