#pragma once

#include <QString>
#include <map>
#include <optional>

class oxaImplant;

/// What the panel writes of the active implant, read on the GUI thread.
struct ImplantPanelValues {
  QString company;
  QString series;
  QString diameterText;
  QString lengthText;
  QString kitName;
  int quadrant = 0;
  int position = 0;
  double innerRadius = 0;
  double outerRadius = 0;
  double sleeveLength = 0;
  double distance = 0;
  /// What the kit's drill stands out beyond the sleeve; 0 for nothing.
  double drillOffset = 0;
  std::optional<double> drillingLength{};
  bool locked = false;
};

/// The texts of the implant's labels, by label id. `notationScheme` is the case's tooth notation:
/// 1 FDI, 2 Universal; any other writes "0" for the number.
std::map<int, QString> implantPanelTexts(const ImplantPanelValues& values, int notationScheme);

/// Reads the values of `implant`; the kit's name is the catalogue's.
ImplantPanelValues implantPanelValues(const oxaImplant& implant, const QString& kitName);
