#!/usr/bin/python3
"""Draws the About box's picture and its link picture as Windows icons.

Usage: make_about.py LAYOUT.txt --address URL --font-dir DIR
                     PICTURE.ico LINK.ico [--preview PREVIEW.png]

The layout file is plain text, one directive a line; '#' starts a comment
line, blank lines are ignored, and the text of a drawing follows it on the
lines indented under it:

    size W H                            the picture, in pixels
    grey NAME LEVEL                     a named grey, 0 (black) to 255 (white)
    background GREY                     the paper
    font NAME FILE PIXELS               a TrueType font of the font folder
    lines LEFT TOP LEADING FONT GREY    each indented line as it is, one
                                        under the other, LEADING pixels apart
    paragraph LEFT TOP WIDTH LEADING FONT GREY
                                        the indented words, wrapped to WIDTH
    turned LEFT TOP FONT GREY           one indented line, turned a quarter
                                        anticlockwise, reading upwards
    address LEFT TOP WIDTH HEIGHT FONT GREY
                                        the web address given with --address;
                                        it must fit in WIDTH x HEIGHT, and
                                        that rectangle is the link picture

A text's LEFT TOP is the top left corner of its first line's box: the left
edge of the line and the top of the font's ascent; a turned text's is the top
left corner of the turned box. Drawings are made in file order, and none may
touch another (the address's whole rectangle counts as its drawing) or leave
the picture: a text that grows into its neighbour stops the build with the
place of both.

The picture is one 8-bit image whose palette holds the greys it uses, lowest
first; the link picture is the picture's pixels inside the address's
rectangle, so the dialog shows the link exactly over the printed address.
Type is drawn with Pillow (Debian's python3-pil) and FreeType, without
complex-script layout, so the same layout, fonts and address give the same
bytes on every run.
"""

import os
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError as e:   # the build checks this too, at configure time
    sys.stderr.write(f"make_about: cannot import PIL ({e}): install python3-pil\n")
    sys.exit(1)

# The icon writer of the glyphs' generator, beside this file. The build runs
# from the source tree: leave no compiled copy of it there.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_icon import encode_icon_image, write_atomically   # noqa: E402

try:
    BASIC_LAYOUT = ImageFont.Layout.BASIC
except AttributeError:   # Pillow before 9.1
    BASIC_LAYOUT = ImageFont.LAYOUT_BASIC


class LayoutError(Exception):
    pass


class Drawing:
    """One directive that draws: where it comes from and what it draws."""

    def __init__(self, where, kind, args, text):
        self.where, self.kind, self.args, self.text = where, kind, args, text
        self.box = None   # (left, top, right, bottom), right and bottom exclusive


class Layout:
    def __init__(self):
        self.width = self.height = None
        self.greys = {}
        self.background = None
        self.fonts = {}
        self.drawings = []


# The drawing directives and their arguments: a number, a font's name or a
# grey's name each.
DRAWING_FORMS = {
    "lines": "LEFT TOP LEADING FONT GREY",
    "paragraph": "LEFT TOP WIDTH LEADING FONT GREY",
    "turned": "LEFT TOP FONT GREY",
    "address": "LEFT TOP WIDTH HEIGHT FONT GREY",
}


def parse_int(word, where, what):
    try:
        return int(word)
    except ValueError:
        raise LayoutError(f"{where}: {what} must be a whole number, not '{word}'")


