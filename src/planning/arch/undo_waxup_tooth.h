#pragma once

#include <memory>

#include "casefile/objects/digital_waxup.h"
#include "planning/undo/undo_command.h"

class CTarveluneDoc;
class oxaPolyData;
class oxaUndoDelete;

/// The insertion of a tooth of the digital wax-up. The first redo places the tooth library's model
/// of the tooth so that its rim is centred on `point`, turned along `direction` (the arch's
/// tangent there), and adds its surface to the case as "DigitalWaxup-<number>". Undo deletes that
/// surface, which the wax-up keeps its tooth by, and a later redo brings the same surface back.
///
/// A library without a model of the tooth leaves the wax-up as it was: the user is told, and the
/// command makes itself obsolete, so that the stack drops it.
class oxaUndoInsertDigitalWaxupTooth : public oxaUndoCommandBase {
 public:
  oxaUndoInsertDigitalWaxupTooth(CTarveluneDoc& doc, ToothKey key, const Vec3d& point,
                                 const Vec3d& direction);
  ~oxaUndoInsertDigitalWaxupTooth() override;

  void redo() override;
  void undo() override;

  /// Null until the first redo has made it.
  oxaPolyData* toothSurface() const { return m_surface; }

 private:
  oxaPolyData* insertTooth();

  CTarveluneDoc& m_doc;
  ToothKey m_key;
  Vec3d m_point;
  Vec3d m_direction;
  int m_redoCount = 0;
  oxaPolyData* m_surface = nullptr;
  std::unique_ptr<oxaUndoDelete> m_deletion;
};
