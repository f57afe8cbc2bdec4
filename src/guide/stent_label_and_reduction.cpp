/*
 * Keeps the template's label text in the design document and takes over the host's reduction
 * surface. The surface passes from the host's list through a check for exactly one candidate, the
 * user's question and the offset in its name to a refined copy owned by the stent.
 */
#include <QRegularExpression>

#include <tinyxml2.h>

#include <cmath>

#include "guide/design/design_values.h"
#include "guide/design/element_kinds.h"
#include "guide/design/stent_host.h"
#include "guide/label/imprinted_label.h"
#include "guide/split/template_split.h"
#include "guide/stent.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/prompts/user_prompts.h"

QString oxaStent::getLabel() const {
  return QString::fromStdString(getChildText(findGroupNode(Label), "Label"));
}

bool oxaStent::setLabel(const QString& text) {
  if (!m_designDocument) return false;
  tinyxml2::XMLElement* labels = ensureGroupNode(Label);
  return labels && setTextChild(labels, "Label", text);
}

double oxaStent::getLabelDepth() const { return kLabelDepth; }

void oxaStent::applyReductionSurface(bool quiet) {
  const std::vector<IStentHost::NamedMesh> found =
      m_host ? m_host->findReductionSurfaces() : std::vector<IStentHost::NamedMesh>();
  UserPrompts* prompts = quiet || !m_host ? nullptr : m_host->prompts();
  if (found.size() > 1 && prompts) {
    prompts->infoSlot("More than one reduction surface found. Can not continue");
  }
  // An ambiguous, missing or empty find drops the surface held so far, but leaves
  // `reductionOffset` and `provisionalHolder` as they were.
  if (found.size() != 1 || !found.front().mesh) {
    m_reductionSurface.reset();
    return;
  }
  // A quiet call does not set the flag, so a later call with prompts still asks.
  if (prompts && !m_holderAsked) {
    prompts->infoSlot("System will compute a split template", QString(), true);
    provisionalHolder = prompts->ask("compute the provisional holder ?", "stg option",
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    m_holderAsked = true;
  }
  // The offset in millimetres follows the prefix; a name without one keeps the offset.
  static const QRegularExpression offset(R"(^red\.surf-([-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?))");
  // "red.surf-1.25" captures 1.25 and gives 1250 micrometres; a fraction of a micrometre is cut
  // off.
  const QRegularExpressionMatch match = offset.match(found.front().name);
  if (match.hasMatch())
    reductionOffset = static_cast<int>(std::trunc(match.captured(1).toDouble() * 1000));
  // Refining works on a copy, which replaces the old surface once it is finished.
  auto surface = std::make_unique<CFlatMesh>(*found.front().mesh);
  refineReductionSurface(*surface);
  m_reductionSurface = std::move(surface);
}
