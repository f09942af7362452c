#!/usr/bin/env python3
"""Writes the sample spreadsheets of the SKU bulk upload (samples/*.xlsx beside this script).

sku_upload_sample.xlsx: a header row and a dozen SKUs of our own, read with a format whose
first data row is 2 and whose columns are Company Name A, Product Name B, Variant C,
Strength D, Pack E, Salt F, Packaging Type G, Trade Status H, HSN I and GST J. One row has
a seven-digit HSN, so "Submit" asks for it to be corrected first.

sku_upload_migration_sample.xlsx: the same kind of rows laid out as the data migration's
export reads them (old name A, product B, pack C, salt D, trade status E, HSN F, GST G,
strength H, company I, variant K, packaging L, skip flag M).

Needs python3-openpyxl (scripts/setup.sh installs it).

Usage: python3 make_sample_sku_upload.py
"""

import datetime
from pathlib import Path

from openpyxl import Workbook

OUT = Path(__file__).resolve().parent / "samples"
FIXED_TIME = datetime.datetime(2026, 1, 5, 9, 0, 0)

# company, product, variant, strength, pack, salt, packaging, trade status, HSN, GST
ROWS = [
    ("Sunvale Remedies", "Feverin", "", "500mg", "10 Tablets", "Paracetamol", "Strip", "Active", "30049099", 5),
    ("Sunvale Remedies", "Feverin", "Plus", "650mg", "15 Tablets", "Paracetamol", "Strip", "Active", "30049099", 5),
    ("Orchid Lane Pharma", "Coughex", "DX", "100ml", "1 Bottle", "Dextromethorphan", "Bottle", "Active", "30049011", 18),
    ("Orchid Lane Pharma", "Allerfree", "", "10mg", "10 Tablets", "Cetirizine", "Strip", "Active", "30049099", 5),
    ("Meadowbrook Labs", "Gastrocalm", "", "40mg", "15 Capsules", "Pantoprazole", "Strip", "On hold", "30049099", 5),
    ("Meadowbrook Labs", "Dermasoothe", "", "1%", "20 g", "Clotrimazole", "Tube", "Active", "30049099", 18),
    ("Riverside Healthcare", "Vitafort", "D3", "60000IU", "4 Capsules", "Cholecalciferol", "Strip", "Active", "30045000", 5),
    ("Riverside Healthcare", "Ironvita", "", "100mg", "30 Tablets", "Ferrous Ascorbate", "Bottle", "", "30049099", 5),
    ("Kestrel Biotech", "Glucotame", "SR", "500mg", "10 Tablets", "Metformin", "Strip", "Active", "30049099", 5),
    ("Kestrel Biotech", "Cardiolow", "", "5mg", "15 Tablets", "Amlodipine", "Strip", "Active", "30049099", 5),
    ("Northwind Care", "Hydrasol", "Orange", "21.8g", "1 Sachet", "Oral Rehydration Salts", "Sachet", "Active", "3004909", 0),
    ("Northwind Care", "Nasaclear", "", "0.05%", "10 ml", "Oxymetazoline", "Bottle", "Banned", "30049099", 5),
]


def fixed(workbook):
    workbook.properties.creator = "Brivana demo"
    workbook.properties.created = FIXED_TIME
    workbook.properties.modified = FIXED_TIME


def ordinary():
    wb = Workbook()
    fixed(wb)
    ws = wb.active
    ws.title = "SKUs"
    ws.append(["Company Name", "Product Name", "Variant", "Strength", "Pack", "Salt", "Packaging Type",
               "Trade Status", "HSN", "GST"])
    for company, product, variant, strength, pack, salt, packaging, trade, hsn, gst in ROWS:
        # The HSN as a number, as most spreadsheets keep it.
        ws.append([company, product, variant, strength, pack, salt, packaging, trade, int(hsn), gst])
    wb.save(OUT / "sku_upload_sample.xlsx")


def migration():
    wb = Workbook()
    fixed(wb)
    ws = wb.active
    ws.title = "Medicines"
    ws.append(["Old name", "Product", "Pack", "Salt", "Trade status", "HSN", "GST", "Strength", "Company",
               "(unused)", "Variant", "Packaging", "Already in catalogue"])
    for i, (company, product, variant, strength, pack, salt, packaging, trade, hsn, gst) in enumerate(ROWS):
        old_name = f"{product.upper()} {strength.upper()}"
        # The first row stands for a medicine the catalogue already holds.
        ws.append([old_name, product, pack, salt, trade, hsn, gst, strength, company, "", variant, packaging,
                   i == 0])
    wb.save(OUT / "sku_upload_migration_sample.xlsx")


if __name__ == "__main__":
    OUT.mkdir(exist_ok=True)
    ordinary()
    migration()
