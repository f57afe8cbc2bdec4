#pragma once

#include <memory>
#include <utility>

#include "planning/account_settings.h"
#include "planning/case/case_session.h"
#include "planning/storage/case_storage.h"
#include "planning/tarvelune_doc.h"
#include "storage/new_case.h"
#include "tests/support/fake_shell.h"

namespace test {

/// Has the case's new cases made through the shell, which keeps them in its store: of the lower
/// jaw, and by user 1001, the shell's owner.
inline void makeCasesThrough(CTarveluneDoc& doc, std::shared_ptr<FakeShell> shell) {
  doc.account().shell = std::move(shell);
  doc.account().userId = "1001";
  doc.storage().dialogs().askNewCase = [](NewCaseForm& form) {
    form.jaw = kLowerJaw;
    return true;
  };
}

}  // namespace test
