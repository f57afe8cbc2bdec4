#pragma once

class oxaDocument;
struct CaseEnvironment;

/// Repairs the implants that older releases left, and tells the user what to look at again. It
/// needs the bodies as they were stored, so it goes before the objects are linked with their
/// meshes.
void migrateImplants(oxaDocument& model, const CaseEnvironment& environment);
