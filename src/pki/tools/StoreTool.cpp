#include "pki/tools/StoreTool.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>

#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/certificates/CertificateFile.h"
#include "pki/certificates/KeyImport.h"
#include "pki/certificates/StoreLocation.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/KeyFile.h"
#include "pki/keys/KeyLink.h"
#include "pki/keys/PrivateKey.h"
#include "zvlib/Error.h"
#include "zvlib/ProductVersion.h"
#include "zvlib/TextCodec.h"
#include "zvlib/WinError.h"

namespace zv::pki {
namespace {

namespace fs = std::filesystem;

// A command line the tool does not take; answered with usage, not a code.
class UsageError : public zv::Error {
public:
    explicit UsageError(const std::string& what) : zv::Error(0, what) {}
};

// A PIN read from the command line or the environment, wiped when it goes.
class Pin {
public:
    explicit Pin(std::u16string text) : text_(std::move(text)) {}
    ~Pin() { OPENSSL_cleanse(text_.data(), text_.size() * sizeof(char16_t)); }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    std::u16string_view view() const { return text_; }

private:
    std::u16string text_;
};

std::string utf8(const std::u16string& text) { return Zarvena::text::utf16ToUtf8(text); }

std::string formatUtc(const Zarvena::CDateTime& time) {
    const std::time_t seconds = static_cast<std::time_t>(time.unixSeconds());
    std::tm tm{};
    if (::gmtime_r(&seconds, &tm) == nullptr) return "?";
    char text[64];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M:%S", &tm);
    return text;
}

std::string hex8(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

}  // namespace

struct StoreTool::Options {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;

    std::optional<std::string> get(const std::string& name) const {
        const auto it = values.find(name);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }

    void allow(std::size_t positionalCount, const std::set<std::string>& names) const {
        if (positional.size() != positionalCount)
            throw UsageError("'" + command + "' takes " + std::to_string(positionalCount) + " argument" +
                             (positionalCount == 1 ? "" : "s"));
        for (const auto& [name, value] : values) {
            if (!names.contains(name)) throw UsageError("'" + command + "' does not take --" + name);
        }
    }

    // A secret given directly (--NAME) or through an environment variable (--NAME-env).
    std::optional<std::string> secret(const std::string& name) const {
        const auto direct = get(name);
        const auto fromEnv = get(name + "-env");
        if (direct && fromEnv) throw UsageError("give --" + name + " or --" + name + "-env, not both");
        if (direct) return direct;
        if (!fromEnv) return std::nullopt;
        const char* value = std::getenv(fromEnv->c_str());
        if (value == nullptr)
            throw PkiError(Zarvena::win::ERROR_ENVVAR_NOT_FOUND,
                           "the environment variable " + *fromEnv + " is not set");
        return std::string(value);
    }

    std::optional<Pin> pin() const {
        std::optional<std::string> text = secret("pin");
        if (!text) return std::nullopt;
        std::optional<std::u16string> wide = Zarvena::text::utf8ToUtf16Strict(*text);
        OPENSSL_cleanse(text->data(), text->size());
        if (!wide) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the PIN is not valid UTF-8");
        if (wide->empty()) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the PIN is empty");
        return std::optional<Pin>(std::in_place, std::move(*wide));
    }

