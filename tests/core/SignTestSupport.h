#pragma once

// Shared pieces of the signing tests: a sandbox with its own store and hives
// per test, the test PKI's certificates installed through the store API,
// signing through IPdfCore, the openssl command line for cross-checks, and a
// small DER walker to look inside what was produced.

#include <gtest/gtest.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "contracts/PdfCore.h"
#include "core/Settings.h"
#include "pki/PkiTestSupport.h"
#include "pki/certificates/CertStore.h"
#include "pki/openssl/GostEngine.h"
#include "support/CmsTestSupport.h"
#include "support/CoreSandbox.h"
#include "support/TestPki.h"
#include "zvlib/TextCodec.h"

namespace signtest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using zv::core::CertificateHandle;
using zv::core::IPdfCore;
using zv::core::SignContext;
using zv::core::SignOptions;
using zv::core::StoreHandle;

using testsupport::CmsPtr;
using testsupport::decodeCms;
using testsupport::pkiBytes;
using testsupport::signer0;

inline std::string pkiText(const std::string& name) {
    std::string s = TestPki::read(name);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

inline Bytes randomBytes(std::size_t n, unsigned seed = 7) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& x : b) x = static_cast<std::uint8_t>(gen());
    return b;
}

inline Bytes digest(const std::string& oid, const Bytes& data) {
    const EVP_MD* md = EVP_get_digestbynid(OBJ_txt2nid(oid.c_str()));
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    if (md == nullptr || EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1) return {};
    out.resize(len);
    return out;
}

// One DER element and the elements of a constructed one.
struct Tlv {
    std::uint8_t tag = 0;
    Bytes content;
    Bytes whole;
};

