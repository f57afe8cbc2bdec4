// The planning objects of one implant in the CAD export: cylinders for bore, sleeve and implant,
// the template's sleeve bodies, the guide parts of the implant's surgical kit and its axis lines.

#include "export/cad/implant_cad_objects.h"

#include <QCoreApplication>
#include <cmath>
#include <numbers>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/meshes/resource_models.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "catalogue/pol_meshes.h"
#include "export/stl/export_meshes.h"
#include "implants/bodies/sleeve_bodies.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/required_sleeves.h"
#include "implants/tooth_number.h"
#include "kernel/archive/mesh.h"
#include "kernel/base/log.h"
#include "kernel/base/rotation.h"
#include "kernel/boolean/repair/close_holes.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "kernel/nurbs/knots/knots.h"
#include "kernel/nurbs/spline/nurbs_surf.h"
#include "support/prompts/user_prompts.h"

namespace {

constexpr double kPi = std::numbers::pi;

bool isSteppedSetKit(int kit) {
  constexpr int kits[] = {17, 18, 28, 29, 65, 66, 67, 68, 69, 70, 71, 75, 76, 77, 78};
  return std::ranges::find(kits, kit) != std::end(kits);
}

bool near(double a, double b) { return std::abs(a - b) <= 0.001; }

double angleAbout(const ON_3dVector& a, const ON_3dVector& b, const ON_3dVector& axis) {
  return angleAroundAxis(Vector(a.x, a.y, a.z), Vector(b.x, b.y, b.z),
                         Vector(axis.x, axis.y, axis.z));
}

ON_3dVector unit(ON_3dVector v) {
  v.Unitize();
  return v;
}

ON_3dVector toOn(const Vector& v) { return {v[0], v[1], v[2]}; }

// The values of the implant that its bodies depend on, read once (the sleeve length after its
// kit's rule).
struct Implant {
  const oxaImplant& source;
  ON_Xform placement;
  double L, Dm, D, LS, IR, T;
  int K;
  std::string company;
  double Lr, g;

  ON_3dPoint at(double x, double y, double z) const { return placement * ON_3dPoint(x, y, z); }
  ON_3dVector along(double x, double y, double z) const { return placement * ON_3dVector(x, y, z); }
};

class Builder {
 public:
  Builder(ImplantCadContext& context, const Implant& implant)
      : m_context(context), m_implant(implant) {}

  /// An object's name: its kind and the implant's tooth, with its number where the kind repeats.
  ON_wString nameOf(const char* kind, int number = 0) const {
    QString name = QStringLiteral("%1-%2").arg(
        QLatin1String(kind),
        QString::number(toothNumber(m_implant.source, m_context.universalNotation)));
    if (number > 0) name += QStringLiteral("-%1").arg(number);
    return name.toStdU16String();
  }

  void add(std::unique_ptr<ON_Geometry> object, int layer, const ON_wString& name) {
    if (object) m_context.model.AddObject(std::move(object), layer, name);
  }
  void addPlaced(std::unique_ptr<ON_Geometry> object, int layer, const ON_wString& name) {
    if (!object) return;
    object->Transform(m_implant.placement);
    add(std::move(object), layer, name);
  }
  void addCylinder(double z, double normal, double radius, double height, int layer,
                   const char* kind) {
    addPlaced(ON_BrepCappedCylinder(ON_Plane({0, 0, z}, {0, 0, normal}), radius, height), layer,
              nameOf(kind));
  }
  void addLine(const ON_3dPoint& from, const ON_3dPoint& to, int layer, const char* kind) {
    addPlaced(std::make_unique<ON_LineCurve>(from, to), layer, nameOf(kind));
  }

  /// A degree-1 profile through (radius, height) points, turned about the implant's axis and
  /// raised to the sleeve's start. Its two ends are capped: a CAD program subtracts it from the
  /// template as a solid.
  void addTurnedBody(std::initializer_list<std::pair<double, double>> profile) {
    const int last = static_cast<int>(profile.size()) - 1;
    iTorv::NurbsSurf curve(knots(last, 1, 0, 1, knots::ClampedEnd));
    int i = 0;
    for (const auto& [x, z] : profile) curve.setCtrlPt(i++, 0, Vector(x, 0, z));
    CFlatMesh mesh;
    const ON_Xform identity = ON_Xform::Identity();
    revolveProfileIntoMesh(mesh, curve, identity.data(), identity.data());
    mesh.computePolygonEdges();
    closeHoles(mesh);
    std::unique_ptr<ON_Mesh> body = flatMeshToOnMesh(&mesh);
    if (!body) return;
    body->Transform(ON_Xform::Translation({0, 0, m_implant.D}));
    addPlaced(std::move(body), CadLayer::Sleeves, nameOf("GuideBody", ++m_turnedBodies));
  }

