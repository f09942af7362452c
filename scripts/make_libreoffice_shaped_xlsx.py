#!/usr/bin/python3
"""Writes a purchase invoice workbook laid out the way LibreOffice Calc saves
.xlsx (every text in the shared strings, explicit t="n" on numbers, a style on
every cell and verbose row attributes, a date format on the expiry column), for
the file readers' benchmark where LibreOffice itself is not installed:

    /usr/bin/python3 scripts/make_libreoffice_shaped_xlsx.py ROWS OUT.xlsx
"""
import datetime
import sys
import zipfile
from xml.sax.saxutils import escape

NAMES = ["Paracetamol 500mg Tab", "Amoxicillin 250mg Cap", "Crème Dermique 30g", "Cough Syrup, 100ml",
         "Vitamin D3 60K", "Pantoprazole 40mg"]
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
EPOCH = datetime.date(1899, 12, 30)


def column(c):
    return chr(ord("A") + c)


def line(i):
    qty = 1 + i % 50
    rate = 10.0 + (i % 400) * 0.25
    expiry = datetime.date(2027, 1 + i % 12, 28)
    # (value, kind): s text, n number, d date serial
    return [("SKU%06d" % i, "s"), ("%s #%d" % (NAMES[i % len(NAMES)], i % 997), "s"), (str(30049000 + i % 99), "s"),
            ("B%dA" % (2300 + i % 500), "s"), ((expiry - EPOCH).days, "d"), (10, "n"), (qty, "n"), (i % 3, "n"),
            (round(rate * 1.3, 2), "n"), (rate, "n"), (12, "n"), (round(rate * qty * 1.12, 2), "n")]


def number(v):
    return repr(v) if isinstance(v, float) and v != int(v) else str(int(v))


