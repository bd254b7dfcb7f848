/*
 * Keeps three pieces of state: a table of form resources keyed by upper-cased class name, a list
 * of directories searched for "<ClassName>.form" files, and a list of the data modules now alive.
 * FindFormResource looks in the table first and then in the directories. ReadFormResource turns
 * what it finds into a binary stream. InitInheritedComponent reads each class's resource along the
 * class chain, ancestors first. A TDataModule adds itself to the live list when constructed, reads
 * its resources in AfterConstruction, and fires OnCreate and OnDestroy at most once each.
 */
#include "DataModule.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace {
// Lock guards both ByClass and Dirs; each ByClass entry pairs the resource bytes with the name
// used for them in error messages.
struct FormResources {
    QMutex Lock;
    QHash<QString, std::pair<QByteArray, QString>> ByClass;   // upper-cased class name
    QStringList Dirs{QStringLiteral(":/forms")};
};
// The function-local static is built on its first call, so units that register resources during
// static start-up do not depend on the order in which files are initialised.
FormResources& Resources()
{
    static FormResources r;
    return r;
}

// Each TDataModule between its constructor and its destructor, in construction order;
// DataModules(Index) indexes this list.
QList<TDataModule*>& LiveModules()
{
    static QList<TDataModule*> list;
    return list;
}
}

void RegisterFormResource(const QString& ClassName, const QByteArray& Data, const QString& SourceName)
{
    FormResources& r = Resources();
    QMutexLocker guard(&r.Lock);
    // The upper-cased key makes lookups ignore case, and registering the same class again replaces
    // the entry; an empty SourceName falls back to the class name.
    r.ByClass.insert(ClassName.toUpper(), {Data, SourceName.isEmpty() ? ClassName : SourceName});
}

void UnRegisterFormResource(const QString& ClassName)
{
    FormResources& r = Resources();
    QMutexLocker guard(&r.Lock);
    r.ByClass.remove(ClassName.toUpper());
}

void AddFormResourcePath(const QString& Dir)
{
    FormResources& r = Resources();
    QMutexLocker guard(&r.Lock);
    // Directories are searched in the order they were added, ":/forms" first; adding one twice
    // changes nothing.
    if (!r.Dirs.contains(Dir))
        r.Dirs.append(Dir);
}

bool FindFormResource(const QString& ClassName, QByteArray& Data, QString& SourceName)
{
    FormResources& r = Resources();
    QStringList dirs;
    {
        QMutexLocker guard(&r.Lock);
        auto it = r.ByClass.constFind(ClassName.toUpper());
        if (it != r.ByClass.constEnd()) {
            Data = it->first;
            SourceName = it->second;
            return true;
        }
        // The directories are copied so the files are opened after the lock is released; the file
        // name uses ClassName as given, so only the registered table ignores case.
        dirs = r.Dirs;
    }
    for (const QString& dir : dirs) {
        QFile f(dir + u'/' + ClassName + QStringLiteral(".form"));
        if (f.open(QIODevice::ReadOnly)) {
            Data = f.readAll();
            SourceName = f.fileName();
            return true;
        }
    }
    return false;
}

bool ReadFormResource(const QString& ClassName, TMemoryStream& Binary)
{
    QByteArray data;
    QString source;
    if (!FindFormResource(ClassName, data, source))
        return false;
    // The bytes go into a stream rewound to its start so the conversion reads all of them; Binary
    // is rewound likewise before it is handed back.
    TMemoryStream input;
    input.WriteBytes(data);
    input.SetPosition(0);
    ObjectTextOrBinaryToBinary(&input, &Binary);
    Binary.SetPosition(0);
    return true;
}

const TClassInfo* InitInheritedComponent(TComponent* Instance, const TClassInfo& RootAncestor,
                                         const TClassInfo* AlreadyRead)
{
    // Example: TdmChild derives from TdmMain, which derives from TDataModule; with RootAncestor
    // TDataModule and AlreadyRead nullptr the chain is [TdmChild, TdmMain], and the backward walk
    // reads TdmMain's resource and then TdmChild's on top of it.
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &Instance->ClassInfo(); c && c != &RootAncestor && c != AlreadyRead; c = c->Parent)
        chain.push_back(c);
    const TClassInfo* deepest = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        QByteArray data;
        QString source;
        // A class with no resource is skipped, so deepest is the last class in that order that had
        // one.
        if (!FindFormResource((*it)->Name, data, source))
            continue;
        ReadComponentRes(data, Instance, source);
        deepest = *it;
    }
    return deepest;
}

