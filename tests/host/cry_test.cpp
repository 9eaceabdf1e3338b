// Password cipher: round trips, every kind of bad cipher text, the key file
// and its location, the trace never holding a password, and kx3crypt.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cry.h"
#include "files.h"
#include "temp_dir.h"
#include "trace_capture.h"

namespace {

// A scratch directory with a key file in it, made the default key file.
class CipherTest : public ::testing::Test {
protected:
    // Each test starts from a freshly made key file, 32 bytes and owner-only as a later test
    // checks; keyEnv_ points KX3_KEY_FILE at it, which is how CRY_Decrypt, taking no key path,
    // finds this test's key.
    void SetUp() override { ASSERT_EQ(cry::EnsureKey(keyFile_), CRY_OK); }

    // A failed encryption is recorded but the test goes on with an empty cipher text, which later
    // decryptions reject.
    std::string Encrypt(const std::string& plain) {
        std::string cipherText;
        EXPECT_EQ(cry::Encrypt(keyFile_, plain, &cipherText), CRY_OK);
        return cipherText;
    }

    // CRY_Decrypt with the key file of this test; checks the failure contract.
    int DecryptWithApi(const std::string& cipherText, std::string* plain) {
        // CRY_Decrypt takes a mutable buffer, so the text is copied; an empty text is passed as a
        // null pointer, which the empty case expects to give CRY_ERR_ARGUMENT.
        std::vector<char> copy(cipherText.begin(), cipherText.end());
        // Both outputs are seeded with values CRY_Decrypt must overwrite, a non-null pointer and
        // -1, so the failure branch proves the call itself cleared them to null and 0 rather than
        // leaving them alone.
        char* out = reinterpret_cast<char*>(0x1);
        int outLength = -1;
        int rc = CRY_Decrypt(copy.empty() ? nullptr : copy.data(), static_cast<int>(copy.size()), &out, &outLength);
        // On success the caller owns the buffer; outLength, not a terminator, gives its size, as
        // passwords may hold zero bytes.
        if (rc == CRY_OK) {
            EXPECT_NE(out, nullptr);
            plain->assign(out, static_cast<size_t>(outLength));
            CRY_Free(out);
        } else {
            EXPECT_EQ(out, nullptr) << "failure must not hand back a buffer";
            EXPECT_EQ(outLength, 0);
        }
        return rc;
    }

