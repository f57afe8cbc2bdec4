/*
 * Measures the material beside the version's single implant in two boxes that start at the
 * implant's zero level. readSetting checks the case and gathers the implant, the drawn curves and
 * the box directions into a Setting, which analyzeVelkFit combines with a clip surface, a study
 * surface and the cutting geometry. These inputs are found before the results of an earlier run
 * are deleted, so a refusal leaves those results in place. The pieces that computeVelkStudyVolumes
 * returns go into the document as surface objects, while failures are gathered for one warning at
 * the end.
 */
#include "planning/analysis/velk_study.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <optional>

#include "analysis/design_volume.h"
#include "analysis/velk_volumes.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/point_cloud.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "catalogue/pol_meshes.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/reshape/extension.h"
#include "kernel/nurbs/tessellation/tessellation.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/refresh_queue.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "planning/volume_design/volume_designer.h"
#include "support/gui/waiting.h"
#include "support/prompts/user_prompts.h"
#include "support/settings/planning_values.h"
#include "views/view.h"
#include "widgets/image/image_viewer.h"

namespace {

using enum oxaGuiCommand;

constexpr char kBottomKey[] = "velkStudyBottomDist";
// Starts with "ISa", the name that removeEarlierResults searches for, so the next run replaces
// this surface.
constexpr char kClipName[] = "ISa-Clip";
// The leading blank keeps it out of the "ISa" results that a new run removes.
constexpr char kMucosaName[] = " ISa-Mucosa-Clip";

QString tr(const char* text) { return QCoreApplication::translate("VelkStudy", text); }

Vec3d toVec(const ON_3dVector& v) { return {v.x, v.y, v.z}; }

// The object's own transform is applied to the copy, so the mesh shares case coordinates with the
// boxes and the placed cutting geometry.
std::unique_ptr<CFlatMesh> worldMeshOf(const oxaPolyData& object) {
  return polyDataToFlatMesh(object.getMesh(), getObjectUserDataXform(&object));
}

// The loft of a volume's curves, prolonged by half its outer span past its first and its last.
std::unique_ptr<CFlatMesh> clipSurfaceOf(const oxaPointCloud* cloud) {
  if (!cloud) return nullptr;
  const std::unique_ptr<iTorv::NurbsSurf> loft = loftSurface(*cloud);
  if (!loft) return nullptr;
  // The two ends are prolonged one after the other, the second call working on the result of the
  // first. A null from either step, as from the loft, makes the whole function return null, which
  // analyzeVelkFit has to check.
  const std::unique_ptr<iTorv::NurbsSurf> atStart = extendSurface(*loft, 0.5, false);
  const std::unique_ptr<iTorv::NurbsSurf> extended =
      atStart ? extendSurface(*atStart, 0.5, true) : nullptr;
  if (!extended) return nullptr;
  auto mesh = std::make_unique<CFlatMesh>();
  if (meshFromNurbsSurf(extended.get(), *mesh, 23, 23) == 0) return nullptr;
  // Vertices that coincide within 1e-8 become one, so that neighbouring facets are joined instead
  // of merely touching.
  mesh->mergeDuplicateVertices(1e-8);
  return mesh;
}

// A fifth of the facets at least must face the side studied, else the surface is turned round.
void faceTowards(CFlatMesh& surface, const Vec3d& side) {
  const int facets = surface.getNumberOfPolygons();
  int facing = 0;
  // Each comparison adds 0 or 1, so this counts the facets whose normal has a positive part along
  // the side. With 100 facets the limit below is 20: a count of 19 turns the surface round, a
  // count of 20 leaves it.
  for (int f = 0; f < facets; ++f) facing += dot(Vec3d(surface.getPolygonNormal(f)), side) > 0;
  if (facing < facets / 5) surface.flipAllPolygons();
}

// A missing volume counts as one without curves, so the checks on the counts also guard against
// null clouds.
int curvesOf(const oxaPointCloud* cloud) { return cloud ? cloud->planeCount() : 0; }

// Moves the mesh itself, vertex by vertex; the facets keep their vertex indices.
void place(CFlatMesh& mesh, const ON_Xform& placement) {
  for (int v = 0; v < mesh.getNumberOfVertices(); ++v) {
    const Point3f& p = mesh.getVertex(v);
    const ON_3dPoint moved = placement * ON_3dPoint(p.x(), p.y(), p.z());
    mesh.setVertex(v, Point3f(Point3d(moved.x, moved.y, moved.z)));
  }
}

}  // namespace

