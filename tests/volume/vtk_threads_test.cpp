#include <gtest/gtest.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkQuadricDecimation.h>
#include <vtkSphereSource.h>
#include <vtkTransform.h>
#include <vtkTransformPolyDataFilter.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "tests/support/thread_starts.h"
#include "volume/vtk_threads.h"

namespace {

// What the window asks of VTK's parallel loops: a moved mesh and a thinned one. False where a loop
// threw.
bool meshesAreMovedAndThinned() {
  try {
    vtkNew<vtkSphereSource> sphere;
    sphere->SetThetaResolution(200);
    sphere->SetPhiResolution(200);
    sphere->Update();
    vtkNew<vtkTransform> turn;
    turn->RotateX(10);
    vtkNew<vtkTransformPolyDataFilter> moved;
    moved->SetInputData(sphere->GetOutput());
    moved->SetTransform(turn);
    moved->Update();
    vtkNew<vtkQuadricDecimation> thinned;
    thinned->SetInputData(moved->GetOutput());
    thinned->SetTargetReduction(0.5);
    thinned->Update();
    return thinned->GetOutput()->GetNumberOfPolys() > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// VTK's loops start their threads when first asked. Asked for at the program's start, a thread
// that cannot start later throws from no loop of the window's, nor ends the program from one of
// the loops' own threads; where only some can start at the start, the loops run on those and ask
// for no other, and where none can, on their callers' threads. Each case runs in a program of its
// own, whose loops have started no thread yet.
TEST(VtkThreadsDeathTest, ALoopOfTheWindowNeedsNoThreadThatCannotStart) {
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // A small loop starts a few of the threads; a large one later would ask for more.
        vtkNew<vtkSphereSource> small;
        small->Update();
        double bounds[6];
        small->GetOutput()->GetBounds(bounds);
        startVtkThreads();
        const test::NoThreadStarts none;
        std::exit(meshesAreMovedAndThinned() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "")
      << "threads started at the start";
  for (const int allowed : {0, 1, 3}) {
    EXPECT_EXIT(
        {
          const test::NoThreadStarts some(allowed);
          startVtkThreads();
          const bool done = meshesAreMovedAndThinned();
          // The start refused is the one at the start: none is asked for later.
          std::exit(!done ? 1 : some.refused() != 1 ? 2 : 0);
        },
        testing::ExitedWithCode(0), "")
        << allowed << " threads could start at the start";
  }
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
