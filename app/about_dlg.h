// The About box.
#pragma once

#include <QDialog>
#include <QIcon>

// Takes its icon and parent at construction; DoModal returns an int result.
class CAboutDlg : public QDialog {
  public:
    CAboutDlg(const QIcon& icon, QWidget* parent);
    int DoModal();
};
