#include "res/messages.h"

#include <cstdio>
#include <string>

#include "platform/message_format.h"
#include "platform/system_error.h"
#include "platform/utf8_sequence.h"
#include "res/resource.h"

namespace {

// Inserts are matched by position alone, so the number and order of the "%s" in a format must
// agree with what its callers pass.
struct MessageEntry {
    MessageId id;
    std::string_view format;
};

// Kept byte for byte: tests, the end-to-end scripts and readers of the log
// file match them.
constexpr MessageEntry kMessages[] = {
    {MessageId::CommandLineTooLong,
     "The command line is longer than the %s bytes the system allows for the arguments of a "
     "program."},
    // Windows counts the whole line, in UTF-16 code units.
    {MessageId::CommandLineTooLongInUtf16Units,
     "The command line is longer than the %s UTF-16 code units the system allows for the command "
     "line of a program."},
    {MessageId::NullCharacterInCommandLine, "The command line contains a null character."},
    {MessageId::ControlCharacterInCommandLine,
     "The command line contains a control character (%s), such as a line break, which is not "
     "allowed."},
    // The insert is the variable as written, or the "~" prefix.
    {MessageId::ExpandedControlCharacterInCommandLine,
     "The command line's program name takes a control character, such as a line break, from "
     "%s, which is not allowed."},
    {MessageId::UnquotedSpecialCharacterInCommandLine,
     "The command line contains a character that is allowed only inside quotes: | & ; < > ( ) { "
     "} or a line break. No shell is run to interpret it."},
    {MessageId::UnsetVariableInCommandLine,
     "The command line refers to an environment variable that is not set."},
    {MessageId::NamedUnsetVariableInCommandLine,
     "The command line refers to an environment variable that is not set: %s."},
    {MessageId::SpecialParameterInCommandLine,
     "The command line refers to %s, a special parameter that only a shell gives a value. No "
     "shell is run to interpret it."},
    {MessageId::UnsupportedExpansionInCommandLine,
     "The command line contains an expansion that begins with \"%s\", which is not allowed: "
     "only $NAME and ${NAME} are expanded."},
    {MessageId::CommandSubstitutionInCommandLine,
     "The command line contains a command substitution, $( ) or ` `, which is not allowed."},
    {MessageId::NoMemoryForCommandLine, "There is not enough memory to read the command line."},
    {MessageId::UnclosedQuoteInCommandLine,
     "The command line cannot be read: a quote or a bracket is not closed."},
    {MessageId::NoProgramInCommandLine, "The command line names no program to start."},
    {MessageId::EmptyProgramNameInCommandLine,
     "The command line names a program with an empty name."},
    {MessageId::ProgramCannotBeStarted, "%s: %s."},
    // Windows tries the unquoted line up to each blank in turn as the program's path.
    {MessageId::UnquotedProgramPathNotFound,
     "%s: %s. The longer parts of the command line up to each blank were tried as the program's "
     "path too: a path that holds blanks must be in double quotes."},
    {MessageId::FileCannotBeOpened, "\"%s\" cannot be opened: %s."},
    {MessageId::FileCannotBeOpenedInFolder, "\"%s\" cannot be opened in the folder \"%s\": %s."},
    {MessageId::FileCannotBeWritten, "\"%s\" cannot be written: %s."},
    {MessageId::FileCannotBeWrittenInFolder, "\"%s\" cannot be written in the folder \"%s\": %s."},
    // Written in place of the entries kept for the log that had to make way
    // for newer ones; the insert is their number.
    {MessageId::LogEntriesDropped,
     "%s earlier entries could not be written to the log file and were dropped."},
    // The log box's entry once the log's failure box closes, when more
    // entries failed to be written while it was open; the insert is their number.
    {MessageId::LogFailuresWhileBoxShown,
     "%s more entries could not be written to the log file while its failure was shown."},
    {MessageId::FileInUse, "it is in use by another program"},
    // A log that is a FIFO, a device, a socket or the like.
    {MessageId::FileNotRegular, "it is not a regular file"},
    // A later launch whose folder's copy could not be asked for its window.
    {MessageId::AlreadyRunningInFolder,
     "Boltmender Utility is already running in the folder \"%s\", but its window could not be "
     "brought to the front."},
    {MessageId::ProfileNotWritten, "The settings cannot be saved to \"%s\": %s."},
    {MessageId::ProfileNotRead,
     "The settings cannot be read from \"%s\": %s. They are kept as they are, and closing the "
     "window saves nothing."},
    // The value's name, where it is, and its type as the system names it.
    {MessageId::ProfileValueNotRead,
     "The setting \"%s\" in \"%s\" cannot be read: it is of the type %s. It is kept as it is "
     "unless the setting is changed."},
    // The value's name, where it is, and the longest line the system runs.
    {MessageId::ProfileValueTooLong,
     "The setting \"%s\" in \"%s\" is not read: it is longer than the %s bytes the system "
     "allows for the arguments of a program. It is kept as it is unless the setting is changed."},
    {MessageId::ProfileValueTooLongInUtf16Units,
     "The setting \"%s\" in \"%s\" is not read: it is longer than the %s UTF-16 code units the "
     "system allows for the command line of a program. It is kept as it is unless the setting is "
     "changed."},
    {MessageId::AutostartNotWritten, "The autostart entry cannot be written to \"%s\": %s."},
    {MessageId::AutostartNotRemoved, "The autostart entry \"%s\" cannot be removed: %s."},
    {MessageId::AutostartPathWithPercent,
     "The autostart entry cannot be written to \"%s\": the path of this program holds \"%%\", "
     "which no entry passes to every desktop unchanged: dex, which starts the entries of many "
     "desktops without systemd, passes on \"%%%%\" where others read it as \"%%\". Move the "
     "program to a folder whose path holds no \"%%\", then save again."},
    // The insert lists the characters, for example "$" "'" 0x09.
    {MessageId::AutostartPathUnsafeForSystemd,
     "The autostart entry cannot be written to \"%s\": the path of this program holds %s, which "
     "desktops that start their autostart entries through systemd, such as GNOME and KDE, cannot "
     "start. Move the program to a folder whose path holds none of these characters, then save "
     "again."},
    // The folder, then the characters as above.
    {MessageId::AutostartWorkingFolderUnsafe,
     "The autostart entry cannot be written: the folder it would start this program in, where the "
     "log is kept, is \"%s\", which holds %s. Not every desktop can start a program in a folder "
     "whose path holds these characters. Save the settings from a folder whose path holds none of "
     "them."},
    // The path, each byte that is not UTF-8 written as its code.
    {MessageId::AutostartPathNotUtf8,
     "The autostart entry cannot be written: the path \"%s\" holds bytes that are not UTF-8 "
     "(written here as \\x and their code), and an autostart entry holds UTF-8 only. Use a "
     "program and a folder whose paths are UTF-8, then save again."},
    {MessageId::ExecutableNotFound,
     "The autostart entry cannot be written: the path of this program cannot be found."},
    {MessageId::UnknownError, "Unknown error %s"},
    {MessageId::SystemTextLine, "%s\r\n"},
    {MessageId::StartedButNotMonitored,
     "The application was started, but it cannot be monitored: %s"},
    // The survival wait after a launch failed; the program may be running.
    {MessageId::SurvivalCheckFailed,
     "The application was started, but whether it keeps running could not be checked: %s"},
    // The entry of a check of the running application that failed, so that it
    // was not started again; in the style of a failed restart's entry.
    {MessageId::CheckFailed,
     "WARNING! Whether the application is still running could not be checked. The monitoring "
     "will be stopped.\r\nError details: %s"},
    // A launch whose five seconds the end of a session or an installer cut
    // short: the program runs, but nothing saw it last.
    {MessageId::StartedBeforeClose,
     "The application was started; Boltmender was closed before its five-second check was over."},
    // The same for a relaunch, after the termination's own text.
    {MessageId::RestartedBeforeClose,
     "The application was started again; Boltmender was closed before its five-second check was "
     "over."},
    // After the start's entry, for "-auto" with "-resume": the program left
    // running by the copy that an installer closed is monitored, not started.
    {MessageId::MonitoredAgain,
     "The application that was already running is monitored again; it was not started a second "
     "time."},
    // With "-resume", whether the program named still runs could not be told:
    // a start could put a second copy beside it. The insert is a system text.
    {MessageId::TakeOverCheckFailed,
     "Whether the application that was running is still running could not be checked, so it "
     "was not started again: %s"},
    // The way later launches in the folder reach this window could not be
    // made; monitoring goes on. The inserts: where, then why.
    {MessageId::InstanceDoorNotOpened,
     "A later launch of Boltmender in this folder cannot bring this window back: %s. It will "
     "say that Boltmender is already running here instead."},
    {MessageId::InstanceDoorNotOpenedAt,
     "A later launch of Boltmender in this folder cannot bring this window back, as \"%s\" "
     "cannot be used: %s. It will say that Boltmender is already running here instead."},
    // The signals that end a session could not be caught; the insert is the
    // system's words for why.
    {MessageId::SessionEndNotWatched,
     "The end of the session cannot be noticed, so it would end Boltmender without an entry: %s"},
    {MessageId::EventLogEntry, " - %s\r\n"},
    // The first line of the log box once its oldest entries have made way for
    // newer ones; the insert is the log file's name.
    {MessageId::OlderEntriesNotice,
     "Only the newest entries are shown here; older entries are in %s."},
    // The detail of a failed restart that the monitor could not describe.
    {MessageId::UndescribedFailure, " "},
    // Where the log box cuts a line too long to show; U+2026 in UTF-8.
    {MessageId::CutLineEllipsis, "\xE2\x80\xA6"},
    // The autostart check box: the session's login, not the other platform's start.
    {MessageId::AutoStartCheckBox, "Run when I log in"},
    // What could not be made to await the application's end; monitoring goes on.
    {MessageId::EndNotAwaited,
     "The end of the application cannot be awaited: %s. Until it can, the application is "
     "checked about every eleven seconds and started again within that time of its end."},
};

// A name from outside (a path, a program, a variable's value) as an insert: a
// control character in it would break or forge the entry it stands in, so
// each is written as its code, "\\x0A" for a line break.
std::string Printable(std::string_view name) {
    std::string printable;
    printable.reserve(name.size());
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}

// As Printable, and each byte that is not part of UTF-8 as its code too.
std::string PrintableUtf8(std::string_view name) {
    std::string printable;
    for (std::size_t i = 0; i < name.size();) {
        const platform::Utf8Sequence sequence =
            platform::ReadUtf8Sequence(name, i, platform::Surrogates::Refused);
        if (sequence.complete) {
            printable += Printable(name.substr(i, sequence.length));
            i += sequence.length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(name[i]));
        printable += escaped;
        ++i;
    }
    return printable;
}

// Characters named in a sentence: control characters by their code, as the
// character itself would break the line it is named in, the others quoted.
std::string ListedCharacters(std::string_view characters) {
    std::string listed;
    for (const char c : characters) {
        if (!listed.empty()) listed += ' ';
        const auto byte = static_cast<unsigned char>(c);
        char named[8];
        if (byte < 0x20 || byte == 0x7F)
            std::snprintf(named, sizeof named, "0x%02X", byte);
        else
            std::snprintf(named, sizeof named, "\"%c\"", c);
        listed += named;
    }
    return listed;
}

MessageId CommandLineMessage(platform::CommandLineError error, bool named) {
    using platform::CommandLineError;
    switch (error) {
        case CommandLineError::TooLong:
            return platform::CommandLineLengthUnit() == platform::CommandLineUnit::Utf16Units
                       ? MessageId::CommandLineTooLongInUtf16Units
                       : MessageId::CommandLineTooLong;
        case CommandLineError::NullCharacter:
            return MessageId::NullCharacterInCommandLine;
        case CommandLineError::ControlCharacter:
            return MessageId::ControlCharacterInCommandLine;
        case CommandLineError::ExpandedControlCharacter:
            return MessageId::ExpandedControlCharacterInCommandLine;
        case CommandLineError::UnquotedSpecialCharacter:
            return MessageId::UnquotedSpecialCharacterInCommandLine;
        case CommandLineError::UnsetVariable:
            return named ? MessageId::NamedUnsetVariableInCommandLine
                         : MessageId::UnsetVariableInCommandLine;
        case CommandLineError::SpecialParameter:
            return MessageId::SpecialParameterInCommandLine;
        case CommandLineError::UnsupportedExpansion:
            return MessageId::UnsupportedExpansionInCommandLine;
        case CommandLineError::CommandSubstitution:
            return MessageId::CommandSubstitutionInCommandLine;
        case CommandLineError::OutOfMemory:
            return MessageId::NoMemoryForCommandLine;
        case CommandLineError::NoProgram:
            return MessageId::NoProgramInCommandLine;
        case CommandLineError::EmptyProgramName:
            return MessageId::EmptyProgramNameInCommandLine;
        case CommandLineError::Unclosed:
            break;
    }
    return MessageId::UnclosedQuoteInCommandLine;
}

}  // namespace

