/*
 * Redraws, on every call, the control nets of those patches whose loop uses the current list, and
 * draws nothing when no list is current.
 */
#include "kernel/surfnet/net_overlay.h"

#include "kernel/nurbs/facetting/nurbs_drawing.h"
#include "kernel/surfnet/face.h"
#include "kernel/surfnet/surface_net.h"

namespace Qsn {

CNetOverlay::CNetOverlay(const CSurfaceNet& net) : m_net(net) {
  drawPass = kLastPass;
  disableDepthTest = true;
}

void CNetOverlay::drawDirect(Canvas& canvas) {
  const COffset_PointList* current = m_net.currentList();
  if (!current) return;
  canvas.setDepthTest(false);
  for (const auto& face : m_net.faces()) {
    const COpenGLEntity* drawable = m_net.drawables.findByName(CSurfaceNet::drawableName(*face));
    // A face whose drawable is hidden is passed over, but one for which no drawable is found is
    // still drawn.
    if ((drawable && drawable->hidden) || !face->patch()) continue;
    MK::List<Interval> intervals;
    MK::List<const COffset_PointList*> lists;
    loopPointLists(face->loop, intervals, lists);
    if (std::ranges::find(lists, current) == lists.end()) continue;
    drawNurbsSurf(*face->patch(), canvas, 1, 1, 1, kDrawControlNet, {0.9f, 0.9f, 0, 0.5f});
  }
}

}  // namespace Qsn
