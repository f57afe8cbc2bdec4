#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "kernel/archive/uuid.h"
#include "kernel/base/vertex.h"
#include "planning/hooks.h"
#include "support/commands/gui_command.h"

class CBestFitThread;
class CaseObjects;
class CTarveluneDoc;
class oxaPolyData;

/// Brings a surface scan onto the CT: the Model step and its import, the point matching's start
/// and its fine fit to the grey level, which runs on a worker thread beside its control dialog.
class ScanAlignment {
 public:
  /// Enters the Model step's commands.
  explicit ScanAlignment(CTarveluneDoc& doc);
  /// The commands and texts of the steps of one kind of scan.
  struct ScanKind;
  ~ScanAlignment();

  /// Starts the fit of the surface to the case's first volume. `worldPoints`, picked on the CT
  /// for the surface, keep the fit to the facets around them. False, starting nothing, without a
  /// surface with a mesh, without a volume, while another fit is open, and for the reference
  /// bodies, whose reference models the program lacks (the user is told).
  bool createFitJob(oxaPolyData* moving, std::span<const Point3d> worldPoints = {});
  /// The fit whose dialog is open; null when none is.
  CBestFitThread* currentFit() const;

  /// Deletes the jaw's model scan when there is one and the user agrees; otherwise imports one.
  void runModelStep();
  /// The same for the jaw's wax-up.
  void runWaxupStep();
  /// Deletes the jaw's template scan when there is one and the user agrees; otherwise imports one.
  void toggleTemplateObject();
  /// Fits the scan, placed by the point matching, to the volume with all of its facets. False,
  /// telling the user, when the fit cannot start.
  bool fineFitSurface(oxaPolyData* object);

  /// What the Fit rows run on the scan, with `autoFit` for a fit without asking; the point picking
  /// sets it. Until then the rows do nothing.
  std::function<void(oxaPolyData* scan, bool autoFit)> fineFitPicked = [](oxaPolyData*, bool) {};
  /// The jaw's model scan was deleted (nil) or imported (its id).
  Hooks<const ON_UUID&> onModelScanChanged;
  /// Why the last fine fit of the object did not count; empty where it counted or none ran.
  QString lastFitFailure(const ON_UUID& object) const;
  /// A sentence while the jaw's model scan lies where its import placed it, never matched to the
  /// CT (`isPlacedByImportOnly`); none otherwise.
  QStringList unmatchedModelTexts() const;
  /// The same of what a plan covers: the current jaw, and the other jaw too where it holds
  /// implants of the plan, whose model scan is named by its jaw.
  QStringList unmatchedModelTextsOfPlan() const;

 private:
  void addCommands();
  void addScanCommands(const ScanKind& kind);
  void addTemplateScanCommands();
  void addUserMeshAlignment();
  void placeAutomatically(oxaPolyData& scan, oxaPolyData* partner);
  void runScanStep(const ScanKind& kind);
  void rememberFit(const ON_UUID& object, bool fitOK, const QString& reason,
                   std::optional<int> level);
  /// The approval of a scan's step names a fit of the scan that did not count.
  void addFitWarnings(oxaGuiCommand step, oxaPolyData* (CaseObjects::*scan)() const);
  void addMatchWarnings();

  CTarveluneDoc& m_doc;
  QPointer<CBestFitThread> m_fit;
  /// Of each object whose last fit did not count, why.
  std::vector<std::pair<ON_UUID, QString>> m_failedFits;
  /// Of each object whose fit came to rest in this session, the level it came to rest on.
  std::vector<std::pair<ON_UUID, int>> m_landedLevels;
};

/// In the partner's edition, gives the jaw's model scan (bit 1), wax-up (2) and check surface (4)
/// the placement of the partner's reference body. True when at least one of them took it.
bool applyFaltrumFitTransform(CTarveluneDoc& doc, int flags);
