#!/usr/bin/env python3
"""Checks the layers of the desktop program (src/app) from its includes.

Each folder of src/app stands on a floor. A file may include files of its own folder and of folders on lower floors
only: no include runs from a lower floor to a higher one, and folders on one floor do not include each other (so no
circle between files of different folders can form). Only the print service (print/PrintService.cpp) makes a print
engine or a device to print on. Prints every place that breaks this and exits 1; prints the floors and exits 0 when
all is well.

    tools/app_layers.py [SOURCE_ROOT]
"""
import os
import re
import sys

# Lowest first. The files at the folder's root (main.cpp, Composition.cpp) join everything and stand above all.
FLOORS = [
    ["common"],
    ["upgrade"],
    ["shell"],
    ["print", "online", "address", "maintenance"],
    ["dict"],
    ["import", "templates"],
    ["records"],
    ["waybill", "batch"],
]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# A print engine or a print device made: a local, a member initialised in place, make_unique or new.
MAKES_DEVICE = re.compile(
    r'\bPrintEngine\s+\w+\s*[({]|\b(?:PrinterSurface|PdfSurface)\s+\w+\s*[({]|'
    r'make_unique<\s*(?:PrintEngine|PrinterSurface|PdfSurface)\s*>|\bnew\s+(?:PrintEngine|PrinterSurface|PdfSurface)\b')
PRINT_SERVICE = "print/PrintService.cpp"


def floor_of(folder):
    for level, folders in enumerate(FLOORS):
        if folder in folders:
            return level
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    app = os.path.join(root, "src", "app")
    folders = {d for d in os.listdir(app) if os.path.isdir(os.path.join(app, d))}
    faults = []
    for folder in sorted(folders):
        here = floor_of(folder)
        if here is None:
            faults.append(f"src/app/{folder}/: folder on no floor (add it to FLOORS)")
            continue
        for name in sorted(os.listdir(os.path.join(app, folder))):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(app, folder, name)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            if f"{folder}/{name}" != PRINT_SERVICE:
                for line_no, line in enumerate(text.splitlines(), 1):
                    if MAKES_DEVICE.search(line):
                        faults.append(f"src/app/{folder}/{name}:{line_no}: makes a print engine or device; ask the print service")
            for target in INCLUDE.findall(text):
                if not target.startswith("app/"):
                    continue  # core, the printer library, generated and system headers
                target = target[len("app/"):]
                other = target.split("/")[0]
                if other == folder:
                    continue
                there = floor_of(other)
                if there is None:
                    continue
                if there > here:
                    faults.append(f"src/app/{folder}/{name}: includes {target}, a higher floor")
                elif there == here:
                    faults.append(f"src/app/{folder}/{name}: includes {target}, a folder beside it")
    if faults:
        print("\n".join(faults))
        return 1
    for level in reversed(range(len(FLOORS))):
        print(f"floor {level + 1}: " + ", ".join(FLOORS[level]))
    print("no include runs up or sideways; only the print service makes print engines and devices")
    return 0


if __name__ == "__main__":
    sys.exit(main())
