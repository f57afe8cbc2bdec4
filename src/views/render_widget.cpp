#include "views/render_widget.h"

#include <QVTKInteractor.h>
#include <QVTKRenderWindowAdapter.h>
#include <vtkGenericOpenGLRenderWindow.h>
#include <vtkInteractorStyleTrackballCamera.h>
#include <vtkObjectFactory.h>
#include <vtkOpenGLFramebufferObject.h>
#include <vtkOpenGLState.h>
#include <vtkRenderer.h>
#include <vtkRendererCollection.h>
#include <vtkSmartPointer.h>
#include <vtkUnsignedCharArray.h>

#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "support/gui/posted_call.h"
#include "widgets/view_attachment.h"

// VTK's widgets and styles, and ours, render through the interactor on each event they take.
// Where the owner collects renders, such a render waits for it with the others of its burst, so
// that the moves which come while a slow render holds up the event loop cost one. A paint still
// renders at once: it has to show a picture.
class CTLQVTKWidget::Interactor : public QVTKInteractor {
 public:
  static Interactor* New();
  vtkTypeMacro(Interactor, QVTKInteractor);

  void Render() override {
    if (owner && owner->renderRequested && !painting && Enabled && EnableRender) {
      return owner->renderRequested();
    }
    Superclass::Render();
  }

  /// Ends the grab of a drag that can no longer end by itself.
  using QVTKInteractor::ReleaseFocus;

  // Qt 5's mouse events give VTK's adapter their position in whole widget pixels, which on a
  // screen of twice the density or more are whole device pixels apart: a pointer between them
  // was read at the nearest of them. The adapter's position is taken from the event itself.
  void SetEventPosition(int x, int y, int pointerIndex) override {
    if (preciseMouse && pointerIndex == 0) {
      x = (*preciseMouse)[0];
      y = Size[1] - (*preciseMouse)[1] - 1;
    }
    Superclass::SetEventPosition(x, y, pointerIndex);
  }

  /// The device pixel of the mouse event being handed over, from the top left.
  std::optional<std::array<int, 2>> preciseMouse;

  /// Null once the widget is gone: widgets may hold on to the interactor for longer.
  CTLQVTKWidget* owner = nullptr;
  bool painting = false;
};

vtkStandardNewMacro(CTLQVTKWidget::Interactor);

namespace {

vtkSmartPointer<vtkGenericOpenGLRenderWindow> windowWithQueuedRenders() {
  auto window = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
  vtkNew<CTLQVTKWidget::Interactor> interactor;
  window->SetInteractor(interactor);
  interactor->Initialize();
  vtkNew<vtkInteractorStyleTrackballCamera> style;
  interactor->SetInteractorStyle(style);
  return window;
}

}  // namespace

CTLQVTKWidget::CTLQVTKWidget(QWidget* parent, Qt::WindowFlags flags)
    : QVTKOpenGLNativeWidget(windowWithQueuedRenders(), parent, flags),
      m_interactor(static_cast<Interactor*>(renderWindow()->GetInteractor())) {
  // As the other constructor of VTK's widget does.
  setAttribute(Qt::WA_Hover);
  m_interactor->owner = this;
  renderWindow()->SetMultiSamples(0);
  // Each paint copies a whole picture over the widget's buffer: a clear before it would cost a
  // pass over the view in a software renderer and show nothing.
  setUpdateBehavior(QOpenGLWidget::PartialUpdate);
  m_renderObservers = {
      renderWindow()->AddObserver(vtkCommand::StartEvent, this, &CTLQVTKWidget::makeOpaque),
      renderWindow()->AddObserver(vtkCommand::EndEvent, this, &CTLQVTKWidget::notePicture)};
  connect(this, &QOpenGLWidget::resized, this, [this] {
    if (renderRequested && m_pictured) renderRequested();
  });
  connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
    const QWidget* own = nativeParentWidget();
    if (own && own->internalWinId() != m_heldWindow)
      postOnce(this, m_holdPosted, [this] { holdOwnWindow(); });
  });
}

