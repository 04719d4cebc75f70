#pragma once

#include <filesystem>

#include "services/HttpRequest.h"
#include "services/HttpResponse.h"
#include "services/PkiDirectory.h"
#include "services/TimeStampResponder.h"

namespace zv::testsvc {

// The routes of zvtestservices over one test PKI directory:
//   POST /tsa         RFC 3161 time stamps
//   POST /tsa-auth    the same behind HTTP basic authentication
//                     (user "tsauser", password from tsa-pass.txt)
//   POST /tsa-fail    always HTTP 500
//   POST /tsa-reject  a TimeStampResp with status rejection
//   POST /tsa-wrong   a granted token over an imprint of other data
//   POST /ocsp        OCSP for ca's certificates
//   GET  /crl/ca.crl, /crl/root.crl
class TestServices {
public:
    explicit TestServices(std::filesystem::path pkiDir);

    HttpResponse handle(const HttpRequest& request) const;

private:
    HttpResponse route(const HttpRequest& request) const;
    HttpResponse timeStamp(const HttpRequest& request, TimeStampResponder::Mode mode) const;
    HttpResponse ocsp(const HttpRequest& request) const;
    HttpResponse crl(const char* file) const;
    bool authorized(const HttpRequest& request) const;

    PkiDirectory pki_;
};

}  // namespace zv::testsvc
