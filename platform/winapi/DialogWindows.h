// The toolkit's dialogs as the platform shows them (for platform/ alone).
#pragma once

#include "CommDlg.h"

#include <QHideEvent>
#include <QMessageBox>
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
        if (!Event->spontaneous()) {
            FPlaced = true;
            KeepInWorkArea(this);
        }
    }
    void hideEvent(QHideEvent* Event) override
    {
        TDialog::hideEvent(Event);
        if (!Event->spontaneous())
            FPlaced = false;
    }
    void resizeEvent(QResizeEvent* Event) override
    {
        TDialog::resizeEvent(Event);
        // A box sizes itself to its text while it is being shown, before the toolkit centres it
        // over its owner: moved then, it would stay at the corner of the screen.
        const QSize was = Event->oldSize(), now = Event->size();
        if (FPlaced && this->isVisible() && was.isValid() && (now.width() > was.width() || now.height() > was.height()))
            KeepInWorkArea(this);
    }

private:
    bool FPlaced = false;
};

// The platform's message box: Ctrl+C (or Ctrl+Insert) copies what it says as a plain block of
// text, so the user can pass a box on word for word, and it stays inside the work area.
class TBoxWindow : public TInWorkArea<QMessageBox> {
public:
    using TInWorkArea<QMessageBox>::TInWorkArea;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};
