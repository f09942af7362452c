#!/usr/bin/python3
"""The peers of the file readers' benchmark (bench_file_readers), each run as a
whole process the way a shop's script would read a supplier file:

    /usr/bin/python3 scripts/bench_rows_peers.py csv FILE.csv       Python's csv, every row kept
    /usr/bin/python3 scripts/bench_rows_peers.py openpyxl FILE.xlsx openpyxl read-only, every row kept
    /usr/bin/python3 scripts/bench_rows_peers.py xlsx2csv FILE.xlsx xlsx2csv's rows, parsed back (for --dump)

Each prints the number of rows it holds. With --dump OUT it also writes every
row to OUT as one JSON list of texts a line, so the benchmark can compare them
cell by cell with its own reader's rows (numbers as Python writes them, dates
as ISO text, an empty cell as "").
"""
import datetime
import json
import sys


def cell_text(value):
    if value is None:
        return ""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if isinstance(value, datetime.datetime):
        if value.time() == datetime.time(0):
            return value.date().isoformat()
        return value.isoformat(sep="T")
    if isinstance(value, (datetime.date, datetime.time)):
        return value.isoformat()
    return str(value)


def read_csv(path):
    import csv
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f))


def read_openpyxl(path):
    import openpyxl
    wb = openpyxl.load_workbook(path, read_only=True)
    return [[c.value for c in row] for ws in wb.worksheets for row in ws.iter_rows()]


def read_xlsx2csv(path):
    import csv
    import importlib.machinery
    import io
    x = importlib.machinery.SourceFileLoader("xlsx2csv", "/usr/bin/xlsx2csv").load_module()
    out = io.StringIO()
    x.Xlsx2csv(path, dateformat="%Y-%m-%d").convert(out, sheetid=1)
    return list(csv.reader(io.StringIO(out.getvalue())))


def main():
    args = sys.argv[1:]
    dump = None
    if "--dump" in args:
        at = args.index("--dump")
        dump = args[at + 1]
        del args[at:at + 2]
    kind, path = args
    rows = {"csv": read_csv, "openpyxl": read_openpyxl, "xlsx2csv": read_xlsx2csv}[kind](path)
    if dump:
        with open(dump, "w", encoding="utf-8") as f:
            for row in rows:
                f.write(json.dumps([cell_text(v) for v in row], ensure_ascii=False))
                f.write("\n")
    print(len(rows))


if __name__ == "__main__":
    main()
