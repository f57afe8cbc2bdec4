#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "catalogue/domain/records.h"
#include "implants/scanbodies/maker_scan_bodies.h"

class oxaImplant;

namespace zarn {

class IImplantRepository;
class IScanbody;
class IScanbodyRepository;

class IOxaScanbodyFactory {
 public:
  virtual ~IOxaScanbodyFactory() = default;
  virtual std::unique_ptr<oxaScanBody> createGenericScanbody(
      std::shared_ptr<IScanbody> record, std::weak_ptr<IImplantRepository> implants,
      std::weak_ptr<IScanbodyRepository> scanbodies) const = 0;
};

/// Makes the scan bodies of catalogue records.
class OxaScanbodyFactory final : public IOxaScanbodyFactory {
 public:
  std::unique_ptr<oxaScanBody> createGenericScanbody(
      std::shared_ptr<IScanbody> record, std::weak_ptr<IImplantRepository> implants,
      std::weak_ptr<IScanbodyRepository> scanbodies) const override;
};

}  // namespace zarn

/// Which scan body goes onto an implant. It owns one body of each maker's name, whose meshes start
/// loading when it is made, and the catalogue's bodies, one for each record as it was read (by id,
/// abutment and whether it came for the abutment), so that a body stays alive for as long as an
/// implant shows it and a query makes no new ones. It asks the catalogue once for each article and
/// abutment: a catalogue that is changed while the program runs is seen after a restart. For the
/// GUI thread.
class oxaScanBodyRegistry {
 public:
  using Body = std::shared_ptr<oxaScanBody>;

  oxaScanBodyRegistry(std::weak_ptr<zarn::IImplantRepository> implants,
                      std::weak_ptr<zarn::IScanbodyRepository> scanbodies,
                      std::vector<MakerScanBodyEntry> makers = makeMakerScanBodies());
  oxaScanBodyRegistry(const oxaScanBodyRegistry&) = delete;
  oxaScanBodyRegistry& operator=(const oxaScanBodyRegistry&) = delete;

  /// That of the implant environment in force; an empty one where it has none.
  static oxaScanBodyRegistry& instance();

  /// The fitting maker bodies by name, then the catalogue's for the implant, then those for its
  /// abutment. Pif's family abutments are offered the catalogue's alone.
  std::list<Body> findScanBodies(const oxaImplant& implant);
  /// Their names, in the same order; a name may come twice.
  std::list<std::string> getScanBodyNames(const oxaImplant& implant);
  /// The catalogue implant's default body, else Straumann's own where several fit a Straumann
  /// implant, else the first that fits; null for none.
  Body getScanBodyForImplant(const oxaImplant& implant);
  /// The catalogue's body of that order code, as it sits on that abutment or, where the abutment
  /// has it not, on the implant itself; else the maker's of that name, else null.
  Body getScanBodyByName(const std::string& name, const std::string& abutmentOrderCode);
  /// Gives the implant the body of that name, or none for a name that nobody knows. True when
  /// the implant's body changed.
  bool setImplantScanBodyID(oxaImplant& implant, const std::string& name);

  Body getDefaultCatalogueScanBody(const oxaImplant& implant);
  void appendCatalogueScanBodies(std::list<Body>& list, const std::string& orderCode,
                                 const std::string& company, const std::string& abutmentOrderCode);

 private:
  Body catalogueBody(const std::shared_ptr<zarn::IScanbody>& record,
                     const std::string& abutmentOrderCode, bool forAbutment);

  std::weak_ptr<zarn::IImplantRepository> m_implants;
  std::weak_ptr<zarn::IScanbodyRepository> m_scanbodies;
  /// By name, in byte order.
  std::map<std::string, Body> m_makerBodies;
  std::map<std::tuple<zarn::Id, std::string, bool>, Body> m_catalogueBodies;
  /// By order code, company and abutment.
  std::map<std::tuple<std::string, std::string, std::string>, std::list<Body>> m_catalogueLists;
  /// By order code and company.
  std::map<std::pair<std::string, std::string>, Body> m_defaults;
};
