import pytest

from wine_harness import XServer


@pytest.fixture
def xserver():
    with XServer() as server:
        yield server
