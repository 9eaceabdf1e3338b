// The Windows side of the security and host library's system seam: the key
// file created once, complete, under an owner-only DACL; exact reads; and one
// cipher on both platforms (a cipher text made on Linux decrypts here).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cry.h"
#include "hostsys.h"
#include "hostsys_win_acl.h"
#include "temp_dir.h"

namespace hostsys = kx3host::hostsys;

namespace {

// The whole file is read in binary mode, so bytes compare exactly with no line-ending translation.
// A missing file gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(WindowsHostsys, ExclusiveFileIsCreatedOnceWhole) {
    TempDir dir;
    const std::string path = dir.File("key.bin");
    const unsigned char first[4] = {1, 2, 3, 4};
    const unsigned char second[4] = {9, 9, 9, 9};
    std::string error;
    EXPECT_EQ(hostsys::CreateExclusiveFile(path, first, sizeof first, &error), hostsys::CreateResult::Created) << error;
    EXPECT_EQ(hostsys::CreateExclusiveFile(path, second, sizeof second, &error),
              hostsys::CreateResult::AlreadyExists);
    EXPECT_EQ(Slurp(path), std::string("\x01\x02\x03\x04", 4));
    // No temporary file is left beside it.
    WIN32_FIND_DATAA found;
    // The directory is listed, skipping "." and "..", and must hold exactly the one key file.
    HANDLE search = FindFirstFileA((dir.Path() + "\\*").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    int entries = 0;
    do {
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") ++entries;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    EXPECT_EQ(entries, 1);
    // A missing parent directory gives Failed with a non-empty error.
    EXPECT_EQ(hostsys::CreateExclusiveFile(dir.File("missing\\key.bin"), first, sizeof first, &error),
              hostsys::CreateResult::Failed);
    EXPECT_FALSE(error.empty());
}

// Wine keeps no DACL of its own on a file (it shows one derived from the
// Unix mode), so the descriptor the file is created with is read here.
TEST(WindowsHostsys, KeyFileDescriptorGrantsItsOwnerAloneAndInheritsNothing) {
    hostsys::OwnerOnlyDescriptor security;
    std::string error;
    ASSERT_TRUE(security.Build(&error)) << error;
    // The security attributes point at the built descriptor, and the handle is not inheritable.
    EXPECT_EQ(security.attributes()->lpSecurityDescriptor, security.descriptor());
    EXPECT_FALSE(security.attributes()->bInheritHandle);

    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(security.descriptor(), &control, &revision));
    // SE_DACL_PROTECTED keeps the parent directory's ACEs out of this file's DACL.
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    BOOL present = FALSE, defaulted = TRUE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(security.descriptor(), &present, &dacl, &defaulted));
    ASSERT_TRUE(present);
    ASSERT_NE(dacl, nullptr);
    EXPECT_FALSE(defaulted);
    // Exactly one ACE, an allow entry with GENERIC_ALL.
    ASSERT_EQ(dacl->AceCount, 1);
    ACCESS_ALLOWED_ACE* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Mask, static_cast<ACCESS_MASK>(GENERIC_ALL));

    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    unsigned char buffer[256];
    DWORD size = 0;
    // A 256-byte buffer receives the TOKEN_USER. If it were too small, the call would fail and the
    // assertion would stop the test.
    ASSERT_TRUE(GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
    CloseHandle(token);
    PSID user = reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid;
    // The one ACE and the owner must both be the user the process runs as.
    EXPECT_TRUE(EqualSid(user, &ace->SidStart));
    PSID owner = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorOwner(security.descriptor(), &owner, &defaulted));
    EXPECT_TRUE(EqualSid(user, owner));
}

TEST(WindowsHostsys, ExactReadRefusesWrongSizesDirectoriesAndMissingFiles) {
    TempDir dir;
    unsigned char data[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    std::string error;
    EXPECT_FALSE(hostsys::ReadExactFile(dir.Write("short", "abc"), data, sizeof data, &error));
    // The error text is exact, giving the file's size and the size asked for.
    EXPECT_EQ(error, "holds 3 bytes, expected 4");
    EXPECT_FALSE(hostsys::ReadExactFile(dir.Path(), data, sizeof data, &error));
    EXPECT_EQ(error, "not a regular file");
    // The error is cleared so that a non-empty message afterwards can only come from the missing
    // file.
    error.clear();
    EXPECT_FALSE(hostsys::ReadExactFile(dir.File("absent"), data, sizeof data, &error));
    EXPECT_FALSE(error.empty());
    // A file of exactly 4 bytes succeeds and overwrites the 0xAA fill.
    ASSERT_TRUE(hostsys::ReadExactFile(dir.Write("exact", "wxyz"), data, sizeof data, &error)) << error;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 4), "wxyz");
}

TEST(WindowsCipher, TextEncryptedOnLinuxDecryptsWithTheSameKey) {
    const std::string data = KX3_TEST_DATA;
    std::string cipherText = Slurp(data + "/linux.cipher");
    while (!cipherText.empty() && (cipherText.back() == '\n' || cipherText.back() == '\r')) cipherText.pop_back();
    std::string plain, detail;
    // The key and the cipher text are both read from the directory named by KX3_TEST_DATA.
    ASSERT_EQ(cry::Decrypt(data + "/linux.key", cipherText, &plain, &detail), CRY_OK) << detail;
    EXPECT_EQ(plain, "secret from linux");
}

TEST(WindowsCipher, KeyIsCreatedOnceAndRoundTrips) {
    TempDir dir;
    const std::string key = dir.File("kx3agent.key");
    std::string detail;
    ASSERT_EQ(cry::EnsureKey(key, &detail), CRY_OK) << detail;
    const std::string keyBytes = Slurp(key);
    // A second EnsureKey on an existing key succeeds and leaves its bytes unchanged.
    ASSERT_EQ(cry::EnsureKey(key, &detail), CRY_OK) << detail;
    EXPECT_EQ(Slurp(key), keyBytes);
    std::string cipherText, plain;
    ASSERT_EQ(cry::Encrypt(key, "p@ss word", &cipherText, &detail), CRY_OK) << detail;
    // Text encrypted with the new key must decrypt back to the same plain text.
    ASSERT_EQ(cry::Decrypt(key, cipherText, &plain, &detail), CRY_OK) << detail;
    EXPECT_EQ(plain, "p@ss word");
}
