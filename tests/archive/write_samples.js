#!/usr/bin/env node
// Lets rhino3dm write one small model in every file version, as FOLDER/4.3dm to FOLDER/8.3dm.
'use strict';
const fs = require('fs');
const path = require('path');

function addLayers(rhino, model) {
  for (const name of ['Case', 'Plan 🦷']) {
    const layer = new rhino.Layer();
    layer.name = name;
    layer.color = { r: 10, g: 20, b: 30, a: 255 };
    layer.locked = name !== 'Case';
    layer.setUserString('comment', `about ${name}`);
    model.layers().add(layer);
  }
}

function addTexturedMesh(rhino, model) {
  const material = new rhino.Material();
  material.setBitmapTextureFilename('face.png');
  model.materials().add(material);

  const mesh = new rhino.Mesh();
  for (let i = 0; i < 300; ++i) {
    mesh.vertices().add(i % 2, i >> 1, 0.5);
    mesh.textureCoordinates().add(i % 2, 0.25);
  }
  mesh.faces().addQuadFace(0, 1, 3, 2);
  mesh.faces().addTriFace(297, 299, 298);
  mesh.setUserString('ToothParams', '3 6 0.25');

  const attributes = new rhino.ObjectAttributes();
  attributes.name = 'Scan';
  attributes.layerIndex = 1;
  attributes.materialSource = rhino.ObjectMaterialSource.MaterialFromObject;
  attributes.materialIndex = 0;
  attributes.objectColor = { r: 200, g: 100, b: 50, a: 255 };
  attributes.colorSource = rhino.ObjectColorSource.ColorFromObject;
  attributes.setUserString('side', 'left');
  model.objects().add(mesh, attributes);
}

function addOthers(rhino, model) {
  const add = (geometry) => model.objects().add(geometry, new rhino.ObjectAttributes());
  add(new rhino.Sphere([0, 0, 0], 1).toBrep());
  add(new rhino.Circle(2).toNurbsCurve());
  add(new rhino.LineCurve([1, 2, 3], [4, 5, 6]));
  add(new rhino.PolylineCurve([[0, 0, 0], [1, 0, 0], [1, 2, 0]]));
  const cloud = new rhino.PointCloud();
  cloud.add([7, 8, 9]);
  add(cloud);
}

require('rhino3dm')().then((rhino) => {
  const model = new rhino.File3dm();
  addLayers(rhino, model);
  addTexturedMesh(rhino, model);
  addOthers(rhino, model);
  for (let version = 4; version <= 8; ++version) {
    const options = new rhino.File3dmWriteOptions();
    options.version = version;
    fs.writeFileSync(path.join(process.argv[2], `${version}.3dm`), model.toByteArrayOptions(options));
  }
});
