#pragma once

// The test services use the PKI layer's OpenSSL owners.

#include "pki/openssl/OpenSslPtr.h"

namespace zv::testsvc {

using zv::pki::Asn1IntegerPtr;
using zv::pki::Asn1ObjectPtr;
using zv::pki::Asn1TimePtr;
using zv::pki::BignumPtr;
using zv::pki::BioPtr;
using zv::pki::EvpPkeyPtr;
using zv::pki::OcspBasicPtr;
using zv::pki::OcspCertIdPtr;
using zv::pki::OcspRequestPtr;
using zv::pki::OcspResponsePtr;
using zv::pki::OpenSslFree;
using zv::pki::TsReqPtr;
using zv::pki::TsRespCtxPtr;
using zv::pki::TsRespPtr;
using zv::pki::X509Ptr;
using zv::pki::X509StackFree;
using zv::pki::X509StackPtr;

}  // namespace zv::testsvc
