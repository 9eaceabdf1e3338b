// Reading the environment and the configuration file, in-process: the
// settings that come out, the trace texts, and the three passwords.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <ostream>
#include <string>

#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "cry.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

// Builds the three sections that are always required. Each section's entries go right after its
// header, so every entry must end with a newline. [qzeuconfig] is left out, and callers append it
// where they need it.
std::string RequiredSections(const std::string& ms = "", const std::string& rt = "", const std::string& db = "") {
    return "[qzmsconfig]\n" + ms + "[qzrtconfig]\n" + rt + "[qzdbconfig]\n" + db;
}

// Calls the reader in-process through its global settings. Members are initialized in declaration
// order: dir_ before keyFile_, which uses it, and keyFile_ before keyEnv_, which uses it in turn.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        ASSERT_EQ(cry::EnsureKey(keyFile_), CRY_OK);
        // KX3_ConfigPath is the global buffer the reader takes its file path from. snprintf keeps
        // the copy within the buffer.
        std::snprintf(KX3_ConfigPath, sizeof KX3_ConfigPath, "%s", dir_.File("agent_x3.cfg").c_str());
    }

    // A failed encryption is recorded but does not stop the test, and the returned cipher text may
    // then be empty.
    std::string Encrypt(const std::string& plain) {
        std::string cipher;
        EXPECT_EQ(cry::Encrypt(keyFile_, plain, &cipher), CRY_OK);
        return cipher;
    }

    void WriteConfig(const std::string& text) { dir_.Write("agent_x3.cfg", text); }

    // The three sections every file needs, with a few settings.
    static std::string Required(const std::string& ms = "", const std::string& rt = "", const std::string& db = "") {
        return RequiredSections(ms, rt, db);
    }

    TempDir dir_;
    std::string keyFile_ = dir_.File("test.key");
    // Points the code under test at this fixture's key file, the same key Encrypt uses.
    ScopedEnv keyEnv_{"KX3_KEY_FILE", keyFile_.c_str()};
    // Records every trace level of the kx3main unit, so that messages can be counted.
    TraceCapture trace_{"kx3main=all"};
};

