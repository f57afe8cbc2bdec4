#pragma once

#include <QDialog>

class oxaPickedCurve;

/// The window of the curve-on-mesh tool, on the case's picked curve. Neither Escape nor the
/// window's close button closes it: the tool hides it.
class DlgCurveOnMesh : public QDialog {
  Q_OBJECT

 public:
  DlgCurveOnMesh(QWidget* parent, oxaPickedCurve& curve);

  oxaPickedCurve& curve() const { return m_curve; }

 public slots:
  void accept() override {}
  void reject() override {}

 private:
  oxaPickedCurve& m_curve;
};
