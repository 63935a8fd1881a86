"""The time limits of the test scripts. A limit only keeps a hung program
from stalling the suite: each is a generous number of seconds for the
Release build on a quiet machine, times the factor QX_TEST_TIME_FACTOR,
which ctest sets for every test (higher in the sanitizer build) and a user
raises for a busy machine."""
import math
import os


def factor():
    """QX_TEST_TIME_FACTOR, 1 when it is not set."""
    text = os.environ.get("QX_TEST_TIME_FACTOR", "1")
    try:
        value = float(text)
    except ValueError:
        value = math.nan
    if not (math.isfinite(value) and value > 0):
        raise ValueError("QX_TEST_TIME_FACTOR must be a positive number, not %r" % text)
    return value


def seconds(base):
    """The limit in seconds of a step that a quiet machine runs well within
    base seconds in the Release build."""
    return base * factor()
