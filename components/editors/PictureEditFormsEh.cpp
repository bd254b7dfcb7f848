/*
 * Provides a picture editor dialog built once and shared. Edit copies the given picture into an
 * internal TDBImageEh, enables buttons from an allowed-operations mask, shows the dialog modally
 * and copies the image back only on OK. The button handlers load, save and clear the picture, move
 * it through the clipboard, and zoom. After each change they refresh Save and Clear from whether
 * an image is present. A watch component clears the shared pointer when the dialog is freed, and
 * an application-teardown hook deletes it otherwise.
 */
#include "PictureEditFormsEh.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

static void InitPictureEditFormsResource() { Q_INIT_RESOURCE(PictureEditFormsEh); }

// The default editing route; assigning another function here redirects picture editing.
TEditPictureProcEh EditPictureHook = ShowPictureEditorDialog;
// Class used to build the shared dialog. ShowPictureEditorDialog falls back to
// TPictureEditorDialog when this is null, has no CreateComponent, or does not descend from
// TCustomPictureEditorDialog.
TPictureEditorDialogClass PictureEditorDialogClass = &TPictureEditorDialog::StaticClassInfo();

DOV_PUBLISHED(TCustomPictureEditorDialog) {}
DOV_PUBLISHED(TPictureEditorDialog)
{
    P.Prop("ClientHeight", [](TPictureEditorDialog* f) { return f->ClientHeight(); },
           [](TPictureEditorDialog* f, int v) { f->SetClientHeight(v); })
        .Stored(false);
    P.Prop("ClientWidth", [](TPictureEditorDialog* f) { return f->ClientWidth(); },
           [](TPictureEditorDialog* f, int v) { f->SetClientWidth(v); })
        .Stored(false);
    P.Field("OpenDialog", &TPictureEditorDialog::OpenDialog);
    P.Field("SaveDialog", &TPictureEditorDialog::SaveDialog);
    P.Field("OKButton", &TPictureEditorDialog::OKButton);
    P.Field("CancelButton", &TPictureEditorDialog::CancelButton);
    P.Field("GroupBox1", &TPictureEditorDialog::GroupBox1);
    P.Field("Load", &TPictureEditorDialog::Load);
    P.Field("Save", &TPictureEditorDialog::Save);
    P.Field("Clear", &TPictureEditorDialog::Clear);
    P.Field("bCut", &TPictureEditorDialog::bCut);
    P.Field("bCopy", &TPictureEditorDialog::bCopy);
    P.Field("bPaste", &TPictureEditorDialog::bPaste);
    P.Field("bZoomIn", &TPictureEditorDialog::bZoomIn);
    P.Field("bZoomOut", &TPictureEditorDialog::bZoomOut);
    P.Field("bReset", &TPictureEditorDialog::bReset);
    P.Field("ImageShape", &TPictureEditorDialog::ImageShape);
    P.Method("FormCreate", &TPictureEditorDialog::FormCreate);
    P.Method("FormDestroy", &TPictureEditorDialog::FormDestroy);
    P.Method("LoadClick", &TPictureEditorDialog::LoadClick);
    P.Method("SaveClick", &TPictureEditorDialog::SaveClick);
    P.Method("ClearClick", &TPictureEditorDialog::ClearClick);
    P.Method("bCutClick", &TPictureEditorDialog::bCutClick);
    P.Method("bCopyClick", &TPictureEditorDialog::bCopyClick);
    P.Method("bPasteClick", &TPictureEditorDialog::bPasteClick);
    P.Method("bZoomInClick", &TPictureEditorDialog::bZoomInClick);
    P.Method("bZoomOutClick", &TPictureEditorDialog::bZoomOutClick);
    P.Method("bResetClick", &TPictureEditorDialog::bResetClick);
}

void PictureEditFormsUnitStartUp()
{
    static const bool done = [] {
        InitPictureEditFormsResource();
        RegisterClasses<TButton, TGroupBox, TShape, TOpenPictureDialog, TSavePictureDialog, TPictureEditorDialog>();
        return true;
    }();
    (void)done;
}

