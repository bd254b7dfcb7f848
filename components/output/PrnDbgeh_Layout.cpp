// Laying a data grid out on the pages of a virtual printer: rows are measured in one walk, split
// into page blocks and horizontal bands, then drawn block by block, band by band.
#include "PrnDbgeh.h"
#include "DBGridEhImpExp.h"
#include "PrintMeasuring.h"
#include "PrntsEh.h"
#include "PrViewEh.h"
#include "PrvFrmEh.h"

#include "components/dbgrid/DBGridEh.h"
#include "components/dbgrid/DBGridEh_Grouping.h"
#include "components/dbgrid/DBGridEh_TitleTree.h"
#include "components/dbgrid/DBGridEh_TreeElements.h"
#include "components/foundation/PlatformBridgeEh.h"
#include "components/foundation/ToolCtrlsEh.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/winapi/WinGdi.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <map>

namespace {
bool gMeasuredOnce = true;
}

void SetPrintTextsMeasuredOnce(bool On) { gMeasuredOnce = On; }
bool PrintTextsMeasuredOnce() { return gMeasuredOnce; }

namespace {

using namespace prnlayout;

int Nearest(double v) { return int(std::nearbyint(v)); }

// A header's, footer's or the print title's text as it is measured and printed: its lines, with
// no break after the last, empty lines before it included.
QString ColontitleText(TStrings* S)
{
    QString text = S->Text();
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

UINT AlignFlags(TAlignment a)
{
    switch (a) {
    case taRightJustify: return DT_RIGHT;
    case taCenter: return DT_CENTER;
    default: return DT_LEFT;
    }
}

class TGridPrintRun {
public:
    TGridPrintRun(TPrintDBGridEh* Owner, TDBGridEh* Grid, TVirtualPrinter* Printer)
        : P(Owner), G(Grid), V(Printer), DS(Grid->DataSource()->DataSet())
    {
    }
    void Run();

private:
    void SetFont(TFont* Font);
    void SetUpCanvas();
    int TextHeight(const QString& Text, int Width, bool Wrap);
    // Geometry is laid out left to right; these mirror it within the page for a right-to-left
    // grid as they draw.
    TRect Mirror(const TRect& R) const;
    // Grid lines are collected while a block is drawn and stroked at once.
    void AddLine(int AX, int AY, int BX, int BY);
    void StrokeLines();
    void DrawText(const TRect& R, const QString& Text, UINT Flags, int HMargin, int VMargin);
    void Fill(const TRect& R, TColor Color);
    // An image of the list at the print's scale, shrunk into R when larger, centred in it.
    void DrawImage(TCustomImageList* Images, int Index, const TRect& R);
    // The picture held by the column's graphic field (none when empty or not a picture).
    std::unique_ptr<TPicture> Picture(TColumnEh* Col);
    TSize PictureSize(TPicture* Pic, int Width) const;
    int ImageHeight(TColumnEh* Col) const;
    // A cell as the grid's and the column's cell events leave it; without events, the column's
    // own look, with its image and check box asked of it where they are drawn.
    struct TCellLook {
        QString Text;
        TFont* Font = nullptr;
        TColor Color = clWhite;
        TAlignment Alignment = taLeftJustify;
        bool Events = false;
        int ImageIndex = -1;
        TCheckBoxState Checkbox = cbUnchecked;
    };
    TCellLook DataLook(TColumnEh* Col);
    // A grid footer cell as the footer-parameter event leaves it.
    TCellLook FooterLook(int Row, int Col);
    // A font equal to Font kept for the whole run: the events hand out their own copies.
    TFont* KeptFont(const TFont& Font);
    void DrawDataCell(TColumnEh* Col, const TRect& Cell, const TCellLook& Look, bool Repeated, bool Stretch);
    // The levels drawn before the text in the grid's first visible column (0 elsewhere): a
    // table shown as a tree, the level of the current record, with the tree's lines and boxes;
    // a grouped grid, the record's indent, one box a level, with the lines between them.
    int TreeLevel(TColumnEh* Col);
    int TreeBoxWidth() const { return Nearest(TreeLevelWidthEh * SX * Fit); }
    void DrawTreeElements(const TRect& Area, int Level);
    void AddIndentLines(int Left, int Top, int Bottom, int Levels);
    // Of a grouped row's indent boxes, those whose groups go on below it: no line under them.
    int ContinuingBoxes(int Row, int Boxes) const;
    int MeasureDataRow();
    TGroupDataTreeNodeEh* Node(int Row) const { return Tree ? Tree->GetFlatVisibleItem(Row) : nullptr; }
    QString GroupFooterText(TGroupDataTreeNodeEh* N, TColumnEh* Col, TGridDataGroupFooterColumnItemEh** Item);
    void AddToTotals();
    // Grouped, the totals are of every record the groups hold, folded ones too, as on the
    // screen; only the records shown print.
    void AddGroupedTotals();
    QString FooterText(int Row, int Col);
    void DrawColontitle(TPageColontitle* C, const TRect& R, bool Header);
    void DrawColontitles();
    // The component's title, centred over the rectangle.
    void DrawPrintTitle(const TRect& R);
    // Row-panel mode: each row is the grid's panel of cells, titles likewise, on one band.
    int Panel(int ScreenPixels) const { return Nearest(ScreenPixels * SX * Fit); }
    int DrawPanelBlock(int FirstRow, int Rows, int Top);
    // Draws a page block on one band from Top (below the page header) on; the block's height.
    int DrawBand(int FirstCol, int LastCol, int FirstRow, int Rows, int Top);
    // What the grid's selection picks: the columns and, outside group mode, the records.
    void PickColumns(TDBGridEhSelectionType Type);
    void PickRecords(TDBGridEhSelectionType Type);
    // Optimal widths: every printed text (records, group rows, group and grid footers, title
    // words) is a need over the columns it is drawn across; the widest few of each span are
    // kept, so the widths can be worked out again once the fonts are scaled to the page.
    struct TWidthNeed {
        QString Text;
        TFont* Font = nullptr;
        double Extra = 0;   // room beside the text at full scale (images, indents)
        int Measured = 0;   // at full scale
    };
    int NeedWidth(const TWidthNeed& N);
    // Texts measured at the current scale on the current canvas: a text repeated over the rows
    // (a status, a branch, a counterparty, a date) is measured once. Widths are kept by font,
    // heights by printed column (its font and width). A store that fills up starts afresh, so a
    // column of distinct texts holds no more than a page of them.
    struct TMeasured {
        QHash<QString, int> Known;
        int Width = -1;   // of the column, for heights
        bool Wrap = false;
        int Find(const QString& Text) const { return Known.value(Text, -1); }
        void Keep(const QString& Text, int Value)
        {
            constexpr qsizetype kMost = 1 << 13;
            if (Known.size() >= kMost)
                Known.clear();
            Known.insert(Text, Value);
        }
    };
    void CheckMeasured();
    // One of the fonts equal to Font, so that columns in the same face share their texts, and
    // the canvas keeps its font while they are measured one after another.
    TFont* SameFont(TFont* Font);
    void MeasureIn(TFont* Font);
    int MeasuredWidth(TFont* Font, const QString& Text);
    int LineHeight(TFont* Font);
    int CellTextHeight(size_t Col, TFont* Font, const QString& Text, int Width, bool Wrap);
    // The text stays on one line when broken into lines Room wide.
    bool OneLine(TFont* Font, const QString& Text, int Room);
    // A cell's text keeps at least a fifth of a line's height from its sides, so the texts
    // of neighbouring cells stay apart as words, also once the print is scaled down.
    int CellMargin(int Scaled);
    void AddNeed(int First, int Last, const QString& Text, TFont* Font, double Extra = 0);
    void AddDataNeeds();
    // The walk over every printed row; false when the job was stopped meanwhile.
    bool MeasureWidths();
    // Widths that hold every need at the current scale.
    void ApplyNeeds();
    // Every so many rows of a walk before the first page: the progress shown, the window's
    // messages processed; false once the job is stopped.
    bool Step(int Done, int Total, const QString& Stage);
    // Lays a formatted text out from the position Y below the page header on, breaking pages
    // where a piece ends before the text does; Y becomes where it ended. The page breaks made
    // (or, when not rendering, that would be made).
    int RichText(TCustomRichEdit* Edit, int& Y, bool Render);
    void NewPage();
    // Multi-level titles: the tree over the printed columns, its heights and its drawing.
    void BuildTitleTree();
    int NodeTextHeight(THeadTreeNode* N);
    int RingHeight(THeadTreeNode* First);
    void DrawTitleRing(THeadTreeNode* First, int Y, int Avail, int FirstCol, int LastCol, int X0, int BandW);

    TPrintDBGridEh* P;
    TDBGridEh* G;
    TVirtualPrinter* V;
    TDataSet* DS;
    TCanvas* C = nullptr;
    std::vector<TColumnEh*> Cols;
    std::vector<TBookmark> Marks;   // the printed records, in order (outside group mode)
    std::vector<int> Widths;
    std::vector<int> BandEnds;
    std::vector<int> Heights;   // data rows, then footer rows
    TFooterValues Totals;       // footer row x column
    // The grid's own texts of the other footers, footer row x column, as the screen showed
    // them before the print moved the cursor: a field value footer shows the current record.
    std::vector<QString> GridFooterTexts;
    std::vector<TPoint> LinePoints;
    std::vector<DWORD> LineCounts;
    int DataRows = 0;
    int FooterRows = 0;        // the column footers
    int GroupFooterRows = 0;   // the whole data's group footers, printed ahead of them
    double SX = 1, SY = 1;
    int PpiX = 600, PpiY = 600;
    TPageRect Page;
    int LW = 1, HM = 0, VM = 0;
    int HeaderH = 0, FooterH = 0, TitleH = 0, PrintTitleH = 0;
    int GridW = 0;
    double Fit = 1;   // below 1 when the whole grid is scaled down to the page width
    bool RowPanel = false;  // rows printed as the grid's row panel
    bool RTL = false;       // columns mirrored within the page
    bool RTLReading = false;
    TPrintMacrosEh Macros;
    TGridGroupDataTreeEh* Tree = nullptr;   // set in group mode
    std::unique_ptr<THeadTreeNode> Head;    // set when the grid shows multi-level titles
    std::map<THeadTreeNode*, std::pair<int, int>> NodeCols;   // first and last printed column
    std::map<std::pair<int, int>, std::vector<TWidthNeed>> Needs;   // by first and last column
    bool Summed = false;   // the footer totals were summed by the width walk
    std::map<TFont*, TMeasured> TextWidths;
    std::map<TFont*, int> LineHeights;
    std::vector<TMeasured> CellHeights;   // by printed column
    std::map<TFont*, TFont*> SameFonts;
    TCanvas* MeasuredOn = nullptr;
    double MeasuredAt = 1;
    int MeasuredPpi = -1;
    TFont* FontSet = nullptr;   // the font SetFont last put on the canvas
    bool WrapRows = false;      // data rows are more than a line high: their texts wrap
    std::vector<std::unique_ptr<TFont>> KeptFonts;
    TColCellParamsEh CellParams;
};

void TGridPrintRun::BuildTitleTree()
{
    std::vector<THeadLeafSourceEh> sources;
    for (size_t i = 0; i < Cols.size(); ++i) {
        THeadLeafSourceEh s;
        s.Text = Cols[i]->Title()->Caption();
        s.Width = Widths[i];
        s.Column = Cols[i];
        sources.push_back(s);
    }
    Head.reset(THeadTreeNode::CreateText(QString(), 0, 0));
    TLeafFieldArrEh leaves;
    BuildHeadTreeEh(Head.get(), sources, leaves);
    for (size_t i = 0; i < leaves.size(); ++i)
        for (THeadTreeNode* n = leaves[i].FLeaf; n && n != Head.get(); n = n->Host) {
            auto [it, fresh] = NodeCols.try_emplace(n, int(i), int(i));
            if (!fresh)
                it->second.second = int(i);
        }
}

int TGridPrintRun::NodeTextHeight(THeadTreeNode* N)
{
    const auto [first, last] = NodeCols[N];
    int w = 0;
    for (int c = first; c <= last; ++c)
        w += Widths[size_t(c)];
    // A leaf in its column's title font, a shared header in the grid's.
    SetFont(N->Child ? G->TitleFont() : Cols[size_t(first)]->Title()->Font());
    return TextHeight(N->Text, w - Nearest(4 * SX), true) + 2 * VM;
}

int TGridPrintRun::RingHeight(THeadTreeNode* First)
{
    int h = 0;
    THeadTreeNode* n = First;
    do {
        h = std::max(h, NodeTextHeight(n) + (n->Child ? RingHeight(n->Child) : 0));
        n = n->Next;
    } while (n && n != First);
    return h;
}

void TGridPrintRun::DrawTitleRing(THeadTreeNode* First, int Y, int Avail, int FirstCol, int LastCol, int X0,
                                  int BandW)
{
    const int room = Page.Right - Page.Left;
    // Columns left of the band lie left of its start, so a header cut by the band keeps its
    // caption where it would be over its whole width.
    auto colX = [&](int c) {
        int x = X0;
        for (int k = FirstCol; k < c; ++k)
            x += std::min(Widths[size_t(k)], room);
        for (int k = c; k < FirstCol; ++k)
            x -= std::min(Widths[size_t(k)], room);
        return x;
    };
    const bool colored = P->Options().Contains(pghColored);
    THeadTreeNode* n = First;
    do {
        const auto [a, b] = NodeCols[n];
        const int own = n->Child ? std::min(NodeTextHeight(n), Avail) : Avail;
        if (b >= FirstCol && a <= LastCol) {
            const TRect whole(colX(a), Y, colX(b + 1), Y + own);
            const TRect cut(std::max(whole.Left, X0), Y, std::min(whole.Right, X0 + BandW), Y + own);
            if (colored)
                Fill(cut, G->FixedColor());
            SetFont(n->Child ? G->TitleFont() : Cols[size_t(a)]->Title()->Font());
            const int th = TextHeight(n->Text, whole.Width() - 2 * HM, true);
            const int top = Y + std::max(0, (own - th) / 2 - VM);
            const int saved = SaveDC(C->Handle());
            const TRect clip = Mirror(cut);
            IntersectClipRect(C->Handle(), clip.Left, clip.Top, clip.Right, clip.Bottom);
            DrawText(TRect(whole.Left, top, whole.Right, Y + own), n->Text, DT_CENTER | DT_WORDBREAK, HM, VM);
            RestoreDC(C->Handle(), saved);
            if (whole.Right <= X0 + BandW)
                AddLine(whole.Right, Y, whole.Right, Y + own);
            AddLine(cut.Left, Y + own, cut.Right, Y + own);
            if (n->Child)
                DrawTitleRing(n->Child, Y + own, Avail - own, FirstCol, LastCol, X0, BandW);
        }
        n = n->Next;
    } while (n && n != First);
}

void TGridPrintRun::SetFont(TFont* Font)
{
    FontSet = Font;
    C->Font()->Assign(Font);
    if (!P->PrintFontName().isEmpty())
        C->Font()->SetName(P->PrintFontName());
    if (Fit < 1)
        C->Font()->SetHeight(std::min(-1, Nearest(C->Font()->GetHeight() * Fit)));
}

void TGridPrintRun::SetUpCanvas()
{
    C = V->Canvas();
    C->Pen()->SetWidth(LW);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsClear);
    C->Brush()->SetColor(clWhite);
    SetFont(G->Font());
}

int TGridPrintRun::TextHeight(const QString& Text, int Width, bool Wrap)
{
    TRect r(0, 0, std::max(Width, 1), 0);
    const QString t = Text.isEmpty() ? QStringLiteral(" ") : Text;
    ::DrawText(C->Handle(), t, -1, r, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (Wrap ? UINT(DT_WORDBREAK) : 0u));
    return r.Height();
}

TRect TGridPrintRun::Mirror(const TRect& R) const
{
    if (!RTL)
        return R;
    const int sum = Page.Left + Page.Right;
    return TRect(sum - R.Right, R.Top, sum - R.Left, R.Bottom);
}

void TGridPrintRun::AddLine(int AX, int AY, int BX, int BY)
{
    if (RTL) {
        AX = Page.Left + Page.Right - AX;
        BX = Page.Left + Page.Right - BX;
    }
    LinePoints.push_back(TPoint(AX, AY));
    LinePoints.push_back(TPoint(BX, BY));
    LineCounts.push_back(2);
}

void TGridPrintRun::StrokeLines()
{
    C->PolyPolyline(LinePoints.data(), LineCounts.data(), int(LineCounts.size()));
    LinePoints.clear();
    LineCounts.clear();
}

void TGridPrintRun::DrawText(const TRect& R, const QString& Text, UINT Flags, int HMargin, int VMargin)
{
    TRect r = Mirror(TRect(R.Left + HMargin, R.Top + VMargin, R.Right - HMargin, R.Bottom - VMargin));
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    if (RTL && !(Flags & DT_CENTER))
        Flags ^= DT_RIGHT;
    if (RTLReading)
        Flags |= DT_RTLREADING;
    ::DrawText(C->Handle(), Text, -1, r, Flags | DT_NOPREFIX | DT_EXPANDTABS);
}

void TGridPrintRun::Fill(const TRect& R, TColor Color)
{
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color);
    C->FillRect(Mirror(R));
    C->Brush()->SetStyle(bsClear);
}

