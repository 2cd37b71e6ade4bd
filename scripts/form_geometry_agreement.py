#!/usr/bin/env python3
"""Holds the controls that `varnelle-cli forms --json` predicts against the windows a running
program shows (the TOP/CHILD lines of the Wine runner's --texts listing): for every visible
windowed control of every form shown, its left, top, width and height in pixels relative to
its parent's client area. Prints one line per control that is off by more than the tolerance
or has no window, and a summary per form.

Usage: form_geometry_agreement.py FORMS.json TEXTS.txt [--tolerance PX] [--widths]
                                  [--source DIR]
  --source: the program's sources (.frm, .bas, .cls); controls whose position or size the
            code sets (Left/Top/Width/Height assigned, Move called) are counted apart: their
            stored geometry is not what the program shows.
  --widths: also hold each text's extent (text=WxH, measured inside Wine) against the
            control's width less the room the system's drawing takes.
"""
import json
import re
import sys

LINE = re.compile(
    r'^(TOP|CHILD) (\S+)(?: (\S+))? (\S+) "(.*)" (-?\d+),(-?\d+),(-?\d+),(-?\d+) '
    r'client=(-?\d+),(-?\d+),(-?\d+),(-?\d+)(.*)$')

INTRINSIC = {
    "CommandButton": ["ThunderRT6CommandButton"],
    "TextBox": ["ThunderRT6TextBox"],
    "Frame": ["ThunderRT6Frame"],
    "CheckBox": ["ThunderRT6CheckBox"],
    "OptionButton": ["ThunderRT6OptionButton"],
    "ComboBox": ["ThunderRT6ComboBox"],
    "ListBox": ["ThunderRT6ListBox"],
    "PictureBox": ["ThunderRT6PictureBoxDC", "ThunderRT6PictureBox"],
    "HScrollBar": ["ThunderRT6HScrollBar"],
    "VScrollBar": ["ThunderRT6VScrollBar"],
    "DriveListBox": ["ThunderRT6DriveListBox"],
    "DirListBox": ["ThunderRT6DirListBox"],
    "FileListBox": ["ThunderRT6FileListBox"],
    "Data": ["ThunderRT6Data"],
    "OLE": ["ThunderRT6OLE"],
}

# Room the system's drawing takes from a caption, pixels (as the fit checks count it).
MARGINS = {"CommandButton": 6, "CheckBox": 17 + 1, "OptionButton": 17 + 1, "Frame": 16}


def windows_of(path):
    out = {}
    for raw in open(path, encoding="utf-8", errors="replace"):
        m = LINE.match(raw.rstrip("\n"))
        if not m:
            continue
        kind, wid, parent, cls, text = m.group(1, 2, 3, 4, 5)
        if kind == "TOP":
            parent = None
        rest = m.group(14)
        extent = re.search(r"text=(\d+)x(\d+)", rest)
        out[wid] = {
            "id": wid, "parent": parent, "class": cls, "text": text,
            "rect": tuple(int(v) for v in m.group(6, 7, 8, 9)),
            "client": tuple(int(v) for v in m.group(10, 11, 12, 13)),
            "hidden": " hidden" in rest,
            "extent": (int(extent.group(1)), int(extent.group(2))) if extent else None,
        }
    return out


def moved_by_code(folder):
    import pathlib
    names = set()
    pattern = re.compile(r"\b(\w+)(?:\(\w+\))?\.(?:Move\b|(?:Left|Top|Width|Height)\s*=)")
    for path in pathlib.Path(folder).rglob("*"):
        if path.suffix.lower() not in (".frm", ".bas", ".cls", ".ctl"):
            continue
        for line in path.read_text(encoding="latin-1").splitlines():
            code = line.split("'", 1)[0]
            for m in pattern.finditer(code):
                if m.group(1).lower() not in ("me", "screen"):
                    names.add(m.group(1).lower())
    return names


def plain(text):
    return re.sub(r"&(.)", r"\1", text or "")


