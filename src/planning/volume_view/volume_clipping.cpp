/*
 * Works out which part of the volume belongs to the current jaw, as planes for the volume
 * rendering, as a box for the bone surface and as a thinned cut-out for export. The back end of
 * the jaw's spline limits it behind, while the height comes from the model scan, the bite plane or
 * fixed heights. In these coordinates y grows towards the back and z upwards, so the roots of the
 * lower jaw point to -z. Missing references loosen the limits instead of failing.
 */
#include "planning/volume_view/volume_clipping.h"

#include <vtkExtractVOI.h>
#include <vtkImageData.h>
#include <vtkPolyData.h>

#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "planning/case/array_attributes.h"
#include "planning/case/case_bounds.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_view/volume_rendering.h"
#include "volume/volume_data.h"

namespace {

constexpr double kJawHeight = 40;
constexpr double kMandibleHeight = 60;

/// The back end of the current jaw's spline.
std::optional<Point3d> referencePoint(const CTarveluneDoc& doc) {
  // The spline on display comes first; the point stored in the case serves only while there are no
  // handles.
  if (const auto handles = doc.sliceViews().arch().splineHandles()) return handles->front();
  const CaseSession& session = doc.session();
  return getCaseTriple(session.model(), session.isLowerJaw() ? AttributeKey("BiteSplineP0")
                                                             : AttributeKey("BiteSplineP0_Upper"));
}

Box3d placedModelBox(const CaseSession& session) {
  const oxaPolyData* model = session.findObjectByName(getModelObjectName(session.currentJaw()));
  vtkPolyData* mesh = model ? model->getMesh() : nullptr;
  const ON_Xform placement = getObjectUserDataXform(model);
  ON_BoundingBox box;
  for (vtkIdType i = 0; mesh && i < mesh->GetNumberOfPoints(); ++i) {
    const double* point = mesh->GetPoint(i);
    // The mesh is stored without its placement, so each point is moved before it counts. Without a
    // mesh the box stays empty, and the caller goes on to the bite plane.
    box.Include(placement * ON_3dPoint(point[0], point[1], point[2]));
  }
  return toBox(box);
}

// Counts two bytes for each voxel: 512 x 512 x 400 voxels make 200.
double mebibytesOf(double x, double y, double z) { return x * y * z * 2 / (1 << 20); }

}  // namespace

std::vector<ClippingPlane> jawClippingPlanes(const CTarveluneDoc& doc, double distance,
                                             bool useModel) {
  const bool lower = doc.session().isLowerJaw();
  std::optional<Point3d> back = referencePoint(doc);
  std::vector<ClippingPlane> planes;

  if (const Box3d model = useModel ? placedModelBox(doc.session()) : Box3d(); !model.isEmpty()) {
    const Vec3d rootwards(0, 0, lower ? -1 : 1);
    // For a lower model between z 0 and 20 and a distance of 15, the first plane lies at 25 and
    // the second at -15. Their normals face each other, so the slab between them is kept.
    planes = {{(lower ? model.max : model.min) - (distance - 10) * rootwards, rootwards},
              {(lower ? model.min : model.max) + distance * rootwards, -rootwards},
              {model.min, {0, 1, 0}}};
    if (back) (*back)[1] = model.max.y();
  } else if (const auto bite = doc.sliceViews().arch().bitePlane()) {
    // The bite plane's normal may point either way. It is turned towards the roots, downwards for
    // the lower jaw and upwards for the upper, because both offsets are measured along it.
    const Vec3d rootwards = (bite->normal.z() < 0) == lower ? bite->normal : -bite->normal;
    planes = {{bite->origin - distance * rootwards, rootwards},
              {bite->origin + kJawHeight * rootwards, -rootwards}};
  }
  if (back) planes.push_back({*back + Vec3d(0, lower ? 10 : 3, 0), {0, -1, 0}});
  return planes;
}

Box3d jawBox(const CTarveluneDoc& doc, Box3d volume, double distance, double behind) {
  const auto back = referencePoint(doc);
  if (!back) return volume;
  const bool lower = doc.session().isLowerJaw();
  // With the back point at z 0 and a distance of 10, the lower jaw gets -60 to 10 and the upper
  // -10 to 40. The result may reach beyond the volume; the sides and the front stay those of the
  // volume.
  volume.min[2] = back->z() - (lower ? kMandibleHeight : distance);
  volume.max[2] = back->z() + (lower ? distance : kJawHeight);
  volume.max[1] = back->y() + behind;
  return volume;
}

vtkSmartPointer<vtkExtractVOI> makeVolumeCutOutForExport(const CTarveluneDoc& doc,
                                                         double mebibytes) {
  const oxaVolumeData* volume = getVolumeData(doc.session().model());
  if (!volume || !volume->getImageData()) return nullptr;
  const VoxelGrid grid = gridOf(*volume->getImageData());
  const auto& size = grid.size;
  if (mebibytes > mebibytesOf(size[0] + 1, size[1] + 1, size[2] + 1)) return nullptr;

  const Box3d box = jawBox(doc, toBox(volume->GetBBox()),
                           doc.volumeRendering().getVolumeViewAutoClippingDist(), 10);
  const auto indexAt = [&](const Point3d& point, int axis) {
    // Turns a position into a voxel index, held inside the grid because the jaw's box may stick
    // out of it.
    return std::clamp((point[axis] - grid.origin[axis]) / grid.spacing[axis], 0.0,
                      size[axis] - 1.0);
  };
  // A face of the volume itself must not lose its layer of voxels to rounding.
  const int firstZ = static_cast<int>(std::ceil(indexAt(box.min, 2) - 1e-6));
  const int lastZ = std::max(static_cast<int>(indexAt(box.max, 2) + 1e-6), 1);
  const int lastY = static_cast<int>(indexAt(box.max, 1) + 1e-6);
  const double cutSize = mebibytesOf(size[0] + 1, lastY + 1, lastZ - firstZ + 1);
  // A rate of 2 keeps every second voxel along each axis, about an eighth of the data. For a cut
  // of 160, a limit of 20 gives rate 2 and a limit of 15 gives rate 3, which is the coarsest even
  // if the result is still too large.
  const int rate = mebibytes >= cutSize ? 1 : mebibytes >= cutSize / 8 ? 2 : 3;

  const auto cutOut = vtkSmartPointer<vtkExtractVOI>::New();
  cutOut->SetInputData(viewOf(*volume->getImageData()));
  cutOut->SetVOI(0, size[0] - 1, 0, lastY, firstZ, lastZ);
  cutOut->SetSampleRate(rate, rate, rate);
  cutOut->Update();
  return cutOut;
}
