#!/usr/bin/python3
"""The A4 sales bill of the bill benchmark (30 rows, every section, the UPI
code and a logo) written with ReportLab, timed inside the program: wall
time, and the process's CPU time, which a loaded machine disturbs less.

Compare with the bench_a4_bill target:
    /usr/bin/python3 scripts/bench_a4_bill_reportlab.py [iterations]
BENCH_A4_OUT=<file> keeps a copy of the page.
"""
import io
import os
import struct
import sys
import tempfile
import time

from PIL import Image as PilImage, ImageDraw
from reportlab.graphics.barcode.qr import QrCodeWidget
from reportlab.graphics.shapes import Drawing
from reportlab.lib import colors
from reportlab.lib.enums import TA_CENTER, TA_LEFT, TA_RIGHT
from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.pdfmetrics import registerFontFamily
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas as pdfcanvas
from reportlab.platypus import (BaseDocTemplate, Frame, Image, KeepTogether, PageTemplate, Paragraph, Spacer,
                                Table, TableStyle)

FONT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "app", "printing", "resources", "fonts")

PAGE_W, PAGE_H = A4
MARGIN = 0.02 * PAGE_W
W = PAGE_W - 2 * MARGIN
C = PAGE_H - 2 * MARGIN
H = PAGE_H
SECTION_H = 0.18 * C

STORE = {
    "name": "City Care Pharmacy",
    "address": "5 Station Road, Shivajinagar, Pune 411005",
    "gst": "27ABCDE1234F1Z5",
    "cin": "U24230MH2020PTC000111",
    "fssai": "11521999000123",
    "dl": "MH-PZ-12345, MH-PZ-12346",
    "contact": "020-5550123 | care@citycare.in",
    "upi": "citycare@upi",
    "terms": ["Goods once sold cannot be taken back or exchanged.", "Insulins & Vaccines will not be taken back.",
              "Subject to Pune jurisdiction."],
}

ONES = ["", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE", "TEN", "ELEVEN", "TWELVE",
        "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN", "SEVENTEEN", "EIGHTEEN", "NINETEEN"]
