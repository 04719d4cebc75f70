/*
 * Names the product's error codes and builds and reads HRESULT values from a facility and a
 * number. One X-macro list expands twice, into one named constant per code and into allKnownCodes,
 * so both always hold the same set in the same order. makeFailure fixes the layout that
 * hresultFromWin32 builds on and facilityOf reads back: severity in bit 31, facility in bits 16 to
 * 28, number in the low 16 bits. errnoToWin32 turns POSIX errno values into plain Win32 numbers,
 * which a caller may then wrap as HRESULTs.
 */
#pragma once

// The error codes the product reports. They keep the numbers of the Windows
// codes they stand for, because the texts, the logs, the exit statuses and the
// wire carry those numbers: Win32 errors (ERROR_*), HRESULTs, cryptographic
// provider (NTE_*) and message (CRYPT_E_*) errors, trust and certificate
// errors, smart-card errors and internet-transfer errors. The time-stamp
// client and the OCSP client have facilities of their own, 528 and 529.

#include <cerrno>
#include <cstdint>

namespace Zarvena::win {

// Facility 7 marks an HRESULT that carries a Win32 error in its low word: hresultFromWin32(5)
// gives 0x80070005, the value listed below as E_ACCESSDENIED, and 87 gives 0x80070057, listed as
// E_INVALIDARG.
inline constexpr std::uint32_t FACILITY_WIN32 = 7;
// 528 and 529 are 0x210 and 0x211, so failures of these facilities begin with 0x8210 and 0x8211,
// as every TSP_E_* and OCSP_E_* value in the list does.
inline constexpr std::uint32_t FACILITY_TSP = 528;   // time-stamp client
inline constexpr std::uint32_t FACILITY_OCSP = 529;  // OCSP client

// Keeps bits 16 to 28. For TSP_E_NO_ADDRESS, 0x82100001 shifted right by 16 is 0x8210, and the
// mask 0x1FFF drops bits 29 to 31, leaving 0x210, which is 528. A plain Win32 number such as 2 has
// facility 0.
constexpr std::uint32_t facilityOf(std::uint32_t code) { return (code >> 16) & 0x1FFF; }

// A failure code (severity bit set) of `facility` with the low word `number`.
constexpr std::uint32_t makeFailure(std::uint32_t facility, std::uint32_t number) {
    // makeFailure(FACILITY_OCSP, 1) is 0x80000000 | 0x02110000 | 0x0001 = 0x82110001, the value of
    // OCSP_E_NO_URL. A facility wider than 13 bits or a number wider than 16 is cut to fit, so
    // neither spills into the field beside it.
    return 0x80000000u | ((facility & 0x1FFF) << 16) | (number & 0xFFFF);
}

// The HRESULT form of a Win32 error (0x8007xxxx). 0 and codes that already
// carry the severity bit are returned unchanged.
constexpr std::uint32_t hresultFromWin32(std::uint32_t error) {
    // 0 stays 0, so success stays success. ERROR_FILE_NOT_FOUND (2) becomes 0x80070002. E_FAIL,
    // already 0x80004005, comes back as it is; wrapped again it would give 0x80074005. Only the
    // low 16 bits of a Win32 number survive, so 0x10002 also gives 0x80070002.
    return error == 0 || (error & 0x80000000u) != 0 ? error : makeFailure(FACILITY_WIN32, error);
}

// Every named code: X(name, value). Grouped by family, ascending within each.
#define ZV_WIN_ERROR_CODES(X)                                   \
    /* Win32 */                                                 \
    X(ERROR_SUCCESS, 0)                                         \
    X(ERROR_INVALID_FUNCTION, 1)                                \
    X(ERROR_FILE_NOT_FOUND, 2)                                  \
    X(ERROR_PATH_NOT_FOUND, 3)                                  \
    X(ERROR_TOO_MANY_OPEN_FILES, 4)                             \
    X(ERROR_ACCESS_DENIED, 5)                                   \
    X(ERROR_INVALID_HANDLE, 6)                                  \
    X(ERROR_NOT_ENOUGH_MEMORY, 8)                               \
    X(ERROR_BAD_FORMAT, 11)                                     \
    X(ERROR_INVALID_ACCESS, 12)                                 \
    X(ERROR_INVALID_DATA, 13)                                   \
    X(ERROR_OUTOFMEMORY, 14)                                    \
    X(ERROR_NOT_SAME_DEVICE, 17)                                \
    X(ERROR_NO_MORE_FILES, 18)                                  \
    X(ERROR_WRITE_PROTECT, 19)                                  \
    X(ERROR_NOT_READY, 21)                                      \
    X(ERROR_BAD_LENGTH, 24)                                     \
    X(ERROR_SEEK, 25)                                           \
    X(ERROR_WRITE_FAULT, 29)                                    \
    X(ERROR_READ_FAULT, 30)                                     \
    X(ERROR_GEN_FAILURE, 31)                                    \
    X(ERROR_SHARING_VIOLATION, 32)                              \
    X(ERROR_LOCK_VIOLATION, 33)                                 \
    X(ERROR_HANDLE_EOF, 38)                                     \
    X(ERROR_HANDLE_DISK_FULL, 39)                               \
    X(ERROR_NOT_SUPPORTED, 50)                                  \
    X(ERROR_BAD_NETPATH, 53)                                    \
    X(ERROR_UNEXP_NET_ERR, 59)                                  \
    X(ERROR_NETNAME_DELETED, 64)                                \
    X(ERROR_FILE_EXISTS, 80)                                    \
    X(ERROR_CANNOT_MAKE, 82)                                    \
    X(ERROR_INVALID_PARAMETER, 87)                              \
    X(ERROR_BROKEN_PIPE, 109)                                   \
    X(ERROR_OPEN_FAILED, 110)                                   \
    X(ERROR_DISK_FULL, 112)                                     \
    X(ERROR_INSUFFICIENT_BUFFER, 122)                           \
    X(ERROR_INVALID_NAME, 123)                                  \
    X(ERROR_MOD_NOT_FOUND, 126)                                 \
    X(ERROR_PROC_NOT_FOUND, 127)                                \
    X(ERROR_DIR_NOT_EMPTY, 145)                                 \
    X(ERROR_BAD_ARGUMENTS, 160)                                 \
    X(ERROR_BAD_PATHNAME, 161)                                  \
    X(ERROR_BUSY, 170)                                          \
    X(ERROR_ALREADY_EXISTS, 183)                                \
    X(ERROR_ENVVAR_NOT_FOUND, 203)                              \
    X(ERROR_FILENAME_EXCED_RANGE, 206)                          \
    X(ERROR_FILE_TOO_LARGE, 223)                                \
    X(ERROR_BAD_PIPE, 230)                                      \
    X(ERROR_PIPE_BUSY, 231)                                     \
    X(ERROR_NO_DATA, 232)                                       \
    X(ERROR_PIPE_NOT_CONNECTED, 233)                            \
    X(ERROR_MORE_DATA, 234)                                     \
    X(WAIT_TIMEOUT, 258)                                        \
    X(ERROR_NO_MORE_ITEMS, 259)                                 \
    X(ERROR_DIRECTORY, 267)                                     \
    X(ERROR_ARITHMETIC_OVERFLOW, 534)                           \
    X(ERROR_PIPE_CONNECTED, 535)                                \
    X(ERROR_OPERATION_ABORTED, 995)                             \
    X(ERROR_NOACCESS, 998)                                      \
    X(ERROR_INVALID_FLAGS, 1004)                                \
    X(ERROR_BADDB, 1009)                                        \
    X(ERROR_BADKEY, 1010)                                       \
    X(ERROR_CANTOPEN, 1011)                                     \
    X(ERROR_CANTREAD, 1012)                                     \
    X(ERROR_CANTWRITE, 1013)                                    \
    X(ERROR_KEY_DELETED, 1018)                                  \
    X(ERROR_PROCESS_ABORTED, 1067)                              \
    X(ERROR_NO_UNICODE_TRANSLATION, 1113)                       \
    X(ERROR_IO_DEVICE, 1117)                                    \
    X(ERROR_TOO_MANY_LINKS, 1142)                               \
    X(ERROR_NOT_FOUND, 1168)                                    \
    X(ERROR_CANCELLED, 1223)                                    \
    X(ERROR_CONNECTION_REFUSED, 1225)                           \
    X(ERROR_ADDRESS_ALREADY_ASSOCIATED, 1227)                   \
    X(ERROR_NETWORK_UNREACHABLE, 1231)                          \
    X(ERROR_HOST_UNREACHABLE, 1232)                             \
    X(ERROR_CONNECTION_ABORTED, 1236)                           \
    X(ERROR_DISK_QUOTA_EXCEEDED, 1295)                          \
    X(ERROR_PRIVILEGE_NOT_HELD, 1314)                           \
    X(ERROR_INTERNAL_ERROR, 1359)                               \
    X(ERROR_TIMEOUT, 1460)                                      \
    X(ERROR_UNSUPPORTED_TYPE, 1630)                             \
    X(ERROR_CANT_RESOLVE_FILENAME, 1921)                        \
    X(ERROR_OBJECT_NOT_FOUND, 4312)                             \
    X(ERROR_INVALID_STATE, 5023)                                \
    /* Win32: internet transfer */                              \
    X(ERROR_INTERNET_OUT_OF_HANDLES, 12001)                     \
    X(ERROR_INTERNET_TIMEOUT, 12002)                            \
    X(ERROR_INTERNET_INTERNAL_ERROR, 12004)                     \
    X(ERROR_INTERNET_INVALID_URL, 12005)                        \
    X(ERROR_INTERNET_UNRECOGNIZED_SCHEME, 12006)                \
    X(ERROR_INTERNET_NAME_NOT_RESOLVED, 12007)                  \
    X(ERROR_INTERNET_INCORRECT_USER_NAME, 12013)                \
    X(ERROR_INTERNET_INCORRECT_PASSWORD, 12014)                 \
    X(ERROR_INTERNET_LOGIN_FAILURE, 12015)                      \
    X(ERROR_INTERNET_OPERATION_CANCELLED, 12017)                \
    X(ERROR_INTERNET_CANNOT_CONNECT, 12029)                     \
    X(ERROR_INTERNET_CONNECTION_ABORTED, 12030)                 \
    X(ERROR_INTERNET_CONNECTION_RESET, 12031)                   \
    X(ERROR_INTERNET_SEC_CERT_DATE_INVALID, 12037)              \
    X(ERROR_INTERNET_SEC_CERT_CN_INVALID, 12038)                \
    X(ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED, 12044)            \
    X(ERROR_INTERNET_INVALID_CA, 12045)                         \
    X(ERROR_INTERNET_SEC_CERT_ERRORS, 12055)                    \
    X(ERROR_INTERNET_SEC_CERT_REV_FAILED, 12057)                \
    X(ERROR_HTTP_HEADER_NOT_FOUND, 12150)                       \
    X(ERROR_HTTP_INVALID_SERVER_RESPONSE, 12152)                \
    X(ERROR_HTTP_REDIRECT_FAILED, 12156)                        \
    X(ERROR_INTERNET_SECURITY_CHANNEL_ERROR, 12157)             \
    X(ERROR_INTERNET_DISCONNECTED, 12163)                       \
    X(ERROR_INTERNET_SEC_CERT_REVOKED, 12170)                   \
    X(ERROR_INTERNET_DECODING_FAILED, 12175)                    \
    /* HRESULT: generic, automation and component errors */     \
    X(E_PENDING, 0x8000000A)                                    \
    X(E_NOTIMPL, 0x80004001)                                    \
    X(E_NOINTERFACE, 0x80004002)                                \
    X(E_POINTER, 0x80004003)                                    \
    X(E_ABORT, 0x80004004)                                      \
    X(E_FAIL, 0x80004005)                                       \
    X(E_UNEXPECTED, 0x8000FFFF)                                 \
    X(RPC_E_CHANGED_MODE, 0x80010106)                           \
    X(DISP_E_MEMBERNOTFOUND, 0x80020003)                        \
    X(DISP_E_PARAMNOTFOUND, 0x80020004)                         \
    X(DISP_E_TYPEMISMATCH, 0x80020005)                          \
    X(DISP_E_UNKNOWNNAME, 0x80020006)                           \
    X(DISP_E_BADVARTYPE, 0x80020008)                            \
    X(DISP_E_EXCEPTION, 0x80020009)                             \
    X(DISP_E_OVERFLOW, 0x8002000A)                              \
    X(DISP_E_BADPARAMCOUNT, 0x8002000E)                         \
    X(REGDB_E_CLASSNOTREG, 0x80040154)                          \
    X(CO_E_NOTINITIALIZED, 0x800401F0)                          \
    /* HRESULT forms of Win32 errors with names of their own */ \
    X(E_ACCESSDENIED, 0x80070005)                               \
    X(E_HANDLE, 0x80070006)                                     \
    X(E_OUTOFMEMORY, 0x8007000E)                                \
    X(E_INVALIDARG, 0x80070057)                                 \
    /* Directory service; described by their names only */      \
    X(E_ADS_BAD_PATHNAME, 0x80005000)                           \
    X(E_ADS_INVALID_DOMAIN_OBJECT, 0x80005001)                  \
    X(E_ADS_INVALID_USER_OBJECT, 0x80005002)                    \
    X(E_ADS_INVALID_COMPUTER_OBJECT, 0x80005003)                \
    X(E_ADS_UNKNOWN_OBJECT, 0x80005004)                         \
    X(E_ADS_PROPERTY_NOT_SET, 0x80005005)                       \
    X(E_ADS_PROPERTY_NOT_SUPPORTED, 0x80005006)                 \
    X(E_ADS_PROPERTY_INVALID, 0x80005007)                       \
    X(E_ADS_BAD_PARAMETER, 0x80005008)                          \
    X(E_ADS_OBJECT_UNBOUND, 0x80005009)                         \
    X(E_ADS_PROPERTY_NOT_MODIFIED, 0x8000500A)                  \
    X(E_ADS_PROPERTY_MODIFIED, 0x8000500B)                      \
    X(E_ADS_CANT_CONVERT_DATATYPE, 0x8000500C)                  \
    X(E_ADS_PROPERTY_NOT_FOUND, 0x8000500D)                     \
    X(E_ADS_OBJECT_EXISTS, 0x8000500E)                          \
    X(E_ADS_SCHEMA_VIOLATION, 0x8000500F)                       \
    X(E_ADS_COLUMN_NOT_SET, 0x80005010)                         \
    X(E_ADS_INVALID_FILTER, 0x80005014)                         \
    /* Cryptographic provider */                                \
    X(NTE_BAD_UID, 0x80090001)                                  \
    X(NTE_BAD_HASH, 0x80090002)                                 \
    X(NTE_BAD_KEY, 0x80090003)                                  \
    X(NTE_BAD_LEN, 0x80090004)                                  \
    X(NTE_BAD_DATA, 0x80090005)                                 \
    X(NTE_BAD_SIGNATURE, 0x80090006)                            \
    X(NTE_BAD_VER, 0x80090007)                                  \
    X(NTE_BAD_ALGID, 0x80090008)                                \
    X(NTE_BAD_FLAGS, 0x80090009)                                \
    X(NTE_BAD_TYPE, 0x8009000A)                                 \
    X(NTE_BAD_KEY_STATE, 0x8009000B)                            \
    X(NTE_BAD_HASH_STATE, 0x8009000C)                           \
    X(NTE_NO_KEY, 0x8009000D)                                   \
    X(NTE_NO_MEMORY, 0x8009000E)                                \
    X(NTE_EXISTS, 0x8009000F)                                   \
    X(NTE_PERM, 0x80090010)                                     \
    X(NTE_NOT_FOUND, 0x80090011)                                \
    X(NTE_DOUBLE_ENCRYPT, 0x80090012)                           \
    X(NTE_BAD_PROVIDER, 0x80090013)                             \
    X(NTE_BAD_PROV_TYPE, 0x80090014)                            \
    X(NTE_BAD_PUBLIC_KEY, 0x80090015)                           \
    X(NTE_BAD_KEYSET, 0x80090016)                               \
    X(NTE_PROV_TYPE_NOT_DEF, 0x80090017)                        \
    X(NTE_PROV_TYPE_ENTRY_BAD, 0x80090018)                      \
    X(NTE_KEYSET_NOT_DEF, 0x80090019)                           \
    X(NTE_KEYSET_ENTRY_BAD, 0x8009001A)                         \
    X(NTE_PROV_TYPE_NO_MATCH, 0x8009001B)                       \
    X(NTE_SIGNATURE_FILE_BAD, 0x8009001C)                       \
    X(NTE_PROVIDER_DLL_FAIL, 0x8009001D)                        \
    X(NTE_PROV_DLL_NOT_FOUND, 0x8009001E)                       \
    X(NTE_BAD_KEYSET_PARAM, 0x8009001F)                         \
    X(NTE_FAIL, 0x80090020)                                     \
    X(NTE_SYS_ERR, 0x80090021)                                  \
    X(NTE_SILENT_CONTEXT, 0x80090022)                           \
    X(NTE_TOKEN_KEYSET_STORAGE_FULL, 0x80090023)                \
    X(NTE_TEMPORARY_PROFILE, 0x80090024)                        \
    X(NTE_FIXEDPARAMETER, 0x80090025)                           \
    X(NTE_INVALID_HANDLE, 0x80090026)                           \
    X(NTE_INVALID_PARAMETER, 0x80090027)                        \
    X(NTE_BUFFER_TOO_SMALL, 0x80090028)                         \
    X(NTE_NOT_SUPPORTED, 0x80090029)                            \
    X(NTE_NO_MORE_ITEMS, 0x8009002A)                            \
    X(NTE_BUFFERS_OVERLAP, 0x8009002B)                          \
    X(NTE_DECRYPTION_FAILURE, 0x8009002C)                       \
    X(NTE_INTERNAL_ERROR, 0x8009002D)                           \
    X(NTE_UI_REQUIRED, 0x8009002E)                              \
    X(NTE_HMAC_NOT_SUPPORTED, 0x8009002F)                       \
    X(NTE_DEVICE_NOT_READY, 0x80090030)                         \
    X(NTE_VALIDATION_FAILED, 0x80090032)                        \
    X(NTE_INCORRECT_PASSWORD, 0x80090033)                       \
    X(NTE_ENCRYPTION_FAILURE, 0x80090034)                       \
    X(NTE_DEVICE_NOT_FOUND, 0x80090035)                         \
    X(NTE_USER_CANCELLED, 0x80090036)                           \
    /* Cryptographic messages, objects and stores */            \
    X(CRYPT_E_MSG_ERROR, 0x80091001)                            \
    X(CRYPT_E_UNKNOWN_ALGO, 0x80091002)                         \
    X(CRYPT_E_OID_FORMAT, 0x80091003)                           \
    X(CRYPT_E_INVALID_MSG_TYPE, 0x80091004)                     \
    X(CRYPT_E_UNEXPECTED_ENCODING, 0x80091005)                  \
    X(CRYPT_E_AUTH_ATTR_MISSING, 0x80091006)                    \
    X(CRYPT_E_HASH_VALUE, 0x80091007)                           \
    X(CRYPT_E_INVALID_INDEX, 0x80091008)                        \
    X(CRYPT_E_ALREADY_DECRYPTED, 0x80091009)                    \
    X(CRYPT_E_NOT_DECRYPTED, 0x8009100A)                        \
    X(CRYPT_E_RECIPIENT_NOT_FOUND, 0x8009100B)                  \
    X(CRYPT_E_CONTROL_TYPE, 0x8009100C)                         \
    X(CRYPT_E_ISSUER_SERIALNUMBER, 0x8009100D)                  \
    X(CRYPT_E_SIGNER_NOT_FOUND, 0x8009100E)                     \
    X(CRYPT_E_ATTRIBUTES_MISSING, 0x8009100F)                   \
    X(CRYPT_E_STREAM_MSG_NOT_READY, 0x80091010)                 \
    X(CRYPT_E_STREAM_INSUFFICIENT_DATA, 0x80091011)             \
    X(CRYPT_E_BAD_LEN, 0x80092001)                              \
    X(CRYPT_E_BAD_ENCODE, 0x80092002)                           \
    X(CRYPT_E_FILE_ERROR, 0x80092003)                           \
    X(CRYPT_E_NOT_FOUND, 0x80092004)                            \
    X(CRYPT_E_EXISTS, 0x80092005)                               \
    X(CRYPT_E_NO_PROVIDER, 0x80092006)                          \
    X(CRYPT_E_SELF_SIGNED, 0x80092007)                          \
    X(CRYPT_E_DELETED_PREV, 0x80092008)                         \
    X(CRYPT_E_NO_MATCH, 0x80092009)                             \
    X(CRYPT_E_UNEXPECTED_MSG_TYPE, 0x8009200A)                  \
    X(CRYPT_E_NO_KEY_PROPERTY, 0x8009200B)                      \
    X(CRYPT_E_NO_DECRYPT_CERT, 0x8009200C)                      \
    X(CRYPT_E_BAD_MSG, 0x8009200D)                              \
    X(CRYPT_E_NO_SIGNER, 0x8009200E)                            \
    X(CRYPT_E_PENDING_CLOSE, 0x8009200F)                        \
    X(CRYPT_E_REVOKED, 0x80092010)                              \
    X(CRYPT_E_NO_REVOCATION_DLL, 0x80092011)                    \
    X(CRYPT_E_NO_REVOCATION_CHECK, 0x80092012)                  \
    X(CRYPT_E_REVOCATION_OFFLINE, 0x80092013)                   \
    X(CRYPT_E_NOT_IN_REVOCATION_DATABASE, 0x80092014)           \
    X(CRYPT_E_INVALID_NUMERIC_STRING, 0x80092020)               \
    X(CRYPT_E_INVALID_PRINTABLE_STRING, 0x80092021)             \
    X(CRYPT_E_INVALID_IA5_STRING, 0x80092022)                   \
    X(CRYPT_E_INVALID_X500_STRING, 0x80092023)                  \
    X(CRYPT_E_NOT_CHAR_STRING, 0x80092024)                      \
    X(CRYPT_E_SECURITY_SETTINGS, 0x80092026)                    \
    X(CRYPT_E_NO_TRUSTED_SIGNER, 0x8009202B)                    \
    X(CRYPT_E_MISSING_PUBKEY_PARA, 0x8009202C)                  \
    X(CRYPT_E_ASN1_ERROR, 0x80093100)                           \
    X(CRYPT_E_ASN1_INTERNAL, 0x80093101)                        \
    X(CRYPT_E_ASN1_EOD, 0x80093102)                             \
    X(CRYPT_E_ASN1_CORRUPT, 0x80093103)                         \
    X(CRYPT_E_ASN1_LARGE, 0x80093104)                           \
    X(CRYPT_E_ASN1_CONSTRAINT, 0x80093105)                      \
    X(CRYPT_E_ASN1_MEMORY, 0x80093106)                          \
    X(CRYPT_E_ASN1_OVERFLOW, 0x80093107)                        \
    X(CRYPT_E_ASN1_BADPDU, 0x80093108)                          \
    X(CRYPT_E_ASN1_BADARGS, 0x80093109)                         \
    X(CRYPT_E_ASN1_BADREAL, 0x8009310A)                         \
    X(CRYPT_E_ASN1_BADTAG, 0x8009310B)                          \
    X(CRYPT_E_ASN1_CHOICE, 0x8009310C)                          \
    X(CRYPT_E_ASN1_RULE, 0x8009310D)                            \
    X(CRYPT_E_ASN1_UTF8, 0x8009310E)                            \
    X(CRYPT_E_ASN1_PDU_TYPE, 0x80093133)                        \
    X(CRYPT_E_ASN1_NYI, 0x80093134)                             \
    X(CRYPT_E_ASN1_EXTENDED, 0x80093201)                        \
    X(CRYPT_E_ASN1_NOEOD, 0x80093202)                           \
    /* Trust and certificate chains */                          \
    X(TRUST_E_SYSTEM_ERROR, 0x80096001)                         \
    X(TRUST_E_NO_SIGNER_CERT, 0x80096002)                       \
    X(TRUST_E_COUNTER_SIGNER, 0x80096003)                       \
    X(TRUST_E_CERT_SIGNATURE, 0x80096004)                       \
    X(TRUST_E_TIME_STAMP, 0x80096005)                           \
    X(TRUST_E_BAD_DIGEST, 0x80096010)                           \
    X(TRUST_E_BASIC_CONSTRAINTS, 0x80096019)                    \
    X(TRUST_E_NOSIGNATURE, 0x800B0100)                          \
    X(CERT_E_EXPIRED, 0x800B0101)                               \
    X(CERT_E_VALIDITYPERIODNESTING, 0x800B0102)                 \
    X(CERT_E_ROLE, 0x800B0103)                                  \
    X(CERT_E_PATHLENCONST, 0x800B0104)                          \
    X(CERT_E_CRITICAL, 0x800B0105)                              \
    X(CERT_E_PURPOSE, 0x800B0106)                               \
    X(CERT_E_ISSUERCHAINING, 0x800B0107)                        \
    X(CERT_E_MALFORMED, 0x800B0108)                             \
    X(CERT_E_UNTRUSTEDROOT, 0x800B0109)                         \
    X(CERT_E_CHAINING, 0x800B010A)                              \
    X(TRUST_E_FAIL, 0x800B010B)                                 \
    X(CERT_E_REVOKED, 0x800B010C)                               \
    X(CERT_E_UNTRUSTEDTESTROOT, 0x800B010D)                     \
    X(CERT_E_REVOCATION_FAILURE, 0x800B010E)                    \
    X(CERT_E_CN_NO_MATCH, 0x800B010F)                           \
    X(CERT_E_WRONG_USAGE, 0x800B0110)                           \
    X(TRUST_E_EXPLICIT_DISTRUST, 0x800B0111)                    \
    X(CERT_E_UNTRUSTEDCA, 0x800B0112)                           \
    X(CERT_E_INVALID_POLICY, 0x800B0113)                        \
    X(CERT_E_INVALID_NAME, 0x800B0114)                          \
    /* Smart cards and key devices */                           \
    X(SCARD_F_INTERNAL_ERROR, 0x80100001)                       \
    X(SCARD_E_CANCELLED, 0x80100002)                            \
    X(SCARD_E_INVALID_HANDLE, 0x80100003)                       \
    X(SCARD_E_INVALID_PARAMETER, 0x80100004)                    \
    X(SCARD_E_NO_MEMORY, 0x80100006)                            \
    X(SCARD_E_INSUFFICIENT_BUFFER, 0x80100008)                  \
    X(SCARD_E_UNKNOWN_READER, 0x80100009)                       \
    X(SCARD_E_TIMEOUT, 0x8010000A)                              \
    X(SCARD_E_SHARING_VIOLATION, 0x8010000B)                    \
    X(SCARD_E_NO_SMARTCARD, 0x8010000C)                         \
    X(SCARD_E_UNKNOWN_CARD, 0x8010000D)                         \
    X(SCARD_E_NOT_READY, 0x80100010)                            \
    X(SCARD_E_READER_UNAVAILABLE, 0x80100017)                   \
    X(SCARD_E_CARD_UNSUPPORTED, 0x8010001C)                     \
    X(SCARD_E_NO_SERVICE, 0x8010001D)                           \
    X(SCARD_E_SERVICE_STOPPED, 0x8010001E)                      \
    X(SCARD_E_FILE_NOT_FOUND, 0x80100024)                       \
    X(SCARD_E_NO_READERS_AVAILABLE, 0x8010002E)                 \
    X(SCARD_E_NO_KEY_CONTAINER, 0x80100030)                     \
    X(SCARD_W_REMOVED_CARD, 0x80100069)                         \
    X(SCARD_W_WRONG_CHV, 0x8010006B)                            \
    X(SCARD_W_CHV_BLOCKED, 0x8010006C)                          \
    X(SCARD_W_CANCELLED_BY_USER, 0x8010006E)                    \
    X(SCARD_W_CARD_NOT_AUTHENTICATED, 0x8010006F)               \
    /* Time-stamp client, facility 528 */                       \
    X(TSP_E_NO_ADDRESS, 0x82100001)                             \
    X(TSP_E_BAD_ADDRESS, 0x82100002)                            \
    X(TSP_E_CONNECT, 0x82100003)                                \
    X(TSP_E_TIMEOUT, 0x82100004)                                \
    X(TSP_E_HTTP_STATUS, 0x82100005)                            \
    X(TSP_E_AUTH, 0x82100006)                                   \
    X(TSP_E_CONTENT_TYPE, 0x82100007)                           \
    X(TSP_E_RESPONSE_TOO_LARGE, 0x82100008)                     \
    X(TSP_E_BAD_RESPONSE, 0x82100009)                           \
    X(TSP_E_STATUS_REJECTED, 0x8210000A)                        \
    X(TSP_E_NO_TOKEN, 0x8210000B)                               \
    X(TSP_E_BAD_TOKEN, 0x8210000C)                              \
    X(TSP_E_NONCE_MISMATCH, 0x8210000D)                         \
    X(TSP_E_IMPRINT_MISMATCH, 0x8210000E)                       \
    X(TSP_E_BAD_SIGNATURE, 0x8210000F)                          \
    X(TSP_E_UNTRUSTED, 0x82100010)                              \
    X(TSP_E_CERT_USAGE, 0x82100011)                             \
    X(TSP_E_BAD_REQUEST, 0x82100012)                            \
    X(TSP_E_NO_STAMP, 0x82100013)                               \
    X(TSP_E_UNSUPPORTED_HASH, 0x82100014)                       \
    /* OCSP client, facility 529 */                             \
    X(OCSP_E_NO_URL, 0x82110001)                                \
    X(OCSP_E_BAD_ADDRESS, 0x82110002)                           \
    X(OCSP_E_CONNECT, 0x82110003)                               \
    X(OCSP_E_TIMEOUT, 0x82110004)                               \
    X(OCSP_E_HTTP_STATUS, 0x82110005)                           \
    X(OCSP_E_CONTENT_TYPE, 0x82110006)                          \
    X(OCSP_E_RESPONSE_TOO_LARGE, 0x82110007)                    \
    X(OCSP_E_BAD_RESPONSE, 0x82110008)                          \
    X(OCSP_E_STATUS, 0x82110009)                                \
    X(OCSP_E_NONCE_MISMATCH, 0x8211000A)                        \
    X(OCSP_E_BAD_SIGNATURE, 0x8211000B)                         \
    X(OCSP_E_UNTRUSTED, 0x8211000C)                             \
    X(OCSP_E_NO_STATUS, 0x8211000D)                             \
    X(OCSP_E_STALE, 0x8211000E)                                 \
    X(OCSP_E_BAD_REQUEST, 0x8211000F)

// Each X(name, value) becomes a constant of its own in this namespace, so ERROR_ACCESS_DENIED is 5
// and E_ACCESSDENIED is 0x80070005. Names that differ only in family stay distinct constants even
// where their values are related, as ERROR_OUTOFMEMORY (14) and E_OUTOFMEMORY (0x8007000E) are.
#define ZV_WIN_DEFINE_CODE(name, value) inline constexpr std::uint32_t name = value;
// Adding a code takes one line in the list: the constant and its entry in allKnownCodes both come
// from that line, and the list is undefined afterwards so it cannot be expanded anywhere else.
ZV_WIN_ERROR_CODES(ZV_WIN_DEFINE_CODE)
#undef ZV_WIN_DEFINE_CODE

// Every code named above, for tables and tests that must cover them all.
#define ZV_WIN_LIST_CODE(name, value) name,
inline constexpr std::uint32_t allKnownCodes[] = {ZV_WIN_ERROR_CODES(ZV_WIN_LIST_CODE)};
#undef ZV_WIN_LIST_CODE

#undef ZV_WIN_ERROR_CODES

// What a missing name (ENOENT) means to the caller: the object itself is
// missing, or a folder on its path is.
enum class Missing { Object, Folder };

// The Win32 error matching an errno value; 0 for 0. Values without a closer
// match give ERROR_GEN_FAILURE.
constexpr std::uint32_t errnoToWin32(int err, Missing missing = Missing::Object) {
    // The result is a plain Win32 number, never an HRESULT; a caller who needs the 0x8007xxxx form
    // passes it to hresultFromWin32, so ENOENT ends as 0x80070002. Every case label must be a
    // distinct value for the switch to compile, so two errno names that share a value can appear
    // only once.
    switch (err) {
        // No error stays no error: 0 gives ERROR_SUCCESS (0), which hresultFromWin32 also keeps as
        // 0.
        case 0:
            return ERROR_SUCCESS;
        // ENOENT alone does not tell whether the last name or a folder before it was absent, so
        // the caller says which: Missing::Object, the default, gives ERROR_FILE_NOT_FOUND (2), and
        // Missing::Folder gives ERROR_PATH_NOT_FOUND (3).
        case ENOENT:
            return missing == Missing::Folder ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
        // ENOTDIR means a name on the path that had to be a folder is not one, so it always gives
        // ERROR_PATH_NOT_FOUND (3), whatever `missing` says.
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        // An existing name gives ERROR_FILE_EXISTS (80); ERROR_ALREADY_EXISTS (183) is never
        // returned by this function.
        case EEXIST:
            return ERROR_FILE_EXISTS;
        // EACCES, EPERM and EISDIR all give ERROR_ACCESS_DENIED (5), so a caller holding only the
        // result cannot tell a refused permission from a folder opened as a file.
        case EACCES:
        case EPERM:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        // A read-only file system gives ERROR_WRITE_PROTECT (19), not ERROR_ACCESS_DENIED, so the
        // caller can tell it from a permission problem.
        case EROFS:
            return ERROR_WRITE_PROTECT;
        // A full device gives ERROR_DISK_FULL (112) and a spent quota gives
        // ERROR_DISK_QUOTA_EXCEEDED (1295), so the two stay apart; ERROR_HANDLE_DISK_FULL (39) is
        // never returned by this function.
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EDQUOT:
            return ERROR_DISK_QUOTA_EXCEEDED;
        // EFBIG, a write past the largest file the system or the process's limit allows, gives
        // ERROR_FILE_TOO_LARGE (223).
        case EFBIG:
            return ERROR_FILE_TOO_LARGE;
        // ENOMEM gives ERROR_NOT_ENOUGH_MEMORY (8); ERROR_OUTOFMEMORY (14) is never returned by
        // this function.
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        // EINVAL gives ERROR_INVALID_PARAMETER (87), whose HRESULT form, 0x80070057, is the listed
        // E_INVALIDARG.
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        // A bad descriptor gives ERROR_INVALID_HANDLE (6); through hresultFromWin32 that becomes
        // 0x80070006, the listed E_HANDLE.
        case EBADF:
            return ERROR_INVALID_HANDLE;
        // The per-process limit (EMFILE) and the system-wide limit (ENFILE) on open files both
        // give ERROR_TOO_MANY_OPEN_FILES (4).
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        // A name or path that is too long gives ERROR_FILENAME_EXCED_RANGE (206).
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        // Too many symbolic links met while resolving a path (ELOOP) gives
        // ERROR_CANT_RESOLVE_FILENAME (1921).
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        // Removing a folder that still has entries gives ERROR_DIR_NOT_EMPTY (145).
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        // EXDEV, a rename or link across two file systems, gives ERROR_NOT_SAME_DEVICE (17).
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        // EBUSY gives ERROR_BUSY (170), while ETXTBSY, a running program's file opened for
        // writing, gives ERROR_SHARING_VIOLATION (32).
        case EBUSY:
            return ERROR_BUSY;
        case ETXTBSY:
            return ERROR_SHARING_VIOLATION;
        // Too many hard links to one file gives ERROR_TOO_MANY_LINKS (1142).
        case EMLINK:
            return ERROR_TOO_MANY_LINKS;
        // Seeking on a pipe or socket (ESPIPE) gives ERROR_SEEK (25).
        case ESPIPE:
            return ERROR_SEEK;
        // A low-level input or output failure gives ERROR_IO_DEVICE (1117) for reads and writes
        // alike; ERROR_READ_FAULT and ERROR_WRITE_FAULT are never returned by this function.
        case EIO:
            return ERROR_IO_DEVICE;
        // A bad address handed to a system call (EFAULT) gives ERROR_NOACCESS (998).
        case EFAULT:
            return ERROR_NOACCESS;
        // A file that is not a loadable program (ENOEXEC) gives ERROR_BAD_FORMAT (11).
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        // EILSEQ, which iconv reports for an invalid multibyte sequence, gives
        // ERROR_NO_UNICODE_TRANSLATION (1113).
        case EILSEQ:
            return ERROR_NO_UNICODE_TRANSLATION;
        // A call cut short by a signal (EINTR) gives ERROR_OPERATION_ABORTED (995).
        case EINTR:
            return ERROR_OPERATION_ABORTED;
        // ECANCELED gives ERROR_CANCELLED (1223), not ERROR_OPERATION_ABORTED, so the two stay
        // apart.
        case ECANCELED:
            return ERROR_CANCELLED;
        // A system call the kernel does not provide (ENOSYS) gives ERROR_INVALID_FUNCTION (1).
        case ENOSYS:
            return ERROR_INVALID_FUNCTION;
        // An operation the object does not support gives ERROR_NOT_SUPPORTED (50).
        case EOPNOTSUPP:
            return ERROR_NOT_SUPPORTED;  // the same value as ENOTSUP here
        // Writing to a pipe or socket whose reading end is gone (EPIPE) gives ERROR_BROKEN_PIPE
        // (109); ENOTCONN gives ERROR_PIPE_NOT_CONNECTED (233), even for a socket.
        case EPIPE:
            return ERROR_BROKEN_PIPE;
        case ENOTCONN:
            return ERROR_PIPE_NOT_CONNECTED;
        // An address that is already bound gives ERROR_ADDRESS_ALREADY_ASSOCIATED (1227).
        case EADDRINUSE:
            return ERROR_ADDRESS_ALREADY_ASSOCIATED;
        // A refused connection gives ERROR_CONNECTION_REFUSED (1225); a connection reset by the
        // peer gives ERROR_NETNAME_DELETED (64), and ECONNABORTED gives ERROR_CONNECTION_ABORTED
        // (1236).
        case ECONNREFUSED:
            return ERROR_CONNECTION_REFUSED;
        case ECONNRESET:
            return ERROR_NETNAME_DELETED;
        case ECONNABORTED:
            return ERROR_CONNECTION_ABORTED;
        // Unreachable networks and unreachable hosts keep separate codes, 1231 and 1232.
        case ENETUNREACH:
            return ERROR_NETWORK_UNREACHABLE;
        case EHOSTUNREACH:
            return ERROR_HOST_UNREACHABLE;
        // ETIMEDOUT gives ERROR_TIMEOUT (1460); WAIT_TIMEOUT (258) is never returned by this
        // function.
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        // Anything not listed, EAGAIN for one or a negative value, gives ERROR_GEN_FAILURE (31),
        // so a nonzero err never maps to 0 and is never taken for success.
        default:
            return ERROR_GEN_FAILURE;
    }
}

}  // namespace Zarvena::win
