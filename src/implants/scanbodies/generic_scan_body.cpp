/*
 * Decides whether a catalogue scan body suits an implant and computes where it sits. Both look the
 * implant up in the catalogue through weak links that are locked per call, so a closed catalogue
 * gives no match and leaves the body at the implant's placement. The placement is built up in
 * order: turn to the cheek, catalogue matrix, then seating on the abutment.
 */
#include "implants/scanbodies/generic_scan_body.h"

#include <locale>
#include <sstream>

#include "catalogue/domain/repositories.h"
#include "implants/implant.h"
#include "implants/scanbodies/buccal_alignment.h"
#include "implants/scanbodies/scan_body_seat.h"
#include "kernel/mesh/flat_mesh.h"
#include "support/services/matrix_serializer.h"

namespace zarn {

namespace {

bool listsRecord(const std::vector<std::shared_ptr<IScanbody>>& list, Id id) {
  return std::ranges::any_of(list,
                             [id](const auto& entry) { return entry && entry->getId() == id; });
}

}  // namespace

std::optional<ON_3dVector> readOralBuccal(const std::string& referenceText) {
  const std::string value = readJsonStringMember(referenceText, "oral_buccal");
  std::istringstream stream(value);
  // The classic locale reads a point as the decimal sign whatever the program's locale is.
  stream.imbue(std::locale::classic());
  ON_3dVector direction;
  if (!(stream >> direction.x >> direction.y >> direction.z)) return std::nullopt;
  return direction;
}

// `record` must not be null. The base class reads it before it is moved into `m_record`, so the
// body has to use the member.
GenericScanbody::GenericScanbody(std::shared_ptr<IScanbody> record,
                                 std::weak_ptr<IImplantRepository> implants,
                                 std::weak_ptr<IScanbodyRepository> scanbodies)
    : oxaScanBody(record->getOrderCode()),
      m_record(std::move(record)),
      m_implants(std::move(implants)),
      m_scanbodies(std::move(scanbodies)) {
  if (const auto model = m_record->getModel(); model && !model->getData().empty()) {
    const ModelBytes& bytes = model->getData();
    this->model().loadFromPolData(std::string(bytes.begin(), bytes.end()));
  }
}

GenericScanbody::~GenericScanbody() = default;

std::string GenericScanbody::getName() const { return m_record->getOrderCode(); }

bool GenericScanbody::selectForImplant(const oxaImplant& implant) const {
  const auto implants = m_implants.lock();
  const auto scanbodies = m_scanbodies.lock();
  if (!implants || !scanbodies) return false;
  // The implant itself must be in the catalogue, even when the match comes through its abutment
  // alone.
  const auto entry = implants->getByOrderCode(implant.getOrderCode(), implant.getCompany());
  if (!entry) return false;
  const Id id = m_record->getId();
  return listsRecord(scanbodies->getForImplant(entry->getId()), id) ||
         listsRecord(scanbodies->getForAbutment(implant.getOrderCodeAbutment()), id);
}

ON_Xform GenericScanbody::computePlacement(const oxaImplant& implant) const {
  ON_Xform result = implant.getPlacement();
  const auto scanbodies = m_scanbodies.lock();
  const std::string abutment = implant.getOrderCodeAbutment();
  auto onAbutment = scanbodies ? scanbodies->get(m_record->getId(), abutment) : nullptr;
  // A body of the implant itself is not one of the abutment's, and sits as it does without one.
  if (!onAbutment && scanbodies && !m_record->hasAbutment()) onAbutment = m_record;
  if (!onAbutment) return result;
  const auto implants = m_implants.lock();
  const auto entry =
      implants ? implants->getByOrderCode(implant.getOrderCode(), implant.getCompany()) : nullptr;
  if (!entry) return result;

  // This starts from the implant's placement itself, so it replaces `result`; multiplying would
  // apply the placement twice.
  if (const auto oralBuccal = readOralBuccal(onAbutment->getReferencePlaneNormal()))
    result = computeScanBodyTransform(implant, *oralBuccal);
  const MatrixSerializer matrix(onAbutment->getTransformationForAbutment(entry->getId(), abutment));
  // Multiplying on the right applies the matrix in the frame already turned to the cheek. Swapping
  // the factors would move the body about the case's origin.
  result = result * ON_Xform(matrix.getMatrix().data());
  // Seating comes last because it corrects the body within the frame that the steps above have
  // set.
  if (onAbutment->hasAbutment() && implant.getAbutmentAxisPoints())
    result = result * matchOrderCodePatterns(getMesh(), implant, true);
  return result;
}

}  // namespace zarn
