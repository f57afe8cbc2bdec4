#pragma once

#include <memory>

#include "kernel/base/containers.h"
#include "kernel/nurbs/faces/face.h"

/// Faces that belong together.
class CTopology {
 public:
  CTopology() = default;
  virtual ~CTopology() = default;
  CTopology(const CTopology&) = delete;
  CTopology& operator=(const CTopology&) = delete;

  /// Null is ignored.
  void addFace(std::unique_ptr<CFace> face);
  /// The first face whose base surface is that very object, or null.
  CFace* findFace(const CParametricGeometry* surface) const;

  MK::List<std::unique_ptr<CFace>> faces;
};
