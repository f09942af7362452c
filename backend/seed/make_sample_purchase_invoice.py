#!/usr/bin/env python3
"""Writes the sample supplier invoice files of the purchase invoice import (samples/ beside this script).

purchase_invoice_sample.xlsx and purchase_invoice_sample.csv hold the same invoice lines of our own
under a header row, laid out for the personal column format of Zorvik Pharma
Distributors (SUP-0001, supplier_formats.json): first data row 2; HSN A, Item B, Pack C, Batch D,
Expiry E, Quantity F, Free G, MRP H, Purchase Rate I, Discount1% J, SGST% K, CGST% L.

The names are written as the supplier writes them (upper case, as its earlier invoices booked
them), so the mapping finds their SKUs; "HERBACALM SYRUP 100 ML" is in no catalogue and comes in
without a SKU. Expiries are MM/yy texts, one row writes a day (dd/MM/yy); one line has no HSN
(the catalogue's is taken) and one no GST columns (the catalogue's GST is taken).

Needs python3-openpyxl (scripts/setup.sh installs it).

Usage: /usr/bin/python3 make_sample_purchase_invoice.py
"""

import csv
import datetime
from pathlib import Path

from openpyxl import Workbook

OUT = Path(__file__).resolve().parent / "samples"
FIXED_TIME = datetime.datetime(2026, 1, 5, 9, 0, 0)

HEADER = ["HSN", "Item", "Pack", "Batch", "Expiry", "Qty", "Free", "MRP", "Rate", "Disc %", "SGST %", "CGST %"]

# hsn, item, pack, batch, expiry, quantity, free, MRP, rate, discount %, SGST %, CGST %
ROWS = [
    ("30049099", "PARLUMO 500 10 TABLETS", "10 Tablets", "ZPS-PL601", "06/28", 30, 2, "21.47", "14.29", "2", "2.5", "2.5"),
    ("30049099", "PARNEXO 500 10 TABLETS", "10 Tablets", "ZPS-PN602", "25/03/28", 20, 0, "33.68", "20.59", "0", "2.5", "2.5"),
    ("", "AMOQUELL 625 6 TABLETS", "6 Tablets", "ZPS-AQ603", "11/27", 12, 1, "223.10", "158.57", "5", "2.5", "2.5"),
    ("30049099", "AZINEXO 500 3 TABLETS", "3 Tablets", "ZPS-AZ604", "09/28", 15, 0, "88.84", "64.86", "", "", ""),
    ("30049099", "HERBACALM SYRUP 100 ML", "100 ml", "ZPS-HC605", "01/29", 6, 0, "95.00", "66.50", "0", "6", "6"),
]


def cell_values(row, as_text):
    values = list(row)
    if not as_text:
        # Figures as numbers, as spreadsheets keep them; empty cells stay empty.
        for i in range(7, len(values)):
            if values[i] != "":
                values[i] = float(values[i]) if "." in values[i] else int(values[i])
    return values


def workbook():
    wb = Workbook()
    wb.properties.creator = "Brivana demo"
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    ws = wb.active
    ws.title = "Invoice"
    ws.append(HEADER)
    for row in ROWS:
        ws.append(cell_values(row, as_text=False))
    wb.save(OUT / "purchase_invoice_sample.xlsx")


def csv_file():
    with open(OUT / "purchase_invoice_sample.csv", "w", newline="", encoding="ascii") as f:
        writer = csv.writer(f, lineterminator="\r\n")
        writer.writerow(HEADER)
        for row in ROWS:
            writer.writerow(cell_values(row, as_text=True))


if __name__ == "__main__":
    OUT.mkdir(exist_ok=True)
    workbook()
    csv_file()
