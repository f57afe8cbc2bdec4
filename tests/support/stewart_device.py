"""The six-legged drilling device from its joint table, for checking the C++ model."""
import numpy

BASE_RADIUS, PLATFORM_RADIUS = 132.25, 63.5
BASE_DEGREES = [24.25, 35.75, 144.25, 155.75, 264.25, 275.75]
PLATFORM_DEGREES = [-18.25, 78.25, 101.75, 198.25, 221.75, 318.25]


def joints(radius, degrees):
    angles = numpy.radians(degrees)
    return numpy.stack([radius * numpy.cos(angles), radius * numpy.sin(angles), 0 * angles], axis=1)


BASE = joints(BASE_RADIUS, BASE_DEGREES)
PLATFORM = joints(PLATFORM_RADIUS, PLATFORM_DEGREES)


def rotation(a, b, c):
    """The transpose of Rz(a) Ry(b) Rx(c)."""
    ca, sa, cb, sb, cc, sc = numpy.cos(a), numpy.sin(a), numpy.cos(b), numpy.sin(b), numpy.cos(c), numpy.sin(c)
    rz = numpy.array([[ca, -sa, 0], [sa, ca, 0], [0, 0, 1]])
    ry = numpy.array([[cb, 0, sb], [0, 1, 0], [-sb, 0, cb]])
    rx = numpy.array([[1, 0, 0], [0, cc, -sc], [0, sc, cc]])
    return (rz @ ry @ rx).T


def leg_lengths(r, t):
    """Model order."""
    return numpy.linalg.norm(PLATFORM @ r.T + t - BASE, axis=1)


def turn(vector):
    """The rotation by the vector's length about it."""
    angle = numpy.linalg.norm(vector)
    if angle < 1e-300:
        return numpy.eye(3)
    k = numpy.array([[0, -vector[2], vector[1]], [vector[2], 0, -vector[0]], [-vector[1], vector[0], 0]]) / angle
    return numpy.eye(3) + numpy.sin(angle) * k + (1 - numpy.cos(angle)) * k @ k


def forward(lengths, r=None, t=None):
    """The pose (R, t) with these leg lengths, by Newton's method from the level platform."""
    r = numpy.eye(3) if r is None else r
    t = numpy.array([0, 0, 283.34]) if t is None else t
    for _ in range(100):
        miss = leg_lengths(r, t) - lengths
        if numpy.max(numpy.abs(miss)) < 1e-12:
            break
        jacobian = numpy.zeros((6, 6))
        for i in range(6):
            step = numpy.zeros(6)
            step[i] = 1e-6
            jacobian[:, i] = (leg_lengths(turn(step[:3]) @ r, t + step[3:]) - leg_lengths(r, t)) / 1e-6
        change = numpy.linalg.solve(jacobian, -miss)
        r, t = turn(change[:3]) @ r, t + change[3:]
    return r, t


def setting_length(setting):
    return 10.0 * (setting - 5) + 289.035
