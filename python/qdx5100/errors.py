"""The exceptions of qdx5100."""
from __future__ import annotations


class BoardUnreachable(Exception):
    """The board cannot be reached: no port driver, no access to the ports,
    or an access that was lost (a write the board did not store).

    ``what`` names what was being done, ``cause`` is the port driver's own
    reason, e.g. "no access to the I/O ports (ioperm: Operation not
    permitted)"."""

    def __init__(self, what: str, cause: str) -> None:
        super().__init__(f"{what}: {cause}")
        self.what = what
        self.cause = cause
