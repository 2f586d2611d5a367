import pytest

from wine_harness import WinePrefix, XServer


@pytest.fixture
def xserver():
    with XServer() as server:
        yield server


@pytest.fixture
def wine(xserver):
    with WinePrefix(xserver) as prefix:
        yield prefix
