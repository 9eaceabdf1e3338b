// Password cipher: XSalsa20-Poly1305 secret boxes (libsodium) under a
// per-installation random key. Cipher text is "kx3c1:" followed by the
// URL-safe, unpadded base64 of nonce || box, so it needs no quoting in a
// configuration file. Plain text is never traced.
#include "cry.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bss1.h"
#include "hostsys.h"
#include "ras1.h"

// The agent's build record, named by the cipher's trace point so that the
// trace reports the build even when its first record is the cipher's. It is
// weak because the host library is also linked into kx3crypt, which has no
// build record: there the trace point simply names none.
extern "C" RAS1_BuildInfo* ctbld00(RAS1_BuildInfo** record) __attribute__((weak));

namespace {

constexpr const char kPrefix[] = "kx3c1:";
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
constexpr int kBase64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr const char kKeyFileName[] = "kx3agent.key";

// Passwords are short; the bound keeps a hostile configuration value from
// making us allocate without limit.
constexpr size_t kMaxPlainBytes = 4096;
// With the 24-byte nonce and 16-byte MAC of XSalsa20-Poly1305 the largest box is 24 + 16 + 4096 =
// 4136 bytes, and (n * 4 + 2) / 3 rounds 4n/3 up to the unpadded base64 length: (16544 + 2) / 3 =
// 5515 characters, plus the 6 prefix characters gives 5521. DecryptInto refuses longer text before
// decoding anything.
constexpr size_t kMaxBoxBytes = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + kMaxPlainBytes;
constexpr size_t kMaxCipherChars = kPrefixLength + (kMaxBoxBytes * 4 + 2) / 3;

// Bytes that are wiped before their memory is released.
class SecretBytes {
public:
    explicit SecretBytes(size_t size) : bytes_(size) {}
    // Wiping in the destructor covers every early return of the functions that hold a key or
    // opened text.
    ~SecretBytes() { Wipe(); }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    unsigned char* data() { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }
    void Wipe() {
        if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
    }

private:
    std::vector<unsigned char> bytes_;
};

void SetDetail(std::string* detail, const std::string& text) {
    if (detail) *detail = text;
}

std::string Quoted(const std::string& path) { return "key file \"" + path + "\""; }

// sodium_init runs once, on the first call, as a function-local static is initialized only once;
// its 0 (started) and 1 (already started) both count as success, and a failure is remembered for
// every later call.
int StartLibrary() {
    static const int started = sodium_init() >= 0 ? CRY_OK : CRY_ERR_INIT;
    return started;
}

// Fills key with key->size() bytes read from keyFile; on failure the buffer is wiped so no partial
// key material lingers, and detail names the file and the reader's reason.
int ReadKey(const std::string& keyFile, SecretBytes* key, std::string* detail) {
    if (keyFile.empty()) {
        SetDetail(detail, "no key file named");
        return CRY_ERR_ARGUMENT;
    }
    std::string reason;
    if (!kx3host::hostsys::ReadExactFile(keyFile, key->data(), key->size(), &reason)) {
        key->Wipe();
        SetDetail(detail, Quoted(keyFile) + ": " + reason);
        return CRY_ERR_KEY;
    }
    return CRY_OK;
}

// The whole decryption, into plain (sized to fit on success).
int DecryptInto(const std::string& keyFile, const char* cipherText, size_t cipherLength,
                std::vector<unsigned char>* plain, std::string* detail) {
    int rc = StartLibrary();
    if (rc != CRY_OK) {
        SetDetail(detail, "cipher library failed to start");
        return rc;
    }
    if (!cipherText || cipherLength == 0) {
        SetDetail(detail, "empty cipher text");
        return CRY_ERR_ARGUMENT;
    }
    // Checks run from cheapest to costliest: length and prefix come before decoding, and the key
    // file is read only for a box of sufficient size, so malformed text never touches the key
    // file.
    if (cipherLength > kMaxCipherChars) {
        SetDetail(detail, "cipher text longer than " + std::to_string(kMaxCipherChars) + " characters");
        return CRY_ERR_FORMAT;
    }
    if (cipherLength < kPrefixLength || std::memcmp(cipherText, kPrefix, kPrefixLength) != 0) {
        SetDetail(detail, std::string("cipher text does not begin with \"") + kPrefix + "\"");
        return CRY_ERR_FORMAT;
    }
    const char* encoded = cipherText + kPrefixLength;
    size_t encodedLength = cipherLength - kPrefixLength;
    // Unpadded base64 of L characters decodes to at most 3L/4 bytes, for example 8 characters to
    // 6; the extra byte is headroom.
    std::vector<unsigned char> box(encodedLength * 3 / 4 + 1);
    size_t boxLength = 0;
    const char* end = nullptr;
    // With no characters to ignore, decoding stops at the first character outside the alphabet,
    // such as whitespace; end falling short of the input's end means one was found, and the text
    // is refused.
    if (sodium_base642bin(box.data(), box.size(), encoded, encodedLength, nullptr, &boxLength, &end,
                          kBase64Variant) != 0 ||
        end != encoded + encodedLength) {
        SetDetail(detail, "cipher text is not valid base64");
        return CRY_ERR_FORMAT;
    }
    // Fewer than 40 bytes cannot hold nonce and MAC; checking here also keeps the size of opened
    // below from wrapping around.
    if (boxLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        SetDetail(detail, "cipher text is truncated");
        return CRY_ERR_AUTH;
    }
    SecretBytes key(crypto_secretbox_KEYBYTES);
    rc = ReadKey(keyFile, &key, detail);
    if (rc != CRY_OK) return rc;

    const unsigned char* nonce = box.data();
    const unsigned char* sealed = box.data() + crypto_secretbox_NONCEBYTES;
    size_t sealedLength = boxLength - crypto_secretbox_NONCEBYTES;
    // The box is the nonce, then MAC and cipher text together, so the opened text is 16 bytes
    // shorter than sealed; a 40-byte box opens to 0 bytes.
    SecretBytes opened(sealedLength - crypto_secretbox_MACBYTES);
    // Opening fails as a whole when the MAC does not match, so a changed byte, a cut box and the
    // wrong key all end here with the same code.
    if (crypto_secretbox_open_easy(opened.data(), sealed, sealedLength, nonce, key.data()) != 0) {
        SetDetail(detail, "cipher text was altered, truncated or made with another key than " +
                              Quoted(keyFile));
        return CRY_ERR_AUTH;
    }
    if (opened.size() == 0) {
        // Encrypt never seals an empty password.
        SetDetail(detail, "cipher text holds an empty password");
        return CRY_ERR_FORMAT;
    }
    plain->assign(opened.data(), opened.data() + opened.size());
    return CRY_OK;
}

// CRY_Decrypt's buffers carry their length in front, so CRY_Free can wipe
// them; a terminator follows the plain text for careless readers.
struct PlainHeader {
    size_t length;
};

}  // namespace