  void addDrillBody(double r, double step, bool reversed, const char* kind) {
    const Implant& i = m_implant;
    const double top = i.D + i.LS;
    auto profile = std::make_unique<ON_PolylineCurve>(std::vector<ON_3dPoint>{
        {r, 0, -i.L}, {r, 0, top}, {r + step, 0, top}, {r + step, 0, top + 20}});
    profile->Transform(i.placement);
    auto surface =
        std::make_unique<ON_RevSurface>(std::move(profile), i.at(0, 0, 0), i.at(0, 0, -1));
    if (!surface->IsValid()) return;
    if (reversed) surface->Reverse(1);
    add(std::move(surface), CadLayer::Radiological, nameOf(kind));
  }

  void addPlacedMesh(const CFlatMesh* mesh, int layer, const char* kind) {
    addPlaced(flatMeshToOnMesh(mesh), layer, nameOf(kind));
  }

  /// The spoon's turn about the implant axis that lines it up with the arch.
  std::optional<double> spoonTurn(bool straumann, double* toothAngle = nullptr) const {
    const CParametricGeometry* spline = m_context.biteSpline;
    if (!spline) return std::nullopt;
    const double start = spline->getStartU(), end = spline->getEndU();
    const ON_3dVector t0 = unit(toOn(spline->getTangent(start)));
    ON_3dVector tm = unit(toOn(spline->getTangent(0.5 * (start + end))));
    if (tm.x < 0) tm = -tm;
    const ON_3dVector nb = unit(ON_CrossProduct(t0, tm));
    const int q = m_implant.source.quadrant, p = m_implant.source.position;
    const double alpha = p * 0.125 * 22.5;
    const double sigma = (q == 1 || q == 4) ? -1 : 1;
    const ON_3dVector w =
        ON_Xform::Rotation(sigma * alpha * kPi / 180, nb) * ON_CrossProduct(tm, nb);
    const ON_3dVector x = m_implant.along(1, 0, 0);
    if (toothAngle) *toothAngle = alpha;
    return straumann ? angleAbout(x, w, nb) : angleAbout(w, x, nb);
  }

  /// A copy of a resource body, raised to the top of the sleeve and placed.
  std::unique_ptr<ON_Brep> placedSpoon(const ON_Brep& spoon) const {
    auto copy = std::make_unique<ON_Brep>(spoon);
    copy->Transform(ON_Xform::Translation({0, 0, m_implant.D + m_implant.LS}));
    copy->Transform(m_implant.placement);
    return copy;
  }

  void turnAboutAxis(ON_Geometry& object, double angle) const {
    object.Transform(ON_Xform::Rotation(angle, m_implant.along(0, 0, 1),
                                        m_implant.at(0, 0, m_implant.D + m_implant.LS)));
  }

  void addKitParts();

 private:
  void addStraumannSpoon();
  void addAstraParts();
  void addVortalCutter();
  void addTwoSleeveSet();
  void addDefaultParts();