void TGridPrintRun::DrawImage(TCustomImageList* Images, int Index, const TRect& R)
{
    if (!Images || Index < 0 || Index >= Images->Count() || R.Width() <= 0 || R.Height() <= 0)
        return;
    double w = Images->Width() * SX * Fit, h = Images->Height() * SY * Fit;
    const double shrink = std::min({1.0, R.Width() / w, R.Height() / h});
    const int iw = std::max(1, Nearest(w * shrink)), ih = std::max(1, Nearest(h * shrink));
    const TRect box = Mirror(R);
    Images->DrawEx(C->Handle(), Index, box.Left + (box.Width() - iw) / 2, box.Top + (box.Height() - ih) / 2, iw, ih,
                   CLR_NONE, CLR_NONE, ILD_TRANSPARENT);
}

std::unique_ptr<TPicture> TGridPrintRun::Picture(TColumnEh* Col)
{
    std::unique_ptr<TPicture> pic;
    try {
        pic = G->GetPictureFromBlob(Col->Field());
    } catch (const EInvalidGraphic&) {
        // A blob that is no picture prints an empty cell, as a broken one shows nothing.
        return nullptr;
    }
    if (!pic || !pic->HasImage())
        return nullptr;
    return pic;
}

TSize TGridPrintRun::PictureSize(TPicture* Pic, int Width) const
{
    // At the print's scale when it fits the column, otherwise narrowed keeping its proportions.
    const double w = Pic->Width() * SX * Fit, h = Pic->Height() * SY * Fit;
    const double shrink = w > Width && w > 0 ? std::max(0.0, Width / w) : 1.0;
    return TSize(Nearest(w * shrink), Nearest(h * shrink));
}

