// Common dialogs and message dialogs over the dialog hook and Qt's own dialogs.
#include "Dialogs.h"

#include "Forms.h"
#include "Printers.h"
#include "platform/rtl/Guards.h"
#include "platform/rtl/SysUtils.h"
#include "platform/winapi/DialogWindows.h"

#include <QApplication>
#include <algorithm>
#include <limits>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QHash>
#include <QKeyEvent>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTreeView>

namespace {

// True only when the application object is a QApplication, so widgets can be built; Run answers
// false instead of building a real dialog under a bare core application.
bool HaveWindowSystem() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// The window a real dialog is shown over; it gets the activation back when the dialog closes.
class TDialogOwner {
public:
    // Resolves the HWND to the widget that owns the dialog. Each caller declares it before the
    // dialog, so it is destroyed after the dialog and ReturnActivation runs once the dialog is
    // gone. Copying is deleted so one owner returns activation once.
    explicit TDialogOwner(HWND Owner) : FWidget(DialogOwnerWidget(Owner)) {}
    ~TDialogOwner() { ReturnActivation(FWidget); }
    TDialogOwner(const TDialogOwner&) = delete;
    TDialogOwner& operator=(const TDialogOwner&) = delete;
    QWidget* Widget() const { return FWidget; }

private:
    // A QPointer turns null if the owner widget is deleted while the dialog runs, so Widget() and
    // the destructor never see a dangling pointer.
    QPointer<QWidget> FWidget;
};

// The file list's columns in the program's Russian: the toolkit writes sizes and dates in the
// system's language (here not Russian) and has no Russian word for a folder's kind. Dates are
// written as the program writes them.
class TRussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Rewrites only the display text of valid indexes whose source is a QFileSystemModel; other
    // roles and the name column pass through. Columns follow the file system model's order: 1
    // size, 2 kind, 3 date modified. A file's kind falls through to the toolkit's own text.
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (Role != Qt::DisplayRole || !files || !Index.isValid())
            return QIdentityProxyModel::data(Index, Role);
        const QModelIndex at = mapToSource(Index);
        switch (Index.column()) {
        case 1:
            // whole kilobytes, rounded up, as the desktop's own lists count them
            if (files->isDir(at))
                return QString();
            // The division is on integers before the conversion, so it rounds up exactly. 0 bytes
            // give 0 КБ, 1 byte gives (1 + 1023) / 1024 = 1, and 1025 bytes give 2. 2,500,000
            // bytes give 2,442, with the thousands grouped by the mask.
            return FormatFloat(QStringLiteral("#,##0"), double((files->size(at) + 1023) / 1024)) + QStringLiteral(" КБ");
        case 2:
            if (files->isDir(at))
                return QStringLiteral("Папка");
            break;
        case 3: {
            const QDateTime t = files->lastModified(at);
            if (!t.isValid())
                return QString();
            // Seconds are dropped and the moment is rebuilt as a TDateTime, so FormatDateTime can
            // write it with the short formats from FormatSettings.
            const TDateTime when = EncodeDate(t.date().year(), t.date().month(), t.date().day()) +
                                   EncodeTime(t.time().hour(), t.time().minute(), 0, 0);
            return FormatDateTime(FormatSettings.ShortDateFormat + u' ' + FormatSettings.ShortTimeFormat, when);
        }
        default: break;
        }
        return QIdentityProxyModel::data(Index, Role);
    }
};

// What the toolkit writes into the file-name box for files picked in the list.
QString BoxTextOf(const QStringList& Files)
{
    // One file gives its bare name, several give quoted names joined by spaces, and an empty list
    // gives an empty string. /d/a.txt alone gives a.txt; /d/a.txt and /d/b.txt give "a.txt"
    // "b.txt". accept compares the box against this to tell a pick in the list from typing.
    QStringList names;
    for (const QString& f : Files)
        names << QFileInfo(f).fileName();
    if (names.size() == 1)
        return names.front();
    for (QString& n : names)
        n = u'"' + n + u'"';
    return names.join(u' ');
}

