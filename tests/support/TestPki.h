#pragma once

// The test PKI and its local services, for tests declared with
// zv_test(... NEEDS_PKI). CTest's "testpki" fixture runs
// tools/start-test-services.sh before them and sets ZVPDF_TESTPKI to its
// directory, which holds the generated files, pki.env and services.env.
//
//   TestPki::dir()                    the directory
//   TestPki::path("ee-2012-256.cer")  a file in it
//   TestPki::url("ZV_TSA_URL")        a value of services.env or pki.env
//
// Lookups throw std::runtime_error with a clear text when something is
// missing, so a misconfigured run fails at once instead of timing out.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

class TestPki {
public:
    // True when ZVPDF_TESTPKI names a directory with running services.
    static bool available() {
        const char* d = std::getenv("ZVPDF_TESTPKI");
        return d != nullptr && *d != '\0' && std::filesystem::exists(std::filesystem::path(d) / "services.env");
    }

    static std::filesystem::path dir() {
        const char* d = std::getenv("ZVPDF_TESTPKI");
        if (d == nullptr || *d == '\0')
            throw std::runtime_error("ZVPDF_TESTPKI is not set: run this test through ctest (zv_test ... NEEDS_PKI)");
        return d;
    }

    static std::filesystem::path path(const std::string& name) { return dir() / name; }

    // The bytes of a file of the PKI.
    static std::string read(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        if (!in) throw std::runtime_error("test PKI file missing: " + path(name).string());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // OPENSSL_CONF for the openssl command line (loads the GOST engine).
    static std::filesystem::path opensslConf() { return path("openssl-gost.cnf"); }

    // A value of services.env (URLs, pid, port) or pki.env (files, PIN, ...).
    static std::string value(const std::string& key) {
        for (const char* file : {"services.env", "pki.env"}) {
            const auto values = parseEnv(path(file));
            if (auto it = values.find(key); it != values.end()) return it->second;
        }
        throw std::runtime_error("no " + key + " in services.env or pki.env of " + dir().string());
    }
    static std::string url(const std::string& key) { return value(key); }

    // KEY=VALUE lines as a POSIX shell reads them: '...' quotes, backslash
    // escapes outside quotes; comments and blank lines skipped.
    static std::map<std::string, std::string> parseEnv(const std::filesystem::path& file) {
        std::ifstream in(file);
        if (!in) throw std::runtime_error("cannot read " + file.string());
        std::map<std::string, std::string> values;
        std::string line;
        while (std::getline(in, line)) {
            const auto eq = line.find('=');
            if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
            std::string value;
            bool quoted = false;
            for (std::size_t i = eq + 1; i < line.size(); ++i) {
                const char c = line[i];
                if (c == '\'') {
                    quoted = !quoted;
                } else if (c == '\\' && !quoted && i + 1 < line.size()) {
                    value += line[++i];
                } else {
                    value += c;
                }
            }
            values[line.substr(0, eq)] = value;
        }
        return values;
    }
};
