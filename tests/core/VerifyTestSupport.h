/*
 * Gives the verification tests their inputs and a single driver. Signatures come from sign, whose
 * forms build on each other. Form 1 is the CAdES-BES encoder's output, form 5 adds a signature
 * time stamp from the test TSA, and form 93 then adds X-Long type 1 data with a chain engine built
 * from the test root and CA. Plain CMS signatures come from the openssl command line run in the
 * sandbox folder. unsignedValue and withUnsigned read and replace a signer's unsigned attribute,
 * for grafting tokens in. verify runs Create, BeginVerify, UpdateVerify and GetVerifyResult, then
 * Destroy, and records each step in Verified. Fields flattens VerifyResult so comparisons print
 * readably.
 */
#pragma once

// Shared pieces of the verification tests: a sandbox with its own stores and
// hives per test, signatures of every form made with the CAdES layer (and
// plain ones with the openssl command line), and verification through
// IPdfCore.

#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/x509.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "contracts/PdfCore.h"
#include "pki/PkiTestSupport.h"
#include "pki/cades/CadesBesEncoder.h"
#include "pki/cades/CadesEnhancer.h"
#include "pki/cades/CadesXLongEncoder.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/chain/ChainEngine.h"
#include "pki/keys/KeyFile.h"
#include "pki/openssl/GostAlgorithms.h"
#include "pki/openssl/GostEngine.h"
#include "support/CmsTestSupport.h"
#include "support/CoreSandbox.h"
#include "support/TestPki.h"

namespace verifytest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zv::core::IPdfCore;
using zv::core::VerifyContext;
using zv::core::VerifyResult;

using testsupport::CmsPtr;
using testsupport::decodeCms;
using testsupport::pkiBytes;
using testsupport::signer0;

// The default seed 11 makes equal sizes and seeds give the same bytes on every run. Each byte is
// the low 8 bits of one mt19937 output.
inline Bytes randomBytes(std::size_t n, unsigned seed = 11) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

// Zeros appended after the DER: 4096 of them by default.
inline Bytes padded(Bytes signature, std::size_t zeros = 4096) {
    signature.resize(signature.size() + zeros, 0);
    return signature;
}

inline Bytes encodeCms(CMS_ContentInfo* cms) {
    unsigned char* der = nullptr;
    // i2d allocates the DER buffer itself. A failed encoding gives a non-positive length, and the
    // result is then empty.
    const int len = i2d_CMS_ContentInfo(cms, &der);
    Bytes out(der, der + (len > 0 ? len : 0));
    OPENSSL_free(der);
    return out;
}

// The one value (DER) of signer 0's unsigned attribute nid.
inline Bytes unsignedValue(const Bytes& message, int nid) {
    CmsPtr cms = decodeCms(message);
    // A start position of -1 searches from the first attribute, so this finds the first matching
    // one.
    const int i = CMS_unsigned_get_attr_by_NID(signer0(cms.get()), nid, -1);
    // No such attribute gives empty bytes.
    if (i < 0) return {};
    const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(CMS_unsigned_get_attr(signer0(cms.get()), i), 0);
    // A value of any type other than SEQUENCE also gives empty bytes, which makes an OCTET STRING
    // token read as none.
    if (ASN1_TYPE_get(value) != V_ASN1_SEQUENCE) return {};
    return Bytes(value->value.sequence->data, value->value.sequence->data + value->value.sequence->length);
}

// The message with signer 0's unsigned attribute nid replaced by one holding
// `value` (an element of ASN.1 type `type`); the signature stays valid.
inline Bytes withUnsigned(const Bytes& message, int nid, const Bytes& value, int type = V_ASN1_SEQUENCE) {
    CmsPtr cms = decodeCms(message);
    CMS_SignerInfo* si = signer0(cms.get());
    // Each deletion shifts the indices, so the search restarts from the beginning until no
    // attribute with nid is left.
    for (int i = CMS_unsigned_get_attr_by_NID(si, nid, -1); i >= 0; i = CMS_unsigned_get_attr_by_NID(si, nid, -1))
        X509_ATTRIBUTE_free(CMS_unsigned_delete_attr(si, i));
    // The bytes are added as one value of ASN.1 type `type`. For a SEQUENCE, they must be a whole
    // DER element.
    EXPECT_EQ(CMS_unsigned_add1_attr_by_NID(si, nid, type, value.data(), static_cast<int>(value.size())), 1);
    // Unsigned attributes are not covered by the signer's signature, which is why replacing one
    // leaves that signature valid.
    return encodeCms(cms.get());
}

struct Verified {
    // BeginVerify's return. Content is fed only when this and beginCode are both 0.
    std::uint32_t begin = 0;
    std::int32_t beginCode = 0;
    std::int32_t cadesType = 0;
    // The time proxy's text after BeginVerify. It stays "unchanged" if BeginVerify did not write
    // it.
    std::string time;
    // ok and result are set only when the begin succeeded; otherwise they keep their defaults.
    bool ok = false;
    VerifyResult result;
};

// The sandbox of the verification tests.
class VerifySandbox : public testsupport::CoreSandbox {
protected:
    VerifySandbox() : CoreSandbox("zv-verify") {}