int TGridPrintRun::ImageHeight(TColumnEh* Col) const
{
    TCustomImageList* images = Col->ImageList();
    if (!images || (Col->GetBarType() != ctKeyImageList && !Col->ShowImageAndText()))
        return 0;
    return Nearest((images->Height() + 4) * SY * Fit);
}

TFont* TGridPrintRun::KeptFont(const TFont& Font)
{
    for (const std::unique_ptr<TFont>& kept : KeptFonts)
        if (kept->Equals(&Font) && kept->PixelsPerInch == Font.PixelsPerInch)
            return kept.get();
    KeptFonts.push_back(std::make_unique<TFont>());
    KeptFonts.back()->Assign(const_cast<TFont*>(&Font));
    KeptFonts.back()->PixelsPerInch = Font.PixelsPerInch;
    return KeptFonts.back().get();
}

TGridPrintRun::TCellLook TGridPrintRun::DataLook(TColumnEh* Col)
{
    TCellLook look;
    look.Alignment = Col->Alignment();
    look.Color = Col->Color();
    look.Text = Col->DisplayText();
    if (!G->OnGetCellParams && !Col->OnGetCellParams()) {
        look.Font = Col->Font();
        return look;
    }
    TFont font;
    font.Assign(Col->Font());
    font.PixelsPerInch = Col->Font()->PixelsPerInch;
    TColCellParamsEh& p = CellParams;
    p.FRow = -1;
    p.FCol = -1;
    p.FState = TGridDrawState();
    p.FFont = &font;
    p.FBackground = look.Color;
    p.FAlignment = look.Alignment;
    p.FImageIndex = Col->GetImageIndex();
    p.FText = look.Text;
    p.FCheckboxState = Col->CheckboxState();
    if (G->OnGetCellParams) {
        TColor color = look.Color;
        G->OnGetCellParams(G, Col, &font, color, TGridDrawState());
        p.FBackground = color;
    }
    Col->GetColCellParams(false, &p);
    look.Text = p.FText;
    look.Font = KeptFont(font);
    look.Color = p.FBackground;
    look.Alignment = p.FAlignment;
    look.Events = true;
    look.ImageIndex = p.FImageIndex;
    look.Checkbox = p.FCheckboxState;
    p.FFont = nullptr;
    return look;
}

int TGridPrintRun::TreeLevel(TColumnEh* Col)
{
    if (Col != G->FirstVisibleColumn())
        return 0;
    if (Tree)
        return G->ExtraFirstColumnWidth() / TreeLevelWidthEh;
    if (!G->HasIntMemTable() || !G->IntMemTable()->GetViewAsTreeList())
        return 0;
    return std::max(0, G->IntMemTable()->GetTreeNodeLevel());
}

int TGridPrintRun::ContinuingBoxes(int Row, int Boxes) const
{
    TGroupDataTreeNodeEh* next = Row + 1 < DataRows ? Node(Row + 1) : nullptr;
    return std::min(next ? std::max(1, next->Level()) : 1, Boxes + 1) - 1;
}

void TGridPrintRun::AddIndentLines(int Left, int Top, int Bottom, int Levels)
{
    for (int i = 1; i <= Levels; ++i)
        AddLine(Left + i * TreeBoxWidth(), Top, Left + i * TreeBoxWidth(), Bottom);
}

void TGridPrintRun::DrawTreeElements(const TRect& Area, int Level)
{
    const bool lines = G->TreeViewParams()->ShowTreeLines();
    const TTreeViewGlyphStyleEh style = G->TreeViewParams()->GetActualGlyphStyle();
    const int w = TreeBoxWidth();
    for (int i = 1; i <= Level; ++i) {
        const TRect box(Area.Left + (i - 1) * w, Area.Top, std::min(Area.Left + i * w, Area.Right), Area.Bottom);
        const int kind = TreeElementKindEh(G->IntMemTable(), i, lines, false);
        if (kind >= 0 && box.Right > box.Left)
            DrawTreeViewGlyph(C, Mirror(box), kind, 0, SX * Fit, SY * Fit, RTL, true, style);
    }
}

void TGridPrintRun::DrawDataCell(TColumnEh* Col, const TRect& Cell, const TCellLook& Look, bool Repeated, bool Stretch)
{
    // The tree's elements first; the cell's content after them.
    TRect R = Cell;
    if (const int level = TreeLevel(Col)) {
        R.Left = std::min(R.Left + level * TreeBoxWidth(), R.Right);
        if (Tree)
            AddIndentLines(Cell.Left, Cell.Top, Cell.Bottom, std::min(level, Cell.Width() / std::max(1, TreeBoxWidth())));
        else
            DrawTreeElements(TRect(Cell.Left, Cell.Top, R.Left, Cell.Bottom), level);
    }
    const TAxisBarEhType kind = Col->GetBarType();
    const int imageIndex = Repeated ? -1 : Look.Events ? Look.ImageIndex : Col->GetImageIndex();
    const TRect inner(R.Left + HM, R.Top + VM, R.Right - HM, R.Bottom - VM);
    if (kind == ctCheckboxes) {
        // The box, not its value's text, centred and scaled like the screen's.
        const int side = std::max(1, std::min({Nearest(13 * SX * Fit), inner.Width(), inner.Height()}));
        const int bx = R.Left + (R.Width() - side) / 2, by = R.Top + (R.Height() - side) / 2;
        DrawCheckBoxGlyph(C->Handle(), Mirror(TRect(bx, by, bx + side, by + side)),
                          Look.Events ? Look.Checkbox : Col->CheckboxState(), true, false,
                          true, true);
        return;
    }
    if (kind == ctKeyImageList) {
        DrawImage(Col->ImageList(), imageIndex, inner);
        return;
    }
    if (kind == ctGraphicData) {
        std::unique_ptr<TPicture> pic = Repeated ? nullptr : Picture(Col);
        if (!pic)
            return;
        TSize size = PictureSize(pic.get(), inner.Width());
        if (size.cy > inner.Height() && size.cy > 0) {
            size.cx = int(int64_t(size.cx) * std::max(0, inner.Height()) / size.cy);
            size.cy = std::max(0, inner.Height());
        }
        if (size.cx <= 0 || size.cy <= 0)
            return;
        const int x = inner.Left + (inner.Width() - size.cx) / 2, y = inner.Top + (inner.Height() - size.cy) / 2;
        C->StretchDraw(Mirror(TRect(x, y, x + size.cx, y + size.cy)), pic->Graphic());
        return;
    }
    TRect text = R;
    if (Col->ImageList() && Col->ShowImageAndText()) {
        // The image at the left, the text a little further right.
        const int boxW = int((Col->ImageList()->Width() + 4) * SY * Fit);
        const TRect box(inner.Left, inner.Top, std::min(inner.Left + boxW, inner.Right), inner.Bottom);
        DrawImage(Col->ImageList(), imageIndex, box);
        text.Left = box.Right + int(SY * Fit) - HM;
    }
    DrawText(text, Repeated ? QString() : Look.Text,
             AlignFlags(Look.Alignment) | (Stretch ? UINT(DT_WORDBREAK) : UINT(DT_SINGLELINE | DT_END_ELLIPSIS)), HM,
             VM);
}

int TGridPrintRun::MeasureDataRow()
{
    const bool stretch = P->Options().Contains(pghRowAutoStretch);
    int h = 0;
    for (size_t i = 0; i < Cols.size(); ++i) {
        TColumnEh* col = Cols[i];
        const TAxisBarEhType kind = col->GetBarType();
        h = std::max(h, ImageHeight(col));
        if (kind == ctGraphicData) {
            if (std::unique_ptr<TPicture> pic = Picture(col))
                h = std::max(h, PictureSize(pic.get(), Widths[i] - 2 * HM).cy + 2 * VM);
            continue;
        }
        if (kind == ctKeyImageList || kind == ctCheckboxes)
            continue;
        int width = Widths[i] - 2 * HM - TreeLevel(col) * TreeBoxWidth();
        if (col->ImageList() && col->ShowImageAndText())
            width -= int((col->ImageList()->Width() + 4) * SY * Fit) + int(SY * Fit);
        const TCellLook look = DataLook(col);
        h = std::max(h, CellTextHeight(i, look.Font, look.Text, width, stretch) + 2 * VM);
    }
    return h;
}

