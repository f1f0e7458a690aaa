#!/usr/bin/env python3
"""Node geometry of every `dump` in an app log.

Faults, one a line, each "KIND PATH [OTHER]: details":
  overlap  two shown tappable controls overlap (a control and the controls inside it aside)
  covered  a tap at a control's centre lands on something of its own screen or on the top panel
  menu     a control or a scroll view reaches under the bottom menu
  offcanvas  a control lies (partly) off the canvas without a mask cutting it
  cut      a label's text needs more room than its rect gives
  wide     a wrapped label's widest line is wider than its rect (drawn past its edges)
  popup    a popup's card leaves the canvas, or something inside it sticks out of the card

Controls behind a popup, the side menu, a sheet, a page coming in or an overlay of its own (the
network inspector) are left out: a tap there lands on those.
--known FILE tolerates faults matching its lines ("KIND PATTERN [PATTERN]", shell patterns over
the paths, quoted when they hold spaces, "#" comments); --under PREFIX checks only the nodes whose path starts with PREFIX and
fails when no dump shows a control there. Exit 0: no fault.
"""
import argparse
import fnmatch
import re
import shlex
import sys

CANVAS = (0.0, 0.0, 720.0, 1280.0)
SLACK = 1.0  # rounding of the dump
TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|\[-?[\d.]+,-?[\d.]+ -?[\d.]+x-?[\d.]+\]|\S+')
# Layers drawn over the pages: a tap that lands on one of them means the control is behind it.
MODAL = ("UI/Popups/", "UI/SideMenu", "UI/SubMenu", "UI/AdvertOverlay")


def unquote(tok):
    if not tok.startswith('"'):
        return tok
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), tok[1:-1])


def numbers(text):
    return tuple(float(v) for v in re.split(r"[, x]", text))


class Node:
    def __init__(self, line):
        body = line.rstrip("\n")
        self.depth = (len(body) - len(body.lstrip(" "))) // 2
        toks = TOKEN.findall(body)
        self.name = unquote(toks[0])
        self.kinds, self.text, self.rect = set(), None, None
        self.hidden = self.tap = self.wrap = False
        self.clip = self.need = self.under = None
        for tok in toks[1:]:
            if tok.startswith("[") and self.rect is None:
                self.rect = numbers(tok[1:-1])
            elif self.rect is None:
                if tok.startswith('"'):
                    self.text = unquote(tok)
                else:
                    self.kinds.add(tok)
            elif tok == "hidden":
                self.hidden = True
            elif tok == "tap":
                self.tap = True
            elif tok == "wrap":
                self.wrap = True
            elif tok.startswith("clip="):
                self.clip = numbers(tok[5:])
            elif tok.startswith("need="):
                self.need = numbers(tok[5:])
            elif tok.startswith("under="):
                self.under = unquote(tok[6:])
        self.rect = self.rect or (0.0, 0.0, 0.0, 0.0)
        self.path = self.name
        self.parent = None


def inter(a, b):
    x, y = max(a[0], b[0]), max(a[1], b[1])
    w, h = min(a[0] + a[2], b[0] + b[2]) - x, min(a[1] + a[3], b[1] + b[3]) - y
    return (x, y, w, h) if w > 0 and h > 0 else None


def inside(a, b):  # a within b, give or take the rounding
    return (a[0] >= b[0] - SLACK and a[1] >= b[1] - SLACK and a[0] + a[2] <= b[0] + b[2] + SLACK
            and a[1] + a[3] <= b[1] + b[3] + SLACK)


def fmt(r):
    return "[%g,%g %gx%g]" % r


def read_dumps(lines):
    """[(label, [Node])]: each dump with the step that was running before it."""
    dumps, cur, step = [], None, "start"
    for line in lines:
        if line.startswith("dump:"):
            if cur is not None:
                cur.append(Node(line[6:] if line.startswith("dump: ") else line[5:]))
            continue
        if "script: dump of the active tree" in line:
            cur = []
            dumps.append((step, cur))
            continue
        m = re.search(r"script: step (\d+) \((.*)\)$", line.rstrip("\n"))
        if m and not m.group(2).startswith("dump"):
            step = "step %s (%s)" % (m.group(1), m.group(2)[:60])
        cur = None if m else cur
    for _, nodes in dumps:
        stack = []
        for n in nodes:
            del stack[n.depth:]
            n.parent = stack[-1] if stack else None
            n.path = (n.parent.path + "/" if n.parent else "") + n.name
            stack.append(n)
    return dumps