def main():
    rows, out = int(sys.argv[1]), sys.argv[2]
    strings, index = [], {}
    sheet = []
    for i in range(rows):
        r = i + 1
        cells = []
        for c, (value, kind) in enumerate(line(i)):
            ref = "%s%d" % (column(c), r)
            if kind == "s":
                if value not in index:
                    index[value] = len(strings)
                    strings.append(value)
                cells.append('<c r="%s" s="1" t="s"><v>%d</v></c>' % (ref, index[value]))
            elif kind == "d":
                cells.append('<c r="%s" s="2" t="n"><v>%d</v></c>' % (ref, value))
            else:
                cells.append('<c r="%s" s="1" t="n"><v>%s</v></c>' % (ref, number(value)))
        sheet.append('<row r="%d" customFormat="false" ht="12.8" hidden="false" customHeight="false" '
                     'outlineLevel="0" collapsed="false">%s</row>' % (r, "".join(cells)))
    head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    worksheet = (head + '<worksheet xmlns="%s" xmlns:r="%s"><sheetPr filterMode="false"><pageSetUpPr fitToPage="false"/>'
                 '</sheetPr><dimension ref="A1:L%d"/><sheetViews><sheetView showFormulas="false" showGridLines="true" '
                 'showRowColHeaders="true" showZeros="true" rightToLeft="false" tabSelected="true" showOutlineSymbols="true" '
                 'defaultGridColor="true" view="normal" topLeftCell="A1" colorId="64" zoomScale="100" zoomScaleNormal="100" '
                 'zoomScalePageLayoutView="100" workbookViewId="0"><selection pane="topLeft" activeCell="A1" sqref="A1"/>'
                 '</sheetView></sheetViews><sheetFormatPr defaultColWidth="11.53515625" defaultRowHeight="12.8" '
                 'zeroHeight="false" outlineLevelRow="0" outlineLevelCol="0"></sheetFormatPr><cols><col collapsed="false" '
                 'customWidth="false" hidden="false" outlineLevel="0" max="1025" min="1" style="0" width="11.52"/></cols>'
                 '<sheetData>%s</sheetData><printOptions headings="false" gridLines="false" gridLinesSet="true" '
                 'horizontalCentered="false" verticalCentered="false"/><pageMargins left="0.7875" right="0.7875" top="1.05" '
                 'bottom="1.05" header="0.7875" footer="0.7875"/><pageSetup paperSize="9" scale="100" firstPageNumber="1" '
                 'fitToWidth="1" fitToHeight="1" pageOrder="downThenOver" orientation="portrait" blackAndWhite="false" '
                 'draft="false" cellComments="none" useFirstPageNumber="true" horizontalDpi="300" verticalDpi="300" copies="1"/>'
                 '<headerFooter differentFirst="false" differentOddEven="false"><oddHeader>&amp;C&amp;&quot;Times New Roman,Regular&quot;'
                 '&amp;12&amp;A</oddHeader><oddFooter>&amp;C&amp;&quot;Times New Roman,Regular&quot;&amp;12Page &amp;P</oddFooter>'
                 '</headerFooter></worksheet>') % (MAIN, REL, rows, "".join(sheet))
    shared = (head + '<sst xmlns="%s" count="%d" uniqueCount="%d">%s</sst>'
              % (MAIN, rows * 4, len(strings),
                 "".join('<si><t xml:space="preserve">%s</t></si>' % escape(s) for s in strings)))
    styles = (head + '<styleSheet xmlns="%s"><numFmts count="2"><numFmt numFmtId="164" formatCode="General"/>'
              '<numFmt numFmtId="165" formatCode="DD/MM/YYYY"/></numFmts><fonts count="1"><font><sz val="10"/>'
              '<name val="Arial"/><family val="2"/></font></fonts><fills count="2"><fill><patternFill patternType="none"/>'
              '</fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border diagonalUp="false" '
              'diagonalDown="false"><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1">'
              '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" applyFont="true" applyBorder="true" applyAlignment="true" '
              'applyProtection="true"><alignment horizontal="general" vertical="bottom" textRotation="0" wrapText="false" '
              'indent="0" shrinkToFit="false"/><protection locked="true" hidden="false"/></xf></cellStyleXfs>'
              '<cellXfs count="3"><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyFont="false" '
              'applyBorder="false" applyAlignment="false" applyProtection="false"/><xf numFmtId="164" fontId="0" fillId="0" '
              'borderId="0" xfId="0" applyFont="false" applyBorder="false" applyAlignment="true" applyProtection="false">'
              '<alignment horizontal="general" vertical="bottom" textRotation="0" wrapText="false" indent="0" '
              'shrinkToFit="false"/><protection locked="true" hidden="false"/></xf><xf numFmtId="165" fontId="0" fillId="0" '
              'borderId="0" xfId="0" applyFont="false" applyBorder="false" applyAlignment="false" applyProtection="false"/>'
              '</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>'
              % MAIN)
    workbook = (head + '<workbook xmlns="%s" xmlns:r="%s"><fileVersion appName="Calc"/><workbookPr backupFile="false" '
                'showObjects="all" date1904="false"/><workbookProtection/><bookViews><workbookView showHorizontalScroll="true" '
                'showVerticalScroll="true" showSheetTabs="true" xWindow="0" yWindow="0" windowWidth="16384" windowHeight="8192" '
                'tabRatio="500" firstSheet="0" activeTab="0"/></bookViews><sheets><sheet name="Invoice" sheetId="1" '
                'state="visible" r:id="rId2"/></sheets><calcPr iterateCount="100" refMode="A1" iterate="false" '
                'iterateDelta="0.001"/></workbook>') % (MAIN, REL)
    rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s/styles" Target="styles.xml"/>'
            '<Relationship Id="rId2" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId3" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>') % (REL, REL, REL)
    package_rels = (head + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                    '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>') % REL
    types = (head + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
             '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
             '</Types>')
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", types)
        z.writestr("_rels/.rels", package_rels)
        z.writestr("xl/workbook.xml", workbook)
        z.writestr("xl/_rels/workbook.xml.rels", rels)
        z.writestr("xl/styles.xml", styles)
        z.writestr("xl/sharedStrings.xml", shared)
        z.writestr("xl/worksheets/sheet1.xml", worksheet)


if __name__ == "__main__":
    main()