// The open dialog that opens what its file-name box names. The toolkit's own dialog takes the
// files selected in its list and reads the box only when nothing is selected; while names are
// typed it selects and unselects them key by key, partial names included, so a list of typed
// names could end up as one of them, or as a part of a name that does not exist. Here the box
// decides whenever it holds something other than what a pick in the list wrote there: every
// name it holds, in its order, each of them an existing file named once, or the user is told
// which is not and the dialog stays.
class TOpenFileDialog : public TInWorkArea<QFileDialog> {
public:
    TOpenFileDialog(QWidget* Parent, const QString& Caption, const QString& Folder)
        : TInWorkArea<QFileDialog>(Parent, Caption, Folder)
    {
        // the toolkit's box keeps 32,767 characters and drops the rest of a paste unseen
        if (QLineEdit* box = NameBox())
            box->setMaxLength(std::numeric_limits<int>::max());
    }
    // The files the box named, once accepted that way; empty when the list's selection decided.
    QStringList Typed;

protected:
    // Looks the toolkit's file-name box up by its object name. It can be null, and keyPressEvent
    // and accept check that before reading it.
    QLineEdit* NameBox() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    // Return in the box weighs what it names even while the toolkit has greyed its button (it
    // does so when a typed name is of no file): the user is told which, never left unanswered.
    void keyPressEvent(QKeyEvent* Event) override
    {
        QLineEdit* box = NameBox();
        // Only a plain Return or Enter in open mode, with focus in a non-empty box, is taken over.
        // Calling accept directly makes this class's accept weigh the box; other keys, and save
        // mode, go to the toolkit.
        if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && Event->modifiers() == Qt::NoModifier &&
            acceptMode() == AcceptOpen && box && box->hasFocus() && !box->text().trimmed().isEmpty()) {
            Event->accept();
            accept();
            return;
        }
        QFileDialog::keyPressEvent(Event);
    }

    void accept() override
    {
        // Cleared first, so a refused attempt, or one the toolkit's accept handles, leaves no
        // typed files behind for RealDialog.
        Typed.clear();
        QLineEdit* box = NameBox();
        const QString text = box ? box->text() : QString();
        const QStringList picked = selectedFiles();
        // The list decided only when the box holds exactly what BoxTextOf writes for the current
        // selection and every selected path is a file. A selection of /d/a.txt with the box
        // reading a.txt counts as a pick; a box reading a.tx, or one typed over the pick, does
        // not.
        const bool pickedInList = text == BoxTextOf(picked) && std::all_of(picked.begin(), picked.end(), [](const QString& f) {
                                      return QFileInfo(f).isFile();
                                  });
        // Save mode, an empty box and a pick in the list keep the toolkit's own accept and its
        // checks.
        if (acceptMode() != AcceptOpen || text.trimmed().isEmpty() || pickedInList) {
            QFileDialog::accept();
            return;
        }
        const QString folder = directory().absolutePath();
        QStringList files;
        QHash<QString, int> times;
        // Each name is resolved against the shown folder; times counts names per cleaned path,
        // while files keeps first appearances in order. For "a.txt" "./a.txt" both clean to the
        // same path, so files holds it once with a count of 2, which is refused below.
        for (const QString& name : NamesInFileBox(text, folder)) {
            const QString path = TypedFilePath(name, folder);
            if (times[path]++ == 0)
                files << path;
        }
        // one folder named: the list shows it, as the toolkit's dialog does
        if (files.size() == 1 && times[files.front()] == 1 && QFileInfo(files.front()).isDir()) {
            // The count check sends a folder named twice to the refusals instead; a single folder
            // only moves the list and keeps the dialog open.
            setDirectory(files.front());
            // box is not null here, since a missing box gives empty text and leaves at the earlier
            // return.
            box->clear();
            return;
        }
        // Reasons are gathered for every path, so one warning lists all failing names, not just
        // the first.
        QStringList refused;
        for (const QString& f : files) {
            const QFileInfo info(f);
            if (!info.exists())
                refused << QStringLiteral("%1 — файл не найден").arg(f);
            else if (info.isDir())
                refused << QStringLiteral("%1 — это папка, а не файл").arg(f);
            else if (times[f] > 1)
                refused << QStringLiteral("%1 — назван больше одного раза").arg(f);
        }
        QString say;
        // files is empty when the quotes hold nothing, as for a box of "" alone, since
        // NamesInFileBox drops empty quoted names.
        if (files.isEmpty())
            say = QStringLiteral("Не названо ни одного файла: в кавычках нет имени.");
        else if (!refused.isEmpty())
            say = QStringLiteral("Не удаётся открыть:\n") + BoxListLines(refused).join(u'\n') +
                  QStringLiteral("\nПроверьте имена файлов.");
        else if (files.size() > 1 && fileMode() != ExistingFiles)
            say = QStringLiteral("Здесь можно открыть только один файл, а названо %1.").arg(files.size());
        // Several existing files in a single-file mode are refused with their count. Any message
        // keeps the dialog open with the box as typed; the warning has no owner window.
        if (!say.isEmpty()) {
            MessageBox(nullptr, say, MsgDlgCaption(mtWarning), MB_ICONWARNING | MB_OK);
            return;
        }
        // QDialog::accept is called past QFileDialog::accept, so the toolkit does not rerun its
        // own checks on the selection. RealDialog takes Typed in place of selectedFiles when it is
        // not empty.
        Typed = files;
        QDialog::accept();
    }
};

}  // namespace

