#pragma once

#include <QString>
#include <string>

class ON_Object;
struct ON_UUID;
class oxaImplant;

// What the case's objects ask of the subjects that own some of them. The owners enter themselves
// in `CaseObjects::subjects`; the bodies here stand for a case that has no such thing.

/// The implants' widgets and catalogue parts.
class IObjectImplants {
 public:
  virtual ~IObjectImplants() = default;

  /// Gives the implant its widgets in every view, switched as the display says.
  virtual void showInViews(oxaImplant&) {}
  /// Its catalogue abutment, add-on and scan body follow its placement.
  virtual void placeParts(const oxaImplant&) {}
  /// Its catalogue parts leave the case with it.
  virtual void removeParts(const oxaImplant&) {}
};

/// The template's design, which is kept apart from the case's other objects.
class IObjectTemplate {
 public:
  virtual ~IObjectTemplate() = default;

  /// The design forgets an implant that goes: its sleeve support and what was picked on it.
  virtual void forgetImplant(const oxaImplant&) {}
  /// The design's sleeve support follows an implant renumbered from `fromTooth` to its tooth now.
  virtual void followRenumberedImplant(const oxaImplant&, int /*fromTooth*/) {}
  /// The stored form of the implant's sleeve support, which `recallSleeveSupport` puts back when
  /// the implant comes back.
  virtual std::string sleeveSupportOf(const oxaImplant&) { return {}; }
  virtual void recallSleeveSupport(const oxaImplant&, const std::string&) {}
  /// Takes the design of that id out of the case; returns the version's design text.
  virtual QString deleteDesign(const ON_UUID&) { return {}; }
  /// Undoes that.
  virtual void restoreDesign(const ON_Object&, int, const QString&) {}
};
