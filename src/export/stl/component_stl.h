#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

class CFlatMesh;
namespace Mesh {
class CBaseMesh;
}

/// One part of an export, written also as a file of its own.
struct StlComponent {
  std::unique_ptr<CFlatMesh> mesh;
  /// UTF-8. A component without a name or a mesh is left out.
  std::string name;
};

/// The name under which the exports give a surface of the case: "Model" for a model scan, "Waxup"
/// for a wax-up, else its own name.
QString caseSurfaceComponentName(const QString& objectName);

/// The folder beside `path` that takes its components: "Components of <file name of path>".
QString componentFolder(const QString& path);

/// Writes `merged` to `path` as binary STL and, when `components` is given, each of them to
/// "<componentFolder>/<name>-<suffix>.stl" ("<name>.stl" without a suffix); names are made safe for
/// a path. Every file is replaced whole or not at all, and a failed component does not stop the
/// others; where `merged` is not written, no component is. Parts of the same suffix that an
/// earlier export left in the folder and this one does not write go. True only when all were
/// written; `error` otherwise names the first that was not.
bool writeStlWithComponents(const QString& path, const QString& suffix,
                            const Mesh::CBaseMesh* merged,
                            const std::vector<StlComponent>* components, QString* error = nullptr);
