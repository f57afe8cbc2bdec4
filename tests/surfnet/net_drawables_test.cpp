/*
 * Checks what the drawables of a grid or net send to a canvas, using a canvas that stores colours,
 * primitives and vertices so that they can be compared as data. A container takes ownership of
 * entities, draws them pass by pass and replays a stored recording until an entity is marked
 * dirty. The first tests use a minimal marker that counts its recordings; the later ones go
 * through a grid or net, where the current list decides what is shown. Pointers from the container
 * are good only while their entry stays in it.
 */
#include <gmock/gmock.h>

#include "kernel/base/colour_scale.h"
#include "kernel/surfnet/drawables.h"
#include "tests/support/recording_canvas.h"
#include "tests/surfnet/nets.h"

namespace {

using Primitive = Canvas::Primitive;

/// Draws one point in its own colour, and counts its recordings.
class Marker : public COpenGLEntity {
 public:
  explicit Marker(float red, std::uintptr_t key = 0) : m_red(red) {
    // With key 0 the owner stays as the base class set it, so such a marker is looked up by name
    // instead.
    if (key) owner = key;
  }
  int recordings = 0;

 protected:
  void record(Canvas& canvas, const CMarkerDrawingState& /*view*/) override {
    // The counter separates a fresh recording from a replay, which does not come through here. The
    // red value doubles as x coordinate and as the marker's identity in the checks.
    ++recordings;
    canvas.setColour({m_red, 0, 0});
    canvas.begin(Primitive::Points);
    canvas.vertex(Point3d(m_red, 0, 0));
    canvas.end();
  }

