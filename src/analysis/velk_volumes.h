#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "kernel/base/vertex.h"

class CFlatMesh;

/// A box of the fit study: `size` along n, w and n × w, centred on `centre`.
struct VelkBox {
  Point3d centre;
  Vec3d n, w;
  Vec3d size;
};

/// The closed box, facing outwards. `n` and `w` must be unit vectors at right angles.
std::unique_ptr<CFlatMesh> makeVelkBoxMesh(const VelkBox& box);

/// One piece of a box's region, named for its volume.
struct VelkPiece {
  /// The base name, ": ", the volume to four significant digits and " mm^3".
  QString name;
  std::unique_ptr<CFlatMesh> mesh;
  double volume = 0;
};

struct VelkVolumes {
  std::vector<VelkPiece> pieces;
  /// Why the box has no piece, or a cut failed, naming the box; empty when neither.
  QString failure;
};

/// The box without the cutting geometry, within the study surface, and split by the clip
/// surface, when there is one, into the parts on either side of it. Each connected part of at
/// least 0.001 mm³ is a piece; an open part fails the whole box. The meshes stay as they are.
VelkVolumes computeVelkStudyVolumes(const CFlatMesh& box, const CFlatMesh& studySurface,
                                    const CFlatMesh& cutting, const CFlatMesh* clip,
                                    const QString& baseName);