def read_layout(path, font_dir):
    try:
        with open(path, "r", encoding="utf-8") as f:
            lines = f.read().split("\n")
    except (OSError, UnicodeDecodeError) as e:
        raise LayoutError(f"{path}: cannot read the layout: {e}")

    layout = Layout()
    current = None   # the drawing whose indented text lines follow
    for number, raw in enumerate(lines, start=1):
        where = f"{path}:{number}"
        line = raw.rstrip("\r")
        if line.strip() == "" or line.lstrip().startswith("#"):
            continue
        if line[0] in " \t":
            if current is None:
                raise LayoutError(f"{where}: an indented text line belongs under lines, paragraph "
                                  f"or turned")
            current.text.append(line.strip())
            continue
        current = None
        words = line.split()
        keyword, args = words[0], words[1:]

        def expect(count, form):
            if len(args) != count:
                raise LayoutError(f"{where}: expected '{form}'")

        if keyword == "size":
            expect(2, "size WIDTH HEIGHT")
            layout.width, layout.height = (parse_int(a, where, "the size") for a in args)
            if not (1 <= layout.width <= 1024 and 1 <= layout.height <= 1024):
                raise LayoutError(f"{where}: width and height must be 1 to 1024")
        elif keyword == "grey":
            expect(2, "grey NAME LEVEL")
            level = parse_int(args[1], where, "a grey's level")
            if not 0 <= level <= 255:
                raise LayoutError(f"{where}: a grey's level must be 0 to 255")
            layout.greys[args[0]] = level
        elif keyword == "background":
            expect(1, "background GREY")
            layout.background = grey_named(layout, args[0], where)
        elif keyword == "font":
            expect(3, "font NAME FILE PIXELS")
            pixels = parse_int(args[2], where, "a font's size")
            file = os.path.join(font_dir, args[1])
            if not os.path.isfile(file):
                raise LayoutError(f"{where}: font file {file} not found (Debian's fonts-dejavu-core "
                                  f"has the DejaVu fonts)")
            try:
                layout.fonts[args[0]] = ImageFont.truetype(file, pixels, layout_engine=BASIC_LAYOUT)
            except OSError as e:
                raise LayoutError(f"{where}: cannot load the font {file}: {e}")
        elif keyword in DRAWING_FORMS:
            form = DRAWING_FORMS[keyword].split()
            if len(args) != len(form):
                raise LayoutError(f"{where}: expected '{keyword} {DRAWING_FORMS[keyword]}'")
            values = []
            for name, word in zip(form, args):
                if name == "FONT":
                    if word not in layout.fonts:
                        raise LayoutError(f"{where}: no font named '{word}' above")
                    values.append(layout.fonts[word])
                elif name == "GREY":
                    values.append(grey_named(layout, word, where))
                else:
                    values.append(parse_int(word, where, f"{name} of '{keyword}'"))
            current = Drawing(where, keyword, values, [])
            layout.drawings.append(current)
        else:
            raise LayoutError(f"{where}: unknown line '{keyword}'")

    if layout.width is None:
        raise LayoutError(f"{path}: no 'size' line")
    if layout.background is None:
        raise LayoutError(f"{path}: no 'background' line")
    addresses = [d for d in layout.drawings if d.kind == "address"]
    if len(addresses) != 1:
        raise LayoutError(f"{path}: {len(addresses)} 'address' lines; the picture needs exactly one")
    for d in layout.drawings:
        if d.kind == "address" and d.text:
            raise LayoutError(f"{d.where}: the address is the build's setting; it takes no text lines")
        if d.kind != "address" and not d.text:
            raise LayoutError(f"{d.where}: '{d.kind}' has no text lines under it")
        if d.kind == "turned" and len(d.text) != 1:
            raise LayoutError(f"{d.where}: 'turned' takes one text line")
    return layout


def grey_named(layout, name, where):
    if name not in layout.greys:
        raise LayoutError(f"{where}: no grey named '{name}' above")
    return layout.greys[name]


def ink_box(font, text, left, top):
    """The box of the pixels that text drawn at (left, top) may touch."""
    x0, y0, x1, y1 = font.getbbox(text, anchor="la")
    return (left + x0, top + y0, left + x1, top + y1)


def union(boxes):
    boxes = [b for b in boxes if b[0] < b[2] and b[1] < b[3]]
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def wrap(font, words, width, where):
    lines, line = [], ""
    for word in words:
        candidate = word if not line else line + " " + word
        if font.getlength(candidate) <= width:
            line = candidate
            continue
        if not line:
            raise LayoutError(f"{where}: the word '{word}' alone is wider than {width} pixels")
        lines.append(line)
        line = word
        if font.getlength(line) > width:
            raise LayoutError(f"{where}: the word '{word}' alone is wider than {width} pixels")
    if line:
        lines.append(line)
    return lines


def draw_text_lines(image, font, grey, left, top, leading, lines):
    draw = ImageDraw.Draw(image)
    boxes = []
    for i, text in enumerate(lines):
        y = top + i * leading
        draw.text((left, y), text, fill=grey, font=font, anchor="la")
        boxes.append(ink_box(font, text, left, y))
    return union(boxes)