    std::string store(const std::string& fallback) const {
        const std::string name = get("store").value_or(fallback);
        const auto canonical = StoreLocation::canonicalName(name);
        if (!canonical) throw UsageError("unknown store '" + name + "' (My, Root or CA)");
        return *canonical;
    }
};

int StoreTool::run(const std::vector<std::string>& args) {
    static const std::set<std::string> valued{"key", "pin", "pin-env", "store", "p12-pass", "p12-pass-env"};
    try {
        Options options;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (arg == "--help" || arg == "-h" || arg == "help") {
                help();
                return ExitOk;
            }
            if (arg == "--version") {
                zv::printVersion(out_, "zvpdfstore");
                return ExitOk;
            }
            if (arg.rfind("--", 0) == 0) {
                const std::size_t eq = arg.find('=');
                const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
                if (!valued.contains(name)) throw UsageError("unknown option " + arg.substr(0, eq));
                std::string value;
                if (eq != std::string::npos)
                    value = arg.substr(eq + 1);
                else if (i + 1 < args.size())
                    value = args[++i];
                else
                    throw UsageError("--" + name + " needs a value");
                if (!options.values.emplace(name, value).second) throw UsageError("--" + name + " is given twice");
            } else if (options.command.empty()) {
                options.command = arg;
            } else {
                options.positional.push_back(arg);
            }
        }
        if (options.command == "import") return import(options);
        if (options.command == "list") return list(options);
        if (options.command == "remove") return remove(options);
        if (options.command == "trust") return trust(options);
        if (options.command == "protect-key") return protectKey(options);
        throw UsageError(options.command.empty() ? "no command given" : "unknown command '" + options.command + "'");
    } catch (const UsageError& e) {
        err_ << "zvpdfstore: " << e.what() << "\nRun 'zvpdfstore --help' for usage.\n";
        return ExitUsage;
    } catch (const PkiError& e) {
        err_ << "zvpdfstore: " << e.what() << " [" << hex8(e.code()) << "]\n";
        return ExitFailure;
    } catch (const std::exception& e) {
        err_ << "zvpdfstore: " << e.what() << "\n";
        return ExitFailure;
    }
}

int StoreTool::import(const Options& options) {
    options.allow(1, {"key", "pin", "pin-env", "store", "p12-pass", "p12-pass-env"});
    const std::string storeName = options.store("My");
    CertificateFile file = CertificateFile::load(options.positional[0], options.secret("p12-pass"));
    const std::optional<Pin> pin = options.pin();

    std::optional<KeyFile> key;
    if (const auto keyPath = options.get("key")) {
        if (file.key()) throw UsageError("the PKCS#12 file carries its own key; --key is not allowed with it");
        key.emplace(KeyFile::load(*keyPath));
    } else if (file.key()) {
        key = std::move(file.key());
    }

    if (!key) {
        if (pin) throw UsageError("--pin is for a private key; none is given");
        CertStore store = CertStore::openSystem(storeName, StoreAccess::ReadWrite);
        for (const Certificate& certificate : file.certificates()) {
            store.add(certificate.encoding(), std::nullopt);
            out_ << "Imported " << certificate.thumbprint() << " into " << storeName << ".\n";
        }
        return ExitOk;
    }

    if (!file.isPkcs12() && file.certificates().size() != 1)
        throw PkiError(
            Zarvena::win::ERROR_INVALID_PARAMETER,
            "a private key goes with one certificate; the file holds " + std::to_string(file.certificates().size()));
    const Certificate& certificate = file.certificates().front();

    const auto checkKey = [&](std::u16string_view keyPin) {
        if (!key->open(keyPin).matches(certificate))
            throw KeyError(KeyFailure::KeyMismatch, "the private key does not belong to the certificate");
    };
    bool protectedKey = key->encrypted();
    if (key->encrypted()) {
        if (pin)
            checkKey(pin->view());
        else
            err_ << "zvpdfstore: note: the key is PIN-protected and was not checked against the certificate "
                    "(give its PIN to check it)\n";
    } else {
        checkKey({});
        if (pin) {
            key = key->protect(pin->view());
            protectedKey = true;
        }
    }

    CertStore store = CertStore::openSystem(storeName, StoreAccess::ReadWrite);
    const std::string thumbprint = certificate.thumbprint();
    addWithKeyCopy(store, certificate, *key);
    out_ << "Imported " << thumbprint << " into " << storeName << " with its private key ("
         << (protectedKey ? "PIN-protected" : "not PIN-protected") << ").\n";
    if (file.certificates().size() > 1)
        out_ << "The " << file.certificates().size() - 1
             << " further certificate(s) of the PKCS#12 file were not imported.\n";
    return ExitOk;
}

int StoreTool::list(const Options& options) {
    options.allow(0, {"store"});
    const std::string storeName = options.store("My");
    CertStore store;
    try {
        store = CertStore::openSystem(storeName, StoreAccess::ExistingReadOnly);
    } catch (const PkiError& e) {
        // A store that was never created is an empty one.
        if (e.code() == Zarvena::win::ERROR_FILE_NOT_FOUND || e.code() == Zarvena::win::ERROR_PATH_NOT_FOUND)
            return ExitOk;
        throw;
    }
    bool first = true;
    for (const Certificate& certificate : store.certificates()) {
        if (!first) out_ << "\n";
        first = false;
        out_ << certificate.thumbprint() << "\n"
             << "  Subject:  " << utf8(certificate.simpleDisplayName(NameOf::Subject)) << "\n"
             << "  Issuer:   " << utf8(certificate.simpleDisplayName(NameOf::Issuer)) << "\n"
             << "  Valid:    " << formatUtc(certificate.notBefore()) << " - " << formatUtc(certificate.notAfter())
             << " UTC\n"
             << "  Key link: " << (certificate.keyLink() ? "yes" : "no") << "\n";
    }
    return ExitOk;
}

int StoreTool::remove(const Options& options) {
    options.allow(1, {"store"});
    const std::string storeName = options.store("My");
    std::string thumbprint = options.positional[0];
    for (char& c : thumbprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    std::optional<std::string> keyLink;
    const CertStore reader = CertStore::openSystem(storeName, StoreAccess::ExistingReadOnly);
    for (const Certificate& certificate : reader.certificates()) {
        if (certificate.thumbprint() == thumbprint) keyLink = certificate.keyLink();
    }
    if (!CertStore::openSystem(storeName, StoreAccess::ReadWrite).remove(thumbprint))
        throw PkiError(Zarvena::win::CRYPT_E_NOT_FOUND, "no certificate " + thumbprint + " in the store " + storeName);
    // The key copy this tool made at import goes with its certificate; keys
    // linked elsewhere belong to the user and stay.
    const fs::path keyCopy = StoreLocation::keyFolder() / (thumbprint + ".key.pem");
    std::error_code ignored;
    const bool keyRemoved = keyLink && *keyLink == KeyLink::fromPath(keyCopy) && fs::remove(keyCopy, ignored);
    out_ << "Removed " << thumbprint << " from " << storeName << (keyRemoved ? " with its private key" : "") << ".\n";
    return ExitOk;
}

int StoreTool::trust(const Options& options) {
    options.allow(1, {"p12-pass", "p12-pass-env"});
    const CertificateFile file = CertificateFile::load(options.positional[0], options.secret("p12-pass"));
    CertStore store = CertStore::openSystem("Root", StoreAccess::ReadWrite);
    for (const Certificate& certificate : file.certificates()) {
        store.add(certificate.encoding(), std::nullopt);
        out_ << "Trusted " << certificate.thumbprint() << " (" << utf8(certificate.simpleDisplayName(NameOf::Subject))
             << ").\n";
    }
    return ExitOk;
}

int StoreTool::protectKey(const Options& options) {
    options.allow(2, {"pin", "pin-env"});
    const std::optional<Pin> pin = options.pin();
    if (!pin) throw UsageError("'protect-key' needs --pin-env VAR or --pin PIN");
    const KeyFile key = KeyFile::load(options.positional[0]);
    if (key.encrypted()) throw PkiError(Zarvena::win::ERROR_INVALID_PARAMETER, "the key is already PIN-protected");
    key.protect(pin->view()).save(options.positional[1], KeyFile::Save::CreateNew);
    out_ << "Wrote the PIN-protected key " << options.positional[1] << ".\n";
    return ExitOk;
}

void StoreTool::help() {
    out_ << "Usage: zvpdfstore COMMAND [OPTIONS]\n"
            "\n"
            "Commands:\n"
            "  import FILE [--key KEYFILE] [--pin PIN | --pin-env VAR] [--store My|Root|CA]\n"
            "              [--p12-pass PASSWORD | --p12-pass-env VAR]\n"
            "      Adds the certificates of FILE (DER, PEM or PKCS#12) to a store (My by\n"
            "      default). With a private key (--key, a PEM PKCS#8 file, or the key of a\n"
            "      PKCS#12 file) the key is checked against the certificate, copied into\n"
            "      the store's keys folder (mode 0600) and linked to the certificate.\n"
            "      The PIN opens a PIN-protected key; a plain key is stored protected by it.\n"
            "  list [--store S]\n"
            "      Shows thumbprint, subject, issuer, validity and key link of each certificate.\n"
            "  remove THUMBPRINT [--store S]\n"
            "      Removes a certificate, its key link and the key copy made by import.\n"
            "  trust FILE [--p12-pass PASSWORD | --p12-pass-env VAR]\n"
            "      Adds the certificates of FILE to the trusted roots (Root).\n"
            "  protect-key IN OUT (--pin-env VAR | --pin PIN)\n"
            "      Writes the plain PEM PKCS#8 key IN to the new file OUT, encrypted with\n"
            "      the PIN (PBES2, AES-256-CBC).\n"
            "  --help\n"
            "      Shows this text.\n"
            "  --version\n"
            "      Shows the version.\n"
            "\n"
            "Secrets given with --pin or --p12-pass are visible in the process list;\n"
            "prefer --pin-env and --p12-pass-env.\n"
            "The stores are folders below $ZVPDF_STORE, else $XDG_DATA_HOME/zarvena/store,\n"
            "else ~/.local/share/zarvena/store.\n"
            "Exit status: 0 success, 1 failure, 2 usage error.\n";
}

}  // namespace zv::pki
