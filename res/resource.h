// Identifiers of the program's resources.
#pragma once

#include <string_view>

inline constexpr int IDD_ABOUT = 100;
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDI_MAIN = 128;
inline constexpr unsigned IDM_ABOUT = 0x0010;

// The controls' identifiers as X(symbol, value): one list makes both the
// constants and the table of their names, so each symbol is written once.
// IDOK, IDCANCEL and IDC_STATIC are the ones the other platform predefines;
// its system headers define the first two as macros of the same values.
#define BOLTMENDER_OWN_CONTROL_IDS(X) \
    X(IDC_EVENT_LOG, 1000)            \
    X(IDC_COMMAND_LINE, 1001)         \
    X(IDC_BROWSE, 1002)               \
    X(IDC_AUTO_START, 1003)           \
    X(IDC_START, 1004)                \
    X(IDC_STOP, 1005)                 \
    X(IDC_SAVE_SETTINGS, 1006)        \
    X(IDC_STATIC, -1)
#define BOLTMENDER_SYSTEM_CONTROL_IDS(X) \
    X(IDOK, 1)                           \
    X(IDCANCEL, 2)
#define BOLTMENDER_CONTROL_IDS(X) BOLTMENDER_OWN_CONTROL_IDS(X) BOLTMENDER_SYSTEM_CONTROL_IDS(X)

#define BOLTMENDER_DEFINE_CONTROL_ID(symbol, value) inline constexpr int symbol = value;
BOLTMENDER_OWN_CONTROL_IDS(BOLTMENDER_DEFINE_CONTROL_ID)
#ifndef IDOK
BOLTMENDER_SYSTEM_CONTROL_IDS(BOLTMENDER_DEFINE_CONTROL_ID)
#endif
#undef BOLTMENDER_DEFINE_CONTROL_ID
#define BOLTMENDER_CHECK_CONTROL_ID(symbol, value) \
    static_assert(symbol == value, #symbol " has the value of the list");
BOLTMENDER_SYSTEM_CONTROL_IDS(BOLTMENDER_CHECK_CONTROL_ID)
#undef BOLTMENDER_CHECK_CONTROL_ID

struct ControlSymbol {
    int id;
    std::string_view name;
};

inline constexpr ControlSymbol kControlSymbols[] = {
#define BOLTMENDER_CONTROL_SYMBOL(symbol, value) {value, #symbol},
    BOLTMENDER_CONTROL_IDS(BOLTMENDER_CONTROL_SYMBOL)
#undef BOLTMENDER_CONTROL_SYMBOL
};

// The symbol of a control id, for example "IDC_EVENT_LOG"; empty for an id
// that is not in the list.
constexpr std::string_view ControlSymbolName(int id) {
    for (const ControlSymbol& symbol : kControlSymbols) {
        if (symbol.id == id) return symbol.name;
    }
    return {};
}

static_assert(
    [] {
        for (const ControlSymbol& first : kControlSymbols) {
            for (const ControlSymbol& second : kControlSymbols) {
                if (&first != &second && first.id == second.id) return false;
            }
        }
        return true;
    }(),
    "each control id names one symbol only");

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