def layer(path):
    parts = path.split("/")
    return "/".join(parts[:3] if parts[1:2] in (["Pages"], ["Popups"]) else parts[:2])


def related(a, b):
    return a == b or b.startswith(a + "/") or a.startswith(b + "/")


def lies_over(nodes, order, shown, under):
    """Whether the node hit at the centre, or a container of it drawn after the control at
    `order`, is a control that covers the whole of it (a scrim), or a sheet of the control's
    screen (a picker sliding up over it) that covers its centre."""
    hit = next((n for n in reversed(nodes) if n.path == under), None)
    at = {id(n): i for i, n in enumerate(nodes)}
    screen = layer(nodes[order].path)
    centre = (shown[0] + shown[2] / 2, shown[1] + shown[3] / 2, 0, 0)
    # A sheet spans its screen's width; a floating widget (a small badge or wheel) is no sheet.
    top = next((n for n in nodes if n.path == screen), None)
    wide = 0.9 * top.rect[2] if top else CANVAS[2]
    while hit is not None and at[id(hit)] > order:
        if hit.tap and inside(shown, hit.rect):
            return True  # a scrim or a sheet that takes the taps around its content
        if hit.parent is top and hit.rect[2] >= wide and inside(centre, hit.rect):
            return True
        hit = hit.parent
    return False


def scrolls(n):
    return any("Scroll" in k for k in n.kinds)


def cut_by_mask(label):
    """The mask above the label that cuts it without a scroll view in between (a fixed box too
    small for its text), if any."""
    between, a = False, label.parent
    while a is not None:
        between = between or scrolls(a)
        if "RectMask" in a.kinds and not between and not inside(label.rect, a.rect):
            return a
        a = a.parent
    return None


def lies_on(nodes, under, shown):
    """Whether the node hit at a control's centre is not a control and lies within the control."""
    hit = next((n for n in reversed(nodes) if n.path == under), None)
    return hit is not None and not hit.tap and inside(hit.rect, shown)


