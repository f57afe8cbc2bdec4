#pragma once

#include <QString>
#include <QStringList>

#include <vector>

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
  /// The FDI tooth numbers of the implants whose sleeve support the current jaw's template lost
  /// when it was computed: it holds no sleeve for them.
  virtual std::vector<int> sleevesLeftOut() { return {}; }
};

/// For a plan and the question before it: the implant, shown as `tooth`, has no sleeve in the
/// template, so its sleeve position and drill length, which count from the sleeve, do not hold.
QString sleeveLeftOutText(int tooth);
