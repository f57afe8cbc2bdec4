/*
 * Answers requests to save a case or switch versions with a warning to the user; saveCase also
 * returns false.
 */
#pragma once

#include "planning/tarvelune_doc.h"
#include "support/prompts/user_prompts.h"

// TODO(CaseStorage): replace `pendingStorage(doc)` by `doc.storage()`, and delete this file.
struct PendingStorage {
  // Borrowed, so the prompts must outlive this object.
  UserPrompts& prompts;

  bool saveCase() const {
    prompts.warn("Cases cannot be saved yet.");
    return false;
  }
  void saveAsNewVersion() const { saveCase(); }
  void showVersionSelectDialog() const { prompts.warn("Versions cannot be switched yet."); }
};

inline PendingStorage pendingStorage(const CTarveluneDoc& doc) { return {doc.prompts()}; }