VelkStudy::VelkStudy(CTarveluneDoc& doc) : m_doc(doc) {
  loadCuttingGeometry = [](const QString& orderCode) {
    return loadPolMeshFromResource(orderCode, "BoneStudy");
  };
}

// What the study reads of the case, found before anything of an earlier run goes.
struct VelkStudy::Setting {
  // The pointers are borrowed from the case and own nothing, so a Setting is good for one run and
  // must not be kept beyond it.
  const oxaImplant* implant = nullptr;
  const oxaPointCloud::pointsInPlane* referenceCurve = nullptr;
  const oxaPointCloud* clipCurves = nullptr;
  const oxaPointCloud* mucosaCurves = nullptr;
  ON_Xform placement = ON_Xform::Identity();
  Point3d zero;
  /// The implant's axis; the way across the arch, towards the clip curves; the boxes' side, from
  /// the coronal slice; and the direction across the axis and the side.
  Vec3d a, side, n, w;
};

std::optional<VelkStudy::Setting> VelkStudy::readSetting() {
  UserPrompts& prompts = m_doc.prompts();
  // Returning nullopt from here lets each failed check tell the user and leave readSetting in one
  // statement.
  const auto refuse = [&prompts](const QString& text) {
    prompts.infoSlot(text, {}, false);
    return std::nullopt;
  };
  const std::vector<oxaImplant*> implants = m_doc.objects().getImplantList();
  if (implants.size() != 1) {
    return refuse(tr("Please make sure you have only one implant in this version, you have %1 "
                     "implants now")
                      .arg(implants.size()));
  }
  VolumeDesigner& designer = m_doc.volumeDesigner();
  Setting setting;
  setting.implant = implants.front();
  setting.clipCurves = designer.getPointCloud(1);
  setting.mucosaCurves = designer.getPointCloud(2);
  const oxaPointCloud* references = designer.getPointCloud(0);
  // Must come before planes().front() below: a count of exactly one proves that the cloud exists
  // and has a first curve.
  if (curvesOf(references) != 1) {
    return refuse(tr("Please make sure you have exactly one curve of the first volume, you now "
                     "have %1 lines")
                      .arg(curvesOf(references)));
  }
  if (curvesOf(setting.clipCurves) < 2) {
    return refuse(tr("Please make sure you have at least 2 curves on the second volume, you now "
                     "have %1 lines")
                      .arg(curvesOf(setting.clipCurves)));
  }
  // The third volume is optional, so this message informs and does not refuse. With fewer than two
  // curves, studySurface falls back on the objects of the case.
  if (curvesOf(setting.mucosaCurves) >= 2) {
    prompts.infoSlot(tr("Using %1 lines of volume 3 to generate a substitute mucosa clipping "
                        "surface")
                         .arg(curvesOf(setting.mucosaCurves)),
                     {}, true);
  }
  setting.referenceCurve = &references->planes().front();
  // analyzeVelkFit reads the nodes 0 and 2 without a further check and relies on this count.
  if (setting.referenceCurve->getNodeCount() != 3) {
    return refuse(tr("Please make sure you have exactly 3 points on the only curve in the "
                     "Volume Design, you have %1 points now.")
                      .arg(setting.referenceCurve->getNodeCount()));
  }
  // The boxes' direction is read from the coronal slice further down, so that slice has to follow
  // the implant.
  if (m_doc.session().options().m_nSliceViewMode != kAlongObject)
    return refuse(tr("Please use surf along object mode for analysis"));
  // Reads the clip curves through their pointer, so it has to follow the check that the second
  // volume has at least two of them.
  if (!placeBoxes(setting)) {
    return refuse(
        tr("The study needs the dental arch: the side that it measures is taken "
           "across the arch."));
  }
  const CTarveluneView* coronal = m_doc.sliceViews().getCoronalView();
  if (!coronal || !coronal->getImageViewer())
    return refuse(tr("The study needs the coronal view, whose slice gives the boxes' side."));
  // The slices run along the active object: along the implant, whatever the user or an earlier
  // run made active, so that the boxes lie the same way each time.
  m_doc.selection().activateModelObject(&implants.front()->mesh, false, false);
  // The coronal slice gives the side, turned towards the arch's outer side.
  setting.n = coronal->getImageViewer()->GetPlaneNormal().normalized();
  // A plane's normal may point either way. The sign is settled by the side from placeBoxes, which
  // must therefore have run already.
  if (dot(setting.n, setting.side) < 0) setting.n = -setting.n;
  // Completes a right-angled frame when the slice runs along the implant: for a = (0,0,1) and n =
  // (0,1,0), w is (-1,0,0).
  setting.w = cross(setting.a, setting.n).normalized();
  return setting;
}

