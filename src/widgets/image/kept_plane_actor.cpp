#include "widgets/image/kept_plane_actor.h"

#include <vtkAlgorithm.h>
#include <vtkCamera.h>
#include <vtkImageData.h>
#include <vtkObjectFactory.h>
#include <vtkOpenGLFramebufferObject.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLRenderer.h>
#include <vtkOpenGLState.h>
#include <vtkProperty.h>
#include <vtkRenderbuffer.h>
#include <vtkTexture.h>
#include <vtk_glew.h>

#include <algorithm>

#include "kernel/base/log.h"

namespace {

/// The format of the kept depths, which must be that of the framebuffer drawn into for a copy of
/// depths between them; none where it cannot be told.
std::optional<unsigned int> depthFormatOfDrawnFramebuffer() {
  const auto attachment = [](GLenum point, GLenum what) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, point, what, &value);
    return value;
  };
  if (attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) == GL_NONE) return {};
  const GLint bits = attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
  const bool floating =
      attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_COMPONENT_TYPE) == GL_FLOAT;
  const bool stencil =
      attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_NONE;
  if (floating && bits == 32) return stencil ? GL_DEPTH32F_STENCIL8 : GL_DEPTH_COMPONENT32F;
  if (stencil) return bits == 24 ? std::optional<unsigned int>(GL_DEPTH24_STENCIL8) : std::nullopt;
  if (bits == 32) return GL_DEPTH_COMPONENT32;
  if (bits == 24) return GL_DEPTH_COMPONENT24;
  if (bits == 16) return GL_DEPTH_COMPONENT16;
  return {};
}

}  // namespace

vtkStandardNewMacro(oxaKeptPlaneActor);

oxaKeptPlaneActor::oxaKeptPlaneActor() = default;

oxaKeptPlaneActor::~oxaKeptPlaneActor() = default;

void oxaKeptPlaneActor::setKeeping(bool on) {
  m_keeping = on;
  if (!on) m_key.reset();
}

void oxaKeptPlaneActor::ReleaseGraphicsResources(vtkWindow* window) {
  drop();
  Superclass::ReleaseGraphicsResources(window);
}

void oxaKeptPlaneActor::drop() {
  m_key.reset();
  m_kept = nullptr;
}

int oxaKeptPlaneActor::RenderOpaqueGeometry(vtkViewport* viewport) {
  auto* renderer = vtkOpenGLRenderer::SafeDownCast(viewport);
  if (!renderer || !keepsIn(*renderer)) {
    m_key.reset();
    return Superclass::RenderOpaqueGeometry(viewport);
  }
  const Key key = keyFor(*renderer);
  if (m_key == key && copy(*renderer, /*toKept=*/false)) {
    ++m_keptDraws;
    m_keptUsed = true;
    return 1;
  }
  // A slice that changes at every render, as in a turn of the wheel through the slices, would pay
  // at each a copy that is never drawn from: once a kept picture went stale unused, a picture is
  // kept again only when it is drawn twice running.
  if (m_key) m_keepsAtOnce = m_keptUsed;
  m_key.reset();
  const int drawn = Superclass::RenderOpaqueGeometry(viewport);
  ++m_freshDraws;
  if (drawn && (m_keepsAtOnce || m_unkept == key) && copy(*renderer, /*toKept=*/true)) {
    m_key = key;
    m_keptUsed = false;
    m_unkept.reset();
  } else {
    m_unkept = key;
  }
  return drawn;
}

bool oxaKeptPlaneActor::keepsIn(vtkOpenGLRenderer& renderer) {
  if (!m_keeping || m_cannotKeep || renderer.GetSelector() || renderer.GetPass()) return false;
  // The picture lies over the renderer's clear alone, not over what another renderer drew.
  if (renderer.GetLayer() != 0 || !renderer.GetErase() || !renderer.GetRenderWindow()->GetErase())
    return false;
  if (!GetMapper() || GetProperty()->GetLighting() || !GetIsOpaque()) return false;
  // What the renderer drew before the plane would be lost under the copy.
  vtkPropCollection& props = *renderer.GetViewProps();
  vtkCollectionSimpleIterator at;
  props.InitTraversal(at);
  while (vtkProp* prop = props.GetNextProp(at)) {
    if (prop->GetVisibility()) return prop == this;
  }
  return false;
}

