// Controls that start with settings of their own (a colour rather than their parent's, being a tab
// stop) get back from a form text what they were written with, and a fresh one writes none of it.
#include "platform/vcl/VclTestSupport.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/rtl/Filer.h"

namespace {

template <typename T> T* Place(TForm* Form, const char* Name)
{
    auto* c = Create<T>(Form);
    c->SetName(QString::fromLatin1(Name));
    c->SetParent(Form);
    return c;
}

template <typename T> T* Find(TForm* Form, const char* Name)
{
    auto* c = dynamic_cast<T*>(Form->FindComponent(QString::fromLatin1(Name)));
    EXPECT_NE(c, nullptr) << Name;
    return c;
}

// The lines of one component's block in a form text, its children's included.
QString Block(const QString& Text, const QString& Name)
{
    const qsizetype from = Text.indexOf(QStringLiteral("object ") + Name + u':');
    const qsizetype to = Text.indexOf(QStringLiteral("\n  end"), from);
    return from < 0 || to < 0 ? QString() : Text.mid(from, to - from);
}

}  // namespace

TEST(ControlStreaming, ColourAndTabStopSettingsComeBackFromAFormText)
{
    RegisterClasses<TPanel, TEdit, TLabel, TButton>();
    auto form = CreateUnique<TForm>(nullptr);
    form->SetName(QStringLiteral("OwnSettings"));
    form->SetColor(clCream);
    Place<TPanel>(form.get(), "OwnColour")->SetColor(clRed);
    Place<TEdit>(form.get(), "ParentsColour")->SetParentColor(true);
    Place<TLabel>(form.get(), "WindowColour")->SetColor(clWindow);
    Place<TButton>(form.get(), "NoTabStop")->SetTabStop(false);
    Place<TEdit>(form.get(), "Fresh");
    const QString text = ComponentToText(form.get());

    auto back = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), back.get());
    EXPECT_EQ(back->Color(), clCream);
    if (auto* own = Find<TPanel>(back.get(), "OwnColour")) {
        EXPECT_EQ(own->Color(), clRed);
        EXPECT_FALSE(own->ParentColor());
    }
    if (auto* parents = Find<TEdit>(back.get(), "ParentsColour")) {
        EXPECT_TRUE(parents->ParentColor());
        EXPECT_EQ(parents->Color(), clCream);
    }
    if (auto* window = Find<TLabel>(back.get(), "WindowColour")) {
        EXPECT_FALSE(window->ParentColor());
        EXPECT_EQ(window->Color(), clWindow);
    }
    if (auto* button = Find<TButton>(back.get(), "NoTabStop")) {
        EXPECT_FALSE(button->TabStop());
    }
    if (auto* fresh = Find<TEdit>(back.get(), "Fresh")) {
        EXPECT_FALSE(fresh->ParentColor());
        EXPECT_EQ(fresh->Color(), clWindow);
        EXPECT_TRUE(fresh->TabStop());
    }
    const QString freshBlock = Block(text, QStringLiteral("Fresh"));
    ASSERT_FALSE(freshBlock.isEmpty()) << text.toStdString();
    for (const char* setting : {"Color", "TabStop", "Cursor"})
        EXPECT_FALSE(freshBlock.contains(QString::fromLatin1(setting))) << freshBlock.toStdString();
}

// A control that shows hints because its parent does writes no hint setting of its own, so it
// still follows its parent when read back; one with a setting of its own keeps it.
TEST(ControlStreaming, HintSettingsTakenFromTheParentComeBackTakenFromIt)
{
    RegisterClasses<TPanel, TButton>();
    auto form = CreateUnique<TForm>(nullptr);
    form->SetName(QStringLiteral("Hints"));
    auto* bar = Place<TPanel>(form.get(), "Bar");
    bar->SetShowHint(true);
    auto* follows = Create<TButton>(form.get());
    follows->SetName(QStringLiteral("Follows"));
    follows->SetParent(bar);
    auto* own = Create<TButton>(form.get());
    own->SetName(QStringLiteral("Own"));
    own->SetParent(bar);
    own->SetShowHint(false);
    ASSERT_TRUE(follows->ShowHint());
    ASSERT_TRUE(follows->ParentShowHint());
    const QString text = ComponentToText(form.get());

    auto back = CreateUnique<TForm>(nullptr);
    ReadComponentRes(text.toUtf8(), back.get());
    EXPECT_EQ(ComponentToText(back.get()), text);
    if (auto* f = Find<TButton>(back.get(), "Follows")) {
        EXPECT_TRUE(f->ParentShowHint());
        EXPECT_TRUE(f->ShowHint());
        Find<TPanel>(back.get(), "Bar")->SetShowHint(false);
        EXPECT_FALSE(f->ShowHint());
    }
    if (auto* o = Find<TButton>(back.get(), "Own")) {
        EXPECT_FALSE(o->ParentShowHint());
        EXPECT_FALSE(o->ShowHint());
    }
}

namespace {

class TCreatedForm : public TForm {
    DOV_PERSISTENT(TCreatedForm, TForm)
public:
    explicit TCreatedForm(TComponent* AOwner) : TForm(AOwner) {}
    void FormCreate(TObject*) { Created << Name(); }
    QStringList Created;
};

}  // namespace

DOV_PUBLISHED(TCreatedForm) { P.Method("FormCreate", &TCreatedForm::FormCreate); }

// A form made from a form text alone (no resource of its class) is created as one read from its
// resource is: OnCreate runs once, after its text is read.
TEST(ControlStreaming, AFormMadeFromItsTextRunsOnCreateOnceItIsRead)
{
    RegisterClasses<TCreatedForm, TPanel>();
    auto form = CreateUnique<TCreatedForm>(nullptr);
    form->SetName(QStringLiteral("Written"));
    form->OnCreate = TNotifyEvent(form.get(), &TCreatedForm::FormCreate);
    Place<TPanel>(form.get(), "Inside");
    const QString text = ComponentToText(form.get());
    ASSERT_TRUE(text.contains(QStringLiteral("OnCreate = FormCreate"))) << text.toStdString();

    std::unique_ptr<TComponent> read(ReadComponentRes(text.toUtf8(), nullptr));
    auto* back = dynamic_cast<TCreatedForm*>(read.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Created, QStringList{QStringLiteral("Written")});
    EXPECT_NE(back->FindComponent(QStringLiteral("Inside")), nullptr);
}