QString TGridPrintRun::GroupFooterText(TGroupDataTreeNodeEh* N, TColumnEh* Col,
                                       TGridDataGroupFooterColumnItemEh** Item)
{
    TGridDataGroupFooterEh* footer = N->DataGroupFooter();
    const int idx = footer->ColumnItems()->ItemIndexByColumn(Col);
    *Item = idx >= 0 ? footer->ColumnItems()->Items(idx) : nullptr;
    return *Item ? (*Item)->ConvertToDisplayText((*Item)->AggrValue(N)) : QString();
}

void TGridPrintRun::AddToTotals() { G->SumList()->AccumulateFooterValues(Cols, FooterRows, Totals); }

void TGridPrintRun::AddGroupedTotals()
{
    IMemTableEh* table = G->IntMemTable();
    for (TGroupDataTreeNodeEh* n = Tree->GetFirst(); n && table; n = Tree->GetNext(n)) {
        const int row = n->NodeType() == dntDataSetRecordEh ? n->DataSetRecordViewNo() : -1;
        if (row < 0)
            continue;
        TInstantReadGuardEh read(table, row);
        AddToTotals();
    }
}

QString TGridPrintRun::FooterText(int Row, int Col)
{
    TColumnFooterEh* f = Cols[size_t(Col)]->UsedFooter(Row);
    QString text;
    if (f->ValueType() == fvtSum || f->ValueType() == fvtCount)
        G->FooterTotalText(Row, Cols[size_t(Col)], Totals[size_t(Row) * Cols.size() + size_t(Col)], text);
    else
        text = GridFooterTexts[size_t(Row) * Cols.size() + size_t(Col)];
    return text;
}

TGridPrintRun::TCellLook TGridPrintRun::FooterLook(int Row, int Col)
{
    TColumnEh* col = Cols[size_t(Col)];
    TColumnFooterEh* f = col->UsedFooter(Row);
    TCellLook look;
    look.Text = FooterText(Row, Col);
    look.Font = f->Font();
    look.Color = f->Color();
    look.Alignment = f->Alignment();
    if (!G->OnGetFooterParams)
        return look;
    TFont font;
    font.Assign(f->Font());
    font.PixelsPerInch = f->Font()->PixelsPerInch;
    G->OnGetFooterParams(G, col->Index(), Row, col, &font, look.Color, look.Alignment, TGridDrawState(), look.Text);
    look.Font = KeptFont(font);
    return look;
}

void TGridPrintRun::DrawColontitle(TPageColontitle* T, const TRect& R, bool Header)
{
    if (R.Height() <= 0)
        return;
    SetFont(T->Font());
    const std::pair<TStrings*, UINT> texts[] = {
        {T->LeftText(), DT_LEFT}, {T->CenterText(), DT_CENTER}, {T->RightText(), DT_RIGHT}};
    for (const auto& [s, align] : texts) {
        if (s->Count() == 0)
            continue;
        const QString text = Macros.Apply(ColontitleText(s));
        TRect r = R;
        // A footer's lines end at its bottom, each on a line of its own.
        if (!Header)
            r.Top = R.Bottom - TextHeight(text, R.Width(), false);
        const UINT side = RTL && align != UINT(DT_CENTER) ? (align ^ DT_RIGHT) : align;
        ::DrawText(C->Handle(), text, -1, r, side | DT_TOP | DT_NOPREFIX | DT_NOCLIP | (RTLReading ? UINT(DT_RTLREADING) : 0u));
    }
    if (T->LineType() == pcltNon)
        return;
    const int at = Header ? R.Bottom - PpiY / 20 : R.Top + PpiY / 20;
    C->MoveTo(R.Left, at);
    C->LineTo(R.Right, at);
    if (T->LineType() == pcltDoubleLine) {
        const int second = Header ? at - PpiY / 30 : at + PpiY / 30;
        C->MoveTo(R.Left, second);
        C->LineTo(R.Right, second);
    }
}

void TGridPrintRun::DrawColontitles()
{
    Macros.Page = V->PageNumber();
    DrawColontitle(P->PageHeader(), TRect(Page.Left, Page.Top, Page.Right, Page.Top + HeaderH), true);
    DrawColontitle(P->PageFooter(), TRect(Page.Left, Page.Bottom - FooterH, Page.Right, Page.Bottom), false);
}

void TGridPrintRun::DrawPrintTitle(const TRect& R)
{
    SetFont(G->TitleFont());
    DrawText(R, P->Substituted(ColontitleText(P->Title())), DT_CENTER | DT_WORDBREAK, HM, VM);
}

void TGridPrintRun::NewPage()
{
    V->NewPage();
    SetUpCanvas();
    DrawColontitles();
}

int TGridPrintRun::RichText(TCustomRichEdit* Edit, int& Y, bool Render)
{
    if (!Edit || Edit->Lines()->Count() == 0)
        return 0;
    GETTEXTLENGTHEX length;
    length.flags = GTL_DEFAULT;
    length.codepage = 1200;
    const int end = int(Edit->Perform(EM_GETTEXTLENGTHEX, WPARAM(&length), 0));
    const int top = Page.Top + HeaderH, bottom = Page.Bottom - FooterH;
    FORMATRANGE range;
    range.chrg.cpMin = 0;
    range.chrg.cpMax = -1;
    int breaks = 0;
    Edit->Perform(EM_FORMATRANGE, 0, 0);
    auto clear = Finally([Edit] { Edit->Perform(EM_FORMATRANGE, 0, 0); });
    for (;;) {
        if (Render && V->Aborted())
            return breaks;
        HDC dc = C->Handle();
        const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
        auto twipsX = [dpiX](int px) { return int(int64_t(px) * 1440 / dpiX); };
        auto twipsY = [dpiY](int px) { return int(int64_t(px) * 1440 / dpiY); };
        range.hdc = range.hdcTarget = dc;
        range.rcPage = TRect(0, 0, twipsX(V->PageWidth()), twipsY(V->PageHeight()));
        range.rc = TRect(twipsX(Page.Left), twipsY(top + Y), twipsX(Page.Right), twipsY(bottom));
        const int next = int(Edit->Perform(EM_FORMATRANGE, Render ? 1 : 0, LPARAM(&range)));
        const int height = int(int64_t(range.rc.Bottom - range.rc.Top) * dpiY / 1440);
        if (next < end && next > range.chrg.cpMin) {
            // The rest goes on at the top of the next page.
            ++breaks;
            if (Render)
                NewPage();
            Y = 0;
            range.chrg.cpMin = next;
            continue;
        }
        Y += height;
        return breaks;
    }
}

int TGridPrintRun::DrawPanelBlock(int FirstRow, int Rows, int Top)
{
    const int start = Page.Top + HeaderH + Top;
    const int x0 = Page.Left + LW;
    const int panelW = Panel(G->RowPanelMasterCellWidth());
    const int bottom = Page.Bottom - FooterH;
    const bool colored = P->Options().Contains(pghColored);
    // A panel's cells at their places, each with its right and bottom edge; Data picks the
    // data cell's place, which a grouped first column narrows.
    auto panel = [&](int Y, int H, bool Data, const std::function<void(TColumnEh*, const TRect&)>& Cell) {
        for (TColumnEh* col : Cols) {
            const TColumnEhInRowPanelPlacement& pl = col->InRowPanelPlacement();
            const int left = Data ? pl.DataCellLeft : pl.Left, width = Data ? pl.DataCellWidth : pl.Width;
            if (width <= 0)
                continue;
            const int cellBottom = pl.Top + pl.Height + 1;
            TRect r(x0 + Panel(left), Y + Panel(pl.Top), x0 + Panel(left + width), std::min(Y + H, Y + Panel(cellBottom)));
            if (r.Top >= Y + H)
                continue;
            Cell(col, r);
            AddLine(r.Right, r.Top, r.Right, r.Bottom);
            AddLine(r.Left, r.Bottom, r.Right, r.Bottom);
        }
        AddLine(x0, Y, x0, Y + H);
        AddLine(x0, Y + H, x0 + panelW, Y + H);
    };
    int y = start;
    AddLine(x0, y, x0 + panelW, y);
    if (PrintTitleH > 0) {
        DrawPrintTitle(TRect(x0, y, x0 + panelW, y + PrintTitleH));
        AddLine(x0, y, x0, y + PrintTitleH);
        AddLine(x0 + panelW, y, x0 + panelW, y + PrintTitleH);
        y += PrintTitleH;
        AddLine(x0, y, x0 + panelW, y);
    }
    panel(y, TitleH, false, [&](TColumnEh* col, const TRect& r) {
        if (colored)
            Fill(r, G->FixedColor());
        SetFont(col->Title()->Font());
        DrawText(r, col->Title()->Caption(), AlignFlags(col->Title()->Alignment()) | DT_WORDBREAK | DT_VCENTER, HM, VM);
    });
    y += TitleH;
    for (int i = 0; i < Rows; ++i) {
        const int row = FirstRow + i;
        const bool footer = row >= DataRows;
        const int h = std::min(Heights[size_t(row)], bottom - y);
        if (!footer)
            DS->GotoBookmark(Marks[size_t(row)]);
        panel(y, h, !footer, [&](TColumnEh* col, const TRect& r) {
            if (footer) {
                const int c = int(std::find(Cols.begin(), Cols.end(), col) - Cols.begin());
                const TCellLook f = FooterLook(row - DataRows, c);
                if (colored && f.Color != clWhite)
                    Fill(r, f.Color);
                SetFont(f.Font);
                DrawText(r, f.Text, AlignFlags(f.Alignment) | DT_SINGLELINE | DT_END_ELLIPSIS, HM, VM);
                return;
            }
            const TCellLook look = DataLook(col);
            if (colored && look.Color != clWhite)
                Fill(r, look.Color);
            SetFont(look.Font);
            const bool wrap = col->WordWrap() && col->InRowLineHeight() > 1;
            DrawDataCell(col, r, look, false, wrap || P->Options().Contains(pghRowAutoStretch));
        });
        y += h;
    }
    StrokeLines();
    return y - start;
}

