#include <algorithm>
#include <cmath>

#include "guide/compute/facet_distances.h"
#include "guide/compute/guide_run.h"
#include "guide/split/reduction_surface.h"

namespace guide_run {

namespace {

// Where the surface reaches across the template and still parts it into no two closed parts, or
// into two that the pins cannot join: another cut may.
QString anotherCutAdvice() {
  return tr(
      "Insert the reduction surface anew with another elevation, which moves the cut and "
      "the pins, or delete it to compute the template without a reduction guide.");
}

// How near the surface that the case's values build must lie to the one the design holds for the
// values to stand for it, in mm: far below any change of the elevation that the search makes.
constexpr double kSameSurface = 0.01;

bool liesOn(const CFlatMesh& mesh, const CFlatMesh& surface) {
  const std::vector<double> distances = vertexDistances(mesh, surface, 2 * kSameSurface);
  return std::ranges::all_of(distances, [](double d) { return d < kSameSurface; });
}

std::unique_ptr<CFlatMesh> surfaceAt(ReductionSurfaceRequest request, int elevation) {
  request.elevationMicrons = elevation;
  auto surface = buildReductionSurface(request);
  if (surface) refineReductionSurface(*surface);
  return surface;
}

QString millimetres(int microns) { return QString::number(microns / 1000.0, 'f', 1); }

}  // namespace

// Into the template and the reduction guide, which pins and sockets join.
std::unique_ptr<CFlatMesh> Run::split(std::unique_ptr<CFlatMesh>& guide) {
  SplitAttempt asked =
      attemptSplit(*guide, *m_snapshot.reductionSurface, m_snapshot.reductionOffset);
  step();
  stopTest();
  // A surface that ends within the template wants another extension, not another elevation.
  const bool elevationMayMend =
      asked.parts.ok() || (asked.parts.uncut.empty() && asked.parts.passesBelow);
  if (const ElevationNeed need = needOf(asked); need != ElevationNeed::holds && elevationMayMend)
    m_elevations = searchElevations(*guide, need);
  skipUnusedSearchSteps();
  if (!asked.parts.ok()) refuseSplit(*guide, asked.parts);
  if (!asked.outcome.ok()) {
    fail(tr("The template could not be split: %1 %2")
             .arg(QString::fromStdString(asked.outcome.failure),
                  elevationChange(anotherCutAdvice())));
  }
  const std::string elevation =
      m_elevations && m_elevations->found
          ? elevationChange({}).toStdString() +
                ", at which the pins hold every piece of the template and every sleeve support "
                "stays"
          : std::string();
  const QString pins = QString::fromStdString(connectorWarning(
      asked.outcome, m_snapshot.connectorImplants, m_snapshot.lowerJaw, elevation));
  if (!pins.isEmpty()) m_warnings.push_back(pins);
  tellUnheldPieces(asked.loose, asked.parts);
  if (const QString verdict = noElevationVerdict(); !verdict.isEmpty())
    m_warnings.push_back(verdict);
  step();
  step();
  guide = std::move(asked.parts.templatePart);
  preview(guide.get());
  return std::move(asked.parts.reductionGuide);
}

Run::SplitAttempt Run::attemptSplit(const CFlatMesh& guide, const CFlatMesh& surface,
                                    int offsetMicrons) const {
  SplitAttempt attempt;
  attempt.parts = splitTemplate(guide, surface);
  stopTest();
  if (!attempt.parts.ok()) return attempt;
  // The parts go together along the working direction; a design without one along the implants.
  Vec3d direction = m_snapshot.workingDirection.value_or(Vec3d());
  if (!m_snapshot.workingDirection) {
    for (const ConnectorImplant& implant : m_snapshot.connectorImplants) direction += implant.axis;
  }
  if (direction.length() > 0) {
    attempt.outcome =
        insertConnectorCones(*attempt.parts.templatePart, *attempt.parts.reductionGuide, surface,
                             m_snapshot.connectorImplants, offsetMicrons / 1000.0,
                             direction.normalized(), m_snapshot.scan.get(), kScanClearance);
    if (!attempt.outcome.ok()) return attempt;
  } else {
    for (std::size_t k = 0; k < m_snapshot.connectorImplants.size(); ++k)
      attempt.outcome.unpinned.push_back(static_cast<int>(k));
  }
  // The template part may come in pieces, each held on the reduction guide by its pins; a piece
  // that no pin holds would come loose from the printed guide.
  attempt.loose = takeOutUnheldPieces(*attempt.parts.templatePart, attempt.outcome.pinsAt);
  for (const int index : m_supported) {
    if (!m_leftOut.contains(index) && holdsSupport(attempt.loose.taken, index).touched &&
        !holdsSupport(*attempt.parts.templatePart, index).touched) {
      attempt.lost.push_back(index);
    }
  }
  return attempt;
}

// A surface too low leaves an implant without a pin or its pin without room in the reduction
// guide; one too high cuts pieces and sleeve supports off what the pins hold.
ElevationNeed Run::needOf(const SplitAttempt& attempt) const {
  const TemplateSplit& parts = attempt.parts;
  if (!parts.ok()) {
    if (!parts.uncut.empty() || !parts.passesBelow) return ElevationNeed::unclear;
    return *parts.passesBelow ? ElevationNeed::larger : ElevationNeed::smaller;
  }
  const ConnectorOutcome& outcome = attempt.outcome;
  if (!outcome.ok() || m_snapshot.connectorImplants.empty()) return ElevationNeed::unclear;
  bool larger = false, smaller = false;
  if (!outcome.unpinned.empty()) {
    if (outcome.leastShift && outcome.mostShift &&
        (*outcome.leastShift > 0) == (*outcome.mostShift > 0)) {
      (*outcome.leastShift > 0 ? larger : smaller) = true;
    } else if (outcome.intoScan > 0) {
      larger = true;
    } else {
      return ElevationNeed::unclear;
    }
  }
  if (!attempt.loose.middles.empty() || !attempt.lost.empty()) smaller = true;
  // Pins that hold none of the pieces.
  if (attempt.loose.pieces > 1 && attempt.loose.held == 0 && !outcome.pinsAt.empty())
    return ElevationNeed::unclear;
  if (larger && smaller) return ElevationNeed::unclear;
  if (larger) return ElevationNeed::larger;
  return smaller ? ElevationNeed::smaller : ElevationNeed::holds;
}

bool Run::maySearchElevations() const {
  return m_snapshot.reductionSurface && m_snapshot.reductionRequest &&
         !m_snapshot.connectorImplants.empty();
}

void Run::skipUnusedSearchSteps() {
  if (!maySearchElevations()) return;
  const int tried = m_elevations ? static_cast<int>(m_elevations->trials.size()) : 0;
  if (tried >= kMostElevationSplits) return;
  m_progress += kMostElevationSplits - tried;
  m_observer.setProgressValue(m_progress);
}

// Each try splits the whole template: the tries are counted, each is a step of the progress, and
// a cancel is honoured after each, also after the one that ends the search, whose answer would
// otherwise go on to a template or a refusal that the user no longer asked for.
std::optional<ElevationSearch> Run::searchElevations(const CFlatMesh& guide, ElevationNeed asked) {
  if (!m_snapshot.reductionRequest || m_snapshot.connectorImplants.empty()) return std::nullopt;
  const auto range = elevationsMeetingTemplate(guide, m_snapshot.connectorImplants);
  if (!range) return std::nullopt;
  const auto held = heldSurfaceRequest();
  if (!held) return std::nullopt;
  const ReductionSurfaceRequest& request = *held;
  ElevationSearch search =
      searchElevation(m_snapshot.reductionOffset, asked, *range, [&](int elevation) {
        const auto surface = surfaceAt(request, elevation);
        const SplitAttempt attempt =
            surface ? attemptSplit(guide, *surface, elevation) : SplitAttempt{};
        step();
        stopTest();
        if (!surface || !attempt.parts.uncut.empty()) ++m_tooShort;
        return surface ? needOf(attempt) : ElevationNeed::unclear;
      });
  logfile::diagnostics() << "reduction surface: " << search.trials.size()
                         << " other elevation(s) tried, "
                         << (search.found ? std::to_string(*search.found) + " µm holds"
                                          : std::string("none holds"))
                         << '\n';
  return search;
}

// Values that no longer build the surface that the design holds, as after the implants moved,
// would name a change of another surface.
std::optional<ReductionSurfaceRequest> Run::heldSurfaceRequest() const {
  if (!m_snapshot.reductionRequest) return std::nullopt;
  const auto rebuilt = surfaceAt(*m_snapshot.reductionRequest, m_snapshot.reductionOffset);
  if (!rebuilt || !liesOn(*rebuilt, *m_snapshot.reductionSurface) ||
      !liesOn(*m_snapshot.reductionSurface, *rebuilt)) {
    logfile::diagnostics() << "the reduction surface is not the one the case's values build: no "
                              "other values are tried\n";
    return std::nullopt;
  }
  ReductionSurfaceRequest request = *m_snapshot.reductionRequest;
  request.elevationMicrons = m_snapshot.reductionOffset;
  return request;
}

// Each try widens the extension by what lies past the surface's sides and moves the offsets out
// by what lies past its ends, each with a margin and to the millimetre, and looks again at what is
// left uncut: a widened surface can bend away from the template, so that a further try reaches.
// An extension too wide to build is brought back halfway to the last that built; where none wider
// builds, what lies past the sides moves the offsets out instead, as at the surface's corners it
// lies past both.
std::optional<ReachingValues> Run::reachingValues(const CFlatMesh& guide,
                                                  std::span<const Point3d> uncut) const {
  constexpr int kMostTries = 6;
  constexpr double kMargin = 1;
  constexpr int kStep = 1000;  // µm: the extension and the offsets are named to the millimetre
  const auto wholeMillimetres = [](double mm) { return static_cast<int>(std::ceil(mm + kMargin)); };
  std::optional<ReductionSurfaceRequest> request = heldSurfaceRequest();
  if (!request) return std::nullopt;
  std::unique_ptr<CFlatMesh> surface = std::make_unique<CFlatMesh>(*m_snapshot.reductionSurface);
  std::vector<Point3d> left(uncut.begin(), uncut.end());
  int built = request->extensionMicrons;
  bool widest = false;
  for (int tries = 1; tries <= kMostTries; ++tries) {
    if (surface) {
      const auto shortfall = reductionShortfall(left, *surface, m_snapshot.arch);
      if (!shortfall || (shortfall->across <= 0 && shortfall->alongArch <= 0)) break;
      if (shortfall->across > 0 && !widest)
        request->extensionMicrons += kStep * wholeMillimetres(shortfall->across);
      const double along =
          widest ? std::max(shortfall->alongArch, shortfall->across) : shortfall->alongArch;
      if (along > 0) {
        const int out = wholeMillimetres(along);
        if (request->prolongation.empty()) request->prolongation.emplace_back(0, 0);
        for (auto& [offset, height] : request->prolongation) offset += out;
      }
    } else if (request->extensionMicrons - built <= kStep) {
      widest = true;
      request->extensionMicrons = built;
      surface = surfaceAt(*request, request->elevationMicrons);
      if (!surface) break;
      continue;
    } else {
      request->extensionMicrons = built + (request->extensionMicrons - built) / 2 / kStep * kStep;
    }
    surface = surfaceAt(*request, request->elevationMicrons);
    logfile::diagnostics() << "reduction surface: tried extension " << request->extensionMicrons
                           << " µm, offsets \"" << offsetsText(request->prolongation).toStdString()
                           << "\"" << (surface ? "" : ": none built") << '\n';
    if (!surface) continue;
    built = request->extensionMicrons;
    left = uncutCorners(guide, *surface);
    if (left.empty()) {
      logfile::diagnostics() << "reduction surface: reaches across the template after " << tries
                             << " tries\n";
      return ReachingValues{request->extensionMicrons, request->prolongation};
    }
  }
  logfile::diagnostics() << "reduction surface: no wider or longer one tried reaches across\n";
  return std::nullopt;
}

void Run::refuseSplit(const CFlatMesh& guide, const TemplateSplit& parts) {
  const CFlatMesh& surface = *m_snapshot.reductionSurface;
  QString why = QString::fromStdString(parts.failure);
  if (!parts.uncut.empty()) {
    const auto reaching = reachingValues(guide, parts.uncut);
    why += ' ' + reductionSurfaceShortAdvice(parts.uncut, surface, m_snapshot.arch,
                                             *m_snapshot.scan, PlaceNaming{m_pieces, labelUp()},
                                             reaching ? &*reaching : nullptr);
  } else if (parts.passesBelow) {
    // On the jaw's side of the template, which lies above the surface in a lower jaw.
    const bool below = *parts.passesBelow;
    const QString side = below == m_snapshot.lowerJaw ? tr("below") : tr("above");
    if (m_elevations && m_elevations->found) {
      why += ' ' + tr("It passes %1 the template: %2, at which the pins hold every piece of the "
                      "template and every sleeve support stays, or delete it to compute the "
                      "template without a reduction guide.")
                       .arg(side, elevationChange({}));
    } else {
      const auto shifts = shiftsIntoTemplate(guide, surface, m_snapshot.connectorImplants,
                                             m_snapshot.reductionOffset / 1000.0);
      why += ' ' + tr("It passes %1 the template: %2, which takes it through the template, or "
                      "delete it to compute the template without a reduction guide.")
                       .arg(side, QString::fromStdString(elevationThroughTemplate(below, shifts)));
      if (const QString verdict = noElevationVerdict(); !verdict.isEmpty()) why += ' ' + verdict;
    }
  } else {
    why += ' ' + anotherCutAdvice();
  }
  fail(tr("The template could not be split: %1").arg(why));
}

QString Run::elevationChange(const QString& otherwise) const {
  if (!m_elevations || !m_elevations->found) return otherwise;
  const int elevation = *m_elevations->found;
  return tr("insert the reduction surface anew with an elevation of %1 mm (%2 µm)")
      .arg(millimetres(elevation))
      .arg(elevation);
}

// Below the highest elevation that wanted more, an implant had no pin or no room for it; above
// the lowest that wanted less, the surface cut off what no pin holds.
QString Run::noElevationVerdict() const {
  if (!m_elevations || m_elevations->found || m_elevations->trials.empty()) return {};
  const std::vector<ElevationTrial>& trials = m_elevations->trials;
  const auto [lowest, highest] = std::ranges::minmax(trials, {}, &ElevationTrial::elevation);
  QString verdict =
      tr("No elevation of the reduction surface from %1 to %2 mm that was tried (%n split(s)) "
         "gives a template whose pins hold every piece and every sleeve support.",
         nullptr, static_cast<int>(trials.size()))
          .arg(millimetres(lowest.elevation), millimetres(highest.elevation));
  std::optional<int> tooLow, tooHigh;
  for (const ElevationTrial& trial : trials) {
    if (trial.need == ElevationNeed::larger)
      tooLow = std::max(tooLow.value_or(trial.elevation), trial.elevation);
    if (trial.need == ElevationNeed::smaller)
      tooHigh = std::min(tooHigh.value_or(trial.elevation), trial.elevation);
  }
  if (tooLow && tooHigh && *tooLow < *tooHigh) {
    verdict += ' ' + tr("At %1 mm an implant is still without a pin, at %2 mm the surface already "
                        "cuts off what no pin holds.")
                         .arg(millimetres(*tooLow), millimetres(*tooHigh));
  }
  // A surface too short for the template there wants to reach further before any elevation can.
  if (m_tooShort > 0) {
    verdict += ' ' + tr("At %n of them it ends within the template: insert it anew with a larger "
                        "extension and with a list of offsets that prolongs it further along the "
                        "arch, and calculate again for the elevation to use.",
                        nullptr, m_tooShort);
  }
  return verdict + ' ' +
         (m_tooShort > 0 ? tr("Else join what it cuts off to the sleeve supports above it with an "
                              "arch or a clamp, or delete the reduction surface to compute the "
                              "template without a reduction guide.")
                         : tr("Join what it cuts off to the sleeve supports above it with an arch "
                              "or a clamp, or delete the reduction surface to compute the "
                              "template without a reduction guide."));
}

void Run::tellUnheldPieces(const UnheldPieces& loose, const TemplateSplit& parts) {
  if (!loose.middles.empty()) {
    // Pieces that read alike are one place to the user.
    std::vector<QString> places;
    for (const Point3d& middle : loose.middles) {
      const QString name = placeName(middle, *m_snapshot.scan, PlaceNaming{m_pieces, labelUp()});
      if (std::ranges::find(places, name) == places.end()) places.push_back(name);
    }
    const std::vector<QString> names(
        places.begin(), places.begin() + std::min<std::ptrdiff_t>(places.size(), kNamedPlaces));
    m_warnings.push_back(
        tr("The reduction surface cuts %n piece(s) off the template that no pin holds on the "
           "reduction guide, %1: they were left out, as they would come loose. To keep them, %2.",
           nullptr, static_cast<int>(loose.middles.size()))
            .arg(listedPlaces(names, places.size()),
                 elevationChange(tr("insert the reduction surface anew with a smaller elevation, "
                                    "so that what joins them to the rest of the template passes "
                                    "above it"))));
    leaveOutSleevesIn(loose.taken, *parts.templatePart, *parts.reductionGuide);
  } else if (loose.pieces > 1 && loose.held == 0) {
    m_warnings.push_back(tr("The reduction surface cuts the template into %n pieces that no pin "
                            "holds on the reduction guide: each would come loose from it. %1",
                            nullptr, loose.pieces)
                             .arg(elevationChange(anotherCutAdvice())));
  }
}

// A sleeve support that lay on the pieces taken out and not on what the template kept lost its
// part above the reduction surface with them: where the reduction guide holds none of it either,
// its sleeve is left out, as where the support is cut off before the split, else the guide alone
// holds the sleeve. Either is told with the implant.
void Run::leaveOutSleevesIn(const CFlatMesh& taken, const CFlatMesh& kept,
                            const CFlatMesh& reductionGuide) {
  QStringList lost, guideAlone;
  for (const int index : m_supported) {
    if (m_leftOut.contains(index) || !holdsSupport(taken, index).touched ||
        holdsSupport(kept, index).touched) {
      continue;
    }
    const QString name = sleeveSupportName(implantAt(index));
    if (holdsSupport(reductionGuide, index).touched) {
      guideAlone.push_back(name);
      continue;
    }
    m_leftOut.insert(index);
    lost.push_back(name);
  }
  const QString lower =
      elevationChange(tr("insert the reduction surface anew with a smaller "
                         "elevation"));
  if (!lost.isEmpty() &&
      std::ranges::all_of(m_supported, [&](int index) { return m_leftOut.contains(index); })) {
    QString change =
        elevationChange(tr("insert the reduction surface anew with a smaller "
                           "elevation, so that what joins the sleeve supports to the "
                           "pins passes above it"));
    change[0] = change[0].toUpper();
    const QString verdict = noElevationVerdict();
    fail(tr("The template could not be split: the reduction surface cuts every sleeve support off "
            "what the pins hold, and without a sleeve the template guides no drill. %1.%2")
             .arg(change, verdict.isEmpty() ? QString() : ' ' + verdict));
  }
  // The list of names begins the sentence; what to change follows it, worded for one or several.
  const auto tell = [this](const QStringList& names, const QString& one, const QString& several,
                           const QString& changeOne, const QString& changeSeveral) {
    if (names.isEmpty()) return;
    QString listed = listedNames(names);
    listed[0] = listed[0].toUpper();
    m_warnings.push_back(names.size() == 1 ? one.arg(listed, changeOne)
                                           : several.arg(listed, changeSeveral));
  };
  tell(lost,
       tr("%1 went with them, and no pin holds it: the template guides no drill there. To keep "
          "it, %2."),
       tr("%1 went with them, and no pin holds them: the template guides no drill there. To keep "
          "them, %2."),
       elevationChange(
           tr("insert the reduction surface anew with a smaller elevation, so that what joins it "
              "to the rest of the template passes above it")),
       elevationChange(
           tr("insert the reduction surface anew with a smaller elevation, so that what joins "
              "them to the rest of the template passes above it")));
  tell(guideAlone,
       tr("%1 lost what stood above the reduction surface with them: only the reduction guide "
          "holds its sleeve. To keep it, %2."),
       tr("%1 lost what stood above the reduction surface with them: only the reduction guide "
          "holds their sleeves. To keep them, %2."),
       lower, lower);
}

}  // namespace guide_run
