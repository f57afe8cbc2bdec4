#pragma once

#include <gmock/gmock.h>

#include <string>

#include "planning/arch/jaw_anatomy.h"
#include "tests/planning/implant_in_bone_case.h"

namespace test {

/// A case over a CT of both jaws at the implant step, working in the jaw that its parameter's
/// `jaw` names; the lower jaw's arch is `lowerArch`.
template <class Case>
class ImplantInEitherJaw : public ImplantInBone, public testing::WithParamInterface<Case> {
 protected:
  ImplantInEitherJaw(vtkImageData& ct, const std::string& lowerArch)
      : ImplantInBone(ct, lowerArch, 800) {
    if (!upper()) return;
    session.setCurrentJaw(kUpperJaw);
    doc.anatomy().showJawWidgets(kUpperJaw, false);
  }

  bool upper() const { return this->GetParam().jaw == kUpperJaw; }
};

}  // namespace test
