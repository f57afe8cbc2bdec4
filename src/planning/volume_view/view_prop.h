#pragma once

#include <vtkProp.h>
#include <vtkRenderer.h>
#include <vtkSmartPointer.h>
#include <vtkWeakPointer.h>

/// Keeps a prop in a renderer for as long as it lives. The renderer may go first.
template <class Prop>
class ViewProp {
 public:
  explicit ViewProp(vtkRenderer& renderer,
                    vtkSmartPointer<Prop> prop = vtkSmartPointer<Prop>::New())
      : m_renderer(&renderer), m_prop(std::move(prop)) {
    renderer.AddViewProp(m_prop);
  }
  ViewProp(const ViewProp&) = delete;
  ~ViewProp() {
    if (m_renderer) m_renderer->RemoveViewProp(m_prop);
  }

  Prop* get() const { return m_prop; }
  Prop* operator->() const { return m_prop; }

 private:
  vtkWeakPointer<vtkRenderer> m_renderer;
  vtkSmartPointer<Prop> m_prop;
};
