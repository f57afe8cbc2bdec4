#pragma once

#include <QString>
#include <map>
#include <optional>

#include "mainwindow/panel/panel_model.h"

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
  /// The abutment: its angles and its lengths; the order code of its add-on, empty for none.
  double angle1 = 0;
  double angle2 = 0;
  double length1 = 0;
  double length2 = 0;
  QString addOnCode{};
  /// The name of the implant's scan body; empty for none.
  QString scanBodyName{};
  /// The body's mesh did not read, so that it is neither shown nor exported.
  bool scanBodyUnread = false;
  /// Polygons of the scan body's mesh that its file gave and the mesh leaves out.
  int scanBodyHoles = 0;
  /// The drill diameter of an implant of the partner maker; empty where it has none.
  QString drillDiameter{};
  /// The guide number and drilling length of the partner edition's guides.
  int guideNumber = 0;
  int guideDrillLength = 0;
};

/// The edition and maker that change what the implant's labels say.
struct ImplantTextOptions {
  /// 1 FDI, 2 Universal; any other writes "0" for the number.
  int notationScheme = 1;
  /// The program runs as the partner edition, whose guides have numbers.
  bool faltrum = false;
  /// The implant is of the partner maker, whose drill diameter is shown.
  bool faltrumImplant = false;
  /// The edition that calls scan bodies scan posts.
  bool travex = false;
};

/// The texts of the implant's labels, by label id.
std::map<int, QString> implantPanelTexts(const ImplantPanelValues& values,
                                         const ImplantTextOptions& options);
inline std::map<int, QString> implantPanelTexts(const ImplantPanelValues& values,
                                                int notationScheme) {
  return implantPanelTexts(values, ImplantTextOptions{.notationScheme = notationScheme});
}

/// What is drilled through the sleeve: the sleeve's drill length, or the shorter length that the
/// kit marks for it. None where the implant has no drill length.
std::optional<double> drillingLengthOf(const oxaImplant& implant);
/// Reads the values of `implant`; the kit's name is the catalogue's.
ImplantPanelValues implantPanelValues(const oxaImplant& implant, const QString& kitName);

/// What decides the icon, the number and the title at the head of the panel.
struct PanelHeaderSituation {
  /// Steps of an implant planning, by the top toolbar's active command.
  oxaGuiCommand activeCommand = oxaGuiCommand::NoGuiCommand;
  bool planning = true;
  bool editing = false;
  bool faltrum = false;
  /// The active object's kinds, and whether it is a note's marker shown as a note.
  PanelObjectKinds kinds{};
  bool note = false;
  int noteIndex = 0;
  /// The active implant is the active object, its values, and whether it is a fixation pin.
  bool implantActive = false;
  QString implantNumber{};
  QString implantTitle{};
  bool pifFixationPin = false;
  bool faltrumFixationScrew = false;
  int fixationIndex = 0;
  /// The active object's position lock, or the template design's while an element is designed.
  bool locked = false;
  bool modelGluedToWaxup = false;
  /// Of the active object: its user-data name, reference number and user-data numbers.
  QString userDataName{};
  int referenceNumber = 0;
  int userDataNumber = 0;
  int userDataLastNumber = 0;
  /// The digital wax-up's tooth of the active object, as the case writes tooth numbers.
  QString digitalWaxupTooth{};
  /// The template design's current element: kind, index, name and, for the imprint, its text.
  int elementKind = 0;
  int elementIndex = 0;
  QString elementName{};
  QString imprintText{};
};

struct PanelHeader {
  /// A picture under the toolbar's folder, or a full resource name that starts with ":".
  QString icon{};
  QString number{};
  QString title{};
  /// The title takes clicks, but not the occlusion's.
  bool seriesClickable = true;

  bool operator==(const PanelHeader&) const = default;
};

/// The head of the panel; `implantActive` and the kinds are those that the step leaves standing.
PanelHeader panelHeader(const PanelHeaderSituation& situation);
