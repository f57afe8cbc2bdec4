#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "kernel/archive/uuid.h"

class CFlatMesh;
class ON_Object;
class UserPrompts;
class oxaImplant;

/// What the template design asks of the case it belongs to. The planning implements it; a design
/// without one works with the built-in defaults.
class IStentHost {
 public:
  virtual ~IStentHost() = default;
  /// Empty when it is not set.
  virtual QString getSetting(const QString& name) const = 0;
  /// A case option, such as "UseFQUniversalNest".
  virtual bool getDocumentOption(const QString& name) const = 0;
  /// The surgeon's name for the label; empty when the shell reports none.
  virtual QString getUserName() const = 0;
  /// The model scan of the current jaw, else its wax-up; none without either.
  virtual std::optional<ON_UUID> getModelUuid() const = 0;
  virtual bool isLowerJaw() const = 0;
  virtual const ON_Object* findObjectByUuid(const ON_UUID& id) const = 0;
  /// Those of the active version, in the case's order.
  virtual std::vector<oxaImplant*> getImplants() const = 0;
  /// Shows a message of the design to the user later, without waiting; from any thread.
  virtual void postDesignMessage(const QString& text) = 0;
  /// The toolbars and the 3-D view show the design's values anew: the 3-D view draws each element
  /// from its points and values before it renders.
  virtual void refreshDesignViews() = 0;
  /// Whether clicks and drags in the 3-D view go to the design, for as long as an element kind is
  /// being worked on.
  virtual void setElementWidgetEnabled(bool enabled) { (void)enabled; }

  /// A user-defined mesh of the active version whose name holds "red.surf-".
  struct NamedMesh {
    QString name;
    std::shared_ptr<const CFlatMesh> mesh;  ///< As stored, without its placement.
  };
  virtual std::vector<NamedMesh> findReductionSurfaces() const { return {}; }
  /// For the questions of the design, on the GUI thread; none where nobody can be asked.
  virtual UserPrompts* prompts() const { return nullptr; }
};