CTLQVTKWidget::~CTLQVTKWidget() {
  m_interactor->owner = nullptr;
  // A drag grabs the interactor's events until its button comes up, and that can no longer come.
  // While a grab holds, the interactor tells only the grabber that it is being deleted, and every
  // other widget would keep a pointer to it.
  m_interactor->ReleaseFocus();
  for (const unsigned long tag : m_renderObservers) renderWindow()->RemoveObserver(tag);
}

// Mesa's software renderer keeps the buffers of a window only while some context is bound to it.
// The one context that puts the windows of the main window and of its views on the screen moves
// from window to window, and each would be given new buffers, zeroed, at every composition: half
// as long again as the composition itself. A context of the widget's own, bound once to the
// window that shows it and to nothing after, keeps them. Other drivers lose nothing by it.
void CTLQVTKWidget::holdOwnWindow() {
  const QWidget* own = nativeParentWidget();
  QWindow* surface = own ? own->windowHandle() : nullptr;
  QOpenGLContext* const current = QOpenGLContext::currentContext();
  QSurface* const currentSurface = current ? current->surface() : nullptr;
  // Tried once a window: a window that cannot be held composes as it would without.
  m_windowHolder.reset();
  m_heldWindow = own ? own->internalWinId() : 0;
  if (!surface || !surface->supportsOpenGL()) return;
  auto holder = std::make_unique<QOpenGLContext>();
  holder->setFormat(surface->format());
  if (holder->create() && holder->makeCurrent(surface)) {
    holder->doneCurrent();
    m_windowHolder = std::move(holder);
  }
  if (current) current->makeCurrent(currentSurface);
}

void CTLQVTKWidget::initializeGL() {
  m_pictured = false;
  QVTKOpenGLNativeWidget::initializeGL();
}

void CTLQVTKWidget::makeOpaque() {
  // A picture with clear pixels would let what lies behind the window show through them where the
  // window system blends windows. A renderer that covers the window with an opaque background
  // keeps every pixel opaque, as blending over an opaque pixel gives one.
  m_opaque = false;
  vtkRendererCollection& renderers = *renderWindow()->GetRenderers();
  vtkCollectionSimpleIterator at;
  renderers.InitTraversal(at);
  while (vtkRenderer* renderer = renderers.GetNextRenderer(at)) {
    const double* viewport = renderer->GetViewport();
    const bool covers =
        viewport[0] <= 0 && viewport[1] <= 0 && viewport[2] >= 1 && viewport[3] >= 1;
    if (renderer->GetLayer() != 0 || !renderer->GetErase() || !covers) continue;
    renderer->SetBackgroundAlpha(1.0);
    m_opaque = true;
  }
}

// Each render is copied into the window's display buffer with its depths, which nothing reads:
// a paint shows the colours, and the depths are read from the buffer rendered into. Without depths
// there the copy leaves them out, a pass over the view less in a software renderer. The buffer
// comes anew with the context, so it is looked at after every render.
void CTLQVTKWidget::notePicture() {
  m_pictured = true;
  if (vtkOpenGLFramebufferObject* display = RenderWindow->GetDisplayFramebuffer())
    display->RemoveDepthAttachment();
}

// VTK's widget renders in a paint that follows a change of size, and the paint comes at once
// from the resize, before the layout has settled.
void CTLQVTKWidget::paintGL() {
  if (!renderRequested || !m_pictured || !RenderWindowAdapter) {
    const QScopedValueRollback painting(m_interactor->painting, true);
    return QVTKOpenGLNativeWidget::paintGL();
  }
  vtkOpenGLState* state = RenderWindow->GetState();
  state->Reset();
  state->Push();
  state->vtkglDepthFunc(GL_LEQUAL);
  const QRect target(QPoint(0, 0), size() * devicePixelRatioF());
  const int* picture = RenderWindow->GetRenderFramebuffer()->GetLastSize();
  if (m_opaque && picture[0] == target.width() && picture[1] == target.height()) {
    // The picture as it is, pixel for pixel: under a software renderer the adapter's filtered copy
    // and its clearing of the alpha after it cost two passes over the view at every paint.
    QOpenGLExtraFunctions& gl = *context()->extraFunctions();
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
    const GLenum colour = GL_COLOR_ATTACHMENT0;
    gl.glDrawBuffers(1, &colour);
    // The scissor cuts a copy; Qt may have left it on behind the state that VTK keeps.
    state->vtkglDisable(GL_SCISSOR_TEST);
    gl.glDisable(GL_SCISSOR_TEST);
    RenderWindow->BlitDisplayFramebuffer(0, 0, 0, picture[0], picture[1], 0, 0, picture[0],
                                         picture[1], GL_COLOR_BUFFER_BIT, GL_NEAREST);
  } else {
    RenderWindowAdapter->blit(defaultFramebufferObject(), GL_COLOR_ATTACHMENT0, target);
  }
  state->Pop();
}

