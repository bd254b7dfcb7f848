#!/usr/bin/env python3
"""Writes the workbooks with formula cells that the .xls and .xlsx readers are tested on,
saved by LibreOffice Calc (which is needed only here, never by the build or the tests):

    tools/make_formula_workbooks.py BUILD_DIR [OUT_DIR]

OUT_DIR defaults to tests/data/sheets. It gets:
  formula_results.xls/.xlsx     one formula of each kind of result (number, date, text, empty
                                and long texts, Boolean, errors) beside Boolean cells;
  demo_vat_formulas.xls/.xlsx   the demo desk-audit workbook (BUILD_DIR/tools/make_demo_data,
                                size 3) with its VAT column as =ROUND(AO*AP/100;2).
Each file is written from a flat OpenDocument sheet, so every formula is calculated by Calc,
and the VAT total of the demo workbook is printed as xlrd reads it, when xlrd is installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "number": "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0",
}
VAT_COL, COST_COL, RATE_COL = 43, 41, 42   # AQ, AO, AP


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def formula_results_fods():
    # (what, cell XML): the formula cells carry no value, so Calc calculates each one.
    def f(formula, style=None):
        st = ' table:style-name="date"' if style else ""
        return '<table:table-cell%s table:formula="of:=%s"/>' % (st, esc(formula))

    rows = [
        ("число", f("2+3*4")),
        ("округление", f("ROUND(1000.5*20/100;2)")),
        ("ссылка", f("[.B1]*2")),
        ("дата", f("DATE(2024;3;15)", style=True)),
        ("текст", f('"АБ"&"В"')),
        ("пустой текст", f('""')),
        ("длинный текст", f('REPT("я";5000)')),
        ("длинный латинский текст", f('"x"&REPT("b";9000)')),
        ("истина", f("1<2")),
        ("ложь", f("1>2")),
        ("деление на ноль", f("1/0")),
        ("нет значения", f("NA()")),
        ("не число", f('"а"+1')),
        ("корень из минуса", f("SQRT(-1)")),
        ("значение истина", '<table:table-cell office:value-type="boolean" office:boolean-value="true"/>'),
    ]
    body = "".join(
        '<table:table-row><table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>%s</table:table-row>\n'
        % (esc(what), cell)
        for what, cell in rows
    )
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="{office}" xmlns:table="{table}" xmlns:text="{text}" xmlns:style="{style}"
 xmlns:number="{number}" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="ddmmyyyy"><number:day number:style="long"/><number:text>.</number:text>
<number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="date" style:family="table-cell" style:data-style-name="ddmmyyyy"/>
</office:automatic-styles>
<office:body><office:spreadsheet><table:table table:name="Формулы">
{body}</table:table></office:spreadsheet></office:body></office:document>
""".format(body=body, **NS)


def column_letters(col):
    name = ""
    while col > 0:
        col, rest = divmod(col - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def vat_as_formulas(fods_in, fods_out):
    """The first sheet's VAT column, from row 2 down, as =ROUND(AO*AP/100;2) without a value."""
    for _, (prefix, uri) in ET.iterparse(fods_in, events=["start-ns"]):
        ET.register_namespace(prefix, uri)
    tree = ET.parse(fods_in)
    root = tree.getroot()
    # Calc keeps the cached results of a file it wrote itself: the results must be its own.
    meta = root.find(q("office", "meta"))
    if meta is not None:
        root.remove(meta)
    sheet = root.find(".//" + q("table", "table"))
    repeat_cols = q("table", "number-columns-repeated")
    row_no = 0
    for row in sheet.iter(q("table", "table-row")):
        row_no += 1
        if row.get(q("table", "number-rows-repeated")):
            raise SystemExit("repeated rows in the demo sheet: not expected")
        if row_no == 1:
            continue
        col = 0
        for i, cell in enumerate(list(row)):
            span = int(cell.get(repeat_cols, "1"))
            if col + span >= VAT_COL:
                if span > 1:
                    raise SystemExit("row %d: the VAT cell is one of repeated cells" % row_no)
                # only the style stays: the value and its type are Calc's to work out
                for key in list(cell.attrib):
                    if key != q("table", "style-name"):
                        del cell.attrib[key]
                for child in list(cell):
                    cell.remove(child)
                cell.set(q("table", "formula"), "of:=ROUND([.%s%d]*[.%s%d]/100;2)"
                         % (column_letters(COST_COL), row_no, column_letters(RATE_COL), row_no))
                break
            col += span
    # The formula's own prefix is used in no element or attribute name, so it is declared by hand.
    root.set("xmlns:of", "urn:oasis:names:tc:opendocument:xmlns:of:1.2")
    tree.write(fods_out, encoding="UTF-8", xml_declaration=True)


def convert(soffice, src, to, outdir):
    subprocess.run([soffice, "--headless", "--convert-to", to, "--outdir", outdir, src],
                   check=True, stdout=subprocess.DEVNULL)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    build = os.path.abspath(sys.argv[1])
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.abspath(sys.argv[2]) if len(sys.argv) == 3 else os.path.join(top, "tests", "data", "sheets")
    soffice = shutil.which("soffice") or raise_missing("soffice (LibreOffice Calc)")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        # Calc's own settings in the temporary folder, apart from any running Calc.
        os.environ["HOME"] = tmp
        results = os.path.join(tmp, "formula_results.fods")
        with open(results, "w", encoding="utf-8") as fh:
            fh.write(formula_results_fods())
        demo = os.path.join(tmp, "demo")
        subprocess.run([os.path.join(build, "tools", "make_demo_data"), demo, "--size", "3"], check=True,
                       stdout=subprocess.DEVNULL)
        convert(soffice, os.path.join(demo, "desk_audit.xlsx"), "fods", tmp)
        vat = os.path.join(tmp, "demo_vat_formulas.fods")
        vat_as_formulas(os.path.join(tmp, "desk_audit.fods"), vat)
        for src in (results, vat):
            for to in ("xls", "xlsx"):
                convert(soffice, src, to, out)
    try:
        import xlrd
    except ImportError:
        return
    sheet = xlrd.open_workbook(os.path.join(out, "demo_vat_formulas.xls")).sheet_by_index(0)
    total = sum(sheet.cell_value(r, VAT_COL - 1) for r in range(1, sheet.nrows))
    print("demo_vat_formulas.xls: %d rows, VAT total %.2f as xlrd reads it" % (sheet.nrows - 1, total))


def raise_missing(what):
    raise SystemExit("%s is not installed" % what)


if __name__ == "__main__":
    main()
