#pragma once

#include <optional>

#include <vtkSmartPointer.h>

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "anatomy/nerves/nerve_clearance.h"
#include "planning/hooks.h"
#include "widgets/nerves/nerve_widget_host.h"

class CNerveCollisionDetector;
class CTarveluneDoc;
class CTarveluneView;
class QProgressDialog;
class oxaNerve;
class oxaNerveWidget;
struct ON_Xform;

/// The case's two nerve canals, their widgets in the four views, their tracking, and the check of
/// implants against them.
class NerveCanals final : public INerveWidgetHost {
 public:
  explicit NerveCanals(CTarveluneDoc& doc);
  ~NerveCanals();

  /// The nerve of that side in the current version, made when missing. Any side but 1 is left.
  oxaNerve* getNerve(int side);
  /// The same without making one.
  oxaNerve* findNerve(int side) const;

  /// Makes the widgets of both sides in every view there is, bound to the nerves, and shows or
  /// hides them as the display says.
  void attachNerveWidgets();
  void removeNerveWidgets();
  /// Binds each widget to the nerve of its side that the current version has.
  void refreshNerveWidgets();
  /// Control ends every insertion hint.
  void clearInsertHints();
  /// The markers of that side's nerve; 0 without one.
  int markerCount(int side) const;
  /// Deletes the activated marker of each shown nerve, asking first where that takes the canal.
  bool deleteActiveMarkers(bool ask);
  /// Carries out a partner's edit of a canal as an undo step of this side, through the widget of
  /// the view and side that it names. False for null, or where there is no such widget. As for
  /// every replay of the partner's, the caller holds the remote sending off meanwhile.
  bool applyRemoteNerveEdit(const RCNerveCommand* edit);

  /// Checks the implant in that position, and every other implant where it stands, against both
  /// canals on the worker thread. The result goes to the info window; a check asked for while one
  /// runs follows it. False, with nothing started, when the id is of no implant.
  bool startCollisionCheck(const ON_UUID& implant, const ON_Xform& placement);
  /// The same while the lower jaw is planned, for an object of any kind that was moved.
  bool checkMovedObject(const ON_UUID& object, const ON_Xform& placement);
  /// Checks every implant where it stands while the lower jaw is planned: after a canal changed,
  /// a case was read, or an implant went. With no implant left, the warning goes.
  bool recheckImplants();
  CNerveCollisionDetector& detector() const { return *m_detector; }
  /// The dialog of the tracking that runs; null when none runs.
  QProgressDialog* trackingProgress() const;
  /// Stops the tracking that runs, which then leaves the canal as it was. False when none runs.
  bool cancelTracking();
  /// A sentence for each stretch of either canal, or of the canal of `side` alone, that its
  /// tracking could not follow, where its course is a guess: for a plan.
  QStringList uncertainCanalTexts(std::optional<int> side = std::nullopt) const;
  /// The last tracking's closing words, as its dialog shows them: the points found, or the failure.
  const QString& trackingResult() const { return m_trackingResult; }
  /// The plain values that the check works on: each implant's safety zone, the one with `moved`
  /// in `placement` and every other where it stands, and both canals.
  std::vector<NerveClearanceRequest> snapshotOfImplants(const ON_UUID* moved = nullptr,
                                                        const ON_Xform* placement = nullptr) const;
  /// The text for the info window, or empty to hide it: a line for each implant that touches a
  /// canal, comes within half a millimetre of one, or could not be checked, with its figure; and
  /// one for each canal that comes nearest to an implant where its course is a guess, and one for
  /// each implant on whose side no canal is marked.
  /// `implantName` names an implant of the case, or gives an empty text for one that is gone.
  static QString reportText(const std::vector<NerveClearanceReport>& reports,
                            const std::function<QString(const ON_UUID&)>& implantName);

  /// An implant whose safety cylinder or drill path reaches into a canal, to which a canal comes
  /// nearest where its course is a guess, or on whose side no canal is marked.
  struct Contact {
    ON_UUID implant;
    QString implantName;
    int side = 0;
    /// From the canal's wall; 0 or less where it reaches in.
    double clearance = 0;
    bool inDrillPath = false;
    /// It takes in the canal's middle: the clearance then says only that it reaches that far.
    bool reachesCentre = false;
    /// Measured to a course that was guessed, not found, which the canal need not follow.
    bool onGuessedCourse = false;
    /// No canal is marked on the implant's side, `side`: nothing is known of its distance to
    /// that nerve, and no figure is given.
    bool noCanalMarked = false;
  };
  /// Every implant of the current version that reaches into a canal where it stands, that a
  /// canal comes nearest to on a guessed course, or that lies on a side of the lower jaw whose
  /// canal is not marked, measured here and now: what goes into a plan or an approval must not
  /// wait for the worker's check. In either jaw, for any canal with a curve.
  std::vector<Contact> contactsNow() const;
  /// A sentence that names the implant, the nerve and how far it reaches into the canal, and
  /// whether the canal's course is a guess there; for one clear of a guessed course, that it may
  /// run nearer than the clearance.
  static QString contactText(const Contact& contact);
  /// A sentence for each contact, or for each of `implant`'s.
  static QStringList contactTexts(const std::vector<Contact>& contacts,
                                  const ON_UUID* implant = nullptr);
  QStringList contactTextsNow() const { return contactTexts(contactsNow()); }

  /// What other checks of the implants add to the info window below the nerves' lines.
  Hooks<QStringList&> moreInfoLines;
  /// Shows the last check's lines and those of `moreInfoLines` in the info window, or hides it
  /// when there are none.
  void showReport();

  // INerveWidgetHost
  Edition edition() const override;
  oxaNerveWidget* nerveWidget(ViewType view, int side) override;
  void pushNerveEdit(oxaNerveWidget& widget, const RCNerveCommand& command) override;
  void recordNerveEdit(oxaNerveWidget& widget, const RCNerveCommand& command) override;
  void clearUndoStack() override;
  NerveTrack trackNerve(const Point3d& start, const Point3d& end) override;
  void tellTrackingResult(const NerveTrack& track) override;
  std::shared_ptr<const CParametricGeometry> biteSplineCurve() override;
  void moveSlicesToPoint(const Point3d& point) override;
  void renderAllViews() override;
  void updateMiddleToolbars() override;
  bool confirmDeleteLastMarkers() override;
  void sendRemoteNerveCommand(const RCNerveCommand& command, bool throttle) override;
  void trackedPathRefused(const QString& reason) override;
  void canalChanged(int side) override;

 private:
  /// The nerve step and its two canal sub-steps.
  void addStepCommands();
  /// As the info window names an implant: its tooth in the case's notation, else its name; empty
  /// for one that is gone.
  QString implantName(const ON_UUID& id) const;

  CTarveluneDoc& m_doc;
  std::unique_ptr<CNerveCollisionDetector> m_detector;
  std::vector<vtkSmartPointer<oxaNerveWidget>> m_widgets;
  QPointer<QProgressDialog> m_trackingProgress;
  /// The dialog of the last tracking while it still shows the result.
  QPointer<QProgressDialog> m_finishedProgress;
  QString m_trackingResult;
};