void CTLQVTKWidget::addHitCandidate(ObjectAttachment& widget, double distance) {
  const auto known = std::ranges::find(m_hitCandidates, &widget, &HitCandidate::widget);
  if (known == m_hitCandidates.end()) return m_hitCandidates.push_back({&widget, distance});
  known->distance = std::min(known->distance, distance);
}

void CTLQVTKWidget::dropHitCandidate(ObjectAttachment& widget) {
  std::erase_if(m_hitCandidates, [&](const HitCandidate& c) { return c.widget == &widget; });
}

std::array<int, 2> CTLQVTKWidget::devicePixelFromTop(const QPointF& local) const {
  // As VTK's adapter rounds it, so that a position in whole pixels reads as before.
  const QPointF at = local * devicePixelRatioF();
  constexpr double kTolerance = 1e-5;
  return {static_cast<int>(std::floor(at.x() + kTolerance)),
          static_cast<int>(std::floor(at.y() + kTolerance))};
}

std::array<int, 2> CTLQVTKWidget::displayPixelAt(const QPointF& local) const {
  const auto [x, y] = devicePixelFromTop(local);
  return {x, m_interactor->GetSize()[1] - y - 1};
}

bool CTLQVTKWidget::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::MouseButtonDblClick) return QOpenGLWidget::event(event);
  if (type == QEvent::MouseButtonPress) m_hitCandidates.clear();

  std::optional<std::array<int, 2>> precise;
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
      type == QEvent::MouseMove) {
    precise = devicePixelFromTop(static_cast<QMouseEvent*>(event)->localPos());
  }
  const QScopedValueRollback heldMouse(m_interactor->preciseMouse, precise);
  const bool handled = QVTKOpenGLNativeWidget::event(event);
  // A view is not rendered while hidden, so what it shows when it comes back may be old.
  if (type == QEvent::Show && renderRequested && m_pictured) renderRequested();
  if (type == QEvent::Enter) emit MouseEnter();
  if (type == QEvent::Leave) emit MouseLeave();
  if (type == QEvent::MouseButtonPress && !m_hitCandidates.empty()) {
    // The first of equals: min_element keeps the earliest.
    std::ranges::min_element(m_hitCandidates, {}, &HitCandidate::distance)
        ->widget->activateByClick();
  }
  return handled;
}

QImage CTLQVTKWidget::capture() {
  // A widget that was never shown has no context yet, and a hidden one not its present size.
  if (!isVisible()) {
    QResizeEvent resized(size(), size());
    resizeEvent(&resized);
    grabFramebuffer();
  }
  vtkRenderWindow* window = renderWindow();
  const int width = window->GetSize()[0];
  const int height = window->GetSize()[1];
  if (!isValid() || width <= 0 || height <= 0) return {};

  window->Render();
  vtkNew<vtkUnsignedCharArray> pixels;
  if (window->GetPixelData(0, 0, width - 1, height - 1, /*front=*/0, pixels) != VTK_OK) return {};
  return QImage(pixels->GetPointer(0), width, height, 3 * width, QImage::Format_RGB888)
      .mirrored()
      .copy();
}

void CTLQVTKWidget::renderSoon() {
  postOnce(this, m_renderPosted, [this] {
    if (isVisible()) renderWindow()->Render();
  });
}
