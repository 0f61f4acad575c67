// How every call into the system says that it failed: one type, returned as
// std::optional<Failure> by a call that gives nothing else, and as Result<T>
// by one that gives a T. A refusal by rules of the program's own, which no
// system call was asked about, comes back the same way with its own reasons
// (CommandLineRefusal).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

// What was attempted.
enum class Operation {
    Open,              // a file, to append to it
    Write,             // to an open file
    LockFolder,        // the one-instance rule's lock
    Spawn,             // start a program
    Wait,              // for a process to end
    StartThread,       // a thread of our own
    FindOwnProgram,    // the running program's own file
    WriteAutostart,    // the logon registration
    DeleteAutostart,   // the same, removed
    ReadProfile,       // the user's settings
    WriteProfile,      // the same, saved
    OpenInstanceDoor,  // the running copy's door for a later launch
    ReachRunningCopy,  // a later launch asking the running copy for its window
    WatchSignals,      // the signals that end a session, caught
};

// What the program knows of a failure beside the system's code; for a rule of
// ours that refused before the system was asked, the code is 0.
enum class Circumstance {
    None,
    // Open, ReadProfile: something other than a regular file (a FIFO, a
    // device, a socket), which could block us or swallow entries.
    NotARegularFile,
    // Open of the log: its folder is held by another copy of this program.
    HeldByAnotherCopy,
    // Spawn on Windows: no program was found, the program's path was not
    // quoted and the line goes on past a blank, so each longer part was tried
    // in vain too, and the path meant holds a blank (a longer part is the
    // program by its extension, or leads into a folder past the blank).
    UnquotedPathWithBlanks,
    // WriteAutostart: a program path with "%", which launchers read in ways
    // that cannot all be met: dex passes "%%" on as it stands, where GLib and
    // systemd need it for "%".
    PathWithPercent,
    // WriteAutostart: sessions that start their entries through systemd
    // refuse or alter the path; `detail` holds its characters that cause it.
    PathUnsafeForSystemd,
    // WriteAutostart: the folder the entry would start the program in (the
    // subject) holds characters that a launcher alters there: "%" or a quote
    // (systemd), a backslash or a control character (dex); `detail` holds them.
    WorkingFolderUnsafe,
    // WriteAutostart: the subject, the program's path or the working folder,
    // is not UTF-8, which an entry cannot hold.
    PathNotUtf8,
};

struct Failure {
    Operation attempted;
    // The system's error code of the cause (errno, GetLastError); 0 when a
    // rule of ours refused, or the cause is below.
    int code = 0;
    // What it was attempted on, in UTF-8: the file's name as given, the
    // folder, the program, the path.
    std::string subject = {};
    Circumstance circumstance = Circumstance::None;
    // For Open and Write, the absolute path of the folder the file's name
    // leads into, empty when the working folder could not be told; for a
    // refused path, the characters that caused it (each once, in the order met).
    std::string detail = {};
};

// The value of a call that succeeded, or why it failed.
template <class T, class Why = Failure>
class [[nodiscard]] Result {
  public:
    Result(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    Result(Why failure) : m_outcome(std::in_place_index<1>, std::move(failure)) {}

    explicit operator bool() const { return m_outcome.index() == 0; }
    T& operator*() { return std::get<0>(m_outcome); }
    const T& operator*() const { return std::get<0>(m_outcome); }
    T* operator->() { return &std::get<0>(m_outcome); }
    const T* operator->() const { return &std::get<0>(m_outcome); }
    const Why& Failure() const { return std::get<1>(m_outcome); }
    T ValueOr(T fallback) const& { return *this ? **this : std::move(fallback); }

    // As std::optional compares with a value: never equal when failed.
    friend bool operator==(const Result& result, const T& value) {
        return result && *result == value;
    }

  private:
    std::variant<T, Why> m_outcome;
};

}  // namespace platform
