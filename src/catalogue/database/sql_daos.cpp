// The statements select `*` wherever a catalogue may leave a column out or keep it in either of the
// joined tables.
#include "catalogue/database/sql_daos.h"

#include "catalogue/database/query.h"

namespace zarn {
namespace {

using db::readEach;
using db::Row;

std::vector<Row> select(const QString& statement, const db::Bindings& bindings = {}) {
  return db::select(QSqlDatabase::database(db::kConnectionName, false), statement, bindings);
}

template <class Read>
auto readFirst(const std::vector<Row>& rows, Read read) {
  return rows.empty() ? std::nullopt : std::optional(read(rows.front()));
}

ModelBytes selectModel(const QString& statement, Id ownerId) {
  const auto rows = select(statement, {{":id", ownerId}});
  const QByteArray bytes = rows.empty() ? QByteArray() : rows.front().bytes("polfile");
  return {bytes.begin(), bytes.end()};
}

ImplantRecord readImplant(const Row& row) {
  ImplantRecord record;
  record.id = row.id("id");
  record.orderCode = row.utf8("order_code");
  record.company = row.utf8("company");
  record.series = row.utf8("series");
  record.diameter = row.real("diameter");
  record.length = row.real("length");
  record.apexDiameter = row.real("appex_diam");
  record.collarHeight = row.real("collar_height");
  record.orientation = row.utf8("orientation");
  record.color = row.utf8("color");
  record.connectionType = row.utf8("connection_type");
  record.defaultSleeveId = row.id("default_sleeve_id");
  record.defaultScanbodyId = row.id("default_scanbody_id");
  record.isFixationPin = row.flag("is_fixation_pin");
  return record;
}

/// The implant's sleeve if its own maker's kits have exactly one row for it, else 0.
Id onlySleeveOfOwnMaker(const std::string& orderCode) {
  const auto rows = select(
      "SELECT implant_sleeve.sleeve_id FROM implant_sleeve"
      " JOIN implant ON implant.id = implant_sleeve.implant_id"
      " JOIN sleeve ON sleeve.id = implant_sleeve.sleeve_id"
      " JOIN surgical_kit ON surgical_kit.id = sleeve.surgical_kit_id"
      " WHERE implant.order_code = :code AND surgical_kit.company_id = implant.company_id",
      {{":code", orderCode}});
  return rows.size() == 1 ? rows.front().id("sleeve_id") : 0;
}

ScanbodyRecord readScanbody(const Row& row) {
  return {.id = row.id("scanbody_id"),
          .seriesId = row.id("series_id"),
          .orderCode = row.utf8("order_code"),
          .name = row.utf8("name"),
          .description = row.utf8("description"),
          .series = row.utf8("series"),
          .transformation = row.utf8("transformation"),
          .referencePlaneNormal = row.utf8("reference_plane_normal"),
          .geomParams = row.utf8("geom_params"),
          .abutmentId = row.id("abutment_id"),
          .implantId = row.id("implant_id"),
          .abutmentOrderCode = row.utf8("abutment_order_code")};
}

SleeveRecord readSleeveWithCodeIn(const char* orderCodeColumn, const Row& row) {
  return {.id = row.id("sleeve_id"),
          .kitId = row.id("kit_id"),
          .company = row.utf8("company"),
          .orderCode = row.utf8(orderCodeColumn),
          .name = row.utf8("sleeve_name"),
          .description = row.utf8("sleeve_description"),
          .color = row.utf8("color"),
          .length = row.real("length"),
          .thickness = row.real("thickness"),
          .innerRadius = row.real("inner_radius"),
          .geomParam = row.utf8("geom_param")};
}

SleeveRecord readSleeve(const Row& row) { return readSleeveWithCodeIn("order_code", row); }

SurgicalKitRecord readKit(const Row& row) {
  return {.id = row.id("id"),
          .company = row.utf8("company"),
          .enumValue = row.utf8("enum"),
          .name = row.utf8("name"),
          .description = row.utf8("description")};
}

const QString kSelectKits =
    "SELECT surgical_kit.*, company.company FROM surgical_kit"
    " JOIN company ON company.id = surgical_kit.company_id";

}  // namespace

std::optional<ImplantRecord> ImplantDAO::getById(Id id) const {
  return readFirst(select("SELECT * FROM implant_view WHERE id = :id", {{":id", id}}), readImplant);
}

std::optional<ImplantRecord> ImplantDAO::getByOrderCode(const std::string& orderCode,
                                                        const std::string& company) const {
  auto record = readFirst(select("SELECT * FROM implant_view"
                                 " WHERE order_code = :code AND :company IN ('', company)",
                                 {{":code", orderCode}, {":company", company}}),
                          readImplant);
  if (record && record->defaultSleeveId == 0) {
    record->defaultSleeveId = onlySleeveOfOwnMaker(orderCode);
  }
  return record;
}

ModelBytes ImplantModelDAO::getByImplantId(Id implantId) const {
  return selectModel("SELECT polfile FROM implant_model WHERE implant_id = :id", implantId);
}

ModelBytes ScanbodyModelDAO::getByScanbodyId(Id scanbodyId) const {
  return selectModel("SELECT polfile FROM scanbody_model WHERE scanbody_id = :id", scanbodyId);
}

ModelBytes SleeveModelDAO::getBySleeveId(Id sleeveId) const {
  return selectModel("SELECT polfile FROM sleeve_model WHERE sleeve_id = :id", sleeveId);
}

std::optional<ImplantScanbodyRecord> ImplantScanbodyDAO::get(Id implantId, Id scanbodyId) const {
  const auto rows = select(
      "SELECT * FROM implant_scanbody WHERE implant_id = :implant AND scanbody_id = :scanbody",
      {{":implant", implantId}, {":scanbody", scanbodyId}});
  return readFirst(rows, [&](const Row& row) {
    return ImplantScanbodyRecord{implantId, scanbodyId, row.utf8("transformation")};
  });
}

std::vector<ImplantSleeveRow> ImplantSleeveDAO::get(Id implantId, Id sleeveId) const {
  const auto rows =
      select("SELECT * FROM implant_sleeve WHERE implant_id = :implant AND sleeve_id = :sleeve",
             {{":implant", implantId}, {":sleeve", sleeveId}});
  return readEach(rows, [&](const Row& row) {
    const double drillLength = row.real("drill_length");
    return ImplantSleeveRow{
        .implantId = implantId,
        .sleeveId = sleeveId,
        .minDistance = row.real("min_dist"),
        .maxDistance = row.real("max_dist"),
        .increment = row.real("increment"),
        .drillLength = drillLength == 0 ? ImplantSleeveRow::kComputedDrillLength : drillLength};
  });
}

std::optional<ScanbodyRecord> ScanbodyDAO::getById(Id id) const {
  return readFirst(select("SELECT * FROM scanbody_view WHERE scanbody_id = :id", {{":id", id}}),
                   readScanbody);
}

std::optional<ScanbodyRecord> ScanbodyDAO::getByOrderCode(const std::string& orderCode) const {
  return readFirst(
      select("SELECT * FROM scanbody_view WHERE order_code = :code", {{":code", orderCode}}),
      readScanbody);
}

std::vector<ScanbodyRecord> ScanbodyDAO::getForImplant(Id implantId) const {
  const auto rows = select(
      "SELECT * FROM implant_scanbody"
      " JOIN scanbody ON scanbody.id = implant_scanbody.scanbody_id"
      " LEFT JOIN scanbody_series ON scanbody_series.id = scanbody.series_id"
      " WHERE implant_scanbody.implant_id = :implant AND scanbody.deleted = 0",
      {{":implant", implantId}});
  return readEach(rows, readScanbody);
}

std::vector<ScanbodyRecord> ScanbodyDAO::getForAbutment(
    const std::string& abutmentOrderCode) const {
  if (abutmentOrderCode.empty()) return {};
  const auto rows = select(
      "SELECT :asked AS abutment_order_code, * FROM scanbody_abutment"
      " JOIN scanbody ON scanbody.id = scanbody_abutment.scanbody_id"
      " LEFT JOIN scanbody_series ON scanbody_series.id = scanbody.series_id"
      " WHERE scanbody_abutment.abutment_id = (SELECT id FROM abutment WHERE order_code = :code)"
      " AND scanbody.deleted = 0",
      {{":asked", abutmentOrderCode}, {":code", abutmentOrderCode}});
  return readEach(rows, readScanbody);
}

std::vector<ScanbodyRecord> ScanbodyDAO::getForAbutmentAndId(
    Id id, const std::string& abutmentOrderCode) const {
  auto records = getForAbutment(abutmentOrderCode);
  std::erase_if(records, [id](const ScanbodyRecord& record) { return record.id != id; });
  return records;
}

std::optional<SleeveRecord> SleeveDAO::getById(Id id) const {
  return readFirst(select("SELECT * FROM sleeve_view WHERE sleeve_id = :id", {{":id", id}}),
                   readSleeve);
}

std::vector<SleeveRecord> SleeveDAO::getByKit(Id kitId) const {
  return readEach(select("SELECT * FROM sleeve_view WHERE kit_id = :kit", {{":kit", kitId}}),
                  readSleeve);
}

std::vector<SleeveRecord> SleeveDAO::getForImplant(Id implantId) const {
  const auto rows =
      select("SELECT * FROM implant_sleeve_view WHERE implant_id = :implant GROUP BY sleeve_id",
             {{":implant", implantId}});
  return readEach(rows, [](const Row& row) { return readSleeveWithCodeIn("sorder_code", row); });
}

std::optional<SurgicalKitRecord> SurgicalKitDAO::getById(Id id) const {
  return readFirst(select(kSelectKits + " WHERE surgical_kit.id = :id", {{":id", id}}), readKit);
}

std::vector<SurgicalKitRecord> SurgicalKitDAO::getAll() const {
  return readEach(select(kSelectKits), readKit);
}

}  // namespace zarn
