#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <variant>
#include <vector>

class CTarveluneDoc;

namespace db {
class IDatabase;
}

/// A developer's test that lays out implants of the catalogue on a grid of 10 mm above the case,
/// with their abutments, add-ons and scan bodies, so that the combinations can be seen side by
/// side.
struct CombinationRequest {
  /// "implant_list" without its empty entries, then every order code of each "implant_series".
  std::vector<std::string> orderCodes;
  /// "show_all_abutments": one more implant for each abutment of each implant.
  bool showAllAbutments = false;
  struct ScanBodyEntry {
    std::string abutment;
    std::string scanBody;
    std::vector<std::string> implants;
  };
  /// "scanbody_implant_abutment".
  std::vector<ScanBodyEntry> scanBodies;
  /// The entries left out, as they were written, for want of an implant code or an abutment.
  QStringList skipped;
};

/// A request, or why the text is none: not a JSON object, or a value of another kind than the
/// request needs.
std::variant<CombinationRequest, QString> readCombinationRequest(const QByteArray& json,
                                                                 const db::IDatabase* database);

/// The columns of a grid of that many cells, at least one.
int combinationColumns(int count);

/// Places the request's implants at the positions (20, 0), (20, 1) ... above the case's box, 50 mm
/// above its middle, one after another in the cells -1, 0, 1 ... of a square grid, with their
/// abutment widgets on; then calls `beforeScanBodies` and places the scan-body entries at (10, 1),
/// (10, 2) ... in the cells 0, 1 ... of a grid 20 mm above the middle. An entry takes one of its
/// implants by a seeded choice, so a run repeats. Returns how many it placed.
int placeCombinations(CTarveluneDoc& doc, const CombinationRequest& request,
                      const std::function<void()>& beforeScanBodies);
