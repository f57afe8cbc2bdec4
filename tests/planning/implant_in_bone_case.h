#pragma once

#include <gmock/gmock.h>

#include <QFile>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>

#include "casefile/objects/user_data.h"
#include "implants/implant.h"
#include "planning/application_services.h"
#include "planning/arch/jaw_anatomy.h"
#include "planning/export/x1_plan_case.h"
#include "planning/implants/implant_planner.h"
#include "planning/objects/case_objects.h"
#include "planning/storage/case_storage.h"
#include "planning/workflow/step_approval.h"
#include "tests/casefile/samples.h"
#include "tests/planning/implant_step.h"
#include "tests/planning/plan_export.h"
#include "tests/support/biting_jaw.h"
#include "tests/support/imported_volume.h"
#include "tools/phantom/phantom.h"
#include "views/render_widget.h"

namespace test {

/// The window as a plan's pictures grab it: here the axial view alone.
struct AxialGrab : IApplicationServices {
  explicit AxialGrab(ViewedDocument& viewed) : viewed(viewed) {}
  QImage grabMainWindowImage(int width, bool) override {
    return viewed.axial.getRenderWidget()->capture().scaledToWidth(width);
  }
  ViewedDocument& viewed;
};

/// A lower jaw's case over the biting jaw's CT, with its arch, at the implant step; the dialog
/// chooses the sample's implant.
class ImplantInBone : public PlanExportTest {
 protected:
  explicit ImplantInBone(const VoxelGrid& field = BitingJaw::kGrid, int boneLevel = 800)
      : ImplantInBone(*BitingJaw::image(field), "LowerJaw 1 25 0 0 0 -25 0 -25 0 0 -1 ",
                      boneLevel) {}

  ImplantInBone(vtkImageData& ct, const std::string& arch, int boneLevel) {
    doc.surroundings().application = &application;
    showImported(doc, &ct);
    saveNewCase();
    session.setMode(kEditingMode, false, false);
    session.options().m_nVolumeViewBoneLevel = boneLevel;
    doc.workflow().setGuiCommand(oxaGuiCommand::Implants);
    doc.anatomy().showJawWidgets(kLowerJaw, false);
    doc.anatomy().applyRemoteBiteSpline(arch);
    doc.implants().selectImplant = [this](ImplantSelection& selection, const auto&) {
      selection = chosen;
      return true;
    };
  }

  /// As a click on the tooth's button in the chart inserts it.
  oxaImplant* clickTooth(int fdi) {
    const auto point = doc.implants().getToothPointOnSpline(fdi / 10, fdi % 10);
    if (!point) return nullptr;
    doc.anatomy().insertImplantAtTooth({fdi / 10, fdi % 10}, *point);
    return doc.implants().findImplantByPosition(fdi / 10, fdi % 10);
  }

  /// Implant 46 from the chart, then moved by `by`; null if it was not inserted.
  oxaImplant* moved46(const ON_3dVector& by) {
    oxaImplant* implant = clickTooth(46);
    if (!implant) return nullptr;
    const ON_Xform moved = ON_Xform::Translation(by) * implant->getPlacement();
    doc.objects().setObjectTransform(&implant->mesh, moved, ViewType::Unassigned, false);
    return implant;
  }

  /// The case's one implant is named by `sentence` once in the approval of the implants, whose
  /// answer is then No, once in the question before the surgical plan is printed, on the plan's
  /// first page and the implant's own, and in the drilling plan's case. The plan is kept as `kept`.
  void expectNamedWhereANerveContactIs(const std::string& sentence, const char* kept) {
    viewed.prompts.answers.push_back(QMessageBox::No);
    EXPECT_FALSE(askStepApproval(doc, oxaGuiCommand::Implants, true));
    ASSERT_FALSE(viewed.prompts.shown.empty());
    EXPECT_EQ(count(viewed.prompts.shown.back().text.toStdString(), sentence), 1)
        << viewed.prompts.text();
    EXPECT_EQ(viewed.prompts.shown.back().defaultButton, QMessageBox::No);

    viewed.prompts.shown.clear();
    viewed.prompts.answers.push_back(QMessageBox::Yes);
    ASSERT_TRUE(prints.run([this] { doc.executeCommand(oxaGuiCommand::ExportSurgicalPlan); })
                    .value_or(false))
        << viewed.prompts.text();
    ASSERT_FALSE(viewed.prompts.shown.empty());
    EXPECT_EQ(count(viewed.prompts.shown.front().text.toStdString(), sentence), 1)
        << viewed.prompts.text();
    const QString pdf = doc.storage().m_surgicalPlanFile;
    if (const char* keep = std::getenv("TL_KEEP_OUTPUTS"))
      QFile::copy(pdf, QString("%1/%2").arg(keep, kept));
    EXPECT_EQ(count(printedText(pdf), sentence), 2) << printedText(pdf);

    const X1PlanCase x1 = gatherX1PlanCase(doc);
    EXPECT_EQ(count(x1.warnings.join(' ').toStdString(), sentence), 1);
    ASSERT_EQ(x1.implants.size(), 1u);
    EXPECT_EQ(count(x1.implants[0].warnings.join(' ').toStdString(), sentence), 1);
  }

  AxialGrab application{viewed};
  ImplantSelection chosen = kSampleImplant;

  static Point3d shoulderOf(const oxaImplant& implant) {
    const ON_3dPoint at = implant.getPlacement() * ON_3dPoint(0, 0, 0);
    return {at.x, at.y, at.z};
  }

  static int count(const std::string& text, const std::string& words) {
    const std::regex found(words);
    return static_cast<int>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), found), {}));
  }
};

/// The phantom's own lower jaw's arch laid by its three handles as a user lays them: the ends a
/// tooth beyond the second molars, the middle between the front teeth.
inline std::string archOverTheTeeth() {
  const phantom::Truth& truth = phantom::truth();
  const auto cusp = [&](int fdi) {
    return Point3d(std::ranges::find(truth.teeth, fdi, &phantom::Tooth::fdi)->cusp.data());
  };
  const auto beyond = [&](int last) { return cusp(last) + (cusp(last) - cusp(last - 1)); };
  std::ostringstream text;
  text << "LowerJaw 1";
  for (const Point3d& handle :
       {beyond(37), Point3d(truth.arch[truth.arch.size() / 2].data()), beyond(47)})
    text << ' ' << handle[0] << ' ' << handle[1] << " 0";
  text << " -1";
  return text.str();
}

}  // namespace test
