#!/usr/bin/env node
// Lets rhino3dm write the breps that the conversion tests read, and what it reads of them.
// Usage: node write_breps.js FOLDER, which gets tube.3dm, turned.3dm and a JSON file for each.
//
// The tube is 4 high, 5 wide about the z axis with a bore of 2, made as an extrusion of the two
// circles and turned into a brep; its top, an annulus, follows as a brep of its own. The turned
// brep is an arc between the ends of a slanted axis, as a rational curve, turned about it from 0.3
// to 2.2 radians: one face on a surface of revolution, bounded by its border. For each brep the JSON holds rhino3dm's
// reading: whether it is solid, and of every face whether it turns against its surface, its loops'
// kinds, its surface's domains and points and normals on a grid of them, and points along every
// edge.
'use strict';
const fs = require('fs');
const path = require('path');

const range = (domain) => [domain[0], domain[1]];

function describeFace(face) {
  const surface = face.underlyingSurface();
  const u = range(surface.domain(0));
  const v = range(surface.domain(1));
  const samples = [];
  for (let i = 0; i <= 4; ++i) {
    for (let j = 0; j <= 4; ++j) {
      const s = u[0] + (u[1] - u[0]) * i / 4;
      const t = v[0] + (v[1] - v[0]) * j / 4;
      samples.push({ u: s, v: t, point: surface.pointAt(s, t), normal: surface.normalAt(s, t) });
    }
  }
  const loops = [];
  for (let l = 0; l < face.loops.count; ++l) loops.push(face.loops.get(l).loopType.value);
  return { reversed: face.orientationIsReversed, loops, domains: [u, v], samples };
}

function describeBrep(brep, edgesAboutZ) {
  const faces = [];
  for (let f = 0; f < brep.faces().count; ++f) faces.push(describeFace(brep.faces().get(f)));
  const edges = [];
  for (let e = 0; e < brep.edges().count; ++e) {
    const edge = brep.edges().get(e);
    const domain = range(edge.domain);
    const points = [];
    for (let k = 0; k <= 40; ++k) points.push(edge.pointAt(domain[0] + (domain[1] - domain[0]) * k / 40));
    edges.push(points);
  }
  for (const points of edgesAboutZ ? edges : []) {
    const radii = points.map((p) => Math.hypot(p[0], p[1]));
    if (Math.max(...radii) - Math.min(...radii) > 1e-9) throw new Error('an edge is off the axis');
  }
  return { valid: brep.isValid, solid: brep.isSolid, faces, edges };
}

function writeModel(rhino, folder, name, items, edgesAboutZ) {
  const model = new rhino.File3dm();
  for (const item of items) model.objects().add(item, new rhino.ObjectAttributes());
  fs.writeFileSync(path.join(folder, `${name}.3dm`), model.toByteArray());
  const reading = rhino.File3dm.fromByteArray(fs.readFileSync(path.join(folder, `${name}.3dm`)));
  const breps = [];
  for (let o = 0; o < reading.objects().count; ++o) {
    breps.push(describeBrep(reading.objects().get(o).geometry(), edgesAboutZ));
  }
  fs.writeFileSync(path.join(folder, `${name}.json`), JSON.stringify({ breps }) + '\n');
}

function turnedBrep(rhino) {
  // From one end of the axis to the other, so that the surface closes in two poles, where trims
  // stand still: the edges are the turned arc at both angles.
  const profile = rhino.Arc.createFromPoints([0, 0, 0], [3, 0, 2], [0.5, -0.3, 4]).toNurbsCurve();
  const axis = new rhino.Line([0, 0, 0], [0.5, -0.3, 4]);
  const surface = rhino.RevSurface.create(profile, axis, 0.3, 2.2);
  return rhino.Brep.createFromRevSurface(surface, false, false);
}

require('rhino3dm')().then((rhino) => {
  const tube = rhino.Extrusion.create(new rhino.Circle(5).toNurbsCurve(), 4, true);
  // The inner profile is given in the outer one's plane, which starts where that curve does, at
  // (5, 0, 0), its x axis along the curve's tangent there, (0, 1, 0): the axis is at (0, 5).
  tube.addInnerProfile(new rhino.Circle([0, 5, 0], 2).toNurbsCurve());
  const brep = tube.toBrep(false);
  let top = null;
  for (let f = 0; f < brep.faces().count; ++f) {
    const face = brep.faces().get(f);
    const box = face.duplicateFace(false).getBoundingBox();
    if (face.loops.count === 2 && Math.abs(box.min[2] - 4) < 1e-9) top = face.duplicateFace(false);
  }
  const folder = process.argv[2];
  writeModel(rhino, folder, 'tube', [brep, top], true);
  writeModel(rhino, folder, 'turned', [turnedBrep(rhino)], false);
});