// ---------------------------------------------------------------- TDataModule

DOV_PUBLISHED(TDataModule)
{
    P.Event("OnCreate", &TDataModule::OnCreate);
    P.Event("OnDestroy", &TDataModule::OnDestroy);
}

TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner)
{
    // The static initialiser runs only on the first construction and registers one finder; it
    // returns the first live module whose non-empty name matches case-insensitively.
    static bool finderRegistered = [] {
        RegisterFindGlobalComponent([](const QString& name) -> TComponent* {
            for (TDataModule* m : LiveModules())
                if (!m->Name().isEmpty() && m->Name().compare(name, Qt::CaseInsensitive) == 0)
                    return m;
            return nullptr;
        });
        return true;
    }();
    (void)finderRegistered;
    LiveModules().append(this);
}

TDataModule::~TDataModule()
{
    LiveModules().removeOne(this);
    // A handler of the module itself cannot run any more: its own class is gone by now.
    if (!FDestroyFired && OnDestroy && OnDestroy.Data() != static_cast<void*>(this))
        DoDestroy();
}

void TDataModule::DoDestroy()
{
    if (FDestroyFired)
        return;
    // The flag is set before the handler runs, so a handler that reaches DoDestroy again does not
    // fire twice.
    FDestroyFired = true;
    if (OnDestroy)
        OnDestroy(this);
}

void TDataModule::AfterConstruction()
{
    TComponent::AfterConstruction();
    // When CreatingFromStream() is true, no resource is read and OnCreate is not fired here.
    if (!CreatingFromStream())
        LoadFromResource();
}

void TDataModule::LoadFromResource()
{
    // Passing FResourceClass makes a repeated call read only classes deeper than the last one
    // read; the error comes only when nothing has ever been read, and a plain TDataModule needs no
    // resource.
    const TClassInfo* read = InitInheritedComponent(this, TDataModule::StaticClassInfo(), FResourceClass);
    if (read)
        FResourceClass = read;
    else if (!FResourceClass && &ClassInfo() != &TDataModule::StaticClassInfo())
        throw EResNotFound(QStringLiteral("Resource %s not found"), {ClassInfo().Name});
    DoCreate();
}

void TDataModule::DoCreate()
{
    if (FCreateFired)
        return;
    FCreateFired = true;
    if (OnCreate)
        OnCreate(this);
}

void TDataModule::GetChildren(const TGetChildProc& Proc, TComponent* Root)
{
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (!c->HasParent())
            Proc(c);
    }
}

void TDataModule::DefineProperties(TFiler* Filer)
{
    // Design-time placement: kept for form files, of no use at run time.
    auto readInt = [](int& target) { return [&target](TReader* r) { target = r->ReadInteger(); }; };
    auto ignore = [](TReader* r) { r->SkipValue(); };
    Filer->DefineProperty(QStringLiteral("Height"), readInt(DesignHeight),
                          [this](TWriter* w) { w->WriteInteger(DesignHeight); }, DesignHeight != 0);
    Filer->DefineProperty(QStringLiteral("Width"), readInt(DesignWidth),
                          [this](TWriter* w) { w->WriteInteger(DesignWidth); }, DesignWidth != 0);
    for (const char* name : {"Left", "Top", "OldCreateOrder", "HorizontalOffset", "VerticalOffset", "PixelsPerInch"})
        Filer->DefineProperty(QString::fromLatin1(name), ignore, nullptr, false);
}

int TDataModule::DataModuleCount()
{
    return int(LiveModules().size());
}

TDataModule* TDataModule::DataModules(int Index)
{
    // QList::value gives nullptr for an index out of range.
    return LiveModules().value(Index, nullptr);
}