def draw_turned(image, font, grey, left, top, text):
    # Drawn upright into a mask of its own, turned by exact quarter turn (no
    # resampling) and laid on the picture through that mask.
    x0, y0, x1, y1 = font.getbbox(text, anchor="la")
    upright = Image.new("L", (x1, y1), 0)
    ImageDraw.Draw(upright).text((0, 0), text, fill=255, font=font, anchor="la")
    mask = upright.transpose(Image.Transpose.ROTATE_90 if hasattr(Image, "Transpose") else Image.ROTATE_90)
    image.paste(grey, (left, top), mask)
    # The quarter turn takes upright pixel (x, y) to (y, x1 - 1 - x): the ink's
    # rows y0..y1 become columns, its columns x0..x1 rows 0..x1 - x0.
    return (left + y0, top, left + y1, top + (x1 - x0))


def render(layout, address):
    image = Image.new("L", (layout.width, layout.height), layout.background)
    link = None
    placed = []
    for d in layout.drawings:
        a = d.args
        if d.kind == "lines":
            left, top, leading, font, grey = a
            d.box = draw_text_lines(image, font, grey, left, top, leading, d.text)
        elif d.kind == "paragraph":
            left, top, width, leading, font, grey = a
            lines = wrap(font, " ".join(d.text).split(), width, d.where)
            d.box = draw_text_lines(image, font, grey, left, top, leading, lines)
        elif d.kind == "turned":
            left, top, font, grey = a
            d.box = draw_turned(image, font, grey, left, top, d.text[0])
        else:
            left, top, width, height, font, grey = a
            link = (left, top, left + width, top + height)
            ink = ink_box(font, address, left, top)
            if not inside(ink, link):
                raise LayoutError(f"{d.where}: the web address {address} takes "
                                  f"{ink[2] - left}x{ink[3] - top} pixels from ({left}, {top}), "
                                  f"more than the link's {width}x{height}: give a shorter address "
                                  f"or a smaller font")
            draw_text_lines(image, font, grey, left, top, 0, [address])
            d.box = link
        if d.box is None:
            continue
        if not inside(d.box, (0, 0, layout.width, layout.height)):
            raise LayoutError(f"{d.where}: '{d.kind}' reaches {describe(d.box)}, outside the "
                              f"{layout.width}x{layout.height} picture")
        for other in placed:
            if touch(d.box, other.box):
                raise LayoutError(f"{d.where}: '{d.kind}' at {describe(d.box)} touches the "
                                  f"'{other.kind}' of {other.where} at {describe(other.box)}")
        placed.append(d)
    return image, link


def inside(box, outer):
    return box[0] >= outer[0] and box[1] >= outer[1] and box[2] <= outer[2] and box[3] <= outer[3]


def touch(a, b):
    # Boxes side by side touch too: drawings keep at least one pixel of paper
    # between them.
    return a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]


def describe(box):
    return f"({box[0]}, {box[1]})-({box[2] - 1}, {box[3] - 1})"


def icon_of(image):
    """An 8-bit icon of a grey image: its palette the greys it uses, lowest first."""
    levels = sorted(set(image.getdata()))
    index = {level: i for i, level in enumerate(levels)}
    palette = [(level, level, level) for level in levels]
    data = image.tobytes()
    w, h = image.size
    rows = [[index[v] for v in data[y * w:(y + 1) * w]] for y in range(h)]
    return encode_icon_image(w, h, 8, palette, rows)


def main(argv):
    args = argv[1:]
    options = {}
    positional = []
    while args:
        a = args.pop(0)
        if a in ("--address", "--font-dir", "--preview"):
            if not args:
                positional = None
                break
            options[a] = args.pop(0)
        else:
            positional.append(a)
    if positional is None or len(positional) != 3 or "--address" not in options or "--font-dir" not in options:
        sys.stderr.write("usage: make_about.py LAYOUT.txt --address URL --font-dir DIR "
                         "PICTURE.ico LINK.ico [--preview PREVIEW.png]\n")
        return 2
    source, picture_path, link_path = positional
    try:
        layout = read_layout(source, options["--font-dir"])
        image, link = render(layout, options["--address"])
        outputs = {picture_path: icon_of(image), link_path: icon_of(image.crop(link))}
    except LayoutError as e:
        sys.stderr.write(f"make_about: {e}\n")
        return 1
    if "--preview" in options:
        try:
            image.save(options["--preview"], "PNG")
        except OSError as e:
            sys.stderr.write(f"make_about: {options['--preview']}: cannot write the preview: {e}\n")
            return 1
    return write_atomically(outputs, "make_about")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
