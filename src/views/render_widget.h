#pragma once

#include <QVTKOpenGLNativeWidget.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QOpenGLContext;

class ObjectAttachment;

/// The blue behind a 3-D scene.
inline constexpr std::array kSceneBackground{100 / 255.0, 149 / 255.0, 237 / 255.0};

/// The widget in which every render view draws. Double clicks do not reach its interactor.
class CTLQVTKWidget : public QVTKOpenGLNativeWidget {
  Q_OBJECT

 public:
  explicit CTLQVTKWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
  ~CTLQVTKWidget() override;

  /// Where an owner collects its renders: a new size then shows the last picture, stretched, and
  /// asks here for the render, so that a change of layout costs each view one render in place of
  /// one per resize; so does the widget when it is shown again, and so does every render that
  /// widgets and styles ask of the interactor. Unset, the widget renders whenever its size
  /// changes, as VTK's does, and the interactor renders at once. `renderWindow()->Render()`
  /// always renders at once.
  std::function<void()> renderRequested;

  /// To be called during a left press. Of objects that overlap, the nearest to the mouse is
  /// activated, the first of equals.
  void addHitCandidate(ObjectAttachment& widget, double distance);
  void dropHitCandidate(ObjectAttachment& widget);
  /// Renders and reads the picture, also while the widget is hidden. Null without OpenGL.
  QImage capture();
  /// Renders once the events at hand are done, once for all that ask before then; a hidden widget
  /// renders when it is shown. For a window that no refresh queue serves.
  void renderSoon();
  /// The device pixel that a position in the widget is over, in VTK's display coordinates (from
  /// the bottom left), as the interactor reads every mouse event; a whole position as VTK reads it.
  std::array<int, 2> displayPixelAt(const QPointF& local) const;

  class Interactor;

 signals:
  void MouseEnter();
  void MouseLeave();

 protected:
  bool event(QEvent* event) override;
  void initializeGL() override;
  void paintGL() override;

 private:
  /// The render window holds a picture of this context that a paint can show.
  bool m_pictured = false;
  bool m_renderPosted = false;
  bool m_holdPosted = false;
  /// Holds the buffers of the window that shows the widget, its frame's or the main window's.
  std::unique_ptr<QOpenGLContext> m_windowHolder;
  WId m_heldWindow = 0;
  /// Every pixel of the picture that the render window holds is opaque.
  bool m_opaque = false;
  Interactor* m_interactor;
  std::array<unsigned long, 2> m_renderObservers{};
  void makeOpaque();
  void holdOwnWindow();
  void notePicture();
  std::array<int, 2> devicePixelFromTop(const QPointF& local) const;
  struct HitCandidate {
    ObjectAttachment* widget;
    double distance;
  };
  std::vector<HitCandidate> m_hitCandidates;
};
