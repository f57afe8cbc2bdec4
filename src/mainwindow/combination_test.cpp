/*
 * Turns a JSON text into a request for catalogue implants and sets those implants out in a case as
 * two grids. readCombinationRequest does the parsing and hands back either the request or a
 * message, so a caller has to check which of the two it holds. placeCombinations first counts the
 * cells it will need, then places the order codes, then the scan-body entries. Both passes go
 * through place, which fills an implant from the catalogue by the order code set beforehand, moves
 * it and shows it.
 */
#include "mainwindow/combination_test.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <random>

#include "casefile/document/document.h"
#include "casefile/objects/user_data.h"
#include "catalogue/catalogue.h"
#include "catalogue/database/database.h"
#include "implants/implant.h"
#include "implants/kits/kit_selection.h"
#include "kernel/base/log.h"
#include "planning/application_services.h"
#include "planning/case/case_session.h"
#include "planning/implants/implant_planner.h"
#include "planning/tarvelune_doc.h"
#include "widgets/objects/box_widget.h"
#include "widgets/objects/mesh_display.h"
#include "widgets/objects/widget_set.h"
#include "widgets/sleeve/abutment_widget.h"

namespace {

constexpr double kCell = 10;

/// Absent or null is an empty list; any other value that is no list of texts is an error.
bool readTexts(const QJsonObject& object, const char* key, QStringList& texts) {
  const QJsonValue value = object.value(key);
  if (value.isUndefined() || value.isNull()) return true;
  if (!value.isArray()) return false;
  for (const QJsonValue& entry : value.toArray()) {
    if (!entry.isString()) return false;
    // Texts read before a wrong entry stay in the list, so a caller must drop the list when the
    // result is false.
    texts << entry.toString();
  }
  return true;
}

// True or a number other than zero counts as set. A missing key, null or a text such as "true"
// counts as not set and raises no error.
bool isSet(const QJsonValue& value) {
  if (value.isBool()) return value.toBool();
  return value.isDouble() && value.toDouble() != 0;
}

QString invalid(const char* key) {
  return QStringLiteral("The value of \"%1\" is not what the test takes.").arg(key);
}

// Expects a value already known to be an object. A missing or null text becomes an empty string
// here, and the caller decides whether the entry can still be used.
std::variant<CombinationRequest::ScanBodyEntry, QString> readEntry(const QJsonValue& value) {
  const QJsonObject entry = value.toObject();
  const QJsonValue abutment = entry.value("Abutment"), body = entry.value("Scanbody"),
                   implants = entry.value("ListOfImplants");
  for (const QJsonValue& text : {abutment, body, implants}) {
    if (!text.isUndefined() && !text.isNull() && !text.isString())
      return invalid("scanbody_implant_abutment");
  }
  CombinationRequest::ScanBodyEntry read{
      abutment.toString().toStdString(), body.toString().toStdString(), {}};
  // "A,,B" gives A and B. Codes are not trimmed, so a blank after a comma becomes part of the
  // code.
  for (const QString& code : implants.toString().split(',', Qt::SkipEmptyParts))
    read.implants.push_back(code.toStdString());
  return read;
}

// The order code must be set before this call. Without a catalogue the implant stays as it is.
void fillFromCatalogue(CTarveluneDoc& doc, oxaImplant& implant) {
  if (const Catalogue* catalogue = doc.application().catalogue())
    catalogue->database->fillImplantFromCatalogue(implant, true, true);
}

/// The order codes of the implant's abutments, from the "series;order code" texts that have one.
std::vector<std::string> abutmentCodes(const oxaImplant& implant) {
  std::vector<std::string> codes;
  for (const std::string& text : implant.getAbutmentsOfImplant()) {
    const auto separator = text.find(';');
    // Only the first semicolon separates: "S;12;3" gives "12;3". A text without one is passed
    // over.
    if (separator != std::string::npos) codes.push_back(text.substr(separator + 1));
  }
  return codes;
}

void place(CTarveluneDoc& doc, oxaImplant& implant, const ON_3dPoint& at) {
  fillFromCatalogue(doc, implant);
  setObjectUserDataXform(&implant.mesh, ON_Xform::Translation(at - ON_3dPoint()));
  selectSurgicalKit(implant, true);
  doc.implants().showInViews(implant);
}

/// Switches on the first of the implant's box widgets that carries its abutment, whether implants
/// are shown or not, so that each combination shows its abutment.
void enableAbutmentWidget(oxaImplant& implant) {
  // The implant has to be shown first, as place does; without a display there is nothing to switch
  // on.
  MeshDisplay* display = MeshDisplay::of(&implant.mesh);
  if (!display) return;
  for (oxaBoxWidget* widget : display->widgets().all()) {
    // SafeDownCast gives null for a companion of another class, so those widgets are passed over.
    if (!oxaAbutmentWidget::SafeDownCast(widget->companion())) continue;
    widget->SetEnabled(true);
    return;
  }
}

}  // namespace