    // Member order matters: keyFile_ is built from dir_ and keyEnv_ from keyFile_, so each must be
    // declared after the one it uses.
    TempDir dir_;
    std::string keyFile_ = dir_.File("kx3agent.key");
    ScopedEnv keyEnv_{"KX3_KEY_FILE", keyFile_.c_str()};
};

TEST_F(CipherTest, RoundTripsPasswordsOfAllShapes) {
    // The shapes include an embedded zero byte (length 10, not 3), non-ASCII bytes and 4096 bytes,
    // the longest that Encrypt accepts, since 4097 is refused further down.
    const std::string passwords[] = {
        "a",
        "secret",
        "  blanks around  ",
        "p\xC3\xA4sswort",
        std::string("nul\0inside", 10),
        std::string(511, 'x'),
        std::string(4096, 'y'),
    };
    for (const auto& password : passwords) {
        std::string cipherText = Encrypt(password);
        // Every cipher text carries the six-character prefix and only printable, non-blank
        // characters other than a double quote.
        EXPECT_EQ(cipherText.compare(0, 6, "kx3c1:"), 0);
        for (char c : cipherText) EXPECT_TRUE(std::isgraph(static_cast<unsigned char>(c)) && c != '"') << cipherText;
        std::string plain;
        EXPECT_EQ(DecryptWithApi(cipherText, &plain), CRY_OK);
        EXPECT_EQ(plain, password);
        std::string viaKeyFile;
        // The same text is decrypted again with the key path given explicitly, so both entry
        // points are held to the same key.
        EXPECT_EQ(cry::Decrypt(keyFile_, cipherText, &viaKeyFile), CRY_OK);
        EXPECT_EQ(viaKeyFile, password);
    }
}

TEST_F(CipherTest, EachEncryptionUsesAFreshNonce) {
    // Equal passwords must give different cipher texts.
    EXPECT_NE(Encrypt("same"), Encrypt("same"));
}

TEST_F(CipherTest, EveryAlteredCharacterIsRejected) {
    const std::string cipherText = Encrypt("secret");
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // Position 6 is the first character after the prefix. Each one is replaced by its successor in
    // the base64url alphabet, wrapping at the end: '_' at index 63 gives (63 + 1) % 64 = 0, that
    // is 'A'.
    for (size_t i = 6; i < cipherText.size(); ++i) {
        std::string altered = cipherText;
        altered[i] = alphabet[(alphabet.find(altered[i]) + 1) % alphabet.size()];
        std::string plain;
        int rc = DecryptWithApi(altered, &plain);
        // An altered character may leave text that no longer decodes, hence a format error is
        // accepted alongside a failed authentication.
        EXPECT_TRUE(rc == CRY_ERR_AUTH || rc == CRY_ERR_FORMAT) << "position " << i << " rc " << rc;
    }
}

TEST_F(CipherTest, EveryTruncationIsRejected) {
    const std::string cipherText = Encrypt("secret");
    // Every proper prefix fails, from the empty text through the bare or partial prefix to one
    // character short of the whole.
    for (size_t length = 0; length < cipherText.size(); ++length) {
        std::string plain;
        EXPECT_NE(DecryptWithApi(cipherText.substr(0, length), &plain), CRY_OK) << length;
    }
    // Cut at a whole base64 group, so that what is left still decodes: the
    // box then fails its authentication, or is too short to hold one.
    std::string encoded = cipherText.substr(6);
    std::string plain;
    // Dropping at least one character and rounding down to a multiple of four keeps the rest
    // decodable: an encoded length of 30 gives 29 / 4 * 4 = 28.
    EXPECT_EQ(DecryptWithApi("kx3c1:" + encoded.substr(0, (encoded.size() - 1) / 4 * 4), &plain), CRY_ERR_AUTH);
    // Eight characters decode to six bytes, too short to hold a box, yet reported as an
    // authentication failure rather than a format error.
    EXPECT_EQ(DecryptWithApi("kx3c1:" + encoded.substr(0, 8), &plain), CRY_ERR_AUTH);
    EXPECT_EQ(DecryptWithApi("kx3c1:", &plain), CRY_ERR_AUTH);
}

struct BadInput {
    std::string cipherText;
    int rc;
};

TEST_F(CipherTest, EmptyGarbageAndForeignTextsAreRejected) {
    // Decoding happens before authentication: 64 'A's decode fine and fail only at authentication,
    // while 100000 of them are refused by size as a format error.
    const BadInput cases[] = {
        {"", CRY_ERR_ARGUMENT},
        {"secret", CRY_ERR_FORMAT},                                  // a plain password
        {"KX3C1:AAAA", CRY_ERR_FORMAT},                              // prefix is case-sensitive
        {"kx3c1:!!!!", CRY_ERR_FORMAT},                              // not base64
        {"kx3c1:AAAA AAAA", CRY_ERR_FORMAT},                         // blank inside
        {"kx3c1:AAAA=", CRY_ERR_FORMAT},                             // padding is not used
        {"kx3c1:" + std::string(64, 'A'), CRY_ERR_AUTH},             // well-formed, not a box
        {"kx3c1:" + std::string(100000, 'A'), CRY_ERR_FORMAT},       // far beyond any password
    };
    for (const auto& c : cases) {
        std::string plain;
        EXPECT_EQ(DecryptWithApi(c.cipherText, &plain), c.rc) << c.cipherText.substr(0, 20);
    }
}

TEST_F(CipherTest, NullArgumentsAreRejected) {
    char text[] = "kx3c1:AAAA";
    char* out = nullptr;
    int length = 0;
    // Each null pointer and a negative length is refused before anything is written, so out stays
    // null throughout.
    EXPECT_EQ(CRY_Decrypt(text, 10, nullptr, &length), CRY_ERR_ARGUMENT);
    EXPECT_EQ(CRY_Decrypt(text, 10, &out, nullptr), CRY_ERR_ARGUMENT);
    EXPECT_EQ(CRY_Decrypt(nullptr, 10, &out, &length), CRY_ERR_ARGUMENT);
    EXPECT_EQ(CRY_Decrypt(text, -1, &out, &length), CRY_ERR_ARGUMENT);
    EXPECT_EQ(out, nullptr);
    // CRY_Free must accept null, which ConcurrentDecryptionsAllSucceed depends on after a failed
    // call.
    CRY_Free(nullptr);
    std::string cipherText;
    EXPECT_EQ(cry::Encrypt(keyFile_, "", &cipherText), CRY_ERR_ARGUMENT);
    EXPECT_EQ(cry::Encrypt(keyFile_, std::string(4097, 'z'), &cipherText), CRY_ERR_ARGUMENT);
    EXPECT_EQ(cry::Encrypt(keyFile_, "x", nullptr), CRY_ERR_ARGUMENT);
    EXPECT_EQ(cry::Decrypt(keyFile_, Encrypt("x"), nullptr), CRY_ERR_ARGUMENT);
}

TEST_F(CipherTest, AnotherKeyCannotDecrypt) {
    std::string otherKey = dir_.File("other.key");
    ASSERT_EQ(cry::EnsureKey(otherKey), CRY_OK);
    std::string cipherText;
    ASSERT_EQ(cry::Encrypt(otherKey, "secret", &cipherText), CRY_OK);
    std::string plain;
    // The cipher text made under the other key is tried against this test's default key.
    EXPECT_EQ(DecryptWithApi(cipherText, &plain), CRY_ERR_AUTH);
    std::string detail;
    EXPECT_EQ(cry::Decrypt(keyFile_, cipherText, &plain, &detail), CRY_ERR_AUTH);
    // The detail text names the key file that was tried, so an operator can tell which key failed.
    EXPECT_NE(detail.find(keyFile_), std::string::npos) << detail;
}

TEST_F(CipherTest, KeyFileIsCreatedOwnerOnlyAndKeptWhenPresent) {
    struct stat info;
    ASSERT_EQ(stat(keyFile_.c_str(), &info), 0);
    // Masking with 07777 includes the setuid, setgid and sticky bits, so the mode must be exactly
    // 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    std::string before = ReadFile(keyFile_);
    std::string cipherText = Encrypt("secret");
    // EnsureKey on an existing key leaves its bytes alone, so earlier cipher texts still decrypt.
    EXPECT_EQ(cry::EnsureKey(keyFile_), CRY_OK);
    EXPECT_EQ(ReadFile(keyFile_), before);
    std::string plain;
    EXPECT_EQ(DecryptWithApi(cipherText, &plain), CRY_OK);
    // No temporary file is left beside the key.
    EXPECT_EQ(std::system(("test $(ls -A '" + dir_.Path() + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(CipherTest, KeyFileOfTheWrongSizeIsRefusedAndKept) {
    std::string cipherText = Encrypt("secret");
    // Sizes of 0, 31 and 33 bytes bracket the required 32; each is refused for both use and
    // creation, and its content is left untouched.
    for (const std::string& content : {std::string(), std::string(31, 'k'), std::string(33, 'k')}) {
        WriteFile(keyFile_, content);
        std::string plain;
        EXPECT_EQ(DecryptWithApi(cipherText, &plain), CRY_ERR_KEY);
        std::string detail;
        EXPECT_EQ(cry::EnsureKey(keyFile_, &detail), CRY_ERR_KEY);
        EXPECT_EQ(detail, "key file \"" + keyFile_ + "\": holds " + std::to_string(content.size()) +
                              " bytes, expected 32");
        EXPECT_EQ(ReadFile(keyFile_), content) << "an unusable key file must not be replaced";
    }
}

TEST_F(CipherTest, MissingOrStrangeKeyFileIsAKeyError) {
    std::string cipherText = Encrypt("secret");
    std::string detail;
    std::string plain;
    std::string missing = dir_.File("absent.key");
    EXPECT_EQ(cry::Decrypt(missing, cipherText, &plain, &detail), CRY_ERR_KEY);
    // System errors appear as their strerror text after the quoted path.
    EXPECT_EQ(detail, "key file \"" + missing + "\": No such file or directory");
    EXPECT_EQ(cry::Encrypt(missing, "x", &plain, &detail), CRY_ERR_KEY);
    // A directory given as the key file is refused before any read.
    EXPECT_EQ(cry::Decrypt(dir_.Path(), cipherText, &plain, &detail), CRY_ERR_KEY);
    EXPECT_EQ(detail, "key file \"" + dir_.Path() + "\": not a regular file");
    std::string inMissingDir = dir_.File("no/such/dir/kx3agent.key");
    EXPECT_EQ(cry::EnsureKey(inMissingDir, &detail), CRY_ERR_KEY);
    EXPECT_EQ(detail, "cannot create key file \"" + inMissingDir + "\": No such file or directory");
    EXPECT_EQ(cry::EnsureKey("", &detail), CRY_ERR_ARGUMENT);
    {
        // For this block the default key file points at the absent path, so the C API, which has
        // no detail text, reports a key error; the previous value returns when the block ends.
        ScopedEnv unset("KX3_KEY_FILE", missing.c_str());
        EXPECT_EQ(DecryptWithApi(cipherText, &plain), CRY_ERR_KEY);
    }
}

TEST_F(CipherTest, TraceNeverHoldsThePassword) {
    TraceCapture trace("all");
    const std::string password = "TopSecretPassword42";
    std::string cipherText = Encrypt(password);
    std::string plain;
    ASSERT_EQ(DecryptWithApi(cipherText, &plain), CRY_OK);
    std::string altered = cipherText;
    // Index 10 lies inside the encoded part, after the six-character prefix; toggling between 'A'
    // and 'B' always changes the character.
    altered[10] = altered[10] == 'A' ? 'B' : 'A';
    EXPECT_NE(DecryptWithApi(altered, &plain), CRY_OK);
    std::string text = trace.Contents();
    EXPECT_NE(text.find("Error: password decryption failed"), std::string::npos) << text;
    // The failure is traced at full trace level, yet neither the successful nor the failed
    // decryption writes the password into the trace.
    EXPECT_EQ(text.find(password), std::string::npos) << text;
}

TEST_F(CipherTest, ConcurrentDecryptionsAllSucceed) {
    std::string cipherText = Encrypt("shared");
    std::vector<std::thread> threads;
    // Each thread counts into its own slot t, so no counter is written by two threads and no lock
    // is needed.
    std::vector<int> good(6, 0);
    for (size_t t = 0; t < good.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                std::vector<char> copy(cipherText.begin(), cipherText.end());
                char* out = nullptr;
                int length = 0;
                if (CRY_Decrypt(copy.data(), static_cast<int>(copy.size()), &out, &length) == CRY_OK &&
                    std::string(out, static_cast<size_t>(length)) == "shared")
                    ++good[t];
                // Freed on every pass; after a failure out is null, which CRY_Free accepts.
                CRY_Free(out);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    for (int count : good) EXPECT_EQ(count, 50);
}

struct PathCase {
    const char* keyFile;
    const char* configDir;
    const char* expected;
};

TEST(CryKeyFilePath, ExplicitFileThenConfigDirectoryThenWorkingDirectory) {
    // A non-empty KX3_KEY_FILE wins; an empty one counts as unset. Next comes the configuration
    // directory, with a trailing slash not doubled, and last the working directory.
    const PathCase cases[] = {
        {"/etc/kx3/my.key", "/etc/kx3", "/etc/kx3/my.key"},
        {nullptr, "/etc/kx3", "/etc/kx3/kx3agent.key"},
        {nullptr, "/etc/kx3/", "/etc/kx3/kx3agent.key"},
        {"", "/etc/kx3", "/etc/kx3/kx3agent.key"},
        {nullptr, nullptr, "./kx3agent.key"},
        {nullptr, "", "./kx3agent.key"},
    };
    for (const auto& c : cases) {
        ScopedEnv keyFile("KX3_KEY_FILE", c.keyFile);
        ScopedEnv configDir("KX3_CONFIG_DIR", c.configDir);
        EXPECT_EQ(cry::KeyFilePath(), c.expected);
    }
}

TEST(CryErrorText, EveryCodeHasItsOwnText) {
    const int codes[] = {CRY_OK, CRY_ERR_ARGUMENT, CRY_ERR_FORMAT, CRY_ERR_KEY, CRY_ERR_AUTH, CRY_ERR_MEMORY, CRY_ERR_INIT};
    for (int a : codes)
        for (int b : codes)
            if (a != b) {
                // All pairs of codes are compared, so no two share a text.
                EXPECT_STRNE(cry::ErrorText(a), cry::ErrorText(b));
            }
    // A code outside the list falls back to one generic text.
    EXPECT_STREQ(cry::ErrorText(99), "unknown error");
}

// kx3crypt run through a shell, with its outputs in files.
struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

CommandResult RunKx3crypt(const TempDir& dir, const std::string& input, const std::string& arguments,
                          const std::string& environment = "") {
    std::string in = dir.File("stdin");
    std::string out = dir.File("stdout");
    std::string err = dir.File("stderr");
    WriteFile(in, input);
    // The environment prefix, for example an env command, runs ahead of the program; paths are
    // single-quoted for the shell and both outputs go to files read back afterwards.
    std::string command = environment + " '" KX3CRYPT_PATH "' " + arguments + " <'" + in + "' >'" + out +
                          "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    // A run ended by a signal rather than an exit reports -1.
    CommandResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    return result;
}

TEST(Kx3crypt, EncryptsAPipedPasswordAndCreatesTheKeyFile) {
    TempDir dir;
    std::string keyFile = dir.File("agent.key");
    CommandResult result = RunKx3crypt(dir, "pipe secret\n", "--key-file '" + keyFile + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    // Creating the key is announced on standard error only, leaving standard output for the cipher
    // text.
    EXPECT_EQ(result.err, "kx3crypt: created key file \"" + keyFile + "\"\n");
    ASSERT_FALSE(result.out.empty());
    EXPECT_EQ(result.out.back(), '\n');
    std::string cipherText = result.out.substr(0, result.out.size() - 1);
    // Output is exactly one line: the cipher text and its newline.
    EXPECT_EQ(cipherText.find('\n'), std::string::npos);
    struct stat info;
    ASSERT_EQ(stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    std::string plain;
    ASSERT_EQ(cry::Decrypt(keyFile, cipherText, &plain), CRY_OK);
    EXPECT_EQ(plain, "pipe secret");

    // Second run: key kept, CR LF line end and no final newline handled.
    CommandResult again = RunKx3crypt(dir, "other\r\n", "--key-file='" + keyFile + "'");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "");
    ASSERT_EQ(cry::Decrypt(keyFile, again.out.substr(0, again.out.size() - 1), &plain), CRY_OK);
    EXPECT_EQ(plain, "other");
    CommandResult noNewline = RunKx3crypt(dir, "last", "--key-file '" + keyFile + "'");
    ASSERT_EQ(noNewline.status, 0) << noNewline.err;
    ASSERT_EQ(cry::Decrypt(keyFile, noNewline.out.substr(0, noNewline.out.size() - 1), &plain), CRY_OK);
    EXPECT_EQ(plain, "last");
}

TEST(Kx3crypt, UsesTheDefaultKeyFileFromTheEnvironment) {
    TempDir dir;
    // With KX3_KEY_FILE removed, the configuration directory decides the default path, where the
    // key is created.
    CommandResult result = RunKx3crypt(dir, "s3cret\n", "", "env -u KX3_KEY_FILE KX3_CONFIG_DIR='" + dir.Path() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    std::string plain;
    ASSERT_EQ(cry::Decrypt(dir.File("kx3agent.key"), result.out.substr(0, result.out.size() - 1), &plain), CRY_OK);
    EXPECT_EQ(plain, "s3cret");
}

TEST(Kx3crypt, ReportsErrorsOnStderrNamingTheKeyFile) {
    TempDir dir;
    std::string badKey = dir.File("missing/agent.key");
    CommandResult noDir = RunKx3crypt(dir, "secret\n", "--key-file '" + badKey + "'");
    // Runtime failures exit with 1 and print nothing on standard output.
    EXPECT_EQ(noDir.status, 1);
    EXPECT_EQ(noDir.out, "");
    EXPECT_EQ(noDir.err, "kx3crypt: cannot create key file \"" + badKey + "\": No such file or directory\n");

    std::string shortKey = dir.File("short.key");
    WriteFile(shortKey, "tooshort");
    CommandResult wrongSize = RunKx3crypt(dir, "secret\n", "--key-file '" + shortKey + "'");
    EXPECT_EQ(wrongSize.status, 1);
    EXPECT_EQ(wrongSize.out, "");
    EXPECT_EQ(wrongSize.err, "kx3crypt: key file \"" + shortKey + "\": holds 8 bytes, expected 32\n");

    std::string keyFile = dir.File("good.key");
    CommandResult empty = RunKx3crypt(dir, "\n", "--key-file '" + keyFile + "'");
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "");
    // A line holding only its newline is an empty password; no input at all gives a message of its
    // own.
    EXPECT_NE(empty.err.find("kx3crypt: empty password\n"), std::string::npos) << empty.err;
    CommandResult nothing = RunKx3crypt(dir, "", "--key-file '" + keyFile + "'");
    EXPECT_EQ(nothing.status, 1);
    EXPECT_EQ(nothing.err, "kx3crypt: no password on standard input\n");

    CommandResult usage = RunKx3crypt(dir, "", "--frobnicate");
    // Usage errors exit with 2, while --help exits with 0 and prints its usage on standard output.
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("unknown argument \"--frobnicate\""), std::string::npos);
    CommandResult noPath = RunKx3crypt(dir, "", "--key-file");
    EXPECT_EQ(noPath.status, 2);
    EXPECT_NE(noPath.err.find("--key-file needs a path"), std::string::npos);
    CommandResult help = RunKx3crypt(dir, "", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: kx3crypt [--key-file PATH]"), std::string::npos);
}

TEST(Kx3crypt, VersionNamesTheProgramAndItsVersion) {
    TempDir dir;
    CommandResult result = RunKx3crypt(dir, "", "--version");
    EXPECT_EQ(result.status, 0);
    // The version line is the program name and the build's project version.
    EXPECT_EQ(result.out, "kx3crypt " KX3_PROJECT_VERSION "\n");
    EXPECT_EQ(result.err, "");
}

TEST(Kx3crypt, CheckSaysWhetherATextDecryptsWithoutShowingThePassword) {
    TempDir dir;
    const std::string keyFile = dir.File("agent.key");
    const std::string otherKey = dir.File("other.key");
    ASSERT_EQ(cry::EnsureKey(keyFile), CRY_OK);
    ASSERT_EQ(cry::EnsureKey(otherKey), CRY_OK);
    std::string cipherText;
    ASSERT_EQ(cry::Encrypt(keyFile, "check-me-secret", &cipherText), CRY_OK);
    std::string tampered = cipherText;
    // Toggling the third character from the end alters the box without touching the prefix.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
    struct Case {
        const char* what;
        std::string keyFile;
        std::string text;
        int status;
        std::string out;
        std::string err;  // the start of standard error
    };
    const Case cases[] = {
        {"its own key", keyFile, cipherText, 0, "ok: the text decrypts with key file \"" + keyFile + "\"\n", ""},
        {"another key", otherKey, cipherText, 1, "",
         "kx3crypt: the text does not decrypt with key file \"" + otherKey + "\": "},
        {"altered text", keyFile, tampered, 1, "", "kx3crypt: the text does not decrypt with key file \""},
        {"not a cipher text", keyFile, "plain", 1, "", "kx3crypt: the text does not decrypt with key file \""},
        {"missing key file", dir.File("none.key"), cipherText, 1, "", "kx3crypt: the text does not decrypt"},
    };
    for (const Case& c : cases) {
        CommandResult result = RunKx3crypt(dir, "", "--key-file '" + c.keyFile + "' --check '" + c.text + "'");
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.err;
        EXPECT_EQ(result.out, c.out) << c.what;
        // rfind with position 0 tests only that standard error starts with the expected text, as
        // the reason after it may vary.
        EXPECT_EQ(result.err.rfind(c.err, 0), 0u) << c.what << ": " << result.err;
        // Neither output may show the password, whether the check succeeds or fails.
        EXPECT_EQ((result.out + result.err).find("check-me-secret"), std::string::npos) << c.what;
    }
    EXPECT_FALSE(Exists(dir.File("none.key"))) << "--check never makes a key";
    // --check without a text is a usage error.
    EXPECT_EQ(RunKx3crypt(dir, "", "--check").status, 2);
}

}  // namespace
