#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CFlatMesh;
class CTarveluneDoc;
class oxaPolyData;

/// The canine study of a designed volume: its cut into the cells of a grid that the user gives,
/// each shown in its own colour, and a page of their volumes with two pictures of the views,
/// printed to PDF. Nothing enters the case.
class CanineStudy {
 public:
  explicit CanineStudy(CTarveluneDoc& doc) : m_doc(doc) {}
  ~CanineStudy();

  /// Asks for the grid, cuts `volume`, shows the cells in place of the last run's and writes the
  /// report for designed volume `number` (from 0). False, with the reason told, when the report
  /// is not written; false too when the user cancels.
  bool run(const CFlatMesh& volume, int number);

  /// The page and the PDF of the last run; empty before one.
  QString htmlPath, pdfPath;
  /// How the PDF is shown; the system's viewer unless replaced.
  std::function<bool(const QString&)> showReport;
  /// Once the PDF is printed, or could not be.
  std::function<void(bool written)> printed;

 private:
  void showCells(std::vector<std::shared_ptr<oxaPolyData>> cells);
  /// The 3-D view, framed on the cells, and the axial view, as the report's two pictures.
  void savePictures(const QString& folder);

  CTarveluneDoc& m_doc;
  /// The cells of the last run, shown but not in the case.
  std::vector<std::shared_ptr<oxaPolyData>> m_cells;
};