// A linear search in which the first row with the id wins.
std::string ComposeMessage(MessageId id, std::initializer_list<std::string_view> inserts) {
    for (const MessageEntry& entry : kMessages) {
        if (entry.id == id) return platform::FormatPrintf(entry.format, inserts);
    }
    // An id without a row gives an empty text and no error, so a new MessageId needs its row in
    // kMessages or its message silently shows nothing.
    return {};
}

// The text is passed as an insert and not as the format, so a percent sign in it stays as it is.
std::string SystemText(std::string_view text) {
    return ComposeMessage(MessageId::SystemTextLine, {text});
}

std::string DescribeSystemError(int error) {
    const std::string description = platform::SystemErrorDescription(error);
    if (!description.empty()) return description;
    // Stands in when the platform has no words: 9999 would then give "Unknown error 9999". The
    // temporary string lives until the call has returned, so the view in the insert list stays
    // valid.
    return ComposeMessage(MessageId::UnknownError, {std::to_string(error)});
}

std::string SystemErrorText(int error) { return SystemText(DescribeSystemError(error)); }

std::string LaunchErrorText(const platform::Failure& failure) {
    const bool unquoted = failure.circumstance == platform::Circumstance::UnquotedPathWithBlanks;
    return SystemText(ComposeMessage(
        unquoted ? MessageId::UnquotedProgramPathNotFound : MessageId::ProgramCannotBeStarted,
        {Printable(failure.subject), DescribeSystemError(failure.code)}));
}

