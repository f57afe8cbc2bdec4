#include <QCoreApplication>
#include <cmath>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/texts/user_strings.h"
#include "dialogs/input_dialogs.h"
#include "guide/split/reduction_surface.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"

namespace {

constexpr char kReductionPrefix[] = "red.surf-";
constexpr int kArchSamples = 50;
// Enough for every reduction surface a version can hold, and an end should one not go.
constexpr int kMostRemovals = 101;
// What a reduction surface was built with, kept on it: the version's values are what the prompts
// offer next, and an empty answer to the offsets prompt builds a surface without offsets while
// the version keeps its list.
constexpr char kBuiltExtension[] = "reductionSurfaceExtension";
constexpr char kBuiltOffsets[] = "reductionSurfaceOffsets";
// Stands for no offsets, as an empty value would remove the attribute; it reads as no pairs.
constexpr char kNoOffsets[] = "none";

// A stored whole number of micrometres; a text that is no number counts as absent.
int storedMicrons(const ON_Object* holder, const char* key, int otherwise) {
  bool isNumber = false;
  const double value = attributeText(holder, key).toDouble(&isNumber);
  return isNumber && std::isfinite(value) ? static_cast<int>(std::trunc(value)) : otherwise;
}

// Implants that the jaw's template is split over: no pins, no minis and no screws.
std::vector<const oxaImplant*> contributingImplants(const std::vector<oxaImplant*>& jawImplants) {
  std::vector<const oxaImplant*> found;
  for (const oxaImplant* implant : jawImplants) {
    if (implant->isFixationPinOrMini()) continue;
    if (QString::fromStdString(implant->getSeries()).contains("screw")) continue;
    found.push_back(implant);
  }
  return found;
}

}  // namespace

std::optional<ReductionSurfaceRequest> TemplateWorkflow::reductionRequest(bool tell) {
  CaseSession& session = m_doc.session();
  const ON_Layer* version = session.model().getCurrentVersionLayer();
  if (!version) return std::nullopt;
  ReductionSurfaceRequest request;
  request.lowerJaw = session.currentJaw() == kLowerJaw;
  const auto none = [&](const QString& why) -> std::optional<ReductionSurfaceRequest> {
    if (tell) m_doc.prompts().infoSlot(why);
    return std::nullopt;
  };
  for (const oxaImplant* implant : contributingImplants(m_doc.objects().getJawImplantList())) {
    const ON_Xform placement = implant->getPlacement();
    const auto arch = m_doc.anatomy().archDirectionsAt(placement * ON_3dPoint(0, 0, 0));
    if (!arch) {
      return none(QCoreApplication::translate(
          "Message",
          "The reduction surface follows the dental arch: please define the arch first."));
    }
    request.implants.push_back({placement,
                                {arch->buccal.x, arch->buccal.y, arch->buccal.z},
                                {arch->mesial.x, arch->mesial.y, arch->mesial.z}});
  }
  if (request.implants.empty()) {
    return none(QCoreApplication::translate(
        "Message",
        "The reduction surface is built over the implants of this jaw: plan an implant "
        "first. Fixation pins, mini implants and screws do not count."));
  }
  request.elevationMicrons = storedMicrons(version, "reductionSurfaceElevation", 1000);
  request.extensionMicrons = storedMicrons(version, "reductionSurfaceExtension", 12000);
  const QString prolongation = attributeText(version, "reductionSurfacExtensionList");
  request.prolongation =
      parseProlongation(prolongation.isEmpty() ? QStringLiteral("3 3 5 20") : prolongation);
  // The computation splits along the surface that the case holds: the values it was built with
  // count, where it keeps them.
  if (const oxaPolyData* surface = m_doc.objects().getReductionSurface(true); surface && !tell) {
    request.extensionMicrons = storedMicrons(surface, kBuiltExtension, request.extensionMicrons);
    if (const QString offsets = attributeText(surface, kBuiltOffsets); !offsets.isEmpty())
      request.prolongation = parseProlongation(offsets);
  }
  if (const auto spline = m_doc.anatomy().getBiteSplineCurve(false)) {
    const double start = spline->getStartU(), end = spline->getEndU();
    for (int i = 0; i < kArchSamples; ++i) {
      const auto p = spline->pointAt(start + (end - start) * i / (kArchSamples - 1));
      request.archSamples.push_back({p[0], p[1], p[2]});
    }
  }
  return request;
}

bool TemplateWorkflow::insertReductionSurface() {
  CaseSession& session = m_doc.session();
  oxaDocument& model = session.model();
  ON_Layer* version = model.getCurrentVersionLayer();
  std::optional<ReductionSurfaceRequest> request = reductionRequest(true);
  if (!version || !request) return false;

  int elevation = request->elevationMicrons;
  if (!InputDialogs::getNumber(QStringLiteral("elevation in mu"), elevation)) return false;
  setAttribute(version, QString::number(double(elevation), 'g', 6), "reductionSurfaceElevation");
  int extension = request->extensionMicrons;
  if (!InputDialogs::getNumber(QStringLiteral("extension in mu"), extension)) return false;
  setAttribute(version, QString::number(double(extension), 'g', 6), "reductionSurfaceExtension");
  QString prolongation = attributeText(version, "reductionSurfacExtensionList");
  if (prolongation.isEmpty()) prolongation = QStringLiteral("3 3 5 20");
  prolongation = InputDialogs::getText(
      QStringLiteral("Specify a list of tangental offset/height values to specify the extension "
                     "of the reduction surface"),
      prolongation);
  // An empty answer, also a cancelled one, prolongs nothing and is not stored.
  if (!prolongation.isEmpty()) setAttribute(version, prolongation, "reductionSurfacExtensionList");

  request->elevationMicrons = elevation;
  request->extensionMicrons = extension;
  request->prolongation = parseProlongation(prolongation);
  const std::unique_ptr<CFlatMesh> surface = buildReductionSurface(*request);
  if (!surface) {
    m_doc.prompts().infoSlot(noReductionSurfaceAdvice(*request, prolongation));
    return false;
  }
  // A new reduction surface replaces every earlier one of the version.
  for (int removed = 0; removed < kMostRemovals; ++removed) {
    oxaPolyData* earlier = model.findObjectByName(kReductionPrefix);
    if (!earlier) break;
    m_doc.executeCommand(oxaGuiCommand::eDeleteObject, kCommandOff, earlier->ModelObjectId());
    if (model.findObjectByName(kReductionPrefix) == earlier) break;
  }
  const QString name = kReductionPrefix + QString::number(elevation / 1000.0, 'g', 6);
  oxaPolyData* inserted = m_doc.objects().insertSurfaceObject(surface.get(), name);
  if (!inserted) {
    m_doc.prompts().infoSlot(QCoreApplication::translate(
        "Message", "The reduction surface was built but could not be added to the case."));
    return false;
  }
  setAttribute(inserted, QString::number(extension), kBuiltExtension);
  setAttribute(inserted, prolongation.isEmpty() ? QString(kNoOffsets) : prolongation,
               kBuiltOffsets);
  // The design takes its reduction surface when its step opens: one inserted while the step is
  // open is taken at once, or the next calculation would leave the template whole without a word.
  oxaStent* stent = getStent();
  if (stent && m_doc.workflow().getCurrentGuiCommand() == oxaGuiCommand::StentDesign)
    stent->applyReductionSurface(false);
  return true;
}
