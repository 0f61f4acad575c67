"""What the AT-SPI clients of the tests share: walking a window's tree,
reading a control's text and waiting on a tree that changes under them."""

import time


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def poll(condition, timeout, each_round=lambda: None):
    """Returns condition()'s first true value, or None after timeout seconds.

    each_round runs before every try, as a client that listens for events
    needs to deliver them."""
    deadline = time.monotonic() + timeout
    while True:
        each_round()
        try:
            value = condition()
        except Exception:  # the tree changes under the client while windows come and go
            value = None
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)
