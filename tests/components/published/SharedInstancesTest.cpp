// The process-wide instances the library makes on first use (the shared drop-down forms and
// dialogs, the memo and rich text editors, the preview, the printers, the data grids' style):
// each is freed, then made again by the route a caller takes (an edit's button, a grid's dialog,
// the printer the virtual printer reaches), is the application's where it is shared, and is
// freed again while a form uses it, whose controls then paint and take keys.
#include "RegisteredClasses.h"

#include "components/dbgrid/DBGridEh_Style.h"
#include "components/output/PrntsEh.h"
#include "platform/vcl/Printers.h"

using namespace published;

namespace {

// A form a user works in: a grid and three edits on a table, whose buttons open the memo and
// rich text editors as the user would.
struct TScene {
    std::unique_ptr<TWalkForm> Root = CreateUnique<TWalkForm>(nullptr);
    TMemTableEh* Table = nullptr;
    TDBGridEh* Grid = nullptr;
    TDBEditEh* Ellipsis = nullptr;
    TDBEditEh* DropDown = nullptr;
    TDBRichEditEh* Rich = nullptr;

    TScene()
    {
        Root->SetBounds(0, 0, 640, 480);
        Table = Create<TMemTableEh>(Root.get());
        Table->FieldDefs()->Add(QStringLiteral("Name"), ftString, 40);
        Table->CreateDataSet();
        Table->AppendRecord({Variant(QStringLiteral("Альфа"))});
        auto* src = Create<TDataSource>(Root.get());
        src->SetDataSet(Table);
        Grid = Create<TDBGridEh>(Root.get());
        Grid->SetParent(Root.get());
        Grid->SetBounds(0, 0, 300, 200);
        Grid->SetDataSource(src);
        auto edit = [&](TDBEditEh* e, int top, TEditButtonStyleEh style) {
            e->SetParent(Root.get());
            e->SetBounds(320, top, 200, 24);
            e->SetDataSource(src);
            e->SetDataField(QStringLiteral("Name"));
            e->EditButton()->SetVisible(true);
            e->EditButton()->SetStyle(style);
            return e;
        };
        Ellipsis = edit(Create<TDBEditEh>(Root.get()), 10, ebsEllipsisEh);
        DropDown = edit(Create<TDBEditEh>(Root.get()), 50, ebsDropDownEh);
        Rich = Create<TDBRichEditEh>(Root.get());
        Rich->SetParent(Root.get());
        Rich->SetBounds(320, 90, 200, 100);
        Rich->EditButtons()->Add()->SetStyle(ebsEllipsisEh);
        ShowAndPaint(Root.get(), Grid);
    }

