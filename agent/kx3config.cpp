// The agent's environment and configuration file: Java home, class path,
// the management server's web service, the database, the display settings
// and the three passwords, decrypted.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/kx3build.h"
#include "agent/kx3platform.h"
#include "base/kx3settings.h"
#include "agent/kx3startup.h"
#include "bss1.h"
#include "cry.h"
#include "qnv.h"
#include "ras1.h"
#include "ras1_flow.h"

namespace {

constexpr const char* kUnit = "kx3main";

// An empty environment variable counts as unset: an empty Java home or
// class path names nothing the virtual machine could use.
const char* environmentValue(const char* name) {
    const char* value = BSS1_GetEnv(name, 0);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

// Every setting the configuration file can change, back at its load-time
// value, so that reading the file always starts from the same state.
void restoreConfigurationDefaults() {
    std::strcpy(KX3_OSTR_URL, KX3_DEFAULT_OSTR_URL);
    for (char* text : {KX3_LoginName, KX3_Password, KX3_keyStoreFilePwd, KX3_DatabaseType,
                       KX3_DatabaseHostName, KX3_DatabasePort, KX3_DatabaseName, KX3_DatabaseUserId,
                       KX3_DatabasePassword})
        std::memset(text, 0, KX3_TEXT_SIZE);
    std::memset(KX3_keyStoreFileName, 0, KX3_PATH_SIZE);
    std::memset(KX3_JDBCPath, 0, KX3_PATH_SIZE);
    KX3_OTOT_Hours = 0;
    KX3_InstanceOT_Hours = 0;
    KX3_MsgLog_Exp_Days = 0;
    KX3_MsgLog_Max_Msgs = 0;
    KX3_HoursDisplay = KX3_DEFAULT_HOURS_DISPLAY;
    KX3_SummarizationInterval = KX3_DEFAULT_SUMMARIZATION_INTERVAL;
}

bool lookup(const QNV::ConfigSection* section, const char* key, std::string* value) {
    QNV::String text;
    if (section == nullptr || !section->getEntryValue(key, text)) return false;
    *value = text.str();
    return true;
}

// Copies a key's value into its setting when the key is present.
void readText(const QNV::ConfigSection* section, const char* key, char* setting, size_t size) {
    std::string value;
    if (lookup(section, key, &value)) kx3CopySetting(setting, size, value.c_str(), key);
}

// A key's value replaces an integer setting when it is a whole number;
// a missing or malformed value leaves the default.
void readInteger(const QNV::ConfigSection* section, const char* key, int32_t* setting) {
    std::string value;
    if (!lookup(section, key, &value)) value.clear();
    int number = 0;
    if (QNV::String::convertToInt(QNV::String(value), &number)) *setting = number;
}

// The words of one password's messages.
struct PasswordKind {
    const char* key;
    const char* words;           // "login", "keystore", "DB login"
    const char* encryptedWords;  // the database password shares the login text
};

constexpr PasswordKind kLoginPassword = {"KX3_PASSWORD", "login", "login"};
constexpr PasswordKind kKeyStorePassword = {"KX3_KEYSTORE_PASSWORD", "keystore", "keystore"};
constexpr PasswordKind kDatabasePassword = {"KX3DBPWD", "DB login", "login"};

// Decrypts a stored password into its setting (which stays empty on any
// failure; start-up goes on). The plain text is never traced.
void decryptPassword(const QNV::ConfigSection* section, const PasswordKind& kind, char* setting, size_t size) {
    static RAS1_EPB epb(kUnit, "decryptPassword", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    std::string cipherText;
    if (!lookup(section, kind.key, &cipherText)) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Unable to retrieve %s password from cfg file.\n", kind.words);
    } else {
        if (level & RAS1_LEVEL_DETAIL)
            RAS1_Printf(epb, __LINE__, "Encrypted %s password: \"%s\".\n", kind.encryptedWords, cipherText.c_str());
        if (cipherText.empty()) {
            if (level & RAS1_LEVEL_ERROR) RAS1_Printf(epb, __LINE__, "No %s password provided.\n", kind.words);
        } else {
            char* plain = nullptr;
            int plainLength = 0;
            int rc = CRY_Decrypt(&cipherText[0], static_cast<int>(cipherText.size()), &plain, &plainLength);
            if (plain != nullptr && plainLength > 0) {
                size_t length = static_cast<size_t>(plainLength);
                std::memset(setting, 0, size);
                if (length > size - 1) {
                    // Cut at the field, like every other value that does not fit.
                    length = size - 1;
                    if (level & RAS1_LEVEL_ERROR)
                        RAS1_Printf(epb, __LINE__, "Error: value of \"%s\" is longer than %d characters; it is cut to that length.\n",
                                    kind.key, static_cast<int>(size - 1));
                }
                std::memcpy(setting, plain, length);
                explicit_bzero(plain, static_cast<size_t>(plainLength));
                CRY_Free(plain);
                if (level & RAS1_LEVEL_DETAIL)
                    RAS1_Printf(epb, __LINE__, "Successfully decrypted %s password.\n", kind.words);
            } else {
                if (plain != nullptr) CRY_Free(plain);
                if (level & RAS1_LEVEL_ERROR)
                    RAS1_Printf(epb, __LINE__, "Unable to decrypt %s password. Return code = %d \n", kind.words, rc);
            }
        }
    }
}

// Section qzmsconfig: web-service URL, login, key store.
void readManagementServer(const QNV::ConfigSection* section) {
    static RAS1_EPB epb(kUnit, "readManagementServer", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    std::string secure;
    lookup(section, "KX3QZSEC", &secure);
    std::string host = KX3_DEFAULT_WS_HOST;
    std::string port = KX3_DEFAULT_WS_PORT;
    lookup(section, "KX3WSHOST", &host);
    lookup(section, "KX3WSPORT", &port);
    std::string url = std::string(secure == "YES" ? "https://" : "http://") + host + ":" + port + KX3_WS_PATH;
    kx3CopySetting(KX3_OSTR_URL, sizeof KX3_OSTR_URL, url.c_str(), "KX3_OSTR_URL");
    if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "url: \"%s\".\n", KX3_OSTR_URL);

    readText(section, "KX3_LOGIN", KX3_LoginName, sizeof KX3_LoginName);
    decryptPassword(section, kLoginPassword, KX3_Password, sizeof KX3_Password);
    readText(section, "KX3_KEYSTORE_FILE", KX3_keyStoreFileName, sizeof KX3_keyStoreFileName);
    decryptPassword(section, kKeyStorePassword, KX3_keyStoreFilePwd, sizeof KX3_keyStoreFilePwd);
}

// Section qzrtconfig: time-outs and message-log limits.
void readRuntime(const QNV::ConfigSection* section) {
    static RAS1_EPB epb(kUnit, "readRuntime", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    readInteger(section, "KX3OTOTTS", &KX3_OTOT_Hours);
    readInteger(section, "KX3INOTTS", &KX3_InstanceOT_Hours);
    readInteger(section, "KX3EXPMSG", &KX3_MsgLog_Exp_Days);
    readInteger(section, "KX3MAXMSG", &KX3_MsgLog_Max_Msgs);
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "KX3_OTOT_Hours=%d KX3_InstanceOT_Hours=%d KX3_MsgLog_Exp_Days=%d KX3_MsgLog_Max_Msgs=%d",
                    KX3_OTOT_Hours, KX3_InstanceOT_Hours, KX3_MsgLog_Exp_Days, KX3_MsgLog_Max_Msgs);
}

// Section qzdbconfig: the product database.
void readDatabase(const QNV::ConfigSection* section) {
    static RAS1_EPB epb(kUnit, "readDatabase", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    readText(section, "KX3DBTYPE", KX3_DatabaseType, sizeof KX3_DatabaseType);
    readText(section, "KX3DBHOST", KX3_DatabaseHostName, sizeof KX3_DatabaseHostName);
    readText(section, "KX3DBPORT", KX3_DatabasePort, sizeof KX3_DatabasePort);
    readText(section, "KX3DBNAME", KX3_DatabaseName, sizeof KX3_DatabaseName);
    readText(section, "KX3DBUID", KX3_DatabaseUserId, sizeof KX3_DatabaseUserId);
    readText(section, "KX3JDBCPA", KX3_JDBCPath, sizeof KX3_JDBCPath);
    decryptPassword(section, kDatabasePassword, KX3_DatabasePassword, sizeof KX3_DatabasePassword);
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__,
                    "KX3_DatabaseType<%s> KX3_DatabaseHostName<%s> KX3_DatabasePort<%s> KX3_DatabaseName<%s> "
                    "KX3_DatabaseUserId<%s> KX3_JDBCPath<%s> ",
                    KX3_DatabaseType, KX3_DatabaseHostName, KX3_DatabasePort, KX3_DatabaseName, KX3_DatabaseUserId,
                    KX3_JDBCPath);
}

// Section qzeuconfig: display settings. The section is optional: without
// it the defaults (8 hours, 30 minutes) stay, since nothing in it is needed
// to serve data.
void readDisplay(const QNV::ConfigSection* section) {
    static RAS1_EPB epb(kUnit, "readDisplay", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);

    readInteger(section, "KX3HRSDISP", &KX3_HoursDisplay);
    readInteger(section, "KX3SUMMINT", &KX3_SummarizationInterval);
    if (level & RAS1_LEVEL_DETAIL)
        RAS1_Printf(epb, __LINE__, "KX3_HoursDisplay=%d KX3_SummarizationInterval=%d ", KX3_HoursDisplay,
                    KX3_SummarizationInterval);
}

// The keys the agent reads, per section: anything else is most likely a
// typing error (KX3WSPROT) that would silently leave a default in place.
struct KnownSection {
    const char* name;
    std::vector<const char*> keys;
};

const KnownSection kKnownSections[] = {
    {"qzmsconfig", {"KX3QZSEC", "KX3WSHOST", "KX3WSPORT", "KX3_LOGIN", "KX3_PASSWORD", "KX3_KEYSTORE_FILE",
                    "KX3_KEYSTORE_PASSWORD"}},
    {"qzrtconfig", {"KX3OTOTTS", "KX3INOTTS", "KX3EXPMSG", "KX3MAXMSG"}},
    {"qzdbconfig", {"KX3DBTYPE", "KX3DBHOST", "KX3DBPORT", "KX3DBNAME", "KX3DBUID", "KX3JDBCPA", "KX3DBPWD"}},
    {"qzeuconfig", {"KX3HRSDISP", "KX3SUMMINT"}},
};

// The comment marker a value holds after a blank (" #", " ;"), or null: a
// comment meant for a line of its own, which the file syntax takes into the
// value.
const char* commentInValue(const std::string& value) {
    for (const char* marker : {" #", "\t#", " ;", "\t;"})
        if (value.find(marker) != std::string::npos) return marker[1] == '#' ? " #" : " ;";
    return nullptr;
}

// Error records for what the file cannot say otherwise: unknown keys and
// values that hold a comment. Start-up goes on either way.
void checkSection(const QNV::ConfigSection* section, const KnownSection& known) {
    static RAS1_EPB epb(kUnit, "checkSection", ctbld00);
    if (section == nullptr || !(RAS1_Sync(epb) & RAS1_LEVEL_ERROR)) return;
    for (const auto& [key, value] : section->entries()) {
        bool isKnown = std::any_of(known.keys.begin(), known.keys.end(),
                                   [&](const char* name) { return key.str() == name; });
        if (!isKnown)
            RAS1_Printf(epb, __LINE__, "Error: unknown key \"%s\" in section [%s] of config file \"%s\"; it is ignored.\n",
                        key.str().c_str(), known.name, KX3_ConfigPath);
        else if (const char* marker = commentInValue(value.str()))
            RAS1_Printf(epb, __LINE__,
                        "Error: value of \"%s\" in section [%s] of config file \"%s\" holds \"%s\"; comments go on "
                        "lines of their own, so it is taken into the value.\n",
                        key.str().c_str(), known.name, KX3_ConfigPath, marker);
    }
}

}  // namespace

bool kx3CopySetting(char* setting, size_t size, const char* value, const char* name) {
    static RAS1_EPB epb(kUnit, "kx3CopySetting", ctbld00);
    if (setting == nullptr || size == 0) return false;
    std::memset(setting, 0, size);
    if (value == nullptr) return true;
    size_t length = std::strlen(value);
    bool fits = length < size;
    if (!fits) {
        length = size - 1;
        unsigned level = RAS1_Sync(epb);
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: value of \"%s\" is longer than %d characters; it is cut to that length.\n",
                        name ? name : "?", static_cast<int>(size - 1));
    }
    std::memcpy(setting, value, length);
    return fits;
}

