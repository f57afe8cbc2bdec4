// The 3-D view's casts of the CT while the user's input goes on.
#include "tests/planning/render_bursts.h"
#include "volume/cast_volume_mapper.h"

namespace test {
namespace {

// Under a software renderer a cast of the 3-D view in full takes seconds, and the input that comes
// meanwhile waits for it. While the input goes on the view is drawn in draft, which the volume's
// mapper samples coarser, and in full once it pauses.
class InteractiveVolume : public RenderBursts {
 protected:
  static constexpr qint64 kFullMs = 2000, kDraftMs = 200;

  static vtkSmartVolumeMapper* mapperOf(CTarveluneView& view) {
    vtkVolumeCollection* volumes = view.getRenderer()->GetVolumes();
    vtkVolume* shown = vtkVolume::SafeDownCast(volumes->GetLastProp());
    return shown ? vtkSmartVolumeMapper::SafeDownCast(shown->GetMapper()) : nullptr;
  }

  /// Each cast of the 3-D view, in full or in draft as the volume's mapper sees the window's
  /// rate, takes its time on the hand clock, inside the view's render as a machine's would.
  struct Casts {
    Casts(HandClock& clock, CTarveluneView& view, qint64 fullMs = kFullMs)
        : clock(clock), window(*view.getRenderWindow()), mapper(mapperOf(view)), fullMs(fullMs) {
      observer->SetClientData(this);
      observer->SetCallback([](vtkObject*, unsigned long, void* data, void*) {
        auto& casts = *static_cast<Casts*>(data);
        const bool draft =
            casts.window.GetDesiredUpdateRate() >= casts.mapper->GetInteractiveUpdateRate();
        casts.drawn.push_back({casts.clock.now(), draft});
        casts.clock.pass(draft ? kDraftMs : casts.fullMs);
      });
      tag = window.AddObserver(vtkCommand::StartEvent, observer);
    }
    ~Casts() { window.RemoveObserver(tag); }

    struct Cast {
      qint64 at;
      bool draft;
    };
    std::vector<bool> drafts() const {
      std::vector<bool> kinds;
      for (const Cast& cast : drawn) kinds.push_back(cast.draft);
      return kinds;
    }

