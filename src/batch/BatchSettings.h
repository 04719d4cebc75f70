#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::batch {

class BatchObserver;

// The whole input of one batch, copied by value into the engine. Fields a
// front end leaves alone read as 0 or empty. Folders are as the user gave
// them; the engine completes them with a trailing separator.
struct BatchSettings {
    std::u16string DirInForSign;       // documents to sign
    std::u16string DirTrueForSign;     // receives the signed documents
    std::u16string DirFalseForSign;    // receives the documents that failed; may be empty
    std::u16string DirInForVerify;     // documents to verify
    std::u16string DirTrueForVerify;   // copies of the verified documents; may be empty
    std::u16string DirFalseForVerify;  // copies of the documents that failed; may be empty
    std::u16string DirLog;             // log folder; empty: the default log folder
    // The DER encoding of the certificate of the signer (signing) or of the
    // required signer (verification, unless VerifyAll); the batch passes it
    // to the scripts as it is and never decodes it.
    std::vector<std::uint8_t> Cert;
    std::int32_t CadesType = 0;  // a host::CadesForm: Bes, T or XLongType1
    std::u16string CurrentTSP;   // time-stamp service; signing only
    std::u16string Pin;          // PIN of the private key; signing only; never logged
    std::int32_t IsCertified = 0;
    std::int32_t LockAfterSign = 0;  // used only without IsCertified
    std::u16string Reason;
    std::u16string Location;
    std::u16string Contact;
    std::int32_t Permissions = 0;     // 1 none, 2 form filling, 3 form filling and comments
    std::int32_t AppearanceType = 0;  // 4 statutory stamp, 8 named template, else none
    std::int32_t CoordX = 0;
    std::int32_t CoordY = 0;
    std::int32_t AppearanceWidth = 0;
    std::int32_t AppearanceHeight = 0;
    std::int32_t PageNumber = 0;  // from 1
    std::u16string LogoPath;      // JPEG logo for type 4; may be empty
    std::u16string AppearanceTemplate;
    std::int32_t IgnoreErrors = 0;
    BatchObserver* Observer = nullptr;  // not owned; must be set
    std::int32_t VerifyAll = 0;
    std::int32_t RewriteFileOnSign = 0;
    std::int32_t RewriteFileOnVerify = 0;
};

}  // namespace zv::batch
