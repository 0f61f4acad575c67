// The program's texts, loaded by their IDS_ identifier.
#pragma once

#include <span>
#include <string>
#include <string_view>

struct StringTableEntry {
    unsigned id;
    std::string_view text;  // UTF-8
};

// The text of a string table entry; empty when the table has no such entry.
std::string LoadResourceString(unsigned id);

// Every entry, in the order of their ids.
std::span<const StringTableEntry> StringTableEntries();
