#pragma once

// The test token's view of its folder. Each subfolder holding a token.conf is
// one slot with its token:
//
//   token.conf          label=, serial=, pin= (user PIN), retries= (PIN tries)
//   retries             the PIN tries left, written by the module (absent: all)
//   <id>.cer            a certificate (DER) with CKA_ID <id> (hex)
//   <id>.key.pem        its private key (PEM PKCS#8, plain); with it a public
//                       key object is made from the certificate
//   <id>.label          CKA_LABEL of the three objects (else the file stem)
//   removed             fault: the token is out of its reader
//   no-gost-2012-512    fault: the 512-bit mechanisms are not offered
//   no-raw-sign         fault: only the mechanisms that hash on the token
//   remove-after        fault: N, the signatures the token still makes; after
//                       the Nth, "removed" appears (pulled out mid-batch)
//   logins              written by the module: the C_Login calls made on it
//
// Beside the slots, the module counts its C_Finalize calls in "finalized".
//
// The faults are looked up on every call, so a test can pull the token out
// in the middle of a run.

#include <p11-kit/pkcs11.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zv::testtoken {

using Bytes = std::string;

struct TokenObject {
    CK_OBJECT_CLASS objectClass = CKO_DATA;
    std::map<CK_ATTRIBUTE_TYPE, Bytes> attributes;
    std::filesystem::path keyFile;  // private keys only
    int keyBits = 0;                // 256 or 512 for keys
    int digestNid = 0;              // the digest the key signs with
    bool isPrivate() const;
};

struct Slot {
    std::filesystem::path dir;
    std::string label;
    std::string serial;
    std::string pin;
    int maxRetries = 3;
    std::vector<TokenObject> objects;

    bool hasFault(const char* name) const;
    bool present() const { return !hasFault("removed"); }
    int retriesLeft() const;
    void setRetriesLeft(int left) const;
    // Counts a signature down against "remove-after".
    void signatureMade() const;
    // Counts a C_Login call in "logins".
    void loginTried() const;
    std::vector<CK_MECHANISM_TYPE> mechanisms() const;
};

// The slots of a token folder, in the order of their folder names.
std::vector<Slot> readTokenFolder(const std::filesystem::path& root);

// The folder: ZV_TEST_TOKEN_DIR, else the "dir=" line of zvtesttoken.conf
// beside the module. Empty when neither is set.
std::filesystem::path tokenFolder();

// Adds one to the number in `file` (absent: 0).
void countIn(const std::filesystem::path& file);

Bytes ulongBytes(CK_ULONG value);
Bytes boolBytes(bool value);

}  // namespace zv::testtoken
