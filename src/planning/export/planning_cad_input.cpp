// What the CAD export of the planning takes of the document: jaw, edition, nerves, bone surface,
// bite spline, the template's printer offset and the abutment widgets that views show.

#include <vtkTubeFilter.h>

#include <QProcessEnvironment>

#include "anatomy/nerves/nerve.h"
#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "export/cad/plan_helpers.h"
#include "export/cad/planning_cad.h"
#include "guide/stent.h"
#include "implants/implant.h"
#include "implants/implant_lookups.h"
#include "planning/account_settings.h"
#include "planning/anatomy/nerve_canals.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/export/exports.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "planning/volume_view/bone_surface.h"
#include "planning/volume_view/volume_rendering.h"
#include "widgets/sleeve/abutment_widget.h"
#include "widgets/view_type.h"

PlanningCadInput Exports::planningCadInput(bool dicomCoordinates) {
  CaseSession& session = m_doc.session();
  const AccountSettings& account = m_doc.account();
  PlanningCadInput input;
  input.implants = getImplants(session.model(), Scope::CurrentVersion);
  input.universalNotation = session.caseInt("DentalNotationScheme").value_or(1) == 2;
  input.includeTemplates = account.templateExportEnabled();
  input.keepDicomCoordinates = dicomCoordinates;
  input.lowerJaw = session.isLowerJaw();
  if (input.lowerJaw) {
    for (const int side : {0, 1}) {
      oxaNerve* nerve = m_doc.nerves().getNerve(side);
      // A canal of fewer than two markers has no tube.
      if (!nerve || nerve->markerCount() < 2 || !nerve->buildTube()) continue;
      if (vtkTubeFilter* tube = nerve->tubeFilter()) {
        tube->Update();
        input.nerveTubes.push_back({tube->GetOutput(), side != 1, nerve->uncertainTube()});
      }
    }
  }
  input.boneSurface = m_doc.volumeRendering().surface().getSurfacePolyData();
  input.faltrumEdition = account.edition.isFaltrumEdition();
  // The widget's curve follows the user's latest change; the stored one serves without a view.
  input.biteSpline = m_doc.anatomy().getBiteSplineCurve(false);
  if (!input.biteSpline) input.biteSpline = getBiteSplineCurve(session.model(), false);
  if (const oxaStent* stent = m_doc.exports().templateDesign().design())
    input.printerOffset = stent->getPrinterOffset() / 1000.0;
  input.withImplantBodies = QProcessEnvironment::systemEnvironment().value(
                                QStringLiteral("152141_investigate_data")) == QLatin1String("1") &&
                            account.userId.isEmpty();
  input.prompts = &m_doc.prompts();
  const Selection& selection = m_doc.selection();
  input.abutmentAxis = [&selection](const oxaImplant& implant) -> std::optional<AbutmentAxis> {
    const oxaAbutmentWidget* widget = selection.findAbutmentWidget(&implant, ViewType::Volume);
    if (!widget) return std::nullopt;
    // The line runs along the implant through the foot of the abutment that the widget shows.
    const Point3d foot = widget->getAbutmentAxis().p0;
    ON_3dVector direction = implant.getPlacement() * ON_3dVector(0, 0, 1);
    if (!direction.Unitize()) return std::nullopt;
    return AbutmentAxis{{foot.x(), foot.y(), foot.z()}, direction};
  };
  return input;
}
