// Whether the current jaw's template still fits the planning that it was computed from.

#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/stl/template_files.h"
#include "guide/compute/guide_fingerprint.h"
#include "guide/compute/guide_snapshot.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "kernel/nurbs/geometry/parametric_geometry.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/case/case_session.h"
#include "planning/objects/case_objects.h"
#include "planning/stent/template_workflow.h"
#include "planning/tarvelune_doc.h"

namespace {

// User strings of the template surface; a case without them reads as before.
/// The FDI numbers of the teeth whose sleeve support the template lost, apart by blanks.
constexpr const char* kSleevesLeftOutKey = "sleevesLeftOut";
/// Of the jaw's arch, enough to tell its direction at every tooth.
constexpr int kArchSamples = 50;

}  // namespace

GuideSnapshot TemplateWorkflow::computationSnapshot(oxaStent& stent) {
  GuideCaseFacts facts;
  facts.caseId = m_doc.session().getCaseID();
  if (const oxaPolyData* model = m_doc.objects().getModel(); model && model->getMesh()) {
    facts.scan = polyDataToFlatMesh(model->getMesh(), getObjectUserDataXform(model));
  }
  if (const auto arch = m_doc.anatomy().getBiteSplineCurve(false)) {
    const double start = arch->getStartU(), end = arch->getEndU();
    for (int i = 0; i < kArchSamples; ++i) {
      const auto p = arch->pointAt(start + (end - start) * i / (kArchSamples - 1));
      facts.arch.push_back({p[0], p[1], p[2]});
    }
  }
  if (stent.getReductionSurface()) facts.reductionRequest = reductionRequest(false);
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
  return describeChanges(*computed, computationSnapshot(*stent));
}

void TemplateWorkflow::recordSleevesLeftOut(const std::vector<int>& teeth) {
  QStringList numbers;
  for (const int tooth : teeth) numbers << QString::number(tooth);
  // An empty text takes away what an earlier template of the surface left out.
  if (oxaPolyData* surface = m_doc.objects().getStentSurface()) {
    setAttribute(surface, numbers.join(' '), kSleevesLeftOutKey);
  }
}

std::vector<int> TemplateWorkflow::sleevesLeftOut() {
  std::vector<int> teeth;
  const QString text = attributeText(m_doc.objects().getStentSurface(), kSleevesLeftOutKey);
  for (const QString& number : text.split(' ', Qt::SkipEmptyParts)) {
    bool read = false;
    if (const int tooth = number.toInt(&read); read) teeth.push_back(tooth);
  }
  return teeth;
}
