#pragma once

#include <vtkRenderWindow.h>

#include <QApplication>
#include <optional>

#include "planning/tarvelune_doc.h"
#include "planning/views/slice_views.h"
#include "support/prompts/dialog_prompts.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/test_files.h"
#include "views/frames/slice_frames.h"
#include "views/frames/volume_frame.h"

// What the planning's benchmarks stand on: Qt on the offscreen platform and a case whose views
// have a size but are never shown, so that nothing is drawn.
namespace bench {

/// Comes first, so that Qt outlives everything of the case.
struct OffscreenQt {
  OffscreenQt() {
    static const test::ScratchFolder home;
    test::useScratchHome(home);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qt.emplace(count, nullptr);
  }

  int count = 0;
  std::optional<QApplication> qt;
};

/// A case that keeps its diagnostics to itself.
struct OffscreenCase : OffscreenQt {
  test::CapturedDiagnostics quiet;
  DialogPrompts prompts;
  CTarveluneDoc doc{prompts};
};

/// With the four views of the case.
struct OffscreenViews : OffscreenCase {
  /// The size that a window of the planning would give them.
  void sizeSliceViews(int width, int height) {
    for (CTarveluneView* view : views.group().sliceViews()) {
      view->getRenderWindow()->SetSize(width, height);
    }
  }

  SliceViews& views = doc.sliceViews();
  vtkView_1 volume{views.group()};
  vtkView_2 coronal{views.group()};
  vtkView_3 axial{views.group()};
  vtkView_4 sagittal{views.group()};
};

}  // namespace bench