// ---------------------------------------------------------------- message dialogs

QString MsgDlgCaption(TMsgDlgType DlgType)
{
    // a box carries the program's name, its icon says what kind it is; without a name, the kind
    if (!Application->Title.isEmpty())
        return Application->Title;
    // Reached only with an empty title; mtCustom breaks out and returns that empty title.
    switch (DlgType) {
    case mtWarning: return QStringLiteral("Предупреждение");
    case mtError: return QStringLiteral("Ошибка");
    case mtInformation: return QStringLiteral("Информация");
    case mtConfirmation: return QStringLiteral("Подтверждение");
    case mtCustom: break;
    }
    return Application->Title;
}

QString MsgDlgButtonCaption(TMsgDlgBtn Button)
{
    // Indexed by the button's value, so the order must follow TMsgDlgBtn from mbYes to mbClose,
    // the range MessageDlg walks. MsgDlgButtonResult's table must keep the same order. An
    // ampersand marks the button's access key.
    static const char16_t* const captions[] = {u"&Да", u"&Нет", u"OK", u"Отмена", u"&Прервать", u"&Повтор",
                                               u"&Пропустить", u"&Все", u"Н&ет для всех", u"Д&а для всех",
                                               u"&Справка", u"&Закрыть"};
    return QString::fromUtf16(captions[Button]);
}

int MsgDlgButtonResult(TMsgDlgBtn Button)
{
    // Parallel to the caption table; the entry beside the help caption is mrNone, so that button
    // has no modal result of its own.
    static const int results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrAll, mrNoToAll,
                                  mrYesToAll, mrNone, mrClose};
    return results[Button];
}

// Shows at most kBoxListShown items, each cut to kBoxItemChars characters, and adds a count of the
// rest. Total lets a caller that passed only some items count all of them.
QStringList BoxListLines(const QStringList& Items, qsizetype Total)
{
    QStringList lines;
    for (const QString& item : Items.mid(0, kBoxListShown)) {
        if (item.size() <= kBoxItemChars) {
            lines << item;
            continue;
        }
        // the start and the end of a long name or reason say the most; no half of a character pair
        qsizetype head = (kBoxItemChars - 1) / 2, tail = kBoxItemChars - 1 - head;
        // With a limit of 9, for example, head and tail are 4 each and the ellipsis makes the
        // ninth character. A cut after a high surrogate or before a low one would split a pair, so
        // that side gives up one character.
        if (item[head - 1].isHighSurrogate())
            --head;
        if (item[item.size() - tail].isLowSurrogate())
            --tail;
        lines << item.left(head) + u'…' + item.right(tail);
    }
    // A Total below the number of items counts the items themselves. For 12 items, of which 10 are
    // shown, with Total 0: 12 - 10 = 2, written as "...и ещё 2."
    const qsizetype others = std::max(Total, Items.size()) - lines.size();
    if (others > 0)
        lines << QStringLiteral("...и ещё %1.").arg(others);
    return lines;
}

int MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int /*HelpCtx*/)
{
    // Indexed by DlgType, so its order must follow TMsgDlgType; the closing zero gives a custom
    // box no icon.
    static const UINT icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
    // An empty set becomes OK, so call.Buttons is never empty and the default index below points
    // at a real button.
    if (Buttons.Empty())
        Buttons = TMsgDlgButtons{mbOK};
    TDialogCall call;
    call.Text = Msg;
    call.Caption = MsgDlgCaption(DlgType);
    call.Icon = icons[DlgType];
    // Buttons are added in TMsgDlgBtn order, with results and captions at matching indexes.
    for (int b = mbYes; b <= mbClose; ++b)
        if (Buttons.Contains(TMsgDlgBtn(b))) {
            call.Buttons.push_back(MsgDlgButtonResult(TMsgDlgBtn(b)));
            call.ButtonCaptions << MsgDlgButtonCaption(TMsgDlgBtn(b));
        }
    auto indexOf = [&](int result) {
        auto it = std::find(call.Buttons.begin(), call.Buttons.end(), result);
        return it == call.Buttons.end() ? -1 : int(it - call.Buttons.begin());
    };
    // OK is the default when shown, else Yes, else the first button. For Yes, No and Cancel,
    // indexOf(mrOk) is -1, so indexOf(mrYes) gives 0.
    call.DefaultButton = std::max(indexOf(mrOk) >= 0 ? indexOf(mrOk) : indexOf(mrYes), 0);
    // Escape answers Cancel if shown, else No, else OK. With none of those, as for Abort, Retry
    // and Ignore, it still answers mrCancel, though no button has that result.
    const int escape = Buttons.Contains(mbCancel) ? mrCancel
                       : Buttons.Contains(mbNo)   ? mrNo
                       : Buttons.Contains(mbOK)   ? mrOk
                                                  : mrCancel;
    // The box goes over the active form, and its answer is returned as the modal result.
    return ShowMessageBoxCall(Application->ActiveFormHandle(), call, escape);
}

