// The implant's scan body.

#include <algorithm>

#include "casefile/texts/user_strings.h"
#include "implants/implant.h"
#include "implants/implant_environment.h"
#include "implants/scanbodies/scan_body_registry.h"

namespace {

constexpr char kScanBodyKey[] = "scanBodyID";

}  // namespace

std::string oxaImplant::getScanBodyID() const {
  return attributeText(this, kScanBodyKey).toStdString();
}

// Returns false if nothing changes. The name alone is not enough for that: a reopened implant has
// the stored name but no body, so setting the body of that name still counts as a change. Null
// clears both.
bool oxaImplant::setScanBody(std::shared_ptr<oxaScanBody> scanBody) {
  const std::string name = scanBody ? scanBody->getName() : std::string();
  if (name == getScanBodyID() && (scanBody != nullptr) == (m_scanBody != nullptr)) return false;
  setAttribute(this, QString::fromStdString(name), kScanBodyKey);
  m_scanBody = std::move(scanBody);
  ImplantEnvironment::current().notify().scanBodyChanged(*this);
  return true;
}

// Keeps the present body as long as the registry still offers its name. Otherwise the registry's
// choice for the implant is taken, or the first name if it makes none; with no names the body is
// cleared.
void oxaImplant::updateScanBody(bool refresh) {
  oxaScanBodyRegistry& registry = oxaScanBodyRegistry::instance();
  const std::list<std::string> names = registry.getScanBodyNames(*this);
  // A reopened implant knows its body's name only.
  const std::string kept = m_scanBody ? m_scanBody->getName() : getScanBodyID();
  if (!kept.empty() && std::ranges::find(names, kept) != names.end()) {
    if (!m_scanBody) {
      registry.setImplantScanBodyID(*this, kept);
    } else if (refresh) {
      ImplantEnvironment::current().notify().scanBodyChanged(*this);
    }
    return;
  }
  if (names.empty()) {
    setScanBody(nullptr);
  } else if (auto chosen = registry.getScanBodyForImplant(*this)) {
    setScanBody(std::move(chosen));
  } else {
    registry.setImplantScanBodyID(*this, names.front());
  }
}

// Looks only among the bodies found for this implant. Any other name gives false and leaves the
// present body.
bool oxaImplant::setScanBodyByName(const std::string& name) {
  oxaScanBodyRegistry& registry = oxaScanBodyRegistry::instance();
  for (const auto& body : registry.findScanBodies(*this)) {
    if (body->getName() == name) return registry.setImplantScanBodyID(*this, name);
  }
  return false;
}

// There is no placement without a body or for a body without a model.
std::optional<ON_Xform> oxaImplant::getScanBodyPlacement() const {
  if (!m_scanBody || !m_scanBody->hasModel()) return std::nullopt;
  return m_scanBody->computePlacement(*this);
}
