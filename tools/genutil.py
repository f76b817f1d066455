"""Helpers shared by the code generators."""
import os


def write_if_changed(path, text):
    """Writes text to path unless the file holds it already, so that the build does not redo its users."""
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
