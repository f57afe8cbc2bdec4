/*
 * Declares the document-backed host that the views query through `IViewHost`, with no state of its
 * own beyond a reference to the document.
 */
#pragma once

#include "views/view_host.h"

class CTarveluneDoc;

/// Answers the views' questions from the document.
class ViewHost final : public IViewHost {
 public:
  explicit ViewHost(CTarveluneDoc& doc) : m_doc(doc) {}

  ViewOptions viewOptions() const override;
  ViewedCase viewedCase() const override;
  Box3d sceneBounds() const override;
  std::unique_ptr<ISliceCurve> biteSplineCurve() const override;
  std::optional<Point3d> bitePlaneOrigin() const override;
  BoneDisplay boneDisplay() override;
  QPixmap logoPixmap() const override;

 private:
  // Not owned: the document must outlive this host.
  CTarveluneDoc& m_doc;
};
