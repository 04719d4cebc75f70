// The certificate list and the certificate operations of IPdfCore.

#include <regex>
#include <set>

#include "SignTestSupport.h"
#include "contracts/MessageCodes.h"
#include "core/CertificateList.h"
#include "pki/certificates/Certificate.h"
#include "zvlib/WinError.h"

namespace signtest {
namespace {

namespace win = Zarvena::win;

using CertificateOperations = SignSandbox;

// Cuts bytes into pieces by a table of 32-bit little-endian lengths, beginning skipBytes into the
// bytes and skipLengths into the table; it stops at a length that would run past the end, then
// checks that the lengths used up the bytes exactly.
std::vector<Bytes> splitByLengths(const Zarvena::CBlob& bytes, const Zarvena::CBlob& lengths, std::size_t skipBytes,
                                  std::size_t skipLengths) {
    std::vector<Bytes> out;
    std::size_t at = skipBytes;
    // The i + 4 bound ignores a trailing partial entry of the table.
    for (std::size_t i = skipLengths; i + 4 <= lengths.cbData(); i += 4) {
        const std::uint8_t* l = lengths.pbData() + i;
        // The top octet is widened before its shift, because after promotion to int a value of 128
        // or more shifted by 24 would overflow.
        const std::size_t n = l[0] | (l[1] << 8) | (l[2] << 16) | (static_cast<std::size_t>(l[3]) << 24);
        if (at + n > bytes.cbData()) break;
        out.emplace_back(bytes.pbData() + at, bytes.pbData() + at + n);
        at += n;
    }
    EXPECT_EQ(at, bytes.cbData()) << "the lengths account for every byte";
    return out;
}

}  // namespace

TEST_F(CertificateOperations, ListHoldsUnexpiredGostCertificatesWithAKey) {
    // These certificates are installed in My with their keys; ee-nokey is installed without one.
    for (const char* who : {"ee-2012-256", "ee-future", "ee-expired", "ee-rsa", "ee-2001"}) installMine(who);
    installMine("ee-nokey", false);

    zv::core::CertificateList list;
    // Zero means the list was built.
    ASSERT_EQ(zv::core::buildCertificateList(list), 0u);
    std::set<Bytes> listed;
    for (const auto& entry : list.entries) listed.insert(entry.certificate.encoding());
    EXPECT_EQ(listed,
              (std::set<Bytes>{pkiBytes("ee-2012-256.cer"), pkiBytes("ee-future.cer"), pkiBytes("ee-2001.cer")}))
        << "valid from tomorrow is listed; expired, RSA and keyless are not";

    const std::regex form(R"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2})");
    for (const auto& entry : list.entries) {
        const zv::pki::Certificate& cert = entry.certificate;
        EXPECT_EQ(entry.subject, cert.simpleDisplayName(zv::pki::NameOf::Subject));
        EXPECT_EQ(entry.issuer, cert.simpleDisplayName(zv::pki::NameOf::Issuer));
        EXPECT_FALSE(entry.subject.empty());
        // Both validity ends go through formatCertificateTime, which writes UTC as YYYY.MM.DD
        // hh:mm:ss: 1700000000 becomes 2023.11.14 22:13:20.
        EXPECT_EQ(entry.validFrom, zv::core::formatCertificateTime(cert.notBefore()));
        EXPECT_EQ(entry.validTo, zv::core::formatCertificateTime(cert.notAfter()));
        EXPECT_TRUE(std::regex_match(Zarvena::text::utf16ToUtf8(entry.validTo), form));
    }
    EXPECT_EQ(zv::core::formatCertificateTime(Zarvena::CDateTime::fromUnix(1700000000)), u"2023.11.14 22:13:20");
    EXPECT_EQ(zv::core::formatCertificateTime(Zarvena::CDateTime::fromUnix(946684805)), u"2000.01.01 00:00:05");
}

TEST_F(CertificateOperations, ExportAppendsTheListedCertificates) {
    // The blobs already hold data because export appends; later the table gets a prefix entry of
    // length 2 standing for the "xy", and splitByLengths skips both.
    Zarvena::CBlob bytes("xy", 2);
    Zarvena::CBlob lengths;
    std::int32_t mc = 99;
    // Without a My store the call fails, sets MsgStoreNotOpened and leaves the bytes as they were.
    EXPECT_NE(core().ExportCertificates(&bytes, &lengths, &mc), 0u) << "no My store";
    EXPECT_EQ(mc, zv::core::MsgStoreNotOpened);
    EXPECT_EQ(bytes.cbData(), 2u);

    installMine("ee-2012-256");
    installMine("ee-expired");
    installMine("ee-2012-512");
    const std::uint8_t prefix[4] = {2, 0, 0, 0};
    lengths.append(prefix, 4);
    mc = 99;
    // Only the two unexpired certificates of the three are appended, in no fixed order, hence the
    // set comparison.
    EXPECT_EQ(core().ExportCertificates(&bytes, &lengths, &mc), 0u);
    EXPECT_EQ(mc, 0) << "cleared at the start";
    const auto exported = splitByLengths(bytes, lengths, 2, 4);
    EXPECT_EQ(std::set<Bytes>(exported.begin(), exported.end()),
              (std::set<Bytes>{pkiBytes("ee-2012-256.cer"), pkiBytes("ee-2012-512.cer")}));
    EXPECT_EQ(bytes.pbData()[0], 'x');
}

TEST_F(CertificateOperations, ChainIsAssignedSignerFirst) {
    installTrust();
    const CertificateHandle cert = handleOf("ee-2012-256");  // not in My: the decoded certificate
    Zarvena::CBlob bytes("old", 3);
    Zarvena::CBlob lengths("old", 3);
    // The old contents are replaced rather than appended, so the split starts at zero.
    EXPECT_TRUE(core().GetCertificateChain(cert, &bytes, &lengths));
    EXPECT_EQ(splitByLengths(bytes, lengths, 0, 0),
              (std::vector<Bytes>{pkiBytes("ee-2012-256.cer"), pkiBytes("ca.cer"), pkiBytes("root.cer")}));

    const Zarvena::CBlob before = bytes;
    // A null certificate still returns true and leaves the blobs as they were.
    EXPECT_TRUE(core().GetCertificateChain(nullptr, &bytes, &lengths));
    EXPECT_EQ(bytes, before) << "no chain: unchanged";
}

// The path is reused between calls only while the stores are unchanged.
TEST_F(CertificateOperations, ChainFollowsTheStoresAtOnce) {
    const CertificateHandle cert = handleOf("ee-2012-256");
    const auto chain = [&] {
        Zarvena::CBlob bytes;
        Zarvena::CBlob lengths;
        EXPECT_TRUE(core().GetCertificateChain(cert, &bytes, &lengths));
        return splitByLengths(bytes, lengths, 0, 0);
    };
    const Bytes ee = pkiBytes("ee-2012-256.cer");
    // Without trust stores the chain is the certificate alone; installing the stores and later
    // removing the CA from the CA store each show in the very next call, while two calls over
    // unchanged stores agree.
    EXPECT_EQ(chain(), std::vector<Bytes>{ee});
    installTrust();
    const std::vector<Bytes> full{ee, pkiBytes("ca.cer"), pkiBytes("root.cer")};
    EXPECT_EQ(chain(), full);
    EXPECT_EQ(chain(), full);
    ASSERT_TRUE(zv::pki::CertStore::openSystem("CA", zv::pki::StoreAccess::ReadWrite)
                    .remove(zv::pki::Certificate::decode(pkiBytes("ca.cer")).thumbprint()));
    EXPECT_EQ(chain(), std::vector<Bytes>{ee});
}

TEST_F(CertificateOperations, EncodedCertificateNeedsTheExactLength) {
    const CertificateHandle cert = handleOf("ee-2012-512");
    const Bytes der = pkiBytes("ee-2012-512.cer");
    std::uint32_t length = 0;
    // A null buffer asks only for the length.
    ASSERT_TRUE(core().GetEncodedCertificate(cert, nullptr, &length));
    ASSERT_EQ(length, der.size());

    Bytes buffer(der.size() + 1, 0xEE);
    // One less and one more than the encoding length are both refused, and the buffer keeps its
    // 0xEE fill.
    for (const std::uint32_t stated : {length - 1, length + 1}) {
        std::uint32_t l = stated;
        EXPECT_FALSE(core().GetEncodedCertificate(cert, buffer.data(), &l)) << stated;
        EXPECT_EQ(buffer, Bytes(der.size() + 1, 0xEE)) << "untouched";
    }
    EXPECT_TRUE(core().GetEncodedCertificate(cert, buffer.data(), &length));
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + length), der);
    // A null certificate fails even a length query.
    EXPECT_FALSE(core().GetEncodedCertificate(nullptr, nullptr, &length));
}