oxaKeptPlaneActor::Key oxaKeptPlaneActor::keyFor(vtkOpenGLRenderer& renderer) {
  Key key{.renderer = &renderer, .window = renderer.GetVTKWindow()};
  renderer.GetTiledSizeAndOrigin(&key.pixels[0], &key.pixels[1], &key.pixels[2], &key.pixels[3]);
  vtkWindow& window = *renderer.GetVTKWindow();
  const int* size = window.GetSize();
  const int* scale = window.GetTileScale();
  key.pixels[4] = size[0];
  key.pixels[5] = size[1];
  key.pixels[6] = scale[0];
  key.pixels[7] = scale[1];
  std::copy_n(window.GetTileViewport(), 4, key.tile.begin());
  vtkMTimeType texture = 0;
  if (vtkTexture* image = GetTexture()) {
    // Brings the slice, its grey window and the volume behind them up to date.
    if (vtkAlgorithm* source = image->GetInputAlgorithm()) source->Update();
    if (vtkImageData* input = image->GetInput()) texture = input->GetMTime();
  }
  // The actor's own time takes in its property and texture; the redraw time its mapper and the
  // plane the mapper draws.
  vtkTexture* backdrop =
      renderer.GetTexturedBackground() ? renderer.GetBackgroundTexture() : nullptr;
  key.times = {GetRedrawMTime(), texture, renderer.GetActiveCamera()->GetMTime(),
               backdrop ? backdrop->GetMTime() : 0};
  // What the renderer's clear leaves under the plane. Its own time would change with every prop
  // that comes and goes.
  const double* colour = renderer.GetBackground();
  const double* lower = renderer.GetBackground2();
  key.background = {colour[0],
                    colour[1],
                    colour[2],
                    lower[0],
                    lower[1],
                    lower[2],
                    renderer.GetBackgroundAlpha(),
                    double(renderer.GetGradientBackground()),
                    double(renderer.GetTexturedBackground())};
  return key;
}

bool oxaKeptPlaneActor::makeKept(vtkOpenGLRenderer& renderer, int width, int height) {
  const std::optional<unsigned int> depthFormat = depthFormatOfDrawnFramebuffer();
  if (!depthFormat) return false;
  auto* window = static_cast<vtkOpenGLRenderWindow*>(renderer.GetRenderWindow());
  auto kept = vtkSmartPointer<vtkOpenGLFramebufferObject>::New();
  kept->SetContext(window);
  vtkOpenGLState& state = *window->GetState();
  state.PushFramebufferBindings();
  kept->Bind();
  vtkNew<vtkRenderbuffer> colours;
  colours->SetContext(window);
  vtkNew<vtkRenderbuffer> depths;
  depths->SetContext(window);
  const bool made =
      colours->Create(GL_RGBA8, width, height) && depths->Create(*depthFormat, width, height);
  if (made) {
    kept->AddColorAttachment(0, colours);
    kept->AddDepthAttachment(depths);
    kept->ActivateBuffer(0);
  }
  const char* why = nullptr;
  const bool complete =
      made && vtkOpenGLFramebufferObject::GetFrameBufferStatus(GL_FRAMEBUFFER, why);
  state.PopFramebufferBindings();
  if (complete) m_kept = kept;
  return complete;
}

bool oxaKeptPlaneActor::copy(vtkOpenGLRenderer& renderer, bool toKept) {
  int width = 0, height = 0, x = 0, y = 0;
  renderer.GetTiledSizeAndOrigin(&width, &height, &x, &y);
  if (width <= 0 || height <= 0) return false;
  vtkOpenGLState& state = *renderer.GetState();
  GLint drawn = 0, samples = 0;
  state.vtkglGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  state.vtkglGetIntegerv(GL_SAMPLES, &samples);
  // The window's own framebuffer and a resolving copy are left to the plane's own drawing.
  if (drawn == 0 || samples > 0) return false;
  if (toKept) {
    const int* size = m_kept ? m_kept->GetLastSize() : nullptr;
    if (!size || size[0] != width || size[1] != height) {
      m_kept = nullptr;
      if (!makeKept(renderer, width, height)) return false;
    }
  } else if (!m_kept) {
    return false;
  }

  while (glGetError() != GL_NO_ERROR) {
  }
  state.PushFramebufferBindings();
  const vtkOpenGLState::ScopedglEnableDisable scissor(&state, GL_SCISSOR_TEST);
  state.vtkglDisable(GL_SCISSOR_TEST);
  const GLuint kept = m_kept->GetFBOIndex();
  state.vtkglBindFramebuffer(GL_READ_FRAMEBUFFER, toKept ? drawn : kept);
  state.vtkglBindFramebuffer(GL_DRAW_FRAMEBUFFER, toKept ? kept : drawn);
  state.vtkglReadBuffer(GL_COLOR_ATTACHMENT0);
  if (toKept) state.vtkglDrawBuffer(GL_COLOR_ATTACHMENT0);
  const std::array<int, 4> there{x, y, x + width, y + height};
  const std::array<int, 4> kept0{0, 0, width, height};
  const std::array<int, 4>& from = toKept ? there : kept0;
  const std::array<int, 4>& to = toKept ? kept0 : there;
  state.vtkglBlitFramebuffer(from[0], from[1], from[2], from[3], to[0], to[1], to[2], to[3],
                             GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  const bool copied = glGetError() == GL_NO_ERROR;
  state.PopFramebufferBindings();
  if (!copied && toKept) {
    // Formats that this driver will not copy between; the plane is drawn from now on.
    m_cannotKeep = true;
    drop();
    logfile::diagnostics() << "A slice's picture cannot be kept: its depths do not copy.\n";
  }
  return copied;
}
