#!/usr/bin/env python3
"""The geometry check on small hand-made dumps: each fault is caught, the allowed shapes pass."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import geometry  # noqa: E402

# A page under the top panel, a bottom menu at 1170, and a popup layer.
SHELL = """UI Image [0,0 720x1280]
  Pages [0,0 720x1280]
    HomePage HomePage [0,0 720x1280]
      Scroll Image ScrollRect RectMask [0,100 720x1070]
        Content VerticalLayoutGroup [0,100 720x2000] clip=0,100,720,1070
{page}
{over}
  TopPanel Image [0,0 720x100]
    MenuBtn Image Button [10,10 80x80] tap
  BottomMenu Image [0,1170 720x110]
    Item0 Image Button [0,1170 180x110] tap
  Popups [0,0 720x1280]
{popups}"""


def dump(page="", popups="", over=""):
    indent = lambda text, n: "\n".join(" " * n + l for l in text.strip("\n").splitlines()) if text.strip() else ""
    body = SHELL.format(page=indent(page, 10), popups=indent(popups, 4), over=indent(over, 6))
    lines = ["script: step 3 (tap UI/TopPanel/Content/MenuBtn)", "script: dump of the active tree"]
    lines += ["dump: " + l for l in body.splitlines() if l.strip()]
    return "\n".join(lines) + "\n"


CASES = [
    # name, page nodes, popup nodes, expected fault kinds
    ("clean", """
A Image Button [20,200 300x80] tap
  Label Label "Войти" [20,200 300x80] need=90x34
B Image Button [340,200 300x80] tap""", "", set()),
    ("overlap", """
A Image Button [20,200 300x80] tap
B Image Button [300,220 300x80] tap""", "", {"overlap"}),
    ("touching edges are no overlap", """
A Image Button [20,200 300x80] tap
B Image Button [320,200 300x80] tap""", "", set()),
    ("a control inside a control", """
Card Image Button [20,200 680x300] tap
  Like Image Toggle [600,220 80x80] tap""", "", set()),
    ("scrolled out of its list", """
A Image Button [20,1300 300x80] hidden tap""", "", set()),
    ("cut by the list's mask at the menu is fine", """
A Image Button [20,1140 300x80] clip=20,1140,300,30 tap""", "", set()),
    ("under the bottom menu", """
A Image Button [20,1150 300x80] tap""", "", {"menu"}),
    ("centre under the bottom menu", """
A Image Button [20,1160 300x80] tap under="UI/BottomMenu/Item0\"""", "", {"menu"}),
    ("covered by its own page", """
A Image Button [20,200 300x80] tap under="UI/Pages/HomePage/Scroll/Content/Shade\"""", "", {"covered"}),
    ("off the canvas", """
A Image Button [600,200 300x80] tap""", "", {"offcanvas"}),
    ("cut text, too tall", """
T Label "Очень длинный текст" [20,200 300x40] need=300x120""", "", {"cut"}),
    ("cut text, too wide", """
T Label "Одна строка" [20,200 100x40] need=180x34""", "", {"cut"}),
    ("a wrapped line wider than its rect", """
T Label "Две строки текста" [20,200 300x80] wrap need=306x66""", "", {"wide"}),
    ("a wrapped text taller than its rect", """
T Label "Две строки текста" [20,200 300x40] wrap need=306x66""", "", {"cut"}),
    ("text cut by a fixed box", """
Card Image RectMask [20,200 680x100]
  T Label "Текст" [20,280 680x60] clip=20,280,680,20 need=300x34""", "", {"cut"}),
    ("text scrolled by a row inside a fixed box", """
Card Image RectMask [20,200 680x300]
  Row Image RowScroll [20,200 680x300]
    Content HorizontalLayoutGroup [20,200 2000x300] clip=20,200,680,300
      T Label "Текст" [600,220 300x60] clip=600,220,100,60 need=300x34""", "", set()),
    ("text squeezed to nothing by its row", """
Row HorizontalLayoutGroup [20,200 680x60]
  Name Label "Очень длинное имя" [20,200 680x60] wrap need=660x60
  Value Label "Себе" [700,200 0x60] hidden wrap need=2078x26""", "", {"cut"}),
    ("text faded out", """
Row HorizontalLayoutGroup [20,200 680x60]
  Value Label "Себе" [20,200 300x60] hidden wrap need=60x26""", "", set()),
    ("text within rounding", """
T Label "Текст" [20,200 100x40] need=101x41""", "", set()),
    ("behind a popup", """
A Image Button [20,200 300x80] tap under="UI/Popups/InfoPopup/Scrim\"""", """
InfoPopup InfoPopup [0,0 720x1280]
  Scrim Image Button [0,0 720x1280] tap under="UI/Popups/InfoPopup/Body"
  Body Image VerticalLayoutGroup [60,150 600x400]
    Title Label "Готово" [100,170 520x40] need=120x40
    MainBtn Image Button [100,460 520x80] tap""", set()),
    ("popup content outside its card", "", """
InfoPopup InfoPopup [0,0 720x1280]
  Body Image [60,150 600x400]
    Text Label "Текст" [100,170 520x500] need=520x500""", {"popup"}),
    ("popup card off the canvas", "", """
InfoPopup InfoPopup [0,0 720x1280]
  Body Image [60,-50 600x1400]""", {"popup"}),
    ("popup with a scrolled text", "", """
InfoPopup InfoPopup [0,0 720x1280]
  Body Image [60,150 600x400]
    Text ScrollRect RectMask [100,170 520x300]
      Content Label "Длинный" [100,170 520x900] clip=100,170,520,300 need=520x900""", set()),
]


