/*
 * Collects what the sleeve bodies depend on from the implant, the catalogue and the settings into
 * a snapshot, then builds from that snapshot alone. The build works out the dimensions, makes the
 * support and, for a template, the bore, which takes over facts that the support stage filled in;
 * the order is therefore fixed. A failure in either stage ends the build and is worded with the
 * kit's number. The mesh of the sleeve itself takes a separate path, straight from the catalogue.
 */
#include "implants/bodies/sleeve_bodies.h"

#include "catalogue/pol_meshes.h"
#include "implants/bodies/sleeve_body_stages.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/size_classes.h"
#include "implants/sleeves/sleeve_definition.h"
#include "implants/sleeves/sleeve_mesh_builder.h"
#include "kernel/mesh/flat_mesh.h"

namespace {

using namespace oxaSurgicalKit;

std::shared_ptr<const CFlatMesh> resourceMesh(const QString& name, const QString& folder = {}) {
  return loadPolMeshFromResource(name, folder);
}

/// The name of a Faltrum body: "FQ-Nest..." or "FQ-Knife..." by the series and the guide.
QString faltrumBodyName(const oxaImplant& implant, const char* part, bool universal) {
  const QString series = QString::fromStdString(implant.getSeries());
  const QString prefix = QString("FQ-") + part;
  if (series.contains("Fixation")) return prefix + "Fixation";
  if (series.contains("Mini (")) return prefix + "M11";
  const bool large = isLargeSeries(implant);
  if (universal) return prefix + (large ? "LUniversal" : "MUniversal");
  return prefix + QString::asprintf("%c%2i", large ? 'L' : 'M', implant.getGuideDrillLength());
}

Vec3d toImplantFrame(const ON_Xform& inverse, const ON_3dVector& direction) {
  // Multiplying a vector, unlike a point, leaves out the placement's translation, so directions
  // are only turned.
  const ON_3dVector local = inverse * direction;
  return {local.x, local.y, local.z};
}

}  // namespace

// `options` matters only for the choice of Faltrum bodies, so a snapshot must be taken anew when
// useUniversalNest changes.
SleeveBodySnapshot takeSleeveBodySnapshot(const oxaImplant& implant,
                                          const SleeveBodyOptions& options) {
  const ImplantEnvironment& environment = ImplantEnvironment::current();
  SleeveBodySnapshot s;
  s.kit = implant.getSurgicalKitEnum();
  s.company = implant.getCompany();
  s.series = implant.getSeries();
  s.orderCode = implant.getOrderCode();
  s.surfaceType = implant.getSurfaceType();
  s.diameter = implant.getDiameter();
  s.length = implant.getLength();
  s.collarHeight = implant.getCollarHeight();
  s.sleeve = implant.getSleeveSizes();
  s.isPifFixationPin = implant.isPifFixationPin();
  s.needsSleeve = implant.needsSleeve();
  s.hasGuideSleeve = implant.hasGuideSleeve();
  s.isLargeSeries = isLargeSeries(implant);
  s.sleeveName = implant.getSleeveResourceName();
  s.definition = implant.getSleeveDefinitionText();
  s.listedSleeveOrderCode =
      environment.getCatalogText(QString::fromStdString(s.orderCode), "sleeveOrderCode")
          .toStdString();
  const QString guideOffset = environment.getSetting("OsstemInnerRadiusGuideOffset");
  // The setting is in thousandths of a millimetre: 150 becomes 0.15. An unset one counts as 0.
  s.osstemGuideOffset = guideOffset.isEmpty() ? 0 : guideOffset.toDouble() / 1000;
  s.useGlueHole = environment.isSet("useGlueHole");

  if (const auto arch = implant.getArchDirections()) {
    ON_Xform inverse = implant.getPlacement();
    // If the placement cannot be inverted, `across` stays empty and `tangent` keeps its default,
    // just as for an implant without an arch.
    if (inverse.Invert()) {
      s.across = toImplantFrame(inverse, -arch->buccal);
      s.tangent = toImplantFrame(inverse, arch->mesial);
    }
  }
  if (isFaltrumKit(s.kit)) {
    s.guideDrillLength = implant.getGuideDrillLength();
    s.faltrumSleeveCode = implant.getFaltrumSleeveCode();
    const bool universal = options.has(SleeveBodyOptions::useUniversalNest);
    s.nestBody = resourceMesh(faltrumBodyName(implant, "Nest", universal), "FQ");
    s.knifeBody = resourceMesh(faltrumBodyName(implant, "Knife", universal), "FQ");
  }
  if (s.kit == Dentium_rim_sleeve) s.rimSleeveBore = resourceMesh("dentium-rim-sleeve-bore");
  return s;
}

bool isListedSleeveName(const std::string& name) {
  return !name.empty() && name != "none" && !name.starts_with(":/") && !name.starts_with("CAD/");
}

// An empty answer means no objection. A definition that is present must be readable whatever the
// sleeve's name; a missing one is a fault only when the name is a key of the lists.
std::string missingDefinitionReason(const SleeveBodySnapshot& implant) {
  if (!implant.definition.empty()) {
    const std::string problem = CSleeveDefinition(implant.definition).problem();
    if (problem.empty()) return {};
    return "its sleeve definition cannot be read: " + problem;
  }
  if (!isListedSleeveName(implant.sleeveName)) return {};
  return "its sleeve definition \"" + implant.sleeveName +
         "\" is missing from the makers' sleeve lists";
}

SleeveBodyResult computeSleeveBodies(const SleeveBodySnapshot& implant, CFlatMesh& support,
                                     CFlatMesh& bore, const SleeveBodyOptions& options) {
  if (!implant.hasGuideSleeve) return {SleeveBodyStatus::noGuideSleeve, {}};
  const SleeveDimensions sizes = computeSleeveDimensions(implant, options);
  SupportFacts facts;
  SleeveBodyResult result = buildSleeveSupport(implant, options, sizes, support, facts);
  // Without `forTemplate` the bore mesh is left untouched. If the bore fails, the support has
  // already been appended to its mesh.
  if (result.ok() && options.has(SleeveBodyOptions::forTemplate)) {
    result = buildSleeveBore(implant, options, sizes, facts, bore);
  }
  if (!result.ok()) {
    result.failure = "The sleeve bodies of surgical kit " + std::to_string(implant.kit) +
                     " cannot be built: " + result.failure + ".";
  }
  return result;
}

bool buildSleeveMesh(const oxaImplant& implant, CFlatMesh& out, std::string* failure) {
  const QString text = ImplantEnvironment::current().getCatalogText(
      QString::fromStdString(implant.getSleeveResourceName()), "SleeveDefinition");
  // Leaves `failure` as it was, so a caller can tell a missing definition from one that could not
  // be built.
  if (text.isEmpty()) return false;
  const auto sleeve = buildSleeveBodyFromText(text.toStdString(), failure);
  if (!sleeve) return false;
  out.appendMesh(*sleeve, true);
  return true;
}
