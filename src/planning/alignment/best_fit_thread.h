#pragma once

#include <vtkSmartPointer.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "kernel/archive/uuid.h"
#include "kernel/archive/xform.h"
#include "kernel/base/box.h"
#include "kernel/base/interval.h"
#include "kernel/base/vertex.h"
#include "planning/alignment/pass_pacer.h"
#include "registration/iso_level_fit.h"
#include "widgets/image/window_level.h"

class CFlatMesh;
class CTarveluneDoc;
namespace iTorv {
class NurbsSurf;
}
class DlgFitControl;
class vtkImageData;

/// What a fit of a surface to the CT's grey level needs, taken on the GUI thread.
struct FitJob {
  ON_UUID objectId = {};
  /// In the object's own coordinates.
  std::shared_ptr<const CFlatMesh> mesh;
  /// An implant's smooth turned surface, in its own coordinates, which is fitted in place of the
  /// mesh; null for other objects and where none could be made.
  std::shared_ptr<const iTorv::NurbsSurf> surface;
  /// Kept alive and unchanged while the fit reads it.
  vtkSmartPointer<vtkImageData> image;
  ON_Xform start = ON_Xform::Identity();
  /// The object's "dBestfitLevel", which only a fit that succeeded stores; without one the first
  /// run searches for the level.
  std::optional<int> storedLevel;
  /// The stored level is the one on which a fit of the object came to rest in this session: a
  /// run that does not land from it does not search again.
  bool levelConfirmed = false;
  /// In the object's own coordinates; the fit keeps to the facets around them.
  std::vector<Point3d> pickedPoints;
  /// The user placed the object on its image, by picked points, point pairs or by hand: a scan
  /// that then misses the CT about its teeth does not match the CT there.
  bool startMatched = false;
  /// The jaw's reference brick or the partner's body, which the CT shows whole: it is looked for
  /// farther, and its fit counts only where nearly all of its surface came to lie on the level.
  bool wholeBody = false;
  /// Of a scan in a CT of both jaws: where the other jaw begins, which its capture does not see.
  std::optional<doFitMesh::OtherJaw> otherJaw;
  /// Where the first run looks for where the rows of teeth part (`findJawSplit`), which then sets
  /// `otherJaw`: in a CT of 600 x 600 x 450 voxels that takes half a second, which the window
  /// does not wait for. The case is the upper jaw where `upperCase`.
  std::optional<Box3d> splitRegion;
  bool upperCase = false;
  /// The slices' window and level, which the fit changes and gives back.
  GreyWindow window;
  Interval fullRange;
  Interval displayRange;
};

/// One fit of a surface to the volume, with its control dialog: each run goes on a worker thread
/// and moves the object as its passes go; the user then accepts, which makes the whole fit one undo
/// step, or cancels, which puts the object back where the first run found it.
///
/// The object deletes itself later once the user has decided. Destroying it while a run goes on
/// stops the run and waits for it.
class CBestFitThread : public QObject {
  Q_OBJECT

 public:
  CBestFitThread(CTarveluneDoc& doc, FitJob job, QWidget* dialogParent);
  ~CBestFitThread() override;

  DlgFitControl& dialog() const { return *m_dialog; }
  bool isRunning() const { return m_running; }
  /// The last run's thread has ended; its result may still wait for the window's loop.
  bool workerFinished() const { return m_workerFinished; }
  /// Whether the last run came to rest on the level.
  bool fitOK() const { return m_fitOK; }
  /// Why the last run did not, for the user; empty after a stop or without a reason.
  const QString& failureReason() const { return m_failureReason; }
  const ON_UUID& objectId() const { return m_job.objectId; }
  /// How many passes the runs have shown, and how many they ran.
  const PassPacer& pacer() const { return m_pacer; }
  int passesRun() const { return m_passesRun; }
  /// Whether the fit takes the object's smooth turned surface in place of its mesh.
  bool fitsTurnedSurface() const { return m_job.surface != nullptr; }
  /// In a CT of both jaws, where the other jaw begins, as the first run found it; none until that
  /// run has ended, and none where the rows of teeth cannot be told apart.
  const std::optional<doFitMesh::OtherJaw>& otherJaw() const { return m_job.otherJaw; }

  void terminateFit() { m_terminate = true; }
  /// Another run from where the object is, at the dialog's level.
  void restart();

 signals:
  void calculationStarted();
  /// After a run, on the GUI thread.
  void FitTerminate(bool fitOK);

 private:
  void run(doFitMesh::Task task);
  /// Throws std::system_error where the thread cannot start.
  void startWorker(doFitMesh::Task task, std::optional<Box3d> splitRegion);
  /// Ends a run whose thread could not start.
  void notStarted();
  void handleFinish(const doFitMesh::Result& result, const ON_Xform& runStart,
                    std::optional<doFitMesh::OtherJaw> otherJaw);
  void showPass(const ON_Xform& placement);
  void storeLevel(int level);
  void placeObject(const ON_Xform& placement);
  std::optional<ON_Xform> currentPlacement() const;
  void accept();
  void reject();
  void setLevelRange();

  CTarveluneDoc& m_doc;
  FitJob m_job;
  std::unique_ptr<DlgFitControl> m_dialog;
  std::thread m_worker;
  PassPacer m_pacer;
  int m_passesRun = 0;
  std::atomic<bool> m_terminate = false;
  std::atomic<bool> m_workerFinished = false;
  bool m_running = false;
  bool m_fitOK = false;
  QString m_failureReason;
  /// The last run's reason says itself what to do: its thread could not start, or its scan
  /// matched nothing where the user had placed it.
  bool m_reasonIsWhole = false;
  /// The user has typed a level for the runs.
  bool m_levelChosen = false;
  /// The user has cancelled during a run; the end of the run puts the object back.
  bool m_closing = false;
  /// A run that counted carried the scans made on the partner's body along.
  bool m_followersMoved = false;
  /// The next run searches for the level: none was stored or chosen, and no run has succeeded.
  bool m_levelPending = false;
  /// The level is the stored one, which an earlier build may have kept from a fit that failed: a
  /// run that cannot land from it searches again.
  bool m_levelFromStore = false;
};
