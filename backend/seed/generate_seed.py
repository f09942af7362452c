#!/usr/bin/env python3
"""Writes the demo data set of the stand-in backend (the JSON files beside this script).

Every name, company, number and address here is invented. The demo users' password is
read from the environment variable BRIVANA_DEMO_PASSWORD (or asked for) and only its
salted PBKDF2-SHA256 hash is written.

Inventory batch records carry both the keys that the billing counter reads
("batchID", "sellableInventory", "looseInventoryDetails", "priceDetails", ...) and the
keys that the inventory screens read ("batchNo", "quantity", "tablets",
"Reg_Bulk_S_Price", ...). "quantity" and "tablets" are what was bought of the batch;
its stock now is "sellableInventory" and "looseInventoryDetails", which a handler that
changes stock keeps up to date. Some batches came in on the seeded purchase invoices
(purchases.json), whose lines name them. One supplier has no GST registration; suppliers'
column formats are in supplier_formats.json.

Every date is written for the base day TODAY; seed_dates.json names it and the keys that
hold dates, and the stand-in moves each of those dates by the days between TODAY and the
day it seeds a database, so the demo is current whenever it is loaded.

Usage: BRIVANA_DEMO_PASSWORD=... python3 generate_seed.py
"""

import base64
import datetime as dt
import getpass
import hashlib
import json
import os
import random
from decimal import Decimal, ROUND_HALF_UP
from pathlib import Path

OUT = Path(__file__).resolve().parent
ITERATIONS = 150000
# The base day the dates are written for: fixed, so the files do not change with the day they are
# made; the stand-in moves them to the day it seeds.
TODAY = dt.date(2026, 12, 10)
rng = random.Random(20261201)


def r2(x):
    return float(Decimal(repr(x)).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP))


def password_hash(password):
    salt = os.urandom(16)
    digest = hashlib.pbkdf2_hmac("sha256", password.encode("utf-8"), salt, ITERATIONS, 32)
    return "pbkdf2_sha256$%d$%s$%s" % (ITERATIONS, base64.b64encode(salt).decode(), base64.b64encode(digest).decode())


GSTIN_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"


def gstin(state_code, pan):
    body = state_code + pan + "1Z"
    total = 0
    for i, c in enumerate(body):
        p = GSTIN_CHARS.index(c) * (1 if i % 2 == 0 else 2)
        total += p // 36 + p % 36
    return body + GSTIN_CHARS[(36 - total % 36) % 36]


def pan(kind_letter):
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    return ("".join(rng.choice(letters) for _ in range(3)) + kind_letter + rng.choice(letters)
            + "%04d" % rng.randint(1000, 9999) + rng.choice(letters))


def phone(n):
    return "+91" + "9000%06d" % n


def month_date(offset_months, day=25):
    y = TODAY.year + (TODAY.month - 1 + offset_months) // 12
    m = (TODAY.month - 1 + offset_months) % 12 + 1
    return dt.date(y, m, day).isoformat()


