/*
 * Creates an OpenGL context on an offscreen surface and reads the version it gets. If that is too
 * low, or no context can be made, the user decides whether to go on. Qt needs the GUI application
 * object to exist before this runs.
 */
#include "app/opengl_check.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include "support/prompts/user_prompts.h"

bool checkOpenGLRequirements(UserPrompts& prompts) {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  const bool current = context.create() && context.makeCurrent(&surface);
  // Pairs compare the major number first, so 4.0 passes and 3.2 does not.
  if (current && context.format().version() >= qMakePair(3, 3)) return true;

  const auto driver = [&](GLenum name) {
    // `glGetString` needs a current context; without one the message's fields stay empty.
    return current ? QString(reinterpret_cast<const char*>(context.functions()->glGetString(name)))
                   : QString();
  };
  const QString text = QCoreApplication::translate(
      "Fatal",
      "Your computer does not meet the requirements to run this app. At least your graphics card "
      "driver should support OpenGL Version %1. Got:(%4[%3](%2). Press 'Yes' to exit the "
      "application or 'Cancel' to continue anyway (expect at least some graphic problems)");
  // All four values go in by one `arg` call, so a "%1" within a driver's text is not replaced in
  // turn. Only 'Cancel' returns true, which means go on.
  return prompts
             .show({.text =
                        text.arg("3.3", driver(GL_RENDERER), driver(GL_VERSION), driver(GL_VENDOR)),
                    .title = QCoreApplication::translate("Fatal",
                                                         "Your computer setup is insufficient."),
                    .icon = QMessageBox::Critical,
                    .buttons = QMessageBox::Yes | QMessageBox::Cancel})
             .button == QMessageBox::Cancel;
}