// C entry point: on success *plain points into a malloc block just past a PlainHeader and must be
// released with CRY_Free, which steps back to the header; on any failure *plain is null, *plainLen
// is 0 and only the return code and reason are traced. A zero or negative cipherLen fails with
// CRY_ERR_ARGUMENT without reading cipherText.
int CRY_Decrypt(char* cipherText, int cipherLen, char** plain, int* plainLen) {
    static RAS1_EPB epb("cry", "CRY_Decrypt", ctbld00);
    unsigned level = RAS1_Sync(epb);
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_ENTRY);
    if (!plain || !plainLen) {
        if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, CRY_ERR_ARGUMENT);
        return CRY_ERR_ARGUMENT;
    }
    *plain = nullptr;
    *plainLen = 0;

    std::string keyFile = cry::KeyFilePath();
    std::vector<unsigned char> bytes;
    std::string detail;
    int rc = CRY_ERR_ARGUMENT;
    if (cipherLen > 0)
        rc = DecryptInto(keyFile, cipherText, static_cast<size_t>(cipherLen), &bytes, &detail);
    else
        detail = "empty cipher text";
    if (rc == CRY_OK) {
        // Header, text and one terminator: a 5-byte password takes sizeof(PlainHeader) + 6 bytes.
        void* block = std::malloc(sizeof(PlainHeader) + bytes.size() + 1);
        if (!block) {
            detail = "out of memory";
            rc = CRY_ERR_MEMORY;
        } else {
            static_cast<PlainHeader*>(block)->length = bytes.size();
            char* text = static_cast<char*>(block) + sizeof(PlainHeader);
            std::memcpy(text, bytes.data(), bytes.size());
            text[bytes.size()] = '\0';
            *plain = text;
            *plainLen = static_cast<int>(bytes.size());
        }
    }
    // The intermediate copy is wiped on every path, success or not, once the text has been moved
    // into the block.
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    if (rc != CRY_OK && (level & RAS1_LEVEL_ERROR))
        RAS1_Printf(epb, __LINE__, "Error: password decryption failed, return code %d: %s\n", rc, detail.c_str());
    if (level & RAS1_LEVEL_FLOW) RAS1_Event(epb, __LINE__, RAS1_EVENT_EXIT_VALUE, rc);
    return rc;
}

