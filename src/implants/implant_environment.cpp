#include "implants/implant_environment.h"

#include <QCoreApplication>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/resource_catalogues.h"
#include "kernel/base/log.h"
#include "support/commands/application_event.h"
#include "support/prompts/user_prompts.h"

namespace {

std::vector<const ImplantEnvironment*>& scopedEnvironments() {
  static std::vector<const ImplantEnvironment*> environments;
  return environments;
}

struct NoKitNames final : ISurgicalKitNames {
  std::vector<SurgicalKitName> kitNames() const override { return {}; }
};

}  // namespace

ScopedImplantEnvironment::ScopedImplantEnvironment() { scopedEnvironments().push_back(this); }

// Erasing by address, not popping the last, keeps the stack right even if environments end out of
// order.
ScopedImplantEnvironment::~ScopedImplantEnvironment() { std::erase(scopedEnvironments(), this); }

const ImplantEnvironment& ImplantEnvironment::current() {
  static const ImplantEnvironment harmless;
  return scopedEnvironments().empty() ? harmless : *scopedEnvironments().back();
}

db::IDatabase* ImplantEnvironment::database() const {
  return catalogue ? catalogue->database.get() : nullptr;
}

const ISurgicalKitNames& ImplantEnvironment::kitNames() const {
  static const NoKitNames none;
  if (!catalogue) return none;
  return *catalogue->surgicalKits;
}

QString ImplantEnvironment::getCatalogText(const QString& key, const QString& field) const {
  return resourceCatalogues ? resourceCatalogues->getCatalogText(key, field) : QString();
}

ImplantObserver& ImplantEnvironment::notify() const {
  static ImplantObserver nobody;
  return observer ? *observer : nobody;
}

void ImplantEnvironment::show(const Prompt& prompt) const {
  if (prompts) {
    prompts->show(prompt);
  } else {
    logfile::diagnostics() << prompt.text.toStdString() << '\n';
  }
}

void ImplantEnvironment::postMessage(int eventNumber, const QString& text) const {
  // The event queue takes ownership of the posted event, hence no delete here. Without an
  // application object the message is dropped.
  if (auto* application = QCoreApplication::instance()) {
    QCoreApplication::postEvent(application, new CTarveluneEvent(eventNumber, text));
  }
}
