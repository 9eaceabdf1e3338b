// Password cipher of the security library. Cipher texts are printable and
// authenticated; the key is a per-installation random key kept in a key file.
#pragma once

#include <string>

// Return codes of CRY_Decrypt and CRY_Encrypt.
enum : int {
    CRY_OK = 0,
    CRY_ERR_ARGUMENT = 1,     // null or empty input
    CRY_ERR_FORMAT = 2,       // not a cipher text of this library
    CRY_ERR_KEY = 3,          // key file missing, unreadable or malformed
    CRY_ERR_AUTH = 4,         // tampered, truncated or made with another key
    CRY_ERR_MEMORY = 5,
    CRY_ERR_INIT = 6,         // cipher library failed to start
};

// Decrypts cipherLen bytes of cipher text. On success returns CRY_OK and sets
// *plain to a new, unterminated buffer of *plainLen bytes, to be released with
// CRY_Free. On failure returns a non-zero code and sets *plain to null, 0.
int CRY_Decrypt(char* cipherText, int cipherLen, char** plain, int* plainLen);
void CRY_Free(char* plain);

namespace cry {

// Path of the key file: KX3_KEY_FILE, else "kx3agent.key" in KX3_CONFIG_DIR,
// else "./kx3agent.key".
std::string KeyFilePath();

// The functions below put the reason of a failure, naming the key file where
// it is at fault, into *detail when detail is not null.

// Creates the key file (mode 0600) when it does not exist. Returns CRY_OK.
int EnsureKey(const std::string& keyFile, std::string* detail = nullptr);

// Encrypts a password with the key in keyFile into printable cipher text.
int Encrypt(const std::string& keyFile, const std::string& plain, std::string* cipherText,
            std::string* detail = nullptr);

// Decrypts with an explicit key file (CRY_Decrypt uses KeyFilePath()).
int Decrypt(const std::string& keyFile, const std::string& cipherText, std::string* plain,
            std::string* detail = nullptr);

// A short description of a return code.
const char* ErrorText(int code);

}  // namespace cry
