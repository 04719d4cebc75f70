/*
 * Finds one certificate's revocation status from its issuer by trying sources in a fixed order and
 * stopping at the first that gives a judgment. The order is supplied OCSP responses, then supplied
 * CRLs, then, only when online checking is allowed, each http(s) OCSP responder the certificate
 * names, then each http(s) CRL distribution point, which is looked up in the shared CrlCache
 * before it is fetched. Each source that fails adds an entry to the outcome's failures, and an
 * unreachable one also sets offline. The deciding response or CRL is kept as DER in the outcome's
 * data. The constructor decodes the supplied items once, so each check reuses them.
 */
#include "pki/chain/RevocationChecker.h"

#include <algorithm>
#include <cctype>

#include "pki/chain/CrlClient.h"
#include "pki/chain/OcspClient.h"
#include "pki/chain/RevocationError.h"
#include "zvlib/WinError.h"

namespace zv::pki::chain {
namespace win = Zarvena::win;
namespace {

using Status = RevocationOutcome::Status;

// Only Revoked becomes Status::Revoked; every other CertStatus value becomes Good.
Status statusOf(CertStatus status) { return status == CertStatus::Revoked ? Status::Revoked : Status::Good; }

bool isHttp(const std::string& url) {
    std::string head = url.substr(0, 8);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.starts_with("http://") || head.starts_with("https://");
}

std::vector<std::string> ocspUrls(X509* cert) {
    std::vector<std::string> urls;
    // X509_get1_ocsp returns a new stack that this owner frees, or null when there is no OCSP
    // access entry; the loop condition covers the null case.
    StringStackPtr list(X509_get1_ocsp(cert));
    for (int i = 0; list && i < sk_OPENSSL_STRING_num(list.get()); ++i) {
        const std::string url = sk_OPENSSL_STRING_value(list.get(), i);
        if (isHttp(url)) urls.push_back(url);
    }
    return urls;
}

// The http(s) full names of the distribution points; LDAP and the like are
// not fetched.
std::vector<std::string> crlUrls(X509* cert) {
    std::vector<std::string> urls;
    DistPointsPtr points(
        static_cast<STACK_OF(DIST_POINT)*>(X509_get_ext_d2i(cert, NID_crl_distribution_points, nullptr, nullptr)));
    for (int i = 0; points && i < sk_DIST_POINT_num(points.get()); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points.get(), i);
        // Type 0 is a full name; a name relative to the CRL issuer carries no URL and is skipped.
        if (point->distpoint == nullptr || point->distpoint->type != 0) continue;
        const GENERAL_NAMES* names = point->distpoint->name.fullname;
        for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, j);
            if (name->type != GEN_URI) continue;
            const ASN1_IA5STRING* uri = name->d.uniformResourceIdentifier;
            // An ASN.1 string need not end in a NUL, so the string is built with its explicit
            // length.
            const std::string url(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                                  static_cast<std::size_t>(ASN1_STRING_length(uri)));
            // A URL with an embedded NUL is dropped, because code that stops at the first NUL
            // would read a different address.
            if (isHttp(url) && url.find('\0') == std::string::npos) urls.push_back(url);
        }
    }
    return urls;
}

HttpLimits limitsOf(const ChainOptions& options) {
    return {options.connectTimeout, options.totalTimeout, options.maxResponseSize};
}

// Nothing resets offline, so it stays true even when a later source gives the answer.
void record(RevocationOutcome& outcome, const std::string& source, const RevocationError& e) {
    outcome.failures.push_back({source, e.code(), e.what()});
    if (e.unreachable()) outcome.offline = true;
}

}  // namespace

RevocationChecker::RevocationChecker(const ChainOptions& options, CrlCache& cache, std::time_t at, std::time_t now)
    : at_(at), now_(now), online_(options.onlineRevocation), http_(limitsOf(options)), cache_(cache) {
    // Supplied items that do not decode cannot speak about any certificate.
    for (const auto& der : options.ocspResponses) {
        // The original DER is kept beside the decoded response so that the outcome can carry the
        // exact bytes that were supplied.
        if (OcspResponsePtr response = OcspClient::decode(der)) suppliedOcsp_.push_back({std::move(response), der});
    }
    for (const auto& bytes : options.crls) {
        if (auto crl = CrlClient::decode(bytes)) suppliedCrls_.push_back(std::move(crl));
    }
}

