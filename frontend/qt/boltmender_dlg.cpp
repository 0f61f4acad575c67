#include "boltmender_dlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <functional>

#include "freed_memory.h"
#include "icon_resource.h"
#include "platform/termination_signals.h"
#include "platform/user_profile.h"
#include "qt_ownership.h"
#include "res/messages.h"
#include "res/qt/texts.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

// Runs an action once, the first time its window is exposed.
class ExposeWatcher : public QObject {
  public:
    explicit ExposeWatcher(std::function<void()> action) : m_action(std::move(action)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            // Once only, and after the expose has been handled, so that the
            // state change is a change.
            window->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                m_action();
                deleteLater();
            });
        }
        return false;
    }

  private:
    std::function<void()> m_action;
};

}  // namespace

CBoltmenderDlg::CBoltmenderDlg(QString commandLineArguments, MonitorTimings timings)
    : m_logic(*this, commandLineArguments.toStdString(),
              platform::MakeUserProfile(QCoreApplication::applicationName().toStdString()),
              timings),
      m_icon(LoadIconResource(IDI_MAIN)) {}

CBoltmenderDlg::~CBoltmenderDlg() = default;

int CBoltmenderDlg::DoModal() {
    m_controls = BuildDialog(*this, *FindDialogTemplate(IDD_MAIN));
    BindCommands();
    OnInitDialog();
    if (m_logic.HasEnded()) return m_nResult;
    if (!isVisible()) {
        // The template is placed at 0, 0: centred on the screen.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size());
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    // A loop of our own rather than exec(): exec() would announce the window as
    // a modal dialog, which taskbars may leave out.
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // The window manager maps a new window in the normal state whatever state
    // was set before, so a window minimized during the start-up is shown
    // normally and minimized as soon as it is on the screen.
    const bool minimized = isMinimized();
    if (minimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (minimized) MinimizeWhenExposed();
    if (!m_logic.HasEnded()) loop.exec();
    return m_nResult;
}

void CBoltmenderDlg::MinimizeWhenExposed() {
    QWindow* window = windowHandle();
    if (!window || window->isExposed()) {
        Minimize();
        return;
    }
    window->installEventFilter(MakeChild<ExposeWatcher>(window, [this] { Minimize(); }));
}

void CBoltmenderDlg::BindCommands() {
    // The buttons among the logic's commands.
    for (const MainWindowLogic::Command& command : MainWindowLogic::Commands()) {
        if (auto* button = qobject_cast<QPushButton*>(FindControl(m_controls, command.id))) {
            connect(button, &QPushButton::clicked, this,
                    [this, id = command.id] { m_logic.OnCommand(id); });
        }
    }
}

void CBoltmenderDlg::DoDataExchange() {
    m_editCommandLine = qobject_cast<LongLineEdit*>(FindControl(m_controls, IDC_COMMAND_LINE));
    m_btnStart = qobject_cast<QPushButton*>(FindControl(m_controls, IDC_START));
    m_btnStop = qobject_cast<QPushButton*>(FindControl(m_controls, IDC_STOP));
    m_editEventLog = qobject_cast<EventLogView*>(FindControl(m_controls, IDC_EVENT_LOG));
    m_chkAutoStart = qobject_cast<QCheckBox*>(FindControl(m_controls, IDC_AUTO_START));
    for (const BuiltControl& control : m_controls) control.widget->installEventFilter(this);
}

bool CBoltmenderDlg::OnInitDialog() {
    // Before the first large buffer comes and goes.
    ReturnLargeBuffersWhenFreed();
    DoDataExchange();
    if (FindDialogTemplate(IDD_MAIN)->style & dialog_style::kSystemMenu) {
        m_strAboutMenu = QString::fromStdString(LoadResourceString(IDS_ABOUT_MENU));
    }
    setWindowIcon(m_icon);
    // Also during the start of "-auto", which waits five seconds.
    m_sessionEnd.emplace([this] { m_logic.OnSessionEnd(); }, [this] { return m_logic.HasEnded(); });
    // A failure to watch for the end is said with the start-up's own.
    const NestedLoops::Scope startup(m_logic.Loops(), NestedLoops::Kind::Modal);
    if (m_logic.CompleteStartup() && !m_logic.HasEnded()) {
        if (const std::optional<platform::Failure> failure = platform::TerminationSignalsFailure())
            m_logic.LogError(
                ComposeMessage(MessageId::SessionEndNotWatched, {SystemErrorText(failure->code)}));
    }
    return true;
}

void CBoltmenderDlg::contextMenuEvent(QContextMenuEvent* event) {
    const bool fromKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    ShowContextMenu(fromKeyboard ? KeyboardMenuPosition() : event->globalPos(), fromKeyboard);
}

bool CBoltmenderDlg::eventFilter(QObject* watched, QEvent* event) {
    (void)watched;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)) {
            ShowContextMenu(KeyboardMenuPosition(), true);
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu &&
               static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The form of the Menu key that some platforms send instead: also the
        // window's menu, not an edit's own.
        ShowContextMenu(KeyboardMenuPosition(), true);
        return true;
    }
    return false;
}

QPoint CBoltmenderDlg::KeyboardMenuPosition() const {
    // At the focused control: below the text cursor of an edit, else in the
    // control's middle.
    const QWidget* focused = focusWidget();
    if (!focused) return mapToGlobal(rect().center());
    const QRect cursor = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    if (cursor.isValid() && focused->rect().contains(cursor.bottomLeft())) {
        return focused->mapToGlobal(cursor.bottomLeft());
    }
    return focused->mapToGlobal(focused->rect().center());
}

void CBoltmenderDlg::ShowContextMenu(const QPoint& globalPos, bool fromKeyboard) {
    QMenu menu(this);
    menu.addAction(QString::fromUtf8(qt_texts::kMinimizeMenuItem), this, [this] { Minimize(); });
    menu.addAction(QString::fromUtf8(qt_texts::kCloseMenuItem), this, [this] { close(); });
    if (!m_strAboutMenu.isEmpty()) {
        menu.addSeparator();
        menu.addAction(m_strAboutMenu, this, [this] { m_logic.OnCommand(IDM_ABOUT); });
    }
    // The menu's loop is a nested one: notifications wait until it is closed.
    const NestedLoops::Scope modal(m_logic.Loops(), NestedLoops::Kind::Modal);
    // Set once the menu is up, as showing it chooses no item.
    if (fromKeyboard) {
        QTimer::singleShot(0, &menu,
                           [&menu] { menu.setActiveAction(menu.actions().constFirst()); });
    }
    menu.exec(globalPos);
}

void CBoltmenderDlg::closeEvent(QCloseEvent* event) {
    // The window stays unless OnClose ends the dialog.
    event->ignore();
    m_logic.OnClose();
}

void CBoltmenderDlg::reject() {
    // Before the controls exist there is nothing to ask.
    if (m_btnStop == nullptr) {
        EndDialog(IDCANCEL);
        return;
    }
    m_logic.OnCancel();
}

void CBoltmenderDlg::EndDialog(int result) {
    m_logic.OnDialogEnded();
    m_nResult = result;
    QDialog::done(result);
}
