// How outcomes become VerifyResult numbers.

#include "core/VerifyResultTable.h"

#include <gtest/gtest.h>

#include "pki/chain/TrustStatus.h"

namespace zv::core {
namespace {

// The expected VerifyResult fields of one outcome, plus its success flag.
struct Row {
    std::int32_t digest, trust, validity, identity;
    bool success;
};

// Prints the status with every mismatch, so a failing row in a loop can be found.
void expectRow(const CadesOutcome& o, const Row& r, std::int32_t status) {
    EXPECT_EQ(o.fields.DigestValidity, r.digest) << "status " << status;
    EXPECT_EQ(o.fields.TrustFlags, r.trust) << "status " << status;
    EXPECT_EQ(o.fields.SignatureValidity, r.validity) << "status " << status;
    EXPECT_EQ(o.fields.IdentityStatus, r.identity) << "status " << status;
    EXPECT_EQ(o.success, r.success) << "status " << status;
}

TEST(VerifyResultTable, CadesStatuses) {
    // For status 0, the boolean argument changes only SignatureValidity: true gives 4 and false
    // gives 3. Both outcomes succeed.
    expectRow(cadesOutcome(0, true), {7, 0xFFFF, 4, 14, true}, 0);
    expectRow(cadesOutcome(0, false), {7, 0xFFFF, 3, 14, true}, 0);
    const struct {
        std::int32_t status;
        Row row;
    } rows[] = {
        {1, {7, 0, 1, 2, false}}, {2, {7, 0, 1, 2, false}},  {4, {7, 0, 1, 2, false}},  {3, {7, 0, 1, 3, false}},
        {9, {7, 0, 1, 3, false}}, {5, {7, 0, 1, 6, false}},  {6, {7, 0, 1, 10, false}}, {7, {7, 0, 1, 11, false}},
        {8, {6, 0, 1, 2, false}}, {12, {6, 0, 1, 2, false}}, {10, {0, 0, 1, 0, false}}, {-1, {0, 0, 1, 0, false}},
    };
    // Every nonzero status, including -1, fails. Statuses 1, 2 and 4 share a row. Statuses 8 and
    // 12 lower the digest field to 6. Statuses 10 and -1 zero every field except validity 1.
    for (const auto& r : rows) expectRow(cadesOutcome(r.status, true), r.row, r.status);
    // The verification could not run at all.
    expectRow(cadesFailureOutcome(), {1, 0, 1, 1, false}, -99);
}

TEST(VerifyResultTable, ChainStatusGivesItsIdentityStatus) {
    using namespace pki;
    const struct {
        std::uint32_t status;
        std::int32_t identity;
    } rows[] = {
        {TrustIsNotTimeValid, 3},
        {TrustIsNotTimeNested, 3},
        {TrustIsRevoked, 10},
        {TrustIsNotValidForUsage, 9},
        {TrustInvalidExtension, 9},
        {TrustIsUntrustedRoot, 6},
        {TrustRevocationStatusUnknown, 11},
        {TrustIsOfflineRevocation, 11},
        // An unreachable service: unknown, never revoked nor "a chain problem".
        {TrustRevocationStatusUnknown | TrustIsOfflineRevocation, 11},
        // Revoked by an answer outweighs whatever else the chain has.
        {TrustIsRevoked | TrustIsUntrustedRoot, 10},
        {TrustIsRevoked | TrustIsNotTimeValid | TrustRevocationStatusUnknown, 10},
        // Other problems beside unknown revocation stay a chain problem.
        {TrustIsNotTimeValid | TrustRevocationStatusUnknown, 2},  // 0x41
        {TrustIsUntrustedRoot | TrustRevocationStatusUnknown | TrustIsOfflineRevocation, 2},
        {TrustIsPartialChain, 2},
        {TrustIsNotSignatureValid, 2},
    };
    // The status prints in hex so that combined flags can be read bit by bit, as in the 0x41 row.
    for (const auto& r : rows) EXPECT_EQ(identityOfChainStatus(r.status), r.identity) << std::hex << r.status;
}

TEST(VerifyResultTable, AGoodChainNeverValidatesAFailedSignature) {
    // The fields are DigestValidity, TrustFlags, SignatureValidity and IdentityStatus, in that
    // order.
    VerifyResult fields{6, 0, 2, 0};
    // A clean chain with false sets identity 14 and trust 0xFFFF, but leaves validity 2 as it was
    // and never touches the digest field.
    applyChainStatus(fields, pki::TrustNoError, false);
    EXPECT_EQ(fields.SignatureValidity, 2);
    EXPECT_EQ(fields.IdentityStatus, 14);
    EXPECT_EQ(fields.TrustFlags, 0xFFFF);
    EXPECT_EQ(fields.DigestValidity, 6);

    fields = {7, 0, 3, 0};
    // With true and a clean chain, validity 3 becomes 4.
    applyChainStatus(fields, pki::TrustNoError, true);
    EXPECT_EQ(fields.SignatureValidity, 4);

    fields = {7, 0xFFFF, 3, 0};
    // An untrusted root leaves validity 3, gives identity 6 (as in the chain table) and clears
    // TrustFlags from 0xFFFF to 0.
    applyChainStatus(fields, pki::TrustIsUntrustedRoot, true);
    EXPECT_EQ(fields.SignatureValidity, 3);
    EXPECT_EQ(fields.IdentityStatus, 6);
    EXPECT_EQ(fields.TrustFlags, 0);
}

}  // namespace
}  // namespace zv::core
