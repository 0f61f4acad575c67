// One copy per folder as the window meets it: the door by which later
// launches in the folder find this copy, and a launch that finds a copy
// already there and hands itself over to it.
#include "main_window_logic.h"
#include "platform/folder_lock.h"
#include "res/messages.h"

void MainWindowLogic::OpenInstanceDoor() {
    // Without a door a later launch still keeps out, and says why in a box;
    // the log says why it cannot reach this window. Monitoring goes on.
    if (const std::optional<platform::Failure> failure =
            m_door.Open(m_logFile.HeldNames(), WM_SHOW_WINDOW_REQUEST)) {
        LogError(InstanceDoorNotOpenedText(*failure));
    }
}

bool MainWindowLogic::HandOverToRunningCopy(const platform::Failure& refused) {
    // The running copy's window in front is the answer. Nothing of this
    // launch's arguments goes with it: a later launch never starts or stops
    // monitoring.
    const std::string& folder = refused.detail;
    if (!platform::AskRunningCopyToShow(
            platform::FolderLock::NamesOf(folder.empty() ? "." : folder), m_view.LaunchToken()))
        return true;
    ShowMessageBox(ComposeMessage(MessageId::AlreadyRunningInFolder, {folder}),
                   MessageIcon::Warning, MessageButtons::Ok);
    return false;
}
