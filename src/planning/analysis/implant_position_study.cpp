/*
 * Compares the active implant with a nominal placement computed from its two neighbours. Selection
 * supplies the three implants, and the run goes on only if they are distinct, share a quadrant and
 * yield a nominal position. The implant's own body is then inserted at the nominal frame, and the
 * deviation report is printed and copied. A sleeve pin found for the same tooth gets a second
 * report against the same nominal frame, after the implant's.
 */
#include "planning/analysis/implant_position_study.h"

#include <QString>
#include <iostream>
#include <set>

#include <vtkPolyData.h>

#include "analysis/deviation_text.h"
#include "analysis/implant_position.h"
#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/selection/selection.h"
#include "planning/tarvelune_doc.h"
#include "support/gui/clipboard.h"
#include "support/prompts/user_prompts.h"

namespace {

// Looks for the name as a part of each object's name, so extra text around it does not matter. The
// first match in the current version is taken, and null means the tooth has no pin.
oxaPolyData* sleevePinOf(const CTarveluneDoc& doc, int tooth) {
  const QString name = QString("Sleeve Pin at Position %1").arg(tooth);
  for (oxaPolyData* object : doc.session().model().getPolyDataList(Scope::CurrentVersion))
    if (getObjectUserDataNameW(object).contains(name)) return object;
  return nullptr;
}

}  // namespace

void ImplantPositionStudy::analyzeFit() {
  UserPrompts& prompts = m_doc.prompts();
  const Selection& selection = m_doc.selection();
  const oxaImplant* middle = selection.getActiveImplant();
  if (!middle) {
    prompts.show({.text = "no implant", .title = "no latest implant"});
    return;
  }
  const oxaImplant* next = selection.getNextImplant(middle);
  const oxaImplant* previous = selection.getPreviousImplant(middle);
  // The anchor towards the midline sets the axis.
  const bool rising = middle->quadrant == 1 || middle->quadrant == 3;
  const oxaImplant* zAnchor = rising ? next : previous;
  const oxaImplant* auxiliary = rising ? previous : next;
  // Both neighbours are dereferenced from here on, so lacking either one ends the run.
  if (!zAnchor || !auxiliary) return;
  const int tooth = middle->getFdiNumber();
  std::cout << "\nZ-Anchor=" << zAnchor->getFdiNumber()
            << " Auxiliary Anchor = " << auxiliary->getFdiNumber() << " Middle Implant=" << tooth
            << '\n';
  // A set drops duplicates, so size 1 means that all three quadrants are equal; quadrants 1, 1 and
  // 2 leave two entries and are refused.
  if (std::set{middle->quadrant, zAnchor->quadrant, auxiliary->quadrant}.size() != 1) {
    prompts.show({.text = "neighboring implants are not on the same quadrant",
                  .title = "implant triple is not from same Quadrant"});
    return;
  }
  const std::optional<NominalImplantPosition> nominal = nominalImplantPosition(
      middle->getPlacement(), zAnchor->getPlacement(), auxiliary->getPlacement());
  // No implant may fill two roles, and the nominal position must exist, since it is dereferenced
  // without a further test below.
  if (zAnchor == middle || auxiliary == middle || zAnchor == auxiliary || !nominal) {
    prompts.show({.text = "The position is not measured: it needs an implant on either side of "
                          "the active one in its quadrant.",
                  .title = "Deviation Analysis"});
    return;
  }
  std::cout << "Coordinates of diff w.r.t the default Coosys:\n"
            << nominal->offset[0] << ' ' << nominal->offset[1] << " z-" << nominal->offset[2]
            << '\n';

  CaseObjects& objects = m_doc.objects();
  CaseObjects::Insertion how;
  how.createWidgets = false;
  // Identity keeps the body in the implant's own coordinates. The nominal frame is applied once,
  // as the object's transform; baking it into the mesh as well would move the body twice.
  if (const auto body = polyDataToFlatMesh(middle->mesh.getMesh(), ON_Xform::Identity())) {
    if (oxaPolyData* object = objects.addPolyData(
            meshToPolyData(body.get()), QString("NominalImplantPosition-%1").arg(tooth), how)) {
      objects.setObjectTransform(object, nominal->frame, ViewType::Unassigned, true);
      // The implant under study was fetched at the start, so activating the new object does not
      // change which one the reports below describe.
      m_doc.selection().activateObject(object, false, false);
    }
  }

  const JawAnatomy& anatomy = m_doc.anatomy();
  const ArchLookup arch = [&anatomy](const Point3d& at) {
    return anatomy.archFrameAt(ON_3dPoint(at[0], at[1], at[2]));
  };
  const QString label = QString("Deviation analysis for implant position: %1").arg(tooth);
  std::cout << "\n" << label.toStdString() << '\n';
  // The range runs along the implant's axis from its origin down to its length: a length of 10 is
  // checked from -10 to 0.
  const std::string report = printCheck(nominal->frame, middle->getPlacement(),
                                        {.upper = 0, .lower = -middle->getLength()}, arch,
                                        std::cout, label.toStdString().c_str());
  copyTextToClipboard(report, false);
  prompts.show({.text = "output: see Clipboard or output window", .title = "Deviation Analysis"});

  if (const oxaPolyData* pin = sleevePinOf(m_doc, tooth)) {
    // The sleeve lies on the positive side of the implant's origin. With a sleeve distance of 9
    // and a sleeve length of 5, the check runs from 9 to 14.
    const double bottom = middle->getDistSleeve();
    const QString sleeveLabel =
        QString("Sleeve deviation analysis for implant position: %1").arg(tooth);
    const std::string sleeve =
        printCheck(nominal->frame, getObjectUserDataXform(pin),
                   {.upper = middle->getLengthSleeve() + bottom, .lower = bottom}, arch, std::cout,
                   sleeveLabel.toStdString().c_str());
    copyTextToClipboard(sleeve, true);
  }
}