  ImplantCadContext& m_context;
  const Implant& m_implant;
  int m_turnedBodies = 0;
};

void Builder::addStraumannSpoon() {
  if (!m_context.bodies.straumannSpoon) return;
  auto spoon = placedSpoon(*m_context.bodies.straumannSpoon);
  double toothAngle = 0;
  if (const auto turn = spoonTurn(true, &toothAngle)) {
    turnAboutAxis(*spoon, *turn);
    logfile::diagnostics() << "dAngleDeg=" << toothAngle << " da=" << *turn << '\n';
  }
  add(std::move(spoon), CadLayer::Cutters, nameOf("Spoon"));
}

void Builder::addAstraParts() {
  const double Dm = m_implant.Dm;
  const char* abutment = near(Dm, 3.3)                    ? "S1430"
                         : near(Dm, 3.5) || near(Dm, 4.0) ? "S1400"
                         : near(Dm, 4.5) || near(Dm, 5.0) ? "S1420"
                                                          : nullptr;
  if (abutment) {
    if (const auto mesh = loadPolMeshFromResource(QString::fromLatin1(abutment)))
      addPlacedMesh(mesh.get(), CadLayer::Abutments, "Abutment");
  }
  const CadResourceBodies& bodies = m_context.bodies;
  std::unique_ptr<ON_Brep> narrow, wide;
  if (bodies.astraSpoonNarrow) narrow = placedSpoon(*bodies.astraSpoonNarrow);
  if (bodies.astraSpoonNarrow && bodies.astraSpoonWide) wide = placedSpoon(*bodies.astraSpoonWide);
  if (narrow) {
    if (const auto turn = spoonTurn(false)) {
      turnAboutAxis(*narrow, *turn);
      if (wide) turnAboutAxis(*wide, *turn);
    }
  }
  if (!near(Dm, 4.5) && !near(Dm, 5.0)) {
    if (narrow) {
      add(std::move(narrow), CadLayer::Cutters, nameOf("Spoon"));
      logfile::diagnostics() << "adding Astra Spoon Narrow\n";
    }
  } else if (wide) {
    add(std::move(wide), CadLayer::Cutters, nameOf("Spoon"));
    logfile::diagnostics() << "adding Astra Spoon Wide\n";
  }
}

void Builder::addVortalCutter() {
  ONX_Model cutter;
  if (!readDocumentFromResource(QStringLiteral("vortal-sleeve-cutter"), cutter)) {
    logfile::diagnostics() << "vortal cutter not found.\n";
    return;
  }
  int number = 0;
  for (const ONX_Model_Object& record : cutter.m_object_table) {
    if (const ON_Brep* brep = ON_Brep::Cast(record.m_object.get())) {
      auto copy = std::make_unique<ON_Brep>(*brep);
      copy->Transform(ON_Xform::Translation({0, 0, m_implant.D}));
      addPlaced(std::move(copy), CadLayer::Sleeves, nameOf("SleeveCutter", ++number));
    }
  }
}

void Builder::addTwoSleeveSet() {
  const Implant& i = m_implant;
  const ON_Xform raise = ON_Xform::Translation({0, 0, i.D + i.LS});
  const ON_Xform carried = i.placement * raise;
  const ON_3dPoint c = carried * ON_3dPoint();
  ON_Xform turn = ON_Xform::Identity(), flip = ON_Xform::Identity();
  const std::optional<ArchDirections> arch = i.source.getArchDirections();
  int number = 0;
  if (const ONX_Model* set = m_context.bodies.twoSleeveSet.get()) {
    for (const ONX_Model_Object& record : set->m_object_table) {
      const ON_Brep* brep = ON_Brep::Cast(record.m_object.get());
      if (!brep) continue;
      turn = flip = ON_Xform::Identity();
      if (!arch) continue;
      auto copy = std::make_unique<ON_Brep>(*brep);
      copy->Transform(carried);
      const ON_3dVector t = arch->mesial;
      const ON_3dVector z = i.along(0, 0, 1), x = i.along(1, 0, 0);
      const ON_3dVector n = unit(ON_CrossProduct(z, t));
      const ON_3dVector xp = x - ON_DotProduct(x, z) * z;
      turn = ON_Xform::Rotation(angleAbout(xp, n, z), z, c);
      copy->Transform(turn);
      if (ON_DotProduct(turn * (carried * ON_3dVector(0, -1, 0)), {0, 1, 0}) < 0) {
        flip = ON_Xform::Rotation(kPi, z, c);
        copy->Transform(flip);
      }
      add(std::move(copy), CadLayer::Sleeves, nameOf("TwoSleeveSet", ++number));
    }
  }
  for (const char* name : {"VelsaGuides", "VelsaBlock"}) {
    const auto mesh = loadPolMeshFromResource(QString::fromLatin1(name));
    std::unique_ptr<ON_Mesh> converted = mesh ? flatMeshToOnMesh(mesh.get()) : nullptr;
    if (!converted) continue;
    converted->Transform(flip * turn * carried);
    add(std::move(converted), CadLayer::Sleeves, nameOf(name));
  }
}

void Builder::addDefaultParts() {
  const Implant& i = m_implant;
  if (i.K != 5) {
    addTurnedBody({{1.775, -11.3}, {1.775, 5}, {2.525, 6}, {4.025, 6}, {4.025, 15}});
    addTurnedBody({{1.775, -11.3}, {1.775, 9}, {2.525, 10}, {4.025, 10}, {4.025, 18}});
  }
  double radius = i.IR + i.T + 0.05;
  if (i.K == 5) radius = i.IR + 0.09;
  if (i.K == 63) radius = i.IR + 0.06;
  if (i.K == 1 || i.K == 20 || i.K == 21) radius = i.IR + 0.0425;
  if (i.K == 16) radius = i.source.getSleeveOuterRadius() + 0.07;
  addDrillBody(radius, i.K == 5 ? 3.5 : 2.1, true, "DrillCutter");
}

void Builder::addKitParts() {
  const Implant& i = m_implant;
  const bool stepped = i.company.find("BIOMET 3i") != std::string::npos ||
                       i.company.find("Thommen") != std::string::npos || isSteppedSetKit(i.K);
  const bool vortal = (i.K == 6 || i.company == "Vortal" || i.company == "VORTAL") &&
                      std::abs(2 * i.IR - i.Dm) < 1e-6;
  if (i.K == 4) {
    addStraumannSpoon();
  } else if (i.K == 3) {
    addAstraParts();
  } else if (stepped) {
    addTurnedBody({{1.775, -11.3}, {1.775, 5}, {2.525, 6}, {3.525, 6}, {3.525, 15}});
    addTurnedBody({{1.775, -11.3}, {1.775, 9}, {2.525, 10}, {3.525, 10}, {3.525, 18}});
    addTurnedBody({{3.1, 0}, {3.1, 3.75}, {3.3, 3.75}, {3.3, 4}, {3.3, 12}});
    addTurnedBody({{2.615, 0}, {2.615, 3.75}, {2.825, 3.75}, {2.825, 4}, {2.825, 12}});
  } else if (vortal) {
    addVortalCutter();
  } else if (i.K == 2) {
    addTwoSleeveSet();
  } else if (i.K == 15) {
    addTurnedBody({{1.925, -11.3}, {1.925, 6}, {4.025, 6}, {4.025, 25}});
  } else if (!m_context.faltrumEdition) {
    addDefaultParts();
  }
}

// Where the implant's axis line ends: for the two Straumann and Astra kits at the kit's standard
// drill length from the apex.
double axisTop(const Implant& i) {
  if (i.K == 4) {
    const double s = i.D + i.L + i.LS;
    return (s <= 16 ? 16 : s <= 20 ? 20 : 24) - i.L;
  }
  if (i.K == 3) {
    const double u = i.D + i.LS - 4;
    double nearest = 3;
    if (std::abs(5 - u) < std::abs(nearest - u)) nearest = 5;
    if (std::abs(7 - u) < std::abs(3 - u) && std::abs(7 - u) < std::abs(5 - u)) nearest = 7;
    const double s = nearest + i.L + 4;
    return (s < 18 ? 18 : s < 22 ? 22 : 25) - i.L;
  }
  return i.D + i.LS;
}

}  // namespace