    // The TSA address comes from TestPki under `key`. The timeouts are 3 s to connect and 10 s in
    // all.
    static zv::pki::tsp::TspService service(const std::string& key = "ZV_TSA_URL") {
        zv::pki::tsp::TspService s;
        s.url = TestPki::url(key);
        s.connectTimeout = std::chrono::milliseconds(3000);
        s.totalTimeout = std::chrono::milliseconds(10000);
        return s;
    }
    // root.cer is the root the time-stamp check trusts and ca.cer its intermediate.
    static zv::pki::tsp::TspTrust tspTrust() { return {{pkiBytes("root.cer")}, {pkiBytes("ca.cer")}}; }

    // A signature of our own in form 1, 5 or 93 by the test PKI's `who`.
    static Bytes sign(const std::string& who, int form, const Bytes& data) {
        using namespace zv::pki;
        const Certificate cert = Certificate::decode(pkiBytes(who + ".cer"));
        // The test keys open with an empty password.
        const PrivateKey key = KeyFile::load(TestPki::path(who + ".key.pem")).open(u"");
        // The digest OID follows the certificate's public-key algorithm, so each GOST key gets its
        // matching digest.
        cades::CadesBesEncoder encoder(cert.encoding(), key.get(), gostDigestOid(cert.publicKeyAlgorithmOid()));
        // The content is fed in 8192-byte chunks, with the last chunk holding whatever is left.
        for (std::size_t off = 0; off < data.size(); off += 8192)
            encoder.update(std::span(data).subspan(off, std::min<std::size_t>(8192, data.size() - off)));
        Bytes message = encoder.finish();
        if (form == 1) return message;
        // Form 5 is form 1 plus a signature time stamp. Any other form goes on to the X-Long step.
        message = cades::addSignatureTimeStamp(message, service(), tspTrust());
        if (form == 5) return message;
        const ChainEngine chains({X509Ref::fromDer(pkiBytes("root.cer"))}, {X509Ref::fromDer(pkiBytes("ca.cer"))});
        return cades::addXLongType1(message, service(), tspTrust(), chains);
    }

    // A plain detached CMS signature by `openssl cms -sign`.
    Bytes opensslSign(const std::string& who, const Bytes& data, bool attributes = true) const {
        // The test PKI's certificate is DER, so openssl first writes a PEM copy in the sandbox for
        // -signer.
        const fs::path pem = dir_ / (who + ".pem");
        EXPECT_EQ(
            pkitest::openssl(
                {"x509", "-inform", "DER", "-in", TestPki::path(who + ".cer").string(), "-out", pem.string()}, dir_)
                .status,
            0);
        // -binary signs the content bytes exactly as written, without MIME line-ending conversion.
        // `openssl cms -sign` leaves the content detached.
        std::vector<std::string> args{"cms",
                                      "-sign",
                                      "-binary",
                                      "-in",
                                      write("content.bin", data).string(),
                                      "-signer",
                                      pem.string(),
                                      "-inkey",
                                      TestPki::path(who + ".key.pem").string(),
                                      "-outform",
                                      "DER",
                                      "-out",
                                      (dir_ / "plain.der").string()};
        // -noattr omits the signed attributes, so the signature covers the content digest
        // directly.
        if (!attributes) args.push_back("-noattr");
        const auto r = pkitest::openssl(args, dir_);
        EXPECT_EQ(r.status, 0) << r.err;
        // Each call overwrites the same plain.der, so only the latest signature is read back.
        return pkitest::readBytes(dir_ / "plain.der");
    }

    // Create, BeginVerify, UpdateVerify in 8 KiB chunks (the last final),
    // GetVerifyResult, Destroy.
    static Verified verify(const Bytes& certificate, const Bytes& signature, const Bytes& data) {
        Verified out;
        VerifyContext* context = nullptr;
        EXPECT_TRUE(core().CreateVerifyContext(&context));
        // The initial text lets callers tell whether BeginVerify wrote a time.
        Zarvena::CStringProxy time("unchanged");
        out.begin = core().BeginVerify(certificate.data(), static_cast<std::uint32_t>(certificate.size()),
                                       signature.data(), static_cast<std::uint32_t>(signature.size()), context, &time,
                                       &out.cadesType, &out.beginCode);
        out.time = time.str();
        // A begin that returned nonzero, or reported a nonzero code, skips the content and the
        // result, leaving ok false.
        if (out.begin == 0 && out.beginCode == 0) {
            for (std::size_t off = 0; off < data.size(); off += 8192) {
                const std::size_t n = std::min<std::size_t>(8192, data.size() - off);
                std::int32_t code = 0;
                EXPECT_EQ(core().UpdateVerify(context, data.data() + off, static_cast<std::uint32_t>(n),
                                              off + n == data.size(), &code),
                          0u);
                EXPECT_EQ(code, 0);
            }
            out.ok = core().GetVerifyResult(context, &out.result);
        }
        EXPECT_TRUE(core().DestroyVerifyContext(context));
        return out;
    }
};

// The four numbers, for readable comparisons.
struct Fields {
    std::int32_t digest, trust, validity, identity;
    friend bool operator==(const Fields&, const Fields&) = default;
    // Trust prints in hex, and std::dec then restores decimal for the later fields and for the
    // stream's next use.
    friend std::ostream& operator<<(std::ostream& os, const Fields& f) {
        return os << "{digest " << f.digest << ", trust 0x" << std::hex << f.trust << std::dec << ", validity "
                  << f.validity << ", identity " << f.identity << "}";
    }
};
inline Fields fieldsOf(const VerifyResult& r) {
    return {r.DigestValidity, r.TrustFlags, r.SignatureValidity, r.IdentityStatus};
}

}  // namespace verifytest
