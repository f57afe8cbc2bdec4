#!/usr/bin/env python3
"""Composes the pictures of pictures.txt from drawings.svg. Writes them and pictures.qrc to a folder."""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).parent
SVG = "http://www.w3.org/2000/svg"

# Fill and border.
FRAMES = {
    "off": ("#f6f5ec", "#a9a896"),
    "on": ("#bfe9f0", "#137a8c"),
    "urgent": ("#ffd8a8", "#e8590c"),
    "panel": ("#d5d4c2", "#8c8b7b"),
    "strip": ("#d5d4c2", "none"),
}

# Within the square of 24 that is centred in the picture.
PLACES = {
    "": "",
    "badge": "translate(12.5 11.5) scale(.55)",
    "corner": "translate(11.5 0) scale(.52)",
    "other-corner": "scale(.52)",
    "inside": "translate(3 4.5) scale(.75)",
    "mirror": "translate(24 0) scale(-1 1)",
    "hanging": "translate(0 24) scale(1 -1)",
    "left": "translate(-8 0)",
    "right": "translate(11 3) scale(.75)",
    "upper": "translate(8 1) scale(.4)",
    "lower": "translate(8 13.5) scale(.4)",
}


def compose(sheet, size, frame, layers):
    width, height = map(int, size.split("x"))
    picture = ET.Element("svg", sheet.attrib, xmlns=SVG, width=str(width), height=str(height))
    picture.set("viewBox", f"0 0 {width} {height}")
    side = min(width, height)
    if frame in FRAMES:
        fill, border = FRAMES[frame]
        inset = 0 if border == "none" else 0.5
        box = dict(x=inset, y=inset, width=width - 2 * inset, height=height - 2 * inset, rx=6 * inset)
        box["stroke-width"] = 1
        ET.SubElement(picture, "rect", {k: str(v) for k, v in box.items()}, fill=fill, stroke=border)
        side -= 4 if side > 20 else 2
    left = (width - side) / 2
    if frame == "wordmark":
        side, left = side - 4, 2
        text = {"x": str((width + height) / 2), "y": str(height * 0.68), "font-size": str(height * 0.5)}
        ET.SubElement(picture, "text", text, fill="#137a8c", stroke="none").text = "Tarvelune"

    square = f"translate({left} {(height - side) / 2}) scale({side / 24})"
    for layer in layers.split():
        name, _, place = layer.partition(":")
        drawing = sheet.find(f"*[@id='{name}']")
        if drawing is None:
            sys.exit(f"drawings.svg has no '{name}'")
        ET.SubElement(picture, "g", transform=f"{square} {PLACES[place]}").extend(drawing)
    return ET.tostring(picture, encoding="unicode")


def rows():
    for line in (HERE / "pictures.txt").read_text().splitlines():
        if not line or line.startswith("#"):
            continue
        paths, size, frame, layers = (field.strip() for field in line.split("|"))
        for state in ("on", "off") if frame == "button" else (frame,):
            yield paths.replace("*", state).split(), size, state, layers


def main(folder):
    sheet = ET.parse(HERE / "drawings.svg").getroot()
    for element in sheet.iter():
        element.tag = element.tag.removeprefix(f"{{{SVG}}}")

    folder.mkdir(parents=True, exist_ok=True)
    resources = ET.Element("RCC")
    files = ET.SubElement(resources, "qresource", prefix="/")
    for number, (paths, size, frame, layers) in enumerate(rows()):
        name = f"{number:03}.svg"
        (folder / name).write_text(compose(sheet, size, frame, layers))
        for path in paths:
            ET.SubElement(files, "file", alias=path).text = name
    ET.ElementTree(resources).write(folder / "pictures.qrc")


main(Path(sys.argv[1]))
