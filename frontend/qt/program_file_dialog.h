// Choosing the program to monitor.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// Asks the user for an existing file, offering the executable files first and
// all files second. Empty when the user cancels. While a hook is set, the hook
// answers instead and no dialog is shown.
std::optional<QString> ChooseProgramFile(QWidget* parent);

using ProgramFileHook = std::function<std::optional<QString>()>;
void SetProgramFileHook(ProgramFileHook hook);