class GeometryCheckTest(unittest.TestCase):
    def run_check(self, text, *args):
        with tempfile.NamedTemporaryFile("w", suffix=".log", delete=False, encoding="utf-8") as f:
            f.write(text)
        try:
            return geometry.main([f.name, *args])
        finally:
            os.unlink(f.name)

    def test_cases(self):
        for name, page, popups, kinds in CASES:
            with self.subTest(name):
                (nodes,) = [n for _, n in geometry.read_dumps(dump(page, popups).splitlines(True))]
                found = {k for k, _, _ in geometry.check(nodes)}
                self.assertEqual(found, kinds)

    def test_panels_of_a_screen_over_its_controls(self):
        # A picker sliding up over the page covers the centre of a control, not all of it: that
        # control is behind it. A card of the same page lying on a control is a fault.
        page = 'A Image Button [20,900 300x80] tap under="UI/Pages/HomePage/Picker/Roller/Item"\n' \
               'B Image Button [20,300 300x80] tap under="UI/Pages/HomePage/Scroll/Content/Card/Shade"\n' \
               'Card Image [0,250 720x200]\n' \
               '  Shade Image [0,250 720x200]'
        over = 'Picker Image [0,820 720x350]\n  Roller Image RollerScrollRect [0,820 720x300]\n    Item Image Button [0,880 720x90] tap'
        (nodes,) = [n for _, n in geometry.read_dumps(dump(page, "", over).splitlines(True))]
        self.assertEqual([(k, p[0].rsplit("/", 1)[1]) for k, p, _ in geometry.check(nodes)], [("covered", "B")])
        # A floating widget of the page whose control lies on a card's control is no panel.
        page = 'Card Image Button [20,900 300x80] tap under="UI/Pages/HomePage/Wheel/Spin"'
        over = 'Wheel [200,850 300x300]\n  Spin Image Button [250,900 150x150] tap'
        (nodes,) = [n for _, n in geometry.read_dumps(dump(page, "", over).splitlines(True))]
        self.assertEqual(sorted(k for k, _, _ in geometry.check(nodes)), ["covered", "overlap"])

    def test_names_with_spaces_and_quotes_in_texts(self):
        page = '"Личный кабинет" Image Button "Кнопка \\"в кавычках\\" [1,2 3x4]" [20,200 300x80] tap\n' \
               'B Image Button [300,220 300x80] tap'
        (nodes,) = [n for _, n in geometry.read_dumps(dump(page).splitlines(True))]
        node = next(n for n in nodes if n.name == "Личный кабинет")
        self.assertEqual(node.rect, (20, 200, 300, 80))
        self.assertEqual(node.text, 'Кнопка "в кавычках" [1,2 3x4]')
        (fault,) = geometry.check(nodes)
        self.assertEqual(fault[1], ["UI/Pages/HomePage/Scroll/Content/Личный кабинет",
                                    "UI/Pages/HomePage/Scroll/Content/B"])

    def test_exit_status_known_faults_and_scope(self):
        bad = dump("A Image Button [20,200 300x80] tap\nB Image Button [300,220 300x80] tap")
        self.assertEqual(self.run_check(bad), 1)
        self.assertEqual(self.run_check("no dump here\n"), 1)
        with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False, encoding="utf-8") as k:
            k.write("# known\noverlap UI/Pages/HomePage/*/A UI/Pages/HomePage/*/B\n")
        try:
            self.assertEqual(self.run_check(bad, "--known", k.name), 0)
        finally:
            os.unlink(k.name)
        self.assertEqual(self.run_check(bad, "--under", "UI/TopPanel"), 0)
        self.assertEqual(self.run_check(bad, "--under", "UI/Pages/HomePage"), 1)
        # A scope with nothing tappable in any dump checked nothing: that is a failure too.
        self.assertEqual(self.run_check(bad, "--under", "UI/Pages/Nowhere"), 1)


if __name__ == "__main__":
    unittest.main()
