#pragma once

class oxaDocument;
struct CaseEnvironment;

/// What reading a case does with a second implant at a tooth of one version.
enum class SharedTeeth {
  /// The window's lists and plans show one implant a tooth: the later ones go, and the user is told
  /// which.
  KeepFirst,
  /// A run that shows the case to nobody keeps it as its file holds it, so that nothing it answers
  /// or writes leaves an implant out unseen; what leaves for production refuses such a version, as
  /// the window's exports do.
  KeepAll,
};

/// Repairs the implants that older releases left, and tells the user what to look at again. It
/// needs the bodies as they were stored, so it goes before the objects are linked with their
/// meshes.
void migrateImplants(oxaDocument& model, const CaseEnvironment& environment,
                     SharedTeeth sharedTeeth = SharedTeeth::KeepFirst);
