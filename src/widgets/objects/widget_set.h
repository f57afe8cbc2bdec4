#pragma once

#include <vtkSmartPointer.h>

#include <vector>

#include "widgets/view_type.h"

class IWidgetHost;
class IWidgetView;
class oxaBoxWidget;
class oxaPolyData;

/// The box widgets of one object, one for each view, in the order of their making. A widget that
/// someone holds beyond its set shows nothing and has no object.
class oxaWidgetSet {
 public:
  explicit oxaWidgetSet(oxaPolyData& object);
  oxaWidgetSet(const oxaWidgetSet&) = delete;
  ~oxaWidgetSet();

  /// The widget of that view. A new one is switched off.
  oxaBoxWidget& addWidget(IWidgetView& view, IWidgetHost& host);
  void clear();

  std::vector<oxaBoxWidget*> all() const;
  /// Both give null if there is none. The coronal view is `Panorama` while it shows one.
  oxaBoxWidget* findBoxWidget(const IWidgetView& view) const;
  oxaBoxWidget* findBoxWidget(ViewType type) const;

  /// Neither renders.
  void SetEnabled(bool on);
  void showInViews();
  /// Whether a slice view of any other type shows a cut of the object.
  bool hasContourInOtherView(ViewType type) const;
  /// Brings the other views that show the implant's abutment up to date with what a drag in that
  /// of `source` has changed, by rendering them when `update` is set. Returns how many there are.
  int syncAbutmentWidgets(const oxaBoxWidget& source, bool update);

 private:
  oxaPolyData& m_object;
  std::vector<vtkSmartPointer<oxaBoxWidget>> m_widgets;
};
