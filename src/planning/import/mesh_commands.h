#pragma once

class CTarveluneDoc;

/// The step of further meshes and its import: a mesh file of the user's becomes a user mesh of
/// the current version, named by the user.
void addMeshImportCommands(CTarveluneDoc& doc);