bool kx3ReadEnvironment() {
    static RAS1_EPB epb(kUnit, "kx3ReadEnvironment", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    bool ok = false;

    const char* javaHomeVariable = "KX3_JAVA_HOME";
    const char* javaHome = environmentValue(javaHomeVariable);
    if (javaHome == nullptr) {
        javaHomeVariable = "JAVA_HOME";
        javaHome = environmentValue(javaHomeVariable);
    }
    const char* classPath = environmentValue("KX3_CLASSPATH");
    if (javaHome == nullptr) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: \"%s\" must be specified.  Ending process.\n", "JAVA_HOME");
    } else {
        kx3CopySetting(KX3_JavaHome, sizeof KX3_JavaHome, javaHome, javaHomeVariable);
        if (level & RAS1_LEVEL_DETAIL) RAS1_Printf(epb, __LINE__, "Using JavaHome: \"%s\".\n", KX3_JavaHome);
        if (classPath == nullptr) {
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__, "Error: \"%s\" must be specified.  Ending process.\n", "KX3_CLASSPATH");
        } else {
            kx3CopySetting(KX3_CLASSPATH, sizeof KX3_CLASSPATH, classPath, "KX3_CLASSPATH");
            // Without KX3_CONFIG_DIR the directory part is empty and the
            // file is looked for in the root directory.
            const char* configDir = environmentValue("KX3_CONFIG_DIR");
            std::string path = std::string(configDir ? configDir : "") + kx3PathSeparator + kx3_agent_name + "_x3" + ".cfg";
            kx3CopySetting(KX3_ConfigPath, sizeof KX3_ConfigPath, path.c_str(), "KX3_CONFIG_DIR");
            ok = true;
        }
    }

    flow.Return(ok ? 1 : 0);
    return ok;
}