std::string CommandLineErrorText(const platform::CommandLineRefusal& refusal) {
    std::string detail = refusal.detail;
    if (refusal.error == platform::CommandLineError::ControlCharacter && detail.size() == 1) {
        // The character itself would do what it is refused for.
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned char>(detail.front()));
        detail = code;
    }
    return SystemText(ComposeMessage(CommandLineMessage(refusal.error, !detail.empty()), {detail}));
}

namespace {

// Why a file could not be opened, read or written.
std::string FileFailureCause(const platform::Failure& failure) {
    if (failure.circumstance == platform::Circumstance::NotARegularFile) {
        return ComposeMessage(MessageId::FileNotRegular);
    }
    if (platform::HeldByAnotherWriter(failure)) return ComposeMessage(MessageId::FileInUse);
    return DescribeSystemError(failure.code);
}

}  // namespace

std::string DescribeFileError(const platform::Failure& failure) {
    const std::string cause = FileFailureCause(failure);
    const std::string& folder = failure.detail;
    if (failure.attempted == platform::Operation::Write) {
        if (folder.empty())
            return ComposeMessage(MessageId::FileCannotBeWritten, {failure.subject, cause});
        return ComposeMessage(MessageId::FileCannotBeWrittenInFolder,
                              {failure.subject, folder, cause});
    }
    if (folder.empty()) {
        return ComposeMessage(MessageId::FileCannotBeOpened, {failure.subject, cause});
    }
    return ComposeMessage(MessageId::FileCannotBeOpenedInFolder, {failure.subject, folder, cause});
}

