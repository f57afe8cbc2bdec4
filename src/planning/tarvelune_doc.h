#pragma once

#include <memory>

#include "support/commands/command_sink.h"

class AccountSettings;
class Annotations;
class CaseDialogs;
class CaseLoading;
class CaseObjects;
class CaseSession;
class CaseStorage;
class CommandRouter;
class DisplayState;
class Exports;
class IApplicationServices;
class IHelpPresenter;
class IImplantChart;
class ImplantPlanner;
class Importers;
class IRemoteMirror;
class IStepBar;
class IWindowShell;
class JawAnatomy;
class NerveCanals;
class PointPicking;
class ScanAlignment;
class Selection;
class Studies;
class SliceViews;
class TemplateCheck;
class TemplateWorkflow;
class RefreshQueue;
class UserPrompts;
class VolumeComparison;
class VolumeDesigner;
class VolumeRendering;
class Workflow;

/// The planning document: owns the collaborators that hold the case and act on it, and is the door
/// for commands. There is one a process, on the GUI thread.
///
/// A collaborator gets the document in its constructor. There it may use only the collaborators
/// listed before it, to enter its commands and hooks; later on it may use all.
class CTarveluneDoc final : public ICommandSink {
 public:
  explicit CTarveluneDoc(UserPrompts& prompts);
  ~CTarveluneDoc();

  bool runGuiCommand(oxaGuiCommand command, int state = kCommandToggle,
                     const ON_UUID& objectId = {},
                     oxaGuiCommand relatedCommand = oxaGuiCommand::NoGuiCommand) override;
  bool executeCommand(oxaGuiCommand command, int state = kCommandToggle,
                      const ON_UUID& objectId = {},
                      oxaGuiCommand relatedCommand = oxaGuiCommand::NoGuiCommand,
                      bool mirrorToPartner = true, const QString& text = {}) override;

  UserPrompts& prompts() const { return m_prompts; }
  RefreshQueue& ui() const;
  CommandRouter& commands() const;
  AccountSettings& account() const;
  CaseSession& session() const;
  CaseLoading& loading() const;
  DisplayState& display() const;
  Workflow& workflow() const;
  CaseStorage& storage() const;
  SliceViews& sliceViews() const;
  VolumeRendering& volumeRendering() const;
  CaseObjects& objects() const;
  Selection& selection() const;
  Importers& importers() const;
  JawAnatomy& anatomy() const;
  NerveCanals& nerves() const;
  ImplantPlanner& implants() const;
  ScanAlignment& alignment() const;
  PointPicking& pointPicking() const;
  VolumeComparison& volumeComparison() const;
  TemplateCheck& templateCheck() const;
  Studies& studies() const;
  TemplateWorkflow& templateWorkflow() const;
  Exports& exports() const;
  CaseDialogs& caseDialogs() const;
  Annotations& notes() const;
  VolumeDesigner& volumeDesigner() const;

  /// What lies above the document. None is owned; null stands for one that does nothing.
  struct Surroundings {
    IApplicationServices* application = nullptr;
    IWindowShell* window = nullptr;
    IStepBar* stepBar = nullptr;
    IHelpPresenter* help = nullptr;
    IImplantChart* implantChart = nullptr;
    IRemoteMirror* remoteMirror = nullptr;
  };
  Surroundings& surroundings() { return m_surroundings; }

  IApplicationServices& application() const;
  IWindowShell& window() const;
  IStepBar& stepBar() const;
  IHelpPresenter& help() const;
  IImplantChart& implantChart() const;
  /// Null where no partner can follow; it sends nothing outside a remote session.
  IRemoteMirror* remoteMirror() const { return m_surroundings.remoteMirror; }

 private:
  struct Collaborators;

  UserPrompts& m_prompts;
  Surroundings m_surroundings;
  std::unique_ptr<Collaborators> m_parts;
};
