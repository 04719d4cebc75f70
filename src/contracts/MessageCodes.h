/*
 * Numbers the catalogue messages that core operations report when they fail, as fixed 32-bit
 * values. The codes run from 100 to 133, with 101 and 129 left unassigned, and MsgNone holds 0. A
 * value's meaning is its catalogue entry, so renumbering an existing code changes which message a
 * caller shows.
 */
#pragma once

#include <cstdint>

namespace zv::core {

// Message codes of the catalogue that operations report on failure.
enum MessageCode : std::int32_t {
    MsgNone = 0,
    MsgMemory = 100,
    MsgNotGostCertificate = 102,
    MsgKeyContainer = 103,
    MsgHash = 104,
    MsgTimeConversion = 105,
    MsgSignatureLength = 106,
    MsgSignatureTooLong = 107,
    MsgKeysetNotDefined = 108,
    MsgNoCertificateAndKey = 109,
    MsgSignatureFailed = 110,
    MsgCertificateContext = 111,
    MsgNoDocument = 112,
    MsgNoDocumentHandler = 113,
    MsgStoreNotOpened = 114,
    MsgStoreNotCreated = 115,
    MsgCertificateNotSelected = 116,
    MsgCertificateNotFound = 117,
    MsgCertificateIncorrect = 118,
    MsgNotPkcs1 = 119,
    MsgInvalidParameter = 120,
    MsgValidationError = 121,
    MsgValidityUnknown = 122,
    MsgValidationInfo = 123,
    MsgTspNotSelected = 124,
    MsgMessageNotOpened = 125,
    MsgSignatureNotAdded = 126,
    MsgContentNotAdded = 127,
    MsgVerificationFailed = 128,
    MsgImageError = 130,
    MsgTimestampIncorrect = 131,
    MsgThreading = 132,
    MsgIpc = 133,
};

}  // namespace zv::core
