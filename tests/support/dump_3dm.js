#!/usr/bin/env node
// Prints, as JSON, what the rhino3dm package sees in a 3dm archive.
// Usage: node dump_3dm.js FILE
// Exit status: 0 read, 1 unreadable, 2 wrong usage.
'use strict';
const fs = require('fs');
const loadRhino = require('rhino3dm');

const items = (table) => Array.from({ length: table.count }, (_, i) => table.get(i));
const rgb = (colour) => [colour.r, colour.g, colour.b];
const userStrings = (owner) => Object.fromEntries(owner.getUserStrings());

function describeLayer(layer) {
  return {
    index: layer.index,
    name: layer.name,
    id: layer.id,
    parentId: layer.parentLayerId,
    color: rgb(layer.color),
    visible: layer.visible,
    locked: layer.locked,
    userStrings: userStrings(layer),
  };
}

// For NURBS geometry the vertex count is the number of control points.
function describeShape(rhino, geometry) {
  if (geometry instanceof rhino.Mesh) {
    return {
      vertexCount: geometry.vertices().count,
      faceCount: geometry.faces().count,
      closed: geometry.isClosed,
    };
  }
  if (geometry instanceof rhino.Brep) {
    return {
      vertexCount: geometry.vertices().count,
      faceCount: geometry.faces().count,
      solid: geometry.isSolid,
    };
  }
  if (geometry instanceof rhino.Point) return { vertexCount: 1 };
  if (geometry instanceof rhino.PointCloud) return { vertexCount: geometry.count };
  if (geometry instanceof rhino.PolylineCurve) return { vertexCount: geometry.pointCount };
  if (geometry instanceof rhino.NurbsCurve || geometry instanceof rhino.NurbsSurface) {
    return { vertexCount: geometry.points().count };
  }
  return {};
}

function describeGeometry(rhino, geometry) {
  if (!geometry) return { type: null };
  const box = geometry.getBoundingBox();
  return {
    type: geometry.constructor.name,
    valid: geometry.isValid,
    ...describeShape(rhino, geometry),
    boundingBox: box.isValid ? { min: box.min, max: box.max } : null,
    geometryUserStrings: userStrings(geometry),
  };
}

function describeObject(rhino, object) {
  const attributes = object.attributes();
  return {
    name: attributes.name,
    id: attributes.id,
    layerIndex: attributes.layerIndex,
    color: rgb(attributes.objectColor),
    colorSource: attributes.colorSource.value,
    visible: attributes.visible,
    groups: attributes.getGroupList(),
    userStrings: userStrings(attributes),
    ...describeGeometry(rhino, object.geometry()),
  };
}

async function main(args) {
  if (args.length !== 1) {
    console.error('usage: node dump_3dm.js FILE');
    return 2;
  }
  const rhino = await loadRhino();
  const model = rhino.File3dm.fromByteArray(new Uint8Array(fs.readFileSync(args[0])));
  if (!model) {
    console.error(`${args[0]}: rhino3dm cannot read this file`);
    return 1;
  }
  const report = {
    archiveVersion: model.archiveVersion,
    applicationName: model.applicationName,
    revision: model.revision,
    layers: items(model.layers()).map(describeLayer),
    groups: items(model.groups()).map((g) => ({ index: g.index, name: g.name, id: g.id })),
    objects: items(model.objects()).map((object) => describeObject(rhino, object)),
  };
  console.log(JSON.stringify(report, null, 2));
  return 0;
}

main(process.argv.slice(2)).then(
  (status) => { process.exitCode = status; },
  (error) => { console.error(String(error)); process.exitCode = 1; },
);
