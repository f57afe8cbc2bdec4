#pragma once

#include "views/frames/view_frame.h"

class QPushButton;
class vtkButton;

/// The blue view in the upper right cell: the coronal slice or the panorama.
class vtkView_2 : public ViewFrame {
  Q_OBJECT

 public:
  explicit vtkView_2(ViewGroup& group, QWidget* parent = nullptr);

  /// Shows the button if it is `wanted` and the state of the case allows a panorama.
  void updatePanoramaButton(bool wanted);
  /// False for any command but `SetOPGView`.
  bool updatePanoramaToolTip(oxaGuiCommand command);
  void updatePanoramaButtonIcon();
  QRect getButtonGeometry() const;

 signals:
  void btnPanoramaViewClicked();

 public slots:
  void asyncUpdateFinished() { renderView(); }

 protected:
  void placeButtons() override;
  std::vector<const QWidget*> cornerButtons() const override;

 private:
  vtkButton* m_panoramaButton;
};

/// The green view in the lower left cell: the axial slice.
class vtkView_3 : public ViewFrame {
  Q_OBJECT

 public:
  explicit vtkView_3(ViewGroup& group, QWidget* parent = nullptr);

  /// Shows the lock and the spline button if they are `wanted` and the state of the case allows.
  void updateSplineButtons(bool wanted);
  /// False for any command but `OPGEditSpline`.
  bool updateSplineToolTip(oxaGuiCommand command);
  void updateSplineButtonIcon();
  bool isSplineEditingShown() const;
  void setInsertImplantsButtonVisible(bool visible);
  /// Of the lock button.
  QRect getButtonGeometry() const;
  void retranslate() override;

 signals:
  void switchToInsertImplantDialog();
  void btnSplineModificationClicked();
  /// The window answers with `placeSliceLockBox`.
  void lockButtonEntered(QWidget* button);

 public slots:
  void switchToAxialView();
  void on_switchToInsertImplantDlg_clicked();

 protected:
  void placeButtons() override;
  std::vector<const QWidget*> cornerButtons() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  vtkButton* m_lockButton;
  vtkButton* m_splineButton;
  QPushButton* m_insertImplantsButton;
};

/// The red view in the lower right cell: the sagittal slice or the cross-section of the arch.
class vtkView_4 : public ViewFrame {
  Q_OBJECT

 public:
  explicit vtkView_4(ViewGroup& group, QWidget* parent = nullptr);

 public slots:
  void ctxMenu(const QPoint& pos);
  void insertNervePoint();
};