TEST_F(Configuration, AFullFileFillsEverySetting) {
    WriteConfig("# the agent's settings\n"
                "[qzmsconfig]\n"
                "KX3QZSEC = NO\n"
                "KX3WSHOST = ms.example.org\n"
                "KX3WSPORT = 9443\n"
                "KX3_LOGIN = monitor\n"
                "KX3_PASSWORD = " + Encrypt("s3cret-login") + "\n"
                "KX3_KEYSTORE_FILE = /etc/kx3/agent.jks\n"
                "KX3_KEYSTORE_PASSWORD = " + Encrypt("s3cret-store") + "\n"
                "[qzrtconfig]\n"
                "KX3OTOTTS = 12\nKX3INOTTS = 6\nKX3EXPMSG = 7\nKX3MAXMSG = 500\n"
                "[qzdbconfig]\n"
                "KX3DBTYPE = sqlite\nKX3DBHOST = db.example.org\nKX3DBPORT = 50000\nKX3DBNAME = KX3DB\n"
                "KX3DBUID = kx3user\nKX3JDBCPA = /opt/jdbc\n"
                "KX3DBPWD = " + Encrypt("s3cret-db") + "\n"
                "[qzeuconfig]\n"
                "KX3HRSDISP = 4\nKX3SUMMINT = 15\n");
    ASSERT_TRUE(kx3ReadConfiguration()) << trace_.Contents();

    // KX3QZSEC=NO selects http. The host and port come from KX3WSHOST and KX3WSPORT, followed by
    // the fixed path.
    EXPECT_STREQ(KX3_OSTR_URL, "http://ms.example.org:9443/ostr/services/DAV");
    EXPECT_STREQ(KX3_LoginName, "monitor");
    EXPECT_STREQ(KX3_Password, "s3cret-login");
    EXPECT_STREQ(KX3_keyStoreFileName, "/etc/kx3/agent.jks");
    EXPECT_STREQ(KX3_keyStoreFilePwd, "s3cret-store");
    EXPECT_EQ(KX3_OTOT_Hours, 12);
    EXPECT_EQ(KX3_InstanceOT_Hours, 6);
    EXPECT_EQ(KX3_MsgLog_Exp_Days, 7);
    EXPECT_EQ(KX3_MsgLog_Max_Msgs, 500);
    EXPECT_STREQ(KX3_DatabaseType, "sqlite");
    EXPECT_STREQ(KX3_DatabaseHostName, "db.example.org");
    EXPECT_STREQ(KX3_DatabasePort, "50000");
    EXPECT_STREQ(KX3_DatabaseName, "KX3DB");
    EXPECT_STREQ(KX3_DatabaseUserId, "kx3user");
    EXPECT_STREQ(KX3_JDBCPath, "/opt/jdbc");
    EXPECT_STREQ(KX3_DatabasePassword, "s3cret-db");
    EXPECT_EQ(KX3_HoursDisplay, 4);
    EXPECT_EQ(KX3_SummarizationInterval, 15);

    // CountMessage counts messages equal to the whole text. Count, used below, counts occurrences
    // of a text inside the trace, so it works as a prefix match when a cipher text follows.
    EXPECT_EQ(trace_.CountMessage("url: \"http://ms.example.org:9443/ostr/services/DAV\"."), 1);
    EXPECT_EQ(trace_.CountMessage("KX3_OTOT_Hours=12 KX3_InstanceOT_Hours=6 KX3_MsgLog_Exp_Days=7 KX3_MsgLog_Max_Msgs=500"), 1);
    EXPECT_EQ(trace_.CountMessage("KX3_DatabaseType<sqlite> KX3_DatabaseHostName<db.example.org> KX3_DatabasePort<50000> "
                                  "KX3_DatabaseName<KX3DB> KX3_DatabaseUserId<kx3user> KX3_JDBCPath</opt/jdbc> "),
              1);
    EXPECT_EQ(trace_.CountMessage("KX3_HoursDisplay=4 KX3_SummarizationInterval=15 "), 1);
    EXPECT_EQ(trace_.CountMessage("Successfully decrypted login password."), 1);
    EXPECT_EQ(trace_.CountMessage("Successfully decrypted keystore password."), 1);
    EXPECT_EQ(trace_.CountMessage("Successfully decrypted DB login password."), 1);
    // The cipher texts are traced (the database one under the login words);
    // the plain texts never are.
    EXPECT_EQ(trace_.Count("Encrypted login password: \""), 2);
    EXPECT_EQ(trace_.Count("Encrypted keystore password: \""), 1);
    std::string all = trace_.Contents();
    for (const char* plain : {"s3cret-login", "s3cret-store", "s3cret-db"})
        EXPECT_EQ(all.find(plain), std::string::npos) << plain << " appears in the trace";
}

// keys holds the [qzmsconfig] entries, and url is the URL those entries must produce.
struct UrlCase {
    const char* name;
    std::string keys;
    const char* url;
};

// Test names and failure messages show the case by its name.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

// Combines the fixture with a parameter, so each UrlCase gets a fresh directory, key and trace.
class WebServiceUrl : public Configuration, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(WebServiceUrl, IsBuiltFromSchemeHostAndPort) {
    WriteConfig(Required(GetParam().keys));
    ASSERT_TRUE(kx3ReadConfiguration()) << trace_.Contents();
    EXPECT_STREQ(KX3_OSTR_URL, GetParam().url);
    EXPECT_EQ(trace_.CountMessage(std::string("url: \"") + GetParam().url + "\"."), 1);
}