def write(name, data):
    with open(OUT / name, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")


# --- business entities, stores, users, terminals -------------------------------------------

ENT1, ENT2 = "ENT-0001", "ENT-0002"
STORE_MG, STORE_KR, STORE_KB = "STR-0001", "STR-0002", "STR-0101"

entity1_pan = pan("F")
entity2_pan = pan("P")
entities = [
    {"entityID": ENT1, "entityName": "Trivana Healthcare LLP", "entityType": "Partnership",
     "CIN": "AAB-4821", "pan": entity1_pan, "gstin": gstin("29", entity1_pan),
     "address": {"unitNo": "14", "street": "Residency Cross Road", "locality": "Shanthala Nagar",
                 "area": "Ashok Nagar", "city": "Bengaluru", "state": "Karnataka", "pin": "560025"},
     "referralCode": "TRIVANA500"},
    {"entityID": ENT2, "entityName": "Kesarbay Health Mart", "entityType": "Proprietor",
     "CIN": "", "pan": entity2_pan, "gstin": gstin("27", entity2_pan),
     "address": {"unitNo": "3", "street": "Tilak Path", "locality": "Sadashiv Peth",
                 "area": "Sadashiv Peth", "city": "Pune", "state": "Maharashtra", "pin": "411030"},
     "referralCode": "KESAR500"},
]

TERMS = [
    "Goods once sold will not be taken back without the bill.",
    "Please check the expiry date before leaving the counter.",
    "Medicines on prescription are sold only against a valid prescription.",
]


def store(store_id, entity_id, name, branch, address, contact, email, gst, upi, flags):
    record = {
        "storeID": store_id, "entityID": entity_id, "storeName": name, "storeBranch": branch,
        "DL": "20B-%06d, 21B-%06d" % (rng.randint(100000, 999999), rng.randint(100000, 999999)),
        "address": address, "storeContact": contact, "storeEmail": email,
        "FSSAI": "%014d" % rng.randint(10**13, 10**14 - 1), "GST": gst,
        "termsAndConditions": TERMS,
        "allowCashDummyBilling": False, "allowNegativeInventory": False,
        "allowNegativeInventoryAdjustment": True, "saleDiscountSystematicOverride": False,
        "allowWriteOff": False, "isCrossSalesAllowed": False,
        "autoSendBillWithDefaultWhatsappMsg": False, "showDiscountsForItems": True,
        "defaultSidebarUserPreference": False, "qrPaymentLinkForWhatsappMessage": False,
        "allowPaymentQrGeneration": True, "isRealTime": False, "shortcutType": "default",
        "upiID": upi, "purchaseListMinimumStock": "2", "purchaseListMonthlyGrowth": "10",
        "b2bFlag": 0, "syncDuration": "300", "migrationStatus": "completed",
    }
    record.update(flags)
    return record


stores = [
    store(STORE_MG, ENT1, "Trivana Demo Pharmacy", "MG Road",
          "14, Residency Cross Road, Shanthala Nagar, Bengaluru 560025", "080-41230001",
          "mgroad@trivana-demo.example", entities[0]["gstin"], "trivana.mgroad@demobank",
          {"allowNegativeInventory": True, "companionAppVersion": "3.2.0"}),
    store(STORE_KR, ENT1, "Trivana Demo Pharmacy", "Koramangala",
          "88, 5th Block, Koramangala, Bengaluru 560095", "080-41230002",
          "koramangala@trivana-demo.example", entities[0]["gstin"], "trivana.kora@demobank",
          {"companionAppVersion": "2.8.1"}),
    store(STORE_KB, ENT2, "Kesarbay Health Mart", "",
          "3, Tilak Path, Sadashiv Peth, Pune 411030", "020-24470003",
          "counter@kesarbay-demo.example", entities[1]["gstin"], "kesarbay@demobank",
          {"shortcutType": "function_keys"}),
]

ROLE_NAMES = {"R1": "Pharmacist Front Desk (Cashier)", "R2": "Purchase Executive", "R3": "Store Manager",
              "R4": "Store Admin", "R5": "Central Admin", "R6": "Owner"}


def user(user_id, entity_id, first, last, number, roles, store_ids, email, pw_hash, city=None, state=None):
    return {
        "userID": user_id, "entityID": entity_id, "firstName": first, "lastName": last,
        "phoneNumber": "+91" + number, "email": email, "pan": "", "aadharNo": "", "role": roles,
        "roleNames": [ROLE_NAMES[r] for r in roles], "uniqueID": user_id.lower(),
        "city": city or ("Bengaluru" if entity_id == ENT1 else "Pune"),
        "state": state or ("Karnataka" if entity_id == ENT1 else "Maharashtra"),
        "bankBranch": "", "bankAccName": "", "bankAccNumber": "", "locality": "", "street": "", "unitNo": "",
        "pin": "", "bankIFSC": "", "bankAccType": "Current", "bankName": "", "qrCodeEnabled": True,
        "storeID": store_ids, "passwordHash": pw_hash,
    }


# --- catalogue --------------------------------------------------------------------------------

MARKETERS = ["Zorvik Labs", "Medorra Remedies", "Quenvi Pharma", "Jivara Healthcare", "Orvane Biotech",
             "Ilantis Pharmaceuticals", "Kesrima Formulations", "Vydra Lifesciences", "Prenix Laboratories",
             "Sarvik Drugs", "Anvira Therapeutics", "Tejomaya Pharma"]
SUFFIXES = ["vexa", "zorin", "quell", "trava", "nexo", "lumo", "dryx", "velto", "kiro", "sanvo", "pexa", "mirel"]

# salt, strength, form, pack, packaging type, category, subcategory, gst, mrp range, prescription, drug types
PRODUCTS = [
    ("Paracetamol", "500 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (18, 35), False, ["OTC"]),
    ("Paracetamol", "650 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (28, 45), False, ["OTC"]),
    ("Amoxicillin", "500 mg", "Capsule", "10 Capsules", "Strip", "Medicine", "Allopathy", 12, (70, 120), True, ["Schedule H"]),
    ("Amoxicillin + Clavulanic Acid", "625 mg", "Tablet", "6 Tablets", "Strip", "Medicine", "Allopathy", 12, (160, 230), True, ["Schedule H"]),
    ("Azithromycin", "500 mg", "Tablet", "3 Tablets", "Strip", "Medicine", "Allopathy", 12, (85, 130), True, ["Schedule H"]),
    ("Azithromycin", "250 mg", "Tablet", "6 Tablets", "Strip", "Medicine", "Allopathy", 12, (75, 115), True, ["Schedule H"]),
    ("Cetirizine", "10 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (15, 40), False, ["OTC"]),
    ("Levocetirizine", "5 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (35, 70), False, ["Schedule H"]),
    ("Montelukast + Levocetirizine", "10 mg + 5 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (120, 190), True, ["Schedule H"]),
    ("Pantoprazole", "40 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (90, 160), True, ["Schedule H"]),
    ("Omeprazole", "20 mg", "Capsule", "15 Capsules", "Strip", "Medicine", "Allopathy", 12, (45, 90), True, ["Schedule H"]),
    ("Rabeprazole + Domperidone", "20 mg + 30 mg", "Capsule", "10 Capsules", "Strip", "Medicine", "Allopathy", 12, (110, 180), True, ["Schedule H"]),
    ("Ondansetron", "4 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (55, 95), True, ["Schedule H"]),
    ("Metformin", "500 mg", "Tablet", "20 Tablets", "Strip", "Medicine", "Allopathy", 12, (25, 55), True, ["Schedule H"]),
    ("Metformin", "1000 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (45, 85), True, ["Schedule H"]),
    ("Glimepiride", "2 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (60, 110), True, ["Schedule H"]),
    ("Atorvastatin", "10 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (70, 140), True, ["Schedule H"]),
    ("Rosuvastatin", "10 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (150, 260), True, ["Schedule H"]),
    ("Amlodipine", "5 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (25, 60), True, ["Schedule H"]),
    ("Telmisartan", "40 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (60, 120), True, ["Schedule H"]),
    ("Losartan", "50 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (50, 100), True, ["Schedule H"]),
    ("Metoprolol", "50 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (45, 90), True, ["Schedule H"]),
    ("Aspirin", "75 mg", "Tablet", "14 Tablets", "Strip", "Medicine", "Allopathy", 12, (8, 20), False, ["OTC"]),
    ("Clopidogrel", "75 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (90, 170), True, ["Schedule H"]),
    ("Ibuprofen", "400 mg", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (20, 40), False, ["OTC"]),
    ("Aceclofenac + Paracetamol", "100 mg + 325 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (55, 95), True, ["Schedule H"]),
    ("Ciprofloxacin", "500 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (45, 90), True, ["Schedule H"]),
    ("Doxycycline", "100 mg", "Capsule", "10 Capsules", "Strip", "Medicine", "Allopathy", 12, (60, 110), True, ["Schedule H"]),
    ("Fluconazole", "150 mg", "Tablet", "1 Tablet", "Strip", "Medicine", "Allopathy", 12, (15, 30), True, ["Schedule H"]),
    ("Albendazole", "400 mg", "Tablet", "1 Tablet", "Strip", "Medicine", "Allopathy", 12, (10, 25), True, ["Schedule H"]),
    ("Alprazolam", "0.25 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (20, 45), True, ["Schedule H1"]),
    ("Cholecalciferol", "60000 IU", "Capsule", "4 Capsules", "Strip", "Medicine", "Allopathy", 12, (100, 160), False, ["OTC"]),
    ("Calcium Carbonate + Vitamin D3", "500 mg + 250 IU", "Tablet", "15 Tablets", "Strip", "Medicine", "Allopathy", 12, (80, 140), False, ["OTC"]),
    ("Ferrous Ascorbate + Folic Acid", "100 mg + 1.5 mg", "Tablet", "10 Tablets", "Strip", "Medicine", "Allopathy", 12, (90, 150), False, ["OTC"]),
    ("Ambroxol + Guaifenesin", "15 mg + 50 mg", "Syrup", "100 ml", "Bottle", "Medicine", "Allopathy", 12, (85, 130), False, ["OTC"]),
    ("Dextromethorphan + Chlorpheniramine", "10 mg + 2 mg", "Syrup", "100 ml", "Bottle", "Medicine", "Allopathy", 12, (90, 140), True, ["Schedule H"]),
    ("Paracetamol", "250 mg/5 ml", "Suspension", "60 ml", "Bottle", "Medicine", "Allopathy", 12, (30, 55), False, ["OTC"]),
    ("Lactulose", "10 g/15 ml", "Syrup", "200 ml", "Bottle", "Medicine", "Allopathy", 12, (180, 280), False, ["OTC"]),
    ("Clotrimazole", "1 %", "Cream", "15 g", "Tube", "Medicine", "Allopathy", 12, (60, 110), False, ["OTC"]),
    ("Mupirocin", "2 %", "Ointment", "5 g", "Tube", "Medicine", "Allopathy", 12, (90, 150), True, ["Schedule H"]),
    ("Ceftriaxone", "1 g", "Injection", "1 Vial", "Vial", "Medicine", "Allopathy", 12, (45, 80), True, ["Schedule H"]),
    ("Ciprofloxacin", "0.3 %", "Drops", "5 ml", "Bottle", "Medicine", "Allopathy", 12, (15, 30), True, ["Schedule H"]),
    ("Xylometazoline", "0.1 %", "Drops", "10 ml", "Bottle", "Medicine", "Allopathy", 12, (80, 120), False, ["OTC"]),
    ("Ashwagandha Extract", "500 mg", "Capsule", "60 Capsules", "Bottle", "Medicine", "Ayurveda", 12, (250, 400), False, ["Non Scheduled"]),
    ("Oral Rehydration Salts", "21.8 g", "Powder", "1 Sachet", "Sachet", "OTC", "Nutrition", 12, (18, 25), False, ["OTC"]),
    ("Glucose", "100 %", "Powder", "500 g", "Box", "FMCG", "Nutrition", 18, (110, 160), False, ["Non Scheduled"]),
    ("Ethyl Alcohol Hand Rub", "70 %", "Liquid", "100 ml", "Bottle", "Personal Care", "Hygiene", 18, (45, 75), False, ["Non Scheduled"]),
    ("Absorbent Cotton", "", "Roll", "100 g", "Box", "Surgical", "Dressings", 12, (55, 85), False, ["Non Scheduled"]),
    ("Three Ply Face Mask", "", "Mask", "10 Pieces", "Box", "Surgical", "Protection", 5, (60, 120), False, ["Non Scheduled"]),
]

skus = []
sku_counter = 0
for salt, strength, form, pack, packaging, category, subcategory, gst, (low, high), rx, types in PRODUCTS:
    base = "".join(ch for ch in salt.split()[0] if ch.isalpha())[:3].capitalize()
    makers = rng.sample(MARKETERS, k=rng.randint(5, 8))
    used = set()
    for maker in makers:
        suffix = rng.choice([s for s in SUFFIXES if s not in used] or SUFFIXES)
        used.add(suffix)
        brand = base + suffix
        sku_counter += 1
        sku_id = "SKU-%06d" % sku_counter
        number = strength.split()[0] if strength else ""
        product_name = (brand + " " + number).strip()
        pack_size = int(pack.split()[0])
        sell_loose = packaging == "Strip" and pack_size > 1
        half = gst / 2
        half_text = ("%d%%" % half) if half == int(half) else ("%.1f%%" % half)
        skus.append({
            "skuID": sku_id, "skuName": product_name + " " + pack, "medicine_name": product_name + " " + pack,
            "product_name": product_name, "marketed_by": maker, "manufactured_by": maker, "brand": brand,
            "variant": "", "category": category, "subCategory": subcategory, "salt_composition": salt,
            "strength": strength, "pack": pack, "tabletsInAStrip": str(pack_size) if packaging == "Strip" else "",
            "packagingType": packaging, "form": form, "hsn": "30049099" if category == "Medicine" else "30069990",
            "gst": gst, "IGST": "%d%%" % gst, "CGST": half_text, "SGST": half_text,
            "trade_status": "Active", "selling_type": "Online and Offline",
            "product_description": "", "product_notes": "", "type": types,
            "prescription_req": "true" if rx else "false", "sellLoose": sell_loose,
            "storage_details": "Store below 25°C", "rackNo": "R%d" % rng.randint(1, 12),
            "boxNo": "B%d" % rng.randint(1, 40), "skuImages": [], "imageLink": "",
            "subscriptionGroup": "", "mrpRange": [low, high],
        })

# --- GST rates the bills take ------------------------------------------------------------------
# The bill grids take 0, 5, 18 and 40 % GST only: medicines and surgical goods at 5 %, a few
# life-saving ones at 0 %, care products at 18 % and the sweetened drink powder at 40 %.

ZERO_GST_SALTS = {"Ceftriaxone", "Oral Rehydration Salts"}


def set_gst(sku, gst):
    half = gst / 2
    half_text = ("%d%%" % half) if half == int(half) else ("%.1f%%" % half)
    sku.update({"gst": gst, "IGST": "%d%%" % gst, "CGST": half_text, "SGST": half_text})


for sku in skus:
    if sku["salt_composition"] in ZERO_GST_SALTS:
        set_gst(sku, 0)
    elif sku["salt_composition"] == "Glucose":
        set_gst(sku, 40)
    elif sku["gst"] == 12:
        set_gst(sku, 5)

# --- suppliers --------------------------------------------------------------------------------

SUPPLIER_NAMES = ["Zorvik Pharma Distributors", "Medorra Medical Agencies", "Quenvi Drug House",
                  "Jivara Surgical Suppliers", "Orvane Medico Traders", "Ilantis Health Distributors",
                  "Kesrima Pharma Agencies", "Vydra Medicals Wholesale", "Prenix Drug Distributors",
                  "Sarvik Pharma Link", "Anvira Medisales", "Tejomaya Distributors",
                  "Navorin Pharma Depot", "Helvani Drug Agencies", "Ruvika Wholesale Chemists"]
AREAS_BLR = [("Chickpet", "560053"), ("Rajajinagar", "560010"), ("Jayanagar", "560041"),
             ("Malleshwaram", "560003"), ("Yeshwanthpur", "560022")]
AREAS_PUNE = [("Shukrawar Peth", "411002"), ("Kothrud", "411038"), ("Hadapsar", "411028")]

suppliers = []


def add_suppliers(store_id, names, state_code, state, city, areas):
    for name in names:
        n = len(suppliers) + 1
        p = pan("F")
        area, pin = rng.choice(areas)
        suppliers.append({
            "supplierID": "SUP-%04d" % n, "storeID": store_id, "entityName": name, "supplierName": name,
            "gst": gstin(state_code, p), "pan": p, "cin": "", "entityType": "Partnership",
            "supplierType": "Distributor", "unitNo": str(rng.randint(1, 200)), "street": "Market Road",
            "locality": area, "area": area, "city": city, "pin": pin, "state": state,
            "contactNo": phone(100 + n), "email": "orders%d@supplier-demo.example" % n,
            "dl20": "20B-%06d" % rng.randint(100000, 999999), "dl21": "21B-%06d" % rng.randint(100000, 999999),
            "bankAccName": name, "bankAccNumber": "%012d" % rng.randint(10**11, 10**12 - 1),
            "bankAccType": "Current", "bankIFSC": "DEMO0%06d" % rng.randint(0, 999999),
            "bankName": "Demo Co-operative Bank", "bankBranch": area,
            "pocName": rng.choice(["Ravi", "Suma", "Imran", "Deepa", "Kiran", "Meena"]),
            "pocContactNo": phone(200 + n), "creditPeriod": "Days", "creditDate": str(rng.choice([15, 21, 30, 45])),
            "doorDelivery": "Yes", "notes": "", "supplierCategory": ["Medicine"],
            "totalOutstandingValue": 0, "lastPaymentAmount": "", "lastPaymentDate": "", "lastPaymentMethod": "",
        })


add_suppliers(STORE_MG, SUPPLIER_NAMES[:10], "29", "Karnataka", "Bengaluru", AREAS_BLR)
add_suppliers(STORE_KR, SUPPLIER_NAMES[:4], "29", "Karnataka", "Bengaluru", AREAS_BLR)
add_suppliers(STORE_KB, SUPPLIER_NAMES[10:], "27", "Maharashtra", "Pune", AREAS_PUNE)


def suppliers_of(store_id):
    return [s for s in suppliers if s["storeID"] == store_id]


# --- inventory batches ------------------------------------------------------------------------

batches = []


def add_batch(store_id, sku, supplier, month_offset, aux=False):
    n = len(batches) + 1
    pack_size = int(sku["pack"].split()[0])
    low, high = sku["mrpRange"]
    mrp = r2(rng.uniform(low, high))
    gst = sku["gst"]
    p_rate = r2(mrp * rng.uniform(0.62, 0.78) / (1 + gst / 100))
    eff = r2(p_rate * (1 + gst / 100))
    margin = r2((mrp - eff) / mrp * 100)
    reg_d = rng.choice([0, 0, 5, 8, 10, 12])
    pre_d = min(reg_d + rng.choice([0, 2, 5]), 20)
    loose_mrp = mrp / pack_size
    prices = {
        "regularBulk": r2(mrp * (1 - reg_d / 100)), "regularLoose": r2(loose_mrp * (1 - reg_d / 100)),
        "premiumBulk": r2(mrp * (1 - pre_d / 100)), "premiumLoose": r2(loose_mrp * (1 - pre_d / 100)),
    }
    discounts = {"regularBulk": reg_d, "regularLoose": reg_d, "premiumBulk": pre_d, "premiumLoose": pre_d}
    exp_date = month_date(month_offset)
    expired = exp_date < TODAY.isoformat()
    quantity = rng.randint(2, 60)
    tablets = rng.randint(0, pack_size - 1) if sku["sellLoose"] else 0
    batch_no = "%s%02d%03d" % (rng.choice("ABCDEFGHKLMNPRT") + rng.choice("ABCDEFGHKLMNPRT"),
                               rng.randint(20, 27), rng.randint(1, 999))
    record = {
        "inventoryID": "INV-%06d" % n, "storeID": store_id, "skuID": sku["skuID"],
        "skuName": sku["skuName"], "medicine_name": sku["medicine_name"], "hsn": sku["hsn"],
        "pack": sku["pack"], "packagingType": sku["packagingType"], "category": sku["category"],
        "gst": gst, "sellLoose": sku["sellLoose"],
        "batchID": batch_no, "batchNo": batch_no, "expDate": exp_date,
        "purchaseDate": month_date(-rng.randint(1, 10), day=rng.randint(1, 28)),
        "mrp": mrp, "pRate": p_rate, "effectivePurchasePrice": eff, "effectivePurchaseRateIncFreeQty": eff,
        "margin": margin, "quantity": quantity, "tablets": tablets,
        "sellableInventory": 0 if expired else quantity,
        "looseInventoryDetails": {"sellableInventory": 0 if expired else tablets},
        "priceDetails": prices, "discountDetails": discounts,
        "regBD": reg_d, "regLD": reg_d, "preBD": pre_d, "preLD": pre_d,
        "Reg_Bulk_S_Price": prices["regularBulk"], "Reg_Loose_S_Price": prices["regularLoose"],
        "Pre_Bulk_S_Price": prices["premiumBulk"], "Pre_Loose_S_Price": prices["premiumLoose"],
        "inventoryStatus": 3 if expired else 1, "aux": 1 if aux else 0, "main": 0 if aux else 1,
        "supplierID": supplier["supplierID"], "supplierName": supplier["entityName"], "returned": False,
    }
    if aux:
        record["test"] = "aux"
    batches.append(record)


for sku in skus:
    for _ in range(rng.choice([1, 1, 2, 2, 3])):
        offset = rng.choice([-3, -1, 0, 1, 2, 3] + list(range(4, 37)))
        add_batch(STORE_MG, sku, rng.choice(suppliers_of(STORE_MG)), offset, aux=rng.random() < 0.05)
for sku in rng.sample(skus, 120):
    add_batch(STORE_KR, sku, rng.choice(suppliers_of(STORE_KR)), rng.randint(2, 30))
for sku in rng.sample(skus, 90):
    add_batch(STORE_KB, sku, rng.choice(suppliers_of(STORE_KB)), rng.randint(2, 30))

for sku in skus:
    del sku["mrpRange"]

# Batches whose prices are their MRP: one without "priceDetails", one with an empty one (both of
# the first SKU with two batches at MG Road in stock).
two_batches = next(b["skuID"] for b in batches
                   if b["storeID"] == STORE_MG and b["sellableInventory"] > 0
                   and sum(1 for o in batches if o["storeID"] == STORE_MG and o["skuID"] == b["skuID"]
                           and o["sellableInventory"] > 0) >= 2)
mrp_priced = [b for b in batches if b["storeID"] == STORE_MG and b["skuID"] == two_batches
              and b["sellableInventory"] > 0][:2]
del mrp_priced[0]["priceDetails"]
mrp_priced[1]["priceDetails"] = {}


# --- customers and doctors --------------------------------------------------------------------

FIRST = ["Aarav", "Ananya", "Rohan", "Kavya", "Vikram", "Priya", "Siddharth", "Meera", "Arjun", "Divya",
         "Karthik", "Lakshmi", "Nikhil", "Pooja", "Rahul", "Sneha", "Varun", "Asha", "Manoj", "Revathi"]
LAST = ["Rao", "Iyer", "Kulkarni", "Shetty", "Nair", "Reddy", "Joshi", "Hegde", "Menon", "Patil",
        "Gowda", "Deshpande", "Pillai", "Kamath", "Bhat"]

customers = []


def add_customers(store_id, count, city, pins):
    customers.append({"userID": "CUS-%04d" % (len(customers) + 1), "storeID": store_id, "name": "Cash Customer",
                      # The walk-in customer every compact sale is billed to.
                      "phoneNo": "0000000000", "whatsappNo": "", "address": "", "city": city, "pinCode": "",
                      "gender": "", "age": "", "dateOfBirth": "", "profession": "", "abhaNumber": "",
                      "neighbourhood": "false", "userBalance": 0, "gstin": ""})
    for _ in range(count):
        n = len(customers) + 1
        first, last = rng.choice(FIRST), rng.choice(LAST)
        number = phone(1000 + n)
        born = dt.date(rng.randint(1950, 2005), rng.randint(1, 12), rng.randint(1, 28))
        customers.append({
            "userID": "CUS-%04d" % n, "storeID": store_id, "name": first + " " + last, "phoneNo": number,
            "whatsappNo": number, "address": "%d, %s Main Road" % (rng.randint(1, 400), rng.choice(LAST)),
            "city": city, "pinCode": rng.choice(pins), "gender": rng.choice(["Male", "Female"]),
            "age": str(TODAY.year - born.year), "dateOfBirth": born.isoformat(),
            "profession": rng.choice(["Teacher", "Engineer", "Business", "Retired", "Student", "Doctor"]),
            "abhaNumber": "", "neighbourhood": "true" if rng.random() < 0.25 else "false",
            "userBalance": rng.choice([0, 0, 0, 50, 100, 250]), "gstin": "",
        })


add_customers(STORE_MG, 40, "Bengaluru", ["560025", "560001", "560008", "560034"])
add_customers(STORE_KR, 10, "Bengaluru", ["560095", "560034"])
add_customers(STORE_KB, 10, "Pune", ["411030", "411004"])

SPECIALTIES = [("General Physician", "MBBS"), ("Paediatrician", "MBBS, MD (Paediatrics)"),
               ("Cardiologist", "MBBS, MD, DM (Cardiology)"), ("Dermatologist", "MBBS, MD (Dermatology)"),
               ("Orthopaedic Surgeon", "MBBS, MS (Ortho)"), ("Gynaecologist", "MBBS, MS (OBG)"),
               ("ENT Specialist", "MBBS, MS (ENT)"), ("Diabetologist", "MBBS, MD")]
doctors = []


def add_doctors(store_id, count, council):
    for _ in range(count):
        n = len(doctors) + 1
        specialty, qualification = rng.choice(SPECIALTIES)
        first, last = rng.choice(FIRST), rng.choice(LAST)
        doctors.append({
            "doctorID": "DOC-%04d" % n, "storeID": store_id,
            "registrationNumber": "%s-%05d" % (council, rng.randint(10000, 99999)),
            "firstName": first, "lastName": last, "doctorPhoneNumber": phone(3000 + n),
            "specialty": specialty, "qualification": qualification, "commission": "0",
            "doctorEmail": "dr.%s%d@clinic-demo.example" % (last.lower(), n),
            "address": "%s Clinic, %d Cross" % (last, rng.randint(1, 20)),
        })


add_doctors(STORE_MG, 12, "KMC")
add_doctors(STORE_KR, 4, "KMC")
add_doctors(STORE_KB, 4, "MMC")

# --- purchase drafts --------------------------------------------------------------------------

drafts = []


def add_draft(store_id, draft_type, lines):
    n = len(drafts) + 1
    supplier = rng.choice(suppliers_of(store_id))
    store_batches = [b for b in batches if b["storeID"] == store_id]
    items = []
    for b in rng.sample(store_batches, lines):
        qty = rng.randint(2, 20)
        free = rng.choice([0, 0, 1, 2])
        items.append({
            "skuID": b["skuID"], "medicine_name": b["medicine_name"], "skuName": b["skuName"],
            "bill_product": b["medicine_name"].upper(), "batchNo": "N%s" % b["batchNo"][1:],
            "packagingType": b["packagingType"], "expiryDate": month_date(rng.randint(12, 30)),
            "purchasedQuantity": qty, "freeQuantity": free, "MRP": b["mrp"], "purchasedPrice": b["pRate"],
            "purchaseDiscountPercent": 0, "purchaseDiscountPercent2": 0, "gst": b["gst"], "hsn": b["hsn"],
            "pack": b["pack"], "sellLoose": b["sellLoose"], "effectivePurchasedPrice": b["effectivePurchasePrice"],
        })
    invoice_no = "INV/%d/%04d" % (TODAY.year, rng.randint(1, 9999))
    # The supplier's invoice, then the draft made of it, both within the four weeks before TODAY.
    first, second = rng.randint(1, 28), rng.randint(1, 28)
    drafts.append({
        "draftID": "DRF-%04d" % n, "storeID": store_id, "draftType": draft_type,
        "supplierID": supplier["supplierID"], "supplier_name": supplier["entityName"], "gstin": supplier["gst"],
        "invoiceNo": invoice_no,
        "invoiceDate": (TODAY - dt.timedelta(days=max(first, second))).isoformat(),
        "paymentStatus": "Unpaid", "paymentType": "Credit",
        "line_items": items, "createdAt": (TODAY - dt.timedelta(days=min(first, second) - 1)).isoformat(),
    })


add_draft(STORE_MG, "aiUpload", 4)
add_draft(STORE_MG, "aiUpload", 6)
add_draft(STORE_MG, "aiUpload", 3)
add_draft(STORE_MG, "purchaseCustomSave", 2)
add_draft(STORE_KB, "aiUpload", 3)

# --- online orders ----------------------------------------------------------------------------
# Orders of the online ordering platform; a stream of their own so the other files stay as they were.

orders_rng = random.Random(20261215)
online_orders = []


def add_order(store_id, ordered_days_ago, deliver_in_days, status):
    customer = orders_rng.choice([c for c in customers if c["storeID"] == store_id and c["name"] != "Cash Customer"])
    ordered = dt.datetime.combine(TODAY - dt.timedelta(days=ordered_days_ago), dt.time(orders_rng.randint(8, 20),
                                                                                       orders_rng.choice([0, 15, 30, 45])))
    online_orders.append({
        "orderID": "ORD-%04d" % (len(online_orders) + 1), "storeID": store_id,
        "customerName": customer["name"], "customerPhone": customer["phoneNo"],
        "deliveryAddress": customer["address"], "orderedAt": ordered.isoformat(timespec="seconds"),
        "deliverBy": (ordered.date() + dt.timedelta(days=deliver_in_days)).isoformat(), "status": status,
        "itemCount": orders_rng.randint(1, 6), "totalAmount": r2(orders_rng.uniform(80, 2400)),
    })


for ago, within, state in [(3, 1, "delivered"), (2, 2, "placed"), (1, 1, "packed"), (1, 20, "placed"),
                           (0, 25, "placed"), (0, 30, "outForDelivery"), (4, 2, "cancelled")]:
    add_order(STORE_MG, ago, within, state)
add_order(STORE_KR, 0, 25, "placed")
add_order(STORE_KB, 1, 28, "placed")
add_order(STORE_KB, 2, 1, "delivered")

# --- stored sales, returns, compact sales and sales drafts ----------------------------------
# Bills of the demo store picked from its batches; a stream of their own so the other files
# stay as they were. The demo customer bought one SKU in two batches over two sales and
# returned one pack of each batch in one return; one auxiliary sale and its return; a
# compact sale of three lines; the compact counter's auto-drafts; two main-sales drafts.

sales_rng = random.Random(20261216)
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def short_expiry(iso):
    d = dt.date.fromisoformat(iso)
    return "%s-%02d" % (MONTHS[d.month - 1], d.year % 100)


def long_expiry(iso):
    d = dt.date.fromisoformat(iso)
    return "%02d/%02d/%04d" % (d.day, d.month, d.year)


def sku_of(batch):
    return next(s for s in skus if s["skuID"] == batch["skuID"])


def sale_line(batch, quantity, tablets):
    sku = sku_of(batch)
    pack_size = int(sku["pack"].split()[0])
    rate = batch["priceDetails"]["regularBulk"] if batch.get("priceDetails") else batch["mrp"]
    return {
        "skuID": sku["skuID"], "medicineName": sku["skuName"], "pack": sku["pack"], "hsn": sku["hsn"],
        "batchNo": batch["batchID"], "expDate": short_expiry(batch["expDate"]), "quantity": quantity,
        "tablets": tablets, "mrp": batch["mrp"], "discount": batch["discountDetails"]["regularBulk"],
        "gst": sku["gst"], "totalAmount": r2(rate * quantity + rate / pack_size * tablets), "unitPrice": rate,
        "inventoryID": batch["inventoryID"], "aux": batch.get("test") == "aux",
    }


def bill_customer(c):
    return {"patientName": c["name"], "mobileNo": c["phoneNo"], "patienWhNo": c["whatsappNo"],
            "abhaNumber": c["abhaNumber"], "neighbour": c["neighbourhood"] == "true", "userID": c["userID"],
            "address": c["address"], "dob": c["dateOfBirth"], "pinCode": c["pinCode"], "gender": c["gender"],
            "userBalance": str(c["userBalance"]), "counterpartyGSTIN": ""}


def cash(amount):
    return [{"paymentMethod": "Cash", "paymentAmount": int(Decimal(repr(amount)).quantize(Decimal("1"),
                                                                                       rounding=ROUND_HALF_UP))}]


def sale(invoice_id, number, customer, day, lines, payments=None, doctor=None, time="11:20:00"):
    total = r2(sum(line["totalAmount"] for line in lines))
    return {
        "invoiceID": invoice_id, "storeID": STORE_MG, "salesInvoiceNumber": number, "posID": "POS-0001",
        "invoiceDate": month_date(0, day=day), "salesDatetime": month_date(0, day=day) + "T" + time,
        "saleType": "sales", "doctorName": doctor["firstName"] + " " + doctor["lastName"] if doctor else "",
        "doctorRegistrationNumber": doctor["registrationNumber"] if doctor else "",
        "patientName": customer["name"], "userDetails": bill_customer(customer), "medicineArray": lines,
        "paymentArray": payments if payments is not None else cash(total), "totalAmount": total,
    }


def returned(line, quantity, tablets, invoice_id):
    out = dict(line)
    del out["quantity"]
    out["quantityReturned"] = quantity
    out["tablets"] = tablets
    pack_size = int(out["pack"].split()[0])
    out["totalAmount"] = -r2(out["unitPrice"] * quantity + out["unitPrice"] / pack_size * tablets)
    out["invoiceID"] = invoice_id
    return out


def sales_return(return_id, number, customer, day, lines, sale_type="return"):
    total = r2(sum(line["totalAmount"] for line in lines))
    return {
        "returnID": return_id, "storeID": STORE_MG, "returnInvoiceNumber": number, "posID": "POS-0002",
        "invoiceDate": month_date(0, day=day), "returnDateTime": month_date(0, day=day) + "T17:05:00",
        "saleType": sale_type, "doctorName": "", "doctorRegistrationNumber": "", "patientName": customer["name"],
        "userDetails": bill_customer(customer), "medicineArray": lines, "paymentArray": cash(total),
        "totalAmount": total,
    }


def draft_line(batch, quantity, tablets, **flags):
    line = sale_line(batch, quantity, tablets)
    del line["aux"]
    sku = sku_of(batch)
    line["originalExpiryDate"] = long_expiry(batch["expDate"])
    line["sellLoose"] = sku["sellLoose"]
    line["isReturnRow"] = flags.get("isReturnRow", False)
    line["isManualReturn"] = flags.get("isManualReturn", False)
    line["isNegativeInventoryEnabled"] = flags.get("isNegativeInventoryEnabled", False)
    return line


def draft_customer(c):
    premium = c["neighbourhood"] == "true"
    return {"name": c["name"], "mobileNo": c["phoneNo"], "patienWhNo": c["whatsappNo"], "abhaNumber": c["abhaNumber"],
            "doctorRegNo": "", "doctorName": "", "patientName": c["name"], "neighbour": premium, "premium": premium,
            "userID": c["userID"], "address": c["address"], "dob": c["dateOfBirth"], "pinCode": c["pinCode"],
            "gender": c["gender"], "age": c["age"], "city": c["city"], "profession": c["profession"],
            "counterpartyGSTIN": ""}


def sellable(b):
    return b["storeID"] == STORE_MG and b["sellableInventory"] > 2 and b.get("test") != "aux"


mg_customers = [c for c in customers if c["storeID"] == STORE_MG and c["name"] != "Cash Customer"]
demo_customer, second_customer = mg_customers[0], mg_customers[1]
cash_customer = next(c for c in customers if c["storeID"] == STORE_MG and c["name"] == "Cash Customer")
two_batch_sku = next(s for s in skus if s["sellLoose"] and int(s["pack"].split()[0]) > 4
                     and len([b for b in batches if b["skuID"] == s["skuID"] and sellable(b)]) >= 2)
b1, b2 = [b for b in batches if b["skuID"] == two_batch_sku["skuID"] and sellable(b)][:2]
other_batch = next(b for b in batches if sellable(b) and b["skuID"] != two_batch_sku["skuID"])
aux_batch = next(b for b in batches if b["storeID"] == STORE_MG and b.get("test") == "aux"
                 and b["sellableInventory"] > 2)
third_batch = next(b for b in batches if sellable(b) and b["skuID"] not in (two_batch_sku["skuID"], other_batch["skuID"]))
doctor = next(d for d in doctors if d["storeID"] == STORE_MG)

first_sale = sale("BRI26MG0001", "MG/S/0001", demo_customer, 2, [sale_line(b1, 2, 0), sale_line(other_batch, 1, 0)],
                  doctor=doctor)
second_sale = sale("BRI26MG0002", "MG/S/0002", demo_customer, 4, [sale_line(b1, 1, 4), sale_line(b2, 1, 0)],
                   payments=[{"paymentMethod": "UPI", "paymentAmount": 20},
                             {"paymentMethod": "Cash",
                              "paymentAmount": int(round(sale_line(b1, 1, 4)["totalAmount"]
                                                         + sale_line(b2, 1, 0)["totalAmount"])) - 20}])
aux_sale = sale("BRIA26MG0001", "MG/A/0001", demo_customer, 5, [sale_line(aux_batch, 2, 0)])
# The day before the base day, so the demo always shows yesterday's sales: two more customers.
yesterday = (TODAY - dt.timedelta(days=1)).day
third_customer, fourth_customer = mg_customers[2], mg_customers[3]
yesterday_lines = [sale_line(third_batch, 1, 0), sale_line(other_batch, 1, 0)]
yesterday_sales = [
    sale("BRI26MG0003", "MG/S/0003", third_customer, yesterday, yesterday_lines, time="10:05:00"),
    sale("BRI26MG0004", "MG/S/0004", fourth_customer, yesterday, [sale_line(b2, 1, 0)],
         payments=[{"paymentMethod": "UPI",
                    "paymentAmount": int(Decimal(repr(sale_line(b2, 1, 0)["totalAmount"]))
                                         .quantize(Decimal("1"), rounding=ROUND_HALF_UP))}],
         time="18:40:00"),
]
stored_sales = [first_sale, second_sale, aux_sale] + yesterday_sales
stored_returns = [
    sales_return("RET26MG0001", "MG/R/0001", demo_customer, 6,
                 [returned(second_sale["medicineArray"][0], 1, 0, "BRI26MG0002"),
                  returned(second_sale["medicineArray"][1], 1, 0, "BRI26MG0002")]),
    sales_return("RETA26MG0001", "MG/RA/0001", demo_customer, 7,
                 [returned(aux_sale["medicineArray"][0], 1, 0, "BRIA26MG0001")], sale_type="returnAux"),
]
small_lines = [sale_line(b1, 1, 0), sale_line(aux_batch, 1, 0), sale_line(b2, 1, 0)]
stored_small_sales = [{
    "smallSaleID": "SMS-0001", "storeID": STORE_MG, "saleType": "smallSales", "invoiceDate": month_date(0, day=8),
    "posID": "POS-0002", "userDetails": bill_customer(cash_customer), "medicineArray": small_lines,
    "invoiceID": ["BRI26MG0101", "BRIA26MG0101", "BRI26MG0101"], "rowLevelPaymentMode": ["Cash", "UPI", "Cash"],
}]


def auto_draft_line(draft_id, batch, quantity, pay_mode, negative=False):
    line = draft_line(batch, quantity, 0, isNegativeInventoryEnabled=negative)
    line["draftID"] = draft_id
    line["paymentMode"] = pay_mode
    return line


small_sales_drafts = [{
    "autoDraftID": "SSD-0001", "storeID": STORE_MG, "posID": "POS-0002", "createdAt": month_date(0, day=9),
    "medicineArray": [auto_draft_line("BSD_26MG0001", other_batch, 1, "Cash"),
                      auto_draft_line("BSD_26MG0002", b2, 2, "UPI", negative=True)],
}]

# A balance top-up of the demo customer on the day of the first return: the day's history
# then holds a return and a top-up.
balance_top_ups = [{
    "topUpID": "TOP-0001", "storeID": STORE_MG, "posID": "POS-0002", "saleType": "amount",
    "createdTime": month_date(0, day=6) + "T12:30:00", "userID": demo_customer["userID"],
    "userName": demo_customer["name"], "amount": 500, "billAmount": 500,
    "paymentArray": [{"paymentMethod": "Cash", "paymentAmount": 500}],
}]


def sales_draft(draft_id, customer, day, lines, payments):
    return {"draftID": draft_id, "storeID": STORE_MG, "saleType": "sales", "invoiceDate": month_date(0, day=day),
            "medicineArray": lines, "paymentArray": payments, "userDetails": draft_customer(customer),
            "createdAt": month_date(0, day=day) + "T10:00:00Z"}


sales_drafts = [
    sales_draft("SDR-0001", demo_customer, 9,
                [draft_line(b1, 1, 2), draft_line(b2, 1, 0), draft_line(aux_batch, 1, 0), draft_line(third_batch, 2, 0)],
                [{"paymentMethod": "UPI", "paymentAmount": 50}, {"paymentMethod": "Cash", "paymentAmount": 100}]),
    sales_draft("SDR-0002", second_customer, 10, [draft_line(other_batch, 1, 0)], []),
]

# --- terminals --------------------------------------------------------------------------------

pos_terminals = [
    {"posID": "POS-0001", "storeID": STORE_MG, "entityID": ENT1, "posName": "Counter 1", "uuid": "",
     "deviceName": "frontdesk-PC01", "os": "Windows 11 Pro", "allowSmallSales": False},
    {"posID": "POS-0002", "storeID": STORE_MG, "entityID": ENT1, "posName": "Counter 2",
     "uuid": "8F3B2A10-5C6D-4E7F-9A0B-1C2D3E4F5A6B", "deviceName": "frontdesk-PC02", "os": "Windows 10 Pro",
     "allowSmallSales": True},
    {"posID": "POS-0003", "storeID": STORE_KR, "entityID": ENT1, "posName": "Counter 1", "uuid": "",
     "deviceName": "kora-PC01", "os": "Windows 11 Home", "allowSmallSales": False},
    # The second business's counter sells at the compact counter, so the demo shows both screens.
    {"posID": "POS-0101", "storeID": STORE_KB, "entityID": ENT2, "posName": "Main Counter", "uuid": "",
     "deviceName": "kesarbay-PC", "os": "Windows 10 Home", "allowSmallSales": True},
]

# --- shortcuts, role controls, reports --------------------------------------------------------


# Every action of each module once, with its description and category; each template binds
# them to its own keys, in this order.
SHORTCUT_ACTIONS = {
    "global_navigation": [
        ("open_sales", "Open sales", "navigation"),
        ("open_inventory", "Open inventory", "navigation"),
        ("open_purchase", "New purchase invoice", "navigation"),
        ("open_customer", "Open customers", "navigation"),
        ("open_reports", "Open reports", "navigation"),
        ("open_sku", "Open SKU catalogue", "navigation"),
        ("open_accounts", "Open accounting", "navigation"),
        ("open_setup", "Open setup", "navigation"),
        ("open_performance_board", "Open performance board", "navigation"),
        ("focus_search_bar", "Focus the search bar", "general"),
        ("focus_grid", "Focus the grid", "general"),
        ("toggle_settings", "Show or hide settings", "general"),
    ],
    "sales": [
        ("new_tab", "New bill tab", "tabs"),
        ("close_tab", "Close bill tab", "tabs"),
        ("save_draft", "Save as draft", "general"),
        ("print_bill", "Print bill", "general"),
        ("toggle_customer", "Customer section", "general"),
        ("refresh_screen", "Refresh", "general"),
        ("delete_row", "Delete row", "general"),
        ("customer_payment", "Payment", "general"),
        ("return_row", "Return row", "general"),
        ("next_tab", "Next tab", "tabs"),
        ("previous_tab", "Previous tab", "tabs"),
        ("move_to_first_row", "First row", "general"),
    ] + [("open_tab_%d" % d, "Open tab %d" % d, "tabs") for d in range(10)],
    "purchase": [
        ("save_draft", "Save as draft", "general"),
        ("submit_purchase", "Submit purchase", "general"),
        ("refresh_data", "Refresh", "general"),
        ("toggle_supplier", "Supplier section", "general"),
        ("delete_row", "Delete row", "general"),
        ("print_bill", "Print bill", "general"),
        ("move_to_first_row", "First row", "general"),
    ],
    "purchase_return": [("move_to_first_row", "First row", "general")],
    "add_inventory": [("move_to_first_row", "First row", "general")],
    "inventory_transfer": [("move_to_first_row", "First row", "general")],
    "customer": [("open_tab_%d" % d, "Open tab %d" % d, "tabs") for d in range(1, 6)],
    "global_search": [
        ("search_next_page", "Next page of results", "general"),
        ("search_previous_page", "Previous page of results", "general"),
        ("open_result", "Open the chosen result", "general"),
    ],
}


def shortcut_template(name, display_name, description, keys):
    """keys: per module, the key combination of each action in SHORTCUT_ACTIONS' order."""
    shortcuts = {}
    for module, actions in SHORTCUT_ACTIONS.items():
        assert len(keys[module]) == len(actions), module
        shortcuts[module] = [{"action": action, "keyCombination": combination, "description": text,
                              "category": category}
                             for (action, text, category), combination in zip(actions, keys[module])]
    return {"templateName": name, "displayName": display_name, "description": description, "isActive": True,
            "shortcuts": shortcuts}


shortcut_templates = [
    shortcut_template("default", "Default", "Standard shortcuts of the counter", {
        "global_navigation": ["Alt+S", "Alt+I", "Alt+P", "Alt+C", "Alt+R", "Alt+K", "Alt+A", "Alt+U", "Alt+B",
                              "F2", "F3", "Ctrl+Shift+S"],
        "sales": ["Ctrl+T", "Ctrl+W", "Ctrl+D", "Ctrl+P", "F4", "F5", "Ctrl+Delete", "F8", "Ctrl+R",
                  "Ctrl+PageDown", "Ctrl+PageUp", "Ctrl+Home"] + ["Ctrl+%d" % d for d in range(10)],
        "purchase": ["Ctrl+D", "Ctrl+Enter", "F5", "F4", "Ctrl+Delete", "Ctrl+P", "Ctrl+Home"],
        "purchase_return": ["Ctrl+Home"],
        "add_inventory": ["Ctrl+Home"],
        "inventory_transfer": ["Ctrl+Home"],
        "customer": ["Ctrl+%d" % d for d in range(1, 6)],
        "global_search": ["PageDown", "PageUp", "Enter"],
    }),
    # Every action on other keys than "default", so a sign-in shows which template applies.
    shortcut_template("function_keys", "Function keys",
                      "Screens on Ctrl with a function key, counter actions on function keys", {
        "global_navigation": ["Ctrl+F%d" % n for n in range(1, 10)] + ["F6", "F7", "Shift+F12"],
        "sales": ["Shift+F1", "Shift+F2", "F10", "F11", "Shift+F4", "Shift+F5", "Shift+Delete", "F9", "Shift+F8",
                  "Alt+PageDown", "Alt+PageUp", "Alt+Home"] + ["Alt+%d" % d for d in range(10)],
        "purchase": ["F10", "Shift+Enter", "Shift+F5", "Shift+F4", "Shift+Delete", "F11", "Alt+Home"],
        "purchase_return": ["Alt+Home"],
        "add_inventory": ["Alt+Home"],
        "inventory_transfer": ["Alt+Home"],
        "customer": ["Alt+%d" % d for d in range(1, 6)],
        "global_search": ["Alt+PageDown", "Alt+PageUp", "Shift+Enter"],
    }),
]


REPORTS = [
    {"reportName": "report_sales_summary", "displayName": "Sales Summary", "displayNameInTabbar": "Sales",
     "description": "Bills of the day with amounts and payment modes", "showDatePicker": True,
     "columnSpacing": 12, "useOldDatatable": False, "autoLoadNextPageDataOnScrollPercent": 80,
     "columnMap": [
         {"header": "Invoice", "uiCellWidth": 120, "serviceResponseKey": "invoiceID"},
         {"header": "Date", "uiCellWidth": 100, "serviceResponseKey": "invoiceDate"},
         {"header": "Customer", "uiCellWidth": 160, "serviceResponseKey": "customerName"},
         {"header": "Amount", "uiCellWidth": 100, "serviceResponseKey": "totalAmount", "totalCalculate": True,
          "totalPrefix": "Total "},
         {"header": "Mode", "uiCellWidth": 90, "serviceResponseKey": "paymentMode", "totalCalculateCustom": 3},
     ],
     "searchKey": {}, "customRowColour": {"collectionJsonCheckFlagKey": "isReturn", "colour": "#FDECEA"}},
    {"reportName": "report_customerledger", "displayName": "Customer Ledger", "displayNameInTabbar": "Ledger",
     "description": "Sales, payments and balance of one customer", "showDatePicker": True, "columnSpacing": 12,
     "columnMap": [
         {"header": "Date", "uiCellWidth": 100, "serviceResponseKey": "date"},
         {"header": "Particulars", "uiCellWidth": 200, "serviceResponseKey": "particulars"},
         {"header": "Debit", "uiCellWidth": 90, "serviceResponseKey": "debit", "totalCalculate": True},
         {"header": "Credit", "uiCellWidth": 90, "serviceResponseKey": "credit", "totalCalculate": True},
         {"header": "Balance", "uiCellWidth": 90, "serviceResponseKey": "balance"},
     ],
     "searchKey": {"searchBoxText": "Search customer by phone", "searchBoxWidth": 260, "dropdown": True,
                   "searchboxTriggerLookupCharactersEntered": 3, "searchService": "searchCustomerUsingXParameter/",
                   "searchServiceRequestKey": "searchParameter",
                   "searchServiceResponseJsonDropdownDisplayKey": "name",
                   "searchServiceResponseJsonValueKey": "userID", "searchSuccessHeadingText": "Customer",
                   "hideSearchTextFieldUponResults": False},
     "customRowColour": {}},
    {"reportName": "report_expiry", "displayName": "Expiring Stock", "displayNameInTabbar": "Expiry",
     "description": "Batches that expire in the next three months", "showDatePicker": False, "columnSpacing": 12,
     "columnMap": [
         {"header": "Item", "uiCellWidth": 200, "serviceResponseKey": "skuName"},
         {"header": "Batch", "uiCellWidth": 90, "serviceResponseKey": "batchNo"},
         {"header": "Expiry", "uiCellWidth": 90, "serviceResponseKey": "expDate"},
         {"header": "Stock", "uiCellWidth": 150, "serviceResponseKey": [[
             {"serviceResponseKey": "quantity", "tooltipText": "Packs"},
             {"serviceResponseKey": "tablets", "tooltipText": "Loose", "hideIfEmpty": True}]]},
         {"header": "Value", "uiCellWidth": 100, "serviceResponseKey": "value", "totalCalculate": True},
     ],
     "searchKey": {}, "customRowColour": {}},
    {"reportName": "purchase_list", "displayName": "Purchase List", "displayNameInTabbar": "Purchase List",
     "description": "Items to reorder", "showDatePicker": False, "columnSpacing": 12,
     "fetchFromService": True, "servicePath": "getPurchaseListReport/",
     "columnMap": [
         {"header": "Item", "uiCellWidth": 200, "serviceResponseKey": "skuName"},
         {"header": "Pack", "uiCellWidth": 90, "serviceResponseKey": "pack"},
         {"header": "Supplier", "uiCellWidth": 160, "serviceResponseKey": "supplierName"},
         {"header": "Quantity", "uiCellWidth": 90, "serviceResponseKey": "quantity"},
         {"header": "Current Stock", "uiCellWidth": 90, "serviceResponseKey": "currentQuantity"},
         {"header": "Status", "uiCellWidth": 90, "serviceResponseKey": "status"},
     ],
     "searchKey": {}, "customRowColour": {}},
]
for i, report in enumerate(REPORTS):
    report["position"] = i

MENUS = ["sales", "delivery", "inventory", "purchase", "customer", "sku", "performance", "report", "accounting",
         "setup", "promotions"]
FEATURES = ["sku_edit", "purchase_edit", "outstanding_supplier_view", "inventory_plus_icon", "total_inventory_value"]
REPORT_KEYS = [r["reportName"] for r in REPORTS]
ALLOWED = {
    "R1": {"sales", "delivery", "customer", "sku", "report_sales_summary", "report_customerledger"},
    "R2": {"inventory", "purchase", "sku", "sku_edit", "purchase_edit", "outstanding_supplier_view",
           "inventory_plus_icon", "report", "report_expiry", "purchase_list"},
    "R3": set(MENUS + FEATURES + REPORT_KEYS) - {"setup"},
    "R4": set(MENUS + FEATURES + REPORT_KEYS),
    "R5": set(MENUS + FEATURES + REPORT_KEYS),
    "R6": set(MENUS + FEATURES + REPORT_KEYS),
}
ui_role_controls = [{"roleCode": code, "roleName": ROLE_NAMES[code],
                     "role_control": {k: (1 if k in ALLOWED[code] else 0) for k in MENUS + FEATURES + REPORT_KEYS}}
                    for code in ["R1", "R2", "R3", "R4", "R5", "R6"]]

# --- configuration documents ------------------------------------------------------------------

config_documents = [
    {"key": "dropdown_values", "public": True, "document": {
        "categories": {"Medicine": ["Allopathy", "Ayurveda", "Homeopathy"], "OTC": ["Nutrition", "Pain Relief"],
                       "FMCG": ["Nutrition", "Baby Care"], "Surgical": ["Dressings", "Protection"],
                       "Personal Care": ["Hygiene", "Skin Care"]},
        "variant": ["Regular", "Sugar Free", "Forte", "Kid"],
        "formList": ["Tablet", "Capsule", "Syrup", "Suspension", "Cream", "Ointment", "Injection", "Drops",
                     "Powder", "Liquid", "Roll", "Mask", "Gel", "Spray"],
        "packs": ["Tablets", "Tablet", "Capsules", "ml", "g", "Vial", "Sachet", "Pieces"],
        "temperatures": ["Store below 25°C", "Store below 30°C", "Refrigerate (2-8°C)", "Room temperature"],
        "drugType": ["Schedule H", "Schedule H1", "Schedule X", "Narcotic", "OTC", "Non Scheduled"],
        "trades": ["Active", "Discontinued", "Banned"],
        "sellingStatus": ["Online and Offline", "Offline only", "Not for sale"],
        "skuNameParameters": ["product_name", "strength", "pack"],
        "packagingType": ["Strip", "Bottle", "Tube", "Vial", "Box", "Sachet", "Jar"],
        "gst": ["Nil", "5%", "18%", "40%"],
        "strength": ["mg", "g", "mcg", "ml", "IU", "%"],
        "sellLooseRestrictions": {"packagingType": ["Bottle", "Tube", "Vial"], "pack": ["ml"]},
    }},
    {"key": "brivana_online_only_endpoints", "public": True, "document": {
        "endPoints": ["updatePurchaseDraftStatus/", "getPurchaseDraftById/", "savePurchaseDraft/"]}},
    {"key": "mailDetails", "public": False, "document": {
        "mailID": "", "appPassKey": "", "recieverMailID": "support@brivana-demo.example"}},
    {"key": "whatsapp_order_message", "public": False, "document": {
        "onlineDiscountMessage": "Thank you for shopping with us. Order online next time for an extra discount.",
        "noOnlineDiscountMessage": "Thank you for shopping with us. You saved Rs. %amount% on this bill.",
        "voucherIssueAndRedeem": "Thank you for shopping with us. You redeemed Rs. %voucherRedeemedAmount% and got a new voucher of Rs. %voucherGeneratedAmount%.",
        "onlyRedemptionMessage": "Thank you for shopping with us. You redeemed a voucher of Rs. %voucherRedeemed%.",
        "defaultMessage": "Thank you for shopping with us."}},
    {"key": "migration_limit_details", "public": False, "document": {
        "batchSize": 50, "backBuffer": 10, "bufferSize": 20, "searchBatchSize": 25, "searchBufferSize": 10}},
    {"key": "migrationPriceCategoryList", "public": False, "document": {
        "categoryList": ["MRP", "Purchase Rate", "Selling Price"]}},
    {"key": "referralDiscountPrice", "public": False, "document": {"discountPrice": "500"}},
    {"key": "version_details", "public": True, "document": {
        "version": "BRIVANA_WEB_APP:17.5.0", "download_url": "", "release_notes": "Demo build of the stand-in service."}},
    {"key": "brivana_mobile_version", "public": False, "document": {"minimumCompatibleVersion": "3.0.0"}},
    {"key": "extraDiscountOnProduct", "scope": "ordering", "public": True, "document": {
        "value": "5", "valueMap": {"Medicine": 5, "OTC": 8, "FMCG": 10}}},
]


# --- vouchers ----------------------------------------------------------------------------------
# One voucher per status the counter acts on, and redeemable ones for every rule: the
# conditions list may name a key twice (the last one counts).
def voucher(code, store_id, customer_no, value, status, expiry, conditions):
    customer = [c for c in customers if c["storeID"] == store_id][customer_no]
    return {"voucherCode": code, "storeID": store_id, "userID": customer["userID"],
            "customerPhone": customer["phoneNo"],
            "voucherValue": value, "status": status, "dateOfExpiry": expiry + " 23:59:59",
            "voucherRedemptionConditions": conditions}


vouchers = [
    voucher("5100000100", STORE_MG, 1, "100", "Active", "2031-03-31", [{"minOrderValue": 0}]),
    voucher("5100000150", STORE_MG, 2, "150", "Active", "2031-03-31", []),
    voucher("5100000200", STORE_MG, 3, "200", "Active", "2031-06-30", [{"appOnlyVoucher": False}]),
    voucher("5100000250", STORE_MG, 4, "250", "Active", "2031-06-30", [{"minOrderValue": 0}]),
    voucher("5700000500", STORE_MG, 5, "75", "Active", "2031-03-31",
            [{"minOrderValue": 100}, {"appOnlyVoucher": False, "minOrderValue": 500}]),
    voucher("5200000050", STORE_MG, 6, "50", "Active", "2031-03-31", [{"appOnlyVoucher": True}]),
    voucher("5500000080", STORE_MG, 7, "80", "Issued", "2031-03-31", []),
    voucher("5300000060", STORE_MG, 8, "60", "Claimed", "2031-03-31", []),
    voucher("5800000090", STORE_MG, 9, "90", "Redeemed", "2024-01-31", []),
    voucher("5400000120", STORE_MG, 10, "120", "Active", "2025-01-31", []),
    voucher("5600000100", STORE_KR, 1, "100", "Active", "2031-03-31", []),
]
# --- barcodes and a narcotic -------------------------------------------------------------------
# Every SKU carries the EAN-13 barcode a scanner reads from its pack ("8901234", the SKU's position,
# the check digit). One narcotic item, sold only with a prescription, comes last; neither takes a
# random draw, so nothing above changes.


def ean13(number):
    body = "8901234%05d" % number
    total = sum(int(d) * (3 if i % 2 else 1) for i, d in enumerate(body))
    return body + str((10 - total % 10) % 10)


NARCOTIC_SKU = "SKU-%06d" % (len(skus) + 1)
skus.append({
    "skuID": NARCOTIC_SKU, "skuName": "Tramaxo 50 10 Capsules", "medicine_name": "Tramaxo 50 10 Capsules",
    "product_name": "Tramaxo 50", "marketed_by": "Sarvik Drugs", "manufactured_by": "Sarvik Drugs",
    "brand": "Tramaxo", "variant": "", "category": "Medicine", "subCategory": "Allopathy",
    "salt_composition": "Tramadol", "strength": "50 mg", "pack": "10 Capsules", "tabletsInAStrip": "10",
    "packagingType": "Strip", "form": "Capsule", "hsn": "30049099", "gst": 5, "IGST": "5%", "CGST": "2.5%",
    "SGST": "2.5%", "trade_status": "Active", "selling_type": "Offline", "product_description": "",
    "product_notes": "", "type": ["Narcotic"], "prescription_req": "true", "sellLoose": True,
    "storage_details": "Store below 25\u00b0C", "rackNo": "R1", "boxNo": "B1", "skuImages": [], "imageLink": "",
    "subscriptionGroup": "",
})
# --- names that begin with a digit ----------------------------------------------------------
# The SKU list's "#" page holds the names that do not begin with a letter. No random draw.
DIGIT_NAMED = [
    ("3Dcal 500", "Kesrima Formulations", "Calcium Carbonate + Vitamin D3", "500 mg", "15 Tablets", "Strip", "Tablet",
     "Medicine", "Allopathy", 5, ["OTC"]),
    ("7 Herbs Balm", "Jivara Healthcare", "Menthol + Camphor", "", "25 g", "Jar", "Ointment", "OTC", "Pain Relief", 5,
     ["Non Scheduled"]),
    ("24 Hour Nasal", "Quenvi Pharma", "Oxymetazoline", "0.05 %", "10 ml", "Bottle", "Spray", "Medicine", "Allopathy",
     5, ["OTC"]),
]
for product_name, maker, salt, strength, pack, packaging, form, category, subcategory, gst, types in DIGIT_NAMED:
    pack_size = int(pack.split()[0])
    half = gst / 2
    half_text = ("%d%%" % half) if half == int(half) else ("%.1f%%" % half)
    skus.append({
        "skuID": "SKU-%06d" % (len(skus) + 1), "skuName": product_name + " " + pack,
        "medicine_name": product_name + " " + pack, "product_name": product_name, "marketed_by": maker,
        "manufactured_by": maker, "brand": product_name.split()[0], "variant": "", "category": category,
        "subCategory": subcategory, "salt_composition": salt, "strength": strength, "pack": pack,
        "tabletsInAStrip": str(pack_size) if packaging == "Strip" else "", "packagingType": packaging, "form": form,
        "hsn": "30049099", "gst": gst, "IGST": "%d%%" % gst, "CGST": half_text, "SGST": half_text,
        "trade_status": "Active", "selling_type": "Online and Offline", "product_description": "",
        "product_notes": "", "type": types, "prescription_req": "false",
        "sellLoose": packaging == "Strip" and pack_size > 1, "storage_details": "Store below 25\u00b0C",
        "rackNo": "R%d" % (len(skus) % 12 + 1), "boxNo": "B%d" % (len(skus) % 40 + 1), "skuImages": [],
        "imageLink": "", "subscriptionGroup": "",
    })

for position, sku in enumerate(skus, start=1):
    sku["barcode"] = ean13(position)

# --- each store's rack, box and loose selling ---------------------------------------------------
# The first store keeps the catalogue's own values; the others shelve each SKU elsewhere, and the
# second store sells a few strips whole only. No random draw.
STORE_SHELVES = {STORE_MG: None, STORE_KR: ("K", 7, 13), STORE_KB: ("S", 5, 29)}
sku_store_details = []
for store_id, shelf in STORE_SHELVES.items():
    for position, sku in enumerate(skus, start=1):
        if shelf is None:
            rack, box, sell_loose = sku["rackNo"], sku["boxNo"], sku["sellLoose"]
        else:
            prefix, rack_step, box_step = shelf
            rack = "%s%d" % (prefix, position * rack_step % 10 + 1)
            box = "%s%d" % (prefix, position * box_step % 30 + 1)
            sell_loose = sku["sellLoose"] and not (store_id == STORE_KR and position % 9 == 0)
        sku_store_details.append({"storeSkuID": store_id + ":" + sku["skuID"], "storeID": store_id,
                                  "skuID": sku["skuID"], "rackNo": rack, "boxNo": box, "sellLoose": sell_loose})
batches.append({
    "inventoryID": "INV-%06d" % (len(batches) + 1), "storeID": STORE_MG, "skuID": NARCOTIC_SKU,
    "skuName": "Tramaxo 50 10 Capsules", "medicine_name": "Tramaxo 50 10 Capsules", "hsn": "30049099",
    "pack": "10 Capsules", "packagingType": "Strip", "category": "Medicine", "gst": 5, "sellLoose": True,
    "batchID": "NX25101", "batchNo": "NX25101", "expDate": month_date(18), "purchaseDate": month_date(-2, day=10),
    "mrp": 150.0, "pRate": 95.24, "effectivePurchasePrice": 100.0, "effectivePurchaseRateIncFreeQty": 100.0,
    "margin": 33.33, "quantity": 12, "tablets": 4, "sellableInventory": 12,
    "looseInventoryDetails": {"sellableInventory": 4},
    "priceDetails": {"regularBulk": 150.0, "regularLoose": 15.0, "premiumBulk": 150.0, "premiumLoose": 15.0},
    "discountDetails": {"regularBulk": 0, "regularLoose": 0, "premiumBulk": 0, "premiumLoose": 0},
    "regBD": 0, "regLD": 0, "preBD": 0, "preLD": 0, "Reg_Bulk_S_Price": 150.0, "Reg_Loose_S_Price": 15.0,
    "Pre_Bulk_S_Price": 150.0, "Pre_Loose_S_Price": 15.0, "inventoryStatus": 1, "aux": 0, "main": 1,
    "supplierID": suppliers_of(STORE_MG)[0]["supplierID"], "supplierName": suppliers_of(STORE_MG)[0]["entityName"],
    "returned": False,
})

# --- what was bought, and the purchase invoices ------------------------------------------------
# A batch's "quantity" and "tablets" are what was bought of it: the packs in stock, one more when a
# pack was opened for loose units, and what was sold since; its stock stays in "sellableInventory"
# and "looseInventoryDetails". A few invoices of the stores' suppliers bring in some of the
# batches; those batches were bought on the invoice's day. A stream of its own, so the other files
# stay as they were.

purchase_rng = random.Random(20261217)
for b in batches:
    packs, loose = b["quantity"], b["tablets"]
    b["quantity"] = packs + (1 if loose else 0) + purchase_rng.randint(0, 12)
    b["tablets"] = 0


def num_text(x):
    return repr(float(x))


def purchase_line(b, free):
    bought = b["quantity"] - free
    return {
        "skuID": b["skuID"], "skuName": b["skuName"], "packagingType": b["packagingType"],
        "sellLoose": b["sellLoose"], "expiryDate": b["expDate"], "batchNo": b["batchNo"], "hsn": b["hsn"],
        "pack": b["pack"], "MRP": num_text(b["mrp"]), "purchasedQuantity": str(bought), "freeQuantity": str(free),
        "purchasedPrice": num_text(b["pRate"]), "purchaseDiscountPercent": "0", "purchaseDiscountPercent2": "0",
        "purchaseDiscountAmount": "0.0", "effectivePurchasedPrice": b["effectivePurchasePrice"],
        "gst": num_text(b["gst"]), "PRatexGST": num_text(b["pRate"]),
        "Reg_Loose_S_Price": num_text(b["Reg_Loose_S_Price"]), "Reg_Bulk_S_Price": num_text(b["Reg_Bulk_S_Price"]),
        "Pre_Loose_S_Price": num_text(b["Pre_Loose_S_Price"]), "Pre_Bulk_S_Price": num_text(b["Pre_Bulk_S_Price"]),
        "regLD": str(b["regLD"]), "regBD": str(b["regBD"]), "preLD": str(b["preLD"]), "preBD": str(b["preBD"]),
        "bill_product": b["medicine_name"].upper(), "inventoryID": b["inventoryID"],
        "amount": r2(b["pRate"] * bought * (1 + b["gst"] / 100)),
    }


purchases = []


def add_purchase(store_id, supplier, days_ago, lines, paid, frees=None):
    n = len(purchases) + 1
    day = TODAY - dt.timedelta(days=days_ago)
    invoice_no = "%s/%d/%04d" % ("".join(w[0] for w in supplier["entityName"].split()[:3]).upper(), day.year,
                                 purchase_rng.randint(1, 9999))
    items = []
    for b in lines:
        b["purchaseDate"] = day.isoformat()
        b["purchaseID"] = "PUR-%04d" % n
        b["purchaseInvoiceNo"] = invoice_no
        if frees is not None:
            free = frees[len(items)]
        else:
            free = purchase_rng.choice([0, 0, 0, 1]) if b["quantity"] > 1 else 0
        items.append(purchase_line(b, free))
    goods = r2(sum(b["pRate"] * int(line["purchasedQuantity"]) for b, line in zip(lines, items)))
    taxes = r2(sum(b["pRate"] * int(line["purchasedQuantity"]) * b["gst"] / 100 for b, line in zip(lines, items)))
    purchases.append({
        "purchaseID": "PUR-%04d" % n, "storeID": store_id, "supplierID": supplier["supplierID"],
        "supplierName": supplier["entityName"], "GSTIN": supplier["gst"], "invoiceNo": invoice_no,
        "invoiceDate": day.isoformat(), "noOfItems": len(items), "valueOfGoods": goods,
        "purchaseDiscountAmount": 0, "SGSTAmount": r2(taxes / 2), "CGSTAmount": r2(taxes / 2), "IGSTAmount": taxes,
        "totalGSTAmount": taxes, "invoiceAmount": r2(goods + taxes), "paymentType": "Credit",
        "paymentStatus": "Paid" if paid else "Unpaid", "purchaseCreditPeriod": 30, "aux": False,
        "purchaseInventory": items, "additionalCosts": [],
        "createdAt": day.isoformat() + "T%02d:%02d:00" % (purchase_rng.randint(9, 19), purchase_rng.choice([0, 15, 30, 45])),
    })


def invoiced_batches(store_id, supplier, days_ago, count):
    # Stock that was bought with half a year or more to go.
    bought_on = TODAY - dt.timedelta(days=days_ago)
    mine = [b for b in batches if b["storeID"] == store_id and b["supplierID"] == supplier["supplierID"]
            and "purchaseID" not in b and b.get("test") != "aux"
            and dt.date.fromisoformat(b["expDate"]) > bought_on + dt.timedelta(days=180)]
    return mine[:count]


for supplier, days_ago, paid in zip(suppliers_of(STORE_MG)[:4], [45, 30, 12, 3], [True, True, False, False]):
    add_purchase(STORE_MG, supplier, days_ago, invoiced_batches(STORE_MG, supplier, days_ago, 8), paid)
for store_id, days_ago, paid in [(STORE_KR, 20, True), (STORE_KB, 15, False)]:
    supplier = suppliers_of(store_id)[0]
    add_purchase(store_id, supplier, days_ago, invoiced_batches(store_id, supplier, days_ago, 6), paid)

# --- the purchase list ---------------------------------------------------------------------------

def purchase_list():
    """Reorder-list entries of MG Road, one per SKU ("purchaseListID" is the store and the SKU):
    some with a supplier, saved for later or in the purchase order, and two without a supplier
    yet. A generator of its own keeps the rest of the seed as it was."""
    list_rng = random.Random(20261218)
    store_suppliers = suppliers_of(STORE_MG)
    seen, rows = set(), []
    plan = ["BuyNow", "BuyNow", "BuyNow", "BuyLater", "MovedToPurchaseOrder", "MovedToPurchaseOrder", None, None]
    candidates = [b for b in batches if b["storeID"] == STORE_MG]
    for b in list_rng.sample(candidates, len(candidates)):
        if len(rows) == len(plan):
            break
        if b["skuID"] in seen:
            continue
        seen.add(b["skuID"])
        status = plan[len(rows)]
        supplier = list_rng.choice(store_suppliers) if status else None
        rows.append({
            "purchaseListID": "%s:%s" % (STORE_MG, b["skuID"]), "storeID": STORE_MG, "skuID": b["skuID"],
            "medicine_name": b["medicine_name"], "pack": b["pack"], "hsn": b["hsn"], "gst": b["gst"],
            "status": status or "BuyNow", "buyingQuantity": str(list_rng.randint(2, 30)),
            "currentQuantity": str(b.get("sellableInventory", 0)),
            "supplierID": supplier["supplierID"] if supplier else "",
            "supplierName": supplier["entityName"] if supplier else "",
            "supplierGST": supplier["gst"] if supplier else "",
            "effectivePurchasePrice": b["effectivePurchasePrice"],
            "createdBy": "USR-0003", "createdTime": (TODAY - dt.timedelta(days=3)).isoformat() + "T10:00:00",
            "updatedBy": "USR-0003", "updatedTime": (TODAY - dt.timedelta(days=1)).isoformat() + "T10:00:00",
        })
    return rows


# --- dates -------------------------------------------------------------------------------------
# The keys whose texts are dates ("yyyy-MM-dd", with a time after "T" or a blank, "dd/MM/yyyy",
# or an expiry "MMM-yy" that stands for the 25th, the day every seeded expiry falls on). Birth
# dates are no part of it: a customer does not age with the demo.
seed_dates = {
    "baseDate": TODAY.isoformat(),
    "shortExpiryDay": 25,
    "dateKeys": ["invoiceDate", "salesDatetime", "returnDateTime", "createdTime", "createdAt", "purchaseDate",
                 "orderedAt", "deliverBy", "expDate", "expiryDate", "originalExpiryDate", "dateOfExpiry",
                 "returnDate"],
}


# --- the inventory home's demo stock ------------------------------------------------------------

def add_home_demo_stock():
    """Batches of MG Road expiring on the 25th of every month from nine months before the base
    month to five after it, two a month, each holding stock, expired ones too (waiting to go
    back to the supplier), so the home's expired, expiring and month cards have rows on the
    day the seed is loaded (its dates move with it). Two sales of earlier weeks sold beyond
    stock (the placeholder batch number), still open, so adding stock of those SKUs asks
    to settle them. A generator of its own keeps the rest of the seed as it was."""
    home_rng = random.Random(20261217)
    pool = skus[130:200]

    def home_batch(sku, expiry, batch_no, quantity, tablets):
        pack_size = int(sku["pack"].split()[0])
        mrp = r2(home_rng.uniform(20, 400))
        gst = sku["gst"]
        p_rate = r2(mrp * home_rng.uniform(0.62, 0.78) / (1 + gst / 100))
        eff = r2(p_rate * (1 + gst / 100))
        reg_d = home_rng.choice([0, 5, 8, 10])
        pre_d = min(reg_d + 2, 20)
        prices = {"regularBulk": r2(mrp * (1 - reg_d / 100)), "regularLoose": r2(mrp / pack_size * (1 - reg_d / 100)),
                  "premiumBulk": r2(mrp * (1 - pre_d / 100)), "premiumLoose": r2(mrp / pack_size * (1 - pre_d / 100))}
        supplier = home_rng.choice(suppliers_of(STORE_MG))
        expired = expiry < TODAY.isoformat()
        record = {
            "inventoryID": "INV-%06d" % (len(batches) + 1), "storeID": STORE_MG, "skuID": sku["skuID"],
            "skuName": sku["skuName"], "medicine_name": sku["medicine_name"], "hsn": sku["hsn"],
            "pack": sku["pack"], "packagingType": sku["packagingType"], "category": sku["category"],
            "gst": gst, "sellLoose": sku["sellLoose"], "batchID": batch_no, "batchNo": batch_no,
            "expDate": expiry, "purchaseDate": month_date(-home_rng.randint(11, 14), day=home_rng.randint(1, 28)),
            "mrp": mrp, "pRate": p_rate, "effectivePurchasePrice": eff, "effectivePurchaseRateIncFreeQty": eff,
            "margin": r2((mrp - eff) / mrp * 100), "quantity": quantity, "tablets": tablets,
            "sellableInventory": quantity, "looseInventoryDetails": {"sellableInventory": tablets},
            "priceDetails": prices,
            "discountDetails": {"regularBulk": reg_d, "regularLoose": reg_d, "premiumBulk": pre_d, "premiumLoose": pre_d},
            "regBD": reg_d, "regLD": reg_d, "preBD": pre_d, "preLD": pre_d,
            "Reg_Bulk_S_Price": prices["regularBulk"], "Reg_Loose_S_Price": prices["regularLoose"],
            "Pre_Bulk_S_Price": prices["premiumBulk"], "Pre_Loose_S_Price": prices["premiumLoose"],
            "inventoryStatus": 3 if expired and quantity > 0 else 1, "aux": 0, "main": 1,
            "supplierID": supplier["supplierID"], "supplierName": supplier["entityName"], "returned": False,
        }
        batches.append(record)
        return record

    n = 0
    for offset in range(-9, 6):
        for _ in range(2):
            sku = pool[2 + n % (len(pool) - 2)]
            pack_size = int(sku["pack"].split()[0])
            n += 1
            home_batch(sku, month_date(offset), "HM%02d%03d" % (TODAY.year % 100, n), home_rng.randint(3, 40),
                       home_rng.randint(0, pack_size - 1) if sku["sellLoose"] else 0)
    customer = mg_customers[4]
    for i, (sku, packs, days_ago) in enumerate([(pool[0], 2, 40), (pool[1], 1, 33)], start=1):
        # The line names a batch of the SKU, as every seeded line does; its placeholder batch
        # number marks it as sold beyond stock.
        batch = next(b for b in batches if b["storeID"] == STORE_MG and b["skuID"] == sku["skuID"])
        when = TODAY - dt.timedelta(days=days_ago)
        line = sale_line(batch, packs, 0)
        line["batchNo"] = "Dummy001"
        stored_sales.append({
            "invoiceID": "BRI26MG09%02d" % i, "storeID": STORE_MG, "salesInvoiceNumber": "MG/S/09%02d" % i,
            "posID": "POS-0001", "invoiceDate": when.isoformat(), "salesDatetime": when.isoformat() + "T16:45:00",
            "saleType": "sales", "doctorName": "", "doctorRegistrationNumber": "", "patientName": customer["name"],
            "userDetails": bill_customer(customer), "medicineArray": [line],
            "paymentArray": cash(line["totalAmount"]), "totalAmount": line["totalAmount"],
        })

def add_unregistered_supplier():
    """A wholesaler of MG Road without a GST registration: choosing it turns an invoice into an
    aux one. Added after everything else, so the rest of the seed stays as it was."""
    n = len(suppliers) + 1
    name = "Laxmi Medical Stores"
    suppliers.append({
        "supplierID": "SUP-%04d" % n, "storeID": STORE_MG, "entityName": name, "supplierName": name,
        "gst": "", "pan": "", "cin": "", "entityType": "Proprietorship", "supplierType": "Retailer",
        "unitNo": "14", "street": "Avenue Road", "locality": "Chickpet", "area": "Chickpet", "city": "Bengaluru",
        "pin": "560053", "state": "Karnataka", "contactNo": phone(100 + n), "email": "",
        "dl20": "20B-%06d" % (400000 + n), "dl21": "21B-%06d" % (400000 + n),
        "bankAccName": "", "bankAccNumber": "", "bankAccType": "", "bankIFSC": "", "bankName": "", "bankBranch": "",
        "pocName": "Manjunath", "pocContactNo": phone(200 + n), "creditPeriod": "Days", "creditDate": "7",
        "doorDelivery": "No", "notes": "No GST registration", "supplierCategory": ["Medicine"],
        "totalOutstandingValue": 0, "lastPaymentAmount": "", "lastPaymentDate": "", "lastPaymentMethod": "",
    })


def add_return_demo_stock():
    """Three invoices of one MG Road supplier bringing in batches of two tablet SKUs, with free
    packs, so a return to that supplier splits over several past purchases: the oldest invoice's
    batches are expired and still in stock (an expiry return sends them back), the later ones
    are in date (an ordinary return). Added after everything else, so the rest of the seed stays
    as it was."""
    supplier = next(s for s in suppliers if s["supplierID"] == "SUP-0001")
    first, second = skus[102], skus[103]

    def return_batch(sku, batch_no, expiry, bought, stock, mrp, p_rate):
        gst = sku["gst"]
        eff = r2(p_rate * (1 + gst / 100))
        prices = {"regularBulk": mrp, "regularLoose": r2(mrp / 10), "premiumBulk": mrp, "premiumLoose": r2(mrp / 10)}
        expired = expiry < TODAY.isoformat()
        record = {
            "inventoryID": "INV-%06d" % (len(batches) + 1), "storeID": STORE_MG, "skuID": sku["skuID"],
            "skuName": sku["skuName"], "medicine_name": sku["medicine_name"], "hsn": sku["hsn"],
            "pack": sku["pack"], "packagingType": sku["packagingType"], "category": sku["category"],
            "gst": gst, "sellLoose": sku["sellLoose"], "batchID": batch_no, "batchNo": batch_no,
            "expDate": expiry, "purchaseDate": "", "mrp": mrp, "pRate": p_rate, "effectivePurchasePrice": eff,
            "effectivePurchaseRateIncFreeQty": eff, "margin": r2((mrp - eff) / mrp * 100),
            "quantity": bought, "tablets": 0, "sellableInventory": stock, "looseInventoryDetails": {"sellableInventory": 0},
            "priceDetails": prices,
            "discountDetails": {"regularBulk": 0, "regularLoose": 0, "premiumBulk": 0, "premiumLoose": 0},
            "regBD": 0, "regLD": 0, "preBD": 0, "preLD": 0,
            "Reg_Bulk_S_Price": prices["regularBulk"], "Reg_Loose_S_Price": prices["regularLoose"],
            "Pre_Bulk_S_Price": prices["premiumBulk"], "Pre_Loose_S_Price": prices["premiumLoose"],
            "inventoryStatus": 3 if expired else 1, "aux": 0, "main": 1,
            "supplierID": supplier["supplierID"], "supplierName": supplier["entityName"], "returned": False,
        }
        batches.append(record)
        return record

    # (days ago, [(sku, batch, expiry, paid, free, stock, MRP, rate)])
    invoices = [
        (400, [(first, "RT24101", month_date(-2), 10, 2, 8, 96.0, 61.5),
               (second, "RT24201", month_date(-1), 5, 1, 6, 120.0, 78.0)]),
        (90, [(first, "RT26102", month_date(14), 20, 4, 20, 98.0, 62.0),
              (second, "RT26202", month_date(16), 10, 1, 11, 124.0, 80.0)]),
        (20, [(first, "RT27103", month_date(20), 10, 0, 10, 99.0, 63.0)]),
    ]
    for days_ago, lines in invoices:
        made = [return_batch(sku, batch_no, expiry, paid + free, stock, mrp, rate)
                for sku, batch_no, expiry, paid, free, stock, mrp, rate in lines]
        add_purchase(STORE_MG, supplier, days_ago, made, True, frees=[line[4] for line in lines])


# Column formats of suppliers' invoice files, every value text: MG Road's own format for its first
# supplier, and the predefined format the service knows for its second (no store of its own).
FORMAT_KEYS = ["rowStartIndex", "skuNameIndex", "packIndex", "batchIndex", "expiryIndex", "quantityIndex",
               "freeIndex", "MRPIndex", "purchaseRateIndex", "disc1Index", "disc2Index", "SGSTIndex", "CGSTIndex",
               "IGSTIndex", "HSNIndex", "supplierID", "disc1AmountIndex"]


def column_format(supplier_id, columns, row_start):
    values = dict(columns, rowStartIndex=str(row_start), supplierID=supplier_id)
    return {key: values.get(key, "") for key in FORMAT_KEYS}


def supplier_formats():
    own = suppliers_of(STORE_MG)[0]["supplierID"]
    predefined = suppliers_of(STORE_MG)[1]["supplierID"]
    return [
        {"formatID": "%s:%s" % (STORE_MG, own), "storeID": STORE_MG, "supplierID": own,
         "format": column_format(own, {"skuNameIndex": "B", "packIndex": "C", "batchIndex": "D", "expiryIndex": "E",
                                       "quantityIndex": "F", "freeIndex": "G", "MRPIndex": "H",
                                       "purchaseRateIndex": "I", "disc1Index": "J", "SGSTIndex": "K",
                                       "CGSTIndex": "L", "HSNIndex": "A"}, 2)},
        {"formatID": "global:%s" % predefined, "supplierID": predefined,
         "format": dict(column_format(predefined, {"skuNameIndex": "A", "packIndex": "B", "batchIndex": "C",
                                                   "expiryIndex": "D", "quantityIndex": "E", "freeIndex": "F",
                                                   "MRPIndex": "G", "purchaseRateIndex": "H", "disc1Index": "I",
                                                   "disc2Index": "J", "IGSTIndex": "K", "HSNIndex": "L",
                                                   "disc1AmountIndex": "M"}, 5),
                        saleRateIndex="N", amountIndex="O")},
    ]


# The add-inventory page's column format of the demo store, which reads the stock files of
# samples/inventory_upload_sample.xlsx and .csv (make_sample_inventory_upload.py); every value text.
INVENTORY_FORMAT_KEYS = ["inventoryExcelFormatID", "formatName", "rowStartIndex", "skuNameIndex", "packIndex",
                         "purchaseDateIndex", "supplierIndex", "batchIndex", "mfgDateIndex", "expiryIndex",
                         "statusIndex", "quantityBulkIndex", "quantityLooseIndex", "MRPIndex", "effPPriceIndex",
                         "marginIndex", "regLDIndex", "regBDIndex", "preLDIndex", "preBDIndex"]


def inventory_formats():
    columns = {"inventoryExcelFormatID": "IXF-0001", "formatName": "Demo stock file", "rowStartIndex": "2",
               "skuNameIndex": "A", "packIndex": "B", "batchIndex": "C", "expiryIndex": "D", "mfgDateIndex": "E",
               "purchaseDateIndex": "F", "supplierIndex": "G", "quantityBulkIndex": "H", "quantityLooseIndex": "I",
               "MRPIndex": "J", "effPPriceIndex": "K", "marginIndex": "L", "statusIndex": "M", "regLDIndex": "N",
               "regBDIndex": "O", "preLDIndex": "P", "preBDIndex": "Q"}
    return [dict({key: columns.get(key, "") for key in INVENTORY_FORMAT_KEYS}, storeID=STORE_MG)]


# --- supplier settlement demo ----------------------------------------------------------------

def png_square(size, rgb):
    """A plain square picture as PNG bytes, for a supplier's profile picture."""
    import struct
    import zlib
    raw = b"".join(b"\x00" + bytes(rgb) * size for _ in range(size))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def supplier_settlement_demo(purchases, suppliers):
    """MG Road's unpaid invoices: the fourth supplier's is partly paid (a payment in the ledger),
    the third has a purchase return not yet used that can stand as payment, and a profile
    picture. Returns the payment ledger and the stored returns; gives the supplier its picture.
    The batches keep the stock left after the return: the loader counts the returned packs into
    the batch's opening and writes the return's own movement, so each line must name a batch
    ("batch") of the store's stock with its "quantity" and "freeQuantity" in packs."""
    unpaid = [p for p in purchases if p["storeID"] == STORE_MG and p["paymentStatus"] == "Unpaid"]
    with_return, part_paid = unpaid[0], unpaid[1]
    paid_part = r2(part_paid["invoiceAmount"] * 0.2)
    payments = [{
        "paymentID": "SPAY-0001", "storeID": STORE_MG, "supplierID": part_paid["supplierID"],
        "paymentMethod": "Net Banking", "paymentAmount": paid_part,
        "paymentDate": (TODAY - dt.timedelta(days=1)).strftime("%d-%b-%y"),
        "paymentArray": [{"invoiceNo": part_paid["invoiceNo"], "purchaseID": part_paid["purchaseID"],
                          "amountPaying": paid_part, "purchaseType": "main"}],
        "isReturnIncluded": False, "returns": [],
        "createdAt": (TODAY - dt.timedelta(days=1)).isoformat() + "T16:30:00", "createdBy": "USR-0003",
    }]
    line = with_return["purchaseInventory"][0]
    value = r2(float(line["purchasedPrice"]) * 2 * (1 + float(line["gst"]) / 100))
    returns = [{
        "returnRecordID": STORE_MG + "/SR-0001", "returnNo": "SR-0001", "storeID": STORE_MG,
        "supplierID": with_return["supplierID"], "supplierName": with_return["supplierName"],
        "gst": with_return["GSTIN"], "returnDate": (TODAY - dt.timedelta(days=4)).isoformat(),
        "returnSKU": [{"skuID": line["skuID"], "skuName": line["skuName"], "pack": line["pack"],
                       "batch": line["batchNo"], "hsn": line["hsn"], "expDate": line["expiryDate"],
                       "mrp": line["MRP"], "quantity": "2", "freeQuantity": "0",
                       "pRate": line["purchasedPrice"], "gst": line["gst"], "invoiceNo": with_return["invoiceNo"],
                       "amount": str(value), "isManualReturn": True, "aux": False}],
        "valueOfGoods": r2(float(line["purchasedPrice"]) * 2), "totalReturnValue": value,
        "isExpiryReturn": False, "aux": False, "status_payment_settle": "Unsettled",
        "createdTime": (TODAY - dt.timedelta(days=4)).isoformat() + "T12:00:00", "createdBy": "USR-0003",
    }]
    for s in suppliers:
        if s["supplierID"] == with_return["supplierID"]:
            s["profileImage"] = base64.b64encode(png_square(48, (0, 128, 128))).decode()
    return payments, returns


def main():
    password = os.environ.get("BRIVANA_DEMO_PASSWORD") or getpass.getpass("Demo users' password: ")
    if len(password) < 6:
        raise SystemExit("the demo password must have at least 6 characters")
    users = [
        user("USR-0001", ENT1, "Anil", "Kamath", "9876543210", ["R6"], [STORE_MG, STORE_KR],
             "owner@trivanademo.example", password_hash(password)),
        user("USR-0002", ENT1, "Revathi", "Nair", "9876543211", ["R1"], [STORE_MG],
             "cashier@trivanademo.example", password_hash(password)),
        user("USR-0003", ENT1, "Imran", "Shetty", "9876543212", ["R2"], [STORE_MG],
             "purchase@trivanademo.example", password_hash(password)),
        user("USR-0004", ENT1, "Deepa", "Hegde", "9876543213", ["R3"], [STORE_MG, STORE_KR],
             "manager@trivanademo.example", password_hash(password)),
        user("USR-0101", ENT2, "Suresh", "Patil", "9123456780", ["R6"], [STORE_KB],
             "owner@kesarbaydemo.example", password_hash(password)),
        # Signed up, no business or store yet: quick onboarding sets both up.
        user("USR-0201", "", "Meera", "Joshi", "9812345670", ["R6"], [],
             "newstore@brivanademo.example", password_hash(password), "Pune", "Maharashtra"),
    ]
    add_home_demo_stock()
    add_unregistered_supplier()
    add_return_demo_stock()
    write("entities.json", entities)
    write("stores.json", stores)
    write("users.json", users)
    write("pos_terminals.json", pos_terminals)
    write("skus.json", skus)
    write("sku_store_details.json", sku_store_details)
    write("inventory_batches.json", batches)
    supplier_payments, purchase_returns = supplier_settlement_demo(purchases, suppliers)
    write("suppliers.json", suppliers)
    write("customers.json", customers)
    write("doctors.json", doctors)
    write("purchase_drafts.json", drafts)
    write("shortcut_templates.json", shortcut_templates)
    write("ui_role_controls.json", ui_role_controls)
    write("report_definitions.json", REPORTS)
    write("config_documents.json", config_documents)
    write("online_orders.json", online_orders)
    write("sales.json", stored_sales)
    write("sales_returns.json", stored_returns)
    write("small_sales.json", stored_small_sales)
    write("sales_drafts.json", sales_drafts)
    write("small_sales_drafts.json", small_sales_drafts)
    write("vouchers.json", vouchers)
    write("balance_top_ups.json", balance_top_ups)
    write("purchases.json", purchases)
    write("supplier_payments.json", supplier_payments)
    write("purchase_returns.json", purchase_returns)
    write("supplier_formats.json", supplier_formats())
    write("inventory_formats.json", inventory_formats())
    write("purchase_list.json", purchase_list())
    write("seed_dates.json", seed_dates)
    print("wrote %d SKUs, %d batches, %d suppliers, %d customers, %d doctors, %d drafts, %d purchases"
          % (len(skus), len(batches), len(suppliers), len(customers), len(doctors), len(drafts), len(purchases)))


if __name__ == "__main__":
    main()
