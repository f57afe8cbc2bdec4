#pragma once

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <future>
#include <memory>
#include <string>

#include "kernel/archive/xform.h"

class CFlatMesh;
class oxaImplant;

/// A scan body's mesh as read, and how many polygons its bytes gave that name no vertex.
struct ParsedPol {
  std::unique_ptr<CFlatMesh> mesh;
  int leftOutPolygons = 0;
};

/// The mesh of one scan body, parsed from POL bytes on a thread of its own. Every accessor first
/// waits for a load that runs, so that no caller sees half a mesh; a load that fails leaves no
/// mesh. For the GUI thread; destroying the holder waits for its load. Where no thread can start,
/// the load runs when its mesh is first asked for.
class oxaScanBodyModel {
 public:
  oxaScanBodyModel();
  ~oxaScanBodyModel();
  oxaScanBodyModel(const oxaScanBodyModel&) = delete;
  oxaScanBodyModel& operator=(const oxaScanBodyModel&) = delete;

  /// The resource ":/folder/name", or `name` itself when it starts with ":". Always true.
  bool loadFromResource(const std::string& meshName, const std::string& folder);
  /// The bytes of a POL file. Always true.
  bool loadFromPolData(std::string bytes);

  const CFlatMesh* getMesh();
  /// Built once from the mesh and kept; null, and asked again next time, while there is none.
  vtkPolyData* getPolyData();
  bool hasMesh();
  /// The polygons that the bytes gave and the mesh leaves out, as they name no vertex: a mesh
  /// with holes, to be named to the user.
  int leftOutPolygons();

 private:
  void wait();

  vtkSmartPointer<vtkPolyData> m_polyData;
  std::unique_ptr<CFlatMesh> m_mesh;
  int m_leftOutPolygons = 0;
  std::future<ParsedPol> m_pending;
};

/// A scan body: the marker that is screwed onto an implant, or onto its abutment, so that a
/// surface scan shows where the implant is. Each class answers whether it fits an implant, where
/// its mesh lies and where that mesh sits on the implant; its mesh lies in its own frame, whose z
/// axis becomes the implant's axis.
class oxaScanBody {
 public:
  explicit oxaScanBody(std::string name);
  virtual ~oxaScanBody();
  oxaScanBody(const oxaScanBody&) = delete;
  oxaScanBody& operator=(const oxaScanBody&) = delete;

  virtual std::string getName() const { return m_name; }
  virtual bool selectForImplant(const oxaImplant& implant) const = 0;
  /// Starts loading the mesh.
  virtual bool loadModel() = 0;
  /// From the scan body's frame into the case's coordinates, on the implant.
  virtual ON_Xform computePlacement(const oxaImplant& implant) const = 0;

  /// Owned by the holder; null without a mesh.
  vtkPolyData* getPolyData() const { return m_model->getPolyData(); }
  bool hasModel() const { return m_model->hasMesh(); }
  /// See `oxaScanBodyModel::leftOutPolygons`.
  int leftOutPolygons() const { return m_model->leftOutPolygons(); }
  const CFlatMesh* getMesh() const { return m_model->getMesh(); }
  oxaScanBodyModel& model() const { return *m_model; }

  /// It sits on the implant's abutment; a changed abutment offers such bodies first.
  bool isForAbutment() const { return m_forAbutment; }
  void setForAbutment(bool forAbutment) { m_forAbutment = forAbutment; }

 protected:
  bool loadResourceModel(const std::string& meshName, const std::string& folder) {
    return m_model->loadFromResource(meshName, folder);
  }

 private:
  std::unique_ptr<oxaScanBodyModel> m_model;
  std::string m_name;
  bool m_forAbutment = false;
};
