/*
 * Tests for the storage property interceptors. A class-to-factory registry picks the interceptor
 * for a class. TFormStoragePropertyInterceptor reads a form's placement as properties: left, top,
 * width, height, window state, active control and resolution. Its Readed applies stored values
 * back to the form, scaling them from the stored resolution to the screen's, keeping a maximized
 * state over the stored rectangle and turning a centred Position into a designed one. FormFixture
 * restores Screen->PixelsPerInch after each test, because one test changes it.
 */
#include "support/AppEnvironment.h"

#include "components/foundation/PropFilerEh.h"
#include "platform/rtl/Filer.h"
#include "platform/vcl/ExtCtrls.h"

#include <QCoreApplication>
#include <memory>

namespace {

// A second factory at a different address, so the registry can tell it apart from CreateFor.
TStoragePropertyInterceptor* MakeOther(TPersistent* t)
{
    return new TStoragePropertyInterceptor(t);
}

TEST(StorageInterceptors, FormsAreRegisteredAndALaterRegistrationReplaces)
{
    // Lookup is by exact class: TCustomForm has an entry, TForm does not.
    EXPECT_EQ(StoragePropertyInterceptorFor(&TCustomForm::StaticClassInfo()), &TFormStoragePropertyInterceptor::CreateFor);
    // A descendant is an entry of its own.
    EXPECT_EQ(StoragePropertyInterceptorFor(&TForm::StaticClassInfo()), nullptr);
    const int before = StoragePropertyInterceptorCount();
    RegisterStoragePropertyInterceptor(&TPanel::StaticClassInfo(), &TStoragePropertyInterceptor::CreateFor);
    // Registering TPanel again replaces its factory, so the count rises by one, not two.
    RegisterStoragePropertyInterceptor(&TPanel::StaticClassInfo(), &MakeOther);
    EXPECT_EQ(StoragePropertyInterceptorCount(), before + 1);
    EXPECT_EQ(StoragePropertyInterceptorFor(&TPanel::StaticClassInfo()), &MakeOther);
    // Unregistering needs both to match.
    UnregisterStoragePropertyInterceptor(&TPanel::StaticClassInfo(), &TStoragePropertyInterceptor::CreateFor);
    EXPECT_EQ(StoragePropertyInterceptorCount(), before + 1);
    UnregisterStoragePropertyInterceptor(&TPanel::StaticClassInfo(), &MakeOther);
    EXPECT_EQ(StoragePropertyInterceptorCount(), before);
}

struct FormFixture : ::testing::Test {
    std::unique_ptr<TForm> Form;
    int SavedPpi = 96;
    void SetUp() override
    {
        SavedPpi = Screen->PixelsPerInch;
        Form = CreateUnique<TForm>(nullptr);
        Form->SetBounds(10, 20, 300, 200);
    }
    void TearDown() override { Screen->PixelsPerInch = SavedPpi; }
};

TEST_F(FormFixture, TakesThePlacementAndReadsItBack)
{
    // The factory returns the base type, and unique_ptr takes ownership; the cast holds because
    // this is the form factory.
    std::unique_ptr<TStoragePropertyInterceptor> i(TFormStoragePropertyInterceptor::CreateFor(Form.get()));
    auto* fi = static_cast<TFormStoragePropertyInterceptor*>(i.get());
    EXPECT_TRUE(fi->NeedIntercept());
    EXPECT_EQ(fi->Left(), 10);
    EXPECT_EQ(fi->Top(), 20);
    EXPECT_EQ(fi->Width(), 300);
    EXPECT_EQ(fi->Height(), 200);
    EXPECT_EQ(fi->WindowState(), wsNormal);
    auto notAFormHolder = CreateUnique<TPanel>(nullptr);
    TPanel& notAForm = *notAFormHolder;
    // Built over a panel, not a form, it reads 0 for its sizes, and Readed is expected to return
    // without raising.
    TFormStoragePropertyInterceptor other(&notAForm);
    EXPECT_EQ(other.Width(), 0);
    other.Readed();   // nothing to apply to
}

TEST_F(FormFixture, ValuesStoredAt96AreScaledTo120)
{
    TFormStoragePropertyInterceptor i(Form.get());
    i.SetPixelsPerInch(96);
    i.SetLeft(40);
    i.SetTop(8);
    i.SetWidth(400);
    i.SetHeight(301);
    Screen->PixelsPerInch = 120;
    // 120 / 96 = 1.25, so 40 → 50, 8 → 10, 400 → 500 and 301 → 376.25, which rounds to 376.
    i.Readed();
    EXPECT_EQ(Form->Left(), 50);
    EXPECT_EQ(Form->Top(), 10);
    EXPECT_EQ(Form->Width(), 500);
    EXPECT_EQ(Form->Height(), 376);   // 376.25 to the nearest

    // A damaged store without a resolution keeps the pixels as they are.
    TFormStoragePropertyInterceptor broken(Form.get());
    // With a resolution of 0, no scaling is done, and the 333 is applied as stored.
    broken.SetPixelsPerInch(0);
    broken.SetWidth(333);
    broken.Readed();
    EXPECT_EQ(Form->Width(), 333);
}

TEST_F(FormFixture, MaximizedFormKeepsItsStateWithTheStoredRectangleBehind)
{
    auto* edit = Create<TPanel>(Form.get());
    edit->SetParent(Form.get());
    TFormStoragePropertyInterceptor i(Form.get());
    i.SetLeft(5);
    i.SetTop(6);
    i.SetWidth(250);
    i.SetHeight(150);
    i.SetWindowState(wsMaximized);
    i.SetActiveControl(edit);
    i.Readed();
    EXPECT_EQ(Form->WindowState(), wsMaximized);
    // Hidden, the form takes no active control and restores the rest.
    EXPECT_EQ(Form->ActiveControl(), nullptr);
    Form->Show();
    // After Show, a second Readed applies the stored active control.
    i.Readed();
    EXPECT_EQ(Form->ActiveControl(), edit);
    // Restored, the form takes the stored rectangle that lay behind the maximized state.
    Form->SetWindowState(wsNormal);
    EXPECT_EQ(Form->Width(), 250);
    EXPECT_EQ(Form->Left(), 5);
}

TEST_F(FormFixture, StoredValuesArriveByNameAndAMaximizedFormReportsWhereItRestoresTo)
{
    TFormStoragePropertyInterceptor i(Form.get());
    // The values are set by published property name, as a stream reader sets them.
    SetOrdProp(&i, "Left", 44);
    SetOrdProp(&i, "Width", 280);
    SetEnumProp(&i, "WindowState", "wsNormal");
    i.Readed();
    EXPECT_EQ(Form->Left(), 44);
    EXPECT_EQ(Form->Width(), 280);

    Form->Show();
    Form->SetWindowState(wsMaximized);
    QCoreApplication::processEvents();
    // While maximized, the normal placement still holds the stored width of 280 and the height of
    // 200 from SetBounds.
    const TRect normal = GetFormNormalPlacement(Form.get());
    EXPECT_EQ(normal.Width(), 280);
    EXPECT_EQ(normal.Height(), 200);
    // An interceptor built from the maximized form reports the normal width, not the maximized
    // size, together with the maximized state.
    TFormStoragePropertyInterceptor fromMaximized(Form.get());
    EXPECT_EQ(GetOrdProp(&fromMaximized, "Width"), 280);
    EXPECT_EQ(fromMaximized.WindowState(), wsMaximized);
}

TEST_F(FormFixture, CentredFormStaysWhereAStoredPositionPutsIt)
{
    // In these cases, only Top is stored when a position is stored. Screen- or desktop-centred
    // forms then become poDesigned, so the stored spot is kept. Without a stored position, or with
    // poDefaultPosOnly, Position is unchanged.
    struct Case {
        TPosition initial;
        bool positionStored;
        TPosition after;
    } cases[] = {{poScreenCenter, true, poDesigned},
                 {poDesktopCenter, true, poDesigned},
                 {poScreenCenter, false, poScreenCenter},
                 {poDefaultPosOnly, true, poDefaultPosOnly}};
    for (const Case& c : cases) {
        Form->Position = c.initial;
        TFormStoragePropertyInterceptor i(Form.get());
        if (c.positionStored)
            i.SetTop(30);
        i.Readed();
        // The streamed values name the failing case.
        EXPECT_EQ(Form->Position, c.after) << int(c.initial) << c.positionStored;
    }
}

// What a writer stores of the interceptor, as the bytes of its stream.
QByteArray WrittenProperties(TFormStoragePropertyInterceptor& I, TComponent* Root)
{
    // With Form as the root, the tests expect a reference to one of its children to be written as
    // the child's name.
    TMemoryStream stream;
    TWriter writer(&stream);
    writer.SetRoot(Root);
    writer.WriteProperties(&I);
    return QByteArray(static_cast<const char*>(stream.Memory()), int(stream.Size()));
}

TEST_F(FormFixture, TheActiveControlIsStoredByNameAndLetGoWhenFreed)
{
    auto* edit = Create<TPanel>(Form.get());
    edit->SetName(QStringLiteral("Amount"));
    edit->SetParent(Form.get());
    TFormStoragePropertyInterceptor i(Form.get());
    // With no active control, the property is left out of the stream.
    EXPECT_FALSE(WrittenProperties(i, Form.get()).contains("ActiveControl")) << "none is not stored";

    // Stored values arrive by name.
    const TPropInfo* prop = GetPropInfo(&i, QStringLiteral("ActiveControl"));
    ASSERT_NE(prop, nullptr);
    ASSERT_EQ(prop->Kind, pkComponent);
    // Set through RTTI, the way a reader fills a component property.
    prop->SetObj(&i, edit);
    const QByteArray written = WrittenProperties(i, Form.get());
    EXPECT_TRUE(written.contains("ActiveControl")) << written.toHex().constData();
    // The child's name follows the property name in the bytes.
    EXPECT_GT(written.indexOf("Amount"), written.indexOf("ActiveControl"));
    Form->Show();
    i.Readed();
    EXPECT_EQ(Form->ActiveControl(), edit);

    // Freed before the stored values are applied, the control is no longer the active one.
    delete edit;
    // Freeing the control clears the interceptor's reference, so the later Readed has nothing to
    // apply and the writer leaves the property out.
    EXPECT_EQ(i.ActiveControl(), nullptr);
    i.Readed();
    EXPECT_FALSE(WrittenProperties(i, Form.get()).contains("ActiveControl"));
}

}  // namespace
