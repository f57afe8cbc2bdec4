#pragma once

#include <memory>
#include <optional>

#include "implants/scanbodies/scan_body.h"

namespace zarn {

class IImplantRepository;
class IScanbody;
class IScanbodyRepository;

/// A scan body of the catalogue: it fits the implants and abutments that the catalogue links to
/// it and sits where the catalogue's transformation puts it, turned by its oral-buccal reference
/// and, on an abutment, seated there; a body of the implant itself sits so whatever abutment is
/// planned on it. Its mesh starts loading when it is made. It reaches the catalogue only through
/// weak links, so it never keeps the catalogue open.
class GenericScanbody final : public oxaScanBody {
 public:
  GenericScanbody(std::shared_ptr<IScanbody> record, std::weak_ptr<IImplantRepository> implants,
                  std::weak_ptr<IScanbodyRepository> scanbodies);
  ~GenericScanbody() override;

  std::string getName() const override;
  bool selectForImplant(const oxaImplant& implant) const override;
  /// Its load starts with it.
  bool loadModel() override { return false; }
  ON_Xform computePlacement(const oxaImplant& implant) const override;

  const IScanbody& record() const { return *m_record; }

 private:
  std::shared_ptr<IScanbody> m_record;
  std::weak_ptr<IImplantRepository> m_implants;
  std::weak_ptr<IScanbodyRepository> m_scanbodies;
};

/// The three numbers of "oral_buccal" in a scan body's reference text, read without the locale;
/// none unless the value is a text that starts with three numbers.
std::optional<ON_3dVector> readOralBuccal(const std::string& referenceText);

}  // namespace zarn