 private:
  float m_red;
};

std::vector<float> redsOf(const test::RecordingCanvas& canvas) {
  std::vector<float> reds;
  for (const Colour& colour : canvas.colours) reds.push_back(colour.red);
  return reds;
}

TEST(NetDrawables, KeepsOneDrawablePerOwnerAndFindsThemByOwnerAndName) {
  COpenGLContainer container;
  COpenGLEntity* first = container.add(std::make_unique<Marker>(0.1f, 42), false);
  // The key 42 is taken, so the container returns the entity it already has and does not keep the
  // new one. A caller must go on with the returned pointer, not with the object it built.
  EXPECT_EQ(container.add(std::make_unique<Marker>(0.2f, 42), true), first);
  EXPECT_EQ(container.count(), 1);
  EXPECT_EQ(first->drawPass, 1);
  EXPECT_EQ(container.find(std::uintptr_t{42}), first);

  auto named = std::make_unique<Marker>(0.3f);
  named->name = "SelectedPoint";
  COpenGLEntity* kept = container.add(std::move(named), true);
  EXPECT_EQ(kept->drawPass, COpenGLEntity::kLastPass);
  EXPECT_EQ(container.findByName("SelectedPoint"), kept);
  EXPECT_EQ(container.findByName(""), nullptr);
  EXPECT_TRUE(container.removeByName("SelectedPoint"));
  // The first call took the entry out, so the same name now finds nothing. The marker with owner
  // 42 is unaffected and makes up the final count of 1.
  EXPECT_FALSE(container.removeByName("SelectedPoint"));
  EXPECT_FALSE(container.remove(nullptr));
  EXPECT_EQ(container.count(), 1);
}

TEST(NetDrawables, DrawsTheFourPassesInOrderAndRecordsOnlyWhenDirty) {
  COpenGLContainer container;
  // The markers are added in the reverse of the expected order, so the sequence 0.1 to 0.4 can
  // only come from the passes.
  auto* last = static_cast<Marker*>(container.add(std::make_unique<Marker>(0.4f), true));
  auto* middle = static_cast<Marker*>(container.add(std::make_unique<Marker>(0.2f), false));
  auto* first = static_cast<Marker*>(container.add(std::make_unique<Marker>(0.1f), false));
  first->drawPass = COpenGLEntity::kFirstPass;
  CanvasRecording external;
  external.setColour({0.3f, 0, 0});
  // The container stores a plain pointer, so the recording must live as long as the container
  // draws. Its colour 0.3 shows external lists coming after the ordinary pass and before the last
  // one.
  container.externalLists.push_back(&external);

  test::RecordingCanvas canvas;
  EXPECT_TRUE(container.drawAll(canvas));
  EXPECT_THAT(redsOf(canvas), ::testing::ElementsAre(0.1f, 0.2f, 0.3f, 0.4f));
  test::RecordingCanvas again;
  container.drawAll(again);
  EXPECT_EQ(redsOf(again), redsOf(canvas));
  EXPECT_EQ(middle->recordings, 1);
  // Dirty works per entity: the next drawing records this marker a second time, while the last one
  // is replayed and stays at one recording.
  middle->dirty = true;
  container.drawAll(again);
  EXPECT_EQ(middle->recordings, 2);
  EXPECT_EQ(last->recordings, 1);
}

TEST(NetDrawables, AHiddenDrawableRecordsButShowsNothing) {
  Marker marker(0.5f);
  marker.hidden = true;
  test::RecordingCanvas canvas;
  // Hiding suppresses the output, not the recording: the result is 0 and the canvas stays empty,
  // but the stored recording is filled.
  EXPECT_EQ(marker.draw(canvas), 0);
  EXPECT_EQ(marker.recordings, 1);
  EXPECT_FALSE(marker.recording().empty());
  EXPECT_TRUE(canvas.primitives.empty());
}

TEST(NetDrawables, APointListRecordsItsCurveAndDrawsItsSpheresEachTime) {
  COffset_Grid grid;
  grid.pickTolerance = 2;
  COffset_PointList& list =
      addList(grid, {gridPoint(0, 0), gridPoint(10, 0), gridPoint(20, 5), gridPoint(30, 0)});
  grid.setCurrentPointList(&list);
  EXPECT_EQ(grid.showCurrentPointList(true), 4);
  auto* drawable = dynamic_cast<COpenGLPointList*>(grid.drawables.find(&list));
  ASSERT_NE(drawable, nullptr);
  EXPECT_EQ(drawable->lineColour, (Colour{1, 0.5f, 0}));
  EXPECT_EQ(drawable->lineWidth, 8);
  // Selected after the list was shown but before it is drawn. The list has four points, yet three
  // spheres are expected while one of them is selected.
  grid.selectedPoint = &list[1];

  test::RecordingCanvas canvas;
  grid.drawables.drawAll(canvas);
  ASSERT_EQ(canvas.primitives.size(), 4u);  // the curve and three spheres
  EXPECT_EQ(canvas.primitives[0], Primitive::LineStrip);
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(canvas.primitives[k], Primitive::Triangles);
    // Six vertices make two triangles, so this is a 7 by 7 division with 294 vertices for each
    // sphere.
    EXPECT_EQ(canvas.vertexCount(k), 7u * 7u * 6u);
  }
  // The spheres have 0.75 of half the pick tolerance as radius, round the points.
  EXPECT_NEAR(distanceBetween(canvas.vertices[canvas.starts[1]], Point3d(0, 0, 0)), 0.75, 1e-9);
  EXPECT_EQ(canvas.vertices.front(), Point3d(0, 0, 0));

  // The flag must also stop the spheres, which are made at each drawing and are not part of the
  // recording.
  drawable->hidden = true;
  test::RecordingCanvas hidden;
  grid.drawables.drawAll(hidden);
  EXPECT_TRUE(hidden.primitives.empty());

  // Showing the list with both flags off removes its entry, so `drawable` must not be used from
  // here on.
  EXPECT_EQ(grid.showPointList(&list, false, false), 0);
  EXPECT_EQ(grid.drawables.find(&list), nullptr);
}

