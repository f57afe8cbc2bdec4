#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "support/commands/command_sink.h"

class QComboBox;

/// One mesh of the current version, as the object chooser lists it.
struct ObjectChoice {
  ON_UUID id = {};
  /// Empty for a mesh without one.
  QString name;
  /// -1 for a mesh that holds no polygon data.
  int polygonCount = -1;
};

/// What the object chooser asks of the open case, besides sending its commands.
class IObjectChooserHost : public ICommandSink {
 public:
  /// The meshes of the current version, an implant by its body, in the order of the model.
  virtual std::vector<ObjectChoice> chooseableObjects() const = 0;
  /// Those of the last key that the user pressed or released.
  virtual Qt::KeyboardModifiers lastKeyModifiers() const = 0;

 protected:
  ~IObjectChooserHost() = default;
};

/// A frameless chooser of the current version's meshes, which comes up at the mouse with its list
/// open. A pick makes the mesh the active object, or deletes it while Shift is held. It deletes
/// itself after a pick and when it loses the focus, so a caller makes it with `new`.
///
/// Entries keep the ids of their meshes, never pointers: a mesh that is gone by the time of the
/// pick, deleted by a partner or undone, is left alone.
class DlgSelectObject : public QDialog {
  Q_OBJECT

 public:
  /// Without a host the list is empty.
  DlgSelectObject(QWidget* parent, IObjectChooserHost* host);

  QComboBox* comboBox;

 public slots:
  void activated(int index);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  IObjectChooserHost* m_host;
};