namespace {
// A function-local static holds the one shared dialog, returned by reference so the watch can
// clear the slot.
TCustomPictureEditorDialog*& SharedDialog()
{
    static TCustomPictureEditorDialog* dialog = nullptr;
    return dialog;
}

// Forgets the shared dialog when its owner frees it.
class TSharedDialogWatch : public TComponent {
public:
    explicit TSharedDialogWatch(TComponent* AOwner) : TComponent(AOwner) {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override
    {
        TComponent::Notification(AComponent, Operation);
        // Only the removal of the shared dialog itself clears the slot, so the next
        // ShowPictureEditorDialog builds a fresh dialog rather than reusing a freed pointer.
        if (Operation == opRemove && AComponent == SharedDialog())
            SharedDialog() = nullptr;
    }
};
}

bool ShowPictureEditorDialog(TPicture* Picture)
{
    TCustomPictureEditorDialog*& dialog = SharedDialog();
    if (!dialog) {
        TPictureEditorDialogClass cls = PictureEditorDialogClass;
        if (!cls || !cls->CreateComponent || !cls->InheritsFrom(&TCustomPictureEditorDialog::StaticClassInfo()))
            cls = &TPictureEditorDialog::StaticClassInfo();
        // Owned by Application. If the dialog is freed, the watch nulls the slot; the teardown
        // hook then deletes whatever the slot still holds, which is nullptr in that case.
        dialog = static_cast<TCustomPictureEditorDialog*>(cls->CreateComponent(Application));
        auto* watch = Create<TSharedDialogWatch>(Application);
        dialog->FreeNotification(watch);
        FreeWhenApplicationGoesEh([] { delete SharedDialog(); });
    }
    // Every operation is allowed through this route; the result is Edit's OK outcome.
    return dialog->Edit(Picture, peoAllEh);
}

// ---------------------------------------------------------------- the dialog

TPictureEditorDialog::TPictureEditorDialog(TComponent* AOwner) : TCustomPictureEditorDialog(AOwner) {}

TPictureEditorDialog::~TPictureEditorDialog()
{
    DoDestroy();   // FormDestroy is ours: it runs while we are whole
}

void TPictureEditorDialog::AfterConstruction()
{
    PictureEditFormsUnitStartUp();
    TCustomPictureEditorDialog::AfterConstruction();
}

void TPictureEditorDialog::FormCreate(TObject*)
{
    // Save starts disabled; Edit and the later handlers enable it once there is an image and the
    // mask allows it.
    Save->SetEnabled(false);
    // Made here, so the form's text leaves it out.
    Image = Create<TDBImageEh>(this);
    Image->SetSubComponent(true);
    // The image takes the placeholder shape's parent, bounds and anchors, so the shape only marks
    // the image's place in the layout.
    Image->SetParent(ImageShape->Parent());
    Image->SetBoundsRect(ImageShape->BoundsRect());
    Image->SetAnchors(ImageShape->Anchors());
    Image->SetColor(TColor(12639424));
}

void TPictureEditorDialog::FormDestroy(TObject*)
{
    // Deleting the image here while the dialog is still whole, and nulling the field, keeps later
    // code from reaching a freed image.
    delete Image;
    Image = nullptr;
}

void TPictureEditorDialog::UpdatePictureButtons()
{
    // Save and Clear each need an image plus their own bit in the mask kept by Edit; for example,
    // a loaded picture with peoSaveEh but not peoClearEh enables only Save.
    const bool has = Image->Picture()->HasImage();
    Save->SetEnabled(has && (FAllowed & peoSaveEh));
    Clear->SetEnabled(has && (FAllowed & peoClearEh));
}

bool TPictureEditorDialog::Edit(TPicture* Picture, uint8_t AllowsOperations)
{
    // Kept for UpdatePictureButtons, which the load, cut and paste handlers call later.
    FAllowed = AllowsOperations;
    // The dialog edits a copy; the caller's picture changes only after OK.
    Image->Picture()->Assign(Picture);
    Image->ResetZoom();
    Image->ResetPos();
    bCut->SetEnabled(AllowsOperations & peoCutEh);
    bCopy->SetEnabled(AllowsOperations & peoCopyEh);
    bPaste->SetEnabled(AllowsOperations & peoPasteEh);
    Load->SetEnabled(AllowsOperations & peoLoadEh);
    Save->SetEnabled(AllowsOperations & peoSaveEh);
    Clear->SetEnabled(AllowsOperations & peoClearEh);
    bZoomIn->SetEnabled(AllowsOperations & peoZoomEh);
    bZoomOut->SetEnabled(AllowsOperations & peoZoomEh);
    // Reset is enabled by either the zoom bit or the reset bit.
    bReset->SetEnabled(AllowsOperations & (peoZoomEh | peoResetEh));
    // Cleared so that a result left from the shared dialog's previous use cannot carry into this
    // ShowModal.
    SetModalResult(mrNone);
    if (ShowModal() != mrOk)
        return false;
    Picture->Assign(Image->Picture());
    return true;
}

void TPictureEditorDialog::LoadClick(TObject*)
{
    if (!OpenDialog->Execute())
        return;
    Image->Picture()->LoadFromFile(OpenDialog->FileName());
    Image->ResetZoom();
    Image->ResetPos();
    UpdatePictureButtons();
}

void TPictureEditorDialog::SaveClick(TObject*)
{
    TPicture* pic = Image->Picture();
    if (!pic->HasImage())
        return;
    // The default extension and the filter come from the current graphic's class, so the save
    // dialog offers that graphic's own format.
    const TGraphicClass cls = &pic->Graphic()->ClassInfo();
    SaveDialog->SetDefaultExt(GraphicExtension(cls));
    SaveDialog->SetFilter(GraphicFilter(cls));
    if (SaveDialog->Execute())
        pic->SaveToFile(SaveDialog->FileName());
}

void TPictureEditorDialog::ClearClick(TObject*)
{
    // Assigning null empties the picture, so both buttons are disabled directly without asking
    // UpdatePictureButtons.
    Image->Picture()->Assign(nullptr);
    Save->SetEnabled(false);
    Clear->SetEnabled(false);
}

void TPictureEditorDialog::bCutClick(TObject*)
{
    Image->CutToClipboard();
    UpdatePictureButtons();
}

void TPictureEditorDialog::bCopyClick(TObject*) { Image->CopyToClipboard(); }

void TPictureEditorDialog::bPasteClick(TObject*)
{
    Image->PasteFromClipboard();
    UpdatePictureButtons();
}

// Zoom moves in steps of 10; for example, 100 becomes 110 here and 90 below.
void TPictureEditorDialog::bZoomInClick(TObject*) { Image->TemporaryZoomTo(Image->Zoom() + 10); }
void TPictureEditorDialog::bZoomOutClick(TObject*) { Image->TemporaryZoomTo(Image->Zoom() - 10); }

void TPictureEditorDialog::bResetClick(TObject*)
{
    Image->ResetZoom();
    Image->ResetPos();
}
