#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/canvas_recording.h"
#include "kernel/base/containers.h"
#include "kernel/base/interval.h"

class CColorCoding;
class CFace;
class COffset_Grid;
class COffset_PointList;
struct CMarkerDrawingState;
namespace iTorv {
class NurbsSurf;
}
namespace Qsn {
class Loop;
}

/// A drawing aid of the kernel. Its drawing is recorded when it is dirty and replayed on every
/// draw, as geometry that changes rarely should be; its owner marks it dirty when what it shows
/// changes.
class COpenGLEntity {
 public:
  /// The pass of `COpenGLContainer::drawAll`: first, last, or any other between the two.
  static constexpr int kFirstPass = INT32_MIN;
  static constexpr int kLastPass = INT32_MAX;

  COpenGLEntity() = default;
  COpenGLEntity(const COpenGLEntity&) = delete;
  COpenGLEntity& operator=(const COpenGLEntity&) = delete;
  virtual ~COpenGLEntity() = default;

  /// Records anew when dirty, then replays unless hidden. Returns 0, the code of no error, for
  /// callers that read one.
  virtual int draw(Canvas& canvas);
  int getKind() const { return kind; }
  const CanvasRecording& recording() const { return m_recording; }

  bool disableDepthTest = true;  ///< Drawn over everything.
  bool hidden = false;           ///< Still recorded when dirty, but not replayed.
  int kind = 2;
  std::string name;                     ///< By which the container finds it.
  Colour colour{0, 0, 0, 1};            ///< Of a surface drawable's curve.
  bool depthTest = false;               ///< Of a surface drawable.
  std::unique_ptr<COpenGLEntity> next;  ///< Further drawables that go with this one.
  bool dirty = true;
  int drawPass = 0;
  /// The object shown, by which the container keeps one drawable each; the drawable itself unless
  /// it is given.
  std::uintptr_t owner = reinterpret_cast<std::uintptr_t>(this);

 protected:
  /// What is recorded; `view` is the frame of the canvas that the drawing will be replayed on.
  virtual void record(Canvas& canvas, const CMarkerDrawingState& view);
  /// Drawn after the replay, every time, unless hidden.
  virtual void drawDirect(Canvas& /*canvas*/) {}

 private:
  CanvasRecording m_recording;
};

/// The colour of each sample of `samples` (u, v, value, x, y, z), as points of size 3.
void drawColouredSamples(Canvas& canvas, const MK::List<float>& samples,
                         const CColorCoding& coding);

/// One point list: its curve recorded, and its points as spheres drawn every time.
class COpenGLPointList : public COpenGLEntity {
 public:
  COpenGLPointList(COffset_PointList* list, const COffset_Grid& grid);

  Colour lineColour{0, 0, 0, 1};
  Colour secondColour{0, 0, 0, 1};
  Colour pointColour{0, 0, 0, 1};
  bool auxFlag = false;
  double lineWidth = 1;
  COffset_PointList* const pointList;

 protected:
  void record(Canvas& canvas, const CMarkerDrawingState& view) override;
  void drawDirect(Canvas& canvas) override;

 private:
  double sphereSize() const;

  const COffset_Grid& m_grid;
};

/// One face of a net: its trimmed face in one of four modes, or without one the corners of its
/// loop, and its samples in the colours of their deviations.
class COpenGLFace : public COpenGLEntity {
 public:
  enum DisplayMode { kShaded = 0, kTessellation = 1, kBoundary = 2, kControlNet = 3, kNothing = 4 };

  COpenGLFace(CFace* trimmed, const MK::List<float>& sampleList, const CColorCoding* coding);

  int displayMode = kShaded;
  bool shadedFlag = true;
  const CColorCoding* colourCoding;
  CFace* face;
  const Qsn::Loop* netFace = nullptr;
  MK::List<float> samples;

 protected:
  void record(Canvas& canvas, const CMarkerDrawingState& view) override;
};

/// A NURBS surface or curve, with its samples in the colours of their deviations.
class COpenGLSasSurf : public COpenGLEntity {
 public:
  COpenGLSasSurf(std::string entityName, const iTorv::NurbsSurf* shown, const Colour& curveColour,
                 bool shaded, bool controlNetOnly, bool withDepthTest);

  const CColorCoding* colourCoding = nullptr;
  MK::List<float> samples;
  const iTorv::NurbsSurf* surface;
  bool shadedMode;
  bool netOnly;
  bool showSamples = true;

 protected:
  void record(Canvas& canvas, const CMarkerDrawingState& view) override;
};

/// The drawables of one grid, one for each owner, kept in the order in which they came.
class COpenGLContainer {
 public:
  /// Keeps the drawable unless one of its owner is there already, which is then returned and the
  /// given one dropped. Drawn in the last pass with `onTop`, else in the middle one.
  COpenGLEntity* add(std::unique_ptr<COpenGLEntity> entity, bool onTop);
  COpenGLEntity* find(std::uintptr_t ownerKey) const;
  COpenGLEntity* find(const void* ownerObject) const {
    return find(reinterpret_cast<std::uintptr_t>(ownerObject));
  }
  /// The first whose name is not empty and equal.
  COpenGLEntity* findByName(std::string_view entityName) const;
  /// The container's drawable of the same owner goes; false when there is none.
  bool remove(const COpenGLEntity* entity);
  bool removeByName(std::string_view entityName) { return remove(findByName(entityName)); }
  /// Hands the mode and the shading to every face drawable, which draws anew.
  void setFaceMode(int mode, bool shaded);

  /// The first pass, the middle ones, the external recordings, the last pass. Always true.
  bool drawAll(Canvas& canvas);

  int count() const { return static_cast<int>(m_entities.size()); }
  const std::vector<std::unique_ptr<COpenGLEntity>>& entities() const { return m_entities; }

  /// Recordings of others that `drawAll` replays; not owned.
  std::vector<const CanvasRecording*> externalLists;
  int faceMode = COpenGLFace::kShaded;
  bool faceShaded = true;

 private:
  std::vector<std::unique_ptr<COpenGLEntity>> m_entities;
};

/// The point lists along a loop, each with the range of the indices of its stretches there.
void loopPointLists(const Qsn::Loop& loop, MK::List<Interval>& intervals,
                    MK::List<const COffset_PointList*>& lists);
