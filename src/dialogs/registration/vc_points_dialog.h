#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "support/commands/gui_command.h"
#include "views/picking/point_on_mesh.h"

class IPointListHost;
class oxaPointList;
namespace Ui {
class DlgVCPointsClass;
}
class QSpacerItem;

/// The small tool window that feeds picked points into the point-based fits and the region
/// analysis: it counts the points, enables its action once the mode has enough, sends the mode's
/// commands, keeps named point lists in the case and holds the analysis' colour range and options.
///
/// Its modes are the commands it serves: the volume comparison's rough fit, fine fit and region,
/// the fine fits of a wax-up, template or model scan, and the plus button's fits.
class DlgVCPoints : public QDialog {
  Q_OBJECT

 public:
  /// `host` may be null, for a dialog that only shows; it is not owned.
  DlgVCPoints(IPointListHost* host, int mode, QWidget* parent = nullptr);
  ~DlgVCPoints() override;

  /// Takes only the modes that an open dialog may switch to; false, changing nothing, for others.
  bool setMode(int mode);
  int mode() const { return m_mode; }
  /// Prepares the dialog each time it is shown.
  void showForMode();
  /// The one way a mode ends: clears the points and tells the host.
  void closeDialog();
  /// Texts, panels and enabled states after a change, such as a new point.
  void updateForMode();
  /// Offers the case's stored point lists for the mode anew, after lists may have come or gone
  /// while the dialog was open; a current list that is gone is let go.
  void createPointList();

  /// In pick order; the host appends and the mode's clear command empties it.
  std::vector<CPointOnMesh>& pickedPoints() { return m_pickedPoints; }
  const std::vector<CPointOnMesh>& pickedPoints() const { return m_pickedPoints; }
  oxaPointList* currentPointList() const { return m_currentPointList; }
  QString currentName() const { return m_currentName; }

  bool getColourRange(double& lowest, double& highest) const;
  bool isColourReference() const;
  bool isSmoothCurve() const;
  bool isExactBoundary() const;
  /// While it shows, a click on a surface in the 3-D view is a point for this dialog.
  bool isPointListGroupVisible() const;
  /// True only for a cylindrical region of interest.
  bool getAnalyseDistance(double& radius) const;
  /// True only for a rectangular region of interest.
  bool getAnalyseRange(double& width, double& height) const;
  void setInfoText(const QByteArray& text);
  /// The fine fit's distances, on standard output and, in the comparison's fine fit, to the user.
  void showRmsInfo(const QByteArray& text);
  /// Takes off the first point within 1e-6 of `point`; false when none is that close.
  bool undoPickPointOnMesh(const CPointOnMesh& point);

  /// The points that a mode needs before its action may run.
  static int minimumPoints(int mode);

  // The slots, as the widgets and the host call them.
  void disableFineFit(bool bEnable = false);
  void reject() override;
  void clickTryAutoFit(bool = false);
  void clickManuallyDefinePoints(bool = false);
  void clickUseExistingPointList(bool = false);
  void clickCreateNewPointList(bool = false);
  void clickClose(bool = false);
  void clickSelectItem(int index = 0);
  void clickUndoLastPoint(bool = false);
  void clickClearSelection(bool = false);
  void clickAction(bool = false);
  void clickExtend(bool = false);
  void clickSavePointList(bool = false);
  void clickSaveWithName(bool = false);
  void clickDeletePointList(bool = false);
  void valueChangedOffset(double d = 0);
  void valueChangedColorMin(double d = 0);
  void valueChangedColorMax(double d = 0);

  Ui::DlgVCPointsClass& form() const { return *m_ui; }

 protected:
  void enterEvent(QEvent* event) override;

 private:
  bool hasEqualPairsOnTwoMeshes() const;
  void setPointListName(const QString& name);
  std::vector<oxaPointList*> getPointListsForMode() const;
  void fillPointListCombo();
  void send(oxaGuiCommand command, int state = kCommandToggle);
  void recolour();
  /// Keeps the window as wide as its whole title on the title bar, which its groups alone may
  /// not need.
  void leaveRoomForTheTitle();

  std::vector<CPointOnMesh> m_pickedPoints;
  IPointListHost* m_host;
  int m_mode;
  QString m_currentName;
  std::unique_ptr<Ui::DlgVCPointsClass> m_ui;
  oxaPointList* m_currentPointList = nullptr;
  QSpacerItem* m_titleRoom = nullptr;  ///< Owned by the layout.
};

/// Where the point dialog goes beside the help window at `help` (global), in a main window
/// `windowWidth` wide: at least 20 pixels from the screen's top left, and never so far right
/// that half of it would leave the window.
QPoint besideHelpWindow(QPoint help, int windowWidth, int dialogWidth);
/// Moves the dialog there.
void placeBesideHelpWindow(DlgVCPoints& dialog, IPointListHost& host);
