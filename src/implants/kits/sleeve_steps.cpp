// How each kit lets its sleeve move along the axis and change its length and radii.

#include "implants/kits/drill_offset_table.h"
#include "implants/kits/kit_checks.h"
#include "implants/kits/kit_sleeves.h"
#include "implants/kits/kit_table.h"
#include "implants/kits/maker_conditions.h"

namespace {

using namespace oxaSurgicalKit;
using catalogue::isSameSize;
using catalogue::kSizeTolerance;
using catalogue::toMicrometres;
using Facts = const ImplantFacts&;

/// Where a step leads. A rule that cannot make it answers `stay`.
struct Step {
  double distance;
  double length;
};
using StepRule = Step(Facts, int direction);

// The default for the ignored direction lets this serve both as a rule in the tables and as the
// plain answer `stay(f)` inside other rules.
Step stay(Facts f, int = 0) { return {f.sleeve.distance, f.sleeve.length}; }

Step moveTo(Facts f, double distance) { return {distance, f.sleeve.length}; }

// The direction is not clamped here, so it also scales the step: 1 moves by 0.1 mm, -3 by 0.3 mm
// back.
Step moveFreely(Facts f, int direction) { return moveTo(f, f.sleeve.distance + 0.1 * direction); }

// Both bounds are widened by the size tolerance, so a value that rounding has pushed just past a
// limit still counts as on it.
bool isWithin(double value, double least, double most) {
  return value > least - kSizeTolerance && value < most + kSizeTolerance;
}

/// To the neighbour among ascending distances, or with direction 0 to the nearest.
Step moveAmong(Facts f, const std::vector<double>& distances, int direction) {
  const double current = f.sleeve.distance;
  Step step = stay(f);
  double least = HUGE_VAL;
  for (const double distance : distances) {
    const double gap = std::abs(distance - current);
    // With a direction, a candidate must lie at least the tolerance ahead; otherwise the place
    // where the sleeve already sits would be its own neighbour and the step would go nowhere.
    const bool isAhead = direction == 0 || (distance - current) * direction >= kSizeTolerance;
    // Callers subtract lengths from fixed totals and may pass negative distances, which are
    // skipped here. The margin of 1e-9 lets the earlier candidate win a tie: from 4 with direction
    // 0, the list 3, 5 gives 3. If nothing qualifies, the step stays.
    if (distance >= 0 && isAhead && gap < least - 1e-9) {
      step = moveTo(f, distance);
      least = gap;
    }
  }
  return step;
}

/// By 2 mm, and onto the nearest of three places that far apart unless it lands midway.
double moveOnGrid(Facts f, int direction, double first) {
  // The clamp comes before the snap, so the result lies between `first` and `first + 4`. Direction
  // 0 adds nothing but still snaps: with `first` 2, a distance of 2.5 becomes 2.
  const double moved =
      std::clamp(f.sleeve.distance + 2 * std::clamp(direction, -1, 1), first, first + 4);
  // With `first` 2, a step up from 2.5 lands on 4.5 and snaps to 4. A step up from 3 lands on 5,
  // exactly 1 mm from both 4 and 6, and stays at 5.
  const double nearest = first + 2 * std::round((moved - first) / 2);
  return std::abs(nearest - moved) < 1 ? nearest : moved;
}

/// Sleeves of 4, 7 and 10 mm under a drill of 23 mm. Length and distance change together or not at
/// all, or the drill would go 3 mm too deep or not deep enough.
Step nextTravexSleeve(Facts f, int direction) {
  // The direction is that of the sleeve's length, and values other than 1 and -1 change nothing.
  // The thresholds 8.5 and 5.5 lie midway between two sleeves, so a length that is not exactly 4,
  // 7 or 10 still leads to one of them.
  const double current = f.sleeve.length;
  double length = 0;
  if (direction == 1 && current < 10) {
    length = current + 3 < 8.5 ? 7 : 10;
  } else if (direction == -1 && current > 4) {
    length = current - 3 < 5.5 ? 4 : 7;
  } else {
    return stay(f);
  }
  // The distance is what the drill's 23 mm leave over. With `f.length` 10, going from the 4 mm to
  // the 7 mm sleeve changes the distance from 9 to 6. With `f.length` 13, the 10 mm sleeve would
  // leave 0, so the whole step is refused.
  const double distance = 23 - f.length - length;
  return distance > 0.5 && distance <= 10 ? Step{distance, length} : stay(f);
}

// Distances.

Step travexDistance(Facts f, int direction) {
  if (f.isPifPin) return stay(f);
  // The sign is turned round because distance and sleeve share a fixed total: a greater distance
  // needs the next shorter sleeve.
  return f.series.is("Fixation") ? moveFreely(f, direction) : nextTravexSleeve(f, -direction);
}

Step straumannDistance(Facts f, int direction) {
  const double distance = moveOnGrid(f, direction, 2);
  // These limits hold for `Straumann_Kit` alone and override the grid, even with direction 0. A
  // length of 16 is forced to 2, and a length of 14 stepping up from 4 reaches 6 on the grid but
  // is held at 4.
  if (f.kit == Straumann_Kit && f.lengthIs(16)) return moveTo(f, 2);
  if (f.kit == Straumann_Kit && f.lengthIs(14)) return moveTo(f, std::min(distance, 4.0));
  return moveTo(f, distance);
}

Step thommenDistance(Facts f, int direction) {
  // Each of the three totals less `taken` is a candidate distance. With a sleeve of 5 and
  // `f.length` 11, `taken` is 16.25, so the first candidate is -0.75, which `moveAmong` skips, and
  // 3.75 and 10.25 remain.
  const double taken = f.sleeve.length + f.length + 0.25;
  return moveAmong(f, {15.5 - taken, 20 - taken, 26.5 - taken}, direction);
}

Step thommenStecoDistance(Facts f, int direction) {
  const Step step = moveFreely(f, direction);
  const SleeveDistanceRange range = getSleeveDistanceRange(f.implant);
  // Only the limit that lies in the direction of travel is tested, so a sleeve that is already
  // outside the range can still be stepped back towards it.
  const bool allowed = direction > 0 ? isWithin(step.distance, -HUGE_VAL, range.maximum)
                                     : isWithin(step.distance, range.minimum, HUGE_VAL);
  return allowed ? step : stay(f);
}

Step lumoDistance(Facts f, int direction) {
  // Both places add up to 10 mm of distance and sleeve, the total that `pifLength` keeps for this
  // kit too. From any other distance there is no step.
  if (direction == 1 && f.distanceIs(2.5)) return {5.5, 4.5};
  if (direction == -1 && f.distanceIs(5.5)) return {2.5, 7.5};
  return stay(f);
}

Step distanceUnlessAbutment(Facts f, int direction) {
  // `Travex_Tandel` counts whatever the series, other kits only if their series has "Universal".
  // With an abutment planned, such a sleeve cannot be stepped.
  const bool followsAbutment = f.kit == Travex_Tandel || f.series.has("Universal");
  return followsAbutment && !f.implant.getOrderCodeAbutment().empty() ? stay(f)
                                                                      : moveFreely(f, direction);
}

// The guide number serves directly as the distance in millimetres, so a step moves to the
// neighbouring number and not by an amount from the current distance. Both the guide and the drill
// length limit it.
Step faltrumDistance(Facts f, int direction) {
  if (direction == 0 || f.series.has("Mini (", "Fixation ")) return stay(f);
  const int guide = f.implant.getGuideNumber();
  const int drill = f.implant.getGuideDrillLength();
  if (isLargePosterior(f)) {
    // The drill length changes along with the guide number, so the length after the step is
    // tested: from 11 only a step up passes, from 12 only a step down.
    return isWithin(drill + direction, 11, 12) ? moveTo(f, guide + direction) : stay(f);
  }
  if (direction > 0) return drill < 16 && guide < 4 ? moveTo(f, guide + 1) : stay(f);
  // Guide 2 with a drill of 10 or 11 goes no lower. The answer is 2 itself and not `stay`, so a
  // distance that differs from the guide number is brought onto it. This must precede the general
  // rule below, which would go to guide 1.
  if (guide == 2 && isWithin(drill - guide, 8, 9)) return moveTo(f, 2);
  return drill > 8 && guide > 1 ? moveTo(f, guide - 1) : stay(f);
}

Step bioHorizonsDistance(Facts f, int direction) {
  // The table works on distance and sleeve length together, in whole micrometres, and changes
  // `offset` in place. A distance of 3 with a sleeve of 6 goes in as 9000; if 11000 comes back,
  // the new distance is 5.
  int offset = toMicrometres(f.sleeve.distance + f.sleeve.length);
  if (direction == 0 || !DrillLength_Offset_Table().stepOffset(f.lengthCode, &offset, direction)) {
    return stay(f);
  }
  return moveTo(f, offset / 1000.0 - f.sleeve.length);
}

Step begoDistance(Facts f, int direction) {
  // The limit applies to `f.length` plus the new distance. With `f.length` 10, a step from 4 to
  // 9.5 gives 19.5 and is taken; the next, to 15, would give 25 and is refused.
  const double distance = f.sleeve.distance + 5.5 * direction;
  return isWithin(f.length + distance, 12, 24) ? moveTo(f, distance) : stay(f);
}

Step neossDistance(Facts f, int direction) {
  if (!f.distanceIs(3, 5, 7, 9)) return stay(f);
  const Step step = moveAmong(f, {3, 5, 7, 9}, direction);
  // A step onto a combination without a drill is refused, not carried on to the next distance.
  // Comparing with `==` is sound because a step that moves carries a literal from the list.
  const bool hasNoDrill = (step.distance == 3 && f.lengthIs(7)) ||
                          (step.distance == 7 && f.lengthIs(15)) ||
                          (step.distance == 9 && f.lengthIs(13, 15));
  return hasNoDrill ? stay(f) : step;
}

Step medentikaDistance(Facts f, int direction) {
  const std::vector<double> distances = getMedentikaDistances(f);
  const auto current = std::ranges::find_if(distances, [&](double d) { return f.distanceIs(d); });
  // A distance that is not on the list goes to the first entry, whatever the direction, so that
  // later steps have a place to count from.
  if (current == distances.end()) return moveTo(f, distances.front());
  // The index is signed, so a step down from the first entry gives -1 and is refused like one past
  // the end. The clamp limits larger directions to one place.
  const auto next = current - distances.begin() + std::clamp(direction, -1, 1);
  return next >= 0 && next < std::ssize(distances) ? moveTo(f, distances[next]) : stay(f);
}

Step versahDistance(Facts f, int direction) {
  // `depth` is taken before the step, so the limits allow 2 mm more on either side. At 12000 a
  // step up is still taken and leads to 14000, from where the next is refused; likewise 10000 can
  // go down to 8000.
  const int depth = toMicrometres(f.sleeve.distance) + f.lengthCode;
  if (direction > 0 && depth <= 12000) return moveTo(f, f.sleeve.distance + 2);
  if (direction < 0 && depth >= 10000) return moveTo(f, f.sleeve.distance - 2);
  return stay(f);
}

/// Past the longest drill stop comes the shortest.
int nextMerrowinStop(int total, int direction) {
  // The total is in micrometres, the answer in millimetres, and the thresholds leave 1 µm for
  // rounding. From 24000, down gives 20 and up gives 28; from 28500, up gives 20. Direction 0 is
  // treated as up.
  if (direction < 0) return total > 24001 ? 24 : 20;
  if (total < 19999 || total > 28000) return 20;
  return total < 23999 ? 24 : 28;
}

Step merrowinDistance(Facts f, int direction) {
  const int total = toMicrometres(f.totalLength());
  if (direction == 0 && (total == 20000 || total == 24000 || total == 28000)) return stay(f);
  // `room` is what distance and sleeve must fill together to reach the stop. Whole distances with
  // the present sleeve are tried first, so the sleeve is exchanged only when none of them fits.
  const double room = nextMerrowinStop(total, direction) - f.length;
  for (double distance = 1; distance <= 10; ++distance) {
    if (isSameSize(distance + f.sleeve.length, room)) return moveTo(f, distance);
  }
  // With `f.length` 10 and a stop of 28, the room is 18. A sleeve of 7 would need a distance of
  // 11, so this search runs and ends at the first fit, distance 8 with a sleeve of 10.
  for (double distance = 1; distance <= 10; ++distance) {
    for (double length = 6; length <= 10; ++length) {
      if (isSameSize(distance + length, room)) return {distance, length};
    }
  }
  return stay(f);
}

/// Any other kit moves freely.
// clang-format off
const KitTable<StepRule> kDistanceSteps = {
    {{Yot_Kit, Yot_Narrow_Kit, Vortal_Kit_Pre2014April, Vortal_Kit, XiVE_Kit, Ankylos_Kit,
      Dentaurum_Kit, Nobel_Kit, TRI_Kit_Final, Pif_narrow_sleeve, Osstem_Kit, Osstem_OneGuide_Kit,
      Dentsply_EV_Kit, steco_EV_Kit, KD_sleeve, SwedenMartina_sleeve, Anthogyr_kit_deprecated,
      Anthogyr_pilot_deprecated, kDentiumKits, Medentis_sleeve, FuturImplantSleeve,
      THOMMEN_Fully_Guided}, stay},
    {{Travex_Kit, Travex_Kit_hungary}, travexDistance},
    {{Travex_Lumo}, lumoDistance},
    {{Travex_Universal, Travex_Tandel}, distanceUnlessAbutment},
    {{Astra_Kit}, [](Facts f, int d) { return moveTo(f, moveOnGrid(f, d, 3)); }},
    {{Straumann_Kit, Straumann_Kit_2_8}, straumannDistance},
    {{Thommen_Kit}, thommenDistance},
    {{Thommen_Outer, Thommen_Inner}, thommenStecoDistance},
    {{Vortal_Sleeve_NoKit}, [](Facts f, int d) {
       return f.sleeve.distance + d >= 3.5 ? moveTo(f, f.sleeve.distance + d) : stay(f);
     }},
    {{Vortal_pilot_sleeve, Vortal_pilot_sleeve_23},
     [](Facts f, int d) { return moveTo(f, std::clamp(moveFreely(f, d).distance, 0.0, 45.0)); }},
    {{FQ_Kit, FQ_Kit_Narrow}, faltrumDistance},
    {{Zarn_3i_Kit, Zarn_3i_Kit_Sleeve, zarn_3i_japan}, [](Facts f, int d) {
       // Since the limits are just one step apart, 5 goes up to 8 and 8 down to 5. Direction 0
       // also pulls a distance from outside into this range.
       return moveTo(f, std::clamp(f.sleeve.distance + 3 * std::clamp(d, -1, 1), 5.0, 8.0));
     }},
    {{Zimmer_Kit}, [](Facts f, int d) {
       return moveAmong(f, {10 - f.length, 13 - f.length, 16 - f.length, 19 - f.length}, d);
     }},
    {{BioHorizons_Pilot_Kit}, bioHorizonsDistance},
    {{Bego_sleeve}, begoDistance},
    {{Neoss_kit}, neossDistance},
    {{C_Tech_narrow_sleeve, C_Tech_wide_sleeve}, [](Facts f, int d) {
       return isWithin(moveFreely(f, d).distance, 2, 10) ? moveFreely(f, d) : stay(f);
     }},
    {{MedentikaKit}, medentikaDistance},
    {{Versah_TeleStop_Kit, Versah_C_Guide_Kit}, versahDistance},
    {{Merrowin, Merrowin_pilot}, merrowinDistance},
};
// clang-format on

// Lengths.

Step growFreely(Facts f, int direction) {
  return {f.sleeve.distance, f.sleeve.length + 0.1 * direction};
}

/// The top of the sleeve, on which the drill stops, stays where it is.
Step growDownwards(Facts f, double length) {
  // From distance 4 and length 6, a length of 7 gives distance 3: the sum stays 10.
  return {f.sleeve.distance + f.sleeve.length - length, length};
}

// The distance is derived from the length, so both add up to 10 even with direction 0. Going up
// from 4.5 gives a sleeve of 7.5 at distance 2.5; one already longer than 7.5 keeps its length.
Step pifLength(Facts f, int direction) {
  double length = f.sleeve.length;
  if (direction != 0) length = direction > 0 ? std::max(length, 7.5) : std::min(length, 4.5);
  return {10 - length, length};
}

Step ulmerLength(Facts f, int direction) {
  // The margins absorb rounding, so a sleeve of nominally 6 or 10 mm answers with exactly that
  // length at the end of its range.
  if (direction < 0 && f.sleeve.length <= 6.001) return {f.sleeve.distance, 6};
  if (direction > 0 && f.sleeve.length >= 9.999) return {f.sleeve.distance, 10};
  return {f.sleeve.distance, f.sleeve.length + direction};
}

Step bioHorizonsLength(Facts f, int direction) {
  // Exchanging the 4 mm and 6 mm sleeves shifts the distance the other way, which keeps their sum.
  // At distance 1 the longer sleeve would need -1, which `allowedOrStay` turns down.
  if (direction > 0 && f.sleeve.length <= 4) return {f.sleeve.distance - 2, 6};
  if (direction < 0 && f.sleeve.length >= 6) return {f.sleeve.distance + 2, 4};
  return stay(f);
}

Step merrowinLength(Facts f, int direction) {
  double length = f.sleeve.length;
  if (direction > 0 && length < 10) length = std::round(length + 1);
  if (direction < 0 && length > 6) length = std::round(length - 1);
  // Rounding can overshoot: 9.6 going up becomes 11, and the step is dropped.
  return length > 10 ? stay(f) : growDownwards(f, length);
}

/// Any other kit has sleeves of one length.
const KitTable<StepRule> kLengthSteps = {
    {{NoKit, Velsa_Kit, KitRange(Travex, Yot), Subst_Astra, kFixationKits,
      TRI_Kit_Pilot_DepthStop_deprecated, TRI_Kit_Pilot_NoDepthStop_deprecated, Ulmer_Huelse_8452},
     growFreely},
    {{Travex_Kit, Travex_Kit_hungary},
     [](Facts f, int d) {
       return f.series.is("Fixation") ? growFreely(f, d) : nextTravexSleeve(f, d);
     }},
    {{Travex_Lumo, Pif_narrow_sleeve}, pifLength},
    {{Ulmer_Huelse, Ulmer_Huelse_Innen}, ulmerLength},
    {{BioHorizons_Pilot_Kit}, bioHorizonsLength},
    {{Merrowin, Merrowin_pilot}, merrowinLength},
};

/// No step sinks the sleeve below the shoulder, and none makes it vanish.
Step allowedOrStay(Facts f, Step step) {
  // A sleeve that is already below the shoulder may keep its distance, so its length can still be
  // changed; only a different negative distance is refused.
  const bool sinks = step.distance < 0 && !f.distanceIs(step.distance);
  return sinks || step.length < kSizeTolerance ? stay(f) : step;
}

// Radii.

/// Kits whose sleeve is the user's to size, as are Kastrel's and those that only the catalogue
/// knows.
bool hasFreeOuterRadius(int kit) {
  static const KitSet kits{NoKit,
                           Velsa_Kit,
                           KitRange(Travex, Yot),
                           KitRange(Steco_Nobel_NP, Steco_Vortal),
                           TRI_Kit_Pilot_DepthStop_deprecated,
                           TRI_Kit_Pilot_NoDepthStop_deprecated,
                           KitRange(Steco_Straumann, Steco_Outer_Open),
                           Ulmer_Huelse_8452,
                           BioHorizons_Kit};
  // This relies on the numeric order of the kits: a number above `THOMMEN_Fully_Guided` is free
  // without being listed.
  return kit > THOMMEN_Fully_Guided || kits.contains(kit);
}

bool hasFreeInnerRadius(int kit) {
  static const KitSet kits{Subst_Astra, KitRange(Steco_Ankylos_XiVE_ND, Steco_Ankylos_WD)};
  return hasFreeOuterRadius(kit) || kits.contains(kit);
}

double innerRadiusUnit(Facts f) {
  const Qt::KeyboardModifiers keys = f.environment.keyModifiers();
  // Alt is tested first and overrides the company's unit; Control matters only together with Alt.
  // The result is in millimetres per step.
  if (keys.testFlag(Qt::AltModifier)) return keys.testFlag(Qt::ControlModifier) ? 0.05 : 0.25;
  return f.company.is("PIF") ? 0.005 : 0.025;
}

}  // namespace