// The defaults are localhost and port 9446. Only an upper-case YES selects https, so "yes" still
// gives http.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebServiceUrl,
    ::testing::Values(UrlCase{"secure_with_defaults", "KX3QZSEC = YES\n", "https://localhost:9446/ostr/services/DAV"},
                      UrlCase{"lower_case_yes_is_not_secure", "KX3QZSEC = yes\n", "http://localhost:9446/ostr/services/DAV"},
                      UrlCase{"no", "KX3QZSEC = NO\n", "http://localhost:9446/ostr/services/DAV"},
                      UrlCase{"missing", "", "http://localhost:9446/ostr/services/DAV"},
                      UrlCase{"host_only", "KX3WSHOST = ms1\n", "http://ms1:9446/ostr/services/DAV"},
                      UrlCase{"port_only", "KX3QZSEC = YES\nKX3WSPORT = 443\n", "https://localhost:443/ostr/services/DAV"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

TEST_F(Configuration, IntegersThatAreNotWholeNumbersKeepTheirDefaults) {
    // "many", "12abc" and the overflowing 99999999999 all leave 0. "-5" is a whole number and is
    // kept. "3.5" leaves the summarization interval at its default of 30, and KX3HRSDISP is
    // absent, so it stays at 8.
    WriteConfig(Required("", "KX3OTOTTS = many\nKX3INOTTS = 12abc\nKX3EXPMSG = -5\nKX3MAXMSG = 99999999999\n") +
                "[qzeuconfig]\nKX3SUMMINT = 3.5\n");
    ASSERT_TRUE(kx3ReadConfiguration()) << trace_.Contents();
    EXPECT_EQ(KX3_OTOT_Hours, 0);
    EXPECT_EQ(KX3_InstanceOT_Hours, 0);
    EXPECT_EQ(KX3_MsgLog_Exp_Days, -5);
    EXPECT_EQ(KX3_MsgLog_Max_Msgs, 0);
    EXPECT_EQ(KX3_HoursDisplay, 8);  // missing
    EXPECT_EQ(KX3_SummarizationInterval, 30);
    EXPECT_EQ(trace_.CountMessage("KX3_OTOT_Hours=0 KX3_InstanceOT_Hours=0 KX3_MsgLog_Exp_Days=-5 KX3_MsgLog_Max_Msgs=0"), 1);
}

TEST_F(Configuration, WithoutTheDisplaySectionTheDefaultsStay) {
    WriteConfig(Required());
    ASSERT_TRUE(kx3ReadConfiguration()) << trace_.Contents();
    EXPECT_EQ(KX3_HoursDisplay, 8);
    EXPECT_EQ(KX3_SummarizationInterval, 30);
    EXPECT_EQ(trace_.CountMessage("KX3_HoursDisplay=8 KX3_SummarizationInterval=30 "), 1);
}

TEST_F(Configuration, ALaterSectionOfTheSameNameReplacesTheEarlierOne) {
    // The [other] section between the two [qzdbconfig] sections does not stop the second from
    // replacing the first.
    WriteConfig(Required("", "", "KX3DBNAME = FIRST\nKX3DBHOST = h1\n") + "[other]\nKX3DBNAME = OTHER\n" +
                "[qzdbconfig]\nKX3DBNAME = SECOND\n");
    ASSERT_TRUE(kx3ReadConfiguration()) << trace_.Contents();
    EXPECT_STREQ(KX3_DatabaseName, "SECOND");
    // Sections are not merged: the earlier one's keys are gone.
    EXPECT_STREQ(KX3_DatabaseHostName, "");
}

// The first read sets the login, secure mode, hours and display. The second file sets none of
// them, and each comes back at its default.
TEST_F(Configuration, ReadingAgainStartsFromTheDefaults) {
    WriteConfig(Required("KX3_LOGIN = first\nKX3QZSEC = YES\n", "KX3OTOTTS = 5\n") + "[qzeuconfig]\nKX3HRSDISP = 2\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    WriteConfig(Required());
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_STREQ(KX3_LoginName, "");
    EXPECT_STREQ(KX3_OSTR_URL, "http://localhost:9446/ostr/services/DAV");
    EXPECT_EQ(KX3_OTOT_Hours, 0);
    EXPECT_EQ(KX3_HoursDisplay, 8);
}

// Here the expected message is a printf format, whose %s receives the configuration path.
struct FatalCase {
    const char* name;
    std::string text;
    const char* format;  // with %s for the path
};

// Test names and failure messages show the case by its name.
void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class FatalConfiguration : public Configuration, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalConfiguration, IsRefusedWithItsMessage) {
    WriteConfig(GetParam().text);
    EXPECT_FALSE(kx3ReadConfiguration());
    // Large enough for the longest format together with the path held in KX3_ConfigPath.
    char expected[8192];
    std::snprintf(expected, sizeof expected, GetParam().format, KX3_ConfigPath);
    EXPECT_EQ(trace_.CountMessage(expected), 1) << trace_.Contents();
}

const char* const kParseError = "Error: unable to parse config file \"%s\".  Ending process.";
const char* const kNoInstance = "Error: config file syntax error - no instance found\"%s\".  Ending process.";
const char* const kNoSection = "Error: config file syntax error - needed section not found \"%s\".  Ending process.";

// An entry before any section header is a parse error. An empty file, or a file with only a named
// instance, has no unnamed instance. Section names match only in lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatalConfiguration,
    ::testing::Values(FatalCase{"unparsable", "[qzmsconfig\nKX3QZSEC = YES\n", kParseError},
                      FatalCase{"entry_outside_a_section", "KX3QZSEC = YES\n", kParseError},
                      FatalCase{"empty_file", "", kNoInstance},
                      FatalCase{"named_instance_only", "[[agent1]]\n[qzmsconfig]\n[qzrtconfig]\n[qzdbconfig]\n", kNoInstance},
                      FatalCase{"no_qzmsconfig", "[qzrtconfig]\n[qzdbconfig]\n[qzeuconfig]\n", kNoSection},
                      FatalCase{"no_qzrtconfig", "[qzmsconfig]\n[qzdbconfig]\n", kNoSection},
                      FatalCase{"no_qzdbconfig", "[qzmsconfig]\n[qzrtconfig]\n", kNoSection},
                      FatalCase{"section_name_case_matters", "[qzmsconfig]\n[QZRTCONFIG]\n[qzdbconfig]\n", kNoSection}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

// A file that is not there is reported with the same parse message as a malformed file.
TEST_F(Configuration, AMissingFileCannotBeParsed) {
    std::snprintf(KX3_ConfigPath, sizeof KX3_ConfigPath, "%s", dir_.File("absent_x3.cfg").c_str());
    EXPECT_FALSE(kx3ReadConfiguration());
    EXPECT_EQ(trace_.CountMessage("Error: unable to parse config file \"" + dir_.File("absent_x3.cfg") +
                                  "\".  Ending process."),
              1);
}

// ---------------------------------------------------------------------------
// The three password procedures.

struct PasswordCase {
    // The fields are the key, the section it lives in, the global buffer it fills, and the trace
    // text for each outcome. The database case shares the "Encrypted login password: " prefix with
    // the login case.
    const char* name;
    const char* key;
    const char* section;  // "ms" or "db"
    char* setting;
    const char* missing;
    const char* encrypted;  // prefix of the detail message
    const char* empty;
    const char* decrypted;
    const char* failed;  // prefix, the return code follows
};

// Test names and failure messages show the case by its name.
void PrintTo(const PasswordCase& c, std::ostream* os) { *os << c.name; }

class Password : public Configuration, public ::testing::WithParamInterface<PasswordCase> {
protected:
    // Puts the entry in [qzmsconfig] for the login and keystore passwords, and in [qzdbconfig] for
    // the database password. The other section stays empty.
    void WriteWith(const std::string& entry) {
        const PasswordCase& c = GetParam();
        bool ms = std::string(c.section) == "ms";
        WriteConfig(Required(ms ? entry : "", "", ms ? "" : entry));
    }
};

TEST_P(Password, MissingKeyLeavesTheSettingEmpty) {
    WriteWith("");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_STREQ(GetParam().setting, "");
    EXPECT_EQ(trace_.CountMessage(GetParam().missing), 1) << trace_.Contents();
}

// The cipher text is still traced, here as an empty pair of quotes, followed by the "not provided"
// message.
TEST_P(Password, EmptyValueIsReportedAsNotProvided) {
    WriteWith(std::string(GetParam().key) + " =\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_STREQ(GetParam().setting, "");
    EXPECT_EQ(trace_.CountMessage(std::string(GetParam().encrypted) + "\"\"."), 1) << trace_.Contents();
    EXPECT_EQ(trace_.CountMessage(GetParam().empty), 1) << trace_.Contents();
}

TEST_P(Password, CipherTextIsDecrypted) {
    // The space checks that a password with inner whitespace survives the round trip unchanged.
    std::string cipher = Encrypt("pa55 word");
    WriteWith(std::string(GetParam().key) + " = " + cipher + "\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_STREQ(GetParam().setting, "pa55 word");
    EXPECT_EQ(trace_.CountMessage(std::string(GetParam().encrypted) + "\"" + cipher + "\"."), 1) << trace_.Contents();
    EXPECT_EQ(trace_.CountMessage(GetParam().decrypted), 1) << trace_.Contents();
    EXPECT_EQ(trace_.Contents().find("pa55 word"), std::string::npos);
}

TEST_P(Password, TamperedCipherTextIsNotDecrypted) {
    std::string cipher = Encrypt("tamper-me");
    size_t middle = cipher.size() / 2;
    // Flips the middle character to 'A', or to 'B' when it already is 'A', so the cipher text
    // always changes.
    cipher[middle] = cipher[middle] == 'A' ? 'B' : 'A';
    WriteWith(std::string(GetParam().key) + " = " + cipher + "\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_STREQ(GetParam().setting, "");
    char* plain = nullptr;
    int plainLength = 0;
    // Decrypts the same tampered text directly to learn the return code the reader should report.
    // The trace must then show that code followed by a space.
    int rc = CRY_Decrypt(&cipher[0], static_cast<int>(cipher.size()), &plain, &plainLength);
    ASSERT_NE(rc, CRY_OK);
    EXPECT_EQ(trace_.CountMessage(std::string(GetParam().failed) + std::to_string(rc) + " "), 1) << trace_.Contents();
    EXPECT_EQ(trace_.CountMessage(GetParam().decrypted), 0);
}

TEST_P(Password, NotACipherTextIsNotDecrypted) {
    WriteWith(std::string(GetParam().key) + " = plain-text-password\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_STREQ(GetParam().setting, "");
    // Count is used because the return code for a non-cipher text is not fixed here, so only the
    // prefix is matched.
    EXPECT_EQ(trace_.Count(GetParam().failed), 1) << trace_.Contents();
}

TEST_P(Password, ADecryptedPasswordTooLongForItsFieldIsCut) {
    // 600 characters exceed KX3_TEXT_SIZE - 1, the 511 the message names, so the stored value is
    // the first 511.
    std::string longPassword(600, 'p');
    WriteWith(std::string(GetParam().key) + " = " + Encrypt(longPassword) + "\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_EQ(std::string(GetParam().setting), longPassword.substr(0, KX3_TEXT_SIZE - 1));
    EXPECT_EQ(trace_.CountMessage(std::string("Error: value of \"") + GetParam().key +
                                  "\" is longer than 511 characters; it is cut to that length."),
              1)
        << trace_.Contents();
    // Even cut to length, no part of the decrypted password may reach the trace.
    EXPECT_EQ(trace_.Contents().find(longPassword.substr(0, 40)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Password,
    ::testing::Values(
        PasswordCase{"login", "KX3_PASSWORD", "ms", KX3_Password, "Unable to retrieve login password from cfg file.",
                     "Encrypted login password: ", "No login password provided.",
                     "Successfully decrypted login password.", "Unable to decrypt login password. Return code = "},
        PasswordCase{"keystore", "KX3_KEYSTORE_PASSWORD", "ms", KX3_keyStoreFilePwd,
                     "Unable to retrieve keystore password from cfg file.", "Encrypted keystore password: ",
                     "No keystore password provided.", "Successfully decrypted keystore password.",
                     "Unable to decrypt keystore password. Return code = "},
        PasswordCase{"database", "KX3DBPWD", "db", KX3_DatabasePassword,
                     "Unable to retrieve DB login password from cfg file.", "Encrypted login password: ",
                     "No DB login password provided.", "Successfully decrypted DB login password.",
                     "Unable to decrypt DB login password. Return code = "}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

TEST_F(Configuration, ValuesTooLongForTheirFieldsAreCutAndNamed) {
    // The 1100-character host gives a URL longer than KX3_URL_SIZE - 1, 1023. Its message names
    // KX3_OSTR_URL, the built value, and not the host key. The 600-character database name is cut
    // to 511 under its own key.
    std::string longHost(1100, 'h');
    std::string longName(600, 'n');
    WriteConfig(Required("KX3WSHOST = " + longHost + "\n", "", "KX3DBNAME = " + longName + "\n"));
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_EQ(std::string(KX3_OSTR_URL), ("http://" + longHost).substr(0, KX3_URL_SIZE - 1));
    EXPECT_EQ(std::string(KX3_DatabaseName), longName.substr(0, KX3_TEXT_SIZE - 1));
    EXPECT_EQ(trace_.CountMessage("Error: value of \"KX3_OSTR_URL\" is longer than 1023 characters; it is cut to that length."), 1)
        << trace_.Contents();
    EXPECT_EQ(trace_.CountMessage("Error: value of \"KX3DBNAME\" is longer than 511 characters; it is cut to that length."), 1)
        << trace_.Contents();
}

// readable is the result the reader must return: true when the mistake only earns a record, false
// when start-up stops.
struct MistakeCase {
    const char* name;
    std::string config;
    std::string record;  // "%PATH%" stands for the configuration file's path
    bool readable;       // start-up goes on
};

void PrintTo(const MistakeCase& c, std::ostream* os) { *os << c.name; }

class ConfigurationMistake : public Configuration, public ::testing::WithParamInterface<MistakeCase> {};

// Mistakes the file syntax accepts: each gets an error record of its own,
// and start-up goes on as it would without it.
TEST_P(ConfigurationMistake, GetsAnErrorRecordOfItsOwn) {
    const MistakeCase& c = GetParam();
    WriteConfig(c.config);
    std::string record = c.record;
    size_t at = record.find("%PATH%");
    // Swaps the first %PATH% for the path the reader was given.
    if (at != std::string::npos) record.replace(at, 6, KX3_ConfigPath);
    EXPECT_EQ(kx3ReadConfiguration(), c.readable) << trace_.Contents();
    EXPECT_EQ(trace_.CountMessage(record), 1) << trace_.Contents();
}

// A key that belongs to another section counts as unknown. A space or tab followed by '#' or ';'
// inside a value is reported with the space shown as " #" or " ;". The last two cases lack a
// required section, one of them through the misspelling "qzdbconfg", so the reader returns false.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationMistake,
    ::testing::Values(
        MistakeCase{"misspelt_key", RequiredSections("KX3WSPROT = 9446\n"),
                    "Error: unknown key \"KX3WSPROT\" in section [qzmsconfig] of config file \"%PATH%\"; it is ignored.",
                    true},
        MistakeCase{"key_of_another_section", RequiredSections("", "", "KX3HRSDISP = 4\n"),
                    "Error: unknown key \"KX3HRSDISP\" in section [qzdbconfig] of config file \"%PATH%\"; it is "
                    "ignored.",
                    true},
        MistakeCase{"comment_after_value", RequiredSections("KX3WSHOST = localhost    # the default\n"),
                    "Error: value of \"KX3WSHOST\" in section [qzmsconfig] of config file \"%PATH%\" holds \" #\"; "
                    "comments go on lines of their own, so it is taken into the value.",
                    true},
        MistakeCase{"semicolon_comment_after_value", RequiredSections("", "KX3EXPMSG = 7\t; days\n"),
                    "Error: value of \"KX3EXPMSG\" in section [qzrtconfig] of config file \"%PATH%\" holds \" ;\"; "
                    "comments go on lines of their own, so it is taken into the value.",
                    true},
        MistakeCase{"display_section_typo", RequiredSections() + "[qzeuconfig]\nKX3HRSDSP = 4\n",
                    "Error: unknown key \"KX3HRSDSP\" in section [qzeuconfig] of config file \"%PATH%\"; it is "
                    "ignored.",
                    true},
        MistakeCase{"runtime_section_missing", "[qzmsconfig]\n[qzdbconfig]\n",
                    "Error: config file \"%PATH%\" has no section [qzrtconfig].", false},
        MistakeCase{"database_section_missing", "[qzmsconfig]\n[qzrtconfig]\n[qzdbconfg]\n",
                    "Error: config file \"%PATH%\" has no section [qzdbconfig].", false}),
    [](const ::testing::TestParamInfo<MistakeCase>& info) { return std::string(info.param.name); });

TEST_F(Configuration, AFileWithoutMistakesGetsNoErrorRecord) {
    // '#' and ';' directly inside a value, with no whitespace before them, are not reported. Keys
    // in the unknown section [other] are not checked at all.
    WriteConfig(Required("KX3WSHOST = a#b;c\nKX3_PASSWORD = " + Encrypt("pw") + "\nKX3_KEYSTORE_PASSWORD = " +
                         Encrypt("ks") + "\n",
                         "KX3EXPMSG = 7\n", "KX3DBPWD = " + Encrypt("db") + "\n") +
                "[other]\nanything = goes # here\n");
    ASSERT_TRUE(kx3ReadConfiguration());
    EXPECT_EQ(trace_.Contents().find("Error"), std::string::npos) << trace_.Contents();
}

TEST_F(Configuration, AKeyFileOthersCanReadGetsAnErrorRecordWithItsMode) {
    struct ModeCase {
        mode_t mode;
        const char* shown;  // null: no record
    };
    // Modes with no group or other read bit give no record. Any readable mode is reported in
    // four-digit octal.
    const ModeCase cases[] = {{0600, nullptr}, {0400, nullptr}, {0644, "0644"}, {0640, "0640"}, {0604, "0604"}};
    for (const ModeCase& c : cases) {
        ASSERT_EQ(chmod(keyFile_.c_str(), c.mode), 0);
        // Takes a snapshot of the trace, so that only the records added by this check are
        // examined.
        std::string before = trace_.Contents();
        kx3CheckKeyFile();
        std::string added = trace_.Contents().substr(before.size());
        if (c.shown)
            EXPECT_NE(added.find("Error: key file \"" + keyFile_ + "\" has mode " + c.shown +
                                 ": others may read the key of the stored passwords; make it 0600."),
                      std::string::npos)
                << added;
        else
            EXPECT_EQ(added.find("Error"), std::string::npos) << added;
    }
}

// The ini block of README.md's "Configuration file" section.
std::string ReadmeConfigurationExample() {
    // KX3_README is the README path supplied by the build. A file that cannot be opened gives an
    // empty example, and the caller's assertion fails on it.
    std::ifstream readme(KX3_README);
    std::string line, example;
    bool inSection = false, inBlock = false;
    while (std::getline(readme, line)) {
        // Each "## " heading starts a new section, so inSection is true only under the
        // Configuration file heading.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Configuration file";
        if (!inSection) continue;
        if (!inBlock && line == "```ini") {
            inBlock = true;
        } else if (inBlock && line == "```") {
            // Only the first ini block in the section is taken.
            break;
        } else if (inBlock) {
            example += line + "\n";
        }
    }
    return example;
}

TEST_F(Configuration, TheReadmeExampleIsTakenWithoutAnErrorRecordOfItsOwn) {
    const std::string example = ReadmeConfigurationExample();
    ASSERT_FALSE(example.empty()) << "no ini block in README.md's Configuration file section";
    WriteConfig(example);
    ASSERT_TRUE(kx3ReadConfiguration()) << trace_.Contents();
    // Its cipher texts were made with another key: only their failures are expected.
    for (const std::string& message : trace_.Messages()) {
        // The README's cipher texts fail under this test's key, so the only error records allowed
        // are the decryption failures, with return code 4.
        bool error = message.find("Error") != std::string::npos || message.find("Unable") != std::string::npos;
        bool foreignCipher = message.rfind("Error: password decryption failed, return code 4", 0) == 0 ||
                             message.rfind("Unable to decrypt ", 0) == 0;
        EXPECT_TRUE(!error || foreignCipher) << message;
    }
    EXPECT_STREQ(KX3_OSTR_URL, "https://mgmt.example.org:9446/ostr/services/DAV");
    EXPECT_STREQ(KX3_LoginName, "kx3agent");
    EXPECT_STREQ(KX3_keyStoreFileName, "/etc/kx3/agent.jks");
    EXPECT_EQ(KX3_OTOT_Hours, 24);
    EXPECT_EQ(KX3_InstanceOT_Hours, 24);
    EXPECT_EQ(KX3_MsgLog_Exp_Days, 7);
    EXPECT_EQ(KX3_MsgLog_Max_Msgs, 1000);
    EXPECT_STREQ(KX3_DatabaseName, "/var/lib/kx3/product.db");
    EXPECT_STREQ(KX3_JDBCPath, "/usr/share/java");
    EXPECT_EQ(KX3_HoursDisplay, 8);
    EXPECT_EQ(KX3_SummarizationInterval, 30);
}

}  // namespace