TEST(NetDrawables, AFaceWithoutATrimmedFaceMarksTheCornersOfItsLoop) {
  Qsn::CSurfaceNet net;
  addLattice(net, 2, 2);
  net.updateTopology();
  ASSERT_EQ(net.faces().size(), 1u);
  COpenGLFace drawable(nullptr, {}, nullptr);
  // Points into a face that the net owns, so the net must keep that face until the drawing is
  // done.
  drawable.netFace = &net.faces().front()->loop;
  test::RecordingCanvas canvas;
  // The scale 2 / 300 maps 300 units onto the range -1 to 1. One 300th of the width is therefore 1
  // unit and the arm of a cross reaches 1.5 along x and y, so a stroke is 2 * sqrt(2) * 1.5, about
  // 4.24, long. Two strokes at four corners give the eight primitives.
  canvas.matrix = {2.0 / 300, 0, 0, 0, 0, 2.0 / 300, 0, 0, 0, 0, -0.01, 0, 0, 0, 0, 1};
  drawable.draw(canvas);
  EXPECT_EQ(canvas.primitives.size(), 8u);  // a cross at each of the four corners
  EXPECT_TRUE(canvas.colours.front() == (Colour{0.8f, 0, 0.1f}));
  // Sized by the view that it is drawn on: 1.5 times 1/300 of its width.
  EXPECT_NEAR(distanceBetween(canvas.vertices[0], canvas.vertices[1]), 2 * std::sqrt(2.0) * 1.5,
              1e-9);
}

TEST(NetDrawables, SamplesTakeTheColoursOfTheirValues) {
  CColorCoding coding;
  coding.setRange(-1, 1);
  // Six numbers make a sample: the third is the value that picks the colour and the last three are
  // the position. The second sample thus has value 0.5 and lies at (4, 5, 6).
  const MK::List<float> samples = {0, 0, -1, 1, 2, 3, 0, 0, 0.5f, 4, 5, 6};
  test::RecordingCanvas canvas;
  drawColouredSamples(canvas, samples, coding);
  ASSERT_EQ(canvas.vertices.size(), 2u);
  EXPECT_EQ(canvas.vertices[1], Point3d(4, 5, 6));
  EXPECT_EQ(canvas.colours[1], coding.colourOf(0.5));
  EXPECT_EQ(canvas.pointSizes.front(), 3);
  test::RecordingCanvas odd;
  // Three numbers do not fill a sample, so nothing is drawn.
  drawColouredSamples(odd, {1, 2, 3}, coding);
  EXPECT_TRUE(odd.vertices.empty());
}

}  // namespace

namespace {

TEST(NetDrawables, TheNetShowsTheControlNetsOfThePatchesAlongTheCurrentList) {
  Qsn::CSurfaceNet net;
  addLattice(net, 3, 2);
  net.updateTopology();
  ASSERT_EQ(net.faces().size(), 2u);
  Qsn::Face& face = *net.faces().front();
  // Three control points in each direction, so the control net has three rows and three columns.
  // Only this one of the two faces gets a surface.
  face.surface = std::make_unique<iTorv::NurbsSurf>(knots(2, 2, 0, 1), knots(2, 2, 0, 1));
  const COffset_PointList* along = face.loop.halfEdges.front().polyline;
  // Draws into a new canvas at each call, so the count reflects what the container holds at that
  // moment.
  const auto lineCount = [&] {
    test::RecordingCanvas canvas;
    net.drawables.drawAll(canvas);
    return std::ranges::count(canvas.primitives, Primitive::LineStrip);
  };
  EXPECT_EQ(lineCount(), 0);  // no current list
  // The half edge gives a const pointer; going through the index yields the same list in the form
  // that the setter takes.
  net.setCurrentPointList(net.getPointList(net.indexOf(along)));
  // The test is for at least six because a current list may add its own curve, which is a line
  // strip too.
  const auto shown = lineCount();
  EXPECT_GE(shown, 6);  // three rows and three columns of control points at least
  // A list that the patched face does not run along shows nothing of it.
  for (int k = 0; k < net.listCount(); ++k) {
    const COffset_PointList* list = net.getPointList(k);
    if (std::ranges::none_of(face.loop.halfEdges,
                             [&](const auto& e) { return e.polyline == list; })) {
      net.setCurrentPointList(net.getPointList(k));
      // Takes the list's own curve out of the count, so that 0 speaks for the control nets alone.
      // The outer line beyond the other cell is such a list.
      net.showCurrentPointList(false);
      EXPECT_EQ(lineCount(), 0);
      break;
    }
  }
}

}  // namespace