    HandClock& clock;
    vtkRenderWindow& window;
    vtkSmartVolumeMapper* mapper = nullptr;
    qint64 fullMs;
    vtkNew<vtkCallbackCommand> observer;
    unsigned long tag = 0;
    std::vector<Cast> drawn;
  };
};

TEST_F(InteractiveVolume, InputThatGoesOnIsDrawnInDraftAndOnceInFullWhenItPauses) {
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  struct Use {
    const char* name;
    /// After a first cast in full, at 1000: the input from 3000 to 4000 at the latest.
    std::function<void(std::vector<HandClock::Input>&)> add;
    /// When the last cast, in full, begins: at the release that ends a turn of the mouse; after
    /// the wheel's last step, a pause as long as a cast in full, at most the longest.
    qint64 fullFrom;
  };
  const qint64 wheelPause = std::min<qint64>(kFullMs, RefreshQueue::kLongestDraftPauseMs);
  const Use uses[] = {
      {"a turn of the view by the mouse, a move every 20 ms",
       [&](std::vector<HandClock::Input>& inputs) {
         inputs.push_back({3000, [&](ulong) {
                             mouse(volume, QEvent::MouseButtonPress, from, {}, Qt::LeftButton);
                           }});
         for (int move = 1; move <= 49; ++move) {
           inputs.push_back({3000 + 20 * move, [&, move](ulong) {
                               mouse(volume, QEvent::MouseMove, from + QPoint(move, 0), {},
                                     Qt::LeftButton);
                             }});
         }
         inputs.push_back({4000, [&](ulong) {
                             QMouseEvent release(QEvent::MouseButtonRelease, from + QPoint(50, 0),
                                                 Qt::LeftButton, Qt::NoButton, {});
                             QCoreApplication::sendEvent(volume.getRenderWidget(), &release);
                           }});
       },
       4000},
      {"a turn of the wheel, a step every 50 ms",
       [&](std::vector<HandClock::Input>& inputs) {
         for (int step = 0; step <= 20; ++step) {
           inputs.push_back(
               {3000 + 50 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
         }
       },
       4000 + wheelPause},
      // Each step comes after the queue's pause between the steps of one turn and after its draft,
      // but sooner than a cast in full: none is drawn in full until the turn rests, or each step
      // would wait for one.
      {"a slow turn of the wheel, a step every 400 ms",
       [&](std::vector<HandClock::Input>& inputs) {
         for (int step = 0; step <= 2; ++step) {
           inputs.push_back(
               {3000 + 400 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
         }
       },
       3800 + wheelPause},
  };
  ASSERT_NE(mapperOf(volume), nullptr) << "the phantom's volume is shown";
  for (const Use& use : uses) {
    SCOPED_TRACE(use.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    // The cast at 1000, while no input goes on, tells how long one in full takes.
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
    // How long each input waited for the loop.
    qint64 longestWait = 0;
    use.add(inputs);
    for (HandClock::Input& input : inputs) {
      input.send = [&clock, &longestWait, at = input.at, send = input.send](ulong stamp) {
        longestWait = std::max(longestWait, clock.now() - at);
        send(stamp);
      };
    }
    clock.play(inputs);
    ASSERT_GE(casts.drawn.size(), 3u);
    EXPECT_FALSE(casts.drawn.front().draft) << "while no input went on";
    EXPECT_EQ(std::ranges::count(casts.drafts(), false), 2) << "at the first cast and the last";
    EXPECT_FALSE(casts.drawn.back().draft);
    EXPECT_GE(casts.drawn.back().at, use.fullFrom);
    // Later by the draft that the last input waited for at the most.
    EXPECT_LE(casts.drawn.back().at, use.fullFrom + kDraftMs);
    EXPECT_LE(longestWait, kDraftMs) << "the input waited for a draft at the most";
    EXPECT_EQ(renders, int(requests.threeD)) << "renders past the queue";
  }
}

// A machine that casts the view in full quickly never draws it in draft: not even at the length
// from which a cast is slow.
TEST_F(InteractiveVolume, AQuickCastIsAlwaysInFull) {
  settle();
  HandClock clock(doc.ui());
  Casts quick(clock, volume, RefreshQueue::kSlowCastMs);
  std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
  for (int step = 0; step <= 10; ++step) {
    inputs.push_back({3000 + 50 * step, [&](ulong stamp) { wheelStep(volume, stamp, true); }});
  }
  bool drafted = false;
  const auto connection = QObject::connect(&doc.ui(), &RefreshQueue::due, [&](Refreshes parts) {
    drafted |= parts.testFlag(Refresh::Render3D) && doc.ui().drafting3D();
  });
  clock.play(inputs);
  QObject::disconnect(connection);
  EXPECT_GE(quick.drawn.size(), 3u);
  EXPECT_THAT(quick.drafts(), testing::Each(false));
  EXPECT_FALSE(drafted);
}

// A quick drag is released while a draft holds the loop, so the release waits for it: it still
// ends the input, and the view is cast in full straight after it, with no draft between.
class ReleaseCastsInFull : public InteractiveVolume {};

TEST_F(ReleaseCastsInFull, AfterAShortQuickDrag) {
  const QPoint from(volume.getRenderWidget()->width() / 2, volume.getRenderWidget()->height() / 2);
  struct Drag {
    const char* name;
    /// Moves 10 ms apart from 3010 on, the release 10 ms after the last.
    int moves;
    /// Moves of the mouse with no button held after the release, 10 ms apart.
    int movesAfter;
  };
  for (const Drag& drag : {Drag{"moves for 100 ms", 10, 0}, Drag{"moves for 40 ms", 4, 0},
                           Drag{"the hand moves on after the release", 10, 5}}) {
    SCOPED_TRACE(drag.name);
    settle();
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }},
                                            {3000, [&](ulong stamp) {
                                               mouse(volume, QEvent::MouseButtonPress, from, {},
                                                     Qt::LeftButton, stamp);
                                             }}};
    for (int move = 1; move <= drag.moves; ++move) {
      inputs.push_back({3000 + 10 * move, [&, move](ulong stamp) {
                          mouse(volume, QEvent::MouseMove, from + QPoint(3 * move, 0), {},
                                Qt::LeftButton, stamp);
                        }});
    }
    const qint64 releasedAt = 3010 + 10 * drag.moves;
    qint64 releaseTaken = -1;
    const QPoint to = from + QPoint(3 * drag.moves, 0);
    inputs.push_back({releasedAt, [&](ulong stamp) {
                        releaseTaken = clock.now();
                        mouse(volume, QEvent::MouseButtonRelease, to, {}, Qt::LeftButton, stamp);
                      }});
    for (int move = 1; move <= drag.movesAfter; ++move) {
      inputs.push_back({releasedAt + 10 * move, [&, move](ulong stamp) {
                          mouse(volume, QEvent::MouseMove, to + QPoint(0, move), {}, Qt::NoButton,
                                stamp);
                        }});
    }
    clock.play(inputs);
    ASSERT_GT(releaseTaken, releasedAt) << "the release waited for a draft";
    std::vector<bool> afterRelease;
    qint64 fullAt = -1;
    for (const Casts::Cast& cast : casts.drawn) {
      if (cast.at < releaseTaken) continue;
      afterRelease.push_back(cast.draft);
      if (!cast.draft && fullAt < 0) fullAt = cast.at;
    }
    EXPECT_THAT(afterRelease, testing::ElementsAre(false)) << "one cast, in full";
    EXPECT_LE(fullAt, releaseTaken + RefreshQueue::kFrameMs) << "straight after the release";
    EXPECT_EQ(renders, int(requests.threeD)) << "renders past the queue";
  }
}

// A draft of the 3-D view casts at most a tenth of the rays of a cast in full, each sampled alike,
// however far the view is zoomed into the CT; the mapper's own choice by the time of the renders
// before it came to a quarter. The cast in full after the drafts is at full resolution again.
class BoundedCasts : public InteractiveVolume {
 protected:
  /// What the mapper was asked for at the start of each cast of the view.
  struct Samplings {
    explicit Samplings(CTarveluneView& view)
        : window(*view.getRenderWindow()), mapper(CastVolumeMapper::SafeDownCast(mapperOf(view))) {
      observer->SetClientData(this);
      observer->SetCallback([](vtkObject*, unsigned long, void* data, void*) {
        auto& samplings = *static_cast<Samplings*>(data);
        samplings.asked.push_back({samplings.mapper->sampling(),
                                   samplings.mapper->GetSampleDistance(),
                                   samplings.mapper->isDraft()});
      });
      tag = window.AddObserver(vtkCommand::StartEvent, observer);
    }
    ~Samplings() { window.RemoveObserver(tag); }

    struct Asked {
      CastVolumeMapper::Sampling sampling;
      float sampleDistance;
      bool draft;
    };
    vtkRenderWindow& window;
    CastVolumeMapper* mapper;
    vtkNew<vtkCallbackCommand> observer;
    unsigned long tag = 0;
    std::vector<Asked> asked;
  };
};

TEST_F(BoundedCasts, ADraftCastsATenthOfTheRaysHoweverFarTheViewIsZoomed) {
  ASSERT_NE(CastVolumeMapper::SafeDownCast(mapperOf(volume)), nullptr);
  vtkCamera& camera = *volume.getRenderer()->GetActiveCamera();
  for (const double zoom : {1.0, 4.0, 16.0}) {
    SCOPED_TRACE(zoom);
    settle();
    camera.Zoom(zoom);
    HandClock clock(doc.ui());
    Casts casts(clock, volume);
    Samplings samplings(volume);
    // A cast in full, then a turn of the wheel that goes on longer than it.
    std::vector<HandClock::Input> inputs = {{1000, [&](ulong) { volume.requestRender(); }}};
    for (int step = 0; step <= 20; ++step) {
      inputs.push_back(
          {3000 + 50 * step, [&, step](ulong stamp) { wheelStep(volume, stamp, step % 2); }});
    }
    clock.play(inputs);
    ASSERT_EQ(samplings.asked.size(), casts.drawn.size());
    ASSERT_GE(std::ranges::count(casts.drafts(), true), 1) << "drafts while the wheel turned";
    ASSERT_FALSE(casts.drawn.back().draft);
    const Samplings::Asked& full = samplings.asked.front();
    EXPECT_FALSE(full.draft);
    for (std::size_t cast = 0; cast < casts.drawn.size(); ++cast) {
      SCOPED_TRACE(cast);
      const Samplings::Asked& asked = samplings.asked[cast];
      EXPECT_EQ(asked.draft, casts.drawn[cast].draft) << "the mapper knows a draft by the rate";
      EXPECT_EQ(asked.sampleDistance, full.sampleDistance) << "along the rays as in full";
      if (!asked.draft) {
        EXPECT_EQ(asked.sampling.imageSampleDistance, 1.0f);
        EXPECT_EQ(asked.sampling.softwareImageSampleDistance, 1.0f);
        continue;
      }
      EXPECT_FALSE(asked.sampling.adjustedByTime);
      for (const float distance :
           {asked.sampling.imageSampleDistance, asked.sampling.softwareImageSampleDistance}) {
        EXPECT_LE(1.0 / (distance * distance), 0.1) << "the share of the rays in full";
      }
    }
  }
  // A picture taken of the view after the drafts is in full.
  EXPECT_FALSE(CastVolumeMapper::SafeDownCast(mapperOf(volume))->isDraft());
}

}  // namespace
}  // namespace test