int TGridPrintRun::DrawBand(int FirstCol, int LastCol, int FirstRow, int Rows, int Top)
{
    const bool colored = P->Options().Contains(pghColored);
    const int room = Page.Right - Page.Left;
    const int start = Page.Top + HeaderH + Top;
    int y = start;
    int bandW = 0;
    for (int c = FirstCol; c <= LastCol; ++c)
        bandW += std::min(Widths[size_t(c)], room);
    const int x0 = Page.Left + LW;


    // The print title across the whole printed width, this band's part of it shown.
    if (PrintTitleH > 0) {
        int before = 0, after = 0;
        for (int c = 0; c < FirstCol; ++c)
            before += Widths[size_t(c)];
        for (size_t c = size_t(LastCol) + 1; c < Widths.size(); ++c)
            after += Widths[c];
        DrawPrintTitle(TRect(x0 - before, y, x0 + bandW + after, y + PrintTitleH));
        AddLine(x0, y, x0 + bandW, y);
        y += PrintTitleH;
    }

    // Column titles, repeated on every page.
    int x = x0;
    AddLine(x0, y, x0 + bandW, y);
    AddLine(x0, y, x0, y + TitleH);
    if (Head && Head->Child)
        DrawTitleRing(Head->Child, y, TitleH, FirstCol, LastCol, x0, bandW);
    for (int c = FirstCol; c <= LastCol && !Head; ++c) {
        const int w = std::min(Widths[size_t(c)], room);
        TColumnEh* col = Cols[size_t(c)];
        const TRect r(x, y, x + w, y + TitleH);
        if (colored)
            Fill(r, G->FixedColor());
        SetFont(col->Title()->Font());
        DrawText(r, col->Title()->Caption(), AlignFlags(col->Title()->Alignment()) | DT_WORDBREAK | DT_VCENTER, HM, VM);
        AddLine(x + w, y, x + w, y + TitleH);
        x += w;
    }
    y += TitleH;
    AddLine(x0, y, x0 + bandW, y);

    const bool stretch = P->Options().Contains(pghRowAutoStretch);
    const int bottom = Page.Bottom - FooterH;
    // The previous row's texts, for columns that hide repeated values; a page starts afresh.
    std::vector<QString> lastTexts(Cols.size());
    bool havePrevious = false;
    for (int i = 0; i < Rows; ++i) {
        const int row = FirstRow + i;
        const bool footer = row >= DataRows;
        const int h = std::min(Heights[size_t(row)], bottom - y);
        if (!footer && !Tree)
            DS->GotoBookmark(Marks[size_t(row)]);
        x = x0;
        AddLine(x0, y, x0, y + h);
        TGroupDataTreeNodeEh* node = footer ? nullptr : Node(row);
        if (node && node->NodeType() == dntDataGroupEh) {
            havePrevious = false;
            // A group row runs across the band: in the first band the outer levels' lines, the
            // expand box and the text after it.
            const int levels = node->Level() - 1;
            int indent = levels * TreeBoxWidth();
            // An open group's box has no line under it: its records hang from it.
            int openFrom = x0, openTo = x0;
            if (FirstCol == 0) {
                AddIndentLines(x0, y, y + h, levels);
                const TRect box(x0 + indent, y, std::min(x0 + indent + TreeBoxWidth(), x0 + bandW), y + h);
                if (box.Right > box.Left)
                    DrawTreeViewGlyph(C, Mirror(box), node->Expanded() ? 3 : 7, 0, SX * Fit, SY * Fit, RTL, true,
                                      G->TreeViewParams()->GetActualGlyphStyle());
                if (node->Expanded() && G->DataGrouping()->ShiftFolldataGroupRow()) {
                    openFrom = box.Left;
                    openTo = box.Right;
                }
                indent += TreeBoxWidth();
            }
            SetFont(node->DataGroupLevel()->Font());
            DrawText(TRect(std::min(x0 + indent, x0 + bandW), y, x0 + bandW, y + h),
                     node->DataGroupLevel()->GetGroupRowText(node), DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS,
                     HM, VM);
            AddLine(x0 + bandW, y, x0 + bandW, y + h);
            y += h;
            const int from = FirstCol == 0 ? x0 + ContinuingBoxes(row, levels) * TreeBoxWidth() : x0;
            if (openFrom > from)
                AddLine(from, y, openFrom, y);
            AddLine(std::max(openTo, from), y, x0 + bandW, y);
            continue;
        }
        const bool record = node && node->NodeType() == dntDataSetRecordEh;
        if (record)
            G->InstantReadRecordEnter(row);
        auto leave = Finally([this, record] {
            if (record)
                G->InstantReadRecordLeave();
        });
        for (int c = FirstCol; c <= LastCol; ++c) {
            const int w = std::min(Widths[size_t(c)], room);
            TColumnEh* col = Cols[size_t(c)];
            const TRect r(x, y, x + w, y + h);
            TColor bg = clWhite;
            QString text;
            TAlignment align = taLeftJustify;
            TCellLook look;
            TGroupDataTreeNodeEh* groupFooter = node && node->NodeType() == dntDataGroupFooterEh ? node : nullptr;
            if (footer && row - DataRows < GroupFooterRows)
                groupFooter = G->DataGroupFooterNode(row - DataRows);
            const bool dataCell = !footer && !groupFooter;
            bool repeated = false;
            if (groupFooter) {
                TGridDataGroupFooterColumnItemEh* item = nullptr;
                text = GroupFooterText(groupFooter, col, &item);
                SetFont(item ? item->Font() : groupFooter->DataGroupFooter()->Font());
                if (colored)
                    bg = item ? item->Color() : groupFooter->DataGroupFooter()->Color();
                align = item ? item->Alignment() : taRightJustify;
            } else if (footer) {
                look = FooterLook(row - DataRows - GroupFooterRows, c);
                SetFont(look.Font);
                if (colored)
                    bg = look.Color;
                text = look.Text;
                align = look.Alignment;
            } else {
                look = DataLook(col);
                SetFont(look.Font);
                if (colored)
                    bg = look.Color;
                repeated = col->HideDuplicates() && havePrevious && lastTexts[size_t(c)] == look.Text;
                lastTexts[size_t(c)] = look.Text;
            }
            if (bg != clWhite)
                Fill(r, bg);
            if (dataCell)
                DrawDataCell(col, r, look, repeated, stretch || WrapRows);
            else
                DrawText(r, text, AlignFlags(align) | (stretch ? UINT(DT_WORDBREAK) : UINT(DT_SINGLELINE | DT_END_ELLIPSIS)),
                         HM, VM);
            AddLine(x + w, y, x + w, y + h);
            x += w;
        }
        y += h;
        const int indent = record && FirstCol == 0 ? TreeLevel(Cols[0]) : 0;
        AddLine(x0 + ContinuingBoxes(row, indent) * TreeBoxWidth(), y, x0 + bandW, y);
        havePrevious = !footer && !(node && node->NodeType() == dntDataGroupFooterEh);
    }
    StrokeLines();
    return y - start;
}

void TGridPrintRun::PickColumns(TDBGridEhSelectionType Type)
{
    TDBGridColumnsEh* all = G->Columns();
    int first = 0, last = all->Count() - 1;
    if (Type == gstColumns) {
        TDBGridEhSelectionCols* picked = G->Selection()->Columns();
        for (int i = 0; i < picked->Count(); ++i)
            Cols.push_back(picked->Items(i));
        return;
    }
    if (Type == gstRectangle) {
        first = G->Selection()->Rect()->LeftCol();
        last = G->Selection()->Rect()->RightCol();
    }
    for (int i = std::max(0, first); i <= last && i < all->Count(); ++i)
        if (all->Items(i)->Visible())
            Cols.push_back(all->Items(i));
}

void TGridPrintRun::PickRecords(TDBGridEhSelectionType Type)
{
    if (Type == gstRecordBookmarks) {
        TBookmarkListEh* rows = G->Selection()->Rows();
        for (int i = 0; i < rows->Count(); ++i)
            Marks.push_back(rows->GetItem(i));
        return;
    }
    if (Type == gstRectangle) {
        Marks = G->Selection()->Rect()->ShownRecords();
        return;
    }
    for (DS->First(); !DS->Eof(); DS->Next())
        Marks.push_back(DS->GetBookmark());
}

