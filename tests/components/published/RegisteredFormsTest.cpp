// Every registered form class, drop-down forms included, made from its resource and written to a
// form text, reads back from that text alone as the same form.
#include "RegisteredClasses.h"

using namespace published;

namespace {

QStringList ComponentsOf(TComponent* Root)
{
    QStringList all;
    for (int i = 0; i < Root->ComponentCount(); ++i)
        all << Root->Components(i)->Name() + u':' + Root->Components(i)->ClassInfo().Name;
    all.sort();
    return all;
}

}  // namespace

// Every registered form class made from its resource, written to a form text and read from it
// alone: the same components come back, each once, and the read form writes the same text.
TEST(RegisteredForms, EachReadsBackFromItsOwnFormText)
{
    RegisterEverything();
    QStringList gaps, walked;
    for (const TClassInfo* c : RegisteredClasses()) {
        if (!c->CreateComponent || !c->InheritsFrom(&TCustomForm::StaticClassInfo()) || IsProgramRoot(*c))
            continue;
        walked << c->Name;
        std::unique_ptr<TComponent> form(c->CreateComponent(nullptr));
        const QString text = ComponentToText(form.get());
        std::unique_ptr<TComponent> back;
        try {
            back.reset(ReadComponentRes(text.toUtf8(), nullptr));
        } catch (const Exception& e) {
            gaps << c->Name + QStringLiteral(": reading raised ") + e.Message();
            continue;
        }
        if (ComponentsOf(back.get()) != ComponentsOf(form.get()))
            gaps << c->Name + QStringLiteral(": read ") + ComponentsOf(back.get()).join(u',') +
                        QStringLiteral(", wrote ") + ComponentsOf(form.get()).join(u',');
        else if (ComponentToText(back.get()) != text)
            gaps << c->Name + QStringLiteral(": the read form writes another text");
    }
    RecordProperty("walked", walked.join(u'\n').toStdString());
    EXPECT_GE(walked.size(), 10);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.size() << " gaps:\n" << gaps.join(u'\n').toStdString();
}
