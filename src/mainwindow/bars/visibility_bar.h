#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <optional>
#include <set>
#include <vector>

#include "support/commands/gui_command.h"
#include "support/settings/edition.h"

class ClickLabel;
class CTarveluneDoc;
class ON_Object;

/// What there is in the current jaw and version, which decides the buttons of the bottom bar.
struct VisibleKinds {
  int processType = 1;
  Edition edition = {};
  bool lowerJaw = true;
  /// A nerve of more than one point on either side.
  bool nervePoints = false;
  bool waxup = false;
  bool templateScan = false;
  bool model = false;
  int checkObjects = 0;
  /// The brick or the edition's reference object.
  bool brick = false;
  bool stent = false;
  bool digitalTeeth = false;
  bool designVolume = false;
  int implants = 0;
  int comparisons = 0;
  int analyses = 0;
  int notes = 0;
  int anchoredAbutments = 0;
  /// An implant of the active version carries a scan-body mesh.
  bool scanBodies = false;
};

/// The fixed buttons, 1 to 21, that `kinds` shows.
std::set<int> getShownKindButtons(const VisibleKinds& kinds);
/// The command that shows or hides the kind of a button; `NoGuiCommand` outside 1 to 21.
oxaGuiCommand getKindShowCommand(int id);
oxaGuiCommand getKindEnableCommand(int id);
QString getKindCaption(int id, Edition edition);
/// What a click does; empty for the add-on button.
QString getKindToolTip(int id, bool shown, Edition edition);

/// WCAG 2.0's relative luminance, plus 0.05.
double relativeLuminance(const QColor& colour);
/// The near-black or the near-white that reads better on `background`.
QColor contrastingTextColour(const QColor& background);
/// A button's style: with a base colour it shows in it, darkened while hidden; without, in grey.
QString getKindButtonStyle(std::optional<QColor> base, bool shown);

/// The row of the bottom toolbar: one caption button for each kind of object that the case holds,
/// and one for each named user-defined STL object. A click shows or hides the kind. The bar keeps
/// no state of what is shown: it reads it from the document whenever it is refreshed.
class VisibilityBar : public QWidget {
 public:
  static constexpr int kFixedButtons = 21;
  static constexpr int kLastButton = 120;

  VisibilityBar(CTarveluneDoc& doc, QWidget* parent = nullptr);

  /// Which buttons exist for the case, and what they are bound to.
  void updateForState(int editState);
  /// Recolours every button for `NoGuiCommand`, else only those of that Show command.
  void updateForCommand(oxaGuiCommand command);
  void updateToolTips();
  /// 0 hide, 1 show, 2 show and enable. The result of the last command run.
  bool applyElementChoice(int id, int choice);
  /// Unbinds every button bound to `object`.
  void forgetObject(const ON_Object* object);
  /// Before the case lets its objects go.
  void forgetAllObjects();
  void retranslateUi();

  ClickLabel* findButton(int id) const;
  const std::vector<ClickLabel*>& buttons() const { return m_buttons; }
  /// 1 shown, 0 hidden, -1 without a shown flag.
  int getKindState(int id) const;

 private:
  ClickLabel* createButton(int id);
  void updateUserStlButtons();
  void clicked(int id);

  CTarveluneDoc& m_doc;
  QFont m_buttonFont;
  std::vector<ClickLabel*> m_buttons;
};
