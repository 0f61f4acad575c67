// Windows: the profile and the logon Run value in the real registry, read back
// the way a user would, with reg.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>

#include "platform/autostart.h"
#include "platform/command_line.h"
#include "platform/utf16.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/registry_profile.h"

namespace {

// This is the current user's real Run key, not one made for the test, so a test that writes here
// has to delete its value again.
const std::wstring kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// An exitCode still at -1 with no output means that the command could not be started.
struct QueryResult {
    int exitCode = -1;
    std::string output;
};

// reg.exe's own report of a value, through cmd.exe as a user would run it.
QueryResult RegQuery(const std::string& key, const std::string& value) {
    // Covers the ways out that do not reach the _pclose below, such as an exception while the
    // output grows.
    struct PipeCloser {
        void operator()(FILE* pipe) const { ::_pclose(pipe); }
    };
    QueryResult result;
    // The error text is thrown away, so a missing value shows in the exit code and not in the
    // output.
    const std::string command = "reg query \"" + key + "\" /v \"" + value + "\" 2>NUL";
    // Binary mode keeps the CR LF of reg.exe, which a test looks for at the end of a value.
    std::unique_ptr<FILE, PipeCloser> pipe(::_popen(command.c_str(), "rb"));
    if (!pipe) return result;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        result.output.append(buffer, got);
    // release() hands the pipe over, so that it is closed once and not again by the deleter. The
    // value of _pclose is the exit code of the command.
    result.exitCode = ::_pclose(pipe.release());
    return result;
}

// The raw value: its type and its bytes as stored.
struct RawValue {
    DWORD type = 0;
    std::string bytes;
};

// A value that is missing or cannot be read comes back as type 0 with no bytes, so a comparison
// with an expected type fails without a separate check.
RawValue ReadRaw(const std::wstring& subKey, const std::wstring& name) {
    RawValue raw;
    DWORD size = 0;
    // The first call only asks for the size. RRF_NOEXPAND matters in both calls: without it a
    // REG_EXPAND_SZ value would come back expanded and no longer show what is stored.
    if (::RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                       nullptr, nullptr, &size) != ERROR_SUCCESS) {
        return raw;
    }
    raw.bytes.resize(size);
    if (::RegGetValueW(HKEY_CURRENT_USER, subKey.c_str(), name.c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                       &raw.type, raw.bytes.data(), &size) != ERROR_SUCCESS) {
        return {};
    }
    // The second call sets size to what it really copied, which may be less than the first one
    // announced.
    raw.bytes.resize(size);
    return raw;
}

// Includes the terminating zero, as the registry stores it: "1" becomes four bytes, two for the
// digit and two for the zero.
std::string Utf16Bytes(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.c_str()),
                       (text.size() + 1) * sizeof(wchar_t));
}

// The members build on each other in the order they are declared: the name, the program's key, the
// key that holds the values. TearDown deletes from the middle one down, so each test starts with
// no values stored.
class RegistryProfileTest : public testing::Test {
  protected:
    // A name of its own, so that no real settings are touched.
    const std::string m_name = "BoltmenderTest" + std::to_string(::GetCurrentProcessId());
    const std::wstring m_appKey = L"Software\\Fenwyk\\" + platform::Utf16FromUtf8(m_name);
    const std::wstring m_subKey = m_appKey + L"\\Boltmender";
    platform::RegistryProfile m_profile{m_name};

    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, m_appKey.c_str()); }
};

TEST_F(RegistryProfileTest, FirstRunReadsEmptyAndUnchecked) {
    // Nothing is stored yet, and a missing key is no failure: Load succeeds with the defaults.
    const platform::ProfileSettings settings = *m_profile.Load();
    EXPECT_EQ(settings.commandLine, "");
    EXPECT_FALSE(settings.autoStart);
}

