#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "contracts/PdfCore.h"
#include "pki/certificates/CertStore.h"
#include "pki/openssl/GostEngine.h"
#include "support/CmsTestSupport.h"

namespace testsupport {

// A fresh store root, machine store and hives per test (CTest may run the
// tests of one binary in parallel, and they change all of them), for tests
// of the core through IPdfCore.
class CoreSandbox : public ::testing::Test {
protected:
    // `prefix` starts the name of the test's temporary folder.
    explicit CoreSandbox(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix_ + "-XXXXXX")).string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        ::setenv("ZVPDF_STORE", (dir_ / "store").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_STORE", (dir_ / "machine").c_str(), 1);
        ::setenv("ZVPDF_USER_HIVE", (dir_ / "user.db").c_str(), 1);
        ::setenv("ZVPDF_MACHINE_HIVE", (dir_ / "machine.db").c_str(), 1);
        zv::pki::gostEngine();
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    static zv::core::IPdfCore& core() { return *GetPdfCoreInterface(); }

    // The test root into Root (trusted) or, untrusted, into CA; the
    // intermediate into CA.
    static void installTrust(bool trustRoot = true) {
        using zv::pki::CertStore;
        using zv::pki::StoreAccess;
        CertStore::openSystem(trustRoot ? "Root" : "CA", StoreAccess::ReadWrite)
            .add(pkiBytes("root.cer"), std::nullopt);
        CertStore::openSystem("CA", StoreAccess::ReadWrite).add(pkiBytes("ca.cer"), std::nullopt);
    }

    // Writes the bytes into the test's folder; the file's path.
    std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::filesystem::path p = dir_ / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    std::filesystem::path dir_;

private:
    std::string prefix_;
};

}  // namespace testsupport