TENS = ["", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"]


def words(n):
    if n < 20:
        return ONES[n]
    if n < 100:
        return TENS[n // 10] + ("-" + ONES[n % 10] if n % 10 else "")
    if n < 1000:
        return ONES[n // 100] + " HUNDRED" + (" " + words(n % 100) if n % 100 else "")
    if n < 100000:
        return words(n // 1000) + " THOUSAND" + (" " + words(n % 1000) if n % 1000 else "")
    return words(n // 100000) + " LAKH" + (" " + words(n % 100000) if n % 100000 else "")


def money(x):
    return "%.2f" % x


def bill(rows):
    items = []
    total = 0.0
    for i in range(rows):
        mrp = 100 + 10 * i
        amount = 2 * mrp * 0.95
        total += amount
        items.append([str(i + 1), "Paracetamol 500mg Tablet %d" % (i + 1), "H", "3004", "2-0", "B%04d" % (i + 1), "08/28",
                      money(mrp), "5.00%", "6.0%", "6.0%", money(amount)])
    net = total - 0.46
    ceil = float(int(net) + (1 if net != int(net) else 0))
    return {
        "items": items,
        "total": total / 0.95,
        "saved": total / 0.95 - total,
        "round": ceil - net,
        "net": ceil,
        "gst": "GST 12%%: Taxable %s, CGST %s, SGST %s" % (money(total / 1.12), money(total / 1.12 * 0.06),
                                                          money(total / 1.12 * 0.06)),
        "invoice": "INV/24/007",
    }


def logo_png():
    image = PilImage.new("RGB", (160, 160), "white")
    draw = ImageDraw.Draw(image)
    draw.ellipse((10, 10, 150, 150), fill=(0x1E, 0x88, 0xE5))
    draw.rectangle((65, 35, 95, 125), fill="white")
    draw.rectangle((35, 65, 125, 95), fill="white")
    out = io.BytesIO()
    image.save(out, "PNG")
    return out.getvalue()


def style(size, bold=False, align=TA_LEFT, italic=False):
    return ParagraphStyle("s", fontName="NotoSans-Bold" if bold else "NotoSans", fontSize=size, leading=size * 1.36,
                          alignment=align)


def detail_rows(pairs, label_size, value_size):
    rows = []
    for label, value, bold in pairs:
        if value.strip():
            rows.append([Paragraph(label, style(label_size, True)), Paragraph(value, style(value_size, bold))])
    return rows


def detail_table(pairs, width, label_size=0.01 * H, value_size=0.008 * H):
    rows = detail_rows(pairs, label_size, value_size)
    if not rows:
        return Spacer(width, 0)
    table = Table(rows, colWidths=[0.11 * W, width - 0.11 * W])
    table.setStyle(TableStyle([("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0),
                               ("RIGHTPADDING", (0, 0), (-1, -1), 0), ("TOPPADDING", (0, 0), (-1, -1), 0),
                               ("BOTTOMPADDING", (0, 0), (-1, -1), 0.0015 * H)]))
    return table


def top_section(data, logo_bytes):
    inner = W - 2 * 0.005 * H
    logo_w = 0.06 * W
    rest = inner - logo_w - 0.01 * W - 0.3 * W
    store = [Paragraph(STORE["name"], style(0.013 * H, True)), Spacer(1, 0.003 * H),
             Paragraph(STORE["address"], style(0.008 * H))]
    licences = detail_table([("GSTIN:", STORE["gst"], False), ("CIN:", STORE["cin"], False),
                             ("FSSAI:", STORE["fssai"], False), ("DL No.:", STORE["dl"], False)], rest * 2 / 5)
    contact = detail_table([("Contact:", STORE["contact"], True)], 0.3 * W)
    logo = Image(io.BytesIO(logo_bytes), width=logo_w, height=0.06 * H, kind="proportional")
    store_row = Table([[logo, store, licences, contact]],
                      colWidths=[logo_w + 0.01 * W, rest * 3 / 5, rest * 2 / 5, 0.3 * W])
    store_row.setStyle(TableStyle([("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0),
                                   ("RIGHTPADDING", (0, 0), (-1, -1), 0), ("TOPPADDING", (0, 0), (-1, -1), 0),
                                   ("BOTTOMPADDING", (0, 0), (-1, -1), 0)]))
    party_w = inner - 0.25 * W
    party = detail_table([("Patient Name:", "Asha Verma", True), ("Patient No.:", "9812345670", True),
                          ("Patient Address:", "12 MG Road, Pune", False), ("GSTIN:", "27PQRST6789K1Z2", False)],
                         party_w * 3 / 5)
    doctor = detail_table([("Dr. Reg No:", "MCI-4521", False), ("Doctor Name:", "Dr. R. Mehta", False)], party_w * 2 / 5)
    billno = detail_table([("Date/Time:", "15-12-2026 10:30 AM", False), ("Bill No.:", data["invoice"], True),
                           ("Pos Name:", "Counter 1", False)], 0.25 * W)
    party_row = Table([[party, doctor, billno]], colWidths=[party_w * 3 / 5, party_w * 2 / 5, 0.25 * W])
    party_row.setStyle(store_row.getStyle() if hasattr(store_row, "getStyle") else TableStyle(
        [("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0), ("RIGHTPADDING", (0, 0), (-1, -1), 0)]))
    outer = Table([[store_row], [party_row]], colWidths=[W])
    outer.setStyle(TableStyle([("BOX", (0, 0), (-1, -1), 0.5, colors.black),
                               ("LINEBELOW", (0, 0), (0, 0), 0.5, colors.black),
                               ("LEFTPADDING", (0, 0), (-1, -1), 0.005 * H), ("RIGHTPADDING", (0, 0), (-1, -1), 0.005 * H),
                               ("TOPPADDING", (0, 0), (-1, -1), 0.005 * H), ("BOTTOMPADDING", (0, 0), (-1, -1), 0.003 * H)]))
    name = Table([[Paragraph("GST INVOICE", style(0.012 * H, True, TA_CENTER))]], colWidths=[W])
    name.setStyle(TableStyle([("BOX", (0, 0), (-1, -1), 0.5, colors.black)]))
    return [outer, Spacer(1, 0.005 * C), name]


def item_table(data):
    header = ["SN.", "Item", "Sch.", "HSN", "Qty", "Batch", "Exp", "MRP", "Disc", "CGST", "SGST", "Amt"]
    cell = style(0.01 * H, False, TA_CENTER)
    cell_left = style(0.01 * H, False, TA_LEFT)
    head = style(0.0096 * H, True, TA_CENTER)
    rows = [[Paragraph(h, head) for h in header]]
    for item in data["items"]:
        rows.append([Paragraph(v, cell_left if i == 1 else cell) for i, v in enumerate(item)])
    # Widths in proportion to the widest text of each column.
    widths = []
    for c in range(len(header)):
        widest = max(pdfmetrics.stringWidth(r[c], "NotoSans", 0.01 * H) for r in [header] + data["items"])
        widths.append(widest + 11)
    scale = W / sum(widths)
    table = Table(rows, colWidths=[w * scale for w in widths], repeatRows=1, rowHeights=None)
    table.setStyle(TableStyle([("GRID", (0, 0), (-1, -1), 1, colors.black),
                               ("BACKGROUND", (0, 0), (-1, 0), colors.HexColor("#E0E0E0")),
                               ("VALIGN", (0, 0), (-1, -1), "MIDDLE"), ("LEFTPADDING", (0, 0), (-1, -1), 5),
                               ("RIGHTPADDING", (0, 0), (-1, -1), 5), ("TOPPADDING", (0, 0), (-1, -1), 5),
                               ("BOTTOMPADDING", (0, 0), (-1, -1), 5)]))
    return table


def bottom_section(data):
    totals_size = 0.01 * H
    small = 0.008 * H
    link = "upi://pay?pa=%s&pn=%s&am=%s&tn=%s" % (STORE["upi"], STORE["name"], repr(data["net"]), data["invoice"])
    qr = QrCodeWidget(link)
    bounds = qr.getBounds()
    side = 0.056 * H
    drawing = Drawing(side, side, transform=[side / (bounds[2] - bounds[0]), 0, 0, side / (bounds[3] - bounds[1]), 0, 0])
    drawing.add(qr)
    upi = Table([[drawing], [Paragraph("Scan to Pay", style(0.007 * H, False, TA_CENTER))]], colWidths=[0.2 * W])
    terms = [Paragraph("%d. %s" % (i + 1, t), style(small)) for i, t in enumerate(STORE["terms"])]
    left_w = (W - 0.5) * 2 / 3
    right_w = (W - 0.5) / 3
    terms_row = Table([[terms, upi]], colWidths=[left_w - 0.2 * W - 0.01 * H, 0.2 * W])
    left = Table([[Paragraph("!!! GET WELL SOON !!!", style(totals_size, True, TA_CENTER))],
                  [Paragraph(data["gst"], style(small))],
                  [Paragraph("Total in Words: <b>%s RUPEES ONLY</b>" % words(int(data["net"])),
                             style(totals_size, False, TA_RIGHT))],
                  [terms_row]], colWidths=[left_w])
    left.setStyle(TableStyle([("LINEBELOW", (0, 0), (0, 2), 0.5, colors.black), ("VALIGN", (0, 0), (-1, -1), "TOP")]))
    pay = [["Total:", money(data["total"])], ["You Saved:", money(data["saved"])],
           ["Round Off:", money(data["round"])], ["Net Total:", money(data["net"])]]
    totals = Table(pay, colWidths=[right_w / 2 - 0.008 * H, right_w / 2 - 0.008 * H])
    totals.setStyle(TableStyle([("FONT", (0, 0), (-1, -1), "NotoSans", totals_size),
                                ("FONT", (0, 3), (-1, 3), "NotoSans-Bold", totals_size), ("ALIGN", (1, 0), (1, -1), "RIGHT")]))
    right = Table([[totals], [Paragraph("For %s - Pharmacist" % STORE["name"], style(0.007 * H, False, TA_CENTER))],
                   [Spacer(1, 1)], [Paragraph("Authorised Signatory", style(0.007 * H, False, TA_CENTER))]],
                  colWidths=[right_w], rowHeights=[None, None, SECTION_H - 110, None])
    right.setStyle(TableStyle([("LINEABOVE", (0, 1), (0, 1), 0.5, colors.black)]))
    section = Table([[left, right]], colWidths=[left_w, right_w], rowHeights=[SECTION_H])
    section.setStyle(TableStyle([("BOX", (0, 0), (-1, -1), 0.5, colors.black),
                                 ("LINEAFTER", (0, 0), (0, 0), 0.5, colors.black), ("VALIGN", (0, 0), (-1, -1), "TOP"),
                                 ("LEFTPADDING", (0, 0), (-1, -1), 0), ("RIGHTPADDING", (0, 0), (-1, -1), 0),
                                 ("TOPPADDING", (0, 0), (-1, -1), 0), ("BOTTOMPADDING", (0, 0), (-1, -1), 0)]))
    return KeepTogether([Spacer(1, 0.005 * C), section])


class NumberedCanvas(pdfcanvas.Canvas):
    """Keeps the pages until the end, so every footer knows the page count."""

    def __init__(self, *args, **kwargs):
        pdfcanvas.Canvas.__init__(self, *args, **kwargs)
        self._saved = []

    def showPage(self):
        self._saved.append(dict(self.__dict__))
        self._startPage()

    def save(self):
        count = len(self._saved)
        for state in self._saved:
            self.__dict__.update(state)
            number = self._pageNumber
            if number > 1:
                self.rect(MARGIN, PAGE_H - MARGIN - 0.03 * H, W, 0.03 * H, stroke=1, fill=0)
                self.setFont("NotoSans-Bold", 0.011 * H)
                self.drawString(MARGIN + 0.01 * W, PAGE_H - MARGIN - 0.02 * H, "GST INVOICE - Continued")
                self.setFont("NotoSans", 0.009 * H)
                self.drawRightString(MARGIN + W - 0.01 * W, PAGE_H - MARGIN - 0.02 * H,
                                     "Invoice: INV/24/007 | Page %d" % number)
            if number < count:
                self.rect(MARGIN, MARGIN, W, 0.025 * H, stroke=1, fill=0)
                self.setFont("NotoSans", 0.009 * H)
                self.drawString(MARGIN + 0.01 * W, MARGIN + 0.008 * H, "Continued on next page...")
                self.drawRightString(MARGIN + W - 0.01 * W, MARGIN + 0.008 * H, "Page %d of %d" % (number, count))
            pdfcanvas.Canvas.showPage(self)
        pdfcanvas.Canvas.save(self)


def write(path, data, logo_bytes):
    doc = BaseDocTemplate(path, pagesize=A4, leftMargin=MARGIN, rightMargin=MARGIN, topMargin=MARGIN,
                          bottomMargin=MARGIN)
    first = Frame(MARGIN, MARGIN + 0.03 * H, W, C - 0.03 * H, id="first", leftPadding=0, rightPadding=0,
                  topPadding=0, bottomPadding=0)
    later = Frame(MARGIN, MARGIN + 0.03 * H, W, C - 0.065 * H, id="later", leftPadding=0, rightPadding=0,
                  topPadding=0, bottomPadding=0)
    doc.addPageTemplates([PageTemplate(id="First", frames=[first], autoNextPageTemplate="Later"),
                          PageTemplate(id="Later", frames=[later])])
    story = top_section(data, logo_bytes) + [item_table(data), bottom_section(data)]
    doc.build(story, canvasmaker=NumberedCanvas)
    # The counter saves its bill as QSaveFile does, synced to the disk before it
    # is shown; the same here, so both sides do the same work.
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def standard_character_map(path):
    """The face with only the first table of its character map, the (3,1)
    format 4 one. The bill fonts carry the same map again as a flat format 10
    table, last, for Qt (scripts/dehint_bill_fonts.py); ReportLab too takes a
    font's last Unicode table, and reads format 10 wrongly."""
    with open(path, "rb") as source:
        data = bytearray(source.read())
    (tables,) = struct.unpack_from(">H", data, 4)
    for i in range(tables):
        tag, _, offset, _ = struct.unpack_from(">4sIII", data, 12 + 16 * i)
        if tag == b"cmap":
            struct.pack_into(">H", data, offset + 2, 1)
    return io.BytesIO(bytes(data))


def main():
    iterations = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    font_start = time.perf_counter()
    pdfmetrics.registerFont(TTFont("NotoSans", standard_character_map(os.path.join(FONT_DIR, "NotoSans-Regular.ttf"))))
    pdfmetrics.registerFont(TTFont("NotoSans-Bold", standard_character_map(os.path.join(FONT_DIR, "NotoSans-Bold.ttf"))))
    registerFontFamily("NotoSans", normal="NotoSans", bold="NotoSans-Bold", italic="NotoSans", boldItalic="NotoSans-Bold")
    fonts_ms = (time.perf_counter() - font_start) * 1000
    data = bill(30)
    logo_bytes = logo_png()
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "bill_Asha_Verma_INV_24_007.pdf")
        start = time.perf_counter()
        write(path, data, logo_bytes)
        first_ms = (time.perf_counter() - start) * 1000
        times = []
        cpu_times = []
        for _ in range(iterations):
            start = time.perf_counter()
            cpu_start = time.process_time()
            write(path, data, logo_bytes)
            times.append((time.perf_counter() - start) * 1000)
            cpu_times.append((time.process_time() - cpu_start) * 1000)
        size = os.path.getsize(path)
        if os.environ.get("BENCH_A4_OUT"):
            with open(path, "rb") as source, open(os.environ["BENCH_A4_OUT"], "wb") as target:
                target.write(source.read())
    times.sort()
    cpu_times.sort()
    print("reportlab A4 bill, 30 rows: fonts %.2f ms, first %.2f ms, mean %.2f ms, median %.2f ms, cpu median %.2f ms"
          " over %d, %d bytes" % (fonts_ms, first_ms, sum(times) / len(times), times[len(times) // 2],
                                  cpu_times[len(cpu_times) // 2], len(times), size))


if __name__ == "__main__":
    main()