TEST_F(RegistryProfileTest, SavesTheValuesWithTheirTypesAndReadsThemBack) {
    // "é" in UTF-8 and a path with blanks and quotes, as the field may hold.
    const std::string line = "\"C:\\Program Files\\Caf\xC3\xA9\\app.exe\" -x";
    ASSERT_FALSE(m_profile.Save({line, true}));
    const RawValue commandLine = ReadRaw(m_subKey, L"CmdLine");
    EXPECT_EQ(commandLine.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(commandLine.bytes, Utf16Bytes(platform::Utf16FromUtf8(line)));
    const RawValue autoStart = ReadRaw(m_subKey, L"AutoStart");
    EXPECT_EQ(autoStart.type, static_cast<DWORD>(REG_DWORD));
    // A DWORD is stored with its low byte first. The length is given because the literal holds
    // zeros, which would otherwise end the string after its first byte.
    EXPECT_EQ(autoStart.bytes, std::string("\x01\x00\x00\x00", 4));

    const platform::ProfileSettings loaded = *m_profile.Load();
    EXPECT_EQ(loaded.commandLine, line);
    EXPECT_TRUE(loaded.autoStart);

    // Saving empty settings writes them over the old ones; skipping them would bring the earlier
    // line back at the next start.
    ASSERT_FALSE(m_profile.Save({"", false}));
    EXPECT_EQ(ReadRaw(m_subKey, L"AutoStart").bytes, std::string(4, '\0'));
    EXPECT_EQ(m_profile.Load()->commandLine, "");
}

TEST_F(RegistryProfileTest, AnyNonZeroAutoStartIsChecked) {
    // The key is opened directly because Save could store only 0 or 1, and with Create because no
    // earlier step has made it.
    const platform::Result<platform::RegistryKey> key = platform::RegistryKey::OpenCurrentUser(
        m_subKey, platform::RegistryKey::Access::Create, platform::Operation::WriteProfile);
    ASSERT_TRUE(key) << key.Failure().code;
    ASSERT_FALSE(key->WriteDword(L"AutoStart", 7));
    const platform::ProfileSettings loaded = *m_profile.Load();
    EXPECT_TRUE(loaded.autoStart);
    EXPECT_TRUE(m_profile.UnreadValues().empty());
    ASSERT_FALSE(m_profile.Save(loaded));
    // A value that was read is written back in our own form, so the 7 becomes 1. Only values of
    // other types or lengths are left as they were.
    EXPECT_EQ(ReadRaw(m_subKey, L"AutoStart").bytes, std::string("\x01\x00\x00\x00", 4));
}

// Values a user or another program stored, of types we do not write.
struct StoredValue {
    const char* name;
    DWORD type;
    const char* typeName;
    std::string bytes;
    // Shown in the field, or nullptr for one that is reported as not read.
    const char* shown;
    // Not read as longer than the system runs.
    bool tooLong = false;
};

// Takes the key and its cleanup from the fixture, and the stored value from the parameter.
class ProfileValueOfAnotherType : public RegistryProfileTest,
                                  public testing::WithParamInterface<StoredValue> {};

TEST_P(ProfileValueOfAnotherType, IsReadAsTheSystemReadsItOrReportedAndNeverSavedOver) {
    const StoredValue& stored = GetParam();
    const std::wstring name = platform::Utf16FromUtf8(stored.name);
    ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, m_subKey.c_str(), name.c_str(), stored.type,
                                stored.bytes.data(), static_cast<DWORD>(stored.bytes.size())),
              ERROR_SUCCESS);

    // Load comes first: UnreadValues tells what the last Load could not take, and the Save further
    // down depends on what was loaded.
    const platform::ProfileSettings loaded = *m_profile.Load();
    const std::vector<platform::UnreadProfileValue> unread = m_profile.UnreadValues();
    // One value is stored in each case and the other is missing, so at most one can be reported.
    // One that is not read leaves its setting at the default, empty or unchecked.
    if (stored.shown != nullptr) {
        EXPECT_EQ(loaded.commandLine, stored.shown);
        EXPECT_TRUE(unread.empty());
    } else {
        EXPECT_EQ(loaded.commandLine, "");
        EXPECT_FALSE(loaded.autoStart);
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].name, stored.name);
        EXPECT_EQ(unread[0].type, stored.typeName);
        EXPECT_EQ(unread[0].location,
                  "HKEY_CURRENT_USER\\Software\\Fenwyk\\" + m_name + "\\Boltmender");
        // Zero says that the type was the reason; the limit says that the text was too long.
        EXPECT_EQ(unread[0].longerThan, stored.tooLong ? platform::CommandLineLimit() : 0);
    }
    // Saved unchanged, as closing the idle window does: the value stays as it was.
    ASSERT_FALSE(m_profile.Save(loaded));
    const RawValue kept = ReadRaw(m_subKey, name);
    EXPECT_EQ(kept.type, stored.type);
    EXPECT_EQ(kept.bytes, stored.bytes);
    const QueryResult query =
        RegQuery("HKCU\\Software\\Fenwyk\\" + m_name + "\\Boltmender", stored.name);
    EXPECT_NE(query.output.find(std::string(stored.name) + "    " + stored.typeName),
              std::string::npos)
        << query.output;

    // Changed by the user, it is written as ours.
    platform::ProfileSettings edited = loaded;
    // Both settings are changed because the parameter may have stored either of them, and each new
    // value differs from what was loaded.
    edited.commandLine = "notepad.exe";
    edited.autoStart = true;
    ASSERT_FALSE(m_profile.Save(edited));
    const platform::ProfileSettings reloaded = *m_profile.Load();
    EXPECT_EQ(reloaded.commandLine, "notepad.exe");
    EXPECT_TRUE(reloaded.autoStart);
    EXPECT_TRUE(m_profile.UnreadValues().empty());
}

