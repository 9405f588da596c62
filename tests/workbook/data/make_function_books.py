#!/usr/bin/python3
"""Makes the fixtures of the built-in function table, in the folder given
(default: this script's folder):

  gn_funcs8.xls  gnumeric, Excel 97
  gn_funcs5.xls  gnumeric, Excel 5
  lo_funcs8.xls  LibreOffice, Excel 97

Each row holds, in column A, a call of one function of the table
(workbook/DecodeFormula.cpp) with every argument 1, and in column B the
same call as text: one row with the smallest argument count of the entry
and, when the entry takes more, one with the largest (two more than the
smallest for "any number"). The peers write what they know of each
function; calls a peer does not know are written as add-in calls or as
values, and the tests pass over them. gnumeric reads a sheet in its own
XML written here (ssconvert -T Gnumeric_Excel:excel_biff8 or excel_biff7),
LibreOffice a tab-separated text whose formulas it evaluates (soffice
--headless --infilter=CSV:9,34,76,1 --convert-to 'xls:MS Excel 97')."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))


def calls():
    src = open(os.path.join(HERE, "..", "..", "..", "workbook", "DecodeFormula.cpp")).read()
    out = []
    for lo, hi, name in re.findall(r'\{(\d+), (\d+), "([^"]+)"\},\s*// \d+', src):
        if name[0].isdigit():
            continue
        lo, hi = int(lo), int(hi)
        counts = [lo] if lo == hi else [lo, lo + 2 if hi == 99 else hi]
        for n in counts:
            out.append((name, n))
    return out


def gnumeric_xml(rows):
    cells = []
    for r, (f, t) in enumerate(rows):
        cells.append(f'<gnm:Cell Row="{r}" Col="0">{escape("=" + f)}</gnm:Cell>')
        cells.append(f'<gnm:Cell Row="{r}" Col="1" ValueType="60">{escape(t)}</gnm:Cell>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
            '<gnm:SheetNameIndex><gnm:SheetName>Funcs</gnm:SheetName></gnm:SheetNameIndex>'
            f'<gnm:Sheets><gnm:Sheet><gnm:Name>Funcs</gnm:Name><gnm:MaxCol>1</gnm:MaxCol>'
            f'<gnm:MaxRow>{len(rows) - 1}</gnm:MaxRow><gnm:Cells>{"".join(cells)}</gnm:Cells>'
            '</gnm:Sheet></gnm:Sheets></gnm:Workbook>\n')


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    rows = [(f"{name}({','.join(['1'] * n)})",) * 2 for name, n in calls()]
    with tempfile.TemporaryDirectory() as tmp:
        xml = os.path.join(tmp, "funcs.gnumeric")
        open(xml, "w").write(gnumeric_xml(rows))
        for target, kind in (("gn_funcs8.xls", "excel_biff8"), ("gn_funcs5.xls", "excel_biff7")):
            subprocess.run(["ssconvert", "-T", "Gnumeric_Excel:" + kind, xml,
                            os.path.join(out, target)], check=True)
        csv = os.path.join(tmp, "lo_funcs8.csv")
        open(csv, "w").write("".join(f"={f.replace(',', ';')}\t{t}\n" for f, t in rows))
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                        "--infilter=CSV:9,34,76,1,,0,false,false,false,false,false",
                        "--convert-to", "xls:MS Excel 97", "--outdir", tmp, csv], check=True)
        shutil.copy(os.path.join(tmp, "lo_funcs8.xls"), os.path.join(out, "lo_funcs8.xls"))


if __name__ == "__main__":
    main()