bool RevocationChecker::fromSupplied(X509* cert, X509* issuer, RevocationOutcome& outcome) const {
    for (const SuppliedOcsp& item : suppliedOcsp_) {
        // A response that does not cover this certificate and issuer is neither judged nor
        // recorded as a failure.
        if (!OcspClient::covers(item.response.get(), cert, issuer)) continue;
        try {
            outcome.status = statusOf(OcspClient::judge(item.response.get(), cert, issuer, at_, now_));
            outcome.source = RevocationSource::Ocsp;
            outcome.data = item.der;
            return true;
        } catch (const RevocationError& e) {
            record(outcome, "supplied OCSP response", e);
        }
    }
    for (const auto& item : suppliedCrls_) {
        // Supplied CRLs are matched on issuer name alone. A match whose judgment throws is
        // recorded, and the next item is tried.
        if (X509_NAME_cmp(X509_CRL_get_issuer(item->crl.get()), X509_get_subject_name(issuer)) != 0) continue;
        try {
            outcome.status = statusOf(CrlClient::judge(item->crl.get(), cert, issuer, at_, now_));
            outcome.source = RevocationSource::Crl;
            outcome.data = item->der;
            return true;
        } catch (const RevocationError& e) {
            record(outcome, "supplied CRL", e);
        }
    }
    return false;
}

bool RevocationChecker::fromOcsp(const std::string& url, X509* cert, X509* issuer, RevocationOutcome& outcome) const {
    try {
        // A new client is built for each query; it shares only the HTTP limits taken from the
        // options.
        OcspClient::Answer answer = OcspClient(http_).query(url, cert, issuer, at_, now_);
        outcome.status = statusOf(answer.status);
        outcome.source = RevocationSource::Ocsp;
        outcome.data = std::move(answer.response);
        return true;
    } catch (const RevocationError& e) {
        record(outcome, url, e);
        return false;
    }
}

bool RevocationChecker::fromCrl(const std::string& url, X509* cert, X509* issuer, RevocationOutcome& outcome) const {
    const CrlClient client(http_);
    // A cached CRL whose judgment throws is not recorded as a failure. The same URL is fetched
    // again, and that result decides.
    if (auto cached = cache_.find(url, now_)) {
        try {
            outcome.status = statusOf(CrlClient::judge(cached->crl.get(), cert, issuer, at_, now_));
            outcome.source = RevocationSource::Crl;
            outcome.data = cached->der;
            return true;
        } catch (const RevocationError&) {
            // Not usable for this certificate or time: fetch afresh below.
        }
    }
    try {
        auto crl = client.fetch(url);
        outcome.status = statusOf(CrlClient::judge(crl->crl.get(), cert, issuer, at_, now_));
        outcome.source = RevocationSource::Crl;
        // The DER is copied before the move on the next line empties crl. The CRL is cached only
        // after judge succeeds, so a CRL that cannot be used is never remembered.
        outcome.data = crl->der;
        cache_.remember(url, std::move(crl));
        return true;
    } catch (const RevocationError& e) {
        record(outcome, url, e);
        return false;
    }
}

RevocationOutcome RevocationChecker::check(X509* cert, X509* issuer) const {
    RevocationOutcome outcome;
    if (fromSupplied(cert, issuer, outcome)) return outcome;

    const std::vector<std::string> ocsp = ocspUrls(cert);
    const std::vector<std::string> crl = crlUrls(cert);
    // A failure without a URL is added only when the supplied items produced none. For example, a
    // supplied CRL that failed keeps its entry as the only reason.
    if (ocsp.empty() && crl.empty()) {
        if (outcome.failures.empty()) {
            outcome.failures.push_back({"", win::OCSP_E_NO_URL, "the certificate names no OCSP responder or CRL"});
        }
    } else if (!online_) {
        // As a revocation server that is offline.
        outcome.failures.push_back({"", win::CRYPT_E_REVOCATION_OFFLINE, "online revocation checking is not allowed"});
        outcome.offline = true;
    } else {
        // Every OCSP responder is tried before any distribution point.
        for (const std::string& url : ocsp) {
            if (fromOcsp(url, cert, issuer, outcome)) return outcome;
        }
        for (const std::string& url : crl) {
            if (fromCrl(url, cert, issuer, outcome)) return outcome;
        }
    }
    // Every path that gets here found no usable answer, so status and source are both Unknown,
    // while failures and offline keep what was recorded.
    outcome.status = Status::Unknown;
    outcome.source = RevocationSource::Unknown;
    return outcome;
}

}  // namespace zv::pki::chain