std::string ProfileNotWrittenText(const platform::Failure& failure) {
    return ComposeMessage(MessageId::ProfileNotWritten,
                          {Printable(failure.subject), FileFailureCause(failure)});
}

std::string ProfileNotReadText(const platform::Failure& failure) {
    return ComposeMessage(MessageId::ProfileNotRead,
                          {Printable(failure.subject), FileFailureCause(failure)});
}

std::string AutostartNotSavedText(const platform::Failure& failure) {
    if (failure.attempted == platform::Operation::FindOwnProgram) {
        return ComposeMessage(MessageId::ExecutableNotFound);
    }
    const std::string& path = failure.subject;
    switch (failure.circumstance) {
        case platform::Circumstance::PathWithPercent:
            return ComposeMessage(MessageId::AutostartPathWithPercent, {Printable(path)});
        case platform::Circumstance::PathUnsafeForSystemd:
            return ComposeMessage(MessageId::AutostartPathUnsafeForSystemd,
                                  {Printable(path), ListedCharacters(failure.detail)});
        case platform::Circumstance::WorkingFolderUnsafe:
            return ComposeMessage(MessageId::AutostartWorkingFolderUnsafe,
                                  {Printable(path), ListedCharacters(failure.detail)});
        case platform::Circumstance::PathNotUtf8:
            return ComposeMessage(MessageId::AutostartPathNotUtf8, {PrintableUtf8(path)});
        default:
            break;
    }
    const bool writing = failure.attempted != platform::Operation::DeleteAutostart;
    return ComposeMessage(writing ? MessageId::AutostartNotWritten : MessageId::AutostartNotRemoved,
                          {Printable(path), DescribeSystemError(failure.code)});
}

