#!/usr/bin/env python3
"""Writes the sample stock files of the add-inventory bulk upload (samples/ beside this script).

inventory_upload_sample.xlsx and inventory_upload_sample.csv hold the same rows of our own
under a header row, laid out for the demo store's column format "Demo stock file"
(inventory_formats.json): first data row 2; Item Name A, Pack B, Batch C, Exp. Date D,
Mfg. Date E, Purchase Date F, Supplier G, Quantity (Bulk) H, Quantity (Loose) I, MRP J,
Eff. P. Price K, Margin L, Status M and the sales discounts RL N, RB O, PL P, PB Q.

Most names are SKUs of the demo catalogue, some written in another letter case, which the
mapping still finds; "Herbacalm Syrup 100 ml" is in no catalogue, so its row comes in without a
SKU and is flagged for a manual search; one row has no item name and is skipped. One row leaves
its discounts empty (0) and one its loose quantity. The workbook keeps the purchase dates as
date cells and the figures as numbers, as spreadsheets do; the CSV has them as text.

Needs python3-openpyxl (scripts/setup.sh installs it).

Usage: python3 make_sample_inventory_upload.py
"""

import csv
import datetime
from pathlib import Path

from openpyxl import Workbook

OUT = Path(__file__).resolve().parent / "samples"
FIXED_TIME = datetime.datetime(2026, 1, 5, 9, 0, 0)

HEADER = ["Item Name", "Pack", "Batch", "Exp. Date", "Mfg. Date", "Purchase Date", "Supplier", "Quantity",
          "Loose", "MRP", "Eff. P. Price", "Margin", "Status", "Disc RL", "Disc RB", "Disc PL", "Disc PB"]

# item, pack, batch, expiry (MM/yy), mfg (MM/yy), purchase date, supplier, packs, loose, MRP, eff. price,
# margin, status code, regLD, regBD, preLD, preBD
ROWS = [
    ("Parsanvo 500 10 Tablets", "10 Tablets", "SMP-PS501", "03/29", "03/26", datetime.date(2026, 12, 1),
     "Zorvik Pharma Distributors", 20, 5, "29.02", "20.86", "28.12", "1", "8", "8", "10", "10"),
    ("PARLUMO 500 10 TABLETS", "10 Tablets", "SMP-PL502", "06/28", "06/26", datetime.date(2026, 12, 1),
     "Zorvik Pharma Distributors", 12, "", "31.50", "22.40", "28.89", "1", "5", "5", "8", "8"),
    ("amokiro 500 10 capsules", "10 Capsules", "SMP-AK503", "11/28", "11/26", datetime.date(2026, 12, 2),
     "Medorra Medical Agencies", 8, 0, "112.00", "80.15", "28.44", "1", "", "", "", ""),
    ("Azitrava 500 3 Tablets", "3 Tablets", "SMP-AT504", "09/28", "09/26", datetime.date(2026, 12, 2),
     "Medorra Medical Agencies", 15, 2, "71.40", "50.90", "28.71", "1", "5", "5", "7", "7"),
    ("Herbacalm Syrup 100 ml", "100 ml", "SMP-HC505", "01/29", "01/26", datetime.date(2026, 12, 3),
     "Quenvi Drug House", 6, 0, "95.00", "66.50", "30.00", "1", "0", "0", "0", "0"),
    ("", "10 Tablets", "SMP-XX506", "05/29", "", datetime.date(2026, 12, 3),
     "Quenvi Drug House", 4, 0, "40.00", "30.00", "25.00", "1", "0", "0", "0", "0"),
    ("Panzorin 40 15 Tablets", "15 Tablets", "SMP-PZ507", "12/28", "12/26", datetime.date(2026, 12, 4),
     "Quenvi Drug House", 10, 7, "138.60", "97.02", "30.00", "1", "6", "6", "9", "9"),
    ("Dexpexa 10 100 ml", "100 ml", "SMP-DP508", "08/28", "08/26", datetime.date(2026, 12, 4),
     "Orvane Medico Traders", 5, 0, "88.00", "63.36", "28.00", "1", "0", "4", "0", "6"),
]


def cell_values(row, as_text):
    values = list(row)
    if as_text:
        values[5] = values[5].strftime("%d-%b-%y")
    else:
        # Figures as numbers, as spreadsheets keep them; empty cells stay empty.
        for i in range(9, len(values)):
            if values[i] != "":
                values[i] = float(values[i]) if "." in values[i] else int(values[i])
    return values


def workbook():
    wb = Workbook()
    wb.properties.creator = "Brivana demo"
    wb.properties.created = FIXED_TIME
    wb.properties.modified = FIXED_TIME
    ws = wb.active
    ws.title = "Stock"
    ws.append(HEADER)
    for row in ROWS:
        ws.append(cell_values(row, as_text=False))
    for cell in ws["F"][1:]:
        cell.number_format = "DD-MMM-YY"
    wb.save(OUT / "inventory_upload_sample.xlsx")


def csv_file():
    with open(OUT / "inventory_upload_sample.csv", "w", newline="", encoding="ascii") as f:
        writer = csv.writer(f, lineterminator="\r\n")
        writer.writerow(HEADER)
        for row in ROWS:
            writer.writerow(cell_values(row, as_text=True))


if __name__ == "__main__":
    OUT.mkdir(exist_ok=True)
    workbook()
    csv_file()
