#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

/// What the canine study's page shows.
struct CanineReport {
  QString caseAndVersion;
  /// From 1.
  int volumeNumber = 1;
  /// The grid as the user entered it.
  QString parameters;
  struct Cell {
    /// Its x and y index in the grid, from 1, as "x,y".
    QString label;
    /// "#rrggbb".
    QString colour;
    /// mm³; none for a cell that holds nothing of the volume.
    std::optional<double> volume;
  };
  std::vector<Cell> cells;
};

/// The template's name in the folder of the report templates.
inline constexpr char kCanineTemplate[] = ":/IMAGES/CanineHTMLTemplate";

/// The page from `templateText`, which needs a top-level block "items" for the cells. Every text
/// is escaped. Empty, with the reason, when the template lacks the block.
std::string writeCanineReportHtml(const CanineReport& report, const std::string& templateText,
                                  QString* failure = nullptr);
