// The door is a datagram socket under each name in the user's private folder:
// a request is one datagram, so no reader can hold the door open half-way,
// and the kernel tells who sent it.
#include "platform/instance_door.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string_view>
#include <thread>

#include "platform/instance_names.h"
#include "platform/posix/runtime_folder.h"
#include "platform/posix/unique_fd.h"
#include "platform/thread_messages.h"
#include "platform/wake_event.h"
#include "platform/worker_thread.h"

namespace platform {

namespace {

constexpr std::string_view kRequest = "show\n";
constexpr std::string_view kAnswer = "shown\n";
// How long an asker waits for the answer of a door it reached.
constexpr auto kAnswerTime = std::chrono::seconds(3);
// How long it looks for a door: a copy that has just taken the lock opens
// its door a moment later.
constexpr auto kDoorAppearTime = std::chrono::seconds(2);
constexpr auto kDoorLookInterval = std::chrono::milliseconds(100);

Result<sockaddr_un> AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Failure{Operation::OpenInstanceDoor, ENAMETOOLONG, path};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

std::string DoorPath(const std::string& folder, const std::string& name) {
    return folder + "/" + name + ".socket";
}

// The kernel's word for who sent a datagram, on a socket with SO_PASSCRED;
// descriptors passed along are closed, never kept.
std::optional<ucred> SenderOf(msghdr& header) {
    std::optional<ucred> sender;
    for (cmsghdr* part = CMSG_FIRSTHDR(&header); part != nullptr;
         part = CMSG_NXTHDR(&header, part)) {
        if (part->cmsg_level != SOL_SOCKET) continue;
        if (part->cmsg_type == SCM_CREDENTIALS && part->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            ucred credentials;
            std::memcpy(&credentials, CMSG_DATA(part), sizeof credentials);
            sender = credentials;
        } else if (part->cmsg_type == SCM_RIGHTS) {
            const std::size_t count = (part->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i) {
                int fd;
                std::memcpy(&fd, CMSG_DATA(part) + i * sizeof(int), sizeof fd);
                ::close(fd);
            }
        }
    }
    return sender;
}

struct Datagram {
    std::string text;
    sockaddr_un from{};
    socklen_t fromLength = 0;
};

// The next datagram of this user's, or nothing once none waits.
std::optional<Datagram> ReceiveFromSameUser(int socket) {
    for (;;) {
        char payload[kMaxLaunchToken + 64];
        union {
            cmsghdr header;
            char space[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * 4)];
        } control{};
        Datagram datagram;
        iovec io{payload, sizeof payload};
        msghdr header{};
        header.msg_name = &datagram.from;
        header.msg_namelen = sizeof datagram.from;
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        header.msg_control = control.space;
        header.msg_controllen = sizeof control.space;
        const ssize_t received = ::recvmsg(socket, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
        if (received < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        const std::optional<ucred> sender = SenderOf(header);
        if (!sender || sender->uid != ::getuid() || (header.msg_flags & MSG_TRUNC) != 0) continue;
        datagram.text.assign(payload, static_cast<std::size_t>(received));
        datagram.fromLength = header.msg_namelen;
        return datagram;
    }
}

bool PassCredentials(int socket) {
    const int on = 1;
    return ::setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0;
}

}  // namespace

struct InstanceDoor::State {
    std::vector<UniqueFd> sockets;
    std::vector<std::string> paths;
    WakeEvent stop;
    ThreadRef thread;
    unsigned message = 0;
    std::unique_ptr<WorkerThread> listener;
};

namespace {

void Answer(int socket, const ThreadRef& thread, unsigned message) {
    while (std::optional<Datagram> request = ReceiveFromSameUser(socket)) {
        if (!request->text.starts_with(kRequest)) continue;
        std::string token = request->text.substr(kRequest.size());
        if (!IsPlainLaunchToken(token)) token.clear();
        if (!PostThreadMessage(thread, {message, 0, std::make_unique<std::string>(std::move(token)),
                                        std::time(nullptr)}))
            continue;
        // Never waits: an asker that does not read loses only its answer.
        (void)::sendto(socket, kAnswer.data(), kAnswer.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&request->from), request->fromLength);
    }
}

void Listen(const std::shared_ptr<InstanceDoor::State>& state) {
    std::vector<pollfd> watched;
    for (const UniqueFd& socket : state->sockets) watched.push_back({socket.Get(), POLLIN, 0});
    watched.push_back({state->stop.Descriptor(), POLLIN, 0});
    for (;;) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched.back().revents != 0) return;
        for (std::size_t i = 0; i + 1 < watched.size(); ++i) {
            if (watched[i].revents != 0) Answer(watched[i].fd, state->thread, state->message);
        }
    }
}

}  // namespace