TEST_F(CertificateOperations, FindPrefersTheStoresCertificateWithItsKey) {
    // The outputs start non-null so that the test sees them reset to null on failure.
    StoreHandle store = reinterpret_cast<StoreHandle>(1);
    CertificateHandle cert = reinterpret_cast<CertificateHandle>(1);
    // A SEQUENCE holding only an INTEGER, which does not decode as a certificate.
    const Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
    EXPECT_FALSE(core().FindCertificate(Zarvena::CBlob(garbage.data(), garbage.size()), &store, &cert));
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(cert, nullptr);

    // No My store at all: the decoded certificate, no store.
    const Bytes der = pkiBytes("ee-2012-256.cer");
    ASSERT_TRUE(core().FindCertificate(Zarvena::CBlob(der.data(), der.size()), &store, &cert));
    EXPECT_EQ(store, nullptr);
    ASSERT_NE(cert, nullptr);
    // No key link: this is the decoded certificate, not one from a store.
    EXPECT_FALSE(zv::pki::Certificate::share(cert).keyLink());
    EXPECT_TRUE(core().FreeCertificate(cert));

    installMine("ee-2012-256");
    ASSERT_TRUE(core().FindCertificate(Zarvena::CBlob(der.data(), der.size()), &store, &cert));
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(zv::pki::Certificate::share(cert).keyLink()) << "the store's certificate";
    EXPECT_TRUE(core().FreeCertificate(cert));
    // A store opened by FindCertificate is the caller's to close.
    EXPECT_TRUE(core().CloseCertificateStore(store, 0));

    const Bytes other = pkiBytes("ee-2001.cer");
    ASSERT_TRUE(core().FindCertificate(Zarvena::CBlob(other.data(), other.size()), &store, &cert));
    EXPECT_NE(store, nullptr) << "the store opened";
    EXPECT_FALSE(zv::pki::Certificate::share(cert).keyLink()) << "not in the store: the decoded one";
    EXPECT_EQ(zv::pki::Certificate::share(cert).encoding(), other);
    EXPECT_TRUE(core().FreeCertificate(cert));
    EXPECT_TRUE(core().CloseCertificateStore(store, zv::pki::CloseStoreCheck));
}

}  // namespace signtest
