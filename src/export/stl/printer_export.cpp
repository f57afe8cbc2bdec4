#include "export/stl/printer_export.h"

#include <vtkPolyData.h>

#include <QDir>

#include "casefile/document/document.h"
#include "casefile/objects/poly_data.h"
#include "casefile/objects/user_data.h"
#include "casefile/texts/user_strings.h"
#include "export/stl/template_files.h"
#include "export/stl/transformed_stl.h"
#include "storage/case_reading.h"
#include "support/files/files.h"

namespace {

bool hasTriangles(const oxaPolyData* surface) {
  vtkPolyData* mesh = surface->getMesh();
  return mesh && mesh->GetNumberOfPolys() + mesh->GetNumberOfStrips() > 0;
}

// By the first name that begins with one of the prefixes, in this order, then by the name of either
// jaw's template anywhere in the name.
oxaPolyData* findPrintableTemplate(const oxaDocument& model) {
  const std::vector<oxaPolyData*> surfaces = model.getPolyDataList(Scope::CurrentVersion);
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
    return name.contains(QLatin1String("StentUJ")) || name.contains(QLatin1String("StentLJ"));
  });
}

QString caseFolderOf(const oxaDocument& model, const QString& given) {
  if (!model.fileName.isEmpty()) return QFileInfo(model.fileName).absolutePath();
  const QFileInfo info(given);
  return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

}  // namespace

QString printerStentPath(const QString& folder, const QString& printerName, int printerOffset) {
  const QString stem = fileNamePart(QDir(folder).dirName());
  const QString printer = printerName.isEmpty()
                              ? QString()
                              : fileNamePart(printerName) + QString::number(printerOffset);
  return folder + '/' + stem + printer + QStringLiteral("-Stent.stl");
}

QFileInfo exportStentForPrinter(const QString& caseFolder, oxaDocument& model,
                                const CaseEnvironment& environment, QString& error,
                                QString* warning) {
  if (warning) warning->clear();
  if (!loadGeometryFile(model, caseFolder, environment, error)) return {};
  oxaPolyData* stent = findPrintableTemplate(model);
  if (!stent) {
    error = QStringLiteral("The case has no template to print.");
    return {};
  }
  QString printerName;
  getStringAttribute(stent, printerName, "printerName");
  QString offsetText;
  getStringAttribute(stent, offsetText, "printerOffset");
  const QString path =
      printerStentPath(caseFolderOf(model, caseFolder), printerName, offsetText.toInt());
  // The computed template goes out only as one closed solid. Without the program's knowledge of
  // which scan is the model, one that is none in the file's coordinates is refused, not mended.
  const ON_Xform placement = getObjectUserDataXform(stent);
  const bool written =
      getObjectUserDataNameW(stent).startsWith(QLatin1String("Stent"))
          ? writeSolidTemplateStl(stent->getMesh(), path, placement, nullptr, &error, warning)
          : writePolyDataStl(stent->getMesh(), path, placement, &error);
  if (!written) {
    if (warning) warning->clear();
    return {};
  }
  return QFileInfo(path);
}
