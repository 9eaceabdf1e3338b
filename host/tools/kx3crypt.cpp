// kx3crypt: encrypts a password for the agent's configuration file.
// Reads the password from standard input (without echo on a terminal),
// creates the key file when it is missing and prints the cipher text alone on
// standard output.
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cry.h"
#include "kx3crypt_terminal.h"

namespace {

constexpr const char kProgram[] = "kx3crypt";
// Cap on one password line in bytes: ReadLine reserves exactly this much before reading, so the
// string never reallocates, and a longer line is refused as TooLong rather than cut.
constexpr size_t kMaxLineBytes = 8192;

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: %s [--key-file PATH] [--check TEXT]\n"
                 "Reads a password from standard input and prints its cipher text for the\n"
                 "agent's configuration file on standard output.\n"
                 "\n"
                 "  --key-file PATH  key file to use (created, mode 0600, when missing);\n"
                 "                   default: KX3_KEY_FILE, else kx3agent.key in\n"
                 "                   KX3_CONFIG_DIR, else ./kx3agent.key\n"
                 "  --check TEXT     says whether the cipher text TEXT decrypts with the key\n"
                 "                   file (status 0) or not (status 1); never prints the password\n"
                 "  --version        show the version\n"
                 "  --help           show this text\n"
                 "\n"
                 "On a terminal the password is asked for twice and not echoed; from a pipe\n"
                 "the first line is taken.\n",
                 kProgram);
}

