// Whether the current jaw's template still fits the planning that it was computed from.

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "guide/compute/guide_fingerprint.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"

namespace {

// A user string of the template surface; a case without it reads as before.
constexpr const char* kComputedFromKey = "computedFrom";

}  // namespace

GuideSnapshot TemplateWorkflow::computationSnapshot(oxaStent& stent) {
  GuideCaseFacts facts;
  facts.caseId = m_doc.session().getCaseID();
  if (const oxaPolyData* model = m_doc.objects().getModel(); model && model->getMesh()) {
    facts.scan = polyDataToFlatMesh(model->getMesh(), getObjectUserDataXform(model));
  }
  return takeGuideSnapshot(stent, facts);
}

void TemplateWorkflow::recordComputedFrom(const GuideFingerprint& fingerprint) {
  if (oxaPolyData* surface = m_doc.objects().getStentSurface()) {
    setAttribute(surface, fingerprintText(fingerprint), kComputedFromKey);
  }
}

QStringList TemplateWorkflow::changesSinceComputation() {
  const oxaPolyData* surface = m_doc.objects().getStentSurface();
  if (!surface) return {};
  const std::optional<GuideFingerprint> computed =
      readFingerprint(attributeText(surface, kComputedFromKey));
  oxaStent* stent = computed ? getStent(true) : nullptr;
  if (!stent) return {};
  return describeChanges(*computed, fingerprintOf(computationSnapshot(*stent)));
}
