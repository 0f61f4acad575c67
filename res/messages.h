// The program's sentences that are not string table entries, composed from
// what the platform reports: the command line's refusals, the log file's
// failures, the system's error texts, the frame of a log entry, and the
// controls' labels. The texts of one front end only are in res/qt and res/win32.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/autostart.h"
#include "platform/command_line.h"
#include "platform/failure.h"
#include "platform/text_file.h"
#include "platform/user_profile.h"

enum class MessageId {
    CommandLineTooLong,
    CommandLineTooLongInUtf16Units,
    NullCharacterInCommandLine,
    ControlCharacterInCommandLine,
    ExpandedControlCharacterInCommandLine,
    UnquotedSpecialCharacterInCommandLine,
    UnsetVariableInCommandLine,
    NamedUnsetVariableInCommandLine,
    SpecialParameterInCommandLine,
    UnsupportedExpansionInCommandLine,
    CommandSubstitutionInCommandLine,
    NoMemoryForCommandLine,
    UnclosedQuoteInCommandLine,
    NoProgramInCommandLine,
    EmptyProgramNameInCommandLine,
    ProgramCannotBeStarted,
    UnquotedProgramPathNotFound,
    FileCannotBeOpened,
    FileCannotBeOpenedInFolder,
    FileCannotBeWritten,
    FileCannotBeWrittenInFolder,
    LogEntriesDropped,
    LogFailuresWhileBoxShown,
    FileInUse,
    FileNotRegular,
    AlreadyRunningInFolder,
    ProfileNotWritten,
    ProfileNotRead,
    ProfileValueNotRead,
    ProfileValueTooLong,
    ProfileValueTooLongInUtf16Units,
    AutostartNotWritten,
    AutostartNotRemoved,
    AutostartPathWithPercent,
    AutostartPathUnsafeForSystemd,
    AutostartWorkingFolderUnsafe,
    AutostartPathNotUtf8,
    ExecutableNotFound,
    UnknownError,
    SystemTextLine,
    StartedButNotMonitored,
    SurvivalCheckFailed,
    CheckFailed,
    StartedBeforeClose,
    RestartedBeforeClose,
    MonitoredAgain,
    TakeOverCheckFailed,
    InstanceDoorNotOpened,
    InstanceDoorNotOpenedAt,
    SessionEndNotWatched,
    EventLogEntry,
    OlderEntriesNotice,
    UndescribedFailure,
    CutLineEllipsis,
    AutoStartCheckBox,
    EndNotAwaited,
};

// The one formatter: the message's text with each "%s" replaced by the next
// insert, in printf style; inserts are copied as they are.
std::string ComposeMessage(MessageId id, std::initializer_list<std::string_view> inserts = {});

// A text as the system's error texts stand in the event log: ending its own
// line with CR LF. The one place that line end is added.
std::string SystemText(std::string_view text);

// The system's words for an error number; never empty.
std::string DescribeSystemError(int error);

// DescribeSystemError as a system text, ending with CR LF.
std::string SystemErrorText(int error);

// A launch that the system refused, naming the program as shells do, as a
// system text: "nosuch: No such file or directory." and CR LF; saying too that
// a path with blanks needs quotes where the system tried the line's longer parts.
std::string LaunchErrorText(const platform::Failure& failure);

// Why the command line cannot be split, as a system text, naming what it is
// about where the platform says.
std::string CommandLineErrorText(const platform::CommandLineRefusal& refusal);

// Plain words for a report that names the file, the folder where that is
// known, and the cause, for example
// "Boltmender.log" cannot be opened in the folder "/home/u": it is in use by another program.
std::string DescribeFileError(const platform::Failure& failure);

// A save that did not keep what the user asked for: what could not be written,
// where, and the system's words for why.
std::string ProfileNotWrittenText(const platform::Failure& failure);
// A profile that is there but could not be read: where, why, and that it is kept.
std::string ProfileNotReadText(const platform::Failure& failure);
// A refused program path names the characters that cannot be written and says
// what to do; a program whose own path is not found says that.
std::string AutostartNotSavedText(const platform::Failure& failure);

// A stored setting that could not be read, and is kept.
std::string UnreadProfileValueText(const platform::UnreadProfileValue& value);

// The door by which later launches in the folder reach this copy could not be
// opened: where, where known, and the system's words for why.
std::string InstanceDoorNotOpenedText(const platform::Failure& failure);

// The failure of a start whose monitoring thread could not be made.
std::string UnmonitoredStartText(int error);

// An ordinary entry of the event log: the timestamp, then the message, then CR LF.
std::string EventLogEntryText(std::string_view timestamp, std::string_view message);

// A control's text as this front end shows it: the template's, except where
// the template's words are the other platform's own.
std::string ControlText(int dialogId, int controlId, std::string_view templateText);
