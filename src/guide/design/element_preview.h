#pragma once

#include <memory>
#include <vector>

#include "guide/design/design_points.h"

class CFlatMesh;
class oxaStent;
struct StentElement;

namespace tinyxml2 {
class XMLElement;
}

/// The coarse mesh that shows an element while it is designed: the element's own points with the
/// values of its node, or of its kind's group while it has no node. Null when the points give
/// none, such as an arch whose two points coincide.
std::unique_ptr<CFlatMesh> buildElementPreview(const oxaStent& stent, int kind,
                                               const tinyxml2::XMLElement* node,
                                               const std::vector<DesignPoint>& points);
std::unique_ptr<CFlatMesh> buildElementPreview(const oxaStent& stent, const StentElement& element);

/// The preview of the element being worked on: the current element's points, or those being
/// picked while there is none. Where they give no preview, feet and a tube of fixed size mark the
/// points, so that what was picked stays in sight. Null without points.
std::unique_ptr<CFlatMesh> buildCurrentElementPreview(const oxaStent& stent);
