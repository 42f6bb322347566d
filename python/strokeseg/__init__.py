"""Stroke and segment analysis of price bars over the strokeseg library.

    >>> import strokeseg
    >>> marks = strokeseg.strokes(high, low, close)   # stroke endpoints
    >>> line = strokeseg.segments(marks)              # segment line
    >>> result = strokeseg.analyze(high, low, close)  # both, with the extremes
    >>> live = strokeseg.Stream()                     # one bar at a time
    >>> table = strokeseg.history(high, low, close)   # when each was known
    >>> bands = strokeseg.zones(high, low, close)     # pivot zones
    >>> known = strokeseg.zone_history(high, low, close)  # when each zone was known

The package calls the shared library libstrokeseg.so through the function
table that its one export, RegisterTdxFunc, hands out. It loads the library
named by the environment variable STROKESEG_LIBRARY when that is set, and
otherwise the one next to this file; importing fails with ImportError naming
the path tried when there is none that works. analyze, Stream and history
use the analysis library beside it, libstrokeseg_analysis.so, named by
STROKESEG_ANALYSIS_LIBRARY or found next to the plug-in library or next to
this file. The compiled extension strokeseg._extension, where it is built
for this Python, takes the hot paths; STROKESEG_EXTENSION=off keeps the
package on ctypes alone (see extension_path).

The functions release the GIL and keep no state, so they may run on several
threads at once; a Stream is for one thread at a time.
"""

from ._analysis import (
    Analysis,
    Kind,
    Point,
    analysis_library_path,
    analyze,
    library_path,
    segment_points,
    segments,
    stroke_points,
    strokes,
)
from ._compiled import bind_extension as _bind_extension
from ._compiled import extension_path
from ._frame import analyze_frame
from ._history import history
from ._stream import Change, Changes, Stream
from ._zones import zone_history, zones

__all__ = [
    "Analysis",
    "Change",
    "Changes",
    "Kind",
    "Point",
    "analysis_library_path",
    "analyze",
    "analyze_frame",
    "extension_path",
    "history",
    "library_path",
    "segment_points",
    "segments",
    "Stream",
    "stroke_points",
    "strokes",
    "zone_history",
    "zones",
]
__version__ = "0.1.0"

_bind_extension()
