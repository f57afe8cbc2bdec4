#pragma once

#include <QStringList>

class oxaStent;

/// What the exports ask of the template design. Its owner enters itself in `Exports::subjects`;
/// the bodies here stand for a case that has no design.
class IExportedTemplate {
 public:
  virtual ~IExportedTemplate() = default;

  /// The design of the current version, restored from its parent version where it has none.
  virtual const oxaStent* design() { return nullptr; }
  /// What has changed in the planning since the template was computed, one sentence each.
  virtual QStringList changesSinceComputation() { return {}; }
};
