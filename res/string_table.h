// The program's texts, loaded by their IDS_ identifier.
#pragma once

#include <string>

// The text of a string table entry; empty when the table has no such entry.
std::string LoadResourceString(unsigned id);