// The byte strings carry explicit lengths because they hold zeros. Several would pass for good
// values if the type were ignored: the binary "a" is a UTF-16 letter, and the text "1" with its
// zero is four bytes, as long as a DWORD. A variable that is not set stays in the line as written.
INSTANTIATE_TEST_SUITE_P(
    Types, ProfileValueOfAnotherType,
    testing::Values(
        StoredValue{"CmdLine", REG_EXPAND_SZ, "REG_EXPAND_SZ",
                    Utf16Bytes(L"%SystemRoot%\\system32\\notepad.exe"),
                    "C:\\windows\\system32\\notepad.exe"},
        StoredValue{"CmdLine", REG_EXPAND_SZ, "REG_EXPAND_SZ",
                    Utf16Bytes(L"%BOLTMENDER_NOT_SET% x"), "%BOLTMENDER_NOT_SET% x"},
        StoredValue{"CmdLine", REG_DWORD, "REG_DWORD", std::string("\x05\0\0\0", 4), nullptr},
        StoredValue{"CmdLine", REG_MULTI_SZ, "REG_MULTI_SZ", std::string("a\0b\0\0\0\0\0", 8),
                    nullptr},
        StoredValue{"CmdLine", REG_BINARY, "REG_BINARY", std::string("a\0", 2), nullptr},
        // One unit more than a command line may hold.
        StoredValue{"CmdLine", REG_SZ, "REG_SZ", Utf16Bytes(std::wstring(32768, L'a')), nullptr,
                    true},
        StoredValue{"AutoStart", REG_SZ, "REG_SZ", Utf16Bytes(L"1"), nullptr},
        StoredValue{"AutoStart", REG_QWORD, "REG_QWORD", std::string("\x01\0\0\0\0\0\0\0", 8),
                    nullptr}));

TEST(AutostartRunValue, HoldsTheQuotedPathAndAutoAndIsGoneWhenDeleted) {
    // The path has blanks in a folder of its own as well as in Program Files, so without the
    // quotes the system would cut it at the first one.
    const std::string path = "C:\\Program Files\\Bolt mender\\Boltmender.exe";
    ASSERT_FALSE(platform::WriteAutostartEntry("Boltmender", path));
    const std::string expected = "\"" + path + "\" -auto";
    const RawValue raw = ReadRaw(kRunKey, L"Boltmender");
    EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
    // The stored length counts the terminating zero.
    EXPECT_EQ(raw.bytes, Utf16Bytes(platform::Utf16FromUtf8(expected)));

    const std::string runKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    const QueryResult query = RegQuery(runKey, "Boltmender");
    EXPECT_EQ(query.exitCode, 0);
    // The line end directly after the expected text shows that nothing follows it in the value.
    EXPECT_NE(query.output.find("Boltmender    REG_SZ    " + expected + "\r\n"), std::string::npos)
        << query.output;

    ASSERT_FALSE(platform::DeleteAutostartEntry("Boltmender"));
    // reg.exe reports a value it cannot find by an exit code other than 0.
    EXPECT_NE(RegQuery(runKey, "Boltmender").exitCode, 0);
    // Nothing to delete is no failure.
    EXPECT_FALSE(platform::DeleteAutostartEntry("Boltmender"));
}

}  // namespace