std::variant<CombinationRequest, QString> readCombinationRequest(const QByteArray& json,
                                                                 const db::IDatabase* database) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError)
    return QStringLiteral("The file is no JSON: %1 at byte %2.")
        .arg(error.errorString())
        .arg(error.offset);
  if (!document.isObject()) return QStringLiteral("The file holds no JSON object.");
  const QJsonObject object = document.object();

  CombinationRequest request;
  QStringList codes, series;
  if (!readTexts(object, "implant_list", codes)) return invalid("implant_list");
  if (!readTexts(object, "implant_series", series)) return invalid("implant_series");
  for (const QString& code : codes) {
    if (!code.isEmpty()) request.orderCodes.push_back(code.toStdString());
  }
  for (const QString& name : series) {
    // Without a database the series names add no codes, and the request is still valid.
    if (!database) break;
    for (const QString& code : database->getOrderCodes({}, name))
      request.orderCodes.push_back(code.toStdString());
  }
  request.showAllAbutments = isSet(object.value("show_all_abutments"));

  const QJsonValue entries = object.value("scanbody_implant_abutment");
  if (!entries.isUndefined() && !entries.isNull() && !entries.isArray())
    return invalid("scanbody_implant_abutment");
  for (const QJsonValue& value : entries.toArray()) {
    // A malformed entry rejects the whole request, whereas a well-formed but incomplete one is
    // only listed as skipped.
    if (!value.isObject()) return invalid("scanbody_implant_abutment");
    auto entry = readEntry(value);
    if (auto* message = std::get_if<QString>(&entry)) return *message;
    auto& read = std::get<CombinationRequest::ScanBodyEntry>(entry);
    // An empty scan-body name is accepted. Refusing an empty implant list matters later, because
    // placeCombinations draws an index from that list.
    if (read.implants.empty() || read.abutment.empty()) {
      request.skipped << QString::fromUtf8(
          QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
      continue;
    }
    request.scanBodies.push_back(std::move(read));
  }
  return request;
}

int combinationColumns(int count) {
  // The root is rounded down, so 10 cells give 3 columns and a fourth row. The minimum of 1 keeps
  // cellAt from dividing by zero when there are no cells.
  return std::max(1, static_cast<int>(std::sqrt(static_cast<double>(count))));
}

int placeCombinations(CTarveluneDoc& doc, const CombinationRequest& request,
                      const std::function<void()>& beforeScanBodies) {
  // Taken once, before anything is placed, so that the new implants cannot shift the grid while it
  // is being filled.
  const ON_BoundingBox box = doc.session().model().BoundingBox();
  const bool hasBox = box.IsValid();
  const double xmin = hasBox ? box.m_min.x : 0, ymin = hasBox ? box.m_min.y : 0;
  const double zc = hasBox ? box.Center().z : 0;
  // Truncating division: the cell -1 lies left of the cell 0, or below it in a single column.
  const auto cellAt = [&](int index, int columns, double lift) {
    // With 3 columns, index 4 lies at xmin + 10, ymin + 10, and index -1 at xmin - 10, ymin.
    return ON_3dPoint(xmin + kCell * (index % columns), ymin + kCell * (index / columns),
                      zc + lift);
  };
  ImplantPlanner& planner = doc.implants();

  // The abutments are counted on an implant that no case holds.
  int count = 0;
  // This count must match what the placing loop below creates: two codes with 3 and 4 abutments
  // make 2 + 7 = 9 implants, hence 3 columns.
  for (const std::string& code : request.orderCodes) {
    if (request.showAllAbutments) {
      oxaImplant probe(20, count);
      probe.setOrderCode(code);
      fillFromCatalogue(doc, probe);
      count += static_cast<int>(abutmentCodes(probe).size());
    }
    ++count;
  }
  const int columns = combinationColumns(count);
  // Each implant takes the cell before its number.
  int number = 0;
  // A null abutment places the implant without setting an abutment code here. The number goes up
  // only after the cell has been worked out from it.
  const auto placeNext = [&](const std::string& code, const std::string* abutment) {
    oxaImplant& implant = planner.getOrCreateImplant(20, number);
    implant.setOrderCode(code);
    if (abutment) implant.setOrderCodeAbutment(*abutment);
    place(doc, implant, cellAt(number - 1, columns, 50));
    enableAbutmentWidget(implant);
    ++number;
    return &implant;
  };
  for (const std::string& code : request.orderCodes) {
    const oxaImplant* implant = placeNext(code, nullptr);
    if (!request.showAllAbutments) continue;
    // The codes are copied into a list of their own before the loop starts, so placing further
    // implants does not disturb the iteration.
    for (const std::string& abutment : abutmentCodes(*implant)) placeNext(code, &abutment);
  }

  for (const CombinationRequest::ScanBodyEntry& entry : request.scanBodies)
    logfile::diagnostics() << entry.abutment << '\n';
  // The callback may be empty; calling an empty std::function would throw.
  if (beforeScanBodies) beforeScanBodies();
  const int bodyColumns = combinationColumns(static_cast<int>(request.scanBodies.size()));
  // One generator serves all entries in order, so adding or removing an entry can change the
  // choice for those after it. The standard leaves the distribution's algorithm open, so another
  // standard library may choose differently from the same seed.
  std::mt19937 choices(1);
  for (std::size_t i = 0; i < request.scanBodies.size(); ++i) {
    const CombinationRequest::ScanBodyEntry& entry = request.scanBodies[i];
    // Both bounds are inclusive, hence size - 1. An empty list would wrap around to a huge bound,
    // so a request built by hand must also give each entry at least one implant.
    std::uniform_int_distribution<std::size_t> pick(0, entry.implants.size() - 1);
    oxaImplant& implant = planner.getOrCreateImplant(10, static_cast<int>(i) + 1);
    implant.setOrderCode(entry.implants[pick(choices)]);
    implant.setOrderCodeAbutment(entry.abutment);
    place(doc, implant, cellAt(static_cast<int>(i), bodyColumns, 20));
    implant.setScanBodyByName(entry.scanBody);
  }
  // The number started at 0 and rose once per implant, so it is already the count of the first
  // grid.
  return number + static_cast<int>(request.scanBodies.size());
}