double CImplantKitRules::computeSleeveDistanceStep(int direction, double& sleeveLength) const {
  const ImplantFacts f(m_implant);
  StepRule* rule = kDistanceSteps.find(f.kit);
  // A rule may change the sleeve's length along with the distance, so both come from one checked
  // step and the caller has to apply both. Without a rule the sleeve moves freely, whereas a
  // length without a rule stays.
  const Step step = allowedOrStay(f, (rule ? rule : moveFreely)(f, direction));
  sleeveLength = step.length;
  return step.distance;
}

double CImplantKitRules::computeSleeveLengthStep(int direction, double& distance) const {
  const ImplantFacts f(m_implant);
  // A PIF pin is treated like a kit without a rule, so its length and distance come back
  // unchanged.
  StepRule* rule = f.isPifPin ? nullptr : kLengthSteps.find(f.kit);
  const Step step = rule ? allowedOrStay(f, rule(f, direction)) : stay(f);
  distance = step.distance;
  return step.length;
}

bool CImplantKitRules::canStepSleeveInnerRadius(int direction) const {
  const ImplantFacts f(m_implant);
  // The limits are tested on the present radius, not on the one after the step.
  return !f.isPifPin && hasFreeInnerRadius(f.kit) &&
         (direction < 0 ? f.sleeve.innerRadius > 0.25 : f.sleeve.innerRadius < 15);
}

bool CImplantKitRules::canStepSleeveOuterRadius(int direction) const {
  const ImplantFacts f(m_implant);
  // The margin above 0.1 makes a wall of nominally 0.1 mm count as thinnest despite rounding.
  const bool isThinnest = f.kit == Velsa_Kit && direction < 0 && f.sleeve.thickness < 0.101;
  return !f.isPifPin && hasFreeOuterRadius(f.kit) && !isThinnest;
}

bool CImplantKitRules::stepSleeveInnerRadius(int steps) {
  const ImplantFacts f(m_implant);
  if (f.isPifPin) return false;
  if (hasFreeInnerRadius(f.kit)) {
    return m_implant.setSleeveInnerRadius(f.sleeve.innerRadius + steps * innerRadiusUnit(f));
  }
  // Where the radius is not free, `steps` is ignored: the prescribed inner radius and thickness
  // are set again, with length and distance kept, and the answer is true even if nothing changed.
  const SleeveSizes prescribed = getPrescribedSleeve(f);
  m_implant.setSleeveSizes(
      {f.sleeve.length, f.sleeve.distance, prescribed.innerRadius, prescribed.thickness});
  return true;
}
