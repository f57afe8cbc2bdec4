#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kernel/archive/point.h"
#include "support/settings/edition.h"

class ISurgicalKitNames;
class oxaScanBodyRegistry;
class vtkPolyData;
class ResourceCatalogues;
class UserPrompts;
class oxaImplant;
struct Catalogue;
struct Prompt;

namespace db {
class IDatabase;
}

/// What the floors above hear of an implant, in the middle of the change. They hear of previews and
/// other implants that are in no case too, and must pass over those.
class ImplantObserver {
 public:
  virtual ~ImplantObserver() = default;

  /// A kit or an abutment moved or resized the sleeve: the template's sleeve support, the
  /// abutment's M-line and the box widgets are out of date.
  virtual void sleeveChanged(oxaImplant&) {}
  /// The abutment has another order code, or none any more.
  virtual void abutmentChanged(oxaImplant&) {}
  virtual void abutmentAddOnChanged(oxaImplant&) {}
  /// The implant has another diameter, so its abutment has to come off.
  virtual void abutmentNoLongerFits(oxaImplant&) {}
  /// The size or the abutment was set, and with them the scan bodies that fit.
  virtual void scanBodyOutdated(oxaImplant&) {}
  /// The implant has another scan body, or none, or its body is to be shown anew where it sits.
  virtual void scanBodyChanged(oxaImplant&) {}
};

/// The order codes by which the maker "Pif" seats and colours its catalogue abutments. They come
/// from that maker's catalogue; an empty code matches nothing.
struct PifAbutmentCodes {
  /// Implant lines whose abutments keep their place and get no colour of their own.
  std::vector<std::string> implantLines;
  std::string firstFamilyPrefix;
  std::string secondFamilyPrefix;
  /// Scan abutments of the first family, which sit a little higher.
  std::vector<std::string> scanAbutments;
};

/// Unit directions of the dental arch near a point.
struct ArchDirections {
  ON_3dVector buccal;  ///< Across the arch, outwards.
  ON_3dVector mesial;  ///< The tangent of the arch's frame.
};

/// The program around the implants. The archive creates implants without arguments, so there is one
/// for the process, which belongs to the GUI thread. By default it has no catalogue and tells
/// nobody anything, which is enough to read and write cases. Pointers may be null and own nothing.
struct ImplantEnvironment {
  const Catalogue* catalogue = nullptr;
  const ResourceCatalogues* resourceCatalogues = nullptr;
  UserPrompts* prompts = nullptr;
  ImplantObserver* observer = nullptr;
  Edition edition;
  PifAbutmentCodes pifAbutmentCodes;
  /// As `CBlackListedItems::getKits` gives them.
  std::set<std::string> blackListedKits;

  /// A setting of the account.
  std::function<QString(const QString& key)> getSetting = [](const QString&) { return QString(); };
  /// Whether the views show the implants' axes, which the drill previews mark with depth rings.
  std::function<bool()> showsImplantAxis = [] { return false; };
  /// The case's option "UseFQUniversalNest".
  std::function<bool()> usesUniversalNest = [] { return false; };
  std::function<bool(const std::string& orderCode)> hasNavigatorParams = [](const std::string&) {
    return false;
  };
  /// Those of the last key press, which make the steps of the sleeve's radii coarser.
  std::function<Qt::KeyboardModifiers()> keyModifiers = [] { return Qt::KeyboardModifiers(); };
  /// The scan bodies that the program knows; null for none.
  oxaScanBodyRegistry* scanBodies = nullptr;
  /// The abutment's mesh as the views show it on the implant, in the implant's frame; null where
  /// it shows none, and then the catalogue's is taken.
  std::function<vtkPolyData*(const oxaImplant&)> abutmentMeshOf = [](const oxaImplant&) {
    return static_cast<vtkPolyData*>(nullptr);
  };
  /// None while the current jaw has no arch.
  std::function<std::optional<ArchDirections>(const ON_3dPoint&)> archDirectionsAt =
      [](const ON_3dPoint&) { return std::nullopt; };

  /// The one in force: that of the youngest `ScopedImplantEnvironment`, or the default.
  static const ImplantEnvironment& current();

  db::IDatabase* database() const;
  const ISurgicalKitNames& kitNames() const;
  QString getCatalogText(const QString& key, const QString& field) const;
  bool isSet(const QString& setting) const { return getSetting(setting) == "1"; }
  /// The observer, or one that does nothing.
  ImplantObserver& notify() const;
  /// Without `prompts`, the text goes to the diagnostics.
  void show(const Prompt& prompt) const;
  /// Hands the application a `CTarveluneEvent`, whose text it shows once the command is over.
  void postMessage(int eventNumber, const QString& text) const;
};

/// An environment that is in force for as long as it lives. Fill it in at any time. The program
/// holds one with its catalogue from start-up on, in a batch run too.
class ScopedImplantEnvironment : public ImplantEnvironment {
 public:
  ScopedImplantEnvironment();
  ScopedImplantEnvironment(const ScopedImplantEnvironment&) = delete;
  ~ScopedImplantEnvironment();
};
