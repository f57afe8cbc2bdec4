/*
 * Swaps VTK's process-wide output window for one that appends error and warning texts to a string,
 * and puts the former one back on destruction, so nested captures must end in reverse order.
 */
#pragma once

#include <vtkObjectFactory.h>
#include <vtkOutputWindow.h>
#include <vtkSmartPointer.h>

#include <string>

namespace test {

/// Collects what VTK reports as errors or warnings for as long as it lives.
class CapturedVtkErrors {
 public:
  CapturedVtkErrors()
      : m_window(vtkSmartPointer<Window>::New()), m_former(vtkOutputWindow::GetInstance()) {
    vtkOutputWindow::SetInstance(m_window);
  }
  ~CapturedVtkErrors() { vtkOutputWindow::SetInstance(m_former); }
  CapturedVtkErrors(const CapturedVtkErrors&) = delete;
  CapturedVtkErrors& operator=(const CapturedVtkErrors&) = delete;

  const std::string& text() const { return m_window->collected; }

 private:
  class Window : public vtkOutputWindow {
   public:
    static Window* New();
    vtkTypeMacro(Window, vtkOutputWindow);
    // The base class is not called, so these texts are collected instead of printed; debug and
    // plain texts still go its way.
    void DisplayErrorText(const char* text) override { collected += text; }
    void DisplayWarningText(const char* text) override { collected += text; }
    void DisplayGenericWarningText(const char* text) override { collected += text; }
    std::string collected;
  };

  vtkSmartPointer<Window> m_window;
  // Holds a reference of its own, since `SetInstance` gives up VTK's on the window it replaces.
  vtkSmartPointer<vtkOutputWindow> m_former;
};

inline CapturedVtkErrors::Window* CapturedVtkErrors::Window::New() {
  auto* window = new Window;
  // A hand-written `New` has to make this call itself, as VTK's standard macro does.
  window->InitializeObjectBase();
  return window;
}

}  // namespace test
