/*
 * Locates signer 0's unsignedAttrs inside an encoded CMS message and rewrites them in a
 * caller-given order. unsignedAttributes walks ContentInfo, SignedData and the first SignerInfo
 * with DerReader, checking each field's tag. orderUnsignedAttributes then copies out the present
 * attributes and compares them with the wanted ones as sorted lists. It overwrites the attribute
 * bytes only after that comparison succeeds.
 */
#include "pki/cades/CadesXLongEncoderLayout.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "pki/cades/CadesError.h"
#include "pki/cades/DerReader.h"
#include "zvlib/WinError.h"

namespace zv::pki::cades {
namespace {

using der::DerReader;
using der::Tlv;

constexpr std::uint8_t kContext0 = 0xA0;
constexpr std::uint8_t kContext1 = 0xA1;

[[noreturn]] void fail(const std::string& what) { throw CadesError(Zarvena::win::NTE_FAIL, what); }

// Any missing or mistagged field aborts with NTE_FAIL, since the input is expected to be OpenSSL's
// own encoding.
Tlv need(const std::optional<Tlv>& tlv, std::uint8_t tag) {
    if (!tlv || tlv->tag != tag) fail("the encoded message has an unexpected layout");
    return *tlv;
}

// The content of signer 0's unsignedAttrs:
//   ContentInfo ::= SEQUENCE { contentType, content [0] EXPLICIT SignedData }
//   SignedData  ::= SEQUENCE { version, digestAlgorithms SET, encapContentInfo,
//                              certificates [0] OPTIONAL, crls [1] OPTIONAL, signerInfos SET }
//   SignerInfo  ::= SEQUENCE { version, sid, digestAlgorithm, signedAttrs [0] OPTIONAL,
//                              signatureAlgorithm, signature, unsignedAttrs [1] OPTIONAL }
std::span<const std::uint8_t> unsignedAttributes(std::span<const std::uint8_t> message) {
    DerReader top(need(DerReader::read(message), der::kSequence).content);
    // The content type is skipped without being checked.
    top.next();  // contentType
    const Tlv explicitContent = need(top.next(), kContext0);
    DerReader signedData(need(DerReader::read(explicitContent.content), der::kSequence).content);
    need(signedData.next(), der::kInteger);
    need(signedData.next(), der::kSet);
    need(signedData.next(), der::kSequence);
    // The optional certificates [0] and crls [1] are skipped only when present, in that order.
    signedData.nextIf(kContext0);
    signedData.nextIf(kContext1);
    DerReader signers(need(signedData.next(), der::kSet).content);
    DerReader signer(need(signers.next(), der::kSequence).content);
    need(signer.next(), der::kInteger);
    // The sid may be an IssuerAndSerialNumber SEQUENCE or a [0] key identifier, so only its
    // presence is checked.
    if (!signer.next()) fail("the encoded message has an unexpected layout");  // sid: either form
    need(signer.next(), der::kSequence);
    signer.nextIf(kContext0);
    need(signer.next(), der::kSequence);
    need(signer.next(), der::kOctetString);
    // [1] is implicit, so its content is the bare concatenation of the Attribute SEQUENCEs. A
    // signer without unsigned attributes fails here.
    return need(signer.next(), kContext1).content;
}

}  // namespace

void orderUnsignedAttributes(std::vector<std::uint8_t>& message, const std::vector<der::Bytes>& order) {
    const std::span<const std::uint8_t> attributes = unsignedAttributes(message);

    std::vector<der::Bytes> present;
    for (DerReader reader(attributes); !reader.atEnd();) {
        const Tlv attribute = need(reader.next(), der::kSequence);
        present.emplace_back(attribute.whole.begin(), attribute.whole.end());
    }
    std::vector<der::Bytes> wanted = order;
    // Sorting both lists makes the comparison ignore order but not counts, so a duplicated
    // attribute must appear equally often in both.
    std::sort(present.begin(), present.end(), der::encodingBefore);
    std::sort(wanted.begin(), wanted.end(), der::encodingBefore);
    if (present != wanted) fail("the message's unsigned attributes are not the expected ones");

    // Since the sets are equal, the sizes in `order` add up to exactly attributes.size(). The
    // writes therefore fill the old byte range precisely, and `order` holds separate copies that
    // the overwrite cannot disturb.
    auto at = static_cast<std::size_t>(attributes.data() - message.data());
    for (const der::Bytes& attribute : order) {
        std::memcpy(message.data() + at, attribute.data(), attribute.size());
        at += attribute.size();
    }
}

}  // namespace zv::pki::cades