// ---------------------------------------------------------------- TCommonDialog

DOV_PUBLISHED(TCommonDialog)
{
    P.Event("OnShow", &TCommonDialog::OnShow);
    P.Event("OnClose", &TCommonDialog::OnClose);
}

HWND TCommonDialog::ParentWindow() const
{
    // Walks the owner chain to the first form whose window exists and is showing. Hidden or
    // unhandled owner forms are passed over; with none, the active form's window is used.
    for (TComponent* c = Owner(); c; c = c->Owner())
        if (auto* f = dynamic_cast<TCustomForm*>(c))
            if (f->HandleAllocated() && f->Showing())
                return f->Handle();
    return Application->ActiveFormHandle();
}

bool TCommonDialog::Run(TDialogCall& Call, const std::function<bool(TDialogCall&)>& Real)
{
    // OnShow fires before the hook or the dialog, and the guard calls OnClose as Run leaves,
    // whichever way it returns.
    if (OnShow)
        OnShow(this);
    auto closed = Finally([&] {
        if (OnClose)
            OnClose(this);
    });
    // When the dialog hook gives an answer, no real dialog is shown and only IDOK counts as
    // success. Call goes to the hook as it goes to the real dialog, and Execute reads it either
    // way.
    if (auto answer = CallDialogHook(Call))
        return *answer == IDOK;
    // Without a hook answer, the real dialog runs only where widgets can exist; otherwise the call
    // fails.
    return HaveWindowSystem() && Real(Call);
}

// ---------------------------------------------------------------- file dialogs

QString TypedFilePath(const QString& Name, const QString& Folder)
{
    // Only "~" and "~/…" are expanded to the home folder; "~name" stays a relative name. Relative
    // names resolve against Folder, absolute ones stay, and then dots are cleaned: ../b.txt in
    // /home/u/docs gives /home/u/b.txt.
    QString path = Name;
    if (path == u"~" || path.startsWith(QStringLiteral("~/")))
        path = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir(Folder).absoluteFilePath(path));
}

QStringList NamesInFileBox(const QString& Text, const QString& Folder)
{
    QStringList names;
    const QString whole = Text.trimmed();
    if (whole.isEmpty())
        return names;
    // Text without quotes is one name, spaces and all. So is quoted text that names an existing
    // file as a whole, so a file whose own name holds quotes can still be opened.
    if (!whole.contains(u'"') || QFileInfo::exists(TypedFilePath(whole, Folder)))
        return {whole};
    const qsizetype n = Text.size();
    // A quote closes a quoted name only at the end of the text, before whitespace or before
    // another quote, so quotes inside a name survive. "x"y" "z" gives x"y and z.
    auto closes = [&](qsizetype i) { return i + 1 >= n || Text[i + 1].isSpace() || Text[i + 1] == u'"'; };
    qsizetype i = 0;
    while (i < n) {
        if (Text[i].isSpace()) {
            ++i;
        } else if (Text[i] == u'"') {
            qsizetype end = i + 1;
            // An unclosed quote runs to the end of the text and takes the rest as its name; i then
            // passes n and the loop ends.
            while (end < n && !(Text[end] == u'"' && closes(end)))
                ++end;
            // Empty quotes add nothing.
            if (end > i + 1)
                names << Text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // a stretch outside quotes runs up to a quote that opens a name
            qsizetype end = i;
            // The stretch stops at a quote right after whitespace; a quote inside a word opens
            // nothing. my file.txt "b.txt" gives my file.txt and b.txt. The stretch starts on a
            // non-space, so its trimmed text is never empty.
            while (end < n && !(Text[end] == u'"' && Text[end - 1].isSpace()))
                ++end;
            names << Text.mid(i, end - i).trimmed();
            i = end;
        }
    }
    return names;
}

