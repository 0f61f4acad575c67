// The resource script of the Windows build, written from the C++ data in res/.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "res/dialog_template.h"
#include "res/string_table.h"

// A DIALOGEX statement with every control as a CONTROL statement, so that the
// styles are exactly those of the data (plus WS_CHILD | WS_VISIBLE). Throws
// std::invalid_argument for a style bit or a kind it has no name for.
void WriteDialog(std::ostream& script, const DialogTemplate& dialog);

// What every script starts with: its texts are UTF-8.
void WriteScriptPreamble(std::ostream& script);

void WriteStringTable(std::ostream& script, std::span<const StringTableEntry> entries);

// The script as a whole: the code page, every template, the string table and
// the program's icon group from `iconFile`.
void WriteResourceScript(std::ostream& script, std::span<const DialogTemplate> dialogs,
                         std::span<const StringTableEntry> entries, std::string_view iconFile);