// Fills the placement, zero point, axis and side of the setting; n and w are left to readSetting,
// which needs the coronal view for them.
bool VelkStudy::placeBoxes(Setting& setting) const {
  setting.placement = setting.implant->getPlacement();
  // The origin is transformed as a point and so takes up the translation, while the axis below is
  // transformed as a vector and takes up the rotation alone.
  const ON_3dPoint zero = setting.placement * ON_3dPoint(0, 0, 0);
  setting.zero = Point3d(zero.x, zero.y, zero.z);
  setting.a = toVec(setting.placement * ON_3dVector(0, 0, 1)).normalized();
  const std::optional<ArchFrame> arch = m_doc.anatomy().archFrameAt(zero);
  if (!arch) return false;
  Vec3d side(arch->side[0], arch->side[1], arch->side[2]);
  Vec3d sum(0, 0, 0);
  int nodes = 0;
  for (const oxaPointCloud::pointsInPlane& curve : setting.clipCurves->planes()) {
    for (int i = 0; i < curve.getNodeCount(); ++i, ++nodes)
      sum += curve.getNodePosition(i) - Point3d(0, 0, 0);
  }
  // The mean of all nodes of the clip curves. The lower bound of 1 keeps the division defined when
  // the curves have no nodes.
  const Point3d G = Point3d(0, 0, 0) + sum / std::max(nodes, 1);
  // Turns the side towards the clip curves. With the zero point at x = 10, the mean at x = 14 and
  // a side of (-1,0,0), the product is -4 and the side becomes (1,0,0).
  setting.side = dot(side, G - setting.zero) < 0 ? -side : side;
  return true;
}

std::unique_ptr<CFlatMesh> VelkStudy::studySurface(const CFlatMesh* mucosa,
                                                   const Vec3d& side) const {
  if (mucosa) {
    // Works on a copy, because the caller later inserts the mucosa itself as a result and that one
    // must keep its own orientation.
    auto study = std::make_unique<CFlatMesh>(*mucosa);
    faceTowards(*study, side);
    return study;
  }
  const oxaPolyData* surface = nullptr;
  // The order of the kinds is their priority: an object named "surface scan" wins over a "velk
  // study" wherever they stand in the list, and within a kind the first match is kept. The wax-up
  // and then the model are used when neither name occurs.
  for (const QString& kind : {QString("surface scan"), QString("velk study")}) {
    for (const oxaPolyData* object :
         m_doc.session().model().getPolyDataList(Scope::CurrentVersion)) {
      if (!surface && getObjectUserDataNameW(object).contains(kind)) surface = object;
    }
  }
  if (!surface) surface = m_doc.objects().getWaxup();
  if (!surface) surface = m_doc.objects().getModel();
  return surface ? worldMeshOf(*surface) : nullptr;
}

void VelkStudy::removeEarlierResults() {
  // By id: each deletion moves the objects after it in the table.
  oxaDocument& model = m_doc.session().model();
  std::vector<ON_UUID> earlier;
  for (const int index : model.findObjectIndicesByName("ISa", Scope::CurrentVersion, true)) {
    // The search goes by name, so objects of other types that match it are left alone here.
    if (const auto* mesh =
            dynamic_cast<const oxaPolyData*>(model.m_object_table[index].m_object.get()))
      earlier.push_back(mesh->ModelObjectId());
  }
  for (const ON_UUID& id : earlier)
    m_doc.executeCommand(eDeleteObject, kCommandOff, id, NoGuiCommand);
}

