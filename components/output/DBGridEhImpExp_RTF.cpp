// The RTF writer: one table of title, record and footer rows, built in memory and written after
// the colour and font tables it refers to.
#include "DBGridEhImpExp.h"

#include "components/dbgrid/DBGridEh_TitleTree.h"
#include "platform/rtl/Guards.h"

#include <cmath>
#include <cstring>
#include <deque>
#include <map>

namespace {

void AppendNumber(std::string& Out, int64_t Value)
{
    char buf[24];
    char* end = buf + sizeof buf;
    char* p = end;
    uint64_t v = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
    do {
        *--p = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (Value < 0)
        *--p = '-';
    Out.append(p, end - p);
}

const char* AlignmentWord(TAlignment Alignment)
{
    switch (Alignment) {
    case taRightJustify: return "\\qr";
    case taCenter: return "\\qc";
    default: return "\\ql";
    }
}

}  // namespace

TDBGridEhExportAsRTF::TDBGridEhExportAsRTF() { FCellFontUsed = true; }

void TDBGridEhExportAsRTF::AppendEncoded(std::string& Out, QStringView Text)
{
    // Room for the longest form of every code unit ("\\u-32768\\'3f"); trimmed at the end.
    size_t at = Out.size();
    Out.resize(at + size_t(Text.size()) * 12);
    char* p = Out.data() + at;
    auto put = [&p](const char* Word, size_t Length) {
        std::memcpy(p, Word, Length);
        p += Length;
    };
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        switch (u) {
        case u'\\': put("\\\\", 2); continue;
        case u'{': put("\\{", 2); continue;
        case u'}': put("\\}", 2); continue;
        case u'\t': put("\\tab ", 5); continue;
        case u'\r':
            // CR LF is one break; a lone CR is one too.
            if (i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            put("\\line ", 6);
            continue;
        case u'\n': put("\\line ", 6); continue;
        default: break;
        }
        if (u >= 0x80) {
            // The control word's parameter is a signed 16-bit number.
            put("\\u", 2);
            int v = u >= 0x8000 ? int(u) - 0x10000 : int(u);
            if (v < 0) {
                *p++ = '-';
                v = -v;
            }
            char digits[5];
            int n = 0;
            do {
                digits[n++] = char('0' + v % 10);
                v /= 10;
            } while (v != 0);
            while (n > 0)
                *p++ = digits[--n];
            // The fallback as a hex escape: some readers take a plain "?" for the escape's end
            // and then drop the character after it as the fallback.
            put("\\'3f", 4);
        } else if (u >= 0x20) {
            *p++ = char(u);
        }
        // Other control characters have no meaning inside a cell and are left out.
    }
    Out.resize(size_t(p - Out.data()));
}

int TDBGridEhExportAsRTF::ColorIndex(TColor Color)
{
    const COLORREF rgb = ColorToRGB(Color) & 0xFFFFFF;
    for (size_t i = 0; i < ColorTblList.size(); ++i)
        if (ColorTblList[i] == rgb)
            return int(i);
    ColorTblList.push_back(rgb);
    return int(ColorTblList.size() - 1);
}

int TDBGridEhExportAsRTF::FontIndex(const QString& Name)
{
    const int i = int(FontTblList.indexOf(Name));
    if (i >= 0)
        return i;
    FontTblList.append(Name);
    return int(FontTblList.size() - 1);
}

void TDBGridEhExportAsRTF::WriteBody(bool IsExportAll, int64_t HeadRoom)
{
    // A byte array grows by doubling: a body of hundreds of megabytes is not moved again and again.
    FCacheStream = std::make_unique<TBytesStream>();
    FCacheStream->SetSize(HeadRoom);
    FCacheStream->Seek(0, soEnd);
    FEdgesOf = nullptr;
    FRecordRowOf = nullptr;
    FCellStarts.clear();
    FRow.reserve(4096);
    ColorTblList.clear();
    FontTblList.clear();
    ColorIndex(clBlack);
    ColorIndex(clWhite);
    ColorIndex(clBtnFace);
    TDBGridEhExport::ExportToStream(FCacheStream.get(), IsExportAll);
}

std::string TDBGridEhExportAsRTF::Head()
{
    std::string head = "{\\rtf0\\ansi\r\n{\\colortbl";
    for (COLORREF c : ColorTblList) {
        head.append("\\red");
        AppendNumber(head, c & 0xFF);
        head.append("\\green");
        AppendNumber(head, (c >> 8) & 0xFF);
        head.append("\\blue");
        AppendNumber(head, (c >> 16) & 0xFF);
        head += ';';
    }
    head.append("}\r\n{\\fonttbl");
    for (int i = 0; i < FontTblList.size(); ++i) {
        head.append("\\f");
        AppendNumber(head, i);
        head.append("\\fnil ");
        AppendEncoded(head, FontTblList[i]);
        head += ';';
    }
    head.append("}\r\n");
    return head;
}

void TDBGridEhExportAsRTF::ExportToStream(TStream* AStream, bool IsExportAll)
{
    auto freeTables = Finally([this] {
        FCacheStream.reset();
        ColorTblList.clear();
        FontTblList.clear();
    });
    WriteBody(IsExportAll, 0);
    FStream = AStream;
    // A detail grid whose master has rows writes nothing at all.
    if (FCacheStream->Size() == 0)
        return;
    const std::string head = Head();
    AStream->WriteBuffer(head.data(), int64_t(head.size()));
    AStream->WriteBuffer(FCacheStream->Memory(), FCacheStream->Size());
}

QByteArray TDBGridEhExportAsRTF::ExportToBytes(bool IsExportAll)
{
    auto freeTables = Finally([this] {
        FCacheStream.reset();
        ColorTblList.clear();
        FontTblList.clear();
    });
    // The body is written after room for the head, which is known only at the end: the head
    // then goes right before the body and the room left over is dropped without moving it.
    constexpr int64_t HeadRoom = 16 * 1024;
    WriteBody(IsExportAll, HeadRoom);
    if (FCacheStream->Size() == HeadRoom)
        return QByteArray();
    const std::string head = Head();
    if (int64_t(head.size()) > HeadRoom) {
        QByteArray bytes(head.data(), qsizetype(head.size()));
        bytes.append(static_cast<const char*>(FCacheStream->Memory()) + HeadRoom, FCacheStream->Size() - HeadRoom);
        return bytes;
    }
    const int64_t start = HeadRoom - int64_t(head.size());
    std::memcpy(static_cast<char*>(FCacheStream->Memory()) + start, head.data(), head.size());
    FCacheStream->SetSize(FCacheStream->Size());
    QByteArray bytes = FCacheStream->Bytes();
    FCacheStream.reset();
    bytes.remove(0, qsizetype(start));
    return bytes;
}

void TDBGridEhExportAsRTF::WriteSuffix() { FStream->WriteBuffer("}", 1); }

const std::vector<int>& TDBGridEhExportAsRTF::CellEdges(TColumnsEhList* ColumnsList)
{
    // A column's width may be measured from its font: once per export is enough.
    if (FEdgesOf == ColumnsList && FEdges.size() == size_t(ColumnsList->Count()))
        return FEdges;
    FEdgesOf = ColumnsList;
    const int ppi = FDBGridEh->Canvas()->Font()->PixelsPerInch > 0 ? FDBGridEh->Canvas()->Font()->PixelsPerInch : 96;
    FEdges.clear();
    int64_t right = 0;
    for (int i = 0; i < ColumnsList->Count(); ++i) {
        right += int64_t(ColumnsList->Items(i)->Width()) * 1440 / ppi;
        FEdges.push_back(int(right));
    }
    return FEdges;
}

int TDBGridEhExportAsRTF::CellSpace() const { return FDBGridEh->Flat() ? 12 : 24; }

void TDBGridEhExportAsRTF::BeginRowDefinition() { FRow.append("\\trowd\\trgaph40\r\n"); }

void TDBGridEhExportAsRTF::AppendCellDefinition(int Right, TColor Shading, TBorders Borders)
{
    if (Borders.Left)
        FRow.append("\\clbrdrl\\brdrs\\brdrcf0\r\n");
    if (Borders.Top)
        FRow.append("\\clbrdrt\\brdrs\\brdrcf0\r\n");
    if (Borders.Bottom)
        FRow.append("\\clbrdrb\\brdrs\\brdrcf0\r\n");
    if (Borders.Right)
        FRow.append("\\clbrdrr\\brdrs\\brdrcf0\r\n");
    // The colour as the cell's background with no shading over it: a full shading in the
    // pattern colour reads as that colour by the words' meaning, but some readers paint it
    // black. With both colours the same, every reading of the words paints the one colour.
    const int color = ColorIndex(Shading);
    FRow.append("\\clcfpat");
    AppendNumber(FRow, color);
    FRow.append("\\clcbpat");
    AppendNumber(FRow, color);
    FRow.append("\\clshdng0\\cellx");
    AppendNumber(FRow, Right);
    FRow.append("\r\n");
}

void TDBGridEhExportAsRTF::AppendCellStart(std::string& Out, TAlignment Alignment, int Space, TFont* Font,
                                           TColor Background)
{
    Out.append("\\pard\\intbl{");
    Out.append(AlignmentWord(Alignment));
    Out.append("\\sb");
    AppendNumber(Out, Space);
    Out.append("\\sa");
    AppendNumber(Out, Space);
    Out.append("\\fs");
    AppendNumber(Out, 2 * Font->GetSize());
    const TFontStyles style = Font->GetStyle();
    if (style.Contains(fsBold))
        Out.append("\\b");
    if (style.Contains(fsItalic))
        Out.append("\\i");
    if (style.Contains(fsStrikeOut))
        Out.append("\\strike");
    if (style.Contains(fsUnderline))
        Out.append("\\ul");
    Out.append("\\f");
    AppendNumber(Out, FontIndex(Font->GetName()));
    Out.append("\\cf");
    AppendNumber(Out, ColorIndex(Font->GetColor()));
    Out.append("\\cb");
    AppendNumber(Out, ColorIndex(Background));
    Out += ' ';
}

void TDBGridEhExportAsRTF::AppendCell(TAlignment Alignment, int Space, TFont* Font, TColor Background,
                                      QStringView Text)
{
    AppendCellStart(FRow, Alignment, Space, Font, Background);
    AppendEncoded(FRow, Text);
    FRow.append("\\cell}\r\n");
}

void TDBGridEhExportAsRTF::EndRow()
{
    FRow.append("\\pard\\intbl\\row}\r\n");
    FlushRow();
}

void TDBGridEhExportAsRTF::FlushRow()
{
    FStream->WriteBuffer(FRow.data(), int64_t(FRow.size()));
    FRow.clear();
}

void TDBGridEhExportAsRTF::WriteTitleRow(TColumnsEhList* ColumnsList)
{
    if (FDBGridEh->UseMultiTitle()) {
        WriteMultiTitleRows(ColumnsList);
        return;
    }
    const std::vector<int>& edges = CellEdges(ColumnsList);
    BeginRowDefinition();
    for (int i = 0; i < ColumnsList->Count(); ++i)
        AppendCellDefinition(edges[size_t(i)], ColumnsList->Items(i)->Title()->Color());
    FRow.append("{\\trrh0\r\n");
    for (int i = 0; i < ColumnsList->Count(); ++i) {
        TColumnTitleEh* title = ColumnsList->Items(i)->Title();
        AppendCell(title->Alignment(), CellSpace(), title->Font(), title->Color(), title->Caption());
    }
    EndRow();
}

void TDBGridEhExportAsRTF::WriteMultiTitleRows(TColumnsEhList* ColumnsList)
{
    const int count = ColumnsList->Count();
    std::vector<THeadLeafSourceEh> sources(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        sources[size_t(i)].Text = ColumnsList->Items(i)->Title()->Caption();
        sources[size_t(i)].Column = ColumnsList->Items(i);
    }
    std::unique_ptr<THeadTreeNode> root(THeadTreeNode::CreateText(QString(), 0, 0));
    TLeafFieldArrEh leaves;
    BuildHeadTreeEh(root.get(), sources, leaves);

    // Each column's title cells from the top level down, and the columns each node spans.
    std::vector<std::deque<THeadTreeNode*>> chains(static_cast<size_t>(count));
    std::map<THeadTreeNode*, std::pair<int, int>> span;
    size_t levels = 1;
    for (int i = 0; i < count; ++i) {
        for (THeadTreeNode* n = leaves[size_t(i)].FLeaf; n && n != root.get(); n = n->Host) {
            chains[size_t(i)].push_front(n);
            auto [it, fresh] = span.try_emplace(n, i, i);
            if (!fresh)
                it->second.second = i;
        }
        levels = std::max(levels, chains[size_t(i)].size());
    }

    const int ppi = FDBGridEh->Canvas()->Font()->PixelsPerInch > 0 ? FDBGridEh->Canvas()->Font()->PixelsPerInch : 96;
    const int space = int(std::trunc(FDBGridEh->VTitleMargin() / 2.0 / ppi * 1440 - 20));
    const std::vector<int>& edges = CellEdges(ColumnsList);
    struct TPlace {
        THeadTreeNode* Node;
        size_t FirstLevel, LastLevel;
    };
    // A leaf above the deepest level spans down to it.
    auto placeAt = [&](int Col, size_t Level) {
        const std::deque<THeadTreeNode*>& chain = chains[size_t(Col)];
        if (Level + 1 < chain.size())
            return TPlace{chain[Level], Level, Level};
        return TPlace{chain.back(), chain.size() - 1, levels - 1};
    };
    for (size_t level = 0; level < levels; ++level) {
        BeginRowDefinition();
        for (int i = 0; i < count; ++i) {
            const TPlace p = placeAt(i, level);
            const auto [first, last] = span[p.Node];
            const TBorders borders{i == first, level == p.FirstLevel, level == p.LastLevel, i == last};
            const TColor shading = p.Node->Child ? FDBGridEh->FixedColor() : ColumnsList->Items(i)->Title()->Color();
            AppendCellDefinition(edges[size_t(i)], shading, borders);
        }
        FRow.append("{\\trrh0\r\n");
        for (int i = 0; i < count; ++i) {
            const TPlace p = placeAt(i, level);
            const bool header = p.Node->Child != nullptr;
            TColumnTitleEh* title = ColumnsList->Items(i)->Title();
            const bool first = span[p.Node].first == i && level == p.FirstLevel;
            AppendCell(taCenter, space, header ? FDBGridEh->TitleFont() : title->Font(),
                       header ? FDBGridEh->FixedColor() : title->Color(), first ? QStringView(p.Node->Text) : QStringView());
        }
        EndRow();
    }
}

void TDBGridEhExportAsRTF::WriteRecordRow(TColumnsEhList* ColumnsList)
{
    // Without a cell event every record row has the same definition: it is formed once.
    const bool event = bool(FDBGridEh->OnGetCellParams);
    if (event || FRecordRowOf != ColumnsList) {
        const size_t start = FRow.size();
        const std::vector<int>& edges = CellEdges(ColumnsList);
        BeginRowDefinition();
        TFont font;
        for (int i = 0; i < ColumnsList->Count(); ++i) {
            TColumnEh* column = ColumnsList->Items(i);
            TColor shading = column->Color();
            if (event) {
                font.Assign(column->Font());
                FDBGridEh->OnGetCellParams(FDBGridEh, column, &font, shading, TGridDrawState());
            }
            AppendCellDefinition(edges[size_t(i)], shading);
        }
        FRow.append("{\\trrh0\r\n");
        FRecordRow = FRow.substr(start);
        FRecordRowOf = event ? nullptr : ColumnsList;
    } else {
        FRow.append(FRecordRow);
    }
    TDBGridEhExport::WriteRecordRow(ColumnsList);
    EndRow();
}

void TDBGridEhExportAsRTF::WriteDataCell(TColumnEh* Column, TColCellParamsEh* CellParams)
{
    // A cell that takes the column's own font, alignment and colour starts as the column's
    // other cells do: that start is formed once.
    if (CellParams->FFont != ColumnFont(Column)) {
        AppendCell(CellParams->FAlignment, CellSpace(), CellParams->FFont, CellParams->FBackground, CellParams->FText);
        return;
    }
    if (FCellCol < 0) {
        AppendCell(CellParams->FAlignment, CellSpace(), CellParams->FFont, CellParams->FBackground, CellParams->FText);
        return;
    }
    if (size_t(FCellCol) >= FCellStarts.size())
        FCellStarts.resize(size_t(FCellCol) + 1);
    TCellStart& start = FCellStarts[size_t(FCellCol)];
    if (start.Column != Column || start.Text.empty() || start.Alignment != CellParams->FAlignment ||
        start.Background != CellParams->FBackground) {
        start.Column = Column;
        start.Alignment = CellParams->FAlignment;
        start.Background = CellParams->FBackground;
        start.Text.clear();
        AppendCellStart(start.Text, start.Alignment, CellSpace(), CellParams->FFont, start.Background);
    }
    FRow.append(start.Text);
    AppendEncoded(FRow, CellParams->FText);
    FRow.append("\\cell}\r\n");
}

void TDBGridEhExportAsRTF::WriteFooterRow(TColumnsEhList* ColumnsList, int FooterNo)
{
    // The row's shading comes from the same footer parameters as its cells, so the cells are
    // formed first and the row is written after them.
    FFooterCellCount = 0;
    TDBGridEhExport::WriteFooterRow(ColumnsList, FooterNo);
    const std::vector<int>& edges = CellEdges(ColumnsList);
    BeginRowDefinition();
    for (size_t i = 0; i < FFooterCellCount; ++i)
        AppendCellDefinition(edges[i], FFooterCells[i].Background);
    FRow.append("{\\trrh0\r\n");
    for (size_t i = 0; i < FFooterCellCount; ++i) {
        TCell& c = FFooterCells[i];
        AppendCell(c.Alignment, CellSpace(), c.Font.get(), c.Background, c.Text);
    }
    EndRow();
}

void TDBGridEhExportAsRTF::WriteFooterCell(int, int, TColumnEh*, TFont* AFont, TColor Background,
                                           TAlignment Alignment, const QString& Text)
{
    if (FFooterCellCount == FFooterCells.size())
        FFooterCells.emplace_back();
    TCell& c = FFooterCells[FFooterCellCount++];
    c.Alignment = Alignment;
    c.Font->Assign(AFont);
    c.Background = Background;
    c.Text = Text;
}