bool kx3ReadConfiguration() {
    static RAS1_EPB epb(kUnit, "kx3ReadConfiguration", ctbld00);
    unsigned level = RAS1_Sync(epb);
    FlowTrace flow(epb, level);
    restoreConfigurationDefaults();
    bool ok = false;

    // The configuration objects live only while the file is read.
    QNV::AgentConfig config;
    QNV::InstanceConfig* instance = nullptr;
    if (!QNV::ConfigParser::parseConfigFromFile(KX3_ConfigPath, &config)) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: unable to parse config file \"%s\".  Ending process.\n", KX3_ConfigPath);
    } else if ((instance = config.getInstance(QNV::String(""))) == nullptr) {
        if (level & RAS1_LEVEL_ERROR)
            RAS1_Printf(epb, __LINE__, "Error: config file syntax error - no instance found\"%s\".  Ending process.\n",
                        KX3_ConfigPath);
    } else {
        const QNV::ConfigSection* managementServer = nullptr;
        const QNV::ConfigSection* runtime = nullptr;
        const QNV::ConfigSection* database = nullptr;
        const QNV::ConfigSection* display = nullptr;
        // A later section of the same name replaces an earlier one.
        for (unsigned i = 0; i < instance->getNumSections(); ++i) {
            const QNV::ConfigSection* section = instance->getSection(i);
            if (section == nullptr) continue;
            const QNV::String& name = section->getName();
            if (name == QNV::String("qzmsconfig")) managementServer = section;
            else if (name == QNV::String("qzrtconfig")) runtime = section;
            else if (name == QNV::String("qzdbconfig")) database = section;
            else if (name == QNV::String("qzeuconfig")) display = section;
        }
        const QNV::ConfigSection* found[] = {managementServer, runtime, database, display};
        for (size_t i = 0; i < 3; ++i)
            if (found[i] == nullptr && (level & RAS1_LEVEL_ERROR))
                RAS1_Printf(epb, __LINE__, "Error: config file \"%s\" has no section [%s].\n", KX3_ConfigPath,
                            kKnownSections[i].name);
        for (size_t i = 0; i < 4; ++i) checkSection(found[i], kKnownSections[i]);
        if (managementServer == nullptr || runtime == nullptr || database == nullptr) {
            if (level & RAS1_LEVEL_ERROR)
                RAS1_Printf(epb, __LINE__,
                            "Error: config file syntax error - needed section not found \"%s\".  Ending process.\n",
                            KX3_ConfigPath);
        } else {
            readManagementServer(managementServer);
            readRuntime(runtime);
            readDatabase(database);
            readDisplay(display);
            ok = true;
        }
    }

    flow.Return(ok ? 1 : 0);
    return ok;
}
