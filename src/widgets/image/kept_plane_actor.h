#pragma once

#include <vtkOpenGLActor.h>
#include <vtkSmartPointer.h>

#include <array>
#include <optional>

class vtkOpenGLFramebufferObject;
class vtkOpenGLRenderer;

/// The actor of a slice's textured plane. Where nothing that its picture depends on has changed
/// since it was last drawn, it copies the colours and depths that it left then in place of drawing
/// the plane again: the lines and marks over a slice move far more often than the slice, and under
/// a software renderer the plane's texture costs most of a slice view's render.
///
/// The picture depends on the plane, its texture and the pipeline behind it (the slice, the grey
/// window, the volume), the actor and its property, the camera, the renderer's background and the
/// viewport's place and size. It is kept only where the plane is the first visible prop of its
/// renderer, so that nothing but the clear lies under it, while it is opaque and unlit, and never
/// while the renderer picks; after a kept picture went stale without being drawn from, only once
/// the same picture is drawn twice running.
class oxaKeptPlaneActor : public vtkOpenGLActor {
 public:
  static oxaKeptPlaneActor* New();
  vtkTypeMacro(oxaKeptPlaneActor, vtkOpenGLActor);

  int RenderOpaqueGeometry(vtkViewport* viewport) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

  /// Off, every render draws the plane.
  void setKeeping(bool on);
  /// Opaque renders drawn from the kept picture, and drawn anew, since the actor was made.
  int keptDraws() const { return m_keptDraws; }
  int freshDraws() const { return m_freshDraws; }

 protected:
  oxaKeptPlaneActor();
  ~oxaKeptPlaneActor() override;

 private:
  struct Key {
    const void* renderer = nullptr;
    const void* window = nullptr;
    /// The viewport's width, height and lower left corner, the window's size and its tiles' scale.
    std::array<int, 8> pixels{};
    /// The part of the picture that the window draws, where it draws it in tiles.
    std::array<double, 4> tile{};
    std::array<vtkMTimeType, 4> times{};
    std::array<double, 9> background{};

    bool operator==(const Key&) const = default;
  };

  bool keepsIn(vtkOpenGLRenderer& renderer);
  Key keyFor(vtkOpenGLRenderer& renderer);
  /// Copies the viewport between the framebuffer being drawn and the kept one. False on failure.
  bool copy(vtkOpenGLRenderer& renderer, bool toKept);
  bool makeKept(vtkOpenGLRenderer& renderer, int width, int height);
  void drop();

  bool m_keeping = true;
  /// Set when this driver cannot copy the depths: the plane is then always drawn.
  bool m_cannotKeep = false;
  std::optional<Key> m_key;
  /// The kept picture has been drawn from.
  bool m_keptUsed = false;
  /// A fresh draw is kept at once: the last kept picture was drawn from before it went stale.
  bool m_keepsAtOnce = true;
  /// The picture of the last fresh draw that was not kept.
  std::optional<Key> m_unkept;
  vtkSmartPointer<vtkOpenGLFramebufferObject> m_kept;
  int m_keptDraws = 0;
  int m_freshDraws = 0;
};
