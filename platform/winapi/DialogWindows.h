// The toolkit's dialogs as the platform shows them (for platform/ alone).
#pragma once

#include "CommDlg.h"

#include <QResizeEvent>
#include <QShowEvent>

// A toolkit dialog that stays inside the work area, as every window of the program does: the
// toolkit only centres it as it shows, so a dialog laid out for a larger screen or font, or one
// that grows itself when shown (the print dialog's options), reached past the screen's edges
// with its buttons.
template <class TDialog>
class TInWorkArea : public TDialog {
public:
    using TDialog::TDialog;

protected:
    void showEvent(QShowEvent* Event) override
    {
        TDialog::showEvent(Event);
        if (!Event->spontaneous())
            KeepInWorkArea(this);
    }
    void resizeEvent(QResizeEvent* Event) override
    {
        TDialog::resizeEvent(Event);
        const QSize was = Event->oldSize(), now = Event->size();
        if (this->isVisible() && was.isValid() && (now.width() > was.width() || now.height() > was.height()))
            KeepInWorkArea(this);
    }
};
