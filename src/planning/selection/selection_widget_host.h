/*
 * Declares the adapter through which box widgets reach the case, so that they depend on
 * `IWidgetHost` and not on the document. Queries are const; clicks, edits and lock explanations go
 * through the non-const methods.
 */
#pragma once

#include "planning/selection/selection.h"
#include "widgets/widget_host.h"

/// The case as the objects' box widgets see it.
class Selection::WidgetHost final : public IWidgetHost {
 public:
  explicit WidgetHost(CTarveluneDoc& doc) : m_doc(doc) {}
  virtual ~WidgetHost() = default;

  WidgetOptions widgetOptions() const override;
  ObjectRole roleOf(const oxaPolyData& object) const override;
  QString getObjectKindName(const oxaPolyData& object, bool capitalised) const override;
  int getFixationPinNumber(const oxaImplant& implant) const override;
  oxaPolyData* getActiveObject() const override;
  oxaPolyData* getExplicitlyActiveObject() const override;
  bool isObjectSelectable(const oxaPolyData& object, const IWidgetView* view) const override;
  bool canMoveObject(const oxaPolyData& object) const override;
  std::vector<oxaPolyData*> objectsMovingWith(const oxaPolyData& object) const override;
  void activateByClick(oxaBoxWidget& widget) override;
  void objectEdited(oxaPolyData& object) override;
  void explainLock(const oxaPolyData& object) override;
  ICommandSink& commands() override;
  UserPrompts& prompts() override;

 private:
  // Not owned: the document must outlive this host and the references that `commands` and
  // `prompts` hand out.
  CTarveluneDoc& m_doc;
};
