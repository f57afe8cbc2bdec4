"""Writes small DICOM series with pydicom."""
import os
import random

import numpy
from pydicom import uid
from pydicom.dataset import Dataset, FileMetaDataset


def save_dataset(values, elements, path):
    """Writes `values` with `elements` over them, little endian with explicit VRs. An element
    given as None is left out."""
    data = Dataset()
    data.update({k: v for k, v in (values | elements).items() if v is not None})
    data.file_meta = FileMetaDataset()
    data.file_meta.TransferSyntaxUID = uid.ExplicitVRLittleEndian
    data.is_little_endian, data.is_implicit_VR = True, False
    data.save_as(path, write_like_original=False)


def write_series(folder, heights, series="1.2.3", axes=(1, 0, 0, 0, 1, 0), shear=0, size=(8, 6), **elements):
    """One file for each height along the normal, under names in no order.

    Columns lie 0.2 mm apart and rows 0.4 mm. The grey value at the patient's (x, y, z) is
    10 x + 100 y + 1000 z. `shear` moves a slice along y for each millimetre of height. An element
    given as None is left out.
    """
    os.makedirs(folder, exist_ok=True)
    along_row, along_column = numpy.array(axes[:3]), numpy.array(axes[3:])
    j, i = numpy.mgrid[:size[1], :size[0]]
    names = random.Random(1).sample(range(1000), len(heights))
    for name, height in zip(names, heights):
        corner = (-1, 2, -3) + height * (numpy.cross(along_row, along_column) + (0, shear, 0))
        points = corner + 0.2 * i[..., None] * along_row + 0.4 * j[..., None] * along_column
        values = dict(
            SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(), Modality="CT",
            SeriesInstanceUID=series, SpecificCharacterSet="ISO_IR 100", PatientName="Müller^Jörg",
            PatientBirthDate="19700131", StudyDate="20180312", InstitutionName="Clinic",
            ImagePositionPatient=[round(c, 4) for c in corner], ImageOrientationPatient=list(axes),
            PixelSpacing=[0.4, 0.2], Columns=size[0], Rows=size[1], SamplesPerPixel=1,
            PhotometricInterpretation="MONOCHROME2", BitsAllocated=16, BitsStored=16, HighBit=15,
            PixelRepresentation=0, RescaleSlope=1, RescaleIntercept=-10000,
            PixelData=(points @ (10, 100, 1000) + 10000).round().astype("<u2").tobytes())
        save_dataset(values, elements, f"{folder}/{name}-{series}-{size[0]}-{axes[0]}.dcm")


def vary_images(folder):
    """Gives every file in `folder` an image of its own, its values raised by its place in the list."""
    import glob
    import pydicom
    for k, name in enumerate(sorted(glob.glob(f"{folder}/*.dcm"))):
        d = pydicom.dcmread(name)
        d.PixelData = (d.pixel_array + k + 1).astype("<u2").tobytes()
        d.save_as(name)


def move_sideways(folder, millimetres):
    """Moves every slice in `folder` along the patient's x."""
    import glob
    import pydicom
    for name in glob.glob(f"{folder}/*.dcm"):
        d = pydicom.dcmread(name)
        d.ImagePositionPatient[0] += millimetres
        d.save_as(name)


def steps(count, without=()):
    return [0.3 * k for k in range(count) if k not in without]


def move_series(source, target, pose):
    """Copies the series in `source` into `target` with every slice moved as a whole.

    `pose` holds the rotation's rows and then the translation, twelve numbers. Directions are
    written with six decimals and positions with four, as scanners round them.
    """
    import glob
    import pydicom
    rotation, shift = numpy.array(pose[:9]).reshape(3, 3), numpy.array(pose[9:])
    series = uid.generate_uid()
    os.makedirs(target)
    for name in glob.glob(f"{source}/*.dcm"):
        d = pydicom.dcmread(name)
        axes = numpy.array(d.ImageOrientationPatient, float).reshape(2, 3) @ rotation.T
        d.ImageOrientationPatient = [f"{v:.6f}" for v in axes.flatten()]
        position = rotation @ numpy.array(d.ImagePositionPatient, float) + shift
        d.ImagePositionPatient = [f"{v:.4f}" for v in position]
        d.SeriesInstanceUID = series
        d.SOPInstanceUID = uid.generate_uid()
        d.save_as(os.path.join(target, os.path.basename(name)))


def write_frames(folder, count, size=(8, 6), **elements):
    """One file of `count` frames 0.3 mm apart, each of the grey values 100 k + i, without where
    they lie. An element given as None is left out."""
    os.makedirs(folder, exist_ok=True)
    frames = numpy.arange(count)[:, None, None] * 100 + numpy.arange(size[0])[None, None, :]
    values = dict(
        SOPClassUID=uid.CTImageStorage, SOPInstanceUID=uid.generate_uid(), Modality="CT",
        SeriesInstanceUID="1.2.4", NumberOfFrames=count, SpacingBetweenSlices=0.3,
        PixelSpacing=[0.4, 0.2], Columns=size[0], Rows=size[1], SamplesPerPixel=1,
        PhotometricInterpretation="MONOCHROME2", BitsAllocated=16, BitsStored=16, HighBit=15,
        PixelRepresentation=1, RescaleSlope=1, RescaleIntercept=0,
        PixelData=numpy.broadcast_to(frames, (count, size[1], size[0])).astype("<i2").tobytes())
    save_dataset(values, elements, f"{folder}/frames.dcm")
