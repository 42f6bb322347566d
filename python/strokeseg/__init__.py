"""Stroke and segment analysis of price bars over the strokeseg library.

    >>> import strokeseg
    >>> marks = strokeseg.strokes(high, low, close)   # stroke endpoints
    >>> line = strokeseg.segments(marks)              # segment line
    >>> result = strokeseg.analyze(high, low, close)  # both, with the extremes

The package calls the shared library libstrokeseg.so through the function
table that its one export, RegisterTdxFunc, hands out. It loads the library
named by the environment variable STROKESEG_LIBRARY when that is set, and
otherwise the one next to this file; importing fails with ImportError naming
the path tried when there is none that works.

The calls release the GIL and keep no state, so they may run on several
threads at once.
"""

from ._analysis import (
    Analysis,
    Kind,
    Point,
    analyze,
    library_path,
    segment_points,
    segments,
    stroke_points,
    strokes,
)
from ._frame import analyze_frame

__all__ = [
    "Analysis",
    "Kind",
    "Point",
    "analyze",
    "analyze_frame",
    "library_path",
    "segment_points",
    "segments",
    "stroke_points",
    "strokes",
]
__version__ = "0.1.0"
