#pragma once

#include <QString>
#include <memory>

class QSettings;
class QWidget;

inline constexpr char kWindowSettingsGroup[] = "MainWindow";

/// The settings of the window's group: its size and place and the folders last chosen belong to the
/// data root where one is given (TARVELUNE_DATA_ROOT), in "settings/window.ini" there, so that each
/// root opens with its own. Without one they are the user's, where earlier runs kept them.
std::unique_ptr<QSettings> openWindowSettings();

/// What the user's settings keep from one run to the next. Whoever opens a file chooser reads and
/// updates its folder here; a change is stored by the next `write`. The folder of choosers without
/// one of their own is the prompts' to keep.
struct WindowSettings {
  WindowSettings();

  /// Screen prints.
  QString scOpenDir;
  QString lastOpenMeshDir;
  /// Template designs, textured meshes and plans to compare.
  QString openDemoCaseDir;
  QString cadExportDir;
  /// Implant data, and the DICOM export.
  QString iplImportDir;
  QString dcmImportDir;

  bool useGPURender = true;
  bool useHWRender = true;
  bool useSWRender = true;
  bool useUnicodeTooltips = true;
  QString runStartTime;

  /// Where a CAD export proposes to write `fileName`: in the folder of the last such export, and
  /// before any, the bare name, which the file chooser places in the working folder rather than
  /// at the root of the file system.
  QString cadExportProposal(const QString& fileName) const;

  /// Also stamps the run as ending when it began, which only an orderly end corrects.
  void read();
  void write() const;
};

/// Without a stored size the window takes most of the screen. It never opens out of reach, nor
/// larger than the screen that it opens on.
void restoreWindowGeometry(QWidget& window);
void storeWindowGeometry(const QWidget& window);

void writeSettingText(const QString& group, const QString& key, const QString& value);
/// Empty for a key that is not there.
QString readSettingText(const QString& group, const QString& key);

/// By the vendor that the 3-D view stored last, ignoring case.
bool glVendorStartsWith(const QString& prefix);
inline bool isVMWareRenderer() { return glVendorStartsWith("VMWare"); }
