#include "about_dlg.h"

#include <QPushButton>

#include "dialog_builder.h"
#include "res/resource.h"

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const std::vector<BuiltControl> controls = BuildDialog(*this, *FindDialogTemplate(IDD_ABOUT));
    if (auto* ok = qobject_cast<QPushButton*>(FindControl(controls, IDOK))) {
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    }
}

int CAboutDlg::DoModal() { return exec() == QDialog::Accepted ? IDOK : IDCANCEL; }
