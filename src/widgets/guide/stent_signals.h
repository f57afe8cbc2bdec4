#pragma once

#include <QObject>

#include <memory>

class CFlatMesh;
class StentDisplay;

/// Carries what a template's computation hands the GUI thread: its progress, the preview of the
/// template as it grows and each mucosal plate when it is done. Connected to the computation's
/// signals, it is called in the GUI thread's event loop.
class oxaStentSignals final : public QObject {
  Q_OBJECT

 public:
  explicit oxaStentSignals(StentDisplay& display) : m_display(display) {}

 signals:
  void setProgressValue(int value);
  /// From 1 to `maximum`.
  void setProgressRange(int minimum, int maximum);

 public slots:
  /// Null is ignored.
  void updatePreview(std::shared_ptr<const CFlatMesh> mesh);
  void mucosaThreadFinished(std::shared_ptr<const CFlatMesh> solid);

 private:
  StentDisplay& m_display;
};
