#!/usr/bin/python3
"""Makes the fixtures of the formula conversion table, in the folder given
(default: this script's folder):

  gn_formulas8.xls  gnumeric, Excel 97
  gn_formulas5.xls  gnumeric, Excel 5

Two sheets, "Data" and "Other Sheet", and the defined name Rate
(Data!$A$1). Column A of "Data" holds numbers, column B texts, and columns D
to F formulas of each kind the workbook writes: references to the other
sheet, each function family, strings, Booleans, errors, ranges, the name
and the percent operator. Made from a sheet in gnumeric's own XML written
here (ssconvert -T Gnumeric_Excel:excel_biff8 or excel_biff7)."""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

FORMULAS = [
    # other sheets
    "='Other Sheet'!A1*10", "=SUM('Other Sheet'!A1:A3)", "='Other Sheet'!$B$2&\"x\"",
    # maths and trigonometry
    "=ROUND(A1/3,2)", "=ABS(-A2)", "=SQRT(A3)+MOD(A4,3)", "=POWER(2,3)", "=ROUNDUP(A5/7,1)",
    "=SIN(PI()/6)", "=INT(-A2/3)",
    # statistics
    "=AVERAGE(A1:A5)", "=MAX(A1:A5)-MIN(A1:A5)", "=STDEV(A1:A5)", "=COUNT(A1:A5)",
    "=MEDIAN(A1,A2,A3)",
    # text
    "=MID(\"abcdef\",2,3)", "=LEFT(B1,2)", "=CONCATENATE(\"a\",B2,\"c\")", "=LEN(B1)",
    "=UPPER(B2)", "=REPT(\"x\",3)", "=TRIM(\"  a  \")",
    # logic
    "=IF(A1>2,\"big\",\"small\")", "=AND(A1>0,A2>0)", "=NOT(FALSE())", "=OR(A1>9,TRUE())",
    # lookup and reference
    "=INDEX(A1:A5,2)", "=VLOOKUP(3,A1:A5,1,FALSE())", "=MATCH(3,A1:A5,0)", "=ROWS(A1:A5)",
    "=CHOOSE(2,A1,A2,A3)",
    # date and time
    "=DATE(2020,1,31)", "=YEAR(40000)", "=WEEKDAY(40000)",
    # finance
    "=PMT(0.05,10,1000)", "=NPV(0.1,A1:A3)",
    # information
    "=ISNA(NA())", "=ISERROR(1/0)", "=NA()",
    # strings (a quote inside one, as gnumeric writes it), Booleans, errors, ranges
    "=\"abc\"&\"def\"", "=B1&\"!\"", "=\"say \\\"hi\\\"\"&B2", "=TRUE()", "=A1>2", "=A1=A2", "=1/0", "=#N/A",
    "=SUM(A1:A5)", "=SUM($A$1:A5)", "=A1+A2*A3-A4/A5", "=-A1^2",
    # the name, the percent operator
    "=Rate*2", "=A2%",
]


def cell(r, c, text):
    if isinstance(text, float):
        vt = ' ValueType="40"'
    else:
        vt = "" if text.startswith("=") else ' ValueType="60"'
    return f'<gnm:Cell Row="{r}" Col="{c}"{vt}>{escape(str(text))}</gnm:Cell>'


def sheet(name, cells):
    mr = max(r for r, c, t in cells)
    mc = max(c for r, c, t in cells)
    body = "".join(cell(r, c, t) for r, c, t in cells)
    return (f"<gnm:Sheet><gnm:Name>{escape(name)}</gnm:Name><gnm:MaxCol>{mc}</gnm:MaxCol>"
            f"<gnm:MaxRow>{mr}</gnm:MaxRow><gnm:Cells>{body}</gnm:Cells></gnm:Sheet>")


def book():
    data = [(r, 0, float(v)) for r, v in enumerate([1, 2, 3, 4, 5])]
    data += [(0, 1, "Hello"), (1, 1, "world")]
    data += [(i % 20, 3 + i // 20, f) for i, f in enumerate(FORMULAS)]
    other = [(0, 0, 7.0), (1, 0, 8.0), (2, 0, 9.0), (1, 1, "zwei")]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd"><gnm:SheetNameIndex>'
            "<gnm:SheetName>Data</gnm:SheetName><gnm:SheetName>Other Sheet</gnm:SheetName>"
            "</gnm:SheetNameIndex><gnm:Names><gnm:Name><gnm:name>Rate</gnm:name>"
            "<gnm:value>Data!$A$1</gnm:value><gnm:position>A1</gnm:position></gnm:Name>"
            "</gnm:Names><gnm:Sheets>" + sheet("Data", data) + sheet("Other Sheet", other) +
            "</gnm:Sheets></gnm:Workbook>\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    with tempfile.TemporaryDirectory() as tmp:
        xml = os.path.join(tmp, "formulas.gnumeric")
        open(xml, "w").write(book())
        for target, kind in (("gn_formulas8.xls", "excel_biff8"), ("gn_formulas5.xls", "excel_biff7")):
            subprocess.run(["ssconvert", "--recalc", "-T", "Gnumeric_Excel:" + kind, xml,
                            os.path.join(out, target)], check=True)


if __name__ == "__main__":
    main()
