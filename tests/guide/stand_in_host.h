#pragma once

#include <string>
#include <vector>

#include "guide/design/stent_host.h"

namespace test {

/// A lower jaw without settings, options, scan or implants, that keeps the design's messages. A
/// test overrides what its case has.
class StandInHost : public IStentHost {
 public:
  QString getSetting(const QString&) const override { return {}; }
  bool getDocumentOption(const QString&) const override { return false; }
  QString getUserName() const override { return {}; }
  std::optional<ON_UUID> getModelUuid() const override { return std::nullopt; }
  bool isLowerJaw() const override { return true; }
  const ON_Object* findObjectByUuid(const ON_UUID&) const override { return nullptr; }
  std::vector<oxaImplant*> getImplants() const override { return {}; }
  void postDesignMessage(const QString& text) override { messages.push_back(text.toStdString()); }
  void refreshDesignViews() override {}

  std::vector<std::string> messages;
};

}  // namespace test
