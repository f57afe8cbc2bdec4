#include <vtkPolyData.h>

#include <QJsonDocument>
#include <QJsonValue>
#include <map>

#include "catalogue/database/query.h"
#include "catalogue/database/sql_db.h"
#include "catalogue/pol_meshes.h"
#include "support/dental/surgical_kits.h"

namespace db {
namespace {

/// The column holds either the axis itself or a JSON object with the member "Axis".
QString axisText(const QString& column) {
  if (!column.contains("\"Axis\"")) return column;
  const QJsonDocument json = QJsonDocument::fromJson(column.toUtf8());
  return json.isObject() ? json["Axis"].toString() : column;
}

}  // namespace

std::vector<AbutmentAddOn> SqlDB::getAbutmentAddOns(const QString& abutmentOrderCode) const {
  if (abutmentOrderCode.isEmpty()) return {};
  const auto rows = select(
      database(),
      "SELECT addon.name, addon.order_code, model.polfile, model.seed_pol, fit.transformation"
      " FROM abutment_abutment_addon AS fit"
      " JOIN abutment_addon AS addon ON addon.id = fit.abutment_addon_id"
      " JOIN abutment_addon_model AS model ON model.abutment_addon_id = addon.id"
      " WHERE fit.abutment_id IN (SELECT id FROM abutment WHERE order_code = :OrderCode)",
      {{":OrderCode", abutmentOrderCode}});
  return readEach(rows, [](const Row& row) {
    return AbutmentAddOn{.orderCode = row.text("order_code"),
                         .polModel = row.bytes("polfile"),
                         .name = row.text("name"),
                         .transformation = row.utf8("transformation"),
                         .seedPolygon = row.integer("seed_pol")};
  });
}

std::vector<std::string> SqlDB::getAbutmentsOfImplant(const std::string& company,
                                                      const std::string& implantOrderCode,
                                                      int kit) const {
  const auto rows = select(database(),
                           "SELECT aorder_code, aseries FROM implant_abutment_view"
                           " WHERE iorder_code = :code AND :company IN ('', company)"
                           " ORDER BY aorder_code",
                           {{":code", implantOrderCode}, {":company", company}});
  QStringList entries;
  std::map<QString, QString> entryOfCode;
  for (const Row& row : rows) {
    entries << row.text("aseries") + ';' + row.text("aorder_code");
    entryOfCode[row.text("aorder_code")] = entries.back();
  }

  if (company == "Pif" && kit == oxaSurgicalKit::Travex_Tandel) {
    entries.clear();
    const QStringList allowed =
        m_policy.pifAbutments->getAbutmentsForKit(QString::fromStdString(implantOrderCode), kit);
    for (const QString& code : allowed) {
      if (entryOfCode.contains(code)) entries << entryOfCode[code];
    }
  }

  entries.removeDuplicates();
  std::vector<std::string> abutments;
  for (const QString& entry : entries) abutments.push_back(entry.toStdString());
  return abutments;
}

std::optional<AbutmentGeometry> SqlDB::getAbutmentGeometry(
    const std::string& company, const std::string& abutmentOrderCode) const {
  const auto rows = select(database(),
                           "SELECT axis, color, diameter, height, polfile FROM abutment_view"
                           " WHERE company = :company AND order_code = :code AND deleted = 0",
                           {{":company", company}, {":code", abutmentOrderCode}});
  if (rows.empty()) return std::nullopt;
  const Row& row = rows.front();
  return AbutmentGeometry{.model = readPolMeshFromBlob(row.bytes("polfile")),
                          .diameter = row.real("diameter"),
                          .height = row.real("height"),
                          .color = row.utf8("color"),
                          .axis = axisText(row.text("axis")).toStdString()};
}

}  // namespace db
