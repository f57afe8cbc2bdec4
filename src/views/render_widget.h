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

  /// To be called during a left press. Of objects that overlap, none is activated.
  void addHitCandidate(ObjectAttachment& widget);
  void dropHitCandidate(ObjectAttachment& widget) { std::erase(m_hitCandidates, &widget); }
  /// Renders and reads the picture, also while the widget is hidden. Null without OpenGL.
  QImage capture();

 signals:
  void MouseEnter();
  void MouseLeave();

 protected:
  bool event(QEvent* event) override;

 private:
  std::vector<ObjectAttachment*> m_hitCandidates;
};
