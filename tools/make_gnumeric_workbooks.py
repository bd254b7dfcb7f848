#!/usr/bin/env python3
"""Writes the desk-audit workbooks saved by Gnumeric that the import is tested on (ssconvert is
needed only here, never by the build or the tests):

    tools/make_gnumeric_workbooks.py [OUT_DIR]

OUT_DIR defaults to tests/data/sheets. It gets:
  gnumeric_row_heights.xls      six e-invoice rows with heights set on empty rows between and
                                below them and an empty hidden row among them (Gnumeric gives
                                such rows the sheet's columns as their span);
  gnumeric_zero_vat.xls/.xlsx   e-invoice rows whose VAT is =ROUND(AO*AP/100,2) and total
                                =AO+AQ, calculated by Gnumeric (--recalc): real VATs of 0 (rate
                                0, a cost of 0, a row whose every amount is a formula) beside one
                                row whose typed total is a kopeck off.
Each is written from a Gnumeric XML sheet built here.
"""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

CAPTION = {1: "Код страны поставщика", 2: "УНН поставщика", 15: "Номер ЭСЧФ", 41: "Стоимость без НДС",
           42: "Ставка НДС", 43: "Сумма НДС", 44: "Стоимость с НДС"}
DATE_SERIAL = 45332   # 10.02.2024


def invoice(n, amounts):
    """Cells of an e-invoice row, 1-based columns; amounts maps 41..44 to numbers or formulas."""
    cells = {1: "112", 2: "190000001", 4: "ООО \"Ромашка\"", 11: "Филиал №2", 14: "Иванов И.И.",
             15: "190000001-2024-%010d" % n, 20: DATE_SERIAL, 38: "ТТН-0042", 39: DATE_SERIAL - 1}
    cells.update(amounts)
    return cells


def sheet_xml(rows, row_info=""):
    """rows: {sheet row (1-based): {col: value}}; a str starting with '=' is a formula."""
    out = []
    for r, cells in sorted(rows.items()):
        for c, v in sorted(cells.items()):
            at = 'Row="%d" Col="%d"' % (r - 1, c - 1)
            if c in (20, 39) and isinstance(v, int):
                out.append('<gnm:Cell %s ValueType="40" ValueFormat="dd.mm.yyyy">%d</gnm:Cell>' % (at, v))
            elif isinstance(v, str) and v.startswith("="):
                out.append('<gnm:Cell %s>%s</gnm:Cell>' % (at, escape(v)))
            elif isinstance(v, str):
                out.append('<gnm:Cell %s ValueType="60">%s</gnm:Cell>' % (at, escape(v)))
            else:
                out.append('<gnm:Cell %s ValueType="40">%r</gnm:Cell>' % (at, v))
    return """<?xml version="1.0" encoding="UTF-8"?>
<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">
  <gnm:SheetNameIndex><gnm:SheetName>ЭСЧФ</gnm:SheetName></gnm:SheetNameIndex>
  <gnm:Sheets>
    <gnm:Sheet>
      <gnm:Name>ЭСЧФ</gnm:Name>
      <gnm:MaxCol>44</gnm:MaxCol>
      <gnm:MaxRow>1000</gnm:MaxRow>
      <gnm:Cols DefaultSizePts="48"/>
      <gnm:Rows DefaultSizePts="12.75">%s</gnm:Rows>
      <gnm:Cells>
%s
      </gnm:Cells>
    </gnm:Sheet>
  </gnm:Sheets>
</gnm:Workbook>
""" % (row_info, "\n".join(out))


def convert(xml, targets, recalc):
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "book.gnumeric")
        with open(src, "w", encoding="utf-8") as f:
            f.write(xml)
        for target in targets:
            args = ["ssconvert"] + (["--recalc"] if recalc else []) + [src, target]
            subprocess.run(args, check=True)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "sheets")
    plain = {41: 1000.5, 43: 200.1, 44: 1200.6}

    # rows 2-4 and 7-9 e-invoices; 5 an empty row 30 pt high, 6 an empty hidden row, 10-40 empty
    # rows 25 pt high
    rows = {1: CAPTION}
    for i, r in enumerate([2, 3, 4, 7, 8, 9]):
        rows[r] = invoice(i + 1, plain)
    heights = ('<gnm:RowInfo No="4" Unit="30" MarginA="0" MarginB="0" HardSize="1"/>'
               '<gnm:RowInfo No="5" Unit="12.75" Hidden="1"/>'
               '<gnm:RowInfo No="9" Unit="25" MarginA="0" MarginB="0" HardSize="1" Count="31"/>')
    convert(sheet_xml(rows, heights), [os.path.join(out, "gnumeric_row_heights.xls")], False)

    vat = "=ROUND(AO{0}*AP{0}/100,2)"
    total = "=AO{0}+AQ{0}"
    amounts = [
        {41: 1000.5, 42: 20, 43: vat, 44: total},        # VAT 200,1
        {41: 500, 42: 0, 43: vat, 44: total},            # rate 0: VAT 0
        {41: 0, 42: 20, 43: vat, 44: total},             # a correction of 0
        {41: "=2*500", 42: 0, 43: vat, 44: total},       # every amount a formula: 1000 / 0 / 1000
        {41: 1000, 42: 0, 43: vat, 44: 1000.01},         # the typed total a kopeck off
        {41: 300, 42: 10, 43: vat, 44: total},           # VAT 30
    ]
    rows = {1: CAPTION}
    for i, a in enumerate(amounts):
        r = i + 2
        rows[r] = invoice(i + 1, {c: v.format(r) if isinstance(v, str) else v for c, v in a.items()})
    convert(sheet_xml(rows), [os.path.join(out, "gnumeric_zero_vat.xls"), os.path.join(out, "gnumeric_zero_vat.xlsx")], True)


if __name__ == "__main__":
    main()