void VelkStudy::analyzeVelkFit() {
  UserPrompts& prompts = m_doc.prompts();
  const auto refuse = [&prompts](const QString& text) { prompts.infoSlot(text, {}, false); };
  const std::optional<Setting> found = readSetting();
  if (!found) return;
  const Setting& setting = *found;
  const Point3d& O = setting.zero;
  const Vec3d &a = setting.a, &n = setting.n, &w = setting.w;

  double bottom = 3.0;
  // Leaving here comes before any deletion, so the earlier results survive. The number is not
  // checked until its box is built.
  if (!promptStoredNumber(prompts, kBottomKey,
                          tr("distance from zero of implant to bottom point 3/4 mm?"), bottom))
    return;
  const CWaitCursor wait;

  // Everything the study needs is found before anything of an earlier run goes.
  std::unique_ptr<CFlatMesh> clip = clipSurfaceOf(setting.clipCurves);
  std::unique_ptr<CFlatMesh> mucosa =
      curvesOf(setting.mucosaCurves) >= 2 ? clipSurfaceOf(setting.mucosaCurves) : nullptr;
  const std::unique_ptr<CFlatMesh> study = studySurface(mucosa.get(), setting.side);
  if (!study) return refuse(tr("study surface: 'velk study' or 'surface scan' not found"));
  const QString orderCode = QString::fromStdString(setting.implant->getOrderCode());
  std::unique_ptr<CFlatMesh> cutting = loadCuttingGeometry(orderCode);
  if (!cutting) return refuse(tr("could not find cutting geometry for order code:") + orderCode);
  // The cutting geometry arrives in the implant's own frame and has to be moved into case
  // coordinates, where the study surface and the boxes lie.
  place(*cutting, setting.placement);
  if (!clip) {
    return refuse(
        tr("No clip surface can be laid through the curves of the second volume: "
           "each needs two points at least, and they must not cross."));
  }

  // The last refusal is behind this point; later problems are collected in failures instead.
  removeEarlierResults();
  CaseObjects& objects = m_doc.objects();
  objects.insertSurfaceObject(clip.get(), kClipName);
  if (mucosa) objects.insertSurfaceObject(mucosa.get(), kMucosaName);

  const Point3d first = setting.referenceCurve->getNodePosition(0),
                third = setting.referenceCurve->getNodePosition(2);
  // Takes whichever end node lies further along the axis, so the curve may be drawn in either
  // direction. With the first at 2 and the third at 9, the product is 7 and the third is taken.
  // The middle node plays no part.
  const Point3d top = dot(third - first, a) < 0 ? first : third;
  const double tTop = dot(top - O, a);
  QStringList failures;
  // Shared by both boxes. A failure is noted without stopping, and any pieces that were returned
  // with it are still inserted.
  const auto measure = [&](const VelkBox& box, const QString& name) {
    const VelkVolumes volumes =
        computeVelkStudyVolumes(*makeVelkBoxMesh(box), *study, *cutting, clip.get(), name);
    if (!volumes.failure.isEmpty()) failures << volumes.failure;
    for (const VelkPiece& piece : volumes.pieces)
      objects.insertSurfaceObject(piece.mesh.get(), piece.name);
  };
  if (std::abs(tTop) < 0.01) {
    failures << tr(
        "ISaTop: the top reference point lies at the implant's zero level, so the box "
        "has no height.");
  } else {
    // The centre uses the signed level and the height its absolute value, so the box spans from
    // the zero level to the reference level on either side: 6 gives a centre at 3 and a height of
    // 6, -2 a centre at -1 and a height of 2. The shift of 4 along n is half the edge of 8.
    measure({O + (tTop / 2) * a + 4 * n, n, w, {8, 3.5, std::abs(tTop)}}, "ISaTop");
  }
  if (bottom > 0) {
    // The mirror case below the zero level: a bottom distance of 3 puts the centre at -1.5 and the
    // height at 3, so the box ends at -3.
    measure({O - (bottom / 2) * a + 4 * n, n, w, {8, 3.5, bottom}}, "ISaVol");
  } else {
    failures << tr("ISaVol: the bottom point must lie below the implant's zero point.");
  }
  if (!failures.isEmpty()) prompts.warn(failures.join('\n'), tr("Velk study"));
  m_doc.ui().request(Refresh::BottomToolbar);
  m_doc.session().SetModifiedFlag(true);
}