int TGridPrintRun::CellMargin(int Scaled)
{
    SetFont(G->Font());
    return std::max(Scaled, (TextHeight(QStringLiteral("Wg"), 1000, false) + 4) / 5);
}

int TGridPrintRun::NeedWidth(const TWidthNeed& N)
{
    const int text = N.Text.isEmpty() ? 0 : MeasuredWidth(N.Font, N.Text);
    return text + int(std::ceil(N.Extra * Fit)) + 2 * HM;
}

void TGridPrintRun::CheckMeasured()
{
    // Fonts are scaled with Fit and sized for the canvas's resolution; the pages of a print
    // are canvases of one device, so a new page keeps what was measured.
    if (MeasuredOn != C) {
        MeasuredOn = C;
        FontSet = nullptr;
    }
    const int ppi = C->Font()->PixelsPerInch;
    if (MeasuredAt == Fit && MeasuredPpi == ppi)
        return;
    MeasuredAt = Fit;
    MeasuredPpi = ppi;
    TextWidths.clear();
    LineHeights.clear();
    CellHeights.clear();
}

TFont* TGridPrintRun::SameFont(TFont* Font)
{
    auto [it, fresh] = SameFonts.try_emplace(Font, Font);
    if (fresh)
        for (const auto& [font, same] : SameFonts)
            if (font != Font && same == font && font->Equals(Font) && font->PixelsPerInch == Font->PixelsPerInch) {
                it->second = font;
                break;
            }
    return it->second;
}

void TGridPrintRun::MeasureIn(TFont* Font)
{
    if (FontSet != Font)
        SetFont(Font);
}

int TGridPrintRun::MeasuredWidth(TFont* Font, const QString& Text)
{
    if (!gMeasuredOnce) {
        SetFont(Font);
        return C->TextWidth(Text);
    }
    CheckMeasured();
    Font = SameFont(Font);
    TMeasured& known = TextWidths[Font];
    int w = known.Find(Text);
    if (w < 0) {
        MeasureIn(Font);
        w = C->TextWidth(Text);
        known.Keep(Text, w);
    }
    return w;
}

int TGridPrintRun::LineHeight(TFont* Font)
{
    CheckMeasured();
    Font = SameFont(Font);
    auto [it, fresh] = LineHeights.try_emplace(Font, 0);
    if (fresh) {
        MeasureIn(Font);
        it->second = TextHeight(QStringLiteral("Wg"), 1000, false);
    }
    return it->second;
}

int TGridPrintRun::CellTextHeight(size_t Col, TFont* Font, const QString& Text, int Width, bool Wrap)
{
    // Heights are kept by column for its own font; a font an event gave is measured as it comes.
    if (!gMeasuredOnce || Font != Cols[Col]->Font()) {
        SetFont(Font);
        return TextHeight(Text, Width, Wrap);
    }
    CheckMeasured();
    if (CellHeights.size() < Cols.size())
        CellHeights.resize(Cols.size());
    TMeasured& known = CellHeights[Col];
    if (known.Width != Width || known.Wrap != Wrap) {
        known.Known.clear();
        known.Width = Width;
        known.Wrap = Wrap;
    }
    int h = known.Find(Text);
    if (h >= 0)
        return h;
    // A text is one line as the text breaks it when it is one paragraph and, from its start,
    // every run up to the end of a word fits: words break only at blanks and line breaks, and
    // the breaker measures the same runs (a run is measured as the whole text is).
    if (Wrap && OneLine(Font, Text, std::max(Width, 1))) {
        h = LineHeight(Font);
    } else {
        MeasureIn(SameFont(Font));
        h = TextHeight(Text, Width, Wrap);
    }
    known.Keep(Text, h);
    return h;
}

bool TGridPrintRun::OneLine(TFont* Font, const QString& Text, int Room)
{
    if (Text.isEmpty() || Text.contains(u'\n') || Text.contains(u'\r') || Text.contains(u'\t'))
        return false;
    for (qsizetype end = 0; end < Text.size();) {
        while (end < Text.size() && Text[end] == u' ')
            ++end;
        while (end < Text.size() && Text[end] != u' ')
            ++end;
        if (MeasuredWidth(Font, end == Text.size() ? Text : Text.left(end)) > Room)
            return false;
    }
    return true;
}

void TGridPrintRun::AddNeed(int First, int Last, const QString& Text, TFont* Font, double Extra)
{
    // Texts within a few hundredths of the widest may overtake it once the fonts are scaled,
    // as glyph widths round at each size; narrower ones never do.
    constexpr int kKept = 8;
    TWidthNeed n{Text, Font, Extra, 0};
    n.Measured = NeedWidth(n);
    std::vector<TWidthNeed>& kept = Needs[{First, Last}];
    const int widest = kept.empty() ? 0 : kept.front().Measured;
    if (n.Measured * 100 < widest * 96)
        return;
    for (const TWidthNeed& k : kept)
        if (k.Measured == n.Measured && k.Text == n.Text && k.Font == n.Font)
            return;
    kept.push_back(n);
    std::sort(kept.begin(), kept.end(), [](const TWidthNeed& a, const TWidthNeed& b) { return a.Measured > b.Measured; });
    while (kept.size() > kKept || kept.back().Measured * 100 < kept.front().Measured * 96)
        kept.pop_back();
}

void TGridPrintRun::AddDataNeeds()
{
    for (size_t i = 0; i < Cols.size(); ++i) {
        TColumnEh* col = Cols[i];
        TCustomImageList* images = col->ImageList();
        const int c = int(i);
        if (col->GetBarType() == ctKeyImageList)
            AddNeed(c, c, QString(), nullptr, images ? images->Width() * SX : 0);
        else if (col->GetBarType() == ctCheckboxes)
            AddNeed(c, c, QString(), nullptr, 13 * SX);
        else {
            // The image box of an image-and-text column is as drawn: scaled with SY.
            const TCellLook look = DataLook(col);
            const int level = TreeLevel(col);
            AddNeed(c, c, look.Text, look.Font,
                    (images && col->ShowImageAndText() ? (images->Width() + 4) * SY + SY + 1 : 0) +
                        (level > 0 ? (level * TreeLevelWidthEh + 1) * SX : 0));
        }
    }
}

bool TGridPrintRun::Step(int Done, int Total, const QString& Stage)
{
    constexpr int kRowsBetweenMessages = 500;
    if (Done % kRowsBetweenMessages != 0)
        return true;
    V->LayoutProgress(QStringLiteral("%1: %2 из %3").arg(Stage).arg(Done).arg(Total));
    Application->ProcessMessages();
    return !V->Aborted();
}

bool TGridPrintRun::MeasureWidths()
{
    // Titles: the last level's caption whole, each upper level's words (they wrap between
    // words, never inside one).
    if (Head) {
        for (const auto& [node, span] : NodeCols) {
            if (node->Child) {
                for (const QString& word : node->Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                    AddNeed(span.first, span.second, word, G->TitleFont());
            } else {
                for (const QString& line : node->Text.split(u'\n'))
                    AddNeed(span.first, span.second, line, Cols[size_t(span.first)]->Title()->Font());
            }
        }
    } else {
        for (size_t i = 0; i < Cols.size(); ++i) {
            QString caption = Cols[i]->Title()->Caption();
            caption = caption.mid(caption.lastIndexOf(u'|') + 1);
            for (const QString& line : caption.split(u'\n'))
                AddNeed(int(i), int(i), line, Cols[i]->Title()->Font());
        }
    }
    const QString stage = QStringLiteral("Подбор ширины столбцов");
    const int last = int(Cols.size()) - 1;
    auto groupFooter = [&](TGroupDataTreeNodeEh* node) {
        for (size_t c = 0; c < Cols.size(); ++c) {
            TGridDataGroupFooterColumnItemEh* item = nullptr;
            const QString text = GroupFooterText(node, Cols[c], &item);
            AddNeed(int(c), int(c), text, item ? item->Font() : node->DataGroupFooter()->Font());
        }
    };
    if (Tree) {
        AddGroupedTotals();
        const int rows = Tree->FlatVisibleCount();
        for (int i = 0; i < rows; ++i) {
            TGroupDataTreeNodeEh* n = Tree->GetFlatVisibleItem(i);
            if (n->NodeType() == dntDataSetRecordEh) {
                G->InstantReadRecordEnter(i);
                auto leave = Finally([this] { G->InstantReadRecordLeave(); });
                AddDataNeeds();
            } else if (n->NodeType() == dntDataGroupEh && last >= 0) {
                AddNeed(0, last, n->DataGroupLevel()->GetGroupRowText(n), n->DataGroupLevel()->Font(),
                        n->Level() * TreeLevelWidthEh * SX);
            } else if (n->NodeType() == dntDataGroupFooterEh) {
                groupFooter(n);
            }
            if (!Step(i + 1, rows, stage))
                return false;
        }
        for (int r = 0; r < GroupFooterRows; ++r)
            if (TGroupDataTreeNodeEh* node = G->DataGroupFooterNode(r))
                groupFooter(node);
    } else {
        const int rows = int(Marks.size());
        for (int i = 0; i < rows; ++i) {
            DS->GotoBookmark(Marks[size_t(i)]);
            AddDataNeeds();
            AddToTotals();
            if (!Step(i + 1, rows, stage))
                return false;
        }
    }
    Summed = true;
    // The grid's footers as printed: sums and counts are the print's own.
    for (int r = 0; r < FooterRows; ++r)
        for (size_t c = 0; c < Cols.size(); ++c) {
            const TCellLook look = FooterLook(r, int(c));
            AddNeed(int(c), int(c), look.Text, look.Font);
        }
    DS->First();
    return true;
}

void TGridPrintRun::ApplyNeeds()
{
    std::fill(Widths.begin(), Widths.end(), 10);
    // Single columns first; a span then widens its last column by what it still lacks.
    std::vector<std::pair<std::pair<int, int>, int>> spans;
    for (const auto& [span, kept] : Needs) {
        int need = 0;
        for (const TWidthNeed& n : kept)
            need = std::max(need, NeedWidth(n));
        if (span.first == span.second)
            Widths[size_t(span.first)] = std::max(Widths[size_t(span.first)], need);
        else
            spans.push_back({span, need});
    }
    std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) {
        return a.first.second - a.first.first < b.first.second - b.first.first;
    });
    for (const auto& [span, need] : spans) {
        int have = 0;
        for (int c = span.first; c <= span.second; ++c)
            have += Widths[size_t(c)];
        if (have < need)
            Widths[size_t(span.second)] += need - have;
    }
}

