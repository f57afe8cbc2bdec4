#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "casefile/meshes/polydata_tools.h"
#include "catalogue/color_text.h"
#include "catalogue/database/implant_query.h"
#include "catalogue/database/sql_db.h"
#include "catalogue/edit_distance.h"
#include "catalogue/makers/model_corrections.h"
#include "catalogue/pol_meshes.h"
#include "support/texts/strings.h"

namespace db {
namespace {

using catalogue::isSameSize;

constexpr char kImplantColumns[] =
    "company, series, surface_spec, order_code, diameter, length, collar_height, color, polfile";

/// With two decimals, right-aligned in `width` characters.
std::string sizeText(double size, int width = 0) {
  return QString("%1").arg(size, width, 'f', 2).toStdString();
}

catalogue::ImplantSize sizeOf(const Row& row) {
  return {row.utf8("company"), row.utf8("series"), row.real("diameter"), row.real("length")};
}

vtkSmartPointer<vtkPolyData> modelOf(const Row& row) {
  auto model = readPolMeshFromBlob(row.bytes("polfile"));
  if (const double lift = catalogue::modelLift(sizeOf(row)); lift != 0) {
    shiftPointsAlongZ(model, lift);
  }
  return model;
}

ON_Color colorOf(const Row& row) {
  return catalogue::colorOverride(sizeOf(row)).value_or(catalogue::parseColor(row.utf8("color")));
}

void addRingOfStraumann(const std::string& company, vtkPolyData* model) {
  if (company.find("Straumann") != std::string::npos) addFlatRing(model);
}

/// The distinct values of a column, ascending.
std::vector<double> sizesIn(const std::vector<Row>& rows, const char* column) {
  auto sizes = readEach(rows, [column](const Row& row) { return row.real(column); });
  std::ranges::sort(sizes);
  sizes.erase(std::unique(sizes.begin(), sizes.end(), isSameSize), sizes.end());
  return sizes;
}

std::optional<std::ptrdiff_t> indexOfSize(const std::vector<double>& sizes, double size) {
  const auto found = std::ranges::find_if(sizes, [size](double s) { return isSameSize(s, size); });
  if (found == sizes.end()) return std::nullopt;
  return found - sizes.begin();
}

/// Cases keep the size texts, and their keys are made of them; the size that was stepped is the one
/// that is padded.
std::optional<SteppedImplant> arriveAt(const std::vector<Row>& rows, int diameterWidth,
                                       int lengthWidth) {
  if (rows.empty()) return std::nullopt;
  const Row& row = rows.front();
  SteppedImplant implant{.model = modelOf(row),
                         .diameterText = sizeText(row.real("diameter"), diameterWidth),
                         .lengthText = sizeText(row.real("length"), lengthWidth),
                         .color = colorOf(row),
                         .orderCode = row.utf8("order_code")};
  addRingOfStraumann(row.utf8("company"), implant.model);
  return implant;
}

bool isKnown(const std::string& text) { return !text.empty() && text != "unknown"; }

ImplantQuery queryBySize(const IPlannedImplant& implant,
                         double diameterWindow = catalogue::kSizeTolerance,
                         double lengthWindow = catalogue::kSizeTolerance) {
  return ImplantQuery(implant.getCompany(), implant.getSeries(), implant.getSurfaceType())
      .near("diameter", implant.getDiameter(), diameterWindow)
      .near("length", implant.getLength(), lengthWindow)
      .notDeleted();
}

ImplantQuery queryForOwnRow(const IPlannedImplant& implant) {
  const std::string company = implant.getCompany();
  const std::string orderCode = implant.getOrderCode();
  if (!isKnown(orderCode) || company == "Faltrum") {
    return company == "Generic" ? queryBySize(implant, 0.255, 0.55) : queryBySize(implant);
  }
  ImplantQuery query;
  if (isKnown(company)) query.where("company", company);
  return query.where("order_code", orderCode).notDeleted();
}

void copyTexts(const Row& row, IPlannedImplant& implant) {
  using Setter = void (IPlannedImplant::*)(const std::string&);
  constexpr std::pair<const char*, Setter> kTexts[] = {
      {"company", &IPlannedImplant::setCompany},
      {"series", &IPlannedImplant::setSeries},
      {"surface_spec", &IPlannedImplant::setSurfaceType},
      {"order_code", &IPlannedImplant::setOrderCode}};
  for (const auto& [column, set] : kTexts) {
    if (const std::string text = row.utf8(column); !text.empty()) (implant.*set)(text);
  }
  implant.setDiameterText(sizeText(row.real("diameter")));
  implant.setLengthText(sizeText(row.real("length")));
}

/// The whole millimetres of both sizes in a row: 4.1 by 11.5 is "411".
std::string sizeKey(double diameter, double length) {
  return QString::asprintf("%.0f%.0f", std::floor(diameter), std::floor(length)).toStdString();
}

}  // namespace

bool SqlDB::getImplantsOfSeries(const std::string& company, const std::string& series,
                                const std::string& surface, SizeTable& table) const {
  table = {.diameters = {}, .series = series, .company = company};
  for (const Row& row :
       ImplantQuery(company, series, surface).select(database(), kImplantColumns)) {
    CDiamList& diameter = table.findOrInsert(catalogue::toMicrometres(row.real("diameter")));
    diameter.color = catalogue::parseColor(row.utf8("color"));
    CLenList& length = diameter.findOrInsert(catalogue::toMicrometres(row.real("length")));
    length.orderCode = row.utf8("order_code");
    length.mesh = readPolMeshFromBlob(row.bytes("polfile"));
    addRingOfStraumann(company, length.mesh);
  }
  return !table.diameters.empty();
}

std::optional<SteppedImplant> SqlDB::stepLength(const std::string& company,
                                                const std::string& series,
                                                const std::string& lengthText,
                                                const std::string& diameterText,
                                                const std::string& surface, int step) const {
  ImplantQuery query(company, series, surface);
  query.near("diameter", toDoubleCLocaleStd(diameterText));
  const std::vector<double> lengths = sizesIn(query.select(database(), "length"), "length");
  const auto current = indexOfSize(lengths, toDoubleCLocaleStd(lengthText));
  if (!current || *current + step < 0 || *current + step >= std::ssize(lengths)) {
    return std::nullopt;
  }
  query.near("length", lengths[*current + step]);
  return arriveAt(query.select(database(), kImplantColumns), 0, 5);
}

std::optional<SteppedImplant> SqlDB::stepDiameter(const std::string& company,
                                                  const std::string& series,
                                                  const std::string& lengthText,
                                                  const std::string& diameterText,
                                                  const std::string& surface, int step) const {
  ImplantQuery query(company, series, surface);
  std::vector<Row> sizes = query.select(database(), "length, diameter");
  const std::vector<double> diameters = sizesIn(sizes, "diameter");
  const auto current = indexOfSize(diameters, toDoubleCLocaleStd(diameterText));
  if (!current) return std::nullopt;

  const std::ptrdiff_t count = std::ssize(diameters);
  const double diameter = diameters[((*current + step) % count + count) % count];
  std::erase_if(sizes, [=](const Row& row) { return !isSameSize(row.real("diameter"), diameter); });
  const double length = toDoubleCLocaleStd(lengthText);
  const auto nearest = std::ranges::min_element(
      sizes, {}, [=](const Row& row) { return std::abs(row.real("length") - length); });

  query.near("diameter", diameter).near("length", nearest->real("length"));
  return arriveAt(query.select(database(), kImplantColumns), 5, 0);
}

bool SqlDB::fillImplantFromCatalogue(IPlannedImplant& implant, bool addRing,
                                     bool reloadSizeTable) const {
  const auto rows = queryForOwnRow(implant).select(database(), kImplantColumns);
  if (rows.empty()) return false;
  const Row& row = rows.front();

  copyTexts(row, implant);
  if (const auto model = modelOf(row)) {
    if (addRing && !implant.isFixationPinOrMini() && implant.isStraumannOrThommen()) {
      addFlatRing(model);
    }
    implant.setImplantModel(model);
    implant.setImplantColor(colorOf(row));
  }
  implant.setCollarHeight(row.real("collar_height"));
  if (reloadSizeTable) implant.loadSizeTable();
  return true;
}

std::string SqlDB::getOrderCodeOfImplant(const IPlannedImplant& implant) const {
  const auto rows = queryBySize(implant).select(database(), "order_code");
  return rows.empty() ? std::string() : rows.back().utf8("order_code");
}

bool SqlDB::matchImplantToCatalogue(IPlannedImplant& implant) const {
  const auto rows = ImplantQuery()
                        .where("company", implant.getCompany())
                        .notDeleted()
                        .select(database(), "series, order_code, surface_spec, diameter, length");
  if (rows.empty()) return false;

  const std::string key = sizeKey(implant.getDiameter(), implant.getLength());
  const std::string series = implant.getSeries();
  const std::string surface = implant.getSurfaceType();
  const Row& best = *std::ranges::min_element(rows, {}, [&](const Row& row) {
    const bool otherSurface = row.utf8("surface_spec").find(surface) == std::string::npos;
    return std::tuple(editDistance(key, sizeKey(row.real("diameter"), row.real("length"))),
                      editDistance(series, row.utf8("series")), otherSurface);
  });
  implant.setSeries(best.utf8("series"));
  implant.setSurfaceType(best.utf8("surface_spec"));
  implant.setOrderCode(best.utf8("order_code"));
  return true;
}

}  // namespace db