inline std::vector<Tlv> elements(const Bytes& content) {
    std::vector<Tlv> out;
    std::size_t at = 0;
    while (at + 2 <= content.size()) {
        const std::size_t start = at;
        Tlv t;
        t.tag = content[at++];
        std::size_t len = content[at++];
        if (len & 0x80) {
            const std::size_t n = len & 0x7F;
            len = 0;
            for (std::size_t i = 0; i < n && at < content.size(); ++i) len = (len << 8) | content[at++];
        }
        if (len > content.size() - at) break;
        t.content.assign(content.begin() + static_cast<std::ptrdiff_t>(at),
                         content.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
        t.whole.assign(content.begin() + static_cast<std::ptrdiff_t>(start),
                       content.begin() + static_cast<std::ptrdiff_t>(at));
        out.push_back(std::move(t));
    }
    return out;
}

inline Tlv element(const Bytes& der) {
    const std::vector<Tlv> all = elements(der);
    return all.empty() ? Tlv{} : all.front();
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline std::string oidOf(const ASN1_OBJECT* obj) {
    char text[128] = {};
    OBJ_obj2txt(text, sizeof text, obj, 1);
    return text;
}

// Signer 0's unsigned attributes in encoded order: (type, the one value's DER).
inline std::vector<std::pair<std::string, Bytes>> unsignedAttributes(CMS_ContentInfo* cms) {
    std::vector<std::pair<std::string, Bytes>> out;
    CMS_SignerInfo* si = signer0(cms);
    for (int i = 0; i < CMS_unsigned_get_attr_count(si); ++i) {
        X509_ATTRIBUTE* attr = CMS_unsigned_get_attr(si, i);
        ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attr, 0);
        unsigned char* der = nullptr;
        const int len = i2d_ASN1_TYPE(value, &der);
        Bytes bytes(der, der + (len > 0 ? len : 0));
        OPENSSL_free(der);
        out.emplace_back(oidOf(X509_ATTRIBUTE_get0_object(attr)), std::move(bytes));
    }
    return out;
}

// The whole DER of signer 0's unsigned attribute number i.
inline Bytes unsignedAttributeDer(CMS_ContentInfo* cms, int i) {
    unsigned char* der = nullptr;
    const int len = i2d_X509_ATTRIBUTE(CMS_unsigned_get_attr(signer0(cms), i), &der);
    Bytes bytes(der, der + (len > 0 ? len : 0));
    OPENSSL_free(der);
    return bytes;
}

inline Bytes signatureValue(CMS_ContentInfo* cms) {
    const ASN1_OCTET_STRING* sv = CMS_SignerInfo_get0_signature(signer0(cms));
    return Bytes(sv->data, sv->data + sv->length);
}

inline std::string signerDigestOid(CMS_ContentInfo* cms) {
    X509_ALGOR* alg = nullptr;
    CMS_SignerInfo_get0_algs(signer0(cms), nullptr, nullptr, &alg, nullptr);
    const ASN1_OBJECT* obj = nullptr;
    X509_ALGOR_get0(&obj, nullptr, nullptr, alg);
    return oidOf(obj);
}

struct Signed {
    std::uint32_t result = 0;
    std::int32_t messageCode = 0;
    Zarvena::CBlob signature;
};

// The sandbox of the signing tests; the handles it hands out are freed at
// the end of the test.
class SignSandbox : public testsupport::CoreSandbox {
protected:
    SignSandbox() : CoreSandbox("zv-sign") {}

    void TearDown() override {
        for (CertificateHandle h : handles_) core().FreeCertificate(h);
        for (StoreHandle s : stores_) core().CloseCertificateStore(s, 0);
        CoreSandbox::TearDown();
    }

    // Puts a test PKI certificate into the user's "My" store, linked to its
    // key file unless withKey is false.
    void installMine(const std::string& name, bool withKey = true) {
        auto my = zv::pki::CertStore::openSystem("My", zv::pki::StoreAccess::ReadWrite);
        std::optional<std::string> link;
        if (withKey) link = "file:" + fs::absolute(TestPki::path(name + ".key.pem")).string();
        my.add(pkiBytes(name + ".cer"), link);
    }

    // The certificate's handle through FindCertificate (the store's own, with
    // its key link, when it is in "My"); freed at the end of the test.
    CertificateHandle handleOf(const std::string& name) {
        const Bytes der = pkiBytes(name + ".cer");
        StoreHandle store = nullptr;
        CertificateHandle cert = nullptr;
        EXPECT_TRUE(core().FindCertificate(Zarvena::CBlob(der.data(), der.size()), &store, &cert));
        if (store != nullptr) stores_.push_back(store);
        if (cert != nullptr) handles_.push_back(cert);
        return cert;
    }

    static SignOptions timeStampOptions(const std::string& url) {
        SignOptions options;
        options.tspAddress = Zarvena::CWStringProxy(Zarvena::text::utf8ToUtf16(url));
        options.useTsp = 1;
        return options;
    }

    // Create, begin, update in 8 KiB chunks (the last one final), finish, destroy.
    static Signed sign(CertificateHandle cert, std::int32_t cadesType, const Bytes& data,
                       const SignOptions& options = {}, const char16_t* pin = u"", std::uint8_t interactive = 0) {
        Signed out;
        SignContext* context = nullptr;
        EXPECT_TRUE(core().CreateSignContext(&context));
        out.result = core().BeginSign(cert, pin, 0, interactive, options, context, &out.messageCode);
        for (std::size_t off = 0; out.result == 0 && out.messageCode == 0 && off < data.size(); off += 8192) {
            const std::size_t n = std::min<std::size_t>(8192, data.size() - off);
            out.result = core().UpdateSign(context, data.data() + off, static_cast<std::uint32_t>(n),
                                           off + n == data.size(), &out.messageCode);
        }
        if (out.result == 0 && out.messageCode == 0)
            out.result = core().FinishSign(context, cadesType, &out.signature, &out.messageCode);
        EXPECT_TRUE(core().DestroySignContext(context));
        return out;
    }

    pkitest::RunResult openssl(const std::vector<std::string>& args) const { return pkitest::openssl(args, dir_); }

    // `openssl cms -verify` of a detached signature against the test root.
    bool cmsVerifies(const Bytes& signature, const Bytes& data) const {
        const auto r =
            openssl({"cms", "-verify", "-binary", "-inform", "DER", "-in", write("sig.der", signature).string(),
                     "-content", write("data.bin", data).string(), "-CAfile", TestPki::path("ca-chain.pem").string(),
                     "-purpose", "any", "-out", "/dev/null"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0;
    }

    // `openssl ts -verify` of a time-stamp token over data.
    bool tokenVerifies(const Bytes& token, const Bytes& data) const {
        const auto r =
            openssl({"ts", "-verify", "-token_in", "-in", write("token.der", token).string(), "-data",
                     write("stamped.bin", data).string(), "-CAfile", TestPki::path("ca-chain.pem").string()});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return r.status == 0;
    }

    std::vector<CertificateHandle> handles_;
    std::vector<StoreHandle> stores_;
};

}  // namespace signtest
