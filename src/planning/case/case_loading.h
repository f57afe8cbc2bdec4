#pragma once

#include <functional>
#include <map>

#include "planning/hooks.h"

class CTarveluneDoc;

/// The stages in which a case that was read is brought on screen, in their order.
enum class LoadStage {
  /// Before anything else, also before the account's settings.
  Start,
  /// The account's settings have come from the shell.
  Account,
  /// Bite plane and occlusion spline.
  Arch,
  /// Scans and other surfaces get their display. One without a mesh stays in the case, unseen.
  Surfaces,
  Implants,
  /// The switches of `DisplayState` are put into effect.
  DisplayOptions,
  /// Slice-view mode, nerves, labels, background and planes. The mode in force is settled next.
  Views,
  /// The panorama's objects, markers, notes, window and level.
  Details,
  /// The case is on screen; what it has to tell the user comes last.
  Shown,
  /// These hooks run in `refreshAfterVolumeLoad`.
  VolumeShown,
};

/// Brings everything into its start state after a case was opened or created. Collaborators add
/// their share as hooks.
class CaseLoading {
 public:
  explicit CaseLoading(CTarveluneDoc& doc) : m_doc(doc) {}

  void add(LoadStage stage, std::function<void()> hook) { m_hooks[stage].add(std::move(hook)); }
  /// While this says no, `setupAfterLoad` does nothing and returns false.
  std::function<bool()> viewsAreReady = [] { return true; };

  /// Once, when the application's catalogue and services exist and before any case is read.
  Hooks<> onServicesReady;
  /// Once, when the case of the command line is on screen and the user is about to take over.
  Hooks<> onStarted;

  bool setupAfterLoad(int wantedSliceViewMode);
  /// What `setupAfterLoad` was given, for its hooks.
  int wantedSliceViewMode() const { return m_wantedSliceViewMode; }
  void refreshAfterVolumeLoad();
  /// Also makes another user's case read-only if the shell gives no right to edit it.
  void updateCaseTitle();

 private:
  void run(LoadStage stage) { m_hooks[stage](); }
  void applyAccountSettings();
  void reportSurfacesWithoutMesh();
  void settleMode();

  CTarveluneDoc& m_doc;
  std::map<LoadStage, Hooks<>> m_hooks;
  int m_wantedSliceViewMode = 1;
};
