/*
 * Decides which approval question a process step gets, puts it to the user and sends the answer on
 * as ProcessButtonChecked with the step as related command. The question is built from the process
 * type, the objects in the case and the warnings that hooks in the step's rules add. Before an
 * export, a second path reads the recorded approvals, names the needed ones still open together
 * with the plan's warnings, and lets the user go on or refuses.
 */
#include "planning/workflow/step_approval.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/case/object_kinds.h"
#include "planning/tarvelune_doc.h"
#include "planning/workflow/workflow.h"
#include "support/prompts/user_prompts.h"

namespace {

using enum oxaGuiCommand;

class Message {
  Q_DECLARE_TR_FUNCTIONS(Message)
};

// Having no Question at all (nullopt) differs from one marked NothingToApprove: the first leaves
// the step's recorded state alone, the second resets it to open without a dialog.
struct Question {
  QString stepName;
  QString consequence = {};
  // IfAsked follows the caller's ask flag; Always brings up the dialog even when the caller passes
  // false.
  enum { IfAsked, Always, NothingToApprove } when = IfAsked;
  /// What stands against approving it; the answer then defaults to No.
  QStringList warnings = {};
};

bool isAmong(oxaGuiCommand step, std::initializer_list<oxaGuiCommand> steps) {
  return std::ranges::find(steps, step) != steps.end();
}

// Gives an empty list for a step without hooks, as rulesOf adds blank rules for a step it has not
// met.
QStringList warningsOf(CTarveluneDoc& doc, oxaGuiCommand step) {
  QStringList warnings;
  doc.workflow().rulesOf(step).warnings(warnings);
  return warnings;
}

std::optional<Question> planningQuestion(CTarveluneDoc& doc, oxaGuiCommand step, QString name) {
  const CaseSession& session = doc.session();
  const auto about = [&](bool content) {
    return Question{name, {}, content ? Question::IfAsked : Question::NothingToApprove};
  };
  switch (step) {
    case Implants:
      return Question{
          .stepName = name,
          .consequence = Message::tr("\nIf you click 'Yes' all implants will be locked"),
          .warnings = warningsOf(doc, Implants)};
    case Reference:
      return Question{
          name,
          doc.account().edition.isFaltrumEdition()
              ? Message::tr("\nIf you click 'Yes' the pyramid will be locked!")
              : Message::tr("\nIf you click 'Yes' the brick and all safety pins will be locked!")};
    case PlusButton:
      return Question{
          name, Message::tr("\nIf you click \"Yes\", all additional mesh objects will be locked."),
          Question::Always};
    case Check:
      return about(hasCheckObjects(session));
    // Warnings are collected only with a stent in the case. PRCommon below gathers them
    // regardless, but they go unread when there is no model.
    case StentDesign: {
      Question question = about(hasJawStent(session));
      if (question.when != Question::NothingToApprove)
        question.warnings = warningsOf(doc, StentDesign);
      return question;
    }
    case Occlusion:
      return Question{.stepName = name, .warnings = warningsOf(doc, Occlusion)};
    case PRCommon: {
      Question question = about(hasJawModel(session));
      question.warnings = warningsOf(doc, PRCommon);
      return question;
    }
    // With no jaw waxup but content under DigitalWaxup, the question goes by that other name, is
    // put even if ask is false, and carries no warnings.
    case PRWaxup:
      if (!hasJawWaxup(session) && doc.workflow().hasContent(DigitalWaxup)) {
        return Question{Message::tr("Digital Waxup"), {}, Question::Always};
      }
      {
        Question question = about(hasJawWaxup(session));
        question.warnings = warningsOf(doc, PRWaxup);
        return question;
      }
    case NerveDetection:
    case NerveLeftDetection:
    case NerveRightDetection:
      return Question{.stepName = name, .warnings = warningsOf(doc, step)};
    default:
      if (isAmong(step, {Segmentation, DigitalWaxup, ExportX1, ExportX2, ExportSurgicalPlan,
                         ExportCAD, ExportStent, VolumeEdit})) {
        return Question{name};
      }
      return std::nullopt;
  }
}

// The same step can have a question under one process type and none under another: PRTemplate has
// one in prosthodontics only.
std::optional<Question> questionFor(CTarveluneDoc& doc, oxaGuiCommand step) {
  const int type = doc.workflow().processType();
  const QString name = getProcessStepName(step, type);
  if (type == kPlanningWithBrick || type == kPlanningWithModel) {
    return planningQuestion(doc, step, name);
  }
  if (type == kProsthodontics && isAmong(step, {PRWaxup, PRTemplate, PRCommon})) {
    return Question{.stepName = name, .warnings = warningsOf(doc, step)};
  }
  if (type == kVolumeCompare && isAmong(step, {VCSurfaces, VCAnalyse})) return Question{name};
  return std::nullopt;
}

QString warningsText(const QStringList& warnings) {
  return warnings.isEmpty() ? QString() : "\n\n" + warnings.join('\n');
}

bool askUser(CTarveluneDoc& doc, oxaGuiCommand step, const Question& question) {
  // An askInstead that returns an empty optional falls through to the usual question. A false from
  // it is final, while a true still has to be confirmed when there are warnings.
  if (const auto& askInstead = doc.workflow().rulesOf(step).askInstead) {
    if (const auto answer = askInstead()) {
      // The dialog that answers instead knows nothing of the nerves.
      if (!*answer || question.warnings.isEmpty()) return *answer;
      return doc.prompts()
                 .show({.text = question.warnings.join('\n') +
                                Message::tr("\n\nApprove the step all the same?"),
                        .title = question.stepName,
                        .icon = QMessageBox::Warning,
                        .buttons = QMessageBox::Yes | QMessageBox::No,
                        .defaultButton = QMessageBox::No,
                        .atCursor = true})
                 .button == QMessageBox::Yes;
    }
  }
  // The consequence texts begin with a line break of their own, so the extra one after warnings
  // makes a blank line: warnings a and b give "approved?", a blank line, a, b, a blank line, then
  // the consequence.
  const QString text = Message::tr("Process step") + " '" + question.stepName + "'" +
                       Message::tr(" approved?") + warningsText(question.warnings) +
                       (question.warnings.isEmpty() ? "" : "\n") + question.consequence;
  return doc.prompts()
             .show({.text = text,
                    .icon =
                        question.warnings.isEmpty() ? QMessageBox::Question : QMessageBox::Warning,
                    .buttons = QMessageBox::Yes | QMessageBox::No,
                    .defaultButton =
                        question.warnings.isEmpty() ? QMessageBox::NoButton : QMessageBox::No,
                    .atCursor = true})
             .button == QMessageBox::Yes;
}

// Empty when nothing needed is open, which the caller tests for. The process type decides about
// Reference and PRCommon, and the two nerves count just for a lower jaw in an edition that expects
// them.
QString listUnapprovedSteps(CTarveluneDoc& doc) {
  const Workflow& workflow = doc.workflow();
  const bool nerves = doc.session().isLowerJaw() && doc.account().edition.expectsNerves();
  const std::pair<oxaGuiCommand, bool> needed[] = {
      {Reference, workflow.isProcessType(kPlanningWithBrick)},
      {Occlusion, true},
      {PRWaxup, true},
      {PRCommon, workflow.isProcessType(kPlanningWithModel)},
      {NerveLeftDetection, nerves},
      {NerveRightDetection, nerves},
      {Implants, true},
  };
  QString list;
  for (const auto& [step, isNeeded] : needed) {
    if (isNeeded && !workflow.isApproved(step)) {
      list += "\n" + getProcessStepName(step, workflow.processType());
    }
  }
  return list;
}

}  // namespace

