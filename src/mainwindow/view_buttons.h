#pragma once

#include <QObject>

class CTarveluneDoc;
class ViewGrid;

/// Connects the buttons in the corners of the views to their commands, and keeps them up to date.
class ViewButtons : public QObject {
 public:
  /// Belongs to the grid. Its boxes pop up in the grid's parent.
  ViewButtons(CTarveluneDoc& doc, ViewGrid& grid);

 private:
  void updateViewsForState();
  void connectSliceLockBox();
  void panoramaButtonClicked();
  void panoramaSplineButtonClicked();

  CTarveluneDoc& m_doc;
  ViewGrid& m_grid;
};
