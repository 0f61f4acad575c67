// Identifiers of the program's resources.
#pragma once

inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDI_MAIN = 128;
inline constexpr unsigned IDM_ABOUT = 0x0010;

inline constexpr int IDC_EVENT_LOG = 1000;
inline constexpr int IDC_COMMAND_LINE = 1001;
inline constexpr int IDC_BROWSE = 1002;
inline constexpr int IDC_AUTO_START = 1003;
inline constexpr int IDC_START = 1004;
inline constexpr int IDC_STOP = 1005;
inline constexpr int IDC_SAVE_SETTINGS = 1006;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDC_STATIC = -1;

inline constexpr unsigned IDS_ABOUT_MENU = 101;
inline constexpr unsigned IDS_CLOSED = 102;
inline constexpr unsigned IDS_ENDED_AT_ONCE = 103;
inline constexpr unsigned IDS_EMPTY_COMMAND_LINE = 104;
inline constexpr unsigned IDS_ERROR_ENTRY = 105;
inline constexpr unsigned IDS_STARTING = 106;
inline constexpr unsigned IDS_STARTED = 107;
inline constexpr unsigned IDS_STOPPING = 108;
inline constexpr unsigned IDS_STOPPED = 109;
inline constexpr unsigned IDS_RESTARTED = 110;
inline constexpr unsigned IDS_TERMINATION_DETECTED = 111;
inline constexpr unsigned IDS_RESTART_FAILED = 112;
inline constexpr unsigned IDS_ALREADY_MONITORING = 113;
inline constexpr unsigned IDS_CONFIRM_CLOSE = 114;
