#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

#include "guide/compute/guide_snapshot.h"

/// What a computed template was made from, in few numbers: kept with the template so that, before
/// it leaves the program, a change of the planning since can be found and named.
struct GuideFingerprint {
  struct Implant {
    int toothNumber = 0;
    GuideXform placement{};
    /// Its kit, size, sleeve and sleeve-support values.
    std::uint64_t body = 0;

    friend bool operator==(const Implant&, const Implant&) = default;
  };
  std::vector<Implant> implants;
  /// The elements with their points and values, the working direction, the label and the
  /// reduction surface.
  std::uint64_t design = 0;
  std::uint64_t scan = 0;

  friend bool operator==(const GuideFingerprint&, const GuideFingerprint&) = default;
};

/// On the GUI thread, of the snapshot that the computation takes. Lengths count to 10 micrometres,
/// so that a case read back gives the same; the printer's correction is no part of the planning.
GuideFingerprint fingerprintOf(const GuideSnapshot& snapshot);

/// One line of text, to be kept as a user string of the template.
QString fingerprintText(const GuideFingerprint& fingerprint);
/// None for an empty or unreadable text: a template without one cannot be checked.
std::optional<GuideFingerprint> readFingerprint(const QString& text);

/// What changed from `computed` to the planning of `now`, one sentence each, implants by tooth
/// number; empty when the template still fits the planning. Points of the design that an implant
/// carries and that only followed it are no change of the design: the implant's move is named.
QStringList describeChanges(const GuideFingerprint& computed, const GuideSnapshot& now);