std::vector<TFilterItem> ParseDialogFilter(const QString& Filter)
{
    std::vector<TFilterItem> items;
    // Parts alternate name and masks between bars, and masks are split on semicolons.
    // "Text|*.txt;*.log|All" gives Text with *.txt and *.log, then All with *.
    const QStringList parts = Filter.split(u'|');
    for (int i = 0; i < parts.size(); i += 2) {
        TFilterItem item;
        item.Name = parts[i].trimmed();
        if (i + 1 < parts.size())
            for (const QString& m : parts[i + 1].split(u';'))
                if (!m.trimmed().isEmpty())
                    item.Masks << m.trimmed();
        // A pair with neither name nor mask, as after a trailing bar, is dropped; a name without
        // masks matches everything.
        if (item.Name.isEmpty() && item.Masks.isEmpty())
            continue;
        if (item.Masks.isEmpty())
            item.Masks << QStringLiteral("*");
        items.push_back(item);
    }
    return items;
}

DOV_PUBLISHED(TOpenDialog)
{
    P.Prop("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    P.Prop("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    P.Prop("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
    // FilterIndex counts from 1, as WithDefaultExt and RealDialog read it.
    P.Prop("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
    P.Prop("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    P.Prop("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
        .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
    P.Prop("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
}
DOV_PUBLISHED(TSaveDialog) {}
DOV_PUBLISHED(TOpenPictureDialog) {}
DOV_PUBLISHED(TSavePictureDialog) {}

// The dialog owns its file list, which Execute refills on each success.
TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

// FDefaultExt may carry a leading dot. With no default extension, Name is returned unchanged.
QString TOpenDialog::WithDefaultExt(const QString& Name) const
{
    QString ext = FDefaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    const QString suffix = QFileInfo(Name).suffix();
    if (ext.isEmpty())
        return Name;
    // Open: "notes" with a default of txt, when no file "notes" exists, becomes notes.txt, while
    // "notes.md" is kept.
    if (Kind() == TDialogKind::OpenFile) {
        // An open dialog keeps a name that exists as typed.
        if (!suffix.isEmpty() || QFileInfo::exists(Name))
            return Name;
        return Name + u'.' + ext;
    }
    // A save dialog keeps an extension of the chosen filter or the default one; anything else
    // after the last dot (the dates of "Report 01.02.2024") is part of the name.
    QStringList known{QStringLiteral("*.") + ext};
    const auto items = ParseDialogFilter(FFilter);
    if (FFilterIndex >= 1 && FFilterIndex <= int(items.size()))
        known << items[size_t(FFilterIndex - 1)].Masks;
    // The chosen filter's masks count only when FFilterIndex points at one. With *.pdf, a.PDF
    // stays, while "Report 01.02.2024" has the suffix 2024 and becomes "Report 01.02.2024.pdf". A
    // name without a suffix gets the extension even under *.
    if (!suffix.isEmpty())
        for (const QString& mask : known)
            if (mask == u"*" || mask == u"*.*" || mask.compare(QStringLiteral("*.") + suffix, Qt::CaseInsensitive) == 0)
                return Name;
    return Name + u'.' + ext;
}

bool TOpenDialog::Execute()
{
    // The properties go into the call; the hook or the real dialog edits it, and only a success is
    // copied back.
    TDialogCall call;
    call.Kind = Kind();
    call.Caption = FTitle;
    call.Filter = FFilter;
    call.FilterIndex = FFilterIndex;
    call.InitialDir = FInitialDir;
    call.FileName = FFileName;
    call.DefaultExt = FDefaultExt;
    call.MultiSelect = FOptions.Contains(ofAllowMultiSelect);
    call.ReadOnly = FOptions.Contains(ofReadOnly);
    if (!Run(call, [this](TDialogCall& c) { return RealDialog(c); }))
        return false;
    // An answer with no file list but a file name counts as that one file; with neither, Execute
    // fails.
    QStringList chosen = call.Files;
    if (chosen.isEmpty() && !call.FileName.isEmpty())
        chosen << call.FileName;
    if (chosen.isEmpty())
        return false;
    // Without multi-select, only the first file is kept.
    if (!call.MultiSelect)
        chosen = chosen.mid(0, 1);
    // Relative answers resolve against InitialDir, then each gets the default extension; the first
    // file becomes FileName.
    const QDir base(FInitialDir);
    FFiles->Clear();
    for (const QString& f : chosen)
        FFiles->Add(WithDefaultExt(QDir::cleanPath(base.absoluteFilePath(f))));
    FFileName = FFiles->Strings(0);
    // The filter and the read-only choice go back into the properties only on success.
    FFilterIndex = call.FilterIndex;
    if (call.ReadOnly)
        FOptions.Include(ofReadOnly);
    else
        FOptions.Exclude(ofReadOnly);
    return true;
}

bool TOpenDialog::RealDialog(TDialogCall& Call)
{
    const bool save = Call.Kind == TDialogKind::SaveFile;
    QString caption = Call.Caption;
    if (caption.isEmpty())
        caption = save ? QStringLiteral("Сохранить как") : QStringLiteral("Открыть");
    // The owner is declared before the dialog, so activation returns only after the dialog is
    // destroyed.
    const TDialogOwner owner(ParentWindow());
    TOpenFileDialog dlg(owner.Widget(), caption, Call.InitialDir);
    // The toolkit's own widget dialog is forced, since the proxy model and the child views looked
    // up by name exist only there.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setProxyModel(new TRussianFileColumns(&dlg));
    // The Russian texts are longer than the toolkit's own: sizes and dates get the room they
    // take, a kind of file most of its words.
    if (auto* list = dlg.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // Size and date fit their contents, and the kind column is as wide as a long kind name in
        // the list's font. Only when the list is found does the dialog grow to at least 820 by
        // 480.
        QHeaderView* columns = list->header();
        columns->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        columns->setSectionResizeMode(3, QHeaderView::ResizeToContents);
        columns->resizeSection(2, list->fontMetrics().horizontalAdvance(QStringLiteral("Электронная таблица Excel 2007")));
        dlg.resize(std::max(dlg.width(), 820), std::max(dlg.height(), 480));
    }
    QStringList filters;
    for (const TFilterItem& item : ParseDialogFilter(Call.Filter)) {
        // Masks are joined with spaces for the toolkit. Text with *.txt and *.log gives "Text
        // (*.txt *.log)", and a name already ending that way is kept as it is.
        const QString masks = QLatin1Char('(') + item.Masks.join(u' ') + QLatin1Char(')');
        // Qt reads the masks from the last parenthesised group, so they always end the text.
        filters << (item.Name.endsWith(masks) ? item.Name : item.Name + u' ' + masks);
    }
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // An out-of-range FilterIndex leaves the toolkit's own choice of filter.
        if (Call.FilterIndex >= 1 && Call.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[Call.FilterIndex - 1]);
    }
    if (save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Without ofOverwritePrompt, saving over an existing file asks nothing.
        if (!FOptions.Contains(ofOverwritePrompt))
            dlg.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        // The open modes differ in whether several files may be picked; accept reads this mode to
        // refuse several typed names.
        dlg.setFileMode(Call.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    }
    // The starting file name is preselected.
    if (!Call.FileName.isEmpty())
        dlg.selectFile(Call.FileName);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Typed names win over the list's selection when accept took them from the box.
    Call.Files = dlg.Typed.isEmpty() ? dlg.selectedFiles() : dlg.Typed;
    // The filter shown at close goes back counted from 1; a filter the list does not hold leaves
    // FilterIndex as it was.
    const int f = int(filters.indexOf(dlg.selectedNameFilter()));
    if (f >= 0)
        Call.FilterIndex = f + 1;
    // Accepted with no file still reads as a cancel.
    return !Call.Files.isEmpty();
}

QString GraphicFilterText()
{
    // The first pair takes every picture mask and the four after it one kind each, so FilterIndex
    // 1 shows all pictures.
    return QStringLiteral("All (*.bmp;*.png;*.jpg;*.jpeg;*.gif)|*.bmp;*.png;*.jpg;*.jpeg;*.gif|"
                          "Bitmaps (*.bmp)|*.bmp|PNG (*.png)|*.png|JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF (*.gif)|*.gif");
}

// The picture filter replaces the base's filter after the base constructor has run.
TOpenPictureDialog::TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) { FFilter = GraphicFilterText(); }
TSavePictureDialog::TSavePictureDialog(TComponent* AOwner) : TSaveDialog(AOwner) { FFilter = GraphicFilterText(); }

// ---------------------------------------------------------------- TFontDialog

DOV_PUBLISHED(TFontDialog)
{
    P.Prop("Font", &TFontDialog::Font);
    P.Prop("Options", &TFontDialog::Options, &TFontDialog::SetOptions).Default(TFontDialogOptions{fdEffects});
}

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute()
{
    TDialogCall call;
    call.Kind = TDialogKind::Font;
    // The font's settings go into the call, so a hook can answer without a dialog.
    call.FontName = FFont->GetName();
    call.FontSize = FFont->GetSize();
    const TFontStyles style = FFont->GetStyle();
    call.Bold = style.Contains(fsBold);
    call.Italic = style.Contains(fsItalic);
    call.Underline = style.Contains(fsUnderline);
    call.StrikeOut = style.Contains(fsStrikeOut);
    // The colour travels as RGB. The real dialog leaves it untouched, so only a hook can change
    // it.
    call.FontColor = ColorToRGB(FFont->GetColor());
    const bool ok = Run(call, [this](TDialogCall& c) {
        QFont f(c.FontName);
        // A size of zero or less keeps QFont's default size.
        if (c.FontSize > 0)
            f.setPointSize(c.FontSize);
        f.setBold(c.Bold);
        f.setItalic(c.Italic);
        f.setUnderline(c.Underline);
        f.setStrikeOut(c.StrikeOut);
        const TDialogOwner owner(ParentWindow());
        TInWorkArea<QFontDialog> dlg(owner.Widget());
        dlg.setOption(QFontDialog::DontUseNativeDialog);
        dlg.setCurrentFont(f);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        const QFont chosen = dlg.selectedFont();
        c.FontName = chosen.family();
        // pointSize is -1 for a font sized in pixels; such an answer, like any size below 1,
        // leaves the font's size as it was.
        c.FontSize = chosen.pointSize();
        c.Bold = chosen.bold();
        c.Italic = chosen.italic();
        c.Underline = chosen.underline();
        c.StrikeOut = chosen.strikeOut();
        return true;
    });
    if (!ok)
        return false;
    // The style is rebuilt from the four flags and replaces the old style whole.
    TFontStyles chosen;
    if (call.Bold) chosen.Include(fsBold);
    if (call.Italic) chosen.Include(fsItalic);
    if (call.Underline) chosen.Include(fsUnderline);
    if (call.StrikeOut) chosen.Include(fsStrikeOut);
    // An empty name keeps the font's current name.
    if (!call.FontName.isEmpty())
        FFont->SetName(call.FontName);
    if (call.FontSize > 0)
        FFont->SetSize(call.FontSize);
    FFont->SetStyle(chosen);
    // Only the low 24 bits of the answer become the colour.
    FFont->SetColor(TColor(call.FontColor & 0xFFFFFF));
    return true;
}

// ---------------------------------------------------------------- print dialogs

DOV_PUBLISHED(TPrintDialog)
{
    P.Prop("Collate", &TPrintDialog::Collate).Default(false);
    P.Prop("Copies", &TPrintDialog::Copies).Default(1);
    P.Prop("FromPage", &TPrintDialog::FromPage).Default(0);
    P.Prop("MinPage", &TPrintDialog::MinPage).Default(0);
    P.Prop("MaxPage", &TPrintDialog::MaxPage).Default(0);
    P.Prop("Options", &TPrintDialog::Options).Default(TPrintDialogOptions{});
    P.Prop("PrintRange", &TPrintDialog::PrintRange).Default(prAllPages);
    P.Prop("ToPage", &TPrintDialog::ToPage).Default(0);
}
DOV_PUBLISHED(TPrinterSetupDialog) {}

namespace {

// A Qt printer standing for the current printer while a Qt dialog edits it.
std::unique_ptr<QPrinter> QtPrinterFor(TPrinter* p)
{
    // High resolution. A PDF printer writes to its output file, or to its default file when none
    // is set; a real printer is chosen by its name in the printer list.
    auto q = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (p->IsPdfPrinter()) {
        q->setOutputFormat(QPrinter::PdfFormat);
        q->setOutputFileName(p->OutputFileName().isEmpty() ? p->DefaultOutputFileName() : p->OutputFileName());
    } else {
        q->setPrinterName(p->Printers()->Strings(p->PrinterIndex()));
    }
    q->setCopyCount(p->Copies());
    q->setPageOrientation(p->Orientation() == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return q;
}

int PrinterIndexOf(TPrinter* p, const QPrinter& q)
{
    // A PDF answer maps to the PDF printer's list entry; a name the list does not hold keeps the
    // current index.
    const QString name = q.outputFormat() == QPrinter::PdfFormat ? TPrinter::PdfPrinterName() : q.printerName();
    const int i = p->Printers()->IndexOf(name);
    return i >= 0 ? i : p->PrinterIndex();
}

void ApplyPrinterChoice(const TDialogCall& call)
{
    TPrinter* p = Printer();
    // An out-of-range index leaves the printer as it was. The index is set first, so IsPdfPrinter
    // below asks about the new printer.
    if (call.PrinterIndex >= 0 && call.PrinterIndex < p->Printers()->Count())
        p->SetPrinterIndex(call.PrinterIndex);
    // Orientation 1 means landscape, as both Execute methods here write it.
    p->SetOrientation(call.Orientation == 1 ? poLandscape : poPortrait);
    // An empty file name keeps the printer's own.
    if (p->IsPdfPrinter() && !call.OutputFileName.isEmpty())
        p->SetOutputFileName(call.OutputFileName);
}

// The PDF file a Qt dialog left in its printer (none for a real printer).
QString ChosenPdfFile(const QPrinter& q)
{
    return q.outputFormat() == QPrinter::PdfFormat ? q.outputFileName() : QString();
}

}  // namespace

bool TPrintDialog::Execute()
{
    TPrinter* p = Printer();
    TDialogCall call;
    call.Kind = TDialogKind::Print;
    call.PrinterIndex = p->PrinterIndex();
    call.Orientation = p->Orientation() == poLandscape ? 1 : 0;
    call.Copies = Copies;
    call.Collate = Collate;
    call.MinPage = MinPage;
    call.MaxPage = MaxPage;
    call.FromPage = FromPage;
    call.ToPage = ToPage;
    // Page numbers are offered only with poPageNums, and the range starts checked only when
    // PrintRange already is prPageNums.
    call.PageNumsEnabled = Options.Contains(poPageNums);
    call.PageNums = PrintRange == prPageNums;
    call.OutputFileName = p->IsPdfPrinter() ? p->OutputFileName() : QString();
    const bool ok = Run(call, [&](TDialogCall& c) {
        auto q = QtPrinterFor(p);
        const TDialogOwner owner(ParentWindow());
        TInWorkArea<QPrintDialog> dlg(q.get(), owner.Widget());
        // Collating is always offered; page range, selection and print to file follow the options.
        QAbstractPrintDialog::PrintDialogOptions o = QAbstractPrintDialog::PrintCollateCopies;
        if (c.PageNumsEnabled)
            o |= QAbstractPrintDialog::PrintPageRange;
        if (Options.Contains(poSelection))
            o |= QAbstractPrintDialog::PrintSelection;
        if (!Options.Contains(poDisablePrintToFile))
            o |= QAbstractPrintDialog::PrintToFile;
        dlg.setOptions(o);
        // Bounds are set only with a known last page; a MaxPage of 0 leaves the toolkit's own.
        if (c.MaxPage > 0)
            dlg.setMinMax(c.MinPage, c.MaxPage);
        if (c.PageNums) {
            dlg.setPrintRange(QAbstractPrintDialog::PageRange);
            // The range lives in the Qt printer, which the dialog edits and which is read back
            // below.
            q->setFromTo(c.FromPage, c.ToPage);
        }
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // Every answer is read back from the Qt printer the dialog edited, before it is destroyed
        // at the lambda's end.
        c.PrinterIndex = PrinterIndexOf(p, *q);
        c.OutputFileName = ChosenPdfFile(*q);
        c.Copies = q->copyCount();
        c.Collate = q->collateCopies();
        c.Orientation = q->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
        c.PageNums = dlg.printRange() == QAbstractPrintDialog::PageRange;
        c.FromPage = q->fromPage();
        c.ToPage = q->toPage();
        return true;
    });
    if (!ok)
        return false;
    ApplyPrinterChoice(call);
    // At least one copy, and the same count is written to the printer.
    Copies = std::max(1, call.Copies);
    p->SetCopies(Copies);
    Collate = call.Collate;
    // A page range counts only when page numbers were offered.
    PrintRange = call.PageNums && call.PageNumsEnabled ? prPageNums : prAllPages;
    if (PrintRange == prPageNums) {
        // An answer outside the document or backwards is brought into it, as the dialog's own
        // checks would before letting it close.
        int from = call.FromPage, to = call.ToPage;
        if (from > to)
            std::swap(from, to);
        // Clamping needs a real document range. From 9 to 3 with pages 1 to 5 swaps to 3 to 9,
        // then clamps to 3 to 5; with MaxPage 0 only the swap applies.
        if (MaxPage >= MinPage && MaxPage > 0) {
            from = std::clamp(from, MinPage, MaxPage);
            to = std::clamp(to, MinPage, MaxPage);
        }
        FromPage = from;
        ToPage = to;
    }
    return true;
}

bool TPrinterSetupDialog::Execute()
{
    TPrinter* p = Printer();
    TDialogCall call;
    call.Kind = TDialogKind::PrinterSetup;
    call.PrinterIndex = p->PrinterIndex();
    // Copies go into the call only for a hook. The page setup dialog reads back the printer and
    // the orientation alone, so the copies come back as they went.
    call.Copies = p->Copies();
    call.Orientation = p->Orientation() == poLandscape ? 1 : 0;
    const bool ok = Run(call, [&](TDialogCall& c) {
        auto q = QtPrinterFor(p);
        const TDialogOwner owner(ParentWindow());
        TInWorkArea<QPageSetupDialog> dlg(q.get(), owner.Widget());
        if (dlg.exec() != QDialog::Accepted)
            return false;
        c.PrinterIndex = PrinterIndexOf(p, *q);
        c.Orientation = q->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
        return true;
    });
    if (!ok)
        return false;
    ApplyPrinterChoice(call);
    // A count below 1 is ignored.
    if (call.Copies >= 1)
        p->SetCopies(call.Copies);
    return true;
}