bool askStepApproval(CTarveluneDoc& doc, oxaGuiCommand step, bool ask, bool assumeApproved) {
  const auto question = questionFor(doc, step);
  if (!question) return false;

  // Stays false for a step with nothing to approve, so an earlier approval is withdrawn once its
  // object is gone.
  bool approved = false;
  if (question->when != Question::NothingToApprove) {
    // The approval is where what stands against it is confirmed: one that would be assumed
    // without asking asks all the same where there is something to name.
    const bool asks = ask || question->when == Question::Always ||
                      (assumeApproved && !question->warnings.isEmpty());
    // With ask false and assumeApproved true, one warning brings up the dialog and none approves
    // silently. With both false the step is set to open without a question, unless it is marked
    // Always.
    approved = asks ? askUser(doc, step, *question) : assumeApproved;
  }
  // Sent even if the answer changes nothing; recordApproval, the guard on this command, updates
  // the button and the stored state.
  doc.runGuiCommand(ProcessButtonChecked, approved ? kStepApproved : kStepOpen, {}, step);
  return approved;
}

namespace {

// Exports other than these three are checked for open steps alone.
QStringList planWarnings(CTarveluneDoc& doc, oxaGuiCommand exportCommand) {
  if (!isAmong(exportCommand, {ExportSurgicalPlan, ExportX1, ExportX2})) return {};
  return warningsOf(doc, exportCommand);
}

}  // namespace

bool confirmUnapprovedSteps(CTarveluneDoc& doc, oxaGuiCommand exportCommand) {
  const QString steps = listUnapprovedSteps(doc);
  const QStringList warnings = planWarnings(doc, exportCommand);
  if (steps.isEmpty() && warnings.isEmpty()) return true;

  const QString title = steps.isEmpty() ? Message::tr("Before the plan is printed")
                                        : Message::tr("Process was not fully approved");
  const QString text = steps.isEmpty()
                           ? warnings.join('\n')
                           : Message::tr("Following process steps have not been approved so far:") +
                                 "\n" + steps + warningsText(warnings);
  // An open Reference stops ExportX1 and ExportX2 here: the user gets a message without a choice
  // and the export is refused. Other exports may go ahead on a Yes despite open steps.
  if (doc.workflow().isApproved(Reference) || !isAmong(exportCommand, {ExportX1, ExportX2})) {
    return doc.prompts()
               .show(
                   {.text = text + Message::tr("\n\nWould you like to proceed anyway?"),
                    .title = title,
                    .icon = warnings.isEmpty() ? QMessageBox::Question : QMessageBox::Warning,
                    .buttons = QMessageBox::Yes | QMessageBox::No,
                    .defaultButton = warnings.isEmpty() ? QMessageBox::NoButton : QMessageBox::No})
               .button == QMessageBox::Yes;
  }
  doc.prompts().show({.text = text + Message::tr("\n\nProcess step Reference must be approved!"),
                      .title = title,
                      .icon = QMessageBox::Critical});
  return false;
}