// Password bytes, wiped when released.
class Secret {
public:
    Secret() = default;
    ~Secret() { Clear(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    std::string& text() { return text_; }
    // Zeroes the bytes in place before clearing, because clear() alone only drops the length and
    // leaves the characters in the buffer.
    void Clear() {
        if (!text_.empty()) sodium_memzero(&text_[0], text_.size());
        text_.clear();
    }

private:
    std::string text_;
};

// Line is a line read, perhaps empty; End means input ended before any byte; TooLong means more
// than kMaxLineBytes bytes came before the newline; Error means read failed with errno set.
enum class ReadResult { Line, End, TooLong, Error };

// Reads one line byte by byte, so nothing of the password stays in a stdio
// buffer; the line ends at '\n' or at the end of input, a trailing '\r' is
// dropped.
ReadResult ReadLine(Secret* line) {
    line->Clear();
    line->text().reserve(kMaxLineBytes);  // no reallocation leaves copies behind
    bool any = false;
    for (;;) {
        char c;
        ssize_t n = read(STDIN_FILENO, &c, 1);
        // A signal that interrupts read is retried and not reported as an error.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::Error;
        // End of input also ends the line; if not one byte was read at all, the result is End.
        if (n == 0) break;
        any = true;
        if (c == '\n') break;
        // The size is checked before the push and the newline never counts, so 8192 bytes then
        // '\n' give a Line, while an 8193rd byte gives TooLong.
        if (line->text().size() == kMaxLineBytes) return ReadResult::TooLong;
        line->text().push_back(c);
    }
    // Only one '\r' is dropped, so a line ended by CRLF matches the same line ended by LF.
    if (!line->text().empty() && line->text().back() == '\r') line->text().pop_back();
    // A bare '\n' sets any, so it is a Line with empty text; Run refuses it later as an empty
    // password.
    return any ? ReadResult::Line : ReadResult::End;
}

bool ReadPassword(bool terminal, const char* prompt, Secret* password) {
    // The prompt goes to stderr, and only on a terminal, so stdout carries nothing but the cipher
    // text.
    if (terminal) std::fprintf(stderr, "%s", prompt);
    std::fflush(stderr);
    switch (ReadLine(password)) {
        case ReadResult::Line:
            return true;
        case ReadResult::End:
            std::fprintf(stderr, "%s: no password on standard input\n", kProgram);
            return false;
        case ReadResult::TooLong:
            std::fprintf(stderr, "%s: password line longer than %zu bytes\n", kProgram, kMaxLineBytes);
            return false;
        case ReadResult::Error:
            break;
    }
    // Only the Error case gets here, and nothing has run since the failed read, so errno is still
    // the one read set.
    std::fprintf(stderr, "%s: cannot read standard input: %s\n", kProgram, std::strerror(errno));
    return false;
}

int Run(const std::string& keyFile) {
    struct stat info;
    // The stat comes before EnsureKey so that creating the key file can be reported; when the file
    // already existed, nothing is said.
    bool existed = stat(keyFile.c_str(), &info) == 0;
    std::string detail;
    int rc = cry::EnsureKey(keyFile, &detail);
    if (rc != CRY_OK) {
        std::fprintf(stderr, "%s: %s\n", kProgram, detail.c_str());
        return 1;
    }
    if (!existed) std::fprintf(stderr, "%s: created key file \"%s\"\n", kProgram, keyFile.c_str());

    // Echo is turned off and the password asked for twice only on a terminal; from a pipe the
    // first line is taken once.
    bool terminal = isatty(STDIN_FILENO) != 0;
    if (terminal && !EchoOff()) {
        std::fprintf(stderr, "%s: cannot turn off echo on the terminal: %s\n", kProgram, std::strerror(errno));
        return 1;
    }
    Secret password;
    Secret again;
    bool ok = ReadPassword(terminal, "Password: ", &password) &&
              (!terminal || ReadPassword(terminal, "Password again: ", &again));
    // Runs before every return below, including the failed reads, so the terminal is never left
    // without echo.
    RestoreTerminal();
    if (!ok) return 1;
    if (terminal && password.text() != again.text()) {
        std::fprintf(stderr, "%s: the two passwords differ\n", kProgram);
        return 1;
    }
    // Checked after the two entries are compared, so a mismatch is reported first.
    if (password.text().empty()) {
        std::fprintf(stderr, "%s: empty password\n", kProgram);
        return 1;
    }
    std::string cipherText;
    rc = cry::Encrypt(keyFile, password.text(), &cipherText, &detail);
    if (rc != CRY_OK) {
        std::fprintf(stderr, "%s: %s\n", kProgram, detail.c_str());
        return 1;
    }
    // A failed flush counts as failure too, so output lost to a closed pipe or a full disk gives
    // status 1.
    if (std::printf("%s\n", cipherText.c_str()) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgram, std::strerror(errno));
        return 1;
    }
    return 0;
}

// Decrypts and forgets: only whether it worked is told.
int Check(const std::string& keyFile, const std::string& cipherText) {
    std::string plain;
    std::string detail;
    int rc = cry::Decrypt(keyFile, cipherText, &plain, &detail);
    // The plain text is wiped whether decryption worked or not, before anything is printed.
    if (!plain.empty()) sodium_memzero(&plain[0], plain.size());
    if (rc != CRY_OK) {
        std::fprintf(stderr, "%s: the text does not decrypt with key file \"%s\": %s\n", kProgram, keyFile.c_str(),
                     detail.empty() ? cry::ErrorText(rc) : detail.c_str());
        return 1;
    }
    std::printf("ok: the text decrypts with key file \"%s\"\n", keyFile.c_str());
    // The status is 0 only when the confirmation line actually reached stdout.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string keyFile;
    bool keyFileGiven = false;
    std::string checkText;
    bool check = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Help and version end the program at once, whatever arguments came before them.
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", kProgram, KX3_VERSION_TEXT);
            return 0;
        }
        // An option given last, with no value after it, falls through to the error branch, which
        // then names that option.
        if (arg == "--check" && i + 1 < argc) {
            checkText = argv[++i];
            check = true;
        } else if (arg == "--key-file" && i + 1 < argc) {
            keyFile = argv[++i];
            keyFileGiven = true;
        } else if (arg.compare(0, 11, "--key-file=") == 0) {
            keyFile = arg.substr(11);
            keyFileGiven = true;
        } else {
            std::fprintf(stderr, "%s: %s\n", kProgram,
                         arg == "--key-file"  ? "--key-file needs a path"
                         : arg == "--check"   ? "--check needs a cipher text"
                                              : ("unknown argument \"" + arg + "\"").c_str());
            PrintUsage(stderr);
            // Status 2 marks a usage error, apart from status 1 for a failed run or check.
            return 2;
        }
    }
    if (keyFileGiven && keyFile.empty()) {
        std::fprintf(stderr, "%s: --key-file needs a path\n", kProgram);
        return 2;
    }
    if (!keyFileGiven) keyFile = cry::KeyFilePath();
    // With --check, no password is read and EnsureKey is never called.
    return check ? Check(keyFile, checkText) : Run(keyFile);
}
