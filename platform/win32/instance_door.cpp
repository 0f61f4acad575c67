// The door is a message-only window per name, made on the window's thread:
// a request is WM_COPYDATA, sent with a time limit and never to a hung window.
#include "platform/instance_door.h"

#include <windows.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "platform/instance_names.h"
#include "platform/thread_messages.h"
#include "platform/unique_resource.h"
#include "platform/utf16.h"

namespace platform {

namespace {

constexpr wchar_t kDoorClass[] = L"Boltmender.InstanceDoor";
// Marks a request of ours among whatever else WM_COPYDATA may carry.
constexpr ULONG_PTR kShowRequest = 0x53484F57;
constexpr UINT kAnswerTimeMs = 3000;
// A copy that has just taken the lock opens its door a moment later.
constexpr auto kDoorAppearTime = std::chrono::seconds(2);
constexpr auto kDoorLookInterval = std::chrono::milliseconds(100);

struct WindowTraits {
    static HWND None() { return nullptr; }
    static bool IsValid(HWND window) { return window != nullptr; }
    static void Release(HWND window) { ::DestroyWindow(window); }
};
using UniqueWindow = UniqueResource<HWND, WindowTraits>;

}  // namespace

struct InstanceDoor::State {
    // Made and destroyed on the thread whose queue gets the requests.
    std::vector<UniqueWindow> windows;
    ThreadRef thread;
    unsigned message = 0;
};

namespace {

LRESULT CALLBACK DoorProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA) return ::DefWindowProcW(window, message, wParam, lParam);
    const auto* state =
        reinterpret_cast<const InstanceDoor::State*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (state == nullptr || data == nullptr || data->dwData != kShowRequest ||
        data->cbData > kMaxLaunchToken)
        return FALSE;
    std::string token(static_cast<const char*>(data->lpData), data->cbData);
    if (!IsPlainLaunchToken(token)) token.clear();
    // Posted on the queue itself: <windows.h> names PostThreadMessage for its own.
    const std::shared_ptr<MessageQueue> queue = state->thread.lock();
    if (!queue) return FALSE;
    queue->Post(
        {state->message, 0, std::make_unique<std::string>(std::move(token)), std::time(nullptr)});
    return TRUE;
}

bool RegisterDoorClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DoorProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kDoorClass;
    return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

InstanceDoor::InstanceDoor() = default;

InstanceDoor::~InstanceDoor() { Close(); }

std::optional<Failure> InstanceDoor::Open(const std::vector<std::string>& names, unsigned message) {
    Close();
    if (!RegisterDoorClass())
        return Failure{Operation::OpenInstanceDoor, static_cast<int>(::GetLastError())};
    auto state = std::make_shared<State>();
    state->thread = CurrentThreadQueue();
    state->message = message;
    for (const std::string& name : names) {
        UniqueWindow window(::CreateWindowExW(0, kDoorClass, Utf16FromUtf8(name).c_str(), 0, 0, 0,
                                              0, 0, HWND_MESSAGE, nullptr,
                                              ::GetModuleHandleW(nullptr), nullptr));
        if (!window.IsValid())
            return Failure{Operation::OpenInstanceDoor, static_cast<int>(::GetLastError()), name};
        ::SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state.get()));
        state->windows.push_back(std::move(window));
    }
    m_state = std::move(state);
    return std::nullopt;
}

void InstanceDoor::Close() {
    if (!m_state) return;
    m_state->windows.clear();
    m_state.reset();
}

std::optional<Failure> AskRunningCopyToShow(const std::vector<std::string>& names,
                                            const std::string& launchToken) {
    const std::string token = IsPlainLaunchToken(launchToken) ? launchToken : std::string();
    const auto giveUp = std::chrono::steady_clock::now() + kDoorAppearTime;
    for (;;) {
        for (const std::string& name : names) {
            const HWND door =
                ::FindWindowExW(HWND_MESSAGE, nullptr, kDoorClass, Utf16FromUtf8(name).c_str());
            if (door == nullptr) continue;
            // The foreground is ours to give, as the launch the user just made:
            // the running copy may then take it.
            DWORD runningCopy = 0;
            ::GetWindowThreadProcessId(door, &runningCopy);
            if (runningCopy != 0) ::AllowSetForegroundWindow(runningCopy);
            COPYDATASTRUCT data{kShowRequest, static_cast<DWORD>(token.size()),
                                const_cast<char*>(token.data())};
            DWORD_PTR answer = FALSE;
            if (::SendMessageTimeoutW(door, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                      SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerTimeMs, &answer) != 0 &&
                answer == TRUE)
                return std::nullopt;
            const DWORD error = ::GetLastError();
            return Failure{Operation::ReachRunningCopy,
                           static_cast<int>(error != 0 ? error : ERROR_TIMEOUT), name};
        }
        if (std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(kDoorLookInterval);
    }
    return Failure{Operation::ReachRunningCopy, ERROR_FILE_NOT_FOUND};
}

}  // namespace platform