void TGridPrintRun::Run()
{
    const TDBGridEhSelectionType selection = G->Selection()->SelectionType();
    PickColumns(selection);
    FooterRows = G->FooterRowCount();
    Totals.assign(size_t(FooterRows) * Cols.size(), Currency());
    GridFooterTexts.assign(size_t(FooterRows) * Cols.size(), QString());
    for (int r = 0; r < FooterRows; ++r)
        for (size_t c = 0; c < Cols.size(); ++c)
            if (const TFooterValueType type = Cols[c]->UsedFooter(r)->ValueType(); type != fvtSum && type != fvtCount)
                G->GetFooterValue(r, Cols[c], GridFooterTexts[size_t(r) * Cols.size() + c]);
    Macros.When = Now();

    // Margins that leave no room are refused before a document (and its file) is begun.
    PpiX = V->PixelsPerInchX() > 0 ? V->PixelsPerInchX() : 600;
    PpiY = V->PixelsPerInchY() > 0 ? V->PixelsPerInchY() : 600;
    Page = PageRect(P->Page(), P->Units(), PpiX, PpiY, V->PageWidth(), V->PageHeight(), V->FullPageWidth(),
                    V->FullPageHeight());

    // The title before the document begins, so the document carries it.
    V->SetTitle(QStringLiteral("Табличная информация"));
    V->BeginDoc();
    const TBookmark start = DS->Bookmark();
    auto end = Finally([&] {
        if (P->OnAfterPrint)
            P->OnAfterPrint(P);
        DS->GotoBookmark(start);
        DS->EnableControls();
        if (V->Printing())
            V->EndDoc();
    });
    if (P->OnBeforePrint)
        P->OnBeforePrint(P);
    DS->DisableControls();

    // Metrics: the printer's own resolution against the grid's screen.
    const int screen = G->Canvas()->Font()->PixelsPerInch > 0 ? G->Canvas()->Font()->PixelsPerInch : 96;
    SX = Scale(PpiX, screen);
    SY = Scale(PpiY, screen);
    LW = LineWidth(PpiX, PpiY);
    HM = Nearest(2 * SX);
    // A flat grid draws its texts nearer to the lines.
    VM = Nearest((G->Flat() ? 1 : 2) * SY);
    C = V->Canvas();
    SetUpCanvas();
    HM = CellMargin(HM);
    RTL = G->UseRightToLeftAlignment();
    RTLReading = G->UseRightToLeftReading();

    for (TColumnEh* col : Cols)
        Widths.push_back(Nearest((col->Width() + 1) * SX));

    PickRecords(selection);
    // Group rows print only when the whole grid does.
    if ((selection == gstAll || selection == gstNon) && G->DataGrouping()->IsGroupingWorksWithLevel() &&
        G->DataGrouping()->GroupDataTree()->FlatVisibleCount() > 0)
        Tree = G->DataGrouping()->GroupDataTree();
    if (Tree)
        GroupFooterRows = G->DataGroupFooterRowCount();
    // Grouped rows print as lines of cells; a panel needs its placements laid out.
    RowPanel = G->RowPanel()->Active() && !Tree && G->RowPanelMasterCellWidth() > 0 && !Cols.empty();
    if (G->UseMultiTitle() && !Cols.empty())
        BuildTitleTree();

    const bool optimal = P->Options().Contains(pghOptimalColWidths);
    if (optimal) {
        if (!MeasureWidths())
            return;
        ApplyNeeds();
    }

    const bool fit = P->Options().Contains(pghFitGridToPageWidth);
    const int across = Page.Right - Page.Left;
    if (fit && P->Options().Contains(pghFitingByColWidths) && !RowPanel)
        FitWidths(Widths, across - LW);
    GridW = LW;
    for (int w : Widths)
        GridW += w;
    if (RowPanel)
        GridW = LW + Panel(G->RowPanelMasterCellWidth());
    if (RowPanel && fit && across < GridW) {
        Fit = double(across) / GridW;
        HM = CellMargin(Nearest(HM * Fit));
        VM = Nearest(VM * Fit);
        GridW = LW + Panel(G->RowPanelMasterCellWidth());
        SetUpCanvas();
    } else if (fit && !P->Options().Contains(pghFitingByColWidths) && across < GridW) {
        // Columns, fonts and cell margins shrink together, so the grid keeps its look.
        const int hm = HM, vm = VM;
        double scale = double(across) / GridW;
        for (int attempt = 0;; ++attempt) {
            Fit = scale;
            HM = CellMargin(Nearest(hm * Fit));
            VM = Nearest(vm * Fit);
            if (!optimal) {
                FitWidths(Widths, across - LW);
                break;
            }
            // Glyph widths do not shrink quite in step with the font: the texts are measured
            // again at the scaled size, and the scale tried a little smaller while they do not
            // fit across the page.
            ApplyNeeds();
            int sum = 0;
            for (int w : Widths)
                sum += w;
            if (sum <= across - LW || attempt == 8) {
                FitWidths(Widths, across - LW);
                SpreadWidths(Widths, across - LW);
                break;
            }
            scale *= std::min(0.995, double(across - LW) / sum);
        }
        GridW = LW;
        for (int w : Widths)
            GridW += w;
        SetUpCanvas();
    }
    BandEnds = Bands(Widths, Page.Left, Page.Right, LW);
    if (RowPanel)
        BandEnds = {int(Cols.size()) - 1};

    // Header and footer heights, the titles, the print title.
    auto colontitleHeight = [&](TPageColontitle* T) {
        SetFont(T->Font());
        int h = 0;
        for (TStrings* s : {T->LeftText(), T->CenterText(), T->RightText()})
            if (s->Count() > 0)
                h = std::max(h, TextHeight(ColontitleText(s), Page.Right - Page.Left, false));
        return ColontitleHeight(h, T->LineType(), PpiY);
    };
    HeaderH = colontitleHeight(P->PageHeader());
    FooterH = colontitleHeight(P->PageFooter());
    if (Head)
        TitleH = RingHeight(Head->Child);
    for (size_t i = 0; i < Cols.size() && !Head; ++i) {
        SetFont(Cols[i]->Title()->Font());
        TitleH = std::max(TitleH, TextHeight(Cols[i]->Title()->Caption(), Widths[i] - 2 * HM, true) + 2 * VM);
    }
    // A title height or title lines of the grid make its titles that high, as on the screen;
    // captions that need more at the printed widths still keep their lines.
    if (!Head && !Cols.empty() && (G->TitleHeight() > 0 || G->TitleLines() > 0)) {
        TFont* tallest = Cols[0]->Title()->Font();
        int tallestH = 0;
        for (TColumnEh* col : Cols) {
            SetFont(col->Title()->Font());
            const int h = TextHeight(QStringLiteral("Wg"), 1000, false);
            if (h > tallestH) {
                tallestH = h;
                tallest = col->Title()->Font();
            }
        }
        SetFont(tallest);
        TTextMetric tm;
        GetTextMetrics(C->Handle(), tm);
        int h = Nearest(G->TitleHeight() * SY * Fit) + G->TitleLines() * tm.tmHeight + tm.tmExternalLeading + VM;
        if (G->Options().Contains(dgRowLines))
            h += Nearest((G->Flat() ? 0.5 : 1.0) * SY * Fit);
        TitleH = std::max(TitleH, h);
    }
    if (RowPanel)
        TitleH = Panel(G->RowPanelMasterCellHeight());
    if (P->Title()->Count() > 0) {
        SetFont(G->TitleFont());
        PrintTitleH = TextHeight(P->Substituted(ColontitleText(P->Title())), GridW - LW - 2 * HM, true) + 2 * VM;
    }

    // The texts before and after the grid take their names' values while printing and get
    // their own texts back afterwards.
    TCustomRichEdit* before = P->BeforeGridEdit();
    TCustomRichEdit* after = P->AfterGridEdit();
    std::vector<std::pair<TCustomRichEdit*, std::unique_ptr<TMemoryStream>>> saved;
    auto restore = Finally([&saved] {
        for (auto& [edit, stream] : saved) {
            stream->SetPosition(0);
            edit->Lines()->LoadFromStream(stream.get());
        }
    });
    if (P->HasSubstitutes())
        for (TCustomRichEdit* edit : {before, after})
            if (edit && edit->Lines()->Count() > 0) {
                auto stream = std::make_unique<TMemoryStream>();
                edit->Lines()->SaveToStream(stream.get());
                saved.emplace_back(edit, std::move(stream));
                P->Substitute(edit);
            }

    // Page blocks; each band of a block is a page of its own. The first block starts under
    // the text before the grid.
    const int areaH = Page.Bottom - FooterH - (Page.Top + HeaderH);
    const int room = areaH - PrintTitleH - TitleH;
    int startY = 0;
    int textPages = RichText(before, startY, false);
    if (startY > 0 && startY >= areaH) {
        ++textPages;
        startY = 0;
    }
    auto blockRoom = [&](int First) { return std::max(First == 0 ? room - startY : room, 1); };

    // Drawing the pages.
    int y = 0;
    bool begun = false, firstPage = true;
    auto beginPages = [&] {
        begun = true;
        DrawColontitles();
        RichText(before, y, true);
        if (V->Aborted())
            return false;
        if (y > 0 && y >= areaH) {
            NewPage();
            y = 0;
        }
        return true;
    };
    auto drawBlock = [&](int First, int N) {
        if (!begun && !beginPages())
            return false;
        int firstCol = 0;
        const int top = firstPage ? y : 0;
        for (int lastCol : BandEnds) {
            if (V->Aborted())
                return false;
            if (!firstPage)
                NewPage();
            firstPage = false;
            y = top + LW + (RowPanel ? DrawPanelBlock(First, N, top) : DrawBand(firstCol, lastCol, First, N, top));
            firstCol = lastCol + 1;
            Application->ProcessMessages();
        }
        return true;
    };
    // Without the page count in a page's header or footer, a block is drawn as soon as the
    // walk has measured the row that no longer fits it, so the first page comes before the
    // walk is over.
    bool pagesCounted = false;
    for (TPageColontitle* t : {P->PageHeader(), P->PageFooter()})
        for (TStrings* s : {t->LeftText(), t->CenterText(), t->RightText()})
            pagesCounted = pagesCounted || TPrintMacrosEh::UsesPages(s->Text());
    int drawnRows = 0;
    auto drawMeasured = [&] {
        if (pagesCounted)
            return true;
        while (drawnRows < int(Heights.size())) {
            const int n = BlockRows(Heights, drawnRows, blockRoom(drawnRows));
            if (drawnRows + n >= int(Heights.size()))
                break;
            if (!drawBlock(drawnRows, n))
                return false;
            drawnRows += n;
        }
        return true;
    };

    // A job stopped during the walk keeps the pages drawn so far, as one stopped while drawing.
    auto stopped = [&] {
        if (begun)
            V->LayoutProgress(QString());
    };

    // One walk measures every row and sums the printed rows for the footers.
    SetFont(G->Font());
    // A row height or row lines of the grid give its rows their height, as on the screen, and
    // rows taller than a line wrap their texts over it.
    const int lineH = TextHeight(QStringLiteral("Wg"), 1000, false);
    int baseH = std::max(lineH + 2 * VM, Nearest(G->RowHeight() * SY * Fit) + G->RowLines() * lineH);
    WrapRows = baseH > lineH + 2 * VM;
    if (RowPanel)
        baseH = Nearest(G->RowPanelMasterCellHeight() * SY * Fit);
    const QString stage = QStringLiteral("Разбивка на страницы");
    // Blocks drawn during the walk tell data rows from footer rows by it.
    DataRows = Tree ? Tree->FlatVisibleCount() : int(Marks.size());
    if (Tree) {
        // Only data records count into the totals, never group rows.
        if (!Summed)
            AddGroupedTotals();
        const int rows = Tree->FlatVisibleCount();
        for (int i = 0; i < rows; ++i) {
            TGroupDataTreeNodeEh* n = Tree->GetFlatVisibleItem(i);
            int h = baseH;
            if (n->NodeType() == dntDataSetRecordEh) {
                G->InstantReadRecordEnter(i);
                auto leave = Finally([this] { G->InstantReadRecordLeave(); });
                h = std::max(h, MeasureDataRow());
            } else if (n->NodeType() == dntDataGroupEh) {
                SetFont(n->DataGroupLevel()->Font());
                h = std::max(h, TextHeight(n->DataGroupLevel()->GetGroupRowText(n), 4000, false) + 2 * VM);
            }
            Heights.push_back(h);
            if (!drawMeasured() || !Step(i + 1, rows, stage))
                return stopped();
        }
    } else {
        const int rows = int(Marks.size());
        for (int i = 0; i < rows; ++i) {
            DS->GotoBookmark(Marks[size_t(i)]);
            Heights.push_back(RowPanel ? baseH : std::max(baseH, MeasureDataRow()));
            if (!Summed)
                AddToTotals();
            if (!drawMeasured() || !Step(i + 1, rows, stage))
                return stopped();
        }
    }
    DataRows = int(Heights.size());
    for (int r = 0; r < GroupFooterRows; ++r) {
        TGroupDataTreeNodeEh* node = G->DataGroupFooterNode(r);
        int h = baseH;
        for (size_t c = 0; c < Cols.size() && node; ++c) {
            TGridDataGroupFooterColumnItemEh* item = nullptr;
            const QString text = GroupFooterText(node, Cols[c], &item);
            SetFont(item ? item->Font() : node->DataGroupFooter()->Font());
            h = std::max(h, TextHeight(text, Widths[c] - 2 * HM, false) + 2 * VM);
        }
        Heights.push_back(h);
    }
    for (int r = 0; r < FooterRows; ++r) {
        int h = baseH;
        for (size_t c = 0; c < Cols.size(); ++c) {
            const TCellLook look = FooterLook(r, int(c));
            SetFont(look.Font);
            h = std::max(h, TextHeight(look.Text, Widths[c] - 2 * HM, false) + 2 * VM);
        }
        Heights.push_back(h);
    }

    std::vector<std::pair<int, int>> blocks;
    for (int first = drawnRows; first < int(Heights.size());) {
        const int n = BlockRows(Heights, first, blockRoom(first));
        blocks.emplace_back(first, n);
        first += n;
    }
    if (blocks.empty() && drawnRows == 0)
        blocks.emplace_back(0, 0);
    const int bands = std::max<int>(1, int(BandEnds.size()));
    int blockCount = int(blocks.size());
    for (int first = 0; first < drawnRows; ++blockCount)
        first += BlockRows(Heights, first, blockRoom(first));
    {
        // Where the last block ends decides where the text after the grid starts.
        const auto [first, n] = blocks.empty() ? std::pair<int, int>(0, 0) : blocks.back();
        int endY = (blockCount == 1 ? startY : 0) + PrintTitleH + TitleH + LW;
        for (int i = first; i < first + n; ++i)
            endY += Heights[size_t(i)];
        textPages += RichText(after, endY, false);
    }
    Macros.Pages = blockCount * bands + textPages;

    // The walks are over; from here on the rest of the pages are drawn.
    V->LayoutProgress(QString());
    DS->First();
    for (const auto& [first, n] : blocks)
        if (!drawBlock(first, n))
            return;
    if (!begun && !beginPages())
        return;
    if (V->Aborted())
        return;
    C->Brush()->SetStyle(bsClear);
    C->Brush()->SetColor(clWhite);
    RichText(after, y, true);
}

}  // namespace

void TPrintDBGridEh::PrintTo(TVirtualPrinter* VPrinter)
{
    TDBGridEh* grid = FDBGridEh;
    if (!grid || !grid->DataSource() || !grid->DataSource()->DataSet() || !grid->DataSource()->DataSet()->Active())
        return;
    PostPendingGridEdit(grid, QStringLiteral("Печать не выполнена"));
    TGridPrintRun(this, grid, VPrinter).Run();
}

void TPrintDBGridEh::Print() { PrintTo(VirtualPrinter()); }

void TPrintDBGridEh::Preview()
{
    TPrinterPreview* preview = PrinterPreview();
    if (OnPrinterSetupDialog)
        preview->OnPrinterSetupDialog = OnPrinterSetupDialog;
    else
        // Changed settings lay the pages out again.
        preview->OnPrinterSetupDialog = [this](TObject*) {
            if (PrinterSetupDialog())
                Preview();
        };
    preview->PrinterSetupOwner = this;
    PrintTo(preview);
}
