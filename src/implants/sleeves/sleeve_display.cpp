/*
 * Supplies the sleeve mesh that views draw for an implant, its colour, and the answers drawn from
 * its definition text. getSleeveDisplayMesh describes the wanted sleeve as a text and loads a
 * model through loadSleeveModel only when that text has changed or no mesh is held. The placement
 * is applied anew on each request, so moving the implant costs no rebuild. The kept mesh, its
 * filter and the build count live in m_sleeveDisplay, which the first request creates.
 */
#include "implants/sleeves/sleeve_display.h"

#include <vtkPolyData.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <QStringList>

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/texts/user_strings.h"
#include "catalogue/domain/entities.h"
#include "catalogue/pol_meshes.h"
#include "catalogue/sizes.h"
#include "implants/implant.h"
#include "implants/sleeves/sleeve_definition.h"
#include "implants/sleeves/sleeve_mesh_builder.h"
#include "kernel/boolean/mesh_boolean.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/dental/surgical_kits.h"

namespace {

using namespace oxaSurgicalKit;

/// Kits whose sleeve model is 10 mm long and is cut to the planned length from below.
bool isCutToLength(int kit) {
  return kit == Ulmer_Huelse || kit == Ulmer_Huelse_Innen || kit == Merrowin ||
         kit == Merrowin_pilot;
}

QString sixDigits(double value) { return QString::number(value, 'g', 6); }

std::unique_ptr<CFlatMesh> cutToLength(std::unique_ptr<CFlatMesh> model, double length) {
  // For a length of 7 the square lies at z = 3 and the part below it goes. The corners' order
  // makes the square face upwards, which decides the side that is kept. It reaches 5 mm from the
  // axis to each side, so the model has to fit within that.
  const float h = static_cast<float>(10 - length);
  CFlatMesh square;
  for (const Point3f corner :
       {Point3f(-5, -5, h), Point3f(5, -5, h), Point3f(5, 5, h), Point3f(-5, 5, h)}) {
    square.addVertex(corner);
  }
  square.addPolygon({0, 1, 2, 3});
  auto cut = meshBoolean(model.get(), &square, kDifference);
  // If the boolean gives nothing, the uncut model is shown rather than none.
  return cut ? std::move(cut) : std::move(model);
}

}  // namespace

// The rim sits on top of the given length, so L includes its height: radius 2.5 and length 5 give
// L 5.254 and rimR 2.8. sixDigits writes a decimal point in any locale, as JSON demands.
std::string zimmerSleeveDefinition(double innerRadius, double outerRadius, double length) {
  return QString(
             "{\"Sleeve\": {\"holeR\": %1, \"bodyR\": %2, \"L\": %3, \"H\": 0, \"rimHeight\": "
             "0.254, \"rimR\": %4, \"xOnRimFacets\": 0, \"numRimFacets\": 0}}")
      .arg(sixDigits(innerRadius), sixDigits(outerRadius), sixDigits(length + 0.254),
           sixDigits(outerRadius + 0.3))
      .toStdString();
}

std::unique_ptr<CFlatMesh> loadSleeveModel(const oxaImplant& implant, const std::string& name) {
  // The implant's own choice comes before the sleeve found by its kit; the named resource is tried
  // only when neither yields a model.
  const auto sleeve = implant.getCatalogueSleeve()
                          ? implant.getCatalogueSleeve()
                          : implant.FindSleeveByKit(implant.getSurgicalKitEnum());
  std::unique_ptr<CFlatMesh> model;
  if (sleeve) model = readPolMeshFromModel(sleeve->getModel().get());
  if (!model) model = loadPolMeshFromResource(QString::fromStdString(name));
  const int kit = implant.getSurgicalKitEnum();
  const double length = implant.getLengthSleeve();
  if (model && isCutToLength(kit) && std::abs(length - 10) >= 0.001) {
    model = cutToLength(std::move(model), length);
  }
  // Reached only when no model was found. The generated sleeve already has its length, so this
  // follows the cutting. Comparing whole micrometres keeps rounding noise out of the limit of 5.3
  // mm.
  if (!model && name != "none" && kit == Zimmer_Kit &&
      catalogue::toMicrometres(implant.getDiameter()) < 5300) {
    model = buildSleeveBodyFromText(zimmerSleeveDefinition(implant.getInnerRadiusSleeve(),
                                                           implant.getSleeveOuterRadius(), length));
  }
  return model;
}

