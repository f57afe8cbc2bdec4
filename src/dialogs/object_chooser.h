#pragma once

#include <QString>
#include <vector>

#include "dialogs/mouse_chooser.h"
#include "support/commands/command_sink.h"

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

/// Offers the current version's meshes at the mouse. A pick makes the mesh the active object, or
/// deletes it while Shift is held.
///
/// Entries keep the ids of their meshes, never pointers: a mesh that is gone by the time of the
/// pick, deleted by a partner or undone, is left alone.
class DlgSelectObject : public MouseChooser {
  Q_OBJECT

 public:
  /// Without a host the list is empty.
  DlgSelectObject(QWidget* parent, IObjectChooserHost* host);

 public slots:
  void activated(int index);

 private:
  IObjectChooserHost* m_host;
};
