#!/usr/bin/env python3
"""Writes Qt Designer .ui files the way Qt Designer saves them: one element a line, one space of indent a level,
an element holding only text on its own line. Run it on hand-written .ui files so that Designer opens them without
rewriting every line and their diffs stay readable.

    tools/ui_format.py FILE.ui [FILE.ui ...]
"""
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr


def attrs(element):
    return "".join(f" {name}={quoteattr(value)}" for name, value in element.attrib.items())


def write(element, depth, out):
    pad = " " * depth
    children = list(element)
    text = element.text or ""
    if children:
        if text.strip():
            raise ValueError(f"mixed content in <{element.tag}>")
        out.append(f"{pad}<{element.tag}{attrs(element)}>")
        for child in children:
            write(child, depth + 1, out)
            if child.tail and child.tail.strip():
                raise ValueError(f"text after <{child.tag}>")
        out.append(f"{pad}</{element.tag}>")
    elif text:
        out.append(f"{pad}<{element.tag}{attrs(element)}>{escape(text)}</{element.tag}>")
    else:
        out.append(f"{pad}<{element.tag}{attrs(element)}/>")


def main():
    for path in sys.argv[1:]:
        root = ET.parse(path).getroot()
        out = ['<?xml version="1.0" encoding="UTF-8"?>']
        write(root, 0, out)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
