#include "volume/iso_surface.h"

#include <vtkPolyData.h>

#include <sched.h>

#include <QSignalSpy>
#include <cmath>
#include <memory>

#include "tests/support/event_waits.h"
#include "tests/support/thread_starts.h"
#include "tests/volume/volumes.h"
#include "volume/vtk_threads.h"

namespace {

const ON_3dPoint kCentre{12, -3, 25};

/// The value 0 lies 10 mm from the centre.
ImagePointer ball() {
  return makeImage({{60, 60, 60}, {0.5, 0.5, 0.5}, {-3, -18, 10}}, [](int i, int j, int k) {
    return toVoxel(100 * (10 - std::hypot(i - 30, j - 30, k - 30) / 2));
  });
}

TEST(IsoSurface, LiesOnTheBallAtEveryResolutionAndWithinTheClipBox) {
  CExtractIsoSurface extraction;
  extraction.setClipBox({{14, 0, 21.4}, {15, 2, 100}});
  vtkIdType coarser = 0;
  for (const int resolution : {50, 75, 100}) {
    SCOPED_TRACE(resolution);
    extraction.setResolution(resolution);
    extraction.start(ball(), 0, false);
    const auto surface = extraction.getResult();
    ASSERT_TRUE(surface);
    EXPECT_GT(surface->GetNumberOfPolys(), coarser);
    coarser = surface->GetNumberOfPolys();

    ON_BoundingBox box;
    double worst = 0;
    for (vtkIdType i = 0; i < surface->GetNumberOfPoints(); ++i) {
      const double* p = surface->GetPoint(i);
      box.Include({p[0], p[1], p[2]});
      worst = std::max(worst, std::abs((ON_3dPoint{p[0], p[1], p[2]} - kCentre).Length() - 10));
    }
    EXPECT_LT(worst, 0.25);
    EXPECT_NEAR(box.m_min.z, 21.5, 0.2);
    EXPECT_NEAR(box.m_max.y, 1.5, 0.7);
    EXPECT_NEAR(box.Diagonal().x, 20, 0.5);
  }
}

TEST(IsoSurface, IsDecimatedToTheTargetOrRefused) {
  CExtractIsoSurface extraction;
  QSignalSpy finished(&extraction, &CExtractIsoSurface::IsoSurfaceFinished);
  extraction.setTargetPolygonCount(6000);
  extraction.start(ball(), 0, true);
  ASSERT_TRUE(finished.wait(test::kHungMs));
  ASSERT_TRUE(extraction.getResult());
  EXPECT_NEAR(extraction.getResult()->GetNumberOfPolys(), 6000, 100);

  extraction.start(ball(), 5000, false);
  EXPECT_FALSE(extraction.getResult());
  extraction.setTargetPolygonCount(1000);
  extraction.start(ball(), 0, false);
  EXPECT_FALSE(extraction.getResult());
}

TEST(IsoSurface, AStopLeavesNoResult) {
  CExtractIsoSurface extraction;
  QObject::connect(&extraction, &QThread::started, [&] { extraction.requestStop(); });
  extraction.start(ball(), 0, true);
  extraction.wait();
  EXPECT_FALSE(extraction.getResult());

  // The Stop button can be pressed after the run ended but before its end reached the window.
  extraction.start(ball(), 0, false);
  ASSERT_TRUE(extraction.getResult());
  extraction.requestStop();
  EXPECT_FALSE(extraction.getResult());
}

TEST(IsoSurface, ItsThreadIsServedOnABusyMachineToo) {
  CExtractIsoSurface extraction;
  int policy = -1;
  // Told on the extraction's own thread.
  QObject::connect(&extraction, &QThread::started,
                   [&] { policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK; });
  extraction.start(ball(), 0, true);
  extraction.wait();
  EXPECT_EQ(policy, SCHED_OTHER) << "where the idle policy is " << SCHED_IDLE;
}

// Where the system can start no thread, the surface is made on the caller's thread, as it is
// there without one, and its end is told.
TEST(IsoSurface, IsMadeOnTheCallersThreadWhereItsOwnCannotStart) {
  // As the program does when it starts: VTK's loops then need no thread that cannot start.
  startVtkThreads();
  CExtractIsoSurface extraction;
  QSignalSpy finished(&extraction, &CExtractIsoSurface::IsoSurfaceFinished);
  extraction.start(ball(), 0, false);
  ASSERT_TRUE(extraction.getResult());
  const vtkIdType polygons = extraction.getResult()->GetNumberOfPolys();
  {
    const test::NoThreadStarts none;
    ASSERT_NO_THROW(extraction.start(ball(), 0, true));
    EXPECT_GT(none.refused(), 0);
  }
  EXPECT_EQ(finished.count(), 2);
  ASSERT_TRUE(extraction.getResult());
  EXPECT_EQ(extraction.getResult()->GetNumberOfPolys(), polygons);
}

// A thread object that went while its thread still ran would end the program.
TEST(IsoSurface, GoingDuringARunEndsTheRunFirst) {
  auto extraction = std::make_unique<CExtractIsoSurface>();
  extraction->start(ball(), 0, true);
  ASSERT_TRUE(extraction->isRunning());
  extraction.reset();
}

}  // namespace