InstanceDoor::InstanceDoor() = default;

InstanceDoor::~InstanceDoor() { Close(); }

std::optional<Failure> InstanceDoor::Open(const std::vector<std::string>& names, unsigned message) {
    Close();
    const Result<std::string> folder = PrivateRuntimeFolder();
    if (!folder)
        return Failure{Operation::OpenInstanceDoor, folder.Failure().code,
                       folder.Failure().subject};
    auto state = std::make_shared<State>();
    state->thread = CurrentThreadQueue();
    state->message = message;
    if (!state->stop.IsValid()) return Failure{Operation::OpenInstanceDoor, errno};
    for (const std::string& name : names) {
        const std::string path = DoorPath(*folder, name);
        const Result<sockaddr_un> address = AddressOf(path);
        if (!address) return address.Failure();
        UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.IsValid() || !PassCredentials(socket.Get()))
            return Failure{Operation::OpenInstanceDoor, errno, path};
        // Left by a copy that ended without closing it: we hold the lock now.
        ::unlink(path.c_str());
        if (::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
            0)
            return Failure{Operation::OpenInstanceDoor, errno, path};
        state->sockets.push_back(std::move(socket));
        state->paths.push_back(path);
    }
    Result<std::unique_ptr<WorkerThread>> listener =
        WorkerThread::Start([state] { Listen(state); });
    if (!listener) {
        for (const std::string& path : state->paths) ::unlink(path.c_str());
        return listener.Failure();
    }
    state->listener = std::move(*listener);
    m_state = std::move(state);
    return std::nullopt;
}

void InstanceDoor::Close() {
    if (!m_state) return;
    // Gone from the folder while the lock is still ours, so a later holder's
    // door is never taken away.
    for (const std::string& path : m_state->paths) ::unlink(path.c_str());
    m_state->stop.Set();
    std::unique_ptr<WorkerThread> listener = std::move(m_state->listener);
    if (listener) listener->WaitForEnd(1000);
    m_state.reset();
}

namespace {

enum class Reply { Shown, NoDoor, NoAnswer };

Reply AskAt(const std::string& path, const std::string& launchToken, int& error) {
    const Result<sockaddr_un> address = AddressOf(path);
    if (!address) {
        error = address.Failure().code;
        return Reply::NoDoor;
    }
    const UniqueFd socket(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Bound to a name of the kernel's choosing, so that the door can answer.
    sockaddr_un own{};
    own.sun_family = AF_UNIX;
    if (!socket.IsValid() || !PassCredentials(socket.Get()) ||
        ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&own), sizeof own.sun_family) != 0) {
        error = errno;
        return Reply::NoAnswer;
    }
    // Connected, it takes datagrams from the door alone.
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) !=
        0) {
        error = errno;
        return Reply::NoDoor;
    }
    const std::string request = std::string(kRequest) + launchToken;
    if (::send(socket.Get(), request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) {
        error = errno;
        return errno == ECONNREFUSED ? Reply::NoDoor : Reply::NoAnswer;
    }
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watched{socket.Get(), POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        while (std::optional<Datagram> answer = ReceiveFromSameUser(socket.Get())) {
            if (answer->text == kAnswer) return Reply::Shown;
        }
    }
    error = ETIMEDOUT;
    return Reply::NoAnswer;
}

}  // namespace

std::optional<Failure> AskRunningCopyToShow(const std::vector<std::string>& names,
                                            const std::string& launchToken) {
    const Result<std::string> folder = PrivateRuntimeFolder();
    if (!folder) return Failure{Operation::ReachRunningCopy, folder.Failure().code};
    const std::string token = IsPlainLaunchToken(launchToken) ? launchToken : std::string();
    const auto giveUp = std::chrono::steady_clock::now() + kDoorAppearTime;
    int error = ENOENT;
    for (;;) {
        for (const std::string& name : names) {
            switch (AskAt(DoorPath(*folder, name), token, error)) {
                case Reply::Shown:
                    return std::nullopt;
                case Reply::NoAnswer:
                    return Failure{Operation::ReachRunningCopy, error, name};
                case Reply::NoDoor:
                    break;
            }
        }
        if (std::chrono::steady_clock::now() >= giveUp) break;
        std::this_thread::sleep_for(kDoorLookInterval);
    }
    return Failure{Operation::ReachRunningCopy, error};
}

}  // namespace platform