// Expects a pointer returned by CRY_Decrypt; the stored length lets the whole block, terminator
// included, be wiped before it is freed.
void CRY_Free(char* plain) {
    if (!plain) return;
    char* block = plain - sizeof(PlainHeader);
    size_t length = reinterpret_cast<PlainHeader*>(block)->length;
    sodium_memzero(block, sizeof(PlainHeader) + length + 1);
    std::free(block);
}

namespace cry {

std::string KeyFilePath() {
    const char* explicitFile = BSS1_GetEnv("KX3_KEY_FILE", nullptr);
    if (explicitFile && *explicitFile) return explicitFile;
    const char* dir = BSS1_GetEnv("KX3_CONFIG_DIR", nullptr);
    if (dir && *dir) {
        std::string path = dir;
        if (path.back() != '/') path += '/';
        return path + kKeyFileName;
    }
    return std::string("./") + kKeyFileName;
}

// A fresh random key is generated before the create attempt and is written only if the file does
// not exist yet.
int EnsureKey(const std::string& keyFile, std::string* detail) {
    int rc = StartLibrary();
    if (rc != CRY_OK) {
        SetDetail(detail, "cipher library failed to start");
        return rc;
    }
    if (keyFile.empty()) {
        SetDetail(detail, "no key file named");
        return CRY_ERR_ARGUMENT;
    }
    SecretBytes key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    std::string reason;
    switch (kx3host::hostsys::CreateExclusiveFile(keyFile, key.data(), key.size(), &reason)) {
        case kx3host::hostsys::CreateResult::Created:
            return CRY_OK;
        case kx3host::hostsys::CreateResult::AlreadyExists:
            // Keep the existing key, but only if it is usable.
            return ReadKey(keyFile, &key, detail);
        case kx3host::hostsys::CreateResult::Failed:
            break;
    }
    SetDetail(detail, "cannot create " + Quoted(keyFile) + ": " + reason);
    return CRY_ERR_KEY;
}

int Encrypt(const std::string& keyFile, const std::string& plain, std::string* cipherText,
            std::string* detail) {
    int rc = StartLibrary();
    if (rc != CRY_OK) {
        SetDetail(detail, "cipher library failed to start");
        return rc;
    }
    if (!cipherText || plain.empty()) {
        SetDetail(detail, "empty password");
        return CRY_ERR_ARGUMENT;
    }
    if (plain.size() > kMaxPlainBytes) {
        SetDetail(detail, "password longer than " + std::to_string(kMaxPlainBytes) + " bytes");
        return CRY_ERR_ARGUMENT;
    }
    SecretBytes key(crypto_secretbox_KEYBYTES);
    rc = ReadKey(keyFile, &key, detail);
    if (rc != CRY_OK) return rc;

    // A fresh random nonce per call makes two encryptions of one password differ; it is stored in
    // front of the box so that decryption can find it.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), box.data(),
                          key.data());
    // The encoded length counts the terminator, so encoded.data() is a terminated string that can
    // be appended.
    std::vector<char> encoded(sodium_base64_ENCODED_LEN(box.size(), kBase64Variant));
    sodium_bin2base64(encoded.data(), encoded.size(), box.data(), box.size(), kBase64Variant);
    *cipherText = std::string(kPrefix) + encoded.data();
    return CRY_OK;
}

int Decrypt(const std::string& keyFile, const std::string& cipherText, std::string* plain,
            std::string* detail) {
    if (!plain) {
        SetDetail(detail, "no place for the password");
        return CRY_ERR_ARGUMENT;
    }
    std::vector<unsigned char> bytes;
    int rc = DecryptInto(keyFile, cipherText.data(), cipherText.size(), &bytes, detail);
    // Copies out only on success, then wipes the temporary bytes whatever the outcome.
    if (rc == CRY_OK) plain->assign(bytes.begin(), bytes.end());
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    return rc;
}

const char* ErrorText(int code) {
    switch (code) {
        case CRY_OK: return "success";
        case CRY_ERR_ARGUMENT: return "null or empty input";
        case CRY_ERR_FORMAT: return "not a cipher text of this agent";
        case CRY_ERR_KEY: return "key file missing, unreadable or malformed";
        case CRY_ERR_AUTH: return "cipher text altered, truncated or made with another key";
        case CRY_ERR_MEMORY: return "out of memory";
        case CRY_ERR_INIT: return "cipher library failed to start";
        default: return "unknown error";
    }
}

}  // namespace cry
