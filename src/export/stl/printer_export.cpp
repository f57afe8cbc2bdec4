#include "export/stl/printer_export.h"

#include <vtkPolyData.h>

#include <QDir>
#include <QStringList>

#include <memory>
#include <vector>

#include "casefile/document/document.h"
#include "casefile/meshes/mesh_conversions.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/stl/template_files.h"
#include "export/stl/transformed_stl.h"
#include "kernel/mesh/flat_mesh.h"
#include "storage/case_reading.h"
#include "support/dental/object_names.h"
#include "support/files/files.h"

namespace {

bool hasTriangles(const oxaPolyData* surface) {
  vtkPolyData* mesh = surface->getMesh();
  return mesh && mesh->GetNumberOfPolys() + mesh->GetNumberOfStrips() > 0;
}

// By the first name that begins with one of the prefixes, in this order, then by the name of either
// jaw's template anywhere in the name.
oxaPolyData* findPrintableTemplate(const std::vector<oxaPolyData*>& surfaces) {
  const auto first = [&](auto matches) -> oxaPolyData* {
    for (oxaPolyData* surface : surfaces)
      if (matches(getObjectUserDataNameW(surface)) && hasTriangles(surface)) return surface;
    return nullptr;
  };
  for (const char* prefix : {"Stent", "Template", "CheckSurface"}) {
    if (auto* found = first([&](const QString& name) { return name.startsWith(prefix); }))
      return found;
  }
  return first([](const QString& name) {
    return name.contains(QLatin1String(kStentNames.upper)) ||
           name.contains(QLatin1String(kStentNames.lower));
  });
}

struct PrintedTemplate {
  oxaPolyData* surface = nullptr;
  /// "UJ" or "LJ" where the case holds both jaws' templates, for the file's name; else empty.
  QString jaw;
};

// Each jaw's computed template where the case holds both: the first of them alone would print one
// jaw's template under the case's one name and leave the other out. A jaw's computed template
// goes before any other template.
std::vector<PrintedTemplate> findPrintableTemplates(const oxaDocument& model) {
  const std::vector<oxaPolyData*> surfaces = model.getPolyDataList(Scope::CurrentVersion);
  const auto jaws = [&](bool upper) -> oxaPolyData* {
    for (oxaPolyData* surface : surfaces) {
      if (getObjectUserDataNameW(surface) == QLatin1String(kStentNames.forJaw(upper)) &&
          hasTriangles(surface))
        return surface;
    }
    return nullptr;
  };
  oxaPolyData* lower = jaws(false);
  oxaPolyData* upper = jaws(true);
  if (lower && upper) return {{lower, QStringLiteral("LJ")}, {upper, QStringLiteral("UJ")}};
  // A template computed again goes in after the objects there before it, so a copy of the earlier
  // one under another "Stent" name would come first.
  if (lower || upper) return {{lower ? lower : upper, {}}};
  if (oxaPolyData* found = findPrintableTemplate(surfaces)) return {{found, {}}};
  return {};
}

QString caseFolderOf(const oxaDocument& model, const QString& given) {
  if (!model.fileName.isEmpty()) return QFileInfo(model.fileName).absolutePath();
  const QFileInfo info(given);
  return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

}  // namespace

QString printerStentPath(const QString& folder, const QString& printerName, int printerOffset,
                         const QString& jaw) {
  const QString stem = fileNamePart(QDir(folder).dirName());
  const QString printer = printerName.isEmpty()
                              ? QString()
                              : fileNamePart(printerName) + QString::number(printerOffset);
  const QString jawPart = jaw.isEmpty() ? QString() : '-' + fileNamePart(jaw);
  return folder + '/' + stem + printer + jawPart + QStringLiteral("-Stent.stl");
}

namespace {

QString jawWords(const QString& jaw) {
  return jaw == QLatin1String("UJ") ? QStringLiteral("The upper jaw's template: ")
                                    : QStringLiteral("The lower jaw's template: ");
}

// The computed template goes out only as one closed solid, made so in the file's coordinates; null
// with the reason where it is none. Without the program's knowledge of which scan is the model,
// one that is none there is refused, not mended.
std::unique_ptr<CFlatMesh> solidOf(oxaPolyData* stent, QString& error) {
  return solidTemplateForFile(stent->getMesh(), getObjectUserDataXform(stent), nullptr, &error,
                              templateSourceOf(stent));
}

bool isComputed(const oxaPolyData* stent) {
  return getObjectUserDataNameW(stent).startsWith(QLatin1String("Stent"));
}

}  // namespace

// A file of the case's name alone is from before the case had a template on each jaw. It is the
// user's, and may be printed by mistake, so it is named, not deleted.
QString earlierTemplateWarning(const QString& path) {
  return QStringLiteral(
             "%1 is still beside the jaws' templates: it was written before the case had a "
             "template on each jaw and is neither of them now. Delete it, or keep it from the "
             "printer.")
      .arg(QDir::toNativeSeparators(path));
}

QFileInfoList exportStentForPrinter(const QString& caseFolder, oxaDocument& model,
                                    const CaseEnvironment& environment, QString& error,
                                    QString* warning) {
  if (warning) warning->clear();
  if (!loadGeometryFile(model, caseFolder, environment, error)) return {};
  return writeStentsForPrinter(model, caseFolder, error, warning);
}

QFileInfoList writeStentsForPrinter(const oxaDocument& model, const QString& caseFolder,
                                    QString& error, QString* warning, const PrintRefusal& refusal) {
  if (warning) warning->clear();
  const std::vector<PrintedTemplate> templates = findPrintableTemplates(model);
  if (templates.empty()) {
    error = QStringLiteral("The case has no template to print.");
    return {};
  }
  // Every file is judged before any is written: a refused template leaves no other jaw's behind.
  struct Printed {
    oxaPolyData* stent;
    QString path;
    std::unique_ptr<CFlatMesh> solid;
  };
  std::vector<Printed> printed;
  QStringList warnings;
  // The names that a template of one jaw alone was written under.
  QStringList earlier;
  for (const auto& [stent, jaw] : templates) {
    QString printerName;
    getStringAttribute(stent, printerName, "printerName");
    QString offsetText;
    getStringAttribute(stent, offsetText, "printerOffset");
    const QString folder = caseFolderOf(model, caseFolder);
    Printed file{stent, printerStentPath(folder, printerName, offsetText.toInt(), jaw), nullptr};
    if (!jaw.isEmpty()) {
      earlier << printerStentPath(folder, printerName, offsetText.toInt());
    }
    if (isComputed(stent)) {
      QString why = refusal ? refusal(*stent) : QString();
      if (why.isEmpty()) file.solid = solidOf(stent, why);
      if (!file.solid) {
        error = jaw.isEmpty() ? why : jawWords(jaw) + why;
        return {};
      }
    }
    printed.push_back(std::move(file));
  }
  // Written all at once: a jaw's file that fails leaves the other's name as it was, so that no
  // jaw's template of this export goes to the printer alone.
  std::vector<vtkSmartPointer<vtkPolyData>> meshes;
  std::vector<TransformedStl> files;
  std::vector<ON_Xform> placements;
  placements.reserve(printed.size());
  for (const Printed& file : printed) {
    if (file.solid) {
      meshes.push_back(meshToPolyData(file.solid.get()));
      files.push_back({meshes.back(), file.path});
    } else {
      placements.push_back(getObjectUserDataXform(file.stent));
      files.push_back({file.stent->getMesh(), file.path, placements.back().data()});
    }
  }
  if (!writeTransformedStls(files, &error)) {
    if (files.size() > 1) {
      error +=
          QStringLiteral(" Neither jaw's template was saved: they go to the printer together.");
    }
    return {};
  }
  QFileInfoList written;
  for (const Printed& file : printed) written << QFileInfo(file.path);
  earlier.removeDuplicates();
  for (const QString& path : earlier) {
    if (QFileInfo::exists(path)) warnings << earlierTemplateWarning(path);
  }
  if (warning) *warning = warnings.join(QStringLiteral("\n\n"));
  return written;
}
