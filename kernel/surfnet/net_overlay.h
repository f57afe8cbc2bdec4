#pragma once

#include "kernel/surfnet/drawables.h"

namespace Qsn {

class CSurfaceNet;

/// The net's own drawable: the control nets of the patches along the current list, drawn over
/// everything and anew each time.
class CNetOverlay : public COpenGLEntity {
 public:
  explicit CNetOverlay(const CSurfaceNet& net);

 protected:
  void drawDirect(Canvas& canvas) override;

 private:
  const CSurfaceNet& m_net;
};

}  // namespace Qsn
