#pragma once

#include "support/settings/edition.h"

class UserPrompts;
struct Catalogue;

/// What reading a case needs beside its files.
struct CaseEnvironment {
  UserPrompts& prompts;
  /// Null where there is none.
  const Catalogue* catalogue = nullptr;
  Edition edition = {};
};