def main(argv):
    tolerance = 1
    widths = "--widths" in argv
    args = [a for a in argv[1:] if not a.startswith("--")]
    if "--tolerance" in argv:
        tolerance = int(argv[argv.index("--tolerance") + 1])
        args.remove(str(tolerance))
    moved = set()
    if "--source" in argv:
        folder = argv[argv.index("--source") + 1]
        args.remove(folder)
        moved = moved_by_code(folder)
    forms = json.load(open(args[0], encoding="utf-8"))["forms"]
    wins = windows_of(args[1])
    children = {}
    for w in wins.values():
        children.setdefault(w["parent"], []).append(w)

    total = agree = missing = by_code = 0
    cut = measured = 0
    for form in forms:
        if not form.get("clientWidth"):
            continue
        size = (round(form["clientWidth"] / 15), round(form["clientHeight"] / 15))
        caption = next((t["original"] for t in form.get("texts", [])
                        if t["property"] == "Caption"), None)
        shown = [w for w in wins.values() if w["parent"] is None and not w["hidden"]
                 and w["class"].startswith("ThunderRT6") and "Main" not in w["class"]]
        # The form whose caption it shows, else the one of its stored client size.
        tops = [w for w in shown if caption is not None
                and w["text"].strip() == caption.strip()]
        if not tops:
            tops = [w for w in shown if abs(w["client"][2] - size[0]) <= tolerance
                    and abs(w["client"][3] - size[1]) <= tolerance]
        if not tops:
            continue
        top = tops[0]
        placed = {None: top}  # control name -> window; None: the form
        used = set()
        lines = []
        form_total = form_agree = 0
        for c in form["controls"]:
            if not c["windowed"] or not c["visible"] or c["widthPx"] is None:
                continue
            key = c["name"] + ("" if c["index"] is None else f"({c['index']})")
            parent_key = None if c["parent"] == form["name"] else c["parent"]
            parent = placed.get(parent_key)
            if parent is None:
                continue  # its container is not shown
            by_program = c["name"].lower() in moved
            if not by_program:
                total += 1
                form_total += 1
            classes = INTRINSIC.get(c["type"])
            want = (c["leftPx"], c["topPx"], c["widthPx"], c["heightPx"])
            caption = next((plain(t["translation"]) for t in c["texts"]
                            if t["property"] in ("Caption", "Text")), None)

            def rel(w):
                return (w["rect"][0] - parent["client"][0], w["rect"][1] - parent["client"][1],
                        w["rect"][2], w["rect"][3])

            def score(w):
                r = rel(w)
                off = max(abs(a - b) for a, b in zip(r, want))
                return (0 if caption and w["text"] == caption else 1, off)

            cands = [w for w in children.get(parent["id"], []) if w["id"] not in used
                     and (classes is None and not w["class"].startswith("ThunderRT6")
                          or classes is not None and w["class"] in classes)]
            if not cands:
                if not by_program:
                    missing += 1
                    lines.append(f"  {key} ({c['type']}): no window")
                continue
            best = min(cands, key=score)
            used.add(best["id"])
            placed[key] = best
            got = rel(best)
            if by_program:
                # Its window still places its children.
                by_code += 1
                lines.append(f"  {key} ({c['type']}): placed by the program's code, not compared")
                continue
            off = max(abs(a - b) for a, b in zip(got, want))
            if off <= tolerance:
                agree += 1
                form_agree += 1
            else:
                lines.append(f"  {key} ({c['type']}): predicted {want}, shown {got}")
            if widths and best["extent"] and c["type"] in MARGINS and caption:
                measured += 1
                room = got[2] - MARGINS[c["type"]]
                if best["extent"][0] > room:
                    cut += 1
                    lines.append(f"  {key}: text {best['extent'][0]} px in {room} px: cut")
        print(f"{form['name']}: {form_agree}/{form_total} within {tolerance} px")
        for line in lines:
            print(line)
    print(f"all: {agree}/{total} within {tolerance} px, {missing} without a window"
          + (f", {by_code} placed by code" if moved else ""))
    if widths:
        print(f"captions measured: {measured}, cut: {cut}")
    return 0 if agree == total else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
