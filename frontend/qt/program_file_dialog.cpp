#include "program_file_dialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>

#include "qt_ownership.h"
#include "res/qt/texts.h"

namespace {

// Both match every name; which files are programs is for the filter model to say.
const QString kProgramsFilter = QString::fromUtf8(qt_texts::kProgramsFilter);
const QString kAllFilesFilter = QString::fromUtf8(qt_texts::kAllFilesFilter);

ProgramFileHook& Hook() {
    static ProgramFileHook hook;
    return hook;
}

// Hides the files without an execute permission while the programs filter is on.
class ExecutableFilesOnly : public QSortFilterProxyModel {
  public:
    void SetActive(bool active) {
        m_active = active;
        // Makes the proxy test its rows again; without it the listing would keep the result of the
        // previous setting.
        invalidateFilter();
    }

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        if (!m_active) return true;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo info = files->fileInfo(files->index(sourceRow, 0, sourceParent));
        // Folders stay visible whatever their permissions, so that the user can still navigate
        // through them.
        return info.isDir() || info.isExecutable();
    }

  private:
    // Starts on to match the programs filter, which is first in the list and so selected when the
    // dialog opens, before any signal has been sent.
    bool m_active = true;
};

}  // namespace

void SetProgramFileHook(ProgramFileHook hook) { Hook() = std::move(hook); }

std::optional<QString> ChooseProgramFile(QWidget* parent) {
    if (Hook()) return Hook()();

    QFileDialog dialog(parent);
    // Qt's own dialog, since only it takes a filter model.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({kProgramsFilter, kAllFilesFilter});
    auto* filter = MakeChild<ExecutableFilesOnly>(&dialog);
    dialog.setProxyModel(filter);
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [filter](const QString& selected) { filter->SetActive(selected == kProgramsFilter); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}