    void PaintAndKeys()
    {
        for (TComponent* c : {static_cast<TComponent*>(Grid), static_cast<TComponent*>(Ellipsis),
                              static_cast<TComponent*>(DropDown), static_cast<TComponent*>(Rich)}) {
            ShowAndPaint(Root.get(), c);
            SendKeys(c);
        }
        TVirtualPrinter* vp = VirtualPrinter();
        (void)vp->PageWidth();
        (void)vp->FullPageHeight();
        (void)vp->Printers()->Count();
    }
};

void ClickMainButton(TDBEditEh* Edit)
{
    if (TEditButtonControlEh* c = Edit->GetEditButtonControlByEditButton(Edit->EditButton()))
        c->Click();
}

void PressMainButton(TDBEditEh* Edit)
{
    if (TEditButtonControlEh* c = Edit->GetEditButtonControlByEditButton(Edit->EditButton())) {
        bool autoRepeat = false;
        c->EditButtonDown(false, autoRepeat);
        Pump();
    }
}

TComponent* SharedForm(const TClassInfo& C) { return DropDownFormGlobalRef(C); }

// A process-wide instance as a caller reaches it: the route that makes it on first use, and
// the instance it made or found (nullptr where the route keeps it to itself). Shared ones
// belong to the application.
struct TShared {
    const char* Name;
    TObject* (*Reach)(TScene& Scene);
    bool Application;
};

const TShared kShared[] = {
    {"the memo editor, from an ellipsis button",
     [](TScene& S) -> TObject* {
         ClickMainButton(S.Ellipsis);
         return SharedForm(TMemoEditWinEh::StaticClassInfo());
     },
     true},
    // Left dropped down under its edit when it is freed.
    {"the memo editor, dropped down",
     [](TScene& S) -> TObject* {
         PressMainButton(S.DropDown);
         return SharedForm(TMemoEditWinEh::StaticClassInfo());
     },
     true},
    {"the rich text editor",
     [](TScene& S) -> TObject* {
         if (TEditButtonControlEh* c = S.Rich->ButtonsBox()->BtnCtlLine(0).EditButtonControl)
             c->Click();
         return SharedForm(TRichEditWinEh::StaticClassInfo());
     },
     true},
    {"the find dialog",
     [](TScene& S) -> TObject* {
         ShowDBGridEhFindDialog(S.Grid, QStringLiteral("Аль"), QString(), false, nullptr);
         return DBGridEhFindDlg();
     },
     true},
    {"the filter dialog",
     [](TScene& S) -> TObject* {
         ShowSimpleFilterDialog(S.Grid->Columns()->Items(0));
         return SimpleFilterDialog();
     },
     true},
    {"the filter drop-down form", [](TScene&) -> TObject* { return GetFilterDropDownForm(); }, true},
    {"the grid's filter drop-down form", [](TScene&) -> TObject* { return GetDBGridFilterDropDownForm(); }, true},
    {"the print set-up dialog", [](TScene&) -> TObject* { return PrnDBGridEhSetupDialog(); }, true},
    {"the preview",
     [](TScene&) -> TObject* {
         PrinterPreview();
         return PreviewForm();
     },
     true},
    {"the picture editor",
     [](TScene&) -> TObject* {
         TPicture picture;
         ShowPictureEditorDialog(&picture);
         return nullptr;
     },
     false},
    {"the data grids' style",
     [](TScene& S) -> TObject* {
         S.Grid->SetStyle(DBGridEhDefaultStyle());
         return S.Grid->Style();
     },
     false},
    {"the current printer",
     [](TScene& S) -> TObject* {
         S.PaintAndKeys();
         return Printer();
     },
     false},
};

// Reached (made on first use), freed while a form uses it, reached again, twice over.
void WalkShared(const TShared& S, QStringList& Gaps)
{
    TQuietDialogs quiet;
    const QString name = QLatin1String(S.Name);
    for (int round = 0; round < 2; ++round) {
        TScene scene;
        TObject* made = nullptr;
        try {
            made = S.Reach(scene);
        } catch (const Exception& e) {
            Gaps << name + QStringLiteral(": its route raised ") + e.Message();
        }
        Pump();
        scene.PaintAndKeys();
        if (!made) {
            if (S.Application)
                Gaps << name + QStringLiteral(": not made on first use");
            continue;
        }
        if (auto* c = dynamic_cast<TComponent*>(made); S.Application && c && c->Owner() != Application)
            Gaps << name + QStringLiteral(": not the application's");
        delete made;
        scene.PaintAndKeys();
        if (round == 0 && !S.Reach(scene))
            Gaps << name + QStringLiteral(": not made again once freed");
        scene.PaintAndKeys();
        // Forms left open go as a user closes them.
        for (TComponent* c : {SharedForm(TMemoEditWinEh::StaticClassInfo()), SharedForm(TRichEditWinEh::StaticClassInfo()),
                              static_cast<TComponent*>(DBGridEhFindDlg()), static_cast<TComponent*>(PreviewForm())})
            if (auto* form = dynamic_cast<TCustomForm*>(c); form && form->Showing())
                form->Close();
        Pump();
    }
}

}  // namespace

TEST(SharedInstances, EachIsMadeOnFirstUseAndFreedSafely)
{
    RegisterEverything();
    QStringList gaps;
    for (const TShared& s : kShared)
        WalkShared(s, gaps);

    // A printer made current and freed: the virtual printer reaches the one current before it.
    TPrinter* before = Printer();
    for (int i = 0; i < 2; ++i) {
        TScene scene;
        auto* installed = new TPrinter();
        SetPrinter(installed);
        scene.PaintAndKeys();
        delete installed;
        if (Printer() != before)
            gaps << QStringLiteral("a printer made current and freed: the current one is not the one before it");
        scene.PaintAndKeys();
    }
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}
