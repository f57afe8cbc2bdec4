#pragma once

#include <QDateTime>
#include <QString>

#include "comm/phi_data_control.h"
#include "support/settings/edition.h"

class oxaDocument;
struct CaseCreation;

/// What is asked before a volume becomes a case, with its presets and then its answers.
struct NewCaseForm {
  static constexpr int kNoJawChosen = 2;

  Edition edition = {};
  zarn::CPHIDataControl phiOptions{};
  /// Whether the case may be ordered from the service centre right away.
  bool offersOrder = false;
  /// Whether a server takes the case, so that it may be uploaded and shared at once.
  bool offersTransfer = false;
  QDateTime creationTime = {};
  /// Goes in front of the public name.
  QString namePrefix = {};

  // Where the case comes from.
  QString caseType = "VolumeCompare";
  bool hasPartnerOrder = false;
  QString woxCode = {};
  /// Stands in for the initials and the time of creation.
  QString caseIdOverride = {};
  bool jawIsFixed = false;
  /// The presets count as the answers.
  bool skipsDialog = false;

  int processType = 1;
  /// 0 for the upper jaw, 1 for the lower.
  int jaw = kNoJawChosen;
  /// The family name.
  QString patientName = {};
  QString firstName = {};
  QString birthday = {};
  QString patientId = {};
  /// What the people see with whom the case is shared.
  QString publicName = {};
  QDateTime surgeryDateTime = {};
  bool autoUpload = false;
  bool autoShare = false;
  bool orderRequested = false;
};

/// Presets what the volume and the case's attributes tell.
void presetFromCase(NewCaseForm& form, const oxaDocument& model);
/// "JDO-20240131-0930" for John Doe; without the initials where the account's rules ask for that.
QString systemIdOf(const NewCaseForm& form);

/// Stores the patient's data in the case's layer.
void applyToCase(const NewCaseForm& form, oxaDocument& model);
/// The shell's request for a case that `applyToCase` has filled. `jawBefore` is the jaw that the
/// user worked on until the form was shown.
CaseCreation creationRequestOf(const NewCaseForm& form, const oxaDocument& model, int jawBefore);

/// Whether the id may give the patient away: it holds the family name, or what may be a word.
bool isPatientIdRevealing(const QString& patientId, const QString& familyName);

/// The owner's description with its closing jaw letters ("UJ", "LJ") made those of `jaw`; as it
/// was when it ends in neither.
QString withJawLetters(const QString& description, int jaw);
