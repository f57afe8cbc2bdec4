#pragma once

#include <QString>
#include <map>

class oxaStent;

/// The values of the template design's current element that the middle toolbar shows.
struct TemplatePanelValues {
  double footRadius = 0;
  double tubeRadius = 0;
  double height = 0;
  double topThickness = 0;
  double bottomThickness = 0;
  double footDistance = 0;
  double ovality = 0;
  double sleeveRotation = 0;
  double labelDepth = 0;
  bool glueVertical = false;
  bool glueHorizontal = false;
  int glueCount = 0;
  double glueDiameter = 0;
  bool trimWithModel = false;
  bool catchSleeveBelow = false;
  bool trimMesial = false;
  bool trimDistal = false;
  bool cutOutOral = false;
  bool cutOutBuccal = false;
};

/// Read from the design's current element.
TemplatePanelValues templatePanelValues(oxaStent& stent);

/// The texts of the element labels, by label id; diameters are twice the stored radii.
std::map<int, QString> templatePanelTexts(const TemplatePanelValues& values);