void addImplantCadObjects(ImplantCadContext& context, oxaImplant& implant) {
  enforceKitSleeveLengths({&implant}, context.prompts);
  if (!findOxaUserData(&implant.mesh)) return;
  const Implant i{implant,
                  implant.getPlacement(),
                  implant.getLength(),
                  implant.getDiameter(),
                  implant.getDistSleeve(),
                  implant.getLengthSleeve(),
                  implant.getInnerRadiusSleeve(),
                  implant.getThicknessSleeve(),
                  implant.getSurgicalKitEnum(),
                  implant.getCompany(),
                  static_cast<double>(implant.getLengthRounded()),
                  static_cast<double>(implant.getGuideNumber())};
  Builder build(context, i);
  const bool fq = context.faltrumEdition;

  if (!fq) build.addCylinder(i.D, 1, i.IR, i.LS, CadLayer::Radiological, "Sleeve");

  SleeveBodyOptions options;
  options.flags = SleeveBodyOptions::forTemplate;
  options.printerOffset = context.printerOffset;
  options.glueDiameter = 0;
  CFlatMesh support, bore;
  if (computeSleeveBodies(implant, support, bore, options).ok()) {
    // Both bodies are built in the implant's frame, so its placement carries the bore into the
    // sleeve's position as well.
    if (support.getNumberOfPolygons() > 1)
      build.addPlacedMesh(&support, CadLayer::Sleeves, "SleeveBody");
    if (bore.getNumberOfPolygons() > 1)
      build.addPlacedMesh(&bore, CadLayer::Sleeves, "SleeveBodyBore");
  }

  if (!fq) build.addCylinder(i.D, 1, i.IR + 2.03, i.LS + 0.01, CadLayer::Sleeves, "SleeveOuter");
  if (i.K == 5 || i.K == 63) build.addDrillBody(i.IR, 3.5, false, "DrillBody");
  if (fq) {
    build.addCylinder(i.g, -1, i.Dm / 2, i.g + i.Lr, CadLayer::Radiological, "Implant");
  } else {
    build.addCylinder(0, -1, i.Dm / 2, i.L, CadLayer::Radiological, "Implant");
  }
  if (context.withImplantBodies) {
    if (vtkPolyData* body = implant.mesh.getMesh())
      build.addPlaced(polyDataToOnMesh(body), CadLayer::Implants, build.nameOf("ImplantBody"));
  }

  build.addKitParts();

  if (context.abutmentAxis) {
    if (const auto axis = context.abutmentAxis(implant)) {
      build.add(std::make_unique<ON_LineCurve>(axis->centre - 10 * axis->implantAxis,
                                               axis->centre + 10 * axis->implantAxis),
                CadLayer::Abutments, build.nameOf("AbutmentAxis"));
    }
  }
  if (fq) {
    build.addLine({0, 0, -i.Lr}, {0, 0, i.g}, CadLayer::Radiological, "Axis");
  } else {
    build.addLine({0, 0, -i.L}, {0, 0, axisTop(i)}, CadLayer::Radiological, "Axis");
    build.addLine({0, 0, -i.L - 12}, {0, 0, -i.L - 2}, CadLayer::Abutments, "ApexLine");
  }
}