std::string UnreadProfileValueText(const platform::UnreadProfileValue& value) {
    if (value.longerThan != 0) {
        const bool units =
            platform::CommandLineLengthUnit() == platform::CommandLineUnit::Utf16Units;
        return ComposeMessage(
            units ? MessageId::ProfileValueTooLongInUtf16Units : MessageId::ProfileValueTooLong,
            {Printable(value.name), Printable(value.location), std::to_string(value.longerThan)});
    }
    return ComposeMessage(MessageId::ProfileValueNotRead,
                          {Printable(value.name), Printable(value.location), value.type});
}

std::string InstanceDoorNotOpenedText(const platform::Failure& failure) {
    const std::string why = DescribeSystemError(failure.code);
    if (failure.subject.empty()) return ComposeMessage(MessageId::InstanceDoorNotOpened, {why});
    return ComposeMessage(MessageId::InstanceDoorNotOpenedAt, {Printable(failure.subject), why});
}

// This format ends in its "%s" with no period of its own, so here the CR LF of SystemErrorText is
// wanted: it ends the whole line.
std::string UnmonitoredStartText(int error) {
    return ComposeMessage(MessageId::StartedButNotMonitored, {SystemErrorText(error)});
}

// The format begins with the separator, so "12:00" and "Started" give "12:00 - Started" and CR LF.
// The timestamp is put in front as it is and is no insert.
std::string EventLogEntryText(std::string_view timestamp, std::string_view message) {
    return std::string(timestamp) + ComposeMessage(MessageId::EventLogEntry, {message});
}

// Both ids must match, so the same control id in another dialog keeps its template text. The text
// is returned as a copy and does not depend on the view passed in.
std::string ControlText(int dialogId, int controlId, std::string_view templateText) {
    if (dialogId == IDD_MAIN && controlId == IDC_AUTO_START) {
        return ComposeMessage(MessageId::AutoStartCheckBox);
    }
    return std::string(templateText);
}
