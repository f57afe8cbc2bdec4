#pragma once

#include <QVTKOpenGLNativeWidget.h>

#include <array>
#include <vector>

class ObjectAttachment;

/// The blue behind a 3-D scene.
inline constexpr std::array kSceneBackground{100 / 255.0, 149 / 255.0, 237 / 255.0};

/// The widget in which every render view draws. Double clicks do not reach its interactor.
class CTLQVTKWidget : public QVTKOpenGLNativeWidget {
  Q_OBJECT

 public:
  explicit CTLQVTKWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

  /// To be called during a left press. Of objects that overlap, the nearest to the mouse is
  /// activated, the first of equals.
  void addHitCandidate(ObjectAttachment& widget, double distance);
  void dropHitCandidate(ObjectAttachment& widget);
  /// Renders and reads the picture, also while the widget is hidden. Null without OpenGL.
  QImage capture();

 signals:
  void MouseEnter();
  void MouseLeave();

 protected:
  bool event(QEvent* event) override;

 private:
  struct HitCandidate {
    ObjectAttachment* widget;
    double distance;
  };
  std::vector<HitCandidate> m_hitCandidates;
};