def check(nodes):
    faults = []  # (kind, paths, details)
    shown = {}
    for n in nodes:
        if not n.hidden:
            s = inter(n.clip or n.rect, CANVAS)
            if s:
                shown[id(n)] = s
    menu = next((n for n in nodes if n.path == "UI/BottomMenu" and id(n) in shown), None)
    taps = []
    menu_at = nodes.index(menu) if menu else -1
    for order, n in enumerate(nodes):
        # What is drawn after the bottom menu lies over it.
        below_menu = order < menu_at
        s = shown.get(id(n))
        if not s:
            # A text squeezed to nothing by its group while its box shows.
            if n.need and n.text and (n.rect[2] < 1 or n.rect[3] < 1) and n.parent and id(n.parent) in shown:
                faults.append(("cut", [n.path], "the text needs %gx%g, its group left it %s: %s" % (n.need + (fmt(n.rect), n.text[:40]))))
            continue
        if n.tap:
            under = n.under
            if under is not None and related(under, n.path):
                under = None  # its own content takes the tap
            if under is not None and not under.startswith(layer(n.path)) and (
                    any(under.startswith(m) for m in MODAL) or under.startswith("UI/Pages/")
                    or under.split("/")[0] != n.path.split("/")[0]):
                continue  # behind a popup, a menu or the page that is coming in
            if under is not None and lies_over(nodes, order, s, under):
                continue  # behind a panel of its own screen drawn over it (a picker, a sheet)
            if under is not None and lies_on(nodes, under, s):
                under = None  # content drawn on it, as a popup's card on its scrim
            if under is not None and below_menu and under.startswith("UI/BottomMenu"):
                pass  # reported below as reaching under the menu
            elif under is not None:
                faults.append(("covered", [n.path, under], "a tap at the centre of %s lands on %s" % (fmt(s), under or "nothing")))
            taps.append((n, s))
            masked = inter(n.clip, n.rect) if n.clip else n.rect
            if masked and not inside(masked, CANVAS):
                faults.append(("offcanvas", [n.path], "%s is not inside the canvas" % fmt(masked)))
        scrolls = "ScrollRect" in n.kinds or "RollerScrollRect" in n.kinds
        if below_menu and (n.tap or scrolls):
            if not (n.under and any(n.under.startswith(m) for m in MODAL)):
                if inter(s, menu.rect) and (n.tap or inter(s, menu.rect)[3] > SLACK):
                    faults.append(("menu", [n.path], "%s reaches under the bottom menu %s" % (fmt(s), fmt(menu.rect))))
        if n.need and n.text and n.wrap and n.need[0] > n.rect[2] + SLACK and n.need[1] <= n.rect[3] + SLACK:
            faults.append(("wide", [n.path], "a wrapped line needs %g px, its rect is %s: %s" % (n.need[0], fmt(n.rect), n.text[:40])))
        elif n.need and n.text and cut_by_mask(n):
            m = cut_by_mask(n)
            faults.append(("cut", [n.path], "the mask of %s %s cuts the text %s: %s" % (m.path, fmt(m.rect), fmt(n.rect), n.text[:40])))
        elif n.need and n.text and (n.need[0] > n.rect[2] + SLACK or n.need[1] > n.rect[3] + SLACK):
            faults.append(("cut", [n.path], "the text needs %gx%g, its rect is %s: %s" % (n.need + (fmt(n.rect), n.text[:40]))))
    for i, (a, ra) in enumerate(taps):
        for b, rb in taps[i + 1:]:
            if related(a.path, b.path):
                continue
            if menu and a.path.startswith("UI/BottomMenu") != b.path.startswith("UI/BottomMenu"):
                continue  # told as reaching under the menu
            if a.path.startswith("UI/Pages/") and b.path.startswith("UI/Pages/") and layer(a.path) != layer(b.path):
                continue  # a page being left stays for its hide animation
            if inside(rb, ra) or inside(ra, rb):
                continue  # one on the other as on a backdrop; a hidden one is told as covered
            both = inter(ra, rb)
            if both and both[2] > SLACK and both[3] > SLACK:
                faults.append(("overlap", [a.path, b.path], "%s and %s overlap" % (fmt(ra), fmt(rb))))
    for p in nodes:
        if p.parent is None or p.parent.path != "UI/Popups" or id(p) not in shown:
            continue
        card = next((c for c in nodes if c.parent is p and c.name == "Body"), p)
        if not inside(card.rect, CANVAS):
            faults.append(("popup", [card.path], "the card %s leaves the canvas" % fmt(card.rect)))
        for c in nodes:
            if c.path.startswith(card.path + "/") and id(c) in shown and not inside(shown[id(c)], card.rect):
                faults.append(("popup", [c.path], "%s sticks out of the card %s" % (fmt(shown[id(c)]), fmt(card.rect))))
    return faults


def read_known(path):
    known = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if words:
                known.append((words[0], words[1:]))
    return known


def tolerated(fault, known):
    kind, paths, _ = fault
    return any(k == kind and len(pats) <= len(paths) and all(fnmatch.fnmatchcase(p, q) for p, q in zip(paths, pats))
               for k, pats in known)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("log")
    ap.add_argument("--known")
    ap.add_argument("--under")
    args = ap.parse_args(argv)
    known = read_known(args.known) if args.known else []
    with open(args.log, encoding="utf-8", errors="replace") as f:
        dumps = read_dumps(f)
    if not dumps:
        print("geometry: no dump in", args.log)
        return 1
    bad, seen, used = [], set(), 0
    for label, nodes in dumps:
        if args.under and any(n.tap and n.path.startswith(args.under) and not n.hidden for n in nodes):
            used += 1
        for fault in check(nodes):
            if args.under and not any(p.startswith(args.under) for p in fault[1]):
                continue
            if tolerated(fault, known):
                continue
            key = (fault[0], tuple(fault[1]))
            if key in seen:
                continue
            seen.add(key)
            bad.append("%s %s: %s (dump after %s)" % (fault[0], " ".join(fault[1]), fault[2], label))
    if args.under and not used:
        bad.append("no dump shows a control under " + args.under)
    for b in bad:
        print(b)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
