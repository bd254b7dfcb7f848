// The label of an edit, an image and a rich edit shows the control's name while it has no
// field and no caption of its own; renaming the control must carry the label along.
#include "components/editors/DBCtrlsEh.h"
#include "platform/vcl/Forms.h"
#include "support/AppEnvironment.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace {

struct LabelledControl {
    const char* Kind;
    // Makes the control on the form and gives back it and its label.
    std::function<std::pair<TWinControl*, TControlLabelEh*>(TForm*)> Make;
};

template <class T> std::pair<TWinControl*, TControlLabelEh*> Make(TForm* form)
{
    T* c = Create<T>(form);
    c->SetName(QStringLiteral("SumEdit"));
    c->SetParent(form);
    c->SetBounds(200, 100, 150, 60);
    c->ControlLabelLocation()->SetPosition(lpLeftCenterEh);
    c->ControlLabel()->SetVisible(true);
    return {c, c->ControlLabel()};
}

class LabelFollowsName : public ::testing::TestWithParam<LabelledControl> {
protected:
    std::unique_ptr<TForm> form = CreateUnique<TForm>(nullptr);
    TWinControl* control = nullptr;
    TControlLabelEh* label = nullptr;

    void SetUp() override
    {
        form->SetBounds(0, 0, 500, 300);
        std::tie(control, label) = GetParam().Make(form.get());
        ASSERT_EQ(label->Caption(), QStringLiteral("SumEdit"));
    }
};

TEST_P(LabelFollowsName, RenamingTheControlRenamesAndReplacesItsLabel)
{
    const int before = label->Width();
    control->SetName(QStringLiteral("VatAmountOfTheInvoiceEdit"));
    EXPECT_EQ(label->Caption(), QStringLiteral("VatAmountOfTheInvoiceEdit"));
    EXPECT_FALSE(label->IsCaptionStored());
    // The longer text widens the label, which still ends the spacing short of the control.
    EXPECT_GT(label->Width(), before);
    EXPECT_EQ(label->Left() + label->Width() + 3, control->Left());
}

TEST_P(LabelFollowsName, ACaptionSetByTheCallerOutlivesARename)
{
    label->SetCaption(QStringLiteral("Сумма НДС"));
    control->SetName(QStringLiteral("VatEdit"));
    EXPECT_EQ(label->Caption(), QStringLiteral("Сумма НДС"));
    // Given back to the control, the label shows the new name, not the old.
    label->SetCaption(QString());
    EXPECT_EQ(label->Caption(), QStringLiteral("VatEdit"));
}

INSTANTIATE_TEST_SUITE_P(Controls, LabelFollowsName,
                         ::testing::Values(LabelledControl{"Edit", Make<TDBEditEh>},
                                           LabelledControl{"Image", Make<TDBImageEh>},
                                           LabelledControl{"RichEdit", Make<TDBRichEditEh>}),
                         [](const auto& info) { return std::string(info.param.Kind); });

}  // namespace
