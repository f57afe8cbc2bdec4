/*
 * Lets the stent display and widget reach the design through an interface, with the workflow and
 * its document held by reference behind it.
 */
#pragma once

#include "planning/stent/template_workflow.h"
#include "widgets/guide/stent_view_host.h"

/// What the design's display and widget in the 3-D view ask of the case.
class TemplateWorkflow::ViewHost final : public IStentViewHost {
 public:
  ViewHost(TemplateWorkflow& workflow, CTarveluneDoc& doc) : m_workflow(workflow), m_doc(doc) {}

  oxaStent* findStent() const override;
  bool showsDesign() const override;
  vtkActor* modelActor() const override;
  std::optional<DesignHit> pickModel(vtkRenderer* renderer, int x, int y) const override;
  bool placePick(const DesignHit& hit, bool onCurrentArch) override;
  void moveMeshMarker(const DesignPoint& from, const DesignPoint& to, int kind) override;
  void elementChosen() override;
  bool isKeyHeld(int key) const override;

 private:
  // The workflow owns this host and declares it before the display built on it, so the display is
  // destroyed first.
  TemplateWorkflow& m_workflow;
  CTarveluneDoc& m_doc;
};
