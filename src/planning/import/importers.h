#pragma once

#include <vtkSmartPointer.h>

#include <QPointer>
#include <QString>

#include "planning/import/mesh_import.h"

class CFlipButton;
class CTarveluneDoc;
class QDialog;
class vtkPolyData;

/// What a remote session answers an import of a template with.
inline constexpr char kTemplateImportRefused[] = QT_TRANSLATE_NOOP(
    "Message",
    "You are bound to a remote session. Please close the remote session to import a "
    "template.");

/// Brings mesh files into the case: the user chooses, a worker thread reads and reduces, and the
/// GUI thread shows what went wrong or inserts the result.
class Importers {
 public:
  /// A case read with its partner's order only as the version's copy gets the order object back.
  explicit Importers(CTarveluneDoc& doc);

  /// Asks for one or more STL, PLY or POL files and makes one surface object named `name` of
  /// them, reduced to `targetPolygons` (0 or less keeps all). True when an object was made. A scan
  /// or template of the jaw (`jawSized`) is refused unless it has a jaw's size.
  bool importMeshFile(const QString& name, int targetPolygons, int unused = 0,
                      bool placeWhenUnplaced = false, const QString& caption = {},
                      bool activate = true, bool resetCameras = false, bool jawSized = false);

  /// Asks for one file of a jaw's size and hands back its mesh, reduced; inserts nothing. Null
  /// when nothing usable was read, after telling the user why.
  vtkSmartPointer<vtkPolyData> importMeshDialog(const QString& caption, int targetPolygons);

  /// Reads on a worker thread while the GUI thread goes on painting, then tells the user what went
  /// wrong, with the memory that was free when it began.
  MeshImport readOffGuiThread(const QStringList& paths, int targetPolygons, bool jawSized = false);

  /// Whether a remote session holds the case, which forbids an import; a connected shell alone
  /// does not. Tells the user so in `text`, of the "Message" context.
  bool refusedInRemoteSession(const char* text);

  /// Shows, once, the floating bar over the main window with the button that turns the partner's
  /// models upside down and back. It is hidden while a case without a partner's order is open.
  void createVolumeViewOptionsBar();
  /// The bar's button: turns the models, shows the views anew and chooses the first of them.
  void handleInvertPolygonZ();

  /// The window of the open case's partner order, while it is shown; it closes with the case.
  QPointer<QDialog>& partnerDataDialog() { return m_partnerData; }

 private:
  QStringList chooseMeshFiles(const QString& caption, bool several);

  CTarveluneDoc& m_doc;
  /// The folder that the next file chooser opens in.
  QString m_lastMeshFolder;
  QPointer<CFlipButton> m_partnerFlip;
  QPointer<QDialog> m_partnerData;
};