vtkPolyData* oxaImplant::getSleeveDisplayMesh() {
  const std::string name = getSleeveResourceName();
  std::string identity = name;
  // One resource gives different meshes for different lengths, so the name alone would not tell
  // them apart: length 8 appends "-8".
  if (isCutToLength(getSurgicalKitEnum())) {
    identity += "-" + sixDigits(getLengthSleeve()).toStdString();
  }
  const auto sleeve =
      getCatalogueSleeve() ? getCatalogueSleeve() : FindSleeveByKit(getSurgicalKitEnum());
  if (sleeve) identity = sleeve->getCompany() + "-" + sleeve->getOrderCode();
  if (attributeText(this, "sleeveHashName").toStdString() != identity) {
    setAttribute(this, QString::fromStdString(identity), "sleeveHashName");
  }

  if (!m_sleeveDisplay) m_sleeveDisplay = std::make_unique<SleeveDisplayMesh>();
  SleeveDisplayMesh& display = *m_sleeveDisplay;
  // The identity and the model's name together: the catalogue's order code names the model too,
  // and comparing only one of them with the other rebuilt the mesh on every request.
  const std::string builtFor = identity + "\n" + name;
  // After a failed load the mesh is null, so the next request tries again, and `builds` counts
  // that attempt too.
  if (display.builtFor != builtFor || !display.mesh) {
    display.builtFor = builtFor;
    ++display.builds;
    const auto model = loadSleeveModel(*this, name);
    display.mesh = model ? meshToPolyData(model.get()) : nullptr;
    // One filter serves successive meshes; it is released only when a build yields nothing.
    if (display.mesh && !display.placed)
      display.placed = vtkSmartPointer<vtkTransformPolyDataFilter>::New();
    if (!display.mesh) display.placed = nullptr;
  }
  if (!display.mesh || !display.placed) return nullptr;
  const ON_Xform placement = getSleeveTransform();
  auto transform = vtkSmartPointer<vtkTransform>::New();
  transform->SetMatrix(placement.data());
  display.placed->SetTransform(transform);
  display.placed->SetInputData(display.mesh);
  display.placed->Update();
  // The filter owns this object, and the next request writes into it again. A caller that keeps it
  // longer needs getSleeveDisplayMeshRef.
  return display.placed->GetOutput();
}

// The smart pointer keeps the data alive even if the filter is released; its contents still follow
// later updates of that filter.
vtkSmartPointer<vtkPolyData> oxaImplant::getSleeveDisplayMeshRef() {
  return getSleeveDisplayMesh();
}

int oxaImplant::getSleeveDisplayBuilds() const {
  return m_sleeveDisplay ? m_sleeveDisplay->builds : 0;
}

// The kit's colour goes first. A catalogue colour is three whole numbers from 0 to 255, such as
// "255, 128, 0"; if one part fails, that text sets nothing.
bool oxaImplant::getSleeveColor(ON_Color& color) const {
  if (m_kitRules.getKitColor(color)) return true;
  const auto sleeve = getCatalogueSleeve();
  if (!sleeve) return false;
  const QStringList parts = QString::fromStdString(sleeve->getColor()).split(',');
  if (parts.size() != 3) return false;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    bool ok = false;
    rgb[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || rgb[i] < 0 || rgb[i] > 255) return false;
  }
  color = ON_Color(rgb[0], rgb[1], rgb[2]);
  return true;
}

double oxaImplant::getSleeveDefinitionMeasure() const {
  const std::string text = getSleeveDefinitionText();
  // The same value as the getter's default, so a missing text and a missing key read alike.
  return text.empty() ? 100000 : CSleeveDefinition(text).getHeightOfUCutout();
}

bool oxaImplant::getSleeveDefinitionFlag() const {
  const std::string text = getSleeveDefinitionText();
  return text.empty() || CSleeveDefinition(text).printSleeveHousing();
}

// The listed kits allow a cutout whatever the definition says. For others the first key present
// decides alone: "buccalCutout" false gives false even if "lingualCutout" is true.
bool oxaImplant::allowsSleeveCutout() const {
  const int kit = getSurgicalKitEnum();
  for (const int open : {NoKit, Ulmer_Huelse, Ulmer_Huelse_Innen, BnBKit, Osstem_OneGuide_Kit,
                         Versah_TeleStop_Kit, Versah_C_Guide_Kit}) {
    if (kit == open) return true;
  }
  const std::string text = getSleeveDefinitionText();
  if (text.empty()) return false;
  const CSleeveDefinition definition(text);
  for (const char* side : {"buccalCutout", "lingualCutout", "oralCutout"}) {
    bool allowed = false;
    if (definition.getBool(side, allowed)) return allowed;
  }
  return false;
}

// The stored text otherwise has a line break between identity and name, so a name without one
// never matches and makes the next request rebuild. Before the first request there is nothing to
// mark.
void oxaImplant::setSleeveMeshName(const std::string& name) {
  if (m_sleeveDisplay) m_sleeveDisplay->builtFor = name;
}
